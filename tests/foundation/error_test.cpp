/*
 * Exercises the runtime's error values: making them from a type and information, expanding message
 * templates, and passing them through a slot that holds one pending error. A throw fills the slot
 * and replaces what was there, a peek borrows from it, and a catch or reset empties it. The
 * helpers at the top turn C data into runtime objects and back, so that tests can compare plain
 * text. The slot is shared state that carries over from one step of a test to the next, so the
 * order of throws, peeks and resets matters.
 */
#include <string>

#include "foundation/array.h"
#include "foundation/memory_testing.h"
#include "foundation/name.h"
#include "foundation_fixture.h"

namespace {

using ErrorTest = FoundationTest;

// Copies a runtime string into a std::string one code unit at a time. A null string records a test
// failure and gives empty text, so the calling test carries on to its other checks instead of
// crashing.
std::string Text(QVStringRef string) {
    if (Missing(string)) return {};
    if (string == nullptr) {
        ADD_FAILURE() << "no string";
        return "";
    }
    std::string text;
    // The conversion is lossy, so this helper suits text the native encoding can hold; the UTF-16
    // test below compares code units instead.
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text.push_back(QVNativeCharFromUnicodeLossy(QVStringGetCharAtIndex(string, i)));
    return text;
}

// The caller owns the new string, which is why the tests put each result straight into an Owned.
QVStringRef String(const char* text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithCString(text, string));
    return string;
}

QVNumberRef Number(int32_t value) {
    QVNumberRef number = nullptr;
    Made(QVNumberCreateWithInteger(value, number));
    return number;
}

TEST_F(ErrorTest, BuiltinErrorTypes) {
    struct Case {
        QVTypeInfoRef type;
        const char* name;
        const char* message;
    };
    // The messages are the raw templates stored with each type. Placeholders such as %{reason} are
    // filled in only when an error's own message is asked for.
    const Case cases[] = {
        {kQVOutOfMemoryErrorTypeInfo, "tessaly.lang.OutOfMemoryError", "out of memory"},
        {kQVGenericErrorTypeInfo, "tessaly.lang.GenericError", "%{reason}"},
        {kQVUnboundTypeErrorTypeInfo, "tessaly.lang.UnboundTypeError",
         "attempt to use unbound named type %{type}"},
        {kQVUnimplementedErrorTypeInfo, "tessaly.lang.UnimplementedError", "%{reason}"},
    };
    for (const Case& c : cases) {
        // These two checks stop the test at once, because the name lookups that follow need a type
        // that exists and is named.
        ASSERT_NE(c.type, nullptr) << c.name;
        ASSERT_TRUE(QVTypeInfoIsNamed(c.type));
        EXPECT_EQ(Text(QVNameGetString(QVNamedTypeInfoGetName(c.type))), c.name);
        // Compares references, not text: looking the name up again from a literal has to give the
        // very object the type holds.
        EXPECT_EQ(QVNamedTypeInfoGetName(c.type), QVNAME(c.name));
        // The error type proper sits behind the named type, so the name is skipped for this
        // question. The domain and message getters below take the named type as it is.
        EXPECT_TRUE(QVTypeInfoIsError(QVTypeInfoSkipNamed(c.type)));
        EXPECT_EQ(QVErrorTypeInfoGetDomain(c.type), MadeName("runtime"));
        EXPECT_EQ(Text(QVErrorTypeInfoGetMessage(c.type)), c.message);
    }
    // Both types have the domain "runtime" and the template "%{reason}", so it is the name that
    // has to keep them apart.
    EXPECT_FALSE(QVValueIsEqualTo(kQVGenericErrorTypeInfo, kQVUnimplementedErrorTypeInfo));
}

