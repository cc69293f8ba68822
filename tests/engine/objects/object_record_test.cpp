#include "engine/objects/object_record.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/objects/font_table.h"
#include "engine/objects/globals.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_stream.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/record_state.h"
#include "foundation/auto_ref.h"
#include "tests/engine/objects/object_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

// An object of any kind whose class has no extended data of its own, with its saved fields
// open to the tests.
class RecordObject : public KindObject {
public:
    explicit RecordObject(uint32_t kind = kQVObjectKindBase) : KindObject(kind) {}
    QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                uint32_t version) override {
        return SaveExtendedDataNoClassBlock(stream, part_id, version);
    }
    QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                uint32_t length) override {
        return LoadExtendedDataNoClassBlock(stream, version, length);
    }

    void SetRecordFields(uint16_t text_height, uint8_t border, int8_t shadow, uint8_t ink,
                         uint8_t extra, uint8_t opacity, uint16_t alt_id) {
        text_height_ = text_height;
        border_width_ = border;
        shadow_offset_ = shadow;
        ink_ = ink;
        extra_flags_ = extra;
        opacity_ = opacity;
        alt_id_ = alt_id;
    }
    void SetTheme(uint32_t theme, uint32_t theme_class) {
        theme_ = theme;
        theme_class_ = theme_class;
    }
    void SetToolTip(QVStringRef tip) {
        QVValueRelease(tool_tip_);
        tool_tip_ = QVValueRetain(tip);
    }
    uint8_t GetOpacity() const { return opacity_; }
};

QVAutoStringRef Utf8(const std::string& text) {
    QVAutoStringRef string;
    EXPECT_TRUE(QVStringCreateWithBytes(text.data(), text.size(), kQVStringEncodingUTF8, false,
                                        string.Out()));
    return string;
}

const std::string kLongScript = "on x\n" + std::string(69995, 'a');

struct RecordCase {
    std::string vector;
    uint32_t version;
    std::function<void(RecordObject&)> make;
    bool force_extended = false;
};

void Plain(RecordObject& object) {
    object.SetId(5);
    EXPECT_TRUE(object.SetNameCString("b"));
    object.ApplyRect({10, 20, 30, 40});
}

std::vector<RecordCase> Cases() {
    std::vector<RecordCase> cases;
    for (uint32_t v : {2400u, 2700u, 5500u, 7000u, 8000u, 8100u})
        cases.push_back({"record-default-" + std::to_string(v), v, Plain});
    auto script = [](std::string text) {
        return [text](RecordObject& o) {
            Plain(o);
            o.SetScriptString(Utf8(text));
        };
    };
    cases.push_back({"record-script-at-end-5500", 5500, script(kLongScript)});
    cases.push_back({"record-script-in-area-5500", 5500, script(kLongScript), true});
    cases.push_back({"record-short-script-2700", 2700, script("on mouseUp\nbeep\nend mouseUp")});
    cases.push_back(
        {"record-script-8100", 8100, script("on mouseUp\n  beep\nend mouseUp\n\xC3\xA9")});
    for (uint32_t v : {5500u, 8000u}) {
        cases.push_back({"record-text-height-" + std::to_string(v), v, [](RecordObject& o) {
                             Plain(o);
                             o.SetRecordFields(16, 2, 4, 3, 0, 100, 0);
                         }});
    }
    cases.push_back({"record-theme-8100", 8100, [](RecordObject& o) {
                         Plain(o);
                         o.SetTheme(1, 1);
                     }});
    cases.push_back({"record-theme-5500", 5500, [](RecordObject& o) {
                         Plain(o);
                         o.SetTheme(2, 0);
                     }});
    for (uint32_t v : {5500u, 8100u}) {
        cases.push_back({"record-behavior-" + std::to_string(v), v, [](RecordObject& o) {
                             Plain(o);
                             EXPECT_TRUE(o.SetBehaviorReference(1004, QVNAME("Main")));
                         }});
    }
    for (uint32_t v : {2400u, 2700u, 5500u, 7000u, 8100u}) {
        cases.push_back({"record-options-" + std::to_string(v), v, [](RecordObject& o) {
                             Plain(o);
                             QVAutoNameRef name;
                             EXPECT_TRUE(QVNameCreate(Utf8("caf\xC3\xA9"), name.Out()));
                             o.SetName(name);
                             EXPECT_TRUE(o.SetColor(0, {0xFFFF, 0, 0}, Utf8("red")));
                             EXPECT_TRUE(o.SetColor(3, {1, 2, 3}, nullptr));
                             EXPECT_TRUE(o.SetPatternId(6, 1006));
                             EXPECT_TRUE(o.SetPatternId(1, 1001));
                             o.ApplyRect({-5, 7, 300, 65535});
                             o.SetRecordFields(
                                 0, 1, -2, 30,
                                 kQVObjectExtraCantSelect | kQVObjectExtraHideFocusBorder, 40, 3);
                             o.SetToolTip(Utf8("tip \xC3\xA9"));
                         }});
    }
    return cases;
}

