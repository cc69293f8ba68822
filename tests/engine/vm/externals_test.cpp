// Externals loaded from the test libraries beside the test program: finding the library,
// sharing one external between registries, the handlers by name, and the handler call.
#include "engine/vm/externals.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/notify.h"
#include "engine/script/container.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/parameter.h"
#include "engine/script/variable.h"
#include "engine/vm/external_interface.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "tests/engine/objects/object_fixture.h"

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
// Added to names given without an extension, both when a library is opened and when one is copied
// under another leaf.
constexpr const char* kExtension = ".dll";
#else
constexpr const char* kExtension = ".so";
#endif

std::string Library(const std::string& leaf) {
    return std::string(ZQ_TEST_EXTERNALS_DIR) + "/" + leaf + kExtension;
}

// Returns an owning holder, so a call such as Load(Str("x")) keeps the string alive until the
// whole expression has ended and then lets it go.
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
    // Opens the library directly instead of through QVExternal, so reading a counter neither
    // starts the external nor adds to its references. The answer is -1 when the library or the
    // symbol cannot be found, which no count can be confused with.
    QVAutoRef<QVSLibraryRef> library;
    if (!QVSLibraryCreateWithPath(Str(Library(leaf)), library.Out())) return -1;
    // The looked-up symbol has no type of its own; the cast must agree with the export, a function
    // without parameters that returns int.
    auto read = reinterpret_cast<int (*)()>(QVSLibraryLookupSymbol(library, Str(symbol)));
    return read != nullptr ? read() : -1;
}

class ExternalsTest : public ObjectModelTest {
protected:
    // Libraries are values of the system layer, which the program starts before the engine.
    void SetUp() override {
        ObjectModelTest::SetUp();
        // An assertion that fails in the base method returns from that method only, so the failure
        // has to be asked for before going on.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVSInitialize());
    }
    void TearDown() override {
        // A loaded library's file cannot be removed on Windows: the externals go first.
        QVExternalReleaseAll();
        // The process must leave the scratch folder before the folder is removed, and the next
        // test must not start inside it.
        if (!old_folder_.empty()) fs::current_path(old_folder_);
        // With an error code the removal reports failure instead of throwing, so the two shutdown
        // steps below still run.
        std::error_code ignored;
        if (!scratch_.empty()) fs::remove_all(scratch_, ignored);
        // Ends the system layer after the externals that use its libraries were released, and
        // before the base undoes its own set-up.
        QVSFinalize();
        ObjectModelTest::TearDown();
    }

    // A folder of the test's own holding a copy of a test library under another leaf.
    fs::path CopyInto(const std::string& leaf, const std::string& copy) {
        // The folder is made at the first copy and reused by later ones in the same test. Its name
        // holds the process id and the test's name, so test programs running side by side do not
        // share it, and remains of an earlier run are removed first.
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
        // Remembers where to return to in TearDown. Enter one folder per test: a second call would
        // overwrite the starting folder with the first one entered.
        old_folder_ = fs::current_path();
        fs::current_path(folder);
    }

    static std::string Result() {
        // Gives an empty text for a result that is absent or not a string as well, so an expected
        // "" does not tell these apart from an empty string.
        QVValueRef value = gQVResultVariable->GetValueRef();
        return value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeString
                   ? Text(QVStringRef(value))
                   : std::string();
    }
    static std::string Errors() {
        QVAutoStringRef text;
        // "?" stands for a failed copy and equals none of the expected texts, so the failure shows
        // in the comparison.
        return gQVExecErrors->CopyText(text.Out()) ? Text(text) : std::string("?");
    }

    // An empty path means that the test made no folder, or entered none, and TearDown then skips
    // that step.
    fs::path scratch_, old_folder_;
};

TEST_F(ExternalsTest, LibrariesAreFoundByTheirNames) {
    // The copy has a leaf that the other test libraries do not use, so loading it proves that the
    // given folder was searched. The same name without the folder is expected to fail.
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
        // Made anew for each row and left empty when the row gives no folder, so the folder of one
        // row cannot help the next one to load.
        QVAutoStringRef folder;
        // Folders are given in the engine's "/" form, as a stack's file gives them.
        if (test.with_folder) folder = Str(scratch.generic_string());
        QVExternal* external = QVExternal::Load(Str(test.name), folder.Get());
        EXPECT_EQ(external != nullptr, test.loads);
        // Runs for the refused names too, where `external` is null.
        QVExternal::Release(external);
    }
}

// Whatever lies in the current folder is never loaded as code.
TEST_F(ExternalsTest, TheCurrentFolderIsNotSearched) {
    EnterFolder(CopyInto("zqtestbeta", "zqtesthere"));
    // Checks that the file really lies in the current folder; without it the refusals below would
    // pass for the wrong reason.
    ASSERT_TRUE(fs::exists(fs::path("zqtesthere") += kExtension));
    for (const char* name : {"zqtesthere", "./zqtesthere"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(QVExternal::Load(Str(name), nullptr), nullptr);
        // The same refusal through a registry, which must also be left without an entry for the
        // library it could not load.
        QVExternalRegistry registry;
        EXPECT_FALSE(registry.Load(Str(name)));
        EXPECT_TRUE(registry.IsEmpty());
    }
}

TEST_F(ExternalsTest, RegistriesShareOneExternalStartedOnce) {
    // Allocated by hand so that the test decides when each registry goes, and can read the
    // counters between the two deletions.
    auto first = new QVExternalRegistry;
    auto second = new QVExternalRegistry;
    ASSERT_TRUE(first->Load(Str("zqtestalpha")));
    // Named by its full path here and by its bare leaf above: both must lead to the same external,
    // or the count of references below would be lower.
    ASSERT_TRUE(second->Load(Str(Library("zqtestalpha"))));
    QVExternal* external = QVExternal::Load(Str("zqtestalpha"), nullptr);
    ASSERT_NE(external, nullptr);
    // One reference for each of the two registries and one for the direct load just made.
    EXPECT_EQ(external->GetReferences(), 3u);
    // Must come before the registries are deleted. With this reference still held, deleting the
    // second one would not be the last release and the external would not be finalized.
    QVExternal::Release(external);
    EXPECT_EQ(Counter("zqtestalpha", "zqtest_initialized"), 1);
    delete first;
    // One registry still holds the external, so its finalizer has not run yet.
    EXPECT_EQ(Counter("zqtestalpha", "zqtest_finalized"), 0);
    delete second;
    EXPECT_EQ(Counter("zqtestalpha", "zqtest_finalized"), 1);
    // A later load starts it again.
    QVExternalRegistry third;
    ASSERT_TRUE(third.Load(Str("zqtestalpha")));
    // The counter goes on from the earlier start, so 2 means one start for the first two
    // registries together and one for this third.
    EXPECT_EQ(Counter("zqtestalpha", "zqtest_initialized"), 2);
}

// An external whose preparation failed is never started, listed or called, however often it
// is named.
TEST_F(ExternalsTest, AnUnpreparedExternalStaysRefused) {
    // The second round shows that the first refusal left nothing behind that would let the same
    // library through later.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QVExternalRegistry registry;
        EXPECT_FALSE(registry.Load(Str("zqtestunprepared")));
        EXPECT_TRUE(registry.IsEmpty());
    }
    // Exactly 0 and not -1: the library itself can be opened and its counter read, but the
    // external was not started.
    EXPECT_EQ(Counter("zqtestunprepared", "zqtest_initialized"), 0);
}

