// The standalone program: the command line, engine open with the start-up, the main loop and
// the exit code.
#include "engine/startup/program.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/exec/global_properties.h"
#include "engine/platform/neutral/program_entry.h"
#include "engine/platform/neutral/program_file.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/handler.h"
#include "engine/script/security.h"
#include "engine/script/variable.h"
#include "engine/stacks/mode_answers.h"
#include "engine/stacks/standalone_startup.h"
#include "engine/startup/engine.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system/system.h"
#include "vm/script.h"

namespace {

enum OptionKind : uint8_t {
    kDisplay,
    kFiles,
    kGeometry,
    kMapping,
    kNoPixmaps,
    kNoXft,
    kSharedOff,
    kSharedOn,
    kNoInterface,
    kVisual,
};

struct Option {
    const char* short_text;
    const char* long_text;
    OptionKind kind;
    // The message when the value is missing or wrong; none for an option without a value.
    const char* failure;
};

constexpr Option kOptions[] = {
    {"-d", "-display", kDisplay, "%s: bad display name\n"},
    {"-f", "-files", kFiles, nullptr},
    {"-g", "-geometry", kGeometry, "%s: bad geometry\n"},
    {"-m", "-mmap", kMapping, nullptr},
    {"-n", "-nopixmaps", kNoPixmaps, nullptr},
    {"-x", "-xftoff", kNoXft, nullptr},
    {"-s", "-sharedoff", kSharedOff, nullptr},
    {"+s", "+sharedon", kSharedOn, nullptr},
    {"-u", "-ui", kNoInterface, nullptr},
    {"-v", "-visualid", kVisual, "%s: bad visual id\n"},
};

// What the options ask for once engine open has set every global property to its default.
struct Settings {
    bool no_files = false;
    bool no_pixmaps = false;
    std::vector<std::string> arguments;
};

Settings sSettings;
std::string sEnginePath;

const Option* FindOption(const char* text) {
    for (const Option& option : kOptions)
        if (std::strcmp(text, option.short_text) == 0 || std::strcmp(text, option.long_text) == 0)
            return &option;
    return nullptr;
}

bool IsWholeNumber(const char* text) {
    if (*text == '\0') return false;
    uint64_t value = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at < '0' || *at > '9') return false;
        value = value * 10 + uint64_t(*at - '0');
        if (value > uint64_t(INT32_MAX)) return false;
    }
    return true;
}

bool ValueFits(const Option& option, const char* value) {
    if (value == nullptr) return false;
    if (option.kind == kGeometry) return true;
    if (value[0] == '-') return false;
    return option.kind != kVisual || IsWholeNumber(value);
}

// Walks the arguments after the program's path; false after printing a failed option.
bool ReadOptions(int32_t count, const char* const* arguments) {
    sSettings = Settings();
    for (int32_t index = 1; index < count; ++index) {
        const char* text = arguments[index] != nullptr ? arguments[index] : "";
        const Option* option = FindOption(text);
        if (option == nullptr) {
            sSettings.arguments.emplace_back(text);
            continue;
        }
        if (option->failure != nullptr) {
            const char* value = index + 1 < count ? arguments[index + 1] : nullptr;
            if (!ValueFits(*option, value)) {
                std::fprintf(stderr, option->failure, sEnginePath.c_str());
                return false;
            }
            // The display, geometry and visual are for windowing systems this engine lacks.
            index += 1;
            continue;
        }
        switch (option->kind) {
            case kFiles:
                sSettings.no_files = true;
                break;
            case kMapping:
                gQVMemoryMapFiles = false;
                break;
            case kNoPixmaps:
                sSettings.no_pixmaps = true;
                break;
            case kNoInterface:
                gQVNoUserInterface = true;
                break;
            default:
                break;
        }
    }
    return true;
}

bool MakeArgumentGlobals() {
    QVAutoStringRef path;
    if (!QVStringCreateWithCString(sEnginePath.c_str(), path.Out()) ||
        !QVEngineAddArgumentGlobal(path))
        return false;
    for (const std::string& argument : sSettings.arguments) {
        QVAutoStringRef value;
        if (!QVStringCreateWithCString(argument.c_str(), value.Out()) ||
            !QVEngineAddArgumentGlobal(value))
            return false;
    }
    QVAutoRef<QVNumberRef> count;
    QVVariable* global = nullptr;
    return QVNumberCreateWithInteger(gQVArgumentCount, count.Out()) &&
           QVVariableEnsureGlobal(QVNAME("$#"), global) && global->SetValue(count);
}

// Engine open's last step: what the options ask for, the argument globals, then the project.
int32_t StartProgram(QVObject* dispatcher) {
    if (sSettings.no_files) QVSecurityForbidAll();
    if (sSettings.no_pixmaps) gQVScreenNoPixmaps = true;
    gQVArgumentCount = 0;
    if (!MakeArgumentGlobals()) return 2;
    return QVStandaloneStartup(dispatcher);
}

bool FindEnginePath() {
    QVAutoRef<QVSLibraryRef> library;
    QVAutoStringRef path;
    if (!QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(&QVEngineInitialize),
                                     library.Out()) ||
        !QVSLibraryCopyPath(library, path.Out()))
        return false;
    char* owned = nullptr;
    const char* text = QVStringGetCString(path, owned);
    if (text == nullptr) return false;
    sEnginePath = text;
    QVMemoryDeallocate(owned);
    size_t slash = sEnginePath.rfind('/');
    QVAutoStringRef folder;
    if (!QVStringCreateWithCString(
            sEnginePath.substr(0, slash == std::string::npos ? 0 : slash).c_str(), folder.Out()))
        return false;
    if (gQVEnginePath != nullptr) QVValueRelease(gQVEnginePath);
    if (gQVEngineFolder != nullptr) QVValueRelease(gQVEngineFolder);
    gQVEnginePath = path.Take();
    gQVEngineFolder = folder.Take();
    gQVProgramPath = sEnginePath.c_str();
    return true;
}

