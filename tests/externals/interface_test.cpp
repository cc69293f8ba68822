// The table, the records and the codes are laid out as both sides were compiled against.
#include <gtest/gtest.h>

#include <cstddef>

#include "engine/vm/external_interface.h"
#include "externals/sdk/xj.h"

// Both are defined in a C source file, so their answers come from the header as the C compiler
// reads it. The C linkage keeps the names unmangled; without it the linker would look for C++
// names and find neither.
extern "C" size_t ExternalInterfaceSlotOffsetInC(int slot);
extern "C" size_t ExternalHandlerRowSizeInC(void);

namespace {

// A macro because offsetof needs the field as a bare name, which a function argument can't carry.
// It expands to the braces that fill one Slot.
#define SLOT(n, field) \
    { n, offsetof(QVExternalInterface, field) }

// Externals reach a slot by its position, so slot n must start at n pointers: with 8-byte
// pointers, slot 17 sits at byte 136. Moving, adding or dropping a field in the middle shifts the
// ones after it and fails here by slot number.
TEST(ExternalInterfaceTest, SlotsSitAtTheirOffsets) {
    struct Slot {
        size_t number;
        size_t offset;
    };
    const Slot slots[] = {
        SLOT(1, dispatch_callback),
        SLOT(2, context_query_legacy),
        SLOT(3, variable_create),
        SLOT(4, variable_retain),
        SLOT(5, variable_release),
        SLOT(6, variable_query),
        SLOT(7, variable_clear),
        SLOT(8, variable_exchange),
        SLOT(9, variable_store),
        SLOT(10, variable_fetch),
        SLOT(11, variable_append),
        SLOT(12, reserved_12),
        SLOT(13, reserved_13),
        SLOT(14, variable_count_keys),
        SLOT(15, variable_iterate_keys),
        SLOT(16, variable_remove_key),
        SLOT(17, variable_lookup_key),
        SLOT(18, object_resolve),
        SLOT(19, object_exists),
        SLOT(20, object_retain),
        SLOT(21, object_release),
        SLOT(22, object_dispatch),
        SLOT(23, wait_run),
        SLOT(24, wait_break),
        SLOT(25, object_get),
        SLOT(26, object_set),
        SLOT(27, interface_query),
        SLOT(28, object_update),
        SLOT(29, context_evaluate),
        SLOT(30, context_execute),
        SLOT(31, context_query),
    };
    // The version takes slot 0. Even if it is narrower than a pointer, slot 1 must still begin one
    // whole pointer in, which the first row checks.
    EXPECT_EQ(offsetof(QVExternalInterface, version), 0u);
    for (const Slot& slot : slots)
        EXPECT_EQ(slot.offset, sizeof(void*) * slot.number) << "slot " << slot.number;
    // Catches what the loop can't: a field added after slot 31 leaves the listed offsets alone but
    // makes the table larger than 32 pointers (256 bytes with 8-byte pointers).
    EXPECT_EQ(sizeof(QVExternalInterface), sizeof(void*) * 32);
    // These byte counts hold for 8-byte pointers: whatever precedes the name is padded to 8, then
    // two pointers follow, giving 24. Builds with another pointer size skip them.
    if constexpr (sizeof(void*) == 8) {
        EXPECT_EQ(sizeof(QVExternalHandler), 24u);
        EXPECT_EQ(offsetof(QVExternalHandler, name), 8u);
        EXPECT_EQ(offsetof(QVExternalHandler, handler), 16u);
        EXPECT_EQ(offsetof(QVExternalInfo, name), 8u);
        EXPECT_EQ(offsetof(QVExternalInfo, handlers), 16u);
    }
}

// Samples both ends of the table, one slot in the middle and the total size. A type that C and C++
// size differently would move at least the fields behind it.
TEST(ExternalInterfaceTest, CAndCppSeeOneLayout) {
    EXPECT_EQ(ExternalInterfaceSlotOffsetInC(0), offsetof(QVExternalInterface, version));
    EXPECT_EQ(ExternalInterfaceSlotOffsetInC(1), offsetof(QVExternalInterface, dispatch_callback));
    EXPECT_EQ(ExternalInterfaceSlotOffsetInC(17),
              offsetof(QVExternalInterface, variable_lookup_key));
    EXPECT_EQ(ExternalInterfaceSlotOffsetInC(31), offsetof(QVExternalInterface, context_query));
    // No case matches -1, so the C side falls to its default and returns the size of the whole
    // table.
    EXPECT_EQ(ExternalInterfaceSlotOffsetInC(-1), sizeof(QVExternalInterface));
    EXPECT_EQ(ExternalHandlerRowSizeInC(), sizeof(QVExternalHandler));
}

// The expected numbers are written out as literals so that renumbering a constant in the header
// fails here. Binaries built earlier carry the old numbers.
TEST(ExternalInterfaceTest, CodesAndFlagsAreTheContracts) {
    struct Code {
        uint32_t value;
        uint32_t expected;
    };
    // Numbers repeat across groups (1 is an error, a dispatch flag and a context variable), so
    // each constant is paired with its own value; uniqueness is not checked.
    const Code codes[] = {
        {kQVExternalInterfaceVersion, 7},
        {kQVExternalOutOfMemory, 1},
        {kQVExternalNotProvided, 2},
        {kQVExternalNoVariable, 3},
        {kQVExternalNoValue, 4},
        {kQVExternalNoIterator, 5},
        {kQVExternalUnsupportedOption, 8},
        {kQVExternalNotABoolean, 9},
        {kQVExternalNotANumber, 10},
        {kQVExternalNotAnInteger, 11},
        {kQVExternalNotAString, 12},
        {kQVExternalNotACString, 13},
        {kQVExternalNotAnArray, 14},
        {kQVExternalNumericOverflow, 16},
        {kQVExternalNotAnObject, 18},
        {kQVExternalUnknownQuery, 19},
        {kQVExternalUnknownContextVariable, 20},
        {kQVExternalNoObject, 23},
        {kQVExternalNoObjectChunk, 24},
        {kQVExternalNoMessage, 25},
        {kQVExternalNoArguments, 26},
        {kQVExternalNotAnObjectChunk, 27},
        {kQVExternalObjectDeleted, 29},
        {kQVExternalNoDefaultStack, 30},
        {kQVExternalAborted, 31},
        {kQVExternalFailed, 32},
        {kQVExternalExitAll, 33},
        {kQVExternalNoPropertyName, 34},
        {kQVExternalNoPropertyValue, 35},
        {kQVExternalUnknownInterfaceQuery, 36},
        {kQVExternalDispatchPost, 1},
        {kQVExternalDispatchTakesFlags, 2},
        {kQVExternalDispatchOrdinaryQueue, 4},
        {kQVExternalDispatchMainThread, 8},
        {kQVExternalDispatchSystemThreadNow, 16},
        {kQVExternalDispatchNow, 32},
        {kQVExternalContextMe, 1},
        {kQVExternalContextResult, 3},
        {kQVExternalContextIt, 4},
        {kQVExternalContextItemDelimiter, 8},
        {kQVExternalContextRowDelimiter, 11},
        {kQVExternalContextDefaultCard, 13},
        {kQVExternalContextWholeMatches, 14},
        {kQVExternalTypeNativeChar, 22},
        {kXJErrorStringConversion, 16384},
        {kXJErrorNoWait, 16385},
        {kXJErrorWaitState, 16386},
        {kXJErrorBadOption, 16387},
        {kXJErrorEmptyPath, 16388},
        {kXJErrorKeyBufferTooSmall, 16389},
        {kXJErrorNotOneCharacter, 16393},
        {kXJErrorNotASequence, 16394},
        {kXJErrorNonStringKey, 16395},
    };
    for (const Code& code : codes)
        EXPECT_EQ(code.value, code.expected);
}

}  // namespace
