// The canvas module's values: rectangles, points, colours, transforms, images, paints,
// gradients, paths, effects and fonts as interned foundation custom values, and the routines
// builder code reaches through the module's foreign handlers. Every routine returns nothing and
// fails only by leaving an error pending; a routine that fails writes none of its outputs, and
// one that changes a value replaces the variable only when the new value is another one.
#pragma once

#include <cstdint>

#include "foundation/array.h"
#include "foundation/data.h"
#include "foundation/proper_list.h"
#include "foundation/string.h"
#include "foundation/typeinfo.h"
#include "graphics/context.h"
#include "graphics/geometry.h"
#include "graphics/path.h"

// Declares the C-linkage surface through which canvas values are made, read and changed and
// through which a canvas is drawn on. Every canvas value has the one static type QVCanvasValueRef,
// so the compiler accepts a point where a rectangle is wanted and argument order has to be watched
// by hand. Parameters starting with r_ are outputs, and those starting with x_ are variables that
// are read and may then be replaced. Module start-up comes first; after that a widget's drawing
// runs between QVCanvasPushCurrent and QVCanvasPopCurrent, with property setters and path building
// taking effect at the drawing operations that follow them.
struct QVFont;
// Declared but not defined here, so code that includes this header can pass a rep along but cannot
// look inside it or delete it properly.
class QVImageRep;
// A plain pointer under another name: copying it takes no reference, so each holder has to settle
// its own ownership.
typedef QVImageRep* QVImageRepRef;

// Canvas values are foundation values: the shims hand them over as value references.
typedef QVValueRef QVCanvasValueRef;

