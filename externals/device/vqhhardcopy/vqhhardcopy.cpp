// vqhhardcopy: whether printing is available, and a PDF file printed through the platform's
// print panel; the script waits until the panel has closed and gets its status as a word.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>

#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/printing.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "externals/sdk/xj_stub.h"

namespace {

// vqhHardcopyPrintPDF returns one of these numbers, and kStatusWords pairs each with the word the
// script gets. A new status needs an entry in both places and a larger count in kStatuses.
enum : int32_t {
    kPrinted = 0,
    kNotAvailable = 1,
    kNoFile = 2,
    kCannotPrint = 3,
    kCancelled = 4,
    kFailed = 5,
};

// Shared with the completion handler.
struct Status {
    // Guards value, since the completion handler may write it on another thread than the one that
    // returns it.
    std::mutex lock;
    int32_t value = kPrinted;
};

bool vqhHardcopyIsAvailable() {
    return ZPPrintInteractionController::IsPrintingAvailable();
}

// Tests by opening for reading, so a file that is there but cannot be opened also counts as
// missing.
bool FileExists(const char* path) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) return false;
    fclose(file);
    return true;
}

int32_t vqhHardcopyPrintPDF(const char* pdfFile, const char* jobName, const char* fromRect) {
    // Only a tablet anchors the panel to a rectangle in a view. On other devices fromRect is
    // ignored and no view is looked up.
    bool tablet = ZPDevice::Idiom() == ZPIdiom::kTablet;
    ZPView* view = nullptr;
    std::string rect_text = fromRect;
    if (tablet) {
        if (XJInterfaceQueryView(&view) != kXJErrorNone) view = nullptr;
        // A rectangle given by the caller wins; the "rect" property of the context's target is
        // asked for only when none was given.
        if (rect_text.empty()) {
            XJObjectRef target = nullptr;
            if (XJContextTarget(&target) == kXJErrorNone && target != nullptr) {
                char* value = nullptr;
                if (XJObjectGet(target, kXJTypeNativeCString, "rect", nullptr, &value) ==
                        kXJErrorNone &&
                    value != nullptr) {
                    rect_text = value;
                    // The property arrives in a buffer this function has to free, so its text is
                    // copied out first.
                    free(value);
                }
                (void)XJObjectRelease(target);
            }
        }
    }
    XJWaitRef wait = nullptr;
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return kFailed;
    }
    // Held jointly by this function and the completion handler, so it lives until the later of the
    // two is done.
    auto status = std::make_shared<Status>();
    // Stays false on each early return in the lambda below. No handler exists then to break the
    // wait, and running it would block for good.
    bool presented = false;
    std::string path = pdfFile, job = jobName;
    (void)XJRunFunctionOnSystemThread([&] {
        ZPPrintInteractionController* controller =
            ZPPrintInteractionController::SharedPrintController();
        if (controller == nullptr) {
            status->value = kNotAvailable;
            return;
        }
        // Checked ahead of CanPrintURL so that a missing file gets its own status instead of the
        // general refusal.
        if (!FileExists(path.c_str())) {
            status->value = kNoFile;
            return;
        }
        if (!ZPPrintInteractionController::CanPrintURL(path)) {
            status->value = kCannotPrint;
            return;
        }
        ZPPrintInfo* info = ZPPrintInfo::PrintInfo();
        info->output_type = kZPPrintInfoOutputGeneral;
        info->job_name = job;
        info->duplex = kZPPrintInfoDuplexLongEdge;
        controller->SetPrintInfo(info);
        controller->SetShowsPageRange(true);
        controller->SetPrintingItem(path);
        (void)XJWaitRetain(wait);
        // The reference just taken belongs to the completion handler, which releases it after its
        // break. This function may drop its own reference before the handler has finished.
        presented = true;
        // Set and broken whether or not the wait runs yet: a panel that closes at once still
        // ends the command, with its own status (a break before the run is kept).
        auto completion = [status, wait](ZPPrintInteractionController*, bool completed,
                                         const std::string* error) {
            {
                // The inner block ends the lock before the wait is broken, so the status is
                // complete and the lock free when the waiting thread wakes.
                std::lock_guard<std::mutex> hold(status->lock);
                // Completion is looked at first. A job that did not complete counts as failed if
                // there is an error, and as cancelled if there is none.
                status->value = completed ? kPrinted : error != nullptr ? kFailed : kCancelled;
            }
            (void)XJWaitBreak(wait);
            (void)XJWaitRelease(wait);
        };
        if (!tablet) {
            controller->PresentAnimated(true, completion);
            return;
        }
        // No four integers: the panel points at the zero rectangle.
        int left = 0, top = 0, right = 0, bottom = 0;
        // A partial match such as "10,20" has already filled left and top, so all four are reset.
        if (sscanf(rect_text.c_str(), "%d,%d,%d,%d", &left, &top, &right, &bottom) != 4)
            left = top = right = bottom = 0;
        double scale = 1.0;
        // A failed query or a scale of zero or less falls back to 1, which keeps the divisions
        // below valid. For "10,20,110,60" at scale 2 the rectangle has origin 5,10, width 50 and
        // height 20.
        if (XJInterfaceQueryViewScale(&scale) != kXJErrorNone || scale <= 0) scale = 1.0;
        // In doubles: the difference of two ints may not fit one.
        ZPRect rect = {left / scale, top / scale, (double(right) - left) / scale,
                       (double(bottom) - top) / scale};
        controller->PresentFromRect(rect, view, true, completion);
    });
    if (presented) (void)XJWaitRun(wait);
    (void)XJWaitRelease(wait);
    // Declared after status, so the lock is released before this function's share of the Status
    // goes away.
    std::lock_guard<std::mutex> hold(status->lock);
    return status->value;
}

