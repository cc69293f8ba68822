/*
 * Shows a document's preview and menus by asking the simulator, which supplies both the facts
 * about file types and the user's answers. A menu goes from its Present call through ShowMenu,
 * which records it and asks for an answer a turn later, to EndMenu, which tells the delegate. The
 * current menu and a running count of showings are shared by these steps, so a late answer can be
 * matched to the menu it was meant for. Objects waiting for an answer retain themselves, and each
 * path out of the wait must release exactly once.
 */
#include "externals/sdk/platform/documents.h"

#include <cstdlib>
#include <new>

#include "externals/sdk/platform/simulator.h"

namespace {

// Splits on runs of blanks and tabs, so no word is ever empty: " pdf \t txt" gives "pdf" and
// "txt".
std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < text.size()) {
        size_t start = text.find_first_not_of(" \t", at);
        if (start == std::string::npos) break;
        size_t end = text.find_first_of(" \t", start);
        words.push_back(text.substr(start, end - start));
        at = end == std::string::npos ? text.size() : end;
    }
    return words;
}

// Without a current simulator the fact reads as empty, so no type is listed and no icons are made.
std::string Fact(const char* key) {
    ZPSimulator* simulator = ZPSimulator::Current();
    return simulator != nullptr ? simulator->Fact(key) : "";
}

// The preview the platform presents over the controller its delegate names.
class DocumentPreview final : public ZPViewController {
public:
    // The preview keeps its controller alive until its own destructor, since closing still needs
    // the controller's delegate.
    explicit DocumentPreview(ZPDocumentInteractionController& owner) : owner_(owner) {
        owner_.Retain();
    }
    std::string ClassName() const override { return "DocumentPreview"; }

protected:
    ~DocumentPreview() override { owner_.Release(); }
    void DidAppear() override {
        ZPSimulator* simulator = ZPSimulator::Current();
        if (simulator == nullptr) return;
        // This reference keeps the preview alive while the answer is pending; Close gives it back
        // on both of its paths.
        Retain();
        // "preview close" and the time-out both close it.
        simulator->Interact(
            "preview", [this](const ZPAnswer&) { Close(); }, [this] { Close(); });
    }

private:
    void Close() {
        // With no parent there is nothing to dismiss, so the pending reference is dropped and the
        // delegate hears nothing.
        if (ParentViewController() == nullptr) {
            Release();
            return;
        }
        // The delegate is told only once the dismissal completes. Release comes last because it
        // may destroy the preview, and with it the hold on owner_.
        DismissViewController(true, [this] {
            if (owner_.delegate != nullptr) owner_.delegate->DidEndPreview(owner_);
            Release();
        });
    }
    ZPDocumentInteractionController& owner_;
};

}  // namespace

ZPDocumentInteractionController* ZPDocumentInteractionController::Make(const std::string& path) {
    auto* controller = new (std::nothrow) ZPDocumentInteractionController;
    if (controller != nullptr) controller->path_ = path;
    return controller;
}

ZPDocumentInteractionController::~ZPDocumentInteractionController() {
    for (ZPImage* icon : icons_)
        icon->Release();
}

// A dot before the last slash belongs to a folder: "/a.b/file" has no extension, while
// "/a/Report.PDF" gives "pdf". Only ASCII capitals are lowered, so the facts must list extensions
// in lower case to match.
std::string ZPDocumentInteractionController::Extension() const {
    size_t slash = path_.rfind('/');
    size_t dot = path_.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
    std::string extension = path_.substr(dot + 1);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return extension;
}

// A file without an extension is never listed, because Words yields no empty word to match it.
bool ZPDocumentInteractionController::Listed(const char* fact) const {
    for (const std::string& word : Words(Fact(fact)))
        if (word == Extension()) return true;
    return false;
}

// Both the type and the presenter are settled before WillBeginPreview, so a false answer means the
// delegate was not told of a beginning.
bool ZPDocumentInteractionController::PresentPreview(bool animated) {
    if (!Listed("doc.previewable") || delegate == nullptr) return false;
    ZPViewController* presenter = delegate->ViewControllerForPreview(*this);
    if (presenter == nullptr) return false;
    delegate->WillBeginPreview(*this);
    auto* preview = new DocumentPreview(*this);
    presenter->PresentViewController(preview, animated);
    // Drops the reference that came with new; from here the preview lives by the references others
    // hold.
    preview->Release();
    return true;
}

