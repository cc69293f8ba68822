// URL encoding, the Latin-1 and Mac Roman byte maps, UTF-16 and character sets by language,
// gzip and Base64 for the script functions.
#include "engine/exec/encodings.h"

#include <iterator>

#include "engine/exec/strings.h"
#include "engine/platform/system.h"
#include "engine/script/exec_context.h"
#include "foundation/auto_ref.h"
#include "foundation/convert.h"
#include "foundation/string_convert.h"

namespace {

// Passes ok through unchanged and records the error status when it is false, so a caller can
// return the result of a whole chain of calls in one expression. Success leaves the status as it
// was; nothing is cleared here.
bool Succeeded(QVExecContext& context, bool ok) {
    if (!ok) context.SetStatus(kQVExecStatusError);
    return ok;
}

// Translates data byte by byte into a new buffer, so the source is untouched and the result has
// the same length. The table must hold 256 entries, because each source byte is used as an index
// without a check. With the ISO to Mac table, the bytes 65, 128 become 65, 240.
bool MapBytes(QVExecContext& context, QVDataRef data, const uint8_t* table, QVDataRef& r_data) {
    uint32_t count = QVDataGetLength(data);
    void* block;
    if (!QVMemoryAllocate(count, block)) return Succeeded(context, false);
    uint8_t* bytes = static_cast<uint8_t*>(block);
    const uint8_t* source = QVDataGetBytePtr(data);
    for (uint32_t i = 0; i < count; ++i)
        bytes[i] = table[source[i]];
    // On success the new data value takes over the buffer, so it must not be freed here. On
    // failure it still belongs to this function and is released below, before the error is
    // recorded.
    if (QVDataCreateWithBytesAndRelease(bytes, count, r_data)) return true;
    QVMemoryDeallocate(bytes);
    return Succeeded(context, false);
}

// The map of a table with every byte to itself but the pairs listed.
struct ByteMap {
    uint8_t bytes[256];
    // Runs at compile time for the two constants below. The value-initialised array gives every
    // element a defined value before the loops write to it.
    constexpr ByteMap(const uint8_t (*pairs)[2], int count) : bytes() {
        // The identity map has to come first, since the pairs then overwrite single entries; in
        // the other order they would be lost. For the pair {14, 173}, entry 14 starts as 14 and
        // ends as 173, while 65 is in no pair and stays 65. If a source byte were listed twice,
        // the later pair would win.
        for (int i = 0; i < 256; ++i)
            bytes[i] = uint8_t(i);
        for (int i = 0; i < count; ++i)
            bytes[pairs[i][0]] = pairs[i][1];
    }
};

// Each pair is {ISO byte, Mac byte}. Bytes left out map to themselves, among them 10 and 13, so
// line ends survive. The map is not one to one: 188 goes to 11, and 11, which is unlisted, also
// stays 11.
constexpr uint8_t kIsoToMacPairs[][2] = {
    {14, 173},  {15, 176},  {16, 178},  {17, 179},  {18, 182},  {19, 183},  {20, 184},  {21, 185},
    {22, 186},  {23, 189},  {24, 195},  {25, 197},  {27, 198},  {28, 215},  {29, 218},  {30, 222},
    {31, 223},  {128, 240}, {129, 245}, {130, 226}, {131, 196}, {132, 227}, {133, 201}, {134, 160},
    {135, 224}, {136, 246}, {137, 228}, {138, 1},   {139, 220}, {140, 206}, {141, 249}, {142, 250},
    {143, 251}, {144, 253}, {145, 212}, {146, 213}, {147, 210}, {148, 211}, {149, 165}, {150, 208},
    {151, 209}, {152, 247}, {153, 170}, {154, 2},   {155, 221}, {156, 207}, {157, 254}, {158, 255},
    {159, 217}, {160, 202}, {161, 193}, {164, 219}, {165, 180}, {166, 3},   {167, 164}, {168, 172},
    {170, 187}, {171, 199}, {172, 194}, {173, 4},   {174, 168}, {175, 248}, {176, 161}, {178, 5},
    {179, 6},   {180, 171}, {182, 166}, {183, 225}, {184, 252}, {185, 7},   {186, 188}, {187, 200},
    {188, 11},  {189, 12},  {190, 14},  {191, 192}, {192, 203}, {193, 231}, {194, 229}, {195, 204},
    {196, 128}, {197, 129}, {198, 174}, {199, 130}, {200, 233}, {201, 131}, {202, 230}, {203, 232},
    {204, 237}, {205, 234}, {206, 235}, {207, 236}, {208, 15},  {209, 132}, {210, 241}, {211, 238},
    {212, 239}, {213, 205}, {214, 133}, {215, 16},  {216, 175}, {217, 244}, {218, 242}, {219, 243},
    {220, 134}, {221, 17},  {222, 18},  {223, 167}, {224, 136}, {225, 135}, {226, 137}, {227, 139},
    {228, 138}, {229, 140}, {230, 190}, {231, 141}, {232, 143}, {233, 142}, {234, 144}, {235, 145},
    {236, 147}, {237, 146}, {238, 148}, {239, 149}, {240, 19},  {241, 150}, {242, 152}, {243, 151},
    {244, 153}, {245, 155}, {246, 154}, {247, 214}, {248, 191}, {249, 157}, {250, 156}, {251, 158},
    {252, 159}, {253, 20},  {254, 21},  {255, 216},
};

// Each pair is {Mac byte, ISO byte}, the table above turned round, so a change to one usually
// needs its mirror here. A round trip restores 128 (to 240 and back), but ISO 11 stays 11 on the
// way out and returns as 188.
constexpr uint8_t kMacToIsoPairs[][2] = {
    {1, 138},   {2, 154},   {3, 166},   {4, 173},   {5, 178},   {6, 179},   {7, 185},   {11, 188},
    {12, 189},  {14, 190},  {15, 208},  {16, 215},  {17, 221},  {18, 222},  {19, 240},  {20, 253},
    {21, 254},  {128, 196}, {129, 197}, {130, 199}, {131, 201}, {132, 209}, {133, 214}, {134, 220},
    {135, 225}, {136, 224}, {137, 226}, {138, 228}, {139, 227}, {140, 229}, {141, 231}, {142, 233},
    {143, 232}, {144, 234}, {145, 235}, {146, 237}, {147, 236}, {148, 238}, {149, 239}, {150, 241},
    {151, 243}, {152, 242}, {153, 244}, {154, 246}, {155, 245}, {156, 250}, {157, 249}, {158, 251},
    {159, 252}, {160, 134}, {161, 176}, {164, 167}, {165, 149}, {166, 182}, {167, 223}, {168, 174},
    {170, 153}, {171, 180}, {172, 168}, {173, 14},  {174, 198}, {175, 216}, {176, 15},  {178, 16},
    {179, 17},  {180, 165}, {182, 18},  {183, 19},  {184, 20},  {185, 21},  {186, 22},  {187, 170},
    {188, 186}, {189, 23},  {190, 230}, {191, 248}, {192, 191}, {193, 161}, {194, 172}, {195, 24},
    {196, 131}, {197, 25},  {198, 27},  {199, 171}, {200, 187}, {201, 133}, {202, 160}, {203, 192},
    {204, 195}, {205, 213}, {206, 140}, {207, 156}, {208, 150}, {209, 151}, {210, 147}, {211, 148},
    {212, 145}, {213, 146}, {214, 247}, {215, 28},  {216, 255}, {217, 159}, {218, 29},  {219, 164},
    {220, 139}, {221, 155}, {222, 30},  {223, 31},  {224, 135}, {225, 183}, {226, 130}, {227, 132},
    {228, 137}, {229, 194}, {230, 202}, {231, 193}, {232, 203}, {233, 200}, {234, 205}, {235, 206},
    {236, 207}, {237, 204}, {238, 211}, {239, 212}, {240, 128}, {241, 210}, {242, 218}, {243, 219},
    {244, 217}, {245, 129}, {246, 136}, {247, 152}, {248, 175}, {249, 141}, {250, 142}, {251, 143},
    {252, 184}, {253, 144}, {254, 157}, {255, 158},
};

// The count comes from the array itself, so pairs can be added or removed without touching a
// number.
constexpr ByteMap kIsoToMac(kIsoToMacPairs, int(std::size(kIsoToMacPairs)));
constexpr ByteMap kMacToIso(kMacToIsoPairs, int(std::size(kMacToIsoPairs)));

// The language words and their character-set codes; the first match counts.
const struct {
    // Row order matters for lookup by code, where several words share one: 0 belongs to "ansi",
    // "english" and "*", and 17 to "unicode" and "w". The word that should be reported for a code
    // must stand first.
    const char* word;
    uint8_t code;
} kCharsets[] = {
    {"ansi", 0},    {"arabic", 5},     {"bulgarian", 9}, {"chinese", 3},        {"english", 0},
    {"greek", 12},  {"hebrew", 6},     {"japanese", 2},  {"korean", 4},         {"lithuanian", 16},
    {"polish", 11}, {"roman", 1},      {"russian", 7},   {"simpleChinese", 13}, {"thai", 14},
    {"turkish", 8}, {"ukrainian", 10}, {"unicode", 17},  {"utf8", 18},          {"vietnamese", 15},
    {"w", 17},      {"*", 0},
};

// The codes of the Windows font character sets; the first pair with the number counts.
const struct {
    // Several Windows numbers may share one code, as 178, 179 and 180 all give 5. The code column
    // uses the same numbering as the table of language words, so 134 gives 13, "simpleChinese".
    uint8_t code;
    uint8_t windows;
} kWindowsCharsets[] = {
    {0, 0},   {0, 1},   {2, 128},  {3, 136}, {5, 178},  {5, 179}, {5, 180},
    {6, 177}, {6, 181}, {12, 161}, {4, 129}, {14, 222}, {7, 204}, {13, 134},
};

// The foundation's encoding of a character set; false for those only the system converts.
bool CharsetEncoding(uint8_t charset, QVStringEncoding& r_encoding) {
    // r_encoding is written only in the cases that return true; after false it is still unset and
    // the caller must not read it.
    switch (charset) {
        case kQVCharsetAnsi:
            r_encoding = kQVStringEncodingNative;
            return true;
        case kQVCharsetRoman:
            r_encoding = kQVStringEncodingMacRoman;
            return true;
        case kQVCharsetUnicode:
            r_encoding = kQVStringEncodingUTF16;
            return true;
        case kQVCharsetUtf8:
            r_encoding = kQVStringEncodingUTF8;
            return true;
        default:
            // The code pages of the other languages are the system's.
            return false;
    }
}

// Goes through a string as the common form: decode from one encoding, then encode to the other. A
// failed decode skips the encode, and the temporary string is released on either path. No status
// is set here; that is left to the script-level callers.
bool Recode(QVDataRef data, QVStringEncoding from, QVStringEncoding to, QVDataRef& r_data) {
    QVAutoStringRef text;
    return QVStringsDecodeInEncoding(data, from, text.Out()) &&
           QVStringsEncodeInEncoding(text, to, r_data);
}

}  // namespace