class ObjectRecordTest : public ObjectModelTest {
protected:
    static std::string Saved(RecordObject& object, uint32_t version, bool force = false) {
        QVStackWriteState state;
        return Saved(object, version, force, state);
    }
    static std::string Saved(RecordObject& object, uint32_t version, bool force,
                             QVStackWriteState& state) {
        MemoryWriter out;
        EXPECT_EQ(object.Save(out.Get(), 0, force, version, state), kQVIOStatusOk);
        return out.Bytes();
    }
    static QVIOStatus Loaded(RecordObject& object, const std::string& bytes, uint32_t version,
                             bool* at_end = nullptr) {
        QVStackReadState state;
        return Loaded(object, bytes, version, state, at_end);
    }
    static QVIOStatus Loaded(RecordObject& object, const std::string& bytes, uint32_t version,
                             QVStackReadState& state, bool* at_end = nullptr) {
        MemoryReader in(bytes);
        QVIOStatus status = object.Load(in.Get(), version, state);
        if (at_end != nullptr) *at_end = in.AtEnd();
        return status;
    }
    static void ExpectSameFields(RecordObject& read, RecordObject& made, uint32_t version,
                                 const QVStackReadState& state, const std::string& name) {
        EXPECT_EQ(read.GetId(), made.GetId()) << name;
        EXPECT_TRUE(QVNameIsEqualTo(read.GetName(), made.GetName(), kQVStringCompareExact)) << name;
        // The two writing bits say only what a record carried.
        uint32_t writing = kQVObjectFlagWritingTextAttributes | kQVObjectFlagWritingScript;
        EXPECT_EQ(read.GetFlags() & ~writing, made.GetFlags() & ~writing) << name;
        EXPECT_TRUE(QVStringIsEqualTo(read.GetScript(), made.GetScript(), kQVStringCompareExact))
            << name;
        EXPECT_EQ(read.GetRect().x, made.GetRect().x) << name;
        EXPECT_EQ(read.GetRect().y, made.GetRect().y) << name;
        EXPECT_EQ(read.GetRect().width, made.GetRect().width) << name;
        EXPECT_EQ(read.GetRect().height, made.GetRect().height) << name;
        EXPECT_EQ(read.GetColorMask(), made.GetColorMask()) << name;
        for (uint32_t index = 0; index < 8; ++index) {
            QVColor a{}, b{};
            EXPECT_EQ(read.GetColor(index, a), made.GetColor(index, b)) << name;
            EXPECT_EQ(a.red + a.green * 3 + a.blue * 5, b.red + b.green * 3 + b.blue * 5) << name;
            uint32_t x = 0, y = 0;
            EXPECT_EQ(read.GetPatternId(index, x), made.GetPatternId(index, y)) << name;
            EXPECT_EQ(x, y) << name;
        }
        EXPECT_EQ(read.GetBorderWidth(), made.GetBorderWidth()) << name;
        EXPECT_EQ(read.GetShadowOffset(), made.GetShadowOffset()) << name;
        EXPECT_TRUE(QVStringIsEqualTo(read.GetToolTip(), made.GetToolTip(), kQVStringCompareExact))
            << name;
        EXPECT_EQ(read.GetAltId(), made.GetAltId()) << name;
        EXPECT_EQ(read.GetInk(), version < 2700 && made.GetInk() >= 25 ? 3 : made.GetInk()) << name;
        EXPECT_EQ(read.GetExtraFlags(), made.GetExtraFlags()) << name;
        EXPECT_EQ(read.GetOpacity(), version < 2700 ? 100 : made.GetOpacity()) << name;
        EXPECT_EQ(read.GetTheme(), made.GetTheme()) << name;
        EXPECT_EQ(read.GetThemeClass(), made.GetThemeClass()) << name;
        EXPECT_EQ(read.GetTextHeight(), made.GetTextHeight()) << name;
        EXPECT_EQ(read.GetTextAttributeBits(), made.GetTextAttributeBits()) << name;
        QVParentScript* read_behavior = read.GetBehaviorParentScript();
        QVParentScript* made_behavior = made.GetBehaviorParentScript();
        ASSERT_EQ(read_behavior != nullptr, made_behavior != nullptr) << name;
        if (made_behavior != nullptr) {
            // One registry entry serves both.
            EXPECT_EQ(read_behavior, made_behavior) << name;
            EXPECT_TRUE(state.behaviors_need_resolving) << name;
        }
    }
};

