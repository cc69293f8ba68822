// HyperCard stacks read through the stack-file reader into stacks of ours: cards, backgrounds,
// fields' per-card text, buttons, pictures and the report lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/controls/image.h"
#include "engine/exec/global_properties.h"
#include "engine/images/image_bitmap.h"
#include "engine/media/media.h"
#include "engine/objects/card.h"
#include "engine/objects/globals.h"
#include "engine/objects/message_path.h"
#include "engine/objects/object_pointer.h"
#include "engine/script/object_handle.h"
#include "engine/stacks/stack.h"
#include "engine/stacks/stack_file.h"
#include "engine/text/field.h"
#include "engine/text/paragraph.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// A file that can't be opened reads as an empty vector, just like a file of zero length. The tests
// rely on this: an empty result is their sign that a data file isn't there, and they then skip the
// test or that one file.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A null string becomes "", so callers can pass on whatever a getter returns. The conversion hands
// over a buffer that this function must free. The text is copied by its byte count before that, so
// a zero byte inside it would not cut it short.
std::string NativeText(QVStringRef string) {
    if (string == nullptr) return "";
    char* bytes = nullptr;
    uint32_t count = 0;
    EXPECT_TRUE(QVStringConvertToNative(string, bytes, count));
    std::string out(bytes != nullptr ? bytes : "", count);
    QVMemoryDeallocate(bytes);
    return out;
}

std::string NameOf(QVObject* object) {
    return NativeText(QVNameGetString(object->GetName()));
}

// The engine's lists are circular: the last object's next leads back to the head. The loop
// therefore tests after the step, so that a ring of one gives one object, and it stops on meeting
// the head again. A null head means an empty list and gives an empty vector, which lets callers
// loop over any owner without asking first. The cast is needed because next has a more general
// type than T.
template <typename T>
std::vector<T*> Ring(T* head) {
    std::vector<T*> out;
    if (head == nullptr) return out;
    T* at = head;
    do {
        out.push_back(at);
        at = static_cast<T*>(at->next);
    } while (at != head);
    return out;
}

// A paragraph ring's text, lines joined by line feeds.
std::string RingText(QVParagraph* ring) {
    std::string out;
    for (QVParagraph* paragraph : Ring(ring)) {
        // The separator goes in front of a paragraph once some text has been gathered. An empty
        // last paragraph thus still adds its line feed, which is why the nine-line list text in
        // the field table ends in one.
        if (!out.empty()) out += '\n';
        out += NativeText(paragraph->GetText());
    }
    return out;
}

// The fixture for all the tests here. Import runs a file through the stack-file reader from
// memory, and ReportLines then fetches what the engine noted about that import. The report has to
// be read before the next Import, since the tests expect it to begin with the loading line of the
// latest file.
class HcBuildTest : public CardTest {
protected:
    // The stack the reader makes of the file, none when it fails.
    QVStack* Import(const std::string& path, uint32_t* r_status = nullptr) {
        bytes_ = ReadBytes(path);
        QVIOHandle* handle = QVIOCreateMemoryReader(bytes_.data(), bytes_.size());
        QVAutoStringRef file;
        // The path goes along with the bytes because the reader needs a name for what it reads: it
        // shows up whole in the loading line of the report, and its last part names a stack that
        // comes from a plain stack file.
        EXPECT_TRUE(QVStringCreateWithCString(path.c_str(), file.Out()));
        QVStack* read = nullptr;
        uint32_t status = QVDispatcherReadStackFromHandle(handle, file.Get(), nullptr, read);
        QVIOClose(handle);
        // The status is handed out before the result is judged, so a test of a failing file can
        // check the exact code. The returned pointer is null for every status but OK.
        if (r_status != nullptr) *r_status = status;
        return status == kQVIOStatusOk ? read : nullptr;
    }

