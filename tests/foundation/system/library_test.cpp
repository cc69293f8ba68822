/*
 * Loads the platform's math library, looks up symbols by name and by address, and checks that
 * equal library values stand for the same module. LoadMath hands each test an owned library, which
 * has to stay alive while its functions are called or its file name is looked up. A symbol,
 * library or address that is not found gives null or false with no error pending, whereas a
 * malformed path does raise one.
 */
#include <cmath>
#include <string>

#include "foundation/system/system.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

using LibraryTest = SystemTest;

#if defined(_WIN32)
const char* const kMathLibrary = "msvcrt.dll";
// Only this part is looked for in the library's path, since the loader may report a longer,
// versioned file name.
const char* const kMathStem = "msvcrt";
const char* const kMissingLibrary = "C:/x/missing.dll";
#else
const char* const kMathLibrary = "libm.so.6";
const char* const kMathStem = "libm";
const char* const kMissingLibrary = "/nonexistent/missing.so";
#endif

// The caller owns the library and must check it for null, because the EXPECT here records a
// failure without stopping the test.
QVSLibraryRef LoadMath() {
    Owned<QVStringRef> path(NewString(kMathLibrary));
    QVSLibraryRef library = nullptr;
    EXPECT_TRUE(QVSLibraryCreateWithPath(path, library)) << kMathLibrary;
    return library;
}

void* Lookup(QVSLibraryRef library, const char* name) {
    Owned<QVStringRef> symbol(NewString(name));
    return QVSLibraryLookupSymbol(library, symbol);
}

// Never called: its address serves as a place known to lie inside the test program.
int LocalFunction() {
    return 7;
}

TEST_F(LibraryTest, BindAndCallCosine) {
    Owned<QVSLibraryRef> math(LoadMath());
    ASSERT_NE(math.get(), nullptr);
    EXPECT_EQ(QVValueGetTypeCode(math), kQVValueTypeCodeCustom);
    EXPECT_EQ(QVValueGetTypeInfo(math), kQVSLibraryTypeInfo);
    auto cosine = reinterpret_cast<double (*)(double)>(Lookup(math, "cos"));
    ASSERT_NE(cosine, nullptr);
    // Volatile keeps the compiler from working out std::cos ahead of time, where the last bit
    // could differ from the library's result and break the exact comparison.
    volatile double argument = 0.5;
    EXPECT_EQ(cosine(argument), std::cos(argument));
    EXPECT_EQ(cosine(0.0), 1.0);

    // Loading it again gives an equal value.
    Owned<QVSLibraryRef> again(LoadMath());
    EXPECT_TRUE(QVValueIsEqualTo(math, again));
    EXPECT_EQ(QVValueHash(math), QVValueHash(again));
    // So does the module found from the function's address.
    Owned<QVSLibraryRef> found;
    // Goes the other way, from an address inside the library back to its module, and must arrive
    // at a value equal to the one loaded by name.
    ASSERT_TRUE(QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(cosine), found.out()));
    EXPECT_TRUE(QVValueIsEqualTo(math, found));

    Owned<QVStringRef> path;
    ASSERT_TRUE(QVSLibraryCopyPath(math, path.out()));
    EXPECT_NE(Utf8(path).find(kMathStem), std::string::npos) << Utf8(path);
}

TEST_F(LibraryTest, MissingSymbolsAndLibraries) {
    Owned<QVSLibraryRef> math(LoadMath());
    ASSERT_NE(math.get(), nullptr);
    EXPECT_EQ(Lookup(math, "no_such_symbol_anywhere"), nullptr);
    EXPECT_EQ(Lookup(math, ""), nullptr);
    // A name with no native form, and one with a NUL inside, find nothing.
    Owned<QVStringRef> wide(NewString("cos\xE2\x82\xAC\xE2\x82\xAD"));
    EXPECT_EQ(QVSLibraryLookupSymbol(math, wide), nullptr);
    Owned<QVStringRef> embedded;
    // The length of 5 takes in the NUL and the x after it. A lookup that stopped at the NUL would
    // find "cos".
    ASSERT_TRUE(QVStringCreateWithNativeChars("cos\0x", 5, embedded.out()));
    EXPECT_EQ(QVSLibraryLookupSymbol(math, embedded), nullptr);
    EXPECT_FALSE(QVErrorIsPending());

    Owned<QVStringRef> missing(NewString(kMissingLibrary));
    Owned<QVSLibraryRef> none;
    // A well-formed path with no library behind it is an ordinary false, unlike the backslash path
    // below, which leaves an invalid path error.
    EXPECT_FALSE(QVSLibraryCreateWithPath(missing, none.out()));
    EXPECT_FALSE(QVErrorIsPending());

    Owned<QVStringRef> backslash(NewString("C:\\x\\missing.dll"));
    EXPECT_FALSE(QVSLibraryCreateWithPath(backslash, none.out()));
    EXPECT_EQ(PendingType(), kQVSFileInvalidPathErrorTypeInfo);
}

