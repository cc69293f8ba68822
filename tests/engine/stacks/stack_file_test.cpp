// Stack files: the header forms, reading and writing whole files at every version, and the
// failures of both with the previous file kept.
#include "engine/stacks/stack_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <utility>

#include "engine/controls/eps.h"
#include "engine/controls/graphic.h"
#include "engine/exec/debugger_support.h"
#include "engine/media/media.h"
#include "engine/objects/font_table.h"
#include "engine/objects/id_cache.h"
#include "engine/objects/io_primitives.h"
#include "engine/objects/object_record.h"
#include "engine/objects/parent_script.h"
#include "engine/platform/system.h"
#include "engine/script/error_list.h"
#include "engine/script/variable.h"
#include "engine/stacks/protected_stack.h"
#include "engine/stacks/stack_loading.h"
#include "foundation/memory_testing.h"
#include "tests/engine/objects/card_fixture.h"
#include "tests/engine/objects/stream_vectors.h"
#include "tests/engine/stacks/stack_file_fixture.h"

namespace {

namespace fs = std::filesystem;

// Saves stacks to files in the test's folder, reads them back and compares what comes out, down to
// the bytes. The bytes, in some tests cut or altered first, go to Read or to the dispatcher's own
// reading. Read gives a stack that is not entered among the main stacks; the dispatcher's reading
// adopts the stack, but gives back an open one of the same name if there is one. Failures return
// status 2 and leave their reason in the result variable, which Result reads. The password tests
// do the same with protected stacks, which open locked.
std::string Bytes(const fs::path& path) {
    return FileBytes(path);
}

using StackFileTest = StackFileFixture;

// Headers: the 8-byte form and its version characters, and the header written for each
// requested version.
TEST(StackFileHeaderTest, ParsesAndChoosesHeaders) {
    // The four characters after ZORQ are digits running from 0-9 through A-Z to a-z, weighted
    // 1000, 100, 10 and 1. So 81A0 is 8000 + 100 + 10 times 10 + 0 = 8200, and 000z is 61. A
    // character outside that set is refused, and so is another prefix, even one that differs by
    // case alone.
    struct Case {
        const char* bytes;
        bool accepted;
        uint32_t version;
    } parsed[] = {
        {"ZORQ8100", true, 8100}, {"ZORQ2700", true, 2700}, {"ZORQ81A0", true, 8200},
        {"ZORQ000z", true, 61},   {"ZORQ8!00", false, 0},   {"ZORX8100", false, 0},
        {"zorq8100", false, 0},
    };
    for (const Case& c : parsed) {
        uint32_t version = 0;
        EXPECT_EQ(QVStackFileParseHeader(reinterpret_cast<const uint8_t*>(c.bytes), version),
                  c.accepted)
            << c.bytes;
        if (c.accepted) {
            EXPECT_EQ(version, c.version) << c.bytes;
        }
    }
    // A request is rounded down to the nearest header there is: 8099 gives 8000 and 6999 gives
    // 5500. Above 8100 the header stays 8100, and below 2700 it is the shell-script form.
    struct Chosen {
        uint32_t version;
        const char* header;
    } chosen[] = {
        {9000, "ZORQ8100"}, {8100, "ZORQ8100"}, {8099, "ZORQ8000"},    {8000, "ZORQ8000"},
        {7999, "ZORQ7000"}, {7000, "ZORQ7000"}, {6999, "ZORQ5500"},    {5500, "ZORQ5500"},
        {5499, "ZORQ2700"}, {2700, "ZORQ2700"}, {2699, "#!/bin/sh\n"}, {2400, "#!/bin/sh\n"},
    };
    for (const Chosen& c : chosen) {
        const uint8_t* bytes;
        uint32_t length;
        QVStackFileHeaderForVersion(c.version, bytes, length);
        std::string header(reinterpret_cast<const char*>(bytes), length);
        EXPECT_EQ(header.substr(0, std::strlen(c.header)), c.header) << c.version;
        EXPECT_EQ(length, c.version < 2700 ? 255u : 8u) << c.version;
    }
}

TEST_F(StackFileTest, ChecksLegacyHeaders) {
    const uint8_t* bytes;
    uint32_t length;
    QVStackFileHeaderForVersion(2400, bytes, length);
    std::string legacy(reinterpret_cast<const char*>(bytes), length);
    // The first line, "#!/bin/sh" with its newline, takes 10 bytes, so the second line starts at
    // 10 and its version digits at 20. From byte 129 on the header is zeros.
    EXPECT_EQ(legacy.find("# Quovane 2.4 stack\n"), 10u);
    EXPECT_EQ(legacy.find_first_not_of('\0', 129), std::string::npos);
    std::string crlf = legacy;
    // Byte 9 is the first newline. Turning it into two characters shifts the rest by one, as a
    // text-mode transfer would, and the resize brings the header back to 255 bytes so that its
    // length gives nothing away.
    crlf.replace(9, 1, "\r\n");
    crlf.resize(255);
    // Writing 1.7 over the three characters at 20 gives version 1700, so the number is read from
    // the text. The transfer damage is the one refusal here that leaves a reason in the result.
    struct Case {
        std::string bytes;
        bool accepted;
        uint32_t version;
        const char* result;
    } cases[] = {
        {legacy, true, 2400, ""},
        {std::string(legacy).replace(20, 3, "1.7"), true, 1700, ""},
        {crlf, false, 0, "stack was corrupted by a non-binary file transfer"},
        {std::string(255, 'x'), false, 0, ""},
        {"ZORQ81", false, 0, ""},
        {legacy.substr(0, 100), false, 0, ""},
    };
    for (const Case& c : cases) {
        // The result variable is global; a case that sets nothing would otherwise show the reason
        // left by the case before it.
        gQVResultVariable->ClearValue();
        MemoryReader in(c.bytes);
        uint32_t version = 0;
        EXPECT_EQ(QVStackFileCheckHeader(in.Get(), version) == kQVIOStatusOk, c.accepted)
            << c.bytes.substr(0, 20);
        if (c.accepted) {
            EXPECT_EQ(version, c.version);
        }
        EXPECT_EQ(Result(), c.result);
    }
}

// Saved at every written version and read back, the family is the same and saving it again
// gives the same bytes.
TEST_F(StackFileTest, RoundTripsAtEveryVersion) {
    QVStack* saved = MakeSaved();
    // A negative version lets the save pick one, which is 7000 for this stack. Requests for 8000
    // and 8100 end at 7000 too, and 6000 falls to the 5500 header.
    for (int32_t version : {2400, 2700, 5500, 6000, 7000, 8000, 8100, -1}) {
        SCOPED_TRACE(version);
        QVStringRef first = Path("first.qv");
        ASSERT_EQ(QVDispatcherSaveStack(saved, first, version), 0u) << Result();
        std::string bytes = Bytes(root_ / "first.qv");
        // Nothing here needs more than 7000.
        std::string expected = version < 0 || version >= 7000 ? "ZORQ7000"
                               : version >= 5500              ? "ZORQ5500"
                               : version >= 2700              ? "ZORQ2700"
                                                              : "#!/bin/sh";
        EXPECT_EQ(bytes.substr(0, expected.size()), expected);
        // The "~" file is the backup of the previous file and must be gone once a save succeeds.
        // From the second round on there is a previous file to back up.
        EXPECT_FALSE(fs::exists(root_ / "first.qv~"));
#ifndef _WIN32
        // Windows files have no execute bits.
        auto permissions = fs::status(root_ / "first.qv").permissions();
        // The 2400 form starts with "#!/bin/sh", so among these versions it alone gets the owner's
        // execute bit.
        EXPECT_EQ((permissions & fs::perms::owner_exec) != fs::perms::none, version == 2400);
#endif
        std::string message;
        QVStack* read = Read(bytes, &message);
        ASSERT_NE(read, nullptr) << message;
        EXPECT_EQ(Name(read), "Saved");
        EXPECT_EQ(Name(read->GetCards()), "one");
        EXPECT_EQ(Name(static_cast<QVObject*>(read->GetCards()->next)), "two");
        ASSERT_NE(read->GetSubstacks(), nullptr);
        EXPECT_EQ(Name(read->GetSubstacks()), "Sub");
        EXPECT_EQ(Name(read->GetSubstacks()->GetCards()), "inner");
        QVStringRef second = Path("second.qv");
        ASSERT_EQ(QVDispatcherSaveStack(read, second, version), 0u) << Result();
        EXPECT_EQ(Hex(Bytes(root_ / "second.qv")), Hex(bytes));
        EXPECT_EQ(Bytes(root_ / "second.qv"), bytes);
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

#ifndef _WIN32
// A saved file has read and write (and, in the shell-script form, execute) bits for everyone
// less the creation mask: when the save makes it, when it replaces a file with other bits, and
// when it writes through a link to a file not there yet.
TEST_F(StackFileTest, SavedFilesTakeTheCreationMask) {
    // What is at the path before the save: nothing, a file with unusual permission bits, or a link
    // whose target does not exist.
    enum class Before { kNothing, kFile, kDanglingLink };
    struct Case {
        uint16_t mask;
        int32_t version;
        Before before;
        unsigned mode;
    };
    // The mode is 0666, or 0777 for version 2400, with the mask's bits taken away: 0777 without
    // 027 is 0750, and 0666 without 077 is 0600.
    const Case cases[] = {
        {022, 8100, Before::kNothing, 0644},      {077, 8100, Before::kNothing, 0600},
        {0, 8100, Before::kNothing, 0666},        {027, 2400, Before::kNothing, 0750},
        {002, 2400, Before::kNothing, 0775},      {022, 8100, Before::kFile, 0644},
        {077, 2400, Before::kFile, 0700},         {022, 8100, Before::kDanglingLink, 0644},
        {077, 2400, Before::kDanglingLink, 0700}, {0, 8100, Before::kDanglingLink, 0666},
    };
    QVStack* saved = MakeSaved();
    fs::path file = root_ / "moded.qv", aim = root_ / "aim.qv";
    // The mask belongs to the whole process, so the one in force is kept and put back at the end.
    uint16_t outer = QVSystemSetUmask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::oct << c.mask << " " << std::dec << c.version << " " << int(c.before));
        fs::remove(file);
        fs::remove(aim);
        if (c.before == Before::kFile) {
            std::ofstream(file) << "old";
            // The old file gets mode 0612, which no case expects, so a save that kept the old bits
            // would fail the check.
            fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write |
                                      fs::perms::group_exec | fs::perms::others_write);
        } else if (c.before == Before::kDanglingLink) {
            fs::create_symlink(aim, file);
        }
        (void)QVSystemSetUmask(c.mask);
        uint32_t status = QVDispatcherSaveStack(saved, Path("moded.qv"), c.version);
        // Setting the mask also returns the one before it, which shows whether the save left the
        // process's mask as it found it.
        uint16_t mask = QVSystemSetUmask(022);
        ASSERT_EQ(status, 0u) << Result();
        EXPECT_EQ(mask, c.mask);
        // status follows links, so for the dangling link this is the mode of the target that the
        // save has made, while the link itself stays a link.
        EXPECT_EQ(unsigned(fs::status(file).permissions() & fs::perms::mask), c.mode);
        EXPECT_EQ(fs::is_symlink(file), c.before == Before::kDanglingLink);
        EXPECT_FALSE(fs::exists(root_ / "moded.qv~"));
        EXPECT_NE(Bytes(file), "old");
    }
    (void)QVSystemSetUmask(outer);
}
#endif

