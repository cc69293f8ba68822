// Externals loaded from the test libraries beside the test program: finding the library,
// sharing one external between registries, the handlers by name, and the handler call.
#include "engine/vm/externals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "tests/engine/objects/object_fixture.h"

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
constexpr const char* kExtension = ".dll";
#else
constexpr const char* kExtension = ".so";
#endif

std::string Library(const std::string& leaf) {
    return std::string(ZQ_TEST_EXTERNALS_DIR) + "/" + leaf + kExtension;
}

QVAutoStringRef Str(const std::string& text) {
    QVAutoStringRef string;
    EXPECT_TRUE(QVStringCreateWithNativeChars(text.data(), text.size(), string.Out()));
    return string;
}

QVAutoRef<QVNameRef> Name(const std::string& text) {
    QVAutoRef<QVNameRef> name;
    EXPECT_TRUE(QVNameCreateWithNativeChars(text.data(), text.size(), name.Out()));
    return name;
}

// A counter the test library keeps, read through its own export.
int Counter(const std::string& leaf, const char* symbol) {
    QVAutoRef<QVSLibraryRef> library;
    if (!QVSLibraryCreateWithPath(Str(Library(leaf)), library.Out())) return -1;
    auto read = reinterpret_cast<int (*)()>(QVSLibraryLookupSymbol(library, Str(symbol)));
    return read != nullptr ? read() : -1;
}

class ExternalsTest : public ObjectModelTest {
protected:
    // Libraries are values of the system layer, which the program starts before the engine.
    void SetUp() override {
        ObjectModelTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVSInitialize());
    }
    void TearDown() override {
        if (!old_folder_.empty()) fs::current_path(old_folder_);
        if (!scratch_.empty()) fs::remove_all(scratch_);
        QVExternalReleaseAll();
        QVSFinalize();
        ObjectModelTest::TearDown();
    }

    // A folder of the test's own holding a copy of a test library under another leaf.
    fs::path CopyInto(const std::string& leaf, const std::string& copy) {
        if (scratch_.empty()) {
            scratch_ = fs::temp_directory_path() /
                       ("zq-externals-" + std::to_string(::getpid()) + "-" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
            fs::remove_all(scratch_);
            fs::create_directories(scratch_);
        }
        fs::copy_file(Library(leaf), scratch_ / (copy + kExtension),
                      fs::copy_options::overwrite_existing);
        return scratch_;
    }
    void EnterFolder(const fs::path& folder) {
        old_folder_ = fs::current_path();
        fs::current_path(folder);
    }

    static std::string Result() {
        QVValueRef value = gQVResultVariable->GetValueRef();
        return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeString
                   ? Text(QVStringRef(value))
                   : std::string();
    }
    static std::string Errors() {
        QVAutoStringRef text;
        return gQVExecErrors->CopyText(text.Out()) ? Text(text) : std::string("?");
    }

    fs::path scratch_, old_folder_;
};

TEST_F(ExternalsTest, LibrariesAreFoundByTheirNames) {
    fs::path scratch = CopyInto("zqtestbeta", "zqtestbeside");
    struct Case {
        std::string name;
        bool with_folder;
        bool loads;
    } cases[] = {
        {Library("zqtestalpha"), false, true},
        // Without an extension the system's own is added.
        {std::string(ZQ_TEST_EXTERNALS_DIR) + "/zqtestalpha", false, true},
        // Relative names are looked for in the program's folder.
        {"zqtestalpha", false, true},
        {"./zqtestalpha", false, true},
        // Then beside the stack's file, before the program's folder.
        {"zqtestbeside", true, true},
        {"zqtestbeside", false, false},
        {"zqtestmissing", true, false},
        {"", false, false},
        // A library without either entry point, one that describes nothing.
        {"zqtestunknown", false, false},
        {"zqtestunprepared", false, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        QVAutoStringRef folder;
        if (test.with_folder) folder = Str(scratch.string());
        QVExternal* external = QVExternal::Load(Str(test.name), folder.Get());
        EXPECT_EQ(external != nullptr, test.loads);
        QVExternal::Release(external);
    }
}

// Whatever lies in the current folder is never loaded as code.
TEST_F(ExternalsTest, TheCurrentFolderIsNotSearched) {
    EnterFolder(CopyInto("zqtestbeta", "zqtesthere"));
    ASSERT_TRUE(fs::exists(fs::path("zqtesthere") += kExtension));
    for (const char* name : {"zqtesthere", "./zqtesthere"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(QVExternal::Load(Str(name), nullptr), nullptr);
        QVExternalRegistry registry;
        EXPECT_FALSE(registry.Load(Str(name)));
        EXPECT_TRUE(registry.IsEmpty());
    }
}

TEST_F(ExternalsTest, RegistriesShareOneExternalStartedOnce) {
    auto first = new QVExternalRegistry;
    auto second = new QVExternalRegistry;
    ASSERT_TRUE(first->Load(Str("zqtestalpha")));
    ASSERT_TRUE(second->Load(Str(Library("zqtestalpha"))));
    QVExternal* external = QVExternal::Load(Str("zqtestalpha"), nullptr);
    ASSERT_NE(external, nullptr);
    EXPECT_EQ(external->GetReferences(), 3u);
    QVExternal::Release(external);
    EXPECT_EQ(Counter("zqtestalpha", "zqtest_initialized"), 1);
    delete first;
    EXPECT_EQ(Counter("zqtestalpha", "zqtest_finalized"), 0);
    delete second;
    EXPECT_EQ(Counter("zqtestalpha", "zqtest_finalized"), 1);
    // A later load starts it again.
    QVExternalRegistry third;
    ASSERT_TRUE(third.Load(Str("zqtestalpha")));
    EXPECT_EQ(Counter("zqtestalpha", "zqtest_initialized"), 2);
}

// An external whose preparation failed is never started, listed or called, however often it
// is named.
TEST_F(ExternalsTest, AnUnpreparedExternalStaysRefused) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVExternalRegistry registry;
        EXPECT_FALSE(registry.Load(Str("zqtestunprepared")));
        EXPECT_TRUE(registry.IsEmpty());
    }
    EXPECT_EQ(Counter("zqtestunprepared", "zqtest_initialized"), 0);
}

