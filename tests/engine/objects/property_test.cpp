// Built-in properties of objects: the lookup rule over a class's table chain, the conversions
// the rows' value types make, and the rows of the base object's table with their rules.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/globals.h"
#include "engine/objects/property_access.h"
#include "engine/objects/property_types.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/script/property.h"
#include "engine/script/property_ids.h"
#include "engine/script/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

std::string TextOf(QVStringRef string) {
    return ObjectModelTest::Text(string);
}

// An object that records the messages it receives.
class MessageObject : public KindObject {
public:
    using KindObject::KindObject;
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject*) override {
        std::string text = TextOf(QVNameGetString(name));
        for (QVParameter* p = parameters; p != nullptr; p = p->next) {
            const QVExecValue& value = p->GetValue();
            bool string = (value.kind == kQVExecValueKindValueRef ||
                           value.kind == kQVExecValueKindStringRef) &&
                          QVValueGetTypeCode(value.valueref_value) == kQVValueTypeCodeString;
            if (value.kind == kQVExecValueKindDouble)
                text += " " + std::to_string(int64_t(value.double_value));
            else
                text += " " + (string ? TextOf(static_cast<QVStringRef>(value.valueref_value))
                                      : std::string("?"));
        }
        messages.push_back(std::to_string(kind) + ":" + text);
        return kQVExecStatusNotHandled;
    }
    std::vector<std::string> messages;
};

class PropertyTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        if (HasFatalFailure()) return;
        stack = std::make_unique<KindObject>(kQVObjectKindStack, "Main", 1000);
        stack->next_id = 1010;
        stack->main_stack = true;
        card = std::make_unique<KindObject>(kQVObjectKindCard, "Home", 1002, stack.get());
        group = std::make_unique<KindObject>(kQVObjectKindGroup, "Bar", 1003, card.get());
        button = std::make_unique<MessageObject>(kQVObjectKindButton, "OK", 1004, group.get());
        field = std::make_unique<KindObject>(kQVObjectKindField, "Notes", 1005, card.get());
        gQVExecErrors->Clear();
    }
    void TearDown() override {
        field.reset();
        button.reset();
        group.reset();
        card.reset();
        stack.reset();
        ObjectModelTest::TearDown();
    }

    // The codes of the execution errors recorded since the last call, or "".
    static std::string Codes() {
        QVAutoStringRef text;
        EXPECT_TRUE(gQVExecErrors->CopyText(text.Out()));
        std::string all = Text(text), codes;
        for (size_t start = 0; start < all.size();) {
            size_t end = all.find('\n', start);
            if (end == std::string::npos) end = all.size();
            std::string line = all.substr(start, end - start);
            if (!codes.empty()) codes += " ";
            codes += line.substr(0, line.find(','));
            start = end + 1;
        }
        gQVExecErrors->Clear();
        return codes;
    }

    // The property as text, or "error CODES".
    std::string Get(QVObject& object, uint32_t property, bool effective = false,
                    const char* key = nullptr) {
        QVExecContext context;
        QVAutoNameRef name;
        if (key != nullptr) {
            EXPECT_TRUE(QVNameCreateWithNativeChars(key, strlen(key), name.Out()));
        }
        QVExecValue value;
        bool read = object.GetProperty(context, 0, property, name, effective, value);
        if (!read) QVExecValueRelease(value);
        QVStringRef text = nullptr;
        if (read && context.ConvertExecValue(value, kQVExecValueKindStringRef, &text)) {
            std::string out = Text(text);
            QVValueRelease(text);
            return out;
        }
        std::string codes = Codes();
        return codes.empty() ? "error" : "error " + codes;
    }

    // "" when the text was set, else "error CODES".
    std::string Set(QVObject& object, uint32_t property, const char* text, bool effective = false,
                    const char* key = nullptr) {
        QVExecContext context;
        QVAutoNameRef name;
        if (key != nullptr) {
            EXPECT_TRUE(QVNameCreateWithNativeChars(key, strlen(key), name.Out()));
        }
        QVStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text, string));
        // As a script's text arrives: an any-value.
        QVExecValue value = QVExecValueEmpty();
        value.valueref_value = string;
        value.kind = kQVExecValueKindValueRef;
        if (object.SetProperty(context, 0, property, name, effective, value) && !context.HasError())
            return "";
        std::string codes = Codes();
        return codes.empty() ? "error" : "error " + codes;
    }

    std::unique_ptr<KindObject> stack, card, group, field;
    std::unique_ptr<MessageObject> button;
};

