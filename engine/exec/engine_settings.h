// The engine's settings behind the global properties whose rows come with the parts that use
// them (painting, recording, dragging, links, tool tips, ...), and the engine state the defaults
// reset also sets. QVEngineResetGlobalProperties gives each its default.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "engine/platform/system.h"
#include "foundation/string.h"

// A text of the engine, held as plain UTF-16 units rather than a string value: it lives from one
// engine open to the next, across foundation restarts. Cleared, it reads as its default.
class QVEngineText {
public:
    explicit QVEngineText(const char* fallback = "") : fallback_(fallback) {}
    QVEngineText(const QVEngineText&) = delete;
    QVEngineText& operator=(const QVEngineText&) = delete;
    ~QVEngineText() { Clear(); }

    // None gives the default again; false when memory runs out, leaving the old text.
    [[nodiscard]] bool Set(QVStringRef text);
    // A new string of the text.
    [[nodiscard]] bool Copy(QVStringRef& r_text) const;
    // Back to the default.
    void Clear();
    // Back to a new default, a text that outlives the setting.
    void ClearTo(const char* fallback) {
        Clear();
        fallback_ = fallback;
    }
    [[nodiscard]] bool IsEmpty() const;
    // Trades texts and defaults with the other; never fails, so a setting can be lent and
    // given back without a copy that memory might refuse.
    void Swap(QVEngineText& other);

private:
    const char* fallback_;
    char16_t* units_ = nullptr;
    uint32_t length_ = 0;
    bool set_ = false;
};

extern "C" {

// ---- Files, recording and the network ----
extern QVEngineText gQVFileType;
extern QVEngineText gQVStackFileType;
extern QVEngineText gQVRecordCompression;
extern QVEngineText gQVRecordInput;
extern double gQVRecordRate;
extern uint32_t gQVRecordFormat;
extern uint16_t gQVRecordChannels;
extern uint16_t gQVRecordSampleSize;
// Kept in seconds; scripts read and set milliseconds.
extern double gQVSocketTimeout;
extern QVEngineText gQVFtpProxy;
extern uint16_t gQVFtpProxyPort;
extern QVEngineText gQVHttpProxy;
extern QVEngineText gQVHttpHeaders;
extern QVEngineText gQVDefaultNetworkInterface;
extern bool gQVAllowDatagramBroadcasts;
extern uint32_t gQVStackFileVersion;
// A stack-file version written "major.minor[.patch]", as major * 1000 + minor * 100 +
// patch * 10; false for other text and for versions no writer has (outside 2400 to 8098 and
// 8100).
[[nodiscard]] bool QVStackFileVersionParse(QVStringRef text, uint32_t& r_version);
// The text of a stored version: "major.minor", with ".patch" when it is not a multiple of 100.
[[nodiscard]] bool QVStackFileVersionFormat(uint32_t version, QVStringRef& r_text);
extern QVEngineText gQVLogMessage;

// ---- Colours and links; a colour name none means the channels were set ----
extern QVEngineText gQVPenColorName;
extern QVEngineText gQVBrushColorName;
extern QVEngineText gQVAccentColorName;
extern QVEngineText gQVHiliteColorName;
extern QVEngineText gQVSelectionHandleColorName;
extern QVColor gQVLinkColor;
extern QVColor gQVLinkHiliteColor;
extern QVColor gQVLinkVisitedColor;
extern QVEngineText gQVLinkColorName;
extern QVEngineText gQVLinkHiliteColorName;
extern QVEngineText gQVLinkVisitedColorName;
extern bool gQVUnderlineLinks;
extern double gQVScreenGamma;

// ---- Painting ----
extern uint32_t gQVPenPattern;
extern uint32_t gQVBrushPattern;
extern uint16_t gQVRoundRadius;
extern uint16_t gQVArcAngle;
extern uint16_t gQVStartAngle;
extern uint16_t gQVSlices;
extern uint16_t gQVBrush;
extern uint16_t gQVSpray;
extern uint16_t gQVEraser;
extern bool gQVCentered;
extern bool gQVFilled;
extern bool gQVRoundEnds;
extern bool gQVGrid;
extern uint16_t gQVGridSize;
extern uint16_t gQVLineSize;
extern uint16_t gQVPolySides;
// Dash lengths (none without dashes).
extern uint8_t* gQVDashes;
extern uint16_t gQVDashCount;
extern uint16_t gQVJpegQuality;
// 6 rle.
extern uint32_t gQVPaintCompression;
extern uint32_t gQVPreviousTool;

// ---- Windows, palettes and the screen ----
extern uint16_t gQVExtendKey;
extern bool gQVEmacsKeyBindings;
extern bool gQVHidePalettes;
extern bool gQVDontUseNS;
extern bool gQVScreenSharedMemory;
extern bool gQVPointerFocus;
extern bool gQVRaiseMenus;
extern bool gQVRaisePalettes;
extern bool gQVActivatePalettes;
extern bool gQVDontUseQT;
extern bool gQVDontUseQTEffects;
extern bool gQVProportionalThumbs;
extern bool gQVHideBackdrop;
extern bool gQVRaiseWindows;
extern bool gQVBufferHiddenImages;
extern QVRectangle gQVWindowBoundingRect;
extern bool gQVSystemFileSelector;
extern bool gQVSystemColorSelector;
extern bool gQVSystemPrintSelector;
extern uint16_t gQVQtIdleRate;

// ---- Selecting and dragging ----
extern bool gQVSelectGroupedControls;
// 1 intersect.
extern uint32_t gQVSelectionMode;
extern uint32_t gQVDragAction;
extern uint32_t gQVAllowableDragActions;
extern uint32_t gQVDragImage;
extern QVPoint gQVDragImageOffset;
extern uint16_t gQVDragDelta;
extern uint16_t gQVDragSpeed;

// ---- Timing (milliseconds) ----
extern uint32_t gQVBlinkRate;
extern uint32_t gQVEffectRate;
extern uint32_t gQVToolTipDelay;
extern uint32_t gQVRepeatRate;
extern uint32_t gQVRepeatDelay;
extern uint32_t gQVTypingRate;
extern uint32_t gQVSyncRate;
// The longest single wait of the main loop and the socket time-out scan, in seconds.
extern double gQVMaxWait;

// ---- Typing and locks ----
extern bool gQVNavigationArrows;
extern bool gQVAllowInlineInput;
extern bool gQVLockCursor;
extern bool gQVLockMenus;
extern bool gQVLockRecent;

// ---- The tool tip ----
extern QVEngineText gQVTooltipColor;
extern QVEngineText gQVTooltipFont;
extern uint16_t gQVTooltipFontSize;
extern uint32_t gQVTooltipDisplayTime;

// Set by the quit command; engine close answers it.
extern int32_t gQVExitCode;

// Every setting above to its default.
void QVEngineResetSettings(void);

// The quarter circle arcs and rounded corners are drawn with: for each whole degree 0 to 90 the
// sine times 32767 and 32767 minus the cosine times 32767, truncated.
extern const int16_t gQVArcTable[91][2];

}  // extern "C"