    static std::vector<std::string> ReportLines() {
        QVAutoStringRef text;
        EXPECT_TRUE(QVEngineCopyHCImportStat(text.Out()));
        std::vector<std::string> lines;
        std::string all = NativeText(text.Get());
        size_t start = 0;
        // Splits at line feeds. An empty report gives no lines at all, while a report ending in a
        // line feed would give an empty last line. For the last line find returns npos, so the
        // count passed to substr is huge and substr cuts it to what is left; the break then ends
        // the loop.
        while (start <= all.size() && !all.empty()) {
            size_t end = all.find('\n', start);
            lines.push_back(all.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return lines;
    }

    // The file's contents. They belong to the fixture because the memory reader is given a bare
    // pointer and a size; they stay in place for the whole import, until the next Import replaces
    // them.
    std::vector<uint8_t> bytes_;
};

std::string Stack(const char* name) {
    return std::string(ZQ_HYPERCARD_DATA_DIR) + "/" + name;
}

// Declares the variable named by the first argument, so it can't be the body of an unbraced if,
// and two uses in one scope need different names. Both the skip and the failed assertion return
// from the enclosing function, which must return void. In a test with several imports the first
// absent file therefore ends the whole test. The path is evaluated more than once.
#define IMPORT_OR_SKIP(stack, path)                               \
    if (ReadBytes(path).empty()) GTEST_SKIP() << "no " << (path); \
    QVStack* stack = Import(path);                                \
    ASSERT_NE(stack, nullptr)

// A card doesn't hold its controls: it has a ring of pointers that name them by id. This works for
// a background group as well as for a single picture of the card, since both are referred to in
// the same way.
bool ShowsId(QVCard* card, uint32_t id) {
    for (QVObjectPointer* pointer : Ring(card->GetObjectPointers()))
        if (pointer->GetId() == id) return true;
    return false;
}

// Shared by the plain stack file and the two container files, which hold the same cards and
// backgrounds. The ids are compared as whole vectors, so the order of the cards and groups counts
// as much as their values.
void ExpectCardsAndBackgrounds(QVStack* stack) {
    std::vector<uint32_t> ids;
    std::vector<bool> marks;
    for (QVCard* card : Ring(stack->GetCards())) {
        ids.push_back(card->GetId());
        marks.push_back(card->GetMark());
    }
    EXPECT_EQ(ids, (std::vector<uint32_t>{2842, 3767, 4162, 4585, 4660, 5225}));
    EXPECT_EQ(marks, (std::vector<bool>{false, true, false, true, false, false}));
    std::vector<uint32_t> groups;
    // The "HC Icons" group is left out because it comes from a resource fork and not from a
    // background. Only the container files have it, and without this test the same expected list
    // could not serve them and the plain file.
    for (QVControl* control : Ring(stack->GetControls()))
        if (control->GetType() == kQVObjectKindGroup && NameOf(control) != "HC Icons")
            groups.push_back(control->GetId());
    EXPECT_EQ(groups, (std::vector<uint32_t>{2769, 3887, 5065}));
    for (QVCard* card : Ring(stack->GetCards()))
        EXPECT_TRUE(ShowsId(card, 2769) || ShowsId(card, 3887) || ShowsId(card, 5065))
            << card->GetId();
    // 5225 is the highest of the card and background ids listed above, so the stack's own id must
    // not lie below any of them.
    EXPECT_GE(stack->GetId(), 5225u);
}

TEST_F(HcBuildTest, CardsInPageOrderOnSharedBackgrounds) {
    IMPORT_OR_SKIP(imported, Stack("TestCardsBackgrounds.stack"));
    ExpectCardsAndBackgrounds(imported);
    // Import was given the full path, yet only the last part becomes the name. The container files
    // below give "Cards and Backgrounds" instead of their leaf names.
    EXPECT_EQ(NameOf(imported), "TestCardsBackgrounds.stack");
    EXPECT_TRUE(imported->GetHcStack());
    EXPECT_TRUE(imported->GetHcAddressing());
    EXPECT_TRUE(imported->GetFlags() & kQVStackFlagDynamicPaths);
    std::vector<std::string> lines = ReportLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Loading stack " + Stack("TestCardsBackgrounds.stack") + "...");
}

TEST_F(HcBuildTest, CardPropertiesAndStackScript) {
    {
        // The braces give each import its own scope, since the macro declares the same variable
        // three times in this test.
        IMPORT_OR_SKIP(imported, Stack("TestCardProperties.stack"));
        std::vector<QVCard*> cards = Ring(imported->GetCards());
        // An assertion and not an expectation: the lines below index cards 0 to 4 and would read
        // past the end of a shorter vector.
        ASSERT_EQ(cards.size(), 5u);
        EXPECT_TRUE(cards[0]->GetCantDelete());
        EXPECT_FALSE(cards[1]->GetCantDelete());
        EXPECT_TRUE(cards[2]->GetDontSearch());
        EXPECT_EQ(NameOf(cards[3]), "some card name");
        EXPECT_EQ(NativeText(cards[4]->GetScript()), "-- card script");
    }
    {
        IMPORT_OR_SKIP(imported, Stack("TestStackScript.stack"));
        // Text of the classic Mac OS ends its lines with carriage returns; the imported script is
        // expected with a line feed in that place.
        EXPECT_EQ(NativeText(imported->GetScript()), "-- script of stack\n-- with two lines");
    }
    {
        IMPORT_OR_SKIP(imported, Stack("TestWindowSize.stack"));
        EXPECT_EQ(imported->GetRect().width, 640);
        EXPECT_EQ(imported->GetRect().height, 480);
    }
}

TEST_F(HcBuildTest, CardAndSharedFieldText) {
    IMPORT_OR_SKIP(imported, Stack("TestContents.stack"));
    uint32_t first = imported->GetCards()->GetId();
    bool card_text = false, shared_text = false;
    // Looks for the two texts in the two places where a field can keep them. Text of one card sits
    // in a card data node with that card's id, while shared text is the field's own paragraph
    // ring. The lambda can be called for any control, as the cast gives null for what is not a
    // field.
    auto look = [&](QVControl* control) {
        auto field = dynamic_cast<QVField*>(control);
        if (field == nullptr) return;
        for (QVCardData* node : Ring(field->GetCardDataList()))
            if (node->GetId() == first && RingText(node->PeekParagraphs()) == "card content")
                card_text = true;
        if (field->IsSharedText() && RingText(field->GetParagraphs()) == "shared content")
            shared_text = true;
    };
    // Card parts lie directly in the stack's ring and background parts one level down in a group,
    // so both levels are searched. The test asks only that each text turns up somewhere.
    for (QVControl* control : Ring(imported->GetControls())) {
        look(control);
        if (auto group = dynamic_cast<QVGroup*>(control))
            for (QVControl* inside : Ring(group->GetControls()))
                look(inside);
    }
    EXPECT_TRUE(card_text);
    EXPECT_TRUE(shared_text);
}

// TestContents' hilites: a background button's own on each card, a shared one on both, and a
// card button's.
TEST_F(HcBuildTest, PerCardAndSharedHilites) {
    IMPORT_OR_SKIP(imported, Stack("TestContents.stack"));
    std::vector<QVCard*> cards = Ring(imported->GetCards());
    ASSERT_EQ(cards.size(), 2u);
    // The level tells the kinds apart: a button directly in the stack belongs to a card, one
    // inside a group to a background. Within each vector the order is that of the rings, and the
    // indexes below count on it.
    std::vector<QVButton*> background, card;
    for (QVControl* control : Ring(imported->GetControls())) {
        if (auto button = dynamic_cast<QVButton*>(control)) card.push_back(button);
        if (auto group = dynamic_cast<QVGroup*>(control))
            for (QVControl* inside : Ring(group->GetControls()))
                if (auto button = dynamic_cast<QVButton*>(inside)) background.push_back(button);
    }
    ASSERT_EQ(background.size(), 2u);
    ASSERT_EQ(card.size(), 1u);
    // Without the shared flag the answer of IsHilited depends on the card id passed in: true for
    // the first card and false for the second. With the flag the same question gives the same
    // answer for both cards, as the next button shows.
    EXPECT_FALSE(background[0]->GetFlags() & kQVButtonFlagSharedHilite);
    EXPECT_TRUE(background[0]->IsHilited(cards[0]->GetId()));
    EXPECT_FALSE(background[0]->IsHilited(cards[1]->GetId()));
    EXPECT_TRUE(background[1]->GetFlags() & kQVButtonFlagSharedHilite);
    EXPECT_TRUE(background[1]->IsHilited(cards[0]->GetId()));
    EXPECT_TRUE(background[1]->IsHilited(cards[1]->GetId()));
    EXPECT_TRUE(card[0]->IsHilited(cards[0]->GetId()));
}

// TestBackgroundProperties: cantDelete, a hidden picture (there is none), dontSearch, a name and
// a script, one background each.
TEST_F(HcBuildTest, BackgroundProperties) {
    IMPORT_OR_SKIP(imported, Stack("TestBackgroundProperties.stack"));
    // The group flag for dontSearch, written as its number. It is used both in the table and in
    // the mask that picks the tested bits.
    constexpr uint32_t kDontSearch = 0x20000;
    const struct {
        uint32_t id;
        uint32_t flags;
        const char* name;
        const char* script;
    } rows[] = {
        {2563, kQVGroupFlagCantDelete, "", ""},
        {3768, 0, "", ""},
        {4130, kDontSearch, "", ""},
        {4698, 0, "some background name", ""},
        {5335, 0, "", "-- background script"},
    };
    std::vector<QVGroup*> groups;
    for (QVControl* control : Ring(imported->GetControls()))
        if (auto group = dynamic_cast<QVGroup*>(control)) groups.push_back(group);
    ASSERT_EQ(groups.size(), std::size(rows));
    // Rows are matched by id, so the order of the groups plays no part here. The count was
    // compared before; together with the lookup this means that each background has a row and each
    // row a background.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.id);
        QVGroup* group = nullptr;
        for (QVGroup* at : groups)
            if (at->GetId() == row.id) group = at;
        ASSERT_NE(group, nullptr);
        // The mask keeps just the two bits in question, so an exact comparison also proves the
        // other one clear. For group 2563 cantDelete must be set and dontSearch not; for 3768 both
        // must be clear.
        EXPECT_EQ(group->GetFlags() & (kQVGroupFlagCantDelete | kDontSearch), row.flags);
        EXPECT_TRUE(QVControlIsBackgroundGroup(group));
        EXPECT_TRUE(group->GetFlags() & kQVObjectFlagSharedBehavior);
        // None of these backgrounds has parts or a picture, so no control may have been made for
        // them, not even for the one whose picture is hidden. The group still takes the full 512
        // by 342 of the card, although it has no contents to get a size from.
        EXPECT_EQ(group->GetControls(), nullptr);
        EXPECT_EQ(NameOf(group), row.name);
        EXPECT_EQ(NativeText(group->GetScript()), row.script);
        EXPECT_EQ(group->GetRect().width, 512);
        EXPECT_EQ(group->GetRect().height, 342);
    }
}

TEST_F(HcBuildTest, VersionOneStack) {
    IMPORT_OR_SKIP(imported, Stack("TestV1.stack"));
    std::vector<QVCard*> cards = Ring(imported->GetCards());
    EXPECT_EQ(cards.size(), 9u);
    EXPECT_EQ(imported->GetRect().width, 512);
    EXPECT_EQ(imported->GetRect().height, 342);
    // The second card's text of a field of its background.
    ASSERT_GE(cards.size(), 2u);
    // The id and not the position of the card is the key to its text, because card data nodes are
    // found by card id.
    uint32_t second = cards[1]->GetId();
    bool found = false;
    // The null test has to come first, as the second half of the condition asks the group for its
    // id. Only groups that the second card shows are searched, so the same text under another
    // background would not count.
    for (QVControl* control : Ring(imported->GetControls()))
        if (auto group = dynamic_cast<QVGroup*>(control);
            group != nullptr && ShowsId(cards[1], group->GetId()))
            for (QVControl* inside : Ring(group->GetControls()))
                if (auto field = dynamic_cast<QVField*>(inside))
                    for (QVCardData* node : Ring(field->GetCardDataList()))
                        if (node->GetId() == second && RingText(node->PeekParagraphs()) ==
                                                           "First, Previous, Next, Last, Return")
                            found = true;
    EXPECT_TRUE(found);
}

// Checks only that each style occurs somewhere in the stack, on cards or backgrounds. Which part
// gets which style is the business of the table test ButtonPropertiesOneByOne.
TEST_F(HcBuildTest, ButtonStyles) {
    IMPORT_OR_SKIP(imported, Stack("TestButtonProperties.stack"));
    std::vector<uint32_t> styles;
    auto look = [&](QVControl* control) {
        if (auto button = dynamic_cast<QVButton*>(control))
            styles.push_back(button->GetFlags() & kQVButtonFlagStyle);
    };
    for (QVControl* control : Ring(imported->GetControls())) {
        look(control);
        if (auto group = dynamic_cast<QVGroup*>(control))
            for (QVControl* inside : Ring(group->GetControls()))
                look(inside);
    }
    for (uint32_t style : {kQVButtonStyleRectangle, kQVButtonStyleRoundRect, kQVButtonStyleCheckBox,
                           kQVButtonStyleRadioButton, kQVButtonStyleStandard, kQVButtonStyleOval,
                           kQVButtonStyleMenu})
        EXPECT_NE(std::find(styles.begin(), styles.end(), style), styles.end()) << style;
}

// The picture images of a stack, each with the group it lies in (0 for the stack's own).
std::vector<std::pair<uint32_t, QVImage*>> PicturesOf(QVStack* stack) {
    // Looks at the stack's own controls and one level into its groups. Any image found there is
    // listed, so for a stack with a resource fork the icons and cursors would be in the result
    // too.
    std::vector<std::pair<uint32_t, QVImage*>> images;
    for (QVControl* control : Ring(stack->GetControls())) {
        if (auto image = dynamic_cast<QVImage*>(control)) images.emplace_back(0, image);
        if (auto group = dynamic_cast<QVGroup*>(control))
            for (QVControl* inside : Ring(group->GetControls()))
                if (auto image = dynamic_cast<QVImage*>(inside))
                    images.emplace_back(group->GetId(), image);
    }
    return images;
}

// TestBitmap's background hides its picture (flags 0x20), so what the card shows is its own
// picture alone: the visible images laid on white equal the card as the other reader renders
// it, pixel for pixel. The hidden background picture is still there, first in its group.
TEST_F(HcBuildTest, PicturesBecomeImages) {
    IMPORT_OR_SKIP(imported, Stack("TestBitmap.stack"));
    std::vector<std::pair<uint32_t, QVImage*>> images = PicturesOf(imported);
    ASSERT_EQ(images.size(), 2u);
    // Sorting by id makes the order independent of the rings: the card's picture, 3701, comes
    // before the background's, 3920. The group id travels along in the pair, so it still says
    // where each image was found.
    std::sort(images.begin(), images.end(),
              [](const auto& a, const auto& b) { return a.second->GetId() < b.second->GetId(); });
    QVImage* card_picture = images[0].second;
    QVImage* background_picture = images[1].second;
    EXPECT_EQ(card_picture->GetId(), 3701u);
    EXPECT_EQ(images[0].first, 0u);
    EXPECT_TRUE(ShowsId(imported->GetCards(), 3701));
    EXPECT_TRUE(card_picture->GetFlags() & kQVObjectFlagVisible);
    EXPECT_EQ(background_picture->GetId(), 3920u);
    EXPECT_EQ(images[1].first, 2681u);
    EXPECT_FALSE(background_picture->GetFlags() & kQVObjectFlagVisible);
    // A line with BMAP in it would mean that the reader had something to say about a picture
    // block. Both pictures must come through without one.
    for (const std::string& line : ReportLines())
        EXPECT_EQ(line.find("BMAP"), std::string::npos) << line;

    // The reference picture needs an outside program. This comes after the checks of ids, groups
    // and visibility, so those have already run, and their failures are recorded, on a machine
    // without the tool.
    if (std::system("command -v giftopnm >/dev/null 2>&1") != 0) GTEST_SKIP() << "no netpbm";
    std::string pbm = ::testing::TempDir() + "hc_build_test_card.pbm";
    std::string command =
        "giftopnm '" + Stack("TestBitmap 1.gif") + "' > '" + pbm + "' 2>/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> reference = ReadBytes(pbm);
    std::remove(pbm.c_str());
    // The raw PBM form starts with this text of 11 bytes. Then follow the rows, eight pixels to a
    // byte: 512 / 8 = 64 bytes for each of 342 rows, or 21888 bytes. The size is checked first,
    // because the comparison below indexes straight into them.
    const std::string head = "P4\n512 342\n";
    ASSERT_GE(reference.size(), head.size() + 64 * 342);
    ASSERT_EQ(std::string(reference.begin(), reference.begin() + head.size()), head);

    // The card as the imported images would show it, one entry per pixel, true for black. It
    // starts out white, and each visible image is laid on it in turn.
    std::vector<bool> shown(512 * 342, false);
    for (const auto& [group, image] : images) {
        if ((image->GetFlags() & kQVObjectFlagVisible) == 0) continue;
        // CopyBitmap makes a bitmap that the caller has to destroy, which is done after the pixel
        // loops.
        QVImageBitmap* pixels = nullptr;
        ASSERT_TRUE(image->CopyBitmap(false, pixels));
        QVRectangle at = image->GetRect();
        for (uint32_t y = 0; y < pixels->height; ++y)
            for (uint32_t x = 0; x < pixels->width; ++x) {
                uint32_t pixel = QVImageBitmapGetPixel(pixels, x, y);
                // Moves the image's pixel to its place on the card. The sums are unsigned, so a
                // point left of or above the card wraps round to a huge number and is dropped by
                // the same bounds test as one to the right or below: -3 + 1 would become
                // 4294967294.
                uint32_t cx = at.x + x, cy = at.y + y;
                // Opaque black covers, opaque white clears, transparent shows what lies below.
                if ((pixel >> 24) == 0 || cx >= 512 || cy >= 342) continue;
                shown[cy * 512 + cx] = (pixel & 0xFFFFFF) == 0;
            }
        QVImageBitmapDestroy(pixels);
    }
    // Counts the differing pixels and expects once at the end; an expectation for each pixel could
    // print up to 175104 failures.
    uint32_t differs = 0;
    for (uint32_t y = 0; y < 342; ++y)
        for (uint32_t x = 0; x < 512; ++x) {
            // In raw PBM a set bit is black and the leftmost pixel of a byte is its highest bit.
            // For x = 10 the byte is 10 / 8 = 1 within the row and the mask is 0x80 >> 2 = 0x20.
            bool black = (reference[head.size() + y * 64 + x / 8] & (0x80 >> (x % 8))) != 0;
            differs += shown[y * 512 + x] != black;
        }
    EXPECT_EQ(differs, 0u);
}

// TestCardsBackgrounds with Home's resource fork as a MacBinary file and as a BinHex text.
TEST_F(HcBuildTest, MacBinaryWithResourcesGivesTheIcons) {
    for (const char* leaf : {"stack.bin", "stack.hqx"}) {
        SCOPED_TRACE(leaf);
        std::string path = std::string(ZQ_HC_CONTAINERS) + "/" + leaf;
        IMPORT_OR_SKIP(imported, path);
        EXPECT_EQ(NameOf(imported), "Cards and Backgrounds");
        ExpectCardsAndBackgrounds(imported);
        QVGroup* icons = nullptr;
        for (QVControl* control : Ring(imported->GetControls()))
            if (control->GetType() == kQVObjectKindGroup && NameOf(control) == "HC Icons")
                icons = static_cast<QVGroup*>(control);
        ASSERT_NE(icons, nullptr);
        std::vector<QVControl*> images = Ring(icons->GetControls());
        EXPECT_EQ(images.size(), 9u);
        for (QVControl* image : images)
            EXPECT_FALSE(NameOf(image).empty()) << image->GetId();
        std::vector<std::string> lines = ReportLines();
        // Compares everything after the loading line as one list, so an extra line fails as well
        // as an absent one. The resource ids are set right-aligned in five places, hence the
        // differing runs of spaces before 500 and 0.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
                  (std::vector<std::string>{
                      "Not converting XFCN id   500 \"FontExists\"",
                      "Not converting ftag id     0 \"\"",
                      "Not converting vers id     1 \"\"",
                      "Not converting vers id     2 \"\"",
                  }));
        // The next import makes a stack of its own name.
        ASSERT_TRUE(imported->SetNameCString(leaf));
    }
}

