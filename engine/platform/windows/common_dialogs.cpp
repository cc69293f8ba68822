// The Windows common dialogs: the item-based file dialogs from Windows 6.0 on, the older
// open/save-file dialog and folder browser before, and the colour chooser with the custom colours
// kept for the process.
#include "engine/platform/windows/common_dialogs.h"

#include <windows.h>

#include <commdlg.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <shobjidl.h>

#include <cstring>
#include <new>
#include <vector>

#include "engine/platform/file_dialogs.h"
#include "engine/platform/platform_clients.h"
#include "engine/platform/system.h"
#include "engine/platform/system_text.h"
#include "engine/platform/window_input.h"
#include "engine/platform/windows/display.h"
#include "foundation/auto_ref.h"

namespace {

// Runs the system's modal dialogs and turns their outcome into engine strings. File requests meet
// in QVShowFileDialog, which picks the item-based or the older dialog by system version, runs it
// with COM joined and then settles the mouse. Folder requests take the same way on newer systems
// and use the folder browser on older ones. Results makes the pair of answers, the second reading
// "Cancel" when nothing was chosen. The older file dialog hands its text over through sHook, which
// is set only while that dialog runs. The display's methods at the end just forward.
constexpr DWORD kFileNameCapacity = 260;

typedef HRESULT(WINAPI* CreateItemFunction)(PCWSTR, IBindCtx*, REFIID, void**);

// The text of the file-name box and the current folder of the older dialog, captured by its
// hook while it runs.
struct HookBuffers {
    // Both texts are in native form as the dialog reports them; ShowOlderFileDialog converts them
    // once the dialog has closed.
    std::wstring file_name;
    std::wstring folder;
};
// Points at a local of ShowOlderFileDialog, so it must be null again before that local goes away.
// FileHook does nothing while it is null.
HookBuffers* sHook = nullptr;
// The native path last picked in the older folder browser, where the next browse starts if the
// caller names no folder. ShowOlderFolderBrowser alone reads and writes it.
std::wstring sLastFolder;

// Works because wchar_t is 16 bits wide on Windows. The pointer belongs to the text and is good
// only while that string lives unchanged.
const wchar_t* Wide(const std::u16string& text) {
    return reinterpret_cast<const wchar_t*>(text.c_str());
}

HWND Owner() {
    return static_cast<HWND>(gQVPlatformClients.window_input->DefaultStackWindow());
}

// A native path in engine form.
bool EnginePath(const wchar_t* native, std::u16string& r_path) {
    // The steps run in order and stop at the first failure; the references free the strings made
    // so far.
    QVAutoStringRef text, path;
    return qv_system::FromUnits(reinterpret_cast<const char16_t*>(native), text.Out()) &&
           QVPathFromNative(text, path.Out()) && qv_system::Units(path, r_path);
}

bool NativePath(const std::u16string& path, std::u16string& r_native) {
    QVAutoStringRef text, native;
    return qv_system::FromUnits(path, text.Out()) && QVPathToNative(text, native.Out()) &&
           qv_system::Units(native, r_native);
}

// The pairs of a filter, up to the first empty text.
std::vector<COMDLG_FILTERSPEC> FilterSpecs(const std::u16string& filter) {
    // The specs point into the filter's own storage, so the filter must outlive them and stay
    // unchanged while the dialog uses them.
    std::vector<COMDLG_FILTERSPEC> specs;
    size_t at = 0;
    // Texts alternate between description and pattern, each closed by a zero. For "Text", 0,
    // "*.txt", 0 the first zero is at 4, the pattern starts at 5 and ends at 10, and the next pair
    // would start at 11, which is the end.
    while (at < filter.size() && filter[at] != u'\0') {
        size_t end = filter.find(u'\0', at);
        // A description without a pattern after it ends the list, and the incomplete pair is left
        // out.
        if (end == std::u16string::npos || end + 1 >= filter.size() || filter[end + 1] == u'\0')
            break;
        size_t pattern_end = filter.find(u'\0', end + 1);
        specs.push_back({Wide(filter) + at, Wide(filter) + end + 1});
        // A last pattern without its own zero is still usable, since c_str() ends the whole text
        // with one.
        if (pattern_end == std::u16string::npos) break;
        at = pattern_end + 1;
    }
    return specs;
}

// Looks the function up at run time, because systems before 6.0 do not export it and a direct
// import would keep the program from loading there. The search is made once and its outcome kept,
// null included.
CreateItemFunction CreateItem() {
    static CreateItemFunction function = nullptr;
    static bool looked = false;
    if (!looked) {
        looked = true;
        if (HMODULE shell = GetModuleHandleW(L"shell32.dll"))
            function = reinterpret_cast<CreateItemFunction>(
                reinterpret_cast<void*>(GetProcAddress(shell, "SHCreateItemFromParsingName")));
    }
    return function;
}

bool ItemPath(IShellItem* item, std::u16string& r_path) {
    PWSTR native = nullptr;
    // Only items with a place in the file system have such a path; others fail here. The returned
    // text is the caller's to free with CoTaskMemFree.
    if (FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &native)) || native == nullptr) return false;
    bool made = EnginePath(native, r_path);
    CoTaskMemFree(native);
    return made;
}

