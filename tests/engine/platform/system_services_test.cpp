// The services that lean on the system's own configuration and tables: name servers, code-page
// conversion, aliases, media control and the installed scripting languages.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "engine/platform/script_environment.h"
#include "engine/platform/system.h"
#include "foundation/auto_ref.h"
#include "system_fixture.h"

namespace {

using SystemServicesTest = SystemTest;

// The set drops order and repeats, and empty lines are skipped, so "b\na\n\nb\n" gives {a, b}.
// Comparisons made through it can't notice a line listed twice.
std::set<std::string> Lines(const std::string& text) {
    std::set<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty()) lines.insert(line);
    return lines;
}

TEST_F(SystemServicesTest, NameServersAreTheResolversOwn) {
#ifdef _WIN32
    // Z: is where Wine maps the host's root by default, so a Windows build run there reads the
    // same file as the host. If the file can't be opened, the loop below never runs and the
    // expected set stays empty.
    std::ifstream configuration("Z:\\etc\\resolv.conf");
#else
    std::ifstream configuration("/etc/resolv.conf");
#endif
    std::set<std::string> expected;
    for (std::string line; std::getline(configuration, line);) {
        std::istringstream words(line);
        std::string word, address;
        // Both words must be there: a bare "nameserver" is passed over, as are "search" and
        // "options" lines. Anything after the address is ignored.
        if (words >> word >> address && word == "nameserver") expected.insert(address);
    }
    QVAutoStringRef list;
    ASSERT_TRUE(QVSystemGetDNSServers(list.Out()));
    EXPECT_EQ(Lines(Utf8Of(list)), expected);
}

TEST_F(SystemServicesTest, CodePage1024IsMacRoman) {
    // python3: bytes(range(0x80, 0x100)).decode("mac_roman")
    static const char16_t kMacRoman[128] = {
        0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4,
        0x00E3, 0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF,
        0x00F1, 0x00F3, 0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020,
        0x00B0, 0x00A2, 0x00A3, 0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4,
        0x00A8, 0x2260, 0x00C6, 0x00D8, 0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202,
        0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA, 0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1,
        0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB, 0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3,
        0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D, 0x2018, 0x2019, 0x00F7, 0x25CA,
        0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02, 0x2021, 0x00B7, 0x201A,
        0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE, 0x00CF, 0x00CC,
        0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC, 0x00AF,
        0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};
    char bytes[128];
    for (int i = 0; i < 128; ++i)
        bytes[i] = char(0x80 + i);
    char16_t units[128] = {};
    // Too small a destination reports what it needs.
    uint32_t capacity = 10, written = 0;
    // The destination's size and the written count are in bytes, not characters: 128 characters of
    // two bytes each need 256. The failed call overwrites capacity with that need, which is why it
    // is set again before the real conversion.
    EXPECT_FALSE(gQVSystem->ConvertToUnicode(1024, bytes, 128, units, capacity, written));
    EXPECT_EQ(capacity, 256u);
    capacity = sizeof units;
    ASSERT_TRUE(gQVSystem->ConvertToUnicode(1024, bytes, 128, units, capacity, written));
    EXPECT_EQ(written, 256u);
    for (int i = 0; i < 128; ++i) {
        uint32_t expected = kMacRoman[i];
#ifdef _WIN32
        // The system's table has the ohm sign where python's has the Greek capital omega.
        if (i == 0xBD - 0x80) expected = 0x2126;
#endif
        EXPECT_EQ(uint32_t(units[i]), expected) << "byte " << 0x80 + i;
    }
    // Below 1024 nothing converts.
    ASSERT_TRUE(gQVSystem->ConvertToUnicode(1023, bytes, 128, units, capacity, written));
    // The call still succeeds for such a page, so a caller has to look at the written count and
    // not just at the result.
    EXPECT_EQ(written, 0u);
}

TEST_F(SystemServicesTest, ScriptingLanguages) {
    QVAutoStringRef list;
    ASSERT_TRUE(gQVSystem->GetAlternateLanguages(list.Out()));
    std::set<std::string> languages = Lines(Utf8Of(list));
    QVAutoStringRef unknown(Str("NoSuchScriptingLanguage"));
    // An unknown language is answered with null, so callers must test the pointer before they run
    // anything.
    EXPECT_EQ(QVPlatformCreateScriptEnvironment(unknown), nullptr);
#ifdef _WIN32
    EXPECT_EQ(languages.count("JScript"), 1u) << Utf8Of(list);
    EXPECT_EQ(languages.count("VBScript"), 1u) << Utf8Of(list);
#else
    EXPECT_TRUE(languages.empty());
#endif
}

#ifdef _WIN32
std::string RunText(QVScriptEnvironment* environment, const char* text) {
    QVAutoStringRef script(Str(text)), result;
    environment->Run(script, result.Out());
    return result != nullptr ? Utf8Of(result) : "<none>";
}