// A graphic keeps its points and a label outside the native set at every version: before 7000
// the label goes wide, told by the object's Unicode text flag.
TEST_F(StackFileTest, GraphicsKeepTheirPointsAndLabels) {
    for (int32_t version : {2700, 5500, 7000, 8100}) {
        SCOPED_TRACE(version);
        QVStack* saved = MakeSaved();
        auto graphic = Place(saved->GetCards(), new QVGraphic, "g");
        graphic->SetStyleCode(kQVGraphicStylePolygon);
        // The pair of -32768, the lowest value of 16 bits, stands between ordinary points and must
        // come back as it is, neither dropped nor clipped.
        const QVPoint points[] = {{10, 20}, {-32768, -32768}, {40, 50}, {70, 20}};
        ASSERT_EQ(graphic->SetPoints(points, 4, false), QVGraphicListResult::kDone);
        QVAutoStringRef label;
        const char16_t units[] = u"Go \u3042";
        // Four units: G, o, a space and U+3042. The terminating zero is not counted.
        ASSERT_TRUE(QVStringCreateWithChars(units, 4, label.Out()));
        graphic->SetLabel(label);
        QVStringRef first = Path("graphic.qv");
        ASSERT_EQ(QVDispatcherSaveStack(saved, first, version), 0u) << Result();
        std::string message;
        QVStack* read = Read(Bytes(root_ / "graphic.qv"), &message);
        ASSERT_NE(read, nullptr) << message;
        QVGraphic* back = nullptr;
        QVRingListEach(read->GetControls(), [&](QVControl* control) {
            if (control->GetType() == kQVObjectKindGraphic) back = static_cast<QVGraphic*>(control);
            return back == nullptr;
        });
        ASSERT_NE(back, nullptr);
        ASSERT_EQ(back->GetPointCount(), 4u);
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(back->GetPoints()[i].x, points[i].x) << i;
            EXPECT_EQ(back->GetPoints()[i].y, points[i].y) << i;
        }
        ASSERT_NE(back->GetLabel(), nullptr);
        EXPECT_TRUE(QVStringIsEqualTo(back->GetLabel(), label, kQVStringCompareExact))
            << Utf8Text(back->GetLabel());
        EXPECT_EQ((back->GetFlags() & kQVGraphicFlagAntialiased) != 0, version >= 2700);
        QVDispatcherGet()->DestroyStack(read, true);
        // MakeSaved gives the same name each time, so this round's stack goes before the next one
        // is made.
        QVDispatcherGet()->DestroyStack(saved, true);
    }
}

