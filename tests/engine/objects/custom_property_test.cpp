// Custom properties: getProp and setProp before the stored value, the set list and the four
// rows that expose it.
#include "engine/objects/custom_properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/objects/globals.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/script/property_ids.h"
#include "engine/script/variable.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

// Counts the getProp and setProp messages; answers getProp with `answer` when it is set.
class PropObject : public KindObject {
public:
    using KindObject::KindObject;
    PropObject(const PropObject&) = default;
    // The status returned here steers the property code: kQVExecStatusNormal means the message was
    // handled, so the stored value is neither read nor written, while kQVExecStatusNotHandled lets
    // the call go on to the stored value.
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter*, QVObject*) override {
        if (kind == kQVHandlerKindGetProp) gets += 1;
        if (kind == kQVHandlerKindSetProp) sets += 1;
        // The name is copied as text for every kind of message, so a test sees only the last one
        // sent.
        last_message = ObjectModelTest::Text(QVNameGetString(name));
        // Sampled inside the message, so that it shows what a handler would find as the target.
        target_was_me = gQVTarget.GetObject() == this;
        if (kind == kQVHandlerKindGetProp && answer != nullptr) {
            // An answer travels through globals, as a script's return value does: the result
            // variable holds the text and the mode marks it as returned. The status alone would
            // carry no value.
            QVAutoStringRef value;
            EXPECT_TRUE(QVStringCreateWithCString(answer, value.Out()));
            EXPECT_TRUE(gQVResultVariable->SetValue(value));
            gQVResultMode = kQVResultModeReturnValue;
            return kQVExecStatusNormal;
        }
        // Claims the setProp without storing anything. The caller still sees success, so only a
        // later read shows that the old value stayed.
        if (kind == kQVHandlerKindSetProp && refuse_sets) return kQVExecStatusNormal;
        return kQVExecStatusNotHandled;
    }
    int gets = 0;
    int sets = 0;
    std::string last_message;
    bool target_was_me = false;
    const char* answer = nullptr;
    bool refuse_sets = false;
};