// ---- Rows of the base table -----------------------------------------------------------------

TEST_F(PropertyTest, BaseRows) {
    struct Case {
        const char* what;
        uint32_t property;
        bool effective;
        const char* value;  // none: read only
        const char* read;
        const char* error;
    };
    const Case cases[] = {
        {"an id of 0 does nothing", kQVPropertyId, false, "0", "1004", ""},
        {"the same id does nothing", kQVPropertyId, false, "1004", "1004", ""},
        {"an id of another control", kQVPropertyId, false, "1005", "1004", "error 257"},
        {"an id of the card", kQVPropertyShortId, false, "1002", "1004", "error 257"},
        {"an id above the counter", kQVPropertyId, false, "2000", "2000", ""},
        {"the effective id", kQVPropertyId, true, nullptr, "2000", ""},
        {"line feeds in a name", kQVPropertyName, false, "a\nb", "button \"a_b\"", ""},
        {"the short name", kQVPropertyShortName, false, nullptr, "a_b", ""},
        {"the abbreviated id", kQVPropertyAbbreviatedId, false, nullptr, "button id 2000", ""},
        {"no setter for a long name", kQVPropertyLongName, false, "x",
         "button \"a_b\" of group \"Bar\" of card \"Home\" of stack \"Main\"", "error 361"},
        {"the owner", kQVPropertyOwner, false, nullptr, "group \"Bar\"", ""},
        {"the short owner", kQVPropertyShortOwner, false, nullptr, "Bar", ""},
        {"altId keeps 16 bits", kQVPropertyAltId, false, "65537", "1", ""},
        {"a script gets its final line feed", kQVPropertyScript, false, "on a\nend a",
         "on a\nend a\n", ""},
        {"a compiled script", kQVPropertyScriptStatus, false, nullptr, "compiled", ""},
        {"scriptStatus is read only", kQVPropertyScriptStatus, false, "error", "compiled",
         "error 361"},
        {"blendLevel above 100", kQVPropertyBlendLevel, false, "250", "100", ""},
        {"blendLevel", kQVPropertyBlendLevel, false, "30", "30", ""},
        {"blendLevel is no number", kQVPropertyBlendLevel, false, "many", "30", "error"},
        {"shadowOffset keeps 8 bits", kQVPropertyShadowOffset, false, "200", "-56", ""},
        {"a negative shadowOffset", kQVPropertyShadowOffset, false, "-5", "-5", ""},
        {"shadowOffset out of 16 bits", kQVPropertyShadowOffset, false, "32768", "-5", "error 453"},
        {"shadow as an offset", kQVPropertyShadow, false, "7", "true", ""},
        {"the offset a shadow set", kQVPropertyShadowOffset, false, nullptr, "7", ""},
        {"shadow as a boolean", kQVPropertyShadow, false, "false", "false", ""},
        {"shadow neither", kQVPropertyShadow, false, "maybe", "false", "error 352"},
        {"borderWidth keeps 8 bits", kQVPropertyBorderWidth, false, "258", "2", ""},
        {"lineSize is borderWidth", kQVPropertyLineSize, false, nullptr, "2", ""},
        {"penWidth sets it", kQVPropertyPenWidth, false, "5", "5", ""},
        {"penHeight reads it", kQVPropertyPenHeight, false, nullptr, "5", ""},
        {"showBorder", kQVPropertyShowBorder, false, "false", "false", ""},
        {"showFocusBorder", kQVPropertyShowFocusBorder, false, "false", "false", ""},
        {"opaque", kQVPropertyOpaque, false, "false", "false", ""},
        {"filled is opaque", kQVPropertyFilled, false, "true", "true", ""},
        {"threeD", kQVPropertyThreeD, false, "false", "false", ""},
        {"disabled", kQVPropertyDisabled, false, "true", "true", ""},
        {"enabled is its negation", kQVPropertyEnabled, false, nullptr, "false", ""},
        {"enabled sets it", kQVPropertyEnabled, false, "true", "true", ""},
        {"traversalOn", kQVPropertyTraversalOn, false, "false", "false", ""},
        {"ink by name", kQVPropertyInk, false, "blendMultiply", "blendMultiply", ""},
        {"an unknown ink", kQVPropertyInk, false, "paint", "blendMultiply", "error 855"},
        {"encoding", kQVPropertyEncoding, false, nullptr, "native", ""},
        {"encoding is read only", kQVPropertyEncoding, false, "unicode", "native", "error 361"},
        {"themeClass", kQVPropertyThemeClass, false, "checkbox", "checkbox", ""},
        {"the effective themeClass", kQVPropertyThemeClass, true, nullptr, "checkbox", ""},
        {"selected", kQVPropertySelected, false, "true", "true", ""},
        {"deselected", kQVPropertySelected, false, "false", "false", ""},
        {"no card shows the button", kQVPropertyLayer, false, nullptr, "error 88", ""},
        {"a layer that is no number", kQVPropertyLayer, false, "middle", "error 88", "error 349"},
        {"no card to move it on", kQVPropertyLayer, false, "2", "error 88", "error 345"},
    };
    for (const Case& c : cases) {
        if (c.value != nullptr) {
            EXPECT_EQ(Set(*button, c.property, c.value, c.effective), c.error) << c.what;
        }
        EXPECT_EQ(Get(*button, c.property, c.effective), c.read) << c.what;
    }
    EXPECT_EQ(stack->next_id, 2000u);
    // Only the changes were told, after they were made.
    EXPECT_EQ(button->messages,
              (std::vector<std::string>{"1:idChanged 1004 2000", "1:nameChanged OK a_b",
                                        "1:selectedObjectChanged", "1:selectedObjectChanged"}));
}

