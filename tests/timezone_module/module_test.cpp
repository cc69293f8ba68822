// The time-zone builder module as the engine sees it: the zone library's shared object is opened
// before the machine starts, so its module registers and is read with the built-in ones.
//
// The module depends on modules this machine may not have yet (engine, string, list,
// typeconvert and the others it uses). For each one missing, the test reads a small module of
// that name whose handlers this program answers, so the time-zone module becomes usable; once a
// real module is there it is used instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/foreign.h"
#include "foundation/proper_list.h"
#include "foundation/system/system.h"
#include "modules/timezone/timezone.h"
#include "tests/vm/module_kit.h"

#define ZQ_TEST_EXPORT extern "C" __attribute__((visibility("default"), noinline))

namespace {

// The resources folder the engine module's stand-in answers: the module's own by default,
// whose "zoneinfo" the build fills.
std::string gResources = ZQ_TIMEZONE_RESOURCES;

}  // namespace

// What the stand-in modules bind to, by full name in this program.
ZQ_TEST_EXPORT void ZQTzTestResourcesFolder(QVStringRef* r_folder) {
    QVStringRef folder = nullptr;
    if (QVStringCreateWithCString(gResources.c_str(), folder)) *r_folder = folder;
}

ZQ_TEST_EXPORT void ZQTzTestConcatenate(QVStringRef left, QVStringRef right,
                                        QVStringRef* r_result) {
    QVStringRef result = nullptr;
    if (!QVStringCreateMutable(0, result)) return;
    if (!QVStringAppend(result, left) || !QVStringAppend(result, right)) {
        QVValueRelease(result);
        return;
    }
    *r_result = result;
}

ZQ_TEST_EXPORT void ZQTzTestStoreLastElement(QVValueRef value, QVProperListRef* x_target) {
    QVProperListRef list = nullptr;
    if (!QVProperListCreateMutable(list)) return;
    uint32_t length = QVProperListGetLength(*x_target);
    for (uint32_t i = 0; i + 1 < length; ++i) {
        if (!QVProperListPushElementOntoBack(list, QVProperListFetchElementAtIndex(*x_target, i))) {
            QVValueRelease(list);
            return;
        }
    }
    if (length == 0 || !QVProperListPushElementOntoBack(list, value)) {
        QVValueRelease(list);
        return;
    }
    QVValueRelease(*x_target);
    *x_target = list;
}

ZQ_TEST_EXPORT QVStringRef ZQTzTestCombine(QVProperListRef list, QVStringRef delimiter) {
    QVStringRef result = nullptr;
    if (!QVStringCreateMutable(0, result)) return nullptr;
    for (uint32_t i = 0; i < QVProperListGetLength(list); ++i) {
        auto element = static_cast<QVStringRef>(QVProperListFetchElementAtIndex(list, i));
        if ((i != 0 && !QVStringAppend(result, delimiter)) || !QVStringAppend(result, element)) {
            QVValueRelease(result);
            return nullptr;
        }
    }
    return result;
}

namespace {

constexpr const char* kModule = "com.tessaly.library.timezone";

// The state behind the shared object's entry points, once it is open.
QVTzLibrary* gLibrary = nullptr;

void OpenLibrary() {
    static bool opened = false;
    if (opened) return;
    opened = true;
    const char* reason = nullptr;
    void* library = QVSSystemLibraryOpen(ZQ_TIMEZONE_MODULE_PATH, reason);
    ASSERT_NE(library, nullptr) << reason;
    auto state =
        reinterpret_cast<QVTzLibrary* (*)()>(QVSSystemLibraryLookup(library, "QVTzProcessLibrary"));
    ASSERT_NE(state, nullptr);
    gLibrary = state();
}

class TimezoneModuleTest : public RunTest {
protected:
    void SetUp() override {
        OpenLibrary();
        ASSERT_NE(gLibrary, nullptr);
        gLibrary->Hooks() = QVTzHooks{};
        // A zone an earlier test loaded from another folder is not loaded again by its name.
        gLibrary->SetLocalZone("");
        gResources = ZQ_TIMEZONE_RESOURCES;
        RunTest::SetUp();
        AddMissingDependencies();
        QVScriptModule* module = nullptr;
        ASSERT_TRUE(QVScriptLookupModule(Name(kModule), module)) << "the module did not register";
        ASSERT_EQ(MakeUsable(module), "");
        instance_ = InstanceOf(module);
        ASSERT_NE(instance_, nullptr);
    }

