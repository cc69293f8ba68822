// The canvas module's frame: its types and their callbacks, its errors, name tables, constants,
// the current canvas and the helpers every value shares.
#include <cmath>
#include <cstring>

#include "engine/canvas/canvas_private.h"
#include "engine/images/image_rep.h"
#include "engine/objects/font.h"
#include "foundation/auto_ref.h"
#include "foundation/error.h"
#include "foundation/foreign.h"
#include "foundation/name.h"
#include "foundation/number.h"

extern "C" {

// These slots are filled by QVCanvasTypesInitialize through the kTypes table and set back to null
// by QVCanvasModuleFinalize. A new type needs a slot here, a row in kTypes and an accessor further
// down.
QVTypeInfoRef kQVCanvasRectangleTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasPointTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasColorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasTransformTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasImageTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasPaintTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasSolidPaintTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasPatternTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasGradientTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasGradientStopTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasPathTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasEffectTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasFontTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasTypeInfo = nullptr;

// Filled from kErrors by QVCanvasErrorsInitialize and cleared last at finalisation. Each one is
// what callers pass to QVCanvasThrowError.
QVTypeInfoRef kQVCanvasRectangleListFormatErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasPointListFormatErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasColorListFormatErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasScaleListFormatErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasTranslationListFormatErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasSkewListFormatErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasRadiiListFormatErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasImageSizeListFormatErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasTransformMatrixListFormatErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasTransformDecomposeErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasImageRepReferencedErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasImageRepDataErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasImageRepPixelsErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasImageRepGetGeometryErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasImageRepGetMetadataErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasImageRepGetDensityErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasImageRepLockErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasGradientInvalidRampErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasGradientStopRangeErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasGradientStopOrderErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasGradientTypeErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasEffectInvalidPropertyErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasEffectPropertyNotAvailableErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasEffectPropertyInvalidValueErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasPathPointListFormatErrorTypeInfo = nullptr;
QVTypeInfoRef kQVCanvasSVGPathParseErrorTypeInfo = nullptr;

}  // extern "C"

