// testkit: a small kit written into a scratch folder for the application's
// tests: "falvane" with its database, models and gizmo, "ui" and "audio".
// Needs: tests/support/testfs.
#pragma once

#include "tests/support/testfs.h"

#include <string>
#include <vector>

struct TestRecord {
    std::string name, key;
    int count; // declared children
};

// A database line of the kit format.
std::string kitRecordLine(const TestRecord &r);

// A model of one flat strip whose box runs from (x0, y0, z0) to (x1, y1, z1)
// in colour (r, g, b), named by its file.
std::string boxModel(float x0, float y0, float z0, float x1, float y1, float z1, float r = 1,
                     float g = 0, float b = 0, const std::string &image = "");

// Writes the test kit under root:
//   kit (4): wing (2): lwing, rwing; big; tenth; half
// Parts sit at distinct homes; "big" is twice the gizmo, "tenth" a tenth of
// it and "half" half of it. The gizmo "axis.mod" reaches 1 along x, y and z.
// Each model names the texture "paint.tga"; "textures" and "bonus" hold
// replacement images.
void writeTestKit(const std::string &root);
