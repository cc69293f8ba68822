// The script error lists: one text line per error, at most 1025 entries.
#include "engine/script/error_list.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "engine/script/number_format.h"
#include "engine/script/script_position.h"
#include "engine/script/tokenizer.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/native.h"
#include "foundation/number.h"
#include "foundation/string.h"

extern "C" {
QVScriptErrorList* gQVParseErrors = nullptr;
QVScriptErrorList* gQVExecErrors = nullptr;
// Signed, and tested with <= 0, so a count that dips below zero still lets errors be written.
int32_t gQVSuppressErrors = 0;
}

namespace {

// A hint keeps only its first line.
size_t FirstLineLength(const char16_t* hint, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (hint[i] == u'\n') return i;
    return count;
}

// The UTF-16 text of a string in a new block (null for an empty string).
bool CopyChars(QVStringRef string, char16_t*& r_units, size_t& r_count) {
    // When the block cannot be had, r_units is null while r_count already holds the length, so a
    // caller that goes on after a failure must reset the count itself, as AppendEntry does.
    r_units = nullptr;
    r_count = string == nullptr ? 0 : QVStringGetLength(string);
    if (r_count == 0) return true;
    void* block;
    if (!QVMemoryAllocate(r_count * sizeof(char16_t), block)) return false;
    r_units = static_cast<char16_t*>(block);
    for (uint32_t i = 0; i < r_count; ++i)
        r_units[i] = QVStringGetCharAtIndex(string, i);
    return true;
}

}  // namespace

QVScriptErrorList::~QVScriptErrorList() {
    QVMemoryDeallocate(text_);
}

bool QVScriptErrorList::Raise() {
    // Counted before the test, so a parser can still tell that an error happened while the list is
    // suppressed or frozen.
    raised_ += 1;
    return gQVSuppressErrors <= 0 && !frozen_;
}

void QVScriptErrorList::AddAtToken(uint32_t code, const QVTokenizer& tokenizer) {
    if (!Raise()) return;
    uint16_t line, column;
    tokenizer.GetRecordedPosition(line, column);
    Append(code, line, column, tokenizer.GetTokenChars(), tokenizer.GetTokenLength());
}

void QVScriptErrorList::Add(uint32_t code, uint32_t line, uint32_t column) {
    if (!Raise()) return;
    Append(code, line, column, nullptr, 0);
}

void QVScriptErrorList::AddWithNumber(uint32_t code, uint32_t line, uint32_t column,
                                      uint32_t number) {
    if (!Raise()) return;
    // The largest 32-bit number, 4294967295, has 10 digits, so 16 units leave room for it and the
    // terminator.
    char text[16];
    int length = std::snprintf(text, sizeof text, "%u", number);
    char16_t units[16];
    QVNativeCharsToUnicode(text, size_t(length), units);
    Append(code, line, column, units, size_t(length));
}

void QVScriptErrorList::AddWithCString(uint32_t code, uint32_t line, uint32_t column,
                                       const char* hint) {
    if (!Raise()) return;
    size_t count = 0;
    // The hint is cut at its first line feed before the block is sized. A null hint, an empty one
    // and one that starts with a line feed all end as an entry without a hint.
    if (hint != nullptr) {
        const char* end = std::strchr(hint, '\n');
        count = end != nullptr ? size_t(end - hint) : std::strlen(hint);
    }
    if (count == 0) {
        Append(code, line, column, nullptr, 0);
        return;
    }
    void* block;
    if (!QVMemoryAllocate(count * sizeof(char16_t), block)) return;
    auto units = static_cast<char16_t*>(block);
    QVNativeCharsToUnicode(hint, count, units);
    Append(code, line, column, units, count);
    QVMemoryDeallocate(block);
}

void QVScriptErrorList::AddWithHint(uint32_t code, uint32_t line, uint32_t column,
                                    QVValueRef hint) {
    if (!Raise()) return;
    switch (hint == nullptr ? kQVValueTypeCodeNull : QVValueGetTypeCode(hint)) {
        case kQVValueTypeCodeBoolean:
            AddWithCString(code, line, column, hint == kQVTrue ? "true" : "false");
            return;
        case kQVValueTypeCodeNumber: {
            // The default number format of a fresh execution context.
            QVStringRef text;
            if (!QVNumberFormatAsString(QVNumberFetchAsReal(static_cast<QVNumberRef>(hint)), 8, 6,
                                        0, text)) {
                Append(code, line, column, nullptr, 0);
                return;
            }
            AppendEntry(code, line, column, text);
            QVValueRelease(text);
            return;
        }
        case kQVValueTypeCodeName:
            // The name's string is only read here and its characters are copied by AppendEntry, so
            // there is nothing to release, unlike the number's text above.
            AppendEntry(code, line, column, QVNameGetString(static_cast<QVNameRef>(hint)));
            return;
        case kQVValueTypeCodeString:
            AppendEntry(code, line, column, static_cast<QVStringRef>(hint));
            return;
        case kQVValueTypeCodeData: {
            // Read as native text.
            auto data = static_cast<QVDataRef>(hint);
            uint32_t count = QVDataGetLength(data);
            const uint8_t* bytes = QVDataGetBytePtr(data);
            uint32_t end = 0;
            while (end < count && bytes[end] != '\n')
                ++end;
            void* block;
            // An empty first line and a failed allocation take the same way out: the code and
            // position are kept and only the hint is lost.
            if (end == 0 || !QVMemoryAllocate(size_t(end) * sizeof(char16_t), block)) {
                Append(code, line, column, nullptr, 0);
                return;
            }
            auto units = static_cast<char16_t*>(block);
            QVNativeCharsToUnicode(reinterpret_cast<const char*>(bytes), end, units);
            Append(code, line, column, units, end);
            QVMemoryDeallocate(block);
            return;
        }
        default:
            Append(code, line, column, nullptr, 0);
            return;
    }
}

