// tambPop: a question to the user through an action sheet, the edit menu or an activity sheet,
// the calling script waiting for the answer.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "externals/sdk/platform/images.h"
#include "externals/sdk/platform/sheets.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Raised by all three handlers when the rect can't be read, before any sheet, menu or activity is
// built.
const char kRectError[] = "rect must be 4 numbers as left,top,right,bottom";

// Decides whether a sheet or an activity is anchored to the rect or shown without it. The edit
// menu uses its rect on both kinds of device.
bool IsTablet() {
    return ZPDevice::Idiom() == ZPIdiom::kTablet;
}

// Owns the action sheet and turns its callback into a blocking call: showFromRect puts the sheet
// up and waits, and the dismiss handler stores the answer and breaks the wait.
class com_tamb_Pop_SheetDelegate {
public:
    com_tamb_Pop_SheetDelegate(const std::string& title, const std::string& cancel,
                               const std::string& destructive, const std::string& other, int style,
                               XJWaitRef wait)
        : m_wait(wait) {
        // An empty title or destructive text is passed as null, not as an empty string.
        actionSheet = ZPActionSheet::Make(title.empty() ? nullptr : &title,
                                          destructive.empty() ? nullptr : &destructive);
        actionSheet->SetDismissHandler([this](int index) { didDismissWithButtonIndex(index); });
        if (!other.empty()) {
            // "Red,Green" adds two buttons; since the comma separates them, a label can't contain
            // one.
            for (const std::string& piece : XJSplitText(other, ','))
                actionSheet->AddButton(piece);
            actionSheet->SetStyle(style);
        }
        // Added after the other buttons, and its index is whatever AddButton returns. A tablet
        // gets no such button; a dismissal without a choice is covered there by the negative index
        // in didDismissWithButtonIndex.
        if (!cancel.empty() && !IsTablet())
            actionSheet->SetCancelButtonIndex(actionSheet->AddButton(cancel));
        (void)XJWaitRetain(m_wait);
    }
    ~com_tamb_Pop_SheetDelegate() {
        // The handler captures this, so it is removed before the sheet is released; a sheet kept
        // alive elsewhere could otherwise call into a deleted object.
        actionSheet->SetDismissHandler({});
        actionSheet->Release();
        (void)XJWaitRelease(m_wait);
    }
    // A copy would release the sheet and the wait twice, and the dismiss handler would still point
    // to the first object.
    com_tamb_Pop_SheetDelegate(const com_tamb_Pop_SheetDelegate&) = delete;
    com_tamb_Pop_SheetDelegate& operator=(const com_tamb_Pop_SheetDelegate&) = delete;

    // Called off the block that built the object, since it waits on the calling thread while the
    // system thread only puts the sheet up.
    std::string showFromRect(ZPRect rect) {
        (void)XJRunFunctionOnSystemThread([&] {
            ZPView* view = XJInterfaceMainView();
            if (IsTablet())
                actionSheet->ShowFromRect(rect, view, true);
            else
                actionSheet->ShowInView(view);
        });
        (void)XJWaitRun(m_wait);
        return result;
    }

private:
    void didDismissWithButtonIndex(int index) {
        // A negative index means that no button was chosen. Otherwise the script gets the button's
        // label, not its number. The result is set before the break because showFromRect returns
        // it as soon as the wait ends.
        result = index < 0 ? "Cancel" : actionSheet->ButtonTitle(index);
        (void)XJWaitBreak(m_wait);
    }

    ZPActionSheet* actionSheet = nullptr;
    std::string result;
    XJWaitRef m_wait;
};

// A view of zero size at the main view's origin that carries the menu's actions.
class com_tamb_Pop_MenuDelegate final : public ZPView {
public:
    // Fills the menu controller shared by the whole app with this object's items and watches for
    // the menu to hide. Both hold this, so the destructor takes them back out.
    com_tamb_Pop_MenuDelegate(const std::string& buttons, XJWaitRef wait) : m_wait(wait) {
        (void)XJWaitRetain(m_wait);
        // The parameter hides the member of the same name, hence this-> here and below.
        this->buttons = XJSplitText(buttons, ',');
        std::vector<ZPMenuController::Item> items;
        // At most 15 items are offered: of 17 pieces the last two are dropped. Item and label
        // share the index i, which lets action look up the text.
        for (size_t i = 0; i < this->buttons.size() && i < 15; ++i) {
            // Each item performs the action of its number ("action%li:").
            items.push_back({this->buttons[i], [this, i] { this->action(i); }});
        }
        ZPMenuController::Shared().SetMenuItems(std::move(items));
        ZPMenuController::Shared().AddHideObserver(this, [this] { menuHidden(); });
    }
    std::string ClassName() const override { return "com_tamb_Pop_MenuDelegate"; }