TEST_F(PropertyTest, SameNameSendsNothing) {
    EXPECT_EQ(Set(*button, kQVPropertyName, "OK"), "");
    EXPECT_EQ(Set(*button, kQVPropertyName, "ok"), "");
    EXPECT_EQ(button->messages, (std::vector<std::string>{"1:nameChanged OK ok"}));
}

TEST_F(PropertyTest, EffectiveForms) {
    ASSERT_EQ(Set(*group, kQVPropertyVisible, "false"), "");
    EXPECT_EQ(Get(*button, kQVPropertyVisible), "true");
    EXPECT_EQ(Get(*button, kQVPropertyVisible, true), "false");
    EXPECT_EQ(Get(*button, kQVPropertyInvisible), "false");
    EXPECT_EQ(Get(*button, kQVPropertyInvisible, true), "true");
    EXPECT_EQ(Set(*button, kQVPropertyInvisible, "true"), "");
    EXPECT_EQ(Get(*button, kQVPropertyVisible), "false");

    EXPECT_EQ(Get(*button, kQVPropertyTheme), "");
    EXPECT_EQ(Get(*button, kQVPropertyTheme, true), "native");
    ASSERT_EQ(Set(*card, kQVPropertyTheme, "legacy"), "");
    EXPECT_EQ(Get(*button, kQVPropertyTheme, true), "legacy");

    ASSERT_EQ(Set(*group, kQVPropertyCantSelect, "true"), "");
    EXPECT_EQ(Get(*button, kQVPropertyCantSelect), "false");
    EXPECT_EQ(Get(*button, kQVPropertyCantSelect, true), "true");
}

