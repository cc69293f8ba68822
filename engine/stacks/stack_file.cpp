// Binary stack files: the header, the stack record and body, and reading and writing whole files.
#include "engine/stacks/stack_file.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "engine/exec/engine_settings.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/font_table.h"
#include "engine/objects/globals.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_pointer.h"
#include "engine/objects/object_record.h"
#include "engine/objects/parent_script.h"
#include "engine/objects/record_state.h"
#include "engine/objects/script_key.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "engine/script/object_handle.h"
#include "engine/script/static_names.h"
#include "engine/script/variable.h"
#include "engine/stacks/mode_answers.h"
#include "engine/stacks/protected_stack.h"
#include "engine/stacks/script_only.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_import.h"
#include "engine/stacks/stack_loading.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "foundation/string_convert.h"

namespace {

constexpr char kCorrupted[] = "stack is corrupted, check for ~ backup file";
// The lines that start with # are comments to a shell, which then runs the exec line on the file
// itself. QVStackFileCheckHeader reads the version from the second line, so "# Quovane " must
// follow a line feed directly and "2.4" must follow it.
constexpr char kLegacyHeader[] =
    "#!/bin/sh\n# Quovane 2.4 stack\n# The following is not ASCII text,\n# so now would be a good "
    "time to q out of more\f\nexec qv $0 \"$@\"\n";

// Thresholds of the stack record.
constexpr uint32_t kTitlesFrom = 1001;
constexpr uint32_t kFontTableFrom = 1301;
constexpr uint32_t kNewFlagsFrom = 2300;
constexpr uint32_t kShortHeaderFrom = 2700;
constexpr uint32_t kUTF8TitleFrom = 5500;
constexpr uint32_t kUnicodeFrom = 7000;

// Stack flag bits that announce rows of the body.
enum : uint32_t {
    kFlagOwnTextFont = 0x8,
    kFlagLinkColors = 0x20,
    kFlagLegacy = 0x40,
    kFlagMenubar = 0x20000,
    kFlagTitle = 0x2000000,
    kFlagSharedBehavior = 0x40000000,
    kFlagsClearedBefore2300 = 0x20 | 0x40 | 0x100 | 0x8000000,
    // This bit belongs to state_, and the two kDecorations bits below to decorations_, not to
    // flags_. That is why 0x20 can stand here twice, for link colours and for a window shape.
    kStateMacText = 0x10000000,
    kDecorationsShape = 0x20,
    kDecorationsNoShape = 0x8000,
};

void SetResult(const char* message) {
    if (gQVResultVariable == nullptr) return;
    QVAutoStringRef text;
    if (QVStringCreateWithCString(message, text.Out())) gQVResultVariable->SetValue(text);
}

void ClearResult() {
    if (gQVResultVariable != nullptr) gQVResultVariable->ClearValue();
}

// Lets a save tell whether a step has left its own message, so that a general one does not cover
// it. A value that can't be copied counts as empty, and one that is not a string counts as a
// message.
bool ResultIsEmpty() {
    if (gQVResultVariable == nullptr || gQVResultVariable->HasNoValue()) return true;
    QVAutoValueRef value;
    return !gQVResultVariable->CopyValue(value.Out()) ||
           (QVValueGetTypeCode(value) == kQVValueTypeCodeString &&
            QVStringIsEmpty(static_cast<QVStringRef>(value.Get())));
}

// Header digits go past 9: A to Z are 10 to 35 and a to z are 36 to 61. -1 marks a character that
// is no digit.
int32_t VersionDigit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
    if (c >= 'a' && c <= 'z') return c - 'a' + 36;
    return -1;
}

// The tags of the controls and clips a stack body holds.
bool IsChildTag(uint8_t tag) {
    return QVRecordTagIsControl(tag) || tag == kQVRecordTagAudioClip ||
           tag == kQVRecordTagVideoClip;
}

// A stack string: the Unicode form from 7000, else native with a 2-byte prefix.
QVIOStatus ReadBodyString(QVStringRef& r_string, QVIOHandle* handle, uint32_t version,
                          const QVStackReadState& state) {
    return QVIOReadString(r_string, handle, version >= kUnicodeFrom, 2, state.translate_from_mac);
}

QVIOStatus WriteBodyString(QVStringRef string, QVIOHandle* handle, uint32_t version) {
    return QVIOWriteString(string, handle, version >= kUnicodeFrom, 2);
}

// Visits a ring once and stops at the first status that isn't Ok, which it returns. The next link
// is read before the visit, so a visit may take its own object out, but the head must stay in the
// ring, since meeting it again ends the walk.
template <typename T, typename Visit>
QVIOStatus EachInRing(T* head, Visit visit) {
    if (head == nullptr) return kQVIOStatusOk;
    T* at = head;
    do {
        T* next = static_cast<T*>(at->next);
        QV_TRY_IO(visit(at));
        at = next;
    } while (at != head);
    return kQVIOStatusOk;
}

// A save's walk over a ring of objects, which asks for each object's bytes before it is
// written, and for a card's first pointer a step before its record.

void PrefetchParts(QVObject*) {}
void PrefetchParts(QVCard* card) {
    if (QVObjectPointer* pointer = card->GetObjectPointers()) QVRingListPrefetch(pointer, 64);
}

// The overload of PrefetchParts is picked by the static type of the ring: cards fetch their first
// pointer, while controls, clips and stacks take the empty one. The status starts as Ok, so an
// empty ring is a success.
template <typename T, typename Save>
QVIOStatus SaveEachInRing(T* head, Save save) {
    QVIOStatus status = kQVIOStatusOk;
    (void)QVRingListEachAhead(
        head, kQVRingListObjectBytes, [](T* soon) { PrefetchParts(soon); },
        [&](T* at) {
            status = save(at);
            return status == kQVIOStatusOk;
        });
    return status;
}

// A stack that may already be known to the dispatcher has to go through it; plain delete is for a
// program that has none.
void DeleteStack(QVStack* stack) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher != nullptr)
        dispatcher->DestroyStack(stack, true);
    else
        delete stack;
}

// The whole stream from its start; false when it cannot be read.
bool ReadWhole(QVIOHandle* handle, void*& r_bytes, uint32_t& r_count) {
    if (QVIOSeekSet(0, handle) != kQVIOStatusOk) return false;
    uint64_t length = QVIOGetLength(handle);
    // One byte more than the length is allocated, so this limit keeps the sum within 32 bits, and
    // an empty file still asks for a block of 1 byte. The caller frees the block; on failure
    // nothing is handed out.
    if (length > UINT32_MAX - 1) return false;
    void* bytes = nullptr;
    if (!QVMemoryAllocate(uint32_t(length) + 1, bytes)) return false;
    if (length != 0 && QVIOReadExact(bytes, uint32_t(length), handle) != kQVIOStatusOk) {
        QVMemoryDeallocate(bytes);
        return false;
    }
    r_bytes = bytes;
    r_count = uint32_t(length);
    return true;
}

