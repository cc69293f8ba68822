// The base of every script object: identity (id, name, owner), the saved appearance every object
// has, the script with its compiled handlers, and the run-time state the engine keeps per object.
// Everything else refers to an object through its own handle; an object's deletion is deferred
// through the deletion pools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/images/pattern_cache.h"
#include "engine/objects/object_pool.h"
#include "engine/objects/ring_list.h"
#include "engine/platform/io_handle.h"
#include "engine/script/geometry.h"
#include "engine/script/object_kinds.h"
#include "foundation/name.h"
#include "foundation/string.h"
#include "foundation/value.h"
#include "graphics/geometry.h"

class QVControl;
class QVStackBase;
class QVExecContext;
class QVHandler;
class QVHandlerList;
class QVObjectHandle;
class QVObjectInputStream;
class QVIORecordReader;
class QVObjectOutputStream;
class QVObjectVisitor;
class QVParameter;
class QVParentScript;
class QVParentScriptUse;
struct QVCustomPropertySet;
struct QVStackReadState;
struct QVStackWriteState;
class QVFontTable;
struct QVShadowValue;
struct QVDeletionPool;
struct QVExecValue;
class QVNativeLayer;
struct QVPropertyTable;
struct QVUndoRecord;
struct QVRectangle32;
struct QVFont;
struct QVNamedColor;
class QVContext;

// Saved flags the base uses.
enum : uint32_t {
    kQVObjectFlagWritingTextAttributes = 0x8,
    kQVObjectFlagWritingScript = 0x10,
    kQVObjectFlagShowBorder = 0x20,
    kQVObjectFlagOpaque = 0x40,
    kQVObjectFlagShadow = 0x80,
    kQVObjectFlagThreeD = 0x100,
    kQVObjectFlagTextAlign = 0x600,
    kQVObjectFlagVisible = 0x800,
    kQVObjectFlagDisabled = 0x1000,
    kQVObjectFlagTraversalOn = 0x2000,
    kQVObjectFlagNoBackgroundBehavior = 0x1000000,
    kQVObjectFlagLockLocation = 0x8000000,
    // A group that several cards may show.
    kQVObjectFlagSharedBehavior = 0x40000000,
    kQVObjectDefaultFlags = 0x960,
};

// Run-time state the base uses.
enum : uint32_t {
    kQVObjectStateNoMessages = 0x1,
    kQVObjectStateSelected = 0x8,
    kQVObjectStateFocused = 0x10,
    kQVObjectStatePressInMenu = 0x20,
    kQVObjectStateDragging = 0xF80,
    kQVObjectStateMenuOpen = 0x80000000,
};

// Extra flags, text-attribute bits, change tracking and internal bits.
enum : uint8_t {
    kQVObjectExtraCantSelect = 0x1,
    kQVObjectExtraSaved = 0x2,
    kQVObjectExtraHideFocusBorder = 0x4,

    kQVObjectTextOwnFont = 0x1,
    kQVObjectTextOwnStyle = 0x2,
    kQVObjectTextOwnSize = 0x4,
    kQVObjectTextOwnAny = 0x7,
    kQVObjectTextWriteUnicode = 0x40,
    kQVObjectTextReadUnicode = 0x80,

    kQVObjectTracksChanges = 0x1,
    kQVObjectChangeBits = 0x7E,
    kQVObjectInIdCache = 0x80,

    kQVObjectInternalHiddenScript = 0x1,
    kQVObjectInternalBehaviorScript = 0x2,
    kQVObjectInternalOuterPool = 0x4,
};

// Handler-presence bits of the special messages, and the mark of a script that failed to
// compile.
enum : uint8_t {
    kQVHandlerPresenceIdle = 0x01,
    kQVHandlerPresenceMouseWithin = 0x02,
    kQVHandlerPresenceMouseStillDown = 0x04,
    kQVHandlerPresenceBadScript = 0x08,
    kQVHandlerPresenceOpenControl = 0x10,
    kQVHandlerPresencePreOpenControl = 0x20,
    kQVHandlerPresenceResizeControl = 0x40,
    kQVHandlerPresenceCloseControl = 0x80,
};

// Property ids of the name forms.
enum : uint32_t {
    kQVNameFormName = 217,
    kQVNameFormShortName = 218,
    kQVNameFormAbbreviatedName = 219,
    kQVNameFormLongName = 220,
    kQVNameFormId = 221,
    kQVNameFormShortId = 222,
    kQVNameFormAbbreviatedId = 223,
    kQVNameFormLongId = 224,
    kQVNameFormLongNameByStackName = 743,
};

// Property id of customPropertySet: setting it is no change to the object.
constexpr uint32_t kQVPropertyCustomPropertySet = 363;
// The lowest stack-file version written.
constexpr uint32_t kQVFileVersionOldest = 2400;

// The execution error of deleting an object in use.
constexpr uint32_t kQVExecErrorObjectInUse = 347;

// One pattern index's image id and, while the object is open, its shared fill pattern.
struct QVObjectPattern {
    uint32_t image_id;
    QVPatternRef pattern;
};

struct QVObjectTextAttributes {
    QVNameRef font_name;
    uint16_t text_style;
    uint16_t text_size;
};

// The key of a native-theme lookup: the control type, part and state, and which colour, font or
// size (kind 1, 0 or 2) of it.
struct QVThemePropertyInfo {
    uint32_t control_type;
    uint32_t part;
    uint32_t state;
    uint32_t property_index;
    uint32_t property_kind;
};

// Theme state bits.
enum : uint32_t {
    kQVThemeStateDisabled = 0x1,
    kQVThemeStateHover = 0x4,
    kQVThemeStateMouseControl = 0x8,
    kQVThemeStateHilited = 0x100,
    kQVThemeStateFocused = 0x200,
    kQVThemeStateLegacy = 0x80000000,
};

// The legacy theme, and the native one every object without a theme falls back to.
enum : uint32_t {
    kQVThemeNative = 1,
    kQVThemeLegacy = 2,
};

struct QVImageBitmap;

