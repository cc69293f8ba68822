// The execution context: defaults and derived copies, the throw family, secure-mode checks,
// the result and its mode, the evaluating members and the typed fetch of array elements.
#include "engine/script/exec_context.h"
#include "engine/script/security.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "debugger_host.h"
#include "engine/objects/object.h"
#include "engine/script/container.h"
#include "engine/script/debugger.h"
#include "engine/script/object_handle.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "exec_fixture.h"
#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "tests/engine/objects/test_object.h"

namespace {

// Drives QVExecContext through the fixture's shared context and reads what it raised from the
// global execution error list through Errors(). ValueNode and FailingNode stand in for script
// expressions: one yields a given value, the other fails with a given code or status. A failure
// leaves both an entry and a status behind, so tests that go on after one clear the list, reset
// the status, or both, before the next check. Several tests also change globals such as the
// secure-mode mask, the tracing flags and the debug context stack, which outlive a single context.
class ExecContextTest : public ExecTest {};

class TestObject : public QVTestObject {};

TEST_F(ExecContextTest, FreshContextDefaults) {
    // Built directly instead of using the fixture's context, so the values seen come from the
    // constructor alone.
    QVExecContext fresh;
    EXPECT_EQ(Utf8(fresh.GetItemDelimiter()), ",");
    EXPECT_EQ(Utf8(fresh.GetColumnDelimiter()), "\t");
    EXPECT_EQ(Utf8(fresh.GetLineDelimiter()), "\n");
    EXPECT_EQ(Utf8(fresh.GetRowDelimiter()), "\n");
    EXPECT_EQ(fresh.GetNumberFormatWidth(), 8);
    EXPECT_EQ(fresh.GetNumberFormatDecimals(), 6);
    EXPECT_EQ(fresh.GetNumberFormatForcedDecimals(), 0);
    EXPECT_EQ(fresh.GetCenturyCutoff(), 35);
    EXPECT_EQ(fresh.GetCompareOptions(), kQVStringCompareCaselessNormalized);
    EXPECT_EQ(fresh.GetFlags(), 0);
    EXPECT_EQ(fresh.GetStatus(), kQVExecStatusNormal);
    EXPECT_EQ(fresh.GetLine(), 0);
    EXPECT_EQ(fresh.GetColumn(), 0);
    EXPECT_EQ(fresh.GetObject(), nullptr);
    EXPECT_EQ(fresh.GetHandler(), nullptr);
}

TEST_F(ExecContextTest, DerivedContextsHoldTheirOwnDelimiters) {
    Owned<QVStringRef> semicolon(Text(";"));
    TestObject object, other;
    // Counts are compared with this starting value, since the Owned local holds a reference of its
    // own. Each context that uses the delimiter must add exactly one and give it back when it
    // ends.
    uint32_t before = QVValueGetRetainCount(semicolon);
    {
        QVExecContext parent;
        parent.SetItemDelimiter(semicolon);
        parent.SetObject(&object);
        parent.SetObjectTag(42);
        parent.SetFlags(kQVExecFlagConvertOctals | kQVExecFlagUseUnicode);
        parent.SetLineAndColumn(7, 3);
        parent.SetNumberFormat(4, 2, 1);
        EXPECT_EQ(QVValueGetRetainCount(semicolon), before + 1);
        {
            QVExecContext derived(parent);
            EXPECT_EQ(QVValueGetRetainCount(semicolon), before + 2);
            EXPECT_EQ(derived.GetItemDelimiter(), semicolon.get());
            EXPECT_EQ(derived.GetObject(), &object);
            EXPECT_EQ(derived.GetObjectTag(), 42u);
            EXPECT_EQ(derived.GetFlags(), kQVExecFlagConvertOctals | kQVExecFlagUseUnicode);
            EXPECT_EQ(derived.GetLine(), 7);
            EXPECT_EQ(derived.GetNumberFormatDecimals(), 2);
            // The derived status never flows back.
            derived.Throw(5);
            EXPECT_EQ(parent.GetStatus(), kQVExecStatusNormal);

            // Deriving for another object keeps neither the tag nor the behaviour use: the
            // parent's tag 42 becomes 0 here, while the plain copy above kept it.
            QVExecContext elsewhere(parent, &other);
            EXPECT_EQ(elsewhere.GetObject(), &other);
            EXPECT_EQ(elsewhere.GetObjectTag(), 0u);
            EXPECT_EQ(elsewhere.GetBehaviourUse(), nullptr);
        }
        EXPECT_EQ(QVValueGetRetainCount(semicolon), before + 1);
        // Initialising again puts back the defaults, the comma included, so the parent lets go of
        // the semicolon here and its end must not release it a second time.
        parent.InitWithHandler(&other, nullptr, nullptr);
        EXPECT_EQ(parent.GetObject(), &other);
        EXPECT_EQ(Utf8(parent.GetItemDelimiter()), ",");
        EXPECT_EQ(parent.GetLine(), 0);
    }
    EXPECT_EQ(QVValueGetRetainCount(semicolon), before);
}

TEST_F(ExecContextTest, ThrowAppendsAtThePositionAndSetsError) {
    // The position is set once and read by each Throw below, which takes only a code and an
    // optional hint.
    context->SetLineAndColumn(12, 3);
    Owned<QVNumberRef> half(Real(2.5));
    context->Throw(241, Name("mouseUp"));
    context->ThrowWithNumber(620, 4000000000u);
    context->Throw(7, half);
    context->Throw(8);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    EXPECT_EQ(Errors(), "241,12,3,mouseUp\n620,12,3,4000000000\n7,12,3,2.5\n8,12,3");

    Owned<QVStringRef> text(Text("thrown text"));
    // Back to normal first, so that the error status checked next can come only from ThrowText.
    context->SetStatus(kQVExecStatusNormal);
    context->ThrowText(text);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    // The four earlier entries are gone: ThrowText replaces the list's text instead of adding to
    // it, then freezes it so that the later Throw(9) changes nothing.
    EXPECT_EQ(Errors(), "thrown text");
    EXPECT_TRUE(gQVExecErrors->IsFrozen());
    context->Throw(9);
    EXPECT_EQ(Errors(), "thrown text");
}

TEST_F(ExecContextTest, FailureStatuses) {
    // Raw numbers are used on purpose of range: 0, 10 and 11 are failures and 1 to 9 are not, so
    // HasError cannot be a comparison with a single status.
    const struct {
        uint32_t status;
        bool failure;
    } cases[] = {{0, true},  {1, false}, {2, false}, {3, false}, {4, false}, {5, false},
                 {6, false}, {7, false}, {8, false}, {9, false}, {10, true}, {11, true}};
    for (const auto& c : cases) {
        context->SetStatus(c.status);
        EXPECT_EQ(context->HasError(), c.failure) << c.status;
    }
}

TEST_F(ExecContextTest, SecureModeChecks) {
    using Check = bool (*)(QVExecContext&);
    // The lambdas capture nothing, so they convert to the plain function pointer that a row holds.
    const struct {
        Check check;
        uint32_t category;
        const char* entry;
    } cases[] = {
        {[](QVExecContext& c) { return c.EnsureDiskAccessIsAllowed(); }, kQVSecurityDisk,
         "679,5,6"},
        {[](QVExecContext& c) { return c.EnsureNetworkAccessIsAllowed(); }, kQVSecurityNetwork,
         "680,5,6"},
        {[](QVExecContext& c) { return c.EnsureProcessAccessIsAllowed(); }, kQVSecurityProcess,
         "681,5,6"},
        {[](QVExecContext& c) { return c.EnsurePrintingIsAllowed(); }, kQVSecurityPrinting,
         "684,5,6"},
        {[](QVExecContext& c) { return c.EnsurePrivacyIsAllowed(); }, kQVSecurityPrivacy,
         "685,5,6"},
        {[](QVExecContext& c) { return c.EnsureAppleScriptIsAllowed(); }, kQVSecurityAppleScript,
         "696,5,6"},
        {[](QVExecContext& c) { return c.EnsureDoAlternateIsAllowed(); }, kQVSecurityDoAlternate,
         "697,5,6"},
    };
    // Reported at the running statement's position.
    context->SetLineAndColumn(5, 6);
    for (const auto& c : cases) {
        // The round before ended in a refusal, so its entry and error status must go or the
        // empty-list check below would fail.
        gQVExecErrors->Clear();
        context->SetStatus(kQVExecStatusNormal);
        gQVSecureModeMask = 0;
        EXPECT_TRUE(c.check(*context));
        EXPECT_EQ(Errors(), "");
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);

        // Every category but the tested one is restricted. The check must still pass, which proves
        // that it looks at its own bit and not at whether the mask is nonzero.
        gQVSecureModeMask = kQVSecurityAll & ~c.category;
        EXPECT_TRUE(c.check(*context)) << c.entry;
        // The reverse case: a set bit forbids, and this one alone is enough to raise the code.
        gQVSecureModeMask = c.category;
        EXPECT_FALSE(c.check(*context));
        EXPECT_EQ(Errors(), c.entry);
        EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    }
}

