// The browser library's run loop as the engine sets it up: one engine action shared by counted
// set-ups, removed by the last tear-down, and a failed set-up that can be tried again.
#include "engine/vm/browser_module.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>

#include "browser/browser.h"
#include "browser/browser_list.h"
#include "engine/vm/engine_module.h"
#include "engine/vm/js_object.h"
#include "engine/vm/machine_hosts.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"
#include "foundation/typeinfo.h"
#include "tests/foundation/foundation_fixture.h"
#include "vm/script.h"

namespace {

// Counts the actions added and removed; refuses to add while `refuse` is set.
class CountingHost : public QVEngineServiceHost {
public:
    QVRunloopAction* AddRunloopAction(QVRunloopCallback callback, void* context) override {
        // A refusal returns before anything is recorded, so `added` counts only the actions handed
        // out and `last_callback` keeps its earlier value.
        if (refuse) return nullptr;
        added += 1;
        last_callback = callback;
        last_context = context;
        // The handle is just the address of a private member: non-null, so it cannot be mistaken
        // for a refusal, and distinct for each host. This class only compares it and never reads
        // through it.
        return reinterpret_cast<QVRunloopAction*>(&m_action);
    }
    void RemoveRunloopAction(QVRunloopAction* action) override {
        EXPECT_EQ(action, reinterpret_cast<QVRunloopAction*>(&m_action));
        removed += 1;
    }
    // The remaining overrides give fixed answers and record nothing, so the counters below reflect
    // run loop actions alone.
    void Wait(double) override {}
    bool PostNotify(void (*)(bool)) override { return false; }
    bool IsMainStack(QVObject*) override { return false; }
    uint32_t QueryModifiers() override { return 0; }
    void LockScreen() override {}
    void UnlockScreen() override {}
    bool VisitChildren(QVObject*, uint32_t, bool (*)(void*, QVObject*), void*) override {
        return true;
    }

    bool refuse = false;
    int added = 0;
    int removed = 0;
    QVRunloopCallback last_callback = nullptr;
    void* last_context = nullptr;

private:
    int m_action = 0;
};

// Swaps the global engine services pointer for a counting host around each test. GoogleTest builds
// a new fixture per test, so the counters start at zero, but the set-up count is kept outside the
// fixture and would carry over if it were not drained.
class BrowserRunloopTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = gQVMachineHosts.engine_services;
        gQVMachineHosts.engine_services = &host;
    }
    void TearDown() override {
        // Draining comes before the old pointer is put back, so that the last tear-down reaches
        // the same host that made the action. Reversed, the removal would go to a host that never
        // handed out this handle.
        while (QVEngineBrowserLibraryRunloopSetupCount() > 0)
            QVEngineBrowserLibraryTeardownRunloop();
        gQVMachineHosts.engine_services = m_saved;
    }

    CountingHost host;

private:
    QVEngineServiceHost* m_saved = nullptr;
};

// Follows the count through 2, 1 and 0: two set-ups ask the host for one action, the first
// tear-down leaves it in place, and the second, which brings the count to 0, removes it.
TEST_F(BrowserRunloopTest, SetUpsShareOneActionUntilTheLastTearDown) {
    ASSERT_TRUE(QVEngineBrowserLibrarySetupRunloop());
    ASSERT_TRUE(QVEngineBrowserLibrarySetupRunloop());
    EXPECT_EQ(host.added, 1);
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 2u);

    // The library's own callback and context are what the engine runs.
    QVBrowserRunloopCallback callback = nullptr;
    void* context = nullptr;
    ASSERT_TRUE(QVBrowserLibraryGetRunloopCallback(callback, context));
    // The host and the browser library name their callback types separately, so both pointers are
    // cast to `void*` to be compared by address.
    EXPECT_EQ(reinterpret_cast<void*>(host.last_callback), reinterpret_cast<void*>(callback));
    EXPECT_EQ(host.last_context, context);

    QVEngineBrowserLibraryTeardownRunloop();
    EXPECT_EQ(host.removed, 0);
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 1u);
    QVEngineBrowserLibraryTeardownRunloop();
    EXPECT_EQ(host.removed, 1);
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 0u);

    // A tear-down with nothing set up removes nothing.
    QVEngineBrowserLibraryTeardownRunloop();
    EXPECT_EQ(host.removed, 1);
}

