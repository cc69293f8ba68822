// The answers of the multimedia features the platform lacks.
#include "engine/platform/multimedia.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/platform/platform_clients.h"
#include "engine/platform/system.h"
#include "foundation/string.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// Calls the multimedia functions one after another and checks both what they return and what they
// tell the engine client. A recorder installed as that client copies each reported text into this
// shared string, so a test presets it to "untouched" before a call and compares it afterwards.
std::string sResult;

class ResultRecorder final : public QVEngineClient {
public:
    // Null is stored as an empty string, since assigning a null pointer to std::string is
    // undefined; either way "untouched" is overwritten.
    void SetResult(const char* text) override { sResult = text != nullptr ? text : ""; }
};

class MultimediaTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        sResult = "untouched";
    }
    ResultRecorder recorder_;
    // Declared after the recorder, so it is destroyed first and never outlives the object it
    // points to.
    QVPlatformClientScope<QVEngineClient> engine_{gQVPlatformClients.engine, &recorder_};
};

TEST_F(MultimediaTest, ListsAreEmptyAndRecordingIsNotSupported) {
    struct Case {
        const char* name;
        bool (*list)(QVStringRef&);
        const char* result;
    };
    const Case cases[] = {
        {"qteffects", QVPlatformListVisualEffects, "untouched"},
        {"recordcompressiontypes", QVPlatformListRecordCompressionTypes, "not supported"},
        {"recordformats", QVPlatformListRecordFormats, "not supported"},
        {"answer effect", QVPlatformAnswerEffect, "untouched"},
    };
    for (const Case& c : cases) {
        // Without this reset, "not supported" from recordformats would still be there when "answer
        // effect" expects "untouched".
        sResult = "untouched";
        QVStringRef list = nullptr;
        ASSERT_TRUE(c.list(list)) << c.name;
        EXPECT_TRUE(QVStringIsEmpty(list)) << c.name;
        QVValueRelease(list);
        EXPECT_EQ(sResult, c.result) << c.name;
    }
    sResult = "untouched";
    EXPECT_EQ(QVPlatformRecordLoudness(), 0);
    EXPECT_EQ(sResult, "not supported");
    sResult = "untouched";
    QVPlatformRecordSound(kQVEmptyString);
    EXPECT_EQ(sResult, "not supported");
    // A nonzero preset shows that a failed parse leaves the output alone.
    uint32_t format = 7;
    EXPECT_FALSE(QVPlatformParseRecordFormat(kQVEmptyString, format));
    EXPECT_EQ(format, 7u);
    QVStringRef text = nullptr;
    ASSERT_TRUE(QVPlatformFormatRecordFormat(3, text));
    EXPECT_TRUE(QVStringIsEmpty(text));
    QVValueRelease(text);
    EXPECT_STREQ(QVPlatformPlayerVersion(), "0.0");
}

}  // namespace
