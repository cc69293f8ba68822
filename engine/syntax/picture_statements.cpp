/*
 * Parses and runs the import and export statements for pictures, snapshots, clips, stacks and
 * widgets. Parse stores unevaluated operands in the statement, and a clause left out stays null,
 * which is what Exec tests. Exec evaluates them into a QVPictureRequest, or into an array for
 * widgets, and the script or media host does the real work. Both statements share the snapshot
 * grammar and its evaluation, each passing its own error code. Exported data or arrays come back
 * from the host and are put into the destination container.
 */
#include "engine/syntax/picture_statements.h"

#include <new>

#include "engine/script/chunk.h"
#include "engine/script/edit_calls.h"
#include "engine/script/error_list.h"
#include "engine/script/exec_context.h"
#include "engine/script/exec_value.h"
#include "engine/script/keywords.h"
#include "engine/script/media_host.h"
#include "engine/script/object_kinds.h"
#include "engine/script/script_host.h"
#include "engine/script/tokenizer.h"
#include "engine/syntax/parse_words.h"
#include "engine/syntax/statements.h"
#include "foundation/array.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"

namespace {

// These values are the ids of the export keyword table, which SkipFormat copies unchanged. The
// order matters as well: export tests the ranges from kFormatRaw to kFormatBGRA and from
// kFormatARGB to kFormatBGRA, so a new id placed between them would join those groups.
enum : uint32_t {
    kFormatAudioClip = 1,
    kFormatDisplay = 2,
    kFormatEPS = 3,
    kFormatGIF = 4,
    kFormatMask = 6,
    kFormatPNG = 7,
    kFormatSnapshot = 8,
    kFormatStack = 9,
    kFormatVideoClip = 10,
    kFormatRaw = 17,
    kFormatARGB = 18,
    kFormatBGRA = 21,
    kFormatIndexes = 26,
    kFormatWidget = 28,
};

// Codes thrown while running, apart from the kQVParseError codes that Parse reports. 191 appears
// under two names, so a script sees the same code for a widget object that cannot be found and for
// a bad export clause.
enum : uint32_t {
    kErrorImportTarget = 131,
    kErrorExportWidgetFails = 191,
    kErrorExportWidgetAbsent = 192,
    kErrorImportWidgetArray = 872,
    kErrorExportName = 188,
    kErrorExportClause = 191,
    kErrorImportClause = 261,
    kErrorImportSize = 812,
    kErrorPaletteColors = 705,
    kErrorPaletteCount = 706,
    kErrorExportStore = 190,
};

// The lookup writes a 16-bit id, hence the local. r_format changes only on a match, so a format
// set earlier survives a miss.
bool SkipFormat(QVTokenizer& tokenizer, uint32_t& r_format) {
    uint16_t id = 0;
    if (!QVSyntaxSkipTableWord(tokenizer, kQVKeywordTableExport, id)) return false;
    r_format = id;
    return true;
}

// The word after the next one is a format word: "with" "mask" rather than "with" "palette".
bool MaskClauseFollows(QVTokenizer& tokenizer) {
    // Reading happens on a copy, so the "with" is still there for the palette clause when no
    // format word comes after it.
    QVTokenizer probe;
    probe.Assign(tokenizer);
    uint32_t format = 0;
    return QVSyntaxSkipWord(probe, "with") && SkipFormat(probe, format);
}

// Differs from QVSyntaxParseChunk in building the chunk with true; the result is the container
// that PutValue later writes to.
bool ParseDestination(QVTokenizer& tokenizer, QVChunk*& r_chunk) {
    auto chunk = new (std::nothrow) QVChunk(true);
    if (chunk == nullptr || chunk->Parse(tokenizer, false) != 1) {
        delete chunk;
        return false;
    }
    r_chunk = chunk;
    return true;
}

// ["from" ("rect" <rect> ["of" "window" <id> ["of"] ["display" <name>]] | <object>
// [("with" | "without") "effects"])] ["at" "size" <size>]
bool ParseSnapshot(QVTokenizer& tokenizer, QVSnapshotClauses& r_clauses) {
    // The whole clause may be missing. Nothing is then taken, the operands stay null and the parse
    // succeeds, which leaves the screen as the source.
    if (QVSyntaxSkipWord(tokenizer, "from")) {
        if (QVSyntaxSkipWord(tokenizer, "rect", "rectangle")) {
            if (!QVSyntaxParseListOperand(tokenizer, r_clauses.rectangle)) return false;
            // "of" and "window" must both be there before either is taken; otherwise the tokenizer
            // stays just after the rectangle. The display clause is looked for only after a window
            // id.
            QVTokenizer probe;
            probe.Assign(tokenizer);
            if (QVSyntaxSkipWord(probe, "of") && QVSyntaxSkipWord(probe, "window")) {
                tokenizer.Assign(probe);
                if (!QVSyntaxParseOperand(tokenizer, true, r_clauses.window)) return false;
                (void)QVSyntaxSkipWord(tokenizer, "of");
                if (QVSyntaxSkipWord(tokenizer, "display") &&
                    !QVSyntaxParseOperand(tokenizer, true, r_clauses.display))
                    return false;
            }
        } else {
            if (!QVSyntaxParseChunk(tokenizer, r_clauses.object)) return false;
            // "with" belongs to the snapshot only when "effects" comes next. In an export, "with
            // metadata" may follow the object, and that "with" has to remain for QVExport::Parse.
            QVTokenizer probe;
            probe.Assign(tokenizer);
            bool with = QVSyntaxSkipWord(probe, "with");
            if ((with || QVSyntaxSkipWord(probe, "without")) &&
                QVSyntaxSkipWord(probe, "effects")) {
                tokenizer.Assign(probe);
                r_clauses.effects = with;
            }
        }
    }
    // Unlike the clauses tried on a probe, "at" commits: without "size" and its operand the parse
    // fails.
    if (QVSyntaxSkipWord(tokenizer, "at")) {
        if (!QVSyntaxSkipWord(tokenizer, "size") ||
            !QVSyntaxParseListOperand(tokenizer, r_clauses.size))
            return false;
    }
    return true;
}

// The snapshot's operands into the request; the code raised for any that fails.
bool EvalSnapshot(QVExecContext& context, const QVSnapshotClauses& clauses, uint32_t code,
                  QVPictureRequest& x_request, QVAutoStringRef& r_window,
                  QVAutoStringRef& r_display) {
    // The screen is the starting choice and later clauses replace it. A rectangle alone keeps the
    // screen, a window id makes the window the source, and an object chunk makes that object the
    // source.
    x_request.source = kQVPictureSourceScreen;
    if (clauses.rectangle != nullptr) {
        if (!context.EvalExprAsRectangle(clauses.rectangle, code, x_request.rectangle))
            return false;
        x_request.has_rectangle = true;
    }
    if (clauses.window != nullptr) {
        x_request.source = kQVPictureSourceWindow;
        if (!context.EvalExprAsStringRef(clauses.window, code, r_window.Out())) return false;
        // The string is held by the caller's auto ref, not by a local here, so it lasts until the
        // caller has made its host call. The display name is held the same way.
        x_request.window = r_window;
        if (clauses.display != nullptr) {
            if (!context.EvalExprAsStringRef(clauses.display, code, r_display.Out())) return false;
            x_request.display = r_display;
        }
    }
    if (clauses.object != nullptr) {
        QVObjectRef ref;
        if (!clauses.object->GetObjectRef(context, ref, true) || ref.object == nullptr) {
            context.Throw(code);
            return false;
        }
        x_request.source = kQVPictureSourceObject;
        x_request.object = ref.object;
        x_request.effects = clauses.effects;
    }
    return true;
}

// Lists the formats that are not pictures, so an id added to the table counts as a picture until
// it is named here.
bool IsPictureFormat(uint32_t format) {
    return format != kFormatAudioClip && format != kFormatDisplay && format != kFormatEPS &&
           format != kFormatSnapshot && format != kFormatStack && format != kFormatVideoClip;
}

}  // namespace

