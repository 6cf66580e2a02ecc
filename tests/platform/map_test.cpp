// Mappings of files and the guard that keeps a file cut short while mapped
// from ending the program with a bus error.
#include "platform/plat_fs.h"

#include "tests/support/testfs.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <string>

namespace {

struct Sum {
    const unsigned char *bytes;
    size_t size;
    unsigned long total;
};

void sumBytes(void *context) {
    Sum *s = (Sum *)context;
    for (size_t i = 0; i < s->size; i++) s->total += s->bytes[i];
}

TEST(PlatMap, MappingReadsTheFileAndACutStopsOnlyTheGuardedRead) {
    struct sigaction before;
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &before), 0);
    TestDir dir;
    const size_t page = (size_t)sysconf(_SC_PAGESIZE), size = 4 * page;
    writeText(dir.at("f"), std::string(size, '\x02'));
    FILE *f = platOpenRegular(dir.at("f").c_str());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(platMapStream(f, size + 1), nullptr) << "no more than the file holds";
    EXPECT_EQ(platMapStream(f, 0), nullptr);
    const unsigned char *map = platMapStream(f, size);
    ASSERT_NE(map, nullptr);
    Sum whole = {map, size, 0};
    EXPECT_EQ(platReadMapped(sumBytes, &whole), 1);
    EXPECT_EQ(whole.total, 2 * size);

    ASSERT_EQ(truncate(dir.at("f").c_str(), (off_t)page), 0);
    Sum first = {map, page, 0}, past = {map, size, 0};
    EXPECT_EQ(platReadMapped(sumBytes, &first), 1) << "what the file still holds reads";
    EXPECT_EQ(first.total, 2 * page);
    EXPECT_EQ(platReadMapped(sumBytes, &past), 0) << "a read past the cut is stopped";
    EXPECT_EQ(platReadMapped(sumBytes, &past), 0) << "and again: SIGBUS is not left blocked";
    platUnmap(map, size);
    fclose(f);

    // The program's own SIGBUS handling is as it was before the guard.
    struct sigaction now;
    ASSERT_EQ(sigaction(SIGBUS, nullptr, &now), 0);
    EXPECT_EQ((void *)now.sa_handler, (void *)before.sa_handler);
    EXPECT_EQ(platReadMapped(nullptr, nullptr), 0);
}

} // namespace
