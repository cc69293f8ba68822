#include "externals/sdk/platform/social.h"

#include <cstdlib>
#include <new>

#include "externals/sdk/platform/simulator.h"

namespace {

std::string Fact(const char* key, const char* fallback) {
    ZPSimulator* simulator = ZPSimulator::Current();
    return simulator != nullptr ? simulator->Fact(key, fallback) : fallback;
}

}  // namespace

bool ZPComposeSheet::SetInitialText(const std::string& text) {
    ZPRecord("compose text " + text);
    return true;
}

bool ZPComposeSheet::AddImage(ZPImage* image) {
    if (image == nullptr) return false;
    ZPRecord("compose image " + image->Source());
    return true;
}

bool ZPComposeSheet::AddURL(ZPURL* url) {
    if (url == nullptr) return false;
    ZPRecord("compose url " + url->Description());
    return true;
}

int ZPComposeSheet::CodeOf(const std::string& choice) const {
    return choice == "done" ? 1 : 0;
}

void ZPComposeSheet::DidAppear() {
    ZPSimulator* simulator = ZPSimulator::Current();
    if (simulator == nullptr) return;
    Retain();
    auto finish = [this](int code) {
        if (completion_) completion_(code);
        Release();
    };
    simulator->Interact(
        AnswerKind(),
        [this, finish](const ZPAnswer& answer) { finish(CodeOf(answer.steps[0].text)); },
        [finish] { finish(0); });
}

bool ZPSocialComposeViewController::FrameworkPresent() {
    return Fact("social.framework", "present") != "absent";
}

bool ZPSocialComposeViewController::IsAvailable(ZPSocialService service) {
    const char* key = service == ZPSocialService::kFacebook  ? "social.facebook"
                      : service == ZPSocialService::kTwitter ? "social.twitter"
                                                             : "social.weibo";
    return FrameworkPresent() && Fact(key, "available") == "available";
}

ZPSocialComposeViewController* ZPSocialComposeViewController::Make(ZPSocialService service) {
    if (!FrameworkPresent()) return nullptr;
    (void)service;
    return new (std::nothrow) ZPSocialComposeViewController;
}

bool ZPTweetComposeViewController::FrameworkPresent() {
    return Fact("twitter.framework", "present") != "absent";
}

bool ZPTweetComposeViewController::CanSendTweet() {
    return FrameworkPresent() && Fact("twitter.cansend", "true") == "true";
}

ZPTweetComposeViewController* ZPTweetComposeViewController::Make() {
    if (!FrameworkPresent()) return nullptr;
    return new (std::nothrow) ZPTweetComposeViewController;
}

bool ZPTweetComposeViewController::Fits(size_t text, size_t items) const {
    size_t limit = static_cast<size_t>(strtoul(Fact("twitter.limit", "140").c_str(), nullptr, 10));
    return text + items * kItemCharacters <= limit;
}

bool ZPTweetComposeViewController::SetInitialText(const std::string& text) {
    if (!Fits(text.size(), items_)) return false;
    text_ = text.size();
    return ZPComposeSheet::SetInitialText(text);
}

bool ZPTweetComposeViewController::AddImage(ZPImage* image) {
    if (image == nullptr || !Fits(text_, items_ + 1)) return false;
    ++items_;
    return ZPComposeSheet::AddImage(image);
}

bool ZPTweetComposeViewController::AddURL(ZPURL* url) {
    if (url == nullptr || !Fits(text_, items_ + 1)) return false;
    ++items_;
    return ZPComposeSheet::AddURL(url);
}

int ZPTweetComposeViewController::CodeOf(const std::string& choice) const {
    return choice == "done" ? 1 : choice == "cancel" ? 0 : 2;
}