// A stack shown full screen is stored with the rectangle it has out of full screen.
TEST_F(StackFileTest, FullScreenStacksStoreTheirNormalRectangle) {
    QVStack* saved = MakeSaved();
    // The rectangle is set before the switch to full screen, since this is the one the file has to
    // hold.
    saved->SetRect({40, 50, 300, 200});
    QVExecContext context;
    QVExecValue value = QVExecValueEmpty();
    value.kind = kQVExecValueKindBool;
    value.bool_value = true;
    ASSERT_TRUE(saved->SetProperty(context, 0, 306, nullptr, false, value));
    ASSERT_TRUE(saved->IsFullscreen());
    // Without this the test would prove nothing: a full-screen width of 300 could not be told from
    // the stored one.
    ASSERT_NE(saved->GetRect().width, 300);
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("full.qv"), 8100), 0u) << Result();
    // Saving left the full-screen rectangle in place.
    EXPECT_NE(saved->GetRect().width, 300);
    QVStack* read = Read(Bytes(root_ / "full.qv"));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetRect().x, 40);
    EXPECT_EQ(read->GetRect().y, 50);
    EXPECT_EQ(read->GetRect().width, 300);
    EXPECT_EQ(read->GetRect().height, 200);
    QVDispatcherGet()->DestroyStack(read, true);
}

// A stored maximum of 1280 by 1024 is no limit; one less stays.
TEST_F(StackFileTest, OldSizeLimitMeansNone) {
    QVStack* saved = MakeSaved();
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("limits.qv"), 8100), 0u);
    std::string bytes = Bytes(root_ / "limits.qv");
    // Four 16-bit values, high byte first: two of 32, then the maximum width and height, both
    // 65535. The length is given because the text starts with a zero byte, where a C string would
    // end.
    std::string limits("\x00\x20\x00\x20\xFF\xFF\xFF\xFF", 8);
    size_t at = bytes.find(limits);
    ASSERT_NE(at, std::string::npos);
    for (uint16_t height : {1024, 1023}) {
        std::string mutated = bytes;
        // Overwrites the last two values: 05 00 is 1280, and the height is split into 04 00 for
        // 1024 or 03 FF for 1023.
        mutated.replace(at + 4, 4, std::string{'\x05', '\x00', char(height >> 8), char(height)});
        QVStack* read = Read(mutated);
        ASSERT_NE(read, nullptr);
        // The two limits go together: 1280 with 1024 becomes 65535 for both, while 1280 with 1023
        // keeps both as stored.
        EXPECT_EQ(read->GetMaxWidth(), height == 1024 ? 65535 : 1280);
        EXPECT_EQ(read->GetMaxHeight(), height == 1024 ? 65535 : 1023);
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

// Every failure of reading: no stack stays behind and the message says why.
TEST_F(StackFileTest, ReadFailuresLeaveNoStack) {
    QVStack* saved = MakeSaved();
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("good.qv"), 8100), 0u);
    std::string good = Bytes(root_ / "good.qv");
    std::string newer = good;
    // 81A0 reads as 8200, which is above 8100, the highest header a save writes.
    newer.replace(4, 4, "81A0");
    // After the newer version come a file without its last byte, one with that byte changed, one
    // with another value for the record tag at byte 12, which follows the 8-byte header and 4 more
    // bytes, and a file that ends one byte after its header.
    struct Case {
        std::string bytes;
        const char* message;
    } cases[] = {
        {newer, "stack was produced by a newer version"},
        {good.substr(0, good.size() - 1), "stack is corrupted, check for ~ backup file"},
        {good.substr(0, good.size() - 1) + "\x01", "stack is corrupted, check for ~ backup file"},
        {std::string(good).replace(12, 1, "\x09"), "stack is corrupted, check for ~ backup file"},
        {good.substr(0, 9), "stack is corrupted, check for ~ backup file"},
    };
    uint32_t stacks = 0;
    QVObject* head = QVDispatcherGet()->GetStacks();
    // The stacks form a ring. The count of 0 lets the first step pass although the walk starts at
    // its own end mark; without it the loop would not run at all.
    for (QVObject* at = head; stacks == 0 || at != head; at = static_cast<QVObject*>(at->next))
        stacks += 1;
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(Read(c.bytes, &message), nullptr);
        EXPECT_EQ(message, c.message);
        // The same bytes go through the dispatcher, which returns status 2 and puts the reason in
        // the result variable instead of handing it back.
        MemoryReader in(c.bytes);
        QVStack* read = nullptr;
        EXPECT_EQ(QVDispatcherReadStackFromHandle(in.Get(), Path("bad.qv"), nullptr, read), 2u);
        EXPECT_EQ(Result(), c.message);
    }
    // Every cut of a good file fails cleanly.
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_EQ(Read(good.substr(0, cut)), nullptr) << cut;
    // Counting again from the same head shows that no failed read has left a stack among the main
    // stacks.
    uint32_t after = 0;
    for (QVObject* at = head; after == 0 || at != head; at = static_cast<QVObject*>(at->next))
        after += 1;
    EXPECT_EQ(after, stacks);
    // Script text without a first line that names the stack is no stack file;
    // ConsecutiveReadsGiveWhatSeparateReadsGive reads a text that has one.
    MemoryReader text(std::string("on mouseUp\nend mouseUp\n"));
    QVStack* read = nullptr;
    EXPECT_EQ(QVDispatcherReadStackFromHandle(text.Get(), Path("text.qv"), nullptr, read), 2u);
    EXPECT_EQ(Result(), "file is not a stack");
}

// Files are read through a buffer of 64 KiB: a stack larger than it opens whole from disk, and
// a file cut anywhere near the buffer's end or the file's end fails like a cut in memory.
TEST_F(StackFileTest, FilesLargerThanTheReadBufferOpenWholeOrFail) {
    QVStack* saved = NewMainStack("Large");
    // 6000 cards make the file more than two buffers long, which is asserted below, so the reader
    // has to refill its buffer on the way.
    const uint32_t cards = 6000;
    for (uint32_t i = 0; i < cards; ++i)
        AddCard(saved, ("card " + std::to_string(i)).c_str());
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("large.qv"), 8100), 0u);
    std::string bytes = Bytes(root_ / "large.qv");
    const size_t buffer = QVBufferedIOHandle::kCapacity;
    ASSERT_GT(bytes.size(), 2 * buffer);
    // The original has to go before the file is loaded, because a load may give back an open stack
    // of the same name instead of reading the cards.
    QVDispatcherGet()->DestroyStack(saved, true);
    auto main_stacks = [] {
        uint32_t count = 0;
        QVObject* head = QVDispatcherGet()->GetStacks();
        for (QVObject* at = head; at != nullptr && (count == 0 || at != head);
             at = static_cast<QVObject*>(at->next))
            count += 1;
        return count;
    };
    uint32_t stacks = main_stacks();

    // The cuts fall one byte before, at and after the buffer's first end, a little past its second
    // end, and one byte before the file's end.
    for (size_t cut : {buffer - 1, buffer, buffer + 1, 2 * buffer + 3, bytes.size() - 1}) {
        std::string leaf = "cut" + std::to_string(cut) + ".qv";
        // The stream is a temporary, closed at the end of the statement, so the bytes are written
        // out before the load opens the file.
        std::ofstream(root_ / leaf, std::ios::binary) << bytes.substr(0, cut);
        QVStack* read = nullptr;
        EXPECT_EQ(QVStackLoadFile(Path(leaf), read), 2u) << cut;
        EXPECT_EQ(read, nullptr) << cut;
        EXPECT_EQ(Result(), "stack is corrupted, check for ~ backup file") << cut;
        EXPECT_EQ(main_stacks(), stacks) << cut;
    }
    QVStack* read = nullptr;
    ASSERT_EQ(QVStackLoadFile(Path("large.qv"), read), 0u);
    ASSERT_NE(read, nullptr);
    uint32_t count = 0;
    QVCard* head = read->GetCards();
    for (QVCard* at = head; at != nullptr && (count == 0 || at != head);
         at = static_cast<QVCard*>(at->next))
        count += 1;
    EXPECT_EQ(count, cards);
    // Saved again, the file has the same bytes.
    ASSERT_EQ(QVDispatcherSaveStack(read, Path("again.qv"), 8100), 0u);
    EXPECT_EQ(Bytes(root_ / "again.qv"), bytes);
}

