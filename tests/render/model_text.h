// model_text: small ".mod" texts for the renderer's tests, built from quads.
// Needs: the C++ standard library.
#pragma once

#include <stdio.h>
#include <string>

// The points section of an axis-aligned quad in the plane z, numbered from
// first: low-left, high-left, low-right, high-right. Drawn as the strip of
// quadStrip it faces the viewer (clockwise on screen, the front face of the
// renderer's normal pass).
inline std::string quadPoints(float x0, float y0, float x1, float y1, float z, int first = 1) {
    char text[256];
    snprintf(text, sizeof(text), "points\n%d %g %g %g\n%d %g %g %g\n%d %g %g %g\n%d %g %g %g\n",
             first, x0, y0, z, first + 1, x0, y1, z, first + 2, x1, y0, z, first + 3, x1, y1, z);
    return text;
}

// The strip through the quad's points; reversed, it faces away.
inline std::string quadStrip(int first = 1, bool reversed = false) {
    char text[128];
    if (reversed)
        snprintf(text, sizeof(text), "triangles\n2 %d %d %d %d\n", first + 1, first, first + 3,
                 first + 2);
    else
        snprintf(text, sizeof(text), "triangles\n2 %d %d %d %d\n", first, first + 1, first + 2,
                 first + 3);
    return text;
}

// "normals" lines giving the quad's four points one normal.
inline std::string quadNormals(float x, float y, float z, int first = 1) {
    std::string text = "normals\n";
    for (int i = 0; i < 4; i++) {
        char line[96];
        snprintf(line, sizeof(line), "%d %g %g %g\n", first + i, x, y, z);
        text += line;
    }
    return text;
}

// A whole model: one quad in one layer of the given colour. layerLines come
// after the layer line, tail after the strip (image lines go there: their
// texture coordinates are projected onto the strips that exist).
inline std::string quadModel(const char *layer, float x0, float y0, float x1, float y1, float z,
                             float r, float g, float b, const std::string &layerLines = "",
                             const std::string &tail = "", const char *sides = "doublesided") {
    char line[256];
    snprintf(line, sizeof(line), "layer %s %g %g %g %s\n", layer, r, g, b, sides);
    return quadPoints(x0, y0, x1, y1, z) + line + layerLines + quadStrip() + tail;
}

// A model of one layer with `strips` strips of `points` points each.
inline std::string stripsModel(int strips, int points) {
    std::string text = "points\n";
    for (int i = 1; i <= points; i++)
        text +=
            std::to_string(i) + " " + std::to_string(i % 2) + " " + std::to_string(i / 2) + " 0\n";
    text += "layer l 1 1 1 doublesided\ntriangles\n";
    for (int s = 0; s < strips; s++) {
        text += "2";
        for (int i = 1; i <= points; i++) text += " " + std::to_string(i);
        text += "\n";
    }
    return text;
}
