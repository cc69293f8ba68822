// The engine's stacks are fibers of the first thread, which becomes a fiber itself.
#include "engine/platform/neutral/program_entry.h"

#include <windows.h>

#include <io.h>
#include <msctf.h>
#include <shellapi.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/platform/notify.h"

namespace {

LPVOID sMainFiber = nullptr;
ITfThreadMgr* sTextServices = nullptr;

struct Start {
    QVStackBody body;
    void* context;
};

VOID CALLBACK Run(LPVOID argument) {
    auto start = static_cast<Start*>(argument);
    start->body(start->context);
    // A fiber is deleted from the main fiber, never from itself.
    SwitchToFiber(sMainFiber);
}

std::string Native(const wchar_t* text) {
    int count = WideCharToMultiByte(1252, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string native(count > 0 ? size_t(count) : 1, '\0');
    if (count > 0) WideCharToMultiByte(1252, 0, text, -1, native.data(), count, nullptr, nullptr);
    native.resize(std::strlen(native.c_str()));
    return native;
}

std::wstring Wide(const char* text) {
    int count = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(count > 0 ? size_t(count) : 1, L'\0');
    if (count > 0) MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), count);
    return wide;
}

// Whether the C runtime's stream reaches a file, a pipe or a console.
bool Connected(FILE* stream) {
    int descriptor = _fileno(stream);
    return descriptor >= 0 && _get_osfhandle(descriptor) >= 0;
}

}  // namespace

extern "C" {

bool QVPlatformRunOnStack(uint32_t reserve, QVStackBody body, void* context) {
    // The first call makes the thread a fiber; it stays one.
    if (sMainFiber == nullptr && (sMainFiber = ConvertThreadToFiber(nullptr)) == nullptr)
        return false;
    Start start{body, context};
    LPVOID fiber = CreateFiberEx(65536, reserve, 0, Run, &start);
    if (fiber == nullptr) return false;
    SwitchToFiber(fiber);
    DeleteFiber(fiber);
    return true;
}

void QVAttachParentConsole(void) {
    HMODULE kernel = LoadLibraryW(L"kernel32.dll");
    if (kernel == nullptr) return;
    auto attach = reinterpret_cast<BOOL(WINAPI*)(DWORD)>(
        reinterpret_cast<void*>(GetProcAddress(kernel, "AttachConsole")));
    if (attach == nullptr) return;
    // Streams a caller redirected stay where they go; the others reach the console.
    bool input = Connected(stdin), output = Connected(stdout), errors = Connected(stderr);
    if ((input && output && errors) || !attach(ATTACH_PARENT_PROCESS)) return;
    FILE* reopened = nullptr;
    if (!input) freopen_s(&reopened, "CONIN$", "r", stdin);
    if (!output) freopen_s(&reopened, "CONOUT$", "w", stdout);
    if (!errors) freopen_s(&reopened, "CONOUT$", "w", stderr);
}

void* gQVInstance = nullptr;

void QVPlatformProcessStart(void* instance) {
    SetErrorMode(SEM_FAILCRITICALERRORS);
    gQVInstance = instance;
}

void QVPlatformServicesStart(void) {
    // Neither is needed to run: a failure leaves the program without them.
    OleInitialize(nullptr);
    void* manager = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_TF_ThreadMgr, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_ITfThreadMgr, &manager)))
        sTextServices = static_cast<ITfThreadMgr*>(manager);
}

void QVPlatformServicesFinish(void) {
    if (sTextServices != nullptr) sTextServices->Release();
    sTextServices = nullptr;
}

void QVPlatformShowStartupError(const char* caption, const char* text) {
    MessageBoxW(nullptr, Wide(text).c_str(), Wide(caption).c_str(), MB_OK);
}

}  // extern "C"

bool QVPlatformCopyArguments(std::vector<std::string>& r_arguments, std::string& r_tail) {
    wchar_t path[261];
    DWORD length = GetModuleFileNameW(nullptr, path, 261);
    if (length == 0 || length >= 261) return false;
    // The path's separators swap, so that a Windows path reads "/"-separated.
    for (DWORD i = 0; i < length; ++i)
        path[i] = path[i] == L'/' ? L'\\' : path[i] == L'\\' ? L'/' : path[i];
    std::wstring line = GetCommandLineW();
    for (wchar_t& unit : line)
        if (unit == L'\\') unit = L'/';
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(line.c_str(), &count);
    if (words == nullptr) return false;
    std::vector<std::string> arguments;
    arguments.push_back(Native(path));
    for (int i = 1; i < count; ++i)
        arguments.push_back(Native(words[i]));
    LocalFree(words);
    r_tail = Native(line.c_str() + QVCommandLineTailOffset(line.c_str(), line.size()));
    r_arguments.swap(arguments);
    return true;
}
