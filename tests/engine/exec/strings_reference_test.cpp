// The text functions against the tables scripts/gen_text_reference.py writes: regular
// expressions from Python's re and Perl, format's numeric directives from Python's % operator
// and printf(1), encodings from Python's codecs and normalisation from unicodedata.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/exec/regex.h"
#include "engine/exec/strings.h"
#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

// Splits on white space, so a column can never be empty, which is why the tables need a mark such
// as "-" for empty text. Blank lines and lines starting with "#" give no row. A file that can't be
// opened fails the test here, yet the result is then an empty table and the caller's loop runs
// zero times.
std::vector<std::vector<std::string>> ReadTable(const char* name) {
    std::ifstream file(std::string(ZQ_TEST_DATA_DIR) + "/text/" + name);
    EXPECT_TRUE(file.good()) << name;
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<std::string> row;
        for (std::string field; fields >> field;)
            row.push_back(field);
        rows.push_back(row);
    }
    return rows;
}

// Takes two hex digits per byte, so "4142" gives "AB", and "-" stands for no bytes. A lone last
// digit is ignored because the loop needs a full pair.
std::string Bytes(const std::string& hex) {
    std::string bytes;
    if (hex == "-") return bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

// The bytes in the table must be valid UTF-8. If the string can't be made, the test is marked as
// failed but goes on with whatever the reference holds.
QVAutoStringRef Utf8(const std::string& hex) {
    std::string bytes = Bytes(hex);
    QVAutoStringRef text;
    EXPECT_TRUE(QVStringCreateWithBytes(bytes.data(), bytes.size(), kQVStringEncodingUTF8, false,
                                        text.Out()));
    return text;
}

// Results are compared as UTF-8 bytes, the form in which the tables hold their expected text.
std::string Utf8Of(QVStringRef text) {
    QVAutoDataRef data;
    EXPECT_TRUE(QVStringEncode(text, kQVStringEncodingUTF8, false, data.Out()));
    return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                       QVDataGetLength(data));
}

class StringsReferenceTest : public ExecTest {};

TEST_F(StringsReferenceTest, RegularExpressionsAsPythonAndPerlMatch) {
    // Columns: a flag, the pattern, the subject, "1" when it should match, then one "start,end"
    // pair for each group.
    for (const auto& row : ReadTable("regex.txt")) {
        QVAutoStringRef pattern = Utf8(row[1]), subject = Utf8(row[2]);
        SCOPED_TRACE(Bytes(row[1]) + " on " + Bytes(row[2]));
        // The second argument is true when the flag column is "0". The unique_ptr frees the
        // compiled pattern at the end of each row, also when an ASSERT leaves the test early.
        std::unique_ptr<QVRegexMatch> match(QVRegexCompile(pattern, row[0] == "0"));
        ASSERT_NE(match, nullptr);
        bool matched = match->Exec(subject, QVRange{0, QVStringGetLength(subject)});
        ASSERT_EQ(matched, row[3] == "1");
        // Group 0 is compared with column 4, group 1 with column 5, and so on, for as many groups
        // as the row lists. Without a match there are no ranges to compare, so the loop does not
        // run.
        for (size_t group = 0; matched && group + 4 < row.size(); ++group) {
            std::string range =
                std::to_string(match->starts[group]) + "," + std::to_string(match->ends[group]);
            EXPECT_EQ(range, row[group + 4]) << "group " << group;
        }
    }
}

TEST_F(StringsReferenceTest, NumericDirectivesAsPrintf) {
    for (const auto& row : ReadTable("format.txt")) {
        QVAutoStringRef format = Utf8(row[0]), argument = Utf8(row[1]);
        SCOPED_TRACE(Bytes(row[0]) + " of " + Bytes(row[1]));
        // The array only borrows the string, which "argument" keeps alive until after the call.
        QVValueRef arguments[] = {argument.Get()};
        QVAutoStringRef result;
        ASSERT_TRUE(QVStringsEvalFormat(*context, format, arguments, 1, result.Out()));
        EXPECT_EQ(Utf8Of(result), Bytes(row[2]));
    }
}

