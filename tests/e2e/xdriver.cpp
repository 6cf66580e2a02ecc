#include "tests/e2e/xdriver.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

extern char **environ;

// Reads the monotonic clock, so a change of the system time cannot shorten or stretch a deadline.
// Only differences between two results mean anything.
double e2eNowMs(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

static void sleepMs(int ms) {
    // The nanosecond field must stay below one second, hence the split: 1500 ms becomes 1 s and
    // 500000000 ns.
    struct timespec t = {ms / 1000, (long)(ms % 1000) * 1000000L};
    nanosleep(&t, nullptr);
}

// The condition is tested before the clock, so it runs at least once even with ms at 0, and once
// more after the last sleep. It is called about every 10 ms and should be cheap and repeatable.
bool e2eWaitFor(int ms, const std::function<bool()> &done) {
    double end = e2eNowMs() + ms;
    for (;;) {
        if (done()) return true;
        if (e2eNowMs() >= end) return false;
        sleepMs(10);
    }
}

// A window that goes away between a look-up and a request is no reason to
// end the test process, which is what Xlib's own handler would do.
static int xErrors;
// Installed by e2eStartServer. Returning normally lets the failed Xlib call come back with its own
// failure result, which the functions below test.
static int onXError(Display *, XErrorEvent *) {
    xErrors++;
    return 0;
}

// The environment of the test with the given variables set (replacing
// earlier values) and, for those in keepIfSet, left as they are when set.
static std::vector<std::string> environmentWith(const std::vector<std::string> &set,
                                                const std::vector<std::string> &keepIfSet) {
    std::vector<std::string> out;
    // Without a '=' find gives npos and the whole string counts as the name. Whole names are
    // compared, so setting DISPLAY leaves a variable such as DISPLAY_X alone.
    auto nameOf = [](const std::string &v) { return v.substr(0, v.find('=')); };
    for (char **e = environ; *e; e++) {
        std::string v = *e;
        bool replaced = false;
        for (const std::string &s : set) replaced = replaced || nameOf(s) == nameOf(v);
        if (!replaced) out.push_back(v);
    }
    for (const std::string &s : set) out.push_back(s);
    // Looks at the test's own environment, where a variable set to an empty value still counts as
    // set and is kept.
    for (const std::string &k : keepIfSet)
        if (!getenv(nameOf(k).c_str())) out.push_back(k);
    return out;
}

// The pointers lead into the strings of list, so list must outlive the result and stay unchanged
// while it is in use. The closing null is what the spawn calls need to find the end.
static std::vector<char *> cStrings(std::vector<std::string> &list) {
    std::vector<char *> out;
    for (std::string &s : list) out.push_back(&s[0]);
    out.push_back(nullptr);
    return out;
}

// Spawns args[0] (searched on PATH when search) with stdout and stderr
// appended to logPath, in folder when not empty, and stdin from input (or
// /dev/null when input is -1). Descriptors without close-on-exec are passed
// on.
static pid_t spawn(std::vector<std::string> args, std::vector<std::string> env, bool search,
                   const std::string &folder, const std::string &logPath, int input = -1) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    std::vector<char *> argv = cStrings(args), envp = cStrings(env);
    pid_t pid = 0;
    int rc = search ? posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data())
                    : posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : 0;
}

// Reaps a child that is ending, or kills it once ms have passed.
static void reapWithin(pid_t pid, int ms) {
    int status;
    double end = e2eNowMs() + ms;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (e2eNowMs() > end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            break;
        }
        sleepMs(5);
    }
}