TEST_F(BrowserRunloopTest, AFailedSetUpCountsNothingAndCanBeTriedAgain) {
    host.refuse = true;
    EXPECT_FALSE(QVEngineBrowserLibrarySetupRunloop());
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 0u);
    // The refused set-up left the count at 0, so this call must not reach the host: there is no
    // handle it could pass to be removed.
    QVEngineBrowserLibraryTeardownRunloop();
    EXPECT_EQ(host.removed, 0);

    host.refuse = false;
    EXPECT_TRUE(QVEngineBrowserLibrarySetupRunloop());
    // One, not two: the host did not count the refused attempt, and the retry asked it again
    // instead of remembering the failure.
    EXPECT_EQ(host.added, 1);
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 1u);
}

TEST_F(BrowserRunloopTest, NoEngineLeavesTheRunLoopUnset) {
    // Tear-down of the fixture still works from here, because the count stays at 0 and the pointer
    // is restored from `m_saved`, not from the current value.
    gQVMachineHosts.engine_services = nullptr;
    EXPECT_FALSE(QVEngineBrowserLibrarySetupRunloop());
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 0u);
}

// The browser module in the running machine, over the counting host.
class BrowserModuleTest : public FoundationTest {
public:
    // The order matters: the foundation comes up first, then the script machine, and the module
    // must be found and made usable before an instance can be made of it. The counting host is in
    // place before any handler can run.
    void SetUp() override {
        FoundationTest::SetUp();
        ASSERT_TRUE(QVSInitialize());
        ASSERT_TRUE(QVScriptInitialize());
        m_saved = gQVMachineHosts.engine_services;
        gQVMachineHosts.engine_services = &host;
        QVScriptModule* module = nullptr;
        ASSERT_TRUE(QVScriptLookupModule(QVNAME("com.tessaly.extensions.vantrel"), module));
        ASSERT_TRUE(QVScriptEnsureModuleIsUsable(module));
        ASSERT_TRUE(QVScriptCreateInstanceOfModule(module, instance));
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion stopped SetUp, so the instance may still
        // be null. It has to be released while the script machine is up, hence before the
        // finalizers.
        if (instance != nullptr) QVScriptReleaseInstance(instance);
        while (QVEngineBrowserLibraryRunloopSetupCount() > 0)
            QVEngineBrowserLibraryTeardownRunloop();
        gQVMachineHosts.engine_services = m_saved;
        QVErrorReset();
        QVScriptFinalize();
        QVSFinalize();
        FoundationTest::TearDown();
    }

    // Tells only whether the call went through; the handler's own result is released unseen. On
    // false the error is left pending for the caller or for TearDown to clear.
    bool Call(QVNameRef handler, QVValueRef* arguments = nullptr, uint32_t count = 0) {
        QVValueRef result = nullptr;
        if (!QVScriptCallHandlerOfInstance(instance, handler, arguments, count, &result))
            return false;
        if (result != nullptr) QVValueRelease(result);
        return true;
    }

    CountingHost host;
    // Public, as are the other members used by tests, because the free helpers below take the
    // fixture as a parameter and call handlers on this instance.
    QVScriptInstance* instance = nullptr;

private:
    QVEngineServiceHost* m_saved = nullptr;
};

// Checks the type before the cast, so a null or a value of another type gives a placeholder that
// shows up in the failed comparison. The converted bytes belong to the caller and are freed once
// copied.
std::string Text(QVValueRef value) {
    char* bytes = nullptr;
    if (value == nullptr || QVValueGetTypeInfo(value) != kQVStringTypeInfo ||
        !QVStringConvertToUTF8String(static_cast<QVStringRef>(value), bytes))
        return "<not a string>";
    std::string text(bytes);
    QVMemoryDeallocate(bytes);
    return text;
}

// The pending error's description, dropped; "" when none is pending.
std::string Pending() {
    QVErrorRef error = nullptr;
    if (!QVErrorCatch(error)) return "";
    QVStringRef description = nullptr;
    // Text copies the description into a `std::string`, so both the description and the error can
    // be released before returning. A description that cannot be made reads as "?", which keeps it
    // apart from no error at all.
    std::string text = QVValueCopyDescription(error, description) ? Text(description) : "?";
    if (description != nullptr) QVValueRelease(description);
    QVValueRelease(error);
    return text;
}

