// The controls layer's answers to the interface routines (engine/script/interface_calls.h).
#pragma once

#include <cstdint>

#include "engine/objects/globals.h"
#include "engine/objects/object.h"
#include "engine/script/geometry.h"
#include "engine/script/object_handle.h"
#include "foundation/value.h"

class QVExecContext;
class QVObject;
class QVStack;
struct QVObjectRef;
struct QVEditTextRange;
struct QVMoveRequest;
struct QVVisualEffectArgs;
class QVStatement;
class QVExpression;
class QVCard;
class QVImage;
struct QVImagePaletteSettings;
struct QVPictureRequest;

// The default stack, none without one; the object as a stack, none for anything else.
QVObject* QVInterfaceDefaultStack();
// The viewport, or working area, of the screen of the index (0 the primary); false past the
// last. Without a display the one neutral screen.
[[nodiscard]] bool QVInterfaceGetScreenRect(uint32_t index, bool working, QVRectangle& r_rect);
// Every screen's viewport or working area, primary first, into up to capacity rectangles; the
// number of screens.
uint32_t QVInterfaceGetScreenRects(bool working, bool effective, QVRectangle* r_rects,
                                   uint32_t capacity);
QVStack* QVInterfaceAsStack(QVObject* object);

// Puts the default stack back at the end of a routine that changes it, when it still exists.
class QVDefaultStackScope {
public:
    QVDefaultStackScope()
        : held_(gQVDefaultStack != nullptr && gQVDefaultStack->Get() != nullptr
                    ? gQVDefaultStack->Get()->GetHandle()
                    : nullptr) {}
    ~QVDefaultStackScope() {
        if (held_.IsLive()) QVObjectHandleAssign(gQVDefaultStack, held_.Get());
    }
    QVDefaultStackScope(const QVDefaultStackScope&) = delete;
    QVDefaultStackScope& operator=(const QVDefaultStackScope&) = delete;

private:
    QVHeldObjectHandle held_;
};

// A copy of the stack among the main stacks, centred on the default stack and moved by the
// clone offset, sent "newStack", made the default stack and opened; none when it could not be
// made or a handler deleted it.
QVStack* QVInterfaceCopyStack(QVExecContext& context, QVStack& source, bool invisible);
// The name (when given) after the new-object message, for a new control the follow-up of its
// visibility (the pointer may be over it), then the long id into "it".
void QVInterfaceFinishNew(QVExecContext& context, QVObject* object, QVStringRef name,
                          bool control = false);

// ---- Creating, cloning, copying, deleting, grouping, flags, undo, revert and save ---------------
// Each reports its failure through the context; the routines that make an object put its long id
// into "it".

// The template a new control of the kind copies (a menu's is the template button); none for a
// kind without one.
QVObject* QVExecGetTemplate(uint32_t kind);
void QVExecCreateStack(QVExecContext& context, QVObject* container, QVStringRef name,
                       bool invisible);
void QVExecCreateScriptOnlyStack(QVExecContext& context, QVStringRef name);
void QVExecCreateCard(QVExecContext& context, QVStringRef name, QVObject* stack);
void QVExecCreateControl(QVExecContext& context, QVStringRef name, uint32_t kind,
                         QVObject* container, bool invisible);
void QVExecClone(QVExecContext& context, QVObject* object, QVStringRef name, bool invisible);
void QVExecCopyObjectsTo(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                         const QVObjectRef& target);
void QVExecCutObjectsTo(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                        const QVObjectRef& target);
void QVExecCopyOrCutObjectsTo(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                              const QVObjectRef& target, bool cut);
void QVExecDeleteSelection(QVExecContext& context);
void QVExecDeleteObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count);
void QVExecDeleteTextChunks(QVExecContext& context, const QVEditTextRange* ranges, uint32_t count);
void QVExecGroupControls(QVExecContext& context, const QVObjectRef* controls, uint32_t count);
void QVExecGroupSelection(QVExecContext& context);
void QVExecUngroup(QVExecContext& context, QVObject* group);
void QVExecUngroupSelection(QVExecContext& context);
void QVExecPlaceGroup(QVExecContext& context, QVObject* group, QVObject* card);
void QVExecRemoveGroup(QVExecContext& context, const QVObjectRef& group, QVObject* card);
void QVExecDisableObject(QVExecContext& context, const QVObjectRef& object);
void QVExecEnableObject(QVExecContext& context, const QVObjectRef& object);
void QVExecHiliteObject(QVExecContext& context, const QVObjectRef& object);
void QVExecUnhiliteObject(QVExecContext& context, const QVObjectRef& object);

