// The calling context, object handles, sends, posts and properties.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "externals/sdk/xj.h"
#include "tests/externals/mini_host.h"

namespace {

// The text is read after the call that filled it (a reference, not a copy of the pointer).
std::string Fetched(XJError code, char*& text) {
    std::string shown = code == 0 ? std::string(text) : "error " + std::to_string(code);
    if (code == 0) free(text);
    text = nullptr;
    return shown;
}

class ContextTest : public ::testing::TestWithParam<uint32_t> {
protected:
    ContextTest() : host_(GetParam()) {
        s_interface = host_.Table();
        host_.me = host_.AddObject("button \"Go\"");
        host_.default_stack = host_.AddObject("stack \"Main\"");
        host_.default_card = host_.AddObject("card 1");
    }
    void TearDown() override {
        host_.DropVariables();
        EXPECT_EQ(host_.LiveVariables(), 0u);
        EXPECT_EQ(host_.over_releases, 0u);
    }
    MiniHost host_;
};

TEST_P(ContextTest, AnswersForTheCallingHandler) {
    *host_.it = HostValue::Text("the it");
    *host_.result = HostValue::Text("the result");
    host_.item_delimiter = ";";
    host_.line_delimiter = "\r";
    char* text = nullptr;
    EXPECT_EQ(Fetched(XJContextIt(6, &text), text), "the it");
    EXPECT_EQ(Fetched(XJContextResult(6, &text), text), "the result");
    EXPECT_EQ(Fetched(XJContextItemDelimiter(6, &text), text), ";");
    EXPECT_EQ(Fetched(XJContextLineDelimiter(6, &text), text), "\r");
    EXPECT_EQ(Fetched(XJContextColumnDelimiter(8, &text), text), "\t");
    char character = 0;
    EXPECT_EQ(XJContextRowDelimiter(22, &character), 0u);
    EXPECT_EQ(character, '\n');

    host_.case_sensitive = true;
    bool flag = false;
    EXPECT_EQ(XJContextCaseSensitive(&flag), 0u);
    EXPECT_TRUE(flag);
    EXPECT_EQ(XJContextConvertOctals(&flag), 0u);
    EXPECT_FALSE(flag);
    EXPECT_EQ(XJContextWholeMatches(&flag), GetParam() < 5 ? 2u : 0u);

    struct Case {
        XJError (*query)(XJObjectRef*);
        const char* name;
    };
    const Case cases[] = {{XJContextMe, "button \"Go\""},
                          {XJContextDefaultStack, "stack \"Main\""},
                          {XJContextDefaultCard, "card 1"}};
    for (const Case& c : cases) {
        XJObjectRef object = nullptr;
        ASSERT_EQ(c.query(&object), 0u);
        char* name = nullptr;
        EXPECT_EQ(Fetched(XJObjectGet(object, 6, "short name", nullptr, &name), name), c.name);
        EXPECT_EQ(XJObjectRelease(object), 0u);
        EXPECT_EQ(object->references, 1u);
    }
    XJObjectRef target = nullptr;
    EXPECT_EQ(XJContextTarget(&target), static_cast<XJError>(kQVExternalNoObject));
}

TEST_P(ContextTest, EvaluatesAndExecutesFromVersionFive) {
    host_.expressions["the ticks"] = HostValue::Number(12);
    char* text = nullptr;
    XJError code = XJContextEvaluate("the ticks", 6, &text);
    std::string shown = Fetched(code, text);
    XJError executed = XJContextExecute("put 1 into x");
    if (GetParam() < 5) {
        EXPECT_EQ(code, 2u);
        EXPECT_EQ(executed, 2u);
        EXPECT_TRUE(host_.executed.empty());
        return;
    }
    EXPECT_EQ(shown, "12");
    EXPECT_EQ(executed, 0u);
    EXPECT_EQ(host_.executed, std::vector<std::string>{"put 1 into x"});
    EXPECT_EQ(XJContextEvaluate("nonsense(", 6, &text), static_cast<XJError>(kQVExternalFailed));
    EXPECT_EQ(XJContextExecute("fail"), static_cast<XJError>(kQVExternalFailed));
}

INSTANTIATE_TEST_SUITE_P(Versions, ContextTest, ::testing::Values(3u, 4u, 5u, 6u, 7u));

class ObjectTest : public ::testing::Test {
protected:
    ObjectTest() {
        s_interface = host_.Table();
        card_ = host_.AddObject("card 1");
    }
    MiniHost host_;
    QVExternalObject* card_;
};

TEST_F(ObjectTest, ResolvesAndFollowsTheObject) {
    XJObjectRef object = nullptr;
    EXPECT_EQ(XJObjectResolve(nullptr, &object), static_cast<XJError>(kQVExternalNoObjectChunk));
    EXPECT_EQ(XJObjectResolve("card 1 and card 2", &object),
              static_cast<XJError>(kQVExternalNotAnObjectChunk));
    EXPECT_EQ(XJObjectResolve("card 9", &object), static_cast<XJError>(kQVExternalNotAnObject));
    ASSERT_EQ(XJObjectResolve("card 1", &object), 0u);
    EXPECT_EQ(object, card_);
    bool exists = false;
    EXPECT_EQ(XJObjectExists(object, &exists), 0u);
    EXPECT_TRUE(exists);
    host_.DeleteObject("card 1");
    EXPECT_EQ(XJObjectExists(object, &exists), 0u);
    EXPECT_FALSE(exists);
    EXPECT_EQ(XJObjectSend(object, "mouseUp", ""), static_cast<XJError>(kQVExternalObjectDeleted));
    EXPECT_EQ(XJObjectRelease(object), 0u);
    EXPECT_EQ(XJObjectRetain(nullptr), static_cast<XJError>(kQVExternalNoObject));
}

TEST_F(ObjectTest, PropertiesGoThroughATemporary) {
    int32_t width = 250;
    EXPECT_EQ(XJObjectSet(card_, 2, "uWidth", nullptr, &width), 0u);
    const char* colour = "red";
    EXPECT_EQ(XJObjectSet(card_, 6, "uSet", "colour", &colour), 0u);
    EXPECT_EQ(card_->properties["uWidth"], "250");
    EXPECT_EQ(card_->property_sets["uSet"]["colour"], "red");
    int32_t read = 0;
    EXPECT_EQ(XJObjectGet(card_, 2, "uWidth", nullptr, &read), 0u);
    EXPECT_EQ(read, 250);
    char* text = nullptr;
    EXPECT_EQ(Fetched(XJObjectGet(card_, 6, "uSet", "colour", &text), text), "red");
    EXPECT_EQ(XJObjectGet(card_, 6, nullptr, nullptr, &text),
              static_cast<XJError>(kQVExternalNoPropertyName));
    EXPECT_EQ(XJObjectGet(card_, 6, "exit", nullptr, &text),
              static_cast<XJError>(kQVExternalExitAll));
    EXPECT_EQ(XJObjectGet(card_, 2, "uSet", "colour", &read),
              static_cast<XJError>(kQVExternalNotANumber));
    EXPECT_EQ(host_.LiveVariables(), 0u);
}

TEST_F(ObjectTest, SendStatusesBecomeCodes) {
    struct Case {
        uint32_t status;
        XJError code;
    };
    const Case cases[] = {{0, 0}, {1, 0}, {2, 0}, {3, 32}, {4, 33}, {5, 31}};
    for (const Case& c : cases) {
        card_->send_status = c.status;
        EXPECT_EQ(XJObjectSend(card_, "doIt", "i", 1), c.code) << c.status;
    }
    EXPECT_EQ(XJObjectSend(nullptr, "doIt", ""), static_cast<XJError>(kQVExternalNoObject));
    EXPECT_EQ(XJObjectSend(card_, nullptr, ""), static_cast<XJError>(kQVExternalNoMessage));
    EXPECT_EQ(host_.LiveVariables(), 0u);
}

TEST_F(ObjectTest, SignaturesBuildTheirArguments) {
    QVExternalChars utf8 = {"h\xC3\xA9!", 3};
    QVExternalChars native = {"ab", 2};
    const uint16_t units[] = {'w', 'i', 0};
    QVExternalUniChars wide = {units, 1};
    struct Case {
        const char* signature;
        std::vector<std::string> arguments;
    };
    // Every case sends the same variadic list; each letter takes what it needs.
    ASSERT_EQ(XJObjectSend(card_, "m", "bcirtuvwyz", 1, 'q', -3, 2.5, &utf8, "u\xC3\xA9", &wide,
                           units, &native, "zed"),
              0u);
    ASSERT_EQ(XJObjectSend(card_, "m", "xi", 7), 0u);
    ASSERT_EQ(XJObjectSend(card_, "m", ""), 0u);
    ASSERT_EQ(XJObjectSend(card_, "m", "b", 0), 0u);
    const Case expected[] = {
        {"bcirtuvwyz", {"true", "q", "-3", "2.5", "h\xE9", "u\xE9", "w", "wi", "ab", "zed"}},
        {"xi", {"", "7"}},
        {"", {}},
        {"b", {"false"}},
    };
    ASSERT_EQ(host_.delivered.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(host_.delivered[i].arguments, expected[i].arguments) << expected[i].signature;
        EXPECT_EQ(host_.delivered[i].object, "card 1");
    }
    EXPECT_EQ(host_.LiveVariables(), 0u);
}

TEST_F(ObjectTest, PostsFromAWorkerArriveAfterTheHandlerInOrder) {
    std::atomic<bool> finished{false};
    std::thread worker([&] {
        for (int i = 1; i <= 3; ++i)
            EXPECT_EQ(XJObjectPost(card_, "zqtestTick", "zi", "tick", i), 0u);
        finished = true;
    });
    // The engine thread serves the worker's waiting requests until all three are queued.
    while (!finished)
        host_.ServeOrdinary();
    worker.join();
    EXPECT_TRUE(host_.delivered.empty());
    EXPECT_EQ(card_->references, 4u);
    host_.RunPending();
    ASSERT_EQ(host_.delivered.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(host_.delivered[i].message, "zqtestTick");
        EXPECT_EQ(host_.delivered[i].arguments,
                  (std::vector<std::string>{"tick", std::to_string(i + 1)}));
    }
    EXPECT_EQ(card_->references, 1u);
    EXPECT_EQ(host_.LiveVariables(), 0u);
}

TEST_F(ObjectTest, PostToADeletedObjectDeliversNothing) {
    EXPECT_EQ(XJObjectPost(card_, "later", "z", "x"), 0u);
    host_.DeleteObject("card 1");
    host_.RunPending();
    EXPECT_TRUE(host_.delivered.empty());
    EXPECT_EQ(card_->references, 1u);
    EXPECT_EQ(host_.LiveVariables(), 0u);
}

TEST_F(ObjectTest, ShutdownFreesQueuedPostsUnsent) {
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(XJObjectPost(card_, "later", "i", i), 0u);
    EXPECT_EQ(card_->references, 4u);
    host_.Shutdown();
    EXPECT_TRUE(host_.delivered.empty());
    EXPECT_EQ(card_->references, 1u);
    EXPECT_EQ(host_.LiveVariables(), 0u);
    EXPECT_EQ(host_.over_releases, 0u);
    // After shutdown the queue refuses, and nothing is kept.
    EXPECT_EQ(XJObjectPost(card_, "later", "i", 9), 1u);
    EXPECT_EQ(card_->references, 1u);
}

}  // namespace
