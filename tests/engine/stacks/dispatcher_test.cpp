// The root dispatcher: its default-property rows, the main-stack list, stack destruction, the
// menu owner, library mapping, fonts, windows, and finding stacks along the search path.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/objects/font.h"
#include "engine/platform/display.h"
#include "engine/platform/environment.h"
#include "engine/platform/fonts.h"
#include "engine/platform/system.h"
#include "engine/script/property_ids.h"
#include "engine/script/security.h"
#include "engine/script/variable.h"
#include "engine/stacks/stack_loading.h"
#include "engine/stacks/tooltip.h"
#include "foundation/name.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// Narrows each character to one char, so the expected texts have to stay within single-byte
// characters; a wider one would lose its high bits and the comparison would mean nothing.
std::string Str(QVStringRef string) {
    std::string text;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text += char(QVStringGetCharAtIndex(string, i));
    return text;
}

class DispatcherTest : public CardTest {
protected:
    QVDispatcher* Dispatcher() { return QVDispatcherGet(); }

    // Reads through the object's generic string getter with a fresh context. A getter that fails
    // gives "<failed>", which no expected value equals, so the failure shows up as an ordinary
    // mismatch.
    std::string Property(QVObject* object, uint32_t id) {
        QVExecContext context;
        QVAutoStringRef value;
        if (!object->GetPropertyString(context, 0, id, false, value.Out())) return "<failed>";
        return Str(value);
    }
};

TEST_F(DispatcherTest, DefaultPropertyRows) {
    // Ids of the colour, pixel and pattern keywords.
    struct Case {
        // Pixel values are read back as decimal text: 0xC0C0C0 is 192 * 65536 + 192 * 256 + 192 =
        // 12632256, and 0xFFFFFF is 16777215.
        uint32_t id;
        const char* value;
    } cases[] = {
        {kQVPropertyTextFont, "Helvetica"},
        {kQVPropertyTextSize, "14"},
        {kQVPropertyTextHeight, "18"},
        {kQVPropertyTextAlign, "left"},
        {kQVPropertyTextStyle, "plain"},
        {231, "0"},         // forePixel: the display's black
        {232, "12632256"},  // backPixel: its background, 0xC0C0C0
        {233, "0"},         // hilitePixel
        {235, "16777215"},  // topPixel: its white
        {238, "0"},         // focusPixel
        {239, "black"},     // foreColor
        {240, "white"},     // backColor
        {241, "white"},     // hiliteColor
        {244, "black"},     // bottomColor
        {246, "black"},     // focusColor
        {248, "0"},         // forePattern
        {255, "0"},         // focusPattern
    };
    // The loop uses EXPECT and appends the id, so one wrong row is named and the rows after it are
    // still checked.
    for (const Case& test : cases)
        EXPECT_EQ(Property(Dispatcher(), test.id), test.value) << test.id;
    EXPECT_EQ(Dispatcher()->GetFlags(), 0u);
    EXPECT_EQ(ObjectName(Dispatcher()), "dispatch");
    // The base getters' defaults.
    EXPECT_STREQ(QVDispatcherDefaultColorName(239), "black");
    EXPECT_STREQ(QVDispatcherDefaultColorName(241), "white");
    EXPECT_STREQ(QVDispatcherDefaultColorName(242), "black");
    // EXPECT_STREQ tells a null pointer from an empty string, so id 247 has to give a real empty
    // string.
    EXPECT_STREQ(QVDispatcherDefaultColorName(247), "");
    EXPECT_EQ(QVDispatcherDefaultPattern(248), 0u);
    // The numeric counterpart of the "plain" row above; the font lookups further down pass the
    // same 0x55.
    EXPECT_EQ(QVDispatcherDefaultTextStyle(), 0x55);
}

// The fixture's own stack is called "Main" and comes first; the names are joined by a newline with
// none at the end.
TEST_F(DispatcherTest, MainStackNamesAndVisits) {
    NewMainStack("Second");
    QVAutoStringRef names;
    ASSERT_TRUE(Dispatcher()->ListMainStackNames(names.Out()));
    EXPECT_EQ(Str(names), "Main\nSecond");
    std::vector<std::string> seen;
    // The lambda captures nothing, so it can be passed as a plain function; the log travels
    // through the void pointer instead. Its return value says whether to go on, and it is false
    // for "Main".
    auto record = [](QVObject* stack, void* log) {
        static_cast<std::vector<std::string>*>(log)->push_back(ObjectName(stack));
        return ObjectName(stack) != "Main";
    };
    // The walk stops at the first false and hands it back: "Main" is logged, and "Second" is not
    // visited.
    EXPECT_FALSE(Dispatcher()->VisitStacks(record, &seen));
    EXPECT_EQ(seen, std::vector<std::string>{"Main"});
}

