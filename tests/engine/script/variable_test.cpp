// Variables: reading and the unquoted-literal mark, the three put modes over text and data,
// key paths, range edits, removal, the change notification and watches, and the globals.
#include "engine/script/variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "debugger_host.h"
#include "engine/objects/object.h"
#include "engine/script/debugger.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "exec_fixture.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/set.h"
#include "foundation/string.h"
#include "tests/engine/objects/test_object.h"

namespace {

// Fixture that gives each test a fresh variable named "v", plus the execution context from
// ExecTest. Tests also write to process-wide globals (the watch table, its count and the message
// box observer), so those are reset here and not by each test.
class VariableTest : public ExecTest {
protected:
    void SetUp() override {
        // A fatal failure inside the base SetUp only returns from that function. The wrapper stops
        // here as well, so no variable is created on a half-built context.
        ASSERT_NO_FATAL_FAILURE(ExecTest::SetUp());
        ASSERT_TRUE(QVVariableCreateWithName(Name("v"), variable));
    }
    void TearDown() override {
        // Runs before the base TearDown, while the context still exists. If SetUp failed early the
        // pointer is still null, and deleting null does nothing.
        delete variable;
        // The tests point this at watch entries on their own stack, which are gone once the test
        // body returns. Pointer and count are cleared together so that no later store walks a dead
        // table.
        gQVWatchedVariables = nullptr;
        gQVWatchedVariableCount = 0;
        gQVMessageBoxObserver = nullptr;
        ExecTest::TearDown();
    }

    // Converts through the context, so numbers and names can be compared as text too. A failed
    // conversion gives a marker string, which shows up as an ordinary mismatch in the calling
    // EXPECT.
    std::string TextOf(QVVariable* of) {
        Owned<QVStringRef> text;
        if (!context->ConvertToString(of->GetValueRef(), text.out())) return "<no text>";
        return Utf8(text);
    }
    std::string TextOf() { return TextOf(variable); }

