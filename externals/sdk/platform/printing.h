// STAND-IN(phone-platform): the print panel, answered by the scenario: "set print.available
// true|false", "answer print [now] complete|cancel|error TEXT". A file prints when it begins
// with "%PDF-" or is a PNG or JPEG image; each print is recorded as "print JOB duplex=D
// output=O range=true|false PATH". An answer marked "now" closes the panel before the
// presenting call returns.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "externals/sdk/platform/controls.h"
#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/objects.h"
#include "externals/sdk/platform/views.h"

enum : int32_t { kZPPrintInfoOutputGeneral = 0, kZPPrintInfoDuplexLongEdge = 1 };

class ZP_EXPORT ZPPrintInfo final : public ZPObject {
public:
    static ZPPrintInfo* PrintInfo();
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<PrintInfo>"; }
    int32_t output_type = kZPPrintInfoOutputGeneral;
    std::string job_name;
    int32_t duplex = 0;
};

class ZP_EXPORT ZPPrintInteractionController final : public ZPObject {
public:
    // Given the controller, whether the print completed, and the error text (none: no error).
    using Completion =
        std::function<void(ZPPrintInteractionController*, bool completed, const std::string*)>;

    static bool IsPrintingAvailable();
    // None when printing is not available.
    static ZPPrintInteractionController* SharedPrintController();
    // The file URL of the path (any path makes one).
    static bool CanPrintURL(const std::string& path);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<PrintInteractionController>"; }

    void SetPrintInfo(ZPPrintInfo* info);
    void SetShowsPageRange(bool shows) { shows_page_range_ = shows; }
    void SetPrintingItem(const std::string& path) { item_ = path; }
    // The phone's full-screen panel.
    void PresentAnimated(bool animated, Completion completion);
    // The tablet's popover pointing at `rect` of `view`; recorded as "print from X,Y,W,H".
    void PresentFromRect(ZPRect rect, ZPView* view, bool animated, Completion completion);

protected:
    ~ZPPrintInteractionController() override;

private:
    void Present(Completion completion);

    ZPPrintInfo* info_ = nullptr;
    std::string item_;
    bool shows_page_range_ = false;
};