namespace {

// What the module holds between initialisation and finalisation.
struct ModuleState {
    // Each non-null field is one reference owned by the module; the getters below lend them out
    // without retaining.
    QVValueRef identity = nullptr;
    QVValueRef black = nullptr;
    QVValueRef empty_path = nullptr;
    // Stays null after initialisation until someone stores a font through QVCanvasDefaultFontSlot.
    QVValueRef default_font = nullptr;
    // Swapped by QVCanvasPushCurrent and QVCanvasPopCurrent; null whenever no canvas is being
    // drawn on.
    QVValueRef current = nullptr;
};

// One shared instance, constructed at the first call, so no other static's initialisation order
// matters to it.
ModuleState& State() {
    static ModuleState state;
    return state;
}

// ---- Callbacks ----

bool CopyValue(QVValueRef value, bool release, QVValueRef& r_copy) {
    // A copy is the same object with one more reference. With release set, the caller's own
    // reference moves to the copy and the count stays as it was.
    r_copy = release ? value : QVValueRetain(value);
    return true;
}

// Returns false and leaves the string unset, for types that offer no text of their own.
bool NoDescription(QVValueRef, QVStringRef&) {
    return false;
}

// For payloads of plain numbers, which hold no references to give back.
void DestroyNothing(QVValueRef) {}

// Compares the raw bytes of the payload. For floating-point fields this is stricter than ==: 0 and
// -0 differ, while a NaN equals another with the same bits. A payload used here must have no
// padding or pointers to owned data, since those bytes would be compared too.
template <typename T>
bool BitsEqual(QVValueRef left, QVValueRef right) {
    return std::memcmp(&QVCanvasPayloadOf<T>(left), &QVCanvasPayloadOf<T>(right), sizeof(T)) == 0;
}

// Hashes exactly the bytes that BitsEqual compares, which keeps equal values on equal hashes.
template <typename T>
uint32_t BitsHash(QVValueRef value) {
    return QVHashBytes(&QVCanvasPayloadOf<T>(value), sizeof(T));
}

// Prints two opposite corners, not the size: x 10, y 20, width 30, height 40 reads "<rectangle
// (10, 20) - (40, 60)>".
bool DescribeRectangle(QVValueRef value, QVStringRef& r_description) {
    const QVGRectangle& r = QVCanvasPayloadOf<QVGRectangle>(value);
    return QVStringFormat(r_description, "<rectangle (%g, %g) - (%g, %g)>", double(r.x),
                          double(r.y), double(r.x + r.width), double(r.y + r.height));
}

bool DescribePoint(QVValueRef value, QVStringRef& r_description) {
    const QVGPoint& p = QVCanvasPayloadOf<QVGPoint>(value);
    return QVStringFormat(r_description, "(%g, %g)", double(p.x), double(p.y));
}

bool DescribeColor(QVValueRef value, QVStringRef& r_description) {
    const QVCanvasColorPayload& c = QVCanvasPayloadOf<QVCanvasColorPayload>(value);
    // An opaque colour is printed without its alpha: black gives "<color: 0, 0, 0>", black at half
    // alpha "<color: 0, 0, 0, 0.5>".
    if (c.alpha >= 1)
        return QVStringFormat(r_description, "<color: %g, %g, %g>", double(c.red), double(c.green),
                              double(c.blue));
    return QVStringFormat(r_description, "<color: %g, %g, %g, %g>", double(c.red), double(c.green),
                          double(c.blue), double(c.alpha));
}

// Gives back the reference that QVCanvasImageCreateWithImageRep retained.
void DestroyImage(QVValueRef value) {
    QVImageRepRelease(QVCanvasPayloadOf<QVCanvasImagePayload>(value).rep);
}

// Images are equal when they share one representation object; the pixels are not compared, so this
// costs nothing for large images.
bool EqualImage(QVValueRef left, QVValueRef right) {
    return QVCanvasPayloadOf<QVCanvasImagePayload>(left).rep ==
           QVCanvasPayloadOf<QVCanvasImagePayload>(right).rep;
}

uint32_t HashImage(QVValueRef value) {
    QVImageRepRef rep = QVCanvasPayloadOf<QVCanvasImagePayload>(value).rep;
    // Hashes the bytes of the pointer itself, not the object behind it, in step with EqualImage.
    return QVHashBytes(&rep, sizeof rep);
}

bool DescribeImage(QVValueRef value, QVStringRef& r_description) {
    uint32_t width = 0, height = 0;
    // A representation that cannot tell its size is still described, only without numbers.
    if (!QVImageRepGetGeometry(QVCanvasPayloadOf<QVCanvasImagePayload>(value).rep, width, height))
        return QVStringCreateWithCString("<image>", r_description);
    return QVStringFormat(r_description, "<image %ux%u>", width, height);
}

// The payload owns one reference to its colour. Destroy callbacks run once per value, so each
// reference field is released exactly here.
void DestroySolidPaint(QVValueRef value) {
    QVValueRelease(QVCanvasPayloadOf<QVCanvasSolidPaintPayload>(value).color);
}

// Compares the colours by value, so two paints made from separate but bitwise equal colours are
// equal.
bool EqualSolidPaint(QVValueRef left, QVValueRef right) {
    return QVValueIsEqualTo(QVCanvasPayloadOf<QVCanvasSolidPaintPayload>(left).color,
                            QVCanvasPayloadOf<QVCanvasSolidPaintPayload>(right).color);
}

uint32_t HashSolidPaint(QVValueRef value) {
    return QVValueHash(QVCanvasPayloadOf<QVCanvasSolidPaintPayload>(value).color);
}

void DestroyPattern(QVValueRef value) {
    const QVCanvasPatternPayload& p = QVCanvasPayloadOf<QVCanvasPatternPayload>(value);
    QVValueRelease(p.image);
    QVValueRelease(p.transform);
}

// Both parts go through value equality, so it is enough that image and transform are equal, not
// the same objects.
bool EqualPattern(QVValueRef left, QVValueRef right) {
    const QVCanvasPatternPayload& l = QVCanvasPayloadOf<QVCanvasPatternPayload>(left);
    const QVCanvasPatternPayload& r = QVCanvasPayloadOf<QVCanvasPatternPayload>(right);
    return QVValueIsEqualTo(l.image, r.image) && QVValueIsEqualTo(l.transform, r.transform);
}

uint32_t HashPattern(QVValueRef value) {
    const QVCanvasPatternPayload& p = QVCanvasPayloadOf<QVCanvasPatternPayload>(value);
    // XOR joins the two hashes; patterns equal by EqualPattern have equal parts and so the same
    // result.
    return QVValueHash(p.image) ^ QVValueHash(p.transform);
}

void DestroyGradientStop(QVValueRef value) {
    QVValueRelease(QVCanvasPayloadOf<QVCanvasGradientStopPayload>(value).color);
}

bool EqualGradientStop(QVValueRef left, QVValueRef right) {
    const QVCanvasGradientStopPayload& l = QVCanvasPayloadOf<QVCanvasGradientStopPayload>(left);
    const QVCanvasGradientStopPayload& r = QVCanvasPayloadOf<QVCanvasGradientStopPayload>(right);
    // The offset is tested first because it is cheap; the colour needs a call through its type's
    // callback.
    return l.offset == r.offset && QVValueIsEqualTo(l.color, r.color);
}

uint32_t HashGradientStop(QVValueRef value) {
    const QVCanvasGradientStopPayload& s = QVCanvasPayloadOf<QVCanvasGradientStopPayload>(value);
    // Uses the same two fields as EqualGradientStop. A field may be left out of a hash, but one
    // that the equality ignores must never be added.
    return QVValueHash(s.color) ^ QVHashDouble(s.offset);
}

// The ramp and the transform are the two counted references in a gradient; the other fields
// compared below are plain values.
void DestroyGradient(QVValueRef value) {
    const QVCanvasGradientPayload& g = QVCanvasPayloadOf<QVCanvasGradientPayload>(value);
    QVValueRelease(g.ramp);
    QVValueRelease(g.transform);
}

// The plain fields are compared before the ramp and the transform, whose comparison may walk a
// whole list of stops.
bool EqualGradient(QVValueRef left, QVValueRef right) {
    const QVCanvasGradientPayload& l = QVCanvasPayloadOf<QVCanvasGradientPayload>(left);
    const QVCanvasGradientPayload& r = QVCanvasPayloadOf<QVCanvasGradientPayload>(right);
    return l.function == r.function && l.mirror == r.mirror && l.wrap == r.wrap &&
           l.repeats == r.repeats && l.filter == r.filter && QVValueIsEqualTo(l.ramp, r.ramp) &&
           QVValueIsEqualTo(l.transform, r.transform);
}

// Function and filter are not mixed in. Equal gradients still hash alike, and two that differ only
// there share a hash and are told apart by EqualGradient.
uint32_t HashGradient(QVValueRef value) {
    const QVCanvasGradientPayload& g = QVCanvasPayloadOf<QVCanvasGradientPayload>(value);
    return QVValueHash(g.ramp) ^ QVValueHash(g.transform) ^ QVHashInteger(g.repeats) ^
           QVHashInteger(g.mirror) ^ QVHashInteger(g.wrap);
}

void DestroyPath(QVValueRef value) {
    QVGPathRelease(QVCanvasPayloadOf<QVCanvasPathPayload>(value).path);
}

// Compares the contents of the paths, so separately built paths can be equal; HashPath therefore
// hashes contents and not the pointer.
bool EqualPath(QVValueRef left, QVValueRef right) {
    return QVGPathIsEqualTo(QVCanvasPayloadOf<QVCanvasPathPayload>(left).path,
                            QVCanvasPayloadOf<QVCanvasPathPayload>(right).path);
}

// Called by QVGPathIterate for each instruction, with the running hash as context. XOR ignores
// order, so the same steps in another sequence hash alike and are left to EqualPath to separate.
bool HashInstruction(void* context, QVGPathInstruction instruction, const QVGPoint* points,
                     uint32_t count) {
    uint32_t& hash = *static_cast<uint32_t*>(context);
    hash ^= QVHashInteger(int32_t(instruction));
    for (uint32_t i = 0; i < count; ++i)
        hash ^= QVHashDouble(points[i].x) ^ QVHashDouble(points[i].y);
    // True lets the iteration go on to the next instruction.
    return true;
}

uint32_t HashPath(QVValueRef value) {
    // The starting value is also the hash of a path without instructions.
    uint32_t hash = 0;
    // A path with conics stops the walk; what was hashed so far stands.
    (void)QVGPathIterate(QVCanvasPayloadOf<QVCanvasPathPayload>(value).path, HashInstruction,
                         &hash);
    return hash;
}

void DestroyEffect(QVValueRef value) {
    QVValueRelease(QVCanvasPayloadOf<QVCanvasEffectPayload>(value).color);
}

// Codes are positions in kEffectTypes: 1 to 4 are the two shadows and the two glows. Code 0, the
// color overlay, has neither size nor spread.
bool UsesSize(int32_t type) {
    return type >= 1 && type <= 4;
}
// Only the inner shadow (1) and the outer shadow (2) have a distance and an angle.
bool UsesDistance(int32_t type) {
    return type == 1 || type == 2;
}

// Compares just the properties that the effect's type uses. Two color overlays that differ in the
// stored size are equal, since size means nothing for them. Once the types match, testing the left
// one is enough.
bool EqualEffect(QVValueRef left, QVValueRef right) {
    const QVCanvasEffectPayload& l = QVCanvasPayloadOf<QVCanvasEffectPayload>(left);
    const QVCanvasEffectPayload& r = QVCanvasPayloadOf<QVCanvasEffectPayload>(right);
    if (l.type != r.type || l.blend_mode != r.blend_mode || !QVValueIsEqualTo(l.color, r.color))
        return false;
    if (UsesSize(l.type) && (l.size != r.size || l.spread != r.spread)) return false;
    if (UsesDistance(l.type) && (l.distance != r.distance || l.angle != r.angle)) return false;
    // Knockout belongs to the outer shadow alone, and the source below to the inner glow alone.
    if (l.type == 2 && l.knockout != r.knockout) return false;
    if (l.type == 3 && l.source != r.source) return false;
    return true;
}

// Follows the conditions of EqualEffect one by one. Mixing in a property that the type does not
// use would give equal effects different hashes, so a change to one function has to be made in the
// other.
uint32_t HashEffect(QVValueRef value) {
    const QVCanvasEffectPayload& e = QVCanvasPayloadOf<QVCanvasEffectPayload>(value);
    uint32_t hash = QVValueHash(e.color) ^ QVHashInteger(e.blend_mode) ^ QVHashInteger(e.type);
    if (UsesSize(e.type)) hash ^= QVHashDouble(e.size) ^ QVHashDouble(e.spread);
    if (UsesDistance(e.type)) hash ^= QVHashDouble(e.distance) ^ QVHashDouble(e.angle);
    if (e.type == 2) hash ^= QVHashInteger(e.knockout);
    if (e.type == 3) hash ^= QVHashInteger(e.source);
    return hash;
}

// Drops the payload's reference to the engine font; the font itself may live on with other
// holders.
void DestroyFont(QVValueRef value) {
    QVFontRelease(QVCanvasPayloadOf<QVCanvasFontPayload>(value).font);
}

// Identity as equality, used for fonts and canvases: a value equals only itself, even when another
// one wraps the same font.
bool EqualSelf(QVValueRef left, QVValueRef right) {
    return left == right;
}

// Two values around one font share this hash though EqualSelf keeps them apart; that is a mere
// collision.
uint32_t HashFont(QVValueRef value) {
    return QVHashPointer(QVCanvasPayloadOf<QVCanvasFontPayload>(value).font);
}

void DestroyCanvas(QVValueRef value) {
    QVCanvasDestroyCanvas(value);
}

// The address of the value fits EqualSelf, as no two live values share it.
uint32_t HashSelf(QVValueRef value) {
    return QVHashPointer(value);
}

// Builds a callback table with CopyValue filled in for every type that uses it. The struct is
// initialised by position, and its order differs from that of the parameters: flags come first and
// the copy callback sits between destroy and equal.
constexpr QVValueCustomCallbacks Callbacks(void (*destroy)(QVValueRef),
                                           bool (*equal)(QVValueRef, QVValueRef),
                                           uint32_t (*hash)(QVValueRef),
                                           bool (*describe)(QVValueRef, QVStringRef&),
                                           uintptr_t flags = 0) {
    return QVValueCustomCallbacks{flags, destroy,  CopyValue, equal,
                                  hash,  describe, nullptr,   nullptr};
}

// The four types of plain numbers share the bitwise templates and differ in their payload type and
// description. The tables must last as long as the types, which is why they are constants at
// namespace scope.
const QVValueCustomCallbacks kRectangleCallbacks =
    Callbacks(DestroyNothing, BitsEqual<QVGRectangle>, BitsHash<QVGRectangle>, DescribeRectangle);
const QVValueCustomCallbacks kPointCallbacks =
    Callbacks(DestroyNothing, BitsEqual<QVGPoint>, BitsHash<QVGPoint>, DescribePoint);
const QVValueCustomCallbacks kColorCallbacks = Callbacks(
    DestroyNothing, BitsEqual<QVCanvasColorPayload>, BitsHash<QVCanvasColorPayload>, DescribeColor);
const QVValueCustomCallbacks kTransformCallbacks = Callbacks(
    DestroyNothing, BitsEqual<QVGAffineTransform>, BitsHash<QVGAffineTransform>, NoDescription);
const QVValueCustomCallbacks kImageCallbacks =
    Callbacks(DestroyImage, EqualImage, HashImage, DescribeImage);
// Paint supplies no callbacks of its own; it serves as the base of solid paints, patterns and
// gradients, each of which brings a full table.
const QVValueCustomCallbacks kPaintCallbacks = {};
const QVValueCustomCallbacks kSolidPaintCallbacks =
    Callbacks(DestroySolidPaint, EqualSolidPaint, HashSolidPaint, NoDescription);
const QVValueCustomCallbacks kPatternCallbacks =
    Callbacks(DestroyPattern, EqualPattern, HashPattern, NoDescription);
const QVValueCustomCallbacks kGradientCallbacks =
    Callbacks(DestroyGradient, EqualGradient, HashGradient, NoDescription);
const QVValueCustomCallbacks kGradientStopCallbacks =
    Callbacks(DestroyGradientStop, EqualGradientStop, HashGradientStop, NoDescription);
const QVValueCustomCallbacks kPathCallbacks =
    Callbacks(DestroyPath, EqualPath, HashPath, NoDescription);
const QVValueCustomCallbacks kEffectCallbacks =
    Callbacks(DestroyEffect, EqualEffect, HashEffect, NoDescription);
const QVValueCustomCallbacks kFontCallbacks =
    Callbacks(DestroyFont, EqualSelf, HashFont, NoDescription);
// The only type with a flag: it is marked unique, in line with its comparison by identity.
const QVValueCustomCallbacks kCanvasCallbacks =
    Callbacks(DestroyCanvas, EqualSelf, HashSelf, NoDescription, kQVCustomValueFlagUnique);

// ---- The tables of types, errors and names ----

struct TypeRow {
    // Where the finished type info is stored; also used to clear it at the start and to release it
    // at the end.
    QVTypeInfoRef* variable;
    const char* name;
    // Points at the base's slot and not at the type info, since the slot is still empty when this
    // table is built. It is read during QVCanvasTypesInitialize.
    QVTypeInfoRef* base;  // none: the null type
    const QVValueCustomCallbacks* callbacks;
};

// In the order they are made: Paint before its three subtypes.
const TypeRow kTypes[] = {
    {&kQVCanvasRectangleTypeInfo, "com.tessaly.canvas.Rectangle", nullptr, &kRectangleCallbacks},
    {&kQVCanvasPointTypeInfo, "com.tessaly.canvas.Point", nullptr, &kPointCallbacks},
    {&kQVCanvasColorTypeInfo, "com.tessaly.canvas.Color", nullptr, &kColorCallbacks},
    {&kQVCanvasTransformTypeInfo, "com.tessaly.canvas.Transform", nullptr, &kTransformCallbacks},
    {&kQVCanvasImageTypeInfo, "com.tessaly.canvas.Image", nullptr, &kImageCallbacks},
    {&kQVCanvasPaintTypeInfo, "com.tessaly.canvas.Paint", nullptr, &kPaintCallbacks},
    {&kQVCanvasSolidPaintTypeInfo, "com.tessaly.canvas.SolidPaint", &kQVCanvasPaintTypeInfo,
     &kSolidPaintCallbacks},
    {&kQVCanvasPatternTypeInfo, "com.tessaly.canvas.Pattern", &kQVCanvasPaintTypeInfo,
     &kPatternCallbacks},
    {&kQVCanvasGradientTypeInfo, "com.tessaly.canvas.Gradient", &kQVCanvasPaintTypeInfo,
     &kGradientCallbacks},
    {&kQVCanvasGradientStopTypeInfo, "com.tessaly.canvas.GradientStop", nullptr,
     &kGradientStopCallbacks},
    {&kQVCanvasPathTypeInfo, "com.tessaly.canvas.Path", nullptr, &kPathCallbacks},
    {&kQVCanvasEffectTypeInfo, "com.tessaly.canvas.Effect", nullptr, &kEffectCallbacks},
    {&kQVCanvasFontTypeInfo, "com.tessaly.canvas.Font", nullptr, &kFontCallbacks},
    {&kQVCanvasTypeInfo, "com.tessaly.canvas.Canvas", nullptr, &kCanvasCallbacks},
};

// One error type: its slot, its full name and its message. The rows do not depend on one another,
// so their order is free.
struct ErrorRow {
    QVTypeInfoRef* variable;
    const char* name;
    // May contain named fields such as %{property}. QVCanvasThrowError passes no info to fill them
    // from.
    const char* message;
};

const ErrorRow kErrors[] = {
    {&kQVCanvasRectangleListFormatErrorTypeInfo, "com.tessaly.canvas.RectangleListFormatError",
     "Rectangle parameter must be a list of 4 numbers."},
    {&kQVCanvasPointListFormatErrorTypeInfo, "com.tessaly.canvas.PointListFormatError",
     "Point parameter must be a list of 2 numbers."},
    {&kQVCanvasColorListFormatErrorTypeInfo, "com.tessaly.canvas.ColorListFormatError",
     "Color parameter must be a list of 3 or 4 numbers between 0 and 1."},
    {&kQVCanvasScaleListFormatErrorTypeInfo, "com.tessaly.canvas.ScaleListFormatError",
     "Scale parameter must be a list of 1 or 2 numbers."},
    {&kQVCanvasTranslationListFormatErrorTypeInfo, "com.tessaly.canvas.TranslationListFormatError",
     "Translation parameter must be a list of 2 numbers."},
    {&kQVCanvasSkewListFormatErrorTypeInfo, "com.tessaly.canvas.SkewListFormatError",
     "Skew parameter must be a list of 2 numbers."},
    {&kQVCanvasRadiiListFormatErrorTypeInfo, "com.tessaly.canvas.RadiiListFormatError",
     "Radii parameter must be a list of 2 numbers."},
    {&kQVCanvasImageSizeListFormatErrorTypeInfo, "com.tessaly.canvas.ImageSizeListFormatError",
     "image size parameter must be a list of 2 integers greater than 0."},
    {&kQVCanvasTransformMatrixListFormatErrorTypeInfo,
     "com.tessaly.canvas.TransformMatrixListFormatError",
     "transform matrix parameter must be a list of 6 numbers."},
    {&kQVCanvasTransformDecomposeErrorTypeInfo, "com.tessaly.canvas.TransformDecomposeError",
     "Unable to decompose transform matrix."},
    {&kQVCanvasImageRepReferencedErrorTypeInfo, "com.tessaly.canvas.ImageRepReferencedError",
     "Unable to create image from reference."},
    {&kQVCanvasImageRepDataErrorTypeInfo, "com.tessaly.canvas.ImageRepDataError",
     "Unable to create image from data."},
    {&kQVCanvasImageRepPixelsErrorTypeInfo, "com.tessaly.canvas.ImageRepPixelsError",
     "Unable to create image with pixels."},
    {&kQVCanvasImageRepGetGeometryErrorTypeInfo, "com.tessaly.canvas.ImageRepGetGeometryError",
     "Unable to get image geometry."},
    {&kQVCanvasImageRepGetMetadataErrorTypeInfo, "com.tessaly.canvas.ImageRepGetMetadataError",
     "Unable to get image metadata."},
    {&kQVCanvasImageRepGetDensityErrorTypeInfo, "com.tessaly.canvas.ImageRepGetDensityError",
     "Unable to get image density."},
    {&kQVCanvasImageRepLockErrorTypeInfo, "com.tessaly.canvas.ImageRepLockError",
     "Unable to lock image pixels."},
    {&kQVCanvasGradientInvalidRampErrorTypeInfo, "com.tessaly.canvas.GradientInvalidRampError",
     "Gradient ramps must have at least one stop."},
    {&kQVCanvasGradientStopRangeErrorTypeInfo, "com.tessaly.canvas.GradientStopRangeError",
     "Gradient stop offset must be between 0 and 1."},
    {&kQVCanvasGradientStopOrderErrorTypeInfo, "com.tessaly.canvas.GradientStopOrderError",
     "Gradient stops must be provided in order of increasing offset."},
    {&kQVCanvasGradientTypeErrorTypeInfo, "com.tessaly.canvas.GradientTypeError",
     "Unrecognised gradient type."},
    {&kQVCanvasEffectInvalidPropertyErrorTypeInfo, "com.tessaly.canvas.EffectInvalidPropertyError",
     "Unrecognised effect property \"%{property}\"."},
    {&kQVCanvasEffectPropertyNotAvailableErrorTypeInfo,
     "com.tessaly.canvas.EffectPropertyNotAvailableError",
     "Property \"%{property}\" not valid for effect type %{type}"},
    {&kQVCanvasEffectPropertyInvalidValueErrorTypeInfo,
     "com.tessaly.canvas.EffectPropertyInvalidValueError",
     "Invalid value for effect property \"%{property}\" - %{value}"},
    {&kQVCanvasPathPointListFormatErrorTypeInfo, "com.tessaly.canvas.PathPointListFormatError",
     "Invalid value in list of points."},
    {&kQVCanvasSVGPathParseErrorTypeInfo, "com.tessaly.canvas.SVGPathParseError",
     "Unable to parse path data: \"%{reason}\" at position %{position}"},
};

// The position is the code: "clear" is 0, "source over" 2, "luminosity" 27. Inserting or moving a
// name changes the code of each one after it.
const char* const kBlendModes[] = {
    "clear",
    "copy",
    "source over",
    "source in",
    "source out",
    "source atop",
    "destination over",
    "destination in",
    "destination out",
    "destination atop",
    "xor",
    "plus darker",
    "plus lighter",
    "multiply",
    "screen",
    "overlay",
    "darken",
    "lighten",
    "color dodge",
    "color burn",
    "soft light",
    "hard light",
    "difference",
    "exclusion",
    "hue",
    "saturation",
    "color",
    "luminosity",
};
// UsesSize, UsesDistance and the tests for types 2 and 3 rely on these positions.
const char* const kEffectTypes[] = {"color overlay", "inner shadow", "outer shadow", "inner glow",
                                    "outer glow"};
// Eight names, which exactly fill a row of Names::others; a ninth needs wider rows there.
const char* const kEffectProperties[] = {"color",    "blend mode", "size",     "spread",
                                         "distance", "angle",      "knockout", "source"};
const char* const kEffectSources[] = {"edge", "center"};
// Codes 0 to 6, in this order.
const char* const kGradientTypes[] = {"linear", "radial", "conical", "diamond",
                                      "spiral", "xy",     "sqrtxy"};
const char* const kFillRules[] = {"non zero", "even odd"};
const char* const kResizeQualities[] = {"none", "low", "medium", "high"};
const char* const kJoinStyles[] = {"bevel", "round", "miter"};
const char* const kCapStyles[] = {"butt", "round", "square"};

// Wider than the list of names: codes 28 to 53 are valid indices whose slots stay null, so looking
// one up yields no name.
constexpr uint32_t kBlendModeSlots = 54;

// Describes one list of names. Named never exceeds slots, because the initialisation writes that
// many entries into the slots.
struct NameTable {
    const char* const* names;
    uint32_t named;
    // The number of codes accepted by lookups, which may be more than the number of names.
    uint32_t slots;
};

// Takes the length from the array itself, so adding a name needs no count to be changed.
// kFillRules gives 2 named and 2 slots; the blend modes give 28 named and 54 slots.
template <size_t N>
constexpr NameTable Table(const char* const (&names)[N], uint32_t slots = N) {
    return NameTable{names, N, slots};
}

// By QVCanvasNameTable.
const NameTable kTables[] = {
    Table(kBlendModes, kBlendModeSlots),
    Table(kEffectTypes),
    Table(kEffectProperties),
    Table(kEffectSources),
    Table(kGradientTypes),
    Table(kFillRules),
    Table(kResizeQualities),
    Table(kJoinStyles),
    Table(kCapStyles),
};

// The interned names of every slot; empty slots stay none.
struct Names {
    QVNameRef blend_modes[kBlendModeSlots];
    // One row for each of the eight tables after the blend modes, with room for eight names.
    // Shorter tables leave the end of their row unused.
    QVNameRef others[8][8];
};

// Static storage starts out zeroed, so the slots are null even before QVCanvasNamesInitialize has
// run.
Names& NameSlots() {
    static Names names;
    return names;
}

// The blend modes are table 0 and have their own array, hence the minus 1 for the rest: the fill
// rules, table 5, sit in others[4].
QVNameRef* SlotsOf(QVCanvasNameTable table) {
    return table == kQVCanvasNamesBlendModes ? NameSlots().blend_modes
                                             : NameSlots().others[table - 1];
}

// Linear search without regard to case: "Source Over" gives 2 among the blend modes. An unknown
// string returns false, throws nothing here and leaves r_code alone.
bool FromString(QVCanvasNameTable table, QVStringRef string, int32_t& r_code) {
    const QVNameRef* slots = SlotsOf(table);
    for (uint32_t code = 0; code < kTables[table].slots; ++code) {
        // Unnamed slots are skipped, because a null name has no string to compare.
        if (slots[code] != nullptr &&
            QVStringIsEqualTo(QVNameGetString(slots[code]), string, kQVStringCompareCaseless)) {
            r_code = int32_t(code);
            return true;
        }
    }
    return false;
}

// The string belongs to the interned name, so it is retained before it goes to the caller, who
// must release it. A code out of range or without a name returns false.
bool ToString(QVCanvasNameTable table, int32_t code, QVStringRef& r_string) {
    QVNameRef name = QVCanvasNameOf(table, code);
    if (name == nullptr) return false;
    r_string = static_cast<QVStringRef>(QVValueRetain(QVNameGetString(name)));
    return true;
}

// Clearing the slot after the release makes a second finalisation harmless and lets the next
// initialisation start from null.
void ReleaseSlot(QVTypeInfoRef& slot) {
    if (slot != nullptr) QVValueRelease(slot);
    slot = nullptr;
}

// The same for value slots; a reference to a QVTypeInfoRef variable cannot stand in for one to a
// QVValueRef.
void ReleaseValue(QVValueRef& slot) {
    if (slot != nullptr) QVValueRelease(slot);
    slot = nullptr;
}

}  // namespace