TEST_F(ExternalsTest, HandlersAreFoundByNameTheFirstLoadedWinning) {
    // Each row builds its own registry, and the order of `libraries` is the order of loading. Both
    // alpha and beta have a function zqShared, so the first two rows differ in the winner: "alpha"
    // when alpha is loaded first, "beta" when beta is. The spelling of the message varies to show
    // that names match caselessly.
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
        // A known result set before the call: the rows with status 10 expect to find it again,
        // which shows that no handler wrote to it.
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
    // The list is chosen by number: 1 gives the commands and 2 the functions, the same numbers
    // HasHandler takes below.
    ASSERT_TRUE(registry.ListHandlers(1, commands.Out()));
    ASSERT_TRUE(registry.ListHandlers(2, functions.Out()));
    // Splits the lines and sorts them, so the check depends on which names are listed and not on
    // their order.
    auto sorted = [](const std::string& lines) {
        std::vector<std::string> names;
        size_t start = 0;
        // The comparison includes the size so that the text after the last line break is taken
        // too. For "a\nb", of size 3, the starts are 0 and 2, and then 4 ends the loop. An empty
        // text gives one empty name.
        while (start <= lines.size()) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            names.push_back(lines.substr(start, end - start));
            start = end + 1;
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    // A name appears once, in the spelling of its first row: zqHello is listed and its twin
    // ZQHELLO is not.
    EXPECT_EQ(sorted(Text(commands)), (std::vector<std::string>{"zqBeta", "zqFail", "zqHello",
                                                                "zqKeep", "zqSet", "zqStoreKey"}));
    // Alpha and beta both offer zqShared, yet it is listed once.
    EXPECT_EQ(sorted(Text(functions)),
              (std::vector<std::string>{"zqCounts", "zqKept", "zqShared"}));
    // The name is matched caselessly but the type must be right: zqhello is a command (1) and not
    // a function (2), and zqshared is the reverse.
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
    // Two separate answers: Load says that the external was accepted, while IsEmpty says whether
    // the registry has anything to answer a message with. A refused library gives false from the
    // first.
    EXPECT_TRUE(registry.Load(Str("zqtestempty")));
    EXPECT_TRUE(registry.IsEmpty());
}

// Parameters bound to script variables reach the caller's variable; the others are values.
TEST_F(ExternalsTest, AHandlerCallSeesTheCallersVariables) {
    QVExternalRegistry registry;
    ASSERT_TRUE(registry.Load(Str("zqtestalpha")));
    QVVariable* variable = nullptr;
    // The variable belongs to the test, which deletes it at the end; the container and the
    // parameter merely refer to it.
    ASSERT_TRUE(QVVariableCreateWithName(Name("target"), variable));
    ASSERT_TRUE(variable->SetValue(Str("before")));
    QVContainer container;
    container.SetVariable(variable);
    QVParameterList list;
    ASSERT_TRUE(list.AddValue(Str("ignored")));
    ASSERT_TRUE(list.AddValue(Str("after")));
    // Binds the first parameter to the variable. The handler stores the text of its second
    // parameter through it, so the variable turns from "before" into "after" and the parameter's
    // own value "ignored" plays no part.
    list.Get()->SetContainer(&container);
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqSet"), list.Get()),
              uint32_t(kQVExecStatusNormal));
    QVValueRef value = variable->GetValueRef();
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(Text(QVStringRef(value)), "after");
    // A value parameter changed by the external changes nothing of the caller's.
    QVParameterList values;
    // The same call without a container: the handler's store has no variable of the caller to
    // reach, and the first parameter must still read "kept" afterwards.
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
    // The error list and the result are global and may hold something from earlier calls, so both
    // are put into a known state first.
    gQVExecErrors->Clear();
    gQVResultVariable->SetValue(Str("untouched"));
    QVParameterList list;
    ASSERT_TRUE(list.AddValue(Str("it broke")));
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqFail"), list.Get()),
              uint32_t(kQVExecStatusError));
    // The handler's own text ends the entry, behind the numeric fields.
    EXPECT_EQ(Errors(), "634,0,0,it broke");
    // A failing call leaves the engine's result as it was before.
    EXPECT_EQ(Result(), "untouched");
    // A handler answering true with its result untouched empties the engine's result.
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqSet"), nullptr),
              uint32_t(kQVExecStatusError));
    gQVExecErrors->Clear();
    // Earlier failures do not stick to the registry: once the list is cleared, the next call
    // answers and sets the result as usual.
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
    // The parameter's own value is empty and "secret" lives in the variable, so a later "secret"
    // could only have come from the variable.
    ASSERT_TRUE(list.AddValue(kQVEmptyString));
    list.Get()->SetContainer(&container);
    ASSERT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqKeep"), list.Get()),
              uint32_t(kQVExecStatusNormal));
    // Deleted while the external still holds the parameter. The next call reads that parameter, so
    // a link to the variable that had survived the first call would now lead to freed memory.
    delete variable;
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindFunction, Name("zqKept"), nullptr),
              uint32_t(kQVExecStatusNormal));
    // Empty, although the variable held "secret" during the first call.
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
    // Two rounds on one variable: the first has to create the array and its element, as the
    // variable starts without a value, and the second has to replace the element that is already
    // there.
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
        // Stored under "Colour" and fetched as "colour", so the lookup is caseless.
        ASSERT_TRUE(QVArrayFetchValue(QVArrayRef(array), false, Name("colour"), element));
        EXPECT_EQ(Text(QVStringRef(element)), value);
    }
    delete variable;
}

// Stand-in answerers still answer after the externals' own handlers.
TEST_F(ExternalsTest, AnAnswererAnswersWhatNoHandlerTakes) {
    QVExternalRegistry registry;
    ASSERT_TRUE(registry.Load(Str("zqtestalpha")));
    // The answerer returns the pass status for whatever it is asked, which makes it easy to see
    // whether it was reached.
    registry.SetAnswerer(
        [](QVObject*, uint32_t, QVNameRef, QVParameter*) { return uint32_t(kQVExecStatusPass); });
    EXPECT_FALSE(registry.IsEmpty());
    // Without an answerer the same message gives status 10; the different status here must come
    // from the answerer.
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindMessage, Name("zqNobody"), nullptr),
              uint32_t(kQVExecStatusPass));
    // The external's own handler is asked first, so the answerer does not get to see this message.
    EXPECT_EQ(registry.Handle(nullptr, kQVHandlerKindFunction, Name("zqShared"), nullptr),
              uint32_t(kQVExecStatusNormal));
}

}  // namespace

// ---- The interface table, called as the test external calls it -----------------------------