    // Shows the menu, waits until an item is chosen or the menu hides, then takes the view out of
    // its parent again.
    std::string showMenu(ZPRect rect) {
        bool visible = false;
        (void)XJRunFunctionOnSystemThread([&] {
            ZPMenuController& menu = ZPMenuController::Shared();
            if (menu.IsMenuVisible()) XJExceptionRaise("menu is already shown");
            // The rect is read in this view's coordinates; with the view at the main view's origin
            // they match those of the main view.
            menu.SetTargetRect(rect, this);
            menu.SetMenuVisible(true, true);
            // Asks whether the menu really appeared. If it did not, no hide would follow and
            // waiting for one could block for good, so the wait is run only when this is true.
            visible = menu.IsMenuVisible();
        });
        if (visible)
            (void)XJWaitRun(m_wait);
        else
            XJExceptionRaise("menu can't be shown");
        (void)XJRunFunctionOnSystemThread([&] { RemoveFromSuperview(); });
        return result;
    }

protected:
    // Protected because the view is reference counted: it ends through Release, not through
    // delete.
    ~com_tamb_Pop_MenuDelegate() override {
        ZPMenuController::Shared().RemoveHideObserver(this);
        ZPMenuController::Shared().SetMenuItems({});
        (void)XJWaitRelease(m_wait);
    }

private:
    void action(size_t index) {
        result = buttons[index];
        (void)XJWaitBreak(m_wait);
    }
    // Leaves result alone, so the hide that follows a choice can't replace the chosen label.
    void menuHidden() { (void)XJWaitBreak(m_wait); }

    // Already holds the answer for a menu closed without a choice; only action changes it.
    std::string result = "tambPopMenu: cancel";
    std::vector<std::string> buttons;
    XJWaitRef m_wait;
};

// Owns the activity view controller and a reference to the wait. Two callbacks can end the wait:
// the completion handler and, on a tablet, the dismissal of the popover.
class com_tamb_Pop_ActivityController {
public:
    com_tamb_Pop_ActivityController(XJWaitRef wait, std::vector<ZPObject*> items, ZPRect rect)
        : m_wait(wait), popoverRect(rect) {
        (void)XJWaitRetain(m_wait);
        tActivityController = ZPActivityViewController::Make(std::move(items));
        // Only a completed activity with a type gives that type as the answer; an activity broken
        // off, or one without a type, counts as cancelled.
        tActivityController->SetCompletionHandler([this](const std::string* type, bool completed) {
            result = completed && type != nullptr ? *type : "tambPopActivity: cancel";
            (void)XJWaitBreak(m_wait);
        });
    }
    ~com_tamb_Pop_ActivityController() {
        // As the handler captures this, it goes before the controller is released.
        tActivityController->SetCompletionHandler({});
        tActivityController->Release();
        (void)XJWaitRelease(m_wait);
    }
    com_tamb_Pop_ActivityController(const com_tamb_Pop_ActivityController&) = delete;
    com_tamb_Pop_ActivityController& operator=(const com_tamb_Pop_ActivityController&) = delete;

    // Presents the controller over the root view controller on a phone and in a popover at
    // popoverRect on a tablet, and returns once a callback has broken the wait.
    std::string run() {
        bool phone = true;
        (void)XJRunFunctionOnSystemThread([&] { phone = !IsTablet(); });
        if (phone) {
            (void)XJRunFunctionOnSystemThread([&] {
                (void)XJInterfaceMainView();
                ZPWindow::RootViewController()->PresentViewController(tActivityController, true);
            });
            (void)XJWaitRun(m_wait);
            return result;
        }
        // Declared outside the blocks because one creates the popover and a later one, after the
        // wait, closes and releases it.
        ZPPopoverController* popover = nullptr;
        (void)XJRunFunctionOnSystemThread([&] {
            ZPView* view = XJInterfaceMainView();
            popover = ZPPopoverController::Make(tActivityController);
            // A dismissal of the popover has to break the wait as well, or run would go on waiting
            // for an activity that nobody can choose any more.
            popover->SetDidDismiss([this] { popoverControllerDidDismissPopover(); });
            popover->Present(popoverRect, view, true);
        });
        (void)XJWaitRun(m_wait);
        (void)XJRunFunctionOnSystemThread([&] {
            // After a finished activity the popover may still be up and is closed here; after the
            // user's own dismissal it is already gone.
            if (popover->IsPopoverVisible()) popover->Dismiss(true);
            popover->SetDidDismiss({});
            popover->Release();
        });
        return result;
    }

private:
    void popoverControllerDidDismissPopover() {
        result = "tambPopActivity: cancel";
        (void)XJWaitBreak(m_wait);
    }