// The importer engine open installed; none before it (and in programs without one).
QVStackImporter* sImporter = nullptr;

// Without an importer this is an error, which ReadWithoutHeader reports as a file that is not a
// stack.
QVIOStatus ImportStack(QVIOHandle* handle, QVStringRef file_name, QVStack*& r_stack) {
    r_stack = nullptr;
    if (sImporter == nullptr) return kQVIOStatusError;
    return sImporter->Import(file_name, handle, r_stack);
}

// A process started on a text file runs it as the script of its one main stack.
uint32_t RunAsScript(QVDispatcher* dispatcher, QVStringRef text) {
    // STAND-IN(loose-ends): the Windows display does not give way to the neutral one yet;
    // only the user interface goes.
    gQVNoUserInterface = true;
    QVAutoStringRef lines, script;
    if (!QVStringNormalizeLineEndings(
            text, kQVLineEndingLineFeed,
            kQVLineEndingParagraphSeparatorToLineFeed | kQVLineEndingLineSeparatorToVerticalTab,
            lines.Out(), nullptr) ||
        !QVStringFormat(script.Out(), "%@\n", lines.Get()))
        return kQVIOStatusError;
    QVStack* stack = nullptr;
    if (!QVStackCreate(stack)) return kQVIOStatusError;
    stack->SetOwner(dispatcher);
    // The stack is not in the dispatcher's ring yet, so a failure here can delete it directly.
    // After AppendStack it has to go through DeleteStack.
    if (!stack->SetNameCString("zrqScript")) {
        delete stack;
        return kQVIOStatusError;
    }
    dispatcher->AppendStack(stack);
    dispatcher->MakeFirstStack(stack);
    QVObjectHandleAssign(gQVDefaultStack, stack);
    QVObjectHandleAssign(gQVPersistentDefaultStack, stack);
    // The stack is already the first and the default one when its script is parsed. If that fails,
    // or the script has no handlers, the stack is destroyed again and the file counts as
    // unreadable.
    if (!stack->SetScriptReportingErrors(script)) {
        DeleteStack(stack);
        return kQVIOStatusError;
    }
    return kQVIOStatusOk;
}

// A file without a stack header: a script-only stack, else a HyperCard stack while main stacks
// are open, else the script of a process started on it. Ok with no stack for the last.
uint32_t ReadWithoutHeader(QVIOHandle* handle, QVStringRef file_name, QVStack*& r_stack) {
    r_stack = nullptr;
    void* bytes = nullptr;
    uint32_t count = 0;
    // The header check has already consumed bytes, so the file is read again from its start. The
    // bytes stay allocated until the function returns.
    if (!ReadWhole(handle, bytes, count)) {
        SetResult("failed to load script only stack");
        return kQVIOStatusError;
    }
    QVScopeExit free_bytes([&] { QVMemoryDeallocate(bytes); });
    QVAutoStringRef text;
    if (!QVScriptOnlyTextFromBytes(bytes, count, text.Out())) return kQVIOStatusError;
    QVStack* stack = nullptr;
    // Failing to parse as a script-only stack is no error yet, as the text may still be one of the
    // other two kinds. Failing to attach is one, because by then the kind is known.
    if (QVScriptOnlyStackParseText(text, stack) == kQVIOStatusOk) {
        if (!QVScriptOnlyStackAttach(stack, file_name, nullptr)) {
            delete stack;
            return kQVIOStatusError;
        }
        r_stack = stack;
        return kQVIOStatusOk;
    }
    // ReadWhole left the stream at its end, and the importer needs it from the start.
    if (QVIOSeekSet(0, handle) != kQVIOStatusOk) return kQVIOStatusError;
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher == nullptr) {
        SetResult("file is not a stack");
        return kQVIOStatusError;
    }
    if (dispatcher->GetStacks() != nullptr) {
        if (ImportStack(handle, file_name, stack) != kQVIOStatusOk) {
            SetResult("file is not a stack");
            return kQVIOStatusError;
        }
        r_stack = stack;
        return kQVIOStatusOk;
    }
    return RunAsScript(dispatcher, text);
}

// The main stack of the name other than the one left out, or none.
QVStack* FindMainStackNamed(QVDispatcher* dispatcher, QVNameRef name, QVStack* left_out) {
    QVObject* head = dispatcher->GetStacks();
    if (head == nullptr || name == nullptr) return nullptr;
    QVObject* at = head;
    do {
        if (at != left_out && QVNameIsEqualToCaseless(at->GetName(), name))
            return static_cast<QVStack*>(at);
        at = static_cast<QVObject*>(at->next);
    } while (at != head);
    return nullptr;
}

// "reloadStack" with the stack's name and the other path, to the default stack's current card.
void SendReloadStack(QVNameRef name, QVStringRef path) {
    // Without a default stack, a current card or the message name, nothing is sent, and the caller
    // is not told.
    QVObject* object = gQVDefaultStack != nullptr ? gQVDefaultStack->Get() : nullptr;
    if (object == nullptr || object->GetType() != kQVObjectKindStack) return;
    QVCard* card = static_cast<QVStack*>(object)->GetCurrentCard();
    QVNameRef message = gQVNameReloadStack;
    if (card == nullptr || message == nullptr) return;
    card->SendMessageWithTwoValues(message, QVNameGetString(name),
                                   path != nullptr ? path : kQVEmptyString);
}

// The file being created has the stack file type as its file type.
// The script's file type is swapped out and back, not copied back: a copy could fail for
// memory and leave the stack file type in its place.
QVIOHandle* OpenWithStackFileType(QVStringRef path, uint16_t permissions, bool& r_applied) {
    r_applied = false;
    QVAutoStringRef stack_file_type;
    QVEngineText file_type;
    // Both steps that can fail for memory come before the first swap, so a null returned here
    // leaves gQVFileType as it was.
    if (!gQVStackFileType.Copy(stack_file_type.Out()) || !file_type.Set(stack_file_type))
        return nullptr;
    // The two swaps must stay a pair around the open, with no return between them. The second puts
    // the script's own file type back whether or not the open worked.
    gQVFileType.Swap(file_type);
    QVIOHandle* handle = QVIOCreateBufferedFile(path, permissions, r_applied);
    gQVFileType.Swap(file_type);
    return handle;
}

