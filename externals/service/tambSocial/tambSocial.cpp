// tambSocial: the platform's compose sheets for social services, filled with a text, images
// and web addresses; the calling script waits until the user has posted or cancelled.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/platform/social.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Shows a compose sheet filled from a script's arguments and blocks the caller until the sheet
// reports how it was closed. tambSocial handles all three services and passes Twitter on to
// tambTweet when the social framework is absent; tambTweet keeps its sheet in a composer object.
// Both make a wait, build the sheet on the system thread, present it, run the wait until the
// completion handler breaks it, and then let go of the sheet on the system thread. Failures raise
// an exception and return an empty text.
enum : int32_t { kFacebook = 1, kTwitter = 2, kWeibo = 3 };

// Native text as the platform's strings hold it.
std::string Utf8(const std::string& native) {
    ZPString* string = ZPString::MakeNative(native.data(), native.size());
    if (string == nullptr) return "";
    std::string text = string->Utf8();
    string->Release();
    return text;
}

// Any number other than the first two means Weibo; the stubs' word table gives no others.
ZPSocialService ServiceOf(int32_t number) {
    return number == kFacebook  ? ZPSocialService::kFacebook
           : number == kTwitter ? ZPSocialService::kTwitter
                                : ZPSocialService::kSinaWeibo;
}

class com_tamb_Social_TwitterComposer {
public:
    // The composer holds its own reference to the wait, given back in the destructor, because its
    // completion handler uses the wait.
    explicit com_tamb_Social_TwitterComposer(XJWaitRef wait) : m_wait(wait) {
        tweetViewController = ZPTweetComposeViewController::Make();
        (void)XJWaitRetain(m_wait);
    }
    ~com_tamb_Social_TwitterComposer() {
        if (tweetViewController != nullptr) {
            // The handler captures this, so it is cleared first: the sheet may live on after the
            // release if something else still holds it.
            tweetViewController->SetCompletionHandler({});
            tweetViewController->Release();
        }
        (void)XJWaitRelease(m_wait);
    }
    com_tamb_Social_TwitterComposer(const com_tamb_Social_TwitterComposer&) = delete;
    com_tamb_Social_TwitterComposer& operator=(const com_tamb_Social_TwitterComposer&) = delete;

    ZPTweetComposeViewController* tweetViewController = nullptr;

    // Called off the system thread, which has to stay free to show the sheet while this one waits.
    // The handler is set before the sheet is presented, so an early answer is not missed.
    std::string run() {
        if (tweetViewController == nullptr) {
            XJExceptionRaise("not supported on this platform");
            return "";
        }
        (void)XJRunFunctionOnSystemThread([&] {
            tweetViewController->SetCompletionHandler([this](int code) {
                // The result is stored before the wait is broken, so it is ready when run goes on.
                // Code 0 gives "cancel", 1 gives "done" and any other an empty text.
                result = code == 0 ? "cancel" : code == 1 ? "done" : "";
                (void)XJWaitBreak(m_wait);
            });
        });
        (void)XJInterfacePresentModalViewController(tweetViewController, true);
        (void)XJWaitRun(m_wait);
        (void)XJInterfaceDismissModalViewController(tweetViewController, true);
        // Still empty if the wait ended without the completion handler having run.
        return result;
    }

private:
    XJWaitRef m_wait;
    std::string result;
};

bool tambTweetCanSend() {
    // The order counts: the sheet's class is asked only once the framework is known to be there.
    return ZPTweetComposeViewController::FrameworkPresent() &&
           ZPTweetComposeViewController::CanSendTweet();
}

