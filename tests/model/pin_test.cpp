// Loads of the edge files (tests/support/model_edges.h) pinned to the
// checksums that the loader gave before its data lines had a path of their
// own (tests/model/pins/edge_sums.txt, one "name checksum" a line): each
// file must load to exactly the same models, values and last message, read
// either way. A difference names the file and the parts that differ.
#include "model/load.h"
#include "model/parse.h"
#include "tests/support/model_edges.h"
#include "tests/support/model_sum.h"
#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace {

std::map<std::string, std::string> pinnedSums() {
    std::map<std::string, std::string> sums;
    std::ifstream in(std::string(MODEL_PINS) + "/edge_sums.txt");
    std::string name, sum;
    while (in >> name >> sum) sums[name] = sum;
    return sums;
}

class PinnedLoads : public ::testing::TestWithParam<int> {};

TEST_P(PinnedLoads, EdgeFilesLoadAsPinned) {
    const std::map<std::string, std::string> pinned = pinnedSums();
    std::vector<MdlEdgeFile> files = mdlEdgeFiles();
    ASSERT_EQ(pinned.size(), files.size()) << "every edge file has its pinned sum";
    int before = mdlUseFastLines(GetParam());
    TestDir dir;
    const std::string tga = mdlEdgeTga();
    writeBytes(dir.at("edge.tga"), std::vector<unsigned char>(tga.begin(), tga.end()));
    int differing = 0;
    for (const MdlEdgeFile &f : files) {
        writeBytes(dir.at(f.name), std::vector<unsigned char>(f.bytes.begin(), f.bytes.end()));
        MdlSumStart start = mdlSumStart();
        Model *m = mdlLoadModel(dir.at(f.name).c_str(), 0, nullptr);
        MdlSum sum = mdlSumLoad(m, start, dir.path.c_str());
        if (m) mdlFreeModel(m);
        auto it = pinned.find(f.name);
        ASSERT_NE(it, pinned.end()) << f.name;
        if (mdlSumText(sum, 0) != it->second) {
            differing++;
            ADD_FAILURE() << f.name << ": " << mdlSumText(sum, 1) << ", pinned " << it->second
                          << "; message: " << (mdlGetLastError() ? mdlGetLastError() : "none");
        }
    }
    mdlUseFastLines(before);
    EXPECT_EQ(differing, 0);
}

INSTANTIATE_TEST_SUITE_P(BothPaths, PinnedLoads, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return info.param ? std::string("FastLines") : std::string("Tokens");
                         });

} // namespace