// Whether a stack is already open from this file.
bool SameFile(QVStringRef open, QVStringRef read) {
    // Null matches nothing but null here, not an empty string; the adopting code turns null into
    // the empty string before it asks.
    if (open == nullptr || read == nullptr) return open == read;
    return QVStringIsEqualTo(open, read, kQVStringCompareCaseless);
}

}  // namespace

QVIOStatus QVStackFileImport(QVIOHandle* handle, QVStringRef file_name, QVStack*& r_stack) {
    r_stack = nullptr;
    if (QVIOSeekSet(0, handle) != kQVIOStatusOk) return kQVIOStatusError;
    QVIOStatus status = ImportStack(handle, file_name, r_stack);
    // An importer that answers Ok without a stack is taken as a failure, so Ok always comes with a
    // stack.
    return status == kQVIOStatusOk && r_stack != nullptr ? kQVIOStatusOk : kQVIOStatusError;
}

void QVStackFileInstallImporter(QVStackImporter* importer) {
    // The pointer is kept as given and never deleted here, so the importer must outlive the
    // reading of files. Null takes it out again.
    sImporter = importer;
}

// ---- The stack record ------------------------------------------------------------------------

QVIOStatus QVStack::Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                         uint32_t version, QVStackWriteState& x_state) {
    // An ordinary save has no digest, which makes SaveStackRecord write the plain tag.
    return SaveStackRecord(stream, part_id, force_extended, version, nullptr, nullptr, x_state);
}

QVIOStatus QVStack::SaveStackRecord(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                    uint32_t version, QVStringRef digest_text, QVDataRef digest,
                                    QVStackWriteState& x_state) {
    bool protect = digest != nullptr && QVDataGetLength(digest) != 0;
    // QVDispatcherSaveStack may have built the font table of the main stack already. The mark is
    // used up at once, because each substack comes through here with the same state and needs a
    // table of its own.
    if (x_state.fonts_built_for == this)
        x_state.fonts_built_for = nullptr;
    else if (!x_state.fonts.Build(this))
        return kQVIOStatusError;
    // What is written is the stack's own cards and controls.
    StopEditingBackground();
    // The flags tell the reader which rows follow, so they are set from what the stack holds now.
    // LoadBody would read from the wrong place if a flag and its row disagreed.
    SetFlags(link_colors_ != nullptr, kFlagLinkColors);
    SetFlags(!QVStringIsEmpty(title_), kFlagTitle);
    flags_ &= ~kFlagSharedBehavior;
    // The legacy bit is lent to the record for versions below 2700 and taken back after the common
    // part, before a failure can return. Saving in an old format therefore doesn't change the open
    // stack.
    bool had_legacy = (flags_ & kFlagLegacy) != 0;
    if (version < kShortHeaderFrom) flags_ |= kFlagLegacy;
    QVIOStatus status =
        QVIOWriteUInt8(protect ? kQVRecordTagProtectedStack : kQVRecordTagStack, stream);
    if (status == kQVIOStatusOk && protect)
        status = QVProtectedStackWriteDigests(digest_text, digest, stream);
    // The rest of a protected record is scrambled with its digest.
    QVScriptKeyScope key(protect ? digest : QVScriptKeyGet());
    if (status == kQVIOStatusOk) {
        // A stack shown full screen stores its normal rectangle; the height stored takes the
        // menu bar's scroll in.
        QVRectangle shown = rect_;
        if (IsFullscreen()) rect_ = saved_fullscreen_rect_;
        // A stack 400 high with a scroll of 22 is stored as 422, and LoadCommonRecord subtracts
        // the scroll again. The rectangle on screen is put back below even if the write failed.
        rect_.height = uint16_t(rect_.height + scroll_);
        status = QVObject::Save(stream, part_id, force_extended, version, x_state);
        rect_ = shown;
    }
    if (!had_legacy) flags_ &= ~kFlagLegacy;
    if (status != kQVIOStatusOk) return status;
    if (!protect) {
        // These two empty strings hold the places that LoadStackRecord skips after the common
        // record. They must be written even though they carry nothing.
        QV_TRY_IO(QVIOWritePrefixedBytes(nullptr, 0, stream, 2, false));
        QV_TRY_IO(QVIOWritePrefixedBytes(nullptr, 0, stream, 2, false));
    }
    return SaveBody(stream, part_id, force_extended, version, x_state);
}

