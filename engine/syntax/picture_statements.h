// "import" and "export": image files and snapshots come in as new images, sound and movie files
// as clips, HyperCard stacks as stacks and arrays as widgets; images and snapshots go out to
// files or variables in the picture formats, widgets to arrays.
#pragma once

#include <cstdint>

#include "engine/script/statement.h"

class QVChunk;
class QVExpression;

enum : uint32_t {
    kQVParseErrorExportFile = 102,
    kQVParseErrorExportMask = 103,
    kQVParseErrorExportSource = 104,
    kQVParseErrorExportContainer = 105,
    kQVParseErrorExportMaskFormat = 106,
    kQVParseErrorExportTo = 107,
    kQVParseErrorPictureClause = 191,
    kQVParseErrorMaskFile = 192,
    kQVParseErrorImportFormat = 193,
    kQVParseErrorImportFileWord = 194,
    kQVParseErrorImportFrom = 195,
    kQVParseErrorImportMaskFormat = 196,
    kQVParseErrorImportEmpty = 197,
    kQVParseErrorImportTarget = 65,
    kQVParseErrorPalette = 482,
    kQVParseErrorImportArray = 565,
    kQVParseErrorExportArray = 566,
};

// The clauses that say where a snapshot comes from.
struct QVSnapshotClauses {
    QVExpression* rectangle = nullptr;
    QVExpression* window = nullptr;
    QVExpression* display = nullptr;
    QVExpression* size = nullptr;
    QVChunk* object = nullptr;
    bool effects = false;

    ~QVSnapshotClauses();
};

class QVImport final : public QVStatement {
public:
    ~QVImport() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    // "import widget from array": the array (the file's operand) and the target.
    void ExecWidget(QVExecContext& context);

    uint32_t format_ = 0;
    // The file name, or the array of a widget.
    QVExpression* file_ = nullptr;
    QVExpression* mask_ = nullptr;
    QVChunk* target_ = nullptr;
    QVSnapshotClauses snapshot_;
    // A form whose routine is not built (EPS objects).
    bool unbuilt_ = false;
};

class QVExport final : public QVStatement {
public:
    ~QVExport() override;
    uint32_t Parse(QVTokenizer& tokenizer) override;
    void Exec(QVExecContext& context) override;

private:
    uint32_t format_ = 0;
    // The format word the statement began with, 0 for an object.
    uint32_t source_format_ = 0;
    QVChunk* image_ = nullptr;
    QVSnapshotClauses snapshot_;
    QVExpression* metadata_ = nullptr;
    QVExpression* file_ = nullptr;
    QVExpression* mask_ = nullptr;
    QVChunk* container_ = nullptr;
    // 0 none, 1 standard, 2 optimized, 3 the colours.
    uint32_t palette_ = 0;
    QVExpression* colors_ = nullptr;
    QVExpression* count_ = nullptr;
    // "to array": the object's widget export into the container.
    bool to_array_ = false;
    bool unbuilt_ = false;
    void ExecToArray(QVExecContext& context);
};
