// HyperCard stacks read through the stack-file reader into stacks of ours: cards, backgrounds,
// fields' per-card text, buttons, pictures and the report lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/controls/image.h"
#include "engine/exec/global_properties.h"
#include "engine/media/media.h"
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

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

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
        if (!out.empty()) out += '\n';
        out += NativeText(paragraph->GetText());
    }
    return out;
}

class HcBuildTest : public CardTest {
protected:
    // The stack the reader makes of the file, none when it fails.
    QVStack* Import(const std::string& path, uint32_t* r_status = nullptr) {
        bytes_ = ReadBytes(path);
        QVIOHandle* handle = QVIOCreateMemoryReader(bytes_.data(), bytes_.size());
        QVAutoStringRef file;
        EXPECT_TRUE(QVStringCreateWithCString(path.c_str(), file.Out()));
        QVStack* read = nullptr;
        uint32_t status = QVDispatcherReadStackFromHandle(handle, file.Get(), nullptr, read);
        QVIOClose(handle);
        if (r_status != nullptr) *r_status = status;
        return status == kQVIOStatusOk ? read : nullptr;
    }

    static std::vector<std::string> ReportLines() {
        QVAutoStringRef text;
        EXPECT_TRUE(QVEngineCopyHCImportStat(text.Out()));
        std::vector<std::string> lines;
        std::string all = NativeText(text.Get());
        size_t start = 0;
        while (start <= all.size() && !all.empty()) {
            size_t end = all.find('\n', start);
            lines.push_back(all.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        return lines;
    }

    std::vector<uint8_t> bytes_;
};

std::string Stack(const char* name) {
    return std::string(ZQ_HYPERCARD_DATA_DIR) + "/" + name;
}

#define IMPORT_OR_SKIP(stack, path)                               \
    if (ReadBytes(path).empty()) GTEST_SKIP() << "no " << (path); \
    QVStack* stack = Import(path);                                \
    ASSERT_NE(stack, nullptr)

bool ShowsId(QVCard* card, uint32_t id) {
    for (QVObjectPointer* pointer : Ring(card->GetObjectPointers()))
        if (pointer->GetId() == id) return true;
    return false;
}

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
    for (QVControl* control : Ring(stack->GetControls()))
        if (control->GetType() == kQVObjectKindGroup && NameOf(control) != "HC Icons")
            groups.push_back(control->GetId());
    EXPECT_EQ(groups, (std::vector<uint32_t>{2769, 3887, 5065}));
    for (QVCard* card : Ring(stack->GetCards()))
        EXPECT_TRUE(ShowsId(card, 2769) || ShowsId(card, 3887) || ShowsId(card, 5065))
            << card->GetId();
    EXPECT_GE(stack->GetId(), 5225u);
}

TEST_F(HcBuildTest, CardsInPageOrderOnSharedBackgrounds) {
    IMPORT_OR_SKIP(imported, Stack("TestCardsBackgrounds.stack"));
    ExpectCardsAndBackgrounds(imported);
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
        IMPORT_OR_SKIP(imported, Stack("TestCardProperties.stack"));
        std::vector<QVCard*> cards = Ring(imported->GetCards());
        ASSERT_EQ(cards.size(), 5u);
        EXPECT_TRUE(cards[0]->GetCantDelete());
        EXPECT_FALSE(cards[1]->GetCantDelete());
        EXPECT_TRUE(cards[2]->GetDontSearch());
        EXPECT_EQ(NameOf(cards[3]), "some card name");
        EXPECT_EQ(NativeText(cards[4]->GetScript()), "-- card script");
    }
    {
        IMPORT_OR_SKIP(imported, Stack("TestStackScript.stack"));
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
    auto look = [&](QVControl* control) {
        auto field = dynamic_cast<QVField*>(control);
        if (field == nullptr) return;
        for (QVCardData* node : Ring(field->GetCardDataList()))
            if (node->GetId() == first && RingText(node->PeekParagraphs()) == "card content")
                card_text = true;
        if (field->IsSharedText() && RingText(field->GetParagraphs()) == "shared content")
            shared_text = true;
    };
    for (QVControl* control : Ring(imported->GetControls())) {
        look(control);
        if (auto group = dynamic_cast<QVGroup*>(control))
            for (QVControl* inside : Ring(group->GetControls()))
                look(inside);
    }
    EXPECT_TRUE(card_text);
    EXPECT_TRUE(shared_text);
}

TEST_F(HcBuildTest, VersionOneStack) {
    IMPORT_OR_SKIP(imported, Stack("TestV1.stack"));
    EXPECT_EQ(Ring(imported->GetCards()).size(), 9u);
    EXPECT_EQ(imported->GetRect().width, 512);
    EXPECT_EQ(imported->GetRect().height, 342);
}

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

TEST_F(HcBuildTest, PicturesBecomeImages) {
    IMPORT_OR_SKIP(imported, Stack("TestBitmap.stack"));
    size_t images = 0;
    auto count = [&](QVControl* control) {
        if (control->GetType() == kQVObjectKindImage) ++images;
    };
    for (QVControl* control : Ring(imported->GetControls())) {
        count(control);
        if (auto group = dynamic_cast<QVGroup*>(control))
            for (QVControl* inside : Ring(group->GetControls()))
                count(inside);
    }
    EXPECT_EQ(images, 2u);
}

TEST_F(HcBuildTest, MacBinaryWithResourcesGivesTheIcons) {
    std::string path = std::string(ZQ_HC_CONTAINERS) + "/stack.bin";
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
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{
                  "Not converting XFCN id   500 \"FontExists\"",
                  "Not converting ftag id     0 \"\"",
                  "Not converting vers id     1 \"\"",
                  "Not converting vers id     2 \"\"",
              }));
}