// The effective rows whose own rows are optional store the own value through them; they once
// passed the value where the own setter takes a pointer to it.
TEST_F(PropertyTest, SettingTheEffectiveFormSetsTheOwnValue) {
    constexpr uint32_t kForePixel = 231;
    const struct {
        uint32_t property;
        const char* text;
    } cases[] = {
        {kQVPropertyTextFont, "Courier"},
        {kQVPropertyTextSize, "14"},
        {kQVPropertyTextHeight, "19"},
        {kForePixel, "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.property);
        EXPECT_EQ(Set(*button, c.property, c.text, true), "");
        EXPECT_EQ(Get(*button, c.property), c.text);
        EXPECT_EQ(Get(*button, c.property, true), c.text);
    }
}

TEST_F(PropertyTest, ScriptStatus) {
    // Without an id the script is not compiled when it is set.
    KindObject loose(kQVObjectKindButton);
    EXPECT_EQ(Set(loose, kQVPropertyScript, "on a\nend a"), "");
    EXPECT_EQ(Get(loose, kQVPropertyScriptStatus), "uncompiled");
    EXPECT_EQ(Set(loose, kQVPropertyScript, ""), "");
    EXPECT_EQ(Get(loose, kQVPropertyScriptStatus), "compiled");

    // A script that does not compile leaves the parse errors in the result.
    QVExecContext context;
    QVAutoStringRef bad;
    ASSERT_TRUE(QVStringCreateWithCString("on a\nend b\n", bad.Out()));
    button->SetScriptProperty(context, bad);
    EXPECT_FALSE(context.HasError());
    EXPECT_EQ(Get(*button, kQVPropertyScriptStatus), "error");
    QVAutoValueRef result;
    ASSERT_TRUE(gQVResultVariable->CopyValue(result.Out()));
    QVAutoStringRef text;
    ASSERT_TRUE(context.ConvertToString(result, text.Out()));
    EXPECT_FALSE(Text(text).empty());

    // A script cannot change while one of the object's handlers runs.
    button->BeginScriptUse();
    EXPECT_EQ(Set(*button, kQVPropertyScript, "on c\nend c"), "error 360");
    button->EndScriptUse();
}

TEST_F(PropertyTest, OwnerFormsWithoutOwner) {
    KindObject loose(kQVObjectKindButton, "Alone", 7);
    EXPECT_EQ(Get(loose, kQVPropertyOwner), "");
    EXPECT_EQ(Get(loose, kQVPropertyLongOwner), "");
    // No owner, no id change.
    EXPECT_EQ(Set(loose, kQVPropertyId, "8"), "");
    EXPECT_EQ(Get(loose, kQVPropertyId), "7");
}

TEST_F(PropertyTest, BehaviorWithoutRegistry) {
    EXPECT_EQ(Get(*button, kQVPropertyBehavior), "");
    EXPECT_EQ(Set(*button, kQVPropertyBehavior, ""), "");
    EXPECT_EQ(Set(*button, kQVPropertyBehavior, "button 1"), "error 673");
}

// What the stack allows: scripts of a locked stack, ids while a background is edited.
TEST_F(PropertyTest, TheStackRefuses) {
    ASSERT_EQ(Set(*button, kQVPropertyScript, "on a\nend a"), "");
    stack->scripts_locked = true;
    EXPECT_EQ(Get(*button, kQVPropertyScript), "error 564");
    EXPECT_EQ(Set(*button, kQVPropertyScript, ""), "error 564");
    stack->scripts_locked = false;
    EXPECT_EQ(Get(*button, kQVPropertyScript), "on a\nend a\n");

    stack->editing_background = true;
    EXPECT_EQ(Set(*button, kQVPropertyId, "2000"), "error 710");
    EXPECT_EQ(Get(*button, kQVPropertyId), "1004");
    // The same id changes nothing, so it is no error.
    EXPECT_EQ(Set(*button, kQVPropertyId, "1004"), "");
    stack->editing_background = false;
}

// ---- The properties array ---------------------------------------------------------------------

TEST_F(PropertyTest, PropertiesArrayByKind) {
    // Without an owner, so that its layer reads 0.
    KindObject notes(kQVObjectKindField, "Notes", 1005);
    QVExecContext context;
    QVExecValue value;
    ASSERT_TRUE(notes.GetProperty(context, 0, kQVPropertyProperties, nullptr, false, value));
    QVArrayRef array = nullptr;
    ASSERT_TRUE(context.ConvertExecValue(value, kQVExecValueKindArrayRef, &array));
    QVAutoArrayRef held(array);
    EXPECT_EQ(QVArrayGetCount(array), 76u);
    QVValueRef element = nullptr;
    EXPECT_TRUE(QVArrayFetchValue(array, true, QVNAME("hilitedLines"), element));
    ASSERT_TRUE(QVArrayFetchValue(array, true, QVNAME("name"), element));
    EXPECT_EQ(Text(static_cast<QVStringRef>(element)), "field \"Notes\"");
    ASSERT_TRUE(QVArrayFetchValue(array, true, QVNAME("blendLevel"), element));
    QVAutoStringRef text;
    ASSERT_TRUE(context.ConvertToString(element, text.Out()));
    EXPECT_EQ(Text(text), "0");
    // A property that fails fails the whole read.
    EXPECT_EQ(Get(*field, kQVPropertyProperties), "error");
    // The base object's kind gives no array at all.
    KindObject base(kQVObjectKindBase);
    EXPECT_EQ(Get(base, kQVPropertyProperties), "");
}

// An object whose own table records the order in which its rows are set.
class RecordingObject : public KindObject {
public:
    using KindObject::KindObject;
    const QVPropertyTable* GetPropertyTable() const override { return &kTable; }

    static void Record(QVExecContext&, void* target, QVStringRef value) {
        auto object = static_cast<RecordingObject*>(static_cast<QVPropertyTarget*>(target)->object);
        object->sets.push_back(TextOf(value));
    }
    static void Read(QVExecContext&, void*, QVStringRef& r_value) {
        r_value = QVValueRetain(kQVEmptyString);
    }
    static const QVPropertyEntry kRows[];
    static const QVPropertyTable kTable;
    std::vector<std::string> sets;
};

const QVPropertyEntry RecordingObject::kRows[] = {
    QVPropertyRow<kQVPropertyTypeString>(kQVPropertyTextFont, Read, Record),
    QVPropertyRow<kQVPropertyTypeString>(kQVPropertyRectangle, Read, Record),
};
const QVPropertyTable RecordingObject::kTable = {&kQVObjectPropertyTable, 2, kRows};

TEST_F(PropertyTest, PropertiesSetterOrder) {
    RecordingObject object(kQVObjectKindButton, "R", 1006, card.get());
    QVAutoArrayRef array;
    ASSERT_TRUE(QVArrayCreateMutable(array.Out()));
    QVAutoStringRef font, rect, id, blend, bad;
    ASSERT_TRUE(QVStringCreateWithCString("Courier", font.Out()));
    ASSERT_TRUE(QVStringCreateWithCString("1,2,3,4", rect.Out()));
    ASSERT_TRUE(QVStringCreateWithCString("9999", id.Out()));
    ASSERT_TRUE(QVStringCreateWithCString("40", blend.Out()));
    ASSERT_TRUE(QVStringCreateWithCString("x", bad.Out()));
    ASSERT_TRUE(QVArrayStoreValue(array, false, QVNAME("textFont"), font));
    ASSERT_TRUE(QVArrayStoreValue(array, false, QVNAME("id"), id));
    ASSERT_TRUE(QVArrayStoreValue(array, false, QVNAME("shadowOffset"), bad));
    ASSERT_TRUE(QVArrayStoreValue(array, false, QVNAME("BlendLevel"), blend));
    ASSERT_TRUE(QVArrayStoreValue(array, false, QVNAME("rect"), rect));
    QVExecContext context;
    QVExecValue value = QVExecValueEmpty();
    QVExecValueAdoptValueRef(value, QVValueRetain(array.Get()));
    // A single property that fails stops nothing and is not recorded.
    EXPECT_TRUE(object.SetProperty(context, 0, kQVPropertyProperties, nullptr, false, value));
    EXPECT_EQ(object.sets, (std::vector<std::string>{"1,2,3,4", "Courier"}));
    EXPECT_EQ(object.GetId(), 1006u);
    EXPECT_EQ(Get(object, kQVPropertyBlendLevel), "40");
    EXPECT_EQ(Codes(), "");
}

// ---- The lookup rule and the value types --------------------------------------------------

// A table over the base table with the kinds of rows the lookup tells apart.
class LookupObject : public KindObject {
public:
    using KindObject::KindObject;
    const QVPropertyTable* GetPropertyTable() const override { return &kTable; }

    static LookupObject* Of(void* target) {
        return static_cast<LookupObject*>(static_cast<QVPropertyTarget*>(target)->object);
    }
    static void GetStyle(QVExecContext&, void* target, void* r_storage) {
        *static_cast<uint16_t*>(r_storage) = Of(target)->style;
    }
    static void SetStyle(QVExecContext&, void* target, const void* storage) {
        Of(target)->style = *static_cast<const uint16_t*>(storage);
    }
    static void GetKey(QVExecContext&, void* target, bool& r_value) {
        Of(target)->key_seen = TextOf(QVNameGetString(static_cast<QVPropertyTarget*>(target)->key));
        r_value = Of(target)->key_seen == "bold" && (Of(target)->style & 0xF) == 7;
    }
    static void GetFont(QVExecContext&, void*, QVStringRef& r_value) {
        r_value = QVValueRetain(kQVEmptyString);
    }
    static void SetFont(QVExecContext&, void*, QVStringRef) {}
    static void GetNumber(QVExecContext&, void* target, int16_t& r_value) {
        r_value = Of(target)->number;
    }
    static void SetNumber(QVExecContext&, void* target, int16_t value) {
        Of(target)->number = value;
    }
    static void GetOptional(QVExecContext&, void* target, uint16_t*& x_value) {
        if (!Of(target)->has_optional)
            x_value = nullptr;
        else
            *x_value = Of(target)->optional;
    }
    static void SetOptional(QVExecContext&, void* target, uint16_t* value) {
        Of(target)->has_optional = value != nullptr;
        if (value != nullptr) Of(target)->optional = *value;
    }
    static void GetBits(QVExecContext&, void* target, uint32_t& r_value) {
        r_value = Of(target)->bits;
    }
    static void SetBits(QVExecContext&, void* target, uint32_t value) { Of(target)->bits = value; }

    static const QVPropertyEntry kRows[];
    static const QVPropertyTable kTable;
    uint16_t style = 85;
    std::string key_seen;
    int16_t number = 0;
    bool has_optional = true;
    uint16_t optional = 9;
    uint32_t bits = 0;
};

const QVExecEnumEntry kBitEntries[] = {{"a", 0, 0}, {"b", 1, 0}};
const QVExecEnumDescriptor kBits = {"Test.Bits", 2, kBitEntries};

constexpr uint32_t kNumberRow = 9001, kOptionalRow = 9002, kBitsRow = 9003, kChunkRow = 9004;

using L = LookupObject;
const QVPropertyEntry LookupObject::kRows[] = {
    QVPropertyRow<kQVPropertyTypeCustom>(kQVPropertyTextStyle, L::GetStyle, L::SetStyle,
                                         &kQVTextStyleType),
    QVPropertyRow<kQVPropertyTypeBool>(kQVPropertyTextStyle, L::GetKey, nullptr, nullptr,
                                       {.arrayed = true}),
    QVPropertyRow<kQVPropertyTypeString>(kQVPropertyTextFont, L::GetFont, L::SetFont, nullptr,
                                         {.has_effective = true}),
    QVPropertyRow<kQVPropertyTypeString>(kQVPropertyTextFont, L::GetFont, nullptr, nullptr,
                                         {.effective = true, .has_effective = true}),
    // Hides the base rows, as a card's table does.
    QVPropertyRow<kQVPropertyTypeBool>(kQVPropertyVisible, nullptr, nullptr),
    QVPropertyRow<kQVPropertyTypeBool>(kQVPropertyDisabled, nullptr, nullptr),
    QVPropertyRow<kQVPropertyTypeInt16>(kNumberRow, L::GetNumber, L::SetNumber),
    QVPropertyRow<kQVPropertyTypeOptionalUInt16>(kOptionalRow, L::GetOptional, L::SetOptional),
    QVPropertyRow<kQVPropertyTypeSet>(kBitsRow, L::GetBits, L::SetBits, &kBits),
    // A chunk row is never reached through the object.
    QVPropertyRow<kQVPropertyTypeString>(kChunkRow, L::GetFont, L::SetFont, nullptr,
                                         {.chunk_kind = 1}),
};
const QVPropertyTable LookupObject::kTable = {&kQVObjectPropertyTable, 10, kRows};

TEST_F(PropertyTest, LookupRule) {
    LookupObject object(kQVObjectKindButton, "L", 1007, card.get());
    struct Case {
        const char* what;
        uint32_t property;
        bool effective;
        const char* key;
        const char* value;  // none: read only
        const char* read;
        const char* error;
    };
    const Case cases[] = {
        {"the plain style row", kQVPropertyTextStyle, false, nullptr, "bold, italic", "bold,italic",
         ""},
        {"the keyed style row", kQVPropertyTextStyle, false, "bold", nullptr, "true", ""},
        {"an empty key is no key", kQVPropertyTextStyle, false, "", nullptr, "bold,italic", ""},
        {"the keyed row has no setter", kQVPropertyTextStyle, false, "bold", "true", "true",
         "error 361"},
        {"a row of the parent table", kQVPropertyId, true, nullptr, nullptr, "1007", ""},
        {"a hidden row cannot be read", kQVPropertyVisible, false, nullptr, nullptr, "error 348",
         ""},
        {"a hidden row cannot be set", kQVPropertyDisabled, false, nullptr, "true", "error 348",
         "error 361"},
        {"the effective row has no setter", kQVPropertyTextFont, true, nullptr, "Times", "",
         "error 361"},
        {"the plain row has one", kQVPropertyTextFont, false, nullptr, "Times", "", ""},
        {"no row serves a chunk kind", kChunkRow, false, nullptr, nullptr, "error 348", ""},
        {"Int16 upper bound", kNumberRow, false, nullptr, "32767", "32767", ""},
        {"Int16 lower bound", kNumberRow, false, nullptr, "-32768", "-32768", ""},
        {"Int16 overflow", kNumberRow, false, nullptr, "32768", "-32768", "error 453"},
        {"an optional value", kOptionalRow, false, nullptr, "12", "12", ""},
        {"an empty value is no value", kOptionalRow, false, nullptr, "", "", ""},
        {"set pieces are exact", kBitsRow, false, nullptr, "a, b", "a", ""},
        {"every piece known", kBitsRow, false, nullptr, "b,a,c", "a,b", ""},
    };
    for (const Case& c : cases) {
        if (c.value != nullptr) {
            EXPECT_EQ(Set(object, c.property, c.value, c.effective, c.key), c.error) << c.what;
        }
        EXPECT_EQ(Get(object, c.property, c.effective, c.key), c.read) << c.what;
    }
    EXPECT_EQ(object.style, 0x157);
}

TEST_F(PropertyTest, TypedHelpers) {
    QVExecContext context;
    bool visible = false;
    EXPECT_TRUE(button->GetPropertyBoolean(context, 0, kQVPropertyVisible, false, visible));
    EXPECT_TRUE(visible);
    int32_t offset = 0;
    EXPECT_TRUE(button->GetPropertyInteger(context, 0, kQVPropertyShadowOffset, false, offset));
    EXPECT_EQ(offset, 4);
    uint32_t id = 0;
    EXPECT_TRUE(button->GetPropertyUnsigned(context, 0, kQVPropertyId, false, id));
    EXPECT_EQ(id, 1004u);
    QVAutoStringRef name;
    EXPECT_TRUE(button->GetPropertyString(context, 0, kQVPropertyShortName, false, name.Out()));
    EXPECT_EQ(Text(name), "OK");
    // A failed read leaves the out-parameter alone; no table has a row of this id.
    uint32_t untouched = 77;
    EXPECT_FALSE(button->GetPropertyUnsigned(context, 0, 9004, false, untouched));
    EXPECT_EQ(untouched, 77u);
    EXPECT_EQ(Codes(), "348");

    EXPECT_TRUE(button->SetPropertyToBoolean(context, 0, kQVPropertyOpaque, false, false));
    EXPECT_EQ(Get(*button, kQVPropertyOpaque), "false");
    QVAutoStringRef blend;
    ASSERT_TRUE(QVStringCreateWithCString("20", blend.Out()));
    EXPECT_TRUE(button->SetPropertyToValue(context, 0, kQVPropertyBlendLevel, false, blend));
    EXPECT_EQ(Get(*button, kQVPropertyBlendLevel), "20");
    EXPECT_TRUE(button->SetPropertyToAnyValue(context, 0, kQVPropertyBlendLevel, false, blend));
    // The helpers leave the caller its reference.
    EXPECT_EQ(Text(blend), "20");
}

}  // namespace
