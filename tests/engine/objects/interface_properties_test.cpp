// The interface rows of the global property table over the neutral display: each row's default,
// what a set keeps and reads back (clamps included) and the values refused, the tool, cursors,
// the backdrop, the colour dialog's colours and tab stops.
#include "engine/objects/interface_properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/exec/engine_settings.h"
#include "engine/exec/global_properties.h"
#include "engine/images/pattern_cache.h"
#include "engine/objects/globals.h"
#include "engine/objects/native_theme.h"
#include "engine/platform/cursors.h"
#include "engine/platform/file_dialogs.h"
#include "engine/script/exec_context.h"
#include "engine/script/keywords.h"
#include "engine/stacks/platform_clients.h"
#include "engine/stacks/tooltip.h"
#include "tests/engine/objects/object_fixture.h"
#include "tests/support/native_theme_aside.h"

#ifdef _WIN32
#include "engine/platform/windows/theme.h"
#include "tests/engine/platform/theme_stand_in.h"
#endif

namespace {

// Records what the rows hand the display.
class BackdropDisplay : public QVDisplay {
public:
    // Calls are counted rather than noted in a flag, so a test can tell a second set that did
    // nothing from one that showed the backdrop again.
    void EnableBackdrop(bool) override { shown += 1; }
    void DisableBackdrop(bool) override { hidden += 1; }
    void ConfigureBackdrop(const QVColor& color, QVGImageRef pattern,
                           const QVGAffineTransform& transform, QVGImageRef) override {
        // This counts removals too: BackdropAppliesOnlyAChange sees 1 after "red" and 2 after
        // "none".
        configured += 1;
        last = color;
        // Only the presence of a pattern is kept, not the image reference, so the recorder has
        // nothing to release and nothing that could outlive the engine's own pattern.
        patterned = pattern != nullptr;
        pattern_transform = transform;
    }
    void ConfigureStatusIcon(uint32_t icon, QVStringRef, QVStringRef tooltip) override {
        status_icon = icon;
        // The tooltip is copied into a std::string, so the record does not depend on how long the
        // engine keeps its string.
        status_tooltip = ObjectModelTest::Text(tooltip);
    }
    int shown = 0;
    int hidden = 0;
    int configured = 0;
    QVColor last = {0, 0, 0};
    bool patterned = false;
    QVGAffineTransform pattern_transform = {};
    uint32_t status_icon = 0;
    std::string status_tooltip;
};

class InterfacePropertiesTest : public ObjectModelTest {
protected:
    void SetUp() override {
        ObjectModelTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before anything that needs an open engine.
        if (HasFatalFailure()) return;
        // It stays null when the base SetUp failed; TearDown runs even then, and deleting null
        // does nothing.
        context = new QVExecContext;
    }
    void TearDown() override {
        delete context;
        // Errors a test left in the global list are dropped here so the next test starts with
        // none. The null check covers a teardown after a SetUp that stopped before the list
        // existed.
        if (gQVExecErrors != nullptr) gQVExecErrors->Clear();
        ObjectModelTest::TearDown();
    }

    // Goes from the word to its keyword entry, then from the entry's id to the row of the global
    // property table. Synonyms come out as the same pointer, which SynonymsShareTheirRow relies
    // on. An unknown word and a keyword that is no property both give null.
    static const QVPropertyEntry* Row(const char* word) {
        const QVKeywordEntry* entry =
            QVKeywordTableLookup(kQVKeywordTableFactor, word, uint32_t(std::strlen(word)));
        if (entry == nullptr || entry->keyword_class != kQVKeywordClassProperty) return nullptr;
        return QVGlobalPropertyLookup(entry->id, false, false);
    }

    // As a property reference reads: the value as text, or "<error>".
    std::string Get(const char* word) {
        const QVPropertyEntry* row = Row(word);
        // The bracketed results tell where a read stopped: no row for the word, an error from the
        // getter, or a value that would not convert to text. None of them is a default in the
        // table, so a comparison fails with the reason in its message.
        if (row == nullptr) return "<no row>";
        // Starting from an empty value keeps the release on the error path valid when the getter
        // failed before storing anything.
        QVExecValue value = QVExecValueEmpty();
        QVPropertyFetchValue(*context, *row, nullptr, value);
        if (context->HasError()) {
            QVExecValueRelease(value);
            // The same context serves a whole test, so the error has to be dropped or the next Get
            // or Set would see it as its own.
            context->IgnoreErrors();
            return "<error>";
        }
        QVStringRef text = nullptr;
        if (!context->ConvertExecValue(value, kQVExecValueKindStringRef, &text)) return "<text>";
        std::string out = Text(text);
        QVValueRelease(text);
        return out;
    }