std::string tambTweet(const std::string& pBody, const std::string& pURLs,
                      const std::string& pImages) {
    XJWaitRef wait = nullptr;
    // From here on each way out has to release the wait, the early return below included.
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return "";
    }
    if (!ZPTweetComposeViewController::FrameworkPresent()) {
        XJExceptionRaise("not supported on this platform");
        (void)XJWaitRelease(wait);
        return "";
    }
    // Stays null when the service is unavailable; the sheet is then not run and the result is
    // empty.
    com_tamb_Social_TwitterComposer* composer = nullptr;
    (void)XJRunFunctionOnSystemThread([&] {
        if (!ZPTweetComposeViewController::CanSendTweet()) {
            XJExceptionRaise("service unavailable");
            // Leaves only this function on the system thread; tambTweet itself goes on and
            // releases the wait.
            return;
        }
        composer = new com_tamb_Social_TwitterComposer(wait);
        ZPTweetComposeViewController* sheet = composer->tweetViewController;
        // What does not fit is left out; the sheet shows the rest.
        if (!sheet->SetInitialText(Utf8(pBody)))
            ZPLog("tambTweet: Error: body does not fit in available character space");
        if (!pImages.empty()) {
            // Only the first line counts, and it is split at commas: "a.png,b.png", a line break
            // and "c.png" add a.png and b.png. tambSocial reads its lists differently, one item
            // per line.
            for (const std::string& path : XJSplitText(XJSplitText(pImages, '\n')[0], ',')) {
                ZPImage* image = ZPImage::MakeWithFile(path);
                if (image == nullptr)
                    ZPLog("tambTweet: Error: image could not be loaded from file");
                else if (!sheet->AddImage(image))
                    ZPLog("tambTweet: Error: image does not fit in available character space");
                // Gives up this function's own reference, whether or not the sheet took the image.
                if (image != nullptr) image->Release();
            }
        }
        if (!pURLs.empty()) {
            // Read like the images: the first line only, split at commas.
            for (const std::string& text : XJSplitText(XJSplitText(pURLs, '\n')[0], ',')) {
                ZPURL* url = ZPURL::MakeWithString(text);
                if (!sheet->AddURL(url))
                    ZPLog("tambTweet: Error: url does not fit in available character space");
                if (url != nullptr) url->Release();
            }
        }
    });
    std::string result;
    if (composer != nullptr) {
        // Runs outside the function above, since waiting there would block the system thread that
        // the sheet needs. The composer is deleted on the system thread because its destructor
        // touches the sheet.
        result = composer->run();
        (void)XJRunFunctionOnSystemThread([&] { delete composer; });
    }
    (void)XJWaitRelease(wait);
    return result;
}

std::string tambSocial(int32_t pServiceType, const std::string& pText,
                       const std::string& pImagePaths, const std::string& pURLs) {
    if (!ZPSocialComposeViewController::FrameworkPresent()) {
        // The older tweet sheet can stand in for Twitter alone. Note that tambTweet takes the
        // addresses before the images, the other way round from here.
        if (pServiceType == kTwitter) return tambTweet(pText, pURLs, pImagePaths);
        XJExceptionRaise("not supported on this platform");
        return "";
    }
    ZPSocialService service = ServiceOf(pServiceType);
    if (!ZPSocialComposeViewController::IsAvailable(service)) {
        XJExceptionRaise("service unavailable");
        return "";
    }
    XJWaitRef wait = nullptr;
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return "";
    }
    // The completion handler writes here through a reference, so it must be cleared before this
    // function returns.
    std::string outcome;
    ZPSocialComposeViewController* sheet = nullptr;
    (void)XJRunFunctionOnSystemThread([&] {
        sheet = ZPSocialComposeViewController::Make(service);
        // Set only after Make, because the handler copies the sheet pointer as it stands at this
        // moment.
        sheet->SetCompletionHandler([&outcome, sheet, wait](int code) {
            sheet->DismissViewController(true);
            // Any code but 1 counts as cancelled, whereas the tweet composer turns unknown codes
            // into an empty text.
            outcome = code == 1 ? "done" : "cancel";
            (void)XJWaitBreak(wait);
        });
        ZPLog("pText: " + Utf8(pText));
        if (!pText.empty()) (void)sheet->SetInitialText(Utf8(pText));
        // One path per line, so a path may contain commas.
        for (const std::string& path : XJSplitText(pImagePaths, '\n')) {
            ZPImage* image = ZPImage::MakeWithFile(path);
            // A file that cannot be loaded is passed over without an error, and the others are
            // still added.
            if (image == nullptr) continue;
            (void)sheet->AddImage(image);
            image->Release();
        }
        for (const std::string& text : XJSplitText(pURLs, '\n')) {
            // Skips blank lines, such as the one after a closing line break.
            if (text.empty()) continue;
            ZPURL* url = ZPURL::MakeWithString(text);
            if (url == nullptr) continue;
            (void)sheet->AddURL(url);
            url->Release();
        }
    });
    (void)XJInterfacePresentModalViewController(sheet, true);
    (void)XJWaitRun(wait);
    (void)XJRunFunctionOnSystemThread([&] {
        // The handler goes before the sheet's reference does: it refers to outcome and wait, which
        // end with this call.
        sheet->SetCompletionHandler({});
        sheet->Release();
    });
    (void)XJWaitRelease(wait);
    return outcome;
}

