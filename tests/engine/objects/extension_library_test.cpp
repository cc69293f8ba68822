// The native libraries that a builder extension's foreign handlers name: mapped and relative
// names come from the program's folder, never from the current folder, where anyone may have
// planted a library of the same name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "engine/objects/dispatcher.h"
#include "engine/vm/extensions.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "tests/engine/script/exec_fixture.h"
#include "tests/support/module_builder.h"

namespace fs = std::filesystem;

namespace {

class ExtensionLibraryTest : public ExecTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ExecTest::SetUp());
        // The tests run beside the test library, so the program's folder holds it.
        fs::path library = fs::path(ZQ_TEST_LIBRARY_DIR) / "zqtestlibrary";
        extension_ = fs::exists(fs::path(library).concat(".dll")) ? ".dll" : ".so";
        library.concat(extension_);
        planted_ = fs::temp_directory_path() /
                   ("zq_planted_" + std::to_string(reinterpret_cast<uintptr_t>(this)));
        fs::create_directories(planted_ / "sub");
        fs::copy_file(library, planted_ / ("planted" + extension_));
        fs::copy_file(library, planted_ / "sub" / ("planted" + extension_));
        outer_ = fs::current_path();
        fs::current_path(planted_);
        QVTestBytes bytes = QVTestModuleBuilder("com.example.planter", 2).Bytes();
        QVAutoRef<QVDataRef> data;
        ASSERT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
        ASSERT_TRUE(QVScriptCreateModuleFromData(data, module_));
    }
    void TearDown() override {
        QVScriptReleaseModule(module_);
        std::error_code ignored;
        fs::current_path(outer_, ignored);
        fs::remove_all(planted_, ignored);
        ExecTest::TearDown();
    }

    static QVAutoStringRef Text(const std::string& text) {
        QVAutoStringRef string;
        EXPECT_TRUE(QVStringCreateWithCString(text.c_str(), string.Out()));
        return string;
    }

    bool Resolves(const std::string& name) {
        QVSLibraryRef library = nullptr;
        bool loaded = QVExtensionResolveLibrary(module_, Text(name), library);
        if (library != nullptr) QVValueRelease(library);
        QVErrorReset();
        return loaded;
    }

    std::string extension_;
    fs::path planted_;
    fs::path outer_;
    QVScriptModule* module_ = nullptr;
};

TEST_F(ExtensionLibraryTest, MappedAndRelativeNamesComeFromTheProgramsFolder) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    ASSERT_NE(dispatcher, nullptr);
    for (const char* entry :
         {"com.example.planter/qualified:planted", "bare:planted", "nested:sub/planted",
          "beside:zqtestlibrary", "com.example.planter/dotted:./zqtestlibrary"})
        ASSERT_TRUE(dispatcher->AddLibraryMapping(Text(entry)));
    struct Case {
        std::string name;
        bool loads;
    } cases[] = {
        // What the mapping names is looked for beside the program: the planted copies in the
        // current folder are never taken.
        {"qualified", false},
        {"bare", false},
        {"nested", false},
        {"beside", true},
        {"dotted", true},
        // Unmapped names with a folder in them are the program's too.
        {"sub/planted", false},
        {"./planted", false},
        {"./zqtestlibrary", true},
        // A full path is taken as it is.
        {(planted_ / "planted").generic_string(), true},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Resolves(test.name), test.loads) << test.name;
}

}  // namespace