    // As "set" stores a text: the first error code, 0 when it succeeded, -1 for a failure
    // without a code.
    int Set(const char* word, const char* text) {
        const QVPropertyEntry* row = Row(word);
        // -2 and -3 mean the set was never tried: no row or a read-only one, and a string that
        // could not be made. They differ from -1, where the setter ran and failed without leaving
        // a code.
        if (row == nullptr || row->setter == nullptr) return -2;
        // The code is taken from the start of the global list, so an older entry there would be
        // reported as this set's error.
        gQVExecErrors->Clear();
        QVStringRef string = nullptr;
        if (!QVStringCreateWithCString(text, string)) return -3;
        QVExecValue value;
        // The string's reference moves into the value here, which is why the string is not
        // released in this function.
        QVExecValueAdoptValueRef(value, string);
        QVPropertyStoreValue(*context, *row, nullptr, value);
        if (!context->HasError()) return 0;
        // This resets the context and not the global list, whose text is read just below.
        context->IgnoreErrors();
        QVStringRef errors = nullptr;
        int code = -1;
        if (gQVExecErrors->CopyText(errors)) {
            std::string list = Text(errors);
            // The list's text begins with the code followed by a comma, as in "453,", and
            // std::stoi stops at the comma. An empty list leaves the -1.
            if (!list.empty()) code = std::stoi(list);
            QVValueRelease(errors);
        }
        gQVExecErrors->Clear();
        return code;
    }