// An object's outline, in its stack's coordinates.
enum : uint32_t {
    kQVObjectShapeNone = 0,
    kQVObjectShapeOpaqueRect = 1,
    kQVObjectShapeMask = 2,
    // The pixels are known only by drawing the object.
    kQVObjectShapeDrawnRect = 3,
};
struct QVObjectShape {
    uint32_t kind;
    QVRectangle rectangle;
    // Opaque rectangle: the covered part of the rectangle.
    QVRectangle opaque_rectangle;
    // Mask: the alpha mask (the object's, freed by ReleaseShape), where its top-left pixel lies
    // and its pixels per stack unit (0 means 1).
    QVImageBitmap* mask;
    int16_t mask_x;
    int16_t mask_y;
    float mask_scale;
};

// The pixel size a snapshot is squeezed into.
struct QVSnapshotSize {
    uint32_t width;
    uint32_t height;
};

// A mask made for an overlap test; the bitmap is freed after the test when the mask owns it.
struct QVShapeMask {
    QVImageBitmap* bitmap;
    float scale;
    int16_t x;
    int16_t y;
    bool owns_bitmap;
};

// The pixel, colour and pattern setters, each kind in colour-index order (fore, back, hilite,
// border, top, bottom, shadow, focus); the kinds that redraw after them list them through this.
#define QV_OBJECT_COLOR_SETTERS(X)       \
    X(SetForePixel, const uint32_t*)     \
    X(SetBackPixel, const uint32_t*)     \
    X(SetHilitePixel, const uint32_t*)   \
    X(SetBorderPixel, const uint32_t*)   \
    X(SetTopPixel, const uint32_t*)      \
    X(SetBottomPixel, const uint32_t*)   \
    X(SetShadowPixel, const uint32_t*)   \
    X(SetFocusPixel, const uint32_t*)    \
    X(SetForeColor, const void*)         \
    X(SetBackColor, const void*)         \
    X(SetHiliteColor, const void*)       \
    X(SetBorderColor, const void*)       \
    X(SetTopColor, const void*)          \
    X(SetBottomColor, const void*)       \
    X(SetShadowColor, const void*)       \
    X(SetFocusColor, const void*)        \
    X(SetForePattern, const uint32_t*)   \
    X(SetBackPattern, const uint32_t*)   \
    X(SetHilitePattern, const uint32_t*) \
    X(SetBorderPattern, const uint32_t*) \
    X(SetTopPattern, const uint32_t*)    \
    X(SetBottomPattern, const uint32_t*) \
    X(SetShadowPattern, const uint32_t*) \
    X(SetFocusPattern, const uint32_t*)

// The property setters every object has, in slot order, with the value each takes: the
// representation of its row's value type, optional types as a pointer that may be none (the
// colour setters take the colour type's record). The base raises nothing of its own for those
// it refuses; R would mark those the base refuses.
#define QV_OBJECT_SETTERS(X, R)              \
    X(SetIdProperty, uint32_t)               \
    X(SetNameProperty, QVStringRef)          \
    QV_OBJECT_COLOR_SETTERS(X)               \
    X(SetTextHeight, const uint16_t*)        \
    X(SetTextFont, const QVStringRef*)       \
    X(SetTextSize, const uint16_t*)          \
    X(SetTextStyle, uint16_t)                \
    X(SetShowBorder, bool)                   \
    X(SetShowFocusBorder, bool)              \
    X(SetBorderWidth, uint16_t)              \
    X(SetOpaque, bool)                       \
    X(SetShadow, const QVShadowValue&)       \
    X(SetThreeD, bool)                       \
    X(SetVisible, bool)                      \
    X(SetInvisible, bool)                    \
    X(SetEnabled, bool)                      \
    X(SetDisabled, bool)                     \
    X(SetInk, uint32_t)                      \
    X(SetCantSelect, bool)                   \
    X(SetBlendLevel, uint16_t)               \
    X(SetWidth, uint16_t)                    \
    X(SetEffectiveWidth, uint16_t)           \
    X(SetHeight, uint16_t)                   \
    X(SetEffectiveHeight, uint16_t)          \
    X(SetRectProperty, QVRectangle)          \
    X(SetEffectiveRectProperty, QVRectangle) \
    X(SetTheme, uint32_t)

// The storage of every kind goes through the engine's pool.
class QVObject : public QVRingListNode, public QVPooledStorage {
public:
    QVObject();
    QVObject(const QVObject& source);
    QVObject& operator=(const QVObject&) = delete;

