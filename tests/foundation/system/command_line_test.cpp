/*
 * Records a command line through the capture call or the setters and reads it back through the
 * getters. Three small helpers turn the library's strings and lists into standard ones, so the
 * tests compare plain values. The record outlasts the call that made it, so the order of steps
 * inside a test matters: a later capture replaces the name and arguments, and a restart of the
 * library empties them.
 */
#include <string>
#include <vector>

#include "foundation/system/system.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

using CommandLineTest = SystemTest;

std::string Name() {
    Owned<QVStringRef> name;
    EXPECT_TRUE(QVSCommandLineGetName(name.out()));
    return Utf8(name);
}

std::vector<std::string> Arguments() {
    Owned<QVProperListRef> list;
    EXPECT_TRUE(QVSCommandLineGetArguments(list.out()));
    std::vector<std::string> arguments;
    // The cast checks nothing, so this holds only for a list made up of strings.
    for (uint32_t i = 0; i < QVProperListGetLength(list); ++i)
        arguments.push_back(
            Utf8(static_cast<QVStringRef>(QVProperListFetchElementAtIndex(list, i))));
    return arguments;
}

std::string Filename() {
    Owned<QVStringRef> filename;
    EXPECT_TRUE(QVSCommandLineGetFilename(filename.out()));
    return Utf8(filename);
}

TEST_F(CommandLineTest, NothingRecordedGivesEmptyValues) {
    EXPECT_EQ(Name(), "");
    EXPECT_TRUE(Arguments().empty());
    EXPECT_EQ(Filename(), "");
    Owned<QVProperListRef> list;
    ASSERT_TRUE(QVSCommandLineGetArguments(list.out()));
    // This compares references, not contents: with nothing recorded, the getter must hand out the
    // shared empty list itself.
    EXPECT_EQ(list.get(), kQVEmptyProperList);
}

TEST_F(CommandLineTest, Capture) {
    struct Case {
        std::vector<const char*> texts;
        const char* name;
        std::vector<std::string> arguments;
    };
    // The first text becomes the name and the rest the arguments, so four texts give one name and
    // three arguments, the empty last one included. With no texts the count is 0 and data() may be
    // null.
    const Case cases[] = {
        {{}, "", {}},
        {{"standalone"}, "standalone", {}},
        {{"C:/Program Files/app.exe", "-u", "caf\xC3\xA9", ""},
         "C:/Program Files/app.exe",
         {"-u", "caf\xC3\xA9", ""}},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(QVSCommandLineCapture(uint32_t(c.texts.size()), c.texts.data()));
        EXPECT_EQ(Name(), c.name);
        EXPECT_EQ(Arguments(), c.arguments);
        Owned<QVProperListRef> list;
        ASSERT_TRUE(QVSCommandLineGetArguments(list.out()));
        // A caller must not be able to change the record through the list it was given.
        EXPECT_FALSE(QVProperListIsMutable(list));
    }
}

TEST_F(CommandLineTest, SettersKeepTheirOwnCopies) {
    Owned<QVStringRef> name;
    ASSERT_TRUE(QVStringCreateMutable(0, name.out()));
    ASSERT_TRUE(QVStringAppendNativeChars(name, "first", 5));
    ASSERT_TRUE(QVSCommandLineSetName(name));
    ASSERT_TRUE(QVSCommandLineSetFilename(name));
    // Had a setter kept the reference instead of a copy, its getter would now give "first!".
    ASSERT_TRUE(QVStringAppendNativeChars(name, "!", 1));
    EXPECT_EQ(Name(), "first");
    EXPECT_EQ(Filename(), "first");

    Owned<QVProperListRef> list;
    ASSERT_TRUE(QVProperListCreateMutable(list.out()));
    Owned<QVStringRef> one(NewString("one"));
    ASSERT_TRUE(QVProperListPushElementOntoBack(list, one));
    ASSERT_TRUE(QVSCommandLineSetArguments(list));
    // The same check for the list: a kept reference would show "one" twice.
    ASSERT_TRUE(QVProperListPushElementOntoBack(list, one));
    EXPECT_EQ(Arguments(), std::vector<std::string>{"one"});

    // Capturing replaces the name and the arguments but not the file name.
    const char* texts[] = {"again"};
    ASSERT_TRUE(QVSCommandLineCapture(1, texts));
    EXPECT_EQ(Name(), "again");
    EXPECT_TRUE(Arguments().empty());
    EXPECT_EQ(Filename(), "first");
}

TEST_F(CommandLineTest, StartUpEmptiesTheNameAndArguments) {
    const char* texts[] = {"program", "argument"};
    ASSERT_TRUE(QVSCommandLineCapture(2, texts));
    QVSFinalize();
    ASSERT_TRUE(QVSInitialize());
    EXPECT_EQ(Name(), "");
    EXPECT_TRUE(Arguments().empty());
}

TEST_F(CommandLineTest, TheProcessCommandLine) {
    if (!QVSCommandLineCaptureWindows())
        GTEST_SKIP() << "this system keeps no command line for the process";
    // The name may come with a folder or an extension, so only a part of it is looked for.
    EXPECT_NE(Name().find("foundation_tests"), std::string::npos) << Name();
}

}  // namespace