TEST_F(ExecContextTest, ResultSettersAndModes) {
    Owned<QVStringRef> value(Text("answer"));
    context->SetReturnValue(value);
    EXPECT_EQ(gQVResultMode, kQVResultModeReturnValue);
    EXPECT_EQ(Utf8(static_cast<QVStringRef>(gQVResultVariable->GetValueRef())), "answer");
    // Emptying the result also returns the mode to plain; otherwise the earlier return value would
    // still be taken as one.
    context->SetTheResultToEmpty();
    EXPECT_EQ(gQVResultMode, kQVResultModePlain);
    EXPECT_TRUE(gQVResultVariable->HasNoValue());

    context->SetReturnError(value);
    EXPECT_EQ(gQVResultMode, kQVResultModeReturnError);
    context->SetTheResultToReal(2.5);
    EXPECT_EQ(gQVResultMode, kQVResultModePlain);
    // The real is kept as a double and not turned into text, so it must be read through
    // GetExecValue instead of the string cast used for the others.
    EXPECT_EQ(gQVResultVariable->GetExecValue().kind, kQVExecValueKindDouble);

    context->SetTheResultToBool(false);
    EXPECT_EQ(Utf8(static_cast<QVStringRef>(gQVResultVariable->GetValueRef())), "false");
    context->SetTheResultToCString("caf\xE9");
    EXPECT_EQ(Utf8(static_cast<QVStringRef>(gQVResultVariable->GetValueRef())), "caf\u00E9");
    // The buffer must come from new[] and be terminated, as the call takes it over; the test must
    // not delete it afterwards.
    char* heap = new char[3]{'o', 'k', '\0'};
    context->SetTheResultToCStringAndFree(heap);
    EXPECT_EQ(Utf8(static_cast<QVStringRef>(gQVResultVariable->GetValueRef())), "ok");
    // The result holds a copy: later changes of the value do not reach it.
    Owned<QVStringRef> mutable_value;
    ASSERT_TRUE(QVStringMutableCopy(value, mutable_value.out()));
    context->SetTheResultToValue(mutable_value);
    ASSERT_TRUE(QVStringAppendNativeChars(mutable_value, "!", 1));
    EXPECT_EQ(Utf8(static_cast<QVStringRef>(gQVResultVariable->GetValueRef())), "answer");
}