// Fixture whose helpers turn C strings into engine values and back, so that a test reads as pairs
// of set and get. Those for custom properties go through getProp and setProp first; the Row
// helpers go through the object's general property calls.
class CustomPropertyTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        // A fatal failure in the base class only returns from its own SetUp, so it is checked here
        // before a context is made on a half-built fixture.
        if (HasFatalFailure()) return;
        context_ = std::make_unique<QVExecContext>();
    }
    // Names made here stay referenced until TearDown, so a test can pass the result straight into
    // a call and never release it.
    static QVNameRef Name(const char* text) {
        QVNameRef name;
        EXPECT_TRUE(QVNameCreateWithNativeChars(text, std::strlen(text), name));
        names.push_back(name);
        return name;
    }
    void TearDown() override {
        for (QVNameRef name : names)
            QVValueRelease(name);
        names.clear();
        // One test leaves messages locked when it ends; without this line the next test would run
        // with getProp and setProp switched off.
        gQVLockMessages = false;
        // The context goes before the base class takes down what its SetUp made.
        context_.reset();
        ObjectModelTest::TearDown();
    }

    std::string GetCustom(QVObject& object, const char* set, const char* property) {
        QVExecValue value;
        // A failed read gives "error", which keeps it apart from a property that was never stored:
        // that read succeeds and gives "".
        if (!object.GetCustomProperty(Context(), Name(set), Name(property), nullptr, value))
            return "error";
        QVStringRef text;
        EXPECT_TRUE(Context().ConvertExecValue(value, kQVExecValueKindStringRef, &text));
        std::string out = Text(text);
        // The conversion hands over a reference of its own, so the string is released once its
        // text is copied.
        QVValueRelease(text);
        return out;
    }
    bool SetCustom(QVObject& object, const char* set, const char* property, const char* text) {
        QVStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text, string));
        QVExecValue value = QVExecValueEmpty();
        // The reference goes along with the value and is not released here; SetRow shows the other
        // side of this, retaining a value that its caller still owns.
        value.valueref_value = string;
        value.kind = kQVExecValueKindValueRef;
        return object.SetCustomProperty(Context(), Name(set), Name(property), nullptr, value);
    }
    // The key names the set to read from. Without one the row answers for the current set.
    std::string GetRow(QVObject& object, uint32_t property, const char* key = nullptr) {
        QVExecValue value;
        if (!object.GetProperty(Context(), 0, property, key != nullptr ? Name(key) : nullptr, false,
                                value))
            return "error";
        QVStringRef text;
        EXPECT_TRUE(Context().ConvertExecValue(value, kQVExecValueKindStringRef, &text));
        std::string out = Text(text);
        QVValueRelease(text);
        return out;
    }
    bool SetRow(QVObject& object, uint32_t property, QVValueRef value, const char* key = nullptr) {
        QVExecValue incoming = QVExecValueEmpty();
        // The property call gets a reference of its own, because the caller's automatic reference
        // still releases the original.
        incoming.valueref_value = QVValueRetain(value);
        incoming.kind = kQVExecValueKindValueRef;
        return object.SetProperty(Context(), 0, property, key != nullptr ? Name(key) : nullptr,
                                  false, incoming);
    }
    bool SetRowText(QVObject& object, uint32_t property, const char* text,
                    const char* key = nullptr) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text, string.Out()));
        return SetRow(object, property, string, key);
    }
    // The names of the object's sets in list order, "-" for the default set.
    static std::string Sets(const QVObject& object) {
        // The order matters: the first set in the list is the current one. "mySet -" means that
        // mySet is current and the default set follows it.
        std::string out;
        for (QVCustomPropertySet* set = object.GetCustomPropertySets(); set != nullptr;
             set = set->next) {
            if (!out.empty()) out += " ";
            out += QVNameIsEmpty(set->name) ? "-" : Text(QVNameGetString(set->name));
        }
        return out;
    }
    // Lines sorted, since arrays keep no order of their own.
    static std::string Sorted(std::string lines) {
        std::vector<std::string> parts;
        for (size_t start = 0;;) {
            size_t end = lines.find('\n', start);
            // At the last line `end` is npos, so the count is huge and substr cuts it at the end
            // of the text. Empty pieces are kept: "a\nb\n" gives a, b and an empty one, sorted to
            // "[][a][b]".
            parts.push_back(lines.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        std::sort(parts.begin(), parts.end());
        std::string out;
        for (const std::string& part : parts)
            out += "[" + part + "]";
        return out;
    }

    QVExecContext& Context() { return *context_; }

    std::unique_ptr<QVExecContext> context_;
    // Static because the static Name adds to it; TearDown empties it, so no name is released
    // twice.
    static inline std::vector<QVNameRef> names;
};

TEST_F(CustomPropertyTest, GetPropAndSetPropComeFirst) {
    PropObject object(kQVObjectKindButton, "B", 5);
    // Never stored: empty as a string, after one getProp.
    EXPECT_EQ(GetCustom(object, "", "uCount"), "");
    EXPECT_EQ(object.gets, 1);
    EXPECT_EQ(object.last_message, "uCount");
    EXPECT_TRUE(object.target_was_me);
    EXPECT_TRUE(SetCustom(object, "", "uCount", "7"));
    EXPECT_EQ(object.sets, 1);
    // Under the context's default compare options UCOUNT finds the value stored as uCount.
    EXPECT_EQ(GetCustom(object, "", "UCOUNT"), "7");
    EXPECT_EQ(object.gets, 2);
    // With a set named, the set is the message.
    EXPECT_TRUE(SetCustom(object, "uSet", "uKey", "x"));
    EXPECT_EQ(object.last_message, "uSet");
    EXPECT_EQ(GetCustom(object, "USET", "ukey"), "x");
    // The store without a set name made the default set, and the named set was added behind it, so
    // the default set is still current.
    EXPECT_EQ(Sets(object), "- uSet");

    // A handler's value wins and is not stored; a handled setProp stores nothing.
    object.answer = "42";
    EXPECT_EQ(GetCustom(object, "", "uCount"), "42");
    // With the answer still in place the read below would give 42 and tell nothing about the
    // stored value.
    object.answer = nullptr;
    object.refuse_sets = true;
    EXPECT_TRUE(SetCustom(object, "", "uCount", "8"));
    EXPECT_EQ(GetCustom(object, "", "uCount"), "7");

    // With messages locked the stored values are reached directly.
    object.refuse_sets = false;
    gQVLockMessages = true;
    // Taken before both calls, so an equal sum afterwards proves that neither a getProp nor a
    // setProp was sent.
    int sent = object.gets + object.sets;
    EXPECT_TRUE(SetCustom(object, "", "uCount", "9"));
    EXPECT_EQ(GetCustom(object, "", "uCount"), "9");
    EXPECT_EQ(object.gets + object.sets, sent);

    // A path of keys inside the value is not served by the base object.
    QVAutoProperListRef path;
    // The list holds no keys and uCount is stored, so the refusal comes from being given a path at
    // all.
    ASSERT_TRUE(QVProperListCreateMutable(path.Out()));
    QVExecValue value;
    EXPECT_FALSE(object.GetCustomProperty(Context(), kQVEmptyName, Name("uCount"), path, value));
}

TEST_F(CustomPropertyTest, CaseOfPropertyNames) {
    KindObject object(kQVObjectKindButton, "B", 5);
    EXPECT_TRUE(SetCustom(object, "", "uA", "1"));
    // From here on the two spellings are separate keys of the same set: uA keeps 1 while ua first
    // reads empty and then takes 2.
    Context().SetCompareOptions(kQVStringCompareExact);
    EXPECT_EQ(GetCustom(object, "", "ua"), "");
    EXPECT_TRUE(SetCustom(object, "", "ua", "2"));
    EXPECT_EQ(GetCustom(object, "", "uA"), "1");
    EXPECT_EQ(GetCustom(object, "", "ua"), "2");
}

TEST_F(CustomPropertyTest, SetRows) {
    KindObject object(kQVObjectKindButton, "B", 5);
    // With no sets at all the rows read as empty and do not fail, since a failure would show as
    // "error".
    EXPECT_EQ(GetRow(object, kQVPropertyCustomPropertySet), "");
    EXPECT_EQ(GetRow(object, kQVPropertyCustomPropertySets), "");
    EXPECT_EQ(GetRow(object, kQVPropertyCustomKeys), "");

    // Naming a current set makes the default set and the named one first.
    ASSERT_TRUE(SetRowText(object, kQVPropertyCustomPropertySet, "mySet"));
    EXPECT_EQ(Sets(object), "mySet -");
    EXPECT_EQ(GetRow(object, kQVPropertyCustomPropertySets), "mySet");
    EXPECT_EQ(GetRow(object, kQVPropertyCustomPropertySet), "mySet");
    // The set is found regardless of case: no second set appears and the first spelling stays.
    ASSERT_TRUE(SetRowText(object, kQVPropertyCustomPropertySet, "MYSET"));
    EXPECT_EQ(Sets(object), "mySet -");

    // Keys from lines: a final line feed adds the empty key; old values stay.
    EXPECT_TRUE(SetCustom(object, "mySet", "a", "kept"));
    ASSERT_TRUE(SetRowText(object, kQVPropertyCustomKeys, "a\nb\n"));
    EXPECT_EQ(Sorted(GetRow(object, kQVPropertyCustomKeys)), "[][a][b]");
    EXPECT_EQ(GetCustom(object, "mySet", "a"), "kept");
    EXPECT_EQ(GetRow(object, kQVPropertyCustomKeys, "mySet"),
              GetRow(object, kQVPropertyCustomKeys));

    // A string clears the set's array and keeps the set.
    ASSERT_TRUE(SetRowText(object, kQVPropertyCustomProperties, "nothing"));
    EXPECT_EQ(GetRow(object, kQVPropertyCustomKeys), "");
    EXPECT_EQ(Sets(object), "mySet -");

    // An array replaces the array of a set named by the key, made after the first set.
    QVAutoArrayRef array;
    ASSERT_TRUE(QVArrayCreateMutable(array.Out()));
    QVAutoStringRef one;
    ASSERT_TRUE(QVStringCreateWithCString("1", one.Out()));
    ASSERT_TRUE(QVArrayStoreValue(array, false, Name("k"), one));
    ASSERT_TRUE(SetRow(object, kQVPropertyCustomProperties, array, "other"));
    // The new set goes behind the first one, so mySet is still current although another set was
    // just written.
    EXPECT_EQ(Sets(object), "mySet other -");
    EXPECT_EQ(GetCustom(object, "other", "k"), "1");
    EXPECT_EQ(GetRow(object, kQVPropertyCustomKeys, "other"), "k");
    // Asking for a set that does not exist gives empty, not a failure.
    EXPECT_EQ(GetRow(object, kQVPropertyCustomKeys, "none"), "");
    EXPECT_EQ(GetRow(object, kQVPropertyCustomProperties, "none"), "");

    // A new name list keeps the sets it names and the default set, first.
    ASSERT_TRUE(SetRowText(object, kQVPropertyCustomPropertySets, "other\nnew"));
    // mySet is dropped because the list does not name it. The default set survives unnamed and
    // moves to the front, which makes it current, so the current set's name reads as empty below.
    EXPECT_EQ(Sets(object), "- other new");
    EXPECT_EQ(GetCustom(object, "other", "k"), "1");
    EXPECT_EQ(GetRow(object, kQVPropertyCustomPropertySet), "");
    ASSERT_TRUE(SetRowText(object, kQVPropertyCustomPropertySet, "new"));
    // Choosing a set moves it to the front and leaves the order of the others as it was.
    EXPECT_EQ(Sets(object), "new - other");

    // Copies are deep.
    KindObject copy(object);
    // The store comes after the copy was made; if both objects shared one array, the copy would
    // read 2.
    EXPECT_TRUE(SetCustom(object, "other", "k", "2"));
    EXPECT_EQ(GetCustom(copy, "other", "k"), "1");
    EXPECT_EQ(Sets(copy), "new - other");

    // An empty name list leaves the default set alone.
    ASSERT_TRUE(SetRowText(object, kQVPropertyCustomPropertySets, ""));
    EXPECT_EQ(Sets(object), "-");
    KindObject bare(kQVObjectKindButton);
    // An object without sets gets no default set from an empty list, but a list with a name makes
    // the default set first and then the named one.
    ASSERT_TRUE(SetRowText(bare, kQVPropertyCustomPropertySets, ""));
    EXPECT_EQ(Sets(bare), "");
    ASSERT_TRUE(SetRowText(bare, kQVPropertyCustomPropertySets, "x"));
    EXPECT_EQ(Sets(bare), "- x");
}

}  // namespace
