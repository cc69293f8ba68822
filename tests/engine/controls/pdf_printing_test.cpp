// Cards printed into PDF files through the real printer library, read back with poppler's
// tools: the text of a field, the pixels of a graphic and an image where the layout puts them.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/media/printing/custom_printer.h"
#include "engine/script/printing_host.h"
#include "foundation/system/system.h"
#include "tests/engine/objects/card_fixture.h"

#ifndef _WIN32

namespace {

// What a command prints, "" when it cannot run.
std::string Output(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return "";
    std::string text;
    char buffer[4096];
    size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, count);
    pclose(pipe);
    return text;
}

// The value of one "Name: value" line of pdfinfo.
std::string Field(const std::string& info, const std::string& name) {
    size_t at = info.find(name + ":");
    if (at == std::string::npos) return "";
    at = info.find_first_not_of(' ', at + name.size() + 1);
    return info.substr(at, info.find('\n', at) - at);
}

// A page rendered at 72 pixels per inch: one pixel per point.
struct Page {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb;
    // "r,g,b" at the point, "" outside.
    std::string At(int x, int y) const {
        if (x < 0 || y < 0 || x >= width || y >= height) return "";
        size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
        return std::to_string(rgb[at]) + "," + std::to_string(rgb[at + 1]) + "," +
               std::to_string(rgb[at + 2]);
    }
};

Page Render(const std::string& pdf, const std::string& root) {
    Page page;
    if (std::system(
            ("pdftoppm -r 72 -f 1 -l 1 -singlefile '" + pdf + "' '" + root + "'").c_str()) != 0)
        return page;
    std::ifstream file(root + ".ppm", std::ios::binary);
    std::string magic;
    int maximum = 0;
    file >> magic >> page.width >> page.height >> maximum;
    file.get();
    if (magic != "P6" || maximum != 255) return {};
    page.rgb.resize(size_t(page.width) * size_t(page.height) * 3);
    file.read(reinterpret_cast<char*>(page.rgb.data()), std::streamsize(page.rgb.size()));
    return page;
}

class PdfPrintingTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(QVSInitialize());
        folder_ = std::filesystem::temp_directory_path() /
                  ("zq-pdf-printing-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        std::filesystem::remove_all(folder_);
        QVSFinalize();
        CardTest::TearDown();
    }
    std::filesystem::path folder_;
};

TEST_F(PdfPrintingTest, ACardPrintsItsTextGraphicAndImage) {
    std::string pdf = (folder_ / "card.pdf").string();
    // A field's text, a red field without text and a blue 20 × 20 image on a 200 × 100 card.
    std::string script =
        "go stack \"Main\"\n"
        "set the rect of this stack to 100,100,300,200\n"
        "set the backColor of this card to \"255,255,255\"\n"
        "create field \"F\"\n"
        "set the rect of field \"F\" to 10,10,190,40\n"
        "set the textFont of field \"F\" to \"DejaVu Sans\"\n"
        "set the textSize of field \"F\" to 14\n"
        "put \"Printed words\" into field \"F\"\n"
        "create field \"B\"\n"
        "set the rect of field \"B\" to 20,50,80,90\n"
        "set the showBorder of field \"B\" to false\n"
        "set the backgroundColor of field \"B\" to \"255,0,0\"\n"
        "create image \"I\"\n"
        "set the rect of image \"I\" to 120,50,140,70\n"
        "put empty into tData\n"
        "repeat 400 times\n"
        "   put numToChar(255) & numToChar(0) & numToChar(0) & numToChar(255) after tData\n"
        "end repeat\n"
        "set the imageData of image \"I\" to tData\n"
        "open printing to pdf \"" +
        pdf +
        "\"\n"
        "print this card\n"
        "close printing\n"
        "put the result into gPrinted\n";
    QVCard* card = AddCard(stack, "One");
    ASSERT_TRUE(stack->SetCurrentCard(card, false, false));
    QVObjectHandleAssign(gQVDefaultStack, stack);
    ASSERT_EQ(RunForErrorCodes(card, "global gPrinted\n" + script), "");
    EXPECT_EQ(GlobalText("gPrinted"), "");
    ASSERT_TRUE(std::filesystem::exists(pdf));

    std::string info = Output("pdfinfo '" + pdf + "'");
    EXPECT_EQ(Field(info, "Pages"), "1");
    EXPECT_EQ(Field(info, "Page size"), "612 x 792 pts (letter)");
    // The job's title: the stack's name.
    EXPECT_EQ(Field(info, "Title"), "Main");
    // Real text, searchable and copyable.
    std::string text = Output("pdftotext '" + pdf + "' -");
    EXPECT_NE(text.find("Printed words"), std::string::npos) << text;

    // The card lies at the margins' corner (72, 72).
    Page page = Render(pdf, (folder_ / "page").string());
    ASSERT_EQ(page.width, 612);
    struct Point {
        int x, y;
        const char* color;
    };
    const Point points[] = {
        {72 + 50, 72 + 70, "255,0,0"},       // inside the graphic
        {72 + 130, 72 + 60, "0,0,255"},      // inside the image
        {72 + 100, 72 + 80, "255,255,255"},  // the card between them
        {40, 40, "255,255,255"},             // the margin
    };
    for (const Point& p : points) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        EXPECT_EQ(page.At(p.x, p.y), p.color);
    }
}

}  // namespace

#endif