TEST_F(ExternalsTest, HandlersAreFoundByNameTheFirstLoadedWinning) {
    struct Case {
        std::vector<std::string> libraries;
        uint32_t kind;
        const char* message;
        uint32_t status;
        const char* result;
    } cases[] = {
        {{"zqtestalpha", "zqtestbeta"}, kQVHandlerKindFunction, "zqshared", 1, "alpha"},
        {{"zqtestbeta", "zqtestalpha"}, kQVHandlerKindFunction, "ZqShared", 1, "beta"},
        {{"zqtestalpha", "zqtestbeta"}, kQVHandlerKindMessage, "zqbeta", 1, "beta command"},
        // Within one external the first row of a name answers too: "ZQHELLO" is never called.
        {{"zqtestalpha"}, kQVHandlerKindMessage, "ZQHELLO", 1, "hello "},
        // A command reached as a function and the reverse: the message goes on.
        {{"zqtestalpha"}, kQVHandlerKindFunction, "zqhello", 10, "untouched"},
        {{"zqtestalpha"}, kQVHandlerKindMessage, "zqShared", 10, "untouched"},
        {{"zqtestalpha"}, kQVHandlerKindMessage, "zqNobody", 10, "untouched"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.message);
        QVExternalRegistry registry;
        for (const std::string& library : test.libraries)
            ASSERT_TRUE(registry.Load(Str(library)));
        gQVResultVariable->SetValue(Str("untouched"));
        EXPECT_EQ(registry.Handle(nullptr, test.kind, Name(test.message), nullptr), test.status);
        EXPECT_EQ(Result(), test.result);
    }
}

TEST_F(ExternalsTest, ARegistryListsWhatItHolds) {
    QVExternalRegistry registry;
    ASSERT_TRUE(registry.Load(Str("zqtestalpha")));
    ASSERT_TRUE(registry.Load(Str("zqtestbeta")));
    // Without handlers an external adds nothing to answer with, but it is held.
    ASSERT_TRUE(registry.Load(Str("zqtestempty")));
    QVAutoStringRef externals, commands, functions;
    ASSERT_TRUE(registry.ListExternals(externals.Out()));
    EXPECT_EQ(Text(externals), "alpha\nbeta\nempty");
    ASSERT_TRUE(registry.ListHandlers(1, commands.Out()));
    ASSERT_TRUE(registry.ListHandlers(2, functions.Out()));
    auto sorted = [](const std::string& lines) {
        std::vector<std::string> names;
        size_t start = 0;
        while (start <= lines.size()) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            names.push_back(lines.substr(start, end - start));
            start = end + 1;
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    EXPECT_EQ(sorted(Text(commands)), (std::vector<std::string>{"zqBeta", "zqFail", "zqHello",
                                                                "zqKeep", "zqSet", "zqStoreKey"}));
    EXPECT_EQ(sorted(Text(functions)),
              (std::vector<std::string>{"zqCounts", "zqKept", "zqShared"}));
    struct Case {
        const char* name;
        uint32_t type;
        bool has;
    } cases[] = {
        {"ZQHELLO", 1, true},   {"zqhello", 2, false}, {"zqshared", 2, true},
        {"zqshared", 1, false}, {"zqnone", 1, false},
    };
    for (const Case& test : cases)
        EXPECT_EQ(registry.HasHandler(Name(test.name), test.type), test.has) << test.name;
}

TEST_F(ExternalsTest, ALibraryWithoutHandlersLeavesTheRegistryEmpty) {
    QVExternalRegistry registry;
    EXPECT_TRUE(registry.Load(Str("zqtestempty")));
    EXPECT_TRUE(registry.IsEmpty());
}

// Parameters bound to script variables reach the caller's variable; the others are values.
TEST_F(ExternalsTest, AHandlerCallSeesTheCallersVariables) {
    QVExternalRegistry registry;
    ASSERT_TRUE(registry.Load(Str("zqtestalpha")));
    QVVariable* variable = nullptr;
    ASSERT_TRUE(QVVariableCreateWithName(Name("target"), variable));
    ASSERT_TRUE(variable->SetValue(Str("before")));
    QVContainer container;
    container.SetVariable(variable);
    QVParameterList list;
    ASSERT_TRUE(list.AddValue(Str("ignored")));
    ASSERT_TRUE(list.AddValue(Str("after")));
    list.Get()->SetContainer(&container);
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqSet"), list.Get()),
              uint32_t(kQVExecStatusNormal));
    QVValueRef value = variable->GetValueRef();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Text(QVStringRef(value)), "after");
    // A value parameter changed by the external changes nothing of the caller's.
    QVParameterList values;
    ASSERT_TRUE(values.AddValue(Str("kept")));
    ASSERT_TRUE(values.AddValue(Str("changed")));
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqSet"), values.Get()),
              uint32_t(kQVExecStatusNormal));
    EXPECT_EQ(Text(QVStringRef(values.Get()->GetValueRefDefault())), "kept");
    delete variable;
}

