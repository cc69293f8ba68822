// tambDoc: a local file handed to the platform's document interaction: its preview, its open-in
// and options menus (the script waits until they have gone), whether anything opens it, and its
// icons.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "externals/sdk/platform/documents.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Each script call wraps one local file in a controller for the length of that call. The three
// commands go through Command, which makes the delegate on the system thread, has it present a
// preview or menu there, and then blocks on a wait until the platform's Did callbacks break it.
// The three functions put a delegate with no wait on the stack and question it directly, so
// nothing blocks. The Will and Did callbacks keep one flag per kind of view, and those flags
// decide when the wait may end.
class com_tamb_Doc_DocDelegate final : public ZPDocumentInteractionDelegate {
public:
    // A null wait marks a delegate that only answers questions. A real one gets its own reference
    // here, which the destructor gives back, so Command can release its own reference separately.
    com_tamb_Doc_DocDelegate(const char* path, XJWaitRef wait) : m_wait(wait) {
        docController = ZPDocumentInteractionController::Make(path);
        docController->delegate = this;
        if (m_wait != nullptr) (void)XJWaitRetain(m_wait);
    }
    ~com_tamb_Doc_DocDelegate() override {
        // Autorelease drops the reference only when the pool drains, so the controller can outlive
        // this object. Clearing the delegate first keeps a late callback from reaching deleted
        // memory.
        docController->delegate = nullptr;
        docController->Autorelease();
        if (m_wait != nullptr) (void)XJWaitRelease(m_wait);
    }
    com_tamb_Doc_DocDelegate(const com_tamb_Doc_DocDelegate&) = delete;
    com_tamb_Doc_DocDelegate& operator=(const com_tamb_Doc_DocDelegate&) = delete;

    const char* showPreview() {
        bool shown = false;
        (void)XJRunFunctionOnSystemThread([&] { shown = docController->PresentPreview(true); });
        // Nothing appeared, so no Did callback would come to break the wait, and running it would
        // block the script.
        if (!shown) return "tambDoc:Error: unable to show preview";
        (void)XJWaitRun(m_wait);
        return "tambDoc: preview shown";
    }
    const char* showMenu(ZPRect rect, bool options) {
        bool shown = false;
        (void)XJRunFunctionOnSystemThread([&] {
            ZPView* view = XJInterfaceMainView();
            shown = options ? docController->PresentOptionsMenu(rect, view, true)
                            : docController->PresentOpenInMenu(rect, view, true);
        });
        if (!shown) return "tambDoc:Error: unable to show menu";
        (void)XJWaitRun(m_wait);
        return "tambDoc: menu shown";
    }
    bool canOpenFile() {
        ZPView* view = XJInterfaceMainView();
        if (view == nullptr) return false;
        // The menu is really presented, without animation, and dismissed at once; the return value
        // of the presentation is the answer.
        bool can = docController->PresentOpenInMenu({}, view, false);
        docController->DismissMenu(false);
        return can;
    }
    std::string iconSizes() {
        std::string out;
        for (ZPImage* icon : docController->Icons()) {
            char line[64];
            // Sizes are printed as whole numbers, one icon per line and no newline at the end:
            // icons of 64 by 64 and 320 by 320 give "64,64" and then "320,320". No icons give an
            // empty string.
            snprintf(line, sizeof line, "%.0f,%.0f", double(icon->Width()), double(icon->Height()));
            out += (out.empty() ? "" : "\n") + std::string(line);
        }
        return out;
    }
    // Returns the first icon whose width and height both equal the request exactly. No match gives
    // an empty string, not an exception.
    std::string getIcon(float width, float height) {
        for (ZPImage* icon : docController->Icons())
            if (double(icon->Width()) == width && double(icon->Height()) == height)
                return icon->PngRepresentation();
        return "";
    }

