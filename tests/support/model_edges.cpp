/*
 * Builds in memory a fixed set of small model files at the edges of the text format, and one small
 * image to go with them. mdlEdgeFiles hands a single vector to the generators in turn, and each
 * appends names and bytes through add, so every call gives the same list in the same order. Most
 * files start from the shared valid pieces kPoints, kLayer and kImage, which leaves the lines
 * after them as the unusual part. Nothing is parsed or written to disk here.
 */
#include "tests/support/model_edges.h"

#include <stdio.h>

namespace {

// Numbers as a file may write them: plain ones and every form near them that
// reads otherwise (a text, 0, a value cut to the int range, an endless float).
const char *const kNumbers[] = {
    "0",
    "-0",
    "-0.0",
    "0.",
    ".5",
    "-.5",
    "5.",
    "-",
    ".",
    "-.",
    "1-2",
    "--1",
    "1.2.3",
    "+1",
    "1e5",
    "0x10",
    "007",
    "-007.50",
    "0.1",
    "0.3",
    "0.7",
    "1.5",
    "-2.25",
    "0.00001",
    "0.12345678",
    "0.123456789",
    "16777215.5",
    "16777216.0",
    "16777217.0",
    "1.00000005960464477539",
    "0.000000059604644775390625",
    "0.0000000000000000000001",
    "0.00000000000000000000001",
    "2147483647",
    "2147483648",
    "-2147483648",
    "-2147483649",
    "123456789012345678",
    "1234567890123456789",
    "12345678901234567890",
    "-12345678901234567890",
    "9007199254740992",
    "9007199254740993",
    "9007199254740992.0",
    "9007199254740993.0",
    "900719925474099.3",
    "0.9007199254740993",
    "1234567890.123456789",
    "340282356779733661637539395458142568448.0",
    "99999999999999999999999999999999999999999.0",
    "\"7\"",
    "7\"",
    "1#",
};

// Four corners of a square and a point above its middle. Other cases rely on these numbers: 1 to 5
// exist, 6 is free for a new point, and 9 stands for a missing one. A change here alters what
// those cases mean.
const char kPoints[] = "points\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 1 1 0\n5 0.5 0.5 1\n";
const char kLayer[] = "layer main 1 1 1 singlesided\n";
const char kImage[] = "image 1 edge.tga smooth x y\n";

// Two char pointers cannot be joined with +, so the left one becomes a std::string first.
std::string text(const char *a, const std::string &b) {
    return std::string(a) + b;
}

// Names are not checked for duplicates, so the generators build them from their loop values.
void add(std::vector<MdlEdgeFile> &files, const std::string &name, const std::string &bytes) {
    files.push_back(MdlEdgeFile{name + ".mod", bytes});
}

// One number in each place a data line takes one.
void numberFiles(std::vector<MdlEdgeFile> &files) {
    // The index in kNumbers becomes part of the name: number4 is \".5\". An entry inserted in the
    // middle renames all files after it, while one added at the end does not.
    int i = 0;
    for (const char *n : kNumbers) {
        std::string v = n, tag = "number" + std::to_string(i++);
        std::string all = kPoints + std::string(kLayer) + kImage;
        // With \".5\" the lines are \"1 .5 2 3\", \"2 .5 .5 .5\" and \"3 1 .5 0 .5\": the value as
        // one coordinate, as all three, and as a token beyond them.
        add(files, tag + "_point_value",
            text("points\n1 ",
                 v + " 2 3\n2 " + v + " " + v + " " + v + "\n3 1 " + v + " 0 " + v + "\n"));
        // The plain second line shows whether reading goes on normally after an odd point number.
        add(files, tag + "_point_number", text("points\n", v + " 1 2 3\n2 4 5 6\n"));
        add(files, tag + "_strip_point",
            all + "triangles\n2 1 2 " + v + " 4\n0 " + v + " 2 3\n5 1 1 2 " + v + "\n");
        // The value stands second on the line of form 5, and last on those of forms 3 and 4.
        add(files, tag + "_strip_code",
            all + "triangles\n5 " + v + " 1 2 3\n3 1 2 3 " + v + "\n4 1 2 3 4 " + v + "\n");
        add(files, tag + "_strip_form", all + "triangles\n" + v + " 1 2 3 4\n2 1 2 3\n");
        add(files, tag + "_normal",
            all + "normals\n1 " + v + " 0 1\n2 " + v + " " + v + "\n3 0 " + v + " " + v + "\n");
        add(files, tag + "_uvee",
            all + "uvees\n1 " + v + " 0.5\n2 0.25 " + v + "\n" + v + " 1 1\n");
        add(files, tag + "_color",
            all + "colors\n1 " + v + " 1 1 1\n2 255 " + v + " 0 " + v + "\n");
        add(files, tag + "_line", all + "lines\n2 1 " + v + " 3\n5 " + v + " 1 2 3\n");
    }
}

// A strip line of n points through the first four, cycling.
std::string stripLine(int form, int n) {
    // stripLine(2, 6) gives \"2 1 2 3 4 1 2\"; with n 0 the form stands alone on its line.
    std::string line = std::to_string(form);
    for (int i = 0; i < n; i++) line += " " + std::to_string(1 + i % 4);
    return line + "\n";
}

void stripFiles(std::vector<MdlEdgeFile> &files) {
    std::string head = kPoints + std::string(kLayer);
    // The name carries form + 1 to keep a minus sign out of it: strip_form0_3 holds \"-1 1 2 3\".
    // The range takes in numbers on both sides of the forms used elsewhere here, 2 to 5.
    for (int form = -1; form <= 7; form++)
        for (int n : {0, 1, 2, 3, 4, 5, 6}) {
            std::string name = "strip_form" + std::to_string(form + 1) + "_" + std::to_string(n);
            add(files, name, head + "triangles\n" + stripLine(form, n));
            add(files, "line_form" + std::to_string(form + 1) + "_" + std::to_string(n),
                head + "lines\n" + stripLine(form, n));
        }
    add(files, "strip_long", head + "triangles\n" + stripLine(2, 254) + stripLine(5, 254));
    // 301 tokens, but only 601 characters, so this line tests the number of tokens apart from the
    // line length that longLineFiles varies.
    add(files, "strip_over_tokens", head + "triangles\n" + stripLine(2, 300));
    // The good strip after the bad one shows whether a missing point affects only its own line.
    add(files, "strip_missing_point", head + "triangles\n2 1 2 9\n2 1 2 3\n");
    add(files, "strip_before_layer", kPoints + std::string("triangles\n2 1 2 3\n"));
    add(files, "strip_code_five", head + "triangles\n5 5 1 2 3\n3 1 2 3 9\n4 1 2 3 4 -1\n");
    // For \"-x\" the comparison yields 1, so axis[1], the letter, goes into the name after
    // \"neg\": strip_mirror_negx. For \"x\" it yields 0 and picks the letter directly.
    for (const char *axis : {"x", "y", "z", "-x", "-y", "-z"})
        add(files,
            std::string("strip_mirror_") + (axis[0] == '-' ? "neg" : "") + axis[axis[0] == '-'],
            kPoints + std::string("layer glass 1 1 1 singlesided mirror ") + axis +
                "\ntriangles\n2 1 2 3 4 5\nlines\n2 5 4\n");
}

// Lines of the given lengths (the line feed not counted) in a points section:
// a data line padded with blanks, or with a long fraction.
void longLineFiles(std::vector<MdlEdgeFile> &files) {
    // The lengths lie on both sides of 1,023 bytes, so the same content is tried just under, at
    // and just over that size.
    for (int length = 1020; length <= 1026; length++) {
        std::string padded = "7 1 2 3";
        // The sizes are subtracted as int and only the result is cast. \"7 1 2 3\" has 7
        // characters, so length 1,020 takes 1,013 blanks.
        padded += std::string((size_t)(length - (int)padded.size()), ' ');
        add(files, "long_blanks_" + std::to_string(length), "points\n" + padded + "\n8 1 1 1\n");
        std::string fraction = "7 1 2 0.";
        fraction += std::string((size_t)(length - (int)fraction.size()), '5');
        add(files, "long_fraction_" + std::to_string(length),
            "points\n" + fraction + "\n8 1 1 1\n");
        std::string strip = "2";
        while ((int)strip.size() + 2 <= length) strip += " 1";
        // Each \" 1\" adds two characters to the first one, so the strip's length stays odd: 1,020
        // becomes 1,019 and one blank, while 1,021 needs none.
        strip += std::string((size_t)(length - (int)strip.size()), ' ');
        add(files, "long_strip_" + std::to_string(length),
            kPoints + std::string(kLayer) + "triangles\n" + strip + "\n2 1 2 3\n");
        // A piece cut at 1,023 bytes whose rest is a data line of its own.
        std::string cut = std::string((size_t)(length - 8), ' ') + "6 4 5 6";
        add(files, "long_cut_" + std::to_string(length), "points\n" + cut + "\n");
    }
}

void lineEndFiles(std::vector<MdlEdgeFile> &files) {
    std::string body = kPoints + std::string(kLayer) + kImage +
                       "normals\n1 0 0 1\n2 0 90\nuvees\n1 0.5 0.5\n2 1 1\ntriangles\n2 1 2 3\n";
    // Dropping one character is enough, because body ends in exactly one line feed.
    std::string crlf, cr, tabs, tabCr, noLastFeed = body.substr(0, body.size() - 1);
    // All variants come from the same body, so they differ only in line ends or blanks and ends_lf
    // can serve as the reference. The line \"2 1 1\" ends in CR LF in crlf and in a lone CR in cr,
    // has tabs between its numbers in tabs, and gets blanks before CR LF in tabCr.
    for (char c : body) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        cr += c == '\n' ? '\r' : c;
        tabs += c == ' ' ? '\t' : c;
        tabCr += c == '\n' ? std::string("\t \t\r\n") : std::string(1, c);
    }
    add(files, "ends_lf", body);
    add(files, "ends_crlf", crlf);
    add(files, "ends_cr", cr);
    add(files, "ends_tabs", tabs);
    add(files, "ends_tab_cr", tabCr);
    add(files, "ends_no_last_feed", noLastFeed);
    add(files, "ends_cr_mid", "points\n1 0\r0 0\n2 1 1\r 1\n3 1 1 1\r\r\n");
    add(files, "ends_blanks_before", "points\n   1 0 0 0\n\t2 1 1 1\n \t 3 1 2 3   \n");
    // A hex escape takes in every hex digit that follows it, so the character after each one here
    // must not be a digit or a letter from a to f.
    add(files, "ends_control", "points\n1 0 0 0\x01\n2 1\x02 1 1\n3 1 1 1\x1f\x7f\n");
    add(files, "ends_high_bytes", "points\n1 0 0 0\xff\n2 1 1 1 \xc3\xa9\n");
    add(files, "empty", "");
    add(files, "only_feed", "\n");
    add(files, "only_cr", "\r");
    add(files, "comments",
        "# a comment\npoints\n1 0 0 0\n#2 9 9 9\n # 3 9 9 9\n2 1 1 1 # after\n\n3 1 2 3\n");
    // The NULs are appended as single characters: a literal passed as a char pointer would end at
    // the first one. The std::string keeps its length, so the bytes after a NUL stay in the file.
    std::string nul = "points\n1 0 0 0\n2 1";
    nul += '\0';
    nul += " 1 1\n";
    nul += '\0';
    nul += "3 1 1 1\n4 1 1 1\n5";
    nul += '\0';
    add(files, "nuls", nul);
    add(files, "quotes",
        "points\n1 \"0\" 0 0\n2 \"1 1\" 1\n3 1 \"\" 1 1\n\"4\" 1 1 1\n5 1 1 1\"\n");
    add(files, "short_data",
        kPoints + std::string(kLayer) + kImage + "normals\n1 0\n" + "uvees\n1 0\n" +
            "colors\n1 1 1 1\n" + "points\n6 1 1\n");
    add(files, "long_data",
        kPoints + std::string(kLayer) + kImage +
            "points\n6 1 1 1 1 1 1\nnormals\n1 0 0 1 0\nuvees\n1 0 0 0\ncolors\n1 1 1 1 1 1\n");
    // Points 3 and 1 are given a second time before the layer, and point 2 once more after a strip
    // has used it.
    add(files, "points_again",
        kPoints + std::string("points\n3 5 5 5\n1 -1 -1 -1\n") + kLayer +
            "triangles\n2 1 2 3\npoints\n2 9 9 9\n");
    add(files, "points_out_of_order", "points\n5 1 1 1\n4 2 2 2\n100 3 3 3\n1 0 0 0\n-3 1 1 1\n");
    add(files, "points_gap", "points\n1 0 0 0\n2 1 1 1\n4 2 2 2\n3 3 3 3\n1000000 4 4 4\n");
    add(files, "points_zero", "points\n1 0 0 0\n0 1 1 1\n");
    add(files, "data_after_statement",
        kPoints + std::string(kLayer) + "triangles\n2 1 2 3\n" + kImage + "2 1 2 3\n");
    // Point 6 follows with no new points line, so it counts as a point only if the section is
    // still open.
    add(files, "version_keeps_section", kPoints + std::string("version 2.5\n6 1 1 1\n"));
    add(files, "capital_keyword", kPoints + std::string("Points\n6 1 1 1\n"));
    add(files, "float_first_token", kPoints + std::string("1.5 1 1 1\n6 2 2 2\n"));
    add(files, "uvee_slots",
        kPoints + std::string(kLayer) + "uvees 2\n1 0.5 0.5\n" + kImage + "uvees\n2 1 1\n" +
            "uvees x\n3 0.25 0.25\nimage 2 edge.tga decal x y\n");
    add(files, "uvee_missing_point", kPoints + std::string(kLayer) + kImage + "uvees\n9 1 1\n");
    add(files, "uvee_before_layer", kPoints + std::string("uvees\n1 1 1\n"));
    add(files, "normals_model_and_layer",
        kPoints + std::string("normals\n1 0 0 2\n2 45 45\n") + kLayer +
            "surface\n1 1 1 1\nnormals\n3 0 0 0\n4 90 0\n5 0 -90\n");
    // The spelling goraud is input like the rest; correcting it would change the case.
    add(files, "colors_model_and_layer",
        kPoints + std::string("colors\n1 255 128 0 255\n2 1 0 0 0.5\n") + kLayer +
            "triangles\n2 1 2 3\ngouraud\n3 1 1 1 128\n4 0.5 0.5 0.5 1\ngoraud\n9 1 1 1 1\n");
    add(files, "weights",
        kPoints + std::string("weights\n1 0.5\njoint arm 0 0 0 world 1 1 1\nweights\n1 0.5\n2 0\n"
                              "3 1 1\n"));
    add(files, "no_section", "1 0 0 0\n");
}

