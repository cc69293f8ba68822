// The engine's settings and their defaults.
#include "engine/exec/engine_settings.h"

#include <initializer_list>
#include <utility>

#include "engine/platform/cursors.h"
#include "engine/platform/system.h"
#include "foundation/string.h"
#include "foundation/value.h"

bool QVEngineText::Set(QVStringRef text) {
    if (text == nullptr) {
        Clear();
        return true;
    }
    uint32_t length = QVStringGetLength(text);
    char16_t* units = nullptr;
    if (length != 0) {
        void* block;
        if (!QVMemoryAllocate(size_t(length) * sizeof(char16_t), block)) return false;
        units = static_cast<char16_t*>(block);
        QVStringGetChars(text, QVRange{0, length}, units);
    }
    Clear();
    units_ = units;
    length_ = length;
    set_ = true;
    return true;
}

bool QVEngineText::Copy(QVStringRef& r_text) const {
    if (!set_) return QVStringCreateWithCString(fallback_, r_text);
    return QVStringCreateWithChars(units_, length_, r_text);
}

void QVEngineText::Clear() {
    QVMemoryDeallocate(units_);
    units_ = nullptr;
    length_ = 0;
    set_ = false;
}

void QVEngineText::Swap(QVEngineText& other) {
    std::swap(fallback_, other.fallback_);
    std::swap(units_, other.units_);
    std::swap(length_, other.length_);
    std::swap(set_, other.set_);
}

bool QVEngineText::IsEmpty() const {
    return set_ ? length_ == 0 : *fallback_ == '\0';
}