TEST_F(ErrorTest, ThrowGenericThenCatch) {
    Owned<QVStringRef> reason(String("disk on fire"));
    // Every throw function checked in these tests answers false, which lets a failing function
    // throw and return in one statement.
    EXPECT_FALSE(QVErrorThrowGeneric(reason));
    ASSERT_TRUE(QVErrorIsPending());
    // Peeking lends the pending error without adding a reference, so there is nothing to release
    // here; the count of 1 after the catch depends on that.
    QVErrorRef pending = QVErrorPeek();
    ASSERT_EQ(QVValueGetTypeInfo(pending), kQVGenericErrorTypeInfo);
    EXPECT_EQ(Text(QVErrorGetMessage(pending)), "disk on fire");
    EXPECT_EQ(QVErrorGetDomain(pending), MadeName("runtime"));
    QVValueRef stored;
    ASSERT_TRUE(QVArrayFetchValue(QVErrorGetInfo(pending), true, MadeName("reason"), stored));
    // The error holds the same string object that was passed in, not a copy of its text.
    EXPECT_EQ(stored, static_cast<QVValueRef>(reason.get()));

    QVErrorRef caught;
    // Catching moves the slot's reference to the caller. The slot is empty afterwards, the count
    // is still 1, and the caller has to do the release.
    ASSERT_TRUE(QVErrorCatch(caught));
    EXPECT_EQ(caught, pending);
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_EQ(QVErrorPeek(), nullptr);
    EXPECT_EQ(QVValueGetRetainCount(caught), 1u);
    QVValueRelease(caught);
    QVErrorRef none = nullptr;
    EXPECT_FALSE(QVErrorCatch(none));
}

TEST_F(ErrorTest, AThrowReplacesThePendingError) {
    Owned<QVStringRef> first_reason(String("first")), second_reason(String("second"));
    QVErrorThrowGeneric(first_reason);
    // The extra reference keeps the first error alive after the slot drops it, so that its count
    // can still be read. Slot and test together make 2.
    Owned<QVErrorRef> first(QVValueRetain(QVErrorPeek()));
    EXPECT_EQ(QVValueGetRetainCount(first), 2u);
    QVErrorThrowUnimplemented(second_reason);
    EXPECT_EQ(QVValueGetRetainCount(first), 1u);  // the slot let go of it
    EXPECT_EQ(Text(QVErrorGetMessage(QVErrorPeek())), "second");
    EXPECT_EQ(QVValueGetTypeInfo(QVErrorPeek()), kQVUnimplementedErrorTypeInfo);
    // Throwing the pending error again keeps it.
    QVErrorThrow(QVErrorPeek());
    EXPECT_EQ(Text(QVErrorGetMessage(QVErrorPeek())), "second");
    QVErrorReset();
    EXPECT_FALSE(QVErrorIsPending());
    // A reset with nothing pending has to be harmless.
    QVErrorReset();
}

TEST_F(ErrorTest, ANullReasonGivesAnEmptyMessage) {
    // A null reason is left out of the information. The array is then empty, though not null, and
    // %{reason} in the type's template expands to nothing.
    QVErrorThrowGeneric(nullptr);
    ASSERT_TRUE(QVErrorIsPending());
    ASSERT_EQ(QVValueGetTypeInfo(QVErrorPeek()), kQVGenericErrorTypeInfo);
    EXPECT_EQ(Text(QVErrorGetMessage(QVErrorPeek())), "");
    EXPECT_TRUE(QVArrayIsEmpty(QVErrorGetInfo(QVErrorPeek())));
}

TEST_F(ErrorTest, MessageTemplates) {
    Owned<QVNumberRef> one(Number(1));
    Owned<QVNumberRef> real;
    ASSERT_TRUE(QVNumberCreateWithReal(1.5, real.out()));
    Owned<QVStringRef> x(String("x")), reason(String("why"));
    struct Case {
        const char* message_template;
        const char* expected;
    };
    // A key runs to the first closing brace, and a key that is not found expands to nothing. "%%"
    // gives one percent sign and is finished with, so "%%{a}" becomes "%" followed by the plain
    // text "{a}". A percent sign before any other character stays. An unclosed "%{" is dropped
    // when text follows it, as in "abc%{abc", but kept when it ends the template.
    const Case cases[] = {
        {"%{a}%{b}", "1x"},
        {"%{Reason}", "why"},  // keys are found caselessly
        {"[%{r}]", "[1.500000]"},
        {"%{name}", "Bob"},  // a name inserts its text
        {"100%%", "100%"},
        {"%%{a}", "%{a}"},
        {"%%%%", "%%"},
        {"abc%{abc", "abcabc"},
        {"tail %{", "tail %{"},
        {"%", "%"},
        {"50% off", "50% off"},
        {"%x%", "%x%"},
        {"%{missing}!", "!"},
        {"%{}", ""},
        {"%{a}{b}", "1{b}"},
        {"%{a%{b}}", "}"},  // "a%{b" names nothing
        {"", ""},
        {"plain", "plain"},
    };
    for (const Case& c : cases) {
        Owned<QVErrorRef> error;
        // Every case gets the same five pairs, so the template alone decides the result. The real
        // 1.5 comes out with six decimals.
        ASSERT_TRUE(QVErrorCreateWithMessageS(error.out(), kQVGenericErrorTypeInfo,
                                              MadeString(c.message_template), "a", one.get(), "b",
                                              x.get(), "reason", reason.get(), "r", real.get(),
                                              "name", MadeName("Bob"), nullptr));
        EXPECT_EQ(Text(QVErrorGetMessage(error)), c.expected) << c.message_template;
    }
}

