// The script's views of the clipboard and the drag board: the legacy view that replaces the
// whole clipboard, the full view that adds, the raw view that only a lock opens, the keys of
// each, the "clipboard" function and the drag properties.
#include "engine/exec/transfer_data.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/exec/engine_settings.h"
#include "engine/platform/clipboard.h"
#include "engine/platform/local_clipboard.h"
#include "engine/script/variable.h"
#include "tests/engine/objects/card_fixture.h"

namespace {

// A clipboard whose pull always fails.
class UnreachableClipboard final : public QVLocalClipboard {
public:
    // Reports failure without touching any data, so code that pulls before it reads or writes must
    // take its error path.
    bool Refresh() override { return false; }
};

// Runs small scripts on a real card and compares one string per script, which holds the error, the
// failure or the value the script left in gOut.
class TransferDataTest : public CardTest {
protected:
    void SetUp() override {
        CardTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // tested for here before the stack is used.
        if (HasFatalFailure()) return;
        card = AddCard(stack, "C");
        EXPECT_TRUE(stack->SetCurrentCard(card, false, false));
    }

    // The script run on the card; the codes of its execution errors, "failed" for a failure
    // without any, else the value of gOut.
    std::string Run(const std::string& statements) {
        // gOut is emptied first because it is a global and would otherwise keep the value of the
        // previous script.
        std::string script = "global gOut\nput empty into gOut\n" + statements;
        QVAutoStringRef text;
        EXPECT_TRUE(QVStringCreateWithNativeChars(script.c_str(), script.size(), text.Out()));
        // Errors left by an earlier script would be taken for this one's, so the list is emptied
        // before the run and again once its text has been copied.
        gQVExecErrors->Clear();
        uint32_t status = card->DoScript(text, nullptr, false);
        QVAutoStringRef errors;
        EXPECT_TRUE(gQVExecErrors->CopyText(errors.Out()));
        gQVExecErrors->Clear();
        std::string all = Plain(errors), codes;
        // The error text has one line per error with the code as its first item. The loop takes
        // what stands before the comma, then jumps past the next line end.
        for (size_t at = 0; at < all.size();) {
            codes += all.substr(at, all.find(',', at) - at) + " ";
            size_t end = all.find('\n', at);
            if (end == std::string::npos) break;
            at = end + 1;
        }
        // Only the first code reaches the outcome: codes of "874 535 " would give "error 874".
        // Listed errors win over the status, and the status wins over the value of gOut.
        if (!codes.empty()) return "error " + codes.substr(0, codes.find(' '));
        if (status == kQVExecStatusError) return "failed";
        return Global("gOut");
    }

    // A null string and one that can't be encoded both come back as "", so callers can compare
    // without a check of their own.
    static std::string Plain(QVStringRef text) {
        if (text == nullptr) return "";
        QVAutoDataRef bytes;
        if (!QVStringEncode(text, kQVStringEncodingUTF8, false, bytes.Out())) return "";
        return std::string(reinterpret_cast<const char*>(QVDataGetBytePtr(bytes)),
                           QVDataGetLength(bytes));
    }

    // Returns "" for a global that doesn't exist and for a value that has no string form, an array
    // for example. A script that wants to show an array has to put its keys or an element into
    // gOut.
    std::string Global(const char* name) {
        QVVariable* variable = QVVariableFindGlobalByCString(name);
        QVExecContext context;
        QVAutoStringRef text;
        if (variable == nullptr || !context.ConvertToString(variable->GetValueRef(), text.Out()))
            return "";
        return Plain(text);
    }

    // The outcome is written in the form Run returns: "error 874", "failed" or the text of gOut.
    struct Case {
        const char* script;
        const char* outcome;
    };

