// unattended: what the tests share that start the built program to end by
// itself once its first scene is loaded: its environment.
// Needs: the C++ standard library, POSIX.
#pragma once

#include <string>
#include <vector>

#include <unistd.h>

// This process's environment with TESSARY_EXIT_AFTER_LOAD set and SDL's
// sound device a dummy one; envp() gives the pointers posix_spawn takes.
struct UnattendedEnvironment {
    std::vector<std::string> entries;
    std::vector<char *> pointers;
    UnattendedEnvironment() {
        for (char **e = environ; *e; e++) entries.push_back(*e);
        entries.push_back("TESSARY_EXIT_AFTER_LOAD=1");
        entries.push_back("SDL_AUDIODRIVER=dummy");
        for (std::string &e : entries) pointers.push_back(&e[0]);
        pointers.push_back(nullptr);
    }
    char **envp() { return pointers.data(); }
};
