// kit_support: what the kit tests share: the folder of the generated kit,
// file listing and reading, and the kit's tree and actions read through the
// application's own readers (into its `app` record).
// Needs: app (the kit database and the actions), core/tok, the C++ standard
// library.
#pragma once

#include "app/app.h"

#include <string>
#include <vector>

// The kit tree's folder, and a path below it.
std::string kitPath(const std::string &relative = "");
bool isFile(const std::string &path);
std::vector<unsigned char> fileBytes(const std::string &path);
// Names of the regular files in a folder (not below it), sorted.
std::vector<std::string> filesIn(const std::string &folder);
// Paths of every regular file below a folder, relative to it, sorted.
std::vector<std::string> filesBelow(const std::string &folder);
bool endsWith(const std::string &s, const std::string &end);

// Reads "database.tcl" and "actions.tcl" of the kit into `app` (once).
void readKitData();
// Every record of the tree in file order.
std::vector<KitRecord *> kitRecords();
std::vector<ActionStep *> actionSteps(int action);