QVSnapshotClauses::~QVSnapshotClauses() {
    // The clauses own their operands, including those set before a parse failed halfway; null ones
    // need no test.
    delete rectangle;
    delete window;
    delete display;
    delete size;
    delete object;
}

// ---- import ---------------------------------------------------------------------------------

QVImport::~QVImport() {
    // The statement owns these operands; the snapshot's are deleted by the destructor of
    // snapshot_.
    delete file_;
    delete mask_;
    delete target_;
}

uint32_t QVImport::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // Tested before any format word, so an import with nothing after it gets its own error instead
    // of the one for an unknown format.
    if (!QVSyntaxTokenFollows(tokenizer)) return QVSyntaxFail(tokenizer, kQVParseErrorImportEmpty);
    // "widget" is tried as a plain word before the format table is consulted, and the flag picks
    // the array grammar below.
    bool widget = QVSyntaxSkipWord(tokenizer, "widget");
    if (widget)
        format_ = kFormatWidget;
    else if (!SkipFormat(tokenizer, format_))
        return QVSyntaxFail(tokenizer, kQVParseErrorImportFormat);
    // Must come before the "from" test, because ParseSnapshot reads its own "from" and allows it
    // to be absent.
    if (format_ == kFormatSnapshot) {
        if (!ParseSnapshot(tokenizer, snapshot_))
            return QVSyntaxFail(tokenizer, kQVParseErrorPictureClause);
        return 1;
    }
    if (!QVSyntaxSkipWord(tokenizer, "from"))
        return QVSyntaxFail(tokenizer, kQVParseErrorImportFrom);
    if (widget) {
        // For a widget, file_ holds the array expression and not a file name; ExecWidget evaluates
        // it as an array.
        if (!QVSyntaxSkipWord(tokenizer, "array") || !QVSyntaxParseOperand(tokenizer, false, file_))
            return QVSyntaxFail(tokenizer, kQVParseErrorImportArray);
        if (QVSyntaxSkipWord(tokenizer, "in", "into") && !QVSyntaxParseChunk(tokenizer, target_))
            return QVSyntaxFail(tokenizer, kQVParseErrorImportTarget);
        return 1;
    }
    if (!QVSyntaxSkipWord(tokenizer, "file"))
        return QVSyntaxFail(tokenizer, kQVParseErrorImportFileWord);
    if (!QVSyntaxParseOperand(tokenizer, false, file_))
        return QVSyntaxFail(tokenizer, kQVParseErrorPictureClause);
    if (QVSyntaxSkipWord(tokenizer, "with")) {
        // A format word must follow "with", but its id is dropped. Only the mask's file expression
        // is kept for Exec.
        uint32_t mask = 0;
        if (!SkipFormat(tokenizer, mask))
            return QVSyntaxFail(tokenizer, kQVParseErrorImportMaskFormat);
        if (!QVSyntaxParseOperand(tokenizer, false, mask_))
            return QVSyntaxFail(tokenizer, kQVParseErrorMaskFile);
    }
    if (QVSyntaxSkipWord(tokenizer, "in", "into") && !QVSyntaxParseChunk(tokenizer, target_))
        return QVSyntaxFail(tokenizer, kQVParseErrorImportTarget);
    // STAND-IN(loose-ends): the display form is imported by a routine of its own, not built
    // yet; that form fails cleanly when run.
    unbuilt_ = format_ == kFormatDisplay;
    return 1;
}