    // One stand-in module for each dependency the machine does not have.
    void AddMissingDependencies() {
        struct Routine {
            const char* name;
            const char* binding;
        };
        struct Dependency {
            const char* module;
            std::vector<Routine> routines;
        };
        const Dependency dependencies[] = {
            {"com.tessaly.binary", {}},
            {"com.tessaly.list", {{"QVListStoreLastElementOf", "ZQTzTestStoreLastElement"}}},
            {"com.tessaly.string", {{"QVStringEvalConcatenate", "ZQTzTestConcatenate"}}},
            {"com.tessaly.engine", {{"QVEngineEvalMyResourcesFolder", "ZQTzTestResourcesFolder"}}},
            {"com.tessaly.logic", {}},
            {"com.tessaly.arithmetic", {}},
            {"com.tessaly.typeconvert",
             {{"QVTypeConvertExecCombineListWithDelimiter", "ZQTzTestCombine"}}},
        };
        for (const Dependency& dependency : dependencies) {
            QVScriptModule* found = nullptr;
            if (QVScriptLookupModule(Name(dependency.module), found)) continue;
            QVErrorReset();
            QVTestKit kit(dependency.module, kQVScriptModuleKindLibrary);
            uint32_t list = kit.Builtin("list");
            for (const Routine& routine : dependency.routines) {
                std::string name = routine.name;
                uint32_t type;
                if (name == "QVListStoreLastElementOf")
                    type = kit.b.ForeignHandlerType(
                        {{kIn, kit.any, "Value"}, {kInOut, list, "Target"}}, kit.undefined);
                else if (name == "QVStringEvalConcatenate")
                    type = kit.b.ForeignHandlerType({{kIn, kit.string, "Left"},
                                                     {kIn, kit.string, "Right"},
                                                     {kOut, kit.opt, "Result"}},
                                                    kit.undefined);
                else if (name == "QVEngineEvalMyResourcesFolder")
                    type = kit.b.ForeignHandlerType({{kOut, kit.opt, "Folder"}}, kit.undefined);
                else
                    type = kit.b.ForeignHandlerType(
                        {{kIn, list, "Target"}, {kIn, kit.string, "Delimiter"}}, kit.string);
                kit.b.Export(name, kit.b.ForeignHandler(type, routine.binding, name));
            }
            std::string message;
            ASSERT_NE(Read(kit.b.Bytes(), &message), nullptr) << message;
        }
    }

    // The seconds a conversion answered, or a note of what it answered instead.
    std::string Convert(const char* handler, uint64_t seconds, const char* zone) {
        QVValueRef arguments[2] = {nullptr, nullptr};
        if (!QVForeignValueCreate(QVForeignUInt64TypeInfo(), &seconds, arguments[0]) ||
            !QVStringCreateWithCString(zone, reinterpret_cast<QVStringRef&>(arguments[1])))
            return "no memory";
        QVValueRef result = nullptr;
        bool ok = QVScriptCallHandlerOfInstance(instance_, Name(handler), arguments, 2, &result);
        QVValueRelease(arguments[0]);
        QVValueRelease(arguments[1]);
        if (!ok) return "error: " + PendingMessage();
        QVAutoValueRef held(result);
        if (result == nullptr || QVValueGetTypeCode(result) != kQVValueTypeCodeForeignValue)
            return "not a Time";
        return std::to_string(*static_cast<uint64_t*>(QVForeignValueGetContentsPtr(result)));
    }

    std::string Zones() {
        QVValueRef result = nullptr;
        if (!QVScriptCallHandlerOfInstance(instance_, Name("TimeZones"), nullptr, 0, &result))
            return "error: " + PendingMessage();
        QVAutoValueRef held(result);
        if (QVValueGetTypeCode(result) != kQVValueTypeCodeString) return "not a string";
        return Text(static_cast<QVStringRef>(result));
    }

