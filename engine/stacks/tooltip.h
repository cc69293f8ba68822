// The engine's one tool-tip stack: controls hand it their tip text. It never receives messages
// and is never on the message path.
#pragma once

#include "engine/stacks/stack.h"

class QVTooltip : public QVStack {
public:
    // Named "Tool Tip" with an empty tip and one card; neither it nor its card receives
    // messages.
    QVTooltip();
    ~QVTooltip() override;

    // STAND-IN(stacks): the tip is stored only; showing and hiding it come with the window.
    void SetText(QVStringRef text);
    QVStringRef GetText() const { return text_; }
    // STAND-IN(stacks): nothing is shown, so there is nothing to hide.
    void Hide() {}

private:
    QVStringRef text_ = nullptr;
};

// The engine's tool-tip stack, or none outside engine open and close.
QVTooltip* QVTooltipGet();
// Engine open makes the tool tip (false when memory runs out) and engine close deletes it.
bool QVTooltipCreate();
void QVTooltipDestroy();