bool e2eStartServer(XServer *server, int width, int height, const std::string &logPath,
                    std::string *error) {
    *server = XServer{};
    server->log = logPath;
    server->width = width;
    server->height = height;
    // Xvfb picks a free display number itself and writes it to this pipe
    // once it takes connections, so parallel tests never race for one.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        *error = "pipe failed";
        return false;
    }
    // Both ends were made close-on-exec; lifting that from the write end alone lets Xvfb inherit
    // it under the same number that its command line names.
    fcntl(fds[1], F_SETFD, 0);
    std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    server->pid = spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen,
                         "-nolisten", "tcp", "-noreset"},
                        environmentWith({}, {}), true, "", logPath);
    // Once the test's own copy is closed, Xvfb holds the write end, so its death shows as end of
    // file on the read end instead of a wait for the full time.
    close(fds[1]);
    std::string number;
    double end = e2eNowMs() + 10000;
    // The newline marks the number as complete, since it may arrive in pieces: "1" and then "2\n"
    // is display 12, not 1.
    while (server->pid && number.find('\n') == std::string::npos && e2eNowMs() < end) {
        struct pollfd p = {fds[0], POLLIN, 0};
        // A timeout or an interrupted poll just leads back to the deadline check, at most 100 ms
        // later.
        if (poll(&p, 1, 100) <= 0) continue;
        char buffer[16];
        ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break; // the server ended before it was ready
        number.append(buffer, (size_t)n);
    }
    close(fds[0]);
    // The message is chosen before e2eStopServer, which resets the pid it depends on.
    if (!server->pid || number.find('\n') == std::string::npos) {
        *error = server->pid ? "Xvfb did not report a display" : "Xvfb could not be started";
        e2eStopServer(server);
        return false;
    }
    // atoi stops at the newline, so "7\n" gives 7 and the display name ":7".
    server->number = atoi(number.c_str());
    std::string name = ":" + std::to_string(server->number);
    server->display = XOpenDisplay(name.c_str());
    if (!server->display) {
        *error = "cannot open display " + name;
        e2eStopServer(server);
        return false;
    }
    int event, errorBase, major, minor;
    if (!XTestQueryExtension(server->display, &event, &errorBase, &major, &minor)) {
        *error = "the server has no XTEST";
        e2eStopServer(server);
        return false;
    }
    // The handler holds for the whole process, not just for this display, and stays installed
    // after the server is stopped.
    XSetErrorHandler(onXError);
    return true;
}

void e2eStopServer(XServer *server) {
    if (server->display) XCloseDisplay(server->display);
    server->display = nullptr;
    if (server->pid > 0) {
        kill(server->pid, SIGTERM);
        reapWithin(server->pid, 3000);
    }
    server->pid = 0;
}

static std::vector<std::string> programEnvironment(const XServer &server) {
    return environmentWith({"DISPLAY=:" + std::to_string(server.number)},
                           {"LIBGL_ALWAYS_SOFTWARE=1", "SDL_AUDIODRIVER=dummy"});
}

bool e2eStartProgram(Program *program, const XServer &server, const std::string &path,
                     const std::string &folder, const std::string &logPath,
                     const std::vector<std::string> &args) {
    *program = Program{};
    program->log = logPath;
    std::vector<std::string> argv = {path};
    argv.insert(argv.end(), args.begin(), args.end());
    program->pid = spawn(argv, programEnvironment(server), false, folder, logPath);
    return program->pid > 0;
}

// The copier ends once the program's end has closed the pipe, so its end
// means the whole console is in the log.
static void awaitCopier(Program *program) {
    if (program->copier > 0) reapWithin(program->copier, 5000);
    program->copier = 0;
}