// ---- The stubs ----

const XJEnumWord kStatusWords[] = {{"", kPrinted},
                                   {"printing not available", kNotAvailable},
                                   {"file does not exist", kNoFile},
                                   {"cannot print that file", kCannotPrint},
                                   {"printing cancelled", kCancelled},
                                   {"printing failed", kFailed}};
const XJEnum kStatuses = {kStatusWords, 6};

const XJParam kPrintParams[] = {{"pdfFile", XJParamType::kCString, false, 0, nullptr, nullptr},
                                {"jobName", XJParamType::kCString, false, 0, nullptr, nullptr},
                                {"fromRect", XJParamType::kCString, true, 0, "", nullptr}};

const XJHandlerDecl kIsAvailable = {nullptr, 0, XJResultType::kBool, nullptr};
// kEnum with kStatuses makes the integer result come out as its word, which is why the stub below
// uses the integer field.
const XJHandlerDecl kPrint = {kPrintParams, 3, XJResultType::kEnum, &kStatuses};

XJ_STUB_BODY(vqhHardcopyIsAvailable, kIsAvailable, 0, boolean, vqhHardcopyIsAvailable())
XJ_STUB_BODY(vqhHardcopyPrintPDF, kPrint, 3, integer,
             vqhHardcopyPrintPDF(args[0].text, args[1].text, args[2].text))

#define STUB(NAME, SYSTEM_THREAD)                                                    \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, SYSTEM_THREAD);   \
    }
// The print command waits on the engine thread.
STUB(vqhHardcopyIsAvailable, true)
STUB(vqhHardcopyPrintPDF, false)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerFunction, "vqhHardcopyIsAvailable", handler__vqhHardcopyIsAvailable},
    {kQVExternalHandlerCommand, "vqhHardcopyPrintPDF", handler__vqhHardcopyPrintPDF},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// Nothing to prepare: the wait and status are made afresh for each print.
bool vqhhardcopyStartup(void) {
    return true;
}

void vqhhardcopyShutdown(void) {}

XJ_DEFINE_EXTERNAL(vqhhardcopy, kQVExternalHandlers)
