/*
 * Edits slash-separated paths as plain strings, converts absolute paths to percent-escaped file
 * URLs and back, and models scripts that log the events sent to them. A script is loaded through
 * such a URL: it is decoded to a path again and the file is probed by reading one byte. Events are
 * trees of reference-counted descriptors, where a list or event retains what is put into it and
 * releases it when destroyed. Executing an event flattens that tree into text and hands it to the
 * simulator's record.
 */
#include "externals/sdk/platform/scripting.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "externals/sdk/platform/sheets.h"
#include "externals/sdk/platform/simulator.h"

namespace {

// The size test leaves at least one character, so "/a//" becomes "/a" while "/" and "///" both end
// as "/". An empty path stays empty.
std::string WithoutTrailingSlashes(const std::string& path) {
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/')
        trimmed.pop_back();
    return trimmed;
}

// The -1 for any other character lets ZPFileURLPath tell an escape from a stray percent sign.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string ZPPathByAppendingComponent(const std::string& path, const std::string& component) {
    std::string base = WithoutTrailingSlashes(path);
    // With nothing to append to, the component stands alone, so the result does not turn into an
    // absolute path.
    if (base.empty()) return component;
    // The root already ends in its slash: "/" and "a" give "/a", not "//a".
    return base == "/" ? "/" + component : base + "/" + component;
}

std::string ZPPathByDeletingLastComponent(const std::string& path) {
    std::string trimmed = WithoutTrailingSlashes(path);
    size_t slash = trimmed.rfind('/');
    if (slash == std::string::npos) return "";
    // The root is its own parent, so repeated deletions on an absolute path settle at "/".
    if (slash == 0) return "/";
    return trimmed.substr(0, slash);
}

