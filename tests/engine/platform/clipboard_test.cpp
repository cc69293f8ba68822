// The in-memory clipboard: one entry per format, locks that nest, and what goes to the system.
#include "engine/platform/clipboard.h"

#include <gtest/gtest.h>

#include <string>

#include "foundation/auto_ref.h"
#include "foundation/data.h"
#include "tests/foundation/foundation_fixture.h"

namespace {

// Counts what reaches the system, and can refuse to open.
class CountingClipboard : public QVClipboard {
public:
    bool PullFromSystem() override {
        pulls += 1;
        return !closed;
    }
    bool PushToSystem() override {
        pushes += 1;
        return QVClipboard::PushToSystem();
    }

    uint32_t pulls = 0;
    uint32_t pushes = 0;
    bool closed = false;
};

class ClipboardTest : public FoundationTest {
protected:
    void SetUp() override {
        FoundationTest::SetUp();
        if (HasFatalFailure()) return;
        clipboard = Made(new (std::nothrow) CountingClipboard);
    }
    void TearDown() override {
        if (clipboard != nullptr) clipboard->Release();
        FoundationTest::TearDown();
    }

    static QVDataRef Data(const std::string& bytes, QVAutoDataRef& r_held) {
        Made(QVDataCreateWithBytes(bytes.data(), uint32_t(bytes.size()), r_held.Out()));
        return r_held.Get();
    }

    static std::string Text(QVDataRef data) {
        return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                           QVDataGetLength(data));
    }

    CountingClipboard* clipboard = nullptr;
};

TEST_F(ClipboardTest, OneEntryPerFormat) {
    EXPECT_TRUE(clipboard->IsEmpty());
    QVAutoDataRef objects, image, styled, fetched;
    EXPECT_FALSE(clipboard->AddObjects(nullptr));
    EXPECT_TRUE(clipboard->AddObjects(Data("ZORQ8100", objects)));
    EXPECT_TRUE(clipboard->AddStyledText(Data("styled", styled)));
    EXPECT_FALSE(clipboard->HasImage());
    EXPECT_FALSE(clipboard->AddImage(kQVClipboardObjects, Data("\x89PNG", image)))
        << "no image format";
    EXPECT_TRUE(clipboard->AddImage(kQVClipboardImageGIF, image));
    EXPECT_FALSE(clipboard->IsEmpty());
    EXPECT_TRUE(clipboard->HasChanged());

    ASSERT_TRUE(clipboard->FetchObjects(fetched.Out()));
    EXPECT_EQ(Text(fetched), "ZORQ8100");
    fetched.Reset();
    ASSERT_TRUE(clipboard->FetchStyledText(fetched.Out()));
    EXPECT_EQ(Text(fetched), "styled");
    fetched.Reset();
    QVClipboardImageFormat format = kQVClipboardImagePNG;
    ASSERT_TRUE(clipboard->FetchImage(fetched.Out(), format));
    EXPECT_EQ(format, kQVClipboardImageGIF);

    clipboard->Clear();
    EXPECT_TRUE(clipboard->IsEmpty());
    fetched.Reset();
    EXPECT_FALSE(clipboard->FetchObjects(fetched.Out()));
    EXPECT_FALSE(clipboard->FetchImage(fetched.Out(), format));
    EXPECT_STREQ(QVClipboardFormatName(kQVClipboardObjects), "com.holtmar.zorquine.objects/1");
}

TEST_F(ClipboardTest, LocksNestAndTheLastPushesAChange) {
    ASSERT_TRUE(clipboard->Lock());
    ASSERT_TRUE(clipboard->Lock());
    EXPECT_EQ(clipboard->pulls, 1u) << "only the first lock pulls";
    EXPECT_EQ(clipboard->GetLockDepth(), 2u);
    clipboard->Clear();
    clipboard->Unlock();
    EXPECT_EQ(clipboard->pushes, 0u);
    clipboard->Unlock();
    EXPECT_EQ(clipboard->pushes, 1u);
    EXPECT_FALSE(clipboard->HasChanged());
    clipboard->Unlock();
    EXPECT_EQ(clipboard->GetLockDepth(), 0u) << "an unlock too many is ignored";

    // Unchanged, nothing is pushed; a clipboard that cannot open takes no lock.
    ASSERT_TRUE(clipboard->Lock());
    clipboard->Unlock();
    EXPECT_EQ(clipboard->pushes, 1u);
    clipboard->closed = true;
    EXPECT_FALSE(clipboard->Lock());
    EXPECT_EQ(clipboard->GetLockDepth(), 0u);
}

}  // namespace