// These overloads drop the references held by a bare payload, the same ones that the matching
// Destroy callback drops for a whole value. A reference field added to a payload has to be
// released in both places.
void QVCanvasPayloadRelease(const QVCanvasImagePayload& payload) {
    QVImageRepRelease(payload.rep);
}
void QVCanvasPayloadRelease(const QVCanvasSolidPaintPayload& payload) {
    QVValueRelease(payload.color);
}
// Both references go, as in DestroyPattern.
void QVCanvasPayloadRelease(const QVCanvasPatternPayload& payload) {
    QVValueRelease(payload.image);
    QVValueRelease(payload.transform);
}
void QVCanvasPayloadRelease(const QVCanvasGradientStopPayload& payload) {
    QVValueRelease(payload.color);
}
void QVCanvasPayloadRelease(const QVCanvasGradientPayload& payload) {
    QVValueRelease(payload.ramp);
    QVValueRelease(payload.transform);
}
// Paths, like images and fonts, have a release function of their own instead of QVValueRelease.
void QVCanvasPayloadRelease(const QVCanvasPathPayload& payload) {
    QVGPathRelease(payload.path);
}
void QVCanvasPayloadRelease(const QVCanvasEffectPayload& payload) {
    QVValueRelease(payload.color);
}
void QVCanvasPayloadRelease(const QVCanvasFontPayload& payload) {
    QVFontRelease(payload.font);
}