bool HandArgumentsToSystem() {
    QVAutoRef<QVProperListRef> list;
    if (!QVProperListCreateMutable(list.Out())) return false;
    for (const std::string& argument : sSettings.arguments) {
        QVAutoStringRef value;
        if (!QVStringCreateWithCString(argument.c_str(), value.Out()) ||
            !QVProperListPushElementOntoBack(list, value))
            return false;
    }
    return QVSCommandLineSetName(gQVEnginePath) && QVSCommandLineSetArguments(list);
}

// The "en_US" locale, and the user's, which start-up cannot go without.
bool MakeLocales() {
    QVLocale* english = nullptr;
    QVLocale* user = nullptr;
    if (!QVLocaleCreate(QVSTR("en_US"), english)) return false;
    QVLocaleRelease(english);
    if (!QVLocaleCreateSystem(user)) return false;
    if (gQVSystemLocale != nullptr) QVLocaleRelease(gQVSystemLocale);
    gQVSystemLocale = user;
    return true;
}

struct QVStartupRecord {
    int32_t count;
    const char* const* arguments;
    const char* const* environment;
    bool succeeded;
};

void QVInitFiberMain(void* context) {
    auto record = static_cast<QVStartupRecord*>(context);
    record->succeeded = QVEngineInitialize(record->count, record->arguments, record->environment);
}

}  // namespace

extern "C" {

uint16_t gQVArgumentCount = 0;
QVStringRef gQVEnginePath = nullptr;
QVStringRef gQVEngineFolder = nullptr;
QVStringRef gQVCommandLineTail = nullptr;
QVLocale* gQVSystemLocale = nullptr;

bool QVEngineAddArgumentGlobal(QVStringRef value) {
    char name[16];
    std::snprintf(name, sizeof name, "$%d", int(gQVArgumentCount));
    gQVArgumentCount += 1;
    QVAutoNameRef global_name;
    QVVariable* global = nullptr;
    return QVNameCreateWithNativeChars(name, std::strlen(name), global_name.Out()) &&
           QVVariableEnsureGlobal(global_name, global) && global->SetValue(value);
}

bool QVEngineInitialize(int32_t count, const char* const* arguments,
                        const char* const* environment) {
    gQVStackBase = QVRecursionStackPosition();
    if (!QVSystemServicesStart() || !FindEnginePath() || !MakeLocales()) {
        QVErrorReset();
        return false;
    }
    if (!ReadOptions(count, arguments) || !HandArgumentsToSystem()) return false;
    // The start-up reads the project from where the program's own file says it is.
    QVProjectLocation location;
    if (!QVProjectLocate(gQVEnginePath, location)) location.source = kQVProjectUnreadable;
    gQVStandaloneProject = QVStandaloneProject();
    gQVStandaloneProject.source = uint32_t(location.source);
    gQVStandaloneProject.offset = location.offset;
    gQVStandaloneProject.length = location.length;
    QVEngineStartupFunction outer = gQVEngineStartup;
    gQVEngineStartup = StartProgram;
    bool opened = QVEngineOpen(count, arguments, environment);
    gQVEngineStartup = outer;
    return opened;
}

void QVFatalStartupError(void) {
    QVAutoStringRef caption, reason;
    char* owned_caption = nullptr;
    char* owned_reason = nullptr;
    const char* caption_text = "Initialization Error";
    const char* reason_text = "unknown reason";
    if (QVModeGetStartupErrorText(caption.Out(), reason.Out())) {
        if (const char* text = QVStringGetCString(caption, owned_caption)) caption_text = text;
        if (const char* text = QVStringGetCString(reason, owned_reason)) reason_text = text;
    }
    if (gQVNoUserInterface)
        std::fprintf(stderr, "ERROR: %s: %s\n", caption_text, reason_text);
    else
        QVPlatformShowStartupError(caption_text, reason_text);
    std::fflush(stderr);
    std::fflush(stdout);
    std::exit(-1);
}

int32_t QVProgramMain(int32_t count, const char* const* arguments, const char* const* environment,
                      const char* command_line_tail) {
    if (!QVInitialize() || !QVSInitialize() || !QVScriptInitialize()) return -1;
    if (!QVStringCreateWithCString(command_line_tail != nullptr ? command_line_tail : "",
                                   gQVCommandLineTail))
        return -1;
    QVPlatformServicesStart();
    QVStartupRecord record{count, arguments, environment, false};
    if (gQVStackLimit < 65536) gQVStackLimit = 65536;
    gQVScriptStackSize = gQVStackLimit;
    if (!QVPlatformRunOnStack(gQVScriptStackSize, QVInitFiberMain, &record)) return -1;
    if (!record.succeeded) QVFatalStartupError();
    if (!QVEngineRunMainLoop()) return -1;
    gQVStackBase = QVRecursionStackPosition();
    int32_t exit_code = QVEngineClose();
    std::fflush(stdout);
    QVSystemShutdown();
    for (QVStringRef* text : {&gQVEnginePath, &gQVEngineFolder, &gQVCommandLineTail}) {
        if (*text != nullptr) QVValueRelease(*text);
        *text = nullptr;
    }
    if (gQVSystemLocale != nullptr) QVLocaleRelease(gQVSystemLocale);
    gQVSystemLocale = nullptr;
    QVScriptFinalize();
    QVSFinalize();
    QVFinalize();
    QVPlatformServicesFinish();
    return exit_code;
}

}  // extern "C"
