// What the printing commands ask of the printer, which lives above the script core. The base
// answers as if nothing prints: open, close, cancel and reset do nothing.
#pragma once

class QVExecContext;

class QVPrintingHost {
public:
    constexpr QVPrintingHost() = default;
    virtual ~QVPrintingHost() = default;
    virtual void OpenPrinting(QVExecContext& context);
    virtual void ClosePrinting(QVExecContext& context);
    virtual void CancelPrinting(QVExecContext& context);
    virtual void ResetPrinting(QVExecContext& context);
};

// The installed host, never none.
QVPrintingHost& QVPrinting();
// The host of the printing layer; none puts the base back.
void QVPrintingHostInstall(QVPrintingHost* host);
