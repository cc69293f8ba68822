/*
 * Checks the error and library types that the layer makes at start-up, that they go at shut-down
 * and come back, and how it reports the thread's last system error. The fixture starts the layer
 * before each test and finalizes it afterwards, so a test that shuts it down must start it again.
 */
#include <cerrno>
#include <cstring>
#include <string>

#include "foundation/system/system.h"
#include "tests/foundation/system/system_fixture.h"

namespace {

using SystemErrorTest = SystemTest;

std::string TypeName(QVTypeInfoRef type) {
    return Utf8(QVNameGetString(QVNamedTypeInfoGetName(type)));
}

TEST_F(SystemErrorTest, StartUpMakesTheTypes) {
    struct Case {
        QVTypeInfoRef type;
        const char* name;
        const char* message;
    };
    const Case cases[] = {
        {kQVSFileIOErrorTypeInfo, "tessaly.lang.FileIOError",
         "File input/output error for '%{path}': %{description}"},
        {kQVSFileEndOfFileErrorTypeInfo, "tessaly.lang.EndOfFileError", "End of file '%{path}'"},
        {kQVSFileInvalidPathErrorTypeInfo, "tessaly.lang.InvalidFilenameError",
         "No valid native path representation for path '%{path}'"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.type, nullptr) << c.name;
        // A fatal check, because the lines below read the type as a named one.
        ASSERT_TRUE(QVTypeInfoIsNamed(c.type));
        EXPECT_EQ(TypeName(c.type), c.name);
        EXPECT_TRUE(QVTypeInfoIsError(QVTypeInfoSkipNamed(c.type)));
        EXPECT_EQ(QVErrorTypeInfoGetDomain(c.type), QVNAME("file"));
        EXPECT_EQ(Utf8(QVErrorTypeInfoGetMessage(c.type)), c.message);
    }
    ASSERT_NE(kQVSLibraryTypeInfo, nullptr);
    EXPECT_EQ(TypeName(kQVSLibraryTypeInfo), "tessaly.system.Library");
    EXPECT_TRUE(QVTypeInfoIsCustom(QVTypeInfoSkipNamed(kQVSLibraryTypeInfo)));
    EXPECT_EQ(QVCustomTypeInfoGetBaseTypeInfo(kQVSLibraryTypeInfo), kQVNullTypeInfo);
}

TEST_F(SystemErrorTest, ShutDownAndStartAgain) {
    QVSFinalize();
    // The globals go back to null, so a type read from them before QVSFinalize must not be kept
    // across a restart.
    EXPECT_EQ(kQVSFileIOErrorTypeInfo, nullptr);
    EXPECT_EQ(kQVSLibraryTypeInfo, nullptr);
    ASSERT_TRUE(QVSInitialize());
    EXPECT_NE(kQVSFileIOErrorTypeInfo, nullptr);
}

TEST_F(SystemErrorTest, ResetLastError) {
    QVSErrorReset();
    EXPECT_EQ(QVSErrorGetCode(), 0u);
    Owned<QVStringRef> description;
    // With no error set, the description is an empty string and the call still succeeds.
    ASSERT_TRUE(QVSErrorGetDescription(0, description.out()));
    EXPECT_TRUE(QVStringIsEmpty(description));
}

#if !defined(_WIN32)
TEST_F(SystemErrorTest, DescriptionOfTheLastError) {
    struct Case {
        int code;
        std::string description;
    };
    // The texts are copied into strings because strerror may reuse its buffer at the next call.
    const Case cases[] = {
        {ENOENT, std::strerror(ENOENT)},
        {EACCES, std::strerror(EACCES)},
        // A number the system has no text for.
        {999999, ""},
    };
    for (const Case& c : cases) {
        errno = c.code;
        EXPECT_EQ(QVSErrorGetCode(), uint32_t(c.code));
        Owned<QVStringRef> description;
        // Set a second time because the check and the declaration above may run library code that
        // changes errno.
        errno = c.code;
        // The argument is not consulted: the thread's last error is.
        ASSERT_TRUE(QVSErrorGetDescription(12345, description.out()));
        EXPECT_EQ(Utf8(description), c.description) << c.code;
    }
}
#endif

}  // namespace
