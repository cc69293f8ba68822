// The platform-neutral printer: what the display hands out where no printing system is reached.
// Its device operations do nothing or answer fixed values.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

class QVPrinter {
public:
    QVPrinter() = default;
    virtual ~QVPrinter();
    QVPrinter(const QVPrinter&) = delete;
    QVPrinter& operator=(const QVPrinter&) = delete;

    virtual bool DeviceChoose(bool window_modal);
    virtual bool DeviceReset(QVStringRef name);
    // The device's name; none here.
    virtual QVStringRef DeviceGetName();
    // The features of the device, one per line; an empty list here.
    virtual bool DeviceListFeatures(QVStringRef& r_list);
    virtual void DeviceGetResolution(uint32_t& r_x, uint32_t& r_y);
    virtual uint32_t DeviceGetOutputKind();
};

// The printer the neutral display creates: the base with an empty name.
class QVWindowsPrinter : public QVPrinter {
public:
    QVWindowsPrinter();
    ~QVWindowsPrinter() override;
    QVStringRef GetName() const { return name_; }

private:
    QVStringRef name_;
};