// The small stack of tests/data/hypercard (make_edge.py says what it holds).
std::string Edge(const char* leaf) {
    return std::string(ZQ_TEST_DATA_DIR) + "/hypercard/" + leaf;
}

template <typename T>
T* Find(QVStack* stack, const char* name) {
    // Stops at the first control with the name, looking at a group itself before its contents. The
    // result is null when no control has the name, and also when the first one that has it is of
    // another type than T.
    for (QVControl* control : Ring(stack->GetControls())) {
        if (NameOf(control) == name) return dynamic_cast<T*>(control);
        if (auto group = dynamic_cast<QVGroup*>(control))
            for (QVControl* inside : Ring(group->GetControls()))
                if (NameOf(inside) == name) return dynamic_cast<T*>(inside);
    }
    return nullptr;
}

TEST_F(HcBuildTest, EdgeCases) {
    {
        // These small files are imported directly, without the macro's check that skips a test
        // when the file isn't there.
        QVStack* imported = Import(Edge("edge.bin"));
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(NameOf(imported), "Edge");
        EXPECT_EQ(imported->GetRect().width, 200);
        EXPECT_EQ(imported->GetRect().height, 100);
        EXPECT_EQ(NativeText(imported->GetScript()), "on\n");
        EXPECT_EQ(imported->GetTextHeight(), 16);
        std::vector<QVCard*> cards = Ring(imported->GetCards());
        ASSERT_EQ(cards.size(), 2u);
        EXPECT_TRUE(cards[0]->GetMark());
        EXPECT_FALSE(cards[1]->GetMark());
        std::vector<std::string> lines = ReportLines();
        // In this file the unknown section costs no more than a line in the report and the rest is
        // still imported. The BinHex copy below stops at the same section with the same message.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
                  (std::vector<std::string>{"Error: unknown section type -> 57484154",
                                            "Not converting PICT id   128 \"\""}));

        // A scrolling background field: a vertical bar, no lines, its text on both cards.
        auto shared = Find<QVField>(imported, "shared");
        ASSERT_NE(shared, nullptr);
        EXPECT_NE(shared->GetVScrollbar(), nullptr);
        // 0x80000 is the bit that the field table further down calls kShowLines.
        EXPECT_EQ(shared->GetFlags() & 0x80000u, 0u);
        EXPECT_EQ(shared->GetAltId(), 1);
        EXPECT_EQ(static_cast<QVObject*>(shared)->GetTextHeight(), 16);
        // Nodes with id 0 belong to no card and are left out. The rest is sorted by card id, since
        // the order within the ring is not what is being tested.
        std::vector<std::pair<uint32_t, std::string>> texts;
        for (QVCardData* node : Ring(shared->GetCardDataList()))
            if (node->GetId() != 0)
                texts.emplace_back(node->GetId(), RingText(node->PeekParagraphs()));
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts,
                  (std::vector<std::pair<uint32_t, std::string>>{{20, "on 20"}, {21, "on 21"}}));

        // The runs: "ab" and "c" in style 5, "d" in the missing style 6 (the line end counts).
        auto field = Find<QVField>(imported, "f");
        ASSERT_NE(field, nullptr);
        QVCardData* node = nullptr;
        for (QVCardData* at : Ring(field->GetCardDataList()))
            if (at->GetId() == 20) node = at;
        // Takes the paragraphs of card 20 if the field keeps a node for that card, and the field's
        // own otherwise.
        QVParagraph* ring = node != nullptr ? node->PeekParagraphs() : field->GetParagraphs();
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(RingText(ring), "ab\ncd");
        // Draws a paragraph's runs as one letter per character: S where the run has both size 18
        // and the font Geneva, - everywhere else, including a run without attributes. Text cut
        // into more runs of the same look gives the same string, so the test does not depend on
        // how the blocks are split.
        auto styled = [](QVParagraph* paragraph) {
            std::string out;
            for (QVBlock* run : Ring(paragraph->GetBlocks())) {
                const QVBlockAttributes* a = run->GetAttributes();
                bool bold = a != nullptr && a->size == 18 && a->font_name != nullptr &&
                            NativeText(QVNameGetString(a->font_name)) == "Geneva";
                out += std::string(size_t(run->GetSize()), bold ? 'S' : '-');
            }
            return out;
        };
        EXPECT_EQ(styled(ring), "SS");
        // The "c" still has style 5, while the "d" has nothing of it. Counted over "ab\ncd", a and
        // b are characters 0 and 1, the line end is 2, c is 3 and d is 4; if the line end were not
        // counted, the change would fall one letter off.
        EXPECT_EQ(styled(ring->Next()), "S-");

        // Style 9: a standard button that is the default, with the icon read from the fork.
        auto ok = Find<QVButton>(imported, "ok");
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->GetFlags() & kQVButtonFlagStyle, uint32_t(kQVButtonStyleStandard));
        EXPECT_TRUE(ok->GetFlags() & kQVButtonFlagDefault);
        // The button keeps number 1000 because the fork brings an icon with that id. The image
        // "star" checked below has the same id, and so the button's number leads to it.
        EXPECT_EQ(ok->GetIcon(kQVButtonIconIcon), 1000u);
        EXPECT_TRUE(ok->GetFlags() & kQVButtonFlagShowIcon);
        EXPECT_EQ(static_cast<QVObject*>(ok)->GetTextHeight(), 12);
        // Style 11: an option menu whose history is the icon number.
        auto menu = Find<QVButton>(imported, "menu");
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->GetFlags() & kQVButtonFlagStyle, uint32_t(kQVButtonStyleMenu));
        EXPECT_EQ(menu->GetMenuMode(), 9);
        EXPECT_TRUE(menu->GetFlags() & kQVButtonFlagSharedHilite);

        auto star = Find<QVImage>(imported, "star");
        ASSERT_NE(star, nullptr);
        EXPECT_EQ(star->GetId(), 1000u);
        std::vector<QVObject*> clips = Ring(imported->GetAudioClips());
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(NameOf(clips[0]), "boing");
        EXPECT_EQ(static_cast<QVAudioClip*>(clips[0])->GetRate(), 11127u);
        EXPECT_EQ(static_cast<QVAudioClip*>(clips[0])->GetSize(), 4u);
        // The icon image has taken id 1000, so the stack's own id must lie above it.
        EXPECT_GT(imported->GetId(), 1000u);
    }
    // In a BinHex text an unknown block fails the import.
    uint32_t status = 0;
    EXPECT_EQ(Import(Edge("edge.hqx"), &status), nullptr);
    EXPECT_EQ(status, kQVIOStatusError);
    std::vector<std::string> lines = ReportLines();
    // Exactly two lines, the loading line and the error: the picture resource that the first
    // import complained about is not mentioned any more.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Error: unknown section type -> 57484154");
    // Without the resource fork icon 1000 is the built-in one.
    QVStack* bare = Import(Edge("edge.stack"));
    ASSERT_NE(bare, nullptr);
    auto ok = Find<QVButton>(bare, "ok");
    ASSERT_NE(ok, nullptr);
    // Here the number 1000 is looked up in the built-in table and turned into 344. A number that
    // is in neither place stays as it is; the button table below has such a case with 330.
    EXPECT_EQ(ok->GetIcon(kQVButtonIconIcon), 344u);
}

