// The dialogs of answer and ask, run through the dialog stacks that scripts supply or, for the
// choosers, the display's own dialogs.
#include "engine/exec/dialogs.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/exec/engine_settings.h"
#include "engine/platform/display.h"
#include "engine/platform/file_dialogs.h"
#include "engine/platform/geometry.h"
#include "engine/script/debug_state.h"
#include "engine/script/debugger.h"
#include "engine/script/exec_context.h"
#include "engine/script/script_host.h"
#include "engine/script/variable.h"
#include "foundation/auto_ref.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// The array index is the dialog type number, so the order is fixed: 0 gives "plain", 5 gives
// "file" and 14 gives "warning". A name inserted in the middle would shift the kind sent for the
// types after it.
const char* const kKindNames[] = {"plain",   "clear",    "color",       "effect",   "error",
                                  "file",    "folder",   "information", "password", "printer",
                                  "program", "question", "record",      "titled",   "warning"};

// The display whose own dialog of the feature a chooser shows, none for its dialog stack.
QVDisplay* PlatformDialogs(bool selector, uint32_t feature) {
    // With the selector off the host is not even asked for its display, and the caller goes on to
    // its dialog stack.
    if (!selector) return nullptr;
    QVDisplay* display = QVHost().GetDisplay();
    // A missing display and a display without the feature both give null, so callers need one test
    // to choose between the two routes.
    return display != nullptr && display->HasPlatformFeature(feature) ? display : nullptr;
}

// Builds the option bits for the display's dialogs; with neither flag the value is 0.
uint32_t ChooserOptions(bool multiple, bool as_sheet) {
    uint32_t options = 0;
    if (multiple) options |= kQVDialogOptionMultiple;
    if (as_sheet) options |= kQVDialogOptionSheet;
    return options;
}

// What the display's file or folder dialog gave: the paths into "it" and its result text into
// the result, or, with no path, "Cancel". A dialog that could not be shown fails the statement.
void TakeChosenPaths(QVExecContext& context, bool shown, QVStringRef paths, QVStringRef result) {
    // On failure "it" and the result keep what they held before; only the status changes.
    if (!shown) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    context.SetStatus(kQVExecStatusNormal);
    // Both a null and an empty path string count as a cancel, and any result text is then ignored.
    if (paths == nullptr || QVStringIsEmpty(paths)) {
        context.SetItToEmpty();
        context.SetTheResultToStaticCString("Cancel");
        return;
    }
    context.SetItToValue(paths);
    // The result is emptied when the dialog gave no text, so that a "Cancel" left by an earlier
    // dialog is not read as this one's outcome.
    if (result != nullptr && !QVStringIsEmpty(result))
        context.SetTheResultToValue(result);
    else
        context.SetTheResultToEmpty();
}

// Goes through a temporary string, which the auto reference releases on return; false means that
// either the creation or the append failed.
bool AppendCString(QVStringRef text, const char* chars) {
    QVAutoStringRef part;
    return QVStringCreateWithCString(chars, part.Out()) && QVStringAppend(text, part);
}

// The request text: the verb and kind, then a NUL before each value.
bool BuildRequest(const char* verb, const char* kind_name, const QVStringRef* values,
                  uint32_t count, bool cut_at_nul, QVStringRef& r_request) {
    // The text is built in a mutable string owned here, so the early returns below release it and
    // give the caller no partial request.
    QVAutoStringRef request;
    if (!QVStringCreateMutable(0, request.Out()) || !AppendCString(request, verb) ||
        !QVStringAppendChar(request, u' ') || !AppendCString(request, kind_name))
        return false;
    // Each value gets its NUL even when it is null, which keeps the positions fixed. For example
    // "answer file" with title T, no prompt and filter F becomes "answer file", NUL, T, NUL, NUL,
    // F.
    for (uint32_t i = 0; i < count; ++i) {
        if (!QVStringAppendChar(request, u'\0')) return false;
        if (values[i] == nullptr) continue;
        uint32_t length = QVStringGetLength(values[i]);
        uint32_t nul;
        // In an ask request a NUL inside a value would look like the start of the next value. A
        // value of "ab", NUL, "cd" is therefore cut to length 2 and only "ab" is sent. Answer
        // requests pass values whole.
        if (cut_at_nul && QVStringFirstIndexOfChar(values[i], 0, 0, kQVStringCompareExact, nul))
            length = nul;
        QVAutoStringRef piece;
        if (!QVStringCopySubstring(values[i], QVRange{0, length}, piece.Out()) ||
            !QVStringAppend(request, piece))
            return false;
    }
    return request.HandTo(QVStringCopyAndRelease, r_request);
}