TEST_F(ErrorTest, TemplatesWithoutInformation) {
    Owned<QVErrorRef> error;
    // With null information the placeholder still disappears, which leaves the two spaces around
    // it side by side. The information stays null and is not turned into an empty array.
    ASSERT_TRUE(QVErrorCreateWithMessage(kQVGenericErrorTypeInfo, MadeString("lost %{it} here"),
                                         nullptr, error.out()));
    EXPECT_EQ(Text(QVErrorGetMessage(error)), "lost  here");
    EXPECT_EQ(QVErrorGetInfo(error), nullptr);
}

TEST_F(ErrorTest, TemplatesInUTF16KeepTheirText) {
    const char16_t units[] = u"\u00AB%{a}\u2192%{b}\u00BB";
    Owned<QVStringRef> message_template;
    // The 11 units are three symbols and two placeholders of four units each, without the
    // terminating zero. Each placeholder shrinks to one character, so the message has 3 + 2 = 5
    // units.
    ASSERT_TRUE(QVStringCreateWithChars(units, 11, message_template.out()));
    Owned<QVNumberRef> one(Number(1));
    Owned<QVStringRef> x(String("x"));
    Owned<QVErrorRef> error;
    ASSERT_TRUE(QVErrorCreateWithMessageS(error.out(), kQVGenericErrorTypeInfo,
                                          message_template.get(), "a", one.get(), "b", x.get(),
                                          nullptr));
    QVStringRef message = QVErrorGetMessage(error);
    ASSERT_EQ(QVStringGetLength(message), 5u);
    EXPECT_EQ(QVStringGetCharAtIndex(message, 0), u'\u00AB');
    EXPECT_EQ(QVStringGetCharAtIndex(message, 1), u'1');
    EXPECT_EQ(QVStringGetCharAtIndex(message, 2), u'\u2192');
    EXPECT_EQ(QVStringGetCharAtIndex(message, 3), u'x');
    EXPECT_EQ(QVStringGetCharAtIndex(message, 4), u'\u00BB');
}

TEST_F(ErrorTest, InformationFromPairs) {
    Owned<QVNumberRef> code(Number(5));
    Owned<QVErrorRef> error;
    // A null ends the list only where a key is expected. The null value after "path" drops that
    // pair, and reading goes on to "Reason".
    ASSERT_TRUE(QVErrorCreateS(error.out(), kQVGenericErrorTypeInfo, "error_code", code.get(),
                               "path", nullptr, "Reason", MadeString("because"), nullptr));
    QVArrayRef info = QVErrorGetInfo(error);
    EXPECT_EQ(QVArrayGetCount(info), 2u);  // the null value was skipped
    QVValueRef value;
    EXPECT_TRUE(QVArrayFetchValue(info, true, MadeName("error_code"), value));
    EXPECT_FALSE(QVArrayFetchValue(info, true, MadeName("path"), value));
    EXPECT_FALSE(QVArrayFetchValue(info, true, MadeName("reason"), value));  // stored as "Reason"
    // Template expansion ignores case, so %{reason} finds "Reason", although the exact lookup
    // above did not.
    EXPECT_EQ(Text(QVErrorGetMessage(error)), "because");
}