QVNameRef QVCanvasNameOf(QVCanvasNameTable table, int32_t code) {
    // The sign is tested before the cast, which would turn -1 into a huge index. For blend modes
    // 54 fails here, while 30 passes and finds a null slot. The result is borrowed from the table.
    if (code < 0 || uint32_t(code) >= kTables[table].slots) return nullptr;
    return SlotsOf(table)[code];
}

// Borrowed, and null before QVCanvasConstantsInitialize and after finalisation. A caller that
// stores it must retain it.
QVValueRef QVCanvasIdentityTransform() {
    return State().identity;
}

QVValueRef QVCanvasBlackColor() {
    return State().black;
}

QVValueRef QVCanvasEmptyPath() {
    return State().empty_path;
}

// Returns the slot itself so that a caller can both read and fill it. What is stored there must be
// an owned reference, because the finalisation releases it.
QVValueRef& QVCanvasDefaultFontSlot() {
    return State().default_font;
}

// Takes over the caller's reference to value and gives up the one the variable held.
void QVCanvasValueReplace(QVValueRef* x_variable, QVValueRef value) {
    // The variable already holds a reference to this object, so the one passed in is surplus.
    if (*x_variable == value) {
        QVValueRelease(value);
        return;
    }
    QVValueRef old = *x_variable;
    *x_variable = value;
    // Released only after the new value is in place, so whatever the release sets off never finds
    // a dying object in the variable.
    if (old != nullptr) QVValueRelease(old);
}

