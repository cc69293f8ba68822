// A stack: the window-level document that owns a ring of cards, the ring of every control those
// cards show, its substacks and clips, and while it is open a window.
#pragma once

#include <cstdint>

#include "engine/images/stack_surface.h"
#include "engine/objects/card.h"
#include "engine/objects/control.h"
#include "engine/objects/object.h"
#include "engine/objects/stack_base.h"
#include "graphics/image.h"
#include "graphics/library.h"
#include "graphics/region.h"

class QVCard;
class QVContext;
class QVVisualEffectClock;
struct QVColorTransform;
struct QVCursor;
struct QVGRaster;
class QVControl;
class QVExecContext;
class QVExpression;
class QVExternalRegistry;
class QVObjectIdCache;
class QVStack;
class QVTileCache;
struct QVWindowShape;

// The open stack of that name: each main stack or a substack of its family.
QVStack* QVStackFindOpenStackByName(QVNameRef name);

// Stack flags.
enum : uint32_t {
    kQVStackFlagWindowStyle = 0x7,
    kQVStackFlagCantDelete = 0x4000,
    kQVStackFlagAlwaysBuffer = 0x8000,
    kQVStackFlagCantAbort = 0x10000,
    kQVStackFlagCantModify = 0x40000,
    kQVStackFlagDynamicPaths = 0x80000,
    // The system picks the window's first place.
    kQVStackFlagWindowManagerPlace = 0x100000,
    kQVStackFlagDecorationsSet = 0x200000,
    kQVStackFlagHCAddressing = 0x400000,
    kQVStackFlagHCStack = 0x800000,
    kQVStackFlagResizable = 0x1000000,
    kQVStackFlagDestroyWindow = 0x10000000,
    kQVStackFlagDestroyStack = 0x20000000,
    kQVStackFlagHasStackFiles = 0x80000000,
    kQVStackDefaultFlags = 0x1200840,
};

// Stack state bits.
enum : uint32_t {
    kQVStackStateKeyFocus = 0x10,
    kQVStackStateRectChanged = 0x2000,
    kQVStackStateOpening = 0x8000,
    kQVStackStateSuspended = 0x10000,
    kQVStackStateMarkedCardsOnly = 0x20000,
    kQVStackStateIconic = 0x40000,
    kQVStackStateClosing = 0x400000,
    kQVStackStateReplaceWindow = 0x800000,
    kQVStackStateDeleted = 0x1000000,
    kQVStackStateTitleInvalid = 0x4000000,
    kQVStackStateEditMenus = 0x8000000,
    // The stack's images keep the frame they show.
    kQVStackStateNoFrameChanges = 0x20000000,
    kQVStackStateApplyingRect = 0x40000000,
};

// The mode asked of OpenInMode for the stack's own: its style when closed, its mode when open.
constexpr uint32_t kQVStackModeOwn = 16;

extern "C" {

// The engine's count of iconic stacks.
extern uint32_t gQVIconicStacks;

// Queues the stack's main stack for destruction after the event when it is closed for good.
void QVStackQueueDestroyIfClosed(QVStack* stack);

// The media layer's players of the stack giving up (attach false) or taking again their native
// views while a card is entered; none until media registers.
extern void (*gQVStackPlayerViews)(QVObject* stack, bool attach);
// The media layer's: each player of the stack (every player for none) learns whether it may show
// and gets the drawing context (a snapshot's) for its platform player.
extern void (*gQVStackPlayerSync)(QVObject* stack, QVContext* context);

}  // extern "C"

// Bits of the second flags word.
enum : uint32_t {
    // Loaded while behaviours were referred to: resolved again once a standalone is loaded.
    // Mouse events pass through the window to what is below it.
    kQVStackFlags2IgnoreMouseEvents = 0x20000,
    kQVStackFlags2ResolveAfterLoad = 0x40000,
    kQVStackFlags2PreparedAsMain = 0x400000,
    kQVStackFlags2RegistersBehavior = 0x800000,
    kQVStackFlags2Fullscreen = 0x1000000,
    // Set while "startUp" goes to the stack.
    kQVStackFlags2StartingUp = 0x4000000,
};

// Events the observers of a stack are told.
enum : uint32_t {
    kQVStackEventDeleted = 0,
    kQVStackEventWindowAttached = 1,
    kQVStackEventWindowDetached = 2,
    kQVStackEventToolChanged = 3,
};

// The link, hilite and visited colours with their names (none when empty), and whether links
// are underlined.
struct QVStackLinkColors {
    QVColor colors[3] = {};
    QVStringRef names[3] = {};
    bool underline = false;
};

// One entry of the stack-file list: where a stack of that name is found.
struct QVStackFile {
    QVStringRef name;
    QVStringRef file;
};

// The words (or the whole text) a find looks for, each held.
struct QVFindItems {
    QVFindItems() = default;
    ~QVFindItems();
    QVFindItems(const QVFindItems&) = delete;
    QVFindItems& operator=(const QVFindItems&) = delete;
    void Clear();
    // Takes the item over, releasing it when memory runs out.
    [[nodiscard]] bool Append(QVStringRef item);
    bool IsEmpty() const { return count == 0; }
    QVStringRef* items = nullptr;
    uint32_t count = 0;
};

class QVStack;

typedef void (*QVStackAttachmentCallback)(void* user_data, QVStack* stack, uint32_t event);
typedef void (*QVStackIdleCallback)(QVStack* stack);
typedef bool (*QVStackVisitCallback)(QVStack* stack, void* data);

// The base setters of colours, patterns, text attributes and theme that a stack follows with
// a redraw of every open stack.
#define QV_STACK_APPEARANCE_SETTERS(X) \
    QV_OBJECT_COLOR_SETTERS(X)         \
    X(SetTextHeight, const uint16_t*)  \
    X(SetTextFont, const QVStringRef*) \
    X(SetTextSize, const uint16_t*)    \
    X(SetTextStyle, uint16_t)          \
    X(SetTheme, uint32_t)

class QVStack : public QVStackBase {
    friend struct QVStackPropertyAccess;

public:
    QVStack();
    // The settings, cards, controls and clips of the source, with their ids; a copy without a
    // name is named after the current time.
    QVStack(const QVStack& source);
    ~QVStack() override;