TEST_F(ErrorTest, AnErrorKeepsItsInformationAsGiven) {
    Owned<QVArrayRef> info;
    ASSERT_TRUE(QVArrayCreateMutable(info.out()));
    Owned<QVStringRef> reason(String("original"));
    ASSERT_TRUE(QVArrayStoreValue(info, true, MadeName("reason"), reason));
    Owned<QVErrorRef> error;
    // The error takes an immutable snapshot of the array. The store below changes the caller's
    // array and must not reach the error.
    ASSERT_TRUE(QVErrorCreate(kQVGenericErrorTypeInfo, info, error.out()));
    Owned<QVStringRef> changed(String("changed"));
    ASSERT_TRUE(QVArrayStoreValue(info, true, MadeName("reason"), changed));
    QVValueRef value;
    ASSERT_TRUE(QVArrayFetchValue(QVErrorGetInfo(error), true, MadeName("reason"), value));
    // Only the array is separate; the value inside it is still the caller's own string object.
    EXPECT_EQ(value, static_cast<QVValueRef>(reason.get()));
    EXPECT_FALSE(QVArrayIsMutable(QVErrorGetInfo(error)));
    EXPECT_EQ(Text(QVErrorGetMessage(error)), "original");
}

TEST_F(ErrorTest, ThrowFunctionsWithMessagesAndTypes) {
    // The pending error is not reset between these throws, since each one replaces the last. This
    // call brings its own template, the next uses the type's template with a "reason" pair, and
    // the third combines another type with its own template.
    EXPECT_FALSE(QVErrorThrowGenericWithMessage(MadeString("unknown module '%{module}'"), "module",
                                                MadeString("com.example.x"), nullptr));
    EXPECT_EQ(Text(QVErrorGetMessage(QVErrorPeek())), "unknown module 'com.example.x'");
    EXPECT_EQ(QVValueGetTypeInfo(QVErrorPeek()), kQVGenericErrorTypeInfo);

    EXPECT_FALSE(QVErrorCreateAndThrow(kQVUnimplementedErrorTypeInfo, "reason",
                                       MadeString("not yet"), nullptr));
    EXPECT_EQ(Text(QVErrorGetMessage(QVErrorPeek())), "not yet");

    EXPECT_FALSE(QVErrorCreateAndThrowWithMessage(kQVUnimplementedErrorTypeInfo,
                                                  MadeString("%{what} is missing"), "what",
                                                  MadeString("it"), nullptr));
    EXPECT_EQ(Text(QVErrorGetMessage(QVErrorPeek())), "it is missing");
    EXPECT_EQ(QVValueGetTypeInfo(QVErrorPeek()), kQVUnimplementedErrorTypeInfo);

    Owned<QVTypeInfoRef> point;
    ASSERT_TRUE(QVNamedTypeInfoCreate(MadeName("Point"), point.out()));
    // The type itself fills %{type}, and a named type is written as its name.
    EXPECT_FALSE(QVErrorThrowUnboundType(point));
    EXPECT_EQ(Text(QVErrorGetMessage(QVErrorPeek())), "attempt to use unbound named type Point");
    EXPECT_EQ(QVValueGetTypeInfo(QVErrorPeek()), kQVUnboundTypeErrorTypeInfo);
}

TEST_F(ErrorTest, TheOutOfMemoryErrorExistsFromStartUp) {
    EXPECT_FALSE(QVErrorThrowOutOfMemory());
    QVErrorRef first = QVErrorPeek();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(Text(QVErrorGetMessage(first)), "out of memory");
    EXPECT_EQ(QVValueGetTypeInfo(first), kQVOutOfMemoryErrorTypeInfo);
    // No information and no backtrace: the error says nothing about the particular failure, which
    // fits one object serving every throw.
    EXPECT_EQ(QVErrorGetInfo(first), nullptr);
    EXPECT_EQ(QVErrorGetDepth(first), 0u);
    QVErrorReset();
    EXPECT_FALSE(QVErrorThrowOutOfMemory());
    // The same object comes back after a reset, so emptying the slot did not destroy it.
    EXPECT_EQ(QVErrorPeek(), first);
}

