// Script-only stacks: reading the header line and the script of a text file, and writing it back
// with the line endings it was read with.
#include "engine/stacks/script_only.h"

#include <cstring>

#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/objects/parent_script.h"
#include "engine/platform/system.h"
#include "engine/script/keywords.h"
#include "engine/script/property_ids.h"
#include "engine/script/tokenizer.h"
#include "engine/stacks/mode_answers.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_loading.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "foundation/name.h"
#include "foundation/string_convert.h"

namespace {

// "with" of the repeat table, which every "with" of the language shares.
constexpr uint16_t kWithWord = 7;
constexpr uint8_t kUTF8Mark[] = {0xEF, 0xBB, 0xBF};

// The next token is a quoted literal: its text.
bool NextLiteral(QVTokenizer& tokenizer, QVAutoStringRef& r_text) {
    uint32_t token_class;
    if (tokenizer.NextToken(token_class) != kQVTokenStatusToken ||
        token_class != kQVTokenClassLiteral)
        return false;
    QVStringRef text = tokenizer.GetTokenString();
    if (text == nullptr) return false;
    r_text.Reset(QVValueRetain(text));
    return true;
}

// The header line: "script" NAME, optionally "with" "behavior" (or "parentscript") NAME, and
// nothing else on the line.
bool ParseHeader(QVStringRef line, QVAutoStringRef& r_name, QVAutoStringRef& r_behavior) {
    QVTokenizer tokenizer;
    if (!tokenizer.InitWithString(line)) return false;
    if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassProperty, kQVPropertyScript) !=
            kQVTokenStatusToken ||
        !NextLiteral(tokenizer, r_name))
        return false;
    if (tokenizer.SkipToken(kQVKeywordTableRepeat, kQVKeywordClassPlain, kWithWord) ==
        kQVTokenStatusToken) {
        if (tokenizer.SkipToken(kQVKeywordTableFactor, kQVKeywordClassProperty,
                                kQVPropertyBehavior) != kQVTokenStatusToken ||
            !NextLiteral(tokenizer, r_behavior))
            return false;
    }
    // Only line ends (a ";" or a comment's end) may follow: a second statement on the line
    // would be lost with the header.
    for (;;) {
        uint32_t token_class;
        uint32_t status = tokenizer.NextToken(token_class);
        if (status == kQVTokenStatusEndOfScript) return true;
        if (status != kQVTokenStatusLineEnd) return false;
        if (tokenizer.SkipLineEnd() == kQVTokenStatusEndOfScript) return true;
    }
}

// The folder part of a path (up to its last "/"), or none.
bool FolderOf(QVStringRef path, QVAutoStringRef& r_folder) {
    uint32_t slash;
    if (!QVStringLastIndexOfChar(path, '/', QVStringGetLength(path), kQVStringCompareExact,
                                 slash) ||
        slash == 0)
        return false;
    return QVStringCopySubstring(path, QVRange{0, slash}, r_folder.Out());
}

}  // namespace

extern "C" bool QVScriptOnlyStackCopyText(QVStack* stack, QVStringRef& r_text) {
    QVStringRef name = QVNameGetString(stack->GetName());
    QVStringRef script = stack->GetScript() != nullptr ? stack->GetScript() : kQVEmptyString;
    QVParentScript* behavior = stack->GetBehaviorParentScript();
    // Only a stack as behaviour has a header form; a button is not written.
    bool with_behavior = behavior != nullptr && behavior->GetObjectId() == 0 &&
                         behavior->GetStackName() != nullptr &&
                         !QVNameIsEmpty(behavior->GetStackName());
    QVAutoStringRef text;
    bool made = with_behavior
                    ? QVStringFormat(text.Out(), "script \"%@\" with behavior \"%@\"\n%@", name,
                                     QVNameGetString(behavior->GetStackName()), script)
                    : QVStringFormat(text.Out(), "script \"%@\"\n%@", name, script);
    return made &&
           QVStringNormalizeLineEndings(text, stack->GetLineEndingStyle(), 0, r_text, nullptr);
}

// ---- The stack's part ------------------------------------------------------------------------