// ---- Menus and replacing in fields --------------------------------------------------------------

enum : uint32_t {
    kQVExecErrorSelectedButtonObject = 527,
    kQVExecErrorPopupNoMouseStack = 583,
};

// Every match of the pattern in the field's range of its text as it was, replaced in turn
// (mode 2 keeping the replaced text's styles, else plain); nothing after the range changes.
void QVExecReplaceInField(QVExecContext& context, QVStringRef pattern, QVStringRef replacement,
                          const QVEditTextRange& range, bool preserve_styles);
// The button's menu as a pop-up at the point (none: where the mouse is); 583 without a mouse
// stack. A button without a menu does nothing.
void QVExecPopupButton(QVExecContext& context, QVObject* button, const QVPoint* at);
// "card button %d" or "bkgnd button %d" for the family's hilited button on the card (a stack:
// its current card; none: the default stack's), empty for none; 527 for another object.
[[nodiscard]] bool QVExecSelectedButton(QVExecContext& context, int32_t family, bool background,
                                        const QVObjectRef* object, QVStringRef& r_text);
// The name of the button whose menu is open, or empty.
[[nodiscard]] bool QVExecMenuButton(QVExecContext& context, QVStringRef& r_text);
// False when there was nothing to undo.
[[nodiscard]] bool QVExecUndo(QVExecContext& context);
void QVExecGrab(QVExecContext& context, QVObject* control);
void QVExecBeep(QVExecContext& context, uint32_t count);
void QVExecType(QVExecContext& context, QVStringRef text, uint16_t modifiers);
void QVExecClick(QVExecContext& context, uint32_t button, QVPoint point, uint16_t modifiers);
void QVExecDrag(QVExecContext& context, uint32_t button, QVPoint start, QVPoint end,
                uint16_t modifiers);
void QVExecDoMenu(QVExecContext& context, QVStringRef item);
void QVExecSelectEmpty(QVExecContext& context);
void QVExecSelectAllTextOfField(QVExecContext& context, QVObject* field);
void QVExecSelectTextOfButton(QVExecContext& context, QVObject* button);
void QVExecSelectTextChunkOfField(QVExecContext& context, uint32_t preposition,
                                  const QVEditTextRange& range);
void QVExecSelectTextChunkOfButton(QVExecContext& context, uint32_t preposition,
                                   const QVEditTextRange& range);
void QVExecSelectObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count);
// The image being edited flipped (211 when it shows a file); nothing without one.
void QVExecFlipEditedImage(QVExecContext& context, bool horizontal);
// An image that shows a file toggles its display flip; any other becomes the image being
// edited and has its pixels flipped, the paint tool kept.
void QVExecFlipImage(QVExecContext& context, QVImage* image, bool horizontal);
// Nothing without an image; 136 for one that shows a file.
void QVExecCropImage(QVExecContext& context, QVImage* image, const QVRectangle& rectangle);
// Angles modulo 360, 0 doing nothing; 514 for an image that shows a file.
void QVExecRotateEditedImage(int32_t angle);
void QVExecRotateImage(QVExecContext& context, QVImage* image, int32_t angle);
// An image without pixels is left alone.
void QVExecPrepareImage(QVExecContext& context, QVImage* image);
void QVExecPrepareImageFile(QVExecContext& context, QVStringRef path);
void QVExecResetPaint(QVExecContext& context);
void QVExecResetCursors(QVExecContext& context);
// By the reset word's number, 4 audio clip to 15 video clip; other numbers do nothing.
void QVExecResetTemplate(QVExecContext& context, uint32_t which);
// Palettes of exports: colours one a line (705 without any), an optimized one of 1 to 256
// colours (706 otherwise; 256 without a count), or none (the standard one).
void QVExecSetExportPalette(QVExecContext& context, QVStringRef colors,
                            QVImagePaletteSettings& r_palette);