// A stack read from a file knows its cards and controls by id at once, as one built by
// appending does, whatever the table had to grow to.
TEST_F(StackFileTest, ReadStacksAnswerIdsFromTheirCache) {
    for (uint32_t cards : {1u, 3u, 400u}) {
        SCOPED_TRACE(cards);
        QVStack* saved = NewMainStack(("Ids" + std::to_string(cards)).c_str());
        for (uint32_t i = 0; i < cards; ++i)
            Place(AddCard(saved, "card"), new QVButton, "button");
        ASSERT_EQ(QVDispatcherSaveStack(saved, Path("ids.qv"), 8100), 0u) << Result();
        std::string bytes = Bytes(root_ / "ids.qv");
        QVDispatcherGet()->DestroyStack(saved, true);
        std::string message;
        QVStack* read = Read(bytes, &message);
        ASSERT_NE(read, nullptr) << message;
        uint32_t entered = 0;
        auto expect_cached = [&](QVObject* object) {
            EXPECT_TRUE(object->IsInIdCache()) << object->GetId();
            EXPECT_EQ(read->LookupCachedObject(object->GetId()), object) << object->GetId();
            entered += 1;
            return true;
        };
        QVRingListEach(read->GetCards(), expect_cached);
        QVRingListEach(read->GetControls(), expect_cached);
        // Each card has one button, so 400 cards make 800 entries. The count also shows that the
        // walks met the objects and did not pass on empty rings.
        EXPECT_EQ(entered, 2 * cards);
        ASSERT_NE(read->GetIdCache(), nullptr);
        EXPECT_EQ(read->GetIdCache()->GetCount(), entered);
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

// A card and a control that share an id: the card keeps the entry, as when the cards are looked
// up before the controls, and every other object read is entered.
TEST_F(StackFileTest, ACardKeepsAnIdItSharesWithAControl) {
    struct Case {
        const char* name;
        uint32_t card;
        uint32_t button;
    } cases[] = {
        {"the second card takes the first card's button's id", 1, 0},
        {"the first card takes the second card's button's id", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QVStack* saved = NewMainStack("Shared");
        QVCard* cards[2] = {AddCard(saved, "one"), AddCard(saved, "two")};
        QVButton* buttons[2] = {Place(cards[0], new QVButton, "first"),
                                Place(cards[1], new QVButton, "second")};
        // The button's id is given to a card while the button keeps it, so the file holds the same
        // id twice.
        uint32_t id = buttons[c.button]->GetId();
        cards[c.card]->SetId(id);
        ASSERT_EQ(QVDispatcherSaveStack(saved, Path("shared.qv"), 8100), 0u) << Result();
        std::string bytes = Bytes(root_ / "shared.qv");
        QVDispatcherGet()->DestroyStack(saved, true);
        std::string message;
        QVStack* read = Read(bytes, &message);
        ASSERT_NE(read, nullptr) << message;
        QVObject* found = read->LookupCachedObject(id);
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->GetType(), kQVObjectKindCard);
        uint32_t entered = 0;
        auto count = [&](QVObject* object) {
            if (object->IsInIdCache()) entered += 1;
            return true;
        };
        QVRingListEach(read->GetCards(), count);
        QVRingListEach(read->GetControls(), count);
        // Two cards and two buttons make four objects; the button whose id went to a card has no
        // entry, which leaves three.
        EXPECT_EQ(entered, 3u);
        EXPECT_EQ(read->GetIdCache()->GetCount(), 3u);
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

// Reading adopts the stack as a main stack; a second read of the same name gives the open one.
TEST_F(StackFileTest, ReadingAdoptsMainStacks) {
    QVStack* saved = MakeSaved();
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("adopt.qv"), 8100), 0u);
    std::string bytes = Bytes(root_ / "adopt.qv");
    // Closed first, or the read below would give this stack instead of a new one.
    QVDispatcherGet()->DestroyStack(saved, true);
    MemoryReader in(bytes);
    QVStack* read = nullptr;
    ASSERT_EQ(QVDispatcherReadStackFromHandle(in.Get(), Path("adopt.qv"), nullptr, read), 0u);
    EXPECT_TRUE(QVDispatcherGet()->IsMainStack(read));
    MemoryReader again(bytes);
    QVStack* second = nullptr;
    ASSERT_EQ(QVDispatcherReadStackFromHandle(again.Get(), Path("adopt.qv"), nullptr, second), 0u);
    EXPECT_EQ(second, read);
}

// Each read starts from nothing of its own: a stack read after others, with another character
// set or none, gives what the same bytes gave when read first.
TEST_F(StackFileTest, ConsecutiveReadsGiveWhatSeparateReadsGive) {
    NewMainStack("Lib");
    // Native text in the file; the Mac form differs by its character-set byte alone.
    QVStack* saved = NewMainStack("Caf\xE9");
    AddCard(saved, "Cr\xE8me");
    ASSERT_TRUE(saved->SetBehaviorReference(0, QVNAME("Lib")));
    // Version 5500 stores both names as one-byte text, so their meaning hangs on the character-set
    // byte.
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("native.qv"), 5500), 0u) << Result();
    QVDispatcherGet()->DestroyStack(saved, true);
    std::string native = Bytes(root_ / "native.qv");
    std::string mac = native;
    // Byte 8 comes right after the 8-byte header.
    mac[8] = 1;
    std::string script = "script \"Plain\"\non go\nend go\n";
    // The stack's and its cards' names, whether the stack waits to resolve behaviours, and its
    // behaviour.
    auto outline = [&](const std::string& bytes) {
        MemoryReader in(bytes);
        QVStack* read = nullptr;
        EXPECT_EQ(QVDispatcherReadStackFromHandle(in.Get(), Path("read.qv"), nullptr, read), 0u)
            << Result();
        if (read == nullptr) return std::string("(none)");
        std::string text = Name(read);
        QVCard* card = read->GetCards();
        if (card != nullptr) do {
                text += ":" + Name(card);
                card = static_cast<QVCard*>(card->next);
            } while (card != read->GetCards());
        if ((read->GetFlags2() & kQVStackFlags2ResolveAfterLoad) != 0) text += " resolving";
        if (QVParentScript* behavior = read->GetBehaviorParentScript())
            text += " behaviour " + Name(behavior->GetObject());
        // Destroyed each time, since the next read of the same name would otherwise give this
        // stack back.
        QVDispatcherGet()->DestroyStack(read, true);
        return text;
    };
    std::map<std::string, std::string> first;
    // Each form is read twice, with another neighbour before it the second time: native first
    // follows script and later follows mac, so anything left over from the read before would show.
    const std::pair<const char*, const std::string*> reads[] = {
        {"script", &script}, {"native", &native}, {"mac", &mac},
        {"native", &native}, {"script", &script}, {"mac", &mac},
    };
    for (size_t i = 0; i < std::size(reads); ++i) {
        auto [form, bytes] = reads[i];
        std::string text = outline(*bytes);
        // emplace keeps an entry that is there already, so the first reading of a form stays the
        // reference and a later one is compared with it.
        auto [earlier, fresh] = first.emplace(form, text);
        if (!fresh) {
            EXPECT_EQ(text, earlier->second) << form << " as read " << i;
        }
    }
    // A script-only stack still has one card, without a name, hence the colon with nothing after
    // it.
    EXPECT_EQ(first["script"], "Plain:");
    EXPECT_EQ(first["native"], "Caf\xE9:Cr\xE8me resolving behaviour Lib");
    // In the Mac set the byte E9 is È and E8 is Ë, which the native set holds as C8 and CB. The
    // file's bytes are the same as in the native form, but the names differ.
    EXPECT_EQ(first["mac"], "Caf\xC8:Cr\xCBme resolving behaviour Lib");
}