bool QVStack::SetupScriptOnly(QVStringRef script) {
    SetScriptString(script);
    script_only_ = true;
    return EnsureCard();
}

extern "C" {

// ---- Reading ---------------------------------------------------------------------------------

bool QVScriptOnlyTextFromBytes(const void* bytes, uint32_t count, QVStringRef& r_text) {
    uint32_t mark = 0;
    uint32_t encoding = QVTextDetectByteOrderMark(bytes, count, mark);
    QVStringEncoding as = kQVStringEncodingNative;
    if (encoding == kQVFileEncodingUTF8)
        as = kQVStringEncodingUTF8;
    else if (encoding == kQVFileEncodingUTF16LE)
        as = kQVStringEncodingUTF16LE;
    else if (encoding == kQVFileEncodingUTF16BE)
        as = kQVStringEncodingUTF16BE;
    else
        mark = 0;
    if (count == mark) return QVStringCopy(kQVEmptyString, r_text);
    return QVStringCreateWithBytes(static_cast<const uint8_t*>(bytes) + mark, count - mark, as,
                                   false, r_text);
}

uint32_t QVScriptOnlyStackParseText(QVStringRef text, QVStack*& r_stack) {
    r_stack = nullptr;
    QVAutoStringRef lines;
    uint32_t style = kQVLineEndingLineFeed;
    if (!QVStringNormalizeLineEndings(
            text, kQVLineEndingLineFeed,
            kQVLineEndingParagraphSeparatorToLineFeed | kQVLineEndingLineSeparatorToVerticalTab,
            lines.Out(), &style))
        return kQVIOStatusError;
    uint32_t length = QVStringGetLength(lines);
    uint32_t line_end;
    bool has_script = QVStringFirstIndexOfChar(lines, '\n', 0, kQVStringCompareExact, line_end);
    if (!has_script) line_end = length;
    QVAutoStringRef header, script, name, behavior;
    if (!QVStringCopySubstring(lines, QVRange{0, line_end}, header.Out()) ||
        !ParseHeader(header, name, behavior))
        return kQVIOStatusError;
    // A header without a line feed after it has an empty script.
    if (!(has_script ? QVStringCopySubstring(lines, QVRange{line_end + 1, length - line_end - 1},
                                             script.Out())
                     : QVStringCopy(kQVEmptyString, script.Out())))
        return kQVIOStatusError;
    QVAutoNameRef stack_name, behavior_name;
    // An empty behaviour name names no stack, and is not written back.
    if (!QVNameCreate(name, stack_name.Out()) ||
        (behavior.Get() != nullptr && !QVStringIsEmpty(behavior) &&
         !QVNameCreate(behavior, behavior_name.Out())))
        return kQVIOStatusError;
    QVStack* stack = nullptr;
    if (!QVStackCreate(stack)) return kQVIOStatusError;
    if (!stack->SetupScriptOnly(script) ||
        (behavior_name.Get() != nullptr && !stack->SetBehaviorReference(0, behavior_name))) {
        delete stack;
        return kQVIOStatusError;
    }
    // Its behaviour is resolved once the stack is adopted, or once every stack is in.
    if (behavior_name.Get() != nullptr) stack->SetFlags2Bit(kQVStackFlags2ResolveAfterLoad, true);
    stack->SetName(stack_name);
    stack->SetLineEndingStyle(style);
    r_stack = stack;
    return kQVIOStatusOk;
}

QVStack* QVScriptOnlyStackParse(const void* bytes, uint32_t count, QVStringEncoding encoding) {
    QVAutoStringRef text;
    bool made = count == 0 ? QVStringCopy(kQVEmptyString, text.Out())
                           : QVStringCreateWithBytes(bytes, count, encoding, false, text.Out());
    QVStack* stack = nullptr;
    // The stack stays none when the text holds no stack, which is this function's answer.
    if (made) (void)QVScriptOnlyStackParseText(text, stack);
    return stack;
}

bool QVScriptOnlyStackAttach(QVStack* stack, QVStringRef file_name, QVObject* parent) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVObject* owner = parent;
    if (owner == nullptr && dispatcher != nullptr) owner = dispatcher->GetStacks();
    if (owner == nullptr) owner = dispatcher;
    stack->SetOwner(owner);
    stack->SetFlags(false, kQVObjectFlagVisible);
    return stack->SetFileName(file_name != nullptr ? file_name : kQVEmptyString);
}