// The item-based dialog: false on cancel or any failure.
bool ShowItemDialog(const std::u16string& title, const std::u16string& filter,
                    const QVDialogStart& start, uint32_t options, std::u16string& r_paths,
                    uint32_t& r_type) {
    bool saving = (options & kQVDialogOptionSave) != 0;
    bool folders = (options & kQVDialogOptionFolder) != 0;
    IFileDialog* dialog = nullptr;
    if (FAILED(CoCreateInstance(saving ? CLSID_FileSaveDialog : CLSID_FileOpenDialog, nullptr,
                                CLSCTX_INPROC_SERVER, IID_IFileDialog,
                                reinterpret_cast<void**>(&dialog))))
        return false;
    // From here on the function has no early return, so the single release of the dialog near the
    // end is reached on success, cancel and failed calls alike.
    bool chosen = false;
    FILEOPENDIALOGOPTIONS flags = 0;
    // The new flags are added to the dialog's defaults rather than replacing them.
    // FOS_FORCEFILESYSTEM limits the choice to items that ItemPath can turn into a path, and
    // FOS_NOCHANGEDIR keeps the process's working directory as it was.
    dialog->GetOptions(&flags);
    flags |= FOS_PATHMUSTEXIST | FOS_NOCHANGEDIR | FOS_FORCEFILESYSTEM;
    if (options & kQVDialogOptionMultiple) flags |= FOS_ALLOWMULTISELECT;
    if (saving) flags |= FOS_OVERWRITEPROMPT;
    // A file to save under a new name cannot exist yet.
    if (folders)
        flags |= FOS_PICKFOLDERS;
    else if (!saving)
        flags |= FOS_FILEMUSTEXIST;
    std::vector<COMDLG_FILTERSPEC> specs;
    if (!folders) specs = FilterSpecs(filter);
    if (SUCCEEDED(dialog->SetOptions(flags))) {
        std::u16string native;
        CreateItemFunction create = CreateItem();
        // A start folder that cannot be converted or no longer exists is skipped, and the dialog
        // opens where the system chooses.
        if (!start.folder.empty() && create != nullptr && NativePath(start.folder, native)) {
            IShellItem* folder = nullptr;
            if (SUCCEEDED(create(Wide(native), nullptr, IID_IShellItem,
                                 reinterpret_cast<void**>(&folder)))) {
                dialog->SetFolder(folder);
                // The dialog holds its own reference to the folder, so this one can be given up at
                // once.
                folder->Release();
            }
        }
        if (!start.file_name.empty()) dialog->SetFileName(Wide(start.file_name));
        if (!specs.empty()) {
            dialog->SetFileTypes(UINT(specs.size()), specs.data());
            // File types count from 1, so this selects the first pair of the filter.
            dialog->SetFileTypeIndex(1);
        }
        dialog->SetTitle(Wide(title));
        // Show returns a failure code when the user cancels, so cancel and error both leave chosen
        // false.
        chosen = SUCCEEDED(dialog->Show(Owner()));
    }
    std::u16string paths;
    if (chosen && saving) {
        IShellItem* item = nullptr;
        chosen = SUCCEEDED(dialog->GetResult(&item)) && ItemPath(item, paths);
        if (item != nullptr) item->Release();
    } else if (chosen) {
        // Several results can be had only from the open dialog's own interface; the base interface
        // used for saving gives a single item.
        IFileOpenDialog* opener = nullptr;
        IShellItemArray* items = nullptr;
        DWORD count = 0;
        chosen = SUCCEEDED(dialog->QueryInterface(IID_IFileOpenDialog,
                                                  reinterpret_cast<void**>(&opener))) &&
                 SUCCEEDED(opener->GetResults(&items)) && SUCCEEDED(items->GetCount(&count)) &&
                 count > 0;
        // One item that fails ends the loop and voids the whole selection, so the caller never
        // gets a partial list.
        for (DWORD i = 0; chosen && i < count; ++i) {
            IShellItem* item = nullptr;
            std::u16string path;
            chosen = SUCCEEDED(items->GetItemAt(i, &item)) && ItemPath(item, path);
            if (item != nullptr) item->Release();
            // Paths are joined by newlines with none at the end: two files give "C:/a.txt", a
            // newline, "C:/b.txt".
            if (chosen) paths += (i == 0 ? u"" : u"\n") + path;
        }
        if (items != nullptr) items->Release();
        if (opener != nullptr) opener->Release();
    }
    UINT type = 1;
    // r_type changes only for an accepted file choice; otherwise the caller's starting value
    // stands.
    if (chosen && !folders && SUCCEEDED(dialog->GetFileTypeIndex(&type))) r_type = type;
    dialog->Release();
    // The output is written only on success, so a cancelled dialog leaves r_paths as it was.
    if (chosen) r_paths = std::move(paths);
    return chosen;
}