TEST_F(DispatcherTest, DestroyingTheDefaultStackFallsBack) {
    // Both default-stack handles are pointed at the stack about to go, so each of them has to be
    // moved by the destruction.
    QVStack* second = NewMainStack("Second");
    QVObjectHandleAssignObject(gQVPersistentDefaultStack, second);
    QVObjectHandleAssignObject(gQVDefaultStack, second);
    Dispatcher()->DestroyStack(second, true);
    EXPECT_FALSE(gQVLockMessages);
    ASSERT_NE(gQVPersistentDefaultStack, nullptr);
    // The handles are not left empty: they come back pointing at the remaining main stack.
    EXPECT_EQ(gQVPersistentDefaultStack->Get(), stack);
    ASSERT_NE(gQVDefaultStack, nullptr);
    EXPECT_EQ(gQVDefaultStack->Get(), stack);
    // Main stacks form a ring through next, so a lone stack is its own successor. Were the
    // destroyed one still linked, this would point at it.
    EXPECT_EQ(stack->next, stack);
}

TEST_F(DispatcherTest, TheMenuOwnerPressedCard) {
    QVCard* card = AddCard(stack);
    auto button = Place(card, new QVButton, "Menu");
    card->SetPressed(true);
    // Taking ownership of the menu returns the card that was pressed and releases it, so the
    // caller learns which card lost its pressed state.
    EXPECT_EQ(Dispatcher()->SetMenuOwner(button), card);
    EXPECT_FALSE(card->IsPressed());
    EXPECT_EQ(Dispatcher()->GetMenuOwner(), button);
    Dispatcher()->ClearMenuOwner();
    EXPECT_EQ(Dispatcher()->GetMenuOwner(), nullptr);
}

TEST_F(DispatcherTest, LibraryMapping) {
    struct Case {
        const char* text;
        const char* name;
        const char* value;  // none: nothing stored
    } cases[] = {
        {"tools:/opt/tools.qv", "TOOLS", "/opt/tools.qv"},
        {"url:http://x/y", "url", "http://x/y"},
        {"no colon", "no colon", nullptr},
        {"empty:", "empty", nullptr},
        {"tools:/later.qv", "tools", "/later.qv"},
    };
    // The rows share one dispatcher and their order matters: the last row replaces the "tools"
    // value stored by the first. Adding succeeds even where nothing gets stored, as with "no
    // colon" and "empty:".
    for (const Case& test : cases) {
        ASSERT_TRUE(Dispatcher()->AddLibraryMapping(Text(test.text)));
        QVAutoStringRef value;
        bool found = Dispatcher()->FetchLibraryMapping(Text(test.name), value.Out());
        EXPECT_EQ(found, test.value != nullptr) << test.text;
        EXPECT_EQ(Dispatcher()->HasLibraryMapping(Text(test.name)), found);
        // The rows that store nothing have a null expected value, and comparing a std::string with
        // a null pointer is undefined, so the text is compared only after a hit.
        if (found) {
            EXPECT_EQ(Str(value), test.value);
        }
    }
}