    uint32_t GetType() const override;
    const char* GetTypeName() const override;
    // The stack's own rows (the property with id 314, and the base rows a stack has not,
    // hidden), then the base object's.
    const QVPropertyTable* GetPropertyTable() const override;
    // The stack's forms of the base setters: its id is its id counter ("idChanged" follows a
    // larger one), its name has no commas and is never empty, and the appearance setters
    // redraw every open stack, whose contents inherit them.
    void SetIdProperty(QVExecContext& context, uint32_t id) override;
    void SetNameProperty(QVExecContext& context, QVStringRef value) override;
    void SetVisible(QVExecContext& context, bool visible) override;
    void SetBlendLevel(QVExecContext& context, uint16_t level) override;
#define QV_STACK_APPEARANCE_SETTER(name, type) \
    void name(QVExecContext& context, type value) override;
    QV_STACK_APPEARANCE_SETTERS(QV_STACK_APPEARANCE_SETTER)
#undef QV_STACK_APPEARANCE_SETTER
    bool VisitSelf(QVObjectVisitor& visitor) override;
    bool VisitChildren(uint32_t options, uint32_t part_id, QVObjectVisitor& visitor) override;
    bool KeyDown(QVStringRef text, uint32_t key) override;
    bool KeyUp(QVStringRef text, uint32_t key) override;
    bool MouseMove(int16_t x, int16_t y) override;
    void TakeMouseFocus() override;
    // The mouse left the stack's window: it is no longer the mouse stack, and its card (and the
    // control under the mouse) hear of it.
    void LoseMouseFocus() override;
    void DragStart() override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    bool DoubleDown(uint16_t button) override;
    bool DoubleUp(uint16_t button) override;
    void Timer(QVNameRef message, QVParameter* parameters) override;
    // Deletes the substacks (each then queued for deletion), tells the current card
    // "deleteStack" and the observers code 0, and clears the references; queuing the stack is
    // the caller's.
    [[nodiscard]] bool Delete() override;
    // Sends the close messages, hides the window and leaves the open stacks; a stack opened
    // only as an object just lowers its open count.
    void Close() override;
    void KeyFocusIn() override;
    void KeyFocusOut() override;
    void Paste() override;
    void ClearReferences() override;
    QVObjectHandle* GetStackHandle() override;
    void Recompute() override;
    // Then the open stack's current card and open substacks take the stack's font.
    bool RecomputeFonts(QVFont* owner_font, bool force) override;
    void ToolChanged(uint32_t tool) override;
    void ViewTransformChanged() override;
    void StackWindowCreated() override;
    void StackWindowDestroyed() override;
    [[nodiscard]] bool GetShape(QVObjectShape& r_shape) override;
    void ReleaseShape(QVObjectShape& x_shape) override;
    QVRectangle GetEffectiveRect(bool effective) const override;
    bool IsDeletable() override;
    uint32_t GetThemeControlType() const override;
    uint32_t GetThemeControlPart() const override;
    // Its own script and the externals attached to it, then its main stack (a main stack goes
    // straight to the dispatcher), or the dynamic-path card's path.
    uint32_t HandleMessage(uint32_t kind, QVNameRef name, QVParameter* parameters,
                           QVObject* passing) override;
    uint32_t HandleAfterSelf(uint32_t kind, QVNameRef name, QVParameter* parameters,
                             QVObject* passing, uint32_t status) override;
    // None while the stack's window would be made for its externals, or the dynamic path
    // leads elsewhere.
    QVHandler* GetDirectHandler(uint32_t kind, QVNameRef name, uint8_t& r_finish) override;

    // The tag byte (3) and the stack record: the common record, two empty password strings and
    // the body, whose last records are the substacks.
    [[nodiscard]] QVIOStatus Save(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                  uint32_t version, QVStackWriteState& x_state) override;
    [[nodiscard]] QVIOStatus SaveExtendedData(QVObjectOutputStream& stream, uint32_t part_id,
                                              uint32_t version) override;
    [[nodiscard]] QVIOStatus LoadExtendedData(QVObjectInputStream& stream, uint32_t version,
                                              uint32_t length) override;

    // ---- Stack operations, in slot order ----
    virtual bool IsWindowOpaque() const;
    virtual bool IsPasswordProtected() const;
    bool IsUnlocked() const override;
    void HideObjectScript(QVObject* object) override;
    void RevealObjectScript(QVObject* object) override;
    // The object's script as UTF-16 data ending in a two-byte 0; false when memory runs out.
    [[nodiscard]] bool GetObjectScriptData(QVObject* object, QVDataRef& r_data) override;
    virtual void ReleaseObjectScriptData(QVDataRef data);
    // Draws the current card's area (card coordinates) into the context.
    virtual void Render(QVContext* context, const QVRectangle& rectangle);

    // Whether the stack edits a background rather than its cards.
    bool IsEditingBackground() const final;

    // ---- Background editing (engine/stacks/background_editing.cpp) ----
    // An open stack shows the group's controls alone on a card of their own, with the id of
    // the card that was current; stopping gives the group its controls back in their new
    // layer order and the stack its cards and controls.
    void StartEditingBackground(QVControl* group);
    void StopEditingBackground();
    QVControl* GetEditedBackground() const {
        return edited_background_;
    }
    // The rings lookups walk: the stack's own ones, set aside while a background is edited.
    QVCard* GetCardsInEffect() const {
        return edited_background_ != nullptr ? saved_cards_ : cards_;
    }
    QVControl* GetControlsInEffect() const {
        return edited_background_ != nullptr ? saved_controls_ : controls_;
    }

    // ---- Stack files ----
    // Reads the record after its tag byte (3; 22 is the password-protected form).
    [[nodiscard]] virtual QVIOStatus LoadStackRecord(QVIOHandle* stream, uint32_t version,
                                                     uint8_t tag, QVStackReadState& x_state);
    // Reads the common record, taking the menu bar's scroll out of the height.
    [[nodiscard]] QVIOStatus LoadCommonRecord(QVIOHandle* stream, uint32_t version,
                                              QVStackReadState& x_state);
    // The body after the common record and the password strings: optional rows, the font
    // table, the property sets and the child records (cards, controls and clips).
    [[nodiscard]] QVIOStatus SaveBody(QVIOHandle* stream, uint32_t part_id, bool force_extended,
                                      uint32_t version, QVStackWriteState& x_state);
    [[nodiscard]] QVIOStatus LoadBody(QVIOHandle* stream, uint32_t version,
                                      QVStackReadState& x_state);
    // Stack records until another byte, which stays unread.
    [[nodiscard]] virtual QVIOStatus LoadSubstacks(QVIOHandle* stream, uint32_t version,
                                                   QVStackReadState& x_state);
    // Groups placed on no card or on several become shared.
    void MarkSharedGroups();
    // The behaviours of the stack, its cards, its controls and its substacks; false at the
    // first that cannot be resolved.
    // With retry_blocked, behaviours that found nothing before are tried again.
    [[nodiscard]] bool ResolveAllBehaviors(bool retry_blocked = false);
    const QVStackLinkColors* GetLinkColors() const {
        return link_colors_;
    }

    // "saveStackRequest" to the current card; when it was passed or not handled, the main
    // stack saved to the file (none: its own) in the version (-1 the newest). 0, or 2 with the
    // message in the result; a refused request is 0 and saves nothing.
    [[nodiscard]] uint32_t RequestSave(QVStringRef file, int32_t version);