std::string ZPPathLastComponent(const std::string& path) {
    std::string trimmed = WithoutTrailingSlashes(path);
    // Taking the text after the slash would give an empty name for the root.
    if (trimmed == "/") return trimmed;
    size_t slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

ZPURL* ZPFileURL(const std::string& path) {
    if (path.empty() || path[0] != '/') return nullptr;
    static const char kHex[] = "0123456789ABCDEF";
    std::string text = "file://";
    // Unsigned, because isalnum is undefined for negative values and the shift below must give an
    // index from 0 to 15.
    for (unsigned char c : path) {
        if (isalnum(c) != 0 || strchr("/-._~", c) != nullptr) {
            text += static_cast<char>(c);
        } else {
            // One escape for each byte, not for each character: a space (0x20) becomes "%20" and a
            // two-byte UTF-8 letter becomes two escapes.
            text += '%';
            text += kHex[c >> 4];
            text += kHex[c & 15];
        }
    }
    return ZPURL::MakeWithString(text);
}

std::string ZPFileURLPath(const ZPURL* url) {
    // A null URL becomes empty text, which then fails the prefix test like any other scheme.
    std::string text = url != nullptr ? url->Description() : "";
    if (text.compare(0, 7, "file://") != 0) return "";
    std::string path;
    for (size_t i = 7; i < text.size(); ++i) {
        int high = 0, low = 0;
        // Both digits must be present and valid, otherwise the percent sign is copied as it
        // stands, as in a text ending in "%4". For "%2F" the digits are 2 and 15, giving 2 * 16 +
        // 15 = 47, the slash.
        if (text[i] == '%' && i + 2 < text.size() && (high = HexDigit(text[i + 1])) >= 0 &&
            (low = HexDigit(text[i + 2])) >= 0) {
            path += static_cast<char>(high * 16 + low);
            i += 2;
        } else {
            path += text[i];
        }
    }
    return path;
}

ZPBundle ZPBundle::OfExecutable(const std::string& executable) {
    ZPBundle bundle;
    // Three deletions, innermost first: "/x/N.app/Contents/MacOS/p" loses the program, then
    // "MacOS", then "Contents", leaving "/x/N.app".
    bundle.path_ = ZPPathByDeletingLastComponent(
        ZPPathByDeletingLastComponent(ZPPathByDeletingLastComponent(executable)));
    return bundle;
}

ZPBundle ZPBundle::Main() {
    char buffer[4096];
    // readlink writes no terminator, so the string is built from the returned length; a failure
    // gives an empty bundle path.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return OfExecutable(length > 0 ? std::string(buffer, static_cast<size_t>(length)) : "");
}

std::string ZPFourCharText(uint32_t code) {
    std::string text;
    // The highest byte comes first, which makes this the inverse of ZPFourCharCode.
    for (int shift = 24; shift >= 0; shift -= 8)
        text += static_cast<char>((code >> shift) & 0xFF);
    return text;
}

ZPAppleEventDescriptor* ZPAppleEventDescriptor::MakeText(const std::string& utf8) {
    auto* descriptor = new (std::nothrow) ZPAppleEventDescriptor;
    if (descriptor != nullptr) descriptor->text_ = utf8;
    return descriptor;
}

ZPAppleEventDescriptor* ZPAppleEventDescriptor::MakeList() {
    auto* descriptor = new (std::nothrow) ZPAppleEventDescriptor;
    if (descriptor != nullptr) descriptor->form_ = Form::kList;
    return descriptor;
}

ZPAppleEventDescriptor* ZPAppleEventDescriptor::MakeEvent(uint32_t event_class, uint32_t event_id,
                                                          int16_t return_id,
                                                          int32_t transaction_id) {
    auto* descriptor = new (std::nothrow) ZPAppleEventDescriptor;
    if (descriptor == nullptr) return nullptr;
    descriptor->form_ = Form::kEvent;
    descriptor->class_ = event_class;
    descriptor->id_ = event_id;
    descriptor->return_id_ = return_id;
    descriptor->transaction_id_ = transaction_id;
    return descriptor;
}

ZPAppleEventDescriptor::~ZPAppleEventDescriptor() {
    for (ZPAppleEventDescriptor* element : elements_)
        element->Release();
    for (auto& param : params_)
        param.second->Release();
}

std::string ZPAppleEventDescriptor::Description() const {
    switch (form_) {
        case Form::kText:
            return "\"" + text_ + "\"";
        case Form::kList: {
            std::string out;
            // The separator depends on the text so far, so leading elements with empty
            // descriptions, such as empty lists, leave no space behind.
            for (const ZPAppleEventDescriptor* element : elements_)
                out += (out.empty() ? "" : " ") + element->Description();
            return out;
        }
        case Form::kEvent: {
            std::string out = ZPFourCharText(class_) + " " + ZPFourCharText(id_);
            // Parameters appear in the order their keywords were first set, since SetParam
            // replaces a value in place.
            for (const auto& param : params_)
                out += (param.first == kZPDirectObject ? std::string(" direct")
                                                       : " " + ZPFourCharText(param.first)) +
                       " " + param.second->Description();
            return out;
        }
    }
    // The forms all return above; this answers a value outside the enum.
    return "";
}

void ZPAppleEventDescriptor::InsertAt(ZPAppleEventDescriptor* element, size_t index) {
    if (form_ != Form::kList || element == nullptr) return;
    element->Retain();
    // Positions count from 1. In a list of three, index 2 gives offset 1, before the second
    // element, while 0 and 4 both append.
    size_t at = index == 0 || index > elements_.size() ? elements_.size() : index - 1;
    elements_.insert(elements_.begin() + static_cast<std::ptrdiff_t>(at), element);
}

void ZPAppleEventDescriptor::SetParam(ZPAppleEventDescriptor* value, uint32_t keyword) {
    if (form_ != Form::kEvent || value == nullptr) return;
    // Retained before the old value is released, so setting the same object again cannot drop its
    // last reference.
    value->Retain();
    for (auto& param : params_) {
        if (param.first == keyword) {
            param.second->Release();
            param.second = value;
            return;
        }
    }
    params_.emplace_back(keyword, value);
}

ZPAppleScript* ZPAppleScript::MakeWithContentsOfURL(const ZPURL* url, std::string* r_error) {
    std::string path = ZPFileURLPath(url);
    FILE* file = path.empty() ? nullptr : fopen(path.c_str(), "rb");
    // A folder opens but does not read.
    char byte = 0;
    // An empty file yields no byte but sets the end-of-file mark, so it counts as readable; a
    // folder sets the error mark instead.
    bool readable =
        file != nullptr && (fread(&byte, 1, 1, file) == 1 || feof(file) != 0) && ferror(file) == 0;
    if (file != nullptr) fclose(file);
    if (!readable) {
        if (r_error != nullptr) *r_error = "cannot read " + path;
        return nullptr;
    }
    auto* script = new (std::nothrow) ZPAppleScript;
    if (script != nullptr) script->path_ = path;
    return script;
}

ZPAppleEventDescriptor* ZPAppleScript::ExecuteAppleEvent(ZPAppleEventDescriptor* event,
                                                         std::string* r_error) {
    if (event == nullptr || event->GetForm() != ZPAppleEventDescriptor::Form::kEvent) {
        if (r_error != nullptr) *r_error = "not an event";
        return nullptr;
    }
    ZPRecord("script " + path_ + " event " + event->Description());
    return ZPAppleEventDescriptor::MakeList();
}