void QVExecSetOptimizedPalette(QVExecContext& context, const uint32_t* count,
                               QVImagePaletteSettings& r_palette);
void QVExecSetStandardPalette(QVImagePaletteSettings& r_palette);
// A new image of a file (262 unopened, 263 no picture, 679, 264) or a snapshot (685, 264, 261,
// 903, 636), placed centred with its long id in "it".
void QVExecImportPicture(QVExecContext& context, const QVPictureRequest& request);
// "import stack": after the disk check (679) the file (262 unopened) read by the stack importer
// into a new main stack (263 when it is none), which opens.
void QVEngineExecImportHyperCardStack(QVExecContext& context, QVStringRef path);
// "import widget": in a stack that can be modified (134), a widget bound to the array's "$kind"
// (a name) with its "$state" (an array; 873 without either), owned by the container or the
// default stack's current card and placed centred, its long id in "it". A kind that cannot be
// bound reports the binding's error and leaves no widget.
void QVExecImportWidget(QVExecContext& context, QVArrayRef array, QVObject* container);
// "export widget": "$kind" and "$state" of a widget, the empty array for another object.
void QVExecExportWidget(QVExecContext& context, QVObject* object, QVArrayRef& r_array);
// An image or snapshot (191, 192, 635) encoded (190) into the file (189, 679) or into r_data.
void QVExecExportPicture(QVExecContext& context, const QVPictureRequest& request,
                         QVDataRef& r_data);
// Revert the top stack, an object that must be a stack (888), or the stack itself.
void QVExecRevertTopStack(QVExecContext& context);
void QVExecRevert(QVExecContext& context, QVObject* object);
void QVExecRevertStack(QVExecContext& context, QVStack* stack);
// Save to the stack's own file or to the one named, in the default version, the one a format
// text names ("8.1.0") or the newest.
void QVExecSaveStack(QVExecContext& context, QVObject* stack);
void QVExecSaveStackWithFormat(QVExecContext& context, QVObject* stack, QVStringRef format);
void QVExecSaveStackWithNewestFormat(QVExecContext& context, QVObject* stack);
void QVExecSaveStackAs(QVExecContext& context, QVObject* stack, QVStringRef file);
void QVExecSaveStackAsWithFormat(QVExecContext& context, QVObject* stack, QVStringRef file,
                                 QVStringRef format);
void QVExecSaveStackAsWithNewestFormat(QVExecContext& context, QVObject* stack, QVStringRef file);

// ---- Going to cards and opening stack windows -----------------------------------------------

// Go to the card in the mode, or in the default stack's window with the this-stack flag.
void QVExecGoCard(QVExecContext& context, QVCard* card, uint32_t mode, bool this_stack_window,
                  uint32_t visibility);
// Go to the card in the window of the stack the text names (or numbers); 229 when it is not open.
void QVExecGoCardInWindow(QVExecContext& context, QVCard* card, QVStringRef window,
                          uint32_t visibility, bool this_stack_window);
// Steps through the recent cards: one back, the count forward or back, the first or the last.
void QVExecGoRecentCard(QVExecContext& context);
void QVExecGoBackOrForth(QVExecContext& context, bool forward, int32_t count);
void QVExecGoFirstOrLastRecent(QVExecContext& context, bool last);
// Closes the default stack first when the card lies in another stack.
void QVExecGoHome(QVExecContext& context, QVCard* card);
void QVExecPushRecentCard(QVExecContext& context);
void QVExecPushCurrentCard(QVExecContext& context);
void QVExecPushCard(QVExecContext& context, QVObject* card);
void QVExecPopCard(QVExecContext& context, uint32_t preposition);
// The popped card's long id (empty without one).
[[nodiscard]] bool QVExecPopCardInto(QVExecContext& context, uint32_t preposition,
                                     QVStringRef& r_long_id);