// A message literal is null when memory ran out making it; an error made from it fails with
// out of memory instead of reading the null text, whether or not that error is still pending.
TEST_F(ErrorTest, AMessageLiteralThatCouldNotBeMadeFailsWithOutOfMemory) {
    // Made before allocation failures are switched on, so that the message literal is what fails.
    Owned<QVStringRef> reason(String("x"));
    for (bool pending : {true, false}) {
        SCOPED_TRACE(pending ? "pending" : "reset");
        // Failures are switched on just around the literal and off again before the throw, which
        // therefore runs with memory available.
        QVMemoryFailAllocation(1, true);
        // Each pass uses a different text, so the second cannot be served by a literal left over
        // from the first.
        QVStringRef message = QVSTR(pending ? "a first unmade message %{reason}"
                                            : "a second unmade message %{reason}");
        QVMemoryFailAllocation(0, false);
        ASSERT_EQ(message, nullptr);
        // Without the error left by the failed literal, the throw has to raise out of memory by
        // itself.
        if (!pending) QVErrorReset();
        EXPECT_FALSE(QVErrorThrowGenericWithMessage(message, "reason", reason.get(), nullptr));
        ASSERT_TRUE(QVErrorIsPending());
        EXPECT_EQ(QVValueGetTypeInfo(QVErrorPeek()), kQVOutOfMemoryErrorTypeInfo);
        QVErrorReset();
    }
}

TEST_F(ErrorTest, EqualityByTypeAndAZeroHash) {
    Owned<QVStringRef> a_reason(String("a")), b_reason(String("b"));
    Owned<QVErrorRef> a, b, c;
    ASSERT_TRUE(
        QVErrorCreateS(a.out(), kQVGenericErrorTypeInfo, "reason", a_reason.get(), nullptr));
    ASSERT_TRUE(
        QVErrorCreateS(b.out(), kQVGenericErrorTypeInfo, "reason", b_reason.get(), nullptr));
    ASSERT_TRUE(
        QVErrorCreateS(c.out(), kQVUnimplementedErrorTypeInfo, "reason", a_reason.get(), nullptr));
    // The reasons "a" and "b" differ but the types match, so the errors are equal; c shares a's
    // reason and still differs by type. A constant hash agrees with this, since equal values must
    // hash alike.
    EXPECT_TRUE(QVValueIsEqualTo(a, b));
    EXPECT_FALSE(QVValueIsEqualTo(a, c));
    EXPECT_EQ(QVValueHash(a), 0u);
    EXPECT_EQ(QVValueHash(c), 0u);
    Owned<QVStringRef> description;
    ASSERT_TRUE(QVValueCopyDescription(a, description.out()));
    EXPECT_EQ(Text(description), "a");
    Owned<QVValueRef> copy;
    ASSERT_TRUE(QVValueCopy(a, copy.out()));
    // Copying an error gives back the same object.
    EXPECT_EQ(copy.get(), static_cast<QVValueRef>(a.get()));
}

TEST_F(ErrorTest, BacktraceLevels) {
    Owned<QVErrorRef> error;
    ASSERT_TRUE(QVErrorCreate(kQVGenericErrorTypeInfo, nullptr, error.out()));
    Owned<QVStringRef> one(String("one.lcb")), two(String("two.lcb")), three(String("three.lcb"));
    // Each unwind adds one level with a target, a row and a column. Level 0 is the first one
    // added, so "one.lcb" is found there and not "three.lcb".
    ASSERT_TRUE(QVErrorUnwind(error, one, 10, 1));
    ASSERT_TRUE(QVErrorUnwind(error, two, 20, 2));
    ASSERT_TRUE(QVErrorUnwind(error, three, 30, 3));
    EXPECT_EQ(QVErrorGetDepth(error), 3u);
    EXPECT_EQ(QVErrorGetTargetAtLevel(error, 0), static_cast<QVValueRef>(one.get()));
    EXPECT_EQ(QVErrorGetRowAtLevel(error, 1), 20u);
    EXPECT_EQ(QVErrorGetColumnAtLevel(error, 2), 3u);
    // With three levels the last index is 2. Asking for level 3 gives null or zero and does not
    // fail.
    EXPECT_EQ(QVErrorGetTargetAtLevel(error, 3), nullptr);
    EXPECT_EQ(QVErrorGetRowAtLevel(error, 3), 0u);
    EXPECT_EQ(QVErrorGetColumnAtLevel(error, 3), 0u);
    // One reference belongs to the test and one to the backtrace, which keeps its target alive.
    EXPECT_EQ(QVValueGetRetainCount(two), 2u);
}

}  // namespace