namespace {

// Option bits to be combined with a type code. With kOctal the text "012" is read as 10 and with
// kDecimal as 12; with neither, the context's convertOctals setting decides.
constexpr uint32_t kOctal = 1u << kQVExternalConvertOctalsShift;
constexpr uint32_t kDecimal = 2u << kQVExternalConvertOctalsShift;

// Gets the interface table from an export of the loaded external and calls its entries directly.
// The tests thereby see the codes and values an external would, without needing a handler for each
// entry.
class InterfaceTest : public ExternalsTest {
protected:
    void SetUp() override {
        ExternalsTest::SetUp();
        if (HasFatalFailure()) return;
        registry_ = new QVExternalRegistry;
        ASSERT_TRUE(registry_->Load(Str("zqtestalpha")));
        QVAutoRef<QVSLibraryRef> library;
        // This reference to the library ends with SetUp. The table is used long after that, which
        // works because the registry holds the external until TearDown.
        ASSERT_TRUE(QVSLibraryCreateWithPath(Str(Library("zqtestalpha")), library.Out()));
        auto table = reinterpret_cast<const QVExternalInterface* (*)()>(
            QVSLibraryLookupSymbol(library, Str("zqtest_table")));
        ASSERT_NE(table, nullptr);
        t = table();
        ASSERT_NE(t, nullptr);
    }
    void TearDown() override {
        // The variables go before the registry, as they are released through the table. If SetUp
        // stopped before `t` was set, no variable was made and the loop does not touch the null
        // pointer.
        for (__QVVariable* variable : made_)
            t->variable_release(variable);
        delete registry_;
        ExternalsTest::TearDown();
    }

    // A temporary variable of the table's own, released with the test.
    __QVVariable* Make() {
        __QVVariable* variable = nullptr;
        EXPECT_EQ(t->variable_create(&variable), 0u);
        // The list owns this reference. A test must not release the variable itself unless it has
        // retained it first, or TearDown would release it a second time.
        made_.push_back(variable);
        return variable;
    }
    __QVVariable* MakeText(const char* text) {
        __QVVariable* variable = Make();
        // Takes the address of the pointer to the text, not the text itself; the same holds for
        // the other C string forms and for keys.
        EXPECT_EQ(t->variable_store(variable, kQVExternalTypeNativeCString, &text), 0u);
        return variable;
    }
    __QVVariable* MakeNumber(double number) {
        __QVVariable* variable = Make();
        EXPECT_EQ(t->variable_store(variable, kQVExternalTypeReal, &number), 0u);
        return variable;
    }
    // An empty variable becomes an array with its first element. Repeated keys would store into
    // the same element, so the array can have fewer entries than the list given here.
    __QVVariable* MakeArray(std::vector<std::pair<const char*, const char*>> elements) {
        __QVVariable* variable = Make();
        for (auto [key, value] : elements) {
            __QVVariable* element = nullptr;
            // The `true` asks for the element to be created when the key is not there yet.
            EXPECT_EQ(t->variable_lookup_key(variable, kQVExternalTypeNativeCString, &key, true,
                                             &element),
                      0u);
            EXPECT_EQ(t->variable_store(element, kQVExternalTypeNativeCString, &value), 0u);
            // The lookup handed out a reference to the element, which is given back once the value
            // is stored; the array keeps the element.
            t->variable_release(element);
        }
        return variable;
    }
    // Gives the text, or "error " and the code, so one comparison covers both outcomes. The
    // fetched text is not freed here: a native C string belongs to the variable and lasts until
    // its next native fetch, which is why it is copied at once.
    std::string NativeText(__QVVariable* variable, uint32_t option = 0) {
        const char* text = nullptr;
        uint32_t code = t->variable_fetch(variable, kQVExternalTypeNativeCString | option, &text);
        return code == 0 ? std::string(text) : "error " + std::to_string(code);
    }