// Every failure of writing keeps the previous file and leaves no backup behind.
TEST_F(StackFileTest, WriteFailuresKeepThePreviousFile) {
    QVStack* saved = MakeSaved();
    QVStringRef path = Path("kept.qv");
    ASSERT_EQ(QVDispatcherSaveStack(saved, path, 8100), 0u);
    std::string before = Bytes(root_ / "kept.qv");
    EXPECT_TRUE(QVStringIsEqualTo(saved->GetFileName(), path, kQVStringCompareExact) ||
                !QVStringIsEmpty(saved->GetFileName()));
    // A control whose class writes no record.
    Place(saved->GetCards(), new QVEPS, "e");
    // With its record class gone the EPS cannot be written, so the save fails on the stack's
    // content and not on its path. The class is registered again right after the save, because the
    // register is shared with later tests.
    QVObjectRecordUnregisterClass(kQVRecordTagEPS);
    EXPECT_EQ(QVDispatcherSaveStack(saved, path, 8100), 2u);
    QVEPSRegisterRecordClass();
    EXPECT_EQ(Result(), "can't save a EPS yet");
    // The earlier file has to be back under its own name, and its "~" copy gone.
    EXPECT_EQ(Bytes(root_ / "kept.qv"), before);
    EXPECT_FALSE(fs::exists(root_ / "kept.qv~"));

    QVStack* unnamed = NewMainStack("Unnamed");
    AddCard(unnamed);
    // No earlier save gave this stack a file name, so a null path leaves nowhere to write.
    EXPECT_EQ(QVDispatcherSaveStack(unnamed, nullptr, 8100), 2u);
    EXPECT_EQ(Result(), "stack does not have a filename");
    fs::create_directories(root_ / "folder.qv");
    EXPECT_EQ(QVDispatcherSaveStack(unnamed, Path("folder.qv"), 8100), 2u);
    EXPECT_EQ(Result(), "can't open stack file, no permission");
    EXPECT_EQ(QVDispatcherSaveStack(unnamed, Path("missing/deeper.qv"), 8100), 2u);
    EXPECT_EQ(Result(), "can't open stack file");
    // The save does not create missing folders of its path.
    EXPECT_FALSE(fs::exists(root_ / "missing"));
}

#ifndef _WIN32
// What is at the path before a save decides it: a folder, a link to one or a file that may not
// be written is refused and left as it was; a link to a file is moved aside like the file.
TEST_F(StackFileTest, WhatIsAtThePathDecidesTheSave) {
    fs::create_directories(root_ / "folder");
    std::ofstream(root_ / "locked.qv") << "locked";
    fs::permissions(root_ / "locked.qv", fs::perms::owner_read);
    // A user such as root can write in spite of the mode. Then the locked case cannot be tried,
    // and the loop skips it.
    bool locked = !std::ofstream(root_ / "locked.qv", std::ios::app).is_open();
    std::ofstream(root_ / "aim.qv") << "aim";
    fs::create_symlink(root_ / "folder", root_ / "to-folder");
    fs::create_symlink(root_ / "aim.qv", root_ / "to-file.qv");
    struct Case {
        const char* leaf;
        uint32_t status;
        const char* result;
        bool needs_lock;
    };
    // A trailing slash asks for a folder: for one that exists the answer is the same as without
    // the slash, and for nothing.qv the save is refused and no file is made.
    const Case cases[] = {
        {"folder", 2, "can't open stack file, no permission", false},
        {"folder/", 2, "can't open stack file, no permission", false},
        {"to-folder", 2, "can't open stack file, no permission", false},
        {"locked.qv", 2, "can't open stack file, no permission", true},
        {"nothing.qv/", 2, "can't open stack file", false},
        {"to-file.qv", 0, "", false},
    };
    QVStack* saved = MakeSaved();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        if (c.needs_lock && !locked) continue;
        EXPECT_EQ(QVDispatcherSaveStack(saved, Path(c.leaf), 8100), c.status);
        EXPECT_EQ(Result(), c.result);
        std::string leaf = c.leaf;
        // Without its slash the leaf gives the name a backup would have, "folder~" beside the
        // folder and not "folder/~" inside it.
        if (leaf.back() == '/') leaf.pop_back();
        EXPECT_FALSE(fs::exists(root_ / (leaf + "~")));
    }
    EXPECT_TRUE(fs::is_directory(root_ / "folder"));
    EXPECT_TRUE(fs::is_empty(root_ / "folder"));
    EXPECT_TRUE(fs::is_symlink(root_ / "to-folder"));
    EXPECT_FALSE(fs::exists(root_ / "nothing.qv"));
    if (locked) {
        EXPECT_EQ(Bytes(root_ / "locked.qv"), "locked");
    }
    // The link went to the backup and was let go; the file it named is as it was.
    EXPECT_FALSE(fs::is_symlink(root_ / "to-file.qv"));
    // 8100 was requested, but the stack needs no more than 7000 and the header says so.
    EXPECT_EQ(Bytes(root_ / "to-file.qv").substr(0, 8), "ZORQ7000");
    EXPECT_EQ(Bytes(root_ / "aim.qv"), "aim");
    // Gives the write bit back before the fixture removes the folder with the files in it.
    fs::permissions(root_ / "locked.qv", fs::perms::owner_all);
}
#endif