bool tambSocialIsAvailableForServiceType(int32_t pServiceType) {
    // With the social framework present, its answer is final. Without it, Twitter is answered
    // through the older tweet sheet, and any other service raises an exception instead of giving
    // false.
    if (ZPSocialComposeViewController::FrameworkPresent())
        return ZPSocialComposeViewController::IsAvailable(ServiceOf(pServiceType));
    if (pServiceType == kTwitter) return tambTweetCanSend();
    XJExceptionRaise("not supported on this platform");
    return false;
}

// ---- The stubs ----

const XJEnumWord kServiceWords[] = {
    {"facebook", kFacebook}, {"twitter", kTwitter}, {"weibo", kWeibo}};
const XJEnum kServices = {kServiceWords, 3};

#define SERVICE_PARAM \
    { "pServiceType", XJParamType::kEnum, false, 0, nullptr, &kServices }
#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }
#define OPTIONAL_TEXT(name) \
    { name, XJParamType::kCString, true, 0, "", nullptr }

const XJParam kSocialParams[] = {SERVICE_PARAM, OPTIONAL_TEXT("pText"),
                                 OPTIONAL_TEXT("pImagePaths"), OPTIONAL_TEXT("pURLs")};
const XJParam kAvailableParams[] = {SERVICE_PARAM};
// The addresses come before the images here, unlike in kSocialParams. The stubs pass arguments by
// position, so this order must match the parameters of tambTweet.
const XJParam kTweetParams[] = {TEXT("pBody"), OPTIONAL_TEXT("pURLs"), OPTIONAL_TEXT("pImages")};

const XJHandlerDecl kSocial = {kSocialParams, 4, XJResultType::kCString, nullptr};
const XJHandlerDecl kAvailable = {kAvailableParams, 1, XJResultType::kBool, nullptr};
const XJHandlerDecl kTweet = {kTweetParams, 3, XJResultType::kCString, nullptr};
const XJHandlerDecl kCanSend = {nullptr, 0, XJResultType::kBool, nullptr};

XJ_STUB_BODY(tambSocial, kSocial, 4, text,
             strdup(tambSocial(args[0].integer, args[1].text, args[2].text, args[3].text).c_str()))
XJ_STUB_BODY(tambSocialIsAvailableForServiceType, kAvailable, 1, boolean,
             tambSocialIsAvailableForServiceType(args[0].integer))
XJ_STUB_BODY(tambTweet, kTweet, 3, text,
             strdup(tambTweet(args[0].text, args[1].text, args[2].text).c_str()))
XJ_STUB_BODY(tambTweetCanSend, kCanSend, 0, boolean, tambTweetCanSend())

#define STUB(NAME, SYSTEM_THREAD)                                                    \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, SYSTEM_THREAD);   \
    }
// The commands wait on the engine thread; the functions run on the system thread.
STUB(tambSocial, false)
STUB(tambSocialIsAvailableForServiceType, true)
STUB(tambTweet, false)
STUB(tambTweetCanSend, true)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerCommand, "tambSocial", handler__tambSocial},
    {kQVExternalHandlerFunction, "tambSocialIsAvailableForServiceType",
     handler__tambSocialIsAvailableForServiceType},
    {kQVExternalHandlerCommand, "tambTweet", handler__tambTweet},
    {kQVExternalHandlerFunction, "tambTweetCanSend", handler__tambTweetCanSend},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// Nothing to prepare or, below, to release: waits and sheets are made and let go within a single
// call.
bool tambSocialStartup(void) {
    return true;
}

void tambSocialShutdown(void) {}

XJ_DEFINE_EXTERNAL(tambSocial, kQVExternalHandlers)