extern "C" {

// ---- The frame ------------------------------------------------------------------------------

extern QVTypeInfoRef kQVCanvasRectangleTypeInfo;
// These are assignable variables, not constants. A copy taken before the module's types step has
// run keeps the old pointer and does not follow a later assignment, so read them at the point of
// use.
extern QVTypeInfoRef kQVCanvasPointTypeInfo;
extern QVTypeInfoRef kQVCanvasColorTypeInfo;
extern QVTypeInfoRef kQVCanvasTransformTypeInfo;
extern QVTypeInfoRef kQVCanvasImageTypeInfo;
// Solid paints, patterns and gradients have type infos of their own below, yet all three travel to
// QVCanvasSetPaint through one parameter type. Code that receives a paint has to look at the
// value's type info to know which kind it holds.
extern QVTypeInfoRef kQVCanvasPaintTypeInfo;
extern QVTypeInfoRef kQVCanvasSolidPaintTypeInfo;
extern QVTypeInfoRef kQVCanvasPatternTypeInfo;
extern QVTypeInfoRef kQVCanvasGradientTypeInfo;
extern QVTypeInfoRef kQVCanvasGradientStopTypeInfo;
extern QVTypeInfoRef kQVCanvasPathTypeInfo;
extern QVTypeInfoRef kQVCanvasEffectTypeInfo;
extern QVTypeInfoRef kQVCanvasFontTypeInfo;
extern QVTypeInfoRef kQVCanvasTypeInfo;

// C linkage makes these functions findable by their plain names, and it also rules out
// overloading. That is why each variant in this header needs a full name of its own, such as the
// WithList forms; renaming one breaks callers that look it up by name.
QVTypeInfoRef QVCanvasRectangleTypeInfo(void);
QVTypeInfoRef QVCanvasPointTypeInfo(void);
QVTypeInfoRef QVCanvasColorTypeInfo(void);
QVTypeInfoRef QVCanvasTransformTypeInfo(void);
QVTypeInfoRef QVCanvasImageTypeInfo(void);
QVTypeInfoRef QVCanvasPaintTypeInfo(void);
QVTypeInfoRef QVCanvasSolidPaintTypeInfo(void);
QVTypeInfoRef QVCanvasPatternTypeInfo(void);
QVTypeInfoRef QVCanvasGradientTypeInfo(void);
QVTypeInfoRef QVCanvasGradientStopTypeInfo(void);
QVTypeInfoRef QVCanvasPathTypeInfo(void);
QVTypeInfoRef QVCanvasEffectTypeInfo(void);
QVTypeInfoRef QVCanvasFontTypeInfo(void);
QVTypeInfoRef QVCanvasTypeInfo(void);

// Type infos for the errors, one for each kind of failure, so that a handler can tell a bad colour
// list from a bad point list. An error that needs no named values can be raised by passing its
// type to QVCanvasThrowError.
extern QVTypeInfoRef kQVCanvasRectangleListFormatErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasPointListFormatErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasColorListFormatErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasScaleListFormatErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasTranslationListFormatErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasSkewListFormatErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasRadiiListFormatErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasImageSizeListFormatErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasTransformMatrixListFormatErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasTransformDecomposeErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasImageRepReferencedErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasImageRepDataErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasImageRepPixelsErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasImageRepGetGeometryErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasImageRepGetMetadataErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasImageRepGetDensityErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasImageRepLockErrorTypeInfo;
// A gradient can be refused for its ramp as a whole, for one stop's offset or for the order of the
// stops, and each has a separate error. Keep them apart when changing the ramp checks, since
// scripts may tell them apart too.
extern QVTypeInfoRef kQVCanvasGradientInvalidRampErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasGradientStopRangeErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasGradientStopOrderErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasGradientTypeErrorTypeInfo;
// Three separate refusals: a property that is not one at all, a property the effect's type does
// not have, and a property whose value is unsuitable.
extern QVTypeInfoRef kQVCanvasEffectInvalidPropertyErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasEffectPropertyNotAvailableErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasEffectPropertyInvalidValueErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasPathPointListFormatErrorTypeInfo;
extern QVTypeInfoRef kQVCanvasSVGPathParseErrorTypeInfo;

// The module's initialise function: errors, names, types, then constants; false when one
// cannot be made. Finalise releases each of them once.
[[nodiscard]] bool QVCanvasModuleInitialize(void);
// The default font is held by the module up to this call, so code that relies on the module
// keeping it must be done by then.
void QVCanvasModuleFinalize(void);
// The four steps below are the parts of QVCanvasModuleInitialize and are meant to run in its
// order. A step that returns false stops the start-up, so a new type, name or constant belongs in
// the step that makes its kind, after the things it depends on.
[[nodiscard]] bool QVCanvasErrorsInitialize(void);
[[nodiscard]] bool QVCanvasNamesInitialize(void);
[[nodiscard]] bool QVCanvasTypesInitialize(void);
[[nodiscard]] bool QVCanvasConstantsInitialize(void);

// The current canvas: a canvas value over the context becomes current; the previous one (or
// none) is handed to the caller, who gives it back to pop.
QVCanvasValueRef QVCanvasPushCurrent(QVGContextRef context);
// Pass exactly what the matching push returned, in reverse order. If a drawing over A contains a
// drawing over B, the first push returns none and the second returns A's canvas; the pops then
// take A's canvas first and none last. Swapping them would leave the wrong canvas current.
void QVCanvasPopCurrent(QVCanvasValueRef previous);
// The current canvas without a new reference; none outside a widget's drawing.
QVCanvasValueRef QVCanvasGetCurrent(void);
// A canvas value holding the context.
[[nodiscard]] bool QVCanvasCreate(QVGContextRef context, QVCanvasValueRef& r_canvas);
// The inverse of QVCanvasCreate: it yields the context the canvas value was made over.
QVGContextRef QVCanvasGetContext(QVCanvasValueRef canvas);

// An error of the type with no named values, made pending; always false.
bool QVCanvasThrowError(QVTypeInfoRef type);

// The number at the index: a number, or a foreign value whose type conforms to number,
// converted. False for anything else or past the end.
[[nodiscard]] bool QVCanvasProperListFetchNumber(QVProperListRef list, uint32_t index,
                                                 QVNumberRef& r_number);
// Exactly count numbers, each read as a double and narrowed.
[[nodiscard]] bool QVCanvasProperListFetchFloats(QVProperListRef list, uint32_t count,
                                                 float* r_floats);
// Keeps the full double, unlike the float form above, where 16777217 would come back as 16777216
// because a float has 24 significant bits. The output pointer carries no size, so the caller must
// provide room for count entries.
[[nodiscard]] bool QVCanvasProperListFetchDoubles(QVProperListRef list, uint32_t count,
                                                  double* r_doubles);
// The output holds whole 32-bit numbers, so a list whose fractions matter has to go through one of
// the two forms above.
[[nodiscard]] bool QVCanvasProperListFetchIntegers(QVProperListRef list, uint32_t count,
                                                   int32_t* r_integers);
// Takes doubles, so a caller holding floats has to copy them into a double array first; passing a
// float array does not compile. Widening adds no precision: 0.1f arrives in the list as about
// 0.1000000015.
[[nodiscard]] bool QVCanvasProperListCreateWithReals(const double* reals, uint32_t count,
                                                     QVProperListRef& r_list);

// Name tables: the from-string lookups are caseless and fail without an error when nothing
// matches; the to-string lookups fail without an error for an empty or missing slot.
[[nodiscard]] bool QVCanvasBlendModeFromString(QVStringRef string, int32_t& r_code);
// The code is a slot in the name table. Because the from-string lookup ignores case and this one
// returns the table's own spelling, a name that goes in and out again may come back in different
// letter case.
[[nodiscard]] bool QVCanvasBlendModeToString(int32_t code, QVStringRef& r_string);
// Effect types have just this direction: no from-string lookup is declared for them, and effects
// are made from a numeric type code.
[[nodiscard]] bool QVCanvasEffectTypeToString(int32_t code, QVStringRef& r_string);
// A false result leaves no error pending, so a caller that must report an unknown property name
// has to throw the error itself.
[[nodiscard]] bool QVCanvasEffectPropertyFromString(QVStringRef string, int32_t& r_code);
[[nodiscard]] bool QVCanvasEffectPropertyToString(int32_t code, QVStringRef& r_string);
[[nodiscard]] bool QVCanvasEffectSourceFromString(QVStringRef string, int32_t& r_code);
[[nodiscard]] bool QVCanvasEffectSourceToString(int32_t code, QVStringRef& r_string);
// As with the other lookups, a false result is silent. A caller that returns at once without
// throwing makes a misspelt type look like a successful call.
[[nodiscard]] bool QVCanvasGradientTypeFromString(QVStringRef string, int32_t& r_code);
[[nodiscard]] bool QVCanvasGradientTypeToString(int32_t code, QVStringRef& r_string);
[[nodiscard]] bool QVCanvasFillRuleFromString(QVStringRef string, int32_t& r_code);
[[nodiscard]] bool QVCanvasFillRuleToString(int32_t code, QVStringRef& r_string);
[[nodiscard]] bool QVCanvasResizeQualityFromString(QVStringRef string, int32_t& r_code);
[[nodiscard]] bool QVCanvasResizeQualityToString(int32_t code, QVStringRef& r_string);
[[nodiscard]] bool QVCanvasJoinStyleFromString(QVStringRef string, int32_t& r_code);
[[nodiscard]] bool QVCanvasJoinStyleToString(int32_t code, QVStringRef& r_string);
[[nodiscard]] bool QVCanvasCapStyleFromString(QVStringRef string, int32_t& r_code);
[[nodiscard]] bool QVCanvasCapStyleToString(int32_t code, QVStringRef& r_string);

// Makers and readers for engine code; a reader hands out what the value holds without a new
// reference.
[[nodiscard]] bool QVCanvasRectangleCreate(QVGRectangle rect, QVCanvasValueRef& r_rect);
// Returned by value, so the caller gets its own copy of the rectangle; changing it does not alter
// the canvas value. To change the value, make a new one from the edited copy.
QVGRectangle QVCanvasRectangleGetRect(QVCanvasValueRef rect);
[[nodiscard]] bool QVCanvasPointCreate(QVGPoint point, QVCanvasValueRef& r_point);
QVGPoint QVCanvasPointGetPoint(QVCanvasValueRef point);
// Components are floats in red, green, blue, alpha order, while the packed form puts alpha first.
// For red 1, green 0.5, blue 0, alpha 1, QVCanvasColorToGraphicsColor gives 0xFFFF7F00: 0.5 times
// 255 is 127.5, truncated to 127 or 0x7F. A component of 1.5 is limited to 255 there and one of
// -0.2 to 0.
[[nodiscard]] bool QVCanvasColorCreateWithRGBA(float red, float green, float blue, float alpha,
                                               QVCanvasValueRef& r_color);
[[nodiscard]] bool QVCanvasTransformCreate(QVGAffineTransform transform,
                                           QVCanvasValueRef& r_transform);
// A copy by value, like the rectangle and point readers, so it stays usable after the transform
// value is gone.
QVGAffineTransform QVCanvasTransformGetTransform(QVCanvasValueRef transform);
[[nodiscard]] bool QVCanvasImageCreateWithImageRep(QVImageRepRef rep, QVCanvasValueRef& r_image);
// The rep is borrowed from the image. A caller that needs it after giving up the image must take
// its own reference first.
QVImageRepRef QVCanvasImageGetImageRep(QVCanvasValueRef image);
[[nodiscard]] bool QVCanvasSolidPaintCreateWithColor(QVCanvasValueRef color,
                                                     QVCanvasValueRef& r_paint);
// Joins two existing canvas values; both arguments have the same static type, so an image and a
// transform passed the wrong way round still compile.
[[nodiscard]] bool QVCanvasPatternCreate(QVCanvasValueRef image, QVCanvasValueRef transform,
                                         QVCanvasValueRef& r_pattern);
[[nodiscard]] bool QVCanvasGradientStopCreate(float offset, QVCanvasValueRef color,
                                              QVCanvasValueRef& r_stop);
// Holds an immutable copy of the path; false for an invalid path.
[[nodiscard]] bool QVCanvasPathCreate(QVGPathRef path, QVCanvasValueRef& r_path);
// Hands out the held path itself, borrowed and immutable. Because the value took a copy when it
// was made, later edits to the path passed to QVCanvasPathCreate do not show up here. Code that
// wants to extend the path needs a mutable copy.
QVGPathRef QVCanvasPathGetPath(QVCanvasValueRef path);
[[nodiscard]] bool QVCanvasFontCreate(QVFont* font, QVCanvasValueRef& r_font);
// The pointer is borrowed from the font value, so keep that value referenced for as long as the
// pointer is in use.
QVFont* QVCanvasFontGetFont(QVCanvasValueRef font);
// "Helvetica", plain, 12: made at first use and kept until the module finalises.
[[nodiscard]] bool QVCanvasGetDefaultFont(QVCanvasValueRef& r_font);

// 0xAARRGGBB: each component times 255, limited to 0 to 255, truncated.
QVGColor QVCanvasColorToGraphicsColor(QVCanvasValueRef color);

// ---- Rectangles, points, colours --------------------------------------------------------------

void QVCanvasRectangleMakeWithLTRB(float left, float top, float right, float bottom,
                                   QVCanvasValueRef* r_rect);
// There is no result to test: after a bad list an error is pending and *r_rect still holds what it
// held before. Check for the pending error before using the variable.
void QVCanvasRectangleMakeWithList(QVProperListRef list, QVCanvasValueRef* r_rect);
void QVCanvasRectangleGetLeft(QVCanvasValueRef rect, float* r_value);
void QVCanvasRectangleGetTop(QVCanvasValueRef rect, float* r_value);
void QVCanvasRectangleGetRight(QVCanvasValueRef rect, float* r_value);
void QVCanvasRectangleGetBottom(QVCanvasValueRef rect, float* r_value);
void QVCanvasRectangleGetWidth(QVCanvasValueRef rect, float* r_value);
void QVCanvasRectangleGetHeight(QVCanvasValueRef rect, float* r_value);
// The rectangle itself is not edited; *x_rect is pointed at another value when the edge changes.
// Other holders of the old rectangle keep seeing the old edge, and a copy of the pointer taken
// before the call must not be assumed to be the variable's value afterwards.
void QVCanvasRectangleSetLeft(float value, QVCanvasValueRef* x_rect);
void QVCanvasRectangleSetTop(float value, QVCanvasValueRef* x_rect);
void QVCanvasRectangleSetRight(float value, QVCanvasValueRef* x_rect);
void QVCanvasRectangleSetBottom(float value, QVCanvasValueRef* x_rect);
void QVCanvasRectangleSetWidth(float value, QVCanvasValueRef* x_rect);
void QVCanvasRectangleSetHeight(float value, QVCanvasValueRef* x_rect);

// Points are interned, so making the same point twice yields the same value rather than two
// objects.
void QVCanvasPointMake(float x, float y, QVCanvasValueRef* r_point);
void QVCanvasPointMakeWithList(QVProperListRef list, QVCanvasValueRef* r_point);
void QVCanvasPointGetX(QVCanvasValueRef point, float* r_value);
void QVCanvasPointGetY(QVCanvasValueRef point, float* r_value);
void QVCanvasPointSetX(float value, QVCanvasValueRef* x_point);
void QVCanvasPointSetY(float value, QVCanvasValueRef* x_point);

void QVCanvasColorMakeRGBA(float red, float green, float blue, float alpha,
                           QVCanvasValueRef* r_color);
void QVCanvasColorMakeWithList(QVProperListRef list, QVCanvasValueRef* r_color);
// Component getters report the float component, not the 0 to 255 byte of the packed colour.
void QVCanvasColorGetRed(QVCanvasValueRef color, float* r_value);
void QVCanvasColorGetGreen(QVCanvasValueRef color, float* r_value);
void QVCanvasColorGetBlue(QVCanvasValueRef color, float* r_value);
void QVCanvasColorGetAlpha(QVCanvasValueRef color, float* r_value);
void QVCanvasColorSetRed(float value, QVCanvasValueRef* x_color);
void QVCanvasColorSetGreen(float value, QVCanvasValueRef* x_color);
void QVCanvasColorSetBlue(float value, QVCanvasValueRef* x_color);
void QVCanvasColorSetAlpha(float value, QVCanvasValueRef* x_color);

// ---- Transforms -------------------------------------------------------------------------------

void QVCanvasTransformMakeIdentity(QVCanvasValueRef* r_transform);
void QVCanvasTransformMakeScale(float sx, float sy, QVCanvasValueRef* r_transform);
void QVCanvasTransformMakeScaleWithList(QVProperListRef list, QVCanvasValueRef* r_transform);
void QVCanvasTransformMakeRotation(float angle, QVCanvasValueRef* r_transform);
void QVCanvasTransformMakeTranslation(float dx, float dy, QVCanvasValueRef* r_transform);
void QVCanvasTransformMakeTranslationWithList(QVProperListRef list, QVCanvasValueRef* r_transform);
void QVCanvasTransformMakeSkew(float skew_x, float skew_y, QVCanvasValueRef* r_transform);
void QVCanvasTransformMakeSkewWithList(QVProperListRef list, QVCanvasValueRef* r_transform);
// An affine transform has six free values; the constant part of the 3 by 3 matrix is not passed.
// The six arguments are all floats, so the compiler does not notice two of them swapped.
void QVCanvasTransformMakeWithMatrixValues(float a, float b, float c, float d, float tx, float ty,
                                           QVCanvasValueRef* r_transform);
void QVCanvasTransformMakeWithMatrixAsList(QVProperListRef list, QVCanvasValueRef* r_transform);
void QVCanvasTransformGetMatrixAsList(QVCanvasValueRef transform, QVProperListRef* r_list);
void QVCanvasTransformSetMatrixAsList(QVProperListRef list, QVCanvasValueRef* x_transform);
// A transform whose a * d - b * c is 0 has no inverse. A scale of 0 by 1 is one: 0 * 1 - 0 * 0 =
// 0. Look for a pending error before using *r_transform.
void QVCanvasTransformGetInverse(QVCanvasValueRef transform, QVCanvasValueRef* r_transform);
// The matrix has no field for scale, rotation or skew, so these parts have to be worked out from
// its values. Some matrices do not split up that way, and decomposing has an error type of its own
// for it.
void QVCanvasTransformGetScaleAsList(QVCanvasValueRef transform, QVProperListRef* r_list);
void QVCanvasTransformSetScaleAsList(QVProperListRef list, QVCanvasValueRef* x_transform);
// In degrees, as is the value QVCanvasTransformSetRotation takes; a caller using the C maths
// functions has to convert, with 90 degrees being about 1.5708 radians.
void QVCanvasTransformGetRotation(QVCanvasValueRef transform, float* r_degrees);
void QVCanvasTransformSetRotation(float degrees, QVCanvasValueRef* x_transform);
void QVCanvasTransformGetSkewAsList(QVCanvasValueRef transform, QVProperListRef* r_list);
void QVCanvasTransformSetSkewAsList(QVProperListRef list, QVCanvasValueRef* x_transform);
void QVCanvasTransformGetTranslationAsList(QVCanvasValueRef transform, QVProperListRef* r_list);
void QVCanvasTransformSetTranslationAsList(QVProperListRef list, QVCanvasValueRef* x_transform);
// Takes the variable first and the operand second, the reverse of the Set routines above, which
// take the new value first.
void QVCanvasTransformConcat(QVCanvasValueRef* x_transform, QVCanvasValueRef other);
void QVCanvasTransformScale(QVCanvasValueRef* x_transform, float sx, float sy);
void QVCanvasTransformScaleWithList(QVCanvasValueRef* x_transform, QVProperListRef list);
void QVCanvasTransformRotate(QVCanvasValueRef* x_transform, float angle);
void QVCanvasTransformTranslate(QVCanvasValueRef* x_transform, float dx, float dy);
void QVCanvasTransformTranslateWithList(QVCanvasValueRef* x_transform, QVProperListRef list);
void QVCanvasTransformSkew(QVCanvasValueRef* x_transform, float skew_x, float skew_y);
void QVCanvasTransformSkewWithList(QVCanvasValueRef* x_transform, QVProperListRef list);
// The operands are not interchangeable. Applying a scale by 2 and then a move by 10 takes x = 5 to
// 20, while the move followed by the scale takes it to 30. Neither input is changed.
void QVCanvasTransformMultiply(QVCanvasValueRef left, QVCanvasValueRef right,
                               QVCanvasValueRef* r_transform);

// ---- Paths ------------------------------------------------------------------------------------

void QVCanvasPathMakeEmpty(QVCanvasValueRef* r_path);
// Reads path instructions from text, the kind of text QVCanvasPathGetInstructionsAsString
// produces. Text that cannot be parsed leaves an error pending and *r_path as it was.
void QVCanvasPathMakeWithInstructionsAsString(QVStringRef text, QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithRectangle(QVCanvasValueRef rect, QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithRoundedRectangle(QVCanvasValueRef rect, float radius,
                                          QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithRoundedRectangleWithRadii(QVCanvasValueRef rect, float x_radius,
                                                   float y_radius, QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithRoundedRectangleWithRadiiAsList(QVCanvasValueRef rect,
                                                         QVProperListRef radii,
                                                         QVCanvasValueRef* r_path);
// The radii are half the axes. With the centre at 50, 50 and radii 30 and 20, the ellipse runs
// from 20 to 80 across and from 30 to 70 down.
void QVCanvasPathMakeWithEllipse(QVCanvasValueRef centre, float x_radius, float y_radius,
                                 QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithEllipseWithRadiiAsList(QVCanvasValueRef centre, QVProperListRef radii,
                                                QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithCircle(QVCanvasValueRef centre, float radius, QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithLine(QVCanvasValueRef from, QVCanvasValueRef to, QVCanvasValueRef* r_path);
// The closed flag decides between a polygon and an open line: three points give a triangle when it
// is true and two joined segments when it is false.
void QVCanvasPathMakeWithPoints(bool closed, QVProperListRef points, QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithArcWithRadius(QVCanvasValueRef centre, float radius, float start,
                                       float end, QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithArcWithRadiiAsList(QVCanvasValueRef centre, QVProperListRef radii,
                                            float start, float end, QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithSectorWithRadius(QVCanvasValueRef centre, float radius, float start,
                                          float end, QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithSectorWithRadiiAsList(QVCanvasValueRef centre, QVProperListRef radii,
                                               float start, float end, QVCanvasValueRef* r_path);
// Three shapes share these arguments. An arc is the curve alone, a sector also joins both ends to
// the centre, and a segment joins the two ends to each other by a straight chord.
void QVCanvasPathMakeWithSegmentWithRadius(QVCanvasValueRef centre, float radius, float start,
                                           float end, QVCanvasValueRef* r_path);
void QVCanvasPathMakeWithSegmentWithRadiiAsList(QVCanvasValueRef centre, QVProperListRef radii,
                                                float start, float end, QVCanvasValueRef* r_path);
void QVCanvasPathGetSubpaths(int32_t first, int32_t last, QVCanvasValueRef path,
                             QVCanvasValueRef* r_path);
void QVCanvasPathGetSubpath(int32_t index, QVCanvasValueRef path, QVCanvasValueRef* r_path);
void QVCanvasPathGetBoundingBox(QVCanvasValueRef path, QVCanvasValueRef* r_rect);
void QVCanvasPathGetInstructionsAsString(QVCanvasValueRef path, QVStringRef* r_text);
// The held path is immutable, so a transformed path is a new value placed in *x_path. Paths
// already handed to something else under the old value stay as they were.
void QVCanvasPathTransform(QVCanvasValueRef* x_path, QVCanvasValueRef transform);
void QVCanvasPathScale(QVCanvasValueRef* x_path, float sx, float sy);
void QVCanvasPathScaleWithList(QVCanvasValueRef* x_path, QVProperListRef list);
void QVCanvasPathRotate(QVCanvasValueRef* x_path, float angle);
void QVCanvasPathTranslate(QVCanvasValueRef* x_path, float dx, float dy);
void QVCanvasPathTranslateWithList(QVCanvasValueRef* x_path, QVProperListRef list);
// From here on the operand comes first and the path variable last, the opposite of the transform
// routines just above.
void QVCanvasPathAddPath(QVCanvasValueRef other, QVCanvasValueRef* x_path);
void QVCanvasPathMoveTo(QVCanvasValueRef point, QVCanvasValueRef* x_path);
void QVCanvasPathLineTo(QVCanvasValueRef point, QVCanvasValueRef* x_path);
// One control point gives a quadratic curve and the two of the next routine a cubic one. Both
// start where the path currently ends, so a move or another segment has to come first.
void QVCanvasPathCurveThroughPoint(QVCanvasValueRef control, QVCanvasValueRef end,
                                   QVCanvasValueRef* x_path);
void QVCanvasPathCurveThroughPoints(QVCanvasValueRef control_1, QVCanvasValueRef control_2,
                                    QVCanvasValueRef end, QVCanvasValueRef* x_path);
void QVCanvasPathClosePath(QVCanvasValueRef* x_path);
void QVCanvasPathArcTo(QVCanvasValueRef tangent, QVCanvasValueRef end, float radius,
                       QVCanvasValueRef* x_path);
// For given radii, rotation and end points there are in general four possible arcs, two on each of
// two ellipses. large_arc picks the longer or shorter one and sweep the direction of travel, so
// both flags are needed to settle on one.
void QVCanvasPathEllipticArcToWithFlagsWithRadiiAsList(QVCanvasValueRef end, QVProperListRef radii,
                                                       float rotation, bool large_arc, bool sweep,
                                                       QVCanvasValueRef* x_path);
// Has no flags, so a caller that cares which of the possible arcs is drawn needs the form above.
void QVCanvasPathEllipticArcToWithRadiiAsList(QVCanvasValueRef end, QVProperListRef radii,
                                              float rotation, QVCanvasValueRef* x_path);

}  // extern "C"

extern "C" {

// ---- Images -----------------------------------------------------------------------------------

void QVCanvasImageMakeWithPath(QVStringRef path, QVCanvasValueRef* r_image);
void QVCanvasImageMakeWithResourceFile(QVStringRef path, QVCanvasValueRef* r_image);
void QVCanvasImageMakeWithData(QVDataRef data, QVCanvasValueRef* r_image);
// Raw pixels carry no dimensions, so the same eight pixels could be a 4 by 2 or a 2 by 4 image.
// Width and height have to agree with the data, and format says how the bytes of a pixel are
// arranged.
void QVCanvasImageMakeWithPixelsInFormat(int32_t width, int32_t height, QVDataRef pixels,
                                         int32_t format, QVCanvasValueRef* r_image);
void QVCanvasImageMakeWithPixels(int32_t width, int32_t height, QVDataRef pixels,
                                 QVCanvasValueRef* r_image);
void QVCanvasImageMakeWithPixelsWithSizeAsList(QVProperListRef size, QVDataRef pixels,
                                               QVCanvasValueRef* r_image);
void QVCanvasImageGetWidth(QVCanvasValueRef image, uint32_t* r_width);
// Unsigned, whereas the makers above take signed sizes. Subtracting without a check wraps: a
// height of 4 minus 10u is 4294967290, so convert to a signed type before doing arithmetic that
// can go below zero.
void QVCanvasImageGetHeight(QVCanvasValueRef image, uint32_t* r_height);
void QVCanvasImageGetMetadata(QVCanvasValueRef image, QVArrayRef* r_metadata);
void QVCanvasImageGetDensity(QVCanvasValueRef image, double* r_density);
void QVCanvasImageGetPixels(QVCanvasValueRef image, QVDataRef* r_pixels);

// ---- Paints -----------------------------------------------------------------------------------

void QVCanvasSolidPaintMakeWithColor(QVCanvasValueRef color, QVCanvasValueRef* r_paint);
void QVCanvasSolidPaintGetColor(QVCanvasValueRef paint, QVCanvasValueRef* r_color);
// Replaces the paint variable, not the paint a canvas already holds. Call QVCanvasSetPaint again
// for the canvas to draw with the new colour.
void QVCanvasSolidPaintSetColor(QVCanvasValueRef color, QVCanvasValueRef* x_paint);

void QVCanvasPatternMakeWithImage(QVCanvasValueRef image, QVCanvasValueRef* r_pattern);
// The scaled, rotated and translated forms below are shorthands for this one that spare the caller
// from making a transform value first.
void QVCanvasPatternMakeWithTransformedImage(QVCanvasValueRef image, QVCanvasValueRef transform,
                                             QVCanvasValueRef* r_pattern);
void QVCanvasPatternMakeWithScaledImage(QVCanvasValueRef image, float sx, float sy,
                                        QVCanvasValueRef* r_pattern);
void QVCanvasPatternMakeWithImageScaledWithList(QVCanvasValueRef image, QVProperListRef list,
                                                QVCanvasValueRef* r_pattern);
void QVCanvasPatternMakeWithRotatedImage(QVCanvasValueRef image, float angle,
                                         QVCanvasValueRef* r_pattern);
void QVCanvasPatternMakeWithTranslatedImage(QVCanvasValueRef image, float dx, float dy,
                                            QVCanvasValueRef* r_pattern);
void QVCanvasPatternMakeWithImageTranslatedWithList(QVCanvasValueRef image, QVProperListRef list,
                                                    QVCanvasValueRef* r_pattern);
void QVCanvasPatternGetImage(QVCanvasValueRef pattern, QVCanvasValueRef* r_image);
void QVCanvasPatternGetTransform(QVCanvasValueRef pattern, QVCanvasValueRef* r_transform);
void QVCanvasPatternSetImage(QVCanvasValueRef image, QVCanvasValueRef* x_pattern);
void QVCanvasPatternSetTransform(QVCanvasValueRef transform, QVCanvasValueRef* x_pattern);
// Combines with the transform the pattern already has, whereas QVCanvasPatternSetTransform
// replaces it. On a pattern scaled by 2, applying a scale of 3 here gives 6; setting a scale of 3
// gives 3.
void QVCanvasPatternTransform(QVCanvasValueRef* x_pattern, QVCanvasValueRef transform);
void QVCanvasPatternScale(QVCanvasValueRef* x_pattern, float sx, float sy);
void QVCanvasPatternScaleWithList(QVCanvasValueRef* x_pattern, QVProperListRef list);
void QVCanvasPatternRotate(QVCanvasValueRef* x_pattern, float angle);
void QVCanvasPatternTranslate(QVCanvasValueRef* x_pattern, float dx, float dy);
void QVCanvasPatternTranslateWithList(QVCanvasValueRef* x_pattern, QVProperListRef list);

void QVCanvasGradientStopMake(float offset, QVCanvasValueRef color, QVCanvasValueRef* r_stop);
void QVCanvasGradientStopGetOffset(QVCanvasValueRef stop, float* r_offset);
void QVCanvasGradientStopGetColor(QVCanvasValueRef stop, QVCanvasValueRef* r_color);
// Changes the stop variable and no gradient. A gradient that holds the old stop keeps it until a
// ramp with the new one is passed to QVCanvasGradientSetRamp.
void QVCanvasGradientStopSetOffset(float offset, QVCanvasValueRef* x_stop);
void QVCanvasGradientStopSetColor(QVCanvasValueRef color, QVCanvasValueRef* x_stop);

void QVCanvasGradientEvaluateType(int32_t type, int32_t* r_type);
// The ramp is a list of gradient stops, whose offsets must be in range and in order. A refused
// ramp makes no gradient.
void QVCanvasGradientMakeWithRamp(int32_t type, QVProperListRef ramp, QVCanvasValueRef* r_gradient);
void QVCanvasGradientGetRamp(QVCanvasValueRef gradient, QVProperListRef* r_ramp);
// Swaps the whole ramp at once, which suits changing several stops together;
// QVCanvasGradientAddStop brings in a single one.
void QVCanvasGradientSetRamp(QVProperListRef ramp, QVCanvasValueRef* x_gradient);
void QVCanvasGradientGetTypeAsString(QVCanvasValueRef gradient, QVStringRef* r_type);
// Takes the type by name where QVCanvasGradientMakeWithRamp takes its numeric code, so the name
// has to be turned into a code first.
void QVCanvasGradientSetTypeAsString(QVStringRef type, QVCanvasValueRef* x_gradient);
void QVCanvasGradientGetRepeat(QVCanvasValueRef gradient, int32_t* r_repeat);
void QVCanvasGradientSetRepeat(int32_t repeat, QVCanvasValueRef* x_gradient);
void QVCanvasGradientGetWrap(QVCanvasValueRef gradient, bool* r_wrap);
void QVCanvasGradientSetWrap(bool wrap, QVCanvasValueRef* x_gradient);
void QVCanvasGradientGetMirror(QVCanvasValueRef gradient, bool* r_mirror);
void QVCanvasGradientSetMirror(bool mirror, QVCanvasValueRef* x_gradient);
void QVCanvasGradientGetFrom(QVCanvasValueRef gradient, QVCanvasValueRef* r_point);
void QVCanvasGradientGetTo(QVCanvasValueRef gradient, QVCanvasValueRef* r_point);
void QVCanvasGradientGetVia(QVCanvasValueRef gradient, QVCanvasValueRef* r_point);
void QVCanvasGradientSetFrom(QVCanvasValueRef point, QVCanvasValueRef* x_gradient);
void QVCanvasGradientSetTo(QVCanvasValueRef point, QVCanvasValueRef* x_gradient);
void QVCanvasGradientSetVia(QVCanvasValueRef point, QVCanvasValueRef* x_gradient);
void QVCanvasGradientGetTransform(QVCanvasValueRef gradient, QVCanvasValueRef* r_transform);
void QVCanvasGradientSetTransform(QVCanvasValueRef transform, QVCanvasValueRef* x_gradient);
void QVCanvasGradientAddStop(QVCanvasValueRef stop, QVCanvasValueRef* x_gradient);
// Adds to the gradient's present transform, in the same way as for patterns; use
// QVCanvasGradientSetTransform to start afresh.
void QVCanvasGradientTransform(QVCanvasValueRef* x_gradient, QVCanvasValueRef transform);
void QVCanvasGradientScale(QVCanvasValueRef* x_gradient, float sx, float sy);
void QVCanvasGradientScaleWithList(QVCanvasValueRef* x_gradient, QVProperListRef list);
void QVCanvasGradientRotate(QVCanvasValueRef* x_gradient, float angle);
void QVCanvasGradientTranslate(QVCanvasValueRef* x_gradient, float dx, float dy);
void QVCanvasGradientTranslateWithList(QVCanvasValueRef* x_gradient, QVProperListRef list);

// ---- Effects and fonts ------------------------------------------------------------------------

void QVCanvasEffectEvaluateType(int32_t type, int32_t* r_type);
void QVCanvasEffectMake(int32_t type, QVCanvasValueRef* r_effect);
// The array names properties by text, so a misspelt name, a property that does not suit the effect
// type and a bad value are all found at run time rather than by the compiler.
void QVCanvasEffectMakeWithPropertyArray(int32_t type, QVArrayRef properties,
                                         QVCanvasValueRef* r_effect);
// No matching setter is declared: an effect keeps the type it was made with, and another type
// means making another effect. Gradients differ, as their type can be set.
void QVCanvasEffectGetTypeAsString(QVCanvasValueRef effect, QVStringRef* r_type);
void QVCanvasEffectGetColor(QVCanvasValueRef effect, QVCanvasValueRef* r_color);
void QVCanvasEffectSetColor(QVCanvasValueRef color, QVCanvasValueRef* x_effect);
void QVCanvasEffectGetBlendModeAsString(QVCanvasValueRef effect, QVStringRef* r_mode);
void QVCanvasEffectSetBlendModeAsString(QVStringRef mode, QVCanvasValueRef* x_effect);
// A property may not exist for the effect's type. Then an error is pending and *r_value is not
// written, so a caller reading an uninitialised variable without checking gets garbage.
void QVCanvasEffectGetSize(QVCanvasValueRef effect, float* r_value);
void QVCanvasEffectSetSize(float value, QVCanvasValueRef* x_effect);
void QVCanvasEffectGetSpread(QVCanvasValueRef effect, float* r_value);
void QVCanvasEffectSetSpread(float value, QVCanvasValueRef* x_effect);
void QVCanvasEffectGetDistance(QVCanvasValueRef effect, float* r_value);
void QVCanvasEffectSetDistance(float value, QVCanvasValueRef* x_effect);
void QVCanvasEffectGetAngle(QVCanvasValueRef effect, float* r_value);
void QVCanvasEffectSetAngle(float value, QVCanvasValueRef* x_effect);
void QVCanvasEffectGetKnockOut(QVCanvasValueRef effect, bool* r_value);
void QVCanvasEffectSetKnockOut(bool value, QVCanvasValueRef* x_effect);
void QVCanvasEffectGetSourceAsString(QVCanvasValueRef effect, QVStringRef* r_source);
void QVCanvasEffectSetSourceAsString(QVStringRef source, QVCanvasValueRef* x_effect);

void QVCanvasFontMake(QVStringRef name, QVCanvasValueRef* r_font);
void QVCanvasFontMakeWithStyle(QVStringRef name, bool bold, bool italic, QVCanvasValueRef* r_font);
// The size is a whole number, so a fractional size such as 12.5 cannot be passed on unchanged.
void QVCanvasFontMakeWithSize(QVStringRef name, bool bold, bool italic, int32_t size,
                              QVCanvasValueRef* r_font);
void QVCanvasFontGetName(QVCanvasValueRef font, QVStringRef* r_name);
void QVCanvasFontSetName(QVStringRef name, QVCanvasValueRef* x_font);
void QVCanvasFontGetBold(QVCanvasValueRef font, bool* r_bold);
// Gives the variable another font value when the style differs. A canvas that was handed the
// earlier font goes on using it until QVCanvasSetFont is called again.
void QVCanvasFontSetBold(bool bold, QVCanvasValueRef* x_font);
void QVCanvasFontGetItalic(QVCanvasValueRef font, bool* r_italic);
void QVCanvasFontSetItalic(bool italic, QVCanvasValueRef* x_font);
void QVCanvasFontGetSize(QVCanvasValueRef font, int32_t* r_size);
void QVCanvasFontSetSize(int32_t size, QVCanvasValueRef* x_font);
void QVCanvasFontGetHandle(QVCanvasValueRef font, void** r_handle);
void QVCanvasFontMeasureTextTypographicBounds(QVStringRef text, QVCanvasValueRef font,
                                              QVCanvasValueRef* r_rect);
// Image bounds follow the marks the glyphs make, while typographic bounds follow the font's
// metrics and advances. A trailing space therefore widens the typographic box but not the image
// box, so use the typographic one for laying out text.
void QVCanvasFontMeasureTextImageBounds(QVStringRef text, QVCanvasValueRef font,
                                        QVCanvasValueRef* r_rect);

}  // extern "C"

extern "C" {

// ---- The canvas and its drawing properties -----------------------------------------------------
// Setters take the new value first and the canvas second; they change the canvas in place and
// reach the context only at the next drawing operation. An unknown name changes nothing.

void QVCanvasGetPaint(QVCanvasValueRef canvas, QVCanvasValueRef* r_paint);
// The canvas is passed by value, not as a variable to replace, because it is changed in place:
// everyone holding this canvas sees the new paint. The paint is different, since editing a paint
// variable later does not touch the one set here.
void QVCanvasSetPaint(QVCanvasValueRef paint, QVCanvasValueRef canvas);
void QVCanvasGetFillRuleAsString(QVCanvasValueRef canvas, QVStringRef* r_rule);
// An unknown rule name leaves the old rule in force. A caller that must know whether the name was
// accepted can try QVCanvasFillRuleFromString first.
void QVCanvasSetFillRuleAsString(QVStringRef rule, QVCanvasValueRef canvas);
void QVCanvasGetAntialias(QVCanvasValueRef canvas, bool* r_antialias);
void QVCanvasSetAntialias(bool antialias, QVCanvasValueRef canvas);
void QVCanvasGetOpacity(QVCanvasValueRef canvas, float* r_opacity);
void QVCanvasSetOpacity(float opacity, QVCanvasValueRef canvas);
void QVCanvasGetBlendModeAsString(QVCanvasValueRef canvas, QVStringRef* r_mode);
void QVCanvasSetBlendModeAsString(QVStringRef mode, QVCanvasValueRef canvas);
void QVCanvasGetStippled(QVCanvasValueRef canvas, bool* r_stippled);
void QVCanvasSetStippled(bool stippled, QVCanvasValueRef canvas);
void QVCanvasGetImageResizeQualityAsString(QVCanvasValueRef canvas, QVStringRef* r_quality);
void QVCanvasSetImageResizeQualityAsString(QVStringRef quality, QVCanvasValueRef canvas);
void QVCanvasGetStrokeWidth(QVCanvasValueRef canvas, float* r_width);
void QVCanvasSetStrokeWidth(float width, QVCanvasValueRef canvas);
void QVCanvasGetFont(QVCanvasValueRef canvas, QVCanvasValueRef* r_font);
void QVCanvasSetFont(QVCanvasValueRef font, QVCanvasValueRef canvas);
void QVCanvasGetJoinStyleAsString(QVCanvasValueRef canvas, QVStringRef* r_style);
void QVCanvasSetJoinStyleAsString(QVStringRef style, QVCanvasValueRef canvas);
void QVCanvasGetCapStyleAsString(QVCanvasValueRef canvas, QVStringRef* r_style);
void QVCanvasSetCapStyleAsString(QVStringRef style, QVCanvasValueRef canvas);
void QVCanvasGetMiterLimit(QVCanvasValueRef canvas, float* r_limit);
// Matters for mitered joins, where it caps how far a sharp corner may stick out relative to the
// stroke width; round and bevelled joins have no such point.
void QVCanvasSetMiterLimit(float limit, QVCanvasValueRef canvas);
void QVCanvasGetDashes(QVCanvasValueRef canvas, QVProperListRef* r_dashes);
void QVCanvasSetDashes(QVProperListRef dashes, QVCanvasValueRef canvas);
void QVCanvasGetDashPhase(QVCanvasValueRef canvas, float* r_phase);
// The distance into the dash pattern at which a stroke starts. With dashes of 10 on and 5 off, a
// phase of 12 starts 2 units into the gap, so 3 units of gap come before the first dash.
void QVCanvasSetDashPhase(float phase, QVCanvasValueRef canvas);
void QVCanvasGetClipBounds(QVCanvasValueRef canvas, QVCanvasValueRef* r_rect);

// There is a current canvas only while a widget is being drawn, so check for a pending error
// before using *r_canvas in code that can run at other times.
void QVCanvasThisCanvas(QVCanvasValueRef* r_canvas);
// Takes the canvas by value and has no output, so it cannot hand a replacement back to the caller;
// the current canvas changes through push and pop.
void QVCanvasPretendToAssignToThisCanvas(QVCanvasValueRef canvas);
// One or two sizes, each rounded up.
void QVCanvasNewCanvasWithSize(QVProperListRef size, QVCanvasValueRef* r_canvas);
void QVCanvasGetPixelWidthOfCanvas(QVCanvasValueRef canvas, uint32_t* r_width);
void QVCanvasGetPixelHeightOfCanvas(QVCanvasValueRef canvas, uint32_t* r_height);
// Four bytes a pixel: alpha, red, green, blue.
void QVCanvasGetPixelDataOfCanvas(QVCanvasValueRef canvas, QVDataRef* r_data);

// ---- Drawing operations ------------------------------------------------------------------------
// The transforms take the canvas first, everything else takes it last.

void QVCanvasTransform(QVCanvasValueRef canvas, QVCanvasValueRef transform);
// Acts on the canvas's own coordinate system, in place, so it goes on affecting later drawing. Put
// QVCanvasSaveState before it and QVCanvasRestoreState after it to confine it to one piece of
// drawing.
void QVCanvasScale(QVCanvasValueRef canvas, float sx, float sy);
void QVCanvasScaleWithList(QVCanvasValueRef canvas, QVProperListRef list);
void QVCanvasRotate(QVCanvasValueRef canvas, float angle);
void QVCanvasTranslate(QVCanvasValueRef canvas, float dx, float dy);
void QVCanvasTranslateWithList(QVCanvasValueRef canvas, QVProperListRef list);
void QVCanvasSaveState(QVCanvasValueRef canvas);
// Pairs with the latest save, so every path out of a drawing routine, early returns included,
// needs as many restores as saves.
void QVCanvasRestoreState(QVCanvasValueRef canvas);
void QVCanvasBeginLayer(QVCanvasValueRef canvas);
void QVCanvasBeginLayerWithEffect(QVCanvasValueRef effect, QVCanvasValueRef canvas);
void QVCanvasBeginEffectOnlyLayerWithEffect(QVCanvasValueRef effect, QVCanvasValueRef canvas);
// Closes whichever of the three Begin forms was called last. Layers nest like brackets, and what
// is drawn in one is composited as a unit when it ends.
void QVCanvasEndLayer(QVCanvasValueRef canvas);
void QVCanvasFill(QVCanvasValueRef canvas);
// Takes the path as an argument, whereas QVCanvasFill uses the one built up on the canvas by the
// move, line, curve and add routines.
void QVCanvasFillPath(QVCanvasValueRef path, QVCanvasValueRef canvas);
void QVCanvasStroke(QVCanvasValueRef canvas);
void QVCanvasStrokePath(QVCanvasValueRef path, QVCanvasValueRef canvas);
void QVCanvasClipToRect(QVCanvasValueRef rect, QVCanvasValueRef canvas);
void QVCanvasClipToPath(QVCanvasValueRef path, QVCanvasValueRef canvas);
// Appends to the canvas's own path and paints nothing by itself; a fill or stroke has to follow.
void QVCanvasAddPath(QVCanvasValueRef path, QVCanvasValueRef canvas);
void QVCanvasDrawImage(QVCanvasValueRef image, QVCanvasValueRef destination,
                       QVCanvasValueRef canvas);
// Source picks the part of the image and destination the place on the canvas it is drawn into, so
// different sizes mean scaling. All four arguments have one static type, and swapping the two
// rectangles compiles without complaint.
void QVCanvasDrawRectOfImage(QVCanvasValueRef source, QVCanvasValueRef image,
                             QVCanvasValueRef destination, QVCanvasValueRef canvas);
void QVCanvasMoveTo(QVCanvasValueRef point, QVCanvasValueRef canvas);
void QVCanvasLineTo(QVCanvasValueRef point, QVCanvasValueRef canvas);
void QVCanvasCurveThroughPoint(QVCanvasValueRef through, QVCanvasValueRef end,
                               QVCanvasValueRef canvas);
void QVCanvasCurveThroughPoints(QVCanvasValueRef through_1, QVCanvasValueRef through_2,
                                QVCanvasValueRef end, QVCanvasValueRef canvas);
void QVCanvasClosePath(QVCanvasValueRef canvas);
void QVCanvasFillText(QVStringRef text, QVCanvasValueRef point, QVCanvasValueRef canvas);
// (horizontal + 1) | (vertical + 1) << 2, each of -1, 0 and 1.
void QVCanvasAlignmentEvaluate(int32_t horizontal, int32_t vertical, int32_t* r_alignment);
// The alignment is the code from QVCanvasAlignmentEvaluate, with the horizontal part in the low
// two bits and the vertical part in the next two. Centred both ways is 1 | 1 << 2 = 5; -1 and -1
// give 0, and 1 and 1 give 2 | 2 << 2 = 10. To read it back, mask each part with 3 and subtract 1.
void QVCanvasFillTextAligned(QVStringRef text, int32_t alignment, QVCanvasValueRef rect,
                             QVCanvasValueRef canvas);
// {0, -ascent, width, ascent + descent} in the canvas's font under its device transform.
void QVCanvasMeasureText(QVStringRef text, QVCanvasValueRef canvas, QVCanvasValueRef* r_rect);
// Measures with the canvas's font, so set that first; the form without OnCanvas takes the font as
// an argument instead.
void QVCanvasFontMeasureTextTypographicBoundsOnCanvas(QVStringRef text, QVCanvasValueRef canvas,
                                                      QVCanvasValueRef* r_rect);
void QVCanvasFontMeasureTextImageBoundsOnCanvas(QVStringRef text, QVCanvasValueRef canvas,
                                                QVCanvasValueRef* r_rect);

}  // extern "C"
