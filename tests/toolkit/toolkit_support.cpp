/*
 * Keeps a log of what the toolkit reports and feeds it input without a real mouse or keyboard.
 * Events and button actions go into one text log, so tests can compare their order, while the
 * events are also kept whole in a second list. Both lists are global and grow until resetToolkit
 * empties them.
 */
#include "tests/toolkit/toolkit_support.h"

#include <string.h>
#include <unistd.h>

std::vector<std::string> toolkitLog;
std::vector<AppEvent> toolkitEvents;

std::string eventText(const AppEvent &e) {
    return "event " + std::to_string(e.type) + " " + std::to_string(e.x) + " " +
           std::to_string(e.y) + " " + std::to_string(e.button);
}

void recordEvent(AppEvent *event) {
    toolkitEvents.push_back(*event);
    toolkitLog.push_back(eventText(*event));
}

void recordAction(const char *name) {
    toolkitLog.push_back(std::string("action ") + name);
}

// Screens go first and the logs are cleared after them, so anything recorded while deleting is
// wiped too. The loop takes the head of the list afresh each time, since deleting a screen changes
// it.
void resetToolkit(void) {
    while (nivoScreens) nivoDeleteScreen(nivoScreens->name);
    toolkitLog.clear();
    toolkitEvents.clear();
    memset(nivoErrorHistory, 0, sizeof nivoErrorHistory);
    memset(&nivoDrag, 0, sizeof nivoDrag);
    nivoSetScrollOffset(0, 0);
    nivoSetViewSize(1024, 768);
    nivoAppHandler = recordEvent;
    nivoWindow.input = nivoInputHook;
}

static void send(int button, int state, int x, int y) {
    InputEvent e;
    memset(&e, 0, sizeof e);
    e.button = button;
    e.state = state;
    e.x = x;
    e.y = y;
    nivoInputHook(&e);
}

void inputPress(int x, int y, int button) {
    send(button, INPUT_DOWN, x, y);
}
void inputRelease(int x, int y, int button) {
    send(button, INPUT_UP, x, y);
}
// Motion and keys go through GLUT's callbacks, which need no window.
void inputMove(int x, int y) {
    nivoGlutMotion(x, y);
}
void inputKey(int key, int x, int y) {
    nivoGlutSpecial(key, x, y);
}

// The length is tested first because the subtraction is unsigned and would wrap round for a text
// shorter than the ending.
bool endsWith(const std::string &text, const std::string &end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

InFolder::InFolder(const std::string &folder) {
    char here[4096];
    if (getcwd(here, sizeof here)) previous = here;
    // If the change fails, previous is emptied, which tells the destructor that there is nothing
    // to go back from.
    if (chdir(folder.c_str()) != 0) previous.clear();
}

InFolder::~InFolder() {
    if (!previous.empty() && chdir(previous.c_str()) != 0) previous.clear();
}
