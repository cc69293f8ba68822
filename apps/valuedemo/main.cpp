// Starts the foundation, makes and compares a few values and prints what it did.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/foundation.h"

namespace {

// Without memory for these few values the demo has nothing to show.
void Require(bool made) {
    if (made) return;
    std::fputs("out of memory\n", stderr);
    std::exit(1);
}

// Goes through the description one UTF-16 unit at a time, so each unit gives one native character
// and one without a native form is replaced. The description is this function's own copy and is
// released before returning.
std::string Describe(QVValueRef value) {
    QVStringRef description;
    if (!QVValueCopyDescription(value, description)) return "<no description>";
    std::string text;
    for (uint32_t i = 0; i < QVStringGetLength(description); ++i) {
        char native = QVNativeCharFromUnicodeLossy(QVStringGetCharAtIndex(description, i));
        text.push_back(native);
    }
    QVValueRelease(description);
    return text;
}

}  // namespace

int main() {
    if (!QVInitialize()) {
        std::fputs("the foundation did not start\n", stderr);
        return -1;
    }
    std::printf("foundation started\n");

    QVNumberRef one, one_real;
    // The same number as an integer and as a real, to show how equality and hashing treat the two
    // types.
    Require(QVNumberCreateWithInteger(1, one));
    Require(QVNumberCreateWithReal(1.0, one_real));
    std::printf("%s equals %s: %s (hashes %u and %u)\n", Describe(one).c_str(),
                Describe(one_real).c_str(), QVValueIsEqualTo(one, one_real) ? "yes" : "no",
                QVValueHash(one), QVValueHash(one_real));

    QVStringRef a, b;
    // Byte E9 is the letter of unit 00E9 in Latin-1 and Windows-1252, so under such a native
    // encoding both strings hold the same text in different storage.
    Require(QVStringCreateWithCString("caf\xE9", a));
    const char16_t units[] = {u'c', u'a', u'f', 0x00E9};
    Require(QVStringCreateUnicodeWithChars(units, 4, b));
    std::printf("native %s and UTF-16 %s are %s, hashes %u and %u\n", Describe(a).c_str(),
                Describe(b).c_str(), QVValueIsEqualTo(a, b) ? "equal" : "different", QVValueHash(a),
                QVValueHash(b));

    QVValueRef unique_a, unique_b;
    // Comparing the two results as pointers shows whether equal strings were given one record.
    Require(QVValueInter(a, unique_a));
    Require(QVValueInter(b, unique_b));
    std::printf("interned, they share one record: %s\n", unique_a == unique_b ? "yes" : "no");

    // The first four bytes encode U+1F600, which takes the two units D83D DE00. C0 AF is an
    // overlong form, which UTF-8 forbids. The size leaves out the terminating zero.
    const char utf8[] = "\xF0\x9F\x98\x80 \xC0\xAF";
    char16_t decoded[8];
    size_t count = QVUTF8ToUTF16Units(utf8, sizeof utf8 - 1, decoded, 8);
    std::printf("UTF-8 F0 9F 98 80 20 C0 AF decodes to %zu units:", count);
    for (size_t i = 0; i < count; ++i)
        std::printf(" %04X", unsigned(decoded[i]));
    std::printf("\n");

    std::printf("true is %s, null is %s\n", Describe(kQVTrue).c_str(), Describe(kQVNull).c_str());

    // The interned references are released as well as the originals, and all of them before the
    // foundation stops.
    for (QVValueRef value :
         {QVValueRef(one), QVValueRef(one_real), QVValueRef(a), QVValueRef(b), unique_a, unique_b})
        QVValueRelease(value);
    QVFinalize();
    std::printf("foundation stopped\n");
    return 0;
}