    ZPViewController* ViewControllerForPreview(ZPDocumentInteractionController&) override {
        return XJInterfaceMainView() != nullptr ? ZPWindow::RootViewController() : nullptr;
    }
    void WillBeginPreview(ZPDocumentInteractionController& c) override { Will(willShowPreview, c); }
    void WillPresentOpenInMenu(ZPDocumentInteractionController& c) override {
        Will(willShowOpenIn, c);
    }
    void WillPresentOptionsMenu(ZPDocumentInteractionController& c) override {
        Will(willShowOptions, c);
    }
    void DidEndPreview(ZPDocumentInteractionController& c) override { Did(willShowPreview, c); }
    void DidDismissOpenInMenu(ZPDocumentInteractionController& c) override {
        Did(willShowOpenIn, c);
    }
    void DidDismissOptionsMenu(ZPDocumentInteractionController& c) override {
        Did(willShowOptions, c);
    }

private:
    // The controller stays alive while the platform shows it.
    void Will(bool& flag, ZPDocumentInteractionController& controller) {
        flag = true;
        controller.Retain();
    }
    // The wait ends only when the last of the three has ended.
    void Did(bool& flag, ZPDocumentInteractionController& controller) {
        // The flag is cleared before the test, so the callback of the last view finds all three
        // false. If a preview begins before the options menu it came from is dismissed, the
        // dismissal finds willShowPreview true and returns, and DidEndPreview breaks the wait
        // later.
        flag = false;
        if (willShowPreview || willShowOpenIn || willShowOptions) return;
        bool running = false;
        // A delegate made for a function has no wait, and a wait that is not running has nobody to
        // wake.
        if (m_wait != nullptr && XJWaitIsRunning(m_wait, &running) == kXJErrorNone && running) {
            (void)XJWaitBreak(m_wait);
            controller.Autorelease();
        }
    }

    ZPDocumentInteractionController* docController = nullptr;
    XJWaitRef m_wait;
    bool willShowPreview = false;
    bool willShowOptions = false;
    bool willShowOpenIn = false;
};

// The result is heap memory on both paths. The show callback must return text that outlives the
// delegate, because status is copied only after the delete; the string literals of showPreview and
// showMenu meet this.
char* Command(const char* path, const std::function<const char*(com_tamb_Doc_DocDelegate&)>& show) {
    XJWaitRef wait = nullptr;
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return strdup("");
    }
    com_tamb_Doc_DocDelegate* delegate = nullptr;
    (void)XJRunFunctionOnSystemThread([&] { delegate = new com_tamb_Doc_DocDelegate(path, wait); });
    const char* status = show(*delegate);
    (void)XJRunFunctionOnSystemThread([&] { delete delegate; });
    (void)XJWaitRelease(wait);
    return strdup(status);
}

char* tambDocShowPreview(const char* pFilePath) {
    return Command(pFilePath, [](com_tamb_Doc_DocDelegate& d) { return d.showPreview(); });
}

char* tambDocShowOpenInMenu(const char* pFilePath, const char* pPopoverRect) {
    // The zero rectangle when the text (or the target's rect) is no four numbers.
    ZPRect rect;
    (void)XJInterfaceRectFromTargetOrString(pPopoverRect, rect);
    return Command(pFilePath,
                   [rect](com_tamb_Doc_DocDelegate& d) { return d.showMenu(rect, false); });
}

char* tambDocShowOptionsMenu(const char* pFilePath, const char* pPopoverRect) {
    // The zero rectangle when the text (or the target's rect) is no four numbers.
    ZPRect rect;
    (void)XJInterfaceRectFromTargetOrString(pPopoverRect, rect);
    return Command(pFilePath,
                   [rect](com_tamb_Doc_DocDelegate& d) { return d.showMenu(rect, true); });
}

bool tambDocCanOpen(const char* pFilePath) {
    // The stub runs this handler on the system thread, so the delegate can be built, used and
    // destroyed here without changing threads.
    com_tamb_Doc_DocDelegate delegate(pFilePath, nullptr);
    return delegate.canOpenFile();
}

char* tambDocIconSizes(const char* pFilePath) {
    com_tamb_Doc_DocDelegate delegate(pFilePath, nullptr);
    return strdup(delegate.iconSizes().c_str());
}