// Copies the file-name box and the folder on each change of selection and once more when the user
// accepts, so the last copy matches the accepted state. Returning 0 lets the dialog carry on as
// usual.
UINT_PTR CALLBACK FileHook(HWND child, UINT message, WPARAM, LPARAM second) {
    if (message != WM_NOTIFY || sHook == nullptr) return 0;
    UINT code = reinterpret_cast<NMHDR*>(second)->code;
    if (code != CDN_SELCHANGE && code != CDN_FILEOK) return 0;
    // An Explorer-style hook receives a child window; the dialog that answers the CDM messages is
    // its parent.
    HWND dialog = GetParent(child);
    auto Fetch = [dialog](UINT length_message, std::wstring& r_text) {
        // The first call has no buffer and only asks for the length; the second fills a buffer of
        // that size. That way a long multiple selection is not cut at a fixed limit.
        LRESULT length = SendMessageW(dialog, length_message, 0, 0);
        if (length <= 0) {
            r_text.clear();
            return;
        }
        std::vector<wchar_t> text(size_t(length) + 1, L'\0');
        SendMessageW(dialog, length_message, WPARAM(text.size()), LPARAM(text.data()));
        r_text = text.data();
    };
    // The system calls this function, so a C++ exception must not leave it and run through the
    // system's frames.
    try {
        Fetch(CDM_GETSPEC, sHook->file_name);
        Fetch(CDM_GETFOLDERPATH, sHook->folder);
    } catch (const std::bad_alloc&) {
        sHook->file_name.clear();
    }
    return 0;
}