TEST_F(ExecContextTest, Formatting) {
    Owned<QVStringRef> real, unsigned_text, integer, color;
    context->SetNumberFormat(5, 3, 1);
    ASSERT_TRUE(context->FormatReal(2.5, real.out()));
    ASSERT_TRUE(context->FormatUnsignedInteger(4000000000u, unsigned_text.out()));
    ASSERT_TRUE(context->FormatInteger(-12, integer.out()));
    // Each 16-bit component is reduced to its high byte: 0x1234 gives 0x12, or 18, 0xFF00 gives
    // 255 and 0x00FF gives 0. Dividing by 257 would give 254 for the second.
    ASSERT_TRUE(context->FormatColor(QVColor{0x1234, 0xFF00, 0x00FF}, color.out()));
    EXPECT_EQ(Utf8(real), "2.5");
    EXPECT_EQ(Utf8(unsigned_text), "4000000000");
    EXPECT_EQ(Utf8(integer), "-12");
    EXPECT_EQ(Utf8(color), "18,255,0");
}

// The node raises 111 first; then EvalExprAsInt sees the failure and adds its own code 222 at the
// same position, so the list reads from the cause outward.
TEST_F(ExecContextTest, EvaluatingStacksTheCodesInnermostFirst) {
    FailingNode failing(111);
    context->SetLineAndColumn(2, 4);
    int32_t integer = 0;
    EXPECT_FALSE(context->EvalExprAsInt(&failing, 222, integer));
    EXPECT_EQ(Errors(), "111,2,4\n222,2,4");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
}

TEST_F(ExecContextTest, NotHandledAndNotFoundFailLikeErrors) {
    for (uint32_t status : {kQVExecStatusNotHandled, kQVExecStatusNotFound}) {
        gQVExecErrors->Clear();
        context->SetStatus(kQVExecStatusNormal);
        // Code 0 makes the node set the status without adding an entry, so the single entry
        // expected below is the one from EvalExprAsValueRef.
        FailingNode node(0, status);
        QVValueRef value = nullptr;
        EXPECT_FALSE(context->EvalExprAsValueRef(&node, 300, value));
        EXPECT_EQ(Errors(), "300,0,0");
    }
}