// Carries one exchange with a dialog stack through the shared dialogData variable: write the
// request, find the stack, run it modally, then read the reply from the same variable. Both
// exported run functions end here, differing in the verb and in the cutting at NULs.
bool RunDialogStack(QVExecContext& context, bool ask, const char* stack_name, const char* kind_name,
                    bool as_sheet, const QVStringRef* values, uint32_t count,
                    QVStringRef& r_answer) {
    // Sets the error status and returns false together, so that no failing exit can forget the
    // status.
    auto fail = [&] {
        context.SetStatus(kQVExecStatusError);
        return false;
    };
    QVAutoStringRef request;
    // The request must be in the variable before the stack opens, because the dialog's scripts
    // read it from there. It replaces the old contents even if the stack then turns out to be
    // missing.
    if (!BuildRequest(ask ? "ask" : "answer", kind_name, values, count, ask, request.Out()) ||
        gQVDialogDataVariable == nullptr ||
        !gQVDialogDataVariable->PutValue(context, request, kQVPutModeReplace))
        return fail();
    QVAutoNameRef name;
    if (!QVNameCreateWithNativeChars(stack_name, std::strlen(stack_name), name.Out()))
        return fail();
    QVObject* object = context.GetObject();
    // The search starts from the stack of the object whose script is running; without such an
    // object home is null.
    QVObject* home = object != nullptr ? QVHost().GetStack(object) : nullptr;
    QVObject* stack = QVHost().FindStackByName(home, name);
    if (stack == nullptr) return fail();
    // Read before the dialog opens, so the parent is the stack that was the default at the time of
    // the statement.
    QVObject* parent = QVHost().GetDefaultStack();
    // The dialog's own scripts run untraced.
    uint8_t tracing = gQVTracing;
    gQVTracing = 0;
    bool opened;
    {
        // The braces end this scope as soon as the modal run returns, before tracing is restored
        // and the answer is read.
        QVExecContextStackScope recorded(context);
        opened = QVHost().RunModal(stack, parent, as_sheet);
    }
    gQVTracing = tracing;
    if (!opened) return fail();
    // The reply overwrites the request in the same variable. A dialog stack that writes nothing
    // there hands its own request text back as the answer.
    if (!context.ConvertToString(gQVDialogDataVariable->GetValueRef(), r_answer)) return fail();
    // Set last, so a status that the dialog's scripts left behind does not become that of the
    // statement.
    context.SetStatus(kQVExecStatusNormal);
    return true;
}

// Treats "not handled" and "not found" as failures along with a plain error.
bool Failed(QVExecContext& context) {
    uint32_t status = context.GetStatus();
    return status == kQVExecStatusError || status == kQVExecStatusNotHandled ||
           status == kQVExecStatusNotFound;
}

// A non-empty answer goes into "it" and empties the result; an empty one is a cancel.
void TakeAnswer(QVExecContext& context, QVStringRef answer, bool cancelled) {
    // After a failure neither "it" nor the result is touched, so the script does not see an
    // outcome that never happened.
    if (Failed(context)) return;
    // The caller decides what a cancel is: answer dialogs pass whether the text is empty, while
    // question and password dialogs pass the flag found by QVExecRunAskDialogStack.
    if (cancelled) {
        context.SetItToEmpty();
        context.SetTheResultToStaticCString("Cancel");
        return;
    }
    context.SetItToValue(answer);
    context.SetTheResultToEmpty();
}

