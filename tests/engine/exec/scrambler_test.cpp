// The stack-password scrambler in both modes, MD2 against RFC 1319 and nettle-hash, the
// password digest and its older forms, and "qvencrypt".
#include "engine/exec/scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "engine/exec/md2.h"
#include "foundation/auto_ref.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

std::string Hex(const uint8_t* bytes, size_t count) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 15];
    }
    return text;
}

std::string Md2(const std::string& input) {
    uint8_t digest[16];
    QVMd2Digest(input.data(), uint32_t(input.size()), digest);
    return Hex(digest, 16);
}

std::vector<uint8_t> RandomBytes(std::mt19937& random, size_t count) {
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes)
        byte = uint8_t(random());
    return bytes;
}

std::string NativeText(QVStringRef string) {
    std::string out;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        out += QVStringGetNativeCharAtIndex(string, i);
    return out;
}

TEST(Md2Test, RfcVectors) {
    struct Case {
        std::string input;
        const char* digest;
    } cases[] = {
        {"", "8350e5a3e24c153df2275c9f80692773"},
        {"a", "32ec01ec4a6dac72c0ab96fb34c0b5d1"},
        {"abc", "da853b0d3f88d99b30283a69e6ded6bb"},
        {"message digest", "ab4f496bfb2a530b219ff33031fe06b0"},
        {"abcdefghijklmnopqrstuvwxyz", "4e8ddff3650292ab5a4108c3aa47940b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "da33def2a42df13975352846c30338cd"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "d5976f79d83d3a0dc9806c3c66f3efd8"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Md2(c.input), c.digest) << '"' << c.input << '"';
}

TEST(Md2Test, PiecesGiveTheWholeDigest) {
    std::mt19937 random(7);
    std::vector<uint8_t> input = RandomBytes(random, 300);
    uint8_t whole[16];
    QVMd2Digest(input.data(), uint32_t(input.size()), whole);
    for (uint32_t piece : {1u, 5u, 15u, 16u, 17u, 64u}) {
        QVMd2Context context;
        QVMd2Init(context);
        for (size_t at = 0; at < input.size(); at += piece)
            QVMd2Update(context, input.data() + at,
                        uint32_t(std::min<size_t>(piece, input.size() - at)));
        uint8_t digest[16];
        QVMd2Final(context, digest);
        EXPECT_EQ(Hex(digest, 16), Hex(whole, 16)) << "pieces of " << piece;
    }
}

#ifndef _WIN32
// Every length around the block size and some longer inputs, against nettle-hash.
TEST(Md2Test, MatchesNettleHash) {
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("zq-md2-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::mt19937 random(29);
    std::vector<std::vector<uint8_t>> inputs;
    for (size_t length = 0; length <= 48; ++length)
        inputs.push_back(RandomBytes(random, length));
    for (size_t length : {255, 256, 1000, 4097})
        inputs.push_back(RandomBytes(random, length));
    std::string command = "nettle-hash -a md2";
    for (size_t i = 0; i < inputs.size(); ++i) {
        fs::path file = folder / std::to_string(i);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(inputs[i].data()),
                   std::streamsize(inputs[i].size()));
        command += " " + file.string();
    }
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[512];
    size_t index = 0;
    while (std::fgets(line, sizeof line, pipe) != nullptr && index < inputs.size()) {
        // "PATH: HEX HEX md2"
        std::string text = line;
        std::string hex;
        for (char c : text.substr(text.find(':') + 1))
            if (std::isxdigit(uint8_t(c))) hex += c;
        hex = hex.substr(0, 32);
        uint8_t digest[16];
        QVMd2Digest(inputs[index].data(), uint32_t(inputs[index].size()), digest);
        EXPECT_EQ(Hex(digest, 16), hex) << "length " << inputs[index].size();
        ++index;
    }
    EXPECT_EQ(::pclose(pipe), 0) << "nettle-hash (Debian's nettle-bin) must be installed";
    EXPECT_EQ(index, inputs.size());
    fs::remove_all(folder);
}
#endif

class ScramblerTest : public ExecTest {};

// Unscrambling gives the input back for every length, the short ones below the largest stride
// included, in both modes; the keyed form depends on the key and on every byte's position.
TEST_F(ScramblerTest, UnscrambleUndoesScramble) {
    std::mt19937 random(4107);
    uint32_t longest = QVScrambleKeyedStrideSum() + 8;
    ASSERT_LE(QVScrambleKeyedStrideSum(), kQVScrambleMaximumStrideSum);
    const uint8_t key_bytes[8] = {'k', 'e', 'y', 1, 2, 3, 0, 200};
    QVAutoDataRef key;
    ASSERT_TRUE(QVDataCreateWithBytes(key_bytes, 8, key.Out()));
    for (uint32_t length = 0; length <= longest; ++length) {
        std::vector<uint8_t> input = RandomBytes(random, length);
        void* copy = nullptr;
        ASSERT_TRUE(QVScrambleBytes(input.data(), length, key, copy));
        auto bytes = static_cast<uint8_t*>(copy);
        if (length >= 16) {
            EXPECT_FALSE(std::equal(input.begin(), input.end(), bytes)) << length;
        }
        QVUnscrambleBytes(bytes, key, length);
        EXPECT_TRUE(std::equal(input.begin(), input.end(), bytes)) << "keyed, length " << length;
        QVMemoryDeallocate(copy);

        // Printable mode keeps printable text printable and gives it back.
        std::vector<uint8_t> text(length);
        for (uint8_t& c : text)
            c = uint8_t(32 + random() % 95);
        ASSERT_TRUE(QVScrambleBytes(text.data(), length, nullptr, copy));
        bytes = static_cast<uint8_t*>(copy);
        for (uint32_t i = 0; i < length; ++i)
            EXPECT_TRUE(bytes[i] >= 32 && bytes[i] <= 126) << length;
        QVUnscrambleBytes(bytes, nullptr, length);
        EXPECT_TRUE(std::equal(text.begin(), text.end(), bytes)) << "printable, length " << length;
        QVMemoryDeallocate(copy);
    }
}

TEST_F(ScramblerTest, KeyedScrambleDependsOnKeyAndPosition) {
    std::string input(64, 'a');
    std::string with_a = input, with_b = input;
    QVScrambleWithKey(with_a.data(), 64, "AAAAAAAA", 8);
    QVScrambleWithKey(with_b.data(), 64, "AAAAAAAB", 8);
    EXPECT_NE(with_a, with_b);
    // A run of one byte does not scramble to a run.
    EXPECT_NE(with_a, std::string(64, with_a[0]));
    // A short key counts as padded with zero bytes.
    std::string short_key = input, padded = input;
    QVScrambleWithKey(short_key.data(), 64, "ab", 2);
    QVScrambleWithKey(padded.data(), 64, "ab\0\0\0\0\0\0", 8);
    EXPECT_EQ(short_key, padded);
}

// The digest is the folded MD2 digest with no zero byte; the forms are letters and digits and
// differ by password and digest text.
TEST_F(ScramblerTest, PasswordDigestAndForms) {
    for (const char* password : {"", "a", "secret", "another secret", "\xff\x01"}) {
        uint8_t md2[16];
        QVMd2Digest(password, uint32_t(std::strlen(password)), md2);
        char digest[9];
        QVPasswordDigest(password, uint32_t(std::strlen(password)), digest);
        EXPECT_EQ(std::strlen(digest), 8u) << password;
        for (uint32_t i = 0; i < 8; ++i) {
            uint8_t folded = uint8_t(md2[2 * i] ^ md2[2 * i + 1]);
            if (folded != 0) {
                EXPECT_EQ(uint8_t(digest[i]), folded) << password << " " << i;
            }
        }
        for (auto derive : {QVPasswordDeriveFormA, QVPasswordDeriveFormB}) {
            char form[9];
            derive(password, uint32_t(std::strlen(password)), QVSTR(kQVScrambleDigestText), form);
            ASSERT_EQ(std::strlen(form), 8u);
            for (uint32_t i = 0; i < 8; ++i)
                EXPECT_TRUE(std::isalnum(uint8_t(form[i]))) << form;
        }
    }
    char a1[9], a2[9], a3[9], b1[9];
    QVPasswordDeriveFormA("one", 3, QVSTR("digest tx"), a1);
    QVPasswordDeriveFormA("two", 3, QVSTR("digest tx"), a2);
    QVPasswordDeriveFormA("one", 3, QVSTR("other tex"), a3);
    QVPasswordDeriveFormB("one", 3, QVSTR("digest tx"), b1);
    EXPECT_STRNE(a1, a2);
    EXPECT_STRNE(a1, a3);
    EXPECT_STRNE(a1, b1);
}

class QvencryptTest : public ExecTest {};

TEST_F(QvencryptTest, ScramblesPrintablyToTheSameLength) {
    struct Case {
        const char* text;
    } cases[] = {{""}, {"a"}, {"hello world"}, {"line\nbreak\ttab"}, {"caf\xe9 \x80\xff"}};
    for (const Case& c : cases) {
        QVAutoStringRef text, result, again;
        ASSERT_TRUE(QVStringCreateWithNativeChars(c.text, std::strlen(c.text), text.Out()));
        ASSERT_TRUE(QVExecScramble(*context, text, result.Out()));
        std::string scrambled = NativeText(result);
        EXPECT_EQ(scrambled.size(), std::strlen(c.text));
        for (char ch : scrambled)
            EXPECT_TRUE(ch >= 32 && ch <= 126) << c.text;
        ASSERT_TRUE(QVScrambleString(text, again.Out()));
        EXPECT_EQ(NativeText(again), scrambled);
        if (std::strlen(c.text) > 4) {
            EXPECT_NE(scrambled, c.text);
        }
    }
}

}  // namespace
