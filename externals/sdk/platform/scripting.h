// STAND-IN(phone-platform): the desktop's bundles, compiled scripts and the events sent to
// them. A script loads from any readable file and records the events it is given; nothing runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "externals/sdk/platform/objects.h"

class ZPURL;

// Paths as the platform's strings edit them: "/" joins, trailing slashes are no component.
ZP_EXPORT std::string ZPPathByAppendingComponent(const std::string& path,
                                                 const std::string& component);
// "/a/b.app" gives "/a", "/b.app" gives "/", "b.app" gives "".
ZP_EXPORT std::string ZPPathByDeletingLastComponent(const std::string& path);
ZP_EXPORT std::string ZPPathLastComponent(const std::string& path);
// A "file://" URL of an absolute path, its bytes other than letters, digits and "/-._~"
// escaped; the path of such a URL, "" for any other.
ZP_EXPORT ZPURL* ZPFileURL(const std::string& path);
ZP_EXPORT std::string ZPFileURLPath(const ZPURL* url);

// An application bundle: NAME.app holding Contents/MacOS/PROGRAM and Contents/Resources.
class ZP_EXPORT ZPBundle {
public:
    // The bundle of the running program: the folder two levels above the program's folder.
    static ZPBundle Main();
    // The bundle of a program at `executable`.
    static ZPBundle OfExecutable(const std::string& executable);
    const std::string& BundlePath() const { return path_; }
    std::string ResourcePath() const { return path_ + "/Contents/Resources"; }

private:
    std::string path_;
};

// Four-character codes, as the events name their classes, ids and keywords.
constexpr uint32_t ZPFourCharCode(const char (&code)[5]) {
    return (static_cast<uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
           (static_cast<uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
           static_cast<uint32_t>(static_cast<unsigned char>(code[3]));
}
constexpr uint32_t kZPDirectObject = ZPFourCharCode("----");
constexpr int16_t kZPAutoGenerateReturnID = -1;
ZP_EXPORT std::string ZPFourCharText(uint32_t code);

// A text, a list of descriptors or an event with its parameters.
class ZP_EXPORT ZPAppleEventDescriptor final : public ZPObject {
public:
    enum class Form : uint8_t { kText, kList, kEvent };
    static ZPAppleEventDescriptor* MakeText(const std::string& utf8);
    static ZPAppleEventDescriptor* MakeList();
    // No target: the event goes to whatever executes it.
    static ZPAppleEventDescriptor* MakeEvent(uint32_t event_class, uint32_t event_id,
                                             int16_t return_id, int32_t transaction_id);
    ZPKind Kind() const override { return ZPKind::kNull; }
    // Texts quoted, lists as their elements joined by spaces, events as
    // "CLASS ID KEYWORD VALUE...".
    std::string Description() const override;
    Form GetForm() const { return form_; }
    // At a position from 1 (0: after the last); the element is retained.
    void InsertAt(ZPAppleEventDescriptor* element, size_t index);
    void SetParam(ZPAppleEventDescriptor* value, uint32_t keyword);
    size_t Count() const { return elements_.size(); }
    int16_t ReturnID() const { return return_id_; }
    int32_t TransactionID() const { return transaction_id_; }

protected:
    ~ZPAppleEventDescriptor() override;

private:
    Form form_ = Form::kText;
    std::string text_;
    uint32_t class_ = 0;
    uint32_t id_ = 0;
    int16_t return_id_ = 0;
    int32_t transaction_id_ = 0;
    std::vector<ZPAppleEventDescriptor*> elements_;
    std::vector<std::pair<uint32_t, ZPAppleEventDescriptor*>> params_;
};

class ZP_EXPORT ZPAppleScript final : public ZPObject {
public:
    // None when the file cannot be read; the error text when asked for.
    static ZPAppleScript* MakeWithContentsOfURL(const ZPURL* url, std::string* r_error);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<AppleScript " + path_ + ">"; }
    // Records "script PATH event DESCRIPTION"; answers an empty list.
    ZPAppleEventDescriptor* ExecuteAppleEvent(ZPAppleEventDescriptor* event, std::string* r_error);

private:
    std::string path_;
};
