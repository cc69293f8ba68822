// answer and ask: message, question and password dialogs, the colour chooser and the file and
// folder choosers. Each runs a dialog stack that scripts supply ("Answer Dialog", "Ask
// Dialog", "Color Chooser", "File Selector"): the request goes into dialogData and the answer
// comes back there. The choosers use the display's own dialogs instead when systemFileSelector
// (files and folders) or systemColorSelector (colours) is true and the display offers them.
#pragma once

#include <cstdint>

#include "foundation/value.h"

class QVDisplay;
class QVExecContext;
class QVObject;
struct QVColor;

// Execution errors of the dialog statements.
enum : uint32_t {
    kQVExecErrorDialogTitle = 22,
    kQVExecErrorDialogFile = 20,
    kQVExecErrorDialogMessage = 21,
    kQVExecErrorDialogQuestion = 29,
};

// Dialog types of answer and ask: 0 to 14 have kind names; 16 several files, 21 page setup.
enum : uint32_t {
    kQVDialogPlain = 0,
    kQVDialogClear = 1,
    kQVDialogColor = 2,
    kQVDialogEffect = 3,
    kQVDialogFile = 5,
    kQVDialogFolder = 6,
    kQVDialogPassword = 8,
    kQVDialogPrinter = 9,
    kQVDialogQuestion = 11,
    kQVDialogRecord = 12,
    kQVDialogFiles = 16,
    kQVDialogPageSetup = 21,
};

// The platform features of the display's own dialogs.
enum : uint32_t {
    kQVPlatformFeatureFileDialogs = 1,
    kQVPlatformFeatureColorDialog = 2,
};

extern "C" {

// The kind name of a type, none past the table (types 0 to 14).
const char* QVExecDialogKindName(uint32_t type);

// The dialog stack run with the request "answer KIND" (or "ask KIND") and a NUL before each
// value (none: nothing after its NUL; ask cuts a value at its first NUL). The answer is
// dialogData's text; an ask answered with one NUL alone is cancelled. False, with the status
// error, when the stack is missing or does not open.
[[nodiscard]] bool QVExecRunAnswerDialogStack(QVExecContext& context, const char* stack_name,
                                              const char* kind_name, bool as_sheet,
                                              const QVStringRef* values, uint32_t count,
                                              QVStringRef& r_answer);
[[nodiscard]] bool QVExecRunAskDialogStack(QVExecContext& context, const char* stack_name,
                                           const char* kind_name, bool as_sheet,
                                           const QVStringRef* values, uint32_t count,
                                           QVStringRef& r_answer, bool& r_cancelled);

// Absent texts are none.
void QVExecAnswerMessage(QVExecContext& context, uint32_t type, QVStringRef message,
                         const QVStringRef* buttons, uint32_t button_count, QVStringRef title,
                         bool as_sheet);
void QVExecAskQuestion(QVExecContext& context, uint32_t type, QVStringRef question,
                       QVStringRef answer, QVStringRef title, bool as_sheet);
void QVExecAskPassword(QVExecContext& context, bool clear, QVStringRef question, QVStringRef answer,
                       QVStringRef title, bool as_sheet);
void QVExecAnswerColor(QVExecContext& context, const QVColor* initial, QVStringRef title,
                       bool as_sheet);
// The file and folder choosers raise 679 when secure mode forbids the disk.
void QVExecAnswerFile(QVExecContext& context, bool multiple, QVStringRef prompt,
                      QVStringRef initial, QVStringRef filter, const QVStringRef* types,
                      uint32_t type_count, QVStringRef title, bool as_sheet);
void QVExecAnswerFolder(QVExecContext& context, bool multiple, QVStringRef prompt,
                        QVStringRef initial, QVStringRef title, bool as_sheet);
void QVExecAskFile(QVExecContext& context, QVStringRef prompt, QVStringRef initial,
                   QVStringRef filter, const QVStringRef* types, uint32_t type_count,
                   QVStringRef title, bool as_sheet);

}  // extern "C"