// Joins its arguments with "|", so their order shows.
char* Join(const char* const* arguments, uint32_t count, uint32_t index) {
    // The index in front shows which definition was called. Functions are numbered in the order
    // they were defined, so in the test below noArguments answers "0:" and joinAll "1:...".
    std::string joined = std::to_string(index) + ":";
    for (uint32_t i = 0; i < count; ++i)
        joined += (i > 0 ? "|" : "") + std::string(arguments[i]);
    // The answer has to outlive this function, so it is copied from the local string into a block
    // of the engine's allocator, with one byte more for the terminating zero.
    void* block = nullptr;
    if (!QVMemoryAllocate(uint32_t(joined.size() + 1), block)) return nullptr;
    std::memcpy(block, joined.c_str(), joined.size() + 1);
    return static_cast<char*>(block);
}

TEST_F(SystemServicesTest, ScriptEnvironmentsRunTextAndCallBothWays) {
    QVAutoStringRef javascript(Str("javascript")), vbscript(Str("vbscript"));
    QVScriptEnvironment* js = QVPlatformCreateScriptEnvironment(javascript);
    ASSERT_NE(js, nullptr);
    EXPECT_EQ(RunText(js, "result = 1 + 1"), "2");
    ASSERT_TRUE(js->DefineFunction("noArguments", Join));
    ASSERT_TRUE(js->DefineFunction("joinAll", Join));
    EXPECT_EQ(RunText(js, "result = noArguments()"), "0:");
    EXPECT_EQ(RunText(js, "result = joinAll('a')"), "1:a");
    // Arguments of any script type reach the native function as text: the number 2 as "2" and the
    // boolean true as "True", with a capital even from JScript.
    EXPECT_EQ(RunText(js, "result = joinAll('a', 2, true)"), "1:a|2|True");
    // This text only defines a function, so "result" still holds what the run before left there.
    // An environment keeps its variables and functions from one run to the next, and the call to
    // twice below depends on that.
    EXPECT_EQ(RunText(js, "function twice(a, b) { return a + b + a; }"), "1:a|2|True");
    const char* arguments[] = {"x", "y"};
    // The arguments arrive as strings, so + joins them: "x" + "y" + "x" is "xyx". The answer is
    // the caller's to free with QVMemoryDeallocate.
    char* answer = js->CallFunction("twice", arguments, 2);
    ASSERT_NE(answer, nullptr);
    EXPECT_STREQ(answer, "xyx");
    QVMemoryDeallocate(answer);
    // Calling a name the script never defined gives null, and then there is nothing to free.
    EXPECT_EQ(js->CallFunction("undefinedFunction", arguments, 2), nullptr);
    js->Release();
    // A text that never sets "result" gives the empty string.
    QVScriptEnvironment* fresh = QVPlatformCreateScriptEnvironment(javascript);
    // A new environment is needed here, since the old one would still hold the "result" of its
    // earlier runs.
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(RunText(fresh, "var x = 3"), "");
    fresh->Release();
    QVScriptEnvironment* vb = QVPlatformCreateScriptEnvironment(vbscript);
    ASSERT_NE(vb, nullptr);
    EXPECT_EQ(RunText(vb, "result = True"), "True");
    vb->Release();
}

TEST_F(SystemServicesTest, AliasesAndMediaControl) {
    WriteFile(folder_ / "target.txt", "x");
    QVAutoStringRef target(Str((folder_ / "target.txt").string()));
    QVAutoStringRef alias(Str((folder_ / "alias.lnk").string()));
    ASSERT_TRUE(gQVSystem->CreateAlias(target, alias));
    QVAutoStringRef resolved, long_resolved, long_target;
    ASSERT_TRUE(gQVSystem->ResolveAlias(alias, resolved.Out()));
    // Both paths go through LongFilePath before they are compared, because the temporary folder
    // may be spelled with short 8.3 names on one side and long ones on the other.
    ASSERT_TRUE(gQVSystem->LongFilePath(resolved, long_resolved.Out()));
    ASSERT_TRUE(gQVSystem->LongFilePath(target, long_target.Out()));
    EXPECT_EQ(Utf8Of(long_resolved), Utf8Of(long_target));
    QVAutoStringRef missing(Str((folder_ / "missing.lnk").string()));
    // The alias file doesn't exist, so resolving it must fail outright instead of handing back the
    // path it was given.
    EXPECT_FALSE(gQVSystem->ResolveAlias(missing, resolved.Out()));
    auto* services =
        static_cast<QVWindowsSystemServices*>(gQVSystem->QueryService(kQVSystemServiceWindows));
    ASSERT_NE(services, nullptr);
    QVAutoStringRef command(Str("no such media command")), answer;
    bool failed = false;
    // Two outcomes are kept apart: the return value says the command was delivered, while failed
    // says the media system refused it. On a refusal the answer holds a message rather than a
    // result, so it must not be empty.
    ASSERT_TRUE(services->SendMediaControlString(command, answer.Out(), failed));
    EXPECT_TRUE(failed);
    EXPECT_FALSE(Utf8Of(answer).empty());
}
#endif

}  // namespace
