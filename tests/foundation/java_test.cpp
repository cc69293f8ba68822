#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "foundation/foreign.h"
#include "foundation/java.h"
#include "value_text.h"

namespace {

using JavaTest = FoundationTest;

QVStringRef String(const char* text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithCString(text, string));
    return string;
}

TEST_F(JavaTest, ErrorTypes) {
    struct Case {
        QVTypeInfoRef* type;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {&kQVJavaNativeMethodIdErrorTypeInfo, "tessaly.java.NativeMethodIdError",
         "JNI exception thrown when getting native method id"},
        {&kQVJavaNativeMethodCallErrorTypeInfo, "tessaly.java.NativeMethodCallError",
         "JNI exception thrown when calling native method"},
        {&kQVJavaBindingStringSignatureErrorTypeInfo, "tessaly.java.BindingStringSignatureError",
         "Java binding string does not match foreign handler signature or signature not "
         "supported"},
        {&kQVJavaCouldNotInitialiseJREErrorTypeInfo, "tessaly.java.CouldNotInitialiseJREError",
         "Could not initialise Java Runtime Environment"},
        {&kQVJavaJRENotSupportedErrorTypeInfo, "tessaly.java.JRENotSupported",
         "Java Runtime Environment no supported with current configuration"},
        {&kQVJavaInterfaceCallbackSignatureErrorTypeInfo,
         "tessaly.java.InterfaceCallbackSignatureError",
         "Handler for interface callback does not match callback signature"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(*c.type, nullptr);
        EXPECT_EQ(Text(QVNameGetString(QVNamedTypeInfoGetName(*c.type))), c.name);
        EXPECT_EQ(Text(QVNameGetString(QVErrorTypeInfoGetDomain(*c.type))), "java");
        EXPECT_EQ(Text(QVErrorTypeInfoGetMessage(*c.type)), c.message);
    }
}

TEST_F(JavaTest, CallsIntoJavaFailOnceStartedAndThrowBefore) {
    Owned<QVStringRef> name(String("length"));
    QVStringRef string = nullptr;
    QVValueRef value = nullptr;
    QVDataRef data = nullptr;
    const std::function<bool()> calls[] = {
        [&] { return QVJavaGetMethodId(nullptr, name, name, name) != nullptr; },
        [&] { return QVJavaCallJNIMethod(name, nullptr, 0, nullptr, nullptr, 0); },
        [&] { return QVJavaGetJObjectClassName(kQVNull, string); },
        [&] { return QVJavaConvertJStringToStringRef(kQVNull, string); },
        [&] { return QVJavaConvertStringRefToJString(name, value); },
        [&] { return QVJavaConvertJByteArrayToDataRef(kQVNull, data); },
        [&] { return QVJavaConvertDataRefToJByteArray(kQVEmptyData, value); },
    };
    for (const auto& call : calls) {
        EXPECT_FALSE(call());
        EXPECT_EQ(PendingErrorType(), kQVJavaJRENotSupportedErrorTypeInfo);
        QVErrorReset();
    }
    ASSERT_TRUE(QVJavaVMInitialize());
    for (const auto& call : calls) {
        EXPECT_FALSE(call());
        EXPECT_FALSE(QVErrorIsPending());
    }
    QVJavaVMFinalize();
}

TEST_F(JavaTest, JavaObjectValues) {
    EXPECT_EQ(QVJavaGetObjectTypeInfo(), nullptr);
    ASSERT_TRUE(QVJavaCreateJavaObjectTypeInfo());
    QVTypeInfoRef type = QVJavaGetObjectTypeInfo();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(Text(QVNameGetString(QVNamedTypeInfoGetName(type))), "com.tessaly.java.JavaObject");
    EXPECT_EQ(QVCustomTypeInfoGetBaseTypeInfo(type), kQVNullTypeInfo);

    int a = 0, b = 0;
    Owned<QVValueRef> first, same, other, null_object;
    ASSERT_TRUE(QVJavaObjectCreate(&a, first.out()));
    ASSERT_TRUE(QVJavaObjectCreate(&a, same.out()));
    ASSERT_TRUE(QVJavaObjectCreate(&b, other.out()));
    ASSERT_TRUE(QVJavaObjectCreate(nullptr, null_object.out()));
    EXPECT_EQ(QVJavaObjectGetObject(first), &a);
    EXPECT_EQ(QVJavaObjectGetObject(null_object), nullptr);
    EXPECT_TRUE(QVValueIsEqualTo(first, same));
    EXPECT_EQ(QVValueHash(first), QVValueHash(same));
    void* reference = &a;
    EXPECT_EQ(QVValueHash(first), QVHashBytes(&reference, sizeof reference));
    EXPECT_FALSE(QVValueIsEqualTo(first, other));
    Owned<QVValueRef> copy;
    ASSERT_TRUE(QVValueCopy(first, copy.out()));
    EXPECT_EQ(copy.get(), first.get());

    // Described only once the bridge has started.
    QVStringRef description = nullptr;
    EXPECT_FALSE(QVValueCopyDescription(first, description));
    ASSERT_TRUE(QVJavaVMInitialize());
    EXPECT_EQ(Description(first), "<java: not supported>");
}

TEST_F(JavaTest, SignatureChecks) {
    ASSERT_TRUE(QVJavaCreateJavaObjectTypeInfo());
    QVTypeInfoRef object = kQVJavaObjectTypeInfo;
    struct Case {
        std::vector<QVTypeInfoRef> parameters;
        QVTypeInfoRef result;
        const char* parameter_signature;
        const char* return_signature;
        uint32_t call_type;
        bool agrees;
    };
    const Case cases[] = {
        {{object, kQVSInt32TypeInfo}, kQVDoubleTypeInfo, "(I)", "D", kQVJavaCallTypeInstance, true},
        {{object, kQVSInt32TypeInfo},
         kQVDoubleTypeInfo,
         "(J)",
         "D",
         kQVJavaCallTypeInstance,
         false},
        // An object parameter takes an array; types left over are ignored.
        {{object}, object, "([IZ)", "Ljava/lang/String;", kQVJavaCallTypeStatic, true},
        {{kQVSInt64TypeInfo, kQVBoolTypeInfo, kQVFloatTypeInfo},
         kQVNullTypeInfo,
         "(JZF)",
         "V",
         kQVJavaCallTypeStatic,
         true},
        {{object, object},
         kQVSInt8TypeInfo,
         "(Ljava/lang/Object;)",
         "B",
         kQVJavaCallTypeNonVirtual,
         true},
        // A signature used up, an unknown character, an object type without its end.
        {{kQVSInt32TypeInfo, kQVSInt32TypeInfo},
         kQVNullTypeInfo,
         "(I)",
         "V",
         kQVJavaCallTypeStatic,
         false},
        {{kQVSInt32TypeInfo}, kQVNullTypeInfo, "(Q)", "V", kQVJavaCallTypeStatic, false},
        {{object}, kQVNullTypeInfo, "(Ljava/lang/Object)", "V", kQVJavaCallTypeStatic, false},
        // A type without a code.
        {{kQVUInt32TypeInfo}, kQVNullTypeInfo, "(I)", "V", kQVJavaCallTypeStatic, false},
        // Constructors return the object type; setters return nothing.
        {{kQVSInt16TypeInfo}, object, "(S)", "V", kQVJavaCallTypeConstructor, true},
        {{kQVSInt16TypeInfo}, kQVNullTypeInfo, "(S)", "V", kQVJavaCallTypeConstructor, false},
        {{object, kQVDoubleTypeInfo}, kQVNullTypeInfo, "(D)", "V", kQVJavaCallTypeSetter, true},
        {{kQVDoubleTypeInfo}, kQVDoubleTypeInfo, "(D)", "V", kQVJavaCallTypeStaticSetter, false},
        {{object}, kQVDoubleTypeInfo, "()", "D", kQVJavaCallTypeGetter, true},
        {{}, kQVDoubleTypeInfo, "", "D", kQVJavaCallTypeStaticGetter, true},
        {{}, kQVDoubleTypeInfo, "()", "", kQVJavaCallTypeStaticGetter, false},
        // Interfaces pass without checks.
        {{kQVUInt8TypeInfo}, kQVStringTypeInfo, "(Q", "?", kQVJavaCallTypeInterface, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.parameter_signature) + " " + c.return_signature + " " +
                     std::to_string(c.call_type));
        std::vector<QVHandlerTypeFieldInfo> fields;
        for (QVTypeInfoRef type : c.parameters)
            fields.push_back({type, kQVHandlerTypeFieldModeIn});
        Owned<QVTypeInfoRef> signature;
        ASSERT_TRUE(QVHandlerTypeInfoCreate(fields.data(), int32_t(fields.size()), c.result,
                                            signature.out()));
        Owned<QVStringRef> parameters(String(c.parameter_signature));
        Owned<QVStringRef> result(String(c.return_signature));
        EXPECT_EQ(QVJavaCheckSignature(signature, parameters, result, c.call_type), c.agrees);
        if (!c.agrees) {
            EXPECT_EQ(PendingErrorType(), kQVJavaBindingStringSignatureErrorTypeInfo);
            QVErrorReset();
        }
    }
    // A variadic handler never agrees.
    QVHandlerTypeFieldInfo variadic[] = {{kQVSInt32TypeInfo, kQVHandlerTypeFieldModeIn},
                                         {kQVSInt32TypeInfo, kQVHandlerTypeFieldModeVariadic}};
    Owned<QVTypeInfoRef> signature;
    ASSERT_TRUE(QVHandlerTypeInfoCreate(variadic, 2, kQVNullTypeInfo, signature.out()));
    Owned<QVStringRef> parameters(String("(I)")), result(String("V"));
    EXPECT_FALSE(QVJavaCheckSignature(signature, parameters, result, kQVJavaCallTypeInterface));
    EXPECT_EQ(PendingErrorType(), kQVJavaBindingStringSignatureErrorTypeInfo);
}