    // Owned by the fixture: made in SetUp, deleted in TearDown before the base class tears down.
    QVExecContext* context = nullptr;
};

// Each row by one of its words (cursors by the numbers their constants stand for): its default, a
// value set and what reads back, or the error the set raises (what reads back is then the default).
// The defaults are the engine's at open.
struct RowCase {
    const char* word;
    const char* default_value;
    const char* set_value;
    // Compared only where error is 0; for a refused set the test expects default_value instead.
    const char* read_back;
    // As Set returns it, so -1 stands for a refusal without a code, as "bell" gets for beepsound.
    int error;
};

// Order does not matter, since the engine is reopened for each row. Out of range numbers are
// mostly pulled in rather than refused: polysides 1 reads 3, gridsize 0 reads 1, jpegquality 150
// reads 100. Angles wrap instead: startangle 725 reads 5, which is 725 - 2 × 360, while arcangle
// may be the full 360, its default, and 361 reads 0. An error of 0 does not promise a change:
// "red" for fillback succeeds and still reads back empty.
const RowCase kRowCases[] = {
    {"tool", "browse tool", "pointer", "pointer tool", 0},
    {"tool", "browse tool", "browser", "browse tool", 0},
    {"tool", "browse tool", "Browse tool", "browse tool", 61},
    {"tool", "browse tool", "br", "browse tool", 61},
    {"tool", "browse tool", "undefined", "browse tool", 61},
    {"fillback", "", "red", "", 0},
    {"penback", "", "red", "", 0},
    {"brushcolor", "255,255,255", "Red", "Red", 0},
    {"fillfore", "255,255,255", "10,20,30", "10,20,30", 0},
    {"pencolor", "0,0,0", "no such colour", "0,0,0", 415},
    {"penfore", "0,0,0", "", "0,0,0", 0},
    {"accentcolor", "0,0,128", "#0000FF", "#0000FF", 0},
    {"hilitecolor", "0,0,128", "1,2,3", "1,2,3", 0},
    {"markercolor", "0,0,128", "green", "green", 0},
    {"linkcolor", "0,0,239", "blue", "blue", 0},
    {"linkhilitecolor", "255,0,0", "1,1,1", "1,1,1", 0},
    {"linkvisitedcolor", "81,24,128", "1,1,1", "1,1,1", 0},
    {"selectionhandlecolor", "0,0,0", "white", "white", 0},
    {"filled", "false", "true", "true", 0},
    {"showfill", "false", "true", "true", 0},
    {"polysides", "4", "1", "3", 0},
    {"linesize", "0", "3", "3", 0},
    {"penwidth", "0", "2", "2", 0},
    {"roundradius", "15", "20", "20", 0},
    {"startangle", "0", "725", "5", 0},
    {"arcangle", "360", "361", "0", 0},
    {"roundends", "false", "true", "true", 0},
    {"dashes", "", "4,2", "4,2", 0},
    {"dashes", "", "0,0", "", 0},
    {"dashes", "", "4,256", "", 233},
    {"centered", "false", "true", "true", 0},
    {"grid", "true", "false", "false", 0},
    {"gridsize", "4", "0", "1", 0},
    {"gridsize", "4", "8", "8", 0},
    {"slices", "16", "1", "2", 0},
    {"paintcompression", "rle", "png", "png", 0},
    {"paintcompression", "rle", "tiff", "rle", 855},
    {"imagecachelimit", "268435456", "1000", "1000", 0},
    {"imagecachelimit", "268435456", "0", "0", 0},
    {"jpegquality", "100", "150", "100", 0},
    {"jpegquality", "100", "40", "40", 0},
    {"stackfiletype", "ZorqRSTK", "ZQRSZQST", "ZQRSZQST", 0},
    {"cursor", "", "1", "1", 0},
    {"cursor", "", "", "0", 0},
    {"cursor", "", "29", "29", 0},
    {"cursor", "", "1000", "", 451},
    {"defaultcursor", "0", "8", "8", 0},
    {"defaultcursor", "0", "1000", "0", 451},
    {"idlerate", "200", "1", "1", 0},
    {"idlerate", "200", "0", "1", 0},
    {"idleticks", "12", "1", "0", 0},
    {"blinkrate", "600", "0", "1", 0},
    {"repeatrate", "50", "1", "1", 0},
    {"repeatdelay", "250", "0", "0", 0},
    {"typingrate", "100", "5", "5", 0},
    {"syncrate", "20", "0", "1", 0},
    {"effectrate", "2000", "500", "500", 0},
    {"doubleclickdelta", "4", "9", "9", 0},
    {"doubleclickinterval", "250", "400", "400", 0},
    {"tooltipdelay", "500", "0", "0", 0},
    {"movespeed", "200", "50", "50", 0},
    {"dragspeed", "0", "30", "30", 0},
    {"dragdelta", "4", "2", "2", 0},
    {"extendkey", "5", "3", "3", 0},
    {"navigationarrows", "true", "false", "false", 0},
    {"pointerfocus", "true", "false", "false", 0},
    {"emacskeybindings", "false", "true", "true", 0},
    {"raisemenus", "true", "false", "false", 0},
    {"activatepalettes", "true", "false", "false", 0},
    {"hidepalettes", "false", "true", "true", 0},
    {"raisepalettes", "true", "false", "false", 0},
    {"raisewindows", "false", "true", "true", 0},
    {"hidebackdrop", "false", "true", "true", 0},
    {"dontusens", "false", "true", "true", 0},
    {"proportionalthumbs", "true", "false", "false", 0},
    {"screensharedmemory", "false", "true", "true", 0},
    {"screengamma", "2.2", "1.8", "1.8", 0},
    {"selectionmode", "intersect", "surround", "surround", 0},
    {"selectgroupedcontrols", "false", "true", "true", 0},
    {"relayergroupedcontrols", "false", "true", "true", 0},
    {"showinvisibles", "false", "true", "true", 0},
    {"underlinelinks", "true", "false", "false", 0},
    {"bufferhiddenimages", "false", "true", "true", 0},
    {"allowinlineinput", "true", "false", "false", 0},
    {"systemfileselector", "false", "true", "true", 0},
    {"windowboundingrect", "0,0,0,0", "0,22,1024,768", "0,22,1024,768", 0},
    {"screenmouseloc", "0,0", "10,10", "0,0", 0},
    {"lookandfeel", "Motif", "Windows 95", "Windows 95", 0},
    {"lookandfeel", "Motif", "macintosh", "Macintosh", 0},
    // Without a native theme the look stays as it was (with one, see below).
    {"lookandfeel", "Motif", "Appearance Manager", "Motif", 0},
    {"lookandfeel", "Motif", "Aqua", "Motif", 855},
    {"backdrop", "none", "red", "red", 0},
    {"backdrop", "none", "12", "12", 0},
    {"backdrop", "none", "400", "400", 0},
    {"backdrop", "none", "0", "none", 0},
    {"backdrop", "none", "NONE", "none", 0},
    {"backdrop", "none", "reddish", "none", 415},
    // No system here moves a process to the background.
    {"processtype", "foreground", "background", "foreground", 699},
    {"processtype", "foreground", "foreground", "foreground", 699},
    {"defaultmenubar", "", "no such group", "", 455},
    {"icon", "0", "5", "5", 0},
    {"iconmenu", "", "Open\nQuit", "Open\nQuit", 0},
    {"statusicon", "0", "7", "7", 0},
    {"statusiconmenu", "", "Show", "Show", 0},
    {"statusicontooltip", "", "tip", "tip", 0},
    {"beepsound", "system", "Internal", "internal", 0},
    {"beepsound", "system", "bell", "system", -1},
    {"pixelscale", "1", "2", "1", 803},
    {"pixelscale", "1", "0", "1", 801},
    {"usepixelscaling", "false", "true", "false", 804},
    {"colordialogcolors", "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n", "255,0,0\n\n0,0,255",
     "255,0,0\n\n0,0,255\n\n\n\n\n\n\n\n\n\n\n\n\n", 0},
};

// For each row: reopen the engine, read the default, set, compare the error, read again. Reading
// the default first also proves that nothing set by the row before survived the reopening.
TEST_F(InterfacePropertiesTest, EveryRowReadsItsDefaultAndKeepsWhatIsSet) {
    for (const RowCase& c : kRowCases) {
#if defined(_WIN32)
        // The Windows display answers these from the system's own settings.
        const std::string word = c.word;
        // The word was made a std::string so that == compares characters; on the plain pointers it
        // would compare addresses.
        if (word == "hilitecolor" || word == "markercolor" || word == "blinkrate" ||
            word == "doubleclickinterval" || word == "systemfileselector" ||
            word == "screenmouseloc")
            continue;
#endif
        // Names the word and the value in every failure message, as the checks below are the same
        // lines for all rows.
        SCOPED_TRACE(std::string(c.word) + " = " + c.set_value);
        QVEngineClose();
        QVLayerCallsReset();
        // A failed open ends the whole test, since the remaining rows would run without an engine.
        ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
        // Needed after every open, because opening can itself load the native theme, and the
        // lookandfeel rows expect "Motif" as the default.
        SetNativeThemeAside();
        const QVPropertyEntry* row = Row(c.word);
        ASSERT_NE(row, nullptr);
        // Get and Set pass no array key, so they can only exercise rows that take none.
        EXPECT_FALSE(row->arrayed);
        EXPECT_EQ(Get(c.word), c.default_value);
        EXPECT_EQ(Set(c.word, c.set_value), c.error);
        // On an error the default is expected whatever read_back says, which checks that a refused
        // set changed nothing.
        std::string read_back = c.error == 0 ? c.read_back : c.default_value;
        // Styles that load make the native look the one in use.
        if (std::string(c.set_value) == "Appearance Manager" && LastEngineOpenTheme().loaded)
            read_back = "Appearance Manager";
        EXPECT_EQ(Get(c.word), read_back);
        // Lets go of styles this row may have loaded, so that they do not reach into the next
        // row's close and open.
        QVThemeUnload();
    }
}

// Where the machine has visual styles: the native look loads them and stores the look they
// emulate, asking again keeps them, and another look lets them go.
TEST_F(InterfacePropertiesTest, TheNativeLookLoadsAndLetsGoOfTheStyles) {
    // The engine is opened afresh so that LastEngineOpenTheme below reports on an open made by
    // this test.
    QVEngineClose();
    QVLayerCallsReset();
    ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
    SetNativeThemeAside();
    // The skip returns from the test, so everything after it may count on styles that load.
    if (!LastEngineOpenTheme().loaded) GTEST_SKIP() << "no visual styles on this machine";
    EXPECT_EQ(Set("lookandfeel", "Appearance Manager"), 0);
    EXPECT_TRUE(QVThemeIsActive());
    // 5 is the stored look that reads back as "Appearance Manager".
    EXPECT_EQ(gQVLookAndFeel, 5u);
    // The theme object is made with the styles, and the tip asks it.
    QVTheme* made = gQVTheme;
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(QVTooltipGet()->GetTheme(), made);
    EXPECT_EQ(Set("lookandfeel", "appearance manager"), 0);
    // The same pointer after the second set shows that the theme was kept, not unloaded and made
    // again. The lower case spelling shows that case does not matter.
    EXPECT_EQ(gQVTheme, made);
    EXPECT_EQ(Get("lookandfeel"), "Appearance Manager");
    EXPECT_EQ(Set("lookandfeel", "Motif"), 0);
    EXPECT_FALSE(QVThemeIsActive());
    EXPECT_EQ(gQVTheme, nullptr);
    EXPECT_EQ(QVTooltipGet()->GetTheme(), nullptr);
    EXPECT_EQ(Get("lookandfeel"), "Motif");
}

#ifdef _WIN32
// An engine open that found no styles leaves no theme; styles that load later make one when the
// native look is asked for, and another look closes every class it opened.
TEST_F(InterfacePropertiesTest, TheNativeLookMakesATheme) {
    // The test is about a theme made by the set, so one that already existed would make the checks
    // below meaningless.
    ASSERT_EQ(gQVTheme, nullptr);
    theme_stand_in::StandIn stand_in;
    // The state goes in before the library that is put to use next, and both are taken out again
    // at the end.
    theme_stand_in::sStandIn = &stand_in;
    QVWindowsThemeUseLibrary(&theme_stand_in::kStandInLibrary);
    EXPECT_EQ(Set("lookandfeel", "Appearance Manager"), 0);
    ASSERT_NE(gQVTheme, nullptr);
    EXPECT_EQ(gQVTheme->GetId(), 6);
    EXPECT_EQ(gQVLookAndFeel, 5u);
    EXPECT_EQ(QVTooltipGet()->GetTheme(), gQVTheme);
    EXPECT_EQ(Get("lookandfeel"), "Appearance Manager");
    EXPECT_EQ(Set("lookandfeel", "Windows 95"), 0);
    EXPECT_EQ(gQVTheme, nullptr);
    EXPECT_EQ(Get("lookandfeel"), "Windows 95");
    EXPECT_EQ(stand_in.open_handles, 0);
    QVWindowsThemeUseLibrary(nullptr);
    // stand_in is a local, so the global pointer to it must not stay behind when the test returns.
    theme_stand_in::sStandIn = nullptr;
}
#endif

// Tells whether it was unloaded and deleted.
struct ThemeLife {
    // Kept outside the theme because both flags are read after the theme has been deleted.
    bool unloaded = false;
    bool deleted = false;
};

class LifeTheme : public QVTheme {
public:
    explicit LifeTheme(ThemeLife& life) : life_(life) {}
    ~LifeTheme() override { life_.deleted = true; }
    void Unload() override { life_.unloaded = true; }
    uint16_t GetLookAndFeel() const override { return 5; }

private:
    // A reference, so the ThemeLife has to outlive the theme; the destructor still writes to it.
    ThemeLife& life_;
};

// While a theme object exists the look reads "Appearance Manager" and asking for it keeps the
// object; another look unloads and deletes it, so the tip no longer asks it, and is stored. The
// native look then comes back only where the platform's styles load.
TEST_F(InterfacePropertiesTest, TheThemeObjectFollowsTheLook) {
    ThemeLife life;
    // Made with new because the engine deletes it when the look changes; the test itself never
    // does.
    auto theme = new LifeTheme(life);
    QVTheme* saved = gQVTheme;
    // The theme, the look and the tip are set by hand to the state a loaded native look leaves, so
    // this part runs on machines without visual styles too.
    gQVTheme = theme;
    gQVLookAndFeel = 5;
    QVTooltip* tip = QVTooltipGet();
    ASSERT_NE(tip, nullptr);
    tip->SetTheme(theme);
    EXPECT_EQ(Get("lookandfeel"), "Appearance Manager");
    EXPECT_EQ(Set("lookandfeel", "Appearance Manager"), 0);
    EXPECT_EQ(gQVTheme, theme);
    // Neither a new object nor an unload: asking for the look already in use leaves the theme
    // alone.
    EXPECT_FALSE(life.unloaded);
    EXPECT_EQ(Set("lookandfeel", "Macintosh"), 0);
    EXPECT_TRUE(life.unloaded);
    EXPECT_TRUE(life.deleted);
    EXPECT_EQ(gQVTheme, nullptr);
    EXPECT_EQ(tip->GetTheme(), nullptr);
    // The look is stored as a number: 4 for "Macintosh", where it was 5 under the theme.
    EXPECT_EQ(gQVLookAndFeel, 4u);
    EXPECT_EQ(Get("lookandfeel"), "Macintosh");
    // Refused: an unknown look leaves the look as it was.
    EXPECT_EQ(Set("lookandfeel", "Aqua"), 855);
    EXPECT_EQ(Get("lookandfeel"), "Macintosh");
    // The set reports success whether or not styles load, so the two branches have to tell the
    // outcomes apart by the theme and the look.
    EXPECT_EQ(Set("lookandfeel", "Appearance Manager"), 0);
    if (LastEngineOpenTheme().loaded) {
        ASSERT_NE(gQVTheme, nullptr);
        EXPECT_EQ(tip->GetTheme(), gQVTheme);
        EXPECT_EQ(gQVLookAndFeel, 5u);
        EXPECT_EQ(Get("lookandfeel"), "Appearance Manager");
        // Removes the theme made in this branch, so that the check for null after it holds for
        // both.
        EXPECT_EQ(Set("lookandfeel", "Motif"), 0);
    } else {
        // No styles: nothing is made and the look stays.
        EXPECT_EQ(gQVTheme, nullptr);
        EXPECT_EQ(Get("lookandfeel"), "Macintosh");
    }
    EXPECT_EQ(gQVTheme, nullptr);
    gQVTheme = saved;
}

TEST_F(InterfacePropertiesTest, ReadOnlyRowsRefuseASet) {
    for (const char* word :
         {"imagecacheusage", "systemappearance", "systempixelscale", "screenpixelscale",
          "screenpixelscales", "recentcards", "backlist", "recentnames"}) {
        SCOPED_TRACE(word);
        const QVPropertyEntry* row = Row(word);
        ASSERT_NE(row, nullptr);
        // A null setter is what makes a row read-only; Set would answer -2 for it.
        EXPECT_EQ(row->setter, nullptr);
    }
    EXPECT_EQ(Get("imagecacheusage"), "0");
    EXPECT_EQ(Get("systemappearance"), "light");
    EXPECT_EQ(Get("systempixelscale"), "1");
    EXPECT_EQ(Get("screenpixelscale"), "1");
    // The list form writes six decimals where the single scale above reads plain "1".
    EXPECT_EQ(Get("screenpixelscales"), "1.000000");
    // Nothing was visited yet.
    EXPECT_EQ(Get("recentcards"), "");
    EXPECT_EQ(Get("backlist"), "");
}

TEST_F(InterfacePropertiesTest, SynonymsShareTheirRow) {
    for (auto [a, b] : {std::pair{"brushcolor", "fillfore"},
                        {"pencolor", "penfore"},
                        {"hilitecolor", "thirdcolor"},
                        {"filled", "showfill"},
                        {"roundheight", "roundwidth"},
                        {"showgroups", "underlinelinks"}}) {
        // These are pointers into the property table, so equal means one shared row and not two
        // rows that happen to look alike.
        EXPECT_EQ(Row(a), Row(b)) << a;
        // Without this, two words that are both unknown would pass the check above, as null equals
        // null.
        EXPECT_NE(Row(a), nullptr) << a;
    }
    // lineSize, penWidth and penHeight are one setting.
    ASSERT_EQ(Set("penheight", "6"), 0);
    EXPECT_EQ(Get("linesize"), "6");
    EXPECT_EQ(Get("penwidth"), "6");
}

TEST_F(InterfacePropertiesTest, ChoosingAToolRemembersThePreviousOne) {
    ASSERT_EQ(Set("tool", "pointer tool"), 0);
    // 16 is the pointer tool. It turns up again as the previous tool once the field tool is
    // chosen.
    EXPECT_EQ(gQVCurrentTool, 16u);
    ASSERT_EQ(Set("tool", "field"), 0);
    EXPECT_EQ(gQVPreviousTool, 16u);
    // The set gave only "field"; the name reads back in full.
    EXPECT_EQ(Get("tool"), "field tool");
}

TEST_F(InterfacePropertiesTest, BusyCursorStepsThroughItsFrames) {
    // Nine sets for eight frames: the last one shows the sequence starting over.
    QVCursor* frames[9];
    for (QVCursor*& frame : frames) {
        ASSERT_EQ(Set("cursor", "6"), 0);
        frame = gQVScriptCursor;
        // What reads back is the id that was set, not the index of the frame being shown.
        EXPECT_EQ(Get("cursor"), "6");
    }
    for (int i = 0; i < 8; ++i)
        for (int j = i + 1; j < 8; ++j)
            EXPECT_NE(frames[i], frames[j]) << i << " " << j;
    // The ninth set is back at the first frame, so the eight cursors are reused and not made anew.
    EXPECT_EQ(frames[8], frames[0]);
    for (QVCursor* frame : frames)
        EXPECT_TRUE(frame->standard && frame->index >= 16 && frame->index < 24);
    // A failed set keeps the cursor.
    EXPECT_EQ(Set("cursor", "451"), 451);
    EXPECT_EQ(gQVScriptCursor, frames[8]);
    ASSERT_EQ(Set("defaultcursor", "28"), 0);
    EXPECT_TRUE(gQVDefaultCursorSet);
    EXPECT_EQ(gQVDefaultCursor, gQVDisplay->GetStandardCursor(28));
}

// Makes a cursor of its own for each image cursor and counts those it frees.
class ImageCursorDisplay : public QVDisplay {
public:
    QVCursor* MakeCursor(const QVGRaster*, int16_t, int16_t) override {
        made += 1;
        // Each cursor carries the running count as its value, so the test can tell which one is in
        // use: 1 is the first made. The index lies past the standard cursors and the standard flag
        // is false, so FreeCursor counts it.
        return new QVCursor{kQVStandardCursorCount, false, kQVCursorKindMade, uintptr_t(made)};
    }
    void FreeCursor(QVCursor* cursor) override {
        // Null and standard cursors are passed on but not counted, so freed can be compared
        // directly with made.
        if (cursor != nullptr && !IsStandardCursor(cursor)) freed += 1;
        QVDisplay::FreeCursor(cursor);
    }
    int made = 0;
    int freed = 0;
};

TEST_F(InterfacePropertiesTest, CursorsMadeFromImages) {
    auto* display = new ImageCursorDisplay;
    QVDisplay* neutral = gQVDisplay;
    gQVDisplay = display;
    // Image 500 exists; no other does.
    class OneImage final : public QVStacksDisplayClient {
    public:
        QVCursor* MakeImageCursor(uint32_t id) override {
            // Null is how the client says there is no such image; the cursor property turns it
            // into error 451.
            if (id != 500) return nullptr;
            // One pixel is enough, as the display's MakeCursor ignores the raster.
            uint32_t pixel = 0xFF000000;
            QVGRaster raster = {kQVGRasterFormatOpaque, 1, 1, 4, &pixel};
            // Goes through the global display, which is the counting one while this test runs.
            return gQVDisplay->MakeCursor(&raster, 0, 0);
        }
    } images;
    // Installs the client for as long as this object lives. It is declared after images and so
    // destroyed before it, which keeps the client pointer from outliving what it points to.
    QVPlatformClientScope<QVDisplayClient> client(gQVPlatformClients.display, &images);
    ASSERT_EQ(Set("cursor", "500"), 0);
    QVCursor* first = gQVScriptCursor;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value, 1u);
    EXPECT_EQ(Get("cursor"), "500");
    // Made again, the one made before goes.
    ASSERT_EQ(Set("cursor", "500"), 0);
    EXPECT_EQ(gQVScriptCursor->value, 2u);
    EXPECT_EQ(display->freed, 1);
    // The defaultCursor keeps one of its own.
    ASSERT_EQ(Set("defaultcursor", "500"), 0);
    EXPECT_EQ(gQVDefaultCursor->value, 3u);
    EXPECT_EQ(gQVScriptCursor->value, 2u);
    // Still 1: the script cursor and the default cursor come from the same image but are separate
    // objects, so setting one must not free the other.
    EXPECT_EQ(display->freed, 1);
    // No such image: 451 and the cursor stays; 29 is the arrow.
    EXPECT_EQ(Set("cursor", "501"), 451);
    EXPECT_EQ(gQVScriptCursor->value, 2u);
    ASSERT_EQ(Set("cursor", "29"), 0);
    EXPECT_EQ(gQVScriptCursor, display->GetStandardCursor(kQVCursorArrow));
    // Changing to a standard cursor did not free the second made cursor; that happens at the
    // finalize below.
    EXPECT_EQ(display->freed, 1);
    // Closing the interface frees what images made.
    QVInterfaceFinalize();
    // Cursor 1 went when the second was made, cursors 2 and 3 go now, so all three made are freed
    // once.
    EXPECT_EQ(display->freed, 3);
    EXPECT_EQ(display->made, 3);
    // The global is put back before the delete, so it never points at a deleted display.
    gQVDisplay = neutral;
    delete display;
}