extern "C" {

QVEngineText gQVFileType;
QVEngineText gQVStackFileType;
QVEngineText gQVRecordCompression("raw ");
QVEngineText gQVRecordInput("dflt");
double gQVRecordRate = 22.05;
uint32_t gQVRecordFormat = 0;
uint16_t gQVRecordChannels = 1;
uint16_t gQVRecordSampleSize = 8;
double gQVSocketTimeout = 10;
QVEngineText gQVFtpProxy;
uint16_t gQVFtpProxyPort = 0;
QVEngineText gQVHttpProxy;
QVEngineText gQVHttpHeaders;
QVEngineText gQVDefaultNetworkInterface;
bool gQVAllowDatagramBroadcasts = false;
uint32_t gQVStackFileVersion = 8100;
QVEngineText gQVLogMessage("log");

QVEngineText gQVPenColorName;
QVEngineText gQVBrushColorName;
QVEngineText gQVAccentColorName;
QVEngineText gQVHiliteColorName;
QVEngineText gQVSelectionHandleColorName;
QVColor gQVLinkColor = {0, 0, 0xefbe};
QVColor gQVLinkHiliteColor = {0xffff, 0, 0};
QVColor gQVLinkVisitedColor = {0x5144, 0x1861, 0x8038};
QVEngineText gQVLinkColorName;
QVEngineText gQVLinkHiliteColorName;
QVEngineText gQVLinkVisitedColorName;
bool gQVUnderlineLinks = true;
double gQVScreenGamma = 2.2;

uint32_t gQVPenPattern = 136;
uint32_t gQVBrushPattern = 136;
uint16_t gQVRoundRadius = 15;
uint16_t gQVArcAngle = 360;
uint16_t gQVStartAngle = 0;
uint16_t gQVSlices = 16;
uint16_t gQVBrush = 108;
uint16_t gQVSpray = 134;
uint16_t gQVEraser = 102;
bool gQVCentered = false;
bool gQVFilled = false;
bool gQVRoundEnds = false;
bool gQVGrid = true;
uint16_t gQVGridSize = 4;
uint16_t gQVLineSize = 0;
uint16_t gQVPolySides = 4;
uint8_t* gQVDashes = nullptr;
uint16_t gQVDashCount = 0;
uint16_t gQVJpegQuality = 100;
uint32_t gQVPaintCompression = 6;
uint32_t gQVPreviousTool = 1;

uint16_t gQVExtendKey = 5;
bool gQVEmacsKeyBindings = false;
bool gQVHidePalettes = false;
bool gQVDontUseNS = false;
bool gQVScreenSharedMemory = false;
bool gQVPointerFocus = true;
bool gQVRaiseMenus = true;
bool gQVRaisePalettes = true;
bool gQVActivatePalettes = true;
bool gQVDontUseQT = true;
bool gQVDontUseQTEffects = true;
bool gQVProportionalThumbs = true;
bool gQVHideBackdrop = false;
bool gQVRaiseWindows = false;
bool gQVBufferHiddenImages = false;
QVRectangle gQVWindowBoundingRect = {0, 0, 0, 0};
bool gQVSystemFileSelector = true;
bool gQVSystemColorSelector = true;
bool gQVSystemPrintSelector = true;
uint16_t gQVQtIdleRate = 50;

bool gQVSelectGroupedControls = false;
uint32_t gQVSelectionMode = 1;
uint32_t gQVDragAction = 0;
uint32_t gQVAllowableDragActions = 0;
uint32_t gQVDragImage = 0;
QVPoint gQVDragImageOffset = {0, 0};
uint16_t gQVDragDelta = 4;
uint16_t gQVDragSpeed = 0;

uint32_t gQVBlinkRate = 600;
uint32_t gQVEffectRate = 2000;
uint32_t gQVToolTipDelay = 500;
uint32_t gQVRepeatRate = 50;
uint32_t gQVRepeatDelay = 250;
uint32_t gQVTypingRate = 100;
uint32_t gQVSyncRate = 20;
double gQVMaxWait = 60;

bool gQVNavigationArrows = true;
bool gQVAllowInlineInput = true;
bool gQVLockCursor = false;
bool gQVLockMenus = false;
bool gQVLockRecent = false;

QVEngineText gQVTooltipColor("255,255,207");
QVEngineText gQVTooltipFont("Helvetica");
uint16_t gQVTooltipFontSize = 12;
uint32_t gQVTooltipDisplayTime = 5000;

int32_t gQVExitCode = 0;

void QVEngineResetSettings(void) {
    for (QVEngineText* text :
         {&gQVFileType, &gQVStackFileType, &gQVRecordCompression, &gQVRecordInput, &gQVFtpProxy,
          &gQVHttpProxy, &gQVHttpHeaders, &gQVDefaultNetworkInterface, &gQVLogMessage,
          &gQVPenColorName, &gQVBrushColorName, &gQVAccentColorName, &gQVHiliteColorName,
          &gQVSelectionHandleColorName, &gQVLinkColorName, &gQVLinkHiliteColorName,
          &gQVLinkVisitedColorName, &gQVTooltipColor, &gQVTooltipFont})
        text->Clear();
    gQVRecordRate = 22.05;
    gQVRecordFormat = 0;
    gQVRecordChannels = 1;
    gQVRecordSampleSize = 8;
    gQVSocketTimeout = 10;
    gQVAllowDatagramBroadcasts = false;
    gQVFtpProxyPort = 0;
    gQVStackFileVersion = 8100;

    gQVLinkColor = {0, 0, 0xefbe};
    gQVLinkHiliteColor = {0xffff, 0, 0};
    gQVLinkVisitedColor = {0x5144, 0x1861, 0x8038};
    gQVUnderlineLinks = true;
    gQVScreenGamma = 2.2;

    gQVPenPattern = gQVBrushPattern = 136;
    gQVRoundRadius = 15;
    gQVArcAngle = 360;
    gQVStartAngle = 0;
    gQVSlices = 16;
    gQVBrush = 108;
    gQVSpray = 134;
    gQVEraser = 102;
    gQVCentered = gQVFilled = gQVRoundEnds = false;
    gQVGrid = true;
    gQVGridSize = 4;
    gQVLineSize = 0;
    gQVPolySides = 4;
    QVMemoryDeallocate(gQVDashes);
    gQVDashes = nullptr;
    gQVDashCount = 0;
    gQVJpegQuality = 100;
    gQVPaintCompression = 6;
    gQVPreviousTool = 1;

    gQVExtendKey = 5;
    gQVEmacsKeyBindings = gQVHidePalettes = gQVDontUseNS = gQVScreenSharedMemory = false;
    gQVPointerFocus = gQVRaiseMenus = gQVRaisePalettes = gQVActivatePalettes = true;
    gQVDontUseQT = gQVDontUseQTEffects = gQVProportionalThumbs = true;
    gQVHideBackdrop = gQVRaiseWindows = false;
    gQVHideConsoleWindows = gQVBufferHiddenImages = false;
    gQVWindowBoundingRect = {0, 0, 0, 0};
    gQVSystemFileSelector = gQVSystemColorSelector = gQVSystemPrintSelector = true;
    gQVQtIdleRate = 50;

    gQVSelectGroupedControls = false;
    gQVSelectionMode = 1;
    gQVDragAction = gQVAllowableDragActions = gQVDragImage = 0;
    gQVDragImageOffset = {0, 0};
    gQVDragDelta = 4;
    gQVDragSpeed = 0;

    gQVBlinkRate = 600;
    gQVEffectRate = 2000;
    gQVToolTipDelay = 500;
    gQVRepeatRate = 50;
    gQVRepeatDelay = 250;
    gQVTypingRate = 100;
    gQVSyncRate = 20;
    gQVMaxWait = 60;

    gQVNavigationArrows = gQVAllowInlineInput = true;
    gQVLockCursor = gQVLockMenus = gQVLockRecent = false;
    QVCursorStateReset();

    // The tool tips' font is the system's.
    gQVTooltipFont.ClearTo(gQVDefaultTextFontName);
    gQVTooltipFontSize = gQVDefaultTextFontSize;
    gQVTooltipDisplayTime = 5000;
    gQVExitCode = 0;
}

// Constant data, so that start-up computes nothing and the table is never written.
const int16_t gQVArcTable[91][2] = {
    {0, 0},         {571, 4},       {1143, 19},     {1714, 44},     {2285, 79},     {2855, 124},
    {3425, 179},    {3993, 244},    {4560, 318},    {5125, 403},    {5689, 497},    {6252, 602},
    {6812, 716},    {7370, 839},    {7927, 973},    {8480, 1116},   {9031, 1269},   {9580, 1431},
    {10125, 1603},  {10667, 1785},  {11206, 1976},  {11742, 2176},  {12274, 2385},  {12803, 2604},
    {13327, 2832},  {13847, 3070},  {14364, 3316},  {14875, 3571},  {15383, 3835},  {15885, 4108},
    {16383, 4389},  {16876, 4680},  {17363, 4979},  {17846, 5286},  {18323, 5601},  {18794, 5925},
    {19259, 6257},  {19719, 6598},  {20173, 6946},  {20620, 7302},  {21062, 7666},  {21497, 8037},
    {21925, 8416},  {22347, 8802},  {22761, 9196},  {23169, 9597},  {23570, 10005}, {23964, 10419},
    {24350, 10841}, {24729, 11269}, {25100, 11704}, {25464, 12146}, {25820, 12593}, {26168, 13047},
    {26509, 13507}, {26841, 13972}, {27165, 14443}, {27480, 14920}, {27787, 15403}, {28086, 15890},
    {28377, 16383}, {28658, 16881}, {28931, 17383}, {29195, 17891}, {29450, 18402}, {29696, 18919},
    {29934, 19439}, {30162, 19963}, {30381, 20492}, {30590, 21024}, {30790, 21560}, {30981, 22099},
    {31163, 22641}, {31335, 23186}, {31497, 23735}, {31650, 24286}, {31793, 24839}, {31927, 25396},
    {32050, 25954}, {32164, 26514}, {32269, 27077}, {32363, 27641}, {32448, 28206}, {32522, 28773},
    {32587, 29341}, {32642, 29911}, {32687, 30481}, {32722, 31052}, {32747, 31623}, {32762, 32195},
    {32767, 32766}};

bool QVStackFileVersionParse(QVStringRef text, uint32_t& r_version) {
    uint32_t parts[3] = {0, 0, 0};
    uint32_t count = 0;
    uint32_t length = QVStringGetLength(text);
    bool digits = false;
    bool valid = length != 0;
    for (uint32_t i = 0; i < length && valid; ++i) {
        char16_t c = QVStringGetCharAtIndex(text, i);
        if (c >= u'0' && c <= u'9') {
            parts[count] = parts[count] * 10 + uint32_t(c - u'0');
            valid = parts[count] < 100000;
            digits = true;
        } else if (c == u'.' && digits && count < 2) {
            count += 1;
            digits = false;
        } else {
            valid = false;
        }
    }
    uint64_t version = uint64_t(parts[0]) * 1000 + parts[1] * 100 + parts[2] * 10;
    if (!valid || !digits || count < 1 || version < 2400 || (version > 8098 && version != 8100))
        return false;
    r_version = uint32_t(version);
    return true;
}

bool QVStackFileVersionFormat(uint32_t version, QVStringRef& r_text) {
    uint32_t major = version / 1000, minor = version % 1000 / 100, patch = version % 100 / 10;
    return version % 100 == 0 ? QVStringFormat(r_text, "%u.%u", major, minor)
                              : QVStringFormat(r_text, "%u.%u.%u", major, minor, patch);
}

}  // extern "C"
