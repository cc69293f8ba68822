// The platform's native objects and their exchange with script values (the Linux form).
#include <gtest/gtest.h>

#if !defined(_WIN32)

#include <string>
#include <vector>

#include "externals/sdk/xj_native.h"
#include "tests/externals/mini_host.h"

namespace {

// Bytes are read as unsigned char because a plain char may be signed, and 0xE9 would then shift to
// a negative index into kHex. The high half comes first: C3 A9 gives "C3A9".
std::string Hex(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char byte : bytes) {
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out;
}

// The result is autoreleased, so a Pool must be open in the calling test. The text must be valid
// UTF-8, since MakeUtf8 returns null for a malformed one, and strlen ends it at the first zero
// byte.
ZPString* S(const char* utf8) {
    return static_cast<ZPString*>(ZPString::MakeUtf8(utf8, strlen(utf8))->Autorelease());
}

// Ties a pool's push and pop to a scope. Declare it before whatever uses autoreleased objects, so
// that it is destroyed after them.
class Pool {
public:
    Pool() { ZPPoolPush(); }
    ~Pool() { ZPPoolPop(); }
};

TEST(NativeObjectTest, DescriptionsAndTheNativeEncoding) {
    Pool pool;
    ZPObject* pair[] = {S("a"), ZPNumber::MakeInteger(1)->Autorelease()};
    ZPObject* keys[] = {S("k"), S("n")};
    ZPObject* values[] = {ZPData::Make("\x00\xff", 2)->Autorelease(), ZPNull::Get()};
    struct Case {
        ZPObject* object;
        const char* description;
    };
    // The reals pin the number of digits: 17 would print 0.1 as 0.10000000000000001, and six would
    // cut a third to 0.333333. True describes itself as "1" here, yet a store writes it as "true".
    const Case cases[] = {
        {S("h\xC3\xA9"), "h\xC3\xA9"},
        {ZPNumber::MakeReal(0.1)->Autorelease(), "0.1"},
        {ZPNumber::MakeReal(1.0 / 3)->Autorelease(), "0.3333333333333333"},
        {ZPNumber::MakeReal(-2.5e-7)->Autorelease(), "-2.5e-07"},
        {ZPNumber::MakeInteger(-42)->Autorelease(), "-42"},
        {ZPNumber::True(), "1"},
        {ZPNumber::False(), "0"},
        {ZPData::Make("\x01\xab", 2)->Autorelease(), "<01ab>"},
        {ZPArray::Make(pair, 2)->Autorelease(), "(a, 1)"},
        {ZPDictionary::Make(keys, values, 2)->Autorelease(), "{k = <00ff>; n = <null>}"},
        {ZPNull::Get(), "<null>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.object->Description(), c.description);

    struct Text {
        const char* native;
        const char* utf8;
    };
    // Byte 0x80 becomes the euro sign, as in Windows-1252, not U+0080 as in Latin-1. Byte 0x81,
    // which Windows-1252 leaves unassigned, maps to U+0081 so that it survives the round trip.
    const Text texts[] = {{"\xE9", "\xC3\xA9"}, {"\x80", "\xE2\x82\xAC"}, {"\x81", "\xC2\x81"}};
    for (const Text& t : texts) {
        ZPString* string = static_cast<ZPString*>(ZPString::MakeNative(t.native, 1)->Autorelease());
        EXPECT_EQ(string->Utf8(), t.utf8);
        std::string back;
        ASSERT_TRUE(string->Native(back));
        EXPECT_EQ(back, t.native);
    }
    std::string none;
    // U+4E00 has no native byte, so the conversion reports failure. The lone lead byte in the next
    // check is malformed UTF-8 and yields no object at all.
    EXPECT_FALSE(S("\xE4\xB8\x80")->Native(none));
    EXPECT_EQ(ZPString::MakeUtf8("\xC3", 1), nullptr);
}

// Runs each test against a host of the parameter's version. Members are built in declaration
// order, so pool_ opens before host_ exists and closes after it is gone. s_interface points into
// host_ and is valid only while the fixture lives.
class NativeValueTest : public ::testing::TestWithParam<uint32_t> {
protected:
    NativeValueTest() : host_(GetParam()) { s_interface = host_.Table(); }
    // Once the test's own variables are dropped, a variable still alive is one the support layer
    // created and did not release; over_releases catches the opposite mistake.
    void TearDown() override {
        host_.DropVariables();
        EXPECT_EQ(host_.LiveVariables(), 0u);
        EXPECT_EQ(host_.over_releases, 0u);
    }
    Pool pool_;
    MiniHost host_;
};

TEST_P(NativeValueTest, FetchMakesObjects) {
    ZPObject* object = nullptr;
    __QVVariable* number = host_.MakeValue(HostValue::Text("2.5"));
    ASSERT_EQ(XJValueFetch(number, kXJTypeObjcNumber, &object), 0u);
    EXPECT_EQ(object->Description(), "2.5");
    __QVVariable* text = host_.MakeValue(HostValue::Text("\xE9"));
    ASSERT_EQ(XJValueFetch(text, kXJTypeObjcString, &object), 0u);
    EXPECT_EQ(Hex(static_cast<ZPString*>(object)->Utf8()), "C3A9");
    // The length is given because the text starts with a zero byte, where the one-argument
    // constructor would stop and leave it empty.
    __QVVariable* bytes = host_.MakeValue(HostValue::Text(std::string("\x00\x7f", 2)));
    ASSERT_EQ(XJValueFetch(bytes, kXJTypeObjcData, &object), 0u);
    EXPECT_EQ(object->Description(), "<007f>");

    struct Case {
        HostValue value;
        uint32_t type;
        XJError code;
        const char* description;
    };
    // Keys 1 to 3 run without a gap, so the outer value can be fetched as an array. The inner keys
    // 1 and 3 leave a gap, so that element becomes a dictionary, and the empty third element
    // becomes empty text.
    HostValue nested = HostValue::Array({{"1", "a"}});
    nested.elements.emplace_back(
        "2", std::make_shared<HostValue>(HostValue::Array({{"1", "x"}, {"3", "y"}})));
    nested.elements.emplace_back("3", std::make_shared<HostValue>());
    const Case cases[] = {
        {HostValue::Array({{"3", "c"}, {"1", "a"}, {"2", "b"}}), kXJTypeObjcArray, 0, "(a, b, c)"},
        {HostValue::Array({{"1", "a"}, {"3", "c"}}), kXJTypeObjcArray, kXJErrorNotASequence, ""},
        {HostValue::Array({{"1", "a"}, {"3", "c"}}), kXJTypeObjcDictionary, 0, "{1 = a; 3 = c}"},
        {nested, kXJTypeObjcArray, 0, "(a, {1 = x; 3 = y}, )"},
        {HostValue(), kXJTypeObjcArray, 0, "()"},
        {HostValue::Text("t"), kXJTypeObjcDictionary, kQVExternalNotAnArray, ""},
    };
    for (const Case& c : cases) {
        __QVVariable* variable = host_.MakeValue(c.value);
        // Cleared so that a fetch reporting success without setting it cannot pass with the
        // previous case's object.
        object = nullptr;
        EXPECT_EQ(XJValueFetch(variable, c.type, &object), c.code) << c.value.Show();
        if (c.code == 0) {
            EXPECT_EQ(object->Description(), c.description);
        }
    }
}

TEST_P(NativeValueTest, StoreFillsVariablesFromObjects) {
    ZPObject* inner[] = {S("b"), ZPNumber::MakeInteger(7)->Autorelease()};
    ZPObject* outer[] = {S("a"), ZPArray::Make(inner, 2)->Autorelease(), ZPNumber::True()};
    ZPObject* array = ZPArray::Make(outer, 3)->Autorelease();
    HostCell cell = host_.NewCell(HostValue::Text("old"));
    __QVVariable* variable = host_.MakeReference(cell);
    ASSERT_EQ(XJValueStore(variable, kXJTypeObjcArray, &array), 0u);
    // Elements are numbered from 1 at both levels, and the old text is replaced as a whole.
    EXPECT_EQ(cell->Show(), "{1:a,2:{1:b,2:7},3:true}");

    ZPObject* keys[] = {S("k\xC3\xA9"), S("n"), S("f")};
    ZPObject* values[] = {S("v"), ZPNull::Get(), ZPNumber::False()};
    ZPObject* dictionary = ZPDictionary::Make(keys, values, 3)->Autorelease();
    ASSERT_EQ(XJValueStore(variable, kXJTypeObjcDictionary, &dictionary), 0u);
    // No key of the earlier array remains, so a store replaces elements instead of merging them.
    // The key's two UTF-8 bytes become the single native byte E9, and the null object becomes
    // empty text.
    EXPECT_EQ(cell->Show(), "{f:false,k\xE9:v,n:}");

    struct Case {
        ZPObject* object;
        uint32_t type;
        XJError code;
    };
    ZPObject* number_key[] = {ZPNumber::MakeInteger(1)->Autorelease()};
    ZPObject* wide_key[] = {S("\xE4\xB8\x80")};
    ZPObject* one[] = {S("x")};
    const Case cases[] = {
        {ZPDictionary::Make(number_key, one, 1)->Autorelease(), kXJTypeObjcDictionary,
         kXJErrorNonStringKey},
        {ZPDictionary::Make(wide_key, one, 1)->Autorelease(), kXJTypeObjcDictionary,
         kXJErrorStringConversion},
        {S("\xE4\xB8\x80"), kXJTypeObjcString, kXJErrorStringConversion},
        {S("x"), kXJTypeObjcNumber, kXJErrorBadOption},
    };
    for (const Case& c : cases) {
        // Starting from known text shows that a failed store leaves the variable as it was, which
        // the error code alone would not prove.
        __QVVariable* target = host_.MakeValue(HostValue::Text("kept"));
        EXPECT_EQ(XJValueStore(target, c.type, &c.object), c.code);
        EXPECT_EQ(ShowVariable(target), "kept");
    }
    __QVVariable* number = host_.MakeValue({});
    ZPObject* real = ZPNumber::MakeReal(0.25)->Autorelease();
    ASSERT_EQ(XJValueStore(number, kXJTypeObjcNumber, &real), 0u);
    EXPECT_EQ(ShowVariable(number), "0.25");
}

TEST_P(NativeValueTest, ObjectLettersCrossAsTheirValues) {
    QVExternalObject* card = host_.AddObject("card 1");
    ZPObject* elements[] = {S("x"), S("y")};
    ZPObject* keys[] = {S("k")};
    ZPObject* values[] = {S("v")};
    // Each letter takes the next argument in order: A an array, D data, M a dictionary, N a number
    // and S a string.
    ASSERT_EQ(XJObjectSend(card, "m", "ADMNS", ZPArray::Make(elements, 2)->Autorelease(),
                           ZPData::Make("ab", 2)->Autorelease(),
                           ZPDictionary::Make(keys, values, 1)->Autorelease(),
                           ZPNumber::MakeInteger(3)->Autorelease(), S("\xC3\xA9")),
              0u);
    ASSERT_EQ(host_.delivered.size(), 1u);
    EXPECT_EQ(host_.delivered[0].arguments,
              (std::vector<std::string>{"{1:x,2:y}", "ab", "{k:v}", "3", "\xE9"}));
    // A failing argument fails the whole message: nothing goes out half-built.
    EXPECT_EQ(XJObjectSend(card, "m", "zS", "a", S("\xE4\xB8\x80")), kXJErrorStringConversion);
    // The bad argument comes first here and last in the send above, so the failure is tested both
    // before and after a good one.
    EXPECT_EQ(XJObjectPost(card, "m", "Sz", S("\xE4\xB8\x80"), "a"), kXJErrorStringConversion);
    // Both queues run before the count is read, so work left behind by the failed post has its
    // chance to show.
    host_.RunPending();
    EXPECT_EQ(host_.delivered.size(), 1u);
    EXPECT_EQ(card->references, 1u);
}

// Each test above runs once per listed version, so its expectations must hold for all four alike.
INSTANTIATE_TEST_SUITE_P(Versions, NativeValueTest, ::testing::Values(3u, 5u, 6u, 7u));

}  // namespace

#endif
