// The engine's script host: the object model's and the stacks', with the editing, interface and
// navigation routines that the controls layer answers (interface*.cpp).
#pragma once

#include "engine/stacks/script_host.h"

// The class adds no data of its own, and each method overrides a virtual inherited through
// QVStackScriptHost, so a signature can change only together with the base's; otherwise the
// override fails to compile. Prefixes tell the direction of a parameter: r_ is filled for the
// caller, x_ is read and then changed. Many calls return nothing, which leaves the context as the
// argument that can carry an error back.
class QVEngineScriptHost : public QVStackScriptHost {
public:
    void Clone(QVExecContext& context, QVObject* object, QVStringRef name, bool invisible) override;
    // The list is a pointer and a count, and one target and one `cut` flag hold for the whole of
    // it; a mix of cutting and copying takes two calls.
    void CopyObjectsTo(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                       const QVObjectRef& target, bool cut) override;
    void CopyObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count,
                     bool cut) override;
    void CopySelection(QVExecContext& context, bool cut) override;
    void CopyText(QVExecContext& context, const QVEditTextRange& range, bool cut) override;
    void Paste(QVExecContext& context) override;
    void DeleteSelection(QVExecContext& context) override;
    void DeleteObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count) override;
    // Takes several ranges where CopyText takes one. If they lie in the same text, deleting an
    // earlier range shifts those after it, so the order of the work matters.
    void DeleteText(QVExecContext& context, const QVEditTextRange* ranges, uint32_t count) override;
    void GroupControls(QVExecContext& context, const QVObjectRef* controls,
                       uint32_t count) override;
    void GroupSelection(QVExecContext& context) override;
    void Ungroup(QVExecContext& context, QVObject* group) override;
    void UngroupSelection(QVExecContext& context) override;
    void PlaceGroup(QVExecContext& context, QVObject* group, QVObject* card) override;
    // The group comes as a QVObjectRef and the card as a plain pointer, unlike PlaceGroup, which
    // takes both as pointers.
    void RemoveGroup(QVExecContext& context, const QVObjectRef& group, QVObject* card) override;
    // One entry serves different flags: `property` tells which, so a new flag needs no new method
    // here.
    void SetFlag(QVExecContext& context, const QVObjectRef& object, uint32_t property,
                 bool value) override;
    void SetMenuItemFlag(QVExecContext& context, const QVEditTextRange& item, uint32_t property,
                         bool value) override;
    void ReplaceInField(QVExecContext& context, QVStringRef pattern, QVStringRef replacement,
                        const QVEditTextRange& range, bool preserve_styles) override;
    void SelectEmpty(QVExecContext& context) override;
    void SelectAllText(QVExecContext& context, QVObject* object) override;
    void SelectTextChunk(QVExecContext& context, uint32_t preposition,
                         const QVEditTextRange& range) override;
    void SelectObjects(QVExecContext& context, const QVObjectRef* objects, uint32_t count) override;
    void Type(QVExecContext& context, QVStringRef text, uint16_t modifiers) override;
    void Beep(QVExecContext& context, uint32_t count) override;
    // Unlike the editing calls above, this reports its outcome, and nodiscard makes the compiler
    // warn when the result is dropped.
    [[nodiscard]] bool Undo(QVExecContext& context) override;
    void Grab(QVExecContext& context, QVObject* control) override;
    void Revert(QVExecContext& context, QVObject* object) override;
    void Save(QVExecContext& context, QVObject* stack, QVStringRef file, QVStringRef format,
              bool newest) override;
    void Compact(QVExecContext& context, QVObject* stack) override;
    void FlipImage(QVExecContext& context, QVObject* image, bool horizontal) override;
    void CropImage(QVExecContext& context, QVObject* image, const QVRectangle& rectangle) override;
    // The angle is a whole number; a fraction is cut off at the call, so 22.5 arrives as 22.
    void RotateImage(QVExecContext& context, QVObject* image, int32_t angle) override;
    void PrepareImage(QVExecContext& context, QVObject* image) override;
    void PrepareImageFile(QVExecContext& context, QVStringRef path) override;
    void ResetSettings(QVExecContext& context, uint32_t what) override;
    void ImportPicture(QVExecContext& context, const QVPictureRequest& request) override;
    void ImportEPS(QVExecContext& context, QVStringRef path) override;
    // The void result says nothing of success; the data comes back through r_data.
    void ExportPicture(QVExecContext& context, const QVPictureRequest& request,
                       QVDataRef& r_data) override;
    void ImportStack(QVExecContext& context, QVStringRef path) override;
    void ImportWidget(QVExecContext& context, QVArrayRef array, QVObject* container) override;
    // Hands the widget over as an array, the form ImportWidget takes.
    void ExportWidget(QVExecContext& context, QVObject* object, QVArrayRef& r_array) override;

    [[nodiscard]] bool ResolveSpecial(QVExecContext& context, uint32_t source, uint32_t function_id,
                                      QVObjectRef& r_ref) override;
    [[nodiscard]] bool ResolveOwner(QVExecContext& context, const QVObjectRef& object,
                                    QVObjectRef& r_ref) override;
    // This and the four methods after it take no context and answer with a plain pointer, so null
    // is the one way they have to say that there is no such object.
    QVObject* RecentCard(QVObject* stack) override;
    QVObject* Menubar() override;
    QVObject* CurrentMenubar() override;
    QVObject* PlayingClip(uint32_t kind, QVStringRef name) override;
    QVObject* LoadStackFromText(QVStringRef text) override;
    void MarkCard(QVExecContext& context, const QVObjectRef& card, bool mark) override;
    // The condition arrives as an expression, not as a value, so it can be evaluated anew for each
    // card.
    void MarkCards(QVExecContext& context, QVExpression* condition, bool mark) override;
    void MarkCardsByFinding(QVExecContext& context, uint32_t mode, QVStringRef text,
                            QVExpression* field, bool mark) override;
    void Find(QVExecContext& context, uint32_t mode, QVStringRef text,
              QVExpression* field) override;
    void Click(QVExecContext& context, uint32_t button, QVPoint point, uint16_t modifiers) override;
    void Drag(QVExecContext& context, uint32_t button, QVPoint start, QVPoint end,
              uint16_t modifiers) override;
    void DoMenu(QVExecContext& context, QVStringRef item) override;
    // `control` is a reference and has to exist; `target` is a pointer and can be null, with
    // `layer` as the other way to give a place.
    void Relayer(QVExecContext& context, uint32_t relation, const QVObjectRef& control,
                 const QVObjectRef* target, uint32_t layer) override;
    // `by_id` tells which of the id and the name to go by, so neither needs a reserved value for
    // "not given".
    void ResolveImage(QVExecContext& context, QVObject* object, bool by_id, uint32_t id,
                      QVStringRef name) override;
    void CreateStack(QVExecContext& context, QVObject* container, QVStringRef name,
                     bool invisible) override;
    void CreateScriptOnlyStack(QVExecContext& context, QVStringRef name) override;
    void CreateCard(QVExecContext& context, QVStringRef name, QVObject* stack) override;
    // The kind is a number here and a name in CreateWidget, so the two sorts of kind cannot be
    // mixed up unnoticed.
    void CreateControl(QVExecContext& context, QVStringRef name, uint32_t kind, QVObject* container,
                       bool invisible) override;
    void CreateWidget(QVExecContext& context, QVStringRef name, QVNameRef kind, QVObject* container,
                      bool invisible) override;
    void CallWidgetHandler(QVExecContext& context, QVObject* widget, QVNameRef handler,
                           QVStringRef argument) override;
    [[nodiscard]] bool EvalValueOfObject(QVExecContext& context, QVStringRef text, QVObject* object,
                                         QVValueRef& r_value) override;
    // Two numbers come back through references, so the bool is what tells whether they were set;
    // read them only after true.
    [[nodiscard]] bool GetChunkFunctionRange(QVObject* object, uint32_t function_id,
                                             uint32_t& r_start, uint32_t& r_finish) override;
    // The type lets `object` be null, so an implementation has to test it before use.
    // SelectedButton takes its object the same way.
    [[nodiscard]] bool EvalSelection(QVExecContext& context, uint32_t function_id,
                                     const QVObjectRef* object, QVStringRef& r_text) override;
    [[nodiscard]] bool SelectedButton(QVExecContext& context, int32_t family, bool background,
                                      const QVObjectRef* object, QVStringRef& r_text) override;
    [[nodiscard]] bool EvalTextQuery(QVExecContext& context, uint32_t function_id,
                                     QVStringRef& r_text) override;
    uint32_t ScreenDepth() override;
    [[nodiscard]] bool ChangeNativeTheme(bool native) override;
    uint32_t WaitDepth() override;
    [[nodiscard]] bool ScreenRects(QVExecContext& context, bool all, bool working, bool effective,
                                   QVStringRef& r_text) override;
    [[nodiscard]] bool EvalTopStack(QVExecContext& context, uint32_t number,
                                    QVStringRef& r_text) override;
    void FlushEvents(QVStringRef name) override;
    // The point is converted in place, in the direction `to_screen` gives; keep a copy if the old
    // coordinates are still needed.
    [[nodiscard]] bool MapPoint(QVExecContext& context, bool to_screen, QVPoint& x_point) override;
    bool Intersects(QVObject* first, QVObject* second, uint32_t threshold) override;
    // Coordinates are 16-bit: a larger number is narrowed at the call without an error, so 40000
    // arrives as -25536. ControlAt takes them the same way.
    bool Within(QVObject* object, int16_t x, int16_t y) override;
    void MeasureText(QVObject* object, QVStringRef text, QVRectangle32& r_bounds) override;
    [[nodiscard]] bool ControlAt(QVExecContext& context, bool screen, int16_t x, int16_t y,
                                 QVStringRef& r_text) override;

    void Go(QVExecContext& context, const QVGoRequest& request) override;
    void PushCard(QVExecContext& context, bool recent, QVObject* card) override;
    void PopCard(QVExecContext& context, uint32_t preposition) override;
    // Hands a long id back as text, where PopCard has no result at all.
    [[nodiscard]] bool PopCardInto(QVExecContext& context, uint32_t preposition,
                                   QVStringRef& r_long_id) override;
    void OpenStackWindow(QVExecContext& context, const QVWindowRequest& request) override;
    // `at` is a pointer, so a place can be left out; PopupButton and SetObjectVisible take it the
    // same way.
    void PopupWidget(QVExecContext& context, QVNameRef kind, const QVPoint* at,
                     QVArrayRef properties) override;
    void PopupButton(QVExecContext& context, QVObject* button, const QVPoint* at) override;
    void SetObjectVisible(QVExecContext& context, QVObject* object, bool visible, const QVPoint* at,
                          QVStatement* effect) override;
    void ShowScreenPart(QVExecContext& context, uint32_t which, bool visible) override;
    void ShowCards(QVExecContext& context, uint32_t which, uint32_t count) override;
    void SetLock(QVExecContext& context, uint32_t which, bool locked) override;
    // Takes the same kind of number as SetLock but no context, so it can be called where no script
    // is running.
    bool IsLocked(uint32_t which) override;
    void LockScreenForEffect(QVExecContext& context, const QVRectangle* rectangle) override;
    void UnlockScreenWithEffect(QVExecContext& context, QVStatement* effect) override;
    void QueueVisualEffect(QVExecContext& context, const QVVisualEffectArgs& effect) override;
    void Move(QVExecContext& context, const QVMoveRequest& request) override;
    void StopMoving(QVExecContext& context, QVObject* object) override;
    void Focus(QVExecContext& context, QVObject* object) override;
    void StartEditing(QVExecContext& context, QVObject* group) override;
    void StopEditing(QVExecContext& context, QVObject* object) override;
    void CloseStack(QVExecContext& context, QVObject* stack) override;
    void ChooseTool(QVExecContext& context, QVStringRef name, uint32_t number) override;
};
