// Reading HyperCard stacks into the import's records: the real stacks' facts, the containers
// and their damaged forms, and the blocks' edge cases as small byte vectors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/import/hc_import.h"

namespace {

// A file that cannot be opened leaves the stream failed, so the iterator is already at its end and
// the result is an empty vector. The tests take empty bytes to mean an absent file; a file of zero
// length looks the same to them.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string Stack(const char* name) {
    return std::string(ZQ_HYPERCARD_DATA_DIR) + "/" + name;
}

std::string Container(const char* name) {
    return std::string(ZQ_HC_CONTAINERS) + "/" + name;
}

// The records of a file, or a failure that skips the test when the file is not there.
#define PARSE_OR_SKIP(import, path)                              \
    std::vector<uint8_t> bytes_##import = ReadFile(path);        \
    if (bytes_##import.empty()) GTEST_SKIP() << "no " << (path); \
    QVHcImport import;                                           \
    ASSERT_TRUE(import.ParseFile(bytes_##import.data(), bytes_##import.size()))

// Searches the cards alone, not the backgrounds, and returns null when no id matches. The pointer
// leads into import.cards, so it holds as long as the import lives and that vector is not changed.
const QVHcCard* FindCard(const QVHcImport& import, uint32_t id) {
    for (const QVHcCard& card : import.cards)
        if (card.id == id) return &card;
    return nullptr;
}

// Shared by the plain stack and its two containers, so all three are held to the same records. The
// ASSERT inside returns from this helper and not from the calling test, which goes on with its own
// checks.
void ExpectCardsAndBackgrounds(const QVHcImport& import) {
    EXPECT_EQ(import.card_ids, (std::vector<uint32_t>{2842, 3767, 4162, 4585, 4660, 5225}));
    std::vector<bool> marks;
    // The marks are kept as raw bytes, such as 0x10, so they are reduced to set or not set before
    // the comparison.
    for (uint8_t mark : import.card_marks)
        marks.push_back(mark != 0);
    EXPECT_EQ(marks, (std::vector<bool>{false, true, false, true, false, false}));
    std::vector<uint32_t> backgrounds;
    for (const QVHcCard& background : import.backgrounds)
        backgrounds.push_back(background.id);
    EXPECT_EQ(backgrounds, (std::vector<uint32_t>{2769, 3887, 5065}));
    // The page order lives in card_ids, so each card record is looked up by its id rather than by
    // its position in import.cards.
    for (uint32_t id : import.card_ids) {
        const QVHcCard* card = FindCard(import, id);
        ASSERT_NE(card, nullptr) << id;
        EXPECT_TRUE(card->background_id == 2769 || card->background_id == 3887 ||
                    card->background_id == 5065);
    }
}

TEST(HcParse, CardsAndBackgroundsInPageOrder) {
    PARSE_OR_SKIP(import, Stack("TestCardsBackgrounds.stack"));
    ExpectCardsAndBackgrounds(import);
    EXPECT_EQ(import.version, 2);
    // A lower bound, since 5225 is the largest card id listed but other things in the stack may
    // have taken higher ids.
    EXPECT_GE(import.highest_id, 5225u);
}

TEST(HcParse, VersionOneStack) {
    PARSE_OR_SKIP(import, Stack("TestV1.stack"));
    EXPECT_EQ(import.version, 1);
    EXPECT_EQ(import.card_ids.size(), 9u);
    EXPECT_EQ(import.backgrounds.size(), 3u);
    EXPECT_EQ(import.card_width, 512);
    EXPECT_EQ(import.card_height, 342);
    // The second card's background field.
    const QVHcCard* second = FindCard(import, import.card_ids.at(1));
    ASSERT_NE(second, nullptr);
    const QVHcCard* background = nullptr;
    for (const QVHcCard& b : import.backgrounds)
        if (b.id == second->background_id) background = &b;
    ASSERT_NE(background, nullptr);
    bool found = false;
    // The text of a background field can differ from card to card, so it is stored with the card;
    // card_part being false tells it from the text of the card's own parts.
    for (const QVHcContents& contents : second->contents)
        if (!contents.card_part && contents.text == "First, Previous, Next, Last, Return")
            found = true;
    EXPECT_TRUE(found);
}

TEST(HcParse, CardProperties) {
    PARSE_OR_SKIP(import, Stack("TestCardProperties.stack"));
    ASSERT_EQ(import.card_ids.size(), 5u);
    const QVHcCard* cards[5];
    for (int i = 0; i < 5; ++i) {
        cards[i] = FindCard(import, import.card_ids[i]);
        ASSERT_NE(cards[i], nullptr);
    }
    // Both flags are checked on a card that has them and on one that does not, so a reader that
    // set a flag everywhere would fail too.
    EXPECT_TRUE(cards[0]->flags & kQVHcCardCantDelete);
    EXPECT_FALSE(cards[1]->flags & kQVHcCardCantDelete);
    EXPECT_TRUE(cards[2]->flags & kQVHcCardDontSearch);
    EXPECT_FALSE(cards[0]->flags & kQVHcCardDontSearch);
    EXPECT_EQ(cards[3]->name, "some card name");
    EXPECT_EQ(cards[4]->script, "-- card script");
}

// The macro declares its variables by fixed names, so each stack gets a scope of its own. Its skip
// returns from the whole test: when the first stack is absent, the second is not read either.
TEST(HcParse, StackScriptAndSize) {
    {
        PARSE_OR_SKIP(import, Stack("TestStackScript.stack"));
        EXPECT_EQ(import.stack_script, "-- script of stack\n-- with two lines");
    }
    {
        PARSE_OR_SKIP(import, Stack("TestWindowSize.stack"));
        EXPECT_EQ(import.card_width, 640);
        EXPECT_EQ(import.card_height, 480);
    }
}

TEST(HcParse, CardAndSharedContents) {
    PARSE_OR_SKIP(import, Stack("TestContents.stack"));
    const QVHcCard* first = FindCard(import, import.card_ids.at(0));
    ASSERT_NE(first, nullptr);
    bool card_text = false;
    for (const QVHcContents& contents : first->contents)
        if (contents.card_part && contents.text == "card content") card_text = true;
    EXPECT_TRUE(card_text);
    bool shared = false;
    // Shared text belongs to no single card: it is held by the background itself, in an entry
    // whose card_id is 0.
    for (const QVHcCard& background : import.backgrounds)
        for (const QVHcContents& contents : background.contents)
            if (contents.card_id == 0 && contents.text == "shared content") shared = true;
    EXPECT_TRUE(shared);
}

TEST(HcParse, RealStacksReadWithoutDamage) {
    for (const char* name :
         {"Resources.stak", "TestBitmap.stack", "TestButtonProperties.stack",
          "TestFieldProperties.stack", "TestBackgroundProperties.stack", "TestVersion.stack",
          "Home.stack", "TestCantAbort.stack", "TestCantDelete.stack", "TestCantModify.stack",
          "TestCantPeek.stack", "TestPassword.stack", "TestPrivateAccess.stack",
          "TestUserLevel1.stack", "TestUserLevel5.stack"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadFile(Stack(name));
        // The skip leaves the test at the first absent stack, so the names after it in the list
        // are not read in that run.
        if (bytes.empty()) GTEST_SKIP() << "no " << name;
        QVHcImport import;
        ASSERT_TRUE(import.ParseFile(bytes.data(), bytes.size()));
        // Other report lines are allowed here, as a stack may hold things the import does not
        // convert. The check rests on the wording of the messages: a message about damage has to
        // contain the word "damaged" to be caught.
        for (const std::string& line : import.report)
            EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
        EXPECT_FALSE(import.card_ids.empty());
    }
}

TEST(HcParse, ButtonStylesAndFamilies) {
    PARSE_OR_SKIP(import, Stack("TestButtonProperties.stack"));
    // No single card needs to show all the styles; they are gathered from the parts of cards and
    // backgrounds together, and each expected style must turn up at least once.
    std::vector<uint8_t> styles;
    for (const QVHcCard& card : import.cards)
        for (const QVHcPart& part : card.parts)
            if (part.type == kQVHcPartButton) styles.push_back(part.style);
    for (const QVHcCard& card : import.backgrounds)
        for (const QVHcPart& part : card.parts)
            if (part.type == kQVHcPartButton) styles.push_back(part.style);
    // Transparent to round rectangle: every style but 7 (a field's scrolling).
    for (uint8_t style : {0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11})
        EXPECT_NE(std::find(styles.begin(), styles.end(), style), styles.end()) << int(style);
}

// A MacBinary file and a BinHex text of TestCardsBackgrounds with Home's resource fork.
TEST(HcParse, ContainersGiveTheSameStackAndTheResources) {
    for (const char* name : {"stack.bin", "stack.hqx"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadFile(Container(name));
        if (bytes.empty()) GTEST_SKIP() << "no " << name;
        QVHcImport import;
        ASSERT_TRUE(import.ParseFile(bytes.data(), bytes.size()));
        EXPECT_EQ(import.stack_name, "Cards and Backgrounds");
        ExpectCardsAndBackgrounds(import);
        ASSERT_EQ(import.icons.size(), 9u);
        for (const QVHcPicture& icon : import.icons)
            EXPECT_FALSE(icon.name.empty()) << icon.id;
        // The whole report is compared, so an extra line, a missing one or another order fails.
        // The id is padded to five places, and a resource without a name shows empty quotes.
        EXPECT_EQ(import.report, (std::vector<std::string>{
                                     "Not converting XFCN id   500 \"FontExists\"",
                                     "Not converting ftag id     0 \"\"",
                                     "Not converting vers id     1 \"\"",
                                     "Not converting vers id     2 \"\"",
                                 }));
    }
}

// A damaged container must do two things: make ParseFile return false and leave at least one line
// in the report. The wording is left open.
TEST(HcParse, DamagedContainersFail) {
    for (const char* name : {"not-stak.bin", "short-data.bin", "short-resources.bin", "no-name.hqx",
                             "no-colon.hqx", "no-end.hqx", "short-data.hqx", "not-stak.hqx"}) {
        SCOPED_TRACE(name);
        std::vector<uint8_t> bytes = ReadFile(Container(name));
        // An absent file is passed over and the loop goes on, unlike the loops above, which end
        // the test with a skip.
        if (bytes.empty()) continue;
        QVHcImport import;
        EXPECT_FALSE(import.ParseFile(bytes.data(), bytes.size()));
        EXPECT_FALSE(import.report.empty());
    }
}

// ---- Small files made here ----

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    // Values are stored high byte first, as the stack and resource formats have them. The vector
    // grows with zeros when the field lies past its end, so a caller need not size it first.
    if (b.size() < at + 4) b.resize(at + 4);
    b[at] = uint8_t(v >> 24), b[at + 1] = uint8_t(v >> 16), b[at + 2] = uint8_t(v >> 8);
    b[at + 3] = uint8_t(v);
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = uint8_t(v >> 8), b[at + 1] = uint8_t(v);
}

// Writes the 12-byte head over the start of the body: the size at 0, the type at 4, the id at 8.
// The body must therefore leave those bytes free, and the offsets in the builders below count from
// the start of the block. The size includes the head, so an empty body becomes a block of 12
// bytes.
std::vector<uint8_t> Block(const char* type, uint32_t id, std::vector<uint8_t> body) {
    if (body.size() < 12) body.resize(12);
    Put32(body, 0, uint32_t(body.size()));
    std::memcpy(body.data() + 4, type, 4);
    Put32(body, 8, id);
    return body;
}

// The height comes before the width in the block, the reverse of the parameters. The script fills
// the last four bytes, "on", a return and the zero that ends it, so the block is 1540 bytes long
// and whatever is joined after it starts at offset 1540.
std::vector<uint8_t> StackBlock(uint8_t version, uint16_t width, uint16_t height) {
    std::vector<uint8_t> b(1540, 0);
    b[108] = version;
    Put16(b, 440, height);
    Put16(b, 442, width);
    std::memcpy(b.data() + 1536, "on\r", 3);
    return Block("STAK", 1, b);
}

// Entries of 8 bytes start at 24, each with the card id first and the mark byte 4 bytes in, and
// one zeroed entry follows the last. With two cards the block is 24 + 8 * 3 = 48 bytes, and the
// second card has its id at 32 and its mark at 36.
std::vector<uint8_t> PageBlock(uint32_t id, std::vector<uint32_t> cards, uint8_t mark_of_second) {
    std::vector<uint8_t> b(24 + 8 * (cards.size() + 1), 0);
    for (size_t j = 0; j < cards.size(); ++j) {
        Put32(b, 24 + 8 * j, cards[j]);
        b[28 + 8 * j] = j == 1 ? mark_of_second : 0;
    }
    return Block("PAGE", id, b);
}

// Each page takes 6 bytes from offset 48: a 32-bit page id and a 16-bit card count, so a second
// page stands at 54 with its count at 58. The count must agree with the cards given to the
// PageBlock of that id. The 8 at offset 28 equals the length of the entries PageBlock writes.
std::vector<uint8_t> ListBlock(std::vector<std::pair<uint32_t, uint16_t>> pages) {
    std::vector<uint8_t> b(48 + 6 * pages.size() + 6, 0);
    Put16(b, 28, 8);
    for (size_t i = 0; i < pages.size(); ++i) {
        Put32(b, 48 + 6 * i, pages[i].first);
        Put16(b, 52 + 6 * i, pages[i].second);
    }
    return Block("LIST", 2, b);
}

// The zeroed fields make a card with no parts, name or script, which is enough for the tests of
// order and of damage. The part count is at offset 40, where a case below changes it.
std::vector<uint8_t> CardBlock(uint32_t id) {
    std::vector<uint8_t> b(56, 0);
    Put32(b, 36, 100);
    return Block("CARD", id, b);
}

std::vector<uint8_t> Join(std::initializer_list<std::vector<uint8_t>> blocks) {
    std::vector<uint8_t> out;
    for (const auto& b : blocks)
        out.insert(out.end(), b.begin(), b.end());
    return out;
}

// Page 10 gives cards 1 and 2, page 20 gives card 3. Page 30 is not in the list, yet its card 4 is
// kept and comes last. The mark of card 2 comes through as the raw byte 0x10.
TEST(HcParse, CardOrderFollowsThePageList) {
    // Page 20 stands first in the file, but the list names page 10 first.
    std::vector<uint8_t> file =
        Join({StackBlock(2, 0, 0), ListBlock({{10, 2}, {20, 1}}), PageBlock(20, {3}, 0),
              PageBlock(30, {4}, 0), PageBlock(10, {1, 2}, 0x10), CardBlock(1), CardBlock(2),
              CardBlock(3), CardBlock(4), Block("TAIL", 0, {})});
    QVHcImport import;
    ASSERT_TRUE(import.ParseFile(file.data(), file.size()));
    EXPECT_EQ(import.card_ids, (std::vector<uint32_t>{1, 2, 3, 4}));
    EXPECT_EQ(import.card_marks, (std::vector<uint8_t>{0, 0x10, 0, 0}));
    // A zero-size version 2 card gives the old size.
    EXPECT_EQ(import.card_width, 512);
    EXPECT_EQ(import.card_height, 342);
    EXPECT_EQ(import.stack_script, "on\n");
}

// The page block names card 2 before card 1 and marks card 1, but with no list to lead to it
// neither its order nor its mark counts. Both rounds thus expect the same result.
TEST(HcParse, WithoutAListOrPagesTheCardsComeInFileOrder) {
    for (bool page : {true, false}) {
        SCOPED_TRACE(page);
        std::vector<uint8_t> file = Join({StackBlock(2, 640, 480),
                                          page ? PageBlock(20, {2, 1}, 0x10) : Block("FREE", 9, {}),
                                          CardBlock(1), CardBlock(2), Block("TAIL", 0, {})});
        QVHcImport import;
        ASSERT_TRUE(import.ParseFile(file.data(), file.size()));
        EXPECT_EQ(import.card_ids, (std::vector<uint32_t>{1, 2}));
        EXPECT_EQ(import.card_marks, (std::vector<uint8_t>{0, 0}));
        EXPECT_EQ(import.card_width, 640);
    }
}

TEST(HcParse, BlockErrors) {
    const struct {
        const char* name;
        std::vector<uint8_t> file;
        bool parses;
        // When set, this is the whole report and not just a part of it. For the unknown block the
        // message holds the four type bytes in hex: W, H, A, T are 57, 48, 41, 54.
        const char* line;
    } cases[] = {
        {"version 0 is 1", Join({StackBlock(0, 640, 480), Block("TAIL", 0, {})}), true, nullptr},
        {"version 3", Join({StackBlock(3, 640, 480), Block("TAIL", 0, {})}), false, nullptr},
        {"unknown block skipped",
         Join({StackBlock(2, 1, 1), Block("WHAT", 0, {}), Block("TAIL", 0, {})}), true,
         "Error: unknown section type -> 57484154"},
        {"no tail", Join({StackBlock(2, 1, 1), CardBlock(1)}), false, nullptr},
        {"block past the file",
         [] {
             auto f = Join({StackBlock(2, 1, 1), CardBlock(1)});
             // Offset 1540 is just past the stack block, so this overwrites the size of the card
             // block. The file is 1540 + 56 = 1596 bytes long, far short of the 9999 now claimed.
             Put32(f, 1540, 9999);
             return f;
         }(),
         false, nullptr},
        {"block below its head",
         [] {
             auto f = Join({StackBlock(2, 1, 1), CardBlock(1), Block("TAIL", 0, {})});
             // A size of 4 is less than the 12 bytes of the head itself, so stepping on by it
             // would land inside the same block.
             Put32(f, 1540, 4);
             return f;
         }(),
         false, nullptr},
        {"script without its end",
         [] {
             auto f = StackBlock(2, 1, 1);
             // The last byte was the zero that ends the script; with a letter there, the script
             // runs to the end of the block unclosed.
             f.back() = 'x';
             return Join({f, Block("TAIL", 0, {})});
         }(),
         false, nullptr},
        {"parts past the card",
         [] {
             auto card = CardBlock(1);
             // Claims three parts in a card of 56 bytes that holds none.
             Put16(card, 40, 3);
             return Join({StackBlock(2, 1, 1), card, Block("TAIL", 0, {})});
         }(),
         false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QVHcImport import;
        EXPECT_EQ(import.ParseFile(c.file.data(), c.file.size()), c.parses);
        if (!c.parses) {
            EXPECT_FALSE(import.report.empty());
        }
        if (c.line != nullptr) {
            EXPECT_EQ(import.report, std::vector<std::string>{c.line});
        }
    }
}

TEST(HcParse, TextConversionsAndStyles) {
    // The literal is split after B2 and AD because the next letters, b and d, are hex digits and
    // would be read as part of the escape. The size less one leaves out the closing zero. In turn
    // B2 becomes <=, C2 a backslash, AD <> and B3 >=, and the return becomes a newline.
    const char script[] =
        "a\xB2"
        "b\xC2\rc\xAD"
        "d\xB3";
    EXPECT_EQ(QVHcConvertScript(script, sizeof script - 1), "a<=b\\\nc<>d>=");
    EXPECT_EQ(QVHcConvertText("a\rb", 3), "a\nb");
    // Plain text is 0x55, and the style bits add to it: 0x0100 adds 0x02, 0x0200 adds 0x100,
    // 0x0400 adds 0x1000 and 0x8000 adds 0x4000. The other four bits tested add nothing. 0xFFFF
    // stands for no style of its own and gives plain 85, which is 0x55, where reading it as bits
    // would give 0x5157.
    const struct {
        uint16_t hc, native;
    } styles[] = {{0xFFFF, 85},
                  {0, 0x55},
                  {0x0100, 0x57},
                  {0x0200, 0x155},
                  {0x0400, 0x1055},
                  {0x8000, 0x4055},
                  {0x0800 | 0x1000 | 0x2000 | 0x4000, 0x55}};
    for (const auto& s : styles)
        EXPECT_EQ(QVHcConvertTextStyle(s.hc), s.native) << s.hc;
}

TEST(HcParse, IconNumbers) {
    QVHcImport import;
    QVHcPicture icon;
    icon.id = 1000;
    // An icon the stack brings along wins over the built-in replacement: 1000 gives 344 until an
    // icon of that id is in the import, then stays 1000. The other numbers have no such icon, so
    // their results must not change, and 0 remains no icon.
    const struct {
        int32_t number;
        uint32_t without, with_icon;
    } cases[] = {{0, 0, 0},         {1000, 344, 1000}, {1002, 379, 379},
                 {24694, 330, 330}, {15420, 320, 320}, {12345, 330, 330}};
    for (const auto& c : cases)
        EXPECT_EQ(import.MapIconId(c.number), c.without) << c.number;
    import.icons.push_back(icon);
    for (const auto& c : cases)
        EXPECT_EQ(import.MapIconId(c.number), c.with_icon) << c.number;
}

// A resource fork with one resource of each kind the import treats.
std::vector<uint8_t> ResourceFork(std::vector<std::pair<const char*, std::vector<uint8_t>>> items) {
    // Each resource is a 32-bit length followed by its bytes, and its offset is that of the
    // length. A first resource of 3 bytes takes 7, so the second starts at 7.
    std::vector<uint8_t> data;
    std::vector<uint32_t> offsets;
    for (auto& item : items) {
        offsets.push_back(uint32_t(data.size()));
        std::vector<uint8_t> length(4);
        Put32(length, 0, uint32_t(item.second.size()));
        data.insert(data.end(), length.begin(), length.end());
        data.insert(data.end(), item.second.begin(), item.second.end());
    }
    std::vector<uint8_t> fork(16, 0);
    // The head says where the data starts and how long it is. The map follows at once, at 16 plus
    // the data length; the field at 4 stays zero, so the map has to be found from the other two.
    Put32(fork, 0, 16);
    Put32(fork, 8, uint32_t(data.size()));
    fork.insert(fork.end(), data.begin(), data.end());
    size_t map = fork.size();
    std::vector<uint8_t> m(30 + 8 * items.size() + 12 * items.size(), 0);
    // Resource maps store the number of types less one, so one item gives 0. The list of items
    // must not be empty, or the count would wrap to 0xFFFF.
    Put16(m, 28, uint16_t(items.size() - 1));
    size_t names = m.size();
    Put16(m, 26, uint16_t(names));
    for (size_t i = 0; i < items.size(); ++i) {
        // Every item gets a type entry of its own, even two of the same type. The zero left in the
        // entry's count field means one resource, as that count is also stored less one.
        std::memcpy(m.data() + 30 + 8 * i, items[i].first, 4);
        // The references come after all the type entries and in the same order, 12 bytes each. Ids
        // run up from 128, and 0xFFFF as the name offset means the resource has no name.
        size_t ref = 30 + 8 * items.size() + 12 * i;
        Put16(m, ref, uint16_t(128 + i));
        Put16(m, ref + 2, 0xFFFF);
        Put32(m, ref + 4, offsets[i]);
    }
    fork.insert(fork.end(), m.begin(), m.end());
    (void)map;
    return fork;
}

std::vector<uint8_t> Sound(int8_t base_note, uint16_t rate, std::vector<uint8_t> samples,
                           uint8_t encoding = 0) {
    std::vector<uint8_t> s(42, 0);
    Put16(s, 0, 1);
    // The sound header starts at 20, which puts the sample count at 24, the rate at 28, the
    // encoding at 40 and the base note at 41. The rate is a fixed-point number whose fraction, at
    // 30, stays zero.
    Put32(s, 16, 42 - 22 + 0);
    Put32(s, 24, uint32_t(samples.size()));
    Put16(s, 28, rate);
    s[40] = encoding;
    s[41] = uint8_t(base_note);
    // Format 1 keeps its samples from H + 22: H is 20 here.
    s.insert(s.end(), samples.begin(), samples.end());
    return s;
}

TEST(HcParse, ResourceForkItems) {
    QVHcImport import;
    // The picture is reported as not converted, while the sound with encoding 0xFE is dropped
    // without a line. Note 72 lies 12 half steps above 60, so 22254 is halved to 11127. Samples
    // move from unsigned to signed by taking off 128: 128, 255, 0 become 0, 127, -128.
    std::vector<uint8_t> fork = ResourceFork({{"PICT", {1, 2, 3}},
                                              {"snd ", Sound(72, 22254, {128, 255, 0})},
                                              {"snd ", Sound(60, 100, {1, 2, 3, 4, 5}, 0xFE)}});
    import.ParseResourceFork(fork.data(), fork.size());
    EXPECT_EQ(import.report, std::vector<std::string>{"Not converting PICT id   128 \"\""});
    ASSERT_EQ(import.sounds.size(), 1u);
    EXPECT_EQ(import.sounds[0].rate, 11127);
    EXPECT_EQ(import.sounds[0].samples, (std::vector<int8_t>{0, 127, -128}));
}

// The rate scaled by the base note and truncated: an octave up halves it, an octave down
// doubles it, and far lower notes no longer fit 16 bits.
TEST(HcParse, SoundRatesFollowTheBaseNote) {
    // The factor is 2 to the power (60 - note) / 12, and results past 65535 are held there. Note
    // -128 gives 2 to the power 15.67, about 52015.6: rate 1 is cut to 52015, rate 2 would be
    // 104031 and is capped. Note 48 expects 22253, not 22254, because the computed product falls
    // just short of the exact double and is truncated.
    const struct {
        int8_t base_note;
        uint16_t rate, expected;
    } cases[] = {{60, 22254, 22254}, {72, 22254, 11127}, {48, 11127, 22253},
                 {0, 22254, 65535},  {-128, 1, 52015},   {-128, 2, 65535}};
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.base_note));
        QVHcImport import;
        std::vector<uint8_t> fork = ResourceFork({{"snd ", Sound(c.base_note, c.rate, {128})}});
        import.ParseResourceFork(fork.data(), fork.size());
        ASSERT_EQ(import.sounds.size(), 1u);
        EXPECT_EQ(import.sounds[0].rate, c.expected);
    }
}

TEST(HcParse, DamagedResourcesAreSkipped) {
    std::vector<uint8_t> fork = ResourceFork({{"snd ", Sound(60, 100, {1, 2})}});
    // The sound's length runs past the fork.
    Put32(fork, 16, 0xFFFF);
    QVHcImport import;
    import.ParseResourceFork(fork.data(), fork.size());
    EXPECT_TRUE(import.sounds.empty());
    ASSERT_EQ(import.report.size(), 1u);
    // A map past the fork.
    QVHcImport other;
    // The length of the data leads to the map, so raising it moves the map out of the fork. The
    // one line expected shows that the sound, still damaged from above, is not reached.
    Put32(fork, 8, 0xFFFFFF);
    other.ParseResourceFork(fork.data(), fork.size());
    EXPECT_EQ(other.report, std::vector<std::string>{"Error: damaged resource map"});
}

}  // namespace