// A cursor becomes an image of the "HC cursors" group with the hot spot of its resource.
TEST_F(HcBuildTest, CursorsBecomeImagesWithTheirHotSpots) {
    QVStack* imported = Import(Edge("edge.bin"));
    ASSERT_NE(imported, nullptr);
    auto hand = Find<QVImage>(imported, "hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->GetHotSpotX(), 10);
    EXPECT_EQ(hand->GetHotSpotY(), 3);
    EXPECT_EQ(hand->GetRect().width, 16);
    EXPECT_EQ(hand->GetRect().height, 16);
    auto cursors = Find<QVGroup>(imported, "HC cursors");
    ASSERT_NE(cursors, nullptr);
    // The image must really lie in the group, which Find alone doesn't show, as it also searches
    // the stack's own controls.
    EXPECT_EQ(hand->GetOwner(), cursors);
}

// With lines beyond the loading line and error dialogs not locked, the new stack and the status
// stack open; locked, neither does; without the status stack nothing opens.
TEST_F(HcBuildTest, TheStatusStackShowsTheReport) {
    // Each row is one round of the loop. The same edge.bin serves for all three, because its
    // report has lines beyond the first and so meets that condition each time.
    const struct {
        bool locked;
        bool status_stack;
        bool opens;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locked);
        SCOPED_TRACE(c.status_stack);
        QVStack* status = c.status_stack ? NewMainStack("HyperCard Import Status") : nullptr;
        // Every round starts from the fixture's stack as the default one, whatever the round
        // before has opened or created.
        QVObjectHandleAssign(gQVDefaultStack, stack);
        // The lock is a global that outlives the test. It is taken back right after the import and
        // before the assertion, as a failed assertion returns at once and would leave it set for
        // the tests that follow.
        gQVLockErrorDialogs = c.locked;
        QVStack* imported = Import(Edge("edge.bin"));
        gQVLockErrorDialogs = false;
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(imported->GetMode() != 0, c.opens);
        if (status != nullptr) {
            // A mode of 0 means that the stack is not open. The status stack is expected in mode 3
            // when it opens, while for the imported stack any mode other than 0 will do.
            EXPECT_EQ(status->GetMode(), c.opens ? 3u : 0u);
            // The import knows the status stack by its name. Renaming it takes it out of play,
            // which the last row depends on: there no status stack may be found, although the
            // earlier rounds have made two.
            ASSERT_TRUE(status->SetNameCString("done"));
            status->Close();
        }
        // The next import makes a stack of its own.
        imported->Close();
        ASSERT_TRUE(imported->SetNameCString("imported"));
    }
}