TEST_F(ExecContextTest, ConversionFailureRaisesTheCode) {
    // The node itself succeeds; it is the conversion of abc to a number that fails. That gives one
    // entry, not the pair that a failing node leaves.
    std::unique_ptr<ValueNode> word(ValueNode::Of(Name("abc")));
    double real = 0;
    EXPECT_FALSE(context->EvalExprAsDouble(word.get(), 400, real));
    EXPECT_EQ(Errors(), "400,0,0");
}

TEST_F(ExecContextTest, EvaluatingToKinds) {
    Owned<QVStringRef> number_text(Text("12")), text(Text("  ")), word(Text("yes"));
    std::unique_ptr<ValueNode> twelve(ValueNode::Of(number_text)), blank(ValueNode::Of(text)),
        third(ValueNode::Double(1.0 / 3.0));
    uint32_t u = 0;
    int32_t i = 0;
    bool flag = true;
    // The calls meant to succeed pass code 1, so an unexpected entry from any of them would show
    // up in the error check after the boolean.
    ASSERT_TRUE(context->EvalExprAsUInt(twelve.get(), 1, u));
    EXPECT_EQ(u, 12u);
    ASSERT_TRUE(context->EvalExprAsNonEmptyInt(twelve.get(), 1, i));
    EXPECT_EQ(i, 12);
    Owned<QVStringRef> string;
    ASSERT_TRUE(context->EvalExprAsStringRef(third.get(), 1, string.out()));
    // One third is written with the context's number format, whose default of six decimals gives
    // this text.
    EXPECT_EQ(Utf8(string), "0.333333");
    Owned<QVStringRef> mutable_string;
    ASSERT_TRUE(context->EvalExprAsMutableStringRef(twelve.get(), 1, mutable_string.out()));
    EXPECT_TRUE(QVStringIsMutable(mutable_string));
    // The strict boolean form refuses a number, where the non-strict form reads what is not true
    // as false.
    EXPECT_FALSE(context->EvalExprAsBool(twelve.get(), 2, flag));
    EXPECT_EQ(Errors(), "2,0,0");

    // An empty value fails the non-empty forms with the code, and nothing else.
    gQVExecErrors->Clear();
    context->SetStatus(kQVExecStatusNormal);
    std::unique_ptr<ValueNode> empty(ValueNode::Of(kQVEmptyString));
    EXPECT_FALSE(context->EvalExprAsNonEmptyUInt(empty.get(), 3, u));
    EXPECT_EQ(Errors(), "3,0,0");
}

TEST_F(ExecContextTest, NonStrictBooleans) {
    // Only the text true, in any case, and the true value itself count as true. The rest, even yes
    // and one, give false without raising anything.
    const struct {
        QVValueRef value;
        bool result;
    } cases[] = {{QVSTR("TRUE"), true}, {QVSTR("true"), true}, {QVSTR("yes"), false},
                 {kQVTrue, true},       {kQVFalse, false},     {kQVEmptyArray, false},
                 {kQVOne, false}};
    for (const auto& c : cases) {
        std::unique_ptr<ValueNode> node(ValueNode::Of(c.value));
        // Starting from the opposite of the expected answer catches a call that succeeds without
        // writing its result.
        bool result = !c.result;
        ASSERT_TRUE(context->EvalExprAsBoolNonStrict(node.get(), 9, result));
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    }
    EXPECT_EQ(Errors(), "");
    // The tolerance covers what the value is, not a failed evaluation, which still stacks both
    // codes.
    FailingNode failing(10);
    bool result;
    EXPECT_FALSE(context->EvalExprAsBoolNonStrict(&failing, 11, result));
    EXPECT_EQ(Errors(), "10,0,0\n11,0,0");
}

TEST_F(ExecContextTest, ArrayOrEmptyToleratesFailure) {
    FailingNode failing(50);
    Owned<QVArrayRef> array;
    // A failed evaluation is answered with the shared empty array and success, and the status goes
    // back to normal so that the script can go on.
    ASSERT_TRUE(context->EvalExprAsArrayRefOrEmpty(&failing, 51, array.out()));
    EXPECT_EQ(array.get(), kQVEmptyArray);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    // The nested entry stays; the member adds none.
    EXPECT_EQ(Errors(), "50,0,0");
}

