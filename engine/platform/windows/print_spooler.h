// The Windows printers: the spooler the display hands its printer, and the seam through which
// tests answer the print and page-setup dialogs without a user.
#pragma once

#include <windows.h>

#include <commdlg.h>

#include "engine/platform/print_spooler.h"

class QVWindowsPrintDialogCalls {
public:
    virtual ~QVWindowsPrintDialogCalls() = default;
    virtual HRESULT PrintDialog(PRINTDLGEXW& x_dialog) = 0;
    [[nodiscard]] virtual bool PageSetupDialog(PAGESETUPDLGW& x_dialog) = 0;
    virtual DWORD ExtendedError() = 0;
};

// Null when memory runs out.
QVPrintSpooler* QVWindowsPrintSpoolerCreate();
// Installs the calls (none: the system's), answering the ones before.
QVWindowsPrintDialogCalls* QVWindowsUsePrintDialogs(QVWindowsPrintDialogCalls* calls);