    // ---- Virtual operations, in slot order ----
    ~QVObject() override;
    virtual uint32_t GetType() const;
    virtual const char* GetTypeName() const;
    virtual const QVPropertyTable* GetPropertyTable() const;
    virtual const QVPropertyTable* GetSecondaryPropertyTable() const;
    // Hands the object (and with option 0x1 its subtree) to the visitor; false when the visitor
    // stopped the walk.
    virtual bool Visit(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor);
    virtual bool VisitSelf(QVObjectVisitor& visitor) = 0;
    virtual bool VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor);
    // The common record; a nonzero part id writes the per-card copy (id 0).
    [[nodiscard]] virtual QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                          uint32_t version, QVStackWriteState& x_state);
    // The base block of the extended data; classes write their own block first.
    [[nodiscard]] virtual QVIOStatus SaveExtendedData(QVObjectOutputStream& stream,
                                                      uint32_t part_id, uint32_t version);
    [[nodiscard]] virtual QVIOStatus Load(QVIOHandle* stream, uint32_t version,
                                          QVStackReadState& x_state);
    // The same through a reader that the class's own fields go on with.
    [[nodiscard]] QVIOStatus LoadRecord(QVIORecordReader& record, uint32_t version,
                                        QVStackReadState& x_state);
    // Reads the base block from the length left of the extended data.
    [[nodiscard]] virtual QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                                      uint32_t length);
    // The new open count; only the first open works.
    virtual uint32_t Open();
    // Only the last close works.
    virtual void Close();
    virtual void KeyFocusIn();
    // Whether the object takes the keyboard focus as the tab order reaches it (restart: a group
    // starts again at its first or last child).
    virtual bool FocusNext(bool restart);
    virtual bool FocusPrevious(bool restart);
    virtual void KeyFocusOut();
    virtual bool KeyDown(QVStringRef text, uint32_t key);
    virtual bool KeyUp(QVStringRef text, uint32_t key);
    virtual bool MouseMove(int16_t x, int16_t y);
    virtual void TakeMouseFocus();
    virtual void LoseMouseFocus();
    virtual void DragStart();
    virtual bool MouseDown(uint16_t button);
    virtual bool MouseUp(uint16_t button, bool release);
    virtual bool DoubleDown(uint16_t button);
    virtual bool DoubleUp(uint16_t button);
    // A timed message reached the object.
    virtual void Timer(QVNameRef message, QVParameter* parameters);
    virtual uint16_t GetFocusBorderWidth() const;
    virtual void SetRect(const QVRectangle& rectangle);
    virtual void Select();
    virtual void Deselect();
    [[nodiscard]] virtual bool Delete();
    virtual void Paste();
    virtual void Undo(QVUndoRecord* record);
    virtual void FreeUndo(QVUndoRecord* record);
    // Before deletion: the object stops being reachable (timed messages, script lists, its
    // handle), while it is still whole.
    virtual void ClearReferences();
    // The handle of the object's stack, retained for the caller; none without any.
    // Marks the rectangle (stack coordinates) for redraw on the object's stack, the default
    // stack for an object without an owner.
    void DirtyStackRect(const QVRectangle& rectangle);
    virtual QVObjectHandle* GetStackHandle();
    // Offers a message (a handler kind and name with its parameters) to the object and, with
    // a passing object, along its owners: 1 handled, 8 passed, 10 not handled, 0 error. The
    // base has no script, so it handles nothing.
    virtual uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                   QVObject* passing);
    // The handler a call of the running script reaches first when the call may run it
    // directly, without the path's frames on the native stack: running it in a context of the
    // object's own, with what FinishDirectCall does after it, is all that HandleMessage would
    // do. r_finish is nonzero when the call must end through FinishDirectCall. The base
    // answers none; a subclass whose HandleMessage does more than HandleSelf and then
    // HandleAfterSelf must answer none too, or check for what it does.
    virtual QVHandler* GetDirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish);
    // Ends a call that ran the handler directly as the path ends it: the failure's report
    // line, a deleted target, and a pass or "not handled" going on along the path. Answers
    // the status the path would have.
    uint32_t FinishDirectCall(QVHandler* handler, QVNameRef name, QVParameter* parameters,
                              uint32_t result, uint8_t finish);
    // Closes the object's open pop-up menu; with release focus the menu gives up the keyboard
    // focus, reset goes on to a cascade button's pressed state.
    virtual void CloseMenu(bool release_focus, bool reset);
    virtual void Recompute();
    virtual void ToolChanged(uint32_t tool);
    virtual void LayerOrderChanged();
    virtual void VisibilityChanged(bool visible);
    // After the object was shown or hidden: optionally takes the keyboard focus from it and
    // fits its group around it; when the pointer is, or was, over it, the card under the
    // pointer gets a mouse move so that the control under the pointer is worked out again.
    void UpdateAfterVisibilityChange(bool drop_focus, bool resize_group);
    virtual void GeometryChanged(const QVRectangle& rectangle);
    virtual void ViewportChanged(const QVRectangle& viewport);
    virtual void ViewTransformChanged();
    virtual void NativeLayerOpen();
    virtual void NativeLayerClose();
    virtual void StackWindowCreated();
    virtual void StackWindowDestroyed();
    [[nodiscard]] virtual bool GetShape(QVObjectShape& r_shape);
    virtual void ReleaseShape(QVObjectShape& x_shape);
    // ---- Off-screen drawing (defined with the controls, which know stacks and drawing) ----
    // A new bitmap (the caller's) of the object drawn over the area (none: its own), squeezed
    // into the size (none: the area's) and scaled; none for a stack or an empty area.
    QVImageBitmap* Snapshot(const QVRectangle* area, const QVSnapshotSize* size, float scale,
                            bool with_effects);
    // Whether the two objects touch on screen: by rectangles at threshold 0, else by pixels
    // whose alpha passes the threshold; false at 256 or more.
    static bool Intersects(QVObject* first, QVObject* second, uint32_t threshold);
    // The shape's own mask, or the object drawn into a new one over the rectangle.
    QVShapeMask MakeShapeMask(const QVObjectShape& shape, const QVRectangle& rectangle);
    virtual bool RecomputeFonts(QVFont* parent_font, bool force);
    // Reads a built-in property through the table row that serves the request (the key, when
    // not empty, selects the arrayed rows); without one, adds 348 at line 0 and answers false.
    [[nodiscard]] virtual bool GetProperty(QVExecContext& context, uint32_t part_id,
                                           uint32_t property, QVNameRef key, bool effective,
                                           QVExecValue& r_value);
    // The same for setting, with 361; the value is consumed either way.
    [[nodiscard]] virtual bool SetProperty(QVExecContext& context, uint32_t part_id,
                                           uint32_t property, QVNameRef key, bool effective,
                                           QVExecValue& x_value);
    // A custom property of a set (the empty name is the default set): a getProp or setProp
    // handler answers first. False at once for a key path.
    [[nodiscard]] virtual bool GetCustomProperty(QVExecContext& context, QVNameRef set,
                                                 QVNameRef property, QVProperListRef key_path,
                                                 QVExecValue& r_value);
    // Consumes the value.
    [[nodiscard]] virtual bool SetCustomProperty(QVExecContext& context, QVNameRef set,
                                                 QVNameRef property, QVProperListRef key_path,
                                                 QVExecValue& x_value);
    virtual QVRectangle GetEffectiveRect(bool effective) const;
    virtual void RelayerChild(QVObject* child, QVObject* before);
    virtual void RemoveChild(QVObject* child);
    virtual void InsertChild(QVObject* child, QVObject* before);
    virtual QVRectangle MapRectForNativeLayer(const QVRectangle& rectangle) const;
    [[nodiscard]] virtual bool ResolveBehavior();
    // Keep false queues the object for deletion.
    virtual void ScheduleDelete(bool keep);
    // False, with execution error 347 naming the object, while the object cannot go.
    virtual bool IsDeletable();
    // An image this object shows changed, or is going: whether the object still shows it.
    virtual bool ImageSourceChanged(QVObject* image, bool going_away);
    // Whether the colour table of the common record is the class's own, of any length (an
    // image's stored colours), rather than the object's colours by the mask.
    virtual bool HoldsRecordColorTable() const { return false; }
    // Takes the table read in that case (new[]), none when it was empty.
    virtual void TakeRecordColorTable(QVColor* colors, uint32_t) { delete[] colors; }
    virtual uint32_t GetMinimumFileVersion() const;
    // The object as a control or a stack class, none otherwise: every record saved and read
    // asks, and a cast costs a walk of the class names.
    virtual QVControl* AsControl() { return nullptr; }
    virtual const QVControl* AsControl() const { return nullptr; }
    virtual QVStackBase* AsStackBase() { return nullptr; }
