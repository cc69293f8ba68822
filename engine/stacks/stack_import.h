// Files of other stack formats: the stack-file reader hands a file that is neither a stack file
// nor a script-only stack to the importer engine open installs.
#pragma once

#include "engine/platform/io_handle.h"
#include "foundation/value.h"

class QVStack;

class QVStackImporter {
public:
    virtual ~QVStackImporter() = default;
    // A new main stack from the file read from its start (the path names it); 0, or 2 with no
    // stack when the file is not one of the importer's.
    [[nodiscard]] virtual QVIOStatus Import(QVStringRef path, QVIOHandle* handle,
                                            QVStack*& r_stack) = 0;
};

// The importer the reader asks from now on (none: such files are not stacks).
void QVStackFileInstallImporter(QVStackImporter* importer);