// The older open/save dialog: false on cancel or any failure.
bool ShowOlderFileDialog(const std::u16string& title, const std::u16string& filter,
                         const QVDialogStart& start, uint32_t options, std::u16string& r_paths,
                         uint32_t& r_type) {
    bool saving = (options & kQVDialogOptionSave) != 0;
    std::u16string folder;
    if (!start.folder.empty() && !NativePath(start.folder, folder)) return false;
    // Only a save dialog proposes a name; an open dialog starts with an empty box.
    std::wstring proposed =
        saving ? reinterpret_cast<const wchar_t*>(start.file_name.c_str()) : L"";
    for (int attempt = 0; attempt < 2; ++attempt) {
        wchar_t name[kFileNameCapacity] = {};
        // At most 259 units are copied into an array that starts as zeros, so the last one stays
        // zero and the name is always terminated.
        wcsncpy(name, proposed.c_str(), kFileNameCapacity - 1);
        OPENFILENAMEW dialog = {};
        dialog.lStructSize = sizeof dialog;
        dialog.hwndOwner = Owner();
        dialog.lpstrFilter = Wide(filter);
        dialog.nFilterIndex = 1;
        dialog.lpstrFile = name;
        dialog.nMaxFile = kFileNameCapacity;
        dialog.lpstrInitialDir = folder.empty() ? nullptr : Wide(folder);
        dialog.lpstrTitle = Wide(title);
        dialog.lpfnHook = FileHook;
        // With a hook installed the dialog can be resized only if OFN_ENABLESIZING asks for it.
        // OFN_EXPLORER is needed for the notifications that FileHook waits for.
        dialog.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_LONGNAMES | OFN_ENABLESIZING |
                       OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_HIDEREADONLY;
        if (!saving) dialog.Flags |= OFN_FILEMUSTEXIST;
        if (options & kQVDialogOptionMultiple) dialog.Flags |= OFN_ALLOWMULTISELECT;
        if (saving) dialog.Flags |= OFN_OVERWRITEPROMPT;
        HookBuffers buffers;
        sHook = &buffers;
        BOOL shown = saving ? GetSaveFileNameW(&dialog) : GetOpenFileNameW(&dialog);
        sHook = nullptr;
        // A cancel gives error 0, which matches neither case below and so returns false.
        DWORD error = shown ? 0 : CommDlgExtendedError();
        // A selection longer than the 260 units of name ends in FNERR_BUFFERTOOSMALL although the
        // user accepted it. It counts as a choice, because the answer is taken from the hook's
        // strings, which grow to fit, and name is not read back.
        if (shown || error == FNERR_BUFFERTOOSMALL) {
            std::u16string captured_folder, file_name;
            if (!EnginePath(buffers.file_name.c_str(), file_name)) return false;
            if (!buffers.folder.empty() && !EnginePath(buffers.folder.c_str(), captured_folder))
                return false;
            // A typed name may carry its own place, such as "C:/x.txt" or "//server/share/x.txt";
            // the captured folder is then not put in front.
            bool absolute = (file_name.size() >= 2 && file_name[1] == u':') ||
                            (file_name.size() >= 3 && file_name.compare(0, 2, u"//") == 0);
            std::u16string path;
            if (!captured_folder.empty() && !absolute) {
                path = captured_folder;
                // A root such as "C:/" already ends in a slash and gets no second one.
                if (path.back() != u'/') path += u'/';
            }
            r_paths = path + file_name;
            r_type = dialog.nFilterIndex;
            return true;
        }
        // The dialog refuses to open at all when the proposed name is not valid. The second
        // attempt starts with an empty box; any other error ends the function.
        if (error != FNERR_INVALIDFILENAME) return false;
        proposed.clear();
    }
    return false;
}

int CALLBACK BrowseCallback(HWND window, UINT message, LPARAM second, LPARAM data) {
    // The data is the folder text passed in lParam, or 0 for none. TRUE tells the browser that it
    // gets a path and not an item list.
    if (message == BFFM_INITIALIZED && data != 0) {
        SendMessageW(window, BFFM_SETSELECTIONW, TRUE, data);
    } else if (message == BFFM_SELCHANGED) {
        wchar_t path[MAX_PATH];
        // Entries without a file-system path leave the status text as it is.
        if (SHGetPathFromIDListW(reinterpret_cast<LPITEMIDLIST>(second), path))
            SendMessageW(window, BFFM_SETSTATUSTEXTW, 0, LPARAM(path));
    }
    return 0;
}

// Gives the shell's version as major times 100 plus minor, so 4.71 becomes 471 and 5.0 becomes
// 500. It is read once, and stays 0 where the shell cannot report it, which selects the plain
// browser style.
uint32_t ShellVersion() {
    static uint32_t version = 0;
    static bool read = false;
    if (read) return version;
    read = true;
    HMODULE shell = GetModuleHandleW(L"shell32.dll");
    auto get = shell != nullptr ? reinterpret_cast<DLLGETVERSIONPROC>(reinterpret_cast<void*>(
                                      GetProcAddress(shell, "DllGetVersion")))
                                : nullptr;
    DLLVERSIONINFO information = {};
    information.cbSize = sizeof information;
    if (get != nullptr && SUCCEEDED(get(&information)))
        version = information.dwMajorVersion * 100 + information.dwMinorVersion;
    return version;
}