void QVImport::Exec(QVExecContext& context) {
    if (unbuilt_) {
        QVStatement::Exec(context);
        return;
    }
    context.SetStatus(kQVExecStatusNormal);
    if (format_ == kFormatWidget) {
        ExecWidget(context);
        return;
    }
    QVPictureRequest request;
    // Declared ahead of the branches so that the strings the request refers to live until the host
    // call returns.
    QVAutoStringRef file, mask, window, display;
    if (format_ == kFormatSnapshot) {
        if (!EvalSnapshot(context, snapshot_, kErrorImportClause, request, window, display)) return;
        if (snapshot_.size != nullptr) {
            if (!context.EvalExprAsPoint(snapshot_.size, kErrorImportSize, request.size)) return;
            // Set only after the point has been evaluated, so the host can tell a given size from
            // one left out.
            request.has_size = true;
        }
        QVHost().ImportPicture(context, request);
        return;
    }
    request.source = kQVPictureSourceFile;
    if (!context.EvalExprAsStringRef(file_, kErrorImportClause, file.Out())) return;
    // Clips go to the media host, and the last argument tells video from audio. Clips, stacks and
    // EPS files return before the mask and target are looked at; those two are evaluated only for
    // the formats that reach ImportPicture.
    if (format_ == kFormatAudioClip || format_ == kFormatVideoClip) {
        QVMedia().ImportClip(context, file, format_ == kFormatVideoClip);
        return;
    }
    if (format_ == kFormatStack) {
        QVHost().ImportStack(context, file);
        return;
    }
    request.file = file;
    if (format_ == kFormatEPS) {
        QVHost().ImportEPS(context, file);
        return;
    }
    if (mask_ != nullptr) {
        if (!context.EvalExprAsStringRef(mask_, kErrorImportClause, mask.Out())) return;
        request.mask = mask;
    }
    if (target_ != nullptr) {
        // The target must resolve to an object, and that object must be a group or a card. Either
        // failure throws the same code before anything is imported.
        QVObjectRef ref;
        if (!target_->GetObjectRef(context, ref, true) || ref.object == nullptr) {
            context.Throw(kErrorImportTarget);
            return;
        }
        uint32_t kind = QVHost().GetKind(ref.object);
        if (kind != kQVObjectKindGroup && kind != kQVObjectKindCard) {
            context.Throw(kErrorImportTarget);
            return;
        }
        request.container = ref.object;
    }
    QVHost().ImportPicture(context, request);
}

