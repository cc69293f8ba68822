// tambReader: a PDF file shown full screen in the document viewer; the script waits until the
// user closes it, and the status bar is put back as it was.
#include <cstring>
#include <string>

#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/reader.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_interface.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Only the viewer's delegate; it shows nothing of its own.
class com_tamb_Reader_ReaderController final : public ZPReaderViewControllerDelegate {
public:
    // The controller takes its own reference to the wait, so the wait stays valid for the delegate
    // call however the creator's reference is handled. The destructor gives it back.
    explicit com_tamb_Reader_ReaderController(XJWaitRef wait) : m_wait(wait) {
        (void)XJWaitRetain(m_wait);
    }
    ~com_tamb_Reader_ReaderController() override { (void)XJWaitRelease(m_wait); }
    com_tamb_Reader_ReaderController(const com_tamb_Reader_ReaderController&) = delete;
    com_tamb_Reader_ReaderController& operator=(const com_tamb_Reader_ReaderController&) = delete;

    // These setters keep the pointer and copy nothing, so the strings must outlive run().
    // tambReader keeps them as locals until the controller is deleted.
    void setFilePath(const std::string* path) { filePath = path; }
    void setPassPhrase(const std::string* phrase) { passPhrase = phrase; }
    void setToolbarTitle(const std::string* title) { _toolbarTitle = title; }

    // Runs off the system thread and crosses over to it for each step that touches the document or
    // viewer. The lambdas capture locals by reference, so every crossing has to finish before the
    // next line runs. setFilePath must come first, because the path is dereferenced unchecked.
    void run() {
        ZPReaderDocument* document = nullptr;
        (void)XJRunFunctionOnSystemThread([&] {
            document = ZPReaderDocument::WithFilePath(*filePath, passPhrase);
            if (document != nullptr && _toolbarTitle != nullptr) document->SetTitle(*_toolbarTitle);
        });
        // Not a PDF, or the wrong password: nothing is shown and nothing reported.
        if (document == nullptr) return;
        ZPReaderViewController* viewer = nullptr;
        bool was_hidden = false;
        (void)XJRunFunctionOnSystemThread([&] {
            viewer = ZPReaderViewController::Make(document);
            // Gives up the reference from WithFilePath; nothing below uses the document again.
            document->Release();
            viewer->delegate = this;
            viewer->modal_transition_style = 0;
            viewer->modal_presentation_style = 0;
            // Read before the bar is hidden on the next line; the other way round, the restore
            // would put back "hidden" every time.
            was_hidden = ZPScreen::StatusBarHidden();
            ZPScreen::SetStatusBarHidden(true);
        });
        (void)XJInterfacePresentModalViewController(viewer, true);
        (void)XJWaitRun(m_wait);
        (void)XJInterfaceDismissModalViewController(viewer, true);
        (void)XJRunFunctionOnSystemThread([&] {
            ZPScreen::SetStatusBarHidden(was_hidden);
            // Detached before the release, because the controller is deleted soon after run()
            // returns and the viewer must not keep a pointer to it.
            viewer->delegate = nullptr;
            viewer->Release();
        });
    }

    // Only wakes run(), which then does the dismissal and clean-up itself.
    void DismissReaderViewController(ZPReaderViewController&) override {
        (void)XJWaitBreak(m_wait);
    }

private:
    XJWaitRef m_wait;
    const std::string* passPhrase = nullptr;
    const std::string* filePath = nullptr;
    const std::string* _toolbarTitle = nullptr;
};

void tambReader(const char* pFilePath, const char* pPassword, const char* pTitle) {
    XJWaitRef wait = nullptr;
    if (XJWaitCreate(0, &wait) != kXJErrorNone) {
        XJExceptionRaise("out of memory");
        return;
    }
    std::string path = pFilePath, password = pPassword, title = pTitle;
    com_tamb_Reader_ReaderController* controller = nullptr;
    (void)XJRunFunctionOnSystemThread([&] {
        controller = new com_tamb_Reader_ReaderController(wait);
        controller->setFilePath(&path);
        // An empty password or title is turned into a null pointer: no pass phrase is handed to
        // the document, and its title is left alone.
        controller->setPassPhrase(password.empty() ? nullptr : &password);
        controller->setToolbarTitle(title.empty() ? nullptr : &title);
    });
    controller->run();
    (void)XJRunFunctionOnSystemThread([&] { delete controller; });
    (void)XJWaitRelease(wait);
}

// The order fixes the indexes in the stub: path is args[0], password args[1], title args[2].
const XJParam kReaderParams[] = {{"pFilePath", XJParamType::kCString, false, 0, nullptr, nullptr},
                                 {"pPassword", XJParamType::kCString, true, 0, "", nullptr},
                                 {"pTitle", XJParamType::kCString, true, 0, "", nullptr}};
const XJHandlerDecl kReader = {kReaderParams, 3, XJResultType::kNone, nullptr};

XJ_STUB_COMMAND(tambReader, kReader, 3, tambReader(args[0].text, args[1].text, args[2].text))

// The command waits on the engine thread.
bool handler__tambReader(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    // False keeps the command off the system thread, which must stay free to show the viewer and
    // deliver its close call while run() blocks.
    return XJStubOuter(argv, argc, result, do_handler__tambReader, false);
}

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerCommand, "tambReader", handler__tambReader},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambReaderStartup(void) {
    return true;
}

void tambReaderShutdown(void) {}

XJ_DEFINE_EXTERNAL(tambReader, kQVExternalHandlers)