#define QV_OBJECT_SETTER(name, type) virtual void name(QVExecContext& context, type value);
    QV_OBJECT_SETTERS(QV_OBJECT_SETTER, QV_OBJECT_SETTER)
#undef QV_OBJECT_SETTER
    virtual uint32_t GetThemeControlType() const;
    virtual uint32_t GetThemeControlPart() const;
    virtual uint32_t GetThemeState() const;

    // ---- Property access ----
    // One property as one kind of value; the out-parameter is left alone on failure.
    [[nodiscard]] bool GetPropertyBoolean(QVExecContext& context, uint32_t part_id,
                                          uint32_t property, bool effective, bool& r_value);
    [[nodiscard]] bool GetPropertyInteger(QVExecContext& context, uint32_t part_id,
                                          uint32_t property, bool effective, int32_t& r_value);
    [[nodiscard]] bool GetPropertyUnsigned(QVExecContext& context, uint32_t part_id,
                                           uint32_t property, bool effective, uint32_t& r_value);
    [[nodiscard]] bool GetPropertyString(QVExecContext& context, uint32_t part_id,
                                         uint32_t property, bool effective, QVStringRef& r_value);
    [[nodiscard]] bool GetPropertyValue(QVExecContext& context, uint32_t part_id, uint32_t property,
                                        bool effective, QVValueRef& r_value);
    // A false answer also puts the context into its error status. SetPropertyToData hands the
    // caller's reference over; the others leave the caller its own.
    [[nodiscard]] bool SetPropertyToBoolean(QVExecContext& context, uint32_t part_id,
                                            uint32_t property, bool effective, bool value);
    [[nodiscard]] bool SetPropertyToValue(QVExecContext& context, uint32_t part_id,
                                          uint32_t property, bool effective, QVValueRef value);
    [[nodiscard]] bool SetPropertyToAnyValue(QVExecContext& context, uint32_t part_id,
                                             uint32_t property, bool effective, QVValueRef value);
    [[nodiscard]] bool SetPropertyToData(QVExecContext& context, uint32_t part_id,
                                         uint32_t property, bool effective, QVDataRef value);
    [[nodiscard]] bool SetPropertyToPoint(QVExecContext& context, uint32_t part_id,
                                          uint32_t property, bool effective, QVPoint value);
    // Sets a property from engine code outside any script, in a context of its own.
    [[nodiscard]] bool SetPropertyInNewContext(uint32_t part_id, uint32_t property, bool effective,
                                               QVValueRef value);
    // Redraws the whole control when the object is an open control.
    void RedrawAllIfControl();
    // The script setter: refused while a handler of the object runs; the text ends in a line
    // feed, is compiled at once where the mode says so, and the parse errors go to the result.
    void SetScriptProperty(QVExecContext& context, QVStringRef script);
    // The behavior setter: the empty text drops the behaviour; other text names a button or a
    // stack (673 otherwise) whose chain does not lead back here (678), refused while the
    // current behaviour runs (898).
    void SetBehaviorProperty(QVExecContext& context, QVStringRef text);

    // ---- Custom property sets ----
    // The first set is the current one; a list that is not empty holds the default set (the
    // empty name). Names compare caselessly.
    [[nodiscard]] bool FindCustomPropertySet(QVNameRef name, bool current_if_empty,
                                             QVCustomPropertySet*& r_set) const;
    // As Find; an empty list first gets the default set, and a new set goes right after the
    // first. False only when memory runs out.
    [[nodiscard]] bool FindOrCreateCustomPropertySet(QVNameRef name, bool current_if_empty,
                                                     QVCustomPropertySet*& r_set);
    // The current set's name, the empty name without sets.
    QVNameRef GetCustomPropertySetName() const;
    QVCustomPropertySet* GetCustomPropertySets() const {
        return property_sets_;
    }
    // The list is taken over; the old one is freed.
    void ReplaceCustomPropertySets(QVCustomPropertySet* sets);
    // A deep copy of the source's list, leaving out sets that cannot be copied.
    void CopyCustomPropertySets(const QVObject& source);
    void FreeCustomPropertySets();
    // The sets' records after the object's own: from 7000 every set (the byte 24, its name and
    // its array as a tagged value); below 7000 the named sets with their arrays in the legacy
    // form. Loading reads records while the next byte is 24 and gives the other byte back.
    [[nodiscard]] QVIOStatus SavePropertySets(QVIOHandle* stream, uint32_t version) const;
    [[nodiscard]] QVIOStatus LoadPropertySets(QVIOHandle* stream, uint32_t version,
                                              const QVStackReadState& state);
    // The same within a record read through a reader: a next byte other than 24 is left in
    // place without the handle.
    [[nodiscard]] QVIOStatus LoadPropertySets(QVIORecordReader& record, uint32_t version,
                                              const QVStackReadState& state);
    // Below 7000: the default set inside the common record, in the legacy array form.
    [[nodiscard]] QVIOStatus SaveDefaultPropertySetLegacy(QVIOHandle* stream) const;
    [[nodiscard]] QVIOStatus LoadDefaultPropertySetLegacy(QVIOHandle* stream,
                                                          const QVStackReadState& state);
    // Below 7000: the nested arrays of the sets in the extended data, as records of a set's
    // number (1 the default set, then the named sets in order) and its nested arrays, ended by
    // a 0.
    bool HasNestedCustomProperties() const;
    uint32_t MeasurePropertySetsExtended() const;
    [[nodiscard]] QVIOStatus SavePropertySetsExtended(QVObjectOutputStream& stream) const;
    [[nodiscard]] QVIOStatus LoadPropertySetsExtended(QVObjectInputStream& stream);
    // 1 handled, 8 passed, 10 not handled, 0 error; a handled getProp gives the value.
    uint32_t SendGetPropMessage(QVExecContext& context, QVNameRef set, QVNameRef property,
                                QVValueRef& r_value);
    uint32_t SendSetPropMessage(QVExecContext& context, QVNameRef set, QVNameRef property,
                                QVValueRef value);

    // ---- Identity and names ----
    uint32_t GetId() const {
        return id_;
    }
    void SetId(uint32_t id) {
        id_ = id;
    }
    QVNameRef GetName() const {
        return name_;
    }
    bool HasName(QVNameRef name) const;
    // None clears the name.
    void SetName(QVNameRef name);
    [[nodiscard]] bool SetNameCString(const char* text);
    [[nodiscard]] bool GetNameString(QVStringRef& r_name) const;
    [[nodiscard]] bool FormatNameOrId(uint32_t form, QVStringRef& r_text);
    // The long id form ("button id 1003 of card id 1002 of stack …").
    [[nodiscard]] bool GetLongId(QVStringRef& r_id) {
        return FormatNameOrId(kQVNameFormLongId, r_id);
    }
    // The name, or the abbreviated id form ("card id 1002") when there is none.
    [[nodiscard]] bool GetShortName(QVStringRef& r_name) {
        return FormatNameOrId(kQVNameFormShortName, r_name);
    }
    // The owner, or none when there is none or it was deleted.
    QVObject* GetOwner() const;
    QVObjectHandle* GetOwnerHandle() const {
        return owner_;
    }
    // Points the owner at the object's handle (none for no owner).
    void SetOwner(QVObject* owner);
    // The object's own handle (no new reference); none once its references were cleared, or
    // when memory runs out.
    QVObjectHandle* GetHandle();
    // An object brought back after its references were cleared (an undone deletion) may take
    // a new handle.
    void RestoreReferences() {
        handle_cleared_ = false;
    }

    // ---- Geometry ----
    const QVRectangle& GetRect() const {
        return rect_;
    }
    void ApplyRect(const QVRectangle& rectangle);
    void PlaceRelativeToRect(const QVRectangle& rectangle, uint32_t horizontal, uint32_t vertical);
    bool IsSelfOrAncestorOf(QVObject* object) const;

    // ---- Flags ----
    uint32_t GetFlags() const {
        return flags_;
    }
    bool ChangeFlags(bool set, uint32_t bits);
    void SetFlags(bool set, uint32_t bits) {
        ChangeFlags(set, bits);
    }
    uint32_t GetState() const {
        return state_;
    }
    bool ChangeStateFlags(bool set, uint32_t bits);
    void SetStateFlags(bool set, uint32_t bits) {
        ChangeStateFlags(set, bits);
    }
    uint8_t GetExtraFlags() const {
        return extra_flags_;
    }
    bool ChangeExtraFlags(bool set, uint8_t bits);
    void SetExtraFlags(bool set, uint8_t bits) {
        ChangeExtraFlags(set, bits);
    }
    void SetReceivesMessages(bool receives);
    uint8_t GetInternalBits() const {
        return internal_;
    }
    void SetInternalBits(bool set, uint8_t bits) {
        internal_ = uint8_t(set ? internal_ | bits : internal_ & ~bits);
    }

    // ---- Visibility and selection ----
    bool IsVisible(bool effective) const;
    bool IsSelectable(bool own_only) const;

    // ---- Changes ----
    void SignalChanged(uint32_t property);
    void SetChangedFlags(uint8_t bits);
    void SetTracksChanges(bool tracks);
    uint8_t GetChangeTracking() const {
        return change_tracking_;
    }
    // Whether a slot of the stack's id cache holds the object's handle.
    bool IsInIdCache() const {
        return (change_tracking_ & kQVObjectInIdCache) != 0;
    }
    void SetInIdCache(bool in) {
        change_tracking_ = uint8_t(in ? change_tracking_ | kQVObjectInIdCache
                                      : change_tracking_ & ~kQVObjectInIdCache);
    }
    // Its stack's id cache forgets the object.
    void UncacheFromStack();

    // ---- Appearance ----
    uint8_t GetBorderWidth() const {
        return border_width_;
    }
    int8_t GetShadowOffset() const {
        return shadow_offset_;
    }
    uint8_t GetInk() const {
        return ink_;
    }
    uint8_t GetBlendLevel() const {
        return uint8_t(100 - opacity_);
    }
    uint16_t GetTextHeight() const {
        return text_height_;
    }
    uint16_t GetAltId() const {
        return alt_id_;
    }
    uint32_t GetTheme() const {
        return theme_;
    }
    uint32_t GetThemeClass() const {
        return theme_class_;
    }
    QVStringRef GetToolTip() const {
        return tool_tip_;
    }
    uint16_t GetColorMask() const {
        return color_mask_;
    }
    // The object's own colour of an index (0 to 7), false when it has none.
    [[nodiscard]] bool GetColor(uint32_t index, QVColor& r_color) const;
    [[nodiscard]] bool SetColor(uint32_t index, const QVColor& color, QVStringRef name);
    // The object's own pattern image id of an index, false when it has none.
    [[nodiscard]] bool GetPatternId(uint32_t index, uint32_t& r_image_id) const;
    QVPatternRef GetPattern(uint32_t index) const;
    [[nodiscard]] bool SetPatternId(uint32_t index, uint32_t image_id);
    uint8_t GetTextAttributeBits() const {
        return text_bits_;
    }
    const QVObjectTextAttributes* GetTextAttributes() const {
        return text_attributes_;
    }
    // Sets the own text font (none clears it).
    [[nodiscard]] bool SetTextFontName(QVNameRef font);

    // ---- Colour and pattern storage, inheritance and drawing (object_colors.cpp) ----
    // Whether the object owns a colour (pattern) of the index; the slot is its place in the
    // array.
    [[nodiscard]] bool FindColor(uint32_t index, uint32_t& r_slot) const;
    [[nodiscard]] bool FindPattern(uint32_t index, uint32_t& r_slot) const;
    // An empty slot for the index; false when memory runs out.
    [[nodiscard]] bool AddColor(uint32_t index, uint32_t& r_slot);
    [[nodiscard]] bool AddPattern(uint32_t index, uint32_t& r_slot);
    void RemoveColor(uint32_t index, uint32_t slot);
    // The shared fill pattern of the slot is released first.
    void RemovePattern(uint32_t index, uint32_t slot);
    // The own colour with its name (retained), or the empty colour.
    bool CopyOwnColor(uint32_t index, QVNamedColor& r_color) const;
    // The own colour, an owner's, the theme's for this object, else the engine default.
    bool CopyEffectiveColor(uint32_t index, QVNamedColor& r_color) const;
    // The own pattern id as scripts read it, or an owner's; false for none.
    [[nodiscard]] bool GetEffectivePatternId(uint32_t index, uint32_t& r_id) const;
    // 0xFFRRGGBB of the nearest own colour up the live owners, else the engine's default.
    uint32_t GetInheritedColorPixel(uint32_t index) const;
    // Setting or removing the own colour or pattern, as the properties do; false when memory
    // runs out.
    [[nodiscard]] bool SetOwnColor(uint32_t index, const QVColor& color, QVStringRef name);
    void RemoveOwnColor(uint32_t index);
    [[nodiscard]] bool SetOwnPattern(uint32_t index, uint32_t stored_id);
    void RemoveOwnPattern(uint32_t index);
    [[nodiscard]] bool GetThemePropertyInfo(uint32_t property, QVThemePropertyInfo& r_info) const;
    // The object's theme, the first of its live owners', else native.
    uint32_t GetEffectiveTheme() const;
    // The colour (true) or fill pattern (false; possibly none) the object draws with for a
    // drawing index 0 to 14; the asking object is the one being drawn.
    [[nodiscard]] bool GetColorOrPattern(uint32_t index, bool native_background, QVColor& r_color,
                                         QVPatternRef& r_pattern, int32_t& r_origin_x,
                                         int32_t& r_origin_y, const QVObject* asking,
                                         bool hilited) const;
    void SetForeground(QVContext& context, uint32_t index, bool swap, bool native_background,
                       bool hilited) const;
    // The shared drawings of every control.
    void Draw3DBorder(QVContext& context, const QVRectangle& rectangle, uint32_t style,
                      uint32_t width) const;
    void DrawBorder(QVContext& context, const QVRectangle& rectangle, uint32_t width) const;
    void DrawDropShadow(QVContext& context, const QVRectangle& rectangle, int32_t depth) const;
    static void DrawMarqueeRect(QVContext& context, const QVRectangle& rectangle);
    // The text at a baseline point in the font, right to left when it does not read left to
    // right.
    static void DrawTextRun(QVContext& context, int32_t x, int32_t y, QVStringRef text,
                            const QVFont* font);

    // ---- Geometry properties (geometry_properties.cpp) ----
    // The rectangle the geometry properties read: the effective one for the effective form.
    QVRectangle GetGeometryRect(bool effective) const;
    // A rectangle a geometry setter computed (in 32 bits, clamped when stored); the effective
    // form keeps the decoration around the object. Nothing happens for an equal rectangle.
    void SetRectFromProperty(QVExecContext& context, bool effective, int32_t x, int32_t y,
                             int32_t width, int32_t height);

    // ---- Text attributes and the font table ----
    // The own attribute bits (1 font, 2 style, 4 size) found on the object or up its chain; the
    // attributes nothing owns are the root's defaults.
    uint8_t GetEffectiveTextAttributes(QVNameRef& r_name, uint16_t& r_size,
                                       uint16_t& r_style) const;
    // Replaces the three own attributes; an empty name, size 0 or style 0 clears one.
    [[nodiscard]] bool SetTextAttributes(QVNameRef font, uint16_t size, uint16_t style);
    // The font-table entry replaces the attributes whose own bit is set and clears the others.
    [[nodiscard]] bool SetTextAttributesFromFontIndex(const QVFontTable& fonts, uint16_t index);
    uint16_t GetFontTableIndex(const QVFontTable& fonts) const;
    // Whether the record carries a text-attribute block.
    bool NeedsTextAttributeBlock() const;
    // The own text height, else the effective size times 4 / 3.
    uint16_t GetEffectiveTextHeight() const;
    // The style of the nearest object up the live owners that has its own, else plain.
    uint16_t GetEffectiveTextStyle() const;
    // Mask bit 1 sets the font name, 4 the size, 2 the style (empty, 0 clear the attribute); a
    // mask of 0 frees the record. False when memory runs out.
    bool UpdateTextAttributes(uint8_t mask, QVNameRef name, uint16_t size, uint16_t style);

    // ---- Fonts (text_attributes.cpp) ----
    // Whether the object draws with its owner's font: it owns no text attribute and no theme,
    // and its effective theme is legacy.
    bool SharesOwnerFont() const;
    // Gives an object without a font one, resolving its owners' as needed; false when none
    // could be given (a nested call meeting "(Default)").
    bool EnsureFont(bool nested);
    void ReleaseFont();
    // Whether the object lays its text out with printer fonts: only stacks may.
    virtual bool UsesPrinterFonts() const {
        return false;
    }
    // {0, -ascent, width, ascent + descent} of the text in the object's effective font under
    // its stack's transform (a temporary font when the object holds none).
    QVRectangle32 MeasureText(QVStringRef text);

    // ---- Records ----
    // The extended data of a class without a block of its own: an empty block, then the base.
    [[nodiscard]] QVIOStatus SaveExtendedDataNoClassBlock(QVObjectOutputStream& stream,
                                                          uint32_t part_id, uint32_t version);
    [[nodiscard]] QVIOStatus LoadExtendedDataNoClassBlock(QVObjectInputStream& stream,
                                                          uint32_t version, uint32_t length);

    // ---- Script ----
    QVStringRef GetScript() const {
        return script_;
    }
    void SetScriptString(QVStringRef script);
    // Puts another form of the same script in place (hidden or shown) without marking it
    // changed; the object takes over the reference.
    void ReplaceScriptForm(QVStringRef script, bool hidden);
    QVHandlerList* GetHandlers() const {
        return handlers_;
    }
    uint32_t GetScriptUseCount() const {
        return script_use_count_;
    }
    void BeginScriptUse() {
        script_use_count_ += 1;
    }
    void EndScriptUse() {
        script_use_count_ -= 1;
    }
    // Which of the special messages the compiled script handles (kQVHandlerPresence...).
    uint8_t GetHandlerPresence() const {
        return handler_presence_;
    }
    // Runs one of the object's handlers in a new execution context made for the object, the
    // handler's list and the handler, and answers its status; nothing is reported. A traced
    // run in the debugger's trace stack traces its statements.
    uint32_t RunHandler(QVHandler* handler, QVParameter* parameters, bool traced = false);

    // ---- Messages (object_messages.cpp) ----
    // Sends a message along the whole path: refused with 10 while messages are locked, to an
    // object that takes none or has no owner, and to a disabled object in the browse tool
    // unless from a script or even when disabled. A failure at the top is reported.
    // 1 handled, 8 passed, 9 passed to the top, 10 not handled, 0 error.
    uint32_t SendMessage(QVNameRef name, QVParameter* parameters, bool make_target = true,
                         bool from_script = false, bool even_when_disabled = false);
    // Values as value parameters, numbers as real numbers; made the target, not from script.
    uint32_t SendMessageWithValue(QVNameRef name, QVValueRef value);
    uint32_t SendMessageWithTwoValues(QVNameRef name, QVValueRef first, QVValueRef second);
    uint32_t SendMessageWithThreeValues(QVNameRef name, QVValueRef first, QVValueRef second,
                                        QVValueRef third);
    uint32_t SendMessageWithFourValues(QVNameRef name, QVValueRef first, QVValueRef second,
                                       QVValueRef third, QVValueRef fourth);
    uint32_t SendMessageWithNumber(QVNameRef name, int32_t number);
    uint32_t SendMessageWithTwoNumbers(QVNameRef name, int32_t first, int32_t second);
    uint32_t SendMessageWithThreeNumbers(QVNameRef name, int32_t first, int32_t second,
                                         int32_t third);
    uint32_t SendMessageWithFourNumbers(QVNameRef name, int32_t first, int32_t second,
                                        int32_t third, int32_t fourth);
    // Sends only when the object or a behaviour of it has the presence bit; 1 otherwise.
    uint32_t SendIfHandled(uint8_t presence_bit, QVNameRef name);
    // The light send of externals and the builder language: no refusal, report or abort check.
    uint32_t DispatchMessage(uint32_t kind, QVNameRef name, QVParameter* parameters);
    // The object's own script with its behaviours: "before" handlers, its handler, the
    // behaviour's handler, "after" handlers.
    uint32_t HandleSelf(uint32_t kind, QVNameRef name, QVParameter* parameters);
    // What HandleMessage does once the object's own script answered with the status: with a
    // passing object, what travels on goes to the rest of the path; a failure names the
    // object unless one is named already.
    virtual uint32_t HandleAfterSelf(uint32_t kind, QVNameRef name, QVParameter* parameters,
                                     QVObject* passing, uint32_t status);
    uint32_t RunBehaviorHandlers(uint32_t kind, QVNameRef name, QVParameter* parameters);
    // Runs a handler of the object's script, or of a behaviour's script for the object, with
    // the recursion check and the failure's report line.
    uint32_t ExecHandler(QVHandler* handler, QVParameter* parameters);
    uint32_t ExecBehaviorHandler(QVHandler* handler, QVParameter* parameters,
                                 QVParentScriptUse* use);
    // True when the object has a usable compiled script, or needs none.
    [[nodiscard]] bool ParseScript(bool report_errors, bool force);
    // The compiled script's handler of the kind and name that is not private, or none.
    QVHandler* FindHandler(uint32_t kind, QVNameRef name);
    bool HasHandler(uint32_t kind, QVNameRef name);
    // A message, before or after handler of the name here or along the behaviour chain.
    bool HasMessageHandler(QVNameRef name);
    // Runs text as the body of a handler of the object: 1, or 0.
    uint32_t DoScript(QVStringRef text, QVParameter* parameters, bool clear_errors_on_failure);
    // Evaluates an expression in the context as if in the object's script; false, with the
    // text "Error parsing expression\n" as value, when it fails.
    [[nodiscard]] bool EvalScript(QVExecContext& context, QVStringRef expression,
                                  QVValueRef& r_value);
    void PostErrorDialog();
    void NotifyMessageWatcher(uint32_t kind, QVNameRef name, bool handled);
    // ---- Input (object_input.cpp) ----
    // Records the menu stack as the object's open pop-up menu; false while a menu is open.
    [[nodiscard]] bool OpenPopupMenu(QVObject* menu_stack);
    // The help tool's click: "help", then the previous tool again.
    void SendHelp();
    // Asks the current card of the object's stack to edit its script.
    void EditScript(QVValueRef position);

    // ---- Behaviour ----
    // A reference to the button of that id (0: the stack itself) in the stack of that name.
    [[nodiscard]] bool SetBehaviorReference(uint32_t button_id, QVNameRef stack_name);
    QVParentScript* GetBehaviorParentScript() const;
    QVParentScriptUse* GetBehaviorUse() const {
        return behavior_;
    }
    // Drops the reference, and with it the chain.
    void ReleaseBehavior();

    // ---- Open and close ----
    uint32_t GetOpenCount() const {
        return open_count_;
    }
    QVFont* GetFont() const {
        return font_;
    }

    // ---- Deletion ----
    QVDeletionPool* GetDeletionPool() const {
        return pool_;
    }
    void BindToDeletionPool();
    void UnbindFromDeletionPool();
    void QueueForDeletion();
    // Bracket a message delivery to the object: while it runs the object is bound one pool
    // further out, so a delete by its own handler outlives the pool it was bound to.
    void EnterOuterDeletionPool(QVDeletionPool*& r_saved);
    void LeaveOuterDeletionPool(QVDeletionPool* saved);

    // ---- Native layer ----
    // The view gets a native layer in place of the old one, told the object's open state,
    // rectangle, viewport, tool and visibility; none removes the layer. False when memory runs
    // out, leaving no layer.
    [[nodiscard]] bool SetNativeView(void* view);
    QVNativeLayer* GetNativeLayer() const {
        return native_layer_;
    }
    [[nodiscard]] bool GetNativeLayerView(void*& r_view) const;
    // The nearest sibling with a native layer below and above the object in its owner's
    // layer order, or none; the platform places the window between them.
    QVObject* FindPreviousNativeLayerObject();
    QVObject* FindNextNativeLayerObject();

    // ---- Visitor ----
    uint32_t ComputeMinimumFileVersion();