// Writes the rows that LoadBody reads, in the same order. Optional rows carry no mark of their
// own: the flags in the common record and the version decide whether they are there, so a change
// to a row or a condition here must be made in LoadBody as well.
QVIOStatus QVStack::SaveBody(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                             uint32_t version, QVStackWriteState& x_state) {
    QV_TRY_IO(QVIOWriteUInt32(icon_, stream));
    if (version >= kTitlesFrom) {
        if ((flags_ & kFlagTitle) != 0) {
            // The title has three forms: Unicode from 7000, UTF-8 from 5500 to 6999, and native
            // text below that. A title saved as version 6000 is therefore UTF-8, while the other
            // strings of the same body are still native.
            if (version >= kUnicodeFrom)
                QV_TRY_IO(QVIOWriteString(title_, stream, true, 2));
            else if (version >= kUTF8TitleFrom)
                QV_TRY_IO(QVIOWriteUTF8CString(title_, stream, 2));
            else
                QV_TRY_IO(QVIOWriteString(title_, stream, false, 2));
        }
        if ((flags_ & kQVStackFlagDecorationsSet) != 0) {
            QV_TRY_IO(QVIOWriteUInt16(decorations_, stream));
            // The shape follows just for 0x20 without 0x8000: decorations of 0x20 bring four more
            // bytes, and 0x8020 brings none. LoadBody makes the same test on the value it has
            // read.
            if ((decorations_ & kDecorationsShape) != 0 &&
                (decorations_ & kDecorationsNoShape) == 0)
                QV_TRY_IO(QVIOWriteUInt32(window_shape_, stream));
        }
    }
    if ((flags_ & kQVStackFlagResizable) != 0) {
        QV_TRY_IO(QVIOWriteUInt16(min_width_, stream));
        QV_TRY_IO(QVIOWriteUInt16(min_height_, stream));
        QV_TRY_IO(QVIOWriteUInt16(max_width_, stream));
        QV_TRY_IO(QVIOWriteUInt16(max_height_, stream));
    }
    QV_TRY_IO(WriteBodyString(externals_, stream, version));
    if (version >= kFontTableFrom) QV_TRY_IO(x_state.fonts.Write(stream, version));
    if ((flags_ & kQVStackFlagHasStackFiles) != 0) {
        QVAutoStringRef files;
        if (!GetStackFiles(files.Out())) return kQVIOStatusError;
        QV_TRY_IO(WriteBodyString(files, stream, version));
    }
    if ((flags_ & kFlagMenubar) != 0)
        QV_TRY_IO(QVIOWriteName(menubar_, stream, version >= kUnicodeFrom, 2));
    if ((flags_ & kFlagLinkColors) != 0) {
        // link_colors_ can be used without a null check, since SaveStackRecord set the flag from
        // that pointer a moment ago. Three pairs of colour and name are written, with an empty or
        // unset name taking its place in the row too.
        for (uint32_t i = 0; i < 3; ++i) {
            QV_TRY_IO(QVIOWriteColor(link_colors_->colors[i], stream));
            QV_TRY_IO(WriteBodyString(link_colors_->names[i], stream, version));
        }
        QV_TRY_IO(QVIOWriteUInt8(link_colors_->underline ? 1 : 0, stream));
    }
    QV_TRY_IO(SavePropertySets(stream, version));
    QV_TRY_IO(SaveEachInRing(cards_, [&](QVCard* card) {
        return card->Save(stream, part_id, force_extended, version, x_state);
    }));
    QV_TRY_IO(SaveEachInRing(controls_, [&](QVControl* control) -> QVIOStatus {
        uint8_t tag = QVRecordTagOfKind(control->GetType());
        // A control that has no record class stops the save and leaves its type in the result.
        // QVDispatcherSaveStack cleared the result beforehand and will not replace this message
        // with the one about a full disk.
        if (tag == 0 || QVObjectRecordFindClass(tag) == nullptr) {
            // Until its class writes records the stack cannot be saved whole.
            QVAutoStringRef message;
            if (QVStringFormat(message.Out(), "can't save a %s yet", control->GetTypeName()) &&
                gQVResultVariable != nullptr)
                gQVResultVariable->SetValue(message);
            return kQVIOStatusError;
        }
        return control->Save(stream, 0, false, version, x_state);
    }));
    auto save_clip = [&](QVObject* clip) { return clip->Save(stream, 0, false, version, x_state); };
    QV_TRY_IO(SaveEachInRing(audio_clips_, save_clip));
    QV_TRY_IO(SaveEachInRing(video_clips_, save_clip));
    // Substacks must come last. Saving one builds its own font table in x_state, which replaces
    // the table that this stack's cards and controls were written against, and LoadBody stops at
    // the first stack tag.
    return SaveEachInRing(substacks_, [&](QVStack* substack) {
        return substack->Save(stream, part_id, force_extended, version, x_state);
    });
}

QVIOStatus QVStack::SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                     uint32_t version) {
    return SaveExtendedDataNoClassBlock(stream, part_id, version);
}

QVIOStatus QVStack::LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                     uint32_t length) {
    return LoadExtendedDataNoClassBlock(stream, version, length);
}

QVIOStatus QVStack::LoadStackRecord(QVIOHandle* stream, uint32_t version, uint8_t tag,
                                    QVStackReadState& x_state) {
    if (tag != kQVRecordTagStack) return kQVIOStatusError;
    QV_TRY_IO(LoadCommonRecord(stream, version, x_state));
    // Steps over the two strings that SaveStackRecord leaves empty for an unprotected stack.
    QV_TRY_IO(QVIOSkipCString(stream, 2));
    QV_TRY_IO(QVIOSkipCString(stream, 2));
    return LoadBody(stream, version, x_state);
}

QVIOStatus QVStack::LoadCommonRecord(QVIOHandle* stream, uint32_t version,
                                     QVStackReadState& x_state) {
    QV_TRY_IO(QVObject::Load(stream, version, x_state));
    // The height read took the menu bar's scroll in.
    rect_.height = uint16_t(rect_.height - scroll_);
    return kQVIOStatusOk;
}