bool e2eStartProgramLimited(Program *program, const XServer &server, const std::string &path,
                            const std::string &folder, const std::string &logPath,
                            long fileSizeLimit) {
    *program = Program{};
    program->log = logPath;
    int console[2];
    if (pipe2(console, O_CLOEXEC) != 0) return false;
    program->copier = spawn({"cat"}, environmentWith({}, {}), true, "", logPath, console[0]);
    close(console[0]);
    if (program->copier <= 0) {
        close(console[1]);
        program->copier = 0;
        return false;
    }
    // Everything the child needs is made before the fork: after it, only
    // calls that are safe in a copy of a process.
    std::vector<std::string> args = {path}, env = programEnvironment(server);
    std::vector<char *> argv = cStrings(args), envp = cStrings(env);
    struct rlimit limit = {(rlim_t)fileSizeLimit, (rlim_t)fileSizeLimit};
    pid_t pid = fork();
    if (pid == 0) {
        int input = open("/dev/null", O_RDONLY);
        if (input < 0 || dup2(input, 0) < 0 || dup2(console[1], 1) < 0 || dup2(1, 2) < 0 ||
            chdir(folder.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &limit) != 0)
            _exit(127);
        if (input > 2) close(input);
        // The signal the limit raises at its default, as a shell starts the
        // program, even when whatever runs the tests ignores it.
        signal(SIGXFSZ, SIG_DFL);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(console[1]); // the copier ends when the program's end closes the pipe
    program->pid = pid > 0 ? pid : 0;
    if (pid <= 0) awaitCopier(program);
    return program->pid > 0;
}

bool e2eWaitProgram(Program *program, int ms) {
    if (program->pid <= 0) return true;
    double end = e2eNowMs() + ms;
    for (;;) {
        int status = 0;
        pid_t r = waitpid(program->pid, &status, WNOHANG);
        if (r == program->pid) {
            program->pid = 0;
            program->exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            program->signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
            awaitCopier(program);
            return true;
        }
        if (r < 0 && errno != EINTR) return false;
        if (e2eNowMs() >= end) return false;
        sleepMs(5);
    }
}

// Reaps through e2eWaitProgram, so exitCode and signal are filled in as for a program that ended
// by itself.
void e2eKillProgram(Program *program) {
    if (program->pid <= 0) return;
    kill(program->pid, SIGKILL);
    e2eWaitProgram(program, 5000);
}

// Reads the log afresh on each call, so it can follow a program that is still running. A log that
// cannot be opened gives an empty string.
std::string e2eConsole(const Program &program) {
    std::ifstream in(program.log, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Searches the direct children of the root window, where a program's window sits when no window
// manager wraps it in a frame. Returns 0 until a match is visible, so it suits polling with
// e2eWaitFor.
Window e2eFindWindow(Display *display, pid_t pid, const char *title) {
    Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);
    Window root = DefaultRootWindow(display), parent, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(display, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; i++) {
        Atom type;
        int format;
        unsigned long items, after;
        unsigned char *data = nullptr;
        bool mine;
        // A usable process id decides alone; the title, compared exactly, counts just for windows
        // that carry no such id.
        if (XGetWindowProperty(display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type,
                               &format, &items, &after, &data) == Success &&
            data && items == 1 && format == 32) {
            // Xlib hands out 32-bit properties as an array of unsigned long, even where long has
            // 64 bits, so the value must be read through that type.
            mine = (pid_t) * (unsigned long *)data == pid;
        } else {
            char *name = nullptr;
            mine = XFetchName(display, children[i], &name) && name && strcmp(name, title) == 0;
            if (name) XFree(name);
        }
        if (data) XFree(data);
        XWindowAttributes a;
        // A window exists before it is shown, and input or a screenshot would be too early then.
        if (mine && XGetWindowAttributes(display, children[i], &a) && a.map_state == IsViewable)
            found = children[i];
    }
    if (children) XFree(children);
    return found;
}

bool e2eWindowGeometry(Display *display, Window window, int *x, int *y, int *width, int *height) {
    XWindowAttributes a;
    Window child;
    if (!XGetWindowAttributes(display, window, &a)) return false;
    // The attributes give a position relative to the parent, so the window's origin is translated
    // to get screen coordinates.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, x, y, &child))
        return false;
    *width = a.width;
    *height = a.height;
    return true;
}

// Takes window coordinates, but XTEST moves the pointer in screen coordinates, hence the
// translation. The sync waits until the server has processed the motion, so a button event sent
// next happens at the new place.
void e2eMove(Display *display, Window window, int x, int y) {
    int rx = x, ry = y;
    Window child;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &rx, &ry, &child);
    XTestFakeMotionEvent(display, DefaultScreen(display), rx, ry, CurrentTime);
    XSync(display, False);
}

// Press and release are separate calls, so a test can drag by calling e2eMove between them.
void e2eButton(Display *display, int button, bool press) {
    XTestFakeButtonEvent(display, (unsigned)button, press, CurrentTime);
    XSync(display, False);
}

void e2eClick(Display *display, Window window, int x, int y) {
    e2eMove(display, window, x, y);
    e2eButton(display, 1, true);
    e2eButton(display, 1, false);
}

void e2eKey(Display *display, Window window, unsigned long keysym) {
    // Key events go to the window with the focus, not to a named one, and without a window manager
    // nothing else may have given it the focus.
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    // XTEST presses physical keys, so the symbol must be on the server's keyboard map. No modifier
    // is held: the symbol for 'A' arrives as the plain A key.
    KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, True, CurrentTime);
    XTestFakeKeyEvent(display, code, False, CurrentTime);
    XSync(display, False);
}

// Sends the message a window manager sends when the close button is clicked. It is a request: the
// program runs its own closing code and may take its time, unlike with e2eKillProgram.
void e2eCloseWindow(Display *display, Window window) {
    XEvent e;
    memset(&e, 0, sizeof e);
    e.xclient.type = ClientMessage;
    e.xclient.window = window;
    e.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
    e.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window, whatever
    // events it has selected.
    XSendEvent(display, window, False, NoEventMask, &e);
    XSync(display, False);
}

