// Image values from files beside the stack builder code acts for, and from encoded data.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/canvas/canvas.h"
#include "engine/objects/globals.h"
#include "engine/script/object_handle.h"
#include "foundation/error.h"
#include "tests/engine/objects/object_fixture.h"

namespace {

// Sets up the canvas module on top of the object model and takes it down in the reverse order.
// Each test may change the global default stack, which is put back afterwards.
class CanvasImageFileTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // asked for here.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVCanvasModuleInitialize());
        // Each test gets its own folder: ctest runs the fixture's tests at once.
        folder_ =
            std::filesystem::temp_directory_path() /
            ("canvas-images-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder_ / "stack");
        // Overwriting allows for a folder left behind by an earlier run with the same seed.
        std::filesystem::copy_file(std::string(ZQ_TEST_DATA_DIR) + "/images/rgba8.png",
                                   folder_ / "stack" / "beside.png",
                                   std::filesystem::copy_options::overwrite_existing);
        saved_ = gQVDefaultStack;
    }
    void TearDown() override {
        gQVDefaultStack = saved_;
        // A pending error may be of a type the module made, so it is dropped before the module
        // releases its types.
        QVErrorReset();
        QVCanvasModuleFinalize();
        std::filesystem::remove_all(folder_);
        ObjectModelTest::TearDown();
    }

    static uint32_t Width(QVValueRef image) {
        uint32_t width = 0;
        QVCanvasImageGetWidth(image, &width);
        return width;
    }

    std::filesystem::path folder_;
    QVObjectHandle* saved_ = nullptr;
};

TEST_F(CanvasImageFileTest, APathIsFoundBesideTheStacksFile) {
    KindObject stack(kQVObjectKindStack, "S", 1);
    // The stack's file is not created. Only its folder matters, since the image is looked for
    // beside that name.
    std::string file = (folder_ / "stack" / "the stack.zq").generic_string();
    stack.file_name = file.c_str();
    gQVDefaultStack = stack.GetHandle();
    QVAutoRef<QVValueRef> image;
    QVCanvasImageMakeWithPath(QVSTR("beside.png"), &image.Out());
    ASSERT_NE(image.Get(), nullptr);
    EXPECT_EQ(Width(image), 5u);
    // The handle belongs to the local stack, so the global must not keep it once the stack is
    // gone.
    gQVDefaultStack = nullptr;
}

// A relative path is resolved against the default stack, so without one the call raises an error
// and leaves the output null.
TEST_F(CanvasImageFileTest, WithoutADefaultStackNothingIsMade) {
    gQVDefaultStack = nullptr;
    QVValueRef image = nullptr;
    QVCanvasImageMakeWithPath(QVSTR("beside.png"), &image);
    EXPECT_EQ(image, nullptr);
    QVErrorRef error = nullptr;
    ASSERT_TRUE(QVErrorCatch(error));
    EXPECT_EQ(Text(QVErrorGetMessage(error)), "no default stack");
    QVValueRelease(error);
}

TEST_F(CanvasImageFileTest, EncodedDataMakesAnImage) {
    std::ifstream in(folder_ / "stack" / "beside.png", std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    QVAutoDataRef data;
    ASSERT_TRUE(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), data.Out()));
    QVAutoRef<QVValueRef> image;
    QVCanvasImageMakeWithData(data, &image.Out());
    ASSERT_NE(image.Get(), nullptr);
    EXPECT_EQ(Width(image), 5u);
    uint32_t height = 0;
    QVCanvasImageGetHeight(image, &height);
    EXPECT_EQ(height, 4u);
    QVAutoDataRef pixels;
    QVCanvasImageGetPixels(image, &pixels.Out());
    // Decoded pixels take four bytes each with no padding between rows: 5 * 4 * 4 = 80.
    EXPECT_EQ(QVDataGetLength(pixels), 5u * 4 * 4);
}

}  // namespace
