// The styled-text container: its record, and the clipboard's pickles of it.
#include <gtest/gtest.h>

#include <string>

#include "engine/objects/io_primitives.h"
#include "engine/stacks/object_pickle.h"
#include "engine/text/field.h"
#include "engine/text/styled_text.h"
#include "foundation/data.h"
#include "tests/engine/text/text_record_fixture.h"

namespace {

// The sample ring belongs to the fixture: tests borrow it from Sample and must not delete it or
// hand it over. Rings are compared by the bytes they save, all through the one write state of the
// base fixture.
class StyledTextTest : public TextRecordTest {
protected:
    void TearDown() override {
        // The sample's runs use the font name, so they go before the base takes the rest of the
        // fixture down.
        QVRingListDeleteAll(sample_);
        TextRecordTest::TearDown();
    }

    // "plain " and a run of every attribute, a list item with attributes, an empty paragraph.
    QVParagraph* Sample() {
        // Appends to sample_, so a second call of Sample in one test would lengthen the ring it
        // already handed out.
        auto add = [&](const std::u16string& text) {
            auto p = new QVParagraph;
            QVRingListAppend(p, sample_);
            Made(p->SetPlainText(Text(text)));
            return p;
        };
        QVParagraph* first = add(u"plain bold");
        // "plain " takes units 0 to 5, so 6 to 10, with the end left out, is just "bold".
        Made(first->SetRunPropertyOfRange(6, 10, [&](QVBlock& run) {
            SetFull(run);
            return true;
        }));
        QVParagraph* item = add(u"item \u00e9\u4e2d");
        Made(item->SetListStyle(kQVListStyleDecimal));
        Made(item->SetListIndex(4));
        add(u"");
        return sample_;
    }

    // The paragraphs' records at 8100, one after another.
    std::string Records(QVParagraph* ring) {
        MemoryWriter out;
        (void)QVRingListEach(ring, [&](QVParagraph* p) {
            // EXPECT, because ASSERT returns without a value and would not compile in a lambda
            // that returns bool.
            EXPECT_EQ(p->Save(out.Get(), 8100, write), kQVIOStatusOk);
            return true;
        });
        return out.Bytes();
    }

    std::string Bytes(QVDataRef data) {
        return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(data)),
                           QVDataGetLength(data));
    }

private:
    QVParagraph* sample_ = nullptr;
};

TEST_F(StyledTextTest, APickleCarriesEveryParagraphRunAndFont) {
    QVParagraph* ring = Sample();
    QVAutoDataRef pickle;
    ASSERT_TRUE(QVStyledTextPickle(ring, pickle.Out()));
    QVField field;
    // Hides the fixture's read state for the rest of this test.
    QVParagraph* read = nullptr;
    ASSERT_TRUE(QVStyledTextUnpickle(pickle, &field, read));
    QVParagraphRing back(read);
    // The run's own font comes back through the pickle's font table.
    EXPECT_EQ(Hex(Records(back.Get())), Hex(Records(ring)));
    (void)QVRingListEach(back.Get(), [&](QVParagraph* p) {
        EXPECT_EQ(p->GetParent(), &field);
        return true;
    });
    // An empty container pickles too, and reads back as no paragraphs.
    ASSERT_TRUE(QVStyledTextPickle(nullptr, pickle.Out()));
    // Starts non-null, so the null checked below must come from the call. The ring stays with
    // sample_, so nothing is lost when read is overwritten.
    read = ring;
    ASSERT_TRUE(QVStyledTextUnpickle(pickle, nullptr, read));
    EXPECT_EQ(read, nullptr);
}

TEST_F(StyledTextTest, WhatIsNoWholeStyledTextPickleGivesNothing) {
    QVAutoDataRef pickle;
    ASSERT_TRUE(QVStyledTextPickle(Sample(), pickle.Out()));
    std::string bytes = Bytes(pickle);
    // Every prefix, from no bytes at all to one byte short of the whole, must be refused.
    for (size_t length = 0; length < bytes.size(); ++length) {
        QVAutoDataRef cut;
        Made(QVDataCreateWithBytes(bytes.data(), uint32_t(length), cut.Out()));
        QVParagraph* read = nullptr;
        EXPECT_FALSE(QVStyledTextUnpickle(cut, nullptr, read)) << "cut at " << length;
        EXPECT_EQ(read, nullptr);
    }
    // Another object's pickle, and bytes of no pickle.
    QVField field;
    QVAutoDataRef other, junk;
    ASSERT_TRUE(QVObjectPickleToData(&field, 0, other.Out()));
    // Four letters, the byte 01 and seven letters make the 12, without the closing zero.
    Made(QVDataCreateWithBytes("ZQST\x01garbage", 12, junk.Out()));
    for (QVDataRef data : {other.Get(), junk.Get(), QVDataRef(nullptr)}) {
        QVParagraph* read = nullptr;
        EXPECT_FALSE(QVStyledTextUnpickle(data, nullptr, read));
        EXPECT_EQ(read, nullptr);
    }
}

TEST_F(StyledTextTest, TheRecordIsItsTagAndTheParagraphsAndReadingStopsAtAnotherTag) {
    QVParagraph* ring = Sample();
    std::string records = Records(ring);
    QVStyledText container;
    QVParagraph* copy = nullptr;
    // The container gets a copy of its own, because TearDown deletes the original.
    Made(QVParagraphRingCopy(ring, copy));
    container.SetParagraphs(copy);
    MemoryWriter out;
    ASSERT_EQ(container.Save(out.Get(), 0, false, 8100, write), kQVIOStatusOk);
    EXPECT_EQ(Hex(out.Bytes()), Hex("\x19" + records)) << "nothing follows the paragraphs";

    // The byte of the next object is left unread.
    QVStyledText back;
    // The input has no 0x19 at the front: Load starts after the tag that Save wrote.
    MemoryReader in(records + "\x0A");
    ASSERT_EQ(back.Load(in.Get(), 8100, read), kQVIOStatusOk);
    EXPECT_EQ(Hex(Records(back.GetParagraphs())), Hex(records));
    uint8_t next = 0;
    ASSERT_EQ(QVIOReadUInt8(next, in.Get()), kQVIOStatusOk);
    EXPECT_EQ(next, 0x0A);

    // A paragraph cut short stops the load with nothing kept.
    QVStyledText damaged;
    // The bytes are missing only at the end, so the null check below shows that the whole
    // paragraphs at the front are dropped too.
    MemoryReader cut(records.substr(0, records.size() - 3));
    EXPECT_NE(damaged.Load(cut.Get(), 8100, read), kQVIOStatusOk);
    EXPECT_EQ(damaged.GetParagraphs(), nullptr);
}

}  // namespace