// Reads what SaveBody wrote, row by row, then takes cards, controls and clips until a tag that is
// none of these. On an error the stack is left half read, and the caller has to delete it.
QVIOStatus QVStack::LoadBody(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    bool from_mac = x_state.translate_from_mac;
    if (version < kShortHeaderFrom) flags_ |= kFlagLegacy;
    if (from_mac) state_ |= kStateMacText;
    QV_TRY_IO(QVIOReadInteger(icon_, stream));
    if (version < kTitlesFrom) {
        // Files this old have no rows for a title or decorations, so the two flags are dropped;
        // otherwise a later save would announce rows that the stack has no values for.
        flags_ &= ~(uint32_t(kFlagTitle) | kQVStackFlagDecorationsSet);
    } else {
        if ((flags_ & kFlagTitle) != 0) {
            QVAutoStringRef title;
            if (version >= kUnicodeFrom)
                QV_TRY_IO(QVIOReadString(title.Out(), stream, true, 2, false));
            else if (version >= kUTF8TitleFrom)
                QV_TRY_IO(QVIOReadUTF8CString(title.Out(), stream, 2));
            else
                QV_TRY_IO(QVIOReadString(title.Out(), stream, false, 2, from_mac));
            // The new title is read in full before the old one is released, so a failed read
            // leaves title_ valid.
            if (title_ != nullptr) QVValueRelease(title_);
            title_ = title.Take();
        }
        if ((flags_ & kQVStackFlagDecorationsSet) != 0) {
            QV_TRY_IO(QVIOReadInteger(decorations_, stream));
            // Tests the value just read, not the flags, to learn whether four bytes of shape
            // follow.
            if ((decorations_ & kDecorationsShape) != 0 &&
                (decorations_ & kDecorationsNoShape) == 0)
                QV_TRY_IO(QVIOReadInteger(window_shape_, stream));
        }
    }
    // This must stand before the rows below, because the cleared 0x20 is also the link colours
    // bit. Left set, it would make the reader look for colours that a file before 2300 doesn't
    // have.
    if (version < kNewFlagsFrom) flags_ &= ~kFlagsClearedBefore2300;
    if ((flags_ & kQVStackFlagResizable) != 0) {
        QV_TRY_IO(QVIOReadInteger(min_width_, stream));
        QV_TRY_IO(QVIOReadInteger(min_height_, stream));
        QV_TRY_IO(QVIOReadInteger(max_width_, stream));
        QV_TRY_IO(QVIOReadInteger(max_height_, stream));
        // The old default limit stands for none.
        if (max_width_ == 1280 && max_height_ == 1024) max_width_ = max_height_ = 65535;
    }
    QVAutoStringRef externals;
    QV_TRY_IO(ReadBodyString(externals.Out(), stream, version, x_state));
    SetExternals(externals);
    if (version >= kFontTableFrom) {
        QV_TRY_IO(x_state.fonts.Read(stream, version, from_mac));
        // The stack's own font arrives as an index into the font table, so it can't be turned into
        // text attributes until the table has been read.
        if ((flags_ & kFlagOwnTextFont) != 0) {
            flags_ &= ~kFlagOwnTextFont;
            if (!SetTextAttributesFromFontIndex(x_state.fonts, x_state.stack_font_index))
                return kQVIOStatusError;
        }
    }
    if ((flags_ & kQVStackFlagHasStackFiles) != 0) {
        QVAutoStringRef files;
        QV_TRY_IO(ReadBodyString(files.Out(), stream, version, x_state));
        if (!SetStackFiles(files)) return kQVIOStatusError;
    }
    if ((flags_ & kFlagMenubar) != 0) {
        QVAutoNameRef menubar;
        QV_TRY_IO(QVIOReadName(menubar.Out(), stream, version >= kUnicodeFrom, 2, from_mac));
        if (menubar_ != nullptr) QVValueRelease(menubar_);
        menubar_ = menubar.Take();
    }
    if ((flags_ & kFlagLinkColors) != 0) {
        auto colors = new (std::nothrow) QVStackLinkColors;
        if (colors == nullptr) return kQVIOStatusError;
        // The old colours go once the new object exists, so a lack of memory leaves them in place.
        // The new object belongs to the stack before its rows are read, and a read that fails half
        // way leaks nothing.
        FreeLinkColors();
        link_colors_ = colors;
        for (uint32_t i = 0; i < 3; ++i) {
            QV_TRY_IO(QVIOReadColor(colors->colors[i], stream));
            QVAutoStringRef name;
            QV_TRY_IO(ReadBodyString(name.Out(), stream, version, x_state));
            // An empty name is left unset and not stored, so a missing name and an empty one look
            // the same after loading.
            if (!QVStringIsEmpty(name)) colors->names[i] = name.Take();
        }
        uint8_t underline;
        QV_TRY_IO(QVIOReadInteger(underline, stream));
        colors->underline = underline != 0;
    }
    QV_TRY_IO(LoadPropertySets(stream, version, x_state));
    // The cards and controls read enter the id cache as each is read, while its memory is at
    // hand, into a table made once for about as many as the stack says it holds.
    struct Deferred {
        bool& entering;
        // While the body is read, joining objects don't enter the id cache by themselves;
        // EnterRead and EnterRings do it here. The destructor turns the flag on again for the many
        // early returns below.
        explicit Deferred(bool& flag) : entering(flag) { entering = false; }
        ~Deferred() { entering = true; }
    } deferred(enter_joining_);
    // Counted afresh for each body, so that after a stack or substack is read its caller knows
    // whether MarkSharedGroups has anything to do.
    x_state.groups_read = 0;
    // Rings empty before the body hold just what it reads, so what is read enters in order.
    bool in_order = cards_ == nullptr && controls_ == nullptr;
    if (in_order) ReserveIdCache(stream);
    for (;;) {
        uint8_t tag;
        QV_TRY_IO(QVIOReadInteger(tag, stream));
        if (tag == kQVRecordTagCard) {
            auto card = new (std::nothrow) QVCard;
            if (card == nullptr) return kQVIOStatusError;
            card->SetOwner(this);
            QVIOStatus status = card->Load(stream, version, x_state);
            if (status != kQVIOStatusOk) {
                // Until AppendCard the card belongs to this function alone, so it is deleted here.
                // Once in the ring it goes with the stack.
                delete card;
                return status;
            }
            AppendCard(card);
            if (in_order) EnterRead(card, true);
        } else if (tag == kQVRecordTagAudioClip || tag == kQVRecordTagVideoClip) {
            QVObject* clip = gQVStackCreateClip != nullptr ? gQVStackCreateClip(tag) : nullptr;
            if (clip == nullptr) return kQVIOStatusError;
            clip->SetOwner(this);
            QVIOStatus status = clip->Load(stream, version, x_state);
            if (status != kQVIOStatusOk) {
                delete clip;
                return status;
            }
            AppendClip(clip);
        } else if (QVObjectRecordFindClass(tag) != nullptr) {
            QVControl* control = nullptr;
            QV_TRY_IO(QVObjectRecordLoadControl(tag, stream, version, x_state, control));
            control->SetOwner(this);
            if (control->GetType() == kQVObjectKindGroup) x_state.groups_read += 1;
            AppendControl(control);
            // Cards and controls take the same call, with true for a card and false for a control.
            // A stack that held objects before the read skips it, and its rings are entered whole
            // at the end.
            if (in_order) EnterRead(control, false);
        } else if (IsChildTag(tag)) {
            // A control whose class this program does not register cannot be read.
            return kQVIOStatusError;
        } else {
            // Turned on by hand, since the destructor would do so after EnterRings had run.
            enter_joining_ = true;
            if (!in_order) EnterRings();
            // The tag belongs to whatever follows the body, a substack or the end byte, so it goes
            // back for LoadSubstacks to read.
            return QVIOPutBack(tag, stream);
        }
    }
}

QVIOStatus QVStack::LoadSubstacks(QVIOHandle* stream, uint32_t version, QVStackReadState& x_state) {
    for (;;) {
        uint8_t tag;
        QV_TRY_IO(QVIOReadInteger(tag, stream));
        // Anything but a stack tag ends the list and is put back. For the last stack of a file
        // that is the 0 byte QVStackFileReadStack checks.
        if (tag != kQVRecordTagStack && tag != kQVRecordTagProtectedStack)
            return QVIOPutBack(tag, stream);
        QVStack* substack = nullptr;
        if (!QVStackCreate(substack)) return kQVIOStatusError;
        substack->SetOwner(this);
        QVIOStatus status = substack->LoadStackRecord(stream, version, tag, x_state);
        if (status != kQVIOStatusOk) {
            delete substack;
            return status;
        }
        AppendSubstack(substack);
        // Runs after the whole record is in, since it needs both the cards and the controls.
        // groups_read holds the count of this substack by now, not that of the main stack.
        if (x_state.groups_read != 0) substack->MarkSharedGroups();
    }
}

