/*
 * Pins down an objc layer whose types exist and conform to one another but whose objects hold no
 * id. One test walks the four types made at start-up, two more show that a pointer turns into null
 * on its way into or out of an object, and the last shows that asking for a delegate fails without
 * raising an error. The pointers passed in are addresses of local variables, used just as distinct
 * non-null values.
 */
#include <cstdio>
#include <string>

#include "foundation/foreign.h"
#include "foundation/objc.h"
#include "value_text.h"

namespace {

using ObjcTest = FoundationTest;

// Builds the expected text with the platform's own %p conversion, because the printed form of a
// pointer, null above all, differs between C libraries. The format must hold exactly one %p.
std::string WithPointer(const char* format, const void* pointer) {
    char text[64];
    std::snprintf(text, sizeof text, format, pointer);
    return text;
}

TEST_F(ObjcTest, TypesAreMadeAtStartUp) {
    struct Case {
        QVTypeInfoRef (*getter)(void);
        QVTypeInfoRef* variable;
        const char* name;
    };
    const Case cases[] = {
        {QVObjcObjectTypeInfo, &kQVObjcObjectTypeInfo, "com.tessaly.objc.ObjcObject"},
        {QVObjcIdTypeInfo, &kQVObjcIdTypeInfo, "com.tessaly.objc.Id"},
        {QVObjcRetainedIdTypeInfo, &kQVObjcRetainedIdTypeInfo, "com.tessaly.objc.RetainedId"},
        {QVObjcAutoreleasedIdTypeInfo, &kQVObjcAutoreleasedIdTypeInfo,
         "com.tessaly.objc.AutoreleasedId"},
    };
    for (const Case& c : cases) {
        // Stops the test if the type is missing, since the calls below would otherwise be handed
        // null.
        ASSERT_NE(*c.variable, nullptr);
        EXPECT_EQ(c.getter(), *c.variable);
        EXPECT_EQ(Text(QVNameGetString(QVNamedTypeInfoGetName(*c.variable))), c.name);
    }
    EXPECT_TRUE(QVTypeInfoIsCustom(QVTypeInfoSkipNamed(kQVObjcObjectTypeInfo)));
    for (QVTypeInfoRef id :
         {kQVObjcIdTypeInfo, kQVObjcRetainedIdTypeInfo, kQVObjcAutoreleasedIdTypeInfo}) {
        const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(id);
        // The size of one pointer where pointers have 64 bits, in step with the pointer layout
        // type checked below.
        EXPECT_EQ(descriptor->size, 8u);
        EXPECT_EQ(descriptor->bridgetype, kQVObjcObjectTypeInfo);
        EXPECT_EQ(QVForeignTypeInfoGetLayoutType(id), &ffi_type_pointer);
        // An id stands where an object is expected, and the other way round.
        EXPECT_TRUE(QVTypeInfoConforms(id, kQVObjcObjectTypeInfo));
        EXPECT_TRUE(QVTypeInfoConforms(kQVObjcObjectTypeInfo, id));
    }
    // The types were already there before this call, which must still report success.
    EXPECT_TRUE(QVObjcModuleInitialize());
    QVObjcModuleFinalize();
}

TEST_F(ObjcTest, ObjectValuesHoldNullIds) {
    int a = 0, b = 0;
    Owned<QVValueRef> first, second, retained, autoreleased;
    ASSERT_TRUE(QVObjcObjectCreateWithId(&a, first.out()));
    ASSERT_TRUE(QVObjcObjectCreateWithId(&b, second.out()));
    ASSERT_TRUE(QVObjcObjectCreateWithRetainedId(&a, retained.out()));
    ASSERT_TRUE(QVObjcObjectCreateWithAutoreleasedId(&a, autoreleased.out()));
    EXPECT_EQ(QVValueGetTypeInfo(first), kQVObjcObjectTypeInfo);
    EXPECT_EQ(QVObjcObjectGetId(first), nullptr);
    EXPECT_EQ(QVObjcObjectGetRetainedId(first), nullptr);
    EXPECT_EQ(QVObjcObjectGetAutoreleasedId(first), nullptr);
    // a and b have different addresses, so the two objects can be equal only because neither
    // address counts. The hash checked next is that of null, not of &a.
    EXPECT_TRUE(QVValueIsEqualTo(first, second));
    EXPECT_EQ(QVValueHash(first), QVHashPointer(nullptr));
    EXPECT_EQ(Description(first), WithPointer("<objc object %p>", nullptr));
    Owned<QVValueRef> copy;
    ASSERT_TRUE(QVValueCopy(first, copy.out()));
    // A copy is the same object under a second reference, which is why copy has an owner of its
    // own.
    EXPECT_EQ(copy.get(), first.get());

    Owned<QVValueRef> proxy(QVObjcObjectCreateActionProxy(nullptr, kQVNull));
    ASSERT_NE(proxy.get(), nullptr);
    EXPECT_EQ(QVObjcObjectGetId(proxy), nullptr);
    EXPECT_EQ(QVObjcObjectGetActionProxySelector(proxy), nullptr);
}

TEST_F(ObjcTest, IdTypesConvertToNullObjects) {
    int somewhere = 0;
    void* pointer = &somewhere;
    const struct {
        QVTypeInfoRef* type;
        const char* format;
    } cases[] = {
        {&kQVObjcIdTypeInfo, "<objc id %p>"},
        {&kQVObjcRetainedIdTypeInfo, "<objc retained id %p>"},
        {&kQVObjcAutoreleasedIdTypeInfo, "<objc autoreleased id %p>"},
    };
    Owned<QVValueRef> object;
    ASSERT_TRUE(QVObjcObjectCreateWithId(pointer, object.out()));
    for (const auto& c : cases) {
        const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(*c.type);
        Owned<QVValueRef> imported;
        // Import takes the address of the slot holding the id, not the id itself, and the object
        // it makes has lost the pointer.
        ASSERT_TRUE(descriptor->doimport(descriptor, &pointer, false, imported.out()));
        EXPECT_EQ(QVValueGetTypeInfo(imported), kQVObjcObjectTypeInfo);
        EXPECT_EQ(QVObjcObjectGetId(imported), nullptr);
        // Starts out non-null, so the null found afterwards must have been written by the export.
        void* stored = pointer;
        ASSERT_TRUE(descriptor->doexport(descriptor, object, false, &stored));
        EXPECT_EQ(stored, nullptr);
        // Any two ids compare equal.
        int elsewhere = 0;
        void* other = &elsewhere;
        Owned<QVValueRef> x, y;
        ASSERT_TRUE(QVForeignValueCreate(*c.type, &pointer, x.out()));
        ASSERT_TRUE(QVForeignValueCreate(*c.type, &other, y.out()));
        EXPECT_TRUE(QVValueIsEqualTo(x, y));
        // The foreign value itself keeps the pointer it was made from, as its hash and text show.
        // The pointer is lost on conversion to an object.
        EXPECT_EQ(QVValueHash(x), QVHashPointer(pointer));
        EXPECT_EQ(Description(x), WithPointer(c.format, pointer));
    }
}

TEST_F(ObjcTest, DelegatesCannotBeMade) {
    // Starts null and goes through the four calls in turn. A caller learns of the failure from the
    // false result alone, since no error is left pending.
    QVValueRef delegate = nullptr;
    EXPECT_FALSE(QVObjcCreateDelegate(kQVEmptyString, kQVEmptyArray, delegate));
    EXPECT_FALSE(QVObjcCreateDelegateWithContext(kQVEmptyString, kQVEmptyArray, kQVNull, delegate));
    EXPECT_FALSE(QVObjcCreateInformalDelegate(kQVEmptyProperList, kQVEmptyArray, delegate));
    EXPECT_FALSE(QVObjcCreateInformalDelegateWithContext(kQVEmptyProperList, kQVEmptyArray, kQVNull,
                                                         delegate));
    EXPECT_EQ(delegate, nullptr);
    EXPECT_FALSE(QVErrorIsPending());
}

}  // namespace
