#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/objects/card.h"
#include "engine/objects/custom_properties.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_stream.h"
#include "engine/objects/record_state.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/object_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

using PropertySetRecordTest = ObjectModelTest;

// The card of the card-sets vectors: the default set {a: "1"} and the set "s" with the nested
// array {n: {x: "y"}}, below 7000 also {k: true}.
void MakeSets(QVCard& card, uint32_t version) {
    card.SetId(7);
    EXPECT_TRUE(card.SetNameCString("c"));
    card.SetFlags(false, ~0u);
    card.SetFlags(true, 0x920);
    card.ApplyRect({0, 0, 400, 300});
    QVCustomPropertySet* set = nullptr;
    ASSERT_TRUE(card.FindOrCreateCustomPropertySet(kQVEmptyName, false, set));
    ASSERT_TRUE(QVCustomPropertySetStore(set, true, NativeName("a"), NativeString("1")));
    ASSERT_TRUE(card.FindOrCreateCustomPropertySet(NativeName("s"), false, set));
    QVAutoArrayRef inner;
    ASSERT_TRUE(QVArrayCreateMutable(inner.Out()));
    ASSERT_TRUE(QVArrayStoreValue(inner, true, NativeName("x"), NativeString("y")));
    ASSERT_TRUE(QVCustomPropertySetStore(set, true, NativeName("n"), inner));
    if (version < 7000) {
        ASSERT_TRUE(QVCustomPropertySetStore(set, true, NativeName("k"), kQVTrue));
    }
}

std::string Element(const QVCustomPropertySet* set, const char* key, const char* inner = nullptr) {
    QVValueRef value = nullptr;
    if (set->array == nullptr || !QVArrayFetchValue(set->array, true, NativeName(key), value))
        return "(none)";
    if (inner != nullptr) {
        if (QVValueGetTypeCode(value) != kQVValueTypeCodeArray ||
            !QVArrayFetchValue(static_cast<QVArrayRef>(value), true, NativeName(inner), value))
            return "(none)";
    }
    if (QVValueGetTypeCode(value) != kQVValueTypeCodeString) return "(not text)";
    return ObjectModelTest::Text(static_cast<QVStringRef>(value));
}

// Both layouts: the card's record with its sets is compared with the layout-made bytes, read
// back into the same sets in the same order, and written again to the same bytes.
TEST_F(PropertySetRecordTest, SetsRoundTripInBothLayouts) {
    for (uint32_t version : {5500u, 8100u}) {
        QVCard card;
        MakeSets(card, version);
        std::string expected = Vector("card-sets-" + std::to_string(version));
        MemoryWriter out;
        QVStackWriteState written;
        ASSERT_EQ(card.Save(out.Get(), 0, false, version, written), kQVIOStatusOk);
        EXPECT_EQ(Hex(out.Bytes()), Hex(expected)) << version;

        MemoryReader in(expected.substr(1) + std::string(1, '\0'));
        QVCard read;
        QVStackReadState state;
        ASSERT_EQ(read.Load(in.Get(), version, state), kQVIOStatusOk) << version;
        EXPECT_EQ(QVIOTell(in.Get()), expected.size() - 1);
        const QVCustomPropertySet* first = read.GetCustomPropertySets();
        ASSERT_NE(first, nullptr);
        ASSERT_NE(first->next, nullptr);
        EXPECT_EQ(first->next->next, nullptr);
        EXPECT_TRUE(QVStringIsEmpty(QVNameGetString(first->name)));
        EXPECT_EQ(Text(QVNameGetString(first->next->name)), "s");
        EXPECT_EQ(Element(first, "a"), "1");
        EXPECT_EQ(Element(first->next, "n", "x"), "y");
        if (version < 7000) {
            EXPECT_EQ(Element(first->next, "k"), "true");
        }
        MemoryWriter again;
        QVStackWriteState rewritten;
        ASSERT_EQ(read.Save(again.Get(), 0, false, version, rewritten), kQVIOStatusOk);
        EXPECT_EQ(Hex(again.Bytes()), Hex(expected)) << version;
    }
}

// From 7000 the first set read is the current one; a set whose value is no array is refused.
TEST_F(PropertySetRecordTest, TheFirstSetReadIsCurrent) {
    std::string card = Vector("record-default-8100");
    std::string sets = std::string("\x18\x00\x01q\x0B", 5) + std::string("\x18\x00\x00\x0B", 4);
    MemoryReader in(card + sets + std::string(1, '\0'));
    QVCard read;
    QVStackReadState state;
    ASSERT_EQ(read.Load(in.Get(), 8100, state), kQVIOStatusOk);
    EXPECT_EQ(Text(QVNameGetString(read.GetCustomPropertySetName())), "q");
    MemoryReader bad(card + std::string("\x18\x00\x01q\x07", 5) + std::string(1, '\0'));
    QVCard refused;
    QVStackReadState refused_state;
    EXPECT_EQ(refused.Load(bad.Get(), 8100, refused_state), kQVIOStatusError);
}

// Below 7000 a set number needs placeholder sets until the named records after the object
// give them names; more than the rest of the input could name is refused.
TEST_F(PropertySetRecordTest, SetNumbersAreBoundedByTheInput) {
    struct Case {
        uint32_t index;
        QVIOStatus status;
    } cases[] = {{3, kQVIOStatusOk}, {2000000000, kQVIOStatusError}};
    for (const Case& c : cases) {
        MemoryWriter section;
        {
            QVObjectOutputStream stream(section.Get());
            ASSERT_EQ(stream.WriteUInt32(c.index), kQVIOStatusOk);
            ASSERT_EQ(stream.WriteUInt32(1), kQVIOStatusOk);  // an array of one element
            ASSERT_EQ(stream.WriteUInt8(0), kQVIOStatusOk);   // that is not there
            ASSERT_EQ(stream.WriteUInt32(0), kQVIOStatusOk);
            ASSERT_EQ(stream.Flush(true), kQVIOStatusOk);
        }
        std::string bytes = section.Bytes() + std::string(12, '\0');
        MemoryReader in(bytes);
        QVObjectInputStream stream(in.Get(), uint32_t(section.Bytes().size()), true);
        QVCard card;
        EXPECT_EQ(card.LoadPropertySetsExtended(stream), c.status) << c.index;
        if (c.status == kQVIOStatusOk) {
            uint32_t count = 0;
            for (auto set = card.GetCustomPropertySets(); set != nullptr; set = set->next)
                count += 1;
            EXPECT_EQ(count, 3u);
        }
    }
}

}  // namespace