// Converts the container by the module's handler: its answer, and the out value (none when
// nothing was written); the log entries it made in `r_log`.
bool Convert(BrowserModuleTest& test, const char* handler, void* container, QVAutoValueRef& r_out,
             std::string& r_log) {
    // The second argument is the handler's out parameter. It starts as a retained null value
    // because the call may replace it, and whatever is in the slot afterwards is released below.
    QVValueRef arguments[2] = {nullptr, QVValueRetain(kQVNull)};
    // The address of `container` is passed because a foreign value is made from its contents, and
    // here the contents are the pointer itself. A null container therefore still gives a real
    // value, holding a null pointer.
    EXPECT_TRUE(QVForeignValueCreate(kQVPointerTypeInfo, &container, arguments[0]));
    QVAutoNameRef name;
    EXPECT_TRUE(QVNameCreateWithNativeChars(handler, std::strlen(handler), name.Out()));
    QVValueRef result = nullptr;
    bool called = QVScriptCallHandlerOfInstance(test.instance, name, arguments, 2, &result);
    EXPECT_TRUE(called) << Pending();
    // The answer is true only for the boolean true itself; a failed call, no result or a result of
    // another type all count as false.
    bool answer = called && result != nullptr && QVValueGetTypeInfo(result) == kQVBooleanTypeInfo &&
                  result == kQVTrue;
    if (result != nullptr) QVValueRelease(result);
    QVValueRelease(arguments[0]);
    // A slot still holding the null value means the handler wrote nothing, which callers see as an
    // empty `r_out`.
    bool written = arguments[1] != nullptr && arguments[1] != kQVNull;
    // The value gets its own reference here because the one held by the argument slot is dropped
    // on the next line. Assigning on every call also clears what an earlier conversion left in
    // `r_out`.
    r_out = QVAutoValueRef(written ? QVValueRetain(arguments[1]) : nullptr);
    if (arguments[1] != nullptr) QVValueRelease(arguments[1]);
    // Reading the log does not empty it here, so a test that compares the whole text needs to
    // start from an empty log.
    QVStringRef log = QVEngineModuleGetPendingLog();
    r_log = log != nullptr ? Text(log) : "";
    return answer;
}

TEST_F(BrowserModuleTest, ListsBecomeListsWithNestedContainersConverted) {
    QVBrowserListRef inner = nullptr;
    QVBrowserDictionaryRef dictionary = nullptr;
    QVBrowserListRef list = nullptr;
    ASSERT_TRUE(QVBrowserListCreate(inner, 0) && QVBrowserListAppendInteger(inner, -3));
    ASSERT_TRUE(QVBrowserDictionaryCreate(dictionary, 0) &&
                QVBrowserDictionarySetUTF8String(dictionary, "Name", "caf\xc3\xa9"));
    ASSERT_TRUE(QVBrowserListCreate(list, 0) && QVBrowserListAppendBoolean(list, true) &&
                QVBrowserListAppendInteger(list, 7) && QVBrowserListAppendDouble(list, 2.5) &&
                QVBrowserListAppendUTF8String(list, "text") &&
                QVBrowserListAppendList(list, inner) &&
                QVBrowserListAppendDictionary(list, dictionary));
    // Both are released before the conversion, so the outer list alone has to keep its nested
    // containers alive.
    QVBrowserListRelease(inner);
    QVBrowserDictionaryRelease(dictionary);

    QVAutoValueRef out;
    std::string log;
    EXPECT_TRUE(Convert(*this, "browserListToXJBList", list, out, log));
    // The source goes away before the result is examined, so the checks below also show that the
    // converted values do not depend on it.
    QVBrowserListRelease(list);
    EXPECT_EQ(log, "");
    ASSERT_NE(out.Get(), nullptr);
    ASSERT_EQ(QVValueGetTypeInfo(out.Get()), kQVProperListTypeInfo);
    QVProperListRef converted = static_cast<QVProperListRef>(out.Get());
    ASSERT_EQ(QVProperListGetLength(converted), 6u);
    // Booleans are compared by pointer, as there is one constant for true and one for false. The
    // elements fetched here are borrowed from the list and are not released.
    EXPECT_EQ(QVProperListFetchElementAtIndex(converted, 0), kQVTrue);
    EXPECT_EQ(QVNumberFetchAsInteger(
                  static_cast<QVNumberRef>(QVProperListFetchElementAtIndex(converted, 1))),
              7);
    // An exact comparison is fine because 2.5 has an exact binary representation.
    EXPECT_EQ(QVNumberFetchAsReal(
                  static_cast<QVNumberRef>(QVProperListFetchElementAtIndex(converted, 2))),
              2.5);
    EXPECT_EQ(Text(QVProperListFetchElementAtIndex(converted, 3)), "text");
    QVValueRef nested = QVProperListFetchElementAtIndex(converted, 4);
    ASSERT_EQ(QVValueGetTypeInfo(nested), kQVProperListTypeInfo);
    ASSERT_EQ(QVProperListGetLength(static_cast<QVProperListRef>(nested)), 1u);
    QVValueRef array = QVProperListFetchElementAtIndex(converted, 5);
    ASSERT_EQ(QVValueGetTypeInfo(array), kQVArrayTypeInfo);
    // Array keys are caseless: the dictionary's "Name" answers to "name".
    QVValueRef name = nullptr;
    ASSERT_TRUE(QVArrayFetchValue(static_cast<QVArrayRef>(array), false, QVNAME("name"), name));
    // The bytes c3 a9 are one character in UTF-8. Had the text been taken byte by byte, each would
    // have become its own character and come back as two bytes, four in all.
    EXPECT_EQ(Text(name), "caf\xc3\xa9");
}