    XJWaitRef m_wait;
    std::string result;
    ZPActivityViewController* tActivityController = nullptr;
    ZPRect popoverRect;
};

// strdup allocates the copy, so the text outlives the std::string and whoever receives it has to
// free it.
char* Answer(const std::string& text) {
    return strdup(text.c_str());
}

char* tambPopSheet(const char* pTitle, const char* pCancel, const char* pDestructive,
                   const char* pOther, int32_t pStyle, const char* pPopoverRect) {
    XJWaitRef wait = nullptr;
    // Created before anything else; from here on each path has to release this reference. The
    // delegate retains one of its own.
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return Answer("");
    }
    ZPRect rect;
    std::string result;
    // The rect is read on a phone too, where showFromRect doesn't use it, so an unreadable one
    // raises on both kinds of device.
    if (!XJInterfaceRectFromTargetOrString(pPopoverRect, rect)) {
        XJExceptionRaise("%s", kRectError);
    } else {
        com_tamb_Pop_SheetDelegate* delegate = nullptr;
        (void)XJRunFunctionOnSystemThread([&] {
            delegate =
                new com_tamb_Pop_SheetDelegate(pTitle, pCancel, pDestructive, pOther, pStyle, wait);
        });
        // Blocks until the sheet is dismissed, so the delegate is idle when it is deleted on the
        // next line.
        result = delegate->showFromRect(rect);
        delete delegate;
    }
    (void)XJWaitRelease(wait);
    return Answer(result);
}

char* tambPopMenu(const char* pButtons, const char* pRect) {
    XJWaitRef wait = nullptr;
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return Answer("");
    }
    ZPRect rect;
    std::string result;
    if (!XJInterfaceRectFromTargetOrString(pRect, rect)) {
        XJExceptionRaise("%s", kRectError);
    } else {
        com_tamb_Pop_MenuDelegate* delegate = nullptr;
        (void)XJRunFunctionOnSystemThread([&] {
            // With empty pButtons no delegate is made, and the null pointer leads to "could not
            // show menu" below.
            if (*pButtons != '\0') delegate = new com_tamb_Pop_MenuDelegate(pButtons, wait);
        });
        if (delegate == nullptr) {
            XJExceptionRaise("could not show menu");
        } else {
            (void)XJRunFunctionOnSystemThread([&] {
                // The view joins the main view before showMenu, because a menu can only be shown
                // for a view that is part of a window.
                if (ZPView* view = XJInterfaceMainView()) view->AddSubview(delegate);
            });
            result = delegate->showMenu(rect);
            // Gives back the reference from new; the parent's was dropped when showMenu removed
            // the view.
            delegate->Release();
        }
    }
    (void)XJWaitRelease(wait);
    return Answer(result);
}

char* tambPopActivity(const char* pText, const char* pImagePaths, const char* pURLs,
                      const char* pRect) {
    // Tested before the wait exists, so this return has nothing to release.
    if (!ZPDevice::VersionAtLeast("6.0")) {
        XJExceptionRaise("not supported on this platform");
        return Answer("");
    }
    XJWaitRef wait = nullptr;
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return Answer("");
    }
    std::string result;
    ZPRect rect;
    if (!XJInterfaceRectFromTargetOrString(pRect, rect)) {
        XJExceptionRaise("%s", kRectError);
        (void)XJWaitRelease(wait);
        return Answer("");
    }
    // Collects what is to be shared: the text as one item, then an item for each line of
    // pImagePaths and pURLs. The objects are autoreleased, so the vector owns none of them.
    std::vector<ZPObject*> items;
    if (*pText != '\0') items.push_back(ZPString::MakeNative(pText, strlen(pText))->Autorelease());
    // A file that gives no image is skipped without an error: three paths of which one can't be
    // loaded add two items.
    if (*pImagePaths != '\0')
        for (const std::string& path : XJSplitText(pImagePaths, '\n'))
            if (ZPImage* image = ZPImage::MakeWithFile(path)) items.push_back(image->Autorelease());
    // Split at line ends rather than commas, since a comma may be part of a URL.
    if (*pURLs != '\0')
        for (const std::string& text : XJSplitText(pURLs, '\n'))
            if (ZPURL* url = ZPURL::MakeWithString(text)) items.push_back(url->Autorelease());
    // Also reached when paths or URLs were given but none of them produced an object.
    if (items.empty()) {
        XJExceptionRaise("no data for the activity to handle");
    } else {
        com_tamb_Pop_ActivityController* controller = nullptr;
        (void)XJRunFunctionOnSystemThread(
            [&] { controller = new com_tamb_Pop_ActivityController(wait, items, rect); });
        result = controller->run();
        delete controller;
    }
    (void)XJWaitRelease(wait);
    return Answer(result);
}