// ---- Custom values that leave callbacks out ----------------------------------------------

bool AlwaysMutable(QVValueRef) {
    return true;
}

TEST_F(JavaTest, CustomValueDefaults) {
    const QVValueCustomCallbacks none = {};
    Owned<QVTypeInfoRef> type;
    ASSERT_TRUE(QVCustomTypeInfoCreate(kQVNullTypeInfo, &none, type.out()));
    Owned<QVValueRef> a, b;
    ASSERT_TRUE(QVValueCreateCustom(type, 8, a.out()));
    ASSERT_TRUE(QVValueCreateCustom(type, 8, b.out()));
    char expected[64];
    std::snprintf(expected, sizeof expected, "<custom: %p>", static_cast<void*>(a.get()));
    EXPECT_EQ(Description(a), expected);
    EXPECT_FALSE(QVValueIsEqualTo(a, b));
    EXPECT_EQ(QVValueHash(a), QVHashPointer(a.get()));
    EXPECT_FALSE(QVValueIsMutable(a));
    Owned<QVValueRef> copy, mutable_copy;
    ASSERT_TRUE(QVValueCopy(a, copy.out()));
    EXPECT_EQ(copy.get(), a.get());
    EXPECT_EQ(QVValueGetRetainCount(a), 2u);
    EXPECT_FALSE(QVValueMutableCopy(a, mutable_copy.out()));

    // A mutable value without a copy callback cannot be copied.
    QVValueCustomCallbacks mutable_callbacks = {};
    mutable_callbacks.is_mutable = AlwaysMutable;
    Owned<QVTypeInfoRef> mutable_type;
    ASSERT_TRUE(QVCustomTypeInfoCreate(kQVNullTypeInfo, &mutable_callbacks, mutable_type.out()));
    Owned<QVValueRef> changing;
    ASSERT_TRUE(QVValueCreateCustom(mutable_type, 0, changing.out()));
    QVValueRef refused = nullptr;
    EXPECT_FALSE(QVValueCopy(changing, refused));
    EXPECT_FALSE(QVErrorIsPending());
}

}  // namespace
