// Native libraries loaded by path, through "./" with and without the library mapping, and the
// engine's resources folder.
#include "engine/objects/script_access.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/objects/dispatcher.h"
#include "engine/objects/text_helpers.h"
#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

// Checks that a path to a native library ends in a loaded library whose one symbol answers 42, and
// that failed loads give null with no error left pending. Most loads go through Load, which passes
// the handle to Answer to be called and released, so a test compares only a number. Mappings added
// to the dispatcher change what a "./" path means for the rest of the test, so the unmapped loads
// have to come first. The last test compares the resources folder with the path the system
// resolves.
class LibraryTest : public ExecTest {
protected:
    static QVAutoStringRef Text(const std::string& text) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text.c_str(), string.Out()));
        return string;
    }

    // The library's answer through its one symbol; -1 when it did not load.
    static int Answer(QVSLibraryRef library) {
        if (library == nullptr) return -1;
        auto answer = reinterpret_cast<int (*)()>(
            QVLibraryLookupSymbolByCName(library, "zq_test_library_answer"));
        // A fatal assertion cannot be used in a function that returns a value, so a missing symbol
        // is recorded here and the code still goes on to the release.
        EXPECT_NE(answer, nullptr);
        EXPECT_EQ(QVLibraryLookupSymbolByCName(library, "zq_no_such_symbol"), nullptr);
        // Called before the release, because the function's code may be unloaded together with the
        // library.
        int value = answer != nullptr ? answer() : -1;
        QVLibraryRelease(library);
        return value;
    }

    static int Load(const std::string& path) { return Answer(QVLibraryLoad(Text(path))); }

    const std::string folder_ = ZQ_TEST_LIBRARY_DIR;
};

TEST_F(LibraryTest, LoadsByNameWithoutExtension) {
    EXPECT_EQ(Load(folder_ + "/zqtestlibrary"), 42);
#if defined(_WIN32)
    EXPECT_EQ(Load(folder_ + "/zqtestlibrary.dll"), 42);
#else
    EXPECT_EQ(Load(folder_ + "/zqtestlibrary.so"), 42);
#endif
    EXPECT_EQ(QVLibraryLoad(Text(folder_ + "/zqnosuchlibrary")), nullptr);
    // An extension that matches no file is not swapped for the native one, although a library of
    // the same stem exists.
    EXPECT_EQ(QVLibraryLoad(Text(folder_ + "/zqtestlibrary.missing")), nullptr);
    EXPECT_FALSE(QVErrorIsPending());
    // A null handle is accepted by the release, the lookup and the path query alike.
    QVLibraryRelease(nullptr);
    EXPECT_EQ(QVLibraryLookupSymbolByCName(nullptr, "zq_test_library_answer"), nullptr);
    EXPECT_EQ(QVLibraryGetPathAsUtf8(nullptr), nullptr);

    QVSLibraryRef library = QVLibraryLoad(Text(folder_ + "/zqtestlibrary"));
    ASSERT_NE(library, nullptr);
    char* path = QVLibraryGetPathAsUtf8(library);
    ASSERT_NE(path, nullptr);
    // The dot shows that the reported path includes the extension, which the load was not given.
    EXPECT_NE(std::string(path).find("zqtestlibrary."), std::string::npos) << path;
    QVMemoryDeallocate(path);
    QVLibraryRelease(library);
}

// The tests run beside the library, so the engine folder holds it.
TEST_F(LibraryTest, DotSlashGoesThroughTheMappingOrTheEngineFolder) {
    EXPECT_EQ(Load("./zqtestlibrary"), 42);
    EXPECT_EQ(Load("./zqnosuchlibrary"), -1);
    QVDispatcher* dispatcher = QVDispatcherGet();
    ASSERT_NE(dispatcher, nullptr);
    ASSERT_TRUE(dispatcher->AddLibraryMapping(Text("elsewhere:" + folder_ + "/zqtestlibrary")));
    ASSERT_TRUE(dispatcher->AddLibraryMapping(Text("inside:./zqtestlibrary")));
    // This name loaded from the engine folder above; once mapped to a missing file it gives -1, so
    // a mapping wins and there is no falling back.
    ASSERT_TRUE(dispatcher->AddLibraryMapping(Text("zqtestlibrary:/no/such/folder/lib")));
    EXPECT_EQ(Load("./elsewhere"), 42);
    // The target "./zqtestlibrary" still loads although that name is now mapped elsewhere, so a
    // mapping is applied once and its target goes to the engine folder.
    EXPECT_EQ(Load("./inside"), 42);
    EXPECT_EQ(Load("./zqtestlibrary"), -1);
    EXPECT_EQ(Answer(QVLibraryLoadByCName("inside")), 42);
    EXPECT_EQ(QVLibraryLoadByCName("zqnosuchlibrary"), nullptr);

    QVAutoStringRef plain, mapped, engine;
    // Without a leading "./" the path comes back unchanged.
    ASSERT_TRUE(QVPathResolveLibraryRelative(Text("a/b"), plain.Out()));
    EXPECT_TRUE(QVStringIsEqualToCString(plain, "a/b", kQVStringCompareExact));
    // The mapped path is resolved as any other (on Windows a path without a drive gets one).
    QVAutoStringRef target;
    ASSERT_TRUE(QVPathResolveLibraryRelative(Text("./elsewhere"), mapped.Out()));
    ASSERT_TRUE(QVPathResolve(Text(folder_ + "/zqtestlibrary"), target.Out()));
    EXPECT_TRUE(QVStringIsEqualTo(mapped, target, kQVStringCompareExact));
    ASSERT_TRUE(QVSystemResolveAndQuery(QVSTR("engine"), engine.Out()));
    QVAutoStringRef inside, expected;
    ASSERT_TRUE(QVPathResolveLibraryRelative(Text("./inside"), inside.Out()));
    ASSERT_TRUE(QVStringFormat(expected.Out(), "%@/zqtestlibrary", engine.Get()));
    EXPECT_TRUE(QVStringIsEqualTo(inside, expected, kQVStringCompareExact));
}

TEST_F(LibraryTest, ResourcesFolder) {
    QVAutoStringRef special, resources, stackless;
    ASSERT_TRUE(QVEngineGetResourcesFolder(true, special.Out()));
    ASSERT_TRUE(QVSystemResolveAndQuery(QVSTR("resources"), resources.Out()));
    EXPECT_TRUE(QVStringIsEqualTo(special, resources, kQVStringCompareExact));
    EXPECT_NE(QVStringGetLength(special), 0u);
    // No default stack, so no stack file to take the folder of.
    ASSERT_TRUE(QVEngineGetResourcesFolder(false, stackless.Out()));
    // Having no stack is a success with an empty string, not a failure.
    EXPECT_EQ(QVStringGetLength(stackless), 0u);
}

}  // namespace