// The older folder browser: false on cancel.
bool ShowOlderFolderBrowser(const std::u16string& title, const std::u16string& initial,
                            std::u16string& r_path) {
    std::u16string start;
    if (!initial.empty() && !NativePath(initial, start)) return false;
    // A folder from the caller wins over the remembered one. The copy must live until the browser
    // closes, since lParam points into it.
    std::wstring folder =
        start.empty() ? sLastFolder : reinterpret_cast<const wchar_t*>(start.c_str());
    BROWSEINFOW browse = {};
    browse.hwndOwner = Owner();
    browse.lpszTitle = Wide(title);
    browse.ulFlags = BIF_RETURNONLYFSDIRS | BIF_STATUSTEXT;
    if (ShellVersion() >= 500) browse.ulFlags |= BIF_NEWDIALOGSTYLE;
    browse.lpfn = BrowseCallback;
    browse.lParam = folder.empty() ? 0 : LPARAM(folder.c_str());
    LPITEMIDLIST list = SHBrowseForFolderW(&browse);
    if (list == nullptr) return false;
    wchar_t path[MAX_PATH];
    // The item list has to be turned into a path before it is freed, and freeing it is the
    // caller's duty.
    bool found = SHGetPathFromIDListW(list, path) != FALSE;
    CoTaskMemFree(list);
    if (!found) return false;
    // Remembered in native form, before the conversion, because the next browse hands it straight
    // back to the system.
    sLastFolder = path;
    return EnginePath(path, r_path);
}

// After a dialog: the primary button's release awaited and the mouse messages meanwhile and
// still queued dropped, so a click that closed it reaches no stack.
void SettleMouse() {
    // GetAsyncKeyState reports physical buttons, so with swapped buttons the primary one is the
    // right.
    int button = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    MSG message;
    // The high bit is set while the button is down. Messages are removed on each round, and the
    // short sleep keeps the wait from using a whole processor.
    while (GetAsyncKeyState(button) & 0x8000) {
        while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        }
        Sleep(10);
    }
    // The release itself may be queued after the last round, so the queue is emptied once more.
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    // Modifier keys may have gone down or up while the dialog had the keyboard, so the kept state
    // is read afresh.
    gQVModifierState = QVWindowsReadModifiers();
}

// COM for the dialog's duration, on a thread that may not have it yet.
struct ComScope {
    // Set also when COM was already running in the same mode, as that call succeeds too and needs
    // its own CoUninitialize. If the thread uses another mode the call fails, and nothing may be
    // undone.
    bool joined;
    ComScope() : joined(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}
    ~ComScope() {
        if (joined) CoUninitialize();
    }
};

bool Results(bool chosen, const std::u16string& paths, const std::u16string& second,
             QVStringRef& r_paths, QVStringRef& r_second) {
    // Both strings are made before either output is set, so a failure leaves the two outputs
    // untouched and frees whatever was made.
    QVAutoStringRef made_paths, made_second;
    if (!qv_system::FromUnits(chosen ? paths : u"", made_paths.Out()) ||
        !qv_system::FromUnits(chosen ? second : u"Cancel", made_second.Out()))
        return false;
    r_paths = made_paths.Take();
    r_second = made_second.Take();
    return true;
}

uint32_t SystemVersion() {
    return QVWindowsSystemVersion();
}

bool FileWithTypes(QVStringRef prompt, QVStringRef title, const QVStringRef* types,
                   uint32_t type_count, QVStringRef initial, uint32_t options, QVStringRef& r_paths,
                   QVStringRef& r_type) {
    std::u16string filter;
    // The types option makes QVShowFileDialog answer with the description of the chosen file type
    // as its second result.
    return QVDialogFilterFromTypes(types, type_count, filter) &&
           QVShowFileDialog(prompt, title, filter, initial, options | kQVDialogOptionTypes, r_paths,
                            r_type);
}

bool FileWithFilter(QVStringRef prompt, QVStringRef title, QVStringRef filter_text,
                    QVStringRef initial, uint32_t options, QVStringRef& r_paths,
                    QVStringRef& r_cancel) {
    std::u16string filter;
    // Without the types option the second result is empty after a choice and "Cancel" otherwise.
    return QVDialogFilterFromText(filter_text, filter) &&
           QVShowFileDialog(prompt, title, filter, initial, options, r_paths, r_cancel);
}

}  // namespace

