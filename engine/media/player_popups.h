// The controller's two pop-ups: "Player Volume", a vertical slider for the loudness, and
// "Player Rate", a horizontal slider for the play rate from -3 to 3. Each is made once and
// reused for whichever player opens it next.
#pragma once

#include "engine/stacks/stack.h"

class QVPlayer;
class QVObjectHandle;

// The parts of both pop-ups, numbered as the controller's.
enum : int32_t {
    kQVPlayerPopupVolumeArea = 2,
    kQVPlayerPopupVolumeTrack = 3,
    kQVPlayerPopupVolumeKnob = 4,
    kQVPlayerPopupRateTrack = 5,
    kQVPlayerPopupRateArea = 6,
    kQVPlayerPopupRateKnob = 7,
    kQVPlayerPopupVolumeLevel = 16,
};

class QVPlayerPopup : public QVStack {
public:
    // Named, with message sending off for it and its one card, kept among the dispatcher's
    // internal stacks.
    explicit QVPlayerPopup(const char* name);
    ~QVPlayerPopup() override;

    // Then the menu owner cleared; a player whose volume pop-up showed is redrawn without it.
    void Close() override;
    // Escape closes the pop-up; other keys are not handled.
    bool KeyDown(QVStringRef text, uint32_t key) override;

    // None when it was never opened or the player is gone.
    QVPlayer* GetPlayer() const;
    const QVRectangle& GetArea() const { return area_; }
    int32_t GetGrabbedPart() const { return grabbed_; }
    virtual QVRectangle GetPartRect(int32_t part) = 0;
    // The part under the point, 0 outside.
    virtual int32_t HitTest(int16_t x, int16_t y) = 0;

protected:
    // The card rectangle of the player, mapped to the screen, opened there as a pop-up.
    void OpenAt(QVPlayer* player, const QVRectangle& card_rect);
    void RedrawPlayerAndSelf();
    // The pointer in the pop-up's own coordinates.
    void RecordMouse(int16_t x, int16_t y);

    QVObjectHandle* player_ = nullptr;
    QVRectangle area_{};
    int32_t grabbed_ = 0;
    int16_t mouse_x_ = 0;
    int16_t mouse_y_ = 0;
};

class QVPlayerVolumePopup final : public QVPlayerPopup {
public:
    QVPlayerVolumePopup();
    // 26 by 80 directly above the player's volume button.
    void OpenFor(QVPlayer* player);
    QVRectangle GetPartRect(int32_t part) override;
    int32_t HitTest(int16_t x, int16_t y) override;
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseDown(uint16_t button) override;
    bool MouseUp(uint16_t button, bool release) override;
    void Render(QVContext* context, const QVRectangle& rectangle) override;

private:
    void TakeLoudness(int16_t y);
};

class QVPlayerRatePopup final : public QVPlayerPopup {
public:
    QVPlayerRatePopup();
    // 52 by 26 over the player's step buttons.
    void OpenFor(QVPlayer* player);
    QVRectangle GetPartRect(int32_t part) override;
    int32_t HitTest(int16_t x, int16_t y) override;
    bool MouseMove(int16_t x, int16_t y) override;
    bool MouseDown(uint16_t button) override;
    // "playRateChanged" to the player, except on the first release after it was made.
    bool MouseUp(uint16_t button, bool release) override;
    void Render(QVContext* context, const QVRectangle& rectangle) override;

private:
    void TakeRate(int16_t x);
};

// The shared pop-ups, made on first use; none when memory ran out.
QVPlayerVolumePopup* QVPlayerVolumePopupGet();
QVPlayerRatePopup* QVPlayerRatePopupGet();
// The volume pop-up, when it was made and is open, closes.
void QVPlayerVolumePopupCloseIfOpen();