// ---- The stubs ----

const XJEnumWord kStyleWords[] = {{"default", 0}, {"black opaque", 1}, {"black translucent", 2}};
// The numbers behind the words reach ZPActionSheet::SetStyle unchanged.
const XJEnum kStyles = {kStyleWords, 3};

#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }
// The true marks the parameter as optional, and its default text is not null, so the handlers can
// read the first character without a null test.
#define OPTIONAL_TEXT(name) \
    { name, XJParamType::kCString, true, 0, "", nullptr }

// The order is fixed by the args indexes in the BODY line of tambPopSheet. A left-out pStyle
// becomes 0, "default".
const XJParam kSheetParams[] = {OPTIONAL_TEXT("pTitle"),
                                OPTIONAL_TEXT("pCancel"),
                                OPTIONAL_TEXT("pDestructive"),
                                OPTIONAL_TEXT("pOther"),
                                {"pStyle", XJParamType::kEnum, true, 0, nullptr, &kStyles},
                                OPTIONAL_TEXT("pPopoverRect")};
// pButtons is the only text here that the script must give.
const XJParam kMenuParams[] = {TEXT("pButtons"), OPTIONAL_TEXT("pRect")};
const XJParam kActivityParams[] = {OPTIONAL_TEXT("pText"), OPTIONAL_TEXT("pImagePaths"),
                                   OPTIONAL_TEXT("pURLs"), OPTIONAL_TEXT("pRect")};

// The counts 6, 2 and 4 appear again in the BODY lines, where they set the size of args; both
// places must change together.
const XJHandlerDecl kSheet = {kSheetParams, 6, XJResultType::kCString, nullptr};
const XJHandlerDecl kMenu = {kMenuParams, 2, XJResultType::kCString, nullptr};
const XJHandlerDecl kActivity = {kActivityParams, 4, XJResultType::kCString, nullptr};

// CALL is expanded inside the function, which is why it can use args. When XJStubBegin returns
// false neither the handler nor XJStubEnd runs; otherwise the text from Answer goes to XJStubEnd.
#define BODY(NAME, DECL, COUNT, CALL)                \
    void do_handler__##NAME(XJStubCall* call) {      \
        XJArg args[COUNT + 1];                       \
        if (!XJStubBegin(*call, DECL, args)) return; \
        XJArg value;                                 \
        value.text = CALL;                           \
        XJStubEnd(*call, DECL, args, &value);        \
    }
// They run the engine's loop while they wait, so on the engine thread.
#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, false);           \
    }

// args[4] is pStyle and is read as an integer; the other five are text. Reordering kSheetParams
// without changing these indexes would hand the wrong values over.
BODY(tambPopSheet, kSheet, 6,
     tambPopSheet(args[0].text, args[1].text, args[2].text, args[3].text, args[4].integer,
                  args[5].text))
BODY(tambPopMenu, kMenu, 2, tambPopMenu(args[0].text, args[1].text))
BODY(tambPopActivity, kActivity, 4,
     tambPopActivity(args[0].text, args[1].text, args[2].text, args[3].text))
STUB(tambPopSheet)
STUB(tambPopMenu)
STUB(tambPopActivity)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerFunction, "tambPopSheet", handler__tambPopSheet},
    {kQVExternalHandlerFunction, "tambPopMenu", handler__tambPopMenu},
    {kQVExternalHandlerCommand, "tambPopActivity", handler__tambPopActivity},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambPopStartup(void) {
    // Nothing to prepare: each call makes its own wait and delegate and gives them up before it
    // returns.
    return true;
}

void tambPopShutdown(void) {}

XJ_DEFINE_EXTERNAL(tambPop, kQVExternalHandlers)