protected:
    // Adds execution error 347 with the object's name in the form as the hint.
    void ReportInUse(uint32_t form);
    // GetDirectHandler for an object whose HandleMessage is HandleSelf then HandleAfterSelf:
    // none when the path would do more around the handler than FinishDirectCall does after
    // it (front scripts aside, which the caller checks). Begins the script's use for the call.
    QVHandler* GetOwnDirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish);

    // Ordered by width, widest first after the two words the ring leaves room for, so that no
    // padding falls between them: every card and control carries these.
    uint32_t id_ = 0;
    uint32_t flags_ = kQVObjectDefaultFlags;
    QVObjectHandle* owner_ = nullptr;
    QVNameRef name_;
    QVRectangle rect_ = {0, 0, 0, 0};
    uint32_t state_ = 0;
    uint32_t script_use_count_ = 0;
    QVColor* colors_ = nullptr;
    QVStringRef* color_names_ = nullptr;
    QVStringRef script_;
    QVObjectPattern* patterns_ = nullptr;
    QVHandlerList* handlers_ = nullptr;
    QVCustomPropertySet* property_sets_ = nullptr;
    QVStringRef tool_tip_;
    QVParentScriptUse* behavior_ = nullptr;
    QVObjectHandle* handle_ = nullptr;
    QVFont* font_ = nullptr;
    QVObjectTextAttributes* text_attributes_ = nullptr;
    QVDeletionPool* pool_ = nullptr;
    QVNativeLayer* native_layer_ = nullptr;
    uint32_t theme_ = 0;
    uint32_t theme_class_ = 0;
    uint32_t open_count_ = 0;
    uint16_t text_height_ = 0;
    uint16_t color_mask_ = 0;
    uint16_t color_count_ = 0;
    uint16_t pattern_count_ = 0;
    uint16_t alt_id_ = 0;
    uint8_t handler_presence_ = 0;
    uint8_t border_width_ = 2;
    int8_t shadow_offset_ = 4;
    uint8_t ink_ = 3;
    uint8_t extra_flags_ = 0;
    uint8_t opacity_ = 100;
    uint8_t text_bits_ = 0;
    uint8_t change_tracking_ = 0;
    uint8_t internal_ = 0;