// Does not go through Raise, so it writes while errors are suppressed or the list is frozen, and
// leaves the raised count alone.
void QVScriptErrorList::AppendEntry(uint32_t code, uint32_t line, uint32_t column,
                                    QVStringRef hint) {
    char16_t* units;
    size_t count;
    if (!CopyChars(hint, units, count)) {
        // Keep the entry without its hint rather than lose it.
        units = nullptr;
        count = 0;
    }
    Append(code, line, column, units, count);
    QVMemoryDeallocate(units);
}

void QVScriptErrorList::Append(uint32_t code, uint32_t line, uint32_t column, const char16_t* hint,
                               size_t count) {
    uint16_t entry_line = QVScriptPositionSaturate(line);
    uint16_t entry_column = QVScriptPositionSaturate(column);
    if (entry_line != 0 && first_line_ == 0) {
        first_line_ = entry_line;
        first_column_ = entry_column;
    }
    // An entry is still taken when the count is exactly 1024, which makes 1025 the most the list
    // can hold.
    if (count_ > kQVScriptErrorListLimit) return;
    count = FirstLineLength(hint, count);
    // The longest text is "65535,65535,65535", 17 characters and a terminator.
    char numbers[24];
    int length = std::snprintf(numbers, sizeof numbers, "%u,%u,%u", unsigned(uint16_t(code)),
                               unsigned(entry_line), unsigned(entry_column));
    // The separating line feed, the numbers, then a comma and the hint. Code 104 at 3,7 with the
    // hint "ab" on a list that has text needs 1 + 7 + 3 = 11 units.
    size_t needed = (length_ != 0 ? 1 : 0) + size_t(length) + (count != 0 ? 1 + count : 0);
    // All the room is reserved before the first unit is written, so a failure leaves no half entry
    // behind.
    if (!Reserve(needed)) return;
    if (length_ != 0) text_[length_++] = u'\n';
    QVNativeCharsToUnicode(numbers, size_t(length), text_ + length_);
    length_ += size_t(length);
    if (count != 0) {
        text_[length_++] = u',';
        std::memcpy(text_ + length_, hint, count * sizeof(char16_t));
        length_ += count;
    }
    count_ += 1;
    last_code_ = uint16_t(code);
}

// Relies on length_ not exceeding capacity_, or the subtraction would wrap. The capacity doubles
// from at least 64: with 60 of 64 units used, 10 more give 128.
bool QVScriptErrorList::Reserve(size_t extra) {
    if (extra <= capacity_ - length_) return true;
    size_t capacity = capacity_ < 64 ? 64 : capacity_;
    while (capacity - length_ < extra)
        capacity *= 2;
    void* block;
    if (text_ == nullptr) {
        if (!QVMemoryAllocate(capacity * sizeof(char16_t), block)) return false;
    } else if (!QVMemoryReallocate(text_, capacity * sizeof(char16_t), block)) {
        return false;
    }
    text_ = static_cast<char16_t*>(block);
    capacity_ = capacity;
    return true;
}

bool QVScriptErrorList::SetText(QVStringRef text, bool frozen) {
    char16_t* units;
    size_t count;
    // The copy is made before the old text is freed, which is what leaves the list unchanged on
    // failure. The text is taken whole, with its line feeds, since it may hold many entries.
    if (!CopyChars(text, units, count)) return false;
    QVMemoryDeallocate(text_);
    text_ = units;
    // The block is exactly as long as the text, so the next append has to grow it.
    length_ = capacity_ = count;
    frozen_ = frozen;
    last_code_ = 0;
    return true;
}

bool QVScriptErrorList::CopyText(QVStringRef& r_text) const {
    return QVStringCreateWithChars(text_, length_, r_text);
}

// Also lifts the freeze set by SetText. The raised count is the one field left running, so counts
// read before and after can still be compared.
void QVScriptErrorList::Clear() {
    QVMemoryDeallocate(text_);
    text_ = nullptr;
    length_ = capacity_ = 0;
    first_line_ = first_column_ = 0;
    count_ = 0;
    last_code_ = 0;
    frozen_ = false;
}

void QVScriptErrorList::GetFirstPosition(uint16_t& r_line, uint16_t& r_column) const {
    r_line = first_line_;
    r_column = first_column_;
}

extern "C" {

bool QVScriptErrorListsCreate(void) {
    // Only a missing list is made, so calling again after a partial failure keeps the one that
    // exists.
    if (gQVParseErrors == nullptr) gQVParseErrors = new (std::nothrow) QVScriptErrorList;
    if (gQVExecErrors == nullptr) gQVExecErrors = new (std::nothrow) QVScriptErrorList;
    return gQVParseErrors != nullptr && gQVExecErrors != nullptr;
}

void QVScriptErrorListsDestroy(void) {
    delete gQVParseErrors;
    delete gQVExecErrors;
    gQVParseErrors = gQVExecErrors = nullptr;
}

}  // extern "C"