TEST_F(ExecContextTest, OptionalForms) {
    Owned<QVStringRef> fallback(Text("fallback"));
    Owned<QVStringRef> string, nullable(Text("left alone"));
    uint32_t before = QVValueGetRetainCount(fallback);
    // A null expression means that the optional part was left out. The fallback comes back as the
    // same string with one more reference, which the receiver must release.
    ASSERT_TRUE(context->EvalOptionalExprAsStringRef(nullptr, fallback, 1, string.out()));
    EXPECT_EQ(string.get(), fallback.get());
    EXPECT_EQ(QVValueGetRetainCount(fallback), before + 1);
    // Starts as a non-null string so that the check shows that null was really written.
    QVStringRef none = kQVEmptyString;
    ASSERT_TRUE(context->EvalOptionalExprAsNullableStringRef(nullptr, 1, none));
    EXPECT_EQ(none, nullptr);
    int32_t integer = 0;
    ASSERT_TRUE(context->EvalOptionalExprAsInt(nullptr, -5, 1, integer));
    EXPECT_EQ(integer, -5);

    // The result is a pointer to one of two places: the fallback when there is no expression, or
    // the storage once a value was read. Both must therefore outlive the use of the pointer.
    QVPoint fallback_point{1, 2}, storage{0, 0};
    QVPoint* point = nullptr;
    ASSERT_TRUE(context->EvalOptionalExprAsPoint(nullptr, &fallback_point, 1, storage, point));
    EXPECT_EQ(point, &fallback_point);
    Owned<QVStringRef> point_text(Text("5,6"));
    std::unique_ptr<ValueNode> node(ValueNode::Of(point_text));
    ASSERT_TRUE(context->EvalOptionalExprAsPoint(node.get(), &fallback_point, 1, storage, point));
    EXPECT_EQ(point, &storage);
    EXPECT_EQ(storage.x, 5);
    EXPECT_EQ(storage.y, 6);

    // Colours: the tolerant form gives none with status normal; the strict one raises.
    QVColor color_storage, fallback_color{1, 2, 3};
    // Aimed at the fallback beforehand, so a null afterwards shows that a value that is no colour
    // does not fall back. The node still holds 5,6, which has too few numbers for one.
    QVColor* color = &fallback_color;
    ASSERT_TRUE(
        context->EvalOptionalExprAsColor(node.get(), &fallback_color, 70, color_storage, color));
    EXPECT_EQ(color, nullptr);
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    EXPECT_EQ(Errors(), "");
    EXPECT_FALSE(context->EvalOptionalExprAsColorStrict(node.get(), &fallback_color, 70,
                                                        color_storage, color));
    EXPECT_EQ(Errors(), "70,0,0");
}

TEST_F(ExecContextTest, DebugRetryWithoutADebuggerRaisesOnce) {
    FailingNode failing(30);
    double real;
    context->SetLineAndColumn(4, 1);
    // The position 9, 9 is passed for the debugger; the entries still carry the context's own 4,1.
    EXPECT_FALSE(context->EvalExprAsDoubleWithDebugRetry(&failing, 9, 9, 31, real));
    EXPECT_EQ(Errors(), "30,4,1\n31,4,1");
    std::unique_ptr<ValueNode> number(ValueNode::Of(QVSTR("2.25")));
    context->SetStatus(kQVExecStatusNormal);
    ASSERT_TRUE(context->EvalExprAsDoubleWithDebugRetry(number.get(), 9, 9, 31, real));
    EXPECT_EQ(real, 2.25);
    // A success must not be evaluated again, since a real expression could have side effects.
    EXPECT_EQ(number->evaluations, 1);
}

// Kept outside the test because the lambda that writes it may capture nothing: DebuggerMessageHost
// takes a plain function pointer.
uint16_t s_depth_seen = 0;

// Fails until the debugger has seen one failure.
class RepairedNode : public QVExpression {
public:
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        // Set before the failure can happen, so the caller has a valid value to release on either
        // path.
        r_value = QVExecValueEmpty();
        if (++evaluations == 1) {
            context.Throw(30);
            return;
        }
        // Adopting takes over a reference, so the shared constant is retained first; without that,
        // releasing the value would drop a reference that this node never held.
        QVExecValueAdoptValueRef(r_value, QVValueRetain(kQVOne));
    }
    int evaluations = 0;
};

// A debugger that answers each message with the status and lets the script go on.
struct FakeDebugger {
    // Records each message as its name, a slash and the number of parameters in the linked list,
    // so a traceError with four of them reads "traceError/4 ".
    static uint32_t Send(QVObject*, QVNameRef message, QVParameter* parameters) {
        messages += Utf8(QVNameGetString(message));
        uint32_t count = 0;
        for (QVParameter* p = parameters; p != nullptr; p = p->next)
            count += 1;
        messages += "/" + std::to_string(count) + " ";
        gQVDebugContinue = true;
        return status;
    }
    // Static because Send has no instance to work on. What is recorded lasts from one test to the
    // next, so each user clears it first.
    static inline std::string messages;
    static inline uint32_t status = kQVExecStatusNormal;
};

