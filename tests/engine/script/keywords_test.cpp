// Keyword and constant tables: order, sizes, and lookups by text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/script/keywords.h"

namespace {

// Checks the keyword tables and the constant table, both as arrays and through their lookup
// functions. The first tests walk the arrays and pin row order, row counts and the split of one
// table into classes. The later ones search by text, using a helper that passes a pointer and a
// length instead of a terminated string, so a query may contain a zero byte. A keyword lookup
// yields a row with a class and an id, a constant lookup a row with a kind and a value, and both
// yield null when nothing matches.
const QVKeywordEntry* Find(uint16_t table, const std::string& text) {
    return QVKeywordTableLookup(table, text.data(), uint32_t(text.size()));
}

// One strict comparison for each neighbouring pair proves both order and uniqueness, since equal
// texts compare as 0 and fail. A query folded to lower case would miss a row that holds a capital,
// so the letters are checked as well.
TEST(KeywordTables, EveryTableIsSortedLowerCaseAndUnique) {
    for (uint16_t t = 0; t < kQVKeywordTableCount; ++t) {
        const QVKeywordEntry* rows = kQVKeywordTables[t];
        for (uint16_t i = 0; i < kQVKeywordTableCounts[t]; ++i) {
            SCOPED_TRACE(testing::Message() << "table " << t << " row " << rows[i].Text());
            ASSERT_NE(rows[i].Text()[0], '\0');
            // Just the ASCII capitals are refused, so operator rows such as && and ( pass along
            // with the words.
            for (const char* c = rows[i].Text(); *c != '\0'; ++c)
                EXPECT_FALSE(*c >= 'A' && *c <= 'Z');
            // Row 0 has no predecessor. A text sorts before a longer one that begins with it, as &
            // comes before &&.
            if (i > 0) {
                // Byte order, as the search compares unsigned bytes.
                EXPECT_LT(std::strcmp(rows[i - 1].Text(), rows[i].Text()), 0);
            }
            // An upper bound, not an exact match: a new row longer than kQVKeywordLongestText
            // fails here until the constant grows with it.
            EXPECT_LE(std::strlen(rows[i].Text()), kQVKeywordLongestText);
        }
    }
    // The same strict order for the constants; starting at 1 keeps i - 1 inside the array.
    for (uint16_t i = 1; i < kQVConstantTableCount; ++i)
        EXPECT_LT(std::strcmp(kQVConstantTable[i - 1].name, kQVConstantTable[i].name), 0);
}

TEST(KeywordTables, SizesOfEveryTable) {
    // The position in this list is the table number: 6 rows for table 0, 148 for table 3, 1231 for
    // table 8. More initializers than kQVKeywordTableCount do not compile; with fewer, the rest
    // are 0 and a table that has rows fails the comparison.
    const uint16_t expected[kQVKeywordTableCount] = {
        6, 7,  25, 148, 14, 13, 7,  30, 1231, 7,  6,  9, 13, 2,  11, 6,  11,
        2, 13, 15, 7,   8,  15, 22, 15, 2,    10, 50, 5, 32, 48, 14, 45, 9,
    };
    for (uint16_t t = 0; t < kQVKeywordTableCount; ++t)
        EXPECT_EQ(kQVKeywordTableCounts[t], expected[t]) << "table " << t;
    EXPECT_EQ(kQVConstantTableCount, 49);
}

// The counts add up to 1231, the size expected of table 8, so each row of the factor table falls
// in one of these classes. Moving a row to another class leaves that total alone and shows up here
// as two wrong counts.
TEST(KeywordTables, FactorTableRowsPerClass) {
    struct {
        uint32_t keyword_class;
        int rows;
    } const cases[] = {
        {kQVKeywordClassThe, 1},
        {kQVKeywordClassChunk, 73},
        {kQVKeywordClassPluralChunk, 43},
        {kQVKeywordClassUnaryOperator, 4},
        {kQVKeywordClassBinaryOperator, 23},
        {kQVKeywordClassPlusOrMinus, 2},
        {kQVKeywordClassOpenParenthesis, 1},
        {kQVKeywordClassCloseParenthesis, 1},
        {kQVKeywordClassPreposition, 9},
        {kQVKeywordClassOf, 2},
        {kQVKeywordClassIn, 1},
        {kQVKeywordClassTo, 3},
        {kQVKeywordClassFrom, 1},
        {kQVKeywordClassFunction, 322},
        {kQVKeywordClassProperty, 745},
    };
    for (const auto& c : cases) {
        int rows = 0;
        // Rows are ordered by text, so those of one class lie scattered and the whole table is
        // read for each case.
        for (uint16_t i = 0; i < kQVKeywordTableCounts[kQVKeywordTableFactor]; ++i)
            if (kQVKeywordTables[kQVKeywordTableFactor][i].keyword_class == c.keyword_class) ++rows;
        EXPECT_EQ(rows, c.rows) << "class " << c.keyword_class;
    }
}

// Rows across every table, in mixed case: text to class and id.
struct LookupCase {
    // Index into kQVKeywordTables. One text can stand in several tables with different results:
    // write gives class 4, id 136 in table 3 but class 0, id 4 in table 16.
    uint16_t table;
    const char* text;
    // Class 0 is expected of many rows, such as those listed for table 0, and there the id alone
    // tells entries apart.
    uint32_t keyword_class;
    // Not unique even within a class, because synonyms share an id: Forecolor and Firstcolor both
    // give 239 in class 22.
    uint16_t id;
};

// A sample from each table, with plain numbers instead of named constants, so a renumbered id
// shows up as a failure. The rows are lower case, so entries such as DATAGRAM also prove that the
// lookup ignores case. A text found in two tables catches a search of the wrong one: start is 116
// in table 3 and 1 in table 11.
const LookupCase kLookups[] = {
    {0, "connections", 0, 0},
    {0, "DATAGRAM", 0, 3},
    {0, "Secure", 0, 4},
    {1, "ae", 0, 1},
    {1, "RETURNID", 0, 6},
    {1, "Sender", 0, 7},
    {2, "application", 0, 10},
    {2, "PROCESS", 0, 10},
    {2, "Warning", 0, 14},
    {3, "_internal", 4, 56},
    {3, "CLICK", 4, 12},
    {3, "Constant", 4, 17},
    {3, "end", 10, 0},
    {3, "FINALLY", 14, 0},
    {3, "Include", 4, 54},
    {3, "kill", 4, 58},
    {3, "LOAD", 4, 62},
    {3, "Modeless", 4, 67},
    {3, "new", 4, 20},
    {3, "PLACE", 4, 76},
    {3, "Pop", 4, 78},
    {3, "popup", 4, 79},
    {3, "POST", 4, 80},
    {3, "Print", 4, 82},
    {3, "pulldown", 4, 83},
    {3, "PUSH", 4, 84},
    {3, "Put", 4, 85},
    {3, "relayer", 4, 90},
    {3, "REPEAT", 4, 94},
    {3, "Request", 4, 97},
    {3, "resolve", 4, 100},
    {3, "RETURN", 4, 101},
    {3, "Secure", 4, 107},
    {3, "seek", 4, 108},
    {3, "START", 4, 116},
    {3, "Toplevel", 4, 122},
    {3, "type", 4, 125},
    {3, "UNDO", 4, 127},
    {3, "Visual", 4, 134},
    {3, "write", 4, 136},
    {4, "ABBR", 13, 2},
    {4, "Long", 13, 3},
    {4, "time", 13, 7},
    {5, "BIT", 0, 0},
    {5, "Iv", 0, 1},
    {5, "key", 0, 2},
    {5, "RSA", 0, 9},
    {5, "Using", 0, 5},
    {6, "hypercard", 0, 1},
    {6, "TOP", 0, 1},
    {7, "Abgr", 0, 19},
    {7, "aiff", 0, 13},
    {7, "AUDIOCLIP", 0, 1},
    {7, "Bmp", 0, 27},
    {7, "display", 0, 2},
    {7, "RAW", 0, 17},
    {7, "Xwd", 0, 12},
    {8, "&", 18, 12},
    {8, "-", 19, 11},
    {8, "<", 18, 14},
    {8, "ACCELERATEDRENDERING", 22, 389},
    {8, "Accelkey", 22, 488},
    {8, "activatepalettes", 22, 72},
    {8, "ALLOWFIELDREDRAW", 22, 588},
    {8, "Alwaysbuffer", 22, 344},
    {8, "arrowsize", 22, 528},
    {8, "AT", 23, 3},
    {8, "Autotab", 22, 550},
    {8, "availableprinters", 22, 85},
    {8, "AVERAGEDEVIATION", 15, 10},
    {8, "Beepduration", 22, 39},
    {8, "begins", 18, 28},
    {8, "BGBEHAVIOR", 22, 397},
    {8, "Binaryencode", 15, 17},
    {8, "bottomcolor", 22, 244},
    {8, "BREAKPOINTS", 22, 185},
    {8, "Brushcolor", 22, 278},
    {8, "btns", 28, 50},
    {8, "CACHEDURL", 15, 20},
    {8, "Cantselect", 22, 316},
    {8, "clickh", 15, 30},
    {8, "CLICKTEXT", 15, 34},
    {8, "Clipboard", 15, 36},
    {8, "codeunit", 13, 70},
    {8, "COLOROVERLAY", 22, 660},
    {8, "Commandarguments", 15, 40},
    {8, "compositorcachelimit", 22, 386},
    {8, "CONTROLNAMES", 22, 635},
    {8, "Copyresource", 15, 48},
    {8, "ctrlkey", 15, 47},
    {8, "DATE", 15, 50},
    {8, "Defaultcursor", 22, 22},
    {8, "desktop", 22, 628},
    {8, "DESTROYSTACK", 22, 342},
    {8, "Dragimageoffset", 22, 122},
    {8, "editscripts", 22, 149},
    {8, "ENGINE", 22, 625},
    {8, "English", 22, 6},
    {8, "eventcapslockkey", 15, 276},
    {8, "EXECUTIONCONTEXTS", 22, 187},
    {8, "Exp2", 15, 68},
    {8, "explicitvariables", 22, 136},
    {8, "EXTERNALCOMMANDS", 22, 340},
    {8, "Firstcolor", 22, 239},
    {8, "firstindent", 22, 555},
    {8, "FONTNAMES", 15, 75},
    {8, "Forecolor", 22, 239},
    {8, "formattedheight", 22, 562},
    {8, "FORMATTEDLEFT", 22, 559},
    {8, "Foundline", 15, 81},
    {8, "ftpproxy", 22, 156},
    {8, "HIDEBACKDROP", 22, 193},
    {8, "Highlighted", 22, 470},
    {8, "hilight", 22, 470},
    {8, "HILITEDBUTTONID", 22, 393},
    {8, "Hiliteicon", 22, 473},
    {8, "hovericon", 22, 476},
    {8, "ICON", 22, 474},
    {8, "Idleticks", 22, 47},
    {8, "imagecacheusage", 22, 212},
    {8, "IMAGESOURCE", 22, 594},
    {8, "Interrupt", 15, 98},
    {8, "isnumber", 15, 100},
    {8, "LAYERCLIPRECT", 22, 747},
    {8, "Linedel", 22, 15},
    {8, "linktext", 22, 593},
    {8, "LISTDEPTH", 22, 599},
    {8, "Liststyle", 22, 598},
    {8, "liveresizing", 22, 375},
    {8, "LOADEDTIME", 22, 429},
    {8, "Localloc", 15, 110},
    {8, "localnames", 15, 111},
    {8, "LOCKCOLORMAP", 22, 28},
    {8, "Lockerrordialogs", 22, 30},
    {8, "locklocation", 22, 260},
    {8, "MARKED", 28, 47},
    {8, "Markerpattern", 22, 250},
    {8, "maskdata", 22, 513},
    {8, "MAX", 15, 121},
    {8, "Me", 15, 124},
    {8, "menu", 13, 51},
    {8, "MENULINES", 22, 483},
    {8, "Merge", 15, 128},
    {8, "minstackfileversion", 22, 144},
    {8, "MOUSECHAR", 15, 133},
    {8, "Mouseline", 15, 140},
    {8, "movingcontrols", 15, 146},
    {8, "NAME", 22, 217},
    {8, "Nativechartonum", 15, 147},
    {8, "not", 17, 2},
    {8, "OF", 24, 8},
    {8, "Padding", 22, 606},
    {8, "part", 13, 49},
    {8, "PAUSED", 22, 426},
    {8, "Penpattern", 22, 290},
    {8, "playrate", 22, 416},
    {8, "POINTERFOCUS", 22, 69},
    {8, "Popstddev", 15, 167},
    {8, "populationstandarddeviation", 15, 167},
    {8, "PRINTPAGENUMBER", 22, 109},
    {8, "Printrotated", 22, 91},
    {8, "printtextstyle", 22, 114},
    {8, "RAISEWINDOWS", 22, 195},
    {8, "Recordformats", 15, 177},
    {8, "rect", 22, 264},
    {8, "REL", 26, 10},
    {8, "Relative", 26, 10},
    {8, "resizequality", 22, 521},
    {8, "ROWDEL", 22, 16},
    {8, "Samplevariance", 15, 209},
    {8, "sampstddev", 15, 208},
    {8, "SAVECOMPRESSED", 22, 311},
    {8, "Screenname", 15, 186},
    {8, "screenpixelscale", 22, 642},
    {8, "SCREENRECTS", 15, 188},
    {8, "Screentype", 15, 189},
    {8, "scriptstatus", 22, 742},
    {8, "SCROLL", 22, 565},
    {8, "Scrollbar", 13, 52},
    {8, "scrollbars", 28, 52},
    {8, "SECURITYCATEGORIES", 22, 622},
    {8, "Segments", 28, 65},
    {8, "selectedchunk", 15, 194},
    {8, "SELECTEDLINE", 15, 197},
    {8, "Selectedloc", 15, 198},
    {8, "selectgroupedcontrols", 22, 170},
    {8, "SELOBJ", 15, 200},
    {8, "Sentence", 13, 63},
    {8, "sessionlifetime", 22, 205},
    {8, "SHA1DIGEST", 15, 266},
    {8, "Shell", 15, 204},
    {8, "showinvisibles", 22, 159},
    {8, "SPACEBELOW", 22, 603},
    {8, "Specialfolderpath", 15, 211},
    {8, "sslcertificates", 22, 192},
    {8, "STACKLIMIT", 22, 623},
    {8, "Starttime", 22, 421},
    {8, "statround", 15, 215},
    {8, "SYSTEMPIXELSCALE", 22, 640},
    {8, "Tabwidths", 22, 610},
    {8, "templategraphic", 15, 227},
    {8, "TENTH", 13, 20},
    {8, "Theme", 22, 740},
    {8, "threedhilite", 22, 587},
    {8, "TILT", 22, 437},
    {8, "Token", 13, 67},
    {8, "toppixel", 22, 235},
    {8, "TRACESTACK", 22, 82},
    {8, "Traceuntil", 22, 83},
    {8, "unicodeacceleratortext", 22, 487},
    {8, "UPPER", 15, 240},
    {8, "Urldecode", 15, 249},
    {8, "urlencode", 15, 250},
    {8, "URLRESPONSE", 22, 619},
    {8, "Version", 15, 254},
    {8, "volumes", 15, 60},
    {8, "WATCHEDVARIABLES", 22, 189},
    {8, "Widemargins", 22, 554},
    {8, "windowboundingrect", 22, 173},
    {8, "WORKING", 22, 8},
    {8, "Zrqavailablehandlers", 22, 615},
    {9, "characters", 13, 4},
    {9, "WHOLE", 13, 2},
    {9, "Words", 13, 3},
    {10, "down", 0, 2},
    {10, "VERTICAL", 0, 2},
    {11, "Back", 13, 2},
    {11, "start", 13, 1},
    {12, "AFTER", 3, 6},
    {12, "Variable", 29, 61},
    {13, "back", 0, 0},
    {13, "FRONT", 0, 1},
    {14, "Clipboard", 0, 10},
    {14, "dialog", 0, 3},
    {14, "MESSAGES", 0, 5},
    {14, "Screen", 0, 8},
    {15, "all", 0, 1},
    {15, "WHERE", 0, 5},
    {16, "Append", 0, 0},
    {16, "write", 0, 4},
    {16, "WRITING", 0, 4},
    {17, "Messages", 0, 1},
    {17, "waiting", 0, 2},
    {18, "DIRECTORY", 0, 1},
    {18, "Folder", 0, 1},
    {18, "stdout", 0, 10},
    {19, "AC", 0, 1},
    {19, "Videoclip", 0, 12},
    {20, "best", 0, 0},
    {20, "SOUND", 0, 6},
    {21, "Each", 0, 1},
    {21, "with", 0, 7},
    {22, "CURSORS", 0, 1},
    {22, "Templateaudioclip", 0, 4},
    {22, "templatevideoclip", 0, 15},
    {23, "ALL", 0, 1},
    {23, "Break", 0, 4},
    {23, "message", 0, 9},
    {23, "WINDOW", 0, 14},
    {24, "Ascending", 0, 12},
    {24, "marked", 0, 5},
    {24, "TEXT", 0, 7},
    {25, "Certificate", 0, 1},
    {25, "verification", 0, 2},
    {26, "DRAG", 0, 1},
    {26, "Moving", 0, 3},
    {26, "using", 0, 8},
    {27, "ANCHOR", 0, 6},
    {27, "Font", 0, 25},
    {27, "nothing", 0, 1},
    {27, "PATTERN", 0, 20},
    {27, "Real", 0, 39},
    {27, "without", 23, 12},
    {28, "DIRECTORY", 0, 1},
    {28, "Url", 0, 4},
    {29, "browse", 16, 1},
    {29, "POLY", 16, 17},
    {29, "Reg", 16, 19},
    {29, "round", 16, 20},
    {29, "SPRAY", 16, 25},
    {29, "Tool", 10, 0},
    {30, "byte", 0, 1},
    {30, "BYTES", 0, 1},
    {30, "Int1", 0, 5},
    {30, "items", 0, 9},
    {30, "UINT1", 0, 18},
    {30, "Words", 0, 16},
    {31, "a", 0, 0},
    {31, "RECTANGLE", 0, 8},
    {32, "Barn", 30, 14},
    {32, "in", 30, 5},
    {32, "INVERSE", 30, 40},
    {32, "Right", 30, 9},
    {32, "with", 30, 42},
    {32, "ZOOM", 30, 28},
    {33, "Binary", 23, 19},
    {33, "content", 23, 17},
    {33, "SECURE", 31, 5},
    {33, "Unicode", 31, 4},
    // Rows the tables had to mend or that read oddly.
    {8, "cursorMovement", 22, 644},
    {8, "CURSORMOVEMENT", 22, 644},
    {33, "httponly", 31, 6},
    {33, "markup", 23, 18},
    {33, "unicode", 31, 4},
    {3, "_internal", 4, 56},
    {8, "&&", 18, 13},
    {8, "<>", 18, 19},
    {8, "(", 20, 1},
    {8, ")", 21, 0},
    {8, "-", 19, 11},
    {8, "the", 12, 0},
    {8, "THE", 12, 0},
    {8, "The", 12, 0},
    {29, "tool", 10, 0},
    {12, "variable", 29, 61},
    {27, "without", 23, 12},
};

TEST(KeywordTables, LookupsByText) {
    for (const LookupCase& c : kLookups) {
        SCOPED_TRACE(testing::Message() << "table " << c.table << " \"" << c.text << "\"");
        const QVKeywordEntry* entry = Find(c.table, c.text);
        // Ends the test at a missing row, since the next two checks read through the pointer; the
        // cases after it are then not tried.
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->keyword_class, c.keyword_class);
        EXPECT_EQ(entry->id, c.id);
    }
}