bool QVCanvasScaleFromList(QVProperListRef list, float& r_sx, float& r_sy) {
    float scale[2];
    // The fetch wants the exact length, so a list of two fails here quietly and is tried again
    // below. A list holding 2 scales both axes by 2; one holding 2,3 gives 2 across and 3 down;
    // three elements throw the format error.
    if (QVCanvasProperListFetchFloats(list, 1, scale)) {
        r_sx = r_sy = scale[0];
        return true;
    }
    if (!QVCanvasProperListFetchFloats(list, 2, scale))
        return QVCanvasThrowError(kQVCanvasScaleListFormatErrorTypeInfo);
    r_sx = scale[0];
    r_sy = scale[1];
    return true;
}

bool QVCanvasTranslationFromList(QVProperListRef list, float& r_dx, float& r_dy) {
    float offset[2];
    // Needs exactly two numbers. QVCanvasThrowError returns false, so this one statement both
    // raises the error and reports failure; the outputs are not written.
    if (!QVCanvasProperListFetchFloats(list, 2, offset))
        return QVCanvasThrowError(kQVCanvasTranslationListFormatErrorTypeInfo);
    r_dx = offset[0];
    r_dy = offset[1];
    return true;
}

extern "C" {

// These accessors read the slots at the time of the call and lend the reference. Before
// QVCanvasTypesInitialize and after finalisation they return null.
QVTypeInfoRef QVCanvasRectangleTypeInfo(void) {
    return kQVCanvasRectangleTypeInfo;
}
QVTypeInfoRef QVCanvasPointTypeInfo(void) {
    return kQVCanvasPointTypeInfo;
}
QVTypeInfoRef QVCanvasColorTypeInfo(void) {
    return kQVCanvasColorTypeInfo;
}
QVTypeInfoRef QVCanvasTransformTypeInfo(void) {
    return kQVCanvasTransformTypeInfo;
}
QVTypeInfoRef QVCanvasImageTypeInfo(void) {
    return kQVCanvasImageTypeInfo;
}
// The base type: solid paints, patterns and gradients are made with it as their base.
QVTypeInfoRef QVCanvasPaintTypeInfo(void) {
    return kQVCanvasPaintTypeInfo;
}
QVTypeInfoRef QVCanvasSolidPaintTypeInfo(void) {
    return kQVCanvasSolidPaintTypeInfo;
}
QVTypeInfoRef QVCanvasPatternTypeInfo(void) {
    return kQVCanvasPatternTypeInfo;
}
QVTypeInfoRef QVCanvasGradientTypeInfo(void) {
    return kQVCanvasGradientTypeInfo;
}
QVTypeInfoRef QVCanvasGradientStopTypeInfo(void) {
    return kQVCanvasGradientStopTypeInfo;
}
QVTypeInfoRef QVCanvasPathTypeInfo(void) {
    return kQVCanvasPathTypeInfo;
}
QVTypeInfoRef QVCanvasEffectTypeInfo(void) {
    return kQVCanvasEffectTypeInfo;
}
QVTypeInfoRef QVCanvasFontTypeInfo(void) {
    return kQVCanvasFontTypeInfo;
}
QVTypeInfoRef QVCanvasTypeInfo(void) {
    return kQVCanvasTypeInfo;
}

bool QVCanvasErrorsInitialize(void) {
    // All slots are cleared before the first is made, so that after a failure halfway the
    // finalisation finds only null or an owned type info.
    for (const ErrorRow& row : kErrors)
        *row.variable = nullptr;
    // The names are made directly, not kept as literals for the process: each is used once.
    QVNameRef domain = QVNAME("canvas");
    if (domain == nullptr) return false;
    for (const ErrorRow& row : kErrors) {
        // Both are released at the end of each round, also when the function returns early.
        QVAutoNameRef name;
        QVAutoStringRef message;
        if (!QVNameCreateWithNativeChars(row.name, std::strlen(row.name), name.Out()) ||
            !QVStringCreateWithCString(row.message, message.Out()) ||
            !QVNamedErrorTypeInfoCreate(name, domain, message, *row.variable))
            return false;
    }
    return true;
}

// Clears the slots of every table, then interns the names in a second pass. Doing both in one pass
// would leave later tables uncleared after an early failure.
bool QVCanvasNamesInitialize(void) {
    for (uint32_t table = 0; table < sizeof kTables / sizeof kTables[0]; ++table) {
        QVNameRef* slots = SlotsOf(QVCanvasNameTable(table));
        for (uint32_t code = 0; code < kTables[table].slots; ++code)
            slots[code] = nullptr;
    }
    for (uint32_t table = 0; table < sizeof kTables / sizeof kTables[0]; ++table) {
        QVNameRef* slots = SlotsOf(QVCanvasNameTable(table));
        // Runs to named and not to slots: past the 28 blend modes there is no text to read.
        for (uint32_t code = 0; code < kTables[table].named; ++code) {
            // The slot stays none when making the name ran out of memory; the finalisation
            // releases what was taken.
            const char* text = kTables[table].names[code];
            QVNameRef name;
            if (!QVNameCreateWithNativeChars(text, std::strlen(text), name)) return false;
            // The slot now owns the name's reference until the finalisation.
            slots[code] = name;
        }
    }
    return true;
}

bool QVCanvasTypesInitialize(void) {
    for (const TypeRow& row : kTypes)
        *row.variable = nullptr;
    for (const TypeRow& row : kTypes) {
        // Read now and not when the table was built: Paint's row comes earlier, so its slot is
        // already filled when SolidPaint, Pattern and Gradient look it up.
        QVTypeInfoRef base = row.base != nullptr ? *row.base : kQVNullTypeInfo;
        QVAutoNameRef name;
        if (!QVNameCreateWithNativeChars(row.name, std::strlen(row.name), name.Out()) ||
            !QVNamedCustomTypeInfoCreate(name, base, row.callbacks, *row.variable))
            return false;
    }
    return true;
}

// Makes the shared values. It needs the types to exist, since each of these is a value of a canvas
// type. After a failure, what was already made stays in the state for the finalisation.
bool QVCanvasConstantsInitialize(void) {
    ModuleState& state = State();
    if (!QVCanvasTransformCreate(QVGAffineTransformMakeIdentity(), state.identity) ||
        !QVCanvasColorCreateWithRGBA(0, 0, 0, 1, state.black))
        return false;
    state.default_font = nullptr;
    QVGPathRef path = nullptr;
    if (!QVGPathCreateMutable(path)) return false;
    // The path value holds its own reference, so the one from creating the path is dropped whether
    // or not this succeeded.
    bool made = QVCanvasPathCreate(path, state.empty_path);
    QVGPathRelease(path);
    return made;
}

// The constants come last because they are built from the types. The chain stops at the first
// failure and undoes nothing here; QVCanvasModuleFinalize copes with a partly filled module, as it
// skips null slots.
bool QVCanvasModuleInitialize(void) {
    return QVCanvasErrorsInitialize() && QVCanvasNamesInitialize() && QVCanvasTypesInitialize() &&
           QVCanvasConstantsInitialize();
}

// Releases values before types, since the values are of these types, and the error types last.
// Each slot ends up null, so the module can be initialised again.
void QVCanvasModuleFinalize(void) {
    ModuleState& state = State();
    ReleaseValue(state.current);
    ReleaseValue(state.default_font);
    ReleaseValue(state.identity);
    ReleaseValue(state.black);
    ReleaseValue(state.empty_path);
    for (const TypeRow& row : kTypes)
        ReleaseSlot(*row.variable);
    for (uint32_t table = 0; table < sizeof kTables / sizeof kTables[0]; ++table) {
        QVNameRef* slots = SlotsOf(QVCanvasNameTable(table));
        // Goes over all slots, named or not; the null test covers the unnamed codes and names that
        // were never made.
        for (uint32_t code = 0; code < kTables[table].slots; ++code) {
            if (slots[code] != nullptr) QVValueRelease(slots[code]);
            slots[code] = nullptr;
        }
    }
    for (const ErrorRow& row : kErrors)
        ReleaseSlot(*row.variable);
}

// Makes a canvas for the context and puts it in the slot. The previous canvas is returned with its
// reference, neither retained nor released, and must be handed to QVCanvasPopCurrent. Nested
// drawing works this way: with A current, a push makes B and returns A, and the pop with A
// releases B.
QVCanvasValueRef QVCanvasPushCurrent(QVGContextRef context) {
    QVValueRef previous = State().current;
    QVValueRef canvas = nullptr;
    // Without a canvas the slot stays empty while the widget draws.
    State().current = QVCanvasCreate(context, canvas) ? canvas : nullptr;
    return previous;
}

// Takes back the reference that QVCanvasPushCurrent returned; null is fine and means that nothing
// was being drawn before.
void QVCanvasPopCurrent(QVCanvasValueRef previous) {
    QVValueRef current = State().current;
    State().current = previous;
    // The slot is restored first, so a canvas torn down by this release is no longer the current
    // one.
    if (current != nullptr) QVValueRelease(current);
}

// Borrowed. Null outside a push and pop pair, and also inside one when the canvas could not be
// made.
QVCanvasValueRef QVCanvasGetCurrent(void) {
    return State().current;
}

// Returns false in every case, which lets callers write the throw and the failure as one return
// statement. The error is made without extra info.
bool QVCanvasThrowError(QVTypeInfoRef type) {
    QVErrorRef error = nullptr;
    if (!QVErrorCreate(type, nullptr, error)) return false;
    QVErrorThrow(error);
    // Drops the reference from creating the error; the throw has been done by now.
    QVValueRelease(error);
    return false;
}

// Yields the element as a number that the caller must release. It accepts plain numbers and
// foreign values that can be imported as one; everything else, an index past the end included,
// returns false.
bool QVCanvasProperListFetchNumber(QVProperListRef list, uint32_t index, QVNumberRef& r_number) {
    if (index >= QVProperListGetLength(list)) return false;
    QVValueRef element = QVProperListFetchElementAtIndex(list, index);
    QVTypeInfoRef type = QVValueGetTypeInfo(element);
    if (type == kQVNumberTypeInfo) {
        r_number = static_cast<QVNumberRef>(QVValueRetain(element));
        return true;
    }
    if (!QVTypeInfoConforms(type, kQVNumberTypeInfo)) {
        // Resets the error state, so that a wrong element type comes back as a plain false and the
        // caller can throw its own, more fitting error.
        QVErrorReset();
        return false;
    }
    // The foreign descriptor sits on the underlying type, so names wrapped around it are removed
    // first.
    QVTypeInfoRef bound = QVTypeInfoSkipNamed(type);
    if (!QVTypeInfoIsForeign(bound)) return false;
    const QVForeignTypeDescriptor* descriptor = QVForeignTypeInfoGetDescriptor(bound);
    QVValueRef number = nullptr;
    if (descriptor->doimport == nullptr ||
        !descriptor->doimport(descriptor, QVForeignValueGetContentsPtr(element), false, number))
        return false;
    // An import may produce something other than a number; that value is ours and is released
    // before giving up.
    if (QVValueGetTypeInfo(number) != kQVNumberTypeInfo) {
        QVValueRelease(number);
        return false;
    }
    r_number = static_cast<QVNumberRef>(number);
    return true;
}

// The list must have exactly count elements. If a later element is no number, the earlier ones are
// already in r_doubles, so callers may use the array only when this returns true.
bool QVCanvasProperListFetchDoubles(QVProperListRef list, uint32_t count, double* r_doubles) {
    if (QVProperListGetLength(list) != count) return false;
    for (uint32_t i = 0; i < count; ++i) {
        QVNumberRef number = nullptr;
        if (!QVCanvasProperListFetchNumber(list, i, number)) return false;
        r_doubles[i] = QVNumberFetchAsReal(number);
        // Each number was fetched with a reference of its own, which ends here once its value has
        // been read.
        QVValueRelease(number);
    }
    return true;
}

bool QVCanvasProperListFetchFloats(QVProperListRef list, uint32_t count, float* r_floats) {
    double values[8];
    // The count is tested first, since the local array holds 8. Going through it also leaves
    // r_floats untouched when any element fails.
    if (count > 8 || !QVCanvasProperListFetchDoubles(list, count, values)) return false;
    for (uint32_t i = 0; i < count; ++i)
        r_floats[i] = float(values[i]);
    return true;
}

// Fetches the doubles first, then rounds and stores them one at a time. With 5 and 3000000000 it
// returns false although 5 is already stored.
bool QVCanvasProperListFetchIntegers(QVProperListRef list, uint32_t count, int32_t* r_integers) {
    double values[8];
    if (count > 8 || !QVCanvasProperListFetchDoubles(list, count, values)) return false;
    for (uint32_t i = 0; i < count; ++i) {
        // Halves away from zero; what a 32-bit integer cannot hold is no size.
        double rounded = std::round(values[i]);
        // Written as a negated range test so that a NaN, for which both comparisons are false, is
        // refused as well. The bounds apply after rounding: 2147483647.4 still fits, 2147483647.5
        // does not.
        if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) return false;
        r_integers[i] = int32_t(rounded);
    }
    return true;
}

