// The open-process table: ended processes go once their output is read; lookups find the newest.
#include "engine/platform/open_processes.h"

#include <gtest/gtest.h>

#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

using OpenProcessesTest = FoundationTest;

TEST_F(OpenProcessesTest, PurgeKeepsUnreadOutputAndFindsTheNewest) {
    static const char kOutput[] = "left";
    auto* unread = new QVMemoryIOHandle(kOutput, 4);
    auto* read = new QVMemoryIOHandle(kOutput, 4);
    char buffer[8];
    uint32_t count = 0;
    EXPECT_TRUE(read->Read(buffer, 8, count));
    QVOpenProcess table[] = {
        {QVValueRetain(QVSTR("a")), 1, nullptr, nullptr, true},
        {QVValueRetain(QVSTR("b")), 2, unread, nullptr, true},
        {QVValueRetain(QVSTR("c")), 3, read, nullptr, true},
        {QVValueRetain(QVSTR("B")), 4, nullptr, nullptr, false},
    };
    // The table is lent for this test alone, and its made-up ids reach no system's scan.
    QVOpenProcess* saved_table = gQVOpenProcesses;
    uint32_t saved_count = gQVOpenProcessCount;
    QVSystemInterface* saved_system = gQVSystem;
    QVScopeExit restore([&] {
        gQVOpenProcesses = saved_table;
        gQVOpenProcessCount = saved_count;
        gQVSystem = saved_system;
    });
    gQVSystem = nullptr;
    gQVOpenProcesses = table;
    gQVOpenProcessCount = 4;
    uint32_t index = 99;
    // The ended one without output and the one read to the end go; the unread one stays.
    EXPECT_FALSE(QVOpenProcessesFind(QVSTR("a"), index));
    ASSERT_EQ(gQVOpenProcessCount, 2u);
    // Names compare exactly: "B" is not "b".
    ASSERT_TRUE(QVOpenProcessesFind(QVSTR("b"), index));
    EXPECT_EQ(index, 0u);
    EXPECT_EQ(table[index].process_id, 2);
    ASSERT_TRUE(QVOpenProcessesFind(QVSTR("B"), index));
    EXPECT_EQ(index, 1u);
    // Reading the rest of its output lets it go.
    EXPECT_TRUE(table[0].read_handle->Read(buffer, 8, count));
    QVOpenProcessesPurgeFinished();
    ASSERT_EQ(gQVOpenProcessCount, 1u);
    EXPECT_EQ(table[0].process_id, 4);
    QVValueRelease(table[0].name);
}

TEST_F(OpenProcessesTest, AnAppendAfterALentTableMakesATableOfItsOwn) {
    QVOpenProcess* saved_table = gQVOpenProcesses;
    uint32_t saved_count = gQVOpenProcessCount;
    QVScopeExit restore([&] {
        gQVOpenProcesses = saved_table;
        gQVOpenProcessCount = saved_count;
    });
    // A table of this file's making, then a lent one of one entry in its place.
    uint32_t index = 0;
    gQVOpenProcesses = nullptr;
    gQVOpenProcessCount = 0;
    ASSERT_TRUE(QVOpenProcessesAppend(QVSTR("made"), 1, index));
    QVOpenProcess* made = gQVOpenProcesses;
    QVOpenProcessesRemove(0);
    QVOpenProcess lent[1] = {{QVValueRetain(QVSTR("lent")), 0, nullptr, nullptr, false}};
    gQVOpenProcesses = lent;
    gQVOpenProcessCount = 1;
    // Appending writes nothing past the lent entry.
    ASSERT_TRUE(QVOpenProcessesAppend(QVSTR("next"), 1, index));
    EXPECT_EQ(index, 1u);
    EXPECT_NE(gQVOpenProcesses, lent);
    EXPECT_NE(gQVOpenProcesses, made);
    EXPECT_TRUE(QVStringIsEqualToCString(gQVOpenProcesses[0].name, "lent", kQVStringCompareExact));
    while (gQVOpenProcessCount > 0)
        QVOpenProcessesRemove(0);
}

}  // namespace
