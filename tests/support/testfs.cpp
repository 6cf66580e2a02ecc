/*
 * Gives tests real files to work on: a scratch folder tied to the life of a TestDir, whole-file
 * reads and writes, and small TGA and WAV files built byte by byte in memory. The image and sound
 * builders only return bytes, which a test then hands to writeBytes under a path from TestDir::at.
 * Files are opened in binary mode, so what is written is what is read back.
 */
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

// The name joins the running test and the process id, so test processes running side by side do
// not share a folder. Keep one TestDir per test, as a second would get the same path and empty it.
TestDir::TestDir() {
    const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = info ? std::string(info->test_suite_name()) + "_" + info->name() : "tessary";
    // Parameterised test names contain slashes, which would otherwise split the path.
    for (char &c : name)
        if (!isalnum((unsigned char)c)) c = '_';
    fs::path base =
        fs::temp_directory_path() / ("tessary_" + name + "_" + std::to_string(getpid()));
    fs::remove_all(base);
    fs::create_directories(base);
    path = base.string();
}

TestDir::~TestDir() {
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    fs::remove_all(path, ec);
}

std::string TestDir::at(const std::string &name) const {
    return path + "/" + name;
}

void makeDirs(const std::string &path) {
    fs::create_directories(path);
}

void writeText(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

void writeBytes(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

// A file that cannot be opened reads as an empty string.
std::string readText(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<unsigned char> tgaBytes(int width, int height, int depth,
                                    const std::vector<unsigned char> &rgba, const std::string &id) {
    std::vector<unsigned char> b(18, 0);
    // The id length is a single byte, so id may hold at most 255 characters.
    b[0] = (unsigned char)id.size();
    b[2] = 2;
    // Sizes are stored low byte first: a width of 300 becomes 44, 1.
    b[12] = (unsigned char)(width & 255), b[13] = (unsigned char)(width >> 8);
    b[14] = (unsigned char)(height & 255), b[15] = (unsigned char)(height >> 8);
    b[16] = (unsigned char)depth;
    // The low bits give the alpha depth, and the clear origin bits mean bottom row first, matching
    // the loop below.
    b[17] = depth == 32 ? 8 : 0;
    for (char c : id) b.push_back((unsigned char)c);
    for (int row = height - 1; row >= 0; row--) {
        for (int x = 0; x < width; x++) {
            const unsigned char *p = &rgba[((size_t)row * width + x) * 4];
            // TGA stores blue, green, red.
            b.push_back(p[2]);
            b.push_back(p[1]);
            b.push_back(p[0]);
            if (depth == 32) b.push_back(p[3]);
        }
    }
    return b;
}

std::vector<unsigned char> tgaSolid(int width, int height, int depth, unsigned char r,
                                    unsigned char g, unsigned char b, unsigned char a) {
    std::vector<unsigned char> rgba;
    for (int i = 0; i < width * height; i++) rgba.insert(rgba.end(), {r, g, b, a});
    return tgaBytes(width, height, depth, rgba);
}

std::vector<unsigned char> wavTone(int milliseconds, double hz) {
    const int rate = 22050;
    int samples = rate * milliseconds / 1000;
    std::vector<unsigned char> w;
    auto u32 = [&](unsigned v) {
        for (int i = 0; i < 4; i++) w.push_back((unsigned char)(v >> (8 * i)));
    };
    auto u16 = [&](unsigned v) {
        w.push_back((unsigned char)v);
        w.push_back((unsigned char)(v >> 8));
    };
    w.insert(w.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes: 1000 ms gives 22050 samples, 44100 data
    // bytes and a size of 44136.
    u32(36 + samples * 2);
    w.insert(w.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16), u16(1), u16(1), u32(rate), u32(rate * 2), u16(2), u16(16);
    w.insert(w.end(), {'d', 'a', 't', 'a'});
    u32(samples * 2);
    // A negative sample widens to 32 bits, but u16 keeps the low two bytes, so -2 is written as FE
    // FF.
    for (int i = 0; i < samples; i++) u16((unsigned)(short)(8000 * sin(i * hz * 6.2831853 / rate)));
    return w;
}