// Font records are shared by face, size, style and the printer flag, with the face compared
// caselessly. The test counts records at the end, so adding a lookup for a new combination changes
// the expected count.
TEST_F(DispatcherTest, FontsAreSharedAndSizeZeroMatchesAny) {
    QVPlatformFont* standard = Dispatcher()->GetDefaultFont();
    ASSERT_NE(standard, nullptr);
    QVNameRef name = nullptr;
    uint16_t size = 0, style = 0;
    bool printer = true;
    ASSERT_TRUE(QVFontListDescribe(Dispatcher()->GetFonts(), standard, name, size, style, printer));
    // The theme's font for controls: without system metrics "Segoe UI" at 12.
    QVAutoStringRef theme_face;
    uint16_t theme_size = 0;
    // The expected face and size come from the theme itself, so the comparison holds on Windows
    // too, where they depend on the system; elsewhere they are pinned to fixed values.
    ASSERT_TRUE(QVWindowsGetThemeFont(0, 0, 0, 0, theme_face.Out(), theme_size));
#ifndef _WIN32
    EXPECT_EQ(Str(theme_face), "Segoe UI");
    EXPECT_EQ(theme_size, 12);
#endif
    EXPECT_EQ(Str(QVNameGetString(name)), Str(theme_face));
    EXPECT_EQ(size, theme_size);
    EXPECT_EQ(standard->size, theme_size);
    EXPECT_FALSE(printer);
    QVPlatformFont* helvetica = Dispatcher()->FindFont(QVNAME("Helvetica"), 14, 0x55, false);
    ASSERT_NE(helvetica, nullptr);
    EXPECT_EQ(Dispatcher()->FindFont(QVNAME("HELVETICA"), 14, 0x55, false), helvetica);
    // Size zero accepts the existing 14 point record, and the style of 0 does not prevent the
    // match. This has to run before the two lookups below, while there is just one Helvetica
    // record to find.
    EXPECT_EQ(Dispatcher()->FindFont(QVNAME("helvetica"), 0, 0, false), helvetica);
    // A different printer flag or size makes a new record. EXPECT_NE would also pass on null, so
    // the count below is what shows that both records were made.
    EXPECT_NE(Dispatcher()->FindFont(QVNAME("Helvetica"), 14, 0x55, true), helvetica);
    EXPECT_NE(Dispatcher()->FindFont(QVNAME("Helvetica"), 12, 0x55, false), helvetica);
    // Four records: the default font, Helvetica 14 for the screen, Helvetica 14 for the printer,
    // and Helvetica 12. The two differently spelled or sized repeats added none.
    EXPECT_EQ(Dispatcher()->GetFontCount(), 4u);
    EXPECT_EQ(Dispatcher()->GetDefaultFont(), standard);
    // Flushing drops the default font's record along with the others, so the font pointers taken
    // above are not used after this line.
    Dispatcher()->FlushFonts();
    EXPECT_EQ(Dispatcher()->GetFontCount(), 0u);
}

// A display whose native handle of a window is the window record itself.
class WindowDisplay : public QVDisplay {
public:
    void* GetNativeWindowHandle(QVWindow* window) override { return window; }
};

TEST_F(DispatcherTest, StacksByNativeWindow) {
    // The global holds the display by plain pointer, so the old one is deleted before its place is
    // taken.
    delete gQVDisplay;
    gQVDisplay = new WindowDisplay;
    QVStack* substack = nullptr;
    ASSERT_TRUE(QVStackCreate(substack));
    stack->AppendSubstack(substack);
    // The integers merely lend three distinct addresses to serve as windows; since WindowDisplay
    // returns the pointer it is given, the window and its native handle are the same address.
    int main_window = 0, sub_window = 0, tip_window = 0;
    stack->SetWindow(&main_window);
    substack->SetWindow(&sub_window);
    QVTooltipGet()->SetWindow(&tip_window);
    // The search covers main stacks, their substacks and the tooltip, which is a stack of its own
    // outside the main-stack list this test builds.
    EXPECT_EQ(Dispatcher()->FindStackByNativeWindow(&main_window), stack);
    EXPECT_EQ(Dispatcher()->FindStackByNativeWindow(&sub_window), substack);
    EXPECT_EQ(Dispatcher()->FindStackByNativeWindow(&tip_window), QVTooltipGet());
    EXPECT_EQ(Dispatcher()->FindStackByWindow(reinterpret_cast<QVWindow*>(&sub_window)), substack);
    EXPECT_EQ(Dispatcher()->FindStackByNativeWindow(nullptr), nullptr);
    // The stacks outlive this function but the integers do not, so the addresses are taken back
    // before they dangle.
    stack->SetWindow(nullptr);
    substack->SetWindow(nullptr);
    QVTooltipGet()->SetWindow(nullptr);
}

// A fetcher that counts its fetches and answers text, or fails through the result.
int sFetches = 0;
// Success hands over a retained reference, which the caller has to release. Failure is told by the
// text left in the result variable rather than by the return value, which is just what SetValue
// returns.
bool FetchText(QVExecContext&, QVStringRef url, QVValueRef& r_value) {
    sFetches += 1;
    if (Str(url) == "http://x/fails.png") return gQVResultVariable->SetValue(QVSTR("error"));
    r_value = QVValueRetain(QVSTR("PNG bytes"));
    return true;
}