TEST_F(ExecContextTest, DebugRetryRunsAgainWhileTheDebuggerHandlesTheFailure) {
    QVTestObject object;
    context->SetObject(&object);
    DebuggerMessageHost host(FakeDebugger::Send);
    struct Case {
        uint32_t answer;
        bool evaluated;
        int evaluations;
        const char* errors;
    };
    // Handled: the second try works. Not handled: the code is raised.
    const Case cases[] = {{kQVExecStatusNormal, true, 2, ""},
                          {kQVExecStatusNotHandled, false, 1, "31,4,1"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.answer);
        FakeDebugger::messages.clear();
        FakeDebugger::status = test.answer;
        // Set again in each round, because handling the failure leaves it at 0.
        gQVTracing = 1;
        QVParameter parameter;
        auto node = new RepairedNode;
        parameter.SetExpression(node);
        context->SetLineAndColumn(4, 1);
        QVExecValue value;
        // With the normal answer the parameter is evaluated a second time, and the repaired node
        // then gives one. With the not-handled answer the loop ends after the first try and the
        // call fails.
        EXPECT_EQ(context->EvalParameterWithDebugRetry(&parameter, 9, 9, 31, value),
                  test.evaluated);
        EXPECT_EQ(node->evaluations, test.evaluations);
        EXPECT_EQ(FakeDebugger::messages, "traceError/4 ");
        // Tracing stays off without a trace stack; errors wait for the next event.
        EXPECT_EQ(gQVTracing, 0);
        EXPECT_EQ(Errors(), "");
        QVExecValueRelease(value);
        // The debugger exchange leaves global state behind, which would otherwise leak into the
        // next round.
        QVResetExecutionGlobals();
        gQVExecErrors->Clear();
        context->SetStatus(kQVExecStatusNormal);
    }
    // The object is a local of this test, so the fixture's context must not keep pointing at it.
    context->SetObject(nullptr);
}

TEST_F(ExecContextTest, ASecondFailureWhileTraceErrorIsHandledIsNotReported) {
    QVTestObject object;
    context->SetObject(&object);
    DebuggerMessageHost host(FakeDebugger::Send);
    FakeDebugger::messages.clear();
    FakeDebugger::status = kQVExecStatusNormal;
    // Simulates a failure inside the handler of an earlier traceError. Reporting must then send
    // nothing and return false, or a faulty handler could call itself without end.
    gQVInTraceError = 1;
    EXPECT_FALSE(context->ReportErrorToDebugger(3, 1, 241));
    EXPECT_EQ(FakeDebugger::messages, "");
    gQVInTraceError = 0;
    EXPECT_TRUE(context->ReportErrorToDebugger(3, 1, 241));
    EXPECT_EQ(FakeDebugger::messages, "traceError/4 ");
    // The report marks itself as running while it sends and must clear the mark on return, or
    // later errors would never reach the debugger.
    EXPECT_EQ(gQVInTraceError, 0);
    QVResetExecutionGlobals();
    context->SetObject(nullptr);
}

TEST_F(ExecContextTest, AFullDebugContextStackStillSendsButRecordsNothing) {
    QVTestObject object;
    context->SetObject(&object);
    DebuggerMessageHost host([](QVObject*, QVNameRef, QVParameter*) -> uint32_t {
        s_depth_seen = gQVExecContextStack.count;
        gQVDebugContinue = true;
        return kQVExecStatusNormal;
    });
    struct Case {
        uint16_t held;
        uint16_t seen;
        uint16_t line;
    };
    // Room: the context is pushed at the given position. Full: it is sent as it stands.
    const Case cases[] = {{0, 1, 7}, {99, 100, 7}, {100, 100, 2}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.held);
        // Only the count is set and no contexts are stored, so it must go back to 0 before
        // anything walks the stack.
        gQVExecContextStack.count = test.held;
        context->SetLineAndColumn(2, 1);
        EXPECT_EQ(context->SendTraceMessage(QVNAME("trace"), 7, 3, 0, nullptr),
                  uint32_t(kQVExecStatusNormal));
        EXPECT_EQ(s_depth_seen, test.seen);
        // Whether or not a context was pushed, the depth after the call equals the depth before
        // it; popping without a push would break this in the full case.
        EXPECT_EQ(gQVExecContextStack.count, test.held);
        EXPECT_EQ(context->GetLine(), test.line);
    }
    gQVExecContextStack.count = 0;
    context->SetObject(nullptr);
}