// Every real stack builds, with messages locked (Home's stack script copies itself into other
// stacks); none reports damaged data or a picture the decoder could not read.
TEST_F(HcBuildTest, RealStacksBuildWithoutDamage) {
    gQVLockMessages = true;
    for (const char* name :
         {"Resources.stak", "TestBitmap.stack", "TestFieldProperties.stack",
          "TestBackgroundProperties.stack", "TestVersion.stack", "TestButtonProperties.stack",
          "Home.stack", "TestCantAbort.stack", "TestCantDelete.stack", "TestCantModify.stack",
          "TestCantPeek.stack", "TestPassword.stack", "TestPrivateAccess.stack",
          "TestUserLevel1.stack", "TestUserLevel5.stack"}) {
        SCOPED_TRACE(name);
        // An absent file is passed over with continue and not with a skip, so the remaining stacks
        // are still tried.
        if (ReadBytes(Stack(name)).empty()) continue;
        QVStack* imported = Import(Stack(name));
        ASSERT_NE(imported, nullptr);
        EXPECT_NE(imported->GetCards(), nullptr);
        // Other lines are allowed, for instance those about resources that are not converted; just
        // these two words must not occur.
        for (const std::string& line : ReportLines()) {
            EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
            EXPECT_EQ(line.find("BMAP"), std::string::npos) << line;
        }
    }
    // Messages are a global setting as well, so they are turned back on for the tests that run
    // after this one.
    gQVLockMessages = false;
}

// Damaged containers give no stack, status 2 and a line after the loading line.
TEST_F(HcBuildTest, DamagedFilesAreNotStacks) {
    for (const char* leaf : {"not-stak.bin", "short-data.bin", "short-resources.bin", "no-name.hqx",
                             "no-colon.hqx", "no-end.hqx", "short-data.hqx", "not-stak.hqx"}) {
        SCOPED_TRACE(leaf);
        std::string path = std::string(ZQ_HC_CONTAINERS) + "/" + leaf;
        if (ReadBytes(path).empty()) continue;
        uint32_t status = 0;
        // Import returns null for any status that isn't OK, so this line alone would accept every
        // kind of failure; the next one pins down the code.
        EXPECT_EQ(Import(path, &status), nullptr);
        EXPECT_EQ(status, kQVIOStatusError);
        // The loading line and at least one more that gives the reason. The wording is left open,
        // as the files are damaged in different ways.
        EXPECT_GE(ReportLines().size(), 2u);
    }
}

