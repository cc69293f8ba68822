/*
 * Opens PDF files through poppler and shows them in a viewer that the simulated user closes.
 * WithFilePath keeps only the path and page count, as the poppler document is freed on return. The
 * viewer retains its document, records what it shows on appearing, and then tells its delegate
 * when it is closed.
 */
#include "externals/sdk/platform/reader.h"

#include <sys/stat.h>

#include <poppler-document.h>
#include <poppler-global.h>
#include <memory>

#include "externals/sdk/platform/simulator.h"

ZPReaderDocument* ZPReaderDocument::WithFilePath(const std::string& path,
                                                 const std::string* password) {
    struct stat info;
    // The limit is inclusive: a file of exactly 64 MiB (67,108,864 bytes) passes. Directories and
    // other non-regular files are turned away before poppler sees them.
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > kMaxBytes) {
        ZPRecord("reader cannot open " + path);
        return nullptr;
    }
    // The library's complaints about damaged files are its own, not the platform log's.
    poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr);
    // The one password is tried in both roles, owner and user; no password is passed as empty
    // text.
    std::string secret = password != nullptr ? *password : "";
    std::unique_ptr<poppler::document> document(
        poppler::document::load_from_file(path, secret, secret));
    // A locked document: the password opened neither as owner nor as user.
    if (document == nullptr || document->is_locked()) {
        ZPRecord("reader cannot open " + path);
        return nullptr;
    }
    auto* opened = new ZPReaderDocument;
    opened->path_ = path;
    opened->pages_ = document->pages();
    return opened;
}

ZPReaderViewController* ZPReaderViewController::Make(ZPReaderDocument* document) {
    auto* viewer = new ZPReaderViewController;
    viewer->document_ = document;
    if (document != nullptr) document->Retain();
    return viewer;
}

ZPReaderViewController::~ZPReaderViewController() {
    if (document_ != nullptr) document_->Release();
}

void ZPReaderViewController::DidAppear() {
    const std::string* title = document_ != nullptr ? document_->Title() : nullptr;
    ZPRecord("reader shows " + (document_ != nullptr ? document_->FilePath() : "") + " pages " +
             std::to_string(document_ != nullptr ? document_->PageCount() : 0) + " title " +
             (title != nullptr ? "\"" + *title + "\"" : "none"));
    ZPSimulator* simulator = ZPSimulator::Current();
    if (simulator == nullptr) return;
    // Both callbacks use `this` later, so the viewer holds itself until one of them releases it,
    // after Close has finished with the delegate.
    Retain();
    simulator->Interact(
        "reader",
        [this](const ZPAnswer&) {
            Close();
            Release();
        },
        [this] {
            Close();
            Release();
        });
}

void ZPReaderViewController::Close() {
    // A viewer that no longer has a parent is not reported. The delegate is read now, so one set
    // after the viewer appeared is still told.
    if (ParentViewController() != nullptr && delegate != nullptr)
        delegate->DismissReaderViewController(*this);
}
