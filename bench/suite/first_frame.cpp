// The time from starting the program to its first drawn frame on the demo
// kit, measured from outside: the program is started in the kit's folder and
// its window's pixels are read back (XGetImage of a band across the middle)
// until they show a picture, which the splash screen's first frame is; a
// window not yet drawn shows at most the two colours of the screen behind.
// Usage: first_frame PROGRAM KIT_FOLDER (under xvfb-run, as scripts/bench runs it).
#include "suite.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <set>

namespace {

// The mapped top-level window named name, or 0.
Window findWindow(Display *d, const char *name) {
    Window root = DefaultRootWindow(d), parent, *children = nullptr, found = 0;
    unsigned count = 0;
    if (!XQueryTree(d, root, &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; i++) {
        XWindowAttributes a;
        char *title = nullptr;
        if (XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable &&
            XFetchName(d, children[i], &title) && title && strcmp(title, name) == 0)
            found = children[i];
        if (title) XFree(title);
    }
    if (children) XFree(children);
    return found;
}

// Distinct colours in a band of rows across the middle of the window, read
// from the screen (the window may reach past its edge, where it cannot be
// read directly).
int bandColours(Display *d, Window w) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, w, &a)) return 0;
    int screenWidth = DisplayWidth(d, DefaultScreen(d));
    int screenHeight = DisplayHeight(d, DefaultScreen(d));
    int x0 = a.x < 0 ? 0 : a.x, x1 = a.x + a.width > screenWidth ? screenWidth : a.x + a.width;
    int y = a.y + a.height / 2 - 2;
    if (x1 - x0 < 1 || y < 0 || y + 4 > screenHeight) return 0;
    XImage *image =
        XGetImage(d, DefaultRootWindow(d), x0, y, (unsigned)(x1 - x0), 4, AllPlanes, ZPixmap);
    if (!image) return 0;
    std::set<unsigned long> colours;
    for (int row = 0; row < 4; row++)
        for (int x = 0; x < x1 - x0 && colours.size() < 16; x++)
            colours.insert(XGetPixel(image, x, row));
    XDestroyImage(image);
    return (int)colours.size();
}

int ignoreErrors(Display *, XErrorEvent *) {
    return 0; // the window may go away between the query and the read
}

// Seconds from the start to the first frame; negative when none came in 20 s.
double oneStart(Display *d, const char *program, const char *folder) {
    double start = benchNow();
    pid_t pid = fork();
    if (pid < 0) return -1.0;
    if (pid == 0) {
        if (chdir(folder) != 0) _exit(126);
        freopen("/dev/null", "w", stdout);
        execl(program, program, (char *)nullptr);
        _exit(127);
    }
    double seconds = -1.0;
    while (benchNow() - start < 20.0) {
        Window w = findWindow(d, "Tessary");
        if (w && bandColours(d, w) >= 3) {
            seconds = benchNow() - start;
            break;
        }
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) return -1.0;
        usleep(500);
    }
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return seconds;
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: first_frame PROGRAM KIT_FOLDER\n");
        return 2;
    }
    Display *d = XOpenDisplay(nullptr);
    if (!d) {
        fprintf(stderr, "first_frame needs an X display: run it under xvfb-run\n");
        return 1;
    }
    XSetErrorHandler(ignoreErrors);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    int runs = benchRuns();
    std::vector<double> times;
    for (int i = 0; i < runs; i++) {
        double s = oneStart(d, argv[1], argv[2]);
        if (s < 0) {
            fprintf(stderr, "no first frame from %s in %s\n", argv[1], argv[2]);
            return 1;
        }
        times.push_back(s);
    }
    double median = benchMedian(times), best = *std::min_element(times.begin(), times.end());
    int width = DisplayWidth(d, DefaultScreen(d)), height = DisplayHeight(d, DefaultScreen(d));
    printf("### First frame on the demo kit\n\n");
    printf("From starting the program to its window showing the first frame (full screen, "
           "%d x %d, Mesa software renderer), polled from outside; %d runs.\n\n",
           width, height, runs);
    printf("| median ms | fastest ms | target ms |\n|---:|---:|---:|\n");
    printf("| %.0f | %.0f | 300 |\n\nUnder 300 ms: %s.\n\n", median * 1e3, best * 1e3,
           median < 0.3 ? "yes" : "no");
    XCloseDisplay(d);
    return 0;
}