    // Each case starts from empty boards and no script locks.
    void RunCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // Both boards outlive a single script, so data from one case would show up in the next
            // if they weren't cleared.
            EXPECT_TRUE(gQVClipboard->Clear());
            EXPECT_TRUE(gQVDragboard->Clear());
            EXPECT_EQ(Run(c.script), c.outcome) << c.script;
            // A script that stops on an error after "lock clipboard" never reaches its unlock. The
            // three unlocks here give back up to three such locks, and those beyond the count do
            // nothing.
            EXPECT_EQ(Run("unlock clipboard\nunlock clipboard\nunlock clipboard"), "");
            // The script's own count and the clipboard's count are kept apart, so both have to be
            // back at zero. A lock taken inside a read and not returned would show up in the
            // second one only.
            EXPECT_EQ(gQVClipboardLockCount, 0u) << c.script;
            EXPECT_EQ(gQVClipboard->GetLockCount(), 0u) << c.script;
        }
    }

    QVCard* card = nullptr;
};

TEST_F(TransferDataTest, TheLegacyViewReadsThePrincipalFormatAndReplacesTheClipboard) {
    // Setting "abc" as text also offers it as unicode, styles, rtf and html, and the unicode form
    // is 6 bytes long, two for each character. The list of keys shows "rtf", yet a membership test
    // accepts "rtftext" as well. Asking for a format that isn't there gives empty and sets the
    // result, with no error raised. Each write starts by dropping the old content, so a "png"
    // value that adds nothing still leaves the clipboard empty.
    RunCases({
        {"put the clipboard into gOut", "empty"},
        {"put the keys of the clipboardData into gOut", ""},
        {"set the clipboardData[\"text\"] to \"abc\"\nput the clipboardData into gOut", "abc"},
        {"set the clipboardData to \"a\" & return & \"b\"\n"
         "put the clipboardData[\"TEXT\"] into gOut",
         "a\nb"},
        {"set the clipboardData[\"text\"] to \"abc\"\nput the clipboard into gOut", "text"},
        {"set the clipboardData[\"text\"] to \"abc\"\n"
         "put the keys of the clipboardData into gOut",
         "text\nunicode\nstyles\nrtf\nhtml"},
        {"set the clipboardData[\"text\"] to \"abc\"\n"
         "put (\"rtftext\" is among the keys of the clipboardData) && "
         "(\"image\" is among the keys of the clipboardData) && "
         "(\"rtf\" is not among the keys of the clipboardData) into gOut",
         "true false false"},
        {"set the clipboardData[\"text\"] to \"abc\"\n"
         "put the length of the clipboardData[\"unicode\"] into gOut",
         "6"},
        {"set the clipboardData[\"unicode\"] to textEncode(\"h\" & numToChar(233), \"UTF16\")\n"
         "put the clipboardData[\"text\"] is (\"h\" & numToChar(233)) into gOut",
         "true"},
        {"set the clipboardData[\"text\"] to \"abc\"\n"
         "put the clipboardData[\"image\"] into gOut\nput \",\" & the result after gOut",
         ",format not available"},
        {"set the clipboardData[\"text\"] to \"abc\"\n"
         "put the clipboardData[\"bogus\"] into gOut\nput \",\" & the result after gOut",
         ",format not available"},
        // A write replaces everything, even when it adds nothing.
        {"set the clipboardData[\"text\"] to \"abc\"\nset the clipboardData[\"png\"] to \"x\"\n"
         "put the clipboard into gOut",
         "empty"},
        {"set the clipboardData[\"text\"] to \"abc\"\nset the clipboardData[\"text\"] to empty\n"
         "put the clipboard into gOut",
         "empty"},
        {"set the clipboardData[\"files\"] to \"/a\" & return & \"/b\"\n"
         "put the keys of the clipboardData & \"|\" & the clipboardData[\"text\"] into gOut",
         "files\ntext|/a\n/b"},
        {"set the clipboardData[\"files\"] to \"/a\"\nput the clipboard into gOut", "files"},
        {"set the clipboardData[\"objects\"] to \"ZORQ8100\"\n"
         "put the clipboard && the clipboardData[\"objects\"] into gOut",
         "objects ZORQ8100"},
        {"set the clipboardData[\"private\"] to \"p\"\n"
         "put the clipboard && the clipboardData[\"private\"] into gOut",
         "private p"},
        // HTML converts through the fields into styled text, which replaces the text.
        {"set the clipboardData[\"text\"] to \"abc\"\n"
         "set the clipboardData[\"html\"] to \"<b>x</b>\"\n"
         "put the clipboardData[\"text\"] into gOut",
         "x"},
        {"set the clipboardData[\"text\"] to \"abc\"\n"
         "set the clipboardData[\"html\"] to \"<b>x</b>\"\n"
         "put the clipboard into gOut",
         "text"},
        // The drag board is apart.
        {"set the dragData[\"text\"] to \"d\"\n"
         "put the dragData[\"text\"] && the clipboard into gOut",
         "d empty"},
    });
}

