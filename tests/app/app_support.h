// app_support: runs the application in a test process on a kit of the test's
// own: the window opens once per process (GLUT allows no second start), and
// each later start keeps the window and the renderer and begins everything
// else afresh, as the program's own start-up does.
// Needs: app, toolkit, freeglut, tests/app/testkit.
#pragma once

#include "app/app.h"
#include "tests/support/gl_window.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Changes into kitRoot and starts the application with the arguments (the
// program's name comes first by itself). With splash 0 the splash is closed
// at once, as a press of "start" would. Returns false without a display.
bool startApp(const std::string &kitRoot, std::vector<std::string> args = {}, bool splash = false);
// Leaves full screen and gives the window the size; returns once the
// application has handled the reshape.
bool resizeWindow(int width, int height);
// Draws n frames.
void runFrames(int n);
// Runs frames until the load queue is empty and the pending bar is built.
void finishLoading(void);

// Window position of a point of the scene relative to the view centre, as
// the frame last drawn projects it.
void projectPoint(float x, float y, float z, int *wx, int *wy);

// The test kit in a scratch folder, the application started on it in a
// 1024 x 768 window with the splash closed and the root's parts loaded.
struct KitWindow : ::testing::Test {
    TestDir dir;
    void SetUp() override;
    KitRecord *rec(const char *key) { return appFindRecord(&app, key); }
};
