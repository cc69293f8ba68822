// The built-in registry, the machine's start and stop, its settings and script objects.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/vm/machine_fixture.h"

namespace {

// The smallest modules: the header, the kind, the name and ten empty fields.
const uint8_t kFirstBytes[] = {'X', 'J', 2,   0, 0, 10, 't', 'e', 's', 't', '.', 'f', 'i',
                               'r', 's', 't', 0, 0, 0,  0,   0,   0,   0,   0,   0,   0};
const uint8_t kSecondBytes[] = {'X', 'J', 2,   0, 0, 11, 't', 'e', 's', 't', '.', 's', 'e', 'c',
                                'o', 'n', 'd', 0, 0, 0,  0,   0,   0,   0,   0,   0,   0};

const uint8_t kOtherBytes[] = {'X', 'J', 2,   0, 0, 10, 't', 'e', 's', 't', '.', 'o', 't',
                               'h', 'e', 'r', 0, 0, 0,  0,   0,   0,   0,   0,   0,   0};

// A module a test reads from data, released by the test.
QVScriptModule* sModule = nullptr;

// On success sModule holds a module that the calling test must release and then clear. If the data
// cannot be made, the module call is skipped and sModule keeps its old value.
bool ReadBytes(const uint8_t* bytes, size_t size) {
    QVAutoRef<QVDataRef> data;
    return QVDataCreateWithBytes(bytes, uint32_t(size), data.Out()) &&
           QVScriptCreateModuleFromData(data, sModule);
}

// These counters run on for the life of the process, through many starts and stops of the machine.
// Tests therefore read a counter first and compare against that value plus one or two, never
// against a fixed number.
int sStarted = 0;
int sFinalized = 0;

// Neither a start nor a finalise is given here, so nothing but a lookup or a listing makes the
// machine read this module. Its module field stays null until then, which is how the tests tell
// whether it was read.
__builtin_module_info sFirst = {nullptr, nullptr, kFirstBytes, sizeof kFirstBytes,
                                nullptr, nullptr, nullptr};
__builtin_module_info sSecond = {nullptr,
                                 nullptr,
                                 kSecondBytes,
                                 sizeof kSecondBytes,
                                 [] {
                                     sStarted += 1;
                                     return true;
                                 },
                                 [] { sFinalized += 1; },
                                 nullptr};

// Registered during static initialisation as every built-in module is: first, then second.
__builtin_module_loader sFirstLoader(sFirst);
// Within one source file, static objects are initialised in the order they are written, so
// swapping these two loaders would reverse the registry order that the first test checks.
__builtin_module_loader sSecondLoader(sSecond);

// A module whose start waits for its read.
const uint8_t kThirdBytes[] = {'X', 'J', 2,   0, 0, 10, 't', 'e', 's', 't', '.', 't', 'h',
                               'i', 'r', 'd', 0, 0, 0,  0,   0,   0,   0,   0,   0,   0};
int sThirdStarted = 0;
int sThirdFinalized = 0;
__builtin_module_info sThird = {nullptr,
                                nullptr,
                                kThirdBytes,
                                sizeof kThirdBytes,
                                [] {
                                    sThirdStarted += 1;
                                    return true;
                                },
                                [] { sThirdFinalized += 1; },
                                nullptr};
// The tag changes when the start runs. Without it the start is called by QVScriptInitialize, as
// for sSecond; with it the start waits until something looks the module up.
__builtin_module_loader sThirdLoader(sThird, __builtin_module_loader::StartsWhenRead{});

// The callback is a lambda without captures, so the list reaches it through the context pointer.
// Returning true keeps the walk going, and a null module is shown as "(none)" so that it turns up
// in a comparison instead of being passed on to the name call.
std::vector<std::string> BuiltinNames() {
    std::vector<std::string> names;
    EXPECT_TRUE(QVScriptForEachBuiltinModule(
        [](void* context, QVScriptModule* module) {
            auto list = static_cast<std::vector<std::string>*>(context);
            list->push_back(module == nullptr ? "(none)"
                                              : MachineTest::Text(QVScriptGetNameOfModule(module)));
            return true;
        },
        &names));
    return names;
}

// The list runs from the newest module to the oldest. Built-in modules appear in it at the place
// an early read would have given them, so their order says nothing about when they were really
// read.
std::vector<std::string> LoadedNames() {
    std::vector<std::string> names;
    for (QVScriptModule* m = QVScriptGetFirstLoadedModule(); m != nullptr;
         m = QVScriptGetNextLoadedModule(m))
        names.push_back(MachineTest::Text(QVScriptGetNameOfModule(m)));
    return names;
}

// Its position in the list, or -1.
int IndexOf(const std::vector<std::string>& list, const std::string& name) {
    // Names are compared exactly here, whereas the machine's own lookup ignores case and finds
    // test.first under TEST.FIRST.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return int(i);
    return -1;
}

using RegistryTest = MachineTest;

TEST_F(RegistryTest, LastRegisteredComesFirstAndIsReadFirst) {
    std::vector<std::string> builtins = BuiltinNames();
    ASSERT_GE(IndexOf(builtins, "test.first"), 0);
    // Registering puts a descriptor at the head of the list. If test.second stands at position 4,
    // test.first, registered just before it, must stand at 5.
    EXPECT_EQ(IndexOf(builtins, "test.second") + 1, IndexOf(builtins, "test.first"));
    // Read head first, so the first registered is the newer of the two loaded modules.
    std::vector<std::string> loaded = LoadedNames();
    EXPECT_LT(IndexOf(loaded, "test.first"), IndexOf(loaded, "test.second"));
    // A descriptor in the list already is left alone.
    QVScriptRegisterBuiltinModule(&sFirst);
    QVScriptRegisterBuiltinModule(&sSecond);
    // Comparing the whole list catches both a second entry for the same descriptor and an old
    // entry moved to the head.
    EXPECT_EQ(BuiltinNames(), builtins);
}

TEST_F(RegistryTest, EveryBuiltinModuleIsLoadedAndUsable) {
    // A line per module, so that lists grown on two branches merge.
    std::vector<std::string> expected;
    // The names found are sorted before the comparison, so this list must stay in byte order: the
    // underscore sorts before small letters, and com.tessaly.math comes before
    // com.tessaly.mathfoundation because a prefix sorts first. A new built-in module needs its
    // line at the sorted place.
    expected.push_back("__builtin__");
    expected.push_back("com.tessaly.arithmetic");
    expected.push_back("com.tessaly.array");
    expected.push_back("com.tessaly.assert");
    expected.push_back("com.tessaly.binary");
    expected.push_back("com.tessaly.bitwise");
    expected.push_back("com.tessaly.byte");
    expected.push_back("com.tessaly.char");
    expected.push_back("com.tessaly.codeunit");
    expected.push_back("com.tessaly.date");
    expected.push_back("com.tessaly.file");
    expected.push_back("com.tessaly.foreign");
    expected.push_back("com.tessaly.java");
    expected.push_back("com.tessaly.list");
    expected.push_back("com.tessaly.logic");
    expected.push_back("com.tessaly.math");
    expected.push_back("com.tessaly.mathfoundation");
    expected.push_back("com.tessaly.sort");
    expected.push_back("com.tessaly.stream");
    expected.push_back("com.tessaly.string");
    expected.push_back("com.tessaly.system");
    expected.push_back("com.tessaly.type");
    expected.push_back("com.tessaly.typeconvert");
    expected.push_back("com.tessaly.unittest");
    expected.push_back("com.tessaly.unittest.__impl");
    std::vector<std::string> found;
    // Searching backwards from position 0 can match at the very start alone, so this drops the
    // modules registered by the tests, including test.changing when its test ran earlier in the
    // same process.
    for (const std::string& name : BuiltinNames())
        if (name.rfind("test.", 0) != 0) found.push_back(name);
    // Registration follows the order of static initialisation, which the linker chooses.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected);
    // The callback hands back the usability itself, so the walk ends with false at the first
    // module that is not usable.
    EXPECT_TRUE(QVScriptForEachBuiltinModule(
        [](void*, QVScriptModule* module) { return QVScriptIsModuleUsable(module); }, nullptr));
}

TEST_F(RegistryTest, ForEachStopsAtTheFirstFalse) {
    int calls = 0;
    EXPECT_FALSE(QVScriptForEachBuiltinModule(
        [](void* context, QVScriptModule*) {
            *static_cast<int*>(context) += 1;
            return false;
        },
        &calls));
    EXPECT_EQ(calls, 1);
}

TEST_F(RegistryTest, ABuiltinModuleStaysUntilTheMachineStops) {
    QVScriptModule* first = nullptr;
    ASSERT_TRUE(QVScriptLookupModule(Name("test.first"), first));
    ASSERT_EQ(first, sFirst.module);
    // The single reference belongs to the descriptor. The lookup above added none, so a module
    // found this way is not released by the test.
    EXPECT_EQ(QVScriptGetRetainCountOfModule(first), 1u);
    QVScriptRetainModule(first);
    QVScriptReleaseModule(first);
    QVScriptModule* found = nullptr;
    EXPECT_TRUE(QVScriptLookupModule(Name("TEST.FIRST"), found));
    EXPECT_EQ(found, first);
    EXPECT_EQ(QVScriptGetRetainCountOfModule(nullptr), 0u);
    // Stopping releases the descriptor's reference: the module goes, its finalise runs.
    int finalized = sFinalized;
    QVScriptFinalize();
    // The counter belongs to test.second, which was started along with the machine; test.first has
    // no finalise to count. After this stop the pointer in first must not be used, and the checks
    // below go through the descriptor and a new lookup.
    EXPECT_EQ(sFinalized, finalized + 1);
    EXPECT_EQ(sFirst.module, nullptr);
    EXPECT_FALSE(QVScriptLookupModule(Name("test.first"), found));
    ASSERT_TRUE(QVScriptInitialize());
    ASSERT_TRUE(QVScriptLookupModule(Name("test.first"), found));
    EXPECT_EQ(found, sFirst.module);
    EXPECT_TRUE(QVScriptIsModuleUsable(found));
}

// A module is read on first use, yet every list shows it where a read of all at start would.
TEST_F(RegistryTest, ABuiltinModuleIsReadOnFirstUse) {
    QVScriptFinalize();
    int started = sStarted;
    ASSERT_TRUE(QVScriptInitialize());
    // A module whose start makes state is started with the machine, though not yet read.
    EXPECT_EQ(sStarted, started + 1);
    // The start ran while the module field was still null, so a start function cannot count on its
    // own module having been read.
    EXPECT_EQ(sSecond.module, nullptr);
    EXPECT_EQ(sFirst.module, nullptr);
    // Its name is taken before it is read.
    EXPECT_FALSE(ReadBytes(kFirstBytes, sizeof kFirstBytes));
    EXPECT_EQ(PendingMessage(), "module already loaded");
    // Refusing the duplicate name did not cause the built-in module to be read either.
    EXPECT_EQ(sFirst.module, nullptr);
    // Read after another module, it is listed in the place it always had.
    ASSERT_TRUE(ReadBytes(kOtherBytes, sizeof kOtherBytes)) << PendingMessage();
    QVScriptModule* found = nullptr;
    ASSERT_TRUE(QVScriptLookupModule(Name("Test.First"), found));
    EXPECT_EQ(found, sFirst.module);
    EXPECT_TRUE(QVScriptIsModuleUsable(found));
    std::vector<std::string> loaded = LoadedNames();
    ASSERT_FALSE(loaded.empty());
    // The module read from data is newer than the built-in ones, even though test.first was read
    // after it, so it stays in front.
    EXPECT_EQ(loaded.front(), "test.other");
    EXPECT_LT(IndexOf(loaded, "test.first"), IndexOf(loaded, "test.second"));
    QVScriptReleaseModule(sModule);
    sModule = nullptr;
    // Listing read the started module without starting it again.
    EXPECT_NE(sSecond.module, nullptr);
    EXPECT_TRUE(QVScriptIsModuleUsable(sSecond.module));
    EXPECT_EQ(sStarted, started + 1);
}

// A started module's finalise runs once at stop, whether it was read or not, and a start that
// fails is made again when the module is read.
TEST_F(RegistryTest, AStartedModuleIsFinalizedOnceReadOrNot) {
    for (bool read : {false, true}) {
        SCOPED_TRACE(read ? "read" : "not read");
        QVScriptFinalize();
        ASSERT_TRUE(QVScriptInitialize());
        // Both counters are taken after the start, so the start's own call is already included.
        // The check below then means that a read adds no further call, and the one after the stop
        // that exactly one finalise was added.
        int started = sStarted, finalized = sFinalized;
        QVScriptModule* found = nullptr;
        if (read) {
            ASSERT_TRUE(QVScriptLookupModule(Name("test.second"), found));
        }
        EXPECT_EQ(sStarted, started);
        QVScriptFinalize();
        EXPECT_EQ(sFinalized, finalized + 1);
        EXPECT_EQ(sSecond.module, nullptr);
    }
    // The loop ends with the machine stopped, so it is started again before the test returns.
    ASSERT_TRUE(QVScriptInitialize());
}

TEST_F(RegistryTest, AModuleThatStartsWhenReadIsStartedByItsRead) {
    QVScriptFinalize();
    // Read after the stop, so that a finalise owed from an earlier test is not counted. From 0 and
    // 0, the start leaves both alone, the lookup makes the first 1 and the stop makes the second
    // 1; the later start and stop without a lookup change neither.
    int started = sThirdStarted, finalized = sThirdFinalized;
    ASSERT_TRUE(QVScriptInitialize());
    EXPECT_EQ(sThirdStarted, started);
    QVScriptModule* found = nullptr;
    ASSERT_TRUE(QVScriptLookupModule(Name("test.third"), found));
    EXPECT_EQ(sThirdStarted, started + 1);
    EXPECT_TRUE(QVScriptIsModuleUsable(found));
    QVScriptFinalize();
    EXPECT_EQ(sThirdFinalized, finalized + 1);
    // Never read, it is neither started nor finalised.
    ASSERT_TRUE(QVScriptInitialize());
    QVScriptFinalize();
    EXPECT_EQ(sThirdStarted, started + 1);
    EXPECT_EQ(sThirdFinalized, finalized + 1);
    ASSERT_TRUE(QVScriptInitialize());
}

// Keeps the real start function, taken during static initialisation before a test can replace it,
// so that the test below can put it back.
bool (*const kSecondStart)(void) = sSecond.initialize;

TEST_F(RegistryTest, AStartThatFailsIsMadeAgainOnRead) {
    QVScriptFinalize();
    int started = sStarted;
    // The function is swapped while the machine is stopped, so the next start calls this one. It
    // counts the call before it throws, which lets the test tell a failed start from one that was
    // never made.
    sSecond.initialize = [] {
        sStarted += 1;
        return QVErrorThrowGeneric(QVSTR("no start"));
    };
    int finalized = sFinalized;
    // A module's failing start does not fail the machine's start, unlike module bytes of an
    // unsupported format, which do in the test of sChanging.
    ASSERT_TRUE(QVScriptInitialize()) << PendingMessage();
    // What the failed start made went at once; nothing is pending.
    EXPECT_EQ(sStarted, started + 1);
    EXPECT_EQ(sFinalized, finalized + 1);
    EXPECT_FALSE(QVErrorIsPending());
    // Must be restored before the lookup, because the read makes the start again. Started then
    // goes from n + 1 to n + 2, and the stop takes finalised from n + 1 to n + 2: one finalise for
    // the failed start and one for the good one.
    sSecond.initialize = kSecondStart;
    QVScriptModule* found = nullptr;
    ASSERT_TRUE(QVScriptLookupModule(Name("test.second"), found));
    EXPECT_EQ(sStarted, started + 2);
    EXPECT_TRUE(QVScriptIsModuleUsable(found));
    QVScriptFinalize();
    EXPECT_EQ(sFinalized, finalized + 2);
    ASSERT_TRUE(QVScriptInitialize());
}

// Registered by the test below while it runs, and left valid for the tests after it.
uint8_t sChangingBytes[] = {'X', 'J', 2,   0,   0, 13, 't', 'e', 's', 't', '.', 'c', 'h', 'a', 'n',
                            'g', 'i', 'n', 'g', 0, 0,  0,   0,   0,   0,   0,   0,   0,   0};
// No loader registers this descriptor, and its bytes are not const, so the test can alter them.
// Once registered it stays in the list, which is why both have static storage and outlive the
// test.
__builtin_module_info sChanging = {nullptr, nullptr, sChangingBytes, sizeof sChangingBytes,
                                   nullptr, nullptr, nullptr};

TEST_F(RegistryTest, AStartThatFailsMayBeTriedAgain) {
    QVScriptRegisterBuiltinModule(&sChanging);
    QVScriptFinalize();
    // The machine is stopped while the bytes change. The next start already refuses the module,
    // though it would not be read until its first use.
    sChangingBytes[2] = 3;
    EXPECT_FALSE(QVScriptInitialize());
    EXPECT_EQ(PendingMessage(), "module format not supported");
    EXPECT_EQ(sChanging.module, nullptr);
    // Without this the start below, and those of later tests in the same process, would fail as
    // well, since the descriptor remains registered.
    sChangingBytes[2] = 2;
    ASSERT_TRUE(QVScriptInitialize()) << PendingMessage();
    QVScriptModule* found = nullptr;
    ASSERT_TRUE(QVScriptLookupModule(Name("test.changing"), found));
    ASSERT_EQ(found, sChanging.module);
    EXPECT_TRUE(QVScriptIsModuleUsable(sChanging.module));
    // Shows that the failed start did not keep the second one from making the error types.
    EXPECT_NE(QVScriptGetErrorType(kQVScriptErrorPropertyNotFound), nullptr);
}

TEST_F(RegistryTest, ErrorTypesAreMadeInOrderWithTheirTemplates) {
    struct Row {
        uint32_t which;
        const char* name;
        const char* message;
    };
    const Row rows[] = {
        {kQVScriptErrorVariableUsedBeforeAssigned, "tessaly.lang.VariableUsedBeforeAssignedError",
         "Variables must be assigned before being used - variable %{variable} in "
         "%{module}.%{handler}"},
        {kQVScriptErrorNotABooleanValue, "tessaly.lang.NotABooleanValueError",
         "Value is not a boolean"},
        {kQVScriptErrorPolymorphicHandlerBinding, "tessaly.lang.PolymorphicHandlerBindingError",
         "Unable to bind appropriate handler"},
        {kQVScriptErrorPropertyUsedBeforeAssigned, "tessaly.lang.PropertyUsedBeforeAssignedError",
         "Properties must be set before begin used - property %{module}.%{property}"},
        {kQVScriptErrorPropertyNotFound, "tessaly.lang.PropertyNotFoundError",
         "No property %{property} in module %{module}"},
    };
    // Each row ties a constant to its type name and message, so error types made in another order
    // than the constants show up as a wrong name. Messages are compared letter for letter,
    // placeholders included.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QVTypeInfoRef type = QVScriptGetErrorType(row.which);
        ASSERT_NE(type, nullptr);
        EXPECT_EQ(Text(QVNamedTypeInfoGetName(type)), row.name);
        EXPECT_EQ(Text(QVErrorTypeInfoGetDomain(type)), "runtime");
        EXPECT_EQ(Text(QVErrorTypeInfoGetMessage(type)), row.message);
    }
    for (uint32_t i = 0; i < kQVScriptErrorTypeCount; ++i)
        EXPECT_NE(QVScriptGetErrorType(i), nullptr) << i;
    // The count itself is one past the last valid index and gives null.
    EXPECT_EQ(QVScriptGetErrorType(kQVScriptErrorTypeCount), nullptr);
    // Raising one fills its template from the values given.
    EXPECT_FALSE(QVErrorCreateAndThrow(QVScriptGetErrorType(kQVScriptErrorHandlerNotFound),
                                       "module", QVNAME("m"), "handler", QVNAME("h"), nullptr));
    // The values are passed as pairs of key and value ended by a null. The module is given first
    // yet appears last in the text, so the template is filled by key and not by position.
    EXPECT_EQ(PendingMessage(), "No handler h in module m");
}

