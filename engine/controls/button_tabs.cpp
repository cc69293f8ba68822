// A tabbed button's row of tabs over its pane: through the theme when it draws both, else in
// the shapes of the Windows 95 and Motif looks or of the Macintosh look.
#include <algorithm>
#include <cmath>

#include "engine/controls/button.h"
#include "engine/controls/button_look.h"
#include "engine/controls/menu_text.h"
#include "engine/images/context.h"
#include "engine/objects/font.h"
#include "engine/objects/globals.h"
#include "engine/platform/theme_buttons.h"
#include "foundation/auto_ref.h"

namespace {

using namespace QVButtonLook;

// The point count comes from the array's type, so a shape below can gain or lose a point without a
// separate count to keep in step.
template <size_t N>
void Lines(QVContext& context, const QVPoint (&points)[N]) {
    context.DrawLines(points, uint32_t(N), false);
}

}  // namespace

// Goes once over the menu lines from left to right, with x carrying the left edge from tab to tab,
// and paints each tab's body and then its label. The selected tab's extent is noted on the way,
// because the frame drawn after the loop must leave its top edge open there.
void QVButton::DrawTabs(QVContext& context, const QVRectangle& r) {
    uint32_t look = gQVLookAndFeel;
    bool themed = ThemeSupports(kQVThemeButtonTab) && ThemeSupports(kQVThemeButtonTabPane);
    // Asked apart from themed: a theme with tabs but no pane still supplies the measurements,
    // while the shapes are drawn by hand.
    bool metrics = ThemeSupports(kQVThemeButtonTab);
    const QVFont* font = GetFont();
    float ascent = QVFontGetAscent(font), descent = QVFontGetDescent(font);
    int32_t t = int32_t(std::ceil(ascent + descent));
    if (look == kLookMacintosh && !themed) t -= 2;
    int32_t overlap = metrics ? QVThemeButtonMetric(0) : 0;
    int32_t right_padding = metrics ? QVThemeButtonMetric(1) : 0;
    int32_t left_padding = metrics ? QVThemeButtonMetric(2) : 0;
    int32_t indent = metrics ? QVThemeButtonMetric(4) : 2;
    int32_t tab_height = metrics ? QVThemeButtonMetric(17) : 0;
    // Covers both no theme and a theme that reports zero. With ascent 11 and descent 3, t is 14
    // and the tab 18 high.
    if (tab_height == 0) tab_height = t + 4;
    int32_t drop_metric = metrics ? QVThemeButtonMetric(3) : 0;

    int32_t x = r.x + indent;
    // Centres the text line in the tab, an odd spare pixel going above it. For t 14, height 18,
    // ascent 11 and no leading this is r.y + 2 + 11.
    int32_t baseline =
        r.y + (tab_height - t + 1) / 2 + int32_t(std::ceil(ascent + QVFontGetLeading(font)));
    bool mouse_inside = mouse_x_ >= rect_.x && mouse_x_ < rect_.x + int32_t(rect_.width) &&
                        mouse_y_ >= rect_.y && mouse_y_ < rect_.y + int32_t(rect_.height);
    int32_t under = mouse_inside ? int32_t(TabAtPoint(mouse_x_, mouse_y_)) : -1;
    // 0xFFFF joins the -1 used for a mouse outside, so the one test under >= 0 below rejects both.
    if (under == 0xFFFF) under = -1;
    // A tab looks pressed just while the mouse is over press_tab_; sliding off it with the button
    // held gives -1, which matches no index.
    int32_t pressed =
        On(state_, kQVControlStatePressed) && under >= 0 && under == press_tab_ ? under : -1;
    bool button_disabled = (flags_ & kQVObjectFlagDisabled) != 0;
    uint32_t count = CountMenuLines();
    // menu_history_ counts from 1, so 0 becomes -1 and no tab is selected.
    int32_t selected = int32_t(menu_history_) - 1;
    // What the pane's frame keeps of the selected tab.
    int32_t selected_left = r.x, selected_width = 0;
    QVPoint kept_first = P(r.x, r.y), kept_last = P(r.x, r.y);
    bool any_selected = false;

    for (uint32_t i = 0; i < count; ++i) {
        QVAutoStringRef line;
        // Menu lines count from 1, the loop from 0. A line that can't be had ends the drawing
        // here, before the later tabs and the frame.
        if (!CopyMenuLine(i + 1, line.Out())) return;
        uint32_t length = QVStringGetLength(line);
        // A leading parenthesis disables the tab and is neither measured nor drawn: "(Cut" has
        // length 4 and shows the range {1, 3}, "Cut". The length is tested first, so an empty line
        // never has its character 0 read.
        bool tab_disabled = length != 0 && QVStringGetCharAtIndex(line, 0) == u'(';
        QVRange shown = tab_disabled ? QVRange{1, length - 1} : QVRange{0, length};
        int32_t w = int32_t(
            QVFontMeasureTextSubstring(font, line, shown, QVGAffineTransform{1, 0, 0, 1, 0, 0}));
        bool is_selected = int32_t(i) == selected;
        bool is_pressed = int32_t(i) == pressed;
        int32_t drop = 0;
        int32_t label_x;
        int32_t next;
        if (themed) {
            uint32_t state =
                tab_disabled || button_disabled ? uint32_t(kQVThemeButtonStateDisabled) : 0u;
            uint32_t attributes = 0;
            // Without the test for selected >= 0, a selection of -1 would make tab 0 the right
            // neighbour of a tab that doesn't exist. The left neighbour's test needs no such
            // guard, as i + 1 is at least 1.
            if (selected >= 0 && int32_t(i) == selected + 1)
                attributes |= kQVThemeTabRightOfSelected;
            if (int32_t(i) + 1 == selected) attributes |= kQVThemeTabLeftOfSelected;
            if (i == 0) attributes |= kQVThemeTabFirst;
            if (i + 1 == count) attributes |= kQVThemeTabLast;
            int32_t tw = w + left_padding + right_padding;
            label_x = x + left_padding;
            if (is_selected) {
                // The pane is drawn right before the selected tab, so that the tab lands on top.
                // The tab's rectangle is one row higher than tab_height and so covers the pane's
                // first row, joining the two.
                QVRectangle pane =
                    Rect(r.x, r.y + tab_height, r.width, int32_t(r.height) - tab_height);
                (void)QVThemeDrawButtonWidget(context.GetGraphicsContext(), kQVThemeButtonTabPane,
                                              0, 0, context.GetClip(), pane);  // left to the frame
                state |= kQVThemeButtonStateHilited;
            } else {
                if (is_pressed)
                    state |= kQVThemeButtonStatePressed | kQVThemeButtonStateHot;
                else if (int32_t(i) == under && hover_)
                    state |= kQVThemeButtonStateHot;
                // Unselected tabs start lower and are shorter by the same amount, which keeps
                // their bottom edges level with the selected one. The label moves down by drop as
                // well.
                drop = drop_metric;
            }
            QVThemeDrawInfo info = {};
            info.type = kQVThemeButtonTab;
            FillThemeInfo(info);
            // Of the state filled in for the whole button just the focus bit is kept; disabled,
            // hilited, pressed and hot are decided for each tab above.
            info.state = (info.state & kQVThemeButtonStateFocused) | state;
            (void)QVThemeDrawButtonWidget(context.GetGraphicsContext(), kQVThemeButtonTab,
                                          info.state, attributes, context.GetClip(),
                                          Rect(x, r.y + drop, tw + 1, tab_height - drop + 1));
            // Neighbours share overlap pixels. With a text width of 40, paddings of 12 and an
            // overlap of 1, tw is 64 and the next tab starts at x + 63.
            next = x + tw - overlap;
        } else if (look != kLookMacintosh) {
            if (is_selected)
                SetForeground(context, kBack, false, false, false);
            else
                SetForeground(context, HasOwnColorOrPattern(kShadow) ? kShadow : kBack, false,
                              false, false);
            if (is_selected) {
                // Reaches down to r.y + tab_height + 2, past the row where the pane's top line
                // runs, so the tab's body flows into the pane.
                context.FillRect(Rect(x + 1, r.y + 1, w + 16, tab_height + 2), false);
                SetForeground(context, kTop, false, false, false);
                const QVPoint light[] = {P(x, r.y + tab_height), P(x, r.y + 2), P(x + 2, r.y),
                                         P(x + w + 12, r.y)};
                Lines(context, light);
                SetForeground(context, kBottom, false, false, false);
                context.DrawLine(int16_t(x + w + 13), int16_t(r.y + 2), int16_t(x + w + 13),
                                 int16_t(r.y + tab_height));
                context.SetForeground(QVContext::GetBlackColor());
                context.SetFillStyle(kQVFillStyleSolid);
                const QVPoint dark[] = {P(x + w + 13, r.y + 1), P(x + w + 14, r.y + 2),
                                        P(x + w + 14, r.y + tab_height)};
                Lines(context, dark);
                // The frame's top line stops at selected_left and resumes at selected_left +
                // selected_width + 1. For x 2 and w 40 the tab's black edge is at 56 and the line
                // resumes at 57.
                selected_left = x;
                selected_width = w + 14;
                any_selected = true;
            } else {
                // The body starts two rows lower than the selected tab's, and the label follows
                // through drop.
                drop = 2;
                context.FillRect(Rect(x + 3, r.y + 2, w + 7, tab_height - 3), false);
                SetForeground(context, kTop, false, false, false);
                // This tab begins at the selected tab's x + w + 12, so a left edge at its own x +
                // 2 would fall on x + w + 14, the selected tab's black edge, and overwrite it.
                // Just the corner and the top are drawn.
                if (selected >= 0 && int32_t(i) == selected + 1) {
                    const QVPoint light[] = {P(x + 3, r.y + 3), P(x + 4, r.y + 2),
                                             P(x + w + 11, r.y + 2)};
                    Lines(context, light);
                } else {
                    const QVPoint light[] = {P(x + 2, r.y + tab_height - 1), P(x + 2, r.y + 4),
                                             P(x + 4, r.y + 2), P(x + w + 11, r.y + 2)};
                    Lines(context, light);
                }
                // The right edge would stand at x + w + 12 and x + w + 13. The first is the
                // selected tab's left edge, since that tab starts at next, so the edge is left to
                // it.
                if (int32_t(i) + 1 != selected) {
                    SetForeground(context, kBottom, false, false, false);
                    context.DrawLine(int16_t(x + w + 12), int16_t(r.y + 4), int16_t(x + w + 12),
                                     int16_t(r.y + tab_height - 1));
                    context.SetForeground(QVContext::GetBlackColor());
                    context.SetFillStyle(kQVFillStyleSolid);
                    const QVPoint dark[] = {P(x + w + 12, r.y + 3), P(x + w + 13, r.y + 4),
                                            P(x + w + 13, r.y + tab_height - 1)};
                    Lines(context, dark);
                }
            }
            label_x = x + 8;
            next = x + w + 12;
        } else {
            int32_t k = tab_height;
            // The horizontal run of each slanted side. For a height of 20, a is 6 and the right
            // foot lies at x + w + 22, the same place where next puts the following tab.
            int32_t a = (k - 2) / 3;
            QVPoint shape[] = {P(x, r.y + k + 2),          P(x + a, r.y + 3),
                               P(x + a + 2, r.y + 1),      P(x + a + 4, r.y),
                               P(x + a + w + 6, r.y),      P(x + a + w + 8, r.y + 1),
                               P(x + a + w + 10, r.y + 3), P(x + 2 * a + w + 10, r.y + k + 2)};
            if (is_selected)
                SetForeground(context, kBack, false, false, false);
            else if (is_pressed)
                context.SetForeground(kDarkGray);
            else
                SetForeground(context, kShadow, false, false, false);
            context.FillPolygon(shape, 8);
            // The fill went two rows below the tab's base to cover the seam with the pane. The
            // feet are now raised to the pane's top row for the outline, so the fill has to come
            // first.
            shape[0].y = int16_t(r.y + k);
            shape[7].y = int16_t(r.y + k);
            context.SetForeground(QVContext::GetBlackColor());
            context.DrawLines(shape, 8, false);
            if (is_selected) {
                // The feet of the outline are where the frame's top line breaks off and starts
                // again, leaving the selected tab open to the pane.
                kept_first = shape[0];
                kept_last = shape[7];
                any_selected = true;
            } else {
                // One pixel inside the black outline, for unselected tabs. The light line over the
                // left side and top is drawn after it.
                const QVPoint inner[] = {P(x + 1, r.y + k),         P(x + a + 1, r.y + 3),
                                         P(x + a + 2, r.y + 2),     P(x + a + 4, r.y + 1),
                                         P(x + a + w + 5, r.y + 1), P(x + a + w + 7, r.y + 2),
                                         P(x + a + w + 9, r.y + 3), P(x + 2 * a + w + 9, r.y + k)};
                SetForeground(context, kBottom, false, false, false);
                Lines(context, inner);
            }
            const QVPoint light[] = {P(x + 2, r.y + k), P(x + a + 1, r.y + 5),
                                     P(x + a + 3, r.y + 3), P(x + a + 4, r.y + 2),
                                     P(x + a + w + 6, r.y + 2)};
            SetForeground(context, kTop, false, false, false);
            Lines(context, light);
            label_x = x + k / 2 + 2;
            next = x + w + (2 * k) / 3 + 9;
        }
        // The label.
        int32_t y = baseline + drop;
        if (tab_disabled || button_disabled) {
            if (look == kLookMotif) {
                SetForeground(context, kFore, false, false, false);
                // The context goes on to draw the other tabs and the frame, so the opacity is put
                // back after this label.
                uint8_t opacity = context.GetOpacity();
                context.SetOpacity(127);
                context.DrawTextSubstring(float(label_x), int16_t(y), line, shown.offset,
                                          shown.length, font, false, 0, 0);
                context.SetOpacity(opacity);
                context.SetFillStyle(kQVFillStyleSolid);
            } else if (look == kLookMacintosh) {
                context.SetForeground(QVContext::GetGrayColor());
                context.DrawTextSubstring(float(label_x), int16_t(y), line, shown.offset,
                                          shown.length, font, false, 0, 0);
            } else {
                // An engraved label: the light copy goes one pixel lower and first, so the darker
                // text covers it except along its lower edges.
                SetForeground(context, kTop, false, false, false);
                context.DrawTextSubstring(float(label_x), int16_t(y + 1), line, shown.offset,
                                          shown.length, font, false, 0, 0);
                SetForeground(context, kBottom, false, false, false);
                context.DrawTextSubstring(float(label_x), int16_t(y), line, shown.offset,
                                          shown.length, font, false, 0, 0);
            }
        } else {
            // A pressed Macintosh tab that isn't selected was filled dark gray, which calls for
            // the other text colour.
            SetForeground(context, look == kLookMacintosh && is_pressed ? kHiliteText : kMenuText,
                          false, false, false);
            context.DrawTextSubstring(float(label_x), int16_t(y), line, shown.offset, shown.length,
                                      font, false, 0, 0);
        }
        x = next;
    }

    // The pane's frame.
    if (themed) return;
    if (look != kLookMacintosh) {
        int32_t top = r.y + tab_height;
        // Here bottom and right are one past the rectangle, so the black line is at bottom - 1 and
        // the shade at bottom - 2. In the Macintosh part below they are the last pixels inside,
        // and the outer line uses them as they are.
        int32_t bottom = top + int32_t(r.height) - tab_height;
        int32_t right = r.x + r.width;
        // Makes the gap vanish: the first piece ends at r.x + 2 and the second starts at r.x + 2 -
        // 1 + 1, giving one unbroken line.
        if (!any_selected) selected_left = r.x + 2, selected_width = -1;
        SetForeground(context, kTop, false, false, false);
        const QVPoint light[] = {P(r.x + 2, bottom - 2), P(r.x + 2, top), P(selected_left, top)};
        Lines(context, light);
        context.DrawLine(int16_t(selected_left + selected_width + 1), int16_t(top),
                         int16_t(right - 2), int16_t(top));
        SetForeground(context, kBottom, false, false, false);
        const QVPoint shade[] = {P(r.x + 2, bottom - 2), P(right - 2, bottom - 2),
                                 P(right - 2, top + 1)};
        Lines(context, shade);
        context.SetForeground(QVContext::GetBlackColor());
        const QVPoint dark[] = {P(r.x + 1, bottom - 1), P(right - 1, bottom - 1),
                                P(right - 1, top + 1)};
        Lines(context, dark);
        return;
    }
    int32_t k = tab_height;
    int32_t top = r.y + k, bottom = r.y + int32_t(r.height) - 1, right = r.x + int32_t(r.width) - 1;
    // Both ends meet at the left corner, so the line coming back from the right runs along the
    // whole top.
    if (!any_selected) kept_first = kept_last = P(r.x, top);
    // Runs from the selected tab's left foot to the left corner, down, along the bottom, up and
    // back to its right foot. The next two paths follow the same course one and two pixels further
    // in.
    const QVPoint outer[] = {P(kept_first.x, top), P(r.x, top),   P(r.x, bottom),
                             P(right, bottom),     P(right, top), P(kept_last.x, top)};
    context.SetForeground(QVContext::GetBlackColor());
    Lines(context, outer);
    const QVPoint middle[] = {P(kept_first.x + 1, top + 1), P(r.x + 1, top + 1),
                              P(r.x + 1, bottom - 1),       P(right - 1, bottom - 1),
                              P(right - 1, top + 1),        P(kept_last.x, top + 1)};
    SetForeground(context, kBottom, false, false, false);
    Lines(context, middle);
    const QVPoint inner[] = {P(kept_first.x + 1, top + 2), P(r.x + 2, top + 2),
                             P(r.x + 2, bottom - 2),       P(right - 2, bottom - 2),
                             P(right - 2, top + 2),        P(kept_last.x, top + 2)};
    SetForeground(context, kTop, false, false, false);
    Lines(context, inner);
}