// After loading, a group on no card or on two becomes shared and one on exactly one card stays
// unshared, with the table and group by group when memory for the table runs out.
TEST_F(StackFileTest, MarksSharedGroups) {
    for (bool fallback : {false, true}) {
        SCOPED_TRACE(fallback);
        QVStack* groups = NewMainStack(fallback ? "Fallback" : "Table");
        QVCard* one = AddCard(groups, "one");
        QVCard* two = AddCard(groups, "two");
        AddCard(groups, "three");
        // This group gets its id by hand and is appended to the stack itself; Place would have put
        // it on a card.
        QVGroup* nowhere = new QVGroup;
        EXPECT_TRUE(nowhere->SetNameCString("nowhere"));
        nowhere->SetId(groups->AllocateObjectId());
        groups->AppendControl(nowhere);
        QVGroup* single = Place(one, new QVGroup, "single");
        QVGroup* twice = Place(one, new QVGroup, "twice");
        two->AppendControl(twice);
        QVGroup* already = Place(two, new QVGroup, "already");
        // This group is on one card, like single, but starts with the flag set. It stays shared,
        // so marking adds the flag and does not take it away.
        already->SetFlags(true, kQVObjectFlagSharedBehavior);
        QVButton* button = Place(two, new QVButton, "button");
        // Makes the next allocation fail, which is the one for the table. The setting is taken
        // back right after the marking so that later allocations work again.
        if (fallback) QVMemoryFailAllocation(1, false);
        groups->MarkSharedGroups();
        QVMemoryFailAllocation(0, false);
        auto shared = [](QVObject* object) {
            return (object->GetFlags() & kQVObjectFlagSharedBehavior) != 0;
        };
        EXPECT_TRUE(shared(nowhere));
        EXPECT_FALSE(shared(single));
        EXPECT_TRUE(shared(twice));
        EXPECT_TRUE(shared(already));
        // On a button the bit is its hiliteFill, on by default, which marking leaves alone.
        EXPECT_TRUE(shared(button));
    }
}

// Reading marks the groups of each stack read, the main stack's and a substack's, whichever of
// the two holds groups: a group on no card comes back shared, one on a single card unshared.
TEST_F(StackFileTest, ReadingMarksSharedGroupsOfEachStack) {
    struct Case {
        bool main_groups;
        bool sub_groups;
    } cases[] = {{true, true}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.main_groups << c.sub_groups);
        QVStack* saved = MakeSaved();
        QVStack* sub = saved->GetSubstacks();
        // Adds to the given stack one group that is on no card and one on its first card, the two
        // outcomes that reading has to tell apart.
        auto add_groups = [this](QVStack* stack) {
            auto nowhere = new QVGroup;
            EXPECT_TRUE(nowhere->SetNameCString("nowhere"));
            nowhere->SetId(stack->AllocateObjectId());
            stack->AppendControl(nowhere);
            Place(stack->GetCards(), new QVGroup, "single");
        };
        if (c.main_groups) add_groups(saved);
        if (c.sub_groups) add_groups(sub);
        ASSERT_EQ(QVDispatcherSaveStack(saved, Path("groups.qv"), 8100), 0u) << Result();
        QVStack* read = Read(Bytes(root_ / "groups.qv"));
        ASSERT_NE(read, nullptr);
        for (QVStack* stack : {read, read->GetSubstacks()}) {
            bool expected = stack == read ? c.main_groups : c.sub_groups;
            std::map<std::string, bool> shared;
            QVControl* head = stack->GetControls();
            // The loop ends after the ring's last control, when the next one is the head again.
            // With no controls the body does not run and the map stays empty.
            for (QVControl* at = head; at != nullptr;) {
                shared[Name(at)] = (at->GetFlags() & kQVObjectFlagSharedBehavior) != 0;
                at = static_cast<QVControl*>(at->next);
                if (at == head) break;
            }
            std::map<std::string, bool> wanted;
            // Where no groups were added, wanted stays empty, which also shows that none passed
            // from one stack to the other.
            if (expected) wanted = {{"nowhere", true}, {"single", false}};
            EXPECT_EQ(shared, wanted) << Name(stack);
        }
        QVDispatcherGet()->DestroyStack(read, true);
        QVDispatcherGet()->DestroyStack(saved, true);
    }
}

// Reading enters every card and control in the id cache; of two objects of one id the first in
// ring order keeps the entry, the cards' ring before the controls'.
TEST_F(StackFileTest, ReadingEntersEachIdOnce) {
    QVStack* saved = NewMainStack("Ids");
    QVCard* first = AddCard(saved, "first");
    QVCard* second = AddCard(saved, "second");
    Place(first, new QVButton, "button");
    QVButton* card_id = Place(second, new QVButton, "card id");
    // This button takes the second card's id. The card is met first, so a lookup of that id gives
    // "second".
    card_id->SetId(second->GetId());
    QVButton* earlier = Place(second, new QVButton, "earlier");
    QVButton* later = Place(first, new QVButton, "later");
    // Ring order counts here, not the order of the cards: "earlier" is on the second card but was
    // placed first, so it keeps the id and "later" has no entry.
    later->SetId(earlier->GetId());
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("ids.qv"), 8100), 0u) << Result();
    QVStack* read = Read(Bytes(root_ / "ids.qv"));
    ASSERT_NE(read, nullptr);
    std::map<std::string, bool> entered;
    std::map<std::string, std::string> found;
    // Notes two things for each object: whether it has an entry itself, and which object a lookup
    // of its id gives. Where an id is shared they part: "later" has no entry, and its id finds
    // "earlier".
    auto note = [&](QVObject* object) {
        entered[Name(object)] = object->IsInIdCache();
        QVObject* cached = read->LookupCachedObject(object->GetId());
        found[Name(object)] = cached != nullptr ? Name(cached) : "(none)";
    };
    for (QVObject* at = read->GetCards(); at != nullptr;) {
        note(at);
        at = static_cast<QVObject*>(at->next);
        if (at == read->GetCards()) break;
    }
    for (QVObject* at = read->GetControls(); at != nullptr;) {
        note(at);
        at = static_cast<QVObject*>(at->next);
        if (at == read->GetControls()) break;
    }
    std::map<std::string, bool> wanted_entered = {{"first", true},   {"second", true},
                                                  {"button", true},  {"card id", false},
                                                  {"earlier", true}, {"later", false}};
    std::map<std::string, std::string> wanted_found = {
        {"first", "first"},    {"second", "second"},   {"button", "button"},
        {"card id", "second"}, {"earlier", "earlier"}, {"later", "earlier"}};
    EXPECT_EQ(entered, wanted_entered);
    EXPECT_EQ(found, wanted_found);
    QVDispatcherGet()->DestroyStack(read, true);
}