// Gives a usable kind for every type: one past the table, such as 16, falls back to "plain".
const char* AnswerKind(uint32_t type) {
    const char* name = QVExecDialogKindName(type);
    return name != nullptr ? name : kKindNames[0];
}

// The types, each split at line feeds, joined again with line feeds.
bool JoinTypes(const QVStringRef* types, uint32_t count, QVStringRef& r_text) {
    // Also joins the buttons of a message. "OK" and "Cancel" become "OK", line feed, "Cancel"; a
    // null entry leaves an empty line, and a count of 0 gives an empty string rather than null.
    // Entries are appended whole, so one that holds line feeds adds several lines.
    QVAutoStringRef text;
    if (!QVStringCreateMutable(0, text.Out())) return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (i != 0 && !QVStringAppendChar(text, u'\n')) return false;
        if (types[i] != nullptr && !QVStringAppend(text, types[i])) return false;
    }
    return text.HandTo(QVStringCopyAndRelease, r_text);
}

// The values of a file chooser's request: title, prompt, filter (none with types), initial
// path and the joined types (none without); false, with the status set, when it cannot go on.
bool FileValues(QVExecContext& context, QVStringRef prompt, QVStringRef initial, QVStringRef filter,
                const QVStringRef* types, uint32_t type_count, QVStringRef title,
                QVAutoStringRef& r_joined, QVStringRef (&r_values)[5]) {
    // The disk check comes first, before any text is built, and covers both the display's dialog
    // and the dialog stack, as callers run this function ahead of choosing.
    if (!context.EnsureDiskAccessIsAllowed()) return false;
    if (type_count != 0 && !JoinTypes(types, type_count, r_joined.Out())) {
        context.SetStatus(kQVExecStatusError);
        return false;
    }
    // Filter and types exclude each other. With two types A and B the values are title, prompt,
    // null, initial and "A", line feed, "B"; with no types they are title, prompt, filter, initial
    // and null.
    const QVStringRef values[] = {title, prompt, type_count != 0 ? nullptr : filter, initial,
                                  type_count != 0 ? r_joined.Get() : nullptr};
    // Only the references are copied, with no ownership. The fifth one belongs to r_joined, which
    // must therefore outlive r_values.
    std::copy(std::begin(values), std::end(values), r_values);
    return true;
}

}  // namespace