// Gives the position of the lowest set bit: 0xff00 gives 8. A zero mask gives 0 instead of looping
// forever.
static int maskShift(unsigned long mask) {
    int s = 0;
    while (mask && !(mask & 1)) mask >>= 1, s++;
    return s;
}

// Read from the root window: a window partly off the screen (as full
// screen without a window manager leaves it) cannot be read by itself.
// What lies off the screen reads as black.
bool e2eScreenshot(Display *display, Window window, Picture *out) {
    int x, y, w, h;
    if (!e2eWindowGeometry(display, window, &x, &y, &w, &h)) return false;
    Window root = DefaultRootWindow(display);
    int screenW = DisplayWidth(display, DefaultScreen(display));
    int screenH = DisplayHeight(display, DefaultScreen(display));
    // Clips the window to the screen, as XGetImage fails for an area reaching outside it. A window
    // at x -10 and 100 wide is read from 0 to 90.
    int left = std::max(0, x), top = std::max(0, y);
    int right = std::min(screenW, x + w), bottom = std::min(screenH, y + h);
    if (right <= left || bottom <= top) return false;
    XImage *image = XGetImage(display, root, left, top, (unsigned)(right - left),
                              (unsigned)(bottom - top), AllPlanes, ZPixmap);
    if (!image) return false;
    // The picture has the full size of the window, clipped or not, so a pixel's place in it equals
    // its window coordinates.
    out->width = w;
    out->height = h;
    out->rgb.assign((size_t)w * h * 3, 0);
    int rs = maskShift(image->red_mask), gs = maskShift(image->green_mask),
        bs = maskShift(image->blue_mask);
    // In this common layout the bytes lie in memory as blue, green, red and padding, so they can
    // be copied without a call of XGetPixel for each pixel.
    bool direct = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 &&
                  image->green_mask == 0xff00 && image->blue_mask == 0xff &&
                  image->byte_order == LSBFirst;
    for (int row = 0; row < bottom - top; row++) {
        // Moves from the clipped area to the window's own rows and columns: with y at -10, top is
        // 0 and the first row read goes to picture row 10.
        unsigned char *o = &out->rgb[((size_t)(row + top - y) * w + (left - x)) * 3];
        const unsigned char *in =
            (const unsigned char *)image->data + (size_t)row * image->bytes_per_line;
        for (int col = 0; col < right - left; col++, o += 3) {
            if (direct) {
                o[0] = in[col * 4 + 2], o[1] = in[col * 4 + 1], o[2] = in[col * 4];
            } else {
                unsigned long p = XGetPixel(image, col, row);
                o[0] = (unsigned char)((p & image->red_mask) >> rs);
                o[1] = (unsigned char)((p & image->green_mask) >> gs);
                o[2] = (unsigned char)((p & image->blue_mask) >> bs);
            }
        }
    }
    XDestroyImage(image);
    return true;
}

// Accepts uncompressed true-colour images without a colour map, at 24 or 32 bits. On false, out is
// untouched.
bool e2eReadTga(const std::string &path, Picture *out) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)),
                                 std::istreambuf_iterator<char>());
    if (b.size() < 18 || b[2] != 2 || b[1] != 0) return false;
    // Sizes are stored low byte first: the bytes 0x20 and 0x03 give 800.
    int w = b[12] | b[13] << 8, h = b[14] | b[15] << 8, depth = b[16];
    bool topFirst = (b[17] & 0x20) != 0;
    if (depth != 24 && depth != 32) return false;
    // The first header byte is the length of an optional identification text between the 18-byte
    // header and the pixels.
    size_t bytes = (size_t)depth / 8, start = 18 + b[0];
    // Must come before the pixel loop, which reads without checks. Bytes after the pixels are
    // allowed, as a TGA file may end in a footer.
    if (b.size() < start + (size_t)w * h * bytes) return false;
    out->width = w;
    out->height = h;
    out->rgb.resize((size_t)w * h * 3);
    for (int row = 0; row < h; row++) {
        // Bottom-up files are turned over to match screenshots: in an image 4 rows high, stored
        // row 0 becomes row 3.
        int to = topFirst ? row : h - 1 - row;
        for (int col = 0; col < w; col++) {
            const unsigned char *p = &b[start + ((size_t)row * w + col) * bytes];
            unsigned char *o = &out->rgb[((size_t)to * w + col) * 3];
            // Stored as blue, green, red; a fourth alpha byte is skipped through the pixel size.
            o[0] = p[2], o[1] = p[1], o[2] = p[0];
        }
    }
    return true;
}