// An id has meaning just within its class. The function commandKey, the chunk stack and the
// property playLoudness all have id 41 in the factor table, so code that compares ids alone would
// take one for another.
TEST(KeywordTables, SameIdDifferentClassesInOneTable) {
    const QVKeywordEntry* function = Find(kQVKeywordTableFactor, "commandKey");
    const QVKeywordEntry* chunk = Find(kQVKeywordTableFactor, "stack");
    const QVKeywordEntry* property = Find(kQVKeywordTableFactor, "playLoudness");
    ASSERT_TRUE(function && chunk && property);
    EXPECT_EQ(function->id, 41);
    EXPECT_EQ(chunk->id, 41);
    EXPECT_EQ(property->id, 41);
    EXPECT_EQ(function->keyword_class, kQVKeywordClassFunction);
    EXPECT_EQ(chunk->keyword_class, kQVKeywordClassChunk);
    EXPECT_EQ(property->keyword_class, kQVKeywordClassProperty);
}

// A miss has to give null, not the nearest row. The queries thee and th sit on either side of the
// row "the", one running past it and the other stopping short, so a match on a mere prefix fails
// in both directions.
TEST(KeywordTables, TextsThatFindNothing) {
    const struct {
        // May be out of range: kQVKeywordTableCount is one past the last table, so the number has
        // to be checked before it is used as an index.
        uint16_t table;
        // A std::string keeps its own length, which the entry ending in a zero byte needs. That
        // length is 4, so a comparison that stopped at the zero would find "the" and fail the
        // test.
        std::string text;
    } cases[] = {
        {kQVKeywordTableFactor, "thee"},
        {kQVKeywordTableFactor, "th"},
        {kQVKeywordTableFactor, ""},
        {kQVKeywordTableFactor, "?"},  // what characters without a native form become
        {kQVKeywordTableFactor, "zzzzzzzzzz"},
        {kQVKeywordTableFactor, std::string(300, 'a')},
        {kQVKeywordTableFactor, std::string("the\0", 4)},
        {kQVKeywordTableCommand, "the"},  // a word of another table
        {kQVKeywordTableCount, "the"},    // no such table
        {kQVKeywordTableSocket, "connection"},
        {kQVKeywordTableSocket, "secures"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Find(c.table, c.text), nullptr) << c.text;
}

// Each text is one byte above 0x7F, which is negative where char is signed. Compared as unsigned
// bytes, as the table order requires, these come after all ASCII text.
TEST(KeywordTables, NativeSignBytesAreNoOperators) {
    // Soft hyphen and the two superscripts are ordinary native characters; the comparison
    // signs are matched by the tokenizer as code points.
    for (const char* text : {"\xAD", "\xB2", "\xB3"})
        EXPECT_EQ(Find(kQVKeywordTableFactor, text), nullptr) << text;
}

// The kind of a row tells which member of its value counts: real for pi, string for crlf, integer
// for scrollbarfactor. Constants such as true and infinity are checked by kind alone.
TEST(ConstantTable, LookupsAndValues) {
    const QVConstantEntry* pi = QVConstantTableLookup("PI", 2);
    ASSERT_NE(pi, nullptr);
    EXPECT_EQ(pi->kind, kQVConstantKindReal);
    // Exact equality is intended: the literal reads as the double nearest to pi, so a table value
    // with fewer digits fails.
    EXPECT_EQ(pi->value.real, 3.141592653589793);

    // The constants null and empty have kinds of their own, so neither is a string constant that
    // merely has no characters.
    const struct {
        const char* name;
        uint32_t kind;
    } kinds[] = {
        {"null", kQVConstantKindNul},          {"empty", kQVConstantKindEmpty},
        {"true", kQVConstantKindTrue},         {"false", kQVConstantKindFalse},
        {"infinity", kQVConstantKindInfinity}, {"scrollbarfactor", kQVConstantKindInteger},
        {"crlf", kQVConstantKindString},
    };
    for (const auto& c : kinds) {
        const QVConstantEntry* entry = QVConstantTableLookup(c.name, uint32_t(std::strlen(c.name)));
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_EQ(entry->kind, c.kind) << c.name;
    }

    // Both cr and return give a line feed; of the constants listed here, just crlf contains a
    // carriage return. The value of done is its own name.
    const struct {
        const char* name;
        const char* value;
    } strings[] = {
        {"backslash", "\\"}, {"cr", "\n"},     {"crlf", "\r\n"}, {"eof", "\x04"},
        {"formfeed", "\f"},  {"quote", "\""},  {"return", "\n"}, {"space", " "},
        {"tab", "\t"},       {"done", "done"}, {"slash", "/"},
    };
    for (const auto& c : strings) {
        const QVConstantEntry* entry = QVConstantTableLookup(c.name, uint32_t(std::strlen(c.name)));
        ASSERT_NE(entry, nullptr) << c.name;
        EXPECT_STREQ(entry->value.string, c.value) << c.name;
    }
    // 65535 does not fit a signed 16-bit integer, so the value needs a wider type. The loop over
    // kinds has already shown that this row exists.
    EXPECT_EQ(QVConstantTableLookup("scrollbarfactor", 15)->value.integer, 65535);
    EXPECT_EQ(QVConstantTableLookup("Watch", 5)->value.integer, 14);
    // One letter short of null, which is not enough to match.
    EXPECT_EQ(QVConstantTableLookup("nul", 3), nullptr);
    EXPECT_EQ(QVConstantTableLookup("", 0), nullptr);
}

}  // namespace
