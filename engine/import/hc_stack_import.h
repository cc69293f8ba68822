// The importer of HyperCard stacks the stack-file reader is given at engine open.
#pragma once

#include "engine/images/codecs/hc_bitmap.h"
#include "engine/import/hc_import.h"
#include "engine/stacks/stack_import.h"

class QVStack;

// Builds the stack of the records; none when memory runs out. The records are used up.
QVStack* QVHcBuildStack(QVHcImport& import, QVHcBitmapState& x_state);

// Reads a file's bytes as a HyperCard stack into a new main stack, with the lines of
// hcImportStat; it holds the bitmap decoder's state from import to import.
class QVHcStackImporter final : public QVStackImporter {
public:
    [[nodiscard]] QVIOStatus Import(QVStringRef path, QVIOHandle* handle,
                                    QVStack*& r_stack) override;

private:
    QVHcBitmapState bitmap_state_;
};