TEST_F(InterfacePropertiesTest, BackdropAppliesOnlyAChange) {
    auto* display = new BackdropDisplay;
    QVDisplay* neutral = gQVDisplay;
    gQVDisplay = display;
    ASSERT_EQ(Set("backdrop", "red"), 0);
    EXPECT_EQ(display->shown, 1);
    // Colour parts have 16 bits, so the full red of the name is 0xFFFF.
    EXPECT_EQ(display->last.red, 0xFFFF);
    // The same colour, by another spelling of its name, changes nothing.
    ASSERT_EQ(Set("backdrop", "RED"), 0);
    EXPECT_EQ(display->configured, 1);
    // The first spelling is kept: a set that changes nothing does not replace the stored text
    // either.
    EXPECT_EQ(Get("backdrop"), "red");
    ASSERT_EQ(Set("backdrop", "none"), 0);
    EXPECT_EQ(display->hidden, 1);
    // Taking the backdrop away configures the display once more, besides hiding it.
    EXPECT_EQ(display->configured, 2);
    ASSERT_EQ(Set("backdrop", "none"), 0);
    EXPECT_EQ(display->hidden, 1);
    ASSERT_EQ(Set("statusicontooltip", "ready"), 0);
    EXPECT_EQ(display->status_tooltip, "ready");
    ASSERT_EQ(Set("statusicon", "3"), 0);
    EXPECT_EQ(display->status_icon, 3u);
    gQVDisplay = neutral;
    delete display;
}