// The array is evaluated before the target is resolved, so when both are bad the array's error is
// the one raised.
void QVImport::ExecWidget(QVExecContext& context) {
    QVAutoArrayRef array;
    if (!context.EvalExprAsArrayRef(file_, kErrorImportWidgetArray, array.Out())) return;
    // Stays null when the statement has no "in" or "into" clause, and is passed to the host that
    // way. A given target follows the same group or card rule as a picture import.
    QVObject* container = nullptr;
    if (target_ != nullptr) {
        QVObjectRef ref;
        if (!target_->GetObjectRef(context, ref, true) || ref.object == nullptr) {
            context.Throw(kErrorImportTarget);
            return;
        }
        uint32_t kind = QVHost().GetKind(ref.object);
        if (kind != kQVObjectKindGroup && kind != kQVObjectKindCard) {
            context.Throw(kErrorImportTarget);
            return;
        }
        container = ref.object;
    }
    QVHost().ImportWidget(context, array, container);
}

// ---- export ---------------------------------------------------------------------------------

QVExport::~QVExport() {
    delete image_;
    delete metadata_;
    delete file_;
    delete mask_;
    delete container_;
    delete colors_;
    delete count_;
}

uint32_t QVExport::Parse(QVTokenizer& tokenizer) {
    SetPosition(tokenizer);
    // Two fields are kept because "as" may overwrite format_ while the source must stay known.
    // Exporting a snapshot as kFormatPNG ends with source_format_ 8 and format_ 7, and Exec still
    // evaluates the snapshot clauses.
    if (SkipFormat(tokenizer, source_format_)) {
        format_ = source_format_;
        if (source_format_ == kFormatSnapshot && !ParseSnapshot(tokenizer, snapshot_))
            return QVSyntaxFail(tokenizer, kQVParseErrorPictureClause);
    } else if (!QVSyntaxParseChunk(tokenizer, image_)) {
        return QVSyntaxFail(tokenizer, kQVParseErrorExportSource);
    }
    // "with" or "and" is taken only together with "metadata"; otherwise the tokenizer stays where
    // it was and the required "to" is tested there.
    QVTokenizer probe;
    probe.Assign(tokenizer);
    if ((QVSyntaxSkipWord(probe, "with") || QVSyntaxSkipWord(probe, "and")) &&
        QVSyntaxSkipWord(probe, "metadata")) {
        tokenizer.Assign(probe);
        if (!QVSyntaxParseOperand(tokenizer, false, metadata_))
            return QVSyntaxFail(tokenizer, kQVParseErrorPictureClause);
    }
    if (!QVSyntaxSkipWord(tokenizer, "to")) return QVSyntaxFail(tokenizer, kQVParseErrorExportTo);
    if (QVSyntaxSkipWord(tokenizer, "file")) {
        if (!QVSyntaxParseOperand(tokenizer, false, file_))
            return QVSyntaxFail(tokenizer, kQVParseErrorExportFile);
        // A mask is looked for only after a file destination. The check has already seen both
        // words, so the two skips that follow cannot miss.
        if (MaskClauseFollows(tokenizer)) {
            uint32_t mask = 0;
            (void)QVSyntaxSkipWord(tokenizer, "with");
            (void)SkipFormat(tokenizer, mask);
            if (!QVSyntaxParseOperand(tokenizer, false, mask_))
                return QVSyntaxFail(tokenizer, kQVParseErrorExportMask);
        }
    } else if (metadata_ == nullptr && QVSyntaxSkipWord(tokenizer, "array")) {
        // The array form is tried only when no metadata was given, and it ends the statement: no
        // "as" or palette clause is read after it.
        to_array_ = true;
        if (!ParseDestination(tokenizer, container_))
            return QVSyntaxFail(tokenizer, kQVParseErrorExportArray);
        return 1;
    } else if (!ParseDestination(tokenizer, container_)) {
        return QVSyntaxFail(tokenizer, kQVParseErrorExportContainer);
    }
    if (QVSyntaxSkipWord(tokenizer, "as")) {
        if (!SkipFormat(tokenizer, format_))
            return QVSyntaxFail(tokenizer, kQVParseErrorExportSource);
        if (format_ == kFormatRaw) {
            // The raw format may be followed by a byte order word. Only ids 18 to 21 are accepted,
            // so kFormatRaw followed by kFormatBGRA leaves format_ at 21, while any other word
            // stays unread and format_ stays 17 for now.
            uint32_t order = 0;
            QVTokenizer after;
            after.Assign(tokenizer);
            if (SkipFormat(after, order) && order >= kFormatARGB && order <= kFormatBGRA) {
                tokenizer.Assign(after);
                format_ = order;
            }
        }
    }
    // Ids 4, 7 and 17 to 21 accept a palette. For other formats a following "with" is left
    // untouched.
    bool takes_palette = format_ == kFormatGIF || format_ == kFormatPNG ||
                         (format_ >= kFormatRaw && format_ <= kFormatBGRA);
    if (takes_palette && QVSyntaxSkipWord(tokenizer, "with")) {
        if (QVSyntaxSkipWord(tokenizer, "palette")) {
            // palette_ records the form: 3 for colors given by the script, 1 for the standard
            // palette, 2 for an optimized one. Exec passes it on to the host, and 3 also means
            // that colors_ is set.
            palette_ = 3;
            if (!QVSyntaxParseOperand(tokenizer, false, colors_))
                return QVSyntaxFail(tokenizer, kQVParseErrorPalette);
        } else if (QVSyntaxSkipWord(tokenizer, "standard")) {
            palette_ = 1;
            if (!QVSyntaxSkipWord(tokenizer, "palette"))
                return QVSyntaxFail(tokenizer, kQVParseErrorPalette);
        } else {
            palette_ = 2;
            if (!QVSyntaxSkipWord(tokenizer, "optimized")) {
                // The count is read as a single factor, so parsing stops ahead of "color". "with
                // 16 color optimized palette" gives palette_ 2 and count_ 16; "with optimized
                // palette" gives palette_ 2 and leaves count_ null.
                if (!QVSyntaxParseOperand(tokenizer, true, count_) ||
                    !QVSyntaxSkipWord(tokenizer, "color"))
                    return QVSyntaxFail(tokenizer, kQVParseErrorPalette);
                (void)QVSyntaxSkipWord(tokenizer, "optimized");
            }
            if (!QVSyntaxSkipWord(tokenizer, "palette"))
                return QVSyntaxFail(tokenizer, kQVParseErrorPalette);
        }
    }
    // Plain "raw" is "argb", or the packed indexes of a palette of its own.
    if (format_ == kFormatRaw) format_ = palette_ == 3 ? kFormatIndexes : kFormatARGB;
    // A format word that is no picture names no way to write one.
    unbuilt_ = !IsPictureFormat(format_) && format_ != kFormatSnapshot;
    return 1;
}