    const QVExternalInterface* t = nullptr;

private:
    QVExternalRegistry* registry_ = nullptr;
    std::vector<__QVVariable*> made_;
};

TEST_F(InterfaceTest, TheTableIsTheEnginesVersion) {
    EXPECT_EQ(t->version, 7u);
    // The reserved slots can be called like the others, and answer with a code.
    EXPECT_EQ(t->reserved_12(), 2u);
    EXPECT_EQ(t->reserved_13(), 2u);
}

TEST_F(InterfaceTest, IntegersFetchByTheirRules) {
    // A row gives either a text or, when the text is null, a number. Nearly integral numbers count
    // as integral: 3.0000000000000004 gives 3 and 0.9999999999999999 gives 1, while 2.5 is
    // refused.
    struct Case {
        const char* text;  // none: the number
        double number;
        uint32_t option;
        // In these rows 10 is a text that is no number, 11 a number with a fraction and 16 one
        // outside the type's range. The limits are tested on both sides: 2147483647 is the highest
        // integer, so 2147483648 gives 16. "-0" as a cardinal gives 16 too, although its value
        // would fit.
        uint32_t code;
        // Wide enough for both the signed and the unsigned 32-bit range, and compared only when
        // the code is 0.
        int64_t value;
    } cases[] = {
        {nullptr, 3.0000000000000004, kQVExternalTypeInteger, 0, 3},
        {nullptr, 2.5, kQVExternalTypeInteger, 11, 0},
        {nullptr, -2147483648.0, kQVExternalTypeInteger, 0, -2147483648LL},
        {nullptr, 2147483648.0, kQVExternalTypeInteger, 16, 0},
        {nullptr, 4294967295.0, kQVExternalTypeCardinal, 0, 4294967295LL},
        {nullptr, 4294967296.0, kQVExternalTypeCardinal, 16, 0},
        {nullptr, -1.0, kQVExternalTypeCardinal, 16, 0},
        {nullptr, 0.9999999999999999, kQVExternalTypeInteger, 0, 1},
        {" 0x1F ", 0, kQVExternalTypeInteger, 0, 31},
        {"0x", 0, kQVExternalTypeInteger, 0, 0},
        {"012", 0, kQVExternalTypeInteger | kOctal, 0, 10},
        {"012", 0, kQVExternalTypeInteger | kDecimal, 0, 12},
        // The context's convertOctals is clear outside a handler.
        {"012", 0, kQVExternalTypeInteger, 0, 12},
        {"018", 0, kQVExternalTypeInteger | kOctal, 10, 0},
        {"12.000", 0, kQVExternalTypeInteger, 0, 12},
        {"12.5", 0, kQVExternalTypeInteger, 11, 0},
        {"12abc", 0, kQVExternalTypeInteger, 10, 0},
        {"5.", 0, kQVExternalTypeInteger, 0, 5},
        {".", 0, kQVExternalTypeInteger, 10, 0},
        {"", 0, kQVExternalTypeInteger, 10, 0},
        {"  ", 0, kQVExternalTypeInteger, 10, 0},
        {"-", 0, kQVExternalTypeInteger, 10, 0},
        {" -12 ", 0, kQVExternalTypeInteger, 0, -12},
        {"+7", 0, kQVExternalTypeCardinal, 0, 7},
        {"-0", 0, kQVExternalTypeCardinal, 16, 0},
        {"-2147483648", 0, kQVExternalTypeInteger, 0, -2147483648LL},
        {"2147483648", 0, kQVExternalTypeInteger, 16, 0},
        {"4294967295", 0, kQVExternalTypeCardinal, 0, 4294967295LL},
        {"4294967296", 0, kQVExternalTypeCardinal, 16, 0},
        {"true", 0, kQVExternalTypeInteger, 10, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text != nullptr ? test.text : std::to_string(test.number));
        __QVVariable* variable =
            test.text != nullptr ? MakeText(test.text) : MakeNumber(test.number);
        int64_t value = 0;
        uint32_t code = 0;
        // The low eight bits hold the type and the higher ones the octal option. The fetch writes
        // through an untyped pointer, so the variable behind it must be of the type asked for;
        // reading 4294967295 through a signed one would give -1.
        if ((test.option & 0xFF) == kQVExternalTypeInteger) {
            int32_t fetched = 0;
            code = t->variable_fetch(variable, test.option, &fetched);
            value = fetched;
        } else {
            uint32_t fetched = 0;
            code = t->variable_fetch(variable, test.option, &fetched);
            value = fetched;
        }
        EXPECT_EQ(code, test.code);
        if (code == 0) {
            EXPECT_EQ(value, test.value);
        }
    }
    // An array has no text to read a number from.
    int32_t ignored = 0;
    EXPECT_EQ(t->variable_fetch(MakeArray({{"a", "1"}}), kQVExternalTypeInteger, &ignored), 12u);
}

TEST_F(InterfaceTest, RealsAndBooleansFetchByTheirRules) {
    // The option is added to the real type. "012" is 10 with the octal bits and 12 with the
    // decimal ones, and "0.25" is refused with 10 under the octal bits although a fraction such as
    // "2.5" is accepted without them.
    struct RealCase {
        const char* text;
        uint32_t option;
        uint32_t code;
        double value;
    } reals[] = {
        {"2.5", 0, 0, 2.5},     {" 1e3 ", 0, 0, 1000},    {"-0x10", 0, 0, -16},
        {"012", kOctal, 0, 10}, {"012", kDecimal, 0, 12}, {"12abc", 0, 10, 0},
        {"", 0, 10, 0},         {"-", 0, 10, 0},          {"0.25", kOctal, 10, 0},
    };
    for (const RealCase& test : reals) {
        SCOPED_TRACE(test.text);
        double value = 0;
        EXPECT_EQ(t->variable_fetch(MakeText(test.text), kQVExternalTypeReal | test.option, &value),
                  test.code);
        if (test.code == 0) {
            EXPECT_EQ(value, test.value);
        }
    }
    struct BooleanCase {
        const char* text;
        uint32_t code;
        bool value;
    } booleans[] = {{"TRUE", 0, true}, {"false", 0, false}, {"yes", 9, false}, {"", 9, false}};
    for (const BooleanCase& test : booleans) {
        SCOPED_TRACE(test.text);
        // Starts as the opposite of the expected value, so a fetch that reports success without
        // writing anything fails the comparison.
        bool value = !test.value;
        EXPECT_EQ(t->variable_fetch(MakeText(test.text), kQVExternalTypeBoolean, &value),
                  test.code);
        if (test.code == 0) {
            EXPECT_EQ(value, test.value);
        }
    }
    __QVVariable* stored = Make();
    bool yes = true;
    ASSERT_EQ(t->variable_store(stored, kQVExternalTypeBoolean, &yes), 0u);
    // A boolean goes in as a bool and reads back as the word a script would see.
    EXPECT_EQ(NativeText(stored), "true");
}

TEST_F(InterfaceTest, NumbersBecomeTextByTheFormatBits) {
    struct Case {
        uint32_t format;
        const char* text;
    } cases[] = {{0, "12.5"}, {1, "12.500000"}, {2, "1.250000e+01"}, {3, "12.5"}};
    // One variable serves all the rows, so a fetch that put its formatted text in place of the
    // number would spoil the rows after it.
    __QVVariable* number = MakeNumber(12.5);
    for (const Case& test : cases)
        EXPECT_EQ(NativeText(number, test.format << kQVExternalNumberFormatShift), test.text)
            << test.format;
    // An array has no text, whatever the format; the code is the same as for reading an integer
    // from one.
    EXPECT_EQ(NativeText(MakeArray({{"a", "1"}})), "error 12");
}

TEST_F(InterfaceTest, TextCrossesInEachEncoding) {
    // "é" and a zero character.
    const char utf8[] = "\xC3\xA9";
    // The length counts bytes, so the one character "é" has the length 2 here, and 1 in the native
    // and UTF-16 forms below.
    QVExternalChars given{utf8, 2};
    __QVVariable* text = Make();
    ASSERT_EQ(t->variable_store(text, kQVExternalTypeUtf8Chars, &given), 0u);
    EXPECT_EQ(NativeText(text), "\xE9");
    QVExternalChars native{};
    // Points into a buffer of the variable, like the native C string, and so is not freed by the
    // caller.
    ASSERT_EQ(t->variable_fetch(text, kQVExternalTypeNativeChars, &native), 0u);
    EXPECT_EQ(std::string(native.buffer, native.length), "\xE9");
    const char* owned = nullptr;
    ASSERT_EQ(t->variable_fetch(text, kQVExternalTypeUtf8CString, &owned), 0u);
    EXPECT_EQ(std::string(owned), utf8);
    // The UTF-8 and UTF-16 forms are copies made for the caller, who frees them; the native forms
    // above are not.
    std::free(const_cast<char*>(owned));
    QVExternalUniChars units{};
    ASSERT_EQ(t->variable_fetch(text, kQVExternalTypeUtf16Chars, &units), 0u);
    ASSERT_EQ(units.length, 1u);
    EXPECT_EQ(units.buffer[0], 0xE9u);
    std::free(const_cast<uint16_t*>(units.buffer));
    char first = 0;
    ASSERT_EQ(t->variable_fetch(text, kQVExternalTypeNativeChar, &first), 0u);
    EXPECT_EQ(first, '\xE9');
    // A zero character: the counted form carries it, the zero-terminated one refuses.
    QVExternalChars zero{"a\0b", 3};
    ASSERT_EQ(t->variable_store(text, kQVExternalTypeNativeChars, &zero), 0u);
    ASSERT_EQ(t->variable_fetch(text, kQVExternalTypeNativeChars, &native), 0u);
    // Both strings are built with a length, because a plain C string would end at the zero and
    // compare equal for "a" alone.
    EXPECT_EQ(std::string(native.buffer, native.length), std::string("a\0b", 3));
    EXPECT_EQ(NativeText(text), "error 13");
    // A later native fetch replaces the variable's buffer.
    const char* second = "second";
    ASSERT_EQ(t->variable_store(text, kQVExternalTypeNativeCString, &second), 0u);
    EXPECT_EQ(NativeText(text), "second");
    // Fetched twice on purpose: reading the text must neither use up the value nor depend on the
    // buffer of the fetch before.
    EXPECT_EQ(NativeText(text), "second");
    // Types the engine has no form of.
    for (uint32_t type : {11u, 16u, 17u, 21u, 23u}) {
        // Zeroed room for whatever shape a type might have. Both directions must refuse by the
        // type's code, so the contents do not matter.
        char room[32] = {};
        EXPECT_EQ(t->variable_fetch(text, type, room), 8u) << type;
        EXPECT_EQ(t->variable_store(text, type, room), 8u) << type;
    }
}

TEST_F(InterfaceTest, AppendJoinsTheTexts) {
    // `value` is the address of the item to append, as the table expects it; for the C string that
    // is the address of the pointer.
    struct Case {
        uint32_t type;
        const void* value;
        const char* text;
    };
    int32_t minus = -5;
    // Above the signed 32-bit range: taken for a signed integer it would append -294967296 instead
    // of 4000000000.
    uint32_t big = 4000000000u;
    double half = 0.5;
    bool yes = true;
    const char* tail = "tail";
    Case cases[] = {
        {kQVExternalTypeInteger, &minus, "ab-5"},
        {kQVExternalTypeCardinal, &big, "ab4000000000"},
        {kQVExternalTypeReal, &half, "ab0.5"},
        {kQVExternalTypeBoolean, &yes, "abtrue"},
        {kQVExternalTypeNativeCString, &tail, "abtail"},
    };
    for (const Case& test : cases) {
        // A new "ab" for each row, as appending changes the variable and the texts would otherwise
        // pile up.
        __QVVariable* variable = MakeText("ab");
        ASSERT_EQ(t->variable_append(variable, test.type, test.value), 0u);
        EXPECT_EQ(NativeText(variable), test.text);
    }
}

TEST_F(InterfaceTest, ArraysByKey) {
    // The empty value counts as an array of nothing; plain text does not.
    uint32_t count = 99;
    // The count starts at 99, so the 0 below must have been written by the call.
    EXPECT_EQ(t->variable_count_keys(Make(), &count), 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(t->variable_count_keys(MakeText("plain"), &count), 14u);
    // Begins at a value that is not 0, so that the check after the call shows iterating over
    // nothing sets it to 0.
    uintptr_t iterator = 5;
    const char* key = nullptr;
    __QVVariable* element = nullptr;
    EXPECT_EQ(
        t->variable_iterate_keys(Make(), &iterator, kQVExternalTypeNativeCString, &key, &element),
        0u);
    EXPECT_EQ(iterator, 0u);
    EXPECT_EQ(t->variable_iterate_keys(MakeText("plain"), &iterator, kQVExternalTypeNativeCString,
                                       &key, &element),
              14u);
    __QVVariable* array = MakeArray({{"Colour", "red"}, {"size", "2"}});
    ASSERT_EQ(t->variable_count_keys(array, &count), 0u);
    EXPECT_EQ(count, 2u);
    // Keys match caselessly by default, case-sensitively with bit 30.
    const char* colour = "COLOUR";
    EXPECT_EQ(t->variable_lookup_key(array, kQVExternalTypeNativeCString, &colour, false, &element),
              0u);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(NativeText(element), "red");
    t->variable_release(element);
    // A key that is not found is no error: the code stays 0 and the null element is the sign, so
    // callers have to test the element and not just the code.
    EXPECT_EQ(t->variable_lookup_key(array, kQVExternalTypeNativeCString | (1u << 30), &colour,
                                     false, &element),
              0u);
    EXPECT_EQ(element, nullptr);
    // Iterating gives every key and element once.
    std::vector<std::string> seen;
    // An iteration starts from 0, and each call moves the value on; it has to be handed back
    // unchanged for the next step.
    iterator = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const char* next = nullptr;
        __QVVariable* value = nullptr;
        ASSERT_EQ(
            t->variable_iterate_keys(array, &iterator, kQVExternalTypeNativeCString, &next, &value),
            0u);
        // The key is copied into the string before it is freed on the next line.
        seen.push_back(std::string(next) + "=" + NativeText(value));
        std::free(const_cast<char*>(next));
        t->variable_release(value);
    }
    // Sorted first, as the test does not rely on the order in which the array gives its keys.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string>{"Colour=red", "size=2"}));
    const char* size = "size";
    ASSERT_EQ(t->variable_remove_key(array, kQVExternalTypeNativeCString, &size), 0u);
    ASSERT_EQ(t->variable_count_keys(array, &count), 0u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(t->variable_remove_key(MakeText("plain"), kQVExternalTypeNativeCString, &size), 14u);
    // Keys come as native or UTF-8 C strings only.
    EXPECT_EQ(t->variable_lookup_key(array, kQVExternalTypeInteger, &size, false, &element), 8u);
}

// Keys go in as the address of a native or UTF-8 C string's pointer and come out of the
// iteration in the form asked for, each a copy of the caller's own; "€" is a native character
// that Latin-1 lacks.
TEST_F(InterfaceTest, KeysCrossInEveryForm) {
    // The same key, "€é", once in the native encoding and once in UTF-8. The third row ends in "É"
    // and must still find it, so caseless matching reaches beyond ASCII.
    struct Lookup {
        uint32_t option;
        const char* key;
    } lookups[] = {
        {kQVExternalTypeNativeCString, "\x80\xE9"},
        {kQVExternalTypeUtf8CString, "\xE2\x82\xAC\xC3\xA9"},
        {kQVExternalTypeUtf8CString, "\xE2\x82\xAC\xC3\x89"},
    };
    for (const Lookup& test : lookups) {
        SCOPED_TRACE(test.option);
        // Built for each row, because the row ends by removing the only key.
        __QVVariable* array = MakeArray({{"\x80\xE9", "euro"}});
        __QVVariable* element = nullptr;
        ASSERT_EQ(t->variable_lookup_key(array, test.option, &test.key, false, &element), 0u);
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(NativeText(element), "euro");
        t->variable_release(element);
        ASSERT_EQ(t->variable_remove_key(array, test.option, &test.key), 0u);
        // Starts at 9, so the 0 expected below cannot be a leftover.
        uint32_t count = 9;
        ASSERT_EQ(t->variable_count_keys(array, &count), 0u);
        EXPECT_EQ(count, 0u);
    }

    // Each form of the one key, and forms that do not take it.
    struct Step {
        const char* name;
        uint32_t option;
        // The key the array is built with, always given in native form; `option` is the form asked
        // for and `text` what should come out. The boolean row stores "TRUE" and gets "true",
        // since the key passes through a bool on the way.
        const char* key;
        uint32_t code;
        std::string text;
    } steps[] = {
        {"native", kQVExternalTypeNativeCString, "\x80\xE9", 0, "\x80\xE9"},
        {"native with length", kQVExternalTypeNativeChars, "\x80\xE9", 0, "\x80\xE9"},
        {"UTF-8", kQVExternalTypeUtf8CString, "\x80\xE9", 0, "\xE2\x82\xAC\xC3\xA9"},
        {"into a variable", kQVExternalTypeVariable, "\x80\xE9", 0, "\x80\xE9"},
        {"an integer", kQVExternalTypeInteger, "12", 0, "12"},
        {"a real", kQVExternalTypeReal, "2.5", 0, "2.5"},
        {"a boolean", kQVExternalTypeBoolean, "TRUE", 0, "true"},
        {"not an integer", kQVExternalTypeInteger, "\x80\xE9", 10, ""},
        {"UTF-8 with length", kQVExternalTypeUtf8Chars, "\x80\xE9", 8, ""},
        {"UTF-16", kQVExternalTypeUtf16CString, "\x80\xE9", 8, ""},
    };
    for (const Step& test : steps) {
        SCOPED_TRACE(test.name);
        __QVVariable* array = MakeArray({{test.key, "v"}});
        __QVVariable* key_variable = Make();
        // One piece of storage for the various key forms, as the call takes an untyped address.
        // The member read afterwards must be the one that belongs to the option of the row.
        union {
            const char* chars;
            QVExternalChars counted;
            int32_t integer;
            double real;
            bool boolean;
        } key{};
        // The variable form takes the variable itself, while the other forms take the address of
        // the storage to fill.
        void* r_key = test.option == kQVExternalTypeVariable ? static_cast<void*>(key_variable)
                                                             : static_cast<void*>(&key);
        uintptr_t iterator = 0;
        __QVVariable* element = nullptr;
        ASSERT_EQ(t->variable_iterate_keys(array, &iterator, test.option, r_key, &element),
                  test.code);
        // The step is taken either way; the element comes only with its key.
        EXPECT_NE(iterator, 0u);
        // With either refusal code, 8 or 10, no element was handed out, so there is nothing to
        // release before the next row.
        if (test.code != 0) {
            EXPECT_EQ(element, nullptr);
            continue;
        }
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(NativeText(element), "v");
        t->variable_release(element);
        std::string got;
        // Text keys are freed here, even the native ones. That differs from variable_fetch, where
        // native text stays with the variable.
        switch (test.option) {
            case kQVExternalTypeNativeChars:
                got.assign(key.counted.buffer, key.counted.length);
                std::free(const_cast<char*>(key.counted.buffer));
                break;
            case kQVExternalTypeNativeCString:
            case kQVExternalTypeUtf8CString:
                got = key.chars;
                std::free(const_cast<char*>(key.chars));
                break;
            case kQVExternalTypeVariable:
                got = NativeText(key_variable);
                break;
            case kQVExternalTypeInteger:
                got = std::to_string(key.integer);
                break;
            case kQVExternalTypeReal:
                // Compared as a number because std::to_string(2.5) would give "2.500000" and not
                // match the row's text.
                got = key.real == 2.5 ? "2.5" : std::to_string(key.real);
                break;
            case kQVExternalTypeBoolean:
                got = key.boolean ? "true" : "false";
                break;
        }
        EXPECT_EQ(got, test.text);
        // No element is left: the outputs stay as they were.
        key.chars = "unchanged";
        // Cleared so that the element of the first step cannot be mistaken for one from the step
        // past the end.
        element = nullptr;
        EXPECT_EQ(t->variable_iterate_keys(array, &iterator, kQVExternalTypeNativeCString, &key,
                                           &element),
                  0u);
        EXPECT_STREQ(key.chars, "unchanged");
        EXPECT_EQ(element, nullptr);
    }
}

// The element handed back is the array's own: a store or an exchange through it changes the
// array, even one nested in another.
TEST_F(InterfaceTest, ALookedUpElementIsTheArraysOwn) {
    __QVVariable* array = Make();
    const char* outer = "outer";
    const char* inner = "inner";
    __QVVariable* level = nullptr;
    // Creates an empty element under "outer". It becomes an array when "inner" is created in it by
    // the next lookup.
    ASSERT_EQ(t->variable_lookup_key(array, kQVExternalTypeNativeCString, &outer, true, &level),
              0u);
    __QVVariable* leaf = nullptr;
    ASSERT_EQ(t->variable_lookup_key(level, kQVExternalTypeNativeCString, &inner, true, &leaf), 0u);
    __QVVariable* value = MakeText("deep");
    // Swaps the contents of the two variables: the new element was empty and gets "deep", and
    // `value` gets the emptiness, as checked below.
    ASSERT_EQ(t->variable_exchange(leaf, value), 0u);
    // Both elements are let go before the array is read again, so the second pair of lookups has
    // to find the value through the array and not through these references.
    t->variable_release(leaf);
    t->variable_release(level);
    EXPECT_EQ(NativeText(value), "");
    ASSERT_EQ(t->variable_lookup_key(array, kQVExternalTypeNativeCString, &outer, false, &level),
              0u);
    ASSERT_NE(level, nullptr);
    ASSERT_EQ(t->variable_lookup_key(level, kQVExternalTypeNativeCString, &inner, false, &leaf),
              0u);
    ASSERT_NE(leaf, nullptr);
    EXPECT_EQ(NativeText(leaf), "deep");
    t->variable_release(leaf);
    t->variable_release(level);
    // A non-empty plain value is no array to make an element in.
    EXPECT_EQ(t->variable_lookup_key(MakeText("plain"), kQVExternalTypeNativeCString, &outer, true,
                                     &leaf),
              14u);
}

TEST_F(InterfaceTest, VariablesAnswerTheirQueries) {
    // An empty variable counts as array, sequence and empty at once, with the same format as text.
    // The last two rows differ in one key: 1 and 2 form a sequence, 1 and 3 have a gap and do not,
    // while both are arrays with format 4.
    struct Case {
        __QVVariable* variable;
        uint32_t format;
        bool is_array, is_sequence, is_empty;
    } cases[] = {
        {Make(), 1, true, true, true},
        {MakeText("x"), 1, false, false, false},
        {MakeNumber(2), 2, false, false, false},
        {MakeArray({{"1", "a"}, {"2", "b"}}), 4, true, true, false},
        {MakeArray({{"1", "a"}, {"3", "b"}}), 4, true, false, false},
    };
    for (const Case& test : cases) {
        uint32_t format = 99;
        bool is_array = false, is_sequence = false, is_empty = false, temporary = false;
        ASSERT_EQ(t->variable_query(test.variable, kQVExternalQueryFormat, &format), 0u);
        ASSERT_EQ(t->variable_query(test.variable, kQVExternalQueryIsAnArray, &is_array), 0u);
        ASSERT_EQ(t->variable_query(test.variable, kQVExternalQueryIsASequence, &is_sequence), 0u);
        ASSERT_EQ(t->variable_query(test.variable, kQVExternalQueryIsEmpty, &is_empty), 0u);
        ASSERT_EQ(t->variable_query(test.variable, kQVExternalQueryIsTemporary, &temporary), 0u);
        EXPECT_EQ(format, test.format);
        EXPECT_EQ(is_array, test.is_array);
        EXPECT_EQ(is_sequence, test.is_sequence);
        EXPECT_EQ(is_empty, test.is_empty);
        EXPECT_TRUE(temporary);
    }
    __QVVariable* variable = Make();
    uint32_t references = 0;
    // The variable starts with the one reference of Make, so this retain makes it 2. The release
    // below restores the balance TearDown counts on.
    ASSERT_EQ(t->variable_retain(variable), 0u);
    ASSERT_EQ(t->variable_query(variable, kQVExternalQueryRetainCount, &references), 0u);
    EXPECT_EQ(references, 2u);
    ASSERT_EQ(t->variable_release(variable), 0u);
    EXPECT_EQ(t->variable_query(variable, 99, &references), 19u);
    // A null variable and a null output both give 3, whereas a query number the table does not
    // know gives 19.
    EXPECT_EQ(t->variable_query(nullptr, kQVExternalQueryIsEmpty, &references), 3u);
    EXPECT_EQ(t->variable_create(nullptr), 3u);
}

void CountCall(void* context) {
    *static_cast<int*>(context) += 1;
}

TEST_F(InterfaceTest, CallbacksRunNowOrAreRefused) {
    // The values 16, 32 and 48 run the callback before the call returns. Joined with 1 or 4, as in
    // 17 and 16 | 4, the request is refused with code 2, and a refused callback must not have run.
    struct Case {
        uint32_t flags;
        uint32_t code;
        int calls;
    } cases[] = {
        {0, 2, 0},  {8, 2, 0},  {2, 2, 0},  {16, 0, 1},
        {32, 0, 1}, {48, 0, 1}, {17, 2, 0}, {16 | 4, 2, 0},
    };
    for (const Case& test : cases) {
        int calls = 0;
        EXPECT_EQ(t->dispatch_callback(CountCall, &calls, test.flags), test.code) << test.flags;
        EXPECT_EQ(calls, test.calls) << test.flags;
    }
}

// A callback that takes the flags word notes it: 100 and the flags.
void FlagCall(void* context, uint32_t flags) {
    *static_cast<int*>(context) = 100 + int(flags);
}

// Queued requests run with the queue they asked for: at once for a waiting one on the engine's
// thread, at the next run of the ordinary queue, or only at a safe point.
TEST_F(InterfaceTest, CallbacksGoToTheQueueTheyAskFor) {
    // The three counts are running totals, read one after the other: "posted, ordinary" gives 0,
    // 1, 1 since it runs once, at the first dispatch. The rows taking the flag expect 100 because
    // FlagCall sets 100 plus the flags word, which arrives as 0.
    struct Case {
        const char* name;
        uint32_t flags;
        uint32_t code;
        int at_once;
        int after_ordinary;
        int after_safe_point;
    } cases[] = {
        {"posted, safe point", 1, 0, 0, 0, 1},
        {"posted, ordinary", 1 | 4, 0, 0, 1, 1},
        {"waiting, ordinary", 4, 0, 1, 1, 1},
        {"posted, safe point, taking the flag", 1 | 2, 0, 0, 0, 100},
        {"posted, ordinary, taking the flag", 1 | 2 | 4, 0, 0, 100, 100},
        {"waiting, ordinary, taking the flag", 2 | 4, 0, 100, 100, 100},
        // Waiting is not offered for the safe-point queue: nothing is posted.
        {"waiting, safe point", 0, 2, 0, 0, 0},
        {"waiting, safe point, taking the flag", 2, 2, 0, 0, 0},
        {"on the main thread only", 8, 2, 0, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        int calls = 0;
        // FlagCall has a second parameter that the callback type does not show. The flag bit tells
        // the engine to pass it, so the function and the bit have to be chosen together; a
        // mismatch would call the function through the wrong type.
        QVExternalCallback callback =
            (test.flags & kQVExternalDispatchTakesFlags) != 0
                ? reinterpret_cast<QVExternalCallback>(reinterpret_cast<void (*)()>(FlagCall))
                : CountCall;
        EXPECT_EQ(t->dispatch_callback(callback, &calls, test.flags), test.code);
        // Read before either dispatch, so it counts only what ran inside dispatch_callback itself.
        EXPECT_EQ(calls, test.at_once);
        (void)QVNotifyDispatch(false);
        EXPECT_EQ(calls, test.after_ordinary);
        (void)QVNotifyDispatch(true);
        // By now whatever was posted has run. That matters beyond the count, as the queue holds
        // the address of `calls`, which ends with this round of the loop.
        EXPECT_EQ(calls, test.after_safe_point);
    }
}

// A notification posted from a worker that says when it ran, so the worker can break the wait
// only after that event.
struct Poster {
    // Guards `ran`, which is written on the thread that runs the notification and read by the
    // worker. `broke` is read without the lock and is atomic for that reason.
    std::mutex lock;
    std::condition_variable ran_signal;
    bool ran = false;
    std::atomic<bool> broke{false};
};
void NoteRan(void* context) {
    auto poster = static_cast<Poster*>(context);
    std::lock_guard<std::mutex> guard(poster->lock);
    // Set under the lock and before the signal, so a worker about to wait either sees it already
    // true or is woken.
    poster->ran = true;
    poster->ran_signal.notify_all();
}

// Bit 0 of the wait's options lets the safe-point queue run inside it and any event end it;
// without it the events run (the ordinary queue only) and only a break ends the wait.
TEST_F(InterfaceTest, TheWaitsOptionsSayWhatEndsIt) {
    struct Case {
        const char* name;
        uint32_t options;
        bool break_after_event;
        bool break_before;
        int safe_point_calls;
    } cases[] = {
        {"any event, safe points", kQVExternalWaitDispatchPending, false, false, 1},
        {"only a break", 0, true, false, 0},
        {"a break that came first", 0, false, true, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        int safe_point = 0;
        // Queued for a safe point before the wait begins; the count tells whether the wait ran it
        // or held it back.
        ASSERT_TRUE(QVNotifyPush(CountCall, &safe_point, false, true, false));
        Poster poster;
        if (test.break_before) {
            // The break comes before there is a wait to end, and it must be remembered: this row
            // has no event and no later break, so a wait that forgot it would not return.
            ASSERT_EQ(t->wait_break(nullptr), 0u);
        }
        std::thread worker([&] {
            if (test.break_before) return;
            EXPECT_TRUE(QVNotifyPush(NoteRan, &poster, false, false, false));
            if (!test.break_after_event) return;
            std::unique_lock<std::mutex> held(poster.lock);
            // The condition is checked before sleeping, so it makes no difference if the
            // notification ran before the worker got here.
            poster.ran_signal.wait(held, [&] { return poster.ran; });
            // Set before the break is sent, so a wait ended by that break finds it true. If the
            // event alone ended the wait, the check after wait_run could find it still false.
            poster.broke = true;
            EXPECT_EQ(t->wait_break(nullptr), 0u);
        });
        EXPECT_EQ(t->wait_run(nullptr, test.options), 0u);
        // The event alone did not end a wait that waits for a break.
        EXPECT_EQ(poster.broke.load(), test.break_after_event);
        // Joined within the round because the worker uses `poster`, which is destroyed when the
        // round ends.
        worker.join();
        EXPECT_EQ(safe_point, test.safe_point_calls);
        // What the wait held back runs at the next safe point.
        (void)QVNotifyDispatch(true);
        // One in each row: the notification ran either inside the wait or at this dispatch, and
        // not in both.
        EXPECT_EQ(safe_point, 1);
    }
}

TEST_F(InterfaceTest, TheContextAnswers) {
    struct Case {
        uint32_t variable;
        bool value;
    } flags[] = {{kQVExternalContextCaseSensitive, false},
                 {kQVExternalContextConvertOctals, false},
                 {kQVExternalContextWholeMatches, false},
                 {19, true}};
    for (const Case& test : flags) {
        // Starts as the opposite of the expected answer, so an answer that was not written is
        // noticed.
        bool value = !test.value;
        ASSERT_EQ(t->context_query(test.variable, 0, &value), 0u) << test.variable;
        EXPECT_EQ(value, test.value) << test.variable;
    }
    const char* item = nullptr;
    ASSERT_EQ(
        t->context_query(kQVExternalContextItemDelimiter, kQVExternalTypeNativeCString, &item), 0u);
    EXPECT_EQ(std::string(item), ",");
    // The delimiter comes as a copy for the caller to free, unlike a native text fetched from a
    // variable.
    std::free(const_cast<char*>(item));
    char line = 0;
    // The older query takes no type and writes a single char, so there is nothing to free.
    ASSERT_EQ(t->context_query_legacy(kQVExternalContextLineDelimiter, &line), 0u);
    EXPECT_EQ(line, '\n');
    double number = 0;
    // A delimiter has no form as a real, which gives 8, the code for a type that is not offered.
    // The context numbers refused below give 20 instead.
    EXPECT_EQ(t->context_query(kQVExternalContextItemDelimiter, kQVExternalTypeReal, &number), 8u);
    EXPECT_EQ(t->context_query(7, 0, &number), 20u);
    EXPECT_EQ(t->context_query(99, 0, &number), 20u);
    // The result is one shared variable over the engine's result.
    __QVVariable* result = nullptr;
    __QVVariable* again = nullptr;
    ASSERT_EQ(t->context_query(kQVExternalContextResult, 0, &result), 0u);
    ASSERT_EQ(t->context_query(kQVExternalContextResult, 0, &again), 0u);
    // The same pointer both times and not a new variable for each query, and the test does not
    // release it.
    EXPECT_EQ(result, again);
    const char* text = "from outside";
    ASSERT_EQ(t->variable_store(result, kQVExternalTypeNativeCString, &text), 0u);
    // Read through the engine's own variable: a store by the external takes effect at once,
    // without a handler having to return.
    EXPECT_EQ(Result(), "from outside");
    double scale = 0;
    EXPECT_EQ(t->interface_query(kQVExternalInterfaceQueryViewScale, &scale), 0u);
    EXPECT_GT(scale, 0.0);
    EXPECT_EQ(t->interface_query(1, &scale), 36u);
}

TEST_F(InterfaceTest, ObjectSlotsCheckTheirArguments) {
    bool exists = false;
    uint32_t status = 0;
    // These calls pass no object and several leave other arguments null as well, so the object has
    // to be checked before anything is done with it. Resolving takes no object, and a null text
    // there has a code of its own, 24.
    EXPECT_EQ(t->object_exists(nullptr, &exists), 23u);
    EXPECT_EQ(t->object_retain(nullptr), 23u);
    EXPECT_EQ(t->object_release(nullptr), 23u);
    EXPECT_EQ(t->object_dispatch(nullptr, 0, "x", nullptr, 0, &status), 23u);
    EXPECT_EQ(t->object_resolve(nullptr, nullptr), 24u);
    EXPECT_EQ(t->object_get(nullptr, 0, "name", nullptr, Make()), 23u);
    EXPECT_EQ(t->object_update(nullptr, 0, nullptr), 23u);
}

}  // namespace

// ---- The old form ---------------------------------------------------------------------------

namespace {

TEST_F(ExternalsTest, TheFormIsChosenByTheEntryPoints) {
    struct Case {
        const char* library;
        const char* name;  // none: refused
    } cases[] = {
        {"zqtestold", "old"},
        // The new form wins when a library has both.
        {"zqtestoldandnew", "both"},
        // An old external that gives no free function is refused.
        {"zqtestoldnofree", nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.library);
        QVExternal* external = QVExternal::Load(Str(test.library), nullptr);
        // Ends the test on a mismatch, so the name below is read only from an external that was
        // expected and did load.
        ASSERT_EQ(external != nullptr, test.name != nullptr);
        if (external != nullptr) {
            // The name is the one the external gives itself and not its leaf: the library
            // zqtestold calls itself "old".
            EXPECT_EQ(std::string(external->GetName()), test.name);
        }
        QVExternal::Release(external);
    }
}

TEST_F(ExternalsTest, OldHandlersAnswerByTheirFlags) {
    QVExternalRegistry registry;
    ASSERT_TRUE(registry.Load(Str("zqtestold")));
    // The native row of "zqOld" is hidden by its UTF-8 twin.
    QVAutoStringRef commands;
    ASSERT_TRUE(registry.ListHandlers(1, commands.Out()));
    // The first and the last place of the name must be the same, so a second entry would show. The
    // line break belongs to the search so that longer names such as zqOldJoin do not match.
    EXPECT_EQ(Text(commands).find("zqOld\n"), Text(commands).rfind("zqOld\n"));
    // The rows compare status, result and error text together, because they vary separately:
    // zqOldBoth raises an error and leaves the result alone, while zqOldPass has another status
    // than 1 and still empties the result. For zqOldJoin the arguments "a" and "b c" arrive as two
    // and come back as "a+b c".
    struct Case {
        uint32_t kind;
        const char* message;
        std::vector<std::string> arguments;
        uint32_t status;
        const char* result;
        const char* errors;
    } cases[] = {
        {kQVHandlerKindMessage, "zqold", {}, 1, "utf8 \xE9", ""},
        {kQVHandlerKindFunction, "zqOldJoin", {"a", "b c"}, 1, "a+b c", ""},
        {kQVHandlerKindFunction, "zqOldJoin", {}, 1, "", ""},
        // Error and pass both set: the error wins.
        {kQVHandlerKindMessage, "zqOldBoth", {}, 0, "untouched", "634,0,0,both"},
        // No text and no flags: the result is emptied.
        {kQVHandlerKindMessage, "zqOldNothing", {}, 1, "", ""},
        {kQVHandlerKindMessage, "zqOldPass", {}, 8, "", ""},
        {kQVHandlerKindMessage, "zqOldJoin", {}, 10, "untouched", ""},
        // The version it was told, the security answers, and entry 54's status.
        {kQVHandlerKindFunction, "zqOldFacts", {}, 1, "5:111111:1", ""},
        {kQVHandlerKindFunction, "zqOldEval", {"1+2"}, 1, "failed", ""},
        {kQVHandlerKindMessage, "zqOldGlobal", {"gOld", "kept"}, 1, "kept", ""},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.message);
        // Both are global and carry over from row to row: without clearing, the error of zqOldBoth
        // would also be found by the rows after it.
        gQVExecErrors->Clear();
        gQVResultVariable->SetValue(Str("untouched"));
        QVParameterList list;
        for (const std::string& argument : test.arguments)
            ASSERT_TRUE(list.AddValue(Str(argument)));
        EXPECT_EQ(registry.Handle(nullptr, test.kind, Name(test.message), list.Get()), test.status);
        EXPECT_EQ(Result(), test.result);
        EXPECT_EQ(Errors(), test.errors);
    }
}

}  // namespace