// ---- The part tables of TestButtonProperties and TestFieldProperties ----

// The stack's parts by background id and part number (the altId), in file order.
struct ImportedPart {
    uint32_t background;
    // Borrowed from the stack, which must outlive the vector made by PartsOf.
    QVControl* control;
};

// Lists background parts only, as controls directly in the stack are passed over. Images are left
// out because a background's picture lies in the same group as its buttons and fields without
// being one of its numbered parts.
std::vector<ImportedPart> PartsOf(QVStack* stack) {
    std::vector<ImportedPart> parts;
    for (QVControl* control : Ring(stack->GetControls()))
        if (auto group = dynamic_cast<QVGroup*>(control))
            for (QVControl* inside : Ring(group->GetControls()))
                if (inside->GetType() != kQVObjectKindImage)
                    parts.push_back({group->GetId(), inside});
    return parts;
}

// Part numbers start again in each background: 2670, 4294 and 5133 all have a button 1. It
// therefore takes both numbers to find a part. The result is null if there is no such part or if
// it is not a T.
template <typename T>
T* PartOf(const std::vector<ImportedPart>& parts, uint32_t background, uint16_t number) {
    for (const ImportedPart& part : parts)
        if (part.background == background && part.control->GetAltId() == number)
            return dynamic_cast<T*>(part.control);
    return nullptr;
}

// Gives an empty string when the object has no text attributes or when they name no font. A table
// row always names one, so that case fails the comparison without a null being followed.
std::string OwnFont(QVObject* object) {
    const QVObjectTextAttributes* a = object->GetTextAttributes();
    return a != nullptr && a->font_name != nullptr ? NativeText(QVNameGetString(a->font_name)) : "";
}

// The defaults are those of a button. A field row starts from its own default, with Geneva as the
// font.
struct TextRow {
    const char* font = "Charcoal";
    uint16_t size = 12;
    // 85 is 0x55, the value of each row that names no style change. The bold and underlined button
    // has 0x1057, which adds the bits 0x1000 and 0x2; the italic and grouped field has 0x4155,
    // which adds 0x4000 and 0x100.
    uint16_t style = 85;
    // In the rows the height goes with the size as four thirds of it, rounded down: 12 gives 16, 9
    // gives 12 and 17 gives 22. The one that departs from this is field 7 of background 4378, with
    // 21 at size 12.
    uint16_t height = 16;
};

void ExpectText(QVObject* object, const TextRow& expected) {
    EXPECT_EQ(OwnFont(object), expected.font);
    const QVObjectTextAttributes* a = object->GetTextAttributes();
    // The assertion leaves this helper only; the calling test goes on with its other checks for
    // the same part.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->text_size, expected.size);
    EXPECT_EQ(a->text_style, expected.style);
    EXPECT_EQ(object->GetTextHeight(), expected.height);
}

// Values of the text alignment bits in an object's flags. A row with 0 expects none of these bits
// to be set.
constexpr uint32_t kCentred = 0x200, kRight = 0x400;

// What each button of TestButtonProperties is after the import; a row names what differs from
// an opaque round rectangle in 12-point Charcoal with its name shown and a shared hilite.
struct ButtonRow {
    // The rows use designated initializers, which C++ accepts only in the order of declaration. A
    // new member has to be placed with that in mind, and moving one means reordering the rows that
    // name it. The background and the part number are the key of a row and so have no default.
    uint32_t background;
    uint16_t part;
    // The style number in the HyperCard file. It is printed with a failure but compared with
    // nothing; the expected outcome stands in style and look.
    uint8_t hc_style = 3;
    uint32_t style = kQVButtonStyleRoundRect;
    // All the opaque, border, shadow, arm and hilite bits the button may have. Any other bit of
    // that set must be clear, so a row has to give the complete look and not just what it adds.
    uint32_t look =
        uint32_t(kQVObjectFlagOpaque) | kQVObjectFlagShowBorder | kQVButtonFlagHiliteFill;
    bool three_d = false;  // threeD is checked where the style sets it
    uint32_t align = kCentred;
    uint16_t family = 0;
    bool visible = true;
    bool disabled = false;
    bool show_name = true;
    bool auto_hilite = false;
    bool shared_hilite = true;
    bool hilited = false;
    // A number other than 0 also means that the button must have its show-icon flag; 0 means that
    // the flag must be clear.
    uint32_t icon = 0;
    TextRow text = {};
    const char* name = "New Button";
    const char* script = "";
    const char* menu = "";
    bool is_default = false;
    // This, the history and the label are compared only for buttons of the menu style. In other
    // rows their values have no effect.
    uint8_t menu_mode = 0;
    uint16_t menu_history = 0;  // a menu has no line 0: 1 stands for it
    const char* label = "";     // an option menu's, from its history
};

// Shared by the HyperCard styles 2, 8 and 9. The look alone doesn't tell these apart: style 2
// gives a rectangle button, 8 and 9 give a standard one, and 9 is also the default button.
constexpr uint32_t kStandardLook = uint32_t(kQVObjectFlagOpaque) | kQVObjectFlagShowBorder |
                                   kQVButtonFlagArmBorder | kQVButtonFlagHiliteFill |
                                   kQVButtonFlagHiliteBorder;
// A menu has the border bits of the standard look but neither of the two hilite bits.
constexpr uint32_t kMenuLook =
    uint32_t(kQVObjectFlagOpaque) | kQVObjectFlagShowBorder | kQVButtonFlagArmBorder;