// Lines that cross the reader's block seams: a comment pads the file so that
// a data line starts just before the seam, at each distance from it.
void seamFiles(std::vector<MdlEdgeFile> &files) {
    // The seam positions below are all counted from this size.
    const int block = 65536;
    // 22 bytes with its feed. Started 21 bytes before the seam, the line leaves only the feed for
    // the next block; at 22 it ends exactly on the seam; at 23 the second copy is the one that is
    // split.
    std::string data = "9 -123.456 7.25 0.001\n";
    std::string strip = stripLine(2, 20);
    for (int before : {1, 2, 3, 5, 8, 13, 21, 22, 23, 40, 60, 1022, 1023, 1024}) {
        for (int kind = 0; kind < 2; kind++) {
            std::string head = kind ? kPoints + std::string(kLayer) + "triangles\n" : "points\n";
            const std::string &line = kind ? strip : data;
            // Head and filler together must end exactly before bytes short of the seam. For points
            // and 22 that is 65536 - 22 - 7 = 65507 bytes of filler.
            int pad = block - before - (int)head.size();
            // Comment lines of at most 1,000 bytes fill the room.
            std::string filler;
            while ((int)filler.size() + 1001 < pad) filler += "#" + std::string(999, 'c') + "\n";
            // Always 1 to 1,001. A comment needs at least two bytes, the # and the feed, so a
            // single byte is filled with a bare feed. In the example, 65 full lines take 65,065
            // bytes and 442 remain.
            int rest = pad - (int)filler.size();
            if (rest >= 2)
                filler += "#" + std::string((size_t)(rest - 2), 'c') + "\n";
            else
                filler += std::string((size_t)rest, '\n');
            std::string bytes = head + filler + line + line;
            // The last point has no line feed, so the file also ends in the middle of a line.
            if (kind == 0) bytes += "10 1 2 3";
            add(files, "seam_" + std::string(kind ? "strip_" : "point_") + std::to_string(before),
                bytes);
        }
    }
    // Many short and long lines over several blocks, and a NUL by a seam.
    std::string many = kPoints + std::string(kLayer) + "points\n";
    // Numbering goes on after the five points of kPoints; the first line is \"6 6.6 -6.5 6\". The
    // line lengths vary with i, so seams fall at different places in a line, and the text reaches
    // into a fourth block.
    for (int i = 6; many.size() < 3 * block + 500; i++)
        many += std::to_string(i) + " " + std::to_string(i % 97) + "." + std::to_string(i % 13) +
                " -" + std::to_string(i % 7) + ".5 " + std::to_string(i) + "\n";
    add(files, "seam_many", many);
    // 7 + 65,524 bytes come before the digits, so \"1 2 3\" ends the first block, \" 4\" opens the
    // second and the NUL is its third byte.
    std::string nul = "points\n" + std::string((size_t)block - 12, ' ') + "1 2 3 4";
    nul += '\0';
    nul += "5 6\n2 1 1 1\n";
    add(files, "seam_nul", nul);
}

} // namespace

std::vector<MdlEdgeFile> mdlEdgeFiles(void) {
    std::vector<MdlEdgeFile> files;
    numberFiles(files);
    stripFiles(files);
    longLineFiles(files);
    lineEndFiles(files);
    seamFiles(files);
    return files;
}

std::string mdlEdgeTga(void) {
    std::string b(18 + 4 * 4 * 3, '\0');
    // An uncompressed true-colour TGA: 18 header bytes, then 4 by 4 pixels of 3 bytes, 66 in all.
    // Width and height are 16-bit little-endian fields of which only the low byte is set, enough
    // for sizes up to 255.
    b[2] = 2, b[12] = 4, b[14] = 4, b[16] = 24;
    // The cast keeps the low byte, so the pattern is fixed and neighbouring bytes differ: 18 * 37
    // = 666 is stored as 154, the next as 191.
    for (size_t i = 18; i < b.size(); i++) b[i] = (char)(i * 37);
    return b;
}