// Gives bare names in the order the system lists them, not sorted. A name must be longer than the
// suffix, so a file called just ".tga" does not match ".tga". A folder that cannot be opened gives
// an empty list.
std::vector<std::string> e2eFolderNames(const std::string &folder, const std::string &suffix) {
    std::vector<std::string> names;
    DIR *d = opendir(folder.c_str());
    if (!d) return names;
    while (dirent *e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > suffix.size() &&
            n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(n);
    }
    closedir(d);
    return names;
}

bool e2eWritePpm(const std::string &path, const Picture &picture) {
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return false;
    fprintf(f, "P6\n%d %d\n255\n", picture.width, picture.height);
    size_t n = fwrite(picture.rgb.data(), 1, picture.rgb.size(), f);
    // Buffered data may fail to reach the disk only at fclose, so its result counts too. It stands
    // first so that the file is closed even after a short write.
    return fclose(f) == 0 && n == picture.rgb.size();
}

// Does no range check: callers test with inside or clamp the coordinates first.
static const unsigned char *pixelAt(const Picture &p, int x, int y) {
    return &p.rgb[((size_t)y * p.width + x) * 3];
}

static bool inside(const Picture &p, int x, int y) {
    return x >= 0 && y >= 0 && x < p.width && y < p.height;
}

// Mean difference per colour channel between an area of the screenshot and an image stretched over
// it, from 0 for equal to 255. The result is also 255 when nothing could be compared, so an area
// off the picture never passes as a match.
double e2eImageDistance(const Picture &shot, Rect at, const Picture &image, float alpha,
                        int background, bool keyBlack) {
    if (at.width <= 0 || at.height <= 0 || image.width <= 0) return 255;
    // Samples a grid, not each pixel: an area 480 wide is read every 10 pixels starting at 5, and
    // even large areas stay below 96 samples per direction.
    int stepX = std::max(1, at.width / 48), stepY = std::max(1, at.height / 48);
    double sum = 0;
    int samples = 0;
    for (int y = at.y + stepY / 2; y < at.y + at.height; y += stepY) {
        for (int x = at.x + stepX / 2; x < at.x + at.width; x += stepX) {
            if (!inside(shot, x, y)) continue;
            // Maps the pixel's centre to the nearest image pixel: 100 screen pixels showing an
            // image 200 wide take column 1 for the first and 199 for the last.
            int u = (int)((x - at.x + 0.5) * image.width / at.width);
            int v = (int)((y - at.y + 0.5) * image.height / at.height);
            const unsigned char *t =
                pixelAt(image, std::min(u, image.width - 1), std::min(v, image.height - 1));
            // With keyBlack, dark parts of the image are taken as see-through, where the
            // screenshot shows something unknown, so they neither add to the sum nor count as
            // samples.
            if (keyBlack && std::max({t[0], t[1], t[2]}) < 48) continue;
            const unsigned char *s = pixelAt(shot, x, y);
            // The expected colour is the image blended over an even grey: 200 at alpha 0.5 over
            // background 100 should show as 150.
            for (int c = 0; c < 3; c++)
                sum += std::fabs(s[c] - (alpha * t[c] + (1 - alpha) * background));
            samples++;
        }
    }
    return samples ? sum / (3.0 * samples) : 255;
}

// Share of pixels, from 0 to 1, in which at least one channel differs by more than tolerance: with
// 10, a difference of 10 is unchanged and 11 is changed. Places outside either picture are left
// out of both counts, and an area with none left gives 0.
double e2eChangedShare(const Picture &a, const Picture &b, Rect at, int tolerance) {
    long changed = 0, total = 0;
    for (int y = at.y; y < at.y + at.height; y++)
        for (int x = at.x; x < at.x + at.width; x++) {
            if (!inside(a, x, y) || !inside(b, x, y)) continue;
            const unsigned char *p = pixelAt(a, x, y), *q = pixelAt(b, x, y);
            total++;
            for (int c = 0; c < 3; c++)
                if (std::abs(p[c] - q[c]) > tolerance) {
                    changed++;
                    break;
                }
        }
    return total ? (double)changed / total : 0;
}

