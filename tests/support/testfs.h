// testfs: file fixtures for the tests: a fresh scratch folder per test, whole
// files written from text or bytes, and small TGA images made in memory.
// Needs: the C and C++ standard libraries.
#pragma once

#include <string>
#include <vector>

// A new empty folder under the system's temporary folder, named after the
// running test; removed with its contents by the destructor of TestDir.
struct TestDir {
    std::string path;
    TestDir();
    ~TestDir();
    TestDir(const TestDir &) = delete;
    TestDir &operator=(const TestDir &) = delete;
    // path + "/" + name
    std::string at(const std::string &name) const;
};

void writeText(const std::string &path, const std::string &text);
void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes);
std::string readText(const std::string &path);
void makeDirs(const std::string &path);

// The bytes of an uncompressed TGA file of the given depth (24 or 32).
// rgba holds width x height pixels, top row first, 4 bytes each; the file
// stores them bottom row first as the format usually does.
std::vector<unsigned char> tgaBytes(int width, int height, int depth,
                                    const std::vector<unsigned char> &rgba,
                                    const std::string &id = "");
// The bytes of a mono 16-bit PCM .wav file of a sine tone.
std::vector<unsigned char> wavTone(int milliseconds, double hz);

// A TGA of one colour.
std::vector<unsigned char> tgaSolid(int width, int height, int depth, unsigned char r,
                                    unsigned char g, unsigned char b, unsigned char a = 255);