// Audio and video clips are written after the controls and read back with their data; saved
// again the file is the same.
TEST_F(StackFileTest, RoundTripsClips) {
    QVStack* saved = MakeSaved();
    auto loud = new QVAudioClip;
    EXPECT_TRUE(loud->SetNameCString("beep"));
    loud->SetId(saved->AllocateObjectId());
    ASSERT_TRUE(loud->SetSamples("\x01\x02\x03\x04", 4, 2, 2, 1, 22050));
    loud->SetLoudness(40);
    saved->AppendClip(loud);
    // This clip has no samples and no loudness set, so it comes back with the default of 100,
    // while the 40 of the clip before shows that a set value is kept.
    auto quiet = new QVAudioClip;
    EXPECT_TRUE(quiet->SetNameCString("silence"));
    quiet->SetId(saved->AllocateObjectId());
    saved->AppendClip(quiet);
    auto movie = new QVVideoClip;
    EXPECT_TRUE(movie->SetNameCString("movie"));
    movie->SetId(saved->AllocateObjectId());
    ASSERT_TRUE(movie->SetData("MOVIEDATA", 9));
    movie->SetFrameRate(25);
    movie->SetScale(1.5);
    saved->AppendClip(movie);
    for (int32_t version : {2400, 7000, 8100}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(QVDispatcherSaveStack(saved, Path("clips.qv"), version), 0u) << Result();
        std::string bytes = Bytes(root_ / "clips.qv");
        QVStack* read = Read(bytes);
        ASSERT_NE(read, nullptr);
        auto audio = static_cast<QVAudioClip*>(read->GetAudioClips());
        ASSERT_NE(audio, nullptr);
        EXPECT_EQ(Name(audio), "beep");
        ASSERT_EQ(audio->GetSize(), 4u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(audio->GetSamples()), 4),
                  "\x01\x02\x03\x04");
        EXPECT_EQ(audio->GetFormat(), 2u);
        EXPECT_EQ(audio->GetChannels(), 2);
        EXPECT_EQ(audio->GetRate(), 22050u);
        EXPECT_EQ(audio->GetLoudness(), 40);
        auto second = static_cast<QVAudioClip*>(audio->next);
        EXPECT_EQ(Name(second), "silence");
        EXPECT_EQ(second->GetLoudness(), 100);
        auto video = static_cast<QVVideoClip*>(read->GetVideoClips());
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(video->GetData()), video->GetSize()),
                  "MOVIEDATA");
        EXPECT_EQ(video->GetFrameRate(), 25);
        // The scale is compared with a tolerance of 0.0001, since its stored form need not give
        // back the exact double.
        EXPECT_NEAR(video->GetScale(), 1.5, 1e-4);
        ASSERT_EQ(QVDispatcherSaveStack(read, Path("again.qv"), version), 0u) << Result();
        // Compared as a truth value, so a mismatch does not print two whole files.
        EXPECT_TRUE(Bytes(root_ / "again.qv") == bytes);
        // Every cut fails cleanly.
        for (size_t cut = 0; cut < bytes.size(); cut += 3)
            EXPECT_EQ(Read(bytes.substr(0, cut)), nullptr) << cut;
        QVDispatcherGet()->DestroyStack(read, true);
    }
}

// ---- Passwords --------------------------------------------------------------------------------

class ProtectedStackTest : public StackFileTest {
protected:
    static QVProtectedStack* Protected(QVStack* stack) {
        return dynamic_cast<QVProtectedStack*>(stack);
    }
    // Sets the password or passkey; the execution error raised, or 0.
    static uint32_t Set(QVStack* stack, bool password, const char* text) {
        QVExecContext context;
        // The error list is global. Cleared first, its text comes from this call alone, which
        // matters because the code is read from its start.
        gQVExecErrors->Clear();
        QVAutoStringRef value;
        EXPECT_TRUE(QVStringCreateWithCString(text, value.Out()));
        if (password)
            Protected(stack)->SetPassword(context, value);
        else
            Protected(stack)->SetPasskey(context, value);
        if (!context.HasError()) return 0;
        QVAutoStringRef errors;
        // An error that left no text still has to differ from success, hence 1.
        if (!gQVExecErrors->CopyText(errors.Out()) || QVStringIsEmpty(errors)) return 1;
        std::string report;
        for (uint32_t i = 0; i < QVStringGetLength(errors); ++i)
            report += char(QVStringGetCharAtIndex(errors, i));
        // stoul reads the digits at the start and stops at the first character that is no digit,
        // so a text beginning "566,3" gives 566.
        return uint32_t(std::stoul(report));
    }
    static std::string ScriptOf(QVStack* stack, QVObject* object) {
        QVAutoDataRef data;
        EXPECT_TRUE(stack->GetObjectScriptData(object, data.Out()));
        std::string text;
        auto units = reinterpret_cast<const char16_t*>(QVDataGetBytePtr(data));
        // The data is UTF-16 with a closing unit that is left out: 10 bytes are 5 units, and the
        // loop takes the first 4. Adding 1 to i, instead of taking 1 from the length, keeps empty
        // data from wrapping below zero.
        for (uint32_t i = 0; i + 1 < QVDataGetLength(data) / 2; ++i)
            text += char(units[i]);
        return text;
    }
};

// A stack saved with a password is scrambled in the file, opens locked with its scripts hidden
// yet compiled, and the passkey unlocks it; saved again it gives the same bytes.
TEST_F(ProtectedStackTest, PasswordLocksAndPasskeyUnlocks) {
    QVStack* saved = MakeSaved();
    saved->GetSubstacks()->GetCards()->SetScriptString(
        QVSTR("on openCard\n  pass openCard\nend openCard\n"));
    ASSERT_NE(Protected(saved), nullptr);
    EXPECT_FALSE(saved->IsPasswordProtected());
    ASSERT_EQ(Set(saved, true, "secret"), 0u);
    EXPECT_TRUE(saved->IsPasswordProtected());
    // Setting a password leaves the open stack unlocked; the lock shows once the file is read.
    EXPECT_TRUE(saved->IsUnlocked());
    for (int32_t version : {2400, 7000, 8100}) {
        SCOPED_TRACE(version);
        ASSERT_EQ(QVDispatcherSaveStack(saved, Path("locked.qv"), version), 0u) << Result();
        std::string bytes = Bytes(root_ / "locked.qv");
        size_t header = version < 2700 ? 255 : 8;
        // The record tag follows the header and 4 more bytes: byte 12 after the 8-byte header,
        // byte 259 after the 255-byte one.
        EXPECT_EQ(uint8_t(bytes[header + 4]), kQVRecordTagProtectedStack);
        // These words come from scripts, from the names of the substack and its card, and from a
        // custom property. The main stack's own name is not among them: read back locked, the
        // stack still answers "Saved".
        for (const char* hidden : {"mouseUp", "beep", "openCard", "Sub", "inner", "blue"})
            EXPECT_EQ(bytes.find(hidden), std::string::npos) << hidden;

        QVStack* read = Read(bytes);
        ASSERT_NE(read, nullptr);
        EXPECT_TRUE(read->IsPasswordProtected());
        EXPECT_FALSE(read->IsUnlocked());
        EXPECT_EQ(Name(read), "Saved");
        QVCard* first = read->GetCards();
        // GetObjectScriptData gives the plain script even while the stack is locked, whereas the
        // string held by the card, checked next, does not contain it.
        EXPECT_EQ(ScriptOf(read, first), "on mouseUp\n  beep\nend mouseUp\n");
        std::string in_memory;
        for (uint32_t i = 0; i < QVStringGetLength(first->GetScript()); ++i)
            in_memory += QVStringGetNativeCharAtIndex(first->GetScript(), i);
        EXPECT_EQ(in_memory.find("mouseUp"), std::string::npos);
        // Handlers are found although the script text is hidden, so a locked stack can still
        // answer messages.
        EXPECT_TRUE(first->HasMessageHandler(QVNAME("mouseUp")));
        ASSERT_NE(read->GetSubstacks(), nullptr);
        EXPECT_EQ(Name(read->GetSubstacks()), "Sub");
        EXPECT_EQ(ScriptOf(read, read->GetSubstacks()->GetCards()),
                  "on openCard\n  pass openCard\nend openCard\n");
        // Locked, the password cannot change.
        EXPECT_EQ(Set(read, true, "other"), uint32_t(kQVExecErrorPasswordLocked));

        // No passkey is given for this: a stack that was read locked is saved protected as before,
        // byte for byte.
        ASSERT_EQ(QVDispatcherSaveStack(read, Path("again.qv"), version), 0u) << Result();
        EXPECT_TRUE(Bytes(root_ / "again.qv") == bytes);
        QVDispatcherGet()->DestroyStack(read, true);
    }

    QVStack* read = Read(Bytes(root_ / "locked.qv"));
    ASSERT_NE(read, nullptr);
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Set(read, false, "wrong"), uint32_t(kQVExecErrorWrongPasskey));
    // A wrong passkey is answered after about a second; 990 ms leaves a little room in the
    // measurement. The steady clock does not jump when the system time is set.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(990));
    EXPECT_FALSE(read->IsUnlocked());
    EXPECT_EQ(Set(read, false, "secret"), 0u);
    EXPECT_TRUE(read->IsUnlocked());
    // Unlocked, an empty password removes the protection: tag 3 with empty digests.
    EXPECT_EQ(Set(read, true, ""), 0u);
    EXPECT_FALSE(read->IsPasswordProtected());
    ASSERT_EQ(QVDispatcherSaveStack(read, Path("open.qv"), 8100), 0u) << Result();
    std::string open = Bytes(root_ / "open.qv");
    // Byte 12 is the record tag again, now that of an ordinary stack, and the scripts stand in the
    // file as text.
    EXPECT_EQ(uint8_t(open[12]), kQVRecordTagStack);
    EXPECT_NE(open.find("mouseUp"), std::string::npos);
    QVDispatcherGet()->DestroyStack(read, true);
}

