/*
 * Simulates the print panel: both presenting calls lead to Present, which takes a scripted answer
 * and turns it into one record line and a call of the completion. The panel's settings are read
 * when it closes, not when it opens. The controller is shared and retains itself while a panel is
 * pending.
 */
#include "externals/sdk/platform/printing.h"

#include <cstdio>
#include <memory>

#include "externals/sdk/platform/simulator.h"

namespace {

std::string Number(double value) {
    char text[32];
    snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

ZPPrintInfo* ZPPrintInfo::PrintInfo() {
    // The new object's only reference belongs to the autorelease pool, so a caller that needs it
    // beyond the drain must retain it.
    return static_cast<ZPPrintInfo*>((new ZPPrintInfo)->Autorelease());
}

bool ZPPrintInteractionController::IsPrintingAvailable() {
    ZPSimulator* simulator = ZPSimulator::Current();
    return simulator == nullptr || simulator->Fact("print.available", "true") == "true";
}

ZPPrintInteractionController* ZPPrintInteractionController::SharedPrintController() {
    // Checked on each call, so the result can be null even after the shared controller has been
    // created.
    if (!IsPrintingAvailable()) return nullptr;
    static ZPPrintInteractionController* const shared = new ZPPrintInteractionController;
    return shared;
}

bool ZPPrintInteractionController::CanPrintURL(const std::string& path) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char head[8] = {};
    size_t got = fread(head, 1, sizeof head, file);
    fclose(file);
    std::string bytes(reinterpret_cast<char*>(head), got);
    static const std::string kPng("\x89PNG\r\n\x1a\n", 8);
    // Short files are simply refused: comparing fewer than five bytes with "%PDF-" fails, the PNG
    // signature needs all eight, and the JPEG test asks for three.
    return bytes.compare(0, 5, "%PDF-") == 0 || bytes == kPng ||
           (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF);
}

ZPPrintInteractionController::~ZPPrintInteractionController() {
    if (info_ != nullptr) info_->Release();
}

void ZPPrintInteractionController::SetPrintInfo(ZPPrintInfo* info) {
    ZPAssign(info_, info);
}

void ZPPrintInteractionController::PresentAnimated(bool animated, Completion completion) {
    (void)animated;
    Present(std::move(completion));
}

void ZPPrintInteractionController::PresentFromRect(ZPRect rect, ZPView* view, bool animated,
                                                   Completion completion) {
    (void)view;
    (void)animated;
    ZPRecord("print from " + Number(rect.x) + "," + Number(rect.y) + "," + Number(rect.width) +
             "," + Number(rect.height));
    Present(std::move(completion));
}

void ZPPrintInteractionController::Present(Completion completion) {
    ZPSimulator* simulator = ZPSimulator::Current();
    // The callbacks below hold copies of `finish`; sharing the completion lets those copies refer
    // to one function object.
    auto shared = std::make_shared<Completion>(std::move(completion));
    Retain();
    // Interprets the answer: "error No paper" passes "No paper" to the completion, and any word
    // other than "complete" counts as a cancel without error. The error text is a local, valid
    // only during the call. Release comes last because it gives up the reference that protects
    // `this`.
    auto finish = [this, shared](std::string choice) {
        if (choice == "complete") {
            std::string job = info_ != nullptr ? info_->job_name : "";
            ZPRecord("print " + job +
                     " duplex=" + std::to_string(info_ != nullptr ? info_->duplex : 0) +
                     " output=" + std::to_string(info_ != nullptr ? info_->output_type : 0) +
                     " range=" + (shows_page_range_ ? "true" : "false") + " " + item_);
            (*shared)(this, true, nullptr);
        } else if (choice.compare(0, 6, "error ") == 0) {
            std::string error = choice.substr(6);
            (*shared)(this, false, &error);
        } else {
            (*shared)(this, false, nullptr);
        }
        Release();
    };
    ZPAnswer answer;
    // Without a simulator the completion runs before this call returns, as it does for an answer
    // marked "now".
    if (simulator == nullptr) return finish("cancel");
    if (!simulator->TakeAnswer("print", answer)) {
        simulator->Interact(
            "print", [](const ZPAnswer&) {}, [finish] { finish("cancel"); });
        return;
    }
    std::string choice = answer.steps[0].text;
    // "now complete" becomes "complete" and finishes at once; an unmarked answer waits for the
    // user delay.
    if (choice.compare(0, 4, "now ") == 0) return finish(choice.substr(4));
    simulator->After(ZPSimulator::kUserDelay, [finish, choice] { finish(choice); });
}