// The fetch count is followed through the test: 1 after the first lookup, still 1 after a cache
// hit and two refused names, 2 after the failing fetch, and 3 once a closed image has been
// dropped.
TEST_F(DispatcherTest, UrlImagesAreCachedWhileOpen) {
    QVDispatcherUrlFetcher saved = gQVDispatcherUrlFetcher;
    gQVDispatcherUrlFetcher = FetchText;
    sFetches = 0;
    QVObject* image = Dispatcher()->FindObjectByName(kQVObjectKindImage, Text("http://x/a.png"));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->GetType(), uint32_t(kQVObjectKindImage));
    EXPECT_EQ(ObjectName(image), "http://x/a.png");
    // Being open is what keeps the image in the cache for the next lookup.
    image->Open();
    // The same open image, caselessly, without a second fetch.
    EXPECT_EQ(Dispatcher()->FindObjectByName(kQVObjectKindImage, Text("HTTP://X/A.PNG")), image);
    EXPECT_EQ(sFetches, 1);
    // A name without ":" and other kinds are no urls.
    EXPECT_EQ(Dispatcher()->FindObjectByName(kQVObjectKindImage, Text("a.png")), nullptr);
    EXPECT_EQ(Dispatcher()->FindObjectByName(kQVObjectKindButton, Text("http://x/b")), nullptr);
    EXPECT_EQ(sFetches, 1);
    // A fetch that leaves a result makes nothing.
    EXPECT_EQ(Dispatcher()->FindObjectByName(kQVObjectKindImage, Text("http://x/fails.png")),
              nullptr);
    EXPECT_EQ(sFetches, 2);
    // Closed, the image goes at the next lookup of any url, and is fetched anew.
    image->Close();
    QVObject* again = Dispatcher()->FindObjectByName(kQVObjectKindImage, Text("http://x/c.png"));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(sFetches, 3);
    // Cached images are linked in a ring, so an image that is its own successor is the sole one
    // left: the closed a.png is gone and the failed fetch added nothing.
    EXPECT_EQ(again->next, again);
    gQVDispatcherUrlFetcher = saved;
}

// Without a fetcher of its own the cache reads urls as scripts do, secure mode included.
TEST_F(DispatcherTest, UrlImagesReadFileUrls) {
    // The process id in the name keeps test runs going on at the same time from sharing a file.
    std::filesystem::path file = std::filesystem::temp_directory_path() /
                                 ("zq-url-image-" + std::to_string(QVSystemGetProcessId()));
    // The temporary stream is destroyed at the end of this statement, which closes the file, so
    // the bytes are on the disk before the lookup reads them.
    std::ofstream(file, std::ios::binary) << "bytes";
    QVAutoStringRef path, url;
    ASSERT_TRUE(QVPathFromNative(Text(file.string().c_str()), path.Out()));
    ASSERT_TRUE(QVStringFormat(url.Out(), "binfile:%@", path.Get()));
    uint32_t saved_mask = gQVSecureModeMask;
    // With the full mask set, reading the file is refused and no image is made. The mask is put
    // back before the second lookup, which uses the same url and succeeds.
    gQVSecureModeMask = kQVSecurityAll;
    EXPECT_EQ(Dispatcher()->FindObjectByName(kQVObjectKindImage, url), nullptr);
    gQVSecureModeMask = saved_mask;
    // The second lookup should start without errors that the refused one may have recorded.
    gQVExecErrors->Clear();
    QVObject* image = Dispatcher()->FindObjectByName(kQVObjectKindImage, url);
    ASSERT_NE(image, nullptr);
    // The file holds the plain word "bytes", so an image object is made without its content having
    // to be a valid picture.
    EXPECT_EQ(image->GetType(), uint32_t(kQVObjectKindImage));
    std::filesystem::remove(file);
}