void QVExport::Exec(QVExecContext& context) {
    if (unbuilt_) {
        QVStatement::Exec(context);
        return;
    }
    context.SetStatus(kQVExecStatusNormal);
    // The array form goes its own way before a picture request is built, since its result is a
    // widget's array and not image data.
    if (to_array_) {
        ExecToArray(context);
        return;
    }
    QVPictureRequest request;
    request.format = format_;
    QVAutoStringRef file, mask, window, display, colors;
    QVAutoArrayRef metadata;
    // Parse fills either file_ or container_, not both. Without a file the request names none, and
    // the data that comes back is stored in the container below.
    if (file_ != nullptr) {
        if (!context.EvalExprAsStringRef(file_, kErrorExportName, file.Out())) return;
        request.file = file;
    }
    if (mask_ != nullptr) {
        if (!context.EvalExprAsStringRef(mask_, kErrorExportName, mask.Out())) return;
        request.mask = mask;
    }
    // Called with no null test, unlike the file and mask above, because the metadata clause is
    // optional to this evaluator.
    if (!context.EvalOptionalExprAsNullableArrayRef(metadata_, kErrorExportClause, metadata.Out()))
        return;
    request.metadata = metadata;
    // Tests the source and not format_, which "as" may have changed. When the statement began with
    // some other format word, image_ is null and the request names no object.
    if (source_format_ == kFormatSnapshot) {
        if (!EvalSnapshot(context, snapshot_, kErrorExportClause, request, window, display)) return;
        if (snapshot_.size != nullptr) {
            if (!context.EvalExprAsPoint(snapshot_.size, kErrorExportClause, request.size)) return;
            request.has_size = true;
        }
    } else if (image_ != nullptr) {
        QVObjectRef ref;
        if (!image_->GetObjectRef(context, ref, true) || ref.object == nullptr) {
            context.Throw(kErrorExportClause);
            return;
        }
        request.object = ref.object;
    }
    request.palette = palette_;
    // colors_ is parsed only for palette form 3, so the test on palette_ keeps a null expression
    // from being evaluated.
    if (palette_ == 3 && !context.EvalExprAsStringRef(colors_, kErrorPaletteColors, colors.Out()))
        return;
    request.colors = colors;
    if (count_ != nullptr) {
        if (!context.EvalExprAsUInt(count_, kErrorPaletteCount, request.color_count)) return;
        request.has_color_count = true;
    }
    QVAutoDataRef data;
    QVHost().ExportPicture(context, request, data.Out());
    // Nothing is stored after an error, for a file export, or when the host returned no data. The
    // auto ref still owns any data at this point and releases it on return.
    if (context.HasError() || container_ == nullptr || data.Get() == nullptr) return;
    QVExecValue value = QVExecValueEmpty();
    // Take moves the data out of the auto ref into the value, so it has one owner. The kind must
    // match the member that was filled, because the value is read by its kind.
    value.dataref_value = data.Take();
    value.kind = kQVExecValueKindDataRef;
    if (!container_->PutValue(context, kQVPutKindInto, value, true)) {
        // The value is released here only when the put fails. The store error is thrown only if
        // the put raised none of its own, so the more exact error is kept.
        QVExecValueRelease(value);
        if (!context.HasError()) context.Throw(kErrorExportStore);
    }
}

void QVExport::ExecToArray(QVExecContext& context) {
    // image_ is null when the statement began with a format word instead of an object, and then
    // there is no widget to export.
    if (image_ == nullptr) {
        context.Throw(kErrorExportWidgetAbsent);
        return;
    }
    QVObjectRef ref;
    if (!image_->GetObjectRef(context, ref, true) || ref.object == nullptr) {
        context.Throw(kErrorExportWidgetFails);
        return;
    }
    QVAutoArrayRef array;
    QVHost().ExportWidget(context, ref.object, array.Out());
    // As with picture data, an error or a missing array leaves the container unchanged.
    if (context.HasError() || array.Get() == nullptr) return;
    QVExecValue value = QVExecValueEmpty();
    // Ownership passes from the auto ref to the value, and a failed put has to release it below.
    value.arrayref_value = array.Take();
    value.kind = kQVExecValueKindArrayRef;
    if (!container_->PutValue(context, kQVPutKindInto, value, true)) {
        QVExecValueRelease(value);
        if (!context.HasError()) context.Throw(kErrorExportStore);
    }
}