// Sets the shared flag on each group that is not placed exactly once. The groups without the flag
// go into a table sorted by id, and each card's pointers are looked up in it, which saves walking
// the cards again for each group. Groups that already have the flag are left out.
void QVStack::MarkSharedGroups() {
    if (cards_ == nullptr || controls_ == nullptr) return;
    auto unshared_group = [](QVControl* control) {
        return control->GetType() == kQVObjectKindGroup &&
               (control->GetFlags() & kQVObjectFlagSharedBehavior) == 0;
    };
    struct Counted {
        uint32_t id;
        uint32_t count;
        QVControl* group;
    };
    // A first pass counts the groups, so the table is allocated at its exact size and the second
    // pass, with the same test, can't run past its end.
    uint32_t groups = 0;
    EachInRing(controls_, [&](QVControl* control) {
        if (unshared_group(control)) ++groups;
        return kQVIOStatusOk;
    });
    if (groups == 0) return;
    void* block = nullptr;
    if (QVMemoryAllocate(size_t(groups) * sizeof(Counted), block)) {
        auto counted = static_cast<Counted*>(block);
        uint32_t filled = 0;
        EachInRing(controls_, [&](QVControl* control) {
            if (unshared_group(control)) counted[filled++] = {control->GetId(), 0, control};
            return kQVIOStatusOk;
        });
        std::sort(counted, counted + filled,
                  [](const Counted& a, const Counted& b) { return a.id < b.id; });
        EachInRing(cards_, [&](QVCard* card) {
            return EachInRing(card->GetObjectPointers(), [&](QVObjectPointer* pointer) {
                auto found = std::lower_bound(
                    counted, counted + filled, pointer->GetId(),
                    [](const Counted& entry, uint32_t id) { return entry.id < id; });
                // lower_bound gives the first entry not below the id, which may be a different
                // group or the end. Pointers to ordinary controls end up there and are not
                // counted.
                if (found != counted + filled && found->id == pointer->GetId()) ++found->count;
                return kQVIOStatusOk;
            });
        });
        for (uint32_t i = 0; i < filled; ++i)
            if (counted[i].count != 1)
                counted[i].group->SetFlags(true, kQVObjectFlagSharedBehavior);
        QVMemoryDeallocate(block);
        return;
    }
    // Without memory for the table, each group counts its cards, stopping at the second.
    EachInRing(controls_, [&](QVControl* control) {
        if (!unshared_group(control)) return kQVIOStatusOk;
        uint32_t count = 0;
        QVCard* card = cards_;
        do {
            if (card->HasControlId(control->GetId())) ++count;
            card = static_cast<QVCard*>(card->next);
        } while (count < 2 && card != cards_);
        if (count != 1) control->SetFlags(true, kQVObjectFlagSharedBehavior);
        return kQVIOStatusOk;
    });
}

// Works through the stack, its cards, its controls and then its substacks, and stops at the first
// object that does not resolve, so false also means that later ones were not tried. With
// retry_blocked, a blocked parent script is unblocked before its object tries again.
bool QVStack::ResolveAllBehaviors(bool retry_blocked) {
    auto resolve = [retry_blocked](QVObject* object) {
        QVParentScript* entry = object->GetBehaviorParentScript();
        if (retry_blocked && entry != nullptr && entry->IsBlocked()) entry->Unblock();
        return object->ResolveBehavior();
    };
    if (!resolve(this)) return false;
    auto each = [&](QVObject* object) -> QVIOStatus {
        return resolve(object) ? kQVIOStatusOk : kQVIOStatusError;
    };
    if (EachInRing(cards_, each) != kQVIOStatusOk || EachInRing(controls_, each) != kQVIOStatusOk)
        return false;
    return EachInRing(substacks_, [&](QVStack* substack) -> QVIOStatus {
               return substack->ResolveAllBehaviors(retry_blocked) ? kQVIOStatusOk
                                                                   : kQVIOStatusError;
           }) == kQVIOStatusOk;
}

// Releases the names that were set, then the object, and clears the pointer. Without colours it
// does nothing, which lets LoadBody call it before each new set.
void QVStack::FreeLinkColors() {
    if (link_colors_ == nullptr) return;
    for (QVStringRef name : link_colors_->names)
        if (name != nullptr) QVValueRelease(name);
    delete link_colors_;
    link_colors_ = nullptr;
}

