// STAND-IN(phone-platform): the social compose sheets: the Social framework's sheet for the
// three services and the older Twitter sheet, their availability from the scenario's facts.
#pragma once

#include <functional>
#include <string>

#include "externals/sdk/platform/images.h"
#include "externals/sdk/platform/sheets.h"
#include "externals/sdk/platform/views.h"

enum class ZPSocialService : uint8_t { kFacebook, kTwitter, kSinaWeibo };

// What the sheet records as it is filled: "compose text", "compose image", "compose url".
class ZP_EXPORT ZPComposeSheet : public ZPViewController {
public:
    // False when the item does not fit (the Twitter sheet's limit).
    virtual bool SetInitialText(const std::string& text);
    virtual bool AddImage(ZPImage* image);
    virtual bool AddURL(ZPURL* url);
    // Called with the result code: 1 done, 0 cancelled, others for the Twitter sheet's other.
    void SetCompletionHandler(std::function<void(int code)> handler) {
        completion_ = std::move(handler);
    }

protected:
    void DidAppear() override;
    virtual const char* AnswerKind() const = 0;
    virtual int CodeOf(const std::string& choice) const;

private:
    std::function<void(int)> completion_;
};

class ZP_EXPORT ZPSocialComposeViewController final : public ZPComposeSheet {
public:
    // False without the Social framework (social.framework absent).
    static bool FrameworkPresent();
    static bool IsAvailable(ZPSocialService service);
    static ZPSocialComposeViewController* Make(ZPSocialService service);
    std::string ClassName() const override { return "SocialComposeViewController"; }

protected:
    const char* AnswerKind() const override { return "compose"; }
};

class ZP_EXPORT ZPTweetComposeViewController final : public ZPComposeSheet {
public:
    // False without the Twitter framework (twitter.framework absent).
    static bool FrameworkPresent();
    static bool CanSendTweet();
    static ZPTweetComposeViewController* Make();
    std::string ClassName() const override { return "TweetComposeViewController"; }
    // Each image and URL takes this many of the tweet's characters.
    static constexpr size_t kItemCharacters = 24;
    bool SetInitialText(const std::string& text) override;
    bool AddImage(ZPImage* image) override;
    bool AddURL(ZPURL* url) override;

protected:
    const char* AnswerKind() const override { return "tweet"; }
    int CodeOf(const std::string& choice) const override;

private:
    [[nodiscard]] bool Fits(size_t text, size_t items) const;
    size_t text_ = 0;
    size_t items_ = 0;
};
