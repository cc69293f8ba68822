// HyperCard stacks read through the stack-file reader into stacks of ours: cards, backgrounds,
// fields' per-card text, buttons, pictures and the report lines.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/controls/button.h"
#include "engine/controls/group.h"
#include "engine/exec/global_properties.h"
#include "engine/objects/object_pointer.h"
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
    return std::string(ZQ_HYPERCARD_DATA) + "/" + name;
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

TEST_F(HcBuildTest, DamagedFilesAreNotStacks) {
    std::string path = std::string(ZQ_HC_CONTAINERS) + "/not-stak.bin";
    if (ReadBytes(path).empty()) GTEST_SKIP() << "no " << path;
    uint32_t status = 0;
    EXPECT_EQ(Import(path, &status), nullptr);
    EXPECT_EQ(status, kQVIOStatusError);
    EXPECT_GE(ReportLines().size(), 2u);
}

}  // namespace