// The image of pattern 500, a 2 × 2 raster drawn at three times its size.
QVObject* sPatternImage = nullptr;
class ScaledPatternImages : public QVPatternImageFinder {
public:
    QVObject* FindImage(QVObject*, uint32_t id) override {
        // Any other id finds nothing. The asking object plays no part, as the backdrop belongs to
        // no object.
        return id == 500 ? sPatternImage : nullptr;
    }
    bool MakePattern(QVObject*, QVPatternRef& r_pattern) override {
        uint32_t pixels[4] = {0xFFFF0000, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00};
        // 2 × 2 pixels with a stride of 8, which is two pixels of four bytes.
        QVGRaster raster = {kQVGRasterFormatOpaque, 2, 2, 8, pixels};
        return QVPatternCreateWithRaster(raster, 3, 0, r_pattern);
    }
};

TEST_F(InterfacePropertiesTest, ABackdropPatternKeepsItsTransform) {
    ASSERT_NE(gQVPatternCache, nullptr);
    // The image is a local reached through sPatternImage, so that pointer is cleared at the end of
    // the test.
    KindObject image(kQVObjectKindImage, "pattern", 500);
    sPatternImage = &image;
    ScaledPatternImages images;
    QVPatternImageFinder* saved = QVPatternCacheGetFinder(gQVPatternCache);
    QVPatternCacheSetFinder(gQVPatternCache, &images);
    auto* display = new BackdropDisplay;
    QVDisplay* neutral = gQVDisplay;
    gQVDisplay = display;
    // 500 is used as an image id as it stands; small numbers such as 1 are shifted first, see
    // BackdropTexts.
    ASSERT_EQ(Set("backdrop", "500"), 0);
    EXPECT_TRUE(display->patterned);
    // The scale of 3 appears in a and d, with b and c at 0: an even enlargement without turning or
    // skewing.
    EXPECT_EQ(display->pattern_transform.a, 3);
    EXPECT_EQ(display->pattern_transform.b, 0);
    EXPECT_EQ(display->pattern_transform.c, 0);
    EXPECT_EQ(display->pattern_transform.d, 3);
    // The pattern is dropped while the display and the finder of this test are still installed;
    // only then are the globals put back.
    ASSERT_EQ(Set("backdrop", "none"), 0);
    EXPECT_FALSE(display->patterned);
    gQVDisplay = neutral;
    delete display;
    QVPatternCacheSetFinder(gQVPatternCache, saved);
    sPatternImage = nullptr;
}