TEST_F(LibraryTest, TheProgramItself) {
    Owned<QVSLibraryRef> first, second;
    ASSERT_TRUE(
        QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(&LocalFunction), first.out()));
    ASSERT_TRUE(
        QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(&QVSInitialize), second.out()));
    // The two addresses come from a test function and from the layer. They give equal values
    // because both are linked into the same program.
    EXPECT_TRUE(QVValueIsEqualTo(first, second));
    EXPECT_EQ(QVValueHash(first), QVValueHash(second));
    // The program's exported functions bind by name.
    EXPECT_EQ(Lookup(first, "QVSInitialize"), reinterpret_cast<void*>(&QVSInitialize));
    Owned<QVStringRef> path;
    ASSERT_TRUE(QVSLibraryCopyPath(first, path.out()));
    EXPECT_NE(Utf8(path).find("foundation_tests"), std::string::npos) << Utf8(path);
    Owned<QVStringRef> native;
    ASSERT_TRUE(QVSLibraryCopyNativePath(first, native.out()));
    EXPECT_FALSE(QVStringIsEmpty(native));
    // A library value has no description.
    Owned<QVStringRef> description;
    EXPECT_FALSE(QVValueCopyDescription(first, description.out()));
    // Copies are the same value.
    Owned<QVValueRef> copy;
    ASSERT_TRUE(QVValueCopy(first, copy.out()));
    EXPECT_EQ(copy.get(), static_cast<QVValueRef>(first.get()));
}

TEST_F(LibraryTest, AddressOutsideEveryModule) {
    Owned<QVDataRef> heap;
    // The bytes of a data value are allocated memory, which belongs to no loaded module. Only the
    // address is used and the contents are never read.
    ASSERT_TRUE(QVDataCreateMutable(64, heap.out()));
    Owned<QVSLibraryRef> none;
    EXPECT_FALSE(QVSLibraryCreateWithAddress(QVDataGetBytePtr(heap), none.out()));
    EXPECT_FALSE(QVErrorIsPending());
}

TEST_F(LibraryTest, OnlyLoadedLibrariesAnswerByFileName) {
    // Held for the whole loop, so the math library is certain to be loaded when it is asked for by
    // file name.
    Owned<QVSLibraryRef> math(LoadMath());
    ASSERT_NE(math.get(), nullptr);
    struct Case {
        const char* library;
        const char* symbol;
        bool found;
    };
    const Case cases[] = {
        {kMathLibrary, "cos", true},
        {kMathLibrary, "no_such_entry_point", false},
#if defined(_WIN32)
        {"kernel32.dll", "GetCurrentProcessId", true},
        {"zq-never-loaded.dll", "cos", false},
#else
        {"libzq-never-loaded.so", "cos", false},
#endif
    };
    for (const Case& c : cases) {
        void* address = QVSLoadedLibraryLookup(c.library, c.symbol);
        EXPECT_EQ(address != nullptr, c.found) << c.library << " " << c.symbol;
        // This compares pointers, not text, and works because the table stores the constant
        // itself. The address must then match the one found through the loaded library.
        if (c.found && c.library == kMathLibrary) {
            EXPECT_EQ(address, Lookup(math, c.symbol));
        }
    }
    EXPECT_FALSE(QVErrorIsPending());
}

}  // namespace
