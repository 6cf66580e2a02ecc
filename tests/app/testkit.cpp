/*
 * Builds a complete small kit as real files: database text, generated models and solid images.
 * writeTestKit makes the folders, then writes the database from a list of records and two models
 * for each entry in a table of boxes, with kitRecordLine and boxModel supplying the text. The
 * record keys hold it together, as they name the database entries, the models and the images in
 * "nivo".
 */
#include "tests/app/testkit.h"

#include <cstdio>

// Twelve filler fields separate the key from the count: "wing" gives its braced name, the key,
// twelve zeros and then 2.
std::string kitRecordLine(const TestRecord &r) {
    std::string line = "{ {" + r.name + "} " + r.key;
    for (int i = 0; i < 12; i++) line += " 0";
    return line + " " + std::to_string(r.count) + "\n";
}

std::string boxModel(float x0, float y0, float z0, float x1, float y1, float z1, float r, float g,
                     float b, const std::string &image) {
    // A quad facing +z (its front face winds clockwise, as the format's
    // faces do) across the box's x and y, its corners at the box's two z
    // ends, so the model's box is the given one.
    char buf[1024];
    snprintf(buf, sizeof buf,
             "points\n1 %g %g %g\n2 %g %g %g\n3 %g %g %g\n4 %g %g %g\n"
             "layer body %g %g %g doublesided\n"
             "normals\n1 0 0 1\n2 0 0 1\n3 0 0 1\n4 0 0 1\n",
             x0, y0, z0, x1, y0, z0, x0, y1, z1, x1, y1, z1, r, g, b);
    std::string text = buf;
    if (!image.empty()) text += "image 1 " + image + " decal x y\n";
    // Corners 2, 1, 4 run lower right, lower left, upper right in x and y, which is clockwise seen
    // from +z.
    return text + "triangles\n2 2 1 4 3\n";
}

void writeTestKit(const std::string &root) {
    std::string kit = root + "/falvane";
    for (const char *d : {"", "/nivo", "/textures", "/bonus"}) makeDirs(kit + d);
    makeDirs(root + "/ui");
    makeDirs(root + "/audio");

    // The order carries the tree: the two records after "wing" are its children, and "big",
    // "tenth" and "half" complete the four of "kit".
    std::vector<TestRecord> records = {{"Test Kit", "kit", 4},    {"Wing Set", "wing", 2},
                                       {"Left Wing", "lwing", 0}, {"Right Wing", "rwing", 0},
                                       {"Big Part", "big", 0},    {"Tenth Part", "tenth", 0},
                                       {"Half Part", "half", 0}};
    std::string db = "# test kit\n";
    for (const TestRecord &r : records) db += kitRecordLine(r);
    writeText(kit + "/database.tcl", db);
    writeText(kit + "/custom.tcl", "modelr kit background 0.2 0.2 0.2\n");
    writeText(kit + "/actions.tcl", "{ spin big 1\n{ xyz big 0 90 0 0 0 0 }\n");

    // "kit" has no box and so gets no model. The box of "wing" spans its children's: x from -2 to
    // 0 and from 0 to 2.
    struct Home {
        const char *key;
        float x0, y0, z0, x1, y1, z1;
    } homes[] = {{"wing", -2, 0, 0, 2, 0.2f, 1},       {"lwing", -2, 0, 0, 0, 0.2f, 1},
                 {"rwing", 0, 0, 0, 2, 0.2f, 1},       {"big", 3, 0, 0, 5, 2, 2},
                 {"tenth", 0, 3, 0, 0.1f, 3.1f, 0.1f}, {"half", 0, -3, 0, 0.5f, -2.5f, 0.5f}};
    for (const Home &h : homes) {
        writeText(kit + "/" + h.key + ".mod",
                  boxModel(h.x0, h.y0, h.z0, h.x1, h.y1, h.z1, 1, 1, 1, "paint.tga"));
        writeText(kit + "/l_" + h.key + ".mod",
                  boxModel(h.x0, h.y0, h.z0, h.x1, h.y1, h.z1, 0.5f, 0.5f, 0.5f));
    }
    writeText(kit + "/axis.mod", "points\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n"
                                 "layer arrows 1 1 1 doublesided\ntriangles\n0 1 2 4\n0 1 3 4\n");
    writeBytes(kit + "/paint.tga", tgaSolid(8, 8, 24, 200, 40, 40));
    writeBytes(kit + "/textures/wood.tga", tgaSolid(8, 8, 24, 30, 220, 30));
    // Same name as the kit's own paint.tga but another colour, so a test can tell which one was
    // loaded.
    writeBytes(kit + "/textures/paint.tga", tgaSolid(8, 8, 24, 40, 200, 40));
    writeBytes(kit + "/textures/notes.txt", {'x'});
    writeBytes(kit + "/bonus/gold.tga", tgaSolid(8, 8, 24, 230, 200, 40));
    for (const TestRecord &r : records)
        writeBytes(kit + "/nivo/" + r.key + ".tga", tgaSolid(4, 4, 24, 90, 90, 200));
}
