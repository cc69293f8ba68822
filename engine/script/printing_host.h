// What the printing commands ask of the printer, which lives above the script core. The base
// answers as if nothing prints: open, close, cancel and reset do nothing.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "foundation/value.h"

class QVExecContext;
class QVObject;

class QVPrintingHost {
public:
    constexpr QVPrintingHost() = default;
    virtual ~QVPrintingHost() = default;
    virtual void OpenPrinting(QVExecContext& context);
    virtual void OpenPrintingWithDialog(QVExecContext& context, bool sheet);
    // A job on a printer of its own kind ("pdf") writing to the path.
    virtual void OpenPrintingToCustomPrinter(QVExecContext& context, QVStringRef kind,
                                             QVStringRef path, QVArrayRef options);
    virtual void ClosePrinting(QVExecContext& context);
    virtual void CancelPrinting(QVExecContext& context);
    virtual void ResetPrinting(QVExecContext& context);
    // "print break".
    virtual void PrintBreak(QVExecContext& context);
    // The cards of a stack (the default stack for none), or only its marked ones; area null
    // prints each card whole, else that area of each.
    virtual void PrintStack(QVExecContext& context, QVObject* stack, bool marked_only,
                            const QVRectangle* area);
    // One card (the default stack's current card for none).
    virtual void PrintCard(QVExecContext& context, QVObject* card, const QVRectangle* area);
    // That many cards of the default stack from its current card.
    virtual void PrintCards(QVExecContext& context, uint32_t count, const QVRectangle* area);
    // One card (or its area) scaled into a rectangle of the page, outside the card layout.
    virtual void PrintCardIntoRect(QVExecContext& context, QVObject* card, const QVRectangle* area,
                                   const QVRectangle& destination);
    // The marks a printer such as the PDF one records; link kind 0 plain, 1 anchor, 2 url.
    virtual void PrintAnchor(QVExecContext& context, QVStringRef name, QVPoint point);
    virtual void PrintLink(QVExecContext& context, int32_t kind, QVStringRef target,
                           const QVRectangle& area);
    virtual void PrintBookmark(QVExecContext& context, QVStringRef title, uint32_t level,
                               QVPoint point, bool closed);
    // "answer printer" and "answer page setup": the reply into "it".
    virtual void AnswerPrintDialog(QVExecContext& context, bool page_setup, bool sheet);

    // The printer's settings by property id. A getter answering false reads as empty; the base
    // has no printer, so every getter answers false and every setter does nothing.
    [[nodiscard]] virtual bool GetPrintNumber(uint32_t property, double& r_value);
    virtual void SetPrintNumber(QVExecContext& context, uint32_t property, double value);
    [[nodiscard]] virtual bool GetPrintFlag(uint32_t property, bool& r_value);
    virtual void SetPrintFlag(QVExecContext& context, uint32_t property, bool value);
    // Two or four integers.
    [[nodiscard]] virtual bool GetPrintIntegers(uint32_t property, int32_t (&r_values)[4],
                                                uint32_t& r_count);
    virtual void SetPrintIntegers(QVExecContext& context, uint32_t property, const int32_t* values,
                                  uint32_t count);
    [[nodiscard]] virtual bool GetPrintRectangle(uint32_t property, QVRectangle& r_value);
    // A new string the caller owns.
    [[nodiscard]] virtual bool GetPrintText(QVExecContext& context, uint32_t property,
                                            QVStringRef& r_value);
    virtual void SetPrintText(QVExecContext& context, uint32_t property, QVStringRef value);
    // The printer's settings blob; a new data value the caller owns.
    [[nodiscard]] virtual bool GetPrintData(uint32_t property, QVDataRef& r_value);
    virtual void SetPrintData(QVExecContext& context, uint32_t property, QVDataRef value);
};

// The installed host, never none.
QVPrintingHost& QVPrinting();
// The host of the printing layer; none puts the base back.
void QVPrintingHostInstall(QVPrintingHost* host);