extern "C" {

// Both choices between newer and older dialogs ask through this pointer, so replacing it switches
// file and folder dialogs together. Values from 0x60000 select the item-based dialog.
uint32_t (*gQVDialogSystemVersion)(void) = SystemVersion;

bool QVShowFileDialog(QVStringRef, QVStringRef title, const std::u16string& filter,
                      QVStringRef initial, uint32_t options, QVStringRef& r_paths,
                      QVStringRef& r_second) {
    QVDialogStart start;
    std::u16string caption;
    // All text is converted before a window appears, so bad input fails without showing a dialog.
    if (!QVDialogStartFromPath(initial, (options & kQVDialogOptionSave) != 0, start) ||
        !qv_system::Units(title, caption))
        return false;
    std::u16string paths, second;
    uint32_t type = 1;
    bool chosen = qv_system::Guarded([&] {
        // The scope outlives the dialog and all its interfaces, which must be released before COM
        // is left.
        ComScope com;
        bool shown = gQVDialogSystemVersion() >= 0x60000
                         ? ShowItemDialog(caption, filter, start, options, paths, type)
                         : ShowOlderFileDialog(caption, filter, start, options, paths, type);
        SettleMouse();
        return shown;
    });
    // False with an error pending is a failure and is passed on. False without one is answered as
    // a cancel, and the function then succeeds.
    if (!chosen && QVErrorIsPending()) return false;
    // The type counts from 1, as both dialogs report it, and is 1 if the dialog gave none.
    if (chosen && (options & kQVDialogOptionTypes) != 0)
        second = QVDialogFilterDescription(filter, type);
    return Results(chosen, paths, second, r_paths, r_second);
}

bool QVDialogAnswerFile(QVStringRef prompt, QVStringRef title, QVStringRef filter,
                        QVStringRef initial, uint32_t options, QVStringRef& r_paths,
                        QVStringRef& r_cancel) {
    return FileWithFilter(prompt, title, filter, initial, options, r_paths, r_cancel);
}

bool QVDialogAskFile(QVStringRef prompt, QVStringRef title, QVStringRef filter, QVStringRef initial,
                     uint32_t options, QVStringRef& r_paths, QVStringRef& r_cancel) {
    // Asking for a file to save differs from answering with one only by the save option.
    return FileWithFilter(prompt, title, filter, initial, options | kQVDialogOptionSave, r_paths,
                          r_cancel);
}

bool QVDialogAnswerFileWithTypes(QVStringRef prompt, QVStringRef title, const QVStringRef* types,
                                 uint32_t type_count, QVStringRef initial, uint32_t options,
                                 QVStringRef& r_paths, QVStringRef& r_type) {
    return FileWithTypes(prompt, title, types, type_count, initial, options, r_paths, r_type);
}

bool QVDialogAskFileWithTypes(QVStringRef prompt, QVStringRef title, const QVStringRef* types,
                              uint32_t type_count, QVStringRef initial, uint32_t options,
                              QVStringRef& r_paths, QVStringRef& r_type) {
    return FileWithTypes(prompt, title, types, type_count, initial, options | kQVDialogOptionSave,
                         r_paths, r_type);
}

bool QVDialogAnswerFolder(QVStringRef prompt, QVStringRef title, QVStringRef initial,
                          uint32_t options, QVStringRef& r_path, QVStringRef& r_cancel) {
    // The item-based dialog also picks folders, so the file path is reused with an empty filter.
    if (gQVDialogSystemVersion() >= 0x60000)
        return QVShowFileDialog(prompt, title, std::u16string(), initial,
                                options | kQVDialogOptionFolder, r_path, r_cancel);
    std::u16string caption, start, path;
    if (!qv_system::Units(title, caption)) return false;
    // Without an initial folder the start stays empty, and the browser falls back on its
    // remembered one.
    if (initial != nullptr && !QVStringIsEmpty(initial)) {
        QVAutoStringRef resolved;
        if (!QVPathResolve(initial, resolved.Out()) || !qv_system::Units(resolved, start))
            return false;
    }
    bool chosen = qv_system::Guarded([&] {
        ComScope com;
        bool shown = ShowOlderFolderBrowser(caption, start, path);
        SettleMouse();
        return shown;
    });
    if (!chosen && QVErrorIsPending()) return false;
    return Results(chosen, path, std::u16string(), r_path, r_cancel);
}

// Returns true whether or not a colour was picked; r_chosen tells the two apart, and r_color is
// set only after a choice.
bool QVDialogAnswerColor(const QVColor& initial, bool& r_chosen, QVColor& r_color) {
    QVColor kept[16];
    QVDialogGetCustomColors(kept);
    COLORREF custom[16];
    for (int i = 0; i < 16; ++i)
        custom[i] = RGB(kept[i].red, kept[i].green, kept[i].blue);
    CHOOSECOLORW chooser = {};
    chooser.lStructSize = sizeof chooser;
    chooser.hwndOwner = Owner();
    // Engine channels have 16 bits and the chooser's have 8, so the high byte is used: 0xFFFF
    // becomes 0xFF. CC_RGBINIT below makes the chooser start from this colour.
    chooser.rgbResult = RGB(initial.red >> 8, initial.green >> 8, initial.blue >> 8);
    chooser.lpCustColors = custom;
    chooser.Flags = CC_RGBINIT;
    r_chosen = ChooseColorW(&chooser) != FALSE;
    SettleMouse();
    for (int i = 0; i < 16; ++i)
        kept[i] = {uint16_t(GetRValue(custom[i]) << 8), uint16_t(GetGValue(custom[i]) << 8),
                   uint16_t(GetBValue(custom[i]) << 8)};
    QVDialogSetCustomColors(kept);
    // Multiplying by 257 repeats the byte in both halves, so 255 gives 65535 and 0x80 gives
    // 0x8080, and full intensity stays full.
    if (r_chosen)
        r_color = {uint16_t(GetRValue(chooser.rgbResult) * 257),
                   uint16_t(GetGValue(chooser.rgbResult) * 257),
                   uint16_t(GetBValue(chooser.rgbResult) * 257)};
    return true;
}

}  // extern "C"