TEST_F(ExternalsTest, AFailingHandlerRaisesItsText) {
    QVExternalRegistry registry;
    ASSERT_TRUE(registry.Load(Str("zqtestalpha")));
    gQVExecErrors->Clear();
    gQVResultVariable->SetValue(Str("untouched"));
    QVParameterList list;
    ASSERT_TRUE(list.AddValue(Str("it broke")));
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqFail"), list.Get()),
              uint32_t(kQVExecStatusError));
    EXPECT_EQ(Errors(), "634,0,0,it broke");
    EXPECT_EQ(Result(), "untouched");
    // A handler answering true with its result untouched empties the engine's result.
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqSet"), nullptr),
              uint32_t(kQVExecStatusError));
    gQVExecErrors->Clear();
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindFunction, Name("zqShared"), nullptr),
              uint32_t(kQVExecStatusNormal));
    EXPECT_EQ(Result(), "alpha");
}

// A parameter an external keeps stays valid after the call, cut off from the caller's
// variable, until the external lets it go.
TEST_F(ExternalsTest, AKeptParameterOutlivesTheCallAsEmpty) {
    QVExternalRegistry registry;
    ASSERT_TRUE(registry.Load(Str("zqtestalpha")));
    QVVariable* variable = nullptr;
    ASSERT_TRUE(QVVariableCreateWithName(Name("held"), variable));
    ASSERT_TRUE(variable->SetValue(Str("secret")));
    QVContainer container;
    container.SetVariable(variable);
    QVParameterList list;
    ASSERT_TRUE(list.AddValue(kQVEmptyString));
    list.Get()->SetContainer(&container);
    ASSERT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqKeep"), list.Get()),
              uint32_t(kQVExecStatusNormal));
    delete variable;
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindFunction, Name("zqKept"), nullptr),
              uint32_t(kQVExecStatusNormal));
    EXPECT_EQ(Result(), "");
}

// What an external stores through the element slot 17 hands back lands in the caller's array.
TEST_F(ExternalsTest, AStoreThroughALookedUpElementChangesTheArray) {
    QVExternalRegistry registry;
    ASSERT_TRUE(registry.Load(Str("zqtestalpha")));
    QVVariable* variable = nullptr;
    ASSERT_TRUE(QVVariableCreateWithName(Name("array"), variable));
    QVContainer container;
    container.SetVariable(variable);
    for (const char* value : {"one", "two"}) {
        SCOPED_TRACE(value);
        QVParameterList list;
        ASSERT_TRUE(list.AddValue(kQVEmptyString));
        ASSERT_TRUE(list.AddValue(Str("Colour")));
        ASSERT_TRUE(list.AddValue(Str(value)));
        list.Get()->SetContainer(&container);
        ASSERT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqStoreKey"), list.Get()),
                  uint32_t(kQVExecStatusNormal));
        QVValueRef array = variable->GetValueRef();
        ASSERT_NE(array, nullptr);
        ASSERT_EQ(QVValueGetTypeCode(array), kQVValueTypeCodeArray);
        QVValueRef element = nullptr;
        ASSERT_TRUE(QVArrayFetchValue(QVArrayRef(array), false, Name("colour"), element));
        EXPECT_EQ(Text(QVStringRef(element)), value);
    }
    delete variable;
}

// Stand-in answerers still answer after the externals' own handlers.
TEST_F(ExternalsTest, AnAnswererAnswersWhatNoHandlerTakes) {
    QVExternalRegistry registry;
    ASSERT_TRUE(registry.Load(Str("zqtestalpha")));
    registry.SetAnswerer(
        [](QVObject*, uint32_t, QVNameRef, QVParameter*) { return uint32_t(kQVExecStatusPass); });
    EXPECT_FALSE(registry.IsEmpty());
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqNobody"), nullptr),
              uint32_t(kQVExecStatusPass));
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindFunction, Name("zqShared"), nullptr),
              uint32_t(kQVExecStatusNormal));
}

}  // namespace
