// The editing routines: what the object-editing statements ask of objects once their chunks
// are resolved (cloning, copying and cutting, pasting, deleting, grouping, shared groups, the
// flag commands, grabbing, undo, revert, save, compact).
// They are members of the script host, which the controls layer answers; the stand-in host makes
// nothing and fails the statement.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"
#include "foundation/value.h"

class QVExecContext;
class QVObject;
struct QVObjectRef;

// The execution errors of the editing routines.
enum : uint32_t {
    kQVExecErrorDeleteRefused = 76,
    kQVExecErrorCropImage = 136,
    kQVExecErrorFlipImage = 211,
    kQVExecErrorRotateImage = 514,
    kQVExecErrorCloneFailed = 104,
    kQVExecErrorCloneCantModify = 105,
    kQVExecErrorCopyTarget = 124,
    kQVExecErrorCopyObject = 126,
    kQVExecErrorPlaceCard = 386,
    kQVExecErrorPlaceInGroup = 389,
    kQVExecErrorRevertFirstStack = 512,
    kQVExecErrorUngroupNotGroup = 607,
    kQVExecErrorRemoveInGroup = 721,
    kQVExecErrorGroupShared = 723,
    kQVExecErrorGroupCards = 782,
    kQVExecErrorGroupOwner = 796,
    kQVExecErrorRevertNotStack = 888,
    kQVExecErrorSelectNotOpen = 93,
    kQVExecErrorTypeInterrupted = 604,
    kQVExecErrorBeepInterrupted = 624,
};

// A range of characters of an object's text (start inclusive, finish exclusive).
struct QVEditTextRange {
    QVObject* object = nullptr;
    uint32_t part_id = 0;
    uint32_t start = 0;
    uint32_t finish = 0;
};

// Where the pixels of an import or export come from.
enum : uint32_t {
    kQVPictureSourceImage = 0,   // an image (none: the selected object or the card's first)
    kQVPictureSourceScreen = 1,  // a snapshot of the screen
    kQVPictureSourceWindow = 2,  // a snapshot of a window
    kQVPictureSourceObject = 3,  // a snapshot of an object
    kQVPictureSourceFile = 4,    // an image file (imports only)
};

// An import or export, its operands evaluated. Strings are lent.
struct QVPictureRequest {
    uint32_t source = kQVPictureSourceImage;
    QVObject* object = nullptr;
    bool has_rectangle = false;
    QVRectangle rectangle = {-32768, -32768, 0, 0};
    bool has_size = false;
    QVPoint size = {0, 0};
    QVStringRef window = nullptr;
    QVStringRef display = nullptr;
    bool effects = false;
    // The file (none: to or from a variable) and the mask file beside it.
    QVStringRef file = nullptr;
    QVStringRef mask = nullptr;
    // Imports: the group or card the new image goes on (none: the current card).
    QVObject* container = nullptr;
    // Exports: the format code, the palette (0 none, 1 standard, 2 optimized, 3 the colour
    // lines), its colour count (0: none given) and the metadata array.
    uint32_t format = 0;
    uint32_t palette = 0;
    uint32_t color_count = 0;
    bool has_color_count = false;
    QVStringRef colors = nullptr;
    QVArrayRef metadata = nullptr;
};

