// The sections of the embedded project, one type at a time.
#include <cstring>

#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/platform/system.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "engine/stacks/stack_loading.h"
#include "engine/stacks/standalone_startup.h"
#include "engine/vm/extensions.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"

namespace {

enum : uint32_t {
    kEpilogue = 0,
    kPrologue = 1,
    kChecksum = 2,
    kMainStack = 3,
    kScriptOnlyMainStack = 4,
    kExternal = 5,
    kModule = 6,
    kAuxiliaryStack = 7,
    kScriptOnlyAuxiliaryStack = 8,
    kRedirect = 9,
    kStartupScript = 10,
    kFontMap = 11,
    kLibraryMapping = 12,
};

void SetResult(const char* message) {
    if (gQVResultVariable == nullptr) return;
    QVAutoStringRef text;
    if (QVStringCreateWithCString(message, text.Out())) gQVResultVariable->SetValue(text);
}

bool Fail(const char* message) {
    SetResult(message);
    return false;
}

// A section body with the length readers of stack files bound their blocks by; the tag they
// read and give back is the body's step back.
class SectionView : public QVIOHandle {
public:
    SectionView(QVIOHandle* body, uint32_t length) : body_(body), length_(length) {}

    void Close() override {}
    bool IsExhausted() override { return body_->IsExhausted(); }
    bool Read(void* buffer, uint32_t count, uint32_t& r_read) override {
        return body_->Read(buffer, count, r_read);
    }
    bool Write(const void*, uint32_t) override { return false; }
    bool Seek(int64_t offset, int32_t origin) override { return body_->Seek(offset, origin); }
    bool Truncate() override { return false; }
    bool Flush() override { return true; }
    bool Sync() override { return true; }
    bool PutBack(uint8_t) override { return body_->Seek(-1, 0); }
    uint64_t Tell() override { return body_->Tell(); }
    void* GetBuffer() override { return nullptr; }
    uint64_t GetLength() override { return length_; }
    bool TakeBuffer(void*&, uint64_t&) override { return false; }

private:
    QVIOHandle* body_;
    uint32_t length_;
};

bool ReadBody(QVIOHandle* body, uint32_t length, QVAutoRef<QVDataRef>& r_data) {
    return QVStackReadProjectBody(body, length, r_data.Out());
}

// A zero-terminated native string: the body up to its first zero byte, or all of it.
bool ReadText(QVIOHandle* body, uint32_t length, QVAutoStringRef& r_text) {
    QVAutoRef<QVDataRef> data;
    if (!ReadBody(body, length, data)) return false;
    const char* chars = reinterpret_cast<const char*>(QVDataGetBytePtr(data));
    uint32_t count = QVDataGetLength(data);
    const void* zero = count != 0 ? std::memchr(chars, 0, count) : nullptr;
    if (zero != nullptr) count = uint32_t(static_cast<const char*>(zero) - chars);
    return QVStringCreateWithNativeChars(chars, count, r_text.Out());
}

void MakeMainStack(QVStandaloneContext& context, QVStack* stack) {
    context.main_stack = stack;
    QVObjectHandleAssign(gQVDefaultStack, stack);
    QVObjectHandleAssign(gQVPersistentDefaultStack, stack);
}

bool ReadMainStack(QVStandaloneContext& context, uint32_t type, uint32_t length, QVIOHandle* body) {
    SectionView view(body, length);
    QVStack* stack = nullptr;
    uint32_t status = type == kMainStack
                          ? QVStackLoadMainStackFromProject(&view, stack)
                          : QVStackLoadScriptOnlyMainStackFromProject(&view, length, stack);
    if (status != kQVIOStatusOk || stack == nullptr) return Fail("failed to read standalone stack");
    MakeMainStack(context, stack);
    return true;
}

bool ReadAuxiliaryStack(uint32_t type, uint32_t length, QVIOHandle* body) {
    SectionView view(body, length);
    QVStack* stack = nullptr;
    if (type == kAuxiliaryStack) {
        const char* message = nullptr;
        if (QVStackFileReadStack(&view, kQVEmptyString, nullptr, stack, message) != kQVIOStatusOk ||
            stack == nullptr)
            return Fail("failed to read auxillary stack");
    } else if (QVStackReadScriptOnlyFromProject(&view, length, stack) != kQVIOStatusOk) {
        return Fail("failed to read auxillary stack");
    }
    QVDispatcherAdoptLoadedStack(kQVEmptyString, stack);
    return true;
}

bool LoadExternal(uint32_t length, QVIOHandle* body) {
    QVAutoStringRef name;
    if (!ReadText(body, length, name)) return Fail("failed to read external ref");
    // "./" names the program's own folder, never the current one.
    QVAutoStringRef path;
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (QVStringFormat(path.Out(), "./%@", static_cast<QVStringRef>(name)) &&
        dispatcher != nullptr && dispatcher->LoadExternal(path))
        return true;
    QVAutoStringRef message;
    if (!QVStringFormat(message.Out(), "failed to load external: %@",
                        static_cast<QVStringRef>(name)))
        return Fail("failed to load external");
    gQVResultVariable->SetValue(message);
    return false;
}

// The caught error's message into the result (or "out of memory"); false.
bool FailWithPendingError() {
    QVAutoRef<QVErrorRef> error;
    QVStringRef message = nullptr;
    if (QVErrorCatch(error.Out())) message = QVErrorGetMessage(error);
    if (message == nullptr || QVStringIsEmpty(message)) return Fail("out of memory");
    gQVResultVariable->SetValue(message);
    return false;
}

// The resources folder the library mapping "NAME/resources" gives the module; "./" is the
// program's folder.
bool ResourcesFolderFor(QVNameRef module, QVAutoStringRef& r_folder) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVAutoStringRef key, mapping;
    if (dispatcher == nullptr) return true;
    if (!QVStringFormat(key.Out(), "%@/resources", QVNameGetString(module))) return false;
    if (!dispatcher->FetchLibraryMapping(key, mapping.Out())) return true;
    if (!QVStringBeginsWithCString(mapping, "./", kQVStringCompareExact))
        return QVStringCopy(mapping, r_folder.Out());
    QVAutoStringRef program;
    if (!QVStringCreateWithCString(gQVProgramPath != nullptr ? gQVProgramPath : "", program.Out()))
        return false;
    uint32_t folder = 0;
    for (uint32_t i = QVStringGetLength(program); i > 0 && folder == 0; --i)
        if (QVStringGetCharAtIndex(program, i - 1) == u'/') folder = i - 1;
    QVRange head = {0, folder};
    return QVStringFormat(r_folder.Out(), "%*@/%@", &head, static_cast<QVStringRef>(program),
                          static_cast<QVStringRef>(mapping));
}