extern "C" {

const uint8_t* const QVIsoToMacTable = kIsoToMac.bytes;
const uint8_t* const QVMacToIsoTable = kMacToIso.bytes;

bool QVStringsEvalUrlEncode(QVExecContext& context, QVStringRef text, QVStringRef& r_text) {
    return Succeeded(context, QVStringUrlEncode(text, false, r_text));
}

bool QVStringsEvalUrlDecode(QVExecContext& context, QVStringRef text, QVStringRef& r_text) {
    return Succeeded(context, QVStringUrlDecode(text, false, r_text));
}

bool QVStringsEvalIsoToMac(QVExecContext& context, QVDataRef data, QVDataRef& r_data) {
    return MapBytes(context, data, QVIsoToMacTable, r_data);
}

bool QVStringsEvalMacToIso(QVExecContext& context, QVDataRef data, QVDataRef& r_data) {
    return MapBytes(context, data, QVMacToIsoTable, r_data);
}

// Compares without regard to case, so "JAPANESE" gives 2. An unknown word gives the ANSI code,
// which the caller cannot tell apart from a real "ansi".
uint8_t QVCharsetFromString(QVStringRef name) {
    for (const auto& row : kCharsets)
        if (QVStringIsEqualToCString(name, row.word, kQVStringCompareCaseless)) return row.code;
    return kQVCharsetAnsi;
}

uint8_t QVCharsetFromName(QVNameRef name) {
    // A null name counts as ANSI and must be caught before its string is fetched.
    if (name == nullptr) return kQVCharsetAnsi;
    return QVCharsetFromString(QVNameGetString(name));
}

// Returns the first word listed for the code, so names do not always survive a round trip:
// "english" becomes 0 and comes back as "ansi". A code in no row, such as 19, gives the empty
// name.
QVNameRef QVCharsetToName(uint8_t charset) {
    for (const auto& row : kCharsets)
        if (row.code == charset) return QVNAME(row.word);
    return kQVEmptyName;
}

// A number that is not listed, including anything above 255, falls back to ANSI.
uint8_t QVCharsetFromWindowsCharset(uint32_t windows_charset) {
    for (const auto& pair : kWindowsCharsets)
        if (pair.windows == windows_charset) return pair.code;
    return kQVCharsetAnsi;
}

// Takes bytes in the given character set and returns UTF-16 bytes. Sets the foundation knows are
// recoded through a string; the rest go to the system, where the true argument selects the
// direction towards Unicode.
bool QVCharsetConvertToUnicode(QVDataRef data, uint8_t charset, QVDataRef& r_data) {
    QVStringEncoding encoding;
    if (!CharsetEncoding(charset, encoding))
        return QVSystemConvertCharset(data, charset, true, r_data);
    return Recode(data, encoding, kQVStringEncodingUTF16, r_data);
}

// The reverse direction: data is UTF-16, and the result is in the given character set. The system
// call is the same but for the false argument.
bool QVCharsetConvertFromUnicode(QVDataRef data, uint8_t charset, QVDataRef& r_data) {
    QVStringEncoding encoding;
    if (!CharsetEncoding(charset, encoding))
        return QVSystemConvertCharset(data, charset, false, r_data);
    return Recode(data, kQVStringEncodingUTF16, encoding, r_data);
}

bool QVStringsEvalUniEncode(QVExecContext& context, QVValueRef value, QVNameRef language,
                            QVDataRef& r_data) {
    // A null language means the value is text, which is simply encoded as UTF-16. This differs
    // from QVCharsetFromName, where null means ANSI, so the test has to be made here.
    if (language == nullptr) {
        QVAutoStringRef text;
        return Succeeded(context, context.ConvertToString(value, text.Out()) &&
                                      QVStringEncode(text, kQVStringEncodingUTF16, false, r_data));
    }
    // With a language, the value is taken as bytes already in that character set, not as text. An
    // unknown language is treated as ANSI rather than refused.
    QVAutoDataRef bytes;
    return Succeeded(context,
                     context.ConvertToData(value, bytes.Out()) &&
                         QVCharsetConvertToUnicode(
                             bytes, QVCharsetFromString(QVNameGetString(language)), r_data));
}

bool QVStringsEvalUniDecode(QVExecContext& context, QVDataRef data, QVNameRef language,
                            QVValueRef& r_value) {
    // The kind of result depends on the language: without one the UTF-16 data becomes a string,
    // with one it becomes data in that character set.
    if (language == nullptr) {
        QVStringRef text;
        if (!QVStringDecode(data, kQVStringEncodingUTF16, false, text))
            return Succeeded(context, false);
        r_value = text;
        return true;
    }
    // A plain reference, not an automatic one, because the new data is handed on through r_value
    // and must outlive this function. r_value is assigned only after the conversion has succeeded.
    QVDataRef bytes;
    if (!QVCharsetConvertFromUnicode(data, QVCharsetFromString(QVNameGetString(language)), bytes))
        return Succeeded(context, false);
    r_value = bytes;
    return true;
}

bool QVStringsEvalCompress(QVExecContext& context, QVDataRef data, QVDataRef& r_data) {
    if (QVFiltersCompressGzip(data, r_data)) return true;
    // Compression failures throw a specific error code instead of just setting the error status as
    // the conversions above do.
    context.Throw(kQVExecErrorCompress);
    return false;
}

bool QVStringsEvalDecompress(QVExecContext& context, QVDataRef data, QVDataRef& r_data) {
    // The format is tested before decompressing so that input which is not gzip at all gets its
    // own error, distinct from gzip data that fails to decompress.
    if (!QVFiltersIsGzipData(data)) {
        context.Throw(kQVExecErrorDecompressNotGzip);
        return false;
    }
    if (QVFiltersDecompressGzip(data, r_data)) return true;
    context.Throw(kQVExecErrorDecompress);
    return false;
}

// Returns the text directly, with null standing for failure; the error status is already set by
// then. The script function below turns that null into false.
QVStringRef QVExecBase64Encode(QVExecContext& context, QVDataRef data) {
    QVStringRef text = nullptr;
    return Succeeded(context, QVFiltersBase64Encode(data, text)) ? text : nullptr;
}

QVDataRef QVExecBase64Decode(QVExecContext& context, QVStringRef text) {
    QVDataRef data = nullptr;
    return Succeeded(context, QVFiltersBase64Decode(text, data)) ? data : nullptr;
}

bool QVStringsEvalBase64Encode(QVExecContext& context, QVDataRef data, QVStringRef& r_text) {
    // The result is stored before it is tested, so r_text is null after a failure and any earlier
    // value in it is overwritten.
    r_text = QVExecBase64Encode(context, data);
    return r_text != nullptr;
}

bool QVStringsEvalBase64Decode(QVExecContext& context, QVStringRef text, QVDataRef& r_data) {
    // As with encoding, r_data is overwritten even on failure, and null is the only sign of it.
    // The status was set by the helper, so nothing more is recorded here.
    r_data = QVExecBase64Decode(context, text);
    return r_data != nullptr;
}

}  // extern "C"