// Builds a list of at most 8 numbers; a larger count returns false before anything is made. The
// caller owns the resulting list.
bool QVCanvasProperListCreateWithReals(const double* reals, uint32_t count,
                                       QVProperListRef& r_list) {
    QVValueRef numbers[8] = {};
    if (count > 8) return false;
    for (uint32_t i = 0; i < count; ++i) {
        QVNumberRef number = nullptr;
        if (!QVNumberCreateWithReal(reals[i], number)) {
            // Only the numbers made before the failing one exist, so only the first i are
            // released.
            for (uint32_t j = 0; j < i; ++j)
                QVValueRelease(numbers[j]);
            return false;
        }
        numbers[i] = number;
    }
    bool made = QVProperListCreate(numbers, count, r_list);
    // The local references are dropped whether or not the list was made.
    for (uint32_t i = 0; i < count; ++i)
        QVValueRelease(numbers[i]);
    return made;
}

// These pairs translate between scripts' words and the integer codes by way of the name tables.
// Reading ignores case; writing hands the caller a string to release. Neither throws, so a caller
// that needs an error raises it itself.
bool QVCanvasBlendModeFromString(QVStringRef s, int32_t& r) {
    return FromString(kQVCanvasNamesBlendModes, s, r);
}
// False for the codes 28 to 53 too, which are in range but have no name.
bool QVCanvasBlendModeToString(int32_t c, QVStringRef& r) {
    return ToString(kQVCanvasNamesBlendModes, c, r);
}
// Gives the word for the same codes that UsesSize and UsesDistance test: 1 is "inner shadow".
bool QVCanvasEffectTypeToString(int32_t c, QVStringRef& r) {
    return ToString(kQVCanvasNamesEffectTypes, c, r);
}
// Codes run from 0 for "color" to 7 for "source".
bool QVCanvasEffectPropertyFromString(QVStringRef s, int32_t& r) {
    return FromString(kQVCanvasNamesEffectProperties, s, r);
}
bool QVCanvasEffectPropertyToString(int32_t c, QVStringRef& r) {
    return ToString(kQVCanvasNamesEffectProperties, c, r);
}
// "edge" is 0 and "center" is 1.
bool QVCanvasEffectSourceFromString(QVStringRef s, int32_t& r) {
    return FromString(kQVCanvasNamesEffectSources, s, r);
}
bool QVCanvasEffectSourceToString(int32_t c, QVStringRef& r) {
    return ToString(kQVCanvasNamesEffectSources, c, r);
}
// "linear" is 0 and "sqrtxy" is 6; an unknown word leaves r unchanged.
bool QVCanvasGradientTypeFromString(QVStringRef s, int32_t& r) {
    return FromString(kQVCanvasNamesGradientTypes, s, r);
}
bool QVCanvasGradientTypeToString(int32_t c, QVStringRef& r) {
    return ToString(kQVCanvasNamesGradientTypes, c, r);
}
// "non zero" is 0 and "even odd" is 1; the space is part of the word, so "evenodd" is not found.
bool QVCanvasFillRuleFromString(QVStringRef s, int32_t& r) {
    return FromString(kQVCanvasNamesFillRules, s, r);
}
bool QVCanvasFillRuleToString(int32_t c, QVStringRef& r) {
    return ToString(kQVCanvasNamesFillRules, c, r);
}
// Codes rise with the quality, from "none" at 0 to "high" at 3.
bool QVCanvasResizeQualityFromString(QVStringRef s, int32_t& r) {
    return FromString(kQVCanvasNamesResizeQualities, s, r);
}
bool QVCanvasResizeQualityToString(int32_t c, QVStringRef& r) {
    return ToString(kQVCanvasNamesResizeQualities, c, r);
}
// "bevel" is 0, "round" 1 and "miter" 2.
bool QVCanvasJoinStyleFromString(QVStringRef s, int32_t& r) {
    return FromString(kQVCanvasNamesJoinStyles, s, r);
}
bool QVCanvasJoinStyleToString(int32_t c, QVStringRef& r) {
    return ToString(kQVCanvasNamesJoinStyles, c, r);
}
// "round" is 1 here as it is among the join styles, but the tables are separate: code 2 means
// "square" for a cap and "miter" for a join.
bool QVCanvasCapStyleFromString(QVStringRef s, int32_t& r) {
    return FromString(kQVCanvasNamesCapStyles, s, r);
}
bool QVCanvasCapStyleToString(int32_t c, QVStringRef& r) {
    return ToString(kQVCanvasNamesCapStyles, c, r);
}

}  // extern "C"