// The window-mode commands; the by-name forms search from the handler object's stack and put
// "can't find stack" into an empty result when there is none.
void QVExecOpenStackInMode(QVExecContext& context, QVStack* stack, uint32_t mode);
void QVExecOpenStackByNameInMode(QVExecContext& context, QVStringRef name, uint32_t mode);
void QVExecOpenStackAsMenu(QVExecContext& context, QVStack* stack, const QVPoint* at,
                           uint32_t mode);
void QVExecOpenStackAsMenuByName(QVExecContext& context, QVStringRef name, const QVPoint* at,
                                 uint32_t mode);
void QVExecOpenDrawer(QVExecContext& context, QVStack* stack, QVStringRef parent_name,
                      bool this_stack, uint32_t position, uint32_t alignment);
void QVExecOpenDrawerByName(QVExecContext& context, QVStringRef name, QVStringRef parent_name,
                            bool this_stack, uint32_t position, uint32_t alignment);
void QVExecOpenSheet(QVExecContext& context, QVStack* stack, QVStringRef parent_name,
                     bool this_stack);
void QVExecOpenSheetByName(QVExecContext& context, QVStringRef name, QVStringRef parent_name,
                           bool this_stack);

// ---- Visibility, locks, effects, moves, focus, editing, closing and tools -------------------

// Show first moves the object to the point when one is given; the effect forms run the effect
// statement and play it over the object's rectangle, and ignore it while the screen is locked.
void QVExecHideObject(QVExecContext& context, QVObject* object);
void QVExecShowObject(QVExecContext& context, QVObject* object, const QVPoint* at);
void QVExecHideObjectWithEffect(QVExecContext& context, QVObject* object, QVStatement* effect);
void QVExecShowObjectWithEffect(QVExecContext& context, QVObject* object, const QVPoint* at,
                                QVStatement* effect);
void QVExecHideGroups(QVExecContext& context);
void QVExecShowGroups(QVExecContext& context);
void QVExecHideMenubar(QVExecContext& context);
void QVExecShowMenubar(QVExecContext& context);
void QVExecHideTaskbar(QVExecContext& context);
void QVExecShowTaskbar(QVExecContext& context);
// Walks the default stack's cards: all, the marked ones or the count.
void QVExecShowAllCards(QVExecContext& context);
void QVExecShowMarkedCards(QVExecContext& context);
void QVExecShowCards(QVExecContext& context, uint32_t count);
void QVExecLockCursor(QVExecContext& context);
void QVExecLockMenus(QVExecContext& context);
void QVExecLockMoves(QVExecContext& context);
void QVExecLockRecent(QVExecContext& context);
void QVExecLockScreen(QVExecContext& context);
// Remembers the rectangle (none: the default stack's card) and its snapshot before locking.
void QVExecLockScreenForEffect(QVExecContext& context, const QVRectangle* rectangle);
void QVExecUnlockCursor(QVExecContext& context);
void QVExecUnlockMenus(QVExecContext& context);
void QVExecUnlockMoves(QVExecContext& context);
void QVExecUnlockRecent(QVExecContext& context);
void QVExecUnlockScreen(QVExecContext& context);
void QVExecUnlockScreenWithEffect(QVExecContext& context, QVStatement* effect);
// Queues the effect for the next card change or unlock.
void QVExecVisualEffect(QVExecContext& context, const QVVisualEffectArgs& effect);
// A move from the object's centre to one point, or along the points (paths split at breaks).
void QVExecMoveObject(QVExecContext& context, const QVMoveRequest& request);
void QVExecMoveObjectAlong(QVExecContext& context, const QVMoveRequest& request);
void QVExecMoveAlongPath(QVExecContext& context, const QVMoveRequest& request);
void QVExecStopMoving(QVExecContext& context, QVObject* object);
void QVExecFocusOnNothing(QVExecContext& context);
// 213 for an object that does not take the focus by traversal.
void QVExecFocusOnObject(QVExecContext& context, QVObject* object);
void QVExecStartEditing(QVExecContext& context, QVObject* group);
void QVExecStopEditing(QVExecContext& context);
void QVExecStopEditingOf(QVExecContext& context, QVObject* object);
void QVExecCloseStack(QVExecContext& context, QVObject* stack);
void QVExecCloseDefaultStack(QVExecContext& context);
// The tool of the number, or with 0 of the name's first three letters.
void QVExecChooseTool(QVExecContext& context, QVStringRef name, uint32_t number);