// Each record written is compared with the bytes stream_vectors.py made from the layout, read
// back field by field, and written again to the same bytes.
TEST_F(ObjectRecordTest, RecordsOfEveryVersionHaveTheirLayout) {
    for (const RecordCase& c : Cases()) {
        RecordObject made;
        c.make(made);
        std::string bytes = Saved(made, c.version, c.force_extended);
        EXPECT_EQ(Hex(bytes), Hex(Vector(c.vector))) << c.vector;
        EXPECT_EQ(bytes.size(), Vector(c.vector).size()) << c.vector;
        RecordObject read;
        bool at_end = false;
        QVStackReadState state;
        ASSERT_EQ(Loaded(read, bytes, c.version, state, &at_end), kQVIOStatusOk) << c.vector;
        EXPECT_TRUE(at_end) << c.vector;
        ExpectSameFields(read, made, c.version, state, c.vector);
        if (made.GetInk() < 25 || c.version >= 2700) {
            EXPECT_EQ(Hex(Saved(read, c.version, c.force_extended)), Hex(bytes)) << c.vector;
        }
        if (bytes.size() > 1000) continue;
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            RecordObject partial;
            EXPECT_NE(Loaded(partial, bytes.substr(0, cut), c.version), kQVIOStatusOk)
                << c.vector << " cut at " << cut;
        }
    }
}

// A record read into an object that already has a name leaves it the record's name, the empty
// one too.
TEST_F(ObjectRecordTest, TheRecordsNameReplacesTheObjectsOwn) {
    struct Case {
        const char* before;
        const char* stored;
    } cases[] = {{"", ""}, {"old", ""}, {"", "new"}, {"old", "new"}};
    for (uint32_t version : {5500u, 8100u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                         << version << " '" << c.before << "' '" << c.stored << "'");
            RecordObject made;
            Plain(made);
            ASSERT_TRUE(made.SetNameCString(c.stored));
            std::string bytes = Saved(made, version);
            RecordObject read;
            ASSERT_TRUE(read.SetNameCString(c.before));
            ASSERT_EQ(Loaded(read, bytes, version), kQVIOStatusOk);
            EXPECT_TRUE(QVNameIsEqualTo(read.GetName(), made.GetName(), kQVStringCompareExact));
            EXPECT_EQ(QVStringGetLength(QVNameGetString(read.GetName())),
                      uint32_t(std::strlen(c.stored)));
        }
    }
}

TEST_F(ObjectRecordTest, ThePerCardCopyWritesIdZero) {
    RecordObject made;
    Plain(made);
    MemoryWriter out;
    QVStackWriteState state;
    ASSERT_EQ(made.Save(out.Get(), 12, false, 8100, state), kQVIOStatusOk);
    EXPECT_EQ(Hex(out.Bytes().substr(0, 4)), "00 00 00 00 ");
}

// The extended area's script must fit the area, and the area must end with a zero byte.
TEST_F(ObjectRecordTest, OldExtendedAreasAreChecked) {
    std::string plain = Vector("record-default-5500");
    std::string head = plain.substr(0, 16) + std::string("\x01\x10", 2) + plain.substr(18, 8);
    std::string check = plain.substr(plain.size() - 1);
    struct Case {
        std::string area;
        QVIOStatus status;
    } cases[] = {
        {std::string("\x00\x00\x00\x05"
                     "abc\0\0",
                     9),
         kQVIOStatusOk},
        {std::string("\x00\x00\x00\x04"
                     "abc\0",
                     8),
         kQVIOStatusError},
        {std::string("\x00\x00\x00\x05"
                     "abc\0\x07",
                     9),
         kQVIOStatusError},
        {std::string("\x00\x00\x00\x00", 4), kQVIOStatusError},
        {std::string("\x00\x00\x7F\xFF"
                     "abc\0\0",
                     9),
         kQVIOStatusError},
    };
    for (const Case& c : cases) {
        RecordObject read;
        EXPECT_EQ(Loaded(read, head + c.area + check, 5500), c.status) << Hex(c.area);
        if (c.status == kQVIOStatusOk) {
            EXPECT_EQ(Text(read.GetScript()), "abc");
        }
    }
}