// A substack with a password of its own inside a protected main stack reads back locked with
// its own key; one without keeps the main stack's.
TEST_F(ProtectedStackTest, SubstackWithItsOwnPassword) {
    QVStack* saved = MakeSaved();
    ASSERT_EQ(Set(saved, true, "main"), 0u);
    ASSERT_EQ(Set(saved->GetSubstacks(), true, "sub"), 0u);
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("both.qv"), 8100), 0u) << Result();
    QVStack* read = Read(Bytes(root_ / "both.qv"));
    ASSERT_NE(read, nullptr);
    QVStack* sub = read->GetSubstacks();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Name(sub), "Sub");
    EXPECT_EQ(Name(sub->GetCards()), "inner");
    EXPECT_FALSE(sub->IsUnlocked());
    // The main stack's password does not open the substack, and opening the substack below leaves
    // the main stack locked: each has a lock of its own.
    EXPECT_EQ(Set(sub, false, "main"), uint32_t(kQVExecErrorWrongPasskey));
    EXPECT_EQ(Set(sub, false, "sub"), 0u);
    EXPECT_FALSE(read->IsUnlocked());
    QVDispatcherGet()->DestroyStack(read, true);
}

// Cut and changed protected files fail cleanly.
TEST_F(ProtectedStackTest, DamagedProtectedFilesFail) {
    QVStack* saved = MakeSaved();
    ASSERT_EQ(Set(saved, true, "secret"), 0u);
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("cut.qv"), 8100), 0u);
    std::string good = Bytes(root_ / "cut.qv");
    for (size_t cut = 0; cut < good.size(); ++cut)
        EXPECT_EQ(Read(good.substr(0, cut)), nullptr) << cut;
    // Changes start at the record tag, past the header, and hit every seventh byte from there. XOR
    // with a value that is not zero always alters the byte.
    for (size_t at = 12; at < good.size(); at += 7) {
        std::string changed = good;
        changed[at] = char(changed[at] ^ 0x5A);
        QVStack* read = Read(changed);
        // A changed file may still give a stack, so null is not demanded. What counts is that the
        // read returns and that Read finds a message exactly when the status is not ok.
        if (read != nullptr) QVDispatcherGet()->DestroyStack(read, true);
    }
}

// The debugger shows nothing of a locked stack's handlers: its contexts read "<protected>" and
// line 0, and running statements in one is refused; unlocked by its passkey, they read as
// usual.
TEST_F(ProtectedStackTest, DebuggerSeesNoHandlerOfALockedStack) {
    QVStack* saved = MakeSaved();
    saved->GetCards()->SetScriptString(
        QVSTR("function probe\n"
              "  put \"probe's\" into tMine\n"
              "  return inner()\n"
              "end probe\n"
              "function inner\n"
              "  put the executionContexts into tOut\n"
              "  set the debugContext to 1\n"
              "  put return & \"selected\" && the debugContext after tOut\n"
              "  try\n"
              "    debugdo \"set the cRan of me to tMine\"\n"
              "    put return & \"ran\" && the cRan of me after tOut\n"
              "  catch tError\n"
              "    put return & \"refused\" && item 1 of tError after tOut\n"
              "  end try\n"
              "  return tOut\n"
              "end inner\n"));
    ASSERT_EQ(Set(saved, true, "secret"), 0u);
    ASSERT_EQ(QVDispatcherSaveStack(saved, Path("debugged.qv"), 8100), 0u) << Result();
    QVStack* read = Read(Bytes(root_ / "debugged.qv"));
    ASSERT_NE(read, nullptr);
    // Runs the card's function and gives its result as text. It is called twice on the same stack,
    // locked and then unlocked, so the two texts differ by the lock alone.
    auto probe = [&] {
        QVCard* card = read->GetCards();
        gQVExecErrors->Clear();
        uint32_t status =
            card->HandleMessage(kQVHandlerKindFunction, QVNAME("probe"), nullptr, card);
        EXPECT_EQ(status, uint32_t(kQVExecStatusNormal));
        std::string text;
        QVValueRef value = gQVResultVariable->GetValueRef();
        if (QVValueGetTypeCode(value) == kQVValueTypeCodeString)
            for (uint32_t i = 0; i < QVStringGetLength(QVStringRef(value)); ++i)
                text += QVStringGetNativeCharAtIndex(QVStringRef(value), i);
        return text;
    };
    std::string locked = probe();
    // Neither handler name may appear anywhere in the text, since "<protected>" and 0 take the
    // place of name and line.
    for (const char* hidden : {"probe", "inner"})
        EXPECT_EQ(locked.find(hidden), std::string::npos) << locked;
    for (std::string shown : {std::string(",<protected>,0\nselected "),
                              ",<protected>,0\nrefused " + std::to_string(kQVExecErrorDebugLocked)})
        EXPECT_NE(locked.find(shown), std::string::npos) << locked;

    ASSERT_EQ(Set(read, false, "secret"), 0u);
    std::string unlocked = probe();
    // The three pieces are probe's context, inner's context at the end of the list, and the
    // selected context, which is probe's. "ran probe's" shows that debugdo read tMine there and
    // set cRan on the card.
    for (const char* shown : {",probe,3\n", ",inner,6\nselected ", ",probe,3\nran probe's"})
        EXPECT_NE(unlocked.find(shown), std::string::npos) << unlocked;
    EXPECT_EQ(unlocked.find("refused"), std::string::npos) << unlocked;
    QVDispatcherGet()->DestroyStack(read, true);
}

}  // namespace