TEST_F(TransferDataTest, TheFullViewAddsEachKindApart) {
    // Unlike the legacy view, reading a missing or unknown key here is error 874, not an empty
    // value with a result. Writes add up: text followed by rtf keeps both, each with its own
    // content. HTML comes back wrapped in a page with fragment marks. For a whole array the old
    // content goes first, and one bad key undoes the rest: with "unicode" among the elements the
    // script catches 874, and neither the old text nor the new "a" is left.
    RunCases({
        {"set the fullClipboardData[\"text\"] to \"a\"\n"
         "set the fullClipboardData[\"rtf\"] to \"{\\rtf1}\"\n"
         "put the keys of the fullClipboardData into gOut",
         "text\nrtftext\nhtmltext\nstyles\nstyledtext\nrtf"},
        {"set the fullClipboardData[\"text\"] to \"a\"\n"
         "set the fullClipboardData[\"rtf\"] to \"{\\rtf1}\"\n"
         "put the fullClipboardData[\"text\"] && the fullClipboardData[\"rtf\"] into gOut",
         "a {\\rtf1}"},
        {"set the fullClipboardData[\"html\"] to \"<i>x</i>\"\n"
         "put the fullClipboardData[\"html\"] into gOut",
         "<html><body><!--StartFragment --><i>x</i><!--EndFragment --></body></html>"},
        {"set the fullClipboardData[\"html\"] to \"<i>x</i>\"\n"
         "put (\"html\" is among the keys of the fullClipboardData) && "
         "(\"styles\" is among the keys of the fullClipboardData) && "
         "(\"unicode\" is among the keys of the fullClipboardData) && "
         "(\"text\" is among the keys of the fullClipboardData) into gOut",
         "true true false true"},
        {"set the fullClipboardData[\"files\"] to \"/f\"\n"
         "put the keys of the fullClipboardData into gOut",
         "text\nfiles"},
        {"set the fullClipboardData[\"windows metafile\"] to \"wmf\"\n"
         "put the keys of the fullClipboardData && "
         "the fullClipboardData[\"windows metafile\"] into gOut",
         "windows metafile wmf"},
        {"put the fullClipboardData[\"text\"] into gOut", "error 874"},
        {"set the fullClipboardData[\"text\"] to \"a\"\n"
         "put the fullClipboardData[\"unicode\"] into gOut",
         "error 874"},
        {"put the fullClipboardData into gOut", "error 874"},
        {"set the fullClipboardData[\"bogus\"] to \"a\"", "error 874"},
        {"set the fullClipboardData[\"unicode\"] to \"a\"", "error 874"},
        // A whole array: every element, or nothing when one fails.
        {"put \"a\" into tA[\"text\"]\nput \"o\" into tA[\"objects\"]\n"
         "set the fullClipboardData to tA\nput the keys of the fullClipboardData into gOut",
         "text\nobjects"},
        {"set the fullClipboardData[\"text\"] to \"old\"\n"
         "put \"a\" into tA[\"text\"]\nput \"x\" into tA[\"unicode\"]\n"
         "try\nset the fullClipboardData to tA\ncatch tError\n"
         "put item 1 of line 1 of tError into gOut\nend try\n"
         "put \",\" & the clipboard after gOut",
         "874,empty"},
        {"set the fullClipboardData[\"text\"] to \"old\"\nset the fullClipboardData to empty\n"
         "put the clipboard into gOut",
         "empty"},
    });
}

