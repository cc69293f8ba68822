/*
 * Checks how type descriptions are made, shared, bound, compared and turned into call interfaces.
 * The helpers at the top wrap the create calls and hand back a reference, which the tests put in
 * an Owned holder; text helpers turn names, messages and descriptions into std::string for
 * comparison. Two kinds of state reach beyond a single call: the pending error, which a test
 * catches or resets before it expects another, and the binding of a named type, which everyone who
 * asks for that name sees. That is why many tests unbind a name at their end. The later tests
 * build on the earlier rules, going from identity and resolution to conformance, defaults and
 * libffi layouts.
 */
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/error.h"
#include "foundation/list.h"
#include "foundation/name.h"
#include "foundation/proper_list.h"
#include "foundation/set.h"
#include "foundation_fixture.h"

namespace {

using TypeInfoTest = FoundationTest;

// Converts one character at a time and gives an empty string for a missing one. The conversion is
// lossy, so a character with no native form can't be told apart exactly in a comparison; the texts
// expected here are plain ASCII.
std::string Text(QVStringRef string) {
    if (Missing(string)) return {};
    std::string text;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text.push_back(QVNativeCharFromUnicodeLossy(QVStringGetCharAtIndex(string, i)));
    return text;
}

// Also serves in failure messages, so a missing value gives empty text instead of a failure of its
// own. The description is a new reference, held by Owned until Text has copied its characters.
std::string Description(QVValueRef value) {
    if (Missing(value)) return {};
    Owned<QVStringRef> description;
    EXPECT_TRUE(QVValueCopyDescription(value, description.out()));
    return Text(description);
}

// The message of the pending error, which is caught and released.
std::string CaughtMessage() {
    // With no error pending the result is "(none)", so a test that expected a message fails on the
    // comparison and shows why. The text is copied out before the release, because the message is
    // reached through the error.
    QVErrorRef error;
    if (!QVErrorCatch(error)) return "(none)";
    std::string message = Text(QVErrorGetMessage(error));
    QVValueRelease(error);
    return message;
}

// Returns a reference that the caller must release, as the other helpers below do. Asking twice
// for one name gives the same type, along with whatever it is bound to at that moment.
QVTypeInfoRef Named(const char* name) {
    QVTypeInfoRef type = nullptr;
    Made(QVNamedTypeInfoCreate(MadeName(name), type));
    return type;
}

// The base may itself be optional, in which case the result is that same optional and not a second
// layer.
QVTypeInfoRef Optional(QVTypeInfoRef base) {
    QVTypeInfoRef type = nullptr;
    Made(QVOptionalTypeInfoCreate(base, type));
    return type;
}

// The target needn't be resolvable when the alias is made; an unbound target shows up as an error
// when the alias is resolved.
QVTypeInfoRef Alias(const char* name, QVTypeInfoRef target) {
    QVTypeInfoRef type = nullptr;
    Made(QVAliasTypeInfoCreate(MadeName(name), target, type));
    return type;
}

// The count is passed explicitly, so the list needs no end marker, and an empty list makes a
// handler without parameters.
QVTypeInfoRef Handler(std::initializer_list<QVHandlerTypeFieldInfo> fields, QVTypeInfoRef result) {
    QVTypeInfoRef type = nullptr;
    Made(QVHandlerTypeInfoCreate(fields.begin(), int32_t(fields.size()), result, type));
    return type;
}

// Unlike the helpers above, each call makes a distinct type, even for equal fields.
QVTypeInfoRef Record(std::initializer_list<QVRecordTypeFieldInfo> fields) {
    QVTypeInfoRef type = nullptr;
    Made(QVRecordTypeInfoCreate(fields.begin(), int32_t(fields.size()), type));
    return type;
}

// Serves as both the move and the copy callback: the bytes are the whole value, so a move has
// nothing to clear or release in the source. Returning true reports success.
bool CopyBytes(const QVForeignTypeDescriptor* descriptor, void* source, void* target) {
    std::memcpy(target, source, descriptor->size);
    return true;
}

// Starts from zeroes, so callbacks not set below stay null. Passing kQVNullTypeInfo as bridge or
// base means there is none. Both have the same C++ type and stand here in the reverse order of the
// assignments below, so a swapped pair would still compile.
QVForeignTypeDescriptor Descriptor(const QVForeignPrimitiveType* layout, uint32_t layout_size,
                                   QVTypeInfoRef bridge, QVTypeInfoRef base) {
    QVForeignTypeDescriptor descriptor = {};
    descriptor.size = 8;
    descriptor.basetype = base;
    descriptor.bridgetype = bridge;
    descriptor.layout = layout;
    descriptor.layout_size = layout_size;
    descriptor.move = CopyBytes;
    descriptor.copy = CopyBytes;
    descriptor.promotedtype = kQVNullTypeInfo;
    return descriptor;
}

// A layout of a single item, for which the foreign type uses the bare libffi double and not a
// structure.
const QVForeignPrimitiveType kDoubleLayout[] = {kQVForeignPrimitiveTypeDouble};

// ---- Built-in types and interning ---------------------------------------------------------

TEST_F(TypeInfoTest, BuiltinNamedTypes) {
    // One row ties together the four ways to reach a built-in type: the global variable, the
    // getter function, the interned name and the numeric kind.
    struct Case {
        QVTypeInfoRef variable;
        QVTypeInfoRef (*getter)(void);
        const char* name;
        // The code given to QVBuiltinTypeInfoCreate. The rows are not in the order of these codes:
        // string is 4 and stands before name, which is 3.
        uint8_t kind;
    };
    const Case cases[] = {
        {kQVNullTypeInfo, QVNullTypeInfo, "tessaly.lang.undefined", 0},
        {kQVBooleanTypeInfo, QVBooleanTypeInfo, "tessaly.lang.boolean", 1},
        {kQVNumberTypeInfo, QVNumberTypeInfo, "tessaly.lang.number", 2},
        {kQVStringTypeInfo, QVStringTypeInfo, "tessaly.lang.string", 4},
        {kQVNameTypeInfo, QVNameTypeInfo, "tessaly.lang.name", 3},
        {kQVDataTypeInfo, QVDataTypeInfo, "tessaly.lang.data", 5},
        {kQVArrayTypeInfo, QVArrayTypeInfo, "tessaly.lang.array", 6},
        {kQVListTypeInfo, QVListTypeInfo, "tessaly.lang.stringlist", 7},
        {kQVSetTypeInfo, QVSetTypeInfo, "tessaly.lang.set", 8},
        {kQVProperListTypeInfo, QVProperListTypeInfo, "tessaly.lang.list", 9},
        {kQVAnyTypeInfo, QVAnyTypeInfo, "tessaly.lang.any", 255},
    };
    for (const Case& c : cases) {
        // Fatal, because the checks below look inside the type.
        ASSERT_NE(c.variable, nullptr) << c.name;
        EXPECT_EQ(c.getter(), c.variable);
        ASSERT_TRUE(QVTypeInfoIsNamed(c.variable));
        EXPECT_EQ(Text(QVNameGetString(QVNamedTypeInfoGetName(c.variable))), c.name);
        // Names are interned, so comparing the pointers is enough to compare the names.
        EXPECT_EQ(QVNamedTypeInfoGetName(c.variable), QVNAME(c.name));
        Owned<QVTypeInfoRef> builtin;
        ASSERT_TRUE(QVBuiltinTypeInfoCreate(c.kind, builtin.out()));
        // The public variable is a named type bound to the built-in one. Creating the built-in
        // type again by its kind must give the very object that is bound, or conformance tests by
        // pointer would fail.
        EXPECT_EQ(QVNamedTypeInfoGetBoundTypeInfo(c.variable), builtin.get()) << c.name;
        EXPECT_EQ(QVTypeInfoSkipNamed(c.variable), builtin.get());
        EXPECT_EQ(Description(c.variable), std::string("<type: ") + c.name + ">");
        Owned<QVTypeInfoRef> again(Named(c.name));
        // Looking the name up must find the existing type although it is already bound, and not
        // make an unbound one beside it.
        EXPECT_EQ(again.get(), c.variable);
    }
    // A type description is itself a value, and the type reported for it is the null type.
    EXPECT_EQ(QVValueGetTypeInfo(kQVStringTypeInfo), kQVNullTypeInfo);
}

// A name or text that could not be made (none) fails the type as out of memory, never as a
// type with no name.
TEST_F(TypeInfoTest, MissingNamesFailAsOutOfMemory) {
    // A good name and a good text are handed to each case, which replaces one of the arguments
    // with null, so a failure can be traced to that argument.
    QVNameRef name = QVNAME("com.example.Missing");
    QVStringRef text = QVSTR("a message");
    const struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        bool (*make)(QVNameRef, QVStringRef, QVTypeInfoRef&);
    } cases[] = {
        {"named", [](QVNameRef, QVStringRef,
                     QVTypeInfoRef& r) { return QVNamedTypeInfoCreate(nullptr, r); }},
        {"alias",
         [](QVNameRef, QVStringRef, QVTypeInfoRef& r) {
             return QVAliasTypeInfoCreate(nullptr, kQVStringTypeInfo, r);
         }},
        {"error domain", [](QVNameRef, QVStringRef m,
                            QVTypeInfoRef& r) { return QVErrorTypeInfoCreate(nullptr, m, r); }},
        {"error message", [](QVNameRef n, QVStringRef,
                             QVTypeInfoRef& r) { return QVErrorTypeInfoCreate(n, nullptr, r); }},
        {"named error",
         [](QVNameRef n, QVStringRef m, QVTypeInfoRef& r) {
             return QVNamedErrorTypeInfoCreate(nullptr, n, m, r);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVTypeInfoRef type = nullptr;
        EXPECT_FALSE(c.make(name, text, type));
        // A failed creation must leave the output alone, so a caller that started from null has
        // nothing to release.
        EXPECT_EQ(type, nullptr);
        ASSERT_TRUE(QVErrorIsPending());
        // Peeking leaves the error pending, and so the reset below is needed before the next case.
        EXPECT_EQ(QVValueGetTypeInfo(QVErrorPeek()), kQVOutOfMemoryErrorTypeInfo);
        QVErrorReset();
    }
}

TEST_F(TypeInfoTest, NamedTypesAreInternedByName) {
    // Both are taken while the name is unbound; the lookup after the bind then shows that binding
    // changes the shared object instead of replacing it.
    Owned<QVTypeInfoRef> first(Named("com.example.Point")), second(Named("com.example.Point"));
    EXPECT_EQ(first.get(), second.get());
    ASSERT_TRUE(QVNamedTypeInfoBind(first, kQVNumberTypeInfo));
    Owned<QVTypeInfoRef> bound(Named("com.example.Point"));
    EXPECT_EQ(bound.get(), first.get());
    EXPECT_TRUE(QVNamedTypeInfoIsBound(bound));
    // Names compare caselessly, so a name in other case is the same type.
    Owned<QVTypeInfoRef> shouted(Named("COM.EXAMPLE.POINT"));
    EXPECT_EQ(shouted.get(), first.get());
    // Equal values need equal hashes, so the hash has to ignore case just as the comparison does.
    EXPECT_EQ(QVValueHash(shouted), QVValueHash(first));
    // The empty name always makes a new one.
    Owned<QVTypeInfoRef> anonymous, other;
    // Since the empty name isn't looked up, such types can be bound independently of one another.
    ASSERT_TRUE(QVNamedTypeInfoCreate(kQVEmptyName, anonymous.out()));
    ASSERT_TRUE(QVNamedTypeInfoCreate(kQVEmptyName, other.out()));
    EXPECT_NE(anonymous.get(), other.get());
    EXPECT_FALSE(QVValueIsEqualTo(anonymous, other));
}

TEST_F(TypeInfoTest, BindingUnbindingAndResolving) {
    Owned<QVTypeInfoRef> named(Named("com.example.Bound"));
    QVTypeInfoRef bound = nullptr;
    // Resolving an unbound type fails with an error, while the plain getter further down answers
    // null for the same state.
    EXPECT_FALSE(QVNamedTypeInfoResolve(named, bound));
    EXPECT_EQ(CaughtMessage(), "Can't resolve typeinfo: not bound");
    EXPECT_FALSE(QVNamedTypeInfoUnbind(named));
    EXPECT_EQ(CaughtMessage(), "Can't unbind typeinfo: not bound");
    EXPECT_EQ(QVNamedTypeInfoGetBoundTypeInfo(named), nullptr);

    ASSERT_TRUE(QVNamedTypeInfoBind(named, kQVStringTypeInfo));
    // A bound name refuses a second binding and keeps its first: the resolve below still gives the
    // string type. The message puts the rejected type first and the named type last.
    EXPECT_FALSE(QVNamedTypeInfoBind(named, kQVNumberTypeInfo));
    EXPECT_EQ(CaughtMessage(),
              "Can't bind typeinfo tessaly.lang.number: already bound to com.example.Bound");
    ASSERT_TRUE(QVNamedTypeInfoResolve(named, bound));
    EXPECT_EQ(bound, kQVStringTypeInfo);

    ASSERT_TRUE(QVNamedTypeInfoUnbind(named));
    EXPECT_FALSE(QVNamedTypeInfoIsBound(named));
    // Once unbound, the name takes a different type, and SkipNamed follows the new binding at
    // once.
    ASSERT_TRUE(QVNamedTypeInfoBind(named, kQVNumberTypeInfo));
    EXPECT_EQ(QVTypeInfoSkipNamed(named), kQVNumberTypeInfo);
    ASSERT_TRUE(QVNamedTypeInfoUnbind(named));
}

TEST_F(TypeInfoTest, ResolutionFollowsAliasesToTheNamedType) {
    // The chain has four links: optional, then the alias Text, then the named string type, then
    // the built-in type bound to it. Resolving walks all of them, notes the optional in the flags,
    // and reports the named type passed on the way and the built-in type at the end.
    Owned<QVTypeInfoRef> alias(Alias("Text", kQVStringTypeInfo));
    Owned<QVTypeInfoRef> optional(Optional(alias));
    QVResolvedTypeInfo resolved;
    ASSERT_TRUE(QVTypeInfoResolve(optional, resolved));
    EXPECT_EQ(resolved.flags, kQVResolvedTypeInfoFlagOptional);
    EXPECT_EQ(resolved.named_type, kQVStringTypeInfo);
    EXPECT_EQ(resolved.type, QVTypeInfoSkipNamed(kQVStringTypeInfo));

    Owned<QVTypeInfoRef> record(Record({}));
    // The same result structure is used again on purpose: the optional flag and the named type
    // left by the first call must be overwritten when neither applies.
    ASSERT_TRUE(QVTypeInfoResolve(record, resolved));
    EXPECT_EQ(resolved.flags, 0);
    EXPECT_EQ(resolved.named_type, nullptr);
    EXPECT_EQ(resolved.type, record.get());

    Owned<QVTypeInfoRef> unbound(Named("com.example.Unbound"));
    // Making an alias to an unbound type works; the error comes from resolving, through the alias,
    // the name that has no binding.
    Owned<QVTypeInfoRef> to_unbound(Alias("Later", unbound));
    EXPECT_FALSE(QVTypeInfoResolve(to_unbound, resolved));
    EXPECT_EQ(CaughtMessage(), "Can't resolve typeinfo: not bound");
}

TEST_F(TypeInfoTest, OptionalsAliasesAndErrorTypesAreInterned) {
    Owned<QVTypeInfoRef> optional(Optional(kQVNumberTypeInfo));
    // An optional of an optional collapses, so three requests give one object and callers can
    // compare optionals by pointer.
    Owned<QVTypeInfoRef> again(Optional(kQVNumberTypeInfo)), of_optional(Optional(optional));
    EXPECT_EQ(optional.get(), again.get());
    EXPECT_EQ(optional.get(), of_optional.get());
    EXPECT_TRUE(QVTypeInfoIsOptional(optional));
    EXPECT_EQ(QVOptionalTypeInfoGetBaseTypeInfo(optional), kQVNumberTypeInfo);

    Owned<QVTypeInfoRef> alias(Alias("Count", kQVNumberTypeInfo));
    // An alias is identified by its name, compared without regard to case, together with its
    // target. COUNT to number is therefore the same alias as Count to number, but Count to string
    // is another one.
    Owned<QVTypeInfoRef> alias_again(Alias("COUNT", kQVNumberTypeInfo));
    Owned<QVTypeInfoRef> other_target(Alias("Count", kQVStringTypeInfo));
    EXPECT_EQ(alias.get(), alias_again.get());
    EXPECT_NE(alias.get(), other_target.get());
    EXPECT_EQ(QVAliasTypeInfoGetTarget(alias), kQVNumberTypeInfo);
    EXPECT_EQ(QVAliasTypeInfoGetName(alias), MadeName("Count"));

    QVStringRef message = MadeString("bad %{thing}");
    Owned<QVTypeInfoRef> error, error_again, other_domain;
    ASSERT_TRUE(QVErrorTypeInfoCreate(MadeName("runtime"), message, error.out()));
    ASSERT_TRUE(QVErrorTypeInfoCreate(MadeName("runtime"), message, error_again.out()));
    // The domain is part of an error type's identity: the same message under io is not the type
    // made under runtime.
    ASSERT_TRUE(QVErrorTypeInfoCreate(MadeName("io"), message, other_domain.out()));
    EXPECT_EQ(error.get(), error_again.get());
    EXPECT_NE(error.get(), other_domain.get());
    EXPECT_TRUE(QVTypeInfoIsError(error));
    EXPECT_EQ(QVErrorTypeInfoGetMessage(error), message);
    EXPECT_EQ(QVErrorTypeInfoGetDomain(error), MadeName("runtime"));

    Owned<QVTypeInfoRef> named_error;
    ASSERT_TRUE(QVNamedErrorTypeInfoCreate(MadeName("com.example.BadThing"), MadeName("runtime"),
                                           message, named_error.out()));
    EXPECT_EQ(QVErrorTypeInfoGetMessage(named_error), message);
    QVTypeInfoRef twice = nullptr;
    // The name keeps its binding from the first call, so a repeat fails even with the same domain
    // and message. The output stays null, and the message describes the error type by its domain,
    // runtime.
    EXPECT_FALSE(QVNamedErrorTypeInfoCreate(MadeName("com.example.BadThing"), MadeName("runtime"),
                                            message, twice));
    EXPECT_EQ(twice, nullptr);
    EXPECT_EQ(CaughtMessage(),
              "Can't bind typeinfo runtime: already bound to com.example.BadThing");
}

TEST_F(TypeInfoTest, RecordsAreDistinct) {
    QVNameRef x = MadeName("x"), y = MadeName("y");
    Owned<QVTypeInfoRef> first(Record({{x, kQVNumberTypeInfo}, {y, kQVStringTypeInfo}}));
    Owned<QVTypeInfoRef> second(Record({{x, kQVNumberTypeInfo}, {y, kQVStringTypeInfo}}));
    // Records are compared by identity and not by structure: the same names and types in the same
    // order still make two types, and neither conforms to the other.
    EXPECT_NE(first.get(), second.get());
    EXPECT_FALSE(QVValueIsEqualTo(first, second));
    EXPECT_FALSE(QVTypeInfoConforms(first, second));
    EXPECT_TRUE(QVTypeInfoConforms(first, first));
    EXPECT_EQ(QVRecordTypeInfoFieldCount(first), 2u);
    EXPECT_EQ(QVRecordTypeInfoGetFieldName(first, 1), y);
    EXPECT_EQ(QVRecordTypeInfoGetFieldType(first, 0), kQVNumberTypeInfo);

    // Reached through the same named type, they conform.
    Owned<QVTypeInfoRef> named(Named("com.example.Pair"));
    // Binding gives the record a name by which it can be shared. The alias and the name both lead
    // to this one object, which is why they conform where two equal records did not.
    ASSERT_TRUE(QVNamedTypeInfoBind(named, first));
    Owned<QVTypeInfoRef> alias(Alias("PairAlias", named));
    EXPECT_TRUE(QVTypeInfoConforms(alias, named));
    // Called on the named type directly: the accessor follows the binding to the record, so the
    // caller need not resolve it first.
    EXPECT_EQ(QVRecordTypeInfoGetFieldCount(named), 2u);
    EXPECT_EQ(QVRecordTypeInfoGetFieldName(named, 0), x);
    ASSERT_TRUE(QVNamedTypeInfoUnbind(named));

    // A negative count ends at the first field without a name.
    const QVRecordTypeFieldInfo terminated[] = {{x, kQVNumberTypeInfo}, {nullptr, nullptr}};
    Owned<QVTypeInfoRef> counted;
    // The second entry has a null name and ends the scan, so the count comes to 1.
    ASSERT_TRUE(QVRecordTypeInfoCreate(terminated, -1, counted.out()));
    EXPECT_EQ(QVRecordTypeInfoFieldCount(counted), 1u);
}

TEST_F(TypeInfoTest, HandlerSignatures) {
    using Mode = QVHandlerTypeFieldMode;
    // Handlers, unlike records, are interned by structure: the same parameters, modes and return
    // type give the same object.
    Owned<QVTypeInfoRef> plain(Handler({{kQVNumberTypeInfo, kQVHandlerTypeFieldModeIn},
                                        {kQVStringTypeInfo, kQVHandlerTypeFieldModeOut}},
                                       kQVNullTypeInfo));
    Owned<QVTypeInfoRef> same(Handler({{kQVNumberTypeInfo, kQVHandlerTypeFieldModeIn},
                                       {kQVStringTypeInfo, kQVHandlerTypeFieldModeOut}},
                                      kQVNullTypeInfo));
    EXPECT_EQ(plain.get(), same.get());
    EXPECT_EQ(QVHandlerTypeInfoGetParameterCount(plain), 2u);
    EXPECT_EQ(QVHandlerTypeInfoGetParameterMode(plain, 1), Mode(kQVHandlerTypeFieldModeOut));
    EXPECT_EQ(QVHandlerTypeInfoGetParameterType(plain, 0), kQVNumberTypeInfo);
    EXPECT_EQ(QVHandlerTypeInfoGetReturnType(plain), kQVNullTypeInfo);
    EXPECT_FALSE(QVHandlerTypeInfoIsForeign(plain));
    EXPECT_FALSE(QVHandlerTypeInfoIsVariadic(plain));

    // One table serves two calls. With a count of 2 the first two entries are read, which match
    // the plain signature; with a count of -1 the scan goes on through the variadic marker and
    // stops at the entry with the null type.
    const QVHandlerTypeFieldInfo fields[] = {{kQVNumberTypeInfo, kQVHandlerTypeFieldModeIn},
                                             {kQVStringTypeInfo, kQVHandlerTypeFieldModeOut},
                                             {kQVAnyTypeInfo, kQVHandlerTypeFieldModeVariadic},
                                             {nullptr, kQVHandlerTypeFieldModeIn}};
    Owned<QVTypeInfoRef> foreign;
    // The parameters and return type equal those of the plain handler, so the foreign flag alone
    // must keep the two from being interned as one.
    ASSERT_TRUE(QVForeignHandlerTypeInfoCreate(fields, 2, kQVNullTypeInfo, foreign.out()));
    EXPECT_NE(foreign.get(), plain.get());
    EXPECT_TRUE(QVHandlerTypeInfoIsForeign(foreign));

    // A trailing variadic marker makes a variadic signature with one parameter fewer, which is
    // not the fixed signature of the same parameters.
    Owned<QVTypeInfoRef> variadic;
    ASSERT_TRUE(QVHandlerTypeInfoCreate(fields, -1, kQVNullTypeInfo, variadic.out()));
    EXPECT_TRUE(QVHandlerTypeInfoIsVariadic(variadic));
    // Three entries were read, but the marker is not a parameter: number and string remain, giving
    // 2, the same count as the fixed signature. Code that tells signatures apart has to look at
    // the variadic flag too.
    EXPECT_EQ(QVHandlerTypeInfoGetParameterCount(variadic), 2u);
    EXPECT_NE(variadic.get(), plain.get());
    EXPECT_FALSE(QVHandlerTypeInfoIsVariadic(plain));

    // Accessors follow a named binding.
    Owned<QVTypeInfoRef> named(Named("com.example.Callback"));
    ASSERT_TRUE(QVNamedTypeInfoBind(named, variadic));
    EXPECT_TRUE(QVHandlerTypeInfoIsVariadic(named));
    EXPECT_EQ(QVHandlerTypeInfoGetParameterCount(named), 2u);
    ASSERT_TRUE(QVNamedTypeInfoUnbind(named));

    // A field table that must be refused, with the number of entries to read from it.
    struct Bad {
        const QVHandlerTypeFieldInfo* fields;
        int32_t count;
    };
    // These break the two halves of the rule: here the marker is at index 0 with no parameter
    // before it, and in the next table it is at index 1 of 3 with a parameter after it.
    const QVHandlerTypeFieldInfo only[] = {{kQVAnyTypeInfo, kQVHandlerTypeFieldModeVariadic}};
    const QVHandlerTypeFieldInfo middle[] = {{kQVAnyTypeInfo, kQVHandlerTypeFieldModeIn},
                                             {kQVAnyTypeInfo, kQVHandlerTypeFieldModeVariadic},
                                             {kQVAnyTypeInfo, kQVHandlerTypeFieldModeIn}};
    for (const Bad& bad : {Bad{only, 1}, Bad{middle, 3}}) {
        QVTypeInfoRef type = nullptr;
        EXPECT_FALSE(QVHandlerTypeInfoCreate(bad.fields, bad.count, kQVNullTypeInfo, type));
        EXPECT_EQ(type, nullptr);
        EXPECT_EQ(CaughtMessage(), "Variadic parameter cannot be first, and must be last");
    }
}

// ---- Conformance --------------------------------------------------------------------------

TEST_F(TypeInfoTest, ConformanceOfPlainTypes) {
    Owned<QVTypeInfoRef> optional_any(Optional(kQVAnyTypeInfo));
    Owned<QVTypeInfoRef> optional_string(Optional(kQVStringTypeInfo));
    Owned<QVTypeInfoRef> text(Alias("Text", kQVStringTypeInfo));
    struct Case {
        QVTypeInfoRef source;
        QVTypeInfoRef target;
        bool conforms;
    };
    // Null fits an optional or itself, but not any. An optional source is judged by its base, so
    // an optional string fits string. The last row shows that the named string type and the
    // built-in type it is bound to are not interchangeable, although one leads to the other.
    const Case cases[] = {
        {kQVNullTypeInfo, optional_any, true},
        {kQVNullTypeInfo, kQVAnyTypeInfo, false},
        {kQVNullTypeInfo, optional_string, true},
        {kQVNullTypeInfo, kQVStringTypeInfo, false},
        {kQVNullTypeInfo, kQVNullTypeInfo, true},
        {kQVStringTypeInfo, kQVAnyTypeInfo, true},
        {kQVNumberTypeInfo, optional_any, true},
        {kQVStringTypeInfo, optional_string, true},
        {optional_string, kQVStringTypeInfo, true},
        {text, kQVStringTypeInfo, true},
        {kQVStringTypeInfo, text, true},
        {kQVNumberTypeInfo, kQVStringTypeInfo, false},
        {kQVAnyTypeInfo, kQVStringTypeInfo, false},
        {kQVStringTypeInfo, QVTypeInfoSkipNamed(kQVStringTypeInfo), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVTypeInfoConforms(c.source, c.target), c.conforms)
            << Description(c.source) << " to " << Description(c.target);
        // A plain no is an ordinary answer and must not leave an error behind; a pending error is
        // kept for types that can't be resolved.
        EXPECT_FALSE(QVErrorIsPending());
    }
}

TEST_F(TypeInfoTest, AnUnresolvableTypeConformsToNothing) {
    Owned<QVTypeInfoRef> unbound(Named("com.example.Nowhere"));
    // Even any does not accept a type that can't be resolved. The result is the same false as for
    // a mismatch, so a caller has to look at the pending error to tell the two apart.
    EXPECT_FALSE(QVTypeInfoConforms(unbound, kQVAnyTypeInfo));
    EXPECT_EQ(CaughtMessage(), "Can't resolve typeinfo: not bound");
    EXPECT_FALSE(QVTypeInfoConforms(kQVStringTypeInfo, unbound));
    EXPECT_TRUE(QVErrorIsPending());
}

TEST_F(TypeInfoTest, HandlerConformance) {
    auto in = kQVHandlerTypeFieldModeIn;
    auto out = kQVHandlerTypeFieldModeOut;
    auto inout = kQVHandlerTypeFieldModeInOut;
    Owned<QVTypeInfoRef> takes_string(Handler({{kQVStringTypeInfo, in}}, kQVStringTypeInfo));
    Owned<QVTypeInfoRef> takes_any(Handler({{kQVAnyTypeInfo, in}}, kQVStringTypeInfo));
    Owned<QVTypeInfoRef> returns_any(Handler({{kQVStringTypeInfo, in}}, kQVAnyTypeInfo));
    Owned<QVTypeInfoRef> gives_string(Handler({{kQVStringTypeInfo, out}}, kQVNullTypeInfo));
    Owned<QVTypeInfoRef> gives_any(Handler({{kQVAnyTypeInfo, out}}, kQVNullTypeInfo));
    Owned<QVTypeInfoRef> edits_string(Handler({{kQVStringTypeInfo, inout}}, kQVNullTypeInfo));
    Owned<QVTypeInfoRef> edits_any(Handler({{kQVAnyTypeInfo, inout}}, kQVNullTypeInfo));
    // Has the return type and first parameter of takes_string, so a comparison between them
    // differs in the parameter count alone.
    Owned<QVTypeInfoRef> two(
        Handler({{kQVStringTypeInfo, in}, {kQVStringTypeInfo, in}}, kQVStringTypeInfo));
    struct Case {
        QVTypeInfoRef source;
        QVTypeInfoRef target;
        bool conforms;
    };
    // Worked through for in: string conforms to any, so takes_string conforms to takes_any, while
    // the reverse would need any to conform to string. For out the check is turned round, so
    // gives_any conforms to gives_string. For inout both checks must pass, which string and any
    // can't do together.
    const Case cases[] = {
        {takes_string, takes_any, true},  // in: the source's type must fit the target's
        {takes_any, takes_string, false},
        {takes_string, returns_any, true},  // the return type must fit
        {returns_any, takes_string, false},
        {gives_string, gives_any, false},  // out: the target's type must fit the source's
        {gives_any, gives_string, true},
        {edits_string, edits_any, false},  // inout: both ways
        {edits_any, edits_string, false},
        {edits_string, edits_string, true},
        {takes_string, gives_string, false},  // modes differ
        {takes_string, two, false},           // counts differ
        {takes_string, kQVStringTypeInfo, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVTypeInfoConforms(c.source, c.target), c.conforms)
            << Description(c.source) << " to " << Description(c.target);
}

TEST_F(TypeInfoTest, ForeignConformanceThroughBridgesAndBases) {
    // Two foreign types are made from this one descriptor. They are separate types with no base in
    // common, and what links them is the number type they both bridge to.
    QVForeignTypeDescriptor number_like =
        Descriptor(kDoubleLayout, 1, kQVNumberTypeInfo, kQVNullTypeInfo);
    Owned<QVTypeInfoRef> real, other_real;
    ASSERT_TRUE(
        QVNamedForeignTypeInfoCreate(MadeName("com.example.real"), &number_like, real.out()));
    ASSERT_TRUE(QVNamedForeignTypeInfoCreate(MadeName("com.example.otherreal"), &number_like,
                                             other_real.out()));
    // Has a base but no bridge of its own. A bridge is not inherited: narrow conforms to real
    // through its base, yet not to number, although real does.
    QVForeignTypeDescriptor refined = Descriptor(kDoubleLayout, 1, kQVNullTypeInfo, real);
    Owned<QVTypeInfoRef> narrow;
    ASSERT_TRUE(
        QVNamedForeignTypeInfoCreate(MadeName("com.example.narrow"), &refined, narrow.out()));
    // With neither bridge nor base, such a type fits any but has no link to the number type in
    // either direction.
    QVForeignTypeDescriptor opaque = Descriptor(kDoubleLayout, 1, kQVNullTypeInfo, kQVNullTypeInfo);
    Owned<QVTypeInfoRef> handle;
    ASSERT_TRUE(
        QVNamedForeignTypeInfoCreate(MadeName("com.example.handle"), &opaque, handle.out()));
    struct Case {
        QVTypeInfoRef source;
        QVTypeInfoRef target;
        bool conforms;
    };
    const Case cases[] = {
        {real, kQVNumberTypeInfo, true},  // a foreign value stands for its bridge type
        {kQVNumberTypeInfo, real, true},  // and the bridge type for it
        {real, other_real, true},         // the same bridge type
        {narrow, real, true},             // along the base chain
        {real, narrow, false},
        {narrow, kQVNumberTypeInfo, false},
        {handle, kQVNumberTypeInfo, false},
        {kQVNumberTypeInfo, handle, false},
        {handle, kQVAnyTypeInfo, true},
        {kQVStringTypeInfo, real, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVTypeInfoConforms(c.source, c.target), c.conforms)
            << Description(c.source) << " to " << Description(c.target);
}

TEST_F(TypeInfoTest, CustomConformanceAlongTheBaseChain) {
    // No values of these types are made here, so empty callbacks are enough; the test is about the
    // base chain.
    static const QVValueCustomCallbacks callbacks = {};
    Owned<QVTypeInfoRef> shape, circle, unrelated;
    ASSERT_TRUE(QVNamedCustomTypeInfoCreate(MadeName("com.example.Shape"), kQVNullTypeInfo,
                                            &callbacks, shape.out()));
    // The base is given as the named Shape type, and the base getter at the end gives back that
    // same named object rather than the custom type bound to it.
    ASSERT_TRUE(QVNamedCustomTypeInfoCreate(MadeName("com.example.Circle"), shape, &callbacks,
                                            circle.out()));
    ASSERT_TRUE(QVNamedCustomTypeInfoCreate(MadeName("com.example.Other"), kQVNullTypeInfo,
                                            &callbacks, unrelated.out()));
    EXPECT_TRUE(QVTypeInfoConforms(circle, shape));
    // Conformance runs from the derived type to its base and not back.
    EXPECT_FALSE(QVTypeInfoConforms(shape, circle));
    EXPECT_FALSE(QVTypeInfoConforms(circle, unrelated));
    EXPECT_TRUE(QVTypeInfoIsCustom(QVTypeInfoSkipNamed(circle)));
    EXPECT_EQ(QVCustomTypeInfoGetBaseTypeInfo(circle), shape.get());
}

TEST_F(TypeInfoTest, CustomTypesCopyTheirCallbacks) {
    QVValueCustomCallbacks callbacks = {};
    callbacks.flags = kQVCustomValueFlagUnique;
    Owned<QVTypeInfoRef> first, second;
    ASSERT_TRUE(QVCustomTypeInfoCreate(kQVNullTypeInfo, &callbacks, first.out()));
    // Changing the caller's structure between the two calls shows whether the first type kept a
    // pointer to it: its flags must still read as unique after this line.
    callbacks.flags = 0;
    ASSERT_TRUE(QVCustomTypeInfoCreate(kQVNullTypeInfo, &callbacks, second.out()));
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(QVCustomTypeInfoGetCallbacks(first)->flags, uintptr_t(kQVCustomValueFlagUnique));
    EXPECT_EQ(QVCustomTypeInfoGetCallbacks(second)->flags, 0u);
}

// Descriptions of small records (records of fields) and large ones (custom and foreign types)
// made by the thousand, some released and made again among the others: each keeps what it was
// made with, and none overlaps another.
TEST_F(TypeInfoTest, DescriptionsOfEverySizeKeepTheirContentsThroughChurn) {
    constexpr uint32_t kCount = 3000;
    QVNameRef x = MadeName("x");
    // All slots start as null, so the release at scope exit can tell a slot that was never filled
    // from one that holds a type.
    std::vector<QVTypeInfoRef> records(kCount, nullptr), customs(kCount, nullptr),
        foreigns(kCount, nullptr);
    // A failed ASSERT in the test body returns early, so the references are released on scope exit
    // and not at the end of the test.
    QVScopeExit release([&] {
        for (auto* list : {&records, &customs, &foreigns})
            for (QVTypeInfoRef type : *list)
                QVValueRelease(type);
    });
    // Field types, custom flags and bases, foreign sizes and promoted types tell the
    // descriptions apart, at both ends of each record.
    const QVTypeInfoRef kFieldTypes[] = {kQVNumberTypeInfo, kQVStringTypeInfo, kQVDataTypeInfo};
    // Everything checked later can be worked out from i. For i = 4 the field type is entry 1
    // (string), the custom base entry 2 (data), the promoted type entry 0 (number), the flags are
    // 4 and the size is 12. The fields, callbacks and descriptor are locals, so the types must
    // hold their own copies once this returns.
    auto make = [&](uint32_t i) {
        const QVRecordTypeFieldInfo fields[] = {{x, kFieldTypes[i % 3]}};
        QVValueCustomCallbacks callbacks = {};
        callbacks.flags = i;
        QVForeignTypeDescriptor descriptor =
            Descriptor(kDoubleLayout, 1, kQVNullTypeInfo, kQVNullTypeInfo);
        descriptor.size = 8 + i;
        descriptor.promotedtype = kFieldTypes[(i + 2) % 3];
        // Writes straight into the slots, so whatever they held must have been released first. The
        // first failure skips the remaining calls.
        return QVRecordTypeInfoCreate(fields, 1, records[i]) &&
               QVCustomTypeInfoCreate(kFieldTypes[(i + 1) % 3], &callbacks, customs[i]) &&
               QVForeignTypeInfoCreate(&descriptor, foreigns[i]);
    };
    // Compares each slot with the values derived from its index, so a description overwritten by a
    // neighbour shows up as a mismatch. A failed ASSERT here leaves the lambda, not the test.
    auto check = [&] {
        for (uint32_t i = 0; i < kCount; ++i) {
            ASSERT_EQ(QVRecordTypeInfoFieldCount(records[i]), 1u);
            ASSERT_EQ(QVRecordTypeInfoGetFieldName(records[i], 0), x);
            ASSERT_EQ(QVRecordTypeInfoGetFieldType(records[i], 0), kFieldTypes[i % 3]);
            ASSERT_EQ(QVCustomTypeInfoGetCallbacks(customs[i])->flags, uintptr_t(i));
            ASSERT_EQ(QVCustomTypeInfoGetBaseTypeInfo(customs[i]), kFieldTypes[(i + 1) % 3]);
            const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(foreigns[i]);
            ASSERT_EQ(descriptor->size, size_t(8 + i));
            ASSERT_EQ(descriptor->layout_size, 1u);
            ASSERT_EQ(descriptor->layout[0], kQVForeignPrimitiveTypeDouble);
            ASSERT_EQ(descriptor->promotedtype, kFieldTypes[(i + 2) % 3]);
            // Records aren't interned, so the slot holds the one reference; another count would
            // point to a damaged header or to shared storage.
            ASSERT_EQ(QVValueGetRetainCount(records[i]), 1u);
        }
    };
    for (uint32_t i = 0; i < kCount; ++i)
        ASSERT_TRUE(make(i));
    check();
    // The first pass takes slots 2, 5, 8 and so on up to 2999, which is 1000 of them; the second
    // takes 1, 3, 5 and so on, which is 1500. Some, such as slot 5, are made three times in all.
    for (uint32_t step : {3u, 2u}) {
        for (uint32_t i = step - 1; i < kCount; i += step) {
            for (auto* list : {&records, &customs, &foreigns}) {
                // The slot is cleared right after the release, so that if a remake fails the scope
                // exit doesn't release the old type a second time.
                QVValueRelease((*list)[i]);
                (*list)[i] = nullptr;
            }
        }
        // Remaking starts after the whole pass of releases, so there are gaps among the surviving
        // types which the new ones may fill.
        for (uint32_t i = step - 1; i < kCount; i += step)
            ASSERT_TRUE(make(i));
        // Covers the survivors as well as the new types, since either could have been overwritten.
        check();
    }
}

// ---- Defaults and descriptions ------------------------------------------------------------

TEST_F(TypeInfoTest, Defaults) {
    // The alias leads through this name to the string type, so its default has to be found across
    // two steps.
    Owned<QVTypeInfoRef> named_string(Named("com.example.Label"));
    ASSERT_TRUE(QVNamedTypeInfoBind(named_string, kQVStringTypeInfo));
    Owned<QVTypeInfoRef> alias(Alias("LabelAlias", named_string));
    Owned<QVTypeInfoRef> optional(Optional(kQVNumberTypeInfo));
    Owned<QVTypeInfoRef> unbound(Named("com.example.Unset"));
    Owned<QVTypeInfoRef> record(Record({}));
    Owned<QVTypeInfoRef> handler(Handler({}, kQVNullTypeInfo));
    // An expected nullptr means that the type has no default, which is different from kQVNull, a
    // real value and the default of the null type and of optionals.
    struct Case {
        QVTypeInfoRef type;
        QVValueRef expected;
    };
    // The optional number gives null and not zero, so being optional outweighs the base type.
    // Records, handlers, error types and unbound names have no default, nor does any, although it
    // accepts values of many types.
    const Case cases[] = {
        {alias, kQVEmptyString},
        {kQVAnyTypeInfo, nullptr},
        {kQVNullTypeInfo, kQVNull},
        {optional, kQVNull},
        {kQVBooleanTypeInfo, kQVFalse},
        {kQVNumberTypeInfo, kQVZero},
        {kQVNameTypeInfo, kQVEmptyName},
        {kQVStringTypeInfo, kQVEmptyString},
        {kQVArrayTypeInfo, kQVEmptyArray},
        {kQVListTypeInfo, kQVEmptyList},
        {kQVDataTypeInfo, kQVEmptyData},
        {kQVSetTypeInfo, kQVEmptySet},
        {kQVProperListTypeInfo, kQVEmptyProperList},
        {unbound, nullptr},
        {record, nullptr},
        {handler, nullptr},
        {kQVGenericErrorTypeInfo, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QVTypeInfoGetDefault(c.type), c.expected) << Description(c.type);
    ASSERT_TRUE(QVNamedTypeInfoUnbind(named_string));
}

TEST_F(TypeInfoTest, DescriptionsOfUnnamedTypes) {
    Owned<QVTypeInfoRef> optional(Optional(kQVStringTypeInfo));
    Owned<QVTypeInfoRef> record(Record({}));
    // The longer text has 26 fixed characters besides the address, so a 64-bit pointer printed in
    // hexadecimal fits with room to spare.
    char expected[64];
    // The address is that of the optional itself. Its base is a named type, but that name does not
    // appear in the text.
    std::snprintf(expected, sizeof expected, "<type: optional unnamed[%p]>",
                  static_cast<void*>(optional.get()));
    EXPECT_EQ(Description(optional), expected);
    std::snprintf(expected, sizeof expected, "<type: unnamed[%p]>",
                  static_cast<void*>(record.get()));
    EXPECT_EQ(Description(record), expected);
}

// ---- Foreign types and call interfaces ----------------------------------------------------

TEST_F(TypeInfoTest, ForeignLayoutTypes) {
    // Shared by the three descriptors below: one takes just the double in the middle, one takes
    // all three items, and one takes none.
    QVForeignPrimitiveType codes[] = {kQVForeignPrimitiveTypeSInt32, kQVForeignPrimitiveTypeDouble,
                                      kQVForeignPrimitiveTypePointer};
    QVForeignTypeDescriptor single = Descriptor(codes + 1, 1, kQVNumberTypeInfo, kQVNullTypeInfo);
    QVForeignTypeDescriptor triple = Descriptor(codes, 3, kQVNullTypeInfo, kQVNullTypeInfo);
    QVForeignTypeDescriptor empty = Descriptor(codes, 0, kQVNullTypeInfo, kQVNullTypeInfo);
    Owned<QVTypeInfoRef> a, b, c, a_again;
    ASSERT_TRUE(QVForeignTypeInfoCreate(&single, a.out()));
    ASSERT_TRUE(QVForeignTypeInfoCreate(&single, a_again.out()));
    ASSERT_TRUE(QVForeignTypeInfoCreate(&triple, b.out()));
    ASSERT_TRUE(QVForeignTypeInfoCreate(&empty, c.out()));
    // Foreign types are not interned: even the same descriptor gives a new type each time.
    EXPECT_NE(a.get(), a_again.get());
    EXPECT_TRUE(QVTypeInfoIsForeign(a));
    EXPECT_EQ(QVForeignTypeInfoGetLayoutType(a), &ffi_type_double);
    codes[0] = kQVForeignPrimitiveTypeUInt8;  // the description keeps its own copy
    // Several items become a libffi structure whose elements keep the order of the layout and end
    // with a null pointer, as libffi requires. The empty layout checked further down has that null
    // as its first element.
    ffi_type* structure = QVForeignTypeInfoGetLayoutType(b);
    ASSERT_EQ(structure->type, FFI_TYPE_STRUCT);
    EXPECT_EQ(structure->elements[0], &ffi_type_sint32);
    EXPECT_EQ(structure->elements[1], &ffi_type_double);
    EXPECT_EQ(structure->elements[2], &ffi_type_pointer);
    EXPECT_EQ(structure->elements[3], nullptr);
    // The first code was changed above after the type was made, so reading the old code here shows
    // that the layout was copied along with the descriptor.
    EXPECT_EQ(QVForeignTypeInfoGetDescriptor(b)->layout[0], kQVForeignPrimitiveTypeSInt32);
    EXPECT_EQ(QVForeignTypeInfoGetDescriptor(a)->bridgetype, kQVNumberTypeInfo);
    EXPECT_EQ(QVForeignTypeInfoGetLayoutType(c)->elements[0], nullptr);

    // A layout code that is not recognised must make the creation fail with an error, rather than
    // give a type without a usable layout.
    QVForeignPrimitiveType bad[] = {42};
    QVForeignTypeDescriptor invalid = Descriptor(bad, 1, kQVNullTypeInfo, kQVNullTypeInfo);
    QVTypeInfoRef none = nullptr;
    EXPECT_FALSE(QVForeignTypeInfoCreate(&invalid, none));
    EXPECT_TRUE(QVErrorIsPending());
}

TEST_F(TypeInfoTest, CallInterfacesAreMadeOncePerABI) {
    QVForeignTypeDescriptor real_descriptor =
        Descriptor(kDoubleLayout, 1, kQVNumberTypeInfo, kQVNullTypeInfo);
    Owned<QVTypeInfoRef> real;
    ASSERT_TRUE(QVNamedForeignTypeInfoCreate(MadeName("com.example.cdouble"), &real_descriptor,
                                             real.out()));
    // Covers the ways a value can cross a call: a foreign value passed in, a foreign value passed
    // out, an ordinary value passed in, and a foreign return value.
    Owned<QVTypeInfoRef> signature(Handler({{real, kQVHandlerTypeFieldModeIn},
                                            {real, kQVHandlerTypeFieldModeOut},
                                            {kQVStringTypeInfo, kQVHandlerTypeFieldModeIn}},
                                           real));
    ffi_cif* cif = nullptr;
    ASSERT_TRUE(QVHandlerTypeInfoGetLayoutType(signature, FFI_DEFAULT_ABI, cif));
    ffi_cif* again = nullptr;
    ASSERT_TRUE(QVHandlerTypeInfoGetLayoutType(signature, FFI_DEFAULT_ABI, again));
    // The second request gives the same pointer, so the prepared interface is kept with the
    // signature and not built again for each call.
    EXPECT_EQ(cif, again);
    EXPECT_EQ(cif->nargs, 3u);
    EXPECT_EQ(cif->rtype, &ffi_type_double);
    EXPECT_EQ(cif->arg_types[0], &ffi_type_double);   // a foreign value passed in
    EXPECT_EQ(cif->arg_types[1], &ffi_type_pointer);  // out parameters by address
    EXPECT_EQ(cif->arg_types[2], &ffi_type_pointer);  // other values by reference

    Owned<QVTypeInfoRef> nothing(Handler({}, kQVNullTypeInfo));
    ASSERT_TRUE(QVHandlerTypeInfoGetLayoutType(nothing, FFI_DEFAULT_ABI, cif));
    // A null return type becomes void in the call interface, not a pointer to a null value.
    EXPECT_EQ(cif->rtype, &ffi_type_void);

    // A named signature reaches the same interfaces.
    Owned<QVTypeInfoRef> named(Named("com.example.Signature"));
    ASSERT_TRUE(QVNamedTypeInfoBind(named, signature));
    ASSERT_TRUE(QVHandlerTypeInfoGetLayoutType(named, FFI_DEFAULT_ABI, again));
    ASSERT_TRUE(QVHandlerTypeInfoGetLayoutType(signature, FFI_DEFAULT_ABI, cif));
    EXPECT_EQ(cif, again);
    ASSERT_TRUE(QVNamedTypeInfoUnbind(named));

    // The interface for the default ABI already exists, so this also shows that the ABI takes part
    // in the lookup: an unknown one must reach libffi and fail there instead of getting the stored
    // interface.
    EXPECT_FALSE(QVHandlerTypeInfoGetLayoutType(signature, 999, cif));
    EXPECT_EQ(CaughtMessage(), "unexpected libffi failure");
}

TEST_F(TypeInfoTest, CallInterfacesNeedResolvableTypes) {
    // Left unbound at first, and wrapped in an optional, so the layout code has to look through
    // the optional to find the name that is at fault.
    Owned<QVTypeInfoRef> point(Named("Point"));
    Owned<QVTypeInfoRef> maybe_point(Optional(point));
    Owned<QVTypeInfoRef> signature(
        Handler({{maybe_point, kQVHandlerTypeFieldModeIn}}, kQVNullTypeInfo));
    ffi_cif* cif = nullptr;
    EXPECT_FALSE(QVHandlerTypeInfoGetLayoutType(signature, FFI_DEFAULT_ABI, cif));
    // Caught by hand and not with CaughtMessage because the type of the error is checked as well
    // as its text. The caught error belongs to this test, which releases it below.
    QVErrorRef error;
    ASSERT_TRUE(QVErrorCatch(error));
    EXPECT_EQ(QVValueGetTypeInfo(error), kQVUnboundTypeErrorTypeInfo);
    EXPECT_EQ(Text(QVErrorGetMessage(error)), "attempt to use unbound named type Point");
    QVValueRelease(error);
    // Once the type is bound the interface can be made.
    ASSERT_TRUE(QVNamedTypeInfoBind(point, kQVNumberTypeInfo));
    // The same signature is tried again, so the earlier failure must not have been stored. The
    // parameter is now an optional number, which is not foreign and is therefore passed as a
    // pointer.
    ASSERT_TRUE(QVHandlerTypeInfoGetLayoutType(signature, FFI_DEFAULT_ABI, cif));
    EXPECT_EQ(cif->arg_types[0], &ffi_type_pointer);
    ASSERT_TRUE(QVNamedTypeInfoUnbind(point));
}

}  // namespace
