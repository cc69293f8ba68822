// answer and ask: their parse, the request each sends its dialog stack through dialogData, and
// how the reply becomes "it" and the result.
#include <gtest/gtest.h>

#include "engine/exec/dialogs.h"
#include "engine/exec/engine_settings.h"
#include "engine/objects/dispatcher.h"
#include "engine/objects/globals.h"
#include "engine/platform/display.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack.h"
#include "foundation/name.h"
#include "syntax_fixture.h"

namespace {

struct Case {
    const char* lines;
    const char* outcome;
};

// The dialog stacks show the request with "|" for each NUL, answer with the global gReply and
// close at the display's next turn.
const char* const kDialogScript =
    "global gReply\n"
    "on openStack\n"
    "  put the dialogData into tRequest\n"
    "  replace numToChar(0) with \"|\" in tRequest\n"
    "  put tRequest\n"
    "  set the dialogData to gReply\n"
    "end openStack\n";

class DialogTest : public SyntaxTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(SyntaxTest::SetUp());
        // The dialog stacks answer even where the display has dialogs of its own (Windows).
        gQVSystemFileSelector = gQVSystemColorSelector = false;
    }
    void MakeDialogStack(const char* name) {
        QVStack* stack = nullptr;
        ASSERT_TRUE(QVStackCreate(stack));
        QVDispatcher* dispatcher = QVDispatcherGet();
        stack->SetOwner(dispatcher->GetStacks() != nullptr ? dispatcher->GetStacks() : dispatcher);
        dispatcher->AppendStack(stack);
        QVStringRef script = nullptr;
        ASSERT_TRUE(QVStringCreateWithCString(kDialogScript, script));
        ASSERT_TRUE(stack->SetNameCString(name));
        ASSERT_TRUE(stack->SetupScriptOnly(script));
        QVValueRelease(script);
        // The modal wait ends when a turn of the display closes the stack.
        ASSERT_NE(gQVDisplay->AddRunloopAction(
                      [](void* dialog) {
                          auto stack = static_cast<QVStack*>(dialog);
                          if (stack->GetOpenCount() == 0) return;
                          stack->Close();
                          // A message due now ends the display's turn.
                          EXPECT_TRUE(gQVDisplay->QueueMessage(stack, QVNAME("dialogClosed"),
                                                               nullptr, nullptr));
                      },
                      stack),
                  nullptr);
    }
};