TEST_F(BrowserModuleTest, ACellOfNoTypeIsLoggedWithItsTypeAndFails) {
    struct Case {
        const char* what;
        bool nested;
        const char* log;
    } const cases[] = {
        {"at the top", false, "\"unrecognised type 0\""},
        // The inner conversion logs its cell, the outer the list it could not convert.
        {"in a nested list", true, "\"unrecognised type 0\"\n\"couldn't convert list 1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QVBrowserListRef list = nullptr;
        // The leading 5 puts the nested list at index 1, the number in the outer log entry
        // expected above.
        ASSERT_TRUE(QVBrowserListCreate(list, 0) && QVBrowserListAppendInteger(list, 5));
        QVBrowserListRef holey = nullptr;
        // A list made with a size holds cells of no type.
        ASSERT_TRUE(QVBrowserListCreate(holey, 1));
        // Both branches leave `list` as the only reference to release later: the nested case gives
        // `holey` to the outer list and drops its own hold, the other discards the filler list and
        // converts `holey` directly.
        if (c.nested) {
            ASSERT_TRUE(QVBrowserListAppendList(list, holey));
            QVBrowserListRelease(holey);
        } else {
            QVBrowserListRelease(list);
            list = holey;
        }
        QVAutoValueRef out;
        std::string log;
        EXPECT_FALSE(Convert(*this, "browserListToXJBList", list, out, log));
        QVBrowserListRelease(list);
        EXPECT_EQ(out.Get(), nullptr);
        // The engine writes each entry as a description of its text.
        EXPECT_EQ(log, c.log);
        // The next case starts with an empty log.
        QVScriptReleaseInstance(instance);
        // Cleared so that TearDown does not release the old instance again if an assertion below
        // stops the test.
        instance = nullptr;
        QVScriptFinalize();
        ASSERT_TRUE(QVScriptInitialize());
        // The module is looked up anew because the machine it belonged to has been finalized; only
        // the counting host carries over between cases.
        QVScriptModule* module = nullptr;
        ASSERT_TRUE(QVScriptLookupModule(QVNAME("com.tessaly.extensions.vantrel"), module));
        ASSERT_TRUE(QVScriptEnsureModuleIsUsable(module));
        ASSERT_TRUE(QVScriptCreateInstanceOfModule(module, instance));
    }
}

TEST_F(BrowserModuleTest, DictionariesBecomeArraysAndAFailedReadIsLogged) {
    QVBrowserDictionaryRef dictionary = nullptr;
    ASSERT_TRUE(QVBrowserDictionaryCreate(dictionary, 0) &&
                QVBrowserDictionarySetInteger(dictionary, "count", 2) &&
                QVBrowserDictionarySetBoolean(dictionary, "Done", false));
    QVAutoValueRef out;
    std::string log;
    EXPECT_TRUE(Convert(*this, "browserDictionaryToXJBArray", dictionary, out, log));
    QVBrowserDictionaryRelease(dictionary);
    EXPECT_EQ(log, "");
    ASSERT_NE(out.Get(), nullptr);
    ASSERT_EQ(QVValueGetTypeInfo(out.Get()), kQVArrayTypeInfo);
    EXPECT_EQ(QVArrayGetCount(static_cast<QVArrayRef>(out.Get())), 2u);
    QVValueRef done = nullptr;
    // The fetch is asserted separately so that a key that is missing is not confused with one
    // whose value is false.
    ASSERT_TRUE(QVArrayFetchValue(static_cast<QVArrayRef>(out.Get()), false, QVNAME("done"), done));
    EXPECT_EQ(done, kQVFalse);

    // No dictionary at all: its size cannot be read.
    EXPECT_FALSE(Convert(*this, "browserDictionaryToXJBArray", nullptr, out, log));
    // The array from the first conversion is gone as well, since Convert overwrites `out` even
    // when it fails.
    EXPECT_EQ(out.Get(), nullptr);
    EXPECT_EQ(log, "\"couldn't get size\"");
}

// A handler of the module called with a browser that is no browser (a null pointer), the
// library answering false for it: the error's message, "" when the call succeeded.
std::string CallWithNoBrowser(BrowserModuleTest& test, const char* handler, QVValueRef second,
                              QVValueRef third, QVValueRef* r_result = nullptr) {
    void* none = nullptr;
    // Only the first argument is made and released here; `second` and `third` stay the caller's. A
    // null `third` means a two-argument handler, such as a getter, and lowers the count below.
    QVValueRef arguments[3] = {nullptr, second, third};
    EXPECT_TRUE(QVForeignValueCreate(kQVPointerTypeInfo, &none, arguments[0]));
    QVAutoNameRef name;
    EXPECT_TRUE(QVNameCreateWithNativeChars(handler, std::strlen(handler), name.Out()));
    QVValueRef result = nullptr;
    uint32_t count = third != nullptr ? 3 : 2;
    bool called = QVScriptCallHandlerOfInstance(test.instance, name, arguments, count, &result);
    QVValueRelease(arguments[0]);
    // With `r_result` the caller takes over the reference and must release it; otherwise it is
    // dropped here.
    if (r_result != nullptr)
        *r_result = result;
    else if (result != nullptr)
        QVValueRelease(result);
    // Pending also removes the error, so one failing case does not leave it for the next.
    return called ? "" : Pending();
}

TEST_F(BrowserModuleTest, FailedAccessesNameTheProperty) {
    struct Case {
        const char* handler;
        const char* property;
        QVValueRef value;
        const char* error;
    } const cases[] = {
        {"browserGetProperty", "userAgent", nullptr,
         "Error retrieving browser property: userAgent"},
        {"browserGetProperty", "canGoBack", nullptr,
         "Error retrieving browser property: canGoBack"},
        {"browserSetProperty", "dataDetectorTypes", QVSTR("unused"),
         "Error setting browser property: dataDetectorTypes"},
        {"browserGetProperty", "UserAgent", nullptr, "Unknown property: UserAgent"},
        {"browserSetProperty", "bogus", kQVTrue, "Unknown property: bogus"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        QVValueRef value = c.value;
        // An integer property takes a number; the library refuses it for no browser.
        QVNumberRef number = nullptr;
        // The table's string only fills the slot for this property: it is replaced by a number,
        // made and released within the pass. The two "Unknown property" cases fail on the name
        // alone, and "UserAgent" shows that names are matched by case.
        if (std::strcmp(c.property, "dataDetectorTypes") == 0) {
            ASSERT_TRUE(QVNumberCreateWithInteger(4, number));
            value = number;
        }
        EXPECT_EQ(CallWithNoBrowser(*this, c.handler, QVSTR(c.property), value), c.error);
        if (number != nullptr) QVValueRelease(number);
    }
}

TEST_F(BrowserModuleTest, AnIdOfNoPropertyClassIsRefused) {
    // 19 is past the table: neither read nor written, and nothing thrown.
    QVNumberRef id = nullptr;
    ASSERT_TRUE(QVNumberCreateWithInteger(19, id));
    // The result is asked for because an empty message only says that no error was thrown; the
    // refusal itself is the false returned by the handler.
    QVValueRef result = nullptr;
    EXPECT_EQ(CallWithNoBrowser(*this, "browserSetEnumProperty", id, kQVTrue, &result), "");
    EXPECT_EQ(result, kQVFalse);
    if (result != nullptr) QVValueRelease(result);
    QVValueRelease(id);
}

TEST_F(BrowserModuleTest, InitialisingTheModuleTwiceSetsTheRunLoopUpOnce) {
    ASSERT_TRUE(Call(QVNAME("vantrelInit")));
    ASSERT_TRUE(Call(QVNAME("vantrelInit")));
    EXPECT_EQ(host.added, 1);
    // Two direct set-ups would have counted 2, as in the run loop tests, so the module must skip
    // the second one itself. The single set-up left over is drained by TearDown.
    EXPECT_EQ(QVEngineBrowserLibraryRunloopSetupCount(), 1u);
    // The module itself never tears the run loop down.
    EXPECT_EQ(host.removed, 0);
}

}  // namespace

namespace {

// The JavaScript module in the running machine: no JavaScript host runs here.
class JavaScriptModuleTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        ASSERT_TRUE(QVSInitialize());
        ASSERT_TRUE(QVScriptInitialize());
        QVScriptModule* module = nullptr;
        ASSERT_TRUE(QVScriptLookupModule(QVNAME("com.tessaly.emscripten"), module));
        ASSERT_TRUE(QVScriptEnsureModuleIsUsable(module));
        ASSERT_TRUE(QVScriptCreateInstanceOfModule(module, instance));
    }
    void TearDown() override {
        if (instance != nullptr) QVScriptReleaseInstance(instance);
        QVErrorReset();
        QVScriptFinalize();
        QVSFinalize();
        FoundationTest::TearDown();
    }

    // Hands the result to the caller, who must release it; it can be null. A failed call is
    // reported with the text of its error, which is thereby dropped.
    QVValueRef Call(QVNameRef handler, QVValueRef argument) {
        QVValueRef arguments[1] = {argument};
        QVValueRef result = nullptr;
        EXPECT_TRUE(QVScriptCallHandlerOfInstance(instance, handler, arguments, 1, &result))
            << Pending();
        return result;
    }

    QVScriptInstance* instance = nullptr;
};

