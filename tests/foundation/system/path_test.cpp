/*
 * Runs tables of paths through the layer's checks for device names and absolute paths and through
 * its conversions to and from native form. Where systems differ, a row holds an expected value for
 * each and kWindows picks one at run time, so both columns compile everywhere. A null expected
 * path means refusal, which must leave an invalid-path error pending.
 */
#include <string>

#include "foundation/system/system.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

using PathTest = SystemTest;

#if defined(_WIN32)
constexpr bool kWindows = true;
#else
constexpr bool kWindows = false;
#endif

TEST_F(PathTest, ReservedDeviceNames) {
    struct Case {
        const char* path;
        bool reserved;
    };
    // The last component is judged up to its first dot, in either letter case: "lpt9.tar.gz"
    // counts as "lpt9" and is reserved, while "a/b/nul/c" counts as "c" and is not. Only the
    // digits 1 to 9 make a port name, so "COM0" and "com10" are ordinary. The rows hold on every
    // system, hence one column.
    const Case cases[] = {
        {"c:/x/nul.txt", true},
        {"Com3", true},
        {"aux", true},
        {"d:/Lpt1.log", true},
        {"x\\PRN", true},
        {"lpt9.tar.gz", true},
        {"CON.", true},
        {"com10", false},
        {"con ", false},
        {"//server/con", false},
        {"\\/server/con", false},
        {"x/.con", false},
        {"", false},
        {"x/", false},
        {"COM0", false},
        {"LPT", false},
        {"console", false},
        {"a/b/nul/c", false},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> path(NewString(c.path));
        EXPECT_EQ(QVSFilePathIsReservedDeviceName(path), c.reserved) << c.path;
    }
}

TEST_F(PathTest, ConversionToNative) {
    struct Case {
        const char* path;
        const char* native;  // null: refused
        const char* windows_native;
    };
    const Case cases[] = {
        {"C:/Temp/a.txt", "C:/Temp/a.txt", "C:\\Temp\\a.txt"},
        {"/usr/lib", "/usr/lib", "\\usr\\lib"},
        {"relative", "relative", "relative"},
        {"caf\xC3\xA9/\xE2\x82\xAC", "caf\xC3\xA9/\xE2\x82\xAC", "caf\xC3\xA9\\\xE2\x82\xAC"},
        {"", nullptr, nullptr},
        {"C:\\Temp", nullptr, nullptr},
        {"a\tb", nullptr, nullptr},
        {"a\x1F", nullptr, nullptr},
        // Device names are refused only where the system reserves them.
        {"aux", "aux", nullptr},
        {"d:/Lpt1.log", "d:/Lpt1.log", nullptr},
    };
    for (const Case& c : cases) {
        const char* expected = kWindows ? c.windows_native : c.native;
        Owned<QVStringRef> path(NewString(c.path));
        Owned<QVStringRef> native;
        bool converted = QVSFilePathToNative(path, native.out());
        EXPECT_EQ(converted, expected != nullptr) << c.path;
        // Both conditions matter: if a path converts that should have been refused, expected is
        // null, and comparing a std::string with a null pointer is undefined.
        if (converted && expected != nullptr) {
            EXPECT_EQ(Utf8(native), expected);
            EXPECT_FALSE(QVErrorIsPending());
        } else if (!converted) {
            EXPECT_EQ(PendingType(), kQVSFileInvalidPathErrorTypeInfo) << c.path;
            EXPECT_EQ(PendingMessage(),
                      std::string("No valid native path representation for path '") + c.path + "'");
            EXPECT_EQ(PendingInfoText("path"), c.path);
        }
        // The error would otherwise outlive its row: off Windows "a\x1F" is refused and the next
        // row, "aux", must convert with nothing pending.
        QVErrorReset();
    }
}

TEST_F(PathTest, ConversionFromNative) {
    struct Case {
        std::u16string native;
        const char* path;  // null: refused
        const char* windows_path;
    };
    // This is not the exact inverse of ConversionToNative: an empty path passes here but is
    // refused there. The third row gives its length, 7 units, to carry an embedded null, and the
    // result stops before it at "a/b".
    const Case cases[] = {
        {u"", "", ""},
        {u"a/b", "a/b", "a/b"},
        {std::u16string(u"a/b\0c/d", 7), "a/b", "a/b"},
        {u"C:\\Temp\\a.txt", "C:\\Temp\\a.txt", "C:/Temp/a.txt"},
        {u"x/aux", "x/aux", nullptr},
    };
    for (const Case& c : cases) {
        const char* expected = kWindows ? c.windows_path : c.path;
        Owned<QVStringRef> native;
        ASSERT_TRUE(QVStringCreateWithChars(c.native.data(), c.native.size(), native.out()));
        Owned<QVStringRef> path;
        bool converted = QVSFilePathFromNative(native, path.out());
        EXPECT_EQ(converted, expected != nullptr) << Utf8(native);
        if (converted && expected != nullptr) {
            EXPECT_EQ(Utf8(path), expected);
        } else if (!converted) {
            EXPECT_EQ(PendingType(), kQVSFileInvalidPathErrorTypeInfo);
        }
        QVErrorReset();
    }
}

TEST_F(PathTest, LoneSurrogateHasNoSystemForm) {
    if (kWindows) GTEST_SKIP() << "UTF-16 paths take lone surrogates";
    // 0xD800 opens a surrogate pair that 'b' does not complete, so the text has no UTF-8 form and
    // NewString could not make it.
    const char16_t units[] = {u'a', 0xD800, u'b'};
    Owned<QVStringRef> path;
    ASSERT_TRUE(QVStringCreateWithChars(units, 3, path.out()));
    Owned<QVDataRef> data;
    EXPECT_FALSE(QVSFileGetContents(path, data.out()));
    EXPECT_EQ(PendingType(), kQVSFileInvalidPathErrorTypeInfo);
}

TEST_F(PathTest, AbsolutePaths) {
    struct Case {
        const char* path;
        bool absolute;
        bool windows_absolute;
    };
    // A drive counts as absolute only with a letter and a slash after the colon; "C:" and "C:x"
    // depend on that drive's current folder.
    const Case cases[] = {
        {"/", true, true},      {"/usr/lib", true, true}, {"C:/x", false, true},
        {"c:/", false, true},   {"C:", false, false},     {"C:x", false, false},
        {"1:/x", false, false}, {"x/y", false, false},    {"", false, false},
        {"a\\b", false, false},
    };
    for (const Case& c : cases) {
        Owned<QVStringRef> path(NewString(c.path));
        EXPECT_EQ(QVSFilePathIsAbsolute(path), kWindows ? c.windows_absolute : c.absolute)
            << c.path;
        QVErrorReset();
    }
    // False alone does not tell a relative path from a malformed one; the pending error does, and
    // the loop above discards it.
    Owned<QVStringRef> bad(NewString("a\\b"));
    EXPECT_FALSE(QVSFilePathIsAbsolute(bad));
    EXPECT_EQ(PendingType(), kQVSFileInvalidPathErrorTypeInfo);
}

}  // namespace