TEST_F(DialogTest, ParseErrors) {
    const struct {
        const char* lines;
        uint32_t code;
    } cases[] = {
        {" answer page", 11},
        {" answer", 12},
        {" answer \"x\" with", 12},
        {" answer file", 12},
        {" answer file \"p\" with filter", 12},
        {" answer file \"p\" with type", 12},
        {" answer folder", 12},
        {" answer color with", 12},
        {" answer \"x\" titled", 13},
        {" answer \"x\" as", 12},
        {" ask", 19},
        {" ask \"q\" with", 20},
        {" ask file", 19},
        {" ask file \"p\" with filter", 20},
        {" ask \"q\" titled", 13},
        {" ask \"q\" as pane", 12},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(FailsToParseWith(c.lines, c.code)) << c.lines << "\n" << Run(c.lines);
}

TEST_F(DialogTest, ScriptDialogs) {
    MakeDialogStack("Answer Dialog");
    MakeDialogStack("Ask Dialog");
    MakeDialogStack("File Selector");
    MakeDialogStack("Color Chooser");
    const Case cases[] = {
        {" global gReply\n put \"Yes\" into gReply\n"
         " answer warning \"Go on?\" with \"Yes\" or \"No\" titled \"T\"\n"
         " put it & \"/\" & the result",
         "answer warning|T|Go on?|Yes\nNo|false\nYes/\n"},
        // Words that name no dialog begin the message.
        {" global gReply\n put empty into gReply\n answer sheet\n put it & \"/\" & the result",
         "answer plain||sheet||false\n/Cancel\n"},
        // The prompt, the question and the default take comma lists.
        {" global gReply\n put \"OK\" into gReply\n answer \"a\", \"b\" with \"OK\"\n put it",
         "answer plain||a,b|OK|false\nOK\n"},
        {" global gReply\n put \"3,4\" into gReply\n ask \"x\", \"y\" with 1, 2\n put it",
         "ask plain||x,y|1,2|false\n3,4\n"},
        {" global gReply\n put \"Ann\" into gReply\n ask \"Name?\" with \"Bob\" as sheet\n"
         " put it & \"/\" & the result",
         "ask plain||Name?|Bob|false\nAnn/\n"},
        {" global gReply\n put numToChar(0) into gReply\n ask password clear \"Key?\"\n"
         " put it & \"/\" & the result",
         "ask clear||Key?|\n/Cancel\n"},
        {" global gReply\n put empty into gReply\n ask information \"Why?\"\n"
         " put it & \"/\" & the result",
         "ask information||Why?||false\n/\n"},
        {" global gReply\n put \"a.txt\" into gReply\n answer files \"Pick\" with filter "
         "\"*.txt\"\n"
         " put it & \"/\" & the result",
         "answer files||Pick|*.txt||\na.txt/\n"},
        {" global gReply\n put \"b.txt\" into gReply\n"
         " answer file \"Pick\" with type \"Text|txt\" or type \"All|\"\n put it",
         "answer file||Pick|||Text|txt\nAll|\nb.txt\n"},
        {" global gReply\n put \"c\" into gReply\n answer folder \"Where?\"\n put it",
         "answer folder||Where?||\nc\n"},
        {" global gReply\n put \"1,2,3\" into gReply\n answer color with \"255,0,128\"\n put it",
         "answer color||255,0,128\n1,2,3\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
}

TEST_F(DialogTest, WithoutTheirStacks) {
    const Case cases[] = {
        {" answer effect\n put \"[\" & it & the result & \"]\"", "[]\n"},
        {" answer record\n put \"[\" & the result & \"]\"", "[]\n"},
        {" set the secureMode to true\n answer file \"p\"", "error 679\n"},
        {" set the secureMode to true\n ask file \"p\"", "error 679\n"},
        {" answer \"x\" titled 1 + \"y\"", "error 395\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Outcome(c.lines), c.outcome) << c.lines;
    // A missing dialog stack fails without a code of its own (only the handler's), its request
    // made.
    EXPECT_EQ(Run(" answer \"Hello\""), "error:241,2,1,test");
    QVStringRef request = nullptr;
    QVExecContext context;
    ASSERT_TRUE(context.ConvertToString(gQVDialogDataVariable->GetValueRef(), request));
    EXPECT_EQ(Utf8(request), std::string("answer plain\0\0Hello\0\0false", 26));
    QVValueRelease(request);
}

// A display that offers its own dialogs by the features it is given: it logs each call as
// "kind|title|prompt|filter or types|initial|options" (a none as "-", the initial path without a
// drive) and answers what the case sets.
class ChooserDisplay : public QVDisplay {
public:
    bool HasPlatformFeature(uint32_t feature) override {
        return feature < 32 && (features >> feature & 1) != 0;
    }
    bool AnswerFileDialog(QVStringRef title, QVStringRef prompt, QVStringRef filter,
                          QVStringRef initial, uint32_t options, QVStringRef& r_paths,
                          QVStringRef& r_result) override {
        return Log("answer file", title, prompt, Text(filter), initial, options, r_paths, r_result);
    }
    bool AnswerFileWithTypesDialog(QVStringRef title, QVStringRef prompt, const QVStringRef* types,
                                   uint32_t count, QVStringRef initial, uint32_t options,
                                   QVStringRef& r_paths, QVStringRef& r_result) override {
        return Log("answer file", title, prompt, Types(types, count), initial, options, r_paths,
                   r_result);
    }
    bool AskFileDialog(QVStringRef title, QVStringRef prompt, QVStringRef filter,
                       QVStringRef initial, uint32_t options, QVStringRef& r_path,
                       QVStringRef& r_result) override {
        return Log("ask file", title, prompt, Text(filter), initial, options, r_path, r_result);
    }
    bool AskFileWithTypesDialog(QVStringRef title, QVStringRef prompt, const QVStringRef* types,
                                uint32_t count, QVStringRef initial, uint32_t options,
                                QVStringRef& r_path, QVStringRef& r_result) override {
        return Log("ask file", title, prompt, Types(types, count), initial, options, r_path,
                   r_result);
    }
    bool AnswerFolderDialog(QVStringRef title, QVStringRef prompt, QVStringRef initial,
                            uint32_t options, QVStringRef& r_paths,
                            QVStringRef& r_result) override {
        return Log("answer folder", title, prompt, "-", initial, options, r_paths, r_result);
    }
    bool AnswerColorDialog(QVStringRef title, const QVColor& initial, bool as_sheet, bool& r_chosen,
                           QVColor& r_color) override {
        log += "color|" + Text(title) + "|" + std::to_string(initial.red >> 8) + "," +
               std::to_string(initial.green >> 8) + "," + std::to_string(initial.blue >> 8) + "|" +
               (as_sheet ? "sheet" : "modal") + "\n";
        r_chosen = chosen;
        if (chosen) r_color = colour;
        return shown;
    }

    uint32_t features = 0;
    bool shown = true;
    const char* paths = "";
    const char* result = "";
    bool chosen = false;
    QVColor colour = {0, 0, 0};
    std::string log;

private:
    static std::string Text(QVStringRef text) { return text != nullptr ? Utf8(text) : "-"; }
    // A resolved path without the drive Windows puts before it.
    static std::string Path(QVStringRef path) {
        std::string text = Text(path);
        return text.size() > 2 && text[1] == ':' && text[2] == '/' ? text.substr(2) : text;
    }
    static std::string Types(const QVStringRef* types, uint32_t count) {
        std::string out;
        for (uint32_t i = 0; i < count; ++i)
            out += (i != 0 ? ";" : "") + Text(types[i]);
        return out;
    }
    bool Log(const char* kind, QVStringRef title, QVStringRef prompt, const std::string& filter,
             QVStringRef initial, uint32_t options, QVStringRef& r_paths, QVStringRef& r_result) {
        log += std::string(kind) + "|" + Text(title) + "|" + Text(prompt) + "|" + filter + "|" +
               Path(initial) + "|" + std::to_string(options) + "\n";
        if (!shown) return false;
        return QVStringCreateWithCString(paths, r_paths) &&
               QVStringCreateWithCString(result, r_result);
    }
};

class PlatformDialogTest : public DialogTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(DialogTest::SetUp());
        // The neutral display offers no dialog of its own, whatever the selectors say: the
        // request goes to the dialog stack (none here).
        delete gQVDisplay;
        gQVDisplay = new QVDisplay;
        gQVSystemFileSelector = gQVSystemColorSelector = true;
        EXPECT_FALSE(gQVDisplay->HasPlatformFeature(kQVPlatformFeatureFileDialogs));
        EXPECT_FALSE(gQVDisplay->HasPlatformFeature(kQVPlatformFeatureColorDialog));
        EXPECT_EQ(Outcome(" answer folder \"Where?\""), "error 241\n");
        QVStringRef request = nullptr;
        QVExecContext reader;
        ASSERT_TRUE(reader.ConvertToString(gQVDialogDataVariable->GetValueRef(), request));
        EXPECT_EQ(Utf8(request), std::string("answer folder\0\0Where?\0\0", 23));
        QVValueRelease(request);
        delete gQVDisplay;
        gQVDisplay = display = new ChooserDisplay;
        MakeDialogStack("File Selector");
        MakeDialogStack("Color Chooser");
    }
    ChooserDisplay* display = nullptr;
};

TEST_F(PlatformDialogTest, TheChoosersTakeTheDisplaysDialogsWhenOfferedAndSelected) {
    constexpr uint32_t kFiles = 1u << kQVPlatformFeatureFileDialogs;
    constexpr uint32_t kColour = 1u << kQVPlatformFeatureColorDialog;
    struct RoadCase {
        uint32_t features;
        bool file_selector;
        bool colour_selector;
        // What the display answers: its paths and result text, or a colour when chosen.
        const char* paths;
        const char* result;
        bool chosen;
        bool shown;
        const char* lines;
        const char* log;
        const char* outcome;
    };
    const char* const kShowIt = "\n put it & \"/\" & the result";
    const RoadCase cases[] = {
        // Offered and selected: the display's dialog, its paths in "it".
        {kFiles, true, false, "/d/a.txt", "", false, true,
         " answer file \"Pick\" with filter \"*.txt\" titled \"T\"",
         "answer file|T|Pick|*.txt|-|0\n", "/d/a.txt/\n"},
        {kFiles, true, false, "/d/a\n/d/b", "", false, true,
         " answer files \"Pick\" with \"/d\" as sheet", "answer file|-|Pick||/d|3\n",
         "/d/a\n/d/b/\n"},
        // With types the chosen type's description comes back as the result.
        {kFiles, true, false, "/d/b.txt", "Text", false, true,
         " answer file \"Pick\" with type \"Text|txt\" or type \"All|\"",
         "answer file|-|Pick|Text|txt;All||-|0\n", "/d/b.txt/Text\n"},
        // The save dialog takes the sheet flag alone.
        {kFiles, true, false, "/d/new.txt", "", false, true,
         " ask file \"Save as\" with \"/d/new.txt\" as sheet",
         "ask file|-|Save as|-|/d/new.txt|1\n", "/d/new.txt/\n"},
        {kFiles, true, false, "/d/new.png", "Images", false, true,
         " ask file \"Save as\" with type \"Images|png\"", "ask file|-|Save as|Images|png|-|0\n",
         "/d/new.png/Images\n"},
        {kFiles, true, false, "/d", "", false, true, " answer folder \"Where?\" titled \"W\"",
         "answer folder|W|Where?|-|-|0\n", "/d/\n"},
        // Nothing chosen: "it" empty and "Cancel", whatever the display's result text.
        {kFiles, true, false, "", "Cancel", false, true, " answer file \"Pick\"",
         "answer file|-|Pick||-|0\n", "/Cancel\n"},
        {kFiles, true, false, "", "", false, true, " ask file \"Save as\"",
         "ask file|-|Save as|-|-|0\n", "/Cancel\n"},
        // A dialog the display could not show fails the statement.
        {kFiles, true, false, "", "", false, false, " answer folder \"Where?\"",
         "answer folder|-|Where?|-|-|0\n", "error 241\n"},
        // The colour dialog: the given colour, else the pen colour; high bytes back.
        {kColour, false, true, "", "", true, true, " answer color with \"255,0,128\" titled \"C\"",
         "color|C|255,0,128|modal\n", "1,2,3/\n"},
        {kColour, false, true, "", "", true, true,
         " set the penColor to \"10,20,30\"\n answer color as sheet", "color|-|10,20,30|sheet\n",
         "1,2,3/\n"},
        {kColour, false, true, "", "", false, true, " answer color", "color|-|0,0,0|modal\n",
         "/Cancel\n"},
        {kColour, false, true, "", "", false, false, " answer color", "color|-|0,0,0|modal\n",
         "error 241\n"},
        // Each chooser follows its own selector and feature; otherwise its dialog stack runs.
        {kFiles | kColour, false, true, "", "", false, true, " answer file \"Pick\"", "",
         "answer file||Pick|||\n/Cancel\n"},
        {kColour, true, true, "", "", false, true, " answer folder \"Where?\"", "",
         "answer folder||Where?||\n/Cancel\n"},
        {kFiles | kColour, true, false, "", "", false, true, " answer color", "",
         "answer color||\n/Cancel\n"},
        {kFiles, true, true, "", "", false, true, " answer color", "", "answer color||\n/Cancel\n"},
        // Secure mode (which stays on, so last) forbids the disk before any dialog shows.
        {kFiles, true, false, "", "", false, true, " set the secureMode to true\n ask file \"p\"",
         "", "error 679\n"},
    };
    for (const RoadCase& c : cases) {
        display->features = c.features;
        display->paths = c.paths;
        display->result = c.result;
        display->chosen = c.chosen;
        display->colour = {0x01ff, 0x0200, 0x03aa};
        display->shown = c.shown;
        display->log.clear();
        gQVPenColor = {0, 0, 0};
        gQVSystemFileSelector = c.file_selector;
        gQVSystemColorSelector = c.colour_selector;
        EXPECT_EQ(
            Outcome(std::string(" global gReply\n put empty into gReply\n") + c.lines + kShowIt),
            c.outcome)
            << c.lines;
        EXPECT_EQ(display->log, c.log) << c.lines;
    }
}

}  // namespace