    // ---- Script-only stacks ----
    // The script becomes the text and the stack script-only, with a first card when it has
    // none; false when memory runs out for the card.
    [[nodiscard]] bool SetupScriptOnly(QVStringRef script);
    bool IsScriptOnly() const {
        return script_only_;
    }
    // The line endings of the stack's text file (kQVLineEnding...), which its writer restores.
    uint32_t GetLineEndingStyle() const {
        return line_ending_style_;
    }
    void SetLineEndingStyle(uint32_t style) {
        line_ending_style_ = uint8_t(style & 7);
    }

    // ---- Cards, controls and substacks ----
    // The next object id: the counter goes up by one.
    uint32_t AllocateObjectId() final;
    void AppendControl(QVControl* control) final;
    QVControl* RemoveControl(QVControl* control) final;
    QVControl* GetControls() const {
        return controls_;
    }
    // The card joins after the current card (becoming current) and is sent "newCard".
    uint32_t AddCard(QVCard* card) final;
    // The card joins the end of the cards without a message (a stack being built); the first
    // card becomes current.
    void AppendCard(QVCard* card);
    // The card leaves; a stack never stays without a card.
    void RemoveCard(QVCard* card) final;
    QVCard* GetCards() const {
        return cards_;
    }
    QVCard* GetCurrentCard() const final {
        return current_card_;
    }
    // A stack that is not open only records the card.
    [[nodiscard]] bool SetCurrentCard(QVCard* card, bool record_recent, bool dynamic_path);
    QVCard* FindCardById(uint32_t id) final;
    QVCard* LookupCardId(uint32_t id);
    QVControl* FindControlById(uint32_t kind, uint32_t id, bool inside_groups) final;
    QVControl* FindControlByName(uint32_t kind, QVStringRef name);

    // ---- Id cache ----
    // Enters an object an id lookup found (the cache is made on first use); nothing is lost
    // but speed when memory runs out.
    void CacheObject(QVObject* object) final;
    // Enters an object that joins the stack's rings, unless the cache knows its id already.
    void EnterObject(QVObject* object);
    // Enters every card and control of the stack's rings, the table sized for them first.
    void EnterRings();
    // Sizes the cache for the objects a stack body about to be read holds: as many as the
    // stack's ids say were made, at most one per 16 bytes left in the stream and 2^20.
    void ReserveIdCache(QVIOHandle* stream);
    // Enters a card or control just read into rings that hold only what the body read.
    void EnterRead(QVObject* object, bool is_card);
    void UncacheObject(QVObject* object) final;
    // The live object the cache knows for the id, or none.
    QVObject* LookupCachedObject(uint32_t id) final;
    void DestroyIdCache();
    QVObjectIdCache* GetIdCache() const {
        return id_cache_;
    }
    // This stack, or a substack of its family, by name or number.
    QVStack* FindSubstack(QVStringRef name) final;
    QVStack* FindSubstackById(uint32_t id) final;
    QVStack* GetSubstacks() const final {
        return substacks_;
    }
    // An audio or video clip joins the end of its ring.
    void AppendClip(QVObject* clip);
    QVObject* GetAudioClips() const {
        return audio_clips_;
    }
    QVObject* GetVideoClips() const {
        return video_clips_;
    }
    void AppendSubstack(QVStack* substack);
    // Whether the stack is one of the dispatcher's main stacks.
    bool IsMainStack() const final;
    // The main stack of the stack's family.
    QVStack* GetMainStack();
    // This stack's family, then the open stacks.
    QVStack* FindStackByName(QVNameRef name) final;
    QVStack* FindStackByString(QVStringRef text);
    // Id 0 finds nothing; the family first, then every open main stack's family.
    QVStack* FindStackById(uint32_t id) final;

    // ---- Lookups of chunk expressions ----
    // Types: 10 this, 11 to 20 first to tenth, 21 last, 22 next, 23 previous, 24 middle,
    // 25 any, 27 by id, 28 by number or name. Cards pass the marked-only and background
    // filters; a stack without cards is given one first.
    QVCard* FindCard(uint32_t type, QVStringRef text, uint32_t kind);
    QVCard* FindCardByIdFiltered(uint32_t id);
    // A whole number is an ordinal.
    QVCard* FindCardByNameFiltered(QVStringRef name);
    // Background groups: the groups of the control ring (kind 48 only).
    QVControl* FindBackground(uint32_t type, QVStringRef text, uint32_t kind);
    QVControl* FindBackgroundByOrdinal(uint32_t type);
    QVControl* FindBackgroundById(uint32_t id);
    QVControl* FindBackgroundByName(QVStringRef name);
    // Audio (43) and video (44) clips.
    QVObject* FindClip(uint32_t type, QVStringRef text, uint32_t kind);
    QVObject* FindClipById(uint32_t kind, uint32_t id);
    // A whole number n is the n-th clip; false when none is found.
    [[nodiscard]] bool FindClipByName(uint32_t kind, QVStringRef name, QVObject*& r_clip);
    // Substacks (41), clips (43, 44), passing cards (46) or groups (45) up to and including
    // the stop object, else the current card's controls of the kind; always true.
    bool CountObjects(uint32_t kind, uint32_t options, QVObject* stop, uint32_t& r_count);
    // Whether the card of that id (the current card first) shows the object.
    bool CardHasObject(uint32_t card_id, uint32_t object_id);
    // Every card takes the mark, or (with a condition) each card for which the condition is
    // true while the card is the current one; false with 298 when the condition fails.
    [[nodiscard]] bool MarkCards(QVExecContext& context, QVExpression* condition, bool mark);
    void SetMarkedCardsOnly() {
        state_ |= kQVStackStateMarkedCardsOnly;
    }
    void ClearMarkedCardsOnly() {
        state_ &= ~kQVStackStateMarkedCardsOnly;
    }
    void SetBackgroundFilter(QVObject* group);
    void ClearBackgroundFilter() {
        background_filter_ = 0;
    }
    uint32_t GetBackgroundFilter() const {
        return background_filter_;
    }
    void SetBackgroundFilterId(uint32_t id) {
        background_filter_ = id;
    }
    // Position 1 or less is first; past the end is last.
    void MoveCard(QVCard* card, uint32_t position) final;
    // A control (or a clip for 43 and 44) by id: this stack, its family, every open stack.
    QVObject* FindObjectById(uint32_t kind, uint32_t id);
    QVObject* FindObjectByIdInFamily(uint32_t kind, uint32_t id) final;
    // The image of the id in this stack's family, else in any open stack.
    QVObject* ResolveImageById(uint32_t id) final;
    // A whole number is tried as an id first.
    QVObject* FindObjectByName(uint32_t kind, QVStringRef name) final;
    QVObject* FindObjectByNameInFamily(uint32_t kind, QVStringRef name) final;
    // This stack or a substack whose window has the native handle; none for none.
    QVStack* FindStackByNativeWindow(void* handle) final;
    // The tool in effect for the object: help always, browse in a stack not open as an
    // editable window, the pointer only for what can be selected.
    uint32_t GetEffectiveTool(QVObject* object) final;