// Each row lists just what departs from the defaults of ButtonRow, so changing a default there
// changes the expectation for every row that leaves it out. In the popup of background 3770, for
// example, the icon number 4 becomes history 4, and the fourth line of its menu, "4", becomes the
// label.
const ButtonRow kButtonRows[] = {
    // Flags and names.
    {.background = 2670, .part = 1},
    {.background = 2670, .part = 2, .disabled = true},
    {.background = 2670, .part = 3, .visible = false},
    {.background = 2670, .part = 5, .family = 6, .auto_hilite = true},
    {.background = 2670, .part = 6, .shared_hilite = false},
    {.background = 2670, .part = 7, .auto_hilite = true},
    {.background = 2670, .part = 8, .hilited = true},
    {.background = 2670, .part = 9, .show_name = false},
    // An icon number without an ICON resource and not in the built-in table.
    {.background = 2670, .part = 10, .icon = 330, .text = {"textfont", 9, 85, 12}},
    {.background = 2670, .part = 11, .name = "some button name"},
    {.background = 2670, .part = 12, .script = "-- some button script"},
    {.background = 2670,
     .part = 13,
     .script = "-- some button script",
     .menu = "some button content"},
    // Styles.
    {.background = 4294,
     .part = 1,
     .hc_style = 0,
     .style = kQVButtonStyleRectangle,
     .look = 0,
     .three_d = true},
    {.background = 4294,
     .part = 2,
     .hc_style = 1,
     .style = kQVButtonStyleRectangle,
     .look = uint32_t(kQVObjectFlagOpaque) | kQVButtonFlagHiliteFill,
     .three_d = true},
    {.background = 4294,
     .part = 3,
     .hc_style = 2,
     .style = kQVButtonStyleRectangle,
     .look = kStandardLook,
     .three_d = true},
    {.background = 4294,
     .part = 4,
     .hc_style = 4,
     .style = kQVButtonStyleRectangle,
     .look = uint32_t(kQVObjectFlagShadow) | kQVObjectFlagOpaque | kQVObjectFlagShowBorder |
             kQVButtonFlagHiliteFill | kQVButtonFlagHiliteBorder},
    // Check boxes and radio buttons keep no alignment.
    {.background = 4294,
     .part = 5,
     .hc_style = 5,
     .style = kQVButtonStyleCheckBox,
     .look = 0,
     .three_d = true,
     .align = 0},
    {.background = 4294,
     .part = 6,
     .hc_style = 6,
     .style = kQVButtonStyleRadioButton,
     .look = 0,
     .three_d = true,
     .align = 0},
    {.background = 4294,
     .part = 7,
     .hc_style = 8,
     .style = kQVButtonStyleStandard,
     .look = kStandardLook,
     .three_d = true},
    {.background = 4294,
     .part = 8,
     .hc_style = 9,
     .style = kQVButtonStyleStandard,
     .look = kStandardLook,
     .three_d = true,
     .is_default = true},
    {.background = 4294,
     .part = 9,
     .hc_style = 10,
     .style = kQVButtonStyleOval,
     .look = kQVButtonFlagHiliteFill},
    {.background = 4294,
     .part = 10,
     .hc_style = 11,
     .style = kQVButtonStyleMenu,
     .look = kMenuLook,
     .three_d = true,
     .menu_mode = 9,
     .menu_history = 1},
    {.background = 4294, .part = 12},
    // Popups: the history is the icon number, the menu the background's text.
    {.background = 3770,
     .part = 2,
     .hc_style = 11,
     .style = kQVButtonStyleMenu,
     .look = kMenuLook,
     .three_d = true,
     .menu = "1\n2\n3\n4\n5",
     .menu_mode = 9,
     .menu_history = 4,
     .label = "4"},
    {.background = 3770,
     .part = 3,
     .hc_style = 11,
     .style = kQVButtonStyleMenu,
     .look = kMenuLook,
     .three_d = true,
     .menu_mode = 9,
     .menu_history = 1},
    // Text style (bold, underline, shadow, extend: the last two dropped), font, size, alignment.
    {.background = 5133, .part = 1, .text = {"Charcoal", 12, 0x1057, 16}},
    {.background = 5133, .part = 3, .text = {"Geneva", 12, 85, 16}},
    {.background = 5133, .part = 4, .text = {"Charcoal", 17, 85, 22}},
    {.background = 5133, .part = 6, .align = 0},
    {.background = 5133, .part = 7},
    {.background = 5133, .part = 8, .align = kRight},
};

TEST_F(HcBuildTest, ButtonPropertiesOneByOne) {
    IMPORT_OR_SKIP(imported, Stack("TestButtonProperties.stack"));
    std::vector<ImportedPart> parts = PartsOf(imported);
    // The bits that make up a button's look. The arm-fill bit is in the mask though no row asks
    // for it, so a button that had it would fail.
    constexpr uint32_t kLook = uint32_t(kQVObjectFlagOpaque) | kQVObjectFlagShowBorder |
                               kQVObjectFlagShadow | kQVButtonFlagArmFill | kQVButtonFlagArmBorder |
                               kQVButtonFlagHiliteFill | kQVButtonFlagHiliteBorder;
    size_t buttons = 0;
    for (const ImportedPart& part : parts)
        buttons += part.control->GetType() == kQVObjectKindButton;
    // Keeps the table complete: a button that the import yields without a row for it makes the
    // count wrong, even though the loop below would never look at it.
    EXPECT_EQ(buttons, std::size(kButtonRows) + 1);  // 2670's fourth is as its first
    for (const ButtonRow& row : kButtonRows) {
        SCOPED_TRACE(testing::Message() << "background " << row.background << " button " << row.part
                                        << " (style " << int(row.hc_style) << ")");
        auto button = PartOf<QVButton>(parts, row.background, row.part);
        ASSERT_NE(button, nullptr);
        uint32_t flags = button->GetFlags();
        EXPECT_EQ(flags & kQVButtonFlagStyle, row.style);
        EXPECT_EQ(flags & kLook, row.look);
        // Tested in one direction only. A row without three_d makes no claim about the flag, so it
        // may be set or clear there.
        if (row.three_d) {
            EXPECT_TRUE(flags & kQVObjectFlagThreeD);
        }
        EXPECT_EQ(flags & kQVObjectFlagTextAlign, row.align);
        EXPECT_EQ(button->GetFamily(), row.family);
        EXPECT_EQ((flags & kQVObjectFlagVisible) != 0, row.visible);
        EXPECT_EQ((flags & kQVObjectFlagDisabled) != 0, row.disabled);
        EXPECT_EQ((flags & kQVButtonFlagShowName) != 0, row.show_name);
        EXPECT_EQ((flags & kQVButtonFlagAutoHilite) != 0, row.auto_hilite);
        EXPECT_EQ((flags & kQVButtonFlagSharedHilite) != 0, row.shared_hilite);
        EXPECT_EQ((flags & kQVButtonFlagDefault) != 0, row.is_default);
        // Asked for the first card. For a shared hilite any card would do; for button 6 of
        // background 2670, which doesn't share, the answer is that card's own.
        EXPECT_EQ(button->IsHilited(imported->GetCards()->GetId()), row.hilited);
        EXPECT_EQ(button->GetIcon(kQVButtonIconIcon), row.icon);
        EXPECT_EQ((flags & kQVButtonFlagShowIcon) != 0, row.icon != 0);
        ExpectText(button, row.text);
        EXPECT_EQ(NameOf(button), row.name);
        EXPECT_EQ(NativeText(button->GetScript()), row.script);
        EXPECT_EQ(NativeText(button->GetMenuText()), row.menu);
        if (row.style == kQVButtonStyleMenu) {
            EXPECT_EQ(button->GetMenuMode(), row.menu_mode);
            EXPECT_EQ(button->GetMenuHistory(), row.menu_history);
            EXPECT_EQ(NativeText(button->GetOwnLabel()), row.label);
        }
    }
}

// What each field of TestFieldProperties is after the import; a row names what differs from a
// rectangle field in 12-point Geneva with a line height of 16 and ordinary margins.
struct FieldRow {
    uint32_t background;
    uint16_t part;
    // As in ButtonRow, the number is shown with a failure and not compared.
    uint8_t hc_style = 2;
    // The whole set of flags the field should have, not an addition to some default. A row that
    // changes one flag therefore starts from kFieldLook, which has the same value, and adds or
    // removes bits.
    uint32_t set = kQVObjectFlagOpaque | kQVObjectFlagShowBorder | kQVObjectFlagThreeD |
                   kQVFieldFlagTraversalOn | kQVObjectFlagVisible;
    uint32_t align = 0;
    // One number for all four sides. The field with wide margins, part 1 of background 3816, has
    // 14 instead.
    int16_t margin = 8;
    TextRow text = {"Geneva", 12, 85, 16};
    bool white = false;  // the outline style's white foreColor
    const char* name = "";
    const char* script = "";
    // Null means that the row says nothing about the field's own text, whereas "" would demand
    // that it be empty.
    const char* shared = nullptr;  // the background's own text
};

constexpr uint32_t kFieldLook = uint32_t(kQVObjectFlagOpaque) | kQVObjectFlagShowBorder |
                                kQVObjectFlagThreeD | kQVFieldFlagTraversalOn |
                                kQVObjectFlagVisible;