bool LoadModules(uint32_t length, QVIOHandle* body) {
    QVAutoRef<QVDataRef> data;
    if (!ReadBody(body, length, data)) {
        if (QVErrorIsPending()) {
            QVErrorReset();
            return Fail("out of memory");
        }
        return Fail("failed to read module");
    }
    const uint8_t* bytes = QVDataGetBytePtr(data);
    uint32_t count = QVDataGetLength(data);
    QVAutoScriptModuleRefArray modules;
    QVScriptModule* main = nullptr;
    static const uint8_t kCompiled[4] = {'X', 'J', 2, 0};
    if (count <= 3 || std::memcmp(bytes, kCompiled, 4) == 0) {
        QVStreamRef stream;
        if (!QVMemoryInputStreamCreate(bytes, count, stream)) return Fail("out of memory");
        bool made = QVScriptCreateModulesFromStream(stream, modules);
        QVValueRelease(stream);
        if (!made || modules.Count() == 0) return FailWithPendingError();
        main = modules[0];
    } else {
        QVAutoStringRef name;
        QVAutoRef<QVNameRef> module_name;
        if (!QVStringCreateWithNativeChars(reinterpret_cast<const char*>(bytes), count,
                                           name.Out()) ||
            !QVNameCreate(name, module_name.Out()))
            return Fail("out of memory");
        // A name no loaded module has is as unreadable as bad bytes.
        if (!QVScriptLookupModule(module_name, main)) return Fail("failed to read module");
    }
    QVAutoStringRef resources;
    if (!ResourcesFolderFor(QVScriptGetNameOfModule(main), resources)) return Fail("out of memory");
    uint32_t module_count = modules.Count();
    // A module begins with its script-object head, so the array holds the modules themselves.
    QVScriptModule* const* support =
        module_count > 1 ? reinterpret_cast<QVScriptModule* const*>(modules.Objects() + 1)
                         : nullptr;
    QVAutoStringRef error;
    if (!QVExtensionLoadMainAndSupportModules(
            main, support, module_count > 1 ? module_count - 1 : 0, resources, error.Out())) {
        if (error.Get() == nullptr || QVStringIsEmpty(error)) return Fail("failed to load module");
        gQVResultVariable->SetValue(error);
        return false;
    }
    return true;
}

