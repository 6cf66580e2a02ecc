// xdriver: drives the built program from outside, as a user at a desktop
// would: a virtual X server of its own, the program started in a folder with
// its console going to a log, its top-level window found by process id,
// mouse and key input through XTest, screenshots read back with XGetImage,
// and the image tests that judge them (a TGA drawn at a place, the axis
// handles found by colour, two pictures told apart).
// Needs: Xlib, XTest, POSIX (posix_spawn, waitpid, poll).
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

// Xlib's own types, named without its header, whose macros (None, Bool,
// Status) would clash with GoogleTest's names.
typedef struct _XDisplay Display;
typedef unsigned long Window;

// A virtual X server started for one test, so that its pointer, its focus
// and its stacking belong to the program under test alone.
typedef struct XServer {
    pid_t pid;
    int number; // the display is ":number"
    int width, height;
    Display *display;
    std::string log;
} XServer;

// Starts Xvfb on a free display number with one screen of the size; its
// output goes to logPath. False (with the reason in *error) when it did
// not come up within a few seconds.
bool e2eStartServer(XServer *server, int width, int height, const std::string &logPath,
                    std::string *error);
void e2eStopServer(XServer *server);

typedef struct Program {
    pid_t pid; // 0 before the start and once waited for
    int exitCode;
    int signal; // the signal that ended it, 0 when it exited
    std::string log;
    pid_t copier; // carries the console into the log when it is a pipe, else 0
} Program;

// Starts the program with the arguments in the folder on the server's
// display, stdout and stderr into logPath. The rest of the environment is
// the test's own.
bool e2eStartProgram(Program *program, const XServer &server, const std::string &path,
                     const std::string &folder, const std::string &logPath,
                     const std::vector<std::string> &args = {});
// The same with the size of every file the program writes limited to
// fileSizeLimit bytes (RLIMIT_FSIZE, set in the child before the program
// runs). The limit would hold for the log too, so the console goes through
// a pipe to a copier of its own, which the limit does not bind.
bool e2eStartProgramLimited(Program *program, const XServer &server, const std::string &path,
                            const std::string &folder, const std::string &logPath,
                            long fileSizeLimit);
// Waits up to ms for the program to end; true when it did (exitCode or
// signal then set). A program still running afterwards is left running.
bool e2eWaitProgram(Program *program, int ms);
// Ends a program that is still running (SIGKILL) and reaps it.
void e2eKillProgram(Program *program);
std::string e2eConsole(const Program &program);

// Calls done every 10 ms until it is true or ms have passed; its last answer.
bool e2eWaitFor(int ms, const std::function<bool()> &done);
double e2eNowMs(void);

// The program's mapped top-level window, or 0: by _NET_WM_PID where the
// window has one, else by its title (freeglut sets no process id).
Window e2eFindWindow(Display *display, pid_t pid, const char *title);
// The window's size and its position on the screen; false when it is gone.
bool e2eWindowGeometry(Display *display, Window window, int *x, int *y, int *width, int *height);

// Input, in window coordinates; every call is flushed to the server.
void e2eMove(Display *display, Window window, int x, int y);
void e2eButton(Display *display, int button, bool press);
void e2eClick(Display *display, Window window, int x, int y);
void e2eKey(Display *display, Window window, unsigned long keysym);
// Sends the window the WM_DELETE_WINDOW message a window manager sends
// when the user closes a window.
void e2eCloseWindow(Display *display, Window window);

// An RGB picture, top row first.
typedef struct Picture {
    int width, height;
    std::vector<unsigned char> rgb;
    std::string label;
} Picture;

bool e2eScreenshot(Display *display, Window window, Picture *out);
// Reads an uncompressed 24- or 32-bit TGA (the alpha is dropped).
bool e2eReadTga(const std::string &path, Picture *out);
bool e2eWritePpm(const std::string &path, const Picture &picture);
// The names in the folder that end in the suffix, in the order in which the
// folder lists them (the order in which the program meets them too).
std::vector<std::string> e2eFolderNames(const std::string &folder, const std::string &suffix);

typedef struct Rect {
    int x, y, width, height;
} Rect;

// How far the screenshot's rectangle is from the image drawn into it at the
// given opacity over a plain background grey: the mean of the absolute
// channel differences over a grid of samples (0 = the same). With keyBlack,
// black texels are treated as see-through, as the buttons that key black
// out draw them.
double e2eImageDistance(const Picture &shot, Rect at, const Picture &image, float alpha,
                        int background, bool keyBlack = false);
// The share of the rectangle's pixels that differ between two pictures by
// more than tolerance in some channel.
double e2eChangedShare(const Picture &a, const Picture &b, Rect at, int tolerance = 24);
// The share of the rectangle's pixels for which keep(r, g, b) holds.
double e2eColourShare(const Picture &shot, Rect at,
                      const std::function<bool(int r, int g, int b)> &keep);

enum HandleColour { HANDLE_RED = 0, HANDLE_GREEN = 1, HANDLE_BLUE = 2 };

// A blob of one handle colour: its centre and its pixel count.
typedef struct Blob {
    double x, y;
    int pixels;
} Blob;

// The axis handles of one colour in the rectangle: half-opaque buttons of
// the axis colour, told from the solid axis gizmo by their paler mix with
// what lies behind. Blobs smaller than minPixels are dropped; sorted by x.
std::vector<Blob> e2eFindHandles(const Picture &shot, Rect at, int colour, int minPixels);