    QVScriptInstance* instance_ = nullptr;
};

TEST_F(TimezoneModuleTest, ConvertsBetweenUniversalAndZoneTime) {
    struct Case {
        const char* handler;
        uint64_t seconds;
        const char* zone;
        const char* expected;
    };
    const Case cases[] = {
        {"FromUniversalTime", 0, "Asia/Tokyo", "32400"},
        {"ToUniversalTime", 32400, "Asia/Tokyo", "0"},
        // 2021-07-01 12:00:00 UT: summer time in Paris, standard time in New York's winter.
        {"FromUniversalTime", 1625140800, "Europe/Paris", "1625148000"},
        {"ToUniversalTime", 1625148000, "Europe/Paris", "1625140800"},
        {"FromUniversalTime", 1609502400, "America/New_York", "1609484400"},
        // A POSIX rule is a zone too.
        {"FromUniversalTime", 0, "JST-9", "32400"},
        // An unknown zone, and names that leave the database, are universal time.
        {"FromUniversalTime", 1000, "Nowhere/Place", "1000"},
        {"ToUniversalTime", 1000, "Nowhere/Place", "1000"},
        {"FromUniversalTime", 1000, "/usr/share/zoneinfo/Asia/Tokyo", "1000"},
        {"FromUniversalTime", 1000, "Asia/../Asia/Tokyo", "1000"},
        // 2021-03-28 02:30 does not happen in Paris: the clocks go from 02:00 to 03:00.
        {"ToUniversalTime", 1616898600, "Europe/Paris", "18446744073709551615"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Convert(c.handler, c.seconds, c.zone), c.expected)
            << c.handler << " " << c.seconds << " " << c.zone;
}

TEST_F(TimezoneModuleTest, ListsTheZonesOfItsDatabase) {
    std::ifstream file(ZQ_TIMEZONE_ZONE_NAMES);
    std::string expected, line;
    while (std::getline(file, line))
        expected += (expected.empty() ? "" : "\n") + line;
    std::string zones = Zones();
    EXPECT_EQ(zones, expected);
    EXPECT_EQ(zones.substr(0, 15), "Africa/Abidjan\n");
    EXPECT_EQ(zones.substr(zones.size() - 5), "\nZulu");
}

TEST_F(TimezoneModuleTest, SetsTheDataFolderOnceFromTheResourcesFolder) {
    const std::string folder = std::string(ZQ_TIMEZONE_RESOURCES) + "/zoneinfo/";
    EXPECT_EQ(Convert("FromUniversalTime", 0, "Asia/Tokyo"), "32400");
    EXPECT_EQ(gLibrary->DataFolder(), folder);
    // A later conversion of the same run keeps the folder it set.
    gResources = "/nonexistent";
    EXPECT_EQ(Convert("FromUniversalTime", 0, "Asia/Tokyo"), "32400");
    EXPECT_EQ(gLibrary->DataFolder(), folder);
}

TEST_F(TimezoneModuleTest, WithoutZoneDataEveryZoneIsUniversalTime) {
    gResources = "/nonexistent";
    EXPECT_EQ(Convert("FromUniversalTime", 0, "Asia/Tokyo"), "0");
    EXPECT_EQ(Convert("ToUniversalTime", 32400, "Asia/Tokyo"), "32400");
    EXPECT_STREQ(gLibrary->DataFolder(), "/nonexistent/zoneinfo/");
}

TEST_F(TimezoneModuleTest, AFolderThatCannotBeSetFailsUntilItCanBe) {
    QVTzHooks& hooks = gLibrary->Hooks();
    hooks.fail_allocation = hooks.allocations;
    hooks.fail_later = true;
    EXPECT_EQ(Convert("FromUniversalTime", 0, "Asia/Tokyo"), "error: Unable to set data folder");
    hooks = QVTzHooks{};
    // The folder was not set, so the next conversion tries again.
    EXPECT_EQ(Convert("FromUniversalTime", 0, "Asia/Tokyo"), "32400");
}

}  // namespace
