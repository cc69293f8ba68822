/*
 * Implements the helpers the system tests share: a scratch folder, conversions between the layer's
 * strings and UTF-8, and views of the pending error. The error helpers only peek, so a test can
 * ask for type, message and details in turn and must reset the error itself.
 */
#include "tests/foundation/system/system_fixture.h"

#include <fstream>
#include <random>
#include <set>

#include "foundation/native.h"

ScratchFolder::ScratchFolder() {
    std::random_device device;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        path_ = base / ("zq-system-" + std::to_string(device()));
        // create_directory returns false if the folder is already there, and the loop then draws
        // another number, so a folder left by another run is never adopted. Other failures throw
        // and end the loop.
        if (std::filesystem::create_directory(path_)) break;
    }
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // Folders a test made read-only must be writable again to be emptied.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    // A failure to remove goes into ignored and fails no test.
    std::filesystem::remove_all(path_, ignored);
}

namespace {

// Names are UTF-8 here; a plain std::string would be read in the ANSI code page on Windows.
std::filesystem::path Utf8Path(const std::string& name) {
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

}  // namespace

std::string ScratchFolder::operator/(const std::string& name) const {
    return SlashPath(path_ / Utf8Path(name));
}

std::string ScratchFolder::str() const {
    return SlashPath(path_);
}

std::string ScratchFolder::Listing(const std::string& name) const {
    // Directory order is unspecified; the set sorts the names so that a listing can be compared
    // with a fixed string.
    std::set<std::string> names;
    for (auto& entry :
         std::filesystem::directory_iterator(name.empty() ? path_ : path_ / Utf8Path(name))) {
        std::u8string text = entry.path().filename().u8string();
        names.insert(std::string(text.begin(), text.end()));
    }
    std::string listing;
    for (const std::string& entry : names)
        listing += (listing.empty() ? "" : ",") + entry;
    return listing;
}

std::string Utf8(QVStringRef string) {
    std::u16string units(QVStringGetLength(string), u'\0');
    QVStringGetChars(string, {0, uint32_t(units.size())}, units.data());
    // The first call has no buffer and only measures; the second fills a string of exactly that
    // size.
    std::string bytes(QVUTF16UnitsToUTF8(units.data(), units.size(), nullptr, 0), '\0');
    QVUTF16UnitsToUTF8(units.data(), units.size(), bytes.data(), bytes.size());
    return bytes;
}

QVStringRef NewString(const std::string& utf8) {
    QVStringRef string = nullptr;
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failure is recorded and
    // the caller gets whatever string holds, null unless the call set it.
    EXPECT_TRUE(
        QVStringCreateWithBytes(utf8.data(), utf8.size(), kQVStringEncodingUTF8, false, string));
    return string;
}

std::string SlashPath(const std::filesystem::path& path) {
    std::u8string text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    // This leaves only WriteFile: the calling test is marked failed but runs on.
    ASSERT_TRUE(out.good()) << path;
}

QVTypeInfoRef PendingType() {
    QVErrorRef error = QVErrorPeek();
    return error != nullptr ? QVValueGetTypeInfo(error) : nullptr;
}

std::string PendingMessage() {
    QVErrorRef error = QVErrorPeek();
    return error != nullptr ? Utf8(QVErrorGetMessage(error)) : "(no error pending)";
}

// No pending error, an error without information and an unknown key all give null.
QVValueRef PendingInfo(const char* key) {
    QVErrorRef error = QVErrorPeek();
    if (error == nullptr || QVErrorGetInfo(error) == nullptr) return nullptr;
    QVValueRef value = nullptr;
    if (!QVArrayFetchValue(QVErrorGetInfo(error), true, QVNAME(key), value)) return nullptr;
    return value;
}

std::string PendingInfoText(const char* key) {
    QVValueRef value = PendingInfo(key);
    // The cast below is unchecked, so the type code has to be tested first; a number such as
    // "error_code" gives "(none)".
    if (value == nullptr || QVValueGetTypeCode(value) != kQVValueTypeCodeString) return "(none)";
    return Utf8(static_cast<QVStringRef>(value));
}