class QVEditHost {
public:
    // A copy of a stack, card or control, named when a name is given; its long id in "it".
    virtual void Clone(QVExecContext& context, QVObject* object, QVStringRef name,
                       bool invisible) = 0;
    // Copies (or cuts) the objects into the target: a stack, card or group.
    virtual void CopyObjectsTo(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                               const QVObjectRef& target, bool cut) = 0;
    // Puts the objects, the selection or a field's text on the clipboard; a cut deletes them.
    virtual void CopyObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                             bool cut) = 0;
    virtual void CopySelection(QVExecContext& context, bool cut) = 0;
    virtual void CopyText(QVExecContext& context, const QVEditTextRange& range, bool cut) = 0;
    virtual void Paste(QVExecContext& context) = 0;
    virtual void DeleteSelection(QVExecContext& context) = 0;
    // Each object gets its delete message and goes between events; 76 for one that may not.
    virtual void DeleteObjects(QVExecContext& context, const QVObjectRef* objects,
                               uint32_t count) = 0;
    virtual void DeleteText(QVExecContext& context, const QVEditTextRange* ranges,
                            uint32_t count) = 0;
    virtual void GroupControls(QVExecContext& context, const QVObjectRef* controls,
                               uint32_t count) = 0;
    virtual void GroupSelection(QVExecContext& context) = 0;
    virtual void Ungroup(QVExecContext& context, QVObject* group) = 0;
    virtual void UngroupSelection(QVExecContext& context) = 0;
    virtual void PlaceGroup(QVExecContext& context, QVObject* group, QVObject* card) = 0;
    virtual void RemoveGroup(QVExecContext& context, const QVObjectRef& group, QVObject* card) = 0;
    // Sets the boolean property (part 0, not effective) of the object.
    virtual void SetFlag(QVExecContext& context, const QVObjectRef& object, uint32_t property,
                         bool value) = 0;
    // Disables (property 261) or hilites (470) the menu item of the button whose line starts at
    // the range's start, or enables or unhilites it, through the marks of its text.
    virtual void SetMenuItemFlag(QVExecContext& context, const QVEditTextRange& item,
                                 uint32_t property, bool value) = 0;
    // Every match of the pattern in the field's range, found in its text as it was before the
    // first change (the context's compare options), replaced by the replacement; the replaced
    // text's styles are kept when asked. Nothing after the range changes.
    virtual void ReplaceInField(QVExecContext& context, QVStringRef pattern,
                                QVStringRef replacement, const QVEditTextRange& range,
                                bool preserve_styles) = 0;
    // The selection of "select": nothing; all of a field's text or a button's (its entry
    // field's, else its first menu item); a field's text range (preposition 1 "after" or 4
    // "before": the empty range at its end or start) or the menu item of a button's line
    // holding the range's start; the objects, the first replacing the selection. 93 for an
    // object that is not open and has an id.
    virtual void SelectEmpty(QVExecContext& context) = 0;
    virtual void SelectAllText(QVExecContext& context, QVObject* object) = 0;
    virtual void SelectTextChunk(QVExecContext& context, uint32_t preposition,
                                 const QVEditTextRange& range) = 0;
    virtual void SelectObjects(QVExecContext& context, const QVObjectRef* objects,
                               uint32_t count) = 0;
    // Each character of the text pressed and released on the default stack at the typing
    // rate with the modifiers, as simulated input; 604 when a wait was interrupted.
    virtual void Type(QVExecContext& context, QVStringRef text, uint16_t modifiers) = 0;
    // The display beeps count times, half a second apart; 624 when a wait was interrupted.
    virtual void Beep(QVExecContext& context, uint32_t count) = 0;
    // False when there was nothing to undo.
    [[nodiscard]] virtual bool Undo(QVExecContext& context) = 0;
    virtual void Grab(QVExecContext& context, QVObject* control) = 0;
    // The stack read again from its file; none reverts the top stack.
    virtual void Revert(QVExecContext& context, QVObject* object) = 0;
    // After "saveStackRequest", the stack's main stack to the file (none: its own) in the
    // version the format text names (none: the default, or the newest when asked).
    virtual void Save(QVExecContext& context, QVObject* stack, QVStringRef file, QVStringRef format,
                      bool newest) = 0;
    virtual void Compact(QVExecContext& context, QVObject* stack) = 0;
    // Flips the image (none: only the image being edited) and then the image being edited when
    // it is another one.
    virtual void FlipImage(QVExecContext& context, QVObject* image, bool horizontal) = 0;
    // The image (known to be one) cropped to the rectangle of card coordinates.
    virtual void CropImage(QVExecContext& context, QVObject* image,
                           const QVRectangle& rectangle) = 0;
    // The image, or without one the image being edited, turned by the angle in degrees.
    virtual void RotateImage(QVExecContext& context, QVObject* image, int32_t angle) = 0;
    // The image's current frame decoded now at its size.
    virtual void PrepareImage(QVExecContext& context, QVObject* image) = 0;
    // The header of the image file read once, through the cache of file representations.
    virtual void PrepareImageFile(QVExecContext& context, QVStringRef path) = 0;
    // What "reset" names: 1 the cursors, 2 the paint settings, 3 printing, 4 to 15 a template.
    virtual void ResetSettings(QVExecContext& context, uint32_t what) = 0;
    // A new image from a file or a snapshot, its long id in "it".
    virtual void ImportPicture(QVExecContext& context, const QVPictureRequest& request) = 0;
    // A new EPS object from the file, centred on the current card.
    virtual void ImportEPS(QVExecContext& context, QVStringRef path) = 0;
    // The picture encoded into the file, or into r_data (the caller's) without one.
    virtual void ExportPicture(QVExecContext& context, const QVPictureRequest& request,
                               QVDataRef& r_data) = 0;
    // A HyperCard stack file read into a new main stack, which opens.
    virtual void ImportStack(QVExecContext& context, QVStringRef path) = 0;
    // A new widget of the array's "$kind" given its "$state", in the container (a group or
    // card; none: the default stack's current card), its long id in "it".
    virtual void ImportWidget(QVExecContext& context, QVArrayRef array, QVObject* container) = 0;
    // The widget's "$kind" and "$state" into r_array (the caller's); the empty array for
    // another object.
    virtual void ExportWidget(QVExecContext& context, QVObject* object, QVArrayRef& r_array) = 0;

protected:
    ~QVEditHost() = default;
};