extern "C" {

const char* QVExecDialogKindName(uint32_t type) {
    // The bound comes from the array itself, so 14 is the last valid type and 15 gives null.
    return type < std::size(kKindNames) ? kKindNames[type] : nullptr;
}

bool QVExecRunAnswerDialogStack(QVExecContext& context, const char* stack_name,
                                const char* kind_name, bool as_sheet, const QVStringRef* values,
                                uint32_t count, QVStringRef& r_answer) {
    return RunDialogStack(context, false, stack_name, kind_name, as_sheet, values, count, r_answer);
}

bool QVExecRunAskDialogStack(QVExecContext& context, const char* stack_name, const char* kind_name,
                             bool as_sheet, const QVStringRef* values, uint32_t count,
                             QVStringRef& r_answer, bool& r_cancelled) {
    if (!RunDialogStack(context, true, stack_name, kind_name, as_sheet, values, count, r_answer))
        return false;
    // An ask dialog must tell an empty reply from a cancel, so cancelling is sent as a single NUL.
    // An empty text has length 0 and stays a real answer; a NUL followed by more text is an answer
    // too.
    r_cancelled = QVStringGetLength(r_answer) == 1 && QVStringGetCharAtIndex(r_answer, 0) == 0;
    return true;
}

void QVExecAnswerMessage(QVExecContext& context, uint32_t type, QVStringRef message,
                         const QVStringRef* buttons, uint32_t button_count, QVStringRef title,
                         bool as_sheet) {
    QVAutoStringRef joined, answer;
    if (!JoinTypes(buttons, button_count, joined.Out())) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    // The order is the one the dialog stack reads: title, message, joined buttons, then a false
    // flag. The array borrows joined, which stays alive until the function returns.
    const QVStringRef values[] = {title, message, joined, kQVFalseString};
    if (!QVExecRunAnswerDialogStack(context, "Answer Dialog", AnswerKind(type), as_sheet, values, 4,
                                    answer.Out()))
        return;
    // A message is answered with text when a button is chosen, so an empty answer can only stand
    // for a cancel.
    TakeAnswer(context, answer, QVStringIsEmpty(answer));
}

void QVExecAskQuestion(QVExecContext& context, uint32_t type, QVStringRef question,
                       QVStringRef answer_text, QVStringRef title, bool as_sheet) {
    const QVStringRef values[] = {title, question, answer_text, kQVFalseString};
    QVAutoStringRef answer;
    bool cancelled = false;
    if (!QVExecRunAskDialogStack(context, "Ask Dialog", AnswerKind(type), as_sheet, values, 4,
                                 answer.Out(), cancelled))
        return;
    // The flag decides here, not emptiness: a question confirmed with an empty field gives an
    // empty "it" and an empty result instead of "Cancel".
    TakeAnswer(context, answer, cancelled);
}

void QVExecAskPassword(QVExecContext& context, bool clear, QVStringRef question,
                       QVStringRef answer_text, QVStringRef title, bool as_sheet) {
    // Three values, without the false flag that a question sends as its fourth; the count passed
    // below must agree.
    const QVStringRef values[] = {title, question, answer_text};
    QVAutoStringRef answer;
    bool cancelled = false;
    // Both kinds go to the same stack, and the kind name alone tells it which sort of password
    // entry is wanted.
    if (!QVExecRunAskDialogStack(context, "Ask Dialog", clear ? "clear" : "password", as_sheet,
                                 values, 3, answer.Out(), cancelled))
        return;
    TakeAnswer(context, answer, cancelled);
}

void QVExecAnswerColor(QVExecContext& context, const QVColor* initial, QVStringRef title,
                       bool as_sheet) {
    if (QVDisplay* display =
            PlatformDialogs(gQVSystemColorSelector, kQVPlatformFeatureColorDialog)) {
        bool chosen = false;
        QVColor colour = {0, 0, 0};
        QVAutoStringRef text;
        // Without an initial colour the display's dialog starts from the pen colour. The text is
        // formatted only after a choice, so a cancel cannot fail on formatting.
        if (!display->AnswerColorDialog(title, initial != nullptr ? *initial : gQVPenColor,
                                        as_sheet, chosen, colour) ||
            (chosen && !QVStringFormat(text.Out(), "%d,%d,%d", colour.red >> 8, colour.green >> 8,
                                       colour.blue >> 8))) {
            context.SetStatus(kQVExecStatusError);
            return;
        }
        context.SetStatus(kQVExecStatusNormal);
        // The display reports a cancel by this flag, because a colour of 0,0,0 is a valid choice
        // and could not serve as the sign.
        if (!chosen) {
            context.SetItToEmpty();
            context.SetTheResultToStaticCString("Cancel");
            return;
        }
        context.SetItToValue(text);
        context.SetTheResultToEmpty();
        return;
    }
    // The shift drops the low eight bits of each component: 65535 becomes 255 and 32768 becomes
    // 128, the same scale in which the display's choice is returned above.
    QVAutoStringRef colour;
    if (initial != nullptr && !QVStringFormat(colour.Out(), "%d,%d,%d", initial->red >> 8,
                                              initial->green >> 8, initial->blue >> 8)) {
        context.SetStatus(kQVExecStatusError);
        return;
    }
    // The dialog stack gets an empty string when no initial colour was given; the pen colour is
    // not put in its place as it is for the display.
    const QVStringRef values[] = {title, initial != nullptr ? colour.Get() : kQVEmptyString};
    QVAutoStringRef answer;
    if (!QVExecRunAnswerDialogStack(context, "Color Chooser", "color", as_sheet, values, 2,
                                    answer.Out()))
        return;
    TakeAnswer(context, answer, QVStringIsEmpty(answer));
}

void QVExecAnswerFile(QVExecContext& context, bool multiple, QVStringRef prompt,
                      QVStringRef initial, QVStringRef filter, const QVStringRef* types,
                      uint32_t type_count, QVStringRef title, bool as_sheet) {
    // These are declared before values so that the joined text outlives the array that borrows it.
    QVAutoStringRef joined, answer;
    QVStringRef values[5];
    if (!FileValues(context, prompt, initial, filter, types, type_count, title, joined, values))
        return;
    if (QVDisplay* display =
            PlatformDialogs(gQVSystemFileSelector, kQVPlatformFeatureFileDialogs)) {
        uint32_t options = ChooserOptions(multiple, as_sheet);
        QVAutoStringRef paths, result;
        // With types the display gets the original array and the filter is left out; the joined
        // text serves only the dialog stack.
        bool shown =
            type_count != 0
                ? display->AnswerFileWithTypesDialog(title, prompt, types, type_count, initial,
                                                     options, paths.Out(), result.Out())
                : display->AnswerFileDialog(title, prompt, filter, initial, options, paths.Out(),
                                            result.Out());
        TakeChosenPaths(context, shown, paths, result);
        return;
    }
    // The kind tells the stack whether several files may be chosen, since as_sheet is the only
    // option passed beside it. "files" is not in the name table and is therefore written here.
    if (!QVExecRunAnswerDialogStack(context, "File Selector", multiple ? "files" : "file", as_sheet,
                                    values, 5, answer.Out()))
        return;
    TakeAnswer(context, answer, QVStringIsEmpty(answer));
}

void QVExecAnswerFolder(QVExecContext& context, bool multiple, QVStringRef prompt,
                        QVStringRef initial, QVStringRef title, bool as_sheet) {
    // Folders have no types to join, so the check is made directly instead of through FileValues;
    // it still precedes both routes.
    if (!context.EnsureDiskAccessIsAllowed()) return;
    if (QVDisplay* display =
            PlatformDialogs(gQVSystemFileSelector, kQVPlatformFeatureFileDialogs)) {
        uint32_t options = ChooserOptions(multiple, as_sheet);
        QVAutoStringRef paths, result;
        bool shown =
            display->AnswerFolderDialog(title, prompt, initial, options, paths.Out(), result.Out());
        TakeChosenPaths(context, shown, paths, result);
        return;
    }
    // The null keeps the filter's place, so the initial path is the fourth value for folders as it
    // is for files in the same dialog stack.
    const QVStringRef values[] = {title, prompt, nullptr, initial};
    QVAutoStringRef answer;
    if (!QVExecRunAnswerDialogStack(context, "File Selector", multiple ? "folders" : "folder",
                                    as_sheet, values, 4, answer.Out()))
        return;
    TakeAnswer(context, answer, QVStringIsEmpty(answer));
}

void QVExecAskFile(QVExecContext& context, QVStringRef prompt, QVStringRef initial,
                   QVStringRef filter, const QVStringRef* types, uint32_t type_count,
                   QVStringRef title, bool as_sheet) {
    QVAutoStringRef joined, answer;
    QVStringRef values[5];
    if (!FileValues(context, prompt, initial, filter, types, type_count, title, joined, values))
        return;
    if (QVDisplay* display =
            PlatformDialogs(gQVSystemFileSelector, kQVPlatformFeatureFileDialogs)) {
        // The save dialog takes the sheet flag alone.
        uint32_t options = ChooserOptions(false, as_sheet);
        QVAutoStringRef path, result;
        bool shown = type_count != 0 ? display->AskFileWithTypesDialog(title, prompt, types,
                                                                       type_count, initial, options,
                                                                       path.Out(), result.Out())
                                     : display->AskFileDialog(title, prompt, filter, initial,
                                                              options, path.Out(), result.Out());
        TakeChosenPaths(context, shown, path, result);
        return;
    }
    bool cancelled = false;
    if (!QVExecRunAskDialogStack(context, "File Selector", "file", as_sheet, values, 5,
                                 answer.Out(), cancelled))
        return;
    // A path cannot be empty, so an empty reply counts as a cancel here as well as the single NUL,
    // unlike in QVExecAskQuestion.
    TakeAnswer(context, answer, cancelled || QVStringIsEmpty(answer));
}

}  // extern "C"
