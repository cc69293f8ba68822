// The system layer's tests run between QVInitialize + QVSInitialize and QVSFinalize + QVFinalize,
// and make their files in a scratch folder of their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/system/system.h"
#include "tests/foundation/foundation_fixture.h"

class SystemTest : public FoundationTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(FoundationTest::SetUp());
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVSInitialize());
    }
    void TearDown() override {
        QVErrorReset();
        QVSFinalize();
        FoundationTest::TearDown();
    }
};

// A new empty folder under the system's temporary folder, removed with its contents.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // The path of a name inside the folder, in the layer's "/" form.
    std::string operator/(const std::string& name) const;
    std::string str() const;
    // The folder's entry names, sorted.
    std::string Listing(const std::string& name = "") const;

private:
    std::filesystem::path path_;
};

// UTF-8 text of a string, and a string of UTF-8 text.
std::string Utf8(QVStringRef string);
QVStringRef NewString(const std::string& utf8);
// A "/" form of a filesystem path.
std::string SlashPath(const std::filesystem::path& path);
// Writes bytes to a file outside the layer.
void WriteFile(const std::filesystem::path& path, const std::string& bytes);

// The pending error's type, message and information, without catching it.
QVTypeInfoRef PendingType();
std::string PendingMessage();
QVValueRef PendingInfo(const char* key);
std::string PendingInfoText(const char* key);