// Finding stacks on the disk: a folder tree, the environment pointed into it, and a reader that
// records the files it is offered and reads none.
class StackSearchTest : public DispatcherTest {
protected:
    void SetUp() override {
        DispatcherTest::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so it has to be
        // checked here before going on.
        if (HasFatalFailure()) return;
        root_ = std::filesystem::temp_directory_path() /
                ("zq-stack-search-" + std::to_string(QVSystemGetProcessId()));
        // Clears what an earlier run with the same process id may have left, since a stray file
        // would be offered too.
        std::filesystem::remove_all(root_);
        for (const char* folder :
             {"current", "program", "q1", "q2", "path", "home/stacks", "home/components"})
            std::filesystem::create_directories(root_ / folder);
        for (const char* variable : {"QVPATH", "PATH", "HOME"}) {
            QVAutoStringRef value;
            // "\x01" marks a variable that was not set, so that TearDown can unset it again
            // instead of leaving it empty.
            saved_.push_back(QVSystemGetEnvironmentVariable(Text(variable), value.Out())
                                 ? Str(value)
                                 : std::string("\x01"));
        }
        std::string separator(1, QVSystemPathListSeparator());
        SetVariable("QVPATH", Path("q1") + separator + Path("q2"));
        SetVariable("PATH", Path("path"));
        // The trailing slash is deliberate: the expected paths, such as home/tools.qv, show that
        // it does not end up doubled.
        SetVariable("HOME", Path("home") + "/");
        ASSERT_TRUE(QVFolderGetCurrent(saved_folder_.Out()));
        ASSERT_TRUE(QVFolderSetCurrent(Text(Path("current").c_str())));
        ASSERT_TRUE(Dispatcher()->SetFolders(Path("current").c_str(), Path("program").c_str()));
        gQVStackFileReader = Record;
        // The list is static and outlives a test, so it is emptied before each one.
        offered.clear();
    }
    // Also has to cope with a SetUp that stopped half way: saved_folder_ may be unset, and saved_
    // may be shorter than the list of variables.
    void TearDown() override {
        gQVStackFileReader = saved_reader_;
        if (saved_folder_) {
            // Leaves the tree before it is removed; some platforms refuse to delete the current
            // folder.
            EXPECT_TRUE(QVFolderSetCurrent(saved_folder_));
        }
        saved_folder_.Reset();  // before the foundation shuts down
        // Matched to saved_ by index, so the names must stay in the order SetUp saves them in.
        const char* variables[] = {"QVPATH", "PATH", "HOME"};
        for (size_t i = 0; i < saved_.size(); ++i)
            if (saved_[i] == "\x01")
                EXPECT_TRUE(QVSystemSetEnvironmentVariable(Text(variables[i]), nullptr));
            else
                SetVariable(variables[i], saved_[i]);
        std::filesystem::remove_all(root_);
        DispatcherTest::TearDown();
    }

    // Declaring Text in this class hides the one the tests above use, so both the C string and the
    // std::string forms are given here.
    static QVStringRef Text(const char* text) { return QVSTR(text); }
    static QVStringRef Text(const std::string& text) { return QVSTR(text.c_str()); }

    // generic_string uses forward slashes on every platform, so the paths compare equal to the
    // engine's.
    std::string Path(const char* relative) { return (root_ / relative).generic_string(); }
    void SetVariable(const char* name, const std::string& value) {
        ASSERT_TRUE(QVSystemSetEnvironmentVariable(Text(name), Text(value)));
    }
    void Touch(const char* relative) { std::ofstream(root_ / relative) << "x"; }
    void Remove(const char* relative) { std::filesystem::remove(root_ / relative); }
    // The offered paths below the tree.
    std::string Offered() {
        // Joins the paths with spaces and empties the list, so each call reports what was offered
        // since the last one. A path outside the tree is kept whole, so that it stands out in a
        // failed comparison.
        std::string all;
        std::string prefix = root_.generic_string() + "/";
        for (const std::string& path : offered) {
            if (!all.empty()) all += " ";
            all += path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : path;
        }
        offered.clear();
        return all;
    }

    // Returning 2 with no stack means a file was offered but nothing was loaded, and the callers
    // pass that on: LoadStackFile answers 2, and FindStackByName goes on to its next candidate.
    static uint32_t Record(QVIOHandle*, QVStringRef file_name, QVStringRef, QVStack*& r_stack) {
        offered.push_back(Str(file_name));
        r_stack = nullptr;
        return 2;
    }

    // Static because Record is, and so has no fixture object to write to.
    static inline std::vector<std::string> offered;
    std::filesystem::path root_;
    std::vector<std::string> saved_;
    QVAutoStringRef saved_folder_;
    // Set as the fixture is constructed, before SetUp replaces the reader.
    QVStackFileReader saved_reader_ = gQVStackFileReader;
};