    // ---- The object model's questions (engine/stacks/stack_model_answers.cpp) ----
    bool UsesHCAddressing() const final {
        return GetHcAddressing();
    }
    [[nodiscard]] bool CopyFileName(QVStringRef& r_name) const final;
    // The stack's own id is the highest id it gave out.
    [[nodiscard]] bool ClaimObjectId(uint32_t id) final;
    QVCard* FindCardFiltered(uint32_t type, QVStringRef text, bool marked,
                             QVObject* background) final;
    QVControl* FindBackgroundGroup(uint32_t type, QVStringRef text) final;
    QVObject* FindClipAnywhere(uint32_t kind, uint32_t type, QVStringRef text) final;
    uint32_t CountObjectsFiltered(uint32_t kind, uint32_t layer, bool marked,
                                  QVObject* background) final;
    void NoteBehaviorHolder() final;
    void ApplyToolCursor(bool forget_built_in) final;
    uint32_t GetCardNumber(QVObject* card) final;
    // The model's redraw requests; the stack's own drawing calls DirtyRect and the rest.
    void RequestRedraw(const QVRectangle& rectangle) override {
        DirtyRect(rectangle);
    }
    void RequestRedrawAll() override {
        DirtyAll();
    }
    QVTileCache* GetRedrawTileCache() const override {
        return GetTileCache();
    }
    [[nodiscard]] bool ReshowAfterUnlock() override {
        return ReshowDeferredWindow();
    }
    void PushUpdates() override {
        ApplyUpdates();
    }
    QVStack* FindFamilyStackByWindow(QVWindow* window) final;
    void ReadWindowRect() final {
        SyncWindowRect(true);
    }
    QVWindow* GetInputWindow() const final {
        return static_cast<QVWindow*>(GetWindowRecord());
    }
    void QueueDestroyIfClosed() final;
    QVPoint MapPointToStack(QVStackBase* other, QVPoint point) const final;
    void NotifyToolChanged() final;
    void ChooseMenuItemByKey(QVStringRef text, uint32_t key) final;
    void ChooseMenuItemByRelease(uint16_t button) final;
    void CancelQueuedDestroy() final;
    void TakeWindowPixelScale(float scale) final {
        SetPixelScale(scale);
        SyncWindowRect(true);
    }

