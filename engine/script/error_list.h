// The parse and execution error lists. Script errors are numbers: each entry is one line
// "code,line,column" or "code,line,column,hint", entries separated by single line feeds.
#pragma once

#include <cstddef>
#include <cstdint>

#include "foundation/value.h"

class QVTokenizer;

class QVScriptErrorList {
public:
    QVScriptErrorList() = default;
    ~QVScriptErrorList();
    QVScriptErrorList(const QVScriptErrorList&) = delete;
    QVScriptErrorList& operator=(const QVScriptErrorList&) = delete;

    // The adding operations do nothing while gQVSuppressErrors is above 0 or the list is
    // frozen. Codes are written modulo 65536; a line or column past 65535 is written as 65535.

    // At the tokenizer's recorded position, the current token's text as hint.
    void AddAtToken(uint32_t code, const QVTokenizer& tokenizer);
    void Add(uint32_t code, uint32_t line, uint32_t column);
    void AddWithNumber(uint32_t code, uint32_t line, uint32_t column, uint32_t number);
    void AddWithCString(uint32_t code, uint32_t line, uint32_t column, const char* hint);
    // The value as text: a boolean, a number, a name, a string or native data; none, null,
    // arrays and other kinds give no hint.
    void AddWithHint(uint32_t code, uint32_t line, uint32_t column, QVValueRef hint);

    // Records the first position and appends, frozen or not; the other adders end here.
    void AppendEntry(uint32_t code, uint32_t line, uint32_t column, QVStringRef hint);

    // Replaces the whole text and sets or clears the frozen flag; the count and the first
    // position stay. False when memory runs out (the list is then unchanged).
    bool SetText(QVStringRef text, bool frozen);
    [[nodiscard]] bool CopyText(QVStringRef& r_text) const;
    void Clear();

    void GetFirstPosition(uint16_t& r_line, uint16_t& r_column) const;
    uint16_t GetCount() const { return count_; }
    // Every error the adders were asked for, the ones suppressed, frozen out or past the limit
    // included: whether a parse failed with an error, even where none is written.
    uint32_t GetRaisedCount() const { return raised_; }
    // The code of the entry appended last, 0 when none was since the text was cleared or set.
    uint16_t GetLastCode() const { return last_code_; }
    [[nodiscard]] bool IsFrozen() const { return frozen_; }

private:
    // Counts the error; true when it is to be written.
    [[nodiscard]] bool Raise();
    void Append(uint32_t code, uint32_t line, uint32_t column, const char16_t* hint, size_t count);
    [[nodiscard]] bool Reserve(size_t extra);

    char16_t* text_ = nullptr;  // UTF-16, no terminator
    size_t length_ = 0;
    size_t capacity_ = 0;
    uint16_t first_line_ = 0;
    uint16_t first_column_ = 0;
    uint16_t count_ = 0;
    uint16_t last_code_ = 0;
    uint32_t raised_ = 0;
    bool frozen_ = false;
};

// An entry is dropped when the list already holds more than this many.
constexpr uint16_t kQVScriptErrorListLimit = 1024;

extern "C" {

// Made at engine start-up and never replaced.
extern QVScriptErrorList* gQVParseErrors;
extern QVScriptErrorList* gQVExecErrors;
// While above 0, the adding operations that take a line and a column add nothing.
extern int32_t gQVSuppressErrors;

// Creates both lists (engine start-up); false when memory runs out.
[[nodiscard]] bool QVScriptErrorListsCreate(void);
void QVScriptErrorListsDestroy(void);

}  // extern "C"