QVIOStatus QVStackFileReadScriptOnly(QVIOHandle* handle, QVStringRef file_name, uint32_t count,
                                     QVObject* parent, QVStack*& r_stack, const char*& r_message) {
    r_stack = nullptr;
    r_message = nullptr;
    // Read as the bytes arrive: a count the handle cannot hold is never allocated.
    QVAutoDataRef data;
    if (handle == nullptr || !QVStackReadProjectBody(handle, count, data.Out())) {
        r_message = "failed to load script only stack";
        return kQVIOStatusError;
    }
    const uint8_t* bytes = QVDataGetBytePtr(data);
    QVAutoStringRef text;
    QVStack* stack = nullptr;
    if (!QVScriptOnlyTextFromBytes(bytes, count, text.Out()) ||
        QVScriptOnlyStackParseText(text, stack) != kQVIOStatusOk)
        return kQVIOStatusOk;
    if (!QVScriptOnlyStackAttach(stack, file_name, parent)) {
        delete stack;
        r_message = "failed to load script only stack";
        return kQVIOStatusError;
    }
    r_stack = stack;
    return kQVIOStatusOk;
}

// ---- Writing ---------------------------------------------------------------------------------

uint32_t QVDispatcherWriteScriptOnlyStack(QVStack* stack, QVStringRef path) {
    if (QVModeRefuseSaveIntoStandalone(stack) != kQVIOStatusOk) return kQVIOStatusError;
    QVStringRef target = path != nullptr && !QVStringIsEmpty(path) ? path : stack->GetFileName();
    if (target == nullptr || QVStringIsEmpty(target)) {
        QVSystemSetResultText("stack does not have a filename");
        return kQVIOStatusError;
    }
    QVAutoStringRef target_ref(QVValueRetain(target));
    if (QVFileIsReadOnly(target)) {
        QVSystemSetResultText("can't open stack script file, no permission");
        return kQVIOStatusError;
    }
    stack->RevealObjectScript(stack);
    QVAutoStringRef text;
    char* utf8 = nullptr;
    size_t utf8_length = 0;
    if (!QVScriptOnlyStackCopyText(stack, text.Out()) ||
        !QVStringConvertToUTF8(text, utf8, utf8_length) ||
        utf8_length > UINT32_MAX - sizeof kUTF8Mark) {
        QVMemoryDeallocate(utf8);
        QVSystemSetResultText("error writing stack script file");
        return kQVIOStatusError;
    }
    QVScopeExit free_utf8([&] { QVMemoryDeallocate(utf8); });
    // A file is made only in a folder that exists.
    QVAutoStringRef folder;
    if (FolderOf(target, folder) && !QVPathExists(folder, false)) {
        QVSystemSetResultText("can't open stack script file");
        return kQVIOStatusError;
    }
    uint32_t count = uint32_t(sizeof kUTF8Mark + utf8_length);
    void* bytes = nullptr;
    if (!QVMemoryAllocate(count, bytes)) {
        QVSystemSetResultText("error writing stack script file");
        return kQVIOStatusError;
    }
    QVScopeExit free_bytes([&] { QVMemoryDeallocate(bytes); });
    std::memcpy(bytes, kUTF8Mark, sizeof kUTF8Mark);
    std::memcpy(static_cast<uint8_t*>(bytes) + sizeof kUTF8Mark, utf8, utf8_length);
    // Written beside the target and moved over it whole: a failed write keeps the old file.
    if (!QVFileReplaceContents(target, bytes, count)) {
        QVSystemSetResultText("error writing stack script file");
        return kQVIOStatusError;
    }
    if (!stack->SetFileName(target)) return kQVIOStatusError;
    return kQVIOStatusOk;
}

}  // extern "C"
