// Syntax tests over real files: a folder of their own, removed afterwards with the engine's open
// files, the secure mode and the current folder put back.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "engine/exec/files.h"
#include "engine/platform/open_processes.h"
#include "engine/platform/system.h"
#include "engine/script/security.h"
#include "syntax_fixture.h"

struct Case {
    const char* lines;
    const char* outcome;
};

class TempFolderTest : public SyntaxTest {
protected:
    void SetUp() override {
        std::error_code ignored;
        current_ = std::filesystem::current_path(ignored);
        // Test programs run side by side and the sanitizer's allocator hands each the same
        // addresses, so the name is random and a folder that already exists is never reused.
        std::random_device random;
        do {
            folder_ = std::filesystem::temp_directory_path(ignored) /
                      ("zq-test-" + std::to_string(random()) + "-" + std::to_string(random()));
        } while (!std::filesystem::create_directories(folder_, ignored) && !ignored);
        ASSERT_NO_FATAL_FAILURE(SyntaxTest::SetUp());
    }
    // Never throws: the base's tear-down must run, even after a failed set-up.
    void TearDown() override {
        std::error_code ignored;
        if (!current_.empty()) std::filesystem::current_path(current_, ignored);
        QVOpenFilesClose();
        EndProcesses();
        gQVSecureModeMask = 0;
        std::filesystem::remove_all(folder_, ignored);
        SyntaxTest::TearDown();
    }

    static void EndProcesses() {
        if (gQVSystem != nullptr) gQVSystem->KillAll();
        QVOpenProcessesPurgeFinished();
    }
    // The engine path of a file in the folder ("" the folder itself, with a "/").
    std::string Path(const std::string& name) const { return (folder_ / name).generic_string(); }
    // The name is UTF-8.
    void Make(const std::string& name, const std::string& bytes) const {
        std::ofstream(
            folder_ / std::filesystem::path(reinterpret_cast<const char8_t*>(name.c_str())),
            std::ios::binary)
            << bytes;
    }
    std::string Bytes(const std::string& name) const {
        std::ifstream stream(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(stream), {});
    }
    // Whether the script compiles.
    static bool Parses(const std::string& lines) {
        ScriptObject object;
        std::string script = "on test\n" + lines + "\nend test\n";
        return object.Compile(script.c_str());
    }
    // Whether the parse failed with the code among its errors (after the expression parser's).
    bool FailsWith(const std::string& lines, const std::string& code) {
        std::string result = Run(lines);
        return result.rfind("parse:", 0) == 0 &&
               result.find("\n" + code + ",") != std::string::npos;
    }

    std::filesystem::path folder_;
    std::filesystem::path current_;
};
