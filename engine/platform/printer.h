// The platform-neutral printer: what the display hands out where no printing system is reached.
// Its device operations do nothing or answer fixed values.
#pragma once

#include <cstdint>

#include "engine/platform/geometry.h"

#include "foundation/string.h"
#include "foundation/value.h"

class QVPrinter {
public:
    QVPrinter() = default;
    virtual ~QVPrinter();
    QVPrinter(const QVPrinter&) = delete;
    QVPrinter& operator=(const QVPrinter&) = delete;

    // The defaults of a fresh printer: letter paper in points (1/72 inch) with inch margins.
    void Initialize();

    struct Settings {
        bool settings_changed = true;
        int32_t output_kind = 1;
        QVRectangle device_rect{0, 0, 612, 792};
        int32_t paper_width = 612;
        int32_t paper_height = 792;
        int32_t orientation = 0;
        int32_t margin_left = 72, margin_top = 72, margin_right = 72, margin_bottom = 72;
        double paper_scale = 1.0;
        int32_t copies = 1;
        bool collate = false;
        int32_t duplex = 0;
        bool colors = true;
        bool card_borders = false;
        int32_t row_spacing = 36;
        int32_t column_spacing = 36;
        double card_scale = 1.0;
        bool rows_first = true;
    };
    const Settings& GetSettings() const { return settings_; }

    [[nodiscard]] virtual bool DeviceChoose(bool window_modal);
    [[nodiscard]] virtual bool DeviceReset(QVStringRef name);
    // The device's name; none here.
    virtual QVStringRef DeviceGetName();
    // The features of the device, one per line; an empty list here.
    [[nodiscard]] virtual bool DeviceListFeatures(QVStringRef& r_list);
    virtual void DeviceGetResolution(uint32_t& r_x, uint32_t& r_y);
    virtual uint32_t DeviceGetOutputKind();

private:
    Settings settings_;
};

// The printer the display made at engine open, and the one printing uses (the same one until
// a job prints to another).
extern QVPrinter* gQVSystemPrinter;
extern QVPrinter* gQVPrinter;

// The printer the neutral display creates: the base with an empty name.
class QVWindowsPrinter : public QVPrinter {
public:
    QVWindowsPrinter();
    ~QVWindowsPrinter() override;
    QVStringRef GetName() const { return name_; }

private:
    QVStringRef name_;
};