TEST_F(InterfacePropertiesTest, ColorDialogColorsChangeWhollyOrNotAtAll) {
    ASSERT_EQ(Set("colordialogcolors", "1,2,3\n4,5,6"), 0);
    // A line that is no colour fails the set before any colour changes.
    EXPECT_EQ(Set("colordialogcolors", "255,255,255\nnot a colour"), 415);
    QVColor colors[16];
    QVDialogGetCustomColors(colors);
    // Still the 1 of "1,2,3", not the 255 of the refused text, although that text's first line was
    // a good colour.
    EXPECT_EQ(colors[0].red, 1);
    EXPECT_EQ(colors[1].blue, 6);
    EXPECT_EQ(colors[2].red, 0);
    // The two colours with their line ends are 5 + 1 + 5 + 1 = 12 characters; empty lines follow
    // for the colours not set.
    EXPECT_EQ(Get("colordialogcolors").substr(0, 12), "1,2,3\n4,5,6\n");
    // Lines past the sixteenth are not read.
    std::string many(16, '\n');
    // Sixteen line ends put this on the seventeenth line, where a word that is no colour does no
    // harm.
    many += "junk";
    EXPECT_EQ(Set("colordialogcolors", many.c_str()), 0);
    // Sixteen empty entries joined by fifteen line ends. The empty lines have also cleared the two
    // colours set earlier.
    EXPECT_EQ(Get("colordialogcolors"), std::string(15, '\n'));
}

