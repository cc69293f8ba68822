// STAND-IN(phone-platform): the PDF document viewer package: a document object that opens a
// file with poppler (with a password or none), and a viewer controller shown full screen until
// the simulated user closes it ("answer reader close").
#pragma once

#include <cstdint>
#include <string>

#include "externals/sdk/platform/views.h"

class ZP_EXPORT ZPReaderDocument final : public ZPObject {
public:
    // None when the file is no PDF, or the password (none: no password) does not open it.
    static ZPReaderDocument* WithFilePath(const std::string& path, const std::string* password);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<ReaderDocument>"; }
    const std::string& FilePath() const { return path_; }
    int32_t PageCount() const { return pages_; }
    // The toolbar's title; none until one is given.
    const std::string* Title() const { return has_title_ ? &title_ : nullptr; }
    void SetTitle(const std::string& title) {
        title_ = title;
        has_title_ = true;
    }

    // Larger files are not opened.
    static constexpr uint64_t kMaxBytes = uint64_t(64) << 20;

private:
    std::string path_;
    int32_t pages_ = 0;
    std::string title_;
    bool has_title_ = false;
};

class ZPReaderViewController;

class ZP_EXPORT ZPReaderViewControllerDelegate {
public:
    virtual ~ZPReaderViewControllerDelegate() = default;
    // The user closed the viewer.
    virtual void DismissReaderViewController(ZPReaderViewController& viewer) = 0;
};

class ZP_EXPORT ZPReaderViewController final : public ZPViewController {
public:
    // The document is retained.
    static ZPReaderViewController* Make(ZPReaderDocument* document);
    std::string ClassName() const override { return "ReaderViewController"; }
    ZPReaderDocument* Document() const { return document_; }

    ZPReaderViewControllerDelegate* delegate = nullptr;
    int32_t modal_transition_style = 0;
    int32_t modal_presentation_style = 0;

protected:
    ~ZPReaderViewController() override;
    void DidAppear() override;

private:
    void Close();

    ZPReaderDocument* document_ = nullptr;
};
