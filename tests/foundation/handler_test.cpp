#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/foreign.h"
#include "foundation/handler.h"
#include "value_text.h"

namespace {

using HandlerTest = FoundationTest;

QVTypeInfoRef Signature(std::vector<QVHandlerTypeFieldInfo> fields, QVTypeInfoRef result) {
    QVTypeInfoRef type = nullptr;
    Made(QVHandlerTypeInfoCreate(fields.data(), int32_t(fields.size()), result, type));
    return type;
}

// What a test handler saw and gives back.
struct Probe {
    uint32_t calls = 0;
    uint32_t last_count = 0;
    std::vector<std::string> arguments;  // descriptions of the last call's arguments
    QVValueRef result = nullptr;         // handed out (retained) on each call; null fails
    QVValueRef replace_first = nullptr;  // stored into the first argument slot when set
};

bool ProbeInvoke(void* context, QVValueRef* arguments, uint32_t count, QVValueRef& r_result) {
    Probe* probe = *static_cast<Probe**>(context);
    probe->calls += 1;
    probe->last_count = count;
    probe->arguments.clear();
    for (uint32_t i = 0; i < count; ++i)
        probe->arguments.push_back(Description(arguments[i]));
    if (probe->replace_first != nullptr && count > 0) {
        QVValueRelease(arguments[0]);
        arguments[0] = QVValueRetain(probe->replace_first);
    }
    if (probe->result == nullptr) return QVErrorThrowGeneric(QVSTR("probe refused"));
    r_result = QVValueRetain(probe->result);
    return true;
}

bool ProbeDescribe(void*, QVStringRef& r_description) {
    QVStringRef description = QVSTR("<probe>");
    if (description == nullptr) return QVErrorThrowOutOfMemory();
    r_description = QVValueRetain(description);
    return true;
}

const QVHandlerCallbacks kProbeCallbacks = {sizeof(Probe*), nullptr, ProbeInvoke, nullptr};
const QVHandlerCallbacks kDescribedCallbacks = {sizeof(Probe*), nullptr, ProbeInvoke,
                                                ProbeDescribe};

QVHandlerRef MakeHandler(QVTypeInfoRef signature, Probe* probe,
                         const QVHandlerCallbacks* callbacks = &kProbeCallbacks) {
    QVHandlerRef handler = nullptr;
    Made(QVHandlerCreate(signature, callbacks, &probe, handler));
    return handler;
}

QVNumberRef Integer(int32_t value) {
    QVNumberRef number = nullptr;
    Made(QVNumberCreateWithInteger(value, number));
    return number;
}

// ---- Values ---------------------------------------------------------------------------------

TEST_F(HandlerTest, CreationContextAndIdentity) {
    Owned<QVTypeInfoRef> signature(Signature({}, kQVNullTypeInfo));
    const QVHandlerCallbacks empty = {0, nullptr, ProbeInvoke, nullptr};
    Owned<QVHandlerRef> bare;
    ASSERT_TRUE(QVHandlerCreate(signature, &empty, nullptr, bare.out()));
    auto context = static_cast<unsigned char*>(QVHandlerGetContext(bare));
    auto start = reinterpret_cast<unsigned char*>(bare.get());
    EXPECT_GT(context, start);
    *context = 1;  // room for one byte is always made
    EXPECT_EQ(QVHandlerGetCallbacks(bare), &empty);
    EXPECT_EQ(QVValueGetTypeInfo(bare), signature.get());

    Probe probe;
    Owned<QVHandlerRef> a(MakeHandler(signature, &probe)), b(MakeHandler(signature, &probe));
    EXPECT_FALSE(QVValueIsEqualTo(a, b));
    EXPECT_TRUE(QVValueIsEqualTo(a, a));
    EXPECT_EQ(QVValueHash(a), QVHashPointer(a.get()));
    EXPECT_EQ(*static_cast<Probe**>(QVHandlerGetContext(a)), &probe);
    EXPECT_EQ(Description(a), "<handler>");
    Owned<QVHandlerRef> described(MakeHandler(signature, &probe, &kDescribedCallbacks));
    EXPECT_EQ(Description(described), "<probe>");
}

// Each allocation that the description of a handler without its own needs fails in turn: the
// description is either made or fails with the error pending, never crashes.
TEST_F(HandlerTest, ADescriptionFailsCleanlyWhenMemoryRunsOut) {
    Owned<QVTypeInfoRef> signature(Signature({}, kQVNullTypeInfo));
    Probe probe;
    Owned<QVHandlerRef> handler(MakeHandler(signature, &probe));
    for (uint64_t n = 1; n <= 4; ++n) {
        QVMemoryFailAllocation(n, false);
        Owned<QVStringRef> description;
        bool made = QVValueCopyDescription(handler, description.out());
        QVMemoryFailAllocation(0, false);
        if (made) {
            EXPECT_EQ(Text(description), "<handler>") << n;
        } else {
            EXPECT_TRUE(QVErrorIsPending()) << n;
            QVErrorReset();
        }
    }
}

TEST_F(HandlerTest, InvokeWithAList) {
    Owned<QVTypeInfoRef> signature(Signature({{kQVAnyTypeInfo, kQVHandlerTypeFieldModeInOut},
                                              {kQVAnyTypeInfo, kQVHandlerTypeFieldModeIn}},
                                             kQVAnyTypeInfo));
    Probe probe;
    Owned<QVNumberRef> seven(Integer(7)), eight(Integer(8));
    probe.result = seven;
    probe.replace_first = eight;
    Owned<QVHandlerRef> handler(MakeHandler(signature, &probe));

    QVValueRef elements[] = {kQVTrue, kQVFalse};
    Owned<QVProperListRef> list;
    ASSERT_TRUE(QVProperListCreate(elements, 2, list.out()));
    Owned<QVProperListRef> before(QVValueRetain(list.get()));
    Owned<QVValueRef> result;
    Owned<QVErrorRef> invoked(QVHandlerTryToInvokeWithList(handler, list.out(), result.out()));
    ASSERT_EQ(invoked.get(), nullptr);
    EXPECT_EQ(result.get(), seven.get());
    EXPECT_EQ(probe.arguments, (std::vector<std::string>{"true", "false"}));
    // The inout argument comes back through the new list; the old one is left alone.
    EXPECT_NE(list.get(), before.get());
    EXPECT_EQ(QVProperListFetchElementAtIndex(list, 0), eight.get());
    EXPECT_EQ(QVProperListFetchElementAtIndex(before, 0), kQVTrue);
    EXPECT_EQ(QVValueGetRetainCount(list), 1u);

    // A failing call leaves the list and returns the caught error.
    probe.result = nullptr;
    QVProperListRef kept = list;
    QVValueRef failed = kQVTrue;
    Owned<QVErrorRef> error(QVHandlerTryToExternalInvokeWithList(handler, list.out(), failed));
    ASSERT_NE(error.get(), nullptr);
    EXPECT_EQ(Text(QVErrorGetMessage(error)), "probe refused");
    EXPECT_EQ(failed, nullptr);
    EXPECT_EQ(list.get(), kept);
    EXPECT_FALSE(QVErrorIsPending());

    // An empty list calls with no arguments and leaves an empty list.
    probe.result = kQVNull;
    Owned<QVProperListRef> empty(QVValueRetain(kQVEmptyProperList));
    Owned<QVValueRef> none;
    Owned<QVErrorRef> emptied(QVHandlerTryToInvokeWithList(handler, empty.out(), none.out()));
    EXPECT_EQ(emptied.get(), nullptr);
    EXPECT_EQ(probe.last_count, 0u);
    EXPECT_TRUE(QVProperListIsEmpty(empty));
}

// ---- Closures -------------------------------------------------------------------------------

// Compares the ints two pointer arguments point at.
bool CompareInts(void*, QVValueRef* arguments, uint32_t count, QVValueRef& r_result) {
    if (count != 2) return false;
    int left = **static_cast<int**>(QVForeignValueGetContentsPtr(arguments[0]));
    int right = **static_cast<int**>(QVForeignValueGetContentsPtr(arguments[1]));
    QVNumberRef order;
    if (!QVNumberCreateWithInteger(left < right ? -1 : left > right ? 1 : 0, order)) return false;
    r_result = order;
    return true;
}

TEST_F(HandlerTest, TheCLibrarySortsThroughAHandlerComparator) {
    Owned<QVTypeInfoRef> signature(Signature({{kQVPointerTypeInfo, kQVHandlerTypeFieldModeIn},
                                              {kQVPointerTypeInfo, kQVHandlerTypeFieldModeIn}},
                                             kQVCSIntTypeInfo));
    const QVHandlerCallbacks callbacks = {0, nullptr, CompareInts, nullptr};
    Owned<QVHandlerRef> handler;
    ASSERT_TRUE(QVHandlerCreate(signature, &callbacks, nullptr, handler.out()));
    void* function = nullptr;
    ASSERT_TRUE(QVHandlerGetFunctionPtr(handler, function));
    void* again = nullptr;
    ASSERT_TRUE(QVHandlerGetFunctionPtrWithAbi(handler, 7, again));
    EXPECT_EQ(function, again);

    int numbers[] = {42, -7, 19, 0, 1000, -7, 3, 88, -250, 5};
    std::qsort(numbers, std::size(numbers), sizeof numbers[0],
               reinterpret_cast<int (*)(const void*, const void*)>(function));
    const int sorted[] = {-250, -7, -7, 0, 3, 5, 19, 42, 88, 1000};
    EXPECT_EQ(std::memcmp(numbers, sorted, sizeof sorted), 0);
    EXPECT_FALSE(QVErrorIsPending());
}

TEST_F(HandlerTest, TheCachedCallInterfaceCallsTheCLibrary) {
    Owned<QVTypeInfoRef> signature(Signature({{kQVDoubleTypeInfo, kQVHandlerTypeFieldModeIn},
                                              {kQVDoubleTypeInfo, kQVHandlerTypeFieldModeIn}},
                                             kQVDoubleTypeInfo));
    ffi_cif* cif = nullptr;
    ASSERT_TRUE(QVHandlerTypeInfoGetLayoutType(signature, kQVForeignAbiDefault, cif));
    ffi_cif* cached = nullptr;
    ASSERT_TRUE(QVHandlerTypeInfoGetLayoutType(signature, kQVForeignAbiDefault, cached));
    EXPECT_EQ(cif, cached);

    const QVForeignTypeDescriptor* real = QVForeignTypeInfoGetDescriptor(kQVDoubleTypeInfo);
    double (*power)(double, double) = std::pow;
    struct Case {
        double base, exponent, expected;
    };
    for (const Case& c : {Case{2, 10, 1024}, Case{9, 0.5, 3}, Case{-2, 3, -8}}) {
        Owned<QVNumberRef> base, exponent;
        ASSERT_TRUE(QVNumberCreateWithReal(c.base, base.out()));
        ASSERT_TRUE(QVNumberCreateWithReal(c.exponent, exponent.out()));
        double x = 0, y = 0, result = 0;
        ASSERT_TRUE(real->doexport(real, base, false, &x));
        ASSERT_TRUE(real->doexport(real, exponent, false, &y));
        void* arguments[] = {&x, &y};
        ffi_call(cif, FFI_FN(power), &result, arguments);
        Owned<QVValueRef> imported;
        ASSERT_TRUE(real->doimport(real, &result, false, imported.out()));
        EXPECT_EQ(QVNumberFetchAsReal(static_cast<QVNumberRef>(imported.get())), c.expected);
    }
}

TEST_F(HandlerTest, ClosuresConvertArgumentsAndResults) {
    Probe probe;
    // A value parameter, a foreign number, a pointer; a foreign uint32 result.
    Owned<QVTypeInfoRef> signature(Signature({{kQVStringTypeInfo, kQVHandlerTypeFieldModeIn},
                                              {kQVSInt16TypeInfo, kQVHandlerTypeFieldModeIn},
                                              {kQVPointerTypeInfo, kQVHandlerTypeFieldModeIn}},
                                             kQVUInt32TypeInfo));
    Owned<QVNumberRef> big;
    ASSERT_TRUE(QVNumberCreateWithReal(4000000000.0, big.out()));
    probe.result = big;
    Owned<QVHandlerRef> handler(MakeHandler(signature, &probe));
    void* function = nullptr;
    ASSERT_TRUE(QVHandlerGetFunctionPtr(handler, function));
    auto call = reinterpret_cast<uint32_t (*)(QVStringRef, int16_t, void*)>(function);
    EXPECT_EQ(call(MadeString("abc"), -12, nullptr), 4000000000u);
    EXPECT_EQ(probe.arguments, (std::vector<std::string>{"\"abc\"", "-12", "<null>"}));

    // A result that does not fit leaves the export error pending.
    Owned<QVNumberRef> negative(Integer(-1));
    probe.result = negative;
    call(MadeString("x"), 1, &probe);
    EXPECT_EQ(PendingErrorType(), kQVForeignExportErrorTypeInfo);
    QVErrorReset();
    EXPECT_EQ(probe.arguments[2].rfind("<foreign pointer ", 0), 0u);
}

TEST_F(HandlerTest, ClosureResults) {
    Probe probe;
    Owned<QVStringRef> text;
    ASSERT_TRUE(QVStringCreateWithCString("handed over", text.out()));
    probe.result = text;

    // A value result passes its reference to the native caller.
    Owned<QVTypeInfoRef> returns_string(Signature({}, kQVStringTypeInfo));
    Owned<QVHandlerRef> strings(MakeHandler(returns_string, &probe));
    void* function = nullptr;
    ASSERT_TRUE(QVHandlerGetFunctionPtr(strings, function));
    QVValueRef handed = reinterpret_cast<QVValueRef (*)()>(function)();
    EXPECT_EQ(handed, text.get());
    EXPECT_EQ(QVValueGetRetainCount(text), 2u);
    QVValueRelease(handed);

    // The null return type writes nothing.
    Owned<QVTypeInfoRef> returns_nothing(Signature({}, kQVNullTypeInfo));
    Owned<QVHandlerRef> nothing(MakeHandler(returns_nothing, &probe));
    ASSERT_TRUE(QVHandlerGetFunctionPtr(nothing, function));
    reinterpret_cast<void (*)()>(function)();
    EXPECT_EQ(probe.calls, 2u);
    EXPECT_EQ(QVValueGetRetainCount(text), 1u);

    // A failing handler leaves its error pending.
    probe.result = nullptr;
    reinterpret_cast<void (*)()>(function)();
    EXPECT_EQ(CaughtMessage(), "probe refused");
}

TEST_F(HandlerTest, ClosuresTakeAtMostSixteenInParameters) {
    Probe probe;
    probe.result = kQVNull;
    std::vector<QVHandlerTypeFieldInfo> fields(16, {kQVSInt32TypeInfo, kQVHandlerTypeFieldModeIn});
    Owned<QVTypeInfoRef> sixteen(Signature(fields, kQVNullTypeInfo));
    Owned<QVHandlerRef> handler(MakeHandler(sixteen, &probe));
    void* function = nullptr;
    ASSERT_TRUE(QVHandlerGetFunctionPtr(handler, function));
    using Sixteen =
        void (*)(int, int, int, int, int, int, int, int, int, int, int, int, int, int, int, int);
    reinterpret_cast<Sixteen>(function)(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
    EXPECT_FALSE(QVErrorIsPending());
    ASSERT_EQ(probe.arguments.size(), 16u);
    EXPECT_EQ(probe.arguments[15], "16");

    fields.push_back({kQVSInt32TypeInfo, kQVHandlerTypeFieldModeIn});
    Owned<QVTypeInfoRef> seventeen(Signature(fields, kQVNullTypeInfo));
    Owned<QVHandlerRef> too_many(MakeHandler(seventeen, &probe));
    ASSERT_TRUE(QVHandlerGetFunctionPtr(too_many, function));
    using Seventeen = void (*)(int, int, int, int, int, int, int, int, int, int, int, int, int, int,
                               int, int, int);
    reinterpret_cast<Seventeen>(function)(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16,
                                          17);
    EXPECT_EQ(PendingErrorType(), kQVUnimplementedErrorTypeInfo);
    EXPECT_EQ(CaughtMessage(), "closures only supported for handlers with at most 16 parameters");
    EXPECT_EQ(probe.calls, 1u);

    Owned<QVTypeInfoRef> out(Signature({{kQVSInt32TypeInfo, kQVHandlerTypeFieldModeIn},
                                        {kQVSInt32TypeInfo, kQVHandlerTypeFieldModeOut}},
                                       kQVNullTypeInfo));
    Owned<QVHandlerRef> with_out(MakeHandler(out, &probe));
    ASSERT_TRUE(QVHandlerGetFunctionPtr(with_out, function));
    int32_t slot = 0;
    reinterpret_cast<void (*)(int32_t, int32_t*)>(function)(5, &slot);
    EXPECT_EQ(CaughtMessage(), "closures only support in arguments");
    EXPECT_EQ(probe.calls, 1u);
}

TEST_F(HandlerTest, FunctionPointersNeedResolvableSignatures) {
    QVTypeInfoRef unbound = nullptr;
    ASSERT_TRUE(QVNamedTypeInfoCreate(MadeName("com.example.Later"), unbound));
    Owned<QVTypeInfoRef> later(unbound);
    Owned<QVTypeInfoRef> signature(
        Signature({{later, kQVHandlerTypeFieldModeIn}}, kQVNullTypeInfo));
    Probe probe;
    Owned<QVHandlerRef> handler(MakeHandler(signature, &probe));
    void* function = nullptr;
    EXPECT_FALSE(QVHandlerGetFunctionPtr(handler, function));
    EXPECT_EQ(PendingErrorType(), kQVUnboundTypeErrorTypeInfo);
    QVErrorReset();
    // Bound, it works; unbound again, a call reports the type that stops it.
    ASSERT_TRUE(QVNamedTypeInfoBind(later, kQVStringTypeInfo));
    ASSERT_TRUE(QVHandlerGetFunctionPtr(handler, function));
    ASSERT_TRUE(QVNamedTypeInfoUnbind(later));
    reinterpret_cast<void (*)(QVValueRef)>(function)(kQVNull);
    EXPECT_EQ(CaughtMessage(), "attempt to use unbound named type com.example.Later");
    EXPECT_EQ(probe.calls, 0u);
}

// ---- Aggregates by value ---------------------------------------------------------------------

struct RealAndFlag {
    double real;
    bool flag;
};

RealAndFlag MakeRealAndFlag(double real) {
    return {real * 2, real > 0};
}

bool SumFields(void* context, QVValueRef* arguments, uint32_t count, QVValueRef& r_result) {
    auto total = static_cast<double*>(context);
    for (uint32_t i = 0; i < count; ++i) {
        auto fields = static_cast<QVProperListRef>(arguments[i]);
        *total += QVNumberFetchAsReal(
            static_cast<QVNumberRef>(QVProperListFetchElementAtIndex(fields, 0)));
        if (QVProperListFetchElementAtIndex(fields, 1) == kQVTrue) *total += 1000;
    }
    r_result = QVValueRetain(kQVNull);
    return true;
}

TEST_F(HandlerTest, AggregatesPassByValueWithTheirCLayout) {
    Owned<QVStringRef> layout;
    ASSERT_TRUE(QVStringCreateWithCString("qa", layout.out()));
    Owned<QVTypeInfoRef> pair;
    ASSERT_TRUE(QVAggregateTypeInfo(layout, pair.out()));
    ASSERT_EQ(QVForeignTypeInfoGetDescriptor(pair)->size, sizeof(RealAndFlag));

    // A C function returns one into a foreign value's own contents.
    Owned<QVTypeInfoRef> maker(
        Signature({{kQVDoubleTypeInfo, kQVHandlerTypeFieldModeIn}}, pair.get()));
    ffi_cif* cif = nullptr;
    ASSERT_TRUE(QVHandlerTypeInfoGetLayoutType(maker, kQVForeignAbiDefault, cif));
    EXPECT_EQ(cif->rtype->size, sizeof(RealAndFlag));
    RealAndFlag zero = {};
    Owned<QVValueRef> value;
    ASSERT_TRUE(QVForeignValueCreate(pair, &zero, value.out()));
    double argument = 1.25;
    void* arguments[] = {&argument};
    ffi_call(cif, FFI_FN(MakeRealAndFlag), QVForeignValueGetContentsPtr(value), arguments);
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(pair);
    Owned<QVValueRef> fields;
    ASSERT_TRUE(
        descriptor->doimport(descriptor, QVForeignValueGetContentsPtr(value), false, fields.out()));
    EXPECT_EQ(Description(fields), "[2.500000, true]");

    // A closure takes them as lists.
    Owned<QVTypeInfoRef> taker(Signature(
        {{pair.get(), kQVHandlerTypeFieldModeIn}, {pair.get(), kQVHandlerTypeFieldModeIn}},
        kQVNullTypeInfo));
    const QVHandlerCallbacks callbacks = {sizeof(double), nullptr, SumFields, nullptr};
    double total = 0;
    Owned<QVHandlerRef> handler;
    ASSERT_TRUE(QVHandlerCreate(taker, &callbacks, &total, handler.out()));
    void* function = nullptr;
    ASSERT_TRUE(QVHandlerGetFunctionPtr(handler, function));
    reinterpret_cast<void (*)(RealAndFlag, RealAndFlag)>(function)({1.5, true}, {-4, false});
    EXPECT_FALSE(QVErrorIsPending());
    EXPECT_EQ(*static_cast<double*>(QVHandlerGetContext(handler)), 1.5 + 1000 - 4);
}

}  // namespace