// The small stack of tests/data/hypercard (make_edge.py says what it holds).
std::string Edge(const char* leaf) {
    return std::string(ZQ_TEST_DATA_DIR) + "/hypercard/" + leaf;
}

template <typename T>
T* Find(QVStack* stack, const char* name) {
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
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
                  (std::vector<std::string>{"Error: unknown section type -> 57484154",
                                            "Not converting PICT id   128 \"\""}));

        // A scrolling background field: a vertical bar, no lines, its text on both cards.
        auto shared = Find<QVField>(imported, "shared");
        ASSERT_NE(shared, nullptr);
        EXPECT_NE(shared->GetVScrollbar(), nullptr);
        EXPECT_EQ(shared->GetFlags() & 0x80000u, 0u);
        EXPECT_EQ(shared->GetAltId(), 1);
        EXPECT_EQ(static_cast<QVObject*>(shared)->GetTextHeight(), 16);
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
        QVParagraph* ring = node != nullptr ? node->PeekParagraphs() : field->GetParagraphs();
        ASSERT_NE(ring, nullptr);
        EXPECT_EQ(RingText(ring), "ab\ncd");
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
        EXPECT_EQ(styled(ring->Next()), "S-");

        // Style 9: a standard button that is the default, with the icon read from the fork.
        auto ok = Find<QVButton>(imported, "ok");
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->GetFlags() & kQVButtonFlagStyle, uint32_t(kQVButtonStyleStandard));
        EXPECT_TRUE(ok->GetFlags() & kQVButtonFlagDefault);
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
        EXPECT_GT(imported->GetId(), 1000u);
    }
    // In a BinHex text an unknown block fails the import.
    uint32_t status = 0;
    EXPECT_EQ(Import(Edge("edge.hqx"), &status), nullptr);
    EXPECT_EQ(status, kQVIOStatusError);
    std::vector<std::string> lines = ReportLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "Error: unknown section type -> 57484154");
    // Without the resource fork icon 1000 is the built-in one.
    QVStack* bare = Import(Edge("edge.stack"));
    ASSERT_NE(bare, nullptr);
    auto ok = Find<QVButton>(bare, "ok");
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetIcon(kQVButtonIconIcon), 344u);
}

// The cursor's 16-pixel rows are 2 bytes, which the picture builder refuses (it wants rows of
// 32-bit words), so no cursor becomes an image yet.
TEST_F(HcBuildTest, CursorsBecomeImagesWithTheirHotSpots) {
    QVStack* imported = Import(Edge("edge.bin"));
    ASSERT_NE(imported, nullptr);
    auto hand = Find<QVImage>(imported, "hand");
    ASSERT_NE(hand, nullptr);
    EXPECT_EQ(hand->GetHotSpotX(), 10);
    EXPECT_EQ(hand->GetHotSpotY(), 3);
}

// With lines beyond the loading line and error dialogs not locked, the new stack and the status
// stack open; locked, neither does; without the status stack nothing opens.
TEST_F(HcBuildTest, TheStatusStackShowsTheReport) {
    const struct {
        bool locked;
        bool status_stack;
        bool opens;
    } cases[] = {{false, true, true}, {true, true, false}, {false, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locked);
        SCOPED_TRACE(c.status_stack);
        QVStack* status = c.status_stack ? NewMainStack("HyperCard Import Status") : nullptr;
        QVObjectHandleAssign(gQVDefaultStack, stack);
        gQVLockErrorDialogs = c.locked;
        QVStack* imported = Import(Edge("edge.bin"));
        gQVLockErrorDialogs = false;
        ASSERT_NE(imported, nullptr);
        EXPECT_EQ(imported->GetMode() != 0, c.opens);
        if (status != nullptr) {
            EXPECT_EQ(status->GetMode(), c.opens ? 3u : 0u);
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
    for (const char* name : {"Resources.stak", "TestBitmap.stack", "TestFieldProperties.stack",
                             "TestBackgroundProperties.stack", "TestVersion.stack",
                             "TestButtonProperties.stack", "Home.stack"}) {
        SCOPED_TRACE(name);
        if (ReadBytes(Stack(name)).empty()) continue;
        QVStack* imported = Import(Stack(name));
        ASSERT_NE(imported, nullptr);
        EXPECT_NE(imported->GetCards(), nullptr);
        for (const std::string& line : ReportLines()) {
            EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
            EXPECT_EQ(line.find("BMAP"), std::string::npos) << line;
        }
    }
    gQVLockMessages = false;
}

TEST_F(HcBuildTest, DamagedFilesAreNotStacks) {
    std::string path = std::string(ZQ_HC_CONTAINERS) + "/not-stak.bin";
    if (ReadBytes(path).empty()) GTEST_SKIP() << "no " << path;
    uint32_t status = 0;
    EXPECT_EQ(Import(path, &status), nullptr);
    EXPECT_EQ(status, kQVIOStatusError);
    EXPECT_GE(ReportLines().size(), 2u);
}

}  // namespace