bool RunStartupScript(QVStandaloneContext& context, uint32_t length, QVIOHandle* body) {
    QVAutoStringRef script;
    // With no stack to run in, the script cannot be run where it belongs.
    if (context.main_stack == nullptr || !ReadText(body, length, script))
        return Fail("failed to read startup script");
    context.main_stack->DoScript(script, nullptr, true);
    gQVExecErrors->Clear();
    QVErrorReset();
    return true;
}

bool Skip(uint32_t length, QVIOHandle* body, const char* message) {
    return QVIOSeekSet(length, body) == kQVIOStatusOk || Fail(message);
}

}  // namespace

extern "C" {

bool QVStandaloneReadSection(void* user_data, const uint8_t snapshot[16], uint32_t type,
                             uint32_t length, QVIOHandle* body) {
    QVStandaloneContext& context = *static_cast<QVStandaloneContext*>(user_data);
    if (context.epilogue_seen) return Fail("unexpected data encountered");
    switch (type) {
        case kEpilogue:
            context.epilogue_seen = true;
            return true;
        case kPrologue: {
            uint8_t numbers[8];
            if (QVIOReadExact(numbers, 8, body) != kQVIOStatusOk)
                return Fail("failed to read standalone prologue");
            for (uint32_t i = 0; i < 2; ++i) {
                const uint8_t* at = numbers + 4 * i;
                context.prologue[i] = uint32_t(at[0]) << 24 | uint32_t(at[1]) << 16 |
                                      uint32_t(at[2]) << 8 | uint32_t(at[3]);
            }
            return true;
        }
        case kChecksum: {
            uint8_t checksum[16];
            if (QVIOReadExact(checksum, 16, body) != kQVIOStatusOk)
                return Fail("failed to read standalone checksum");
            return std::memcmp(checksum, snapshot, 16) == 0 || Fail("standalone checksum mismatch");
        }
        case kMainStack:
        case kScriptOnlyMainStack:
            return ReadMainStack(context, type, length, body);
        case kExternal:
            return LoadExternal(length, body);
        case kModule:
            return LoadModules(length, body);
        case kAuxiliaryStack:
        case kScriptOnlyAuxiliaryStack:
            return ReadAuxiliaryStack(type, length, body);
        case kRedirect:
            return Skip(length, body, "failed to read redirect ref");
        case kStartupScript:
            return RunStartupScript(context, length, body);
        case kFontMap:
            return Skip(length, body, "failed to read fontmap");
        case kLibraryMapping: {
            QVAutoStringRef text;
            QVDispatcher* dispatcher = QVDispatcherGet();
            if (!ReadText(body, length, text) ||
                (dispatcher != nullptr && !dispatcher->AddLibraryMapping(text)))
                return Fail("failed to read library mapping");
            return true;
        }
        default:
            return Fail("unrecognized section encountered");
    }
}

}  // extern "C"