// Small numbers are shifted by 136 to a pattern id and shifted back when formatted: 1 becomes 137
// and reads "1", 164 becomes 300 and reads "164". 301 is taken as it stands.
TEST_F(InterfacePropertiesTest, BackdropTexts) {
    const struct {
        const char* text;
        uint32_t kind;
        uint32_t pattern;
        const char* formatted;
    } cases[] = {
        {"", kQVBackdropNone, 0, "none"},
        {"None", kQVBackdropNone, 0, "none"},
        {"0", kQVBackdropNone, 0, "none"},
        {"1", kQVBackdropPattern, 137, "1"},
        {"164", kQVBackdropPattern, 300, "164"},
        {"301", kQVBackdropPattern, 301, "301"},
        {"0,0,255", kQVBackdropColor, 0, "0,0,255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QVStringRef text = nullptr;
        ASSERT_TRUE(QVStringCreateWithCString(c.text, text));
        QVBackdrop backdrop;
        ASSERT_TRUE(QVBackdropParse(*context, text, backdrop));
        // Released before the formatting, so what the backdrop reads back as has to come from the
        // backdrop itself.
        QVValueRelease(text);
        EXPECT_EQ(backdrop.kind, c.kind);
        // For the other kinds the table's 0 is only a filler and the id is not compared.
        if (c.kind == kQVBackdropPattern) {
            EXPECT_EQ(backdrop.pattern_id, c.pattern);
        }
        QVStringRef formatted = nullptr;
        ASSERT_TRUE(QVBackdropFormat(backdrop, formatted));
        EXPECT_EQ(Text(formatted), c.formatted);
        QVValueRelease(formatted);
        QVBackdropFree(backdrop);
    }
}

// With absolute values {40, 20, 100}, 20 is below 40 and so becomes 40 + 20 = 60, while 100 is
// above 60 and stays. Relative values are summed as they come: 10, 10, 10 give 10, 20, 30.
TEST_F(InterfacePropertiesTest, TabStops) {
    const struct {
        bool relative;
        std::vector<uint32_t> values;
        std::vector<uint16_t> stops;
    } cases[] = {
        {false, {10, 30, 50}, {10, 30, 50}},
        // A value below the previous stop is a width.
        {false, {40, 20, 100}, {40, 60, 100}},
        {true, {10, 10, 10}, {10, 20, 30}},
        {false, {}, {}},
        {false, {65535}, {65535}},
    };
    for (const auto& c : cases) {
        uint16_t* stops = nullptr;
        uint16_t count = 0;
        ASSERT_TRUE(QVInterfaceParseTabStops(*context, c.relative, c.values.data(),
                                             uint32_t(c.values.size()), stops, count));
        // For the empty list the count is 0, so the range is empty even if no array was allocated.
        EXPECT_EQ(std::vector<uint16_t>(stops, stops + count), c.stops);
        // The parser allocates the array and the caller owns it.
        QVMemoryDeallocate(stops);
    }
    // 65536 is one more than a 16-bit stop can hold; 65535 above is the largest that fits.
    const uint32_t too_far[] = {10, 65536};
    uint16_t* stops = nullptr;
    uint16_t count = 0;
    EXPECT_FALSE(QVInterfaceParseTabStops(*context, false, too_far, 2, stops, count));
    // The valid first stop is not handed out either, so there is nothing to free after a failure.
    EXPECT_EQ(stops, nullptr);
    QVStringRef errors = nullptr;
    ASSERT_TRUE(gQVExecErrors->CopyText(errors));
    EXPECT_EQ(Text(errors).substr(0, 4), "453,");
    QVValueRelease(errors);
}

}  // namespace