// ---- Marking, relayering and image references -----------------------------------------------

// 297 for a reference that is no card; the other forms work on the default stack's cards, all or
// those the condition holds for, or those whose text the find mode finds (in the field when
// given).
void QVInterfaceMarkCard(QVExecContext& context, const QVObjectRef& card);
void QVInterfaceUnmarkCard(QVExecContext& context, const QVObjectRef& card);
void QVInterfaceMarkCards(QVExecContext& context, QVExpression* condition);
void QVInterfaceUnmarkCards(QVExecContext& context, QVExpression* condition);
void QVInterfaceMarkCardsByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                                   QVExpression* field);
void QVInterfaceUnmarkCardsByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                                     QVExpression* field);
// Moves the control before or after the target, to the front or back of an owner, or to the
// layer number when there is no target.
void QVInterfaceRelayer(QVExecContext& context, uint32_t relation, const QVObjectRef& control,
                        const QVObjectRef* target, uint32_t layer);
// The image's long id into "it", empty when the object finds none.
void QVInterfaceResolveImageById(QVExecContext& context, QVObject* object, uint32_t id);
void QVInterfaceResolveImageByName(QVExecContext& context, QVObject* object, QVStringRef name);

// The object an object-valued text function names (the mouse control, the found field...), by
// the function's id; none when there is none.
QVObject* QVInterfaceFunctionObject(uint32_t function_id);

extern "C" {

// The engine's object references for the chunk resolver; each raises 92 (no such object) when
// there is none. The owner of a resolved object keeps its part (a main stack has none); the
// template of chunk kinds 7 to 18; the object whose menu is open; the message target with its
// part; the object of the last script error.
[[nodiscard]] bool QVEngineResolveOwner(QVExecContext& context, const QVObjectRef& object,
                                        QVObjectRef& r_ref);
[[nodiscard]] bool QVEngineResolveTemplate(QVExecContext& context, uint32_t chunk_kind,
                                           QVObjectRef& r_ref);
[[nodiscard]] bool QVEngineResolveMenuObject(QVExecContext& context, QVObjectRef& r_ref);
[[nodiscard]] bool QVEngineResolveTarget(QVExecContext& context, QVObjectRef& r_ref);
[[nodiscard]] bool QVEngineResolveErrorObject(QVExecContext& context, QVObjectRef& r_ref);

// Stack data read as a new stack, none when it does not load.
QVObject* QVInterfaceLoadStackFromText(QVStringRef text);

// Goes to the card in the window mode (16 the stack's own), in the window of another stack when
// one is given; visibility 1 shows and 2 hides the stack first. "No such card" goes into an
// empty result when there is no card.
void QVExecGoToCard(QVExecContext& context, QVCard* card, QVStack* window_stack, uint32_t mode,
                    uint32_t visibility);
// Opens the stack in the mode against the rectangle, with the parent of a sheet or drawer and
// a drawer's position and alignment; the default stack comes back afterwards for the modes
// above toplevel.
void QVExecOpenStackWindow(QVExecContext& context, QVStack* stack, uint32_t mode, QVRectangle at,
                           QVStack* parent, uint32_t position, uint32_t alignment);

// Set by lock colormap; nothing else reads it.
extern bool gQVLockColormap;

}  // extern "C"
