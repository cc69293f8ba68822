// The stack-file list, the stack's file name and the paths relative to it.
#include <new>

#include "engine/platform/system.h"
#include "engine/stacks/stack.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"

namespace {

// Whether the path stands on its own: from the root, or after a drive letter and colon.
bool IsAbsolute(QVStringRef path) {
    return !QVStringIsEmpty(path) &&
           (QVStringGetCharAtIndex(path, 0) == u'/' ||
            (QVStringGetLength(path) > 1 && QVStringGetCharAtIndex(path, 1) == u':'));
}

// The folder of a file up to and including its last "/"; false when there is none.
bool FolderOf(QVStringRef file, QVStringRef& r_folder) {
    uint32_t slash;
    if (QVStringIsEmpty(file) ||
        !QVStringLastIndexOfChar(file, '/', QVStringGetLength(file), kQVStringCompareExact, slash))
        return false;
    return QVStringCopySubstring(file, QVRange{0, slash + 1}, r_folder);
}

// The path without a leading "./" or ".\".
QVRange WithoutLeadingDot(QVStringRef path) {
    uint32_t length = QVStringGetLength(path);
    if (length >= 2 && QVStringGetCharAtIndex(path, 0) == u'.' &&
        (QVStringGetCharAtIndex(path, 1) == u'/' || QVStringGetCharAtIndex(path, 1) == u'\\'))
        return QVRange{2, length - 2};
    return QVRange{0, length};
}

}  // namespace

extern "C" {

bool QVStackFilesParse(QVStringRef text, QVStackFile*& r_list, uint16_t& r_count) {
    r_list = nullptr;
    r_count = 0;
    uint32_t length = text != nullptr ? QVStringGetLength(text) : 0;
    // At most one entry per line.
    uint32_t lines = 1;
    for (uint32_t i = 0; i < length; ++i)
        if (QVStringGetCharAtIndex(text, i) == u'\n') lines += 1;
    if (lines > 65535) lines = 65535;
    auto list = new (std::nothrow) QVStackFile[lines];
    if (list == nullptr) return false;
    uint16_t count = 0;
    for (uint32_t start = 0; start < length && count < lines;) {
        uint32_t end;
        if (!QVStringFirstIndexOfChar(text, '\n', start, kQVStringCompareExact, end)) end = length;
        uint32_t comma;
        if (QVStringFirstIndexOfCharInRange(text, ',', QVRange{start, end - start},
                                            kQVStringCompareExact, comma) &&
            comma + 1 < end) {
            QVStackFile entry = {nullptr, nullptr};
            if (!QVStringCopySubstring(text, QVRange{start, comma - start}, entry.name) ||
                !QVStringCopySubstring(text, QVRange{comma + 1, end - comma - 1}, entry.file)) {
                if (entry.name != nullptr) QVValueRelease(entry.name);
                QVStackFilesFree(list, count);
                return false;
            }
            list[count++] = entry;
        }
        start = end + 1;
    }
    if (count == 0) {
        delete[] list;
        list = nullptr;
    }
    r_list = list;
    r_count = count;
    return true;
}

void QVStackFilesFree(QVStackFile* list, uint16_t count) {
    for (uint16_t i = 0; i < count; ++i) {
        QVValueRelease(list[i].name);
        QVValueRelease(list[i].file);
    }
    delete[] list;
}

}  // extern "C"

void QVStack::FreeStackFiles() {
    QVStackFilesFree(stack_files_, stack_file_count_);
    stack_files_ = nullptr;
    stack_file_count_ = 0;
}

bool QVStack::SetStackFiles(QVStringRef text) {
    QVStackFile* list;
    uint16_t count;
    if (!QVStackFilesParse(text, list, count)) return false;
    FreeStackFiles();
    stack_files_ = list;
    stack_file_count_ = count;
    SetFlags(count != 0, kQVStackFlagHasStackFiles);
    return true;
}

bool QVStack::GetStackFiles(QVStringRef& r_text) const {
    QVAutoStringRef text;
    if (!QVStringCreateMutable(0, text.Out())) return false;
    for (uint16_t i = 0; i < stack_file_count_; ++i)
        if (!QVStringAppendFormat(text, i == 0 ? "%@,%@" : "\n%@,%@", stack_files_[i].name,
                                  stack_files_[i].file))
            return false;
    return QVStringCopyAndRelease(text.Take(), r_text);
}

bool QVStack::GetStackFileFor(QVStringRef name, QVStringRef& r_file) const {
    for (uint16_t i = 0; i < stack_file_count_; ++i) {
        if (!QVStringIsEqualTo(stack_files_[i].name, name, kQVStringCompareCaseless)) continue;
        QVStringRef file = stack_files_[i].file;
        QVAutoStringRef folder;
        if (IsAbsolute(file) || !FolderOf(file_name_, folder.Out())) {
            r_file = QVValueRetain(file);
            return true;
        }
        return QVStringFormat(r_file, "%@%@", folder.Get(), file);
    }
    r_file = QVValueRetain(kQVEmptyString);
    return true;
}

bool QVStack::SetFileName(QVStringRef path) {
    QVStringRef normalised;
    if (!QVPathNormalize(path, normalised)) return false;
    QVStringRef old = file_name_;
    file_name_ = normalised;
    if (old != nullptr) QVValueRelease(old);
    return true;
}

bool QVStack::GetBaseFolder(QVStringRef& r_folder) {
    QVStringRef file = file_name_;
    if (QVStringIsEmpty(file)) file = GetMainStack()->file_name_;
    return FolderOf(file, r_folder);
}

bool QVStack::ResolveRelativePath(QVStringRef path, QVStringRef& r_full) {
    if (QVStringIsEmpty(path)) return false;
    QVAutoStringRef folder;
    if (!GetBaseFolder(folder.Out())) return false;
    QVAutoStringRef full;
    if (!QVStringMutableCopy(folder, full.Out()) ||
        !QVStringAppendSubstring(full, path, WithoutLeadingDot(path)))
        return false;
    return QVStringCopyAndRelease(full.Take(), r_full);
}

bool QVStack::ResolveFilePath(QVStringRef path, QVStringRef& r_result) {
    QVAutoStringRef full;
    if (ResolveRelativePath(path, full.Out()) && QVPathExists(full, true)) {
        r_result = full.Take();
        return true;
    }
    r_result = QVValueRetain(path);
    return true;
}

bool QVStack::ResolvePathFromCurrentFolder(QVStringRef path, QVStringRef& r_result) {
    if (QVStringIsEmpty(path)) return false;
    QVAutoStringRef folder;
    if (!QVFolderGetCurrent(folder.Out())) return false;
    QVAutoStringRef full;
    if (!QVStringMutableCopy(folder, full.Out()) || !QVStringAppendFormat(full, "/") ||
        !QVStringAppendSubstring(full, path, WithoutLeadingDot(path)))
        return false;
    return QVStringCopyAndRelease(full.Take(), r_result);
}