// Here too the share refers to the part of the area inside the picture, and keep is called once
// for each such pixel.
double e2eColourShare(const Picture &shot, Rect at,
                      const std::function<bool(int r, int g, int b)> &keep) {
    long kept = 0, total = 0;
    for (int y = at.y; y < at.y + at.height; y++)
        for (int x = at.x; x < at.x + at.width; x++) {
            if (!inside(shot, x, y)) continue;
            const unsigned char *p = pixelAt(shot, x, y);
            total++;
            kept += keep(p[0], p[1], p[2]);
        }
    return total ? (double)kept / total : 0;
}

// A handle pixel: the axis colour at about half strength over grey or over
// the see-through model, with the other channels lifted by what is behind.
// The gizmo's solid axes are brighter, and a held handle is drawn solid too.
static bool handlePixel(const unsigned char *p, int colour) {
    // colour is the channel index, 0 red, 1 green, 2 blue; the remainder wraps round to the other
    // two, so 2 gives 0 and 1.
    int main = p[colour], o1 = p[(colour + 1) % 3], o2 = p[(colour + 2) % 3];
    // A pixel of 128, 60, 50 passes for red with a lead of 68, while 230, 60, 50 is too bright and
    // 128, 110, 50 leads by just 18.
    return main >= 95 && main <= 185 && o1 >= 40 && o2 >= 40 && main - std::max(o1, o2) >= 35;
}

// Sorts matching pixels into 16-pixel cells, joins well-filled neighbouring cells into blobs and
// returns those with enough pixels from left to right. Working on cells lets a shape with small
// gaps still count as one.
std::vector<Blob> e2eFindHandles(const Picture &shot, Rect at, int colour, int minPixels) {
    const int cell = 16;
    // Rounded up so the edge is covered: an area 100 wide gets 7 columns, the last just 4 pixels
    // wide.
    int cols = (at.width + cell - 1) / cell, rows = (at.height + cell - 1) / cell;
    std::vector<int> count((size_t)cols * rows, 0);
    // Sums of the real pixel positions, so a blob's centre is not rounded to the cell grid.
    std::vector<double> sumX(count.size(), 0), sumY(count.size(), 0);
    for (int y = at.y; y < at.y + at.height; y++)
        for (int x = at.x; x < at.x + at.width; x++) {
            if (!inside(shot, x, y) || !handlePixel(pixelAt(shot, x, y), colour)) continue;
            size_t c = (size_t)((y - at.y) / cell) * cols + (x - at.x) / cell;
            count[c]++, sumX[c] += x, sumY[c] += y;
        }
    // Cells a tenth full or more, joined with their eight neighbours: thin
    // edges of other red things never fill a cell that far.
    std::vector<int> label(count.size(), -1);
    std::vector<Blob> blobs;
    for (size_t start = 0; start < count.size(); start++) {
        // The division is whole, so a cell needs 25 of its 256 pixels. Cells already in a blob are
        // passed over.
        if (label[start] >= 0 || count[start] < cell * cell / 10) continue;
        Blob blob = {0, 0, 0};
        double sx = 0, sy = 0;
        // An explicit stack spreads the blob from cell to cell.
        std::vector<size_t> stack = {start};
        label[start] = (int)blobs.size();
        while (!stack.empty()) {
            size_t c = stack.back();
            stack.pop_back();
            blob.pixels += count[c], sx += sumX[c], sy += sumY[c];
            int cx = (int)(c % cols), cy = (int)(c / cols);
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    int nx = cx + dx, ny = cy + dy;
                    if (nx < 0 || ny < 0 || nx >= cols || ny >= rows) continue;
                    size_t n = (size_t)ny * cols + nx;
                    if (label[n] >= 0 || count[n] < cell * cell / 10) continue;
                    // Marked when pushed, not when popped; otherwise two neighbours could push the
                    // same cell and its pixels would count twice.
                    label[n] = (int)blobs.size();
                    stack.push_back(n);
                }
        }
        // The mean position of the pixels, in screenshot coordinates. The starting cell brought at
        // least 25 pixels, so this never divides by zero.
        blob.x = sx / blob.pixels, blob.y = sy / blob.pixels;
        blobs.push_back(blob);
    }
    // minPixels applies to whole blobs after joining, so a shape spread over several cells is
    // judged by its total.
    std::vector<Blob> kept;
    for (const Blob &b : blobs)
        if (b.pixels >= minPixels) kept.push_back(b);
    std::sort(kept.begin(), kept.end(), [](const Blob &a, const Blob &b) { return a.x < b.x; });
    return kept;
}