    // ---- Attachments: who is told of the window, the tool and the end ----
    // False only when memory runs out; a pair already registered stays once.
    [[nodiscard]] bool AddAttachment(void* user_data, QVStackAttachmentCallback callback);
    void RemoveAttachment(void* user_data, QVStackAttachmentCallback callback);
    void NotifyAttachments(uint32_t event);
    void WindowAttached();
    void WindowDetached();
    // ---- Opening and the window ----
    // Opens (or raises) the stack in the window mode placed against the rectangle: 1 opened,
    // 0 when an open message failed or a modal wait was aborted.
    [[nodiscard]] uint32_t OpenInMode(QVRectangle rectangle, uint32_t mode, QVStack* parent,
                                      uint32_t position_kind, uint32_t position_value);
    // Makes the stack's window record.
    void CreateWindow();
    [[nodiscard]] bool EnsureWindow();
    void DestroyWindow();
    void ShowWindow();
    void ApplyRectToWindow();
    void SetOwnerWindowLink();
    void SetWindowEnabled(bool enabled);
    bool IsWindowDisabled() const final {
        return window_disabled_;
    }
    void ApplyWindowOpacity(uint8_t alpha);
    void SetIconic(bool iconic);
    // The window was minimised or restored: "iconifyStack" or "uniconifyStack" to the card.
    void Iconify();
    void Uniconify();
    // The stack's menubar group becomes the engine's menu bar when the stack has focus.
    void UpdateMenubar();
    // An object of the current card takes the keyboard focus, the window the input focus.
    void FocusObject(QVObject* object) final;
    // "mouseEnter" to the current card; its status.
    uint32_t MouseEnterWindow() final;
    void RaiseWindow();
    // Makes the window again after a change of style or decorations.
    void RecreateWindow();
    // Takes the window of the other stack, which is sent its close messages first; false
    // when one of them fails.
    [[nodiscard]] bool TakeOverWindow(QVStack* other);
    void UpdateWindowTitle();
    void InvalidateTitle();
    void ApplyUpdates();
    // The tile cache the stack renders through, or none.
    QVTileCache* GetTileCache() const {
        return tile_cache_;
    }
    // The stack takes the cache over, deleting the one it had.
    void SetTileCache(QVTileCache* cache);
    // A window change deferred while the screen was locked is made now: true when there was one.
    bool ReshowDeferredWindow();
    QVStringRef GetShownTitle() const {
        return shown_title_;
    }
    void SetParentStack(QVStack* parent);
    QVStack* GetParentStack();
    // The window of an open, not iconic stack.
    void* GetWindow() const;
    void* GetWindowRecord() const {
        return window_;
    }
    // Goes through the next count cards (only marked ones while marked-only is set); false
    // with 488 when the abort key stops it.
    [[nodiscard]] bool ShowCards(uint32_t count);
    // Orders the cards by the key (12 ascending, 13 descending), stably from the current card;
    // false without a key or when memory runs out.
    [[nodiscard]] bool SortCards(QVExecContext& context, uint32_t direction, uint32_t type,
                                 QVExpression* key, bool marked_only) final;
    // Finds the text (modes 1 normal, 2 whole, 3 words, 4 characters, 5 string) from the
    // current card on, in the field the expression names when one is given, and goes to the
    // card; the result is "not found" when no card holds it, empty otherwise.
    void Find(QVExecContext& context, uint32_t mode, QVStringRef text,
              QVExpression* field_expression);
    // Every card that holds the text takes the mark.
    void MarkCardsByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                            QVExpression* field_expression, bool mark);
    // Modes 1, 3 and 4 look for each word; the others, or a text without words, for the text.
    [[nodiscard]] static bool SplitFindText(uint32_t mode, QVStringRef text, QVFindItems& r_items);
    QVRectangle GetCardRect() const;
    void ApplyCardRect();
    bool HasWindow() const {
        return window_ != nullptr;
    }
    // Stands for the display's window record (tests and the window layer set it).
    void SetWindow(void* window) {
        window_ = window;
    }
    bool HasExternals() const {
        return externals_registry_ != nullptr;
    }
    QVExternalRegistry* GetExternalRegistry() const {
        return externals_registry_;
    }
    void SetIdleCallback(QVStackIdleCallback callback);
    void SetExternalIdleFunction(void (*function)()) final;
    void CallIdleCallback();

    // ---- Coordinates ----
    int32_t GetScroll() const {
        return scroll_;
    }
    void SetScroll(int32_t scroll) {
        scroll_ = scroll;
    }
    // The menu bar's height, which moves the card up; 0 here.
    int32_t ComputeScroll() const {
        return 0;
    }
    QVGAffineTransform GetScrollTransform() const;
    // Stack coordinates to window coordinates: the scale factor, then the full-screen fit.
    QVGAffineTransform GetViewTransform() const;
    QVGAffineTransform GetStackToWindowTransform() const final;
    float GetPixelScale() const {
        return pixel_scale_;
    }
    // A window on a screen of another density: the tile cache and the window shape follow.
    void SetPixelScale(float scale);

    // ---- View (engine/stacks/stack_view.cpp) ----
    // What the view makes of a requested rectangle.
    struct View {
        QVRectangle effective;
        // The window's rectangle: the screen's viewport in full screen.
        QVRectangle screen;
        uint32_t mode;
        QVGAffineTransform transform;
    };
    View ComputeView(const QVRectangle& requested) const;
    // Stores the rectangle, recomputes the view without moving onto the screen and answers
    // the effective rectangle.
    QVRectangle SetRequestedRect(const QVRectangle& rectangle);
    QVRectangle GetRequestedRect() const {
        return requested_rect_;
    }
    QVRectangle GetWindowRect() const {
        return window_rect_;
    }
    void RecomputeView(bool move_onto_screen);
    // The full-screen flag or a display that shows every stack full screen.
    bool IsEffectiveFullscreen() const;
    bool IsFullscreen() const {
        return (flags2_ & kQVStackFlags2Fullscreen) != 0;
    }
    void SetFullscreen(bool fullscreen);
    uint32_t GetFullscreenMode() const {
        return fullscreen_mode_;
    }
    void SetFullscreenMode(uint32_t mode);
    float GetScaleFactor() const {
        return scale_factor_;
    }
    void SetScaleFactor(float factor);
    // Whether text is laid out with printer fonts: formatForPrinting, or a scaling full screen.
    bool UsesPrinterFonts() const override;
    // The stack's font again from its owner's (forced), then its layout and a redraw.
    void OwnerFontChanged();
    // Nothing when unchanged; deferred while the screen is locked.
    void SetWindowRect(const QVRectangle& rectangle);
    bool IsWindowRectPending() const {
        return (state_ & kQVStackStateReplaceWindow) != 0;
    }
    // The platform window's rectangle (the stored one without a window).
    QVRectangle GetPlatformWindowRect() const;
    // The region (stack coordinates) marked invalid on the window.
    void InvalidateRegion(QVGRegionRef region);
    void ApplyPendingWindowRect();
    bool HasTileCache() const {
        return tile_cache_ != nullptr;
    }
    void SetAcceleratedRendering(bool accelerated);
    uint32_t GetCompositorType() const;
    // Type 0 frees the tile cache; another makes one when there is none. False for a type
    // the cache cannot composite.
    [[nodiscard]] bool SetCompositorType(uint32_t type);
    // Without a tile cache the getters answer false and the setters do nothing.
    [[nodiscard]] bool GetCompositorCacheLimit(uint32_t& r_bytes) const;
    void SetCompositorCacheLimit(uint32_t bytes);
    [[nodiscard]] bool GetCompositorTileSize(uint32_t& r_pixels) const;
    void SetCompositorTileSize(uint32_t pixels);
    // A power of two from 16 to 256.
    static bool IsValidTileSize(uint32_t pixels);
    void UpdateTileCacheViewport();
    // The current card's layers, then the black backdrop below them.
    void RenderTileCacheFrame();
    uint32_t GetBackdropLayerId() const {
        return backdrop_layer_id_;
    }
    // The stack area (stack coordinates) as the tile cache composites it; false without one.
    [[nodiscard]] bool SnapshotTileCache(const QVRectangle& rectangle, QVGImageRef& r_image);
    void FlushTileCache();
    void DeactivateTileCache();
    bool GetDeferScreenUpdates() const {
        return defer_screen_updates_;
    }
    void SetDeferScreenUpdates(bool defer) {
        defer_screen_updates_ = defer;
    }
    QVGAffineTransform GetStackToDeviceTransform() const final;
    // A translation by the window's left and top (the stack's without a window).
    QVGAffineTransform GetWindowOriginTransform() const;
    QVGAffineTransform GetStackToScreenTransform() const;
    // The larger diagonal term of the stack-to-device transform (for image resolutions).
    float GetDeviceScale() const;
    // Each coordinate clamped to 16 bits and truncated toward zero.
    QVPoint StackToWindowPoint(QVPoint point) const;
    QVPoint WindowToStackPoint(QVPoint point) const final;
    QVPoint StackToScreenPoint(QVPoint point) const;
    QVPoint ScreenToStackPoint(QVPoint point) const;
    QVRectangle StackToScreenRect(QVRectangle rectangle) const;
    QVRectangle StackToScreenRectInline(QVRectangle rectangle) const {
        return StackToScreenRect(rectangle);
    }
    // The part of the stack the window shows, in stack coordinates.
    QVRectangle GetVisibleRect() const;
    // The visible rectangle moved down by the scroll (card coordinates).
    QVRectangle GetVisibleCardRect() const final;
    // A resizable stack's size limited to its maximum size.
    QVRectangle ClampToMaxSize(QVRectangle rectangle) const;
    // Each clamped to the maximum, then raised to the minimum.
    void ConstrainSize(uint16_t& x_width, uint16_t& x_height) const;
    // From this stack through the screen into the other's coordinates.
    void MapPointToStack(QVStack* other, int16_t& x_x, int16_t& x_y) const;

    // ---- Rectangle changes ----
    void SetRect(const QVRectangle& rectangle) override;
    // The current card takes the card rectangle and is sent "resizeStack" when its size changes.
    void NotifyResize(uint16_t old_width, uint16_t old_height);
    // Takes the window's rectangle back: a new size, then a new position ("moveStack" with
    // notify); stacks opened over this one follow.
    void UpdateRectFromWindow(bool notify);
    void UpdateChildRectsFromWindows();
    // The window was moved or resized (or the stack opened): the stack follows it, or in full
    // screen the view is computed again.
    void SyncWindowRect(bool report);
    void SetMinMaxHeights(uint16_t height);
    int16_t GetMenuScrollOffset() const {
        return menu_scroll_offset_;
    }
    uint16_t GetMenuFullHeight() const {
        return menu_full_height_;
    }

    // ---- Scrolling menu panels (menu_panel.cpp) ----
    // A menu panel shorter than its items, or scrolled, shows scroll zones at its top and
    // bottom.
    bool MenuPanelScrolls() const;
    // 0 none, 3 up, 4 down, 5 up fast, 6 down fast.
    uint8_t GetMenuScrollDirection() const {
        return menu_scroll_direction_;
    }
    // Moves every item by the distance (down when positive).
    void ScrollMenuContents(int32_t distance, bool redraw);
    // Brings the focused item inside the scroll zones.
    void ScrollMenuToFocus();
    // The frame and the zones' arrows; the dirty rectangle shrinks to what the card draws.
    // Without a context only the rectangle is computed.
    void DrawMenuPanelFrame(QVContext* context, QVRectangle& x_dirty);

    // ---- Damage and painting ----
    void DirtyAll();
    // A rectangle in stack coordinates joins the window's update region.
    void DirtyRect(const QVRectangle& rectangle);
    // A rectangle in window coordinates joins the update region, cut to what is visible.
    void AddDirtyWindowRect(const QVRectangle& rectangle);
    // The region waiting to be pushed to the window (window coordinates), none before the
    // first damage.
    QVGRegionRef GetUpdateRegion() const {
        return update_region_;
    }
    void ApplyPendingViewUpdates();
    // Marks the region (window coordinates) invalid on the window, in device pixels.
    void InvalidateWindowRegion(QVGRegionRef region);
    // The damaged region (device pixels) painted onto the surface.
    void UpdateWindowContents(QVStackSurface* surface, QVGRegionRef region);
    // Draws in place of the stack (window coordinates) while a window update runs it.
    typedef void (*RenderCallback)(void* context, QVContext* drawing, const QVRectangle& dirty);
    // The region (stack coordinates) drawn again at once, by the callback instead of the stack;
    // the callback is forgotten afterwards.
    void UpdatePlatformWindowWithCallback(QVGRegionRef region, RenderCallback callback,
                                          void* context);
    // Draws onto the window's surface in place of the stack (the region in device pixels).
    typedef void (*SurfaceCallback)(QVStackSurface* surface, QVGRegionRef region, void* data);
    // The region (window coordinates) of the window drawn again at once through the callback,
    // then pushed to the screen; the callback is forgotten afterwards.
    void UpdateWindowWithCallback(QVGRegionRef region, SurfaceCallback callback, void* data);
    // The region (device pixels) onto the surface: through a callback given for this update,
    // else the stack's own drawing.
    void PaintSurfaceRegion(QVStackSurface& surface, QVGRegionRef region);
    // The window's pixels in memory painted within the region (device pixels).
    void PaintMemoryWindow(const QVGRaster& raster, QVGRegionRef region);
    // A paint of the window: the region (device pixels) through the context, which is clipped
    // to it.
    void PaintWindow(QVGContextRef graphics, QVGRegionRef region);
    // The dirty area (window coordinates) drawn through the view.
    void RenderView(QVContext* context, const QVRectangle& rectangle);
    // Moved up by the scroll, then the current card.
    void RenderContent(QVContext* context, const QVRectangle& rectangle);
    // An image of the stack area for visual effects; none while no context can be made.
    void TakeSnapshot(const QVRectangle& rectangle);
    // Takes the other stack's snapshot, leaving it without one.
    void TakeSnapshotFrom(QVStack* other);
    QVGImageRef GetSnapshot() const {
        return snapshot_;
    }
    void ReleaseSnapshot();
    // Plays the queued visual effects over the area (the card's when empty) and empties the
    // queue; false when the playing was interrupted. The frames are drawn into the window
    // and timed by the clock; the last image shown becomes the snapshot.
    bool PlayVisualEffects(const QVRectangle& area);
    bool PlayVisualEffects(const QVRectangle& area, QVVisualEffectClock& clock);
    bool IsPlayingEffects() const {
        return effects_playing_;
    }
    uint32_t GetWindowShapeId() const {
        return window_shape_;
    }
    void SetWindowShapeId(uint32_t id) {
        window_shape_ = id;
    }
    // The shape from the image named by the window shape id, at the image's size in device
    // pixels of the view; none without the image or when it is opaque.
    void LoadWindowShape();
    // Takes over the record (none for no shape) and gives it to the window.
    void SetWindowShape(QVWindowShape* shape);
    void FreeWindowShape();
    const QVWindowShape* GetWindowShape() const {
        return window_shape_record_;
    }

    // ---- Cursors ----
    // The cursor of the tool in effect: a standard one, or the defaultCursor.
    QVCursor* GetToolCursor();
    // The watch cursor, a cursor set by script, or the one given; applied when it changed.
    void SetCursor(QVCursor* cursor, bool force);
    void ResetCursor(bool force);
    void RaiseTextCursorCount();
    void RefreshCursor();
    // What a field's text asks of the cursor; the stack notes whether the arrow over the
    // selection shows.
    void SetTextPointer(QVTextPointer pointer);
    bool ShowsSelectionPointer() const {
        return selection_pointer_;
    }
    // The display is about to rebuild its standard cursors.
    void ForgetStandardCursor();
    QVCursor* GetCursor() const {
        return cursor_;
    }

    // ---- State ----
    uint32_t GetStyle() const {
        return flags_ & kQVStackFlagWindowStyle;
    }
    bool GetHcAddressing() const {
        return (flags_ & kQVStackFlagHCAddressing) != 0;
    }
    bool GetHcStack() const {
        return (flags_ & kQVStackFlagHCStack) != 0;
    }
    bool GetCantModify() const {
        return (flags_ & kQVStackFlagCantModify) != 0;
    }
    bool IsIconic() const {
        return (state_ & kQVStackStateIconic) != 0;
    }

    // ---- Stack files and paths ----
    QVStringRef GetFileName() const {
        return file_name_;
    }
    [[nodiscard]] bool SetFileName(QVStringRef path);
    [[nodiscard]] bool GetStackFiles(QVStringRef& r_text) const;
    [[nodiscard]] bool SetStackFiles(QVStringRef text);
    [[nodiscard]] bool GetStackFileFor(QVStringRef name, QVStringRef& r_file) const;
    [[nodiscard]] bool ResolveRelativePath(QVStringRef path, QVStringRef& r_full);
    [[nodiscard]] bool ResolveFilePath(QVStringRef path, QVStringRef& r_result);
    [[nodiscard]] bool ResolvePathFromCurrentFolder(QVStringRef path, QVStringRef& r_result);
    QVStack* MatchesNameOrFile(uint32_t kind, QVStringRef name);

    // ---- Family ----
    // The stack named becomes this stack's main stack (this stack's own name makes it a main
    // stack again): 565 when there is none, 566 when it is no main stack, 560 when this stack
    // cannot move; "mainStackChanged" follows.
    [[nodiscard]] bool SetMainStack(QVExecContext& context, QVStringRef name);
    // The substacks named one a line: those kept, copies of other stacks (559 for a name that
    // names none); the substacks left out are deleted. 566 for a stack that is no main stack.
    [[nodiscard]] bool SetSubstacks(QVExecContext& context, QVStringRef text);
    // The clip (audio 43 or video 44) joins its ring with a new id and is sent "newAudioclip"
    // or "newVideoclip"; the send's status is the answer.
    uint32_t AddClip(QVObject* clip);
    // "deleteAudioclip" or "deleteVideoclip" first, then the clip leaves its ring; none when
    // the handler deleted it.
    QVObject* RemoveClip(QVObject* clip);
    // The stack the stackFiles list names for the name, read from its file; none when the list
    // names none or the file cannot be read.
    QVStack* FindStackInStackFiles(QVStringRef name);
    // The script of a script-only stack: false, with a line on the standard error stream, when
    // it does not compile or has no handlers.
    [[nodiscard]] bool SetScriptReportingErrors(QVStringRef script);
    void PrepareAsMainStack(bool force);
    void UnprepareAsMainStack(bool force);
    bool ForEachDependentStack(QVStackVisitCallback callback, void* data);
    bool ForEachFamilyStack(QVStackVisitCallback callback, void* data);
    void PurgeAllCardData();
    void UngroupControls(QVControl* group);

    // ---- Buttons ----
    void AddMenuOwner(QVObject* button);
    void RemoveMenuOwner(QVObject* button);
    void RegisterMnemonic(QVObject* button, uint32_t key);
    void UnregisterMnemonic(QVObject* button);
    QVObject* FindMnemonicButton(uint32_t key) const final;
    uint16_t GetAcceleratorCount() const {
        return accelerator_count_;
    }
    uint16_t GetMenuOwnerCount() const {
        return menu_owner_count_;
    }

    // ---- Menus shown as stacks ----
    // The stack shows the ring of controls as a menu of the size on one card; neither it, its
    // card nor the controls get script messages.
    void SetupAsMenu(QVControl* controls, uint16_t width, uint16_t height);
    bool IsMenuStack() const {
        return menu_stack_;
    }
    // The item under the mouse (else the one with the key focus): its text, or its name when
    // picked by name, and its number; the release then goes to the card. False when memory
    // runs out.
    [[nodiscard]] bool MenuMouseUp(uint16_t button, QVStringRef& r_text, uint16_t& r_number);
    // The item with the key focus, then the key goes to the card, which loses the key focus.
    [[nodiscard]] bool MenuKeyDown(QVStringRef text, uint32_t key, QVStringRef& r_text,
                                   uint16_t& r_number);
    // The text of the button whose accelerator the key and the modifiers in force are, through
    // cascades ("item|subitem"); empty for none.
    [[nodiscard]] bool FindMenuItemForKey(int32_t key, QVStringRef& r_text, bool& r_hilite);
    // The vertical centre of the n-th button of the card, else the fallback, for an option
    // menu placed over its button.
    void PlaceMenuItem(uint16_t number, int16_t fallback);
    int16_t GetMenuItemCentre() const {
        return option_menu_offset_;
    }

    // ---- Settings ----
    bool ShowsInvisibleObjects() const final;
    void SetShowInvisiblesSetting(uint32_t setting);
    uint32_t GetMode() const final {
        return mode_;
    }
    void SetMode(uint32_t mode) {
        mode_ = mode;
    }
    uint32_t GetFlags2() const {
        return flags2_;
    }
    bool SetFlags2Bit(uint32_t bit, bool set);
    // The window lets mouse events through while ignoreMouseEvents is set.
    void ApplyIgnoreMouseEvents();
    QVStringRef GetTitle() const {
        return title_;
    }
    QVStringRef GetExternals() const {
        return externals_;
    }
    void SetExternals(QVStringRef externals);
    QVNameRef GetMenubar() const {
        return menubar_;
    }
    // The name of the group that is the stack's menu bar (retained); none clears it.
    void SetMenubarName(QVNameRef name);
    uint16_t GetMinWidth() const {
        return min_width_;
    }
    void SetMinimumSize(uint16_t width, uint16_t height) {
        min_width_ = width;
        min_height_ = height;
    }
    uint16_t GetMinHeight() const {
        return min_height_;
    }
    void SetMaximumSize(uint16_t width, uint16_t height) {
        max_width_ = width;
        max_height_ = height;
    }
    uint16_t GetMaxWidth() const {
        return max_width_;
    }
    uint16_t GetMaxHeight() const {
        return max_height_;
    }
    uint16_t GetDecorations() const {
        return decorations_;
    }
    uint8_t GetAppliedOpacity() const {
        return applied_opacity_;
    }
    uint16_t GetStackFileCount() const {
        return stack_file_count_;
    }

    // ---- What a standalone asks of its windows (engine/stacks/mode_answers.cpp) ----
    // The display's geometry of the window; false without a window.
    [[nodiscard]] bool QueryWindowRect(QVRectangle& r_rectangle);
    void FocusWindow();
    // The native handle of the window record (none without one).
    void* GetNativeWindowHandle();
    void ActivateTextInput(bool active);
    // With the flag the display-wide composition ends, else the window's is cancelled.
    void EndTextComposition(bool everywhere);