TEST_F(ExecContextTest, PutIntoContainerWithDebugRetry) {
    QVVariable* variable;
    ASSERT_TRUE(QVVariableCreateWithName(Name("target"), variable));
    std::unique_ptr<QVVariable> owner(variable);
    // Declared after the variable's owner and so destroyed before it, which keeps the reference
    // from outliving what it refers to.
    std::unique_ptr<QVVariableReference> reference(variable->CreateReference());
    QVExecValue value = QVExecValueEmpty();
    value.int_value = 42;
    value.kind = kQVExecValueKindInt;
    ASSERT_TRUE(context->PutIntoContainerWithDebugRetry(reference.get(), value, 1, 1, 5));
    // The integer arrives as an integer, not as text, so a put does not lose the kind of the
    // value.
    EXPECT_EQ(variable->GetExecValue().kind, kQVExecValueKindInt);
    EXPECT_EQ(variable->GetExecValue().int_value, 42);

    // No container: the code is raised.
    std::unique_ptr<ValueNode> literal(ValueNode::Of(kQVOne));
    QVExecValueAdoptValueRef(value, Text("x"));
    EXPECT_FALSE(context->PutIntoContainerWithDebugRetry(literal.get(), value, 1, 1, 5));
    EXPECT_EQ(Errors(), "5,0,0");
}

TEST_F(ExecContextTest, TypedElementFetch) {
    Owned<QVArrayRef> array;
    ASSERT_TRUE(QVArrayCreateMutable(array.out()));
    // Four lines, not five: the last line feed ends the c line and opens no new one, while the
    // empty line in the middle is kept.
    Owned<QVStringRef> flag(Text("TRUE")), number(Text("2.5")), lines(Text("a\nb\n\nc\n")),
        word(Text("center"));
    ASSERT_TRUE(QVArrayStoreValue(array, false, Name("flag"), flag));
    ASSERT_TRUE(QVArrayStoreValue(array, false, Name("number"), number));
    ASSERT_TRUE(QVArrayStoreValue(array, false, Name("lines"), lines));
    ASSERT_TRUE(QVArrayStoreValue(array, false, Name("align"), word));

    Owned<QVBooleanRef> boolean, absent_boolean, optional_boolean;
    ASSERT_TRUE(context->CopyElementAsBoolean(array, Name("FLAG"), false, boolean.out()));
    EXPECT_EQ(boolean.get(), kQVTrue);
    EXPECT_FALSE(
        context->CopyElementAsBoolean(array, Name("missing"), false, absent_boolean.out()));
    ASSERT_TRUE(context->CopyOptionalElementAsBoolean(array, Name("missing"), false,
                                                      optional_boolean.out()));
    EXPECT_EQ(optional_boolean.get(), kQVFalse);
    // Case-sensitive keys.
    Owned<QVBooleanRef> exact;
    EXPECT_FALSE(context->CopyElementAsBoolean(array, Name("FLAG"), true, exact.out()));

    int32_t integer = 0;
    uint32_t unsigned_integer = 0;
    double real = 0;
    ASSERT_TRUE(context->CopyElementAsInteger(array, Name("number"), false, integer));
    ASSERT_TRUE(
        context->CopyElementAsUnsignedInteger(array, Name("number"), false, unsigned_integer));
    ASSERT_TRUE(context->CopyElementAsReal(array, Name("number"), false, real));
    // 2.5 rounds away from zero to 3. Truncation or rounding to even would both give 2.
    EXPECT_EQ(integer, 3);
    EXPECT_EQ(unsigned_integer, 3u);
    EXPECT_EQ(real, 2.5);
    EXPECT_FALSE(context->CopyElementAsInteger(array, Name("flag"), false, integer));

    Owned<QVArrayRef> split;
    ASSERT_TRUE(context->CopyElementAsLines(array, Name("lines"), false, split.out()));
    EXPECT_EQ(QVArrayGetCount(split), 4u);
    QVValueRef third;
    // Indexes start at 1, so 3 is the empty line between b and c.
    ASSERT_TRUE(QVArrayFetchValueAtIndex(split, 3, third));
    EXPECT_EQ(Utf8(static_cast<QVStringRef>(third)), "");
    Owned<QVArrayRef> optional_lines;
    ASSERT_TRUE(
        context->CopyOptionalElementAsLines(array, Name("none"), false, optional_lines.out()));
    EXPECT_EQ(optional_lines.get(), kQVEmptyArray);

    Owned<QVStringRef> string;
    ASSERT_TRUE(context->CopyOptionalElementAsString(array, Name("none"), false, string.out()));
    EXPECT_EQ(string.get(), kQVEmptyString);

    static const QVExecEnumEntry kAlign[] = {{"left", 0, 0}, {"center", 1, 0}, {"right", 2, 0}};
    // The count must match the number of entries above. A match is by name and yields the middle
    // field, so center gives 1.
    static const QVExecEnumDescriptor kAlignment = {"Test.Align", 3, kAlign};
    // Starts at a number that no entry has, so the later 1 must come from the lookup.
    uint32_t alignment = 9;
    ASSERT_TRUE(context->CopyElementAsEnum(array, Name("align"), false, kAlignment, alignment));
    EXPECT_EQ(alignment, 1u);
    EXPECT_FALSE(context->CopyElementAsEnum(array, Name("flag"), false, kAlignment, alignment));
    // Only the enumeration adds an entry.
    EXPECT_EQ(Errors(), "855,0,0");
}

