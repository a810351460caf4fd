// The shared view of one reading: keys, pid index, children and CPU.
#include "processes/ProcessTable.hpp"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

ProcessRecord proc(int32_t pid, int32_t ppid, TimePoint start, std::optional<uint64_t> footprint = 10) {
    ProcessRecord r;
    r.pid = pid;
    r.ppid = ppid;
    r.startDate = start;
    r.footprint = footprint;
    return r;
}

} // namespace

TEST(ProcessTable, IndexesOneReading) {
    // Pid 5 occurs twice: the index keeps the first, the children map both.
    const std::vector<ProcessRecord> list{proc(2, 1, 100), proc(5, 2, 200, 7), proc(6, 5, 300, std::nullopt),
                                          proc(5, 2, 400, 9), proc(7, 2, 500)};
    const ProcessTable table(list, {{5, 1.5}, {6, 2.0}});

    EXPECT_EQ(table.find(5), &list[1]);
    EXPECT_EQ(table.find(99), nullptr);
    EXPECT_EQ(table.parent(list[2]), &list[1]);
    EXPECT_EQ(table.parent(list[0]), nullptr);
    for (const auto& record : list) EXPECT_EQ(table.key(record), record.key());
    EXPECT_EQ(table.key(list[3]), "5@400");

    ASSERT_EQ(table.children().at(2).size(), 3u);
    EXPECT_EQ(table.children().at(2)[1], &list[3]);
    EXPECT_EQ(table.cpuOf(6), 2.0);
    EXPECT_EQ(table.cpuOf(7), 0.0);

    // Last-listed child first; a pid listed twice is walked twice.
    const auto tree = table.walk({2}, 10);
    EXPECT_EQ(tree, (std::vector<int32_t>{2, 7, 5, 6, 5, 6}));
    EXPECT_EQ(table.walk({2}, 3), (std::vector<int32_t>{2, 7, 5}));
    EXPECT_EQ(table.footprint(tree), 10u + 10u + 7u + 7u);
    EXPECT_EQ(table.cpu(tree), 1.5 + 2.0 + 1.5 + 2.0);
}