    QVVariable* variable = nullptr;
};

// The count is passed explicitly, so the bytes need not be text or end at a zero. The callers put
// the result in an Owned, which releases it. EXPECT is used because ASSERT cannot appear in a
// function that returns a value.
QVDataRef Bytes(const char* bytes, uint32_t count) {
    QVDataRef data = nullptr;
    EXPECT_TRUE(QVDataCreateWithBytes(bytes, count, data));
    return data;
}

QVStringRef Unicode(const char16_t* units, size_t count) {
    QVStringRef string = nullptr;
    EXPECT_TRUE(QVStringCreateWithChars(units, count, string));
    return string;
}

TEST_F(VariableTest, UnquotedLiteralReadsAsItsName) {
    ASSERT_TRUE(variable->SetUnquotedLiteral());
    EXPECT_TRUE(variable->IsUnquotedLiteral());
    // Compares references, not text: the literal reads as the very name the variable was created
    // with.
    EXPECT_EQ(variable->GetValueRef(), Name("v"));
    variable->ClearLiteralMark();
    EXPECT_FALSE(variable->IsUnquotedLiteral());
    // Nothing was stored after marking, so clearing the mark leaves the variable without a value
    // and not with its own name as text.
    EXPECT_TRUE(variable->HasNoValue());

    // A value that was stored since is kept when the mark goes.
    ASSERT_TRUE(variable->SetUnquotedLiteral());
    ASSERT_TRUE(variable->SetValue(QVSTR("kept")));
    variable->ClearLiteralMark();
    EXPECT_EQ(TextOf(), "kept");
}

TEST_F(VariableTest, PutModesOverText) {
    const struct {
        uint32_t mode;
        const char* result;
    } cases[] = {{kQVPutModeAppend, "ab"}, {kQVPutModePrepend, "ba"}, {kQVPutModeReplace, "b"}};
    for (const auto& c : cases) {
        // Starts again from "a" on every round, so one mode's result does not feed the next: "a"
        // with "b" gives "ab", "ba" or "b".
        ASSERT_TRUE(variable->SetValue(QVSTR("a")));
        ASSERT_TRUE(variable->PutValue(*context, QVSTR("b"), c.mode));
        EXPECT_EQ(TextOf(), c.result) << c.mode;
    }
}

TEST_F(VariableTest, AppendingToInlineAndEmptyValues) {
    // The double is held inline, not as a string, so the append first has to turn it into the text
    // "2.5".
    variable->SetReal(2.5);
    ASSERT_TRUE(variable->PutValue(*context, QVSTR("x"), kQVPutModeAppend));
    EXPECT_EQ(TextOf(), "2.5x");

    // With no value to join to, a prepend acts like a plain store and the result is just "y".
    variable->ClearValue();
    ASSERT_TRUE(variable->PutValue(*context, QVSTR("y"), kQVPutModePrepend));
    EXPECT_EQ(TextOf(), "y");

    // Appending in place, repeatedly, to the variable's own mutable string.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(variable->PutValue(*context, QVSTR("z"), kQVPutModeAppend));
    EXPECT_EQ(TextOf(), "yzzz");

    // An execution value: its text is appended.
    QVExecValue number = QVExecValueEmpty();
    // The payload and the kind are set by hand and must agree, since the kind tells which member
    // is read.
    number.int_value = 7;
    number.kind = kQVExecValueKindInt;
    ASSERT_TRUE(variable->SetExecValue(*context, number, kQVPutModeAppend));
    EXPECT_EQ(TextOf(), "yzzz7");
}

// Appends may work in place on a mutable string, so a value copied out earlier has to be
// independent of that string. "base" must survive while the variable moves on to "base+".
TEST_F(VariableTest, AppendedCopiesDoNotChangeWhatWasReadBefore) {
    ASSERT_TRUE(variable->SetValue(QVSTR("base")));
    Owned<QVValueRef> before;
    ASSERT_TRUE(variable->CopyValue(before.out()));
    ASSERT_TRUE(variable->PutValue(*context, QVSTR("+"), kQVPutModeAppend));
    EXPECT_EQ(Utf8(static_cast<QVStringRef>(before.get())), "base");
    EXPECT_EQ(TextOf(), "base+");
}

// Joining raw bytes to native text gives data, not text: "ab" plus two bytes is four bytes, and
// prepending the same two gives six. The lengths are asserted first so that memcmp never reads
// past the end.
TEST_F(VariableTest, DataAppendedToNativeTextBecomesData) {
    ASSERT_TRUE(variable->SetValue(QVSTR("ab")));
    Owned<QVDataRef> data(Bytes("\xFF\x01", 2));
    ASSERT_TRUE(variable->PutValue(*context, data, kQVPutModeAppend));
    ASSERT_EQ(variable->GetExecValue().kind, kQVExecValueKindDataRef);
    QVDataRef held = variable->GetExecValue().dataref_value;
    ASSERT_EQ(QVDataGetLength(held), 4u);
    EXPECT_EQ(std::memcmp(QVDataGetBytePtr(held), "ab\xFF\x01", 4), 0);

    ASSERT_TRUE(variable->PutValue(*context, data, kQVPutModePrepend));
    // Fetched again because the prepend may have put another data object in the variable; the
    // earlier pointer is not owned here.
    held = variable->GetExecValue().dataref_value;
    ASSERT_EQ(QVDataGetLength(held), 6u);
    // The literal is split after \x01 because a hex escape takes every hex digit that follows;
    // unsplit, "ab" would be read as part of the escape.
    EXPECT_EQ(std::memcmp(QVDataGetBytePtr(held),
                          "\xFF\x01"
                          "ab\xFF\x01",
                          6),
              0);
}

// Text holding U+03A9 is kept as text, and the appended bytes are converted instead: byte 0xE9
// arrives as U+00E9, giving the omega followed by "café".
TEST_F(VariableTest, DataAppendedToUnicodeTextStaysText) {
    const char16_t omega[] = {u'\u03A9'};
    Owned<QVStringRef> text(Unicode(omega, 1));
    ASSERT_TRUE(variable->SetValue(text));
    Owned<QVDataRef> data(Bytes("caf\xE9", 4));
    ASSERT_TRUE(variable->PutValue(*context, data, kQVPutModeAppend));
    ASSERT_EQ(variable->GetExecValue().kind, kQVExecValueKindStringRef);
    EXPECT_EQ(TextOf(), "\u03A9caf\u00E9");
}

// Checks that CanAppendAsData foretells what PutValue then does. For each starting value, the
// answer given beforehand must match whether the variable holds data after the append.
TEST_F(VariableTest, DataTargetsOfEveryKind) {
    Owned<QVDataRef> data(Bytes("d", 1));
    const char16_t omega[] = {u'\u03A9'};
    Owned<QVStringRef> unicode(Unicode(omega, 1));
    const struct {
        QVValueRef start;  // null: an inline double
        bool takes_data;
    } cases[] = {{QVSTR("native"), true}, {unicode, false}, {Name("name"), true},
                 {kQVEmptyData, true},    {kQVOne, true},   {nullptr, true}};
    for (const auto& c : cases) {
        if (c.start == nullptr)
            variable->SetReal(1.5);
        else
            ASSERT_TRUE(variable->SetValue(c.start));
        // Has to be asked before the put, which changes the kind of value the question is about.
        EXPECT_EQ(variable->CanAppendAsData(kQVEmptyKeyPath), c.takes_data);
        ASSERT_TRUE(variable->PutValue(*context, data, kQVPutModeAppend));
        EXPECT_EQ(variable->GetExecValue().kind == kQVExecValueKindDataRef, c.takes_data);
    }
}

TEST_F(VariableTest, StoringOnAPathReplacesANumberByArrays) {
    // A number cannot hold elements, so the store on x, y has to drop it and build two levels: an
    // array in the variable and another under "x", with "deep" under "y".
    ASSERT_TRUE(variable->SetValue(kQVOne));
    QVNameRef keys[] = {Name("x"), Name("y")};
    ASSERT_TRUE(
        variable->PutValueOnPath(*context, QVSTR("deep"), QVKeyPath(keys, 2), kQVPutModeReplace));
    ASSERT_TRUE(variable->IsArray());
    QVValueRef x;
    ASSERT_TRUE(QVArrayFetchValue(variable->GetExecValue().arrayref_value, false, Name("x"), x));
    ASSERT_EQ(QVValueGetTypeCode(x), kQVValueTypeCodeArray);
    EXPECT_EQ(
        Utf8(static_cast<QVStringRef>(variable->GetValueRefOnPath(QVKeyPath(keys, 2), false))),
        "deep");
    // A missing element reads empty; a path into a non-array reads empty.
    QVNameRef other[] = {Name("x"), Name("z")};
    // "x" exists but has no "z". The result is compared by identity with the shared empty string,
    // so a null reference would fail.
    EXPECT_EQ(variable->GetValueRefOnPath(QVKeyPath(other, 2), false), kQVEmptyString);
}

// The variable starts with no value, so the first append must create both the array and the
// element "list". The element then grows from "a" to "ab" to "0ab", the same joining as on a whole
// variable.
TEST_F(VariableTest, AppendingToAnElementCreatesIt) {
    QVNameRef keys[] = {Name("list")};
    ASSERT_TRUE(
        variable->PutValueOnPath(*context, QVSTR("a"), QVKeyPath(keys, 1), kQVPutModeAppend));
    ASSERT_TRUE(
        variable->PutValueOnPath(*context, QVSTR("b"), QVKeyPath(keys, 1), kQVPutModeAppend));
    ASSERT_TRUE(
        variable->PutValueOnPath(*context, QVSTR("0"), QVKeyPath(keys, 1), kQVPutModePrepend));
    EXPECT_EQ(
        Utf8(static_cast<QVStringRef>(variable->GetValueRefOnPath(QVKeyPath(keys, 1), false))),
        "0ab");
}

// A range is an offset and a length, not a start and an end. {1, 2} on "abcdef" takes out "bc" and
// gives "aXYdef"; read as start and end it would take out only "b".
TEST_F(VariableTest, RangeEdits) {
    ASSERT_TRUE(variable->SetValue(QVSTR("abcdef")));
    ASSERT_TRUE(
        variable->ReplaceRangeOnPath(*context, QVSTR("XY"), QVRange{1, 2}, kQVEmptyKeyPath));
    EXPECT_EQ(TextOf(), "aXYdef");
    ASSERT_TRUE(variable->DeleteRange(*context, QVRange{0, 3}));
    EXPECT_EQ(TextOf(), "def");

    Owned<QVDataRef> data(Bytes("\x01\x02\x03", 3));
    ASSERT_TRUE(variable->SetValue(data));
    // Deleting from data works on bytes and leaves data: three bytes less the one at offset 1 is
    // two, with no conversion to text.
    ASSERT_TRUE(variable->DeleteRange(*context, QVRange{1, 1}));
    ASSERT_EQ(variable->GetExecValue().kind, kQVExecValueKindDataRef);
    EXPECT_EQ(QVDataGetLength(variable->GetExecValue().dataref_value), 2u);

    QVNameRef keys[] = {Name("k")};
    // The variable holds data at this point; storing on a path turns it into an array, and the
    // range edit then applies to the text of that element alone.
    ASSERT_TRUE(variable->StoreValueOnPath(QVKeyPath(keys, 1), false, QVSTR("hello")));
    ASSERT_TRUE(
        variable->ReplaceRangeOnPath(*context, QVSTR("J"), QVRange{0, 1}, QVKeyPath(keys, 1)));
    EXPECT_EQ(
        Utf8(static_cast<QVStringRef>(variable->GetValueRefOnPath(QVKeyPath(keys, 1), false))),
        "Jello");
}

TEST_F(VariableTest, Removing) {
    QVNameRef keys[] = {Name("x")};
    ASSERT_TRUE(variable->SetValue(QVSTR("text")));
    // Removing an element from a value that is not an array succeeds and leaves the value as it
    // was.
    ASSERT_TRUE(variable->RemoveOnPath(*context, QVKeyPath(keys, 1)));
    EXPECT_EQ(TextOf(), "text");

    ASSERT_TRUE(variable->StoreValueOnPath(QVKeyPath(keys, 1), false, kQVOne));
    QVNameRef other[] = {Name("y")};
    ASSERT_TRUE(variable->StoreValueOnPath(QVKeyPath(other, 1), false, kQVOne));
    ASSERT_TRUE(variable->RemoveOnPath(*context, QVKeyPath(keys, 1)));
    // The count of one shows that only "x" was removed and "y" stayed.
    EXPECT_EQ(QVArrayGetCount(variable->GetExecValue().arrayref_value), 1u);

    ASSERT_TRUE(variable->Remove(*context));
    EXPECT_TRUE(variable->HasNoValue());
}

// The first read of an inline number makes a value object and keeps it, so a second read returns
// the same reference and not a new equal one.
TEST_F(VariableTest, InlineValuesBecomeValuesOnce) {
    variable->SetReal(1.0 / 3.0);
    QVValueRef first = variable->GetValueRef();
    EXPECT_EQ(QVValueGetTypeCode(first), kQVValueTypeCodeNumber);
    EXPECT_EQ(variable->GetValueRef(), first);

    variable->ClearValue();
    EXPECT_EQ(variable->GetValueRef(), kQVNull);
    // Reading a cleared variable yields the null value but does not store it, so the variable
    // still counts as having none.
    EXPECT_TRUE(variable->HasNoValue());
}

// Emptiness here means empty text. An empty array and the number zero are values in their own
// right and do not count as empty.
TEST_F(VariableTest, EmptyTests) {
    const struct {
        QVValueRef value;
        bool empty;
    } cases[] = {{kQVEmptyString, true},
                 {kQVEmptyName, true},
                 {QVSTR("x"), false},
                 {kQVEmptyArray, false},
                 {kQVZero, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(variable->SetValue(c.value));
        EXPECT_EQ(variable->IsEmpty(), c.empty);
    }
}

TEST_F(VariableTest, EnsuringForms) {
    variable->SetReal(2.5);
    ASSERT_TRUE(variable->EnsureMutableString(*context));
    ASSERT_EQ(variable->GetExecValue().kind, kQVExecValueKindStringRef);
    EXPECT_TRUE(QVStringIsMutable(variable->GetExecValue().stringref_value));
    EXPECT_EQ(TextOf(), "2.5");

    // A value without text becomes an empty string and the status stays normal.
    Owned<QVSetRef> set;
    // A set has no text form, which makes the conversion inside EnsureMutableData fail. The call
    // must still succeed, leave zero bytes of data and raise no error in the context.
    ASSERT_TRUE(QVSetCreateSingleton(2, set.out()));
    ASSERT_TRUE(variable->SetValue(set));
    ASSERT_TRUE(variable->EnsureMutableData(*context));
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    ASSERT_EQ(variable->GetExecValue().kind, kQVExecValueKindDataRef);
    EXPECT_EQ(QVDataGetLength(variable->GetExecValue().dataref_value), 0u);

    ASSERT_TRUE(variable->SetValue(QVSTR("gone")));
    // Nothing of the old text is carried over: "gone" is dropped and the array starts empty.
    ASSERT_TRUE(variable->EnsureMutableArray());
    ASSERT_TRUE(variable->IsArray());
    EXPECT_TRUE(QVArrayIsEmpty(variable->GetExecValue().arrayref_value));
}

TEST_F(VariableTest, MessageBoxChangesAreReported) {
    // Static so that the observer lambda can use it without a capture; a lambda that captures
    // could not convert to a plain function pointer. Being static it also outlives one run, hence
    // the clear.
    static std::vector<std::string> shown;
    shown.clear();
    gQVMessageBoxObserver = [](QVExecContext&, QVStringRef text) { shown.push_back(Utf8(text)); };
    ASSERT_NE(gQVMessageBoxVariable, nullptr);
    EXPECT_TRUE(gQVMessageBoxVariable->IsMessageBox());
    ASSERT_TRUE(gQVMessageBoxVariable->PutValue(*context, QVSTR("hello"), kQVPutModeReplace));
    ASSERT_TRUE(gQVMessageBoxVariable->PutValue(*context, QVSTR(" world"), kQVPutModeAppend));
    // Storing without notification shows nothing.
    ASSERT_TRUE(gQVMessageBoxVariable->SetValue(QVSTR("quiet")));
    // The append reports the whole new text, not just the added " world", and "quiet" is missing
    // because SetValue does not notify.
    EXPECT_EQ(shown, (std::vector<std::string>{"hello", "hello world"}));
}

class TestObject : public QVTestObject {};

// Holds copies as standard strings, so the tests can check them after the message and its
// parameters are gone.
struct Report {
    std::string name;
    std::string value;
};
// Shared with RecordReport, which is a plain function and has no other place to put results. Each
// test that reads it clears it first.
std::vector<Report> s_reports;

// Stands for the object model: records each "updateVariable" (line, name, value) sent.
uint32_t RecordReport(QVObject*, QVNameRef message, QVParameter* parameters) {
    if (QVNameIsEqualToCaseless(message, QVNAME("updateVariable")) && parameters != nullptr &&
        parameters->next != nullptr && parameters->next->next != nullptr) {
        QVValueRef name = parameters->next->GetValueRefDefault();
        QVValueRef value = parameters->next->next->GetValueRefDefault();
        s_reports.push_back({Utf8(QVNameGetString(static_cast<QVNameRef>(name))),
                             Utf8(static_cast<QVStringRef>(value))});
    }
    return kQVExecStatusNotHandled;
}

// The watch names no object, so it covers the global and not a local of the same name: two puts,
// one report. The watch says "counter" and the global "Counter", so the match ignores case, and
// the report carries the variable's own spelling.
TEST_F(VariableTest, WatchWithOnlyAVariableNameAppliesToGlobals) {
    s_reports.clear();
    DebuggerMessageHost host(RecordReport);
    QVWatchedVariable watch{nullptr, nullptr, Name("counter"), nullptr};
    gQVWatchedVariables = &watch;
    gQVWatchedVariableCount = 1;

    // The report goes to the running object.
    TestObject sender;
    context->SetObject(&sender);
    QVVariable* global;
    ASSERT_TRUE(QVVariableEnsureGlobal(Name("Counter"), global));
    QVVariable* local;
    ASSERT_TRUE(QVVariableCreateWithName(Name("counter"), local));
    // Frees the local variable on every way out, including the early return of a failed ASSERT.
    std::unique_ptr<QVVariable> owner(local);

    ASSERT_TRUE(global->PutValue(*context, QVSTR("1"), kQVPutModeReplace));
    ASSERT_TRUE(local->PutValue(*context, QVSTR("2"), kQVPutModeReplace));
    // Asserted, not expected, because the next lines index the first entry.
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(s_reports[0].name, "Counter");
    EXPECT_EQ(s_reports[0].value, "1");
    // The sender lives on this function's stack while the context lasts until TearDown, so the
    // context must let go of it here.
    context->SetObject(nullptr);
}

// A watch that carries an object handle reports only while that object is the one running. The
// same put is silent under "other" and reported under "watched".
TEST_F(VariableTest, WatchOfAnObject) {
    s_reports.clear();
    DebuggerMessageHost host(RecordReport);
    TestObject watched, other;
    QVObjectHandle* handle = watched.GetHandle();
    QVWatchedVariable watches[] = {
        {handle, nullptr, Name("v"), nullptr},
        // Never reached for "v": the first watch that applies ends the walk.
        {nullptr, nullptr, Name("v"), nullptr},
    };
    gQVWatchedVariables = watches;
    gQVWatchedVariableCount = 2;

    context->SetObject(&other);
    ASSERT_TRUE(variable->PutValue(*context, QVSTR("elsewhere"), kQVPutModeReplace));
    EXPECT_TRUE(s_reports.empty());
    context->SetObject(&watched);
    ASSERT_TRUE(variable->PutValue(*context, QVSTR("here"), kQVPutModeReplace));
    ASSERT_EQ(s_reports.size(), 1u);
    EXPECT_EQ(s_reports[0].value, "here");
    context->SetObject(nullptr);
}

TEST_F(VariableTest, AFailingWatchConditionDoesNotFailTheStore) {
    s_reports.clear();
    DebuggerMessageHost host(RecordReport);
    // The watch keeps a plain reference to this string, so the owner has to stay alive for as long
    // as the watch is installed.
    Owned<QVStringRef> condition(Text("v > 1"));
    QVWatchedVariable watch{nullptr, nullptr, Name("g"), condition};
    gQVWatchedVariables = &watch;
    gQVWatchedVariableCount = 1;
    QVVariable* global;
    ASSERT_TRUE(QVVariableEnsureGlobal(Name("g"), global));
    ASSERT_TRUE(global->PutValue(*context, QVSTR("5"), kQVPutModeReplace));
    // The store succeeds and the status is untouched, so trouble in a debugger condition does not
    // reach the running script.
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    // Script text cannot be evaluated yet, so the condition never holds.
    EXPECT_TRUE(s_reports.empty());
}

// Names of globals match without regard to case: "gTotal", "GTOTAL", "gtotal" and "GTotal" all
// lead to one variable. Ensuring creates it once and then returns it; finding never creates, so
// "nothing" gives null. "each" is found without having been ensured here.
TEST_F(VariableTest, Globals) {
    QVVariable* first;
    ASSERT_TRUE(QVVariableEnsureGlobal(Name("gTotal"), first));
    EXPECT_TRUE(first->IsGlobal());
    EXPECT_FALSE(first->IsEnvironment());
    QVVariable* again;
    ASSERT_TRUE(QVVariableEnsureGlobal(Name("GTOTAL"), again));
    EXPECT_EQ(again, first);
    EXPECT_EQ(QVVariableFindGlobal(Name("gtotal")), first);
    EXPECT_EQ(QVVariableFindGlobalByCString("GTotal"), first);
    EXPECT_EQ(QVVariableFindGlobal(Name("each")), gQVEachVariable);
    EXPECT_EQ(QVVariableFindGlobal(Name("nothing")), nullptr);
}

// The lookup before the search proves that the name does not exist yet, and the one after it that
// searching did not create it. Text makes only a string; writing Name with this spelling anywhere
// in the test program could make the first check fail.
TEST_F(VariableTest, FindingByATextNeverUsedMakesNoName) {
    Owned<QVStringRef> text(Text("zqNeverInternedName"));
    EXPECT_EQ(QVNameLookupCaseless(text), nullptr);
    EXPECT_EQ(QVVariableFindGlobalByCString("zqNeverInternedName"), nullptr);
    EXPECT_EQ(QVNameLookupCaseless(text), nullptr);
}

}  // namespace