TEST_F(JavaScriptModuleTest, TheObjectTypeIsMadeOnce) {
    QVTypeInfoRef type = QVJSObjectTypeInfo();
    ASSERT_NE(type, nullptr);
    ASSERT_TRUE(QVEmscriptenModuleInitialize());
    // Types are told apart by pointer, so a second initialisation that made a new type would leave
    // existing objects with one that no longer matches.
    EXPECT_EQ(QVJSObjectTypeInfo(), type);
}

TEST_F(JavaScriptModuleTest, PointersTakeTheObjectBackWithOneMoreReference) {
    QVValueRef object = nullptr;
    ASSERT_TRUE(QVJSObjectCreate(42, nullptr, object));
    QVValueRef pointer = Call(QVNAME("PointerFromJSObject"), object);
    ASSERT_NE(pointer, nullptr);
    // The contents of the foreign value are a stored pointer, so they are read through a `void**`
    // to get the object's address.
    EXPECT_EQ(*static_cast<void**>(QVForeignValueGetContentsPtr(pointer)),
              static_cast<void*>(object));
    QVValueRef back = Call(QVNAME("PointerToJSObject"), pointer);
    EXPECT_EQ(back, object);
    EXPECT_EQ(QVJSObjectGetID(back), 42u);
    // Three releases for three references: the one returned by PointerToJSObject, the boxed
    // pointer, and the one from creating the object. `back` and `object` are the same object, held
    // twice.
    if (back != nullptr) QVValueRelease(back);
    QVValueRelease(pointer);
    QVValueRelease(object);
}

TEST_F(JavaScriptModuleTest, NothingIsEvaluatedOrWrapped) {
    // Its own address serves as a marker: it is not null and no real value can have it, so even a
    // null written to the output would be noticed. It is only compared, never used as a value.
    QVValueRef result = reinterpret_cast<QVValueRef>(&result);
    EXPECT_FALSE(QVEmscriptenEvaluateJavaScriptWithArguments(QVSTR("1"), nullptr, &result));
    QVValueRef object = result;
    EXPECT_FALSE(QVEmscriptenWrapJSEventHandler(nullptr, &object));
    // Nothing was written to the outputs.
    EXPECT_EQ(result, reinterpret_cast<QVValueRef>(&result));
    EXPECT_EQ(object, result);
    QVValueRef evaluated = Call(QVNAME("EvalJavaScript"), QVSTR("1 + 1"));
    // Unlike the direct calls, which answer false, the handler call itself must succeed, and its
    // empty result may arrive either as no value or as the null value.
    EXPECT_TRUE(evaluated == nullptr || evaluated == kQVNull);
    if (evaluated != nullptr) QVValueRelease(evaluated);
}

}  // namespace
