// The native theme of Windows: controls drawn, measured and hit-tested through the platform's
// visual styles, each part handed to the context as a part record.
#pragma once

#include "engine/controls/theme/theme.h"

class QVWindowsTheme : public QVTheme {
public:
    static constexpr uint16_t kId = 6;
    static constexpr uint16_t kLookAndFeel = 5;

    // None when out of memory; whether the styles are on is the load's question.
    static QVWindowsTheme* Create();
    ~QVWindowsTheme() override;

    [[nodiscard]] bool Load() override;
    void Unload() override;
    uint16_t GetId() const override { return kId; }
    uint16_t GetLookAndFeel() const override { return kLookAndFeel; }
    int32_t GetMetric(uint32_t id) const override;
    bool IsWidgetSupported(uint32_t type) override;
    void GetWidgetRect(const QVThemeDrawInfo& info, uint32_t which, const QVRectangle& rect,
                       QVRectangle& r_rect) override;
    [[nodiscard]] bool DrawWidget(QVContext& context, const QVThemeDrawInfo& info,
                                  const QVRectangle& rect) override;
    uint32_t HitTestWidget(const QVThemeDrawInfo& info, int16_t x, int16_t y,
                           const QVRectangle& rect) override;
    bool HasFeature(uint32_t id) const override { return id == 0; }
    [[nodiscard]] bool GetPopupListColor(const QVThemeDrawInfo& info, uint32_t which,
                                         QVStringRef& r_color) override;
    uint32_t GetPartRecordSize() const override { return sizeof(QVThemePartRecord); }
    [[nodiscard]] bool SetTooltipShape(void* window, const QVRectangle& rect) override;
    [[nodiscard]] bool DrawTooltipBackground(QVContext& context, const QVRectangle& rect) override;
    [[nodiscard]] bool SetTooltipTextColor(QVContext& context) override;
    uint16_t GetTooltipExtraHeight() const override;
    [[nodiscard]] bool DrawMenuBackground(QVContext& context, const QVRectangle& clip,
                                          const QVRectangle& rect, bool gutter) override;
    [[nodiscard]] bool DrawMenuBarBackground(QVContext& context, const QVRectangle& clip,
                                             const QVRectangle& rect, bool active) override;

private:
    // The user's menu colours a field's list takes, read at load; none where the registry has
    // none.
    void ReadListColors();
    void ReleaseListColors();
    QVStringRef list_colors_[4] = {};

    // One part of a class handed to the context (draw type 9 widgets, 10 menus).
    bool DrawPart(QVContext& context, uint32_t draw_type, void* theme, int32_t part, int32_t state,
                  const QVRectangle& rect, const QVRectangle& clip, const QVRectangle* excluded);
    bool DrawScrollbar(QVContext& context, const QVThemeDrawInfo& info, const QVRectangle& rect);
    bool DrawProgressBar(QVContext& context, const QVThemeDrawInfo& info, const QVRectangle& rect);
    bool DrawSlider(QVContext& context, const QVThemeDrawInfo& info, const QVRectangle& rect);
};