TEST_F(TransferDataTest, TheRawViewOpensOnlyUnderALock) {
    // Two errors are told apart: 876 means that no lock is held, 874 that the lock is held but the
    // key is missing or the whole view was read without one. Raw keys are compared with their
    // case, so "cf_text" does not find CF_TEXT. "ab" is 4 bytes as CF_UNICODETEXT, two per
    // character. A value that isn't an array empties the clipboard without an error. What is
    // written under a lock can be read back under a later one, and through clipboardData after the
    // unlock.
    RunCases({
        {"put the rawClipboardData[\"CF_UNICODETEXT\"] into gOut", "error 876"},
        {"put the keys of the rawClipboardData into gOut", "error 876"},
        {"put the rawClipboardData into gOut", "error 876"},
        {"set the rawClipboardData[\"x\"] to \"y\"", "error 876"},
        {"set the clipboardData[\"text\"] to \"ab\"\nlock clipboard\n"
         "put the length of the rawClipboardData[\"CF_UNICODETEXT\"] into gOut\n"
         "unlock clipboard",
         "4"},
        {"set the clipboardData[\"text\"] to \"ab\"\nlock clipboard\n"
         "put the keys of the rawClipboardData into gOut\nunlock clipboard",
         "CF_UNICODETEXT\nCF_TEXT\nCF_LOCALE"},
        {"lock clipboard\nput the keys of the rawClipboardData into gOut\nunlock clipboard", ""},
        {"lock clipboard\nput the rawClipboardData into gOut", "error 874"},
        {"lock clipboard\nput the rawClipboardData[\"CF_TEXT\"] into gOut", "error 874"},
        {"set the clipboardData[\"text\"] to \"ab\"\nlock clipboard\n"
         "put the rawClipboardData[\"cf_text\"] into gOut",
         "error 874"},
        {"lock clipboard\nset the rawClipboardData[\"my/type\"] to \"z\"\nunlock clipboard\n"
         "lock clipboard\nput the rawClipboardData[\"my/type\"] into gOut\n"
         "put (\"my/type\" is among the keys of the rawClipboardData) && "
         "(\"MY/TYPE\" is among the keys of the rawClipboardData) after gOut\n"
         "unlock clipboard",
         "ztrue false"},
        {"put \"1\" into tA[\"one\"]\nput \"2\" into tA[\"two\"]\nlock clipboard\n"
         "set the rawClipboardData to tA\nput the number of lines of the keys of "
         "the rawClipboardData into gOut\nunlock clipboard",
         "2"},
        {"set the clipboardData[\"text\"] to \"ab\"\nlock clipboard\n"
         "set the rawClipboardData to \"no array\"\n"
         "put the keys of the rawClipboardData into gOut",
         ""},
        // The drag board is always locked.
        {"set the rawDragData[\"t\"] to \"v\"\nput the rawDragData[\"t\"] into gOut", "v"},
        // A raw write reaches the clipboard's other views once published.
        {"lock clipboard\nset the rawClipboardData[\"CF_UNICODETEXT\"] to "
         "textEncode(\"raw\", \"UTF16\")\nunlock clipboard\nput the clipboardData into gOut",
         "raw"},
    });
}

