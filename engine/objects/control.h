// The base of every object that sits on a card: margins, the last mouse position it saw, and
// the lookups by number, name and id that groups extend to their children.
#pragma once

#include <cstdint>

#include "engine/objects/object.h"

// Group flags the object model reads (the group class gives them meaning).
enum : uint32_t {
    kQVGroupFlagDontSearch = 0x20000,
    kQVGroupFlagShared = 0x40000000,
};

class QVControl : public QVObject {
public:
    QVControl();
    // The copy keeps the margins, the layer mode hint and the layer clip; the focus, the mouse
    // position and the layer attributes start afresh.
    QVControl(const QVControl& source);
    ~QVControl() override;

    uint32_t Open() override;
    void Close() override;

    // ---- Control operations, in slot order ----
    // Whether the control is the object (a group: or holds it).
    virtual bool IsOrContains(QVObject* object);
    // A copy for the new owner, or none: the base refuses with a message on the standard error
    // stream, since each control class copies itself.
    virtual QVControl* Clone(QVObject* owner);
    // Counts the counter down for each control of the kind (49 any); answers the control at
    // which the counter was 0.
    virtual QVControl* FindByNumber(uint32_t kind, uint32_t& x_counter);
    virtual QVControl* FindByName(uint32_t kind, QVStringRef name);
    // With alternate, the alternate id matches too.
    virtual QVControl* FindById(uint32_t kind, uint32_t id, bool alternate);
    // Raises the counter for each control of the kind; true when the stop object was met.
    virtual bool CountOfType(uint32_t kind, QVObject* stop, uint32_t& x_counter);
    // Whether the control shows in the rectangle.
    virtual bool HitTest(const QVRectangle& rectangle);
    // The control's per-card data goes (buttons and fields keep some).
    virtual void PurgeCardData();
    // The control under the point, or none.
    virtual QVControl* FindControlAt(int16_t x, int16_t y);

    int16_t GetMouseX() const { return mouse_x_; }
    int16_t GetMouseY() const { return mouse_y_; }
    int16_t GetLeftMargin() const { return left_margin_; }
    int16_t GetRightMargin() const { return right_margin_; }
    int16_t GetTopMargin() const { return top_margin_; }
    int16_t GetBottomMargin() const { return bottom_margin_; }
    uint8_t GetLayerModeHint() const { return layer_mode_hint_; }
    // The layer mode asked for (static 0, dynamic 1, scrolling 2, container 3), as a record
    // stores it; the control's layer is worked out again.
    void SetLayerModeHint(uint8_t mode) {
        layer_mode_hint_ = uint8_t(mode & 7);
        layer_changed_ = true;
    }
    bool HasLayerClip() const { return has_layer_clip_; }
    const QVRectangle& GetLayerClipRect() const { return layer_clip_rect_; }
    // Every child (a group's controls, down the whole tree) gets its parent as owner.
    void ReownChildren();

protected:
    // Whether the kind asked for is the control's kind or any control.
    bool IsOfKind(uint32_t kind) const;
    // The layer attributes start again (the tile cache has not seen the control).
    void ResetLayer();

    int16_t mouse_x_ = 0;
    int16_t mouse_y_ = 0;
    int16_t left_margin_ = 4;
    int16_t right_margin_ = 4;
    int16_t top_margin_ = 4;
    int16_t bottom_margin_ = 4;
    uint8_t layer_mode_hint_ = 0;
    uint8_t layer_mode_ = 0;
    bool layer_changed_ = false;
    bool has_layer_clip_ = false;
    QVRectangle layer_clip_rect_ = {0, 0, 0, 0};
};

// The state bit that keeps the layer attributes on the next first open.
constexpr uint32_t kQVControlStateKeepLayer = 0x20000000;