private:
    // The accessors of the property tables.
    friend struct QVObjectPropertyAccess;
    friend struct QVObjectAppearanceAccess;
    // After the theme or themeClass changed: fonts resolved again, then a redraw.
    void ThemeChanged();

    // The form's type word ("button", "card button", "bkgnd") into the buffer.
    void FormatTypeWord(uint32_t form, bool as_owner, char* buffer, size_t size) const;
    // The long forms are appended to one growing text, the object's words before its owner's.
    [[nodiscard]] bool AppendNameOrId(uint32_t form, QVStringRef x_text);
    [[nodiscard]] bool AppendOwned(uint32_t form, QVStringRef x_text);
    [[nodiscard]] bool AppendStack(uint32_t form, QVStringRef x_text);
    void ReleaseHandle();
    void FreeAppearance();
    // The ids of the object's own patterns: one record per set mask bit from 8 up.
    uint32_t PatternSlot(uint32_t index) const;
    uint32_t ColorSlot(uint32_t index) const;

    bool NeedsExtendedArea(bool force_extended, uint32_t version, bool text_block) const;
    [[nodiscard]] QVIOStatus SaveExtendedArea(QVIOHandle* stream, uint32_t part_id,
                                              uint32_t version);
    [[nodiscard]] QVIOStatus LoadExtendedArea(QVIOHandle* stream, uint32_t version,
                                              QVStackReadState& x_state);
    [[nodiscard]] QVIOStatus SaveAppearance(QVIOHandle* stream, bool unicode) const;
    [[nodiscard]] QVIOStatus LoadAppearance(QVIORecordReader& stream, bool unicode,
                                            const QVStackReadState& state, uint16_t& r_additional);

    // Set once the handle was cleared: none is made again.
    bool handle_cleared_ = false;
    // The script changed since it was compiled.
    bool script_changed_ = false;
};

extern "C" {

// Pattern records, zero-filled (free them with delete[]); false when memory runs out.
[[nodiscard]] bool QVObjectAllocatePatternArray(uint32_t count, QVObjectPattern*& r_patterns);

// Whether the list has a message, before or after handler of the name that is not private.
bool QVHandlerListHasMessageHandler(QVHandlerList* list, QVNameRef name);

// The part of the rectangle a shape can cover: none for no shape, the opaque part, the mask's
// pixels (at its scale, rounded up) within the rectangle, or the rectangle.
QVRectangle QVObjectShapeGetBounds(const QVObjectShape& shape);

// The integer rectangle covering a float rectangle, clamped to the 16-bit ranges; NaN counts as
// 0. The first goes through the graphics library's integer bounds.
QVRectangle QVRectFromGRectangle(QVGRectangle rectangle);
QVRectangle QVRectCoveringGRectangle(QVGRectangle rectangle);
// The smallest rectangle covering the four mapped corners.
QVRectangle QVRectApplyAffineTransform(QVRectangle rectangle, QVGAffineTransform transform);
// Both corners scaled, then covered.
QVRectangle QVRectScale(QVRectangle rectangle, float factor);

}  // extern "C"