TEST_F(TransferDataTest, ScriptLocksAreCountedAndBalanced) {
    EXPECT_EQ(Run("unlock clipboard"), "") << "an unlock without a lock does nothing";
    EXPECT_EQ(gQVClipboard->GetLockCount(), 0u);
    // A lock outlasts the script that took it: the two locks are still counted after Run returns,
    // and a separate script gives them back.
    EXPECT_EQ(Run("lock clipboard\nlock clipboard"), "");
    EXPECT_EQ(gQVClipboardLockCount, 2u);
    EXPECT_EQ(gQVClipboard->GetLockCount(), 2u);
    // The third unlock finds a count of zero and must not take either counter below it.
    EXPECT_EQ(Run("unlock clipboard\nunlock clipboard\nunlock clipboard"), "");
    EXPECT_EQ(gQVClipboardLockCount, 0u);
    EXPECT_EQ(gQVClipboard->GetLockCount(), 0u);

    // A clipboard that cannot be reached: the function and the legacy reads say so, and every
    // lock they took is given back; the script's lock still counts and its unlock balances it.
    QVClipboard* kept = gQVClipboard;
    // Scripts reach the clipboard through this global, so replacing it makes each statement below
    // meet the failing pull.
    gQVClipboard = QVClipboard::Create(new UnreachableClipboard, false);
    ASSERT_NE(gQVClipboard, nullptr);
    // The "clipboard" function and the clipboardData reads fail softly: the value is empty and the
    // result holds the message, with different words for the two.
    EXPECT_EQ(Run("put the clipboard into gOut\nput \",\" & the result after gOut"),
              ",unable to access clipboard");
    EXPECT_EQ(Run("put the clipboardData into gOut\nput \",\" & the result after gOut"),
              ",unable to query clipboard");
    EXPECT_EQ(Run("put the keys of the clipboardData into gOut\n"
                  "put \",\" & the result after gOut"),
              ",unable to query clipboard");
    // A write can't be reported through an empty value, so it raises an execution error instead.
    EXPECT_EQ(Run("set the clipboardData to \"x\""), "error 535");
    // Checked after the four failing scripts together: each path that locked and then failed to
    // pull must have unlocked again.
    EXPECT_EQ(gQVClipboard->GetLockCount(), 0u);
    // Locking doesn't fail even though the pull does, and both counters go up, so that the
    // script's later unlock has something to balance.
    EXPECT_EQ(Run("lock clipboard"), "");
    EXPECT_EQ(gQVClipboardLockCount, 1u);
    EXPECT_EQ(gQVClipboard->GetLockCount(), 1u);
    EXPECT_EQ(Run("unlock clipboard"), "");
    EXPECT_EQ(gQVClipboardLockCount, 0u);
    EXPECT_EQ(gQVClipboard->GetLockCount(), 0u);
    // The substitute is released while the global still points to it, as no other pointer to it is
    // kept. The old clipboard goes back afterwards for the tests that follow.
    gQVClipboard->Release();
    gQVClipboard = kept;
}

TEST_F(TransferDataTest, TheDragProperties) {
    // The first two cases show that acceptDrop also sets dragAction: true gives "copy" and false
    // gives "none". Allowed actions come back in a fixed order, so "link,move" reads as
    // "move,link". With a drag image of 0 the offset reads as empty even after it was set. With an
    // image, setting the offset to empty changes nothing and "3,4" stays.
    RunCases({
        {"set the acceptDrop to true\nput the dragAction && the acceptDrop into gOut", "copy true"},
        {"set the acceptDrop to false\nput the dragAction && the acceptDrop into gOut",
         "none false"},
        {"set the dragAction to \"link\"\nput the dragAction into gOut", "link"},
        {"set the dragAction to \"sideways\"", "error 855"},
        {"set the allowableDragActions to \"link,move\"\nput the allowableDragActions into gOut",
         "move,link"},
        {"set the dragImage to 0\nset the dragImageOffset to \"3,4\"\n"
         "put \"[\" & the dragImageOffset & \"]\" into gOut",
         "[]"},
        {"set the dragImage to 7\nset the dragImageOffset to \"3,4\"\n"
         "set the dragImageOffset to empty\n"
         "put the dragImage & \":\" & the dragImageOffset into gOut",
         "7:3,4"},
    });
    // RunCases clears the boards but not this global, and the last case leaves it at 7.
    gQVDragImage = 0;
}

}  // namespace