protected:
    // A card of this stack with a new id, cloned from the card template without controls (a
    // plain card when there is no template); none when memory runs out.
    QVCard* NewCardFromTemplate();
    // The record with its tag: 3 with two empty password strings, or with a digest 22 with the
    // digest text and digest first and the rest scrambled with the digest.
    [[nodiscard]] QVIOStatus SaveStackRecord(QVIOHandle* stream, uint32_t part_id,
                                             bool force_extended, uint32_t version,
                                             QVStringRef digest_text, QVDataRef digest,
                                             QVStackWriteState& x_state);

private:
    // The id cache, made on first use; false without memory for it.
    bool MakeIdCache();

    struct Accelerator {
        uint32_t key;
        QVObjectHandle* button;
    };
    struct Observer {
        Observer* next;
        void* user_data;
        QVStackAttachmentCallback callback;
    };

    uint32_t ResolveMode(uint32_t mode) const;
    void PlaceForMode(uint32_t mode, const QVRectangle& given, uint32_t position_kind);
    // Keeps a menu 8 pixels inside the screen, shortened when taller.
    void KeepMenuOnScreen(uint32_t mode, const QVRectangle& given);
    // A menu panel's heights at its opening and back to its items' height at its closing.
    void TakeMenuPanelHeight();
    void RestoreMenuPanel();
    // The mouse over a scrolling panel starts and stops its scrolling; true when the card is
    // to see no item under the mouse.
    bool TrackMenuPanelMouse(int16_t x, int16_t y);
    void StepMenuPanelScroll();
    // The pre-open or open messages while the card stays current; false when one failed.
    [[nodiscard]] bool SendOpenMessages(QVCard* card, bool pre);
    // Waits for a modal or sheet stack to close; false when the wait was aborted.
    [[nodiscard]] bool WaitWhileModal();
    [[nodiscard]] bool TitleText(QVStringRef& r_text);
    [[nodiscard]] bool FindMenuItemByKeyAt(int32_t key, QVStringRef& r_text, bool& r_hilite,
                                           uint32_t depth);
    // Whether the mouse is over this stack's window.
    bool IsMouseStack() const;
    // Whether the card (or the field the expression names on it) holds every item.
    bool FindInCard(QVExecContext& context, QVCard* card, uint32_t mode, const QVFindItems& items,
                    QVExpression* field_expression, bool continuing);

    // A stack without cards gets a card from the template, first and current; false when
    // it still has none.
    [[nodiscard]] bool EnsureCard();
    // Whether the card passes the marked-only and background filters.
    bool PassesFilters(const QVCard* card) const;
    // The n-th passing card from the first (from 0), or none.
    QVCard* NthPassingCard(int64_t n);
    uint32_t CountPassingCards();
    // The n-th group of the control ring, groups inside groups counted (from 0), or none.
    QVControl* NthGroup(int64_t n);
    // The control or clip of this stack alone.
    QVObject* FindOwnObjectById(uint32_t kind, uint32_t id);
    QVObject* FindOwnObjectByName(uint32_t kind, QVStringRef name);
    // The stack's "Stack %d" name for a copy.
    void NameCopy();
    void FreeStackFiles();
    void FreeLinkColors();
    // The folder of the stack's file (or its main stack's) up to its last "/".
    [[nodiscard]] bool GetBaseFolder(QVStringRef& r_folder);
    // The stack leaves the dispatcher or its main stack.
    void Detach();
    void FreeWindowRecord();
    // Clears the engine's stack handles that name this stack.
    void ForgetGlobalHandles();
    // Whether a stack of the name exists among the open ones.
    static bool NameTaken(QVNameRef name);
    // Whether the view maps the stack one to one: no scale factor, not full screen.
    bool HasIdentityView() const;
    // The visible rectangle and transform of the view stored, the stack redrawn when either
    // changed; the window rectangle the view asks for.
    QVRectangle TakeView(const View& view);
    // The window's rectangle taken back into stack coordinates.
    QVRectangle StackRectFromWindow(const QVRectangle& window) const;
    void CopyView(const QVStack& source);
    // A stack going away with a background still edited puts its rings back without a word.
    void AbandonBackgroundEditing();

    void* window_ = nullptr;
    RenderCallback render_callback_ = nullptr;
    void* render_callback_context_ = nullptr;
    SurfaceCallback surface_callback_ = nullptr;
    void* surface_callback_data_ = nullptr;
    QVTileCache* tile_cache_ = nullptr;
    QVStack* substacks_ = nullptr;
    QVCard* cards_ = nullptr;
    QVCard* current_card_ = nullptr;
    QVControl* controls_ = nullptr;
    QVObject* audio_clips_ = nullptr;
    QVObject* video_clips_ = nullptr;
    uint32_t background_filter_ = 0;
    uint32_t mode_ = 0;
    Accelerator* accelerators_ = nullptr;
    QVObjectHandle** menu_owners_ = nullptr;
    QVStringRef title_ = nullptr;
    QVStringRef shown_title_ = nullptr;
    uint32_t icon_ = 0;
    uint32_t window_shape_ = 0;
    uint16_t min_width_ = 32;
    uint16_t min_height_ = 32;
    uint16_t max_width_ = 65535;
    uint16_t max_height_ = 65535;
    uint16_t decorations_ = 543;
    uint16_t accelerator_count_ = 0;
    int16_t option_menu_offset_ = 0;
    uint16_t menu_owner_count_ = 0;
    uint16_t stack_file_count_ = 0;
    uint8_t applied_opacity_ = 100;
    QVStackFile* stack_files_ = nullptr;
    QVStackLinkColors* link_colors_ = nullptr;
    QVStringRef externals_ = nullptr;
    QVStringRef file_name_ = nullptr;
    QVNameRef menubar_ = nullptr;
    QVStackIdleCallback idle_callback_ = nullptr;
    void (*external_idle_)() = nullptr;
    QVObjectHandle* parent_stack_ = nullptr;
    QVExternalRegistry* externals_registry_ = nullptr;
    int32_t scroll_ = 0;
    uint32_t show_invisibles_ = 0;
    bool script_only_ = false;
    uint8_t line_ending_style_ = 0;
    QVStringRef document_file_name_ = nullptr;
    Observer* observers_ = nullptr;
    uint32_t flags2_ = 0;
    QVObjectIdCache* id_cache_ = nullptr;
    // Cleared while a stack file's cards and controls are read (they enter all at once).
    bool enter_joining_ = true;
    uint32_t position_kind_ = 0;
    uint32_t position_value_ = 0;
    bool window_disabled_ = false;
    bool menu_stack_ = false;
    float pixel_scale_ = 1;
    float scale_factor_ = 1;
    uint32_t fullscreen_mode_ = 1;
    QVRectangle requested_rect_ = {0, 0, 0, 0};
    // The rectangle before full screen, given back when it ends.
    QVRectangle saved_fullscreen_rect_ = {0, 0, 0, 0};
    QVRectangle window_rect_ = {0, 0, 0, 0};
    QVRectangle visible_rect_ = {0, 0, 0, 0};
    QVGAffineTransform view_transform_ = {1, 0, 0, 1, 0, 0};
    uint32_t backdrop_layer_id_ = 0;
    bool defer_screen_updates_ = false;
    int16_t menu_scroll_offset_ = 0;
    uint16_t menu_full_height_ = 0;
    uint8_t menu_scroll_direction_ = 0;
    QVGRegionRef update_region_ = nullptr;
    bool region_pending_ = false;
    QVGImageRef snapshot_ = nullptr;
    bool effects_playing_ = false;
    QVWindowShape* window_shape_record_ = nullptr;
    QVCursor* cursor_ = nullptr;
    bool selection_pointer_ = false;
    QVControl* edited_background_ = nullptr;
    QVCard* saved_cards_ = nullptr;
    QVCard* saved_current_card_ = nullptr;
    QVControl* saved_controls_ = nullptr;
};

extern "C" {

// Reads the stackFiles text: one "name,file" line per entry, split at the first comma; lines
// without a comma or with an empty file are dropped. The entries hold their own references
// (free them with QVStackFilesFree).
[[nodiscard]] bool QVStackFilesParse(QVStringRef text, QVStackFile*& r_list, uint16_t& r_count);
void QVStackFilesFree(QVStackFile* list, uint16_t count);

// The display's colour transform applied to the image's pixels; false without a display or
// when the display cannot.
[[nodiscard]] bool QVDisplayTransformImageColors(QVColorTransform* transform,
                                                 const QVGRaster* image);

// A new plain stack, or a copy of one; false when memory runs out.
[[nodiscard]] bool QVStackCreate(QVStack*& r_stack);
[[nodiscard]] bool QVStackCreateCopy(const QVStack& source, QVStack*& r_stack);

}  // extern "C"