// Colours and patterns must match the mask that says which indices they belong to.
TEST_F(ObjectRecordTest, ColourCountsMustMatchTheMask) {
    std::string plain = Vector("record-default-8100");
    // id, name "b", flags: then the mask and the colour count.
    std::string bad = plain.substr(0, 11) + std::string("\x00\x03\x00\x01", 4) +
                      std::string(6, '\0') + std::string(2, '\0') + plain.substr(15);
    RecordObject read;
    EXPECT_EQ(Loaded(read, bad, 8100), kQVIOStatusError);
    std::string patterns = plain;
    patterns[16] = 2;  // two patterns, but no pattern bit in the mask
    EXPECT_EQ(Loaded(read, patterns, 8100), kQVIOStatusError);
}

TEST_F(ObjectRecordTest, FontIndicesWaitForTheStackReaderOnlyOnStacks) {
    QVAutoNameRef courier;
    ASSERT_TRUE(QVNameCreate(Utf8("Courier"), courier.Out()));
    for (uint32_t kind : {uint32_t(kQVObjectKindStack), uint32_t(kQVObjectKindButton)}) {
        QVStackWriteState written;
        RecordObject made(kind);
        Plain(made);
        ASSERT_TRUE(made.SetTextAttributes(courier, 12, 0));
        ASSERT_TRUE(written.fonts.Build(&made));
        ASSERT_EQ(written.fonts.GetCount(), 1u);
        std::string bytes = Saved(made, 8100, false, written);
        RecordObject read(kind);
        QVStackReadState state;
        ASSERT_TRUE(state.fonts.Build(&made));
        state.stack_font_index = 77;
        ASSERT_EQ(Loaded(read, bytes, 8100, state), kQVIOStatusOk);
        if (kind == kQVObjectKindStack) {
            EXPECT_EQ(state.stack_font_index, 0u);
            EXPECT_NE(read.GetFlags() & kQVObjectFlagWritingTextAttributes, 0u);
        } else {
            EXPECT_EQ(state.stack_font_index, 77u);
            EXPECT_EQ(read.GetFlags() & kQVObjectFlagWritingTextAttributes, 0u);
            ASSERT_NE(read.GetTextAttributes(), nullptr);
            EXPECT_EQ(read.GetTextAttributes()->font_name, courier.Get());
            EXPECT_EQ(read.GetTextAttributes()->text_size, 12);
            EXPECT_EQ(read.GetTextAttributeBits() & kQVObjectTextOwnAny,
                      kQVObjectTextOwnFont | kQVObjectTextOwnSize);
        }
    }
}

TEST_F(ObjectRecordTest, TheCheckByteFollowsItsRule) {
    // The rule of stream_vectors.py, which the stored fixtures were made with.
    EXPECT_EQ(QVObjectRecordCheckByte(5, 0x960), uint8_t(Vector("record-default-2700").back()));
    EXPECT_NE(QVObjectRecordCheckByte(5, 0x960), QVObjectRecordCheckByte(6, 0x960));
    // The byte takes every fourth bit of the mixed word from bit 3 up, each bit in its place.
    auto by_bits = [](uint32_t id, uint32_t flags) {
        uint32_t word = (id << 16) | (~id & 0xFFFF);
        uint32_t mixed = ((word ^ flags ^ 0x5A3C96E1u) * 0x2545F491u) ^ (id >> 16);
        uint8_t byte = 0;
        for (uint32_t bit = 0; bit < 8; ++bit)
            byte = uint8_t(byte | ((mixed >> (3 + 4 * bit)) & 1) << bit);
        return byte;
    };
    const uint32_t ids[] = {0, 1, 5, 0xFFFF, 0x10000, 0x12345678, 0x80000000, 0xFFFFFFFF};
    const uint32_t flags[] = {0, 0x960, 0x1234, 0x80000000, 0xFFFFFFFF};
    for (uint32_t id : ids)
        for (uint32_t flag : flags)
            EXPECT_EQ(QVObjectRecordCheckByte(id, flag), by_bits(id, flag)) << id << " " << flag;
}

}  // namespace