TEST_F(StringsReferenceTest, EncodingsAsPythonsCodecs) {
    for (const auto& row : ReadTable("encodings.txt")) {
        QVAutoStringRef name;
        ASSERT_TRUE(QVStringCreateWithCString(row[1].c_str(), name.Out()));
        SCOPED_TRACE(row[0] + " " + row[1] + " " + row[2]);
        // A "decode" row maps a single byte to text. Any other row maps text to bytes and must
        // also survive the way back.
        if (row[0] == "decode") {
            std::string byte = Bytes(row[2]);
            QVAutoDataRef data;
            // The length is fixed at 1, so only the first byte of the column is decoded.
            ASSERT_TRUE(QVDataCreateWithBytes(byte.data(), 1, data.Out()));
            QVAutoStringRef text;
            ASSERT_TRUE(QVStringsEvalTextDecode(*context, data, name, text.Out()));
            EXPECT_EQ(Utf8Of(text), Bytes(row[3]));
        } else {
            QVAutoStringRef text = Utf8(row[2]);
            QVAutoDataRef data;
            ASSERT_TRUE(QVStringsEvalTextEncode(*context, text, name, data.Out()));
            std::string bytes(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                              QVDataGetLength(data));
            EXPECT_EQ(bytes, Bytes(row[3]));
            // Decoding the bytes just produced must give the row's own text again, so a row of
            // this kind can't hold text that its encoding has to replace.
            QVAutoStringRef back;
            ASSERT_TRUE(QVStringsEvalTextDecode(*context, data, name, back.Out()));
            EXPECT_EQ(Utf8Of(back), Bytes(row[2]));
        }
    }
}

TEST_F(StringsReferenceTest, NormalisationAsUnicodedata) {
    for (const auto& row : ReadTable("normalize.txt")) {
        // Columns: the name of the form, the text, and the text expected after normalising.
        QVAutoStringRef form, text = Utf8(row[1]);
        ASSERT_TRUE(QVStringCreateWithCString(row[0].c_str(), form.Out()));
        QVAutoStringRef result;
        ASSERT_TRUE(QVStringsEvalNormalizeText(*context, text, form, result.Out()));
        EXPECT_EQ(Utf8Of(result), Bytes(row[2])) << row[0] << " " << row[1];
    }
}

TEST_F(StringsReferenceTest, EncodingNamesReduceToTheTable) {
    // Case, "-" and "_" don't matter, and neither does a zero that leads a number: "utf_08" is
    // found as UTF-8. A zero after another digit counts, so "utf80" is not found. The encoding
    // given for a name that isn't found is only a filler and is never compared.
    const struct {
        const char* name;
        bool found;
        QVStringEncoding encoding;
    } cases[] = {
        {"UTF-8", true, kQVStringEncodingUTF8},
        {"utf_8", true, kQVStringEncodingUTF8},
        {"Utf08", true, kQVStringEncodingUTF8},
        {"utf_08", true, kQVStringEncodingUTF8},
        {"ISO-8859-1", true, kQVStringEncodingISO8859_1},
        {"CP-1252", true, kQVStringEncodingNative},
        {"UTF16", true, kQVStringEncodingUTF16},
        {"latin1", false, kQVStringEncodingNative},
        {"utf80", false, kQVStringEncodingNative},
        {"0utf8", true, kQVStringEncodingUTF8},
        {"", false, kQVStringEncodingNative},
    };
    for (const auto& c : cases) {
        QVAutoStringRef name;
        ASSERT_TRUE(QVStringCreateWithCString(c.name, name.Out()));
        bool found;
        QVStringEncoding encoding = QVTextEncodingFromName(name, found);
        EXPECT_EQ(found, c.found) << c.name;
        if (c.found) {
            EXPECT_EQ(encoding, c.encoding) << c.name;
        }
    }
}

}  // namespace