bool sHookCalled = false;
// The hook records that it was asked and then fails without setting the library, so a test can
// tell a hook that refused from one that was never called.
bool FailingHook(QVScriptModule*, QVStringRef, QVSLibraryRef&) {
    sHookCalled = true;
    return QVErrorThrowGeneric(QVSTR("hooked"));
}

TEST_F(RegistryTest, LibrariesComeFromTheEngineOrTheHook) {
    QVSLibraryRef engine = QVScriptGetEngineLibrary();
    ASSERT_NE(engine, nullptr);
    // The program's own exports are found; its dependencies' are not.
    EXPECT_NE(QVSLibraryLookupOwnSymbol(engine, QVSTR("QVScriptInitialize")), nullptr);
    EXPECT_EQ(QVSLibraryLookupOwnSymbol(engine, QVSTR("exit")), nullptr);
    QVScriptSetLoadLibraryCallback(FailingHook);
    QVSLibraryRef library = nullptr;
    ASSERT_TRUE(QVScriptLoadLibrary(nullptr, kQVEmptyString, library));
    // With an empty library name the engine itself comes back, with a reference that the caller
    // releases, and the hook is not asked.
    EXPECT_EQ(library, engine);
    QVValueRelease(library);
    EXPECT_FALSE(sHookCalled);
    EXPECT_FALSE(QVScriptLoadLibrary(nullptr, QVSTR("other"), library));
    EXPECT_TRUE(sHookCalled);
    EXPECT_EQ(PendingMessage(), "hooked");
    // Starting again clears the hook.
    QVScriptFinalize();
    ASSERT_TRUE(QVScriptInitialize());
    // The flag is still true from the call above, so it is cleared to make the last check of it
    // mean something.
    sHookCalled = false;
    EXPECT_FALSE(QVScriptLoadLibrary(nullptr, QVSTR("/no/such/library.so"), library));
    EXPECT_FALSE(sHookCalled);
    EXPECT_EQ(PendingMessage(), "unable to load foreign library");
}

TEST_F(RegistryTest, CurrentModuleAndObjects) {
    QVScriptModule* first = sFirst.module;
    EXPECT_EQ(QVScriptGetCurrentModule(), nullptr);
    // The setter returns the module that was current before, so a caller can put it back
    // afterwards. Here the first call gives null and the second gives first.
    EXPECT_EQ(QVScriptSetCurrentModule(first), nullptr);
    EXPECT_EQ(QVScriptSetCurrentModule(nullptr), first);
    QVScriptObject* object = nullptr;
    ASSERT_TRUE(QVScriptCreateObject(kQVScriptObjectKindBundle, 64, object));
    EXPECT_EQ(object->references, 1u);
    EXPECT_EQ(object->kind, kQVScriptObjectKindBundle);
    QVScriptRetainObject(object);
    // References go from 1 to 2 with the retain, back to 1 here and to 0 with the next release,
    // after which the object must not be touched.
    QVScriptReleaseObject(object);
    QVScriptReleaseObject(object);
}

}  // namespace