extern "C" {

// Makes the clip for a record's tag. While it is null, LoadBody gives an error for a stack that
// contains a clip.
QVObject* (*gQVStackCreateClip)(uint8_t tag) = nullptr;

// ---- Headers ---------------------------------------------------------------------------------

bool QVStackFileParseHeader(const uint8_t bytes[8], uint32_t& r_version) {
    if (std::memcmp(bytes, "ZORQ", 4) != 0) return false;
    uint32_t version = 0;
    for (uint32_t i = 4; i < 8; ++i) {
        int32_t digit = VersionDigit(bytes[i]);
        if (digit < 0) return false;
        // Each character is one decimal place, even when its digit is above 9: "5500" gives 5500,
        // and "8A00" gives 8000 plus 10 times 100, which is 9000.
        version = version * 10 + uint32_t(digit);
    }
    r_version = version;
    return true;
}

QVIOStatus QVStackFileCheckHeader(QVIOHandle* handle, uint32_t& r_version) {
    // The extra zero byte ends the text, so that strstr stops inside the buffer whatever the file
    // holds.
    char header[kQVStackFileLegacyHeaderSize + 1] = {};
    QV_TRY_IO(QVIOReadExact(header, 8, handle));
    if (QVStackFileParseHeader(reinterpret_cast<const uint8_t*>(header), r_version))
        return kQVIOStatusOk;
    // The first 8 bytes are kept and the rest of the longer legacy header is added to them. A file
    // shorter than that header gives an error here, which QVStackFileReadStack takes as having no
    // header.
    QV_TRY_IO(QVIOReadExact(header + 8, kQVStackFileLegacyHeaderSize - 8, handle));
    const char* found = std::strstr(header, "# Quovane ");
    if (found == nullptr || found == header || found[-1] != '\n') return kQVIOStatusError;
    // A carriage return before the line feed shows that a transfer rewrote the line ends, which
    // would have altered the binary data after the header too.
    if (found - header >= 2 && found[-2] == '\r') {
        SetResult("stack was corrupted by a non-binary file transfer");
        return kQVIOStatusError;
    }
    // The search text is 10 characters long, so found[10] is the major digit, found[11] the dot
    // and found[12] the minor digit: "2.4" gives 2000 plus 400, or 2400. The zero checks keep the
    // reads from going beyond the end of the text.
    char major = found[10];
    char minor = found[10] != '\0' && found[11] != '\0' ? found[12] : '\0';
    if (major < '0' || major > '9' || minor < '0' || minor > '9') return kQVIOStatusError;
    r_version = uint32_t(major - '0') * 1000 + uint32_t(minor - '0') * 100;
    return kQVIOStatusOk;
}

// Rounds the version down to the nearest header there is, so 8050 is written as "ZORQ8000", and
// anything below 2700 gets the shell script. The bytes are static: the caller must not free them.
void QVStackFileHeaderForVersion(uint32_t version, const uint8_t*& r_bytes, uint32_t& r_length) {
    static uint8_t legacy[kQVStackFileLegacyHeaderSize];
    static bool made = false;
    const char* header = version >= 8100   ? "ZORQ8100"
                         : version >= 8000 ? "ZORQ8000"
                         : version >= 7000 ? "ZORQ7000"
                         : version >= 5500 ? "ZORQ5500"
                         : version >= 2700 ? "ZORQ2700"
                                           : nullptr;
    if (header != nullptr) {
        r_bytes = reinterpret_cast<const uint8_t*>(header);
        r_length = 8;
        return;
    }
    if (!made) {
        // The text is copied without its final zero into a zeroed array, so the rest of the
        // header's fixed size is filled with zeros.
        std::memcpy(legacy, kLegacyHeader, sizeof kLegacyHeader - 1);
        made = true;
    }
    r_bytes = legacy;
    r_length = kQVStackFileLegacyHeaderSize;
}

// ---- Reading ---------------------------------------------------------------------------------

QVIOStatus QVStackFileReadStack(QVIOHandle* handle, QVStringRef file_name, QVObject* parent,
                                QVStack*& r_stack, const char*& r_message) {
    // There are three outcomes: Ok with a stack, Ok without one for a file that has no stack
    // header, and an error with a message. A caller must check r_stack even on Ok.
    r_stack = nullptr;
    r_message = nullptr;
    // A file starts unkeyed, whatever protected stack is being read around it.
    QVScriptKeyScope key(nullptr);
    uint32_t version;
    if (QVStackFileCheckHeader(handle, version) != kQVIOStatusOk) return kQVIOStatusOk;
    if (version > kQVStackFileNewestVersion) {
        r_message = "stack was produced by a newer version";
        return kQVIOStatusError;
    }
    uint8_t charset, second;
    // These are the 0, the 2 and the empty string that QVDispatcherSaveStack writes after the
    // header. A first byte other than 0 means that the text needs translating from the Mac
    // character set.
    if (QVIOReadInteger(charset, handle) != kQVIOStatusOk ||
        QVIOReadInteger(second, handle) != kQVIOStatusOk ||
        QVIOSkipCString(handle, 2) != kQVIOStatusOk) {
        r_message = kCorrupted;
        return kQVIOStatusError;
    }
    QVStackReadState state;
    state.translate_from_mac = charset != 0;
    QVStack* stack = nullptr;
    if (!QVStackCreate(stack)) {
        r_message = "couldn't create stack";
        return kQVIOStatusError;
    }
    QVDispatcher* dispatcher = QVDispatcherGet();
    QVObject* owner = parent;
    // The owner is the given parent, else the first open main stack, else the dispatcher. It is
    // set before the record is read, so the stack has its place in the owner chain while loading.
    if (owner == nullptr && dispatcher != nullptr) owner = dispatcher->GetStacks();
    if (owner == nullptr) owner = dispatcher;
    stack->SetOwner(owner);
    uint8_t tag = 0;
    QVIOStatus status = stack->SetFileName(file_name != nullptr ? file_name : kQVEmptyString)
                            ? QVIOReadInteger(tag, handle)
                            : kQVIOStatusError;
    if (status == kQVIOStatusOk && tag != kQVRecordTagStack && tag != kQVRecordTagProtectedStack)
        status = kQVIOStatusError;
    if (status == kQVIOStatusOk) status = stack->LoadStackRecord(handle, version, tag, state);
    if (status == kQVIOStatusOk) {
        if (state.groups_read != 0) stack->MarkSharedGroups();
        status = stack->LoadSubstacks(handle, version, state);
    }
    // Starts as 1 so that it can't pass for the closing 0 unless that byte was really read. A file
    // cut off after its last substack is refused in this way.
    uint8_t end = 1;
    if (status == kQVIOStatusOk) status = QVIOReadInteger(end, handle);
    if (status != kQVIOStatusOk || end != 0) {
        DeleteStack(stack);
        r_message = kCorrupted;
        return kQVIOStatusError;
    }
    // The behaviours are resolved once the stack is adopted, or once every stack is in.
    if (state.behaviors_need_resolving) stack->SetFlags2Bit(kQVStackFlags2ResolveAfterLoad, true);
    r_stack = stack;
    return kQVIOStatusOk;
}

// Brings a loaded stack among the open main stacks and returns the stack to use, which may be a
// different one. The stack passed in is destroyed when its name is taken, so the caller must go on
// with the result alone.
QVStack* QVDispatcherAdoptLoadedStack(QVStringRef file_name, QVStack* stack) {
    QVDispatcher* dispatcher = QVDispatcherGet();
    if (dispatcher == nullptr) return stack;
    QVStack* same = FindMainStackNamed(dispatcher, stack->GetName(), stack);
    if (same != nullptr) {
        // The name is retained because DeleteStack destroys the stack that holds it, and both the
        // message and the second search still need it.
        QVAutoNameRef name(QVValueRetain(stack->GetName()));
        QVStringRef open_file = static_cast<QVStack*>(same)->GetFileName();
        bool moved = !SameFile(open_file != nullptr ? open_file : kQVEmptyString,
                               file_name != nullptr ? file_name : kQVEmptyString);
        DeleteStack(stack);
        // The same name from the same file means that the stack is already open, so the open one
        // is returned and no message is sent.
        if (!moved) return static_cast<QVStack*>(same);
        // The handler may close the open stack or open the other file in its place.
        SendReloadStack(name, file_name);
        // Looks again without leaving any stack out, since the handler may have changed what is
        // open. If none has the name now, the result is null and the read counts as failed.
        return FindMainStackNamed(dispatcher, name, nullptr);
    }
    dispatcher->AppendStack(stack);
    // Comes after AppendStack, so the stack is already among the main stacks when it is prepared
    // and when its behaviours are looked up.
    stack->PrepareAsMainStack(false);
    // What stays unresolved is tried again as later stacks load.
    if ((stack->GetFlags2() & kQVStackFlags2ResolveAfterLoad) != 0)
        (void)stack->ResolveAllBehaviors();
    return stack;
}

uint32_t QVDispatcherReadStackFromHandle(QVIOHandle* handle, QVStringRef file_name, QVStringRef,
                                         QVStack*& r_stack) {
    r_stack = nullptr;
    // Cleared first, so that a message found afterwards comes from this read.
    ClearResult();
    QVStack* stack = nullptr;
    const char* message = nullptr;
    if (QVStackFileReadStack(handle, file_name, nullptr, stack, message) != kQVIOStatusOk) {
        SetResult(message);
        return kQVIOStatusError;
    }
    if (stack == nullptr) {
        uint32_t status = ReadWithoutHeader(handle, file_name, stack);
        // Ok without a stack is the case of a text run as the process's script. RunAsScript has
        // already put that stack among the open ones, so there is nothing to adopt.
        if (status != kQVIOStatusOk || stack == nullptr) return status;
    }
    r_stack = QVDispatcherAdoptLoadedStack(file_name, stack);
    return r_stack != nullptr ? kQVIOStatusOk : kQVIOStatusError;
}

// ---- Writing ---------------------------------------------------------------------------------

uint32_t QVStack::RequestSave(QVStringRef file, int32_t version) {
    // The request runs script, which may delete this stack. The handle is checked before the stack
    // is used again, and a stack that is gone counts as Ok with nothing to save.
    QVHeldObjectHandle held(GetHandle());
    if (QVCard* card = GetCurrentCard()) {
        uint32_t status = card->SendMessage(gQVNameSaveStackRequest, nullptr);
        // Only a request that was passed or that no handler took goes on to the save.
        if (status != kQVExecStatusPass && status != kQVExecStatusPassAll &&
            status != kQVExecStatusNotHandled && status != kQVExecStatusNotFound)
            return kQVIOStatusOk;
    }
    if (!held.IsLive()) return kQVIOStatusOk;
    return QVDispatcherSaveStack(this, file, version);
}

uint32_t QVDispatcherSaveStack(QVStack* stack, QVStringRef path, int32_t requested) {
    // A file holds a whole family, so asking to save a substack saves its main stack and the other
    // substacks with it.
    stack = stack->GetMainStack();
    if (stack->IsScriptOnly()) return QVDispatcherWriteScriptOnlyStack(stack, path);
    // A negative number asks for the newest format.
    uint32_t version = requested < 0 ? kQVStackFileNewestVersion : uint32_t(requested);
    QVStackWriteState state;
    if (version > kUnicodeFrom) {
        // The font table comes from the same walk; nothing before the stack's record changes
        // what it holds.
        uint32_t minimum = 0;
        if (state.fonts.BuildWithFileVersion(stack, minimum))
            state.fonts_built_for = stack;
        else
            minimum = stack->ComputeMinimumFileVersion();
        // A stack that needs nothing beyond 7000 is written as 7000 so that older programs can
        // read it. With a minimum of 8000 the version asked for stands, and it is not lowered to
        // 8000.
        if (minimum <= kUnicodeFrom) version = kUnicodeFrom;
    }
    if (QVModeRefuseSaveIntoStandalone(stack) != kQVIOStatusOk) return kQVIOStatusError;
    QVStringRef target = path != nullptr && !QVStringIsEmpty(path) ? path : stack->GetFileName();
    if (target == nullptr || QVStringIsEmpty(target)) {
        SetResult("stack does not have a filename");
        return kQVIOStatusError;
    }
    // target may be the stack's own file name string. Holding a reference keeps it alive through
    // the save and the SetFileName call at the end.
    QVAutoStringRef target_ref(QVValueRetain(target));
    QVFileProbe probe;
    QVFileProbeForWriting(target, probe);
    if (probe.is_folder || probe.is_read_only) {
        SetResult("can't open stack file, no permission");
        return kQVIOStatusError;
    }
    QVAutoStringRef backup;
    if (!QVStringFormat(backup.Out(), "%@~", target)) return kQVIOStatusError;
    (void)QVFileDelete(backup);  // best effort: nothing to delete is fine
    bool had_file = probe.is_file;
    // The old file is moved aside and not overwritten, so each failure from here on can put it
    // back. For "a.qv" the backup is "a.qv~", and an earlier backup has to go first to free that
    // name.
    if (had_file && !QVFileRenameToBackup(target, backup)) {
        SetResult("can't open stack backup file");
        return kQVIOStatusError;
    }
    // Null tells QVDispatcherRestoreFromBackup that there was no file before, so there is none to
    // put back.
    QVStringRef kept = had_file ? backup.Get() : nullptr;
    // Read and write for everyone less the creation mask; the legacy form is a shell script.
    uint16_t mode = version < kShortHeaderFrom ? 0777 : 0666;
    bool mode_applied = false;
    QVIOHandle* handle = OpenWithStackFileType(target, mode, mode_applied);
    if (handle == nullptr) {
        SetResult("can't open stack file");
        QVDispatcherRestoreFromBackup(nullptr, target, kept);
        return kQVIOStatusError;
    }
    const uint8_t* header;
    uint32_t header_length;
    QVStackFileHeaderForVersion(version, header, header_length);
    if (QVIOWrite(header, 1, header_length, handle) != kQVIOStatusOk ||
        QVIOWriteUInt8(0, handle) != kQVIOStatusOk || QVIOWriteUInt8(2, handle) != kQVIOStatusOk ||
        QVIOWritePrefixedBytes(nullptr, 0, handle, 2, false) != kQVIOStatusOk) {
        SetResult("Error writing stack (disk full?)");
        QVDispatcherRestoreFromBackup(handle, target, kept);
        return kQVIOStatusError;
    }
    // Emptied so that, if the save fails, a message in the result is known to come from the save
    // itself. The general one is then used just when there is none.
    ClearResult();
    QVScriptKeyScope key(nullptr);
    QVIOStatus status = stack->Save(handle, 0, false, version, state);
    // This 0 closes the file; QVStackFileReadStack calls a file without it corrupted.
    if (status == kQVIOStatusOk) status = QVIOWriteUInt8(0, handle);
    // Buffered bytes may fail to reach the disk as late as this, so the flush is checked while the
    // backup still exists.
    if (status == kQVIOStatusOk && QVIOFlush(handle) != kQVIOStatusOk) status = kQVIOStatusError;
    if (status != kQVIOStatusOk) {
        if (ResultIsEmpty()) SetResult("Error writing stack (disk full?)");
        QVDispatcherRestoreFromBackup(handle, target, kept);
        return kQVIOStatusError;
    }
    handle->Close();
    // Where the open did not give the bits (the path was there, or the system cannot) they are
    // set now; best effort: the file is saved either way.
    if (!mode_applied) (void)QVFileSetPermissions(target, uint16_t(mode & ~QVSystemGetUmask()));
    // The stack takes the new name after the file is complete, so a failed save leaves it tied to
    // its former file. If the name can't be set, the backup stays on disk.
    if (!stack->SetFileName(target)) return kQVIOStatusError;
    if (kept != nullptr) (void)QVFileDelete(backup);  // best effort: nothing to delete is fine
    return kQVIOStatusOk;
}

}  // extern "C"
