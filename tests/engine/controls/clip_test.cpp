// The clips' script properties, their stack's ring on delete and paste, and video clips'
// import and temporary file.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "engine/media/media.h"
#include "engine/objects/globals.h"
#include "engine/objects/record_state.h"
#include "engine/platform/system.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"

namespace {

// Checks clips through the text their properties take and give, together with the flags that mark
// which values a record must carry. An empty answer from a set means success, and other text is an
// error. Further tests send a video clip through a memory stream and back, move clips in and out
// of the stack's rings, and write imported bytes to a real file.
enum : uint32_t {
    kPlayLoudness = 41,
    kPlayDestination = 42,
    kSize = 355,
    kDontRefresh = 409,
    kFrameRate = 410,
    kScale = 449,
    kText = 572,
};

using ClipTest = CardTest;

TEST_F(ClipTest, AudioClipProperties) {
    QVAudioClip clip;
    ASSERT_TRUE(clip.SetSamples("abcd", 4, 2, 1, 1, 8000));
    EXPECT_EQ(Get(&clip, kSize), "4");
    // The size follows from the samples and cannot be set.
    EXPECT_NE(Set(&clip, kSize, "9"), "");
    EXPECT_EQ(Get(&clip, kPlayDestination), "internal");
    EXPECT_EQ(Set(&clip, kPlayDestination, "external"), "");
    EXPECT_EQ(Get(&clip, kPlayDestination), "external");
    EXPECT_NE(clip.GetFlags() & kQVAudioClipFlagExternal, 0u);
    EXPECT_EQ(Set(&clip, kPlayDestination, "internal"), "");
    EXPECT_EQ(clip.GetFlags() & kQVAudioClipFlagExternal, 0u);
    // The loudness is clamped to 0..100; below 100 the record carries it.
    struct {
        const char* set;
        const char* read;
        bool flag;
    } loudness[] = {
        {"40", "40", true}, {"150", "100", false}, {"-5", "0", true}, {"100", "100", false}};
    // The cases share one clip, so their order matters: 150 is clamped to 100 and must clear the
    // flag that 40 set, then -5 becomes 0 and sets it again.
    for (const auto& c : loudness) {
        SCOPED_TRACE(c.set);
        EXPECT_EQ(Set(&clip, kPlayLoudness, c.set), "");
        EXPECT_EQ(Get(&clip, kPlayLoudness), c.read);
        EXPECT_EQ((clip.GetFlags() & kQVAudioClipFlagLoudness) != 0, c.flag);
    }
}

TEST_F(ClipTest, VideoClipProperties) {
    QVVideoClip clip;
    EXPECT_EQ(Get(&clip, kFrameRate), "");
    EXPECT_EQ(Set(&clip, kFrameRate, "25"), "");
    EXPECT_EQ(Get(&clip, kFrameRate), "25");
    // Empty text removes the rate and its flag, which differs from setting a rate of 0.
    EXPECT_EQ(Set(&clip, kFrameRate, ""), "");
    EXPECT_EQ(Get(&clip, kFrameRate), "");
    EXPECT_EQ(clip.GetFlags() & kQVVideoClipFlagFrameRate, 0u);
    EXPECT_EQ(Set(&clip, kDontRefresh, "true"), "");
    EXPECT_NE(clip.GetFlags() & kQVVideoClipFlagDontRefresh, 0u);
    EXPECT_EQ(Get(&clip, kDontRefresh), "true");
    EXPECT_EQ(Set(&clip, kScale, "2.5"), "");
    EXPECT_EQ(Get(&clip, kScale), "2.5");
    EXPECT_NE(clip.GetFlags() & kQVVideoClipFlagScale, 0u);
    EXPECT_EQ(Set(&clip, kText, "MOVIE"), "");
    EXPECT_EQ(Get(&clip, kText), "MOVIE");
    // The text is the clip's data, so its five characters are the size.
    EXPECT_EQ(Get(&clip, kSize), "5");
}

// The scale goes into the record times 65535, truncated: 2.5 is 163837.
TEST_F(ClipTest, TheScaleIsStoredTruncated) {
    QVVideoClip clip;
    clip.SetScale(2.5);
    MemoryWriter out;
    QVStackWriteState write;
    ASSERT_EQ(clip.Save(out.Get(), 0, false, 8100, write), kQVIOStatusOk);
    std::string bytes = out.Bytes();
    // 163837 is 0x00027FFD, stored high byte first. The length 4 is given because the leading zero
    // byte would otherwise end the text.
    EXPECT_NE(bytes.find(std::string("\x00\x02\x7F\xFD", 4)), std::string::npos) << Hex(bytes);
    // Loading starts after the first byte that saving wrote, so that byte is cut off.
    MemoryReader in(bytes.substr(1) + '\0');
    QVVideoClip read;
    QVStackReadState state;
    ASSERT_EQ(read.Load(in.Get(), 8100, state), kQVIOStatusOk);
    // The truncation is not undone: the clip comes back slightly under 2.5.
    EXPECT_EQ(read.GetScale(), 163837 / 65535.0);
}

// Deleting a clip takes it out of its stack's ring; pasting puts it in the default stack's
// with a new id.
TEST_F(ClipTest, DeleteAndPasteGoThroughTheStack) {
    // Pasting takes no stack argument; this global decides where the clip goes.
    QVObjectHandleAssignObject(gQVDefaultStack, stack);
    auto audio = new QVAudioClip;
    auto video = new QVVideoClip;
    for (QVObject* clip : {static_cast<QVObject*>(audio), static_cast<QVObject*>(video)}) {
        SCOPED_TRACE(clip->GetTypeName());
        clip->Paste();
        QVObject* ring = clip == audio ? stack->GetAudioClips() : stack->GetVideoClips();
        EXPECT_EQ(ring, clip);
        EXPECT_EQ(clip->GetOwner(), stack);
        EXPECT_NE(clip->GetId(), 0u);
        ASSERT_TRUE(clip->Delete());
        ring = clip == audio ? stack->GetAudioClips() : stack->GetVideoClips();
        EXPECT_EQ(ring, nullptr);
        // Deleting from the stack only unlinks the clip; the object is still the test's to free.
        delete clip;
    }
    QVObjectHandleClear(gQVDefaultStack);
}

TEST_F(ClipTest, VideoClipImportsAndWritesATemporaryFile) {
    QVVideoClip clip;
    QVAutoStringRef path;
    EXPECT_FALSE(clip.WriteToTempFile(path.Out())) << "no data";
    // The zero byte in the middle shows that the data is copied by length; text handling would
    // stop after five bytes.
    MemoryReader in(std::string("MOVIE\0DATA", 10));
    ASSERT_TRUE(clip.ImportFromStream(QVSTR("/films/intro.mov"), in.Get()));
    // The path supplies only the name, its last part; the bytes come from the stream.
    EXPECT_EQ(Name(&clip), "intro.mov");
    ASSERT_EQ(clip.GetSize(), 10u);
    ASSERT_TRUE(clip.WriteToTempFile(path.Out()));
    QVAutoStringRef native;
    ASSERT_TRUE(QVPathResolveNative(path, native.Out()));
    char* owned = nullptr;
    std::string file = QVStringGetCString(native, owned);
    // Freed only after the characters are copied into the string, since the returned pointer may
    // lie in this buffer.
    QVMemoryDeallocate(owned);
    {
        // Closed before the delete: Windows deletes no file that is open.
        std::ifstream stream(file, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(stream), {}),
                  std::string("MOVIE\0DATA", 10));
    }
    // The engine's own path is used here, not the native form that the standard stream needed.
    EXPECT_TRUE(QVFileDelete(path));
}

}  // namespace