std::string tambDocIcon(const char* pFilePath, const char* pIconSize) {
    float width = 0, height = 0;
    // The blanks in the pattern match any amount of white space, also none, so "64,64" and " 64 ,
    // 64 " both yield two values. "64x64" stops after the first number and raises.
    if (sscanf(pIconSize, " %f , %f ", &width, &height) != 2) {
        XJExceptionRaise("icon size not in correct format");
        return "";
    }
    com_tamb_Doc_DocDelegate delegate(pFilePath, nullptr);
    return delegate.getIcon(width, height);
}

// ---- The stubs ----

#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }
#define OPTIONAL_TEXT(name) \
    { name, XJParamType::kCString, true, 0, "", nullptr }

const XJParam kPathParams[] = {TEXT("pFilePath")};
const XJParam kMenuParams[] = {TEXT("pFilePath"), OPTIONAL_TEXT("pPopoverRect")};
const XJParam kIconParams[] = {TEXT("pFilePath"), TEXT("pIconSize")};

const XJHandlerDecl kPreview = {kPathParams, 1, XJResultType::kCString, nullptr};
const XJHandlerDecl kMenu = {kMenuParams, 2, XJResultType::kCString, nullptr};
const XJHandlerDecl kCanOpen = {kPathParams, 1, XJResultType::kBool, nullptr};
const XJHandlerDecl kIconSizes = {kPathParams, 1, XJResultType::kCString, nullptr};
// The result type is none because PNG data contains zero bytes, at which a C string would end;
// do_handler__tambDocIcon stores the bytes with their length instead.
const XJHandlerDecl kIcon = {kIconParams, 2, XJResultType::kNone, nullptr};

XJ_STUB_BODY(tambDocShowPreview, kPreview, 1, text, tambDocShowPreview(args[0].text))
XJ_STUB_BODY(tambDocShowOpenInMenu, kMenu, 2, text,
             tambDocShowOpenInMenu(args[0].text, args[1].text))
XJ_STUB_BODY(tambDocShowOptionsMenu, kMenu, 2, text,
             tambDocShowOptionsMenu(args[0].text, args[1].text))
XJ_STUB_BODY(tambDocCanOpen, kCanOpen, 1, boolean, tambDocCanOpen(args[0].text))
XJ_STUB_BODY(tambDocIconSizes, kIconSizes, 1, text, tambDocIconSizes(args[0].text))

// A binary result: the PNG bytes stored once the handler has not failed.
void do_handler__tambDocIcon(XJStubCall* call) {
    XJArg args[3];
    if (!XJStubBegin(*call, kIcon, args)) return;
    std::string png = tambDocIcon(args[0].text, args[1].text);
    XJStubEnd(*call, kIcon, args, nullptr);
    if (!call->ok) return;
    QVExternalChars chars = {png.data(), static_cast<uint32_t>(png.size())};
    if (s_interface->variable_store(call->result, kQVExternalTypeNativeChars, &chars) !=
        kQVExternalOk)
        call->ok = false;
}

#define STUB(NAME, SYSTEM_THREAD)                                                    \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, SYSTEM_THREAD);   \
    }
// The commands wait on the engine thread; the functions run wholly on the system thread.
STUB(tambDocShowPreview, false)
STUB(tambDocShowOpenInMenu, false)
STUB(tambDocShowOptionsMenu, false)
STUB(tambDocCanOpen, true)
STUB(tambDocIconSizes, true)
STUB(tambDocIcon, true)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerCommand, "tambDocShowPreview", handler__tambDocShowPreview},
    {kQVExternalHandlerCommand, "tambDocShowOpenInMenu", handler__tambDocShowOpenInMenu},
    {kQVExternalHandlerCommand, "tambDocShowOptionsMenu", handler__tambDocShowOptionsMenu},
    {kQVExternalHandlerFunction, "tambDocCanOpen", handler__tambDocCanOpen},
    {kQVExternalHandlerFunction, "tambDocIconSizes", handler__tambDocIconSizes},
    {kQVExternalHandlerFunction, "tambDocIcon", handler__tambDocIcon},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambDocStartup(void) {
    return true;
}

void tambDocShutdown(void) {}

XJ_DEFINE_EXTERNAL(tambDoc, kQVExternalHandlers)
