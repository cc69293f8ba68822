// Drives the Windows common dialogs from a second thread under Wine: finds the dialog the
// test's thread shows and cancels it, or types a name and confirms.
#pragma once

#ifdef _WIN32

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace zq_dialog_driver {

// The first visible window of the class the enumeration gives.
struct ClassSearch {
    const wchar_t* name;
    HWND found = nullptr;
};

inline BOOL CALLBACK MatchClass(HWND window, LPARAM data) {
    auto* search = reinterpret_cast<ClassSearch*>(data);
    wchar_t name[32];
    if (!IsWindowVisible(window) || GetClassNameW(window, name, 32) == 0 ||
        _wcsicmp(name, search->name) != 0)
        return TRUE;
    search->found = window;
    return FALSE;
}

// The visible dialog among the thread's top-level windows.
inline HWND FindDialog(DWORD thread) {
    ClassSearch search{L"#32770"};
    EnumThreadWindows(thread, MatchClass, LPARAM(&search));
    return search.found;
}

// The first visible edit box inside the dialog: its file-name box.
inline HWND FindEdit(HWND dialog) {
    ClassSearch search{L"Edit"};
    EnumChildWindows(dialog, MatchClass, LPARAM(&search));
    return search.found;
}

inline void Press(HWND dialog, int id) {
    PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(GetDlgItem(dialog, id)));
}

inline void Cancel(HWND dialog) {
    Press(dialog, IDCANCEL);
}

// Acts on the next dialog this thread shows, from a thread of its own; a dialog still open a
// while after the action is cancelled, so no case hangs.
class DialogDriver {
public:
    explicit DialogDriver(std::function<void(HWND)> act)
        : thread_(GetCurrentThreadId()), worker_([this, act] { Run(act); }) {}
    ~DialogDriver() { Join(); }
    // Whether a dialog was found and acted on.
    bool Join() {
        if (worker_.joinable()) worker_.join();
        return found_;
    }

private:
    void Run(const std::function<void(HWND)>& act) {
        HWND dialog = nullptr;
        for (int round = 0; round < 600 && dialog == nullptr; ++round) {
            dialog = FindDialog(thread_);
            if (dialog == nullptr) Sleep(50);
        }
        if (dialog == nullptr) return;
        // Lets the dialog finish its set-up.
        Sleep(500);
        found_ = true;
        act(dialog);
        for (int round = 0; round < 200 && IsWindow(dialog); ++round)
            Sleep(50);
        if (IsWindow(dialog)) Cancel(dialog);
    }

    DWORD thread_;
    std::atomic<bool> found_{false};
    std::thread worker_;
};

inline std::function<void(HWND)> TypeAndConfirm(const std::wstring& text) {
    return [text](HWND dialog) {
        HWND edit = FindEdit(dialog);
        if (edit != nullptr) SendMessageW(edit, WM_SETTEXT, 0, LPARAM(text.c_str()));
        Press(dialog, IDOK);
    };
}

// Picks the second entry of the type list (the visible combo box of two entries), then types
// the name and confirms.
inline std::function<void(HWND)> SecondTypeAndConfirm(const std::wstring& text) {
    return [text](HWND dialog) {
        struct Search {
            HWND found = nullptr;
        } search;
        EnumChildWindows(
            dialog,
            [](HWND window, LPARAM data) -> BOOL {
                wchar_t name[32];
                if (!IsWindowVisible(window) || GetClassNameW(window, name, 32) == 0 ||
                    _wcsicmp(name, L"ComboBox") != 0 ||
                    SendMessageW(window, CB_GETCOUNT, 0, 0) != 2)
                    return TRUE;
                reinterpret_cast<Search*>(data)->found = window;
                return FALSE;
            },
            LPARAM(&search));
        if (search.found != nullptr) {
            SendMessageW(search.found, CB_SETCURSEL, 1, 0);
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(search.found), CBN_SELCHANGE),
                         LPARAM(search.found));
            Sleep(300);
        }
        TypeAndConfirm(text)(dialog);
    };
}

}  // namespace zq_dialog_driver

#endif  // _WIN32