// Field flags written as their numbers. They take part in both the rows and the mask of checked
// bits.
constexpr uint32_t kAutoTab = 0x4000, kShowLines = 0x80000, kMultipleHilites = 0x1000000;

// Each row states the flags after the import, with what follows from others included. The list
// field 3 of background 3816, for example, has dontWrap next to listBehavior.
const FieldRow kFieldRows[] = {
    {.background = 2627, .part = 5},
    // lockText without listBehavior leaves traversal.
    {.background = 2627,
     .part = 6,
     .set = (kFieldLook & ~uint32_t(kQVFieldFlagTraversalOn)) | kQVFieldFlagLockText},
    {.background = 2627, .part = 7, .set = kFieldLook | kAutoTab},
    // The second flags byte's 0x04 clear: the line height is fixed.
    {.background = 2627, .part = 8, .set = kFieldLook | kQVFieldFlagFixedLineHeight},
    {.background = 2627,
     .part = 9,
     .set = kFieldLook | kQVFieldFlagSharedText | kQVFieldFlagLockText},
    {.background = 2627, .part = 10, .set = kFieldLook | kQVFieldFlagDontSearch},
    {.background = 2627, .part = 11, .set = kFieldLook | kQVFieldFlagDontWrap},
    {.background = 2627, .part = 12, .set = kFieldLook & ~uint32_t(kQVObjectFlagVisible)},
    {.background = 2627, .part = 13},
    {.background = 2627,
     .part = 14,
     .set = kFieldLook | kQVFieldFlagDontWrap | kQVFieldFlagListBehavior | kMultipleHilites},
    {.background = 3816, .part = 1, .margin = 14},
    {.background = 3816, .part = 2, .set = kFieldLook | kShowLines | kQVFieldFlagFixedLineHeight},
    {.background = 3816,
     .part = 3,
     .set = kFieldLook | kQVFieldFlagDontWrap | kQVFieldFlagListBehavior},
    // A locked list keeps its traversal; its shared text holds nine lines.
    {.background = 3816,
     .part = 4,
     .set = kFieldLook | kQVFieldFlagLockText | kQVFieldFlagSharedText | kQVFieldFlagDontWrap |
            kQVFieldFlagListBehavior | kMultipleHilites | kQVFieldFlagFixedLineHeight,
     .shared = "1\n2\n3\n4\n5\n6\n7\n8\n9\n"},
    {.background = 3816, .part = 6, .name = "some field name"},
    {.background = 3816, .part = 7, .script = "-- some field script"},
    // Italic, outline, condense and group: italic and group stay, outline turns the text white.
    {.background = 4378, .part = 1, .text = {"Geneva", 12, 0x4155, 16}, .white = true},
    {.background = 4378, .part = 2, .text = {"Palatino", 12, 85, 16}},
    {.background = 4378, .part = 3, .text = {"Geneva", 17, 85, 22}},
    {.background = 4378, .part = 4},
    {.background = 4378, .part = 5, .align = kCentred},
    {.background = 4378, .part = 6, .align = kRight},
    {.background = 4378, .part = 7, .text = {"Geneva", 12, 85, 21}},
    // Styles: transparent, opaque, rectangle, shadow, scrolling.
    {.background = 5056,
     .part = 1,
     .hc_style = 0,
     .set = uint32_t(kQVObjectFlagThreeD) | kQVFieldFlagTraversalOn | kQVObjectFlagVisible},
    {.background = 5056,
     .part = 2,
     .hc_style = 1,
     .set = kQVObjectFlagThreeD | kQVObjectFlagOpaque | kQVFieldFlagTraversalOn |
            kQVObjectFlagVisible},
    {.background = 5056, .part = 3},
    {.background = 5056,
     .part = 4,
     .hc_style = 4,
     .set = kQVObjectFlagShadow | kQVObjectFlagOpaque | kQVObjectFlagShowBorder |
            kQVFieldFlagTraversalOn | kQVObjectFlagVisible},
    {.background = 5056, .part = 5, .hc_style = 7, .set = kFieldLook | kQVFieldFlagVScrollbar},
};

TEST_F(HcBuildTest, FieldPropertiesOneByOne) {
    IMPORT_OR_SKIP(imported, Stack("TestFieldProperties.stack"));
    std::vector<ImportedPart> parts = PartsOf(imported);
    // threeD is the template's where a style does not set it.
    constexpr uint32_t kChecked =
        uint32_t(kQVObjectFlagOpaque) | kQVObjectFlagShowBorder | kQVObjectFlagShadow |
        kQVFieldFlagTraversalOn | kQVObjectFlagVisible | kQVFieldFlagLockText | kAutoTab |
        kQVFieldFlagFixedLineHeight | kQVFieldFlagSharedText | kQVFieldFlagDontSearch |
        kQVFieldFlagDontWrap | kQVFieldFlagListBehavior | kMultipleHilites | kShowLines |
        kQVFieldFlagVScrollbar;
    size_t fields = 0;
    for (const ImportedPart& part : parts)
        fields += part.control->GetType() == kQVObjectKindField;
    // There is no exception here as there is for the buttons: each field in the stack has its own
    // row.
    EXPECT_EQ(fields, std::size(kFieldRows));
    for (const FieldRow& row : kFieldRows) {
        SCOPED_TRACE(testing::Message() << "background " << row.background << " field " << row.part
                                        << " (style " << int(row.hc_style) << ")");
        auto field = PartOf<QVField>(parts, row.background, row.part);
        ASSERT_NE(field, nullptr);
        uint32_t flags = field->GetFlags();
        // Both sides go through the mask. A row's set contains the threeD bit, which the mask does
        // not, so that bit can't fail here and is looked at separately below.
        EXPECT_EQ(flags & kChecked, row.set & kChecked);
        if (row.set & kQVObjectFlagThreeD) {
            EXPECT_TRUE(flags & kQVObjectFlagThreeD);
        }
        EXPECT_EQ(flags & kQVObjectFlagTextAlign, row.align);
        // The flag and the scrollbar object have to agree. One row asks for them, part 5 of
        // background 5056 with the scrolling style; for the other fields no scrollbar may have
        // been made.
        EXPECT_EQ(field->GetVScrollbar() != nullptr, (row.set & kQVFieldFlagVScrollbar) != 0);
        for (int16_t margin : {field->GetLeftMargin(), field->GetTopMargin(),
                               field->GetRightMargin(), field->GetBottomMargin()})
            EXPECT_EQ(margin, row.margin);
        ExpectText(field, row.text);
        QVColor fore{};
        // Index 0 is the text colour. A false result means that the field has no such colour of
        // its own, which is what each row but the outlined one expects.
        bool has_fore = field->GetColor(0, fore);
        EXPECT_EQ(has_fore, row.white);
        if (row.white) {
            // Colour components run from 0 to 65535, so white is the top value in all three.
            EXPECT_EQ(fore.red, 65535);
            EXPECT_EQ(fore.green, 65535);
            EXPECT_EQ(fore.blue, 65535);
        }
        EXPECT_EQ(NameOf(field), row.name);
        EXPECT_EQ(NativeText(field->GetScript()), row.script);
        if (row.shared != nullptr) {
            EXPECT_EQ(RingText(field->GetParagraphs()), row.shared);
        }
    }
}

}  // namespace
