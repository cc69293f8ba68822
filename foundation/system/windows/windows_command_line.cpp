// The process's Unicode command line, split by the system's rules.
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/system/system_platform.h"
#include "foundation/system/windows/windows_system.h"

#include <shellapi.h>

bool QVSPlatformCommandLineCopyWords(QVProperListRef& r_words) {
    int count = 0;
    // The array and the words it points to are one block, so the single LocalFree below releases
    // them all, and must wait until the last word is converted.
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (words == nullptr) return false;
    QVProperListRef list = nullptr;
    bool ok = QVProperListCreateMutable(list);
    // The first failure ends the loop through ok, and the clean-up after it still runs.
    for (int i = 0; ok && i < count; ++i) {
        QVStringRef word = nullptr;
        ok = QVStringCreateWithChars(QVSUnits(words[i]), wcslen(words[i]), word) &&
             QVProperListPushElementOntoBack(list, word);
        QVValueRelease(word);
    }
    LocalFree(words);
    if (ok && QVProperListCopyAndRelease(list, r_words)) return true;
    QVValueRelease(list);
    return false;
}