// Just the leaf of "lib/tools.qv" is searched for, as the tree has no lib folder. The array gives
// the order: the current folder, the program folder, the QVPATH entries, PATH, then HOME and its
// two subfolders.
TEST_F(StackSearchTest, ALeafIsTriedInEachFolderInTurn) {
    const char* order[] = {"current/tools.qv",     "program/tools.qv",        "q1/tools.qv",
                           "q2/tools.qv",          "path/tools.qv",           "home/tools.qv",
                           "home/stacks/tools.qv", "home/components/tools.qv"};
    for (const char* file : order)
        Touch(file);
    // Each file found is taken away, so the next lookup finds the next folder's.
    for (const char* file : order) {
        QVObject* loaded = nullptr;
        EXPECT_EQ(Dispatcher()->LoadStackFile(Text("lib/tools.qv"), loaded), 2u);
        EXPECT_EQ(loaded, nullptr);
        // Found in the current folder both as the leaf and as current/leaf.
        EXPECT_EQ(Offered(), file);
        Remove(file);
    }
    QVObject* loaded = nullptr;
    // With no file left the answer is still 2, so the empty list of offers is what tells the two
    // outcomes apart.
    EXPECT_EQ(Dispatcher()->LoadStackFile(Text("lib/tools.qv"), loaded), 2u);
    EXPECT_EQ(Offered(), "");
}

TEST_F(StackSearchTest, AStackNameIsTriedAsItsFileNames) {
    Touch("q2/my_stack.qv");
    Touch("q1/my_stack.zrq");
    Touch("path/My Stack");
    EXPECT_EQ(Dispatcher()->FindStackByName(QVNAME("My Stack")), nullptr);
    // Each file name is tried in all the folders before the next name. The unchanged name is found
    // in path, although q1 and q2 come earlier in the search; the .qv name follows, and the .zrq
    // name comes last.
    EXPECT_EQ(Offered(), "path/My Stack q2/my_stack.qv q1/my_stack.zrq");
    QVAutoStringRef made;
    ASSERT_TRUE(
        QVStackFileNameFromName(Text("A(b)*c/d\\e|'f`\"g\t[h]{i}<j>?k"), ".qv", made.Out()));
    // Letters become lower case and each special character becomes its own underscore, without
    // runs being merged: ")*" between b and c gives two.
    EXPECT_EQ(Str(made), "a_b__c_d_e__f__g__h__i__j__k.qv");
}

TEST_F(StackSearchTest, OpenStacksComeBeforeTheDisk) {
    QVStack* second = NewMainStack("Second");
    QVStack* substack = nullptr;
    ASSERT_TRUE(QVStackCreate(substack));
    EXPECT_TRUE(substack->SetNameCString("Tools"));
    second->AppendSubstack(substack);
    Touch("q1/Tools");
    Touch("q1/tools.qv");
    // The substack "Tools" of the second main stack answers caselessly. The two files in q1 would
    // have been offered had the search gone to the disk.
    EXPECT_EQ(Dispatcher()->FindStackByName(QVNAME("tools")), substack);
    EXPECT_EQ(Offered(), "");
    EXPECT_EQ(Dispatcher()->FindStackByName(QVNAME("")), nullptr);
}

TEST_F(StackSearchTest, AStackFilesEntryIsReadFromTheStacksFolder) {
    // main.qv itself is not created: its name alone supplies the folder against which the relative
    // entry is resolved.
    ASSERT_TRUE(stack->SetFileName(Text(Path("program/main.qv"))));
    ASSERT_TRUE(stack->SetStackFiles(Text("Helpers,helpers.qv")));
    Touch("program/helpers.qv");
    EXPECT_EQ(Dispatcher()->FindStackByName(QVNAME("Helpers")), nullptr);
    // The entry, then (nothing read) its made-up file name found in the program folder.
    EXPECT_EQ(Offered(), "program/helpers.qv program/helpers.qv");
}

TEST_F(StackSearchTest, HomeLosesOneTrailingSlashOnly) {
    SetVariable("HOME", Path("home") + "//");
    Touch("home/stacks/tools.qv");
    QVObject* loaded = nullptr;
    EXPECT_EQ(Dispatcher()->LoadStackFile(Text("tools.qv"), loaded), 2u);
    // One of the two slashes goes; the other is collapsed as the candidate resolves.
    EXPECT_EQ(Offered(), "home/stacks/tools.qv");
}

}  // namespace