// The Windows display answers features 1 and 2 through these.
bool QVWindowsDisplay::AnswerFileDialog(QVStringRef title, QVStringRef prompt, QVStringRef filter,
                                        QVStringRef initial, uint32_t options, QVStringRef& r_paths,
                                        QVStringRef& r_result) {
    // The display's methods take the title first and the functions above take the prompt first.
    // Both have the same type, so the compiler would not notice a swap.
    return QVDialogAnswerFile(prompt, title, filter, initial, options, r_paths, r_result);
}

bool QVWindowsDisplay::AnswerFileWithTypesDialog(QVStringRef title, QVStringRef prompt,
                                                 const QVStringRef* types, uint32_t type_count,
                                                 QVStringRef initial, uint32_t options,
                                                 QVStringRef& r_paths, QVStringRef& r_result) {
    return QVDialogAnswerFileWithTypes(prompt, title, types, type_count, initial, options, r_paths,
                                       r_result);
}

bool QVWindowsDisplay::AskFileDialog(QVStringRef title, QVStringRef prompt, QVStringRef filter,
                                     QVStringRef initial, uint32_t options, QVStringRef& r_path,
                                     QVStringRef& r_result) {
    return QVDialogAskFile(prompt, title, filter, initial, options, r_path, r_result);
}

bool QVWindowsDisplay::AskFileWithTypesDialog(QVStringRef title, QVStringRef prompt,
                                              const QVStringRef* types, uint32_t type_count,
                                              QVStringRef initial, uint32_t options,
                                              QVStringRef& r_path, QVStringRef& r_result) {
    return QVDialogAskFileWithTypes(prompt, title, types, type_count, initial, options, r_path,
                                    r_result);
}

bool QVWindowsDisplay::AnswerFolderDialog(QVStringRef title, QVStringRef prompt,
                                          QVStringRef initial, uint32_t options,
                                          QVStringRef& r_paths, QVStringRef& r_result) {
    return QVDialogAnswerFolder(prompt, title, initial, options, r_paths, r_result);
}

// The chooser shows no title of its own and is never a sheet.
bool QVWindowsDisplay::AnswerColorDialog(QVStringRef, const QVColor& initial, bool, bool& r_chosen,
                                         QVColor& r_color) {
    return QVDialogAnswerColor(initial, r_chosen, r_color);
}