TEST_F(ExecContextTest, ItNeedsARunningHandler) {
    // No handler runs in this context, so there is no place for it to live: the lookup gives null,
    // and setting it or finding a variable fails instead of crashing.
    EXPECT_EQ(context->GetItVariable(), nullptr);
    EXPECT_FALSE(context->SetItToValue(kQVOne));
    QVVariableReference* reference = nullptr;
    EXPECT_FALSE(context->FindVariableReference(Name("x"), reference));
    EXPECT_EQ(reference, nullptr);
}

TEST_F(ExecContextTest, CTextPathConveniences) {
    const std::string data = ZQ_TEST_DATA_DIR;
    EXPECT_TRUE(QVPathExistsCString(data.c_str(), false));
    // With true the path must be a file, so the folder that was just found no longer counts.
    EXPECT_FALSE(QVPathExistsCString(data.c_str(), true));
    const std::string file = data + "/filters/text.txt";
    EXPECT_TRUE(QVPathExistsCString(file.c_str(), true));
    EXPECT_FALSE(QVPathExistsCString((data + "/no such file").c_str(), true));
    // A missing path is an ordinary answer and must leave no pending error for later code to trip
    // over.
    EXPECT_FALSE(QVErrorIsPending());
    char* folder = QVFolderGetCurrentCString();
    ASSERT_NE(folder, nullptr);
    EXPECT_NE(folder[0], '\0');
    // The caller owns the returned text and frees it with delete[].
    delete[] folder;
}

TEST_F(ExecContextTest, CurrentObjectHandle) {
    EXPECT_EQ(QVExecGetCurrentObjectHandle(), nullptr);
    auto object = std::make_unique<TestObject>();
    context->SetObject(object.get());
    // The lookup goes through this global, not through the fixture's context, so it gives null
    // until it is set.
    gQVCurrentExecContext = context;
    QVObjectHandle* handle = QVExecGetCurrentObjectHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->Get(), object.get());
    // The handle outlives its object and turns invalid instead of dangling, so it must still be
    // released on its own.
    object.reset();
    EXPECT_FALSE(handle->IsValid());
    handle->Release();
    // The context still holds the address of the destroyed object; clear it before anything uses
    // it.
    context->SetObject(nullptr);
    gQVCurrentExecContext = nullptr;
}

}  // namespace

TEST_F(ExecContextTest, SecurityQueriesAnswerWithoutErrors) {
    const struct {
        bool (*query)();
        uint32_t category;
    } cases[] = {
        {QVSecurityCanAccessDisk, kQVSecurityDisk},
        {QVSecurityCanAccessNetwork, kQVSecurityNetwork},
        {QVSecurityCanPrint, kQVSecurityPrinting},
        {QVSecurityCanUseAppleScript, kQVSecurityAppleScript},
        {QVSecurityCanDoAlternate, kQVSecurityDoAlternate},
        {QVSecurityCanLoadExternals, kQVSecurityExternal},
        {QVSecurityCanLoadModules, kQVSecurityExtension},
    };
    for (const auto& c : cases) {
        // Same two masks as for the checks that raise errors: all but the category, then the
        // category alone.
        gQVSecureModeMask = kQVSecurityAll & ~c.category;
        EXPECT_TRUE(c.query()) << c.category;
        gQVSecureModeMask = c.category;
        EXPECT_FALSE(c.query()) << c.category;
    }
    EXPECT_EQ(Errors(), "");
    gQVSecureModeMask = 0;
    QVSecurityRestrictTo(kQVSecurityDisk);
    // Restrictions can only grow. Disk alone was left open by the first call, so naming the
    // network as well in the second does not open it again.
    QVSecurityRestrictTo(kQVSecurityDisk | kQVSecurityNetwork);
    EXPECT_EQ(gQVSecureModeMask, kQVSecurityAll & ~kQVSecurityDisk);
    gQVSecureModeMask = 0;
}
