// The engine's one tool-tip stack: controls hand it their tip text and the mouse position; after
// the tool-tip delay it opens next to the mouse sized to its lines, and closes again after the
// display time. It never receives messages and is never on the message path.
#pragma once

#include "engine/objects/native_theme.h"
#include "engine/platform/geometry.h"
#include "engine/stacks/stack.h"

struct QVParameter;

// Measures the tip's font: its ascent and descent, and the width of one line of text. Tests
// install their own on the tip.
class QVTooltipMeasurer {
public:
    virtual ~QVTooltipMeasurer() = default;
    // False when the font cannot be measured; the tip then is not shown.
    [[nodiscard]] virtual bool Metrics(QVNameRef font, uint16_t size, float& r_ascent,
                                       float& r_descent) = 0;
    virtual float Measure(QVStringRef line, QVNameRef font, uint16_t size) = 0;
};

class QVTooltip : public QVStack {
public:
    // Named "Tool Tip" with an empty tip and one card; neither it nor its card receives
    // messages.
    QVTooltip();
    ~QVTooltip() override;

    // "internal" shows the tip; any other message closes it.
    void Timer(QVNameRef message, QVParameter* parameters) override;
    uint32_t GetThemeControlType() const override;
    // The back colour, then each line at x 4 and a border.
    void Render(QVContext* context, const QVRectangle& rectangle) override;

    // An unchanged text does nothing, an empty one hides the tip; a tip that is up is shown
    // again at once with the new text, else it is shown after the delay.
    void SetText(QVStringRef text);
    QVStringRef GetText() const { return text_; }
    // The mouse moved to the position (the target's stack coordinates) over the target.
    void SetPosition(int16_t x, int16_t y, QVObject* target);
    // Opens the tip below (or above) the position when the target still is under it in a
    // palette or focused stack; a target that is gone hides the tip.
    void Show();
    void Hide();
    // Forgets the target when it is that object.
    void ForgetTarget(QVObject* target);
    // Cancels the tip's messages and closes it; the next tip starts afresh.
    void Reset();

    QVObject* GetTarget() const;
    QVPoint GetPosition() const { return {x_, y_}; }
    bool IsShown() const { return shown_; }
    // The baselines of the lines in the tip, from its top.
    uint16_t GetLineBaseline(uint32_t line) const;
    const QVColor& GetBackColor() const { return back_color_; }
    // Puts the measurer in place (none: the engine's fonts), answering the one it replaces; the
    // caller keeps it alive while it is in place.
    QVTooltipMeasurer* SetMeasurer(QVTooltipMeasurer* measurer);
    // The theme the tip asks (none: the engine's colours and a plain frame); the caller keeps
    // it alive while it is in place.
    void SetTheme(QVTheme* theme) { theme_ = theme; }
    QVTheme* GetTheme() const { return theme_; }

private:
    bool IsUp() const;
    // Each line of the text (split at line feeds) until the callback answers false.
    template <typename F>
    void EachLine(F f) const;
    void Queue(QVNameRef message, uint32_t delay);

    QVStringRef text_ = nullptr;
    int16_t x_ = 0;
    int16_t y_ = 0;
    // Held by handle: the control may go while its tip waits.
    QVObjectHandle* target_ = nullptr;
    bool shown_ = false;
    QVNameRef font_name_ = nullptr;
    uint16_t font_size_ = 0;
    // The shared record the lines are drawn in, from the last show.
    QVFont* font_ = nullptr;
    // The height of a line (ascent and descent) of the font the tip was shown with.
    uint16_t line_height_ = 0;
    QVColor back_color_ = {0xFFFF, 0xFFFF, 0xCFCF};
    QVTooltipMeasurer* measurer_;
    QVTheme* theme_ = nullptr;
};

// The engine's tool-tip stack, or none outside engine open and close.
QVTooltip* QVTooltipGet();
// Engine open makes the tool tip (false when memory runs out) and engine close deletes it.
[[nodiscard]] bool QVTooltipCreate();
void QVTooltipDestroy();
