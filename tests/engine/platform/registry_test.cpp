// The registry's path splits and type names in both builds, and the Windows registry itself
// under a test key.
#include "engine/platform/registry.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "system_fixture.h"

namespace {

// Checks the splitting of registry paths, the root lookup and the type names, and on Windows
// writes, reads, lists and deletes real keys. The rule tests run through tables of cases, with
// Units and Narrow converting text one character at a time, which suits ASCII alone. The Windows
// test works through Set and Query, which copy results into std::string and release the references
// handed back. Its steps build on keys written earlier, so their order matters.
std::string Narrow(const std::u16string& units) {
    return std::string(units.begin(), units.end());
}

std::u16string Units(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

using RegistryRulesTest = FoundationTest;

TEST_F(RegistryRulesTest, PathsSplit) {
    struct Case {
        std::string path;
        bool value_split;
        std::string root, key, value;
        // The two flags tell an empty part from an absent one: a root followed by a backslash has
        // an empty key, a bare root has none.
        bool has_key, has_value;
    };
    // In a value path the root ends at the first backslash and the value starts after the last.
    // With a single backslash these are the same one, so HKEY_CURRENT_USER\Y has a value but no
    // key.
    const Case cases[] = {
        {"HKEY_CURRENT_USER\\Software\\X\\Y", true, "HKEY_CURRENT_USER", "Software\\X", "Y", true,
         true},
        {"HKEY_CURRENT_USER\\Y", true, "HKEY_CURRENT_USER", "", "Y", false, true},
        {"HKEY_CURRENT_USER\\Software\\", true, "HKEY_CURRENT_USER", "Software", "", true, true},
        {"HKEY_CURRENT_USER", true, "HKEY_CURRENT_USER", "", "", false, false},
        {"HKEY_CURRENT_USER\\Software\\X", false, "HKEY_CURRENT_USER", "Software\\X", "", true,
         false},
        {"HKEY_USERS\\", false, "HKEY_USERS", "", "", true, false},
        {"HKEY_USERS", false, "HKEY_USERS", "", "", false, false},
    };
    for (const Case& c : cases) {
        QVRegistryPath split;
        if (c.value_split)
            QVRegistrySplitValuePath(Units(c.path), split);
        else
            QVRegistrySplitKeyPath(Units(c.path), split);
        EXPECT_EQ(Narrow(split.root), c.root) << c.path;
        EXPECT_EQ(Narrow(split.key), c.key) << c.path;
        EXPECT_EQ(Narrow(split.value), c.value) << c.path;
        EXPECT_EQ(split.has_key, c.has_key) << c.path;
        EXPECT_EQ(split.has_value, c.has_value) << c.path;
    }
}

TEST_F(RegistryRulesTest, RootsAndTypeNames) {
    // The lookup ignores case but needs the whole name: a shortened root or a trailing underscore
    // finds nothing.
    const QVRegistryRoot* view32 = QVRegistryFindRoot(u"hkey_local_machine_32");
    ASSERT_NE(view32, nullptr);
    // The view follows the root's suffix: 512 for _32, 256 for _64 and 0 without one.
    EXPECT_EQ(view32->view, 512u);
    EXPECT_EQ(QVRegistryFindRoot(u"HKEY_LOCAL_MACHINE_64")->view, 256u);
    EXPECT_EQ(QVRegistryFindRoot(u"HKEY_LOCAL_MACHINE")->view, 0u);
    EXPECT_EQ(QVRegistryFindRoot(u"HKEY_LOCAL"), nullptr);
    EXPECT_EQ(QVRegistryFindRoot(u"HKEY_LOCAL_MACHINE_"), nullptr);
    struct Name {
        const char* name;
        uint32_t type;
    };
    // Case does not matter, and an unknown or empty name falls back to type 1, the string type.
    const Name names[] = {{"DWord", 4}, {"dwordbigendian", 5}, {"multisz", 7}, {"QWORD", 11},
                          {"none", 0},  {"binary", 3},         {"nothing", 1}, {"", 1}};
    for (const Name& n : names) {
        QVAutoStringRef name;
        ASSERT_TRUE(QVStringCreateWithCString(n.name, name.Out()));
        EXPECT_EQ(QVRegistryTypeFromName(name), n.type) << n.name;
    }
    EXPECT_EQ(QVRegistryTypeFromName(nullptr), 1u);
    // The other direction has no such fallback: types 9 and 10 give an empty name, not "string".
    const Name types[] = {{"string", 1}, {"dword", 4}, {"qword", 11}, {"expandsz", 2},
                          {"none", 0},   {"", 9},      {"", 10}};
    for (const Name& t : types)
        EXPECT_STREQ(QVRegistryTypeName(t.type), t.name) << t.type;
}

#ifdef _WIN32
using RegistryTest = SystemTest;

std::string Query(const std::string& path, std::string& r_type, std::string& r_error) {
    QVAutoStringRef key(Str(path));
    QVValueRef value = nullptr;
    QVStringRef type = nullptr, error = nullptr;
    // The call answers true even when the key or value is missing; the outcome shows in the three
    // references, which may stay null.
    EXPECT_TRUE(QVSystemQueryRegistry(key, value, type, error)) << path;
    r_type = type != nullptr ? Utf8Of(type) : "<none>";
    r_error = error != nullptr ? Utf8Of(error) : "";
    std::string text = "<none>";
    if (value != nullptr && QVValueGetTypeCode(value) == kQVValueTypeCodeString)
        text = Utf8Of(static_cast<QVStringRef>(value));
    else if (value != nullptr)
        text = std::string(
            reinterpret_cast<const char*>(QVDataGetBytePtr(static_cast<QVDataRef>(value))),
            QVDataGetLength(static_cast<QVDataRef>(value)));
    // Released only now, because the texts above are copied out of these objects.
    QVValueRelease(value);
    QVValueRelease(type);
    QVValueRelease(error);
    return text;
}

// Passes on the call's own answer and copies the error text before releasing it, so callers have
// nothing to release.
bool Set(const std::string& path, QVValueRef value, uint32_t type, std::string& r_error) {
    QVAutoStringRef key(Str(path));
    QVStringRef error = nullptr;
    bool done = QVSystemSetRegistry(key, value, type, error);
    r_error = error != nullptr ? Utf8Of(error) : "";
    QVValueRelease(error);
    return done;
}

TEST_F(RegistryTest, ValuesKindsAndViews) {
    // The trailing backslash lets a value name be appended directly.
    const std::string k = "HKEY_CURRENT_USER\\Software\\ZorquineRegistryTest\\";
    std::string type, error;
    // A failed ASSERT leaves the test before the deletes at its end, so leftovers of an earlier
    // run are removed first, whether or not there are any.
    QVStringRef ignored = nullptr;
    (void)QVSystemDeleteRegistry(QVAutoStringRef(Str(k)), ignored);
    QVValueRelease(ignored);
    // A multi-string keeps its zero separators and one final zero.
    QVAutoStringRef multi;
    ASSERT_TRUE(QVStringCreateWithChars(u"a\0b\0", 4, multi.Out()));
    ASSERT_TRUE(Set(k + "multi", multi, 7, error));
    // The length is given because a plain literal would end at the first zero.
    EXPECT_EQ(Query(k + "multi", type, error), std::string("a\0b\0", 4));
    EXPECT_EQ(type, "multisz");
    // A dword needs data: a string is the wrong kind and writes nothing.
    QVAutoStringRef word(Str("abcd"));
    EXPECT_FALSE(Set(k + "word", word, 4, error));
    EXPECT_EQ(Query(k + "word", type, error), "<none>");
    // Writing "multi" already made the key, so only the value is missing here; a missing key gives
    // "bad key" instead.
    EXPECT_EQ(error, "can't find key");
    QVAutoDataRef bytes;
    ASSERT_TRUE(
        QVDataCreateWithBytes(reinterpret_cast<const uint8_t*>("\x01\0\0\0"), 4, bytes.Out()));
    ASSERT_TRUE(Set(k + "word", bytes, 4, error));
    EXPECT_EQ(Query(k + "word", type, error), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(type, "dword");
    // Type none holds no bytes: neither value nor type comes back.
    ASSERT_TRUE(Set(k + "nothing", word, 0, error));
    EXPECT_EQ(Query(k + "nothing", type, error), "<none>");
    EXPECT_EQ(type, "<none>");
    EXPECT_EQ(error, "");
    // No backslash: no key; a key that does not open: bad key.
    EXPECT_EQ(Query("HKEY_CURRENT_USER", type, error), "<none>");
    EXPECT_EQ(error, "no key");
    Query(k + "missing\\x", type, error);
    EXPECT_EQ(error, "bad key");

    // Set through the 32-bit view, read back through it and not through the 64-bit one.
    const std::string view = "Software\\ZorquineRegistryViewTest";
    QVAutoStringRef text(Str("in the 32-bit view"));
    // Writing under HKEY_LOCAL_MACHINE normally needs administrator rights, so the error text is
    // printed on failure.
    ASSERT_TRUE(Set("HKEY_LOCAL_MACHINE_32\\" + view + "\\v", text, 1, error)) << error;
    EXPECT_EQ(Query("HKEY_LOCAL_MACHINE_32\\" + view + "\\v", type, error), "in the 32-bit view");
    // 64-bit Windows keeps a separate Software tree for each view, so here the key itself does not
    // open.
    Query("HKEY_LOCAL_MACHINE_64\\" + view + "\\v", type, error);
    EXPECT_EQ(error, "bad key");
    QVStringRef list = nullptr, list_error = nullptr;
    ASSERT_TRUE(QVSystemListRegistry(QVAutoStringRef(Str("HKEY_LOCAL_MACHINE_32\\Software")), list,
                                     list_error));
    EXPECT_NE(Utf8Of(list).find("ZorquineRegistryViewTest"), std::string::npos);
    QVValueRelease(list);
    QVValueRelease(list_error);
    QVStringRef deleted = nullptr;
    EXPECT_TRUE(
        QVSystemDeleteRegistry(QVAutoStringRef(Str("HKEY_LOCAL_MACHINE_32\\" + view)), deleted));
    // This reference receives the error text, and null means the delete had nothing to report.
    EXPECT_EQ(deleted, nullptr);
    Query("HKEY_LOCAL_MACHINE_32\\" + view + "\\v", type, error);
    EXPECT_EQ(error, "bad key");
    (void)QVSystemDeleteRegistry(QVAutoStringRef(Str(k)), ignored);
    QVValueRelease(ignored);
}
#endif

}  // namespace
