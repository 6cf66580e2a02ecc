// toolkit_support: what the toolkit's tests share: putting the toolkit's
// state back between tests, recording the application events and the
// button actions in the order they happen, and working in another folder.
// Needs: toolkit, GoogleTest.
#pragma once

#include "toolkit/toolkit.h"

#include <string>
#include <vector>

// One line per application event ("event 2 x y button") or action
// ("action name"), in order.
extern std::vector<std::string> toolkitLog;
extern std::vector<AppEvent> toolkitEvents;

void recordEvent(AppEvent *event);
void recordAction(const char *name);

// Deletes every screen, empties the logs and the error history, puts the
// drag, the scroll offset and the view size (1024 x 768) back, and installs
// the recording handler and the toolkit's own input hook.
void resetToolkit(void);

// Input as GLUT's callbacks would hand it over.
void inputPress(int x, int y, int button = 1);
void inputRelease(int x, int y, int button = 1);
void inputMove(int x, int y);
void inputKey(int key, int x = 0, int y = 0);

std::string eventText(const AppEvent &e);

bool endsWith(const std::string &text, const std::string &end);

// Works in the folder until it goes out of scope, then back where it was.
struct InFolder {
    std::string previous;
    explicit InFolder(const std::string &folder);
    ~InFolder();
    InFolder(const InFolder &) = delete;
    InFolder &operator=(const InFolder &) = delete;
};