// The type is checked before the delegate is told, so a refused menu causes no callbacks. A
// delegate is optional here, unlike for the preview.
bool ZPDocumentInteractionController::PresentOpenInMenu(ZPRect rect, ZPView*, bool) {
    if (!Listed("doc.openers")) return false;
    if (delegate != nullptr) delegate->WillPresentOpenInMenu(*this);
    ShowMenu(Menu::kOpenIn, rect);
    return true;
}

bool ZPDocumentInteractionController::PresentOptionsMenu(ZPRect rect, ZPView*, bool) {
    if (delegate != nullptr) delegate->WillPresentOptionsMenu(*this);
    ShowMenu(Menu::kOptions, rect);
    return true;
}

void ZPDocumentInteractionController::ShowMenu(Menu menu, ZPRect rect) {
    menu_ = menu;
    menu_rect_ = rect;
    // Numbers this showing. If a menu is shown as 1, dismissed and shown again as 2, the kind
    // matches again but the first one's callback still holds 1 and does nothing except release.
    uint64_t shown = ++shown_;
    ZPRecord(menu == Menu::kOpenIn ? "present OpenInMenu" : "present OptionsMenu");
    // Keeps the controller alive until the wait ends: in the early return below, in the answer or
    // in the time-out.
    Retain();
    // The user answers a menu still shown at the next turn: one taken away at once (to learn
    // whether it could show) asks nothing.
    ZPAfter(0, [this, menu, shown] {
        ZPSimulator* simulator = ZPSimulator::Current();
        if (simulator == nullptr || menu_ != menu || shown_ != shown) {
            Release();
            return;
        }
        const char* kind = menu == Menu::kOpenIn ? "openin" : "options";
        simulator->Interact(
            kind,
            [this, menu, shown](const ZPAnswer& answer) {
                if (menu_ == menu && shown_ == shown) {
                    const std::string& choice = answer.steps[0].text;
                    // Going on to the preview: it begins before the menu has gone.
                    if (choice == "options" || choice == "preview") (void)PresentPreview(true);
                    EndMenu(menu);
                }
                Release();
            },
            [this, menu, shown] {
                if (menu_ == menu && shown_ == shown) EndMenu(menu);
                Release();
            });
    });
}

// The check makes a second ending harmless, as when a delegate dismisses the menu while the
// preview chosen from it is beginning. menu_ is cleared before the delegate is called, so a
// DismissMenu from inside the callback finds nothing to end.
void ZPDocumentInteractionController::EndMenu(Menu menu) {
    if (menu_ != menu) return;
    menu_ = Menu::kNone;
    ZPRecord(menu == Menu::kOpenIn ? "dismiss OpenInMenu" : "dismiss OptionsMenu");
    if (delegate == nullptr) return;
    if (menu == Menu::kOpenIn)
        delegate->DidDismissOpenInMenu(*this);
    else
        delegate->DidDismissOptionsMenu(*this);
}

// A pending question is not withdrawn; its callback later finds menu_ changed and only releases.
void ZPDocumentInteractionController::DismissMenu(bool) {
    if (menu_ != Menu::kNone) EndMenu(menu_);
}

// Builds the images on first use and keeps them; the caller borrows them, as the destructor
// releases them. An empty result is not remembered, so the fact is read again next time.
std::vector<ZPImage*> ZPDocumentInteractionController::Icons() const {
    if (!icons_.empty()) return icons_;
    std::string lines = Fact("doc.icons");
    size_t start = 0;
    while (start <= lines.size()) {
        size_t end = lines.find('\n', start);
        std::vector<std::string> words =
            Words(lines.substr(start, end == std::string::npos ? std::string::npos : end - start));
        // Each line is an extension followed by sizes: "pdf 29,29 57,57" gives a pdf file two
        // icons, 29 and 57 points of pixels wide.
        if (!words.empty() && words[0] == Extension()) {
            for (size_t i = 1; i < words.size(); ++i) {
                uint32_t width = static_cast<uint32_t>(atof(words[i].c_str()));
                uint32_t height =
                    static_cast<uint32_t>(atof(words[i].c_str() + words[i].find(',') + 1));
                // Skips sizes that are empty or over 1024 a side, which bounds one image's buffer
                // at 4 MiB.
                if (width == 0 || height == 0 || width > 1024 || height > 1024) continue;
                std::vector<uint8_t> pixels(size_t(width) * height * 4, 0x80);
                if (ZPImage* icon = ZPImage::MakeRgba(width, height, std::move(pixels)))
                    icons_.push_back(icon);
            }
        }
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return icons_;
}
