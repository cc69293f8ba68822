// A child for the process tests, the same in both builds:
//   write N     N bytes of "a" on the output
//   echo        the input copied to the output until its end
//   eof         "eof" when the input ends at once, else "data"
//   exit N      ends with status N
//   sleep N     waits N seconds
//   relaunch N  (Windows) offers a hand-over to window N from a window of its own and ends with
//               the reply
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    if (argc < 2) return 2;
    std::string what = argv[1];
    long number = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    if (what == "write") {
        std::string block(65536, 'a');
        for (long left = number; left > 0; left -= long(block.size()))
            std::fwrite(block.data(), 1, left < long(block.size()) ? size_t(left) : block.size(),
                        stdout);
    } else if (what == "echo") {
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
            std::fwrite(buffer, 1, got, stdout);
            std::fflush(stdout);
        }
    } else if (what == "eof") {
        std::fputs(std::getchar() == EOF ? "eof" : "data", stdout);
    } else if (what == "exit") {
        return int(number);
    } else if (what == "sleep") {
        std::this_thread::sleep_for(std::chrono::seconds(number));
#ifdef _WIN32
    } else if (what == "relaunch") {
        HWND target = reinterpret_cast<HWND>(uintptr_t(std::strtoull(argv[2], nullptr, 10)));
        HWND own = CreateWindowExW(0, L"STATIC", L"child", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                   nullptr, nullptr);
        wchar_t line[] = L"from another program";
        COPYDATASTRUCT data = {1027, DWORD(sizeof line - sizeof(wchar_t)), line};
        return int(SendMessageW(target, WM_COPYDATA, reinterpret_cast<WPARAM>(own),
                                reinterpret_cast<LPARAM>(&data)) &
                   0x7FFFFFFF);
#endif
    } else {
        return 2;
    }
    std::fflush(stdout);
    return 0;
}
