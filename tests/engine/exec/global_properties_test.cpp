// The global property table: lookups by id and form, each row's default and round trip through
// its accessors, the engine reset, and the rows with rules of their own (secure mode, security
// permissions, userModify, the recursion limit, delimiters, the number format, the stack-file
// version).
#include "engine/exec/global_properties.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/exec/context_properties.h"
#include "engine/exec/engine_settings.h"
#include "engine/script/handler.h"
#include "engine/script/keywords.h"
#include "engine/script/property_value.h"
#include "engine/script/security.h"
#include "tests/engine/script/exec_fixture.h"

namespace {

// Rows are reached in two ways. Get and Set call a row's accessors directly with a value of its
// type, while Fetch and Store go through the dispatcher, which also converts and checks. The
// engine rows live in globals that outlast a test, so whatever a test sets must be undone at its
// end.
class GlobalPropertiesTest : public ExecTest {
protected:
    void TearDown() override {
        QVEngineResetGlobalProperties();
        // The recursion tests shrink this to move the limit's ceiling, so it is put back by hand
        // beside the reset.
        gQVScriptStackSize = kQVDefaultStackLimit;
        ExecTest::TearDown();
    }

    // The id the factor keyword table gives a property word.
    static uint32_t PropertyId(const char* word) {
        const QVKeywordEntry* entry =
            QVKeywordTableLookup(kQVKeywordTableFactor, word, uint32_t(std::strlen(word)));
        // A word can be in the table with another meaning, so its class is checked as well. Both
        // misses give 0, an id for which the property lookup answers null.
        if (entry == nullptr || entry->keyword_class != kQVKeywordClassProperty) return 0;
        return entry->id;
    }

    // The two flags ask for neither the effective nor the indexed form. The result is null when no
    // row serves the word.
    static const QVPropertyEntry* Plain(const char* word) {
        return QVGlobalPropertyLookup(PropertyId(word), false, false);
    }

    // The row's value through its getter, as a script would read it.
    std::string Get(const QVPropertyEntry& row) {
        // The accessors are stored without their type, so value_type decides which signature to
        // call them with. A case that picked the wrong one would write a value of the wrong size
        // into its variable.
        switch (row.value_type) {
            case kQVPropertyTypeBool: {
                bool value = false;
                Call(QVPropertyGetter<kQVPropertyTypeBool>(row), value);
                return value ? "true" : "false";
            }
            case kQVPropertyTypeInt16: {
                int16_t value = 0;
                Call(QVPropertyGetter<kQVPropertyTypeInt16>(row), value);
                return std::to_string(value);
            }
            case kQVPropertyTypeUInt16: {
                uint16_t value = 0;
                Call(QVPropertyGetter<kQVPropertyTypeUInt16>(row), value);
                return std::to_string(value);
            }
            case kQVPropertyTypeUInt32: {
                uint32_t value = 0;
                Call(QVPropertyGetter<kQVPropertyTypeUInt32>(row), value);
                return std::to_string(value);
            }
            case kQVPropertyTypeString: {
                Owned<QVStringRef> value;
                Call(QVPropertyGetter<kQVPropertyTypeString>(row), value.out());
                // A getter may leave the string null, which counts as empty here.
                return value.get() == nullptr ? "" : Utf8(value);
            }
            case kQVPropertyTypeSet: {
                uint32_t bits = 0;
                Call(QVPropertyGetter<kQVPropertyTypeSet>(row), bits);
                QVExecValue text;
                if (!QVExecFormatSetValue(Descriptor<QVExecEnumDescriptor>(row), bits, text))
                    return "<format failed>";
                // The text is copied out before the value that owns it is released.
                std::string result = Utf8(text.stringref_value);
                QVExecValueRelease(text);
                return result;
            }
            case kQVPropertyTypeCustom: {
                const auto& descriptor = Descriptor<QVPropertyCustomDescriptor>(row);
                // The value's type is known only to the descriptor, so it lives in raw bytes of
                // the size the descriptor gives: 6 for the number format.
                std::vector<unsigned char> storage(descriptor.size);
                Call(QVPropertyGetter<kQVPropertyTypeCustom>(row),
                     static_cast<void*>(storage.data()));
                Owned<QVStringRef> text;
                if (!descriptor.format(*context, storage.data(), text.out()))
                    return "<format failed>";
                // Lets go of what the value itself may hold. The bytes around it belong to the
                // vector and go with it.
                descriptor.free(*context, storage.data());
                return Utf8(text);
            }
            default:
                return "<type " + std::to_string(row.value_type) + ">";
        }
    }

    // Converts the text to the row's type and calls its setter.
    void Set(const QVPropertyEntry& row, const char* text) {
        // Read-only rows have no setter. A failed assertion leaves this helper only, not the test
        // that called it.
        ASSERT_NE(row.setter, nullptr);
        switch (row.value_type) {
            case kQVPropertyTypeBool:
                Call(QVPropertySetter<kQVPropertyTypeBool>(row), std::strcmp(text, "true") == 0);
                break;
            case kQVPropertyTypeInt16:
                // The narrowing is done here and unchecked, so numbers beyond the type must be
                // tested through Store, where the dispatcher sees the original text.
                Call(QVPropertySetter<kQVPropertyTypeInt16>(row), int16_t(std::stoi(text)));
                break;
            case kQVPropertyTypeUInt16:
                Call(QVPropertySetter<kQVPropertyTypeUInt16>(row), uint16_t(std::stoul(text)));
                break;
            case kQVPropertyTypeUInt32:
                Call(QVPropertySetter<kQVPropertyTypeUInt32>(row), uint32_t(std::stoul(text)));
                break;
            case kQVPropertyTypeString: {
                // Held until the setter returns and released after that, so a setter that wants
                // the text later has to keep its own.
                Owned<QVStringRef> value(Text(text));
                Call(QVPropertySetter<kQVPropertyTypeString>(row), value.get());
                break;
            }
            case kQVPropertyTypeSet: {
                QVExecValue value;
                QVExecValueAdoptValueRef(value, Text(text));
                uint32_t bits = 0;
                // Turns the list of names into bits with the row's descriptor, the reverse of what
                // Get does, because the setter takes bits and not text.
                ASSERT_TRUE(
                    context->ParseSetValue(Descriptor<QVExecEnumDescriptor>(row), value, bits));
                QVExecValueRelease(value);
                Call(QVPropertySetter<kQVPropertyTypeSet>(row), bits);
                break;
            }
            case kQVPropertyTypeCustom: {
                const auto& descriptor = Descriptor<QVPropertyCustomDescriptor>(row);
                std::vector<unsigned char> storage(descriptor.size);
                Owned<QVStringRef> value(Text(text));
                // When the text is refused the setter is not called and the property keeps its
                // value. The context holds the error for the test to look at.
                if (!descriptor.parse(*context, value, storage.data())) return;
                Call(QVPropertySetter<kQVPropertyTypeCustom>(row),
                     static_cast<const void*>(storage.data()));
                descriptor.free(*context, storage.data());
                break;
            }
            default:
                FAIL() << "no setter shape for type " << row.value_type;
        }
    }

    // Through the property dispatcher, as a property reference reads: the fetched value as
    // text, or "<error>" when the fetch failed.
    std::string Fetch(const QVPropertyEntry& row) {
        QVExecValue value = QVExecValueEmpty();
        QVPropertyFetchValue(*context, row, nullptr, value);
        // Any error on the context counts, also one left by an earlier Store. Tests that expect a
        // failed store therefore call IgnoreErrors before they read the property back.
        if (context->HasError()) {
            QVExecValueRelease(value);
            return "<error>";
        }
        Owned<QVStringRef> text;
        if (!context->ConvertExecValue(value, kQVExecValueKindStringRef, &text.out()))
            return "<no text>";
        return Utf8(text);
    }

    // As a "set" stores a text.
    void Store(const QVPropertyEntry& row, const char* text) {
        QVExecValue value;
        QVExecValueAdoptValueRef(value, Text(text));
        QVPropertyStoreValue(*context, row, nullptr, value);
    }

    template <typename F, typename T>
    void Call(F accessor, T&& value) {
        ASSERT_NE(accessor, nullptr);
        // These properties belong to no object, hence the null. Forwarding lets one helper serve
        // both directions: a getter receives the caller's variable itself and writes into it, a
        // setter receives the value.
        accessor(*context, nullptr, std::forward<T>(value));
    }

    template <typename D>
    static const D& Descriptor(const QVPropertyEntry& row) {
        // The cast is unchecked and holds only if D is the descriptor type that goes with the
        // row's value_type, so it is used inside the matching case.
        return *static_cast<const D*>(row.type_descriptor);
    }
};

// Compared as text with what the rows give back, so the order of the names matters as well as
// their presence.
const char kAllCategories[] =
    "disk,network,process,registryRead,registryWrite,printing,privacy,applescript,doalternate,"
    "external,extension";

// Every row held here by one of its words: its default, a value set and what reads back (the
// compatibility rows ignore the set; rows without a set value are read-only).
struct RowCase {
    const char* word;
    const char* default_value;
    // Null marks a read-only row: the tests then expect no setter and a store that fails.
    const char* set_value;
    // Differs from the value set where a row ignores it: textfont takes "Arial" and still reads
    // empty, editmenus takes false and still reads true.
    const char* read_back;
};

// The order is part of the data. It follows the property table, with words that share a row side
// by side, and a later test fails if a case is put in the wrong place.
const RowCase kRowCases[] = {
    {"casesensitive", "false", "true", "true"},
    {"formsensitive", "false", "true", "true"},
    {"centurycutoff", "35", "50", "50"},
    {"convertoctals", "false", "true", "true"},
    {"itemdel", ",", "ab", "ab"},
    {"itemdelimiter", ",", "|", "|"},
    {"columndel", "\t", "", ""},
    {"columndelimiter", "\t", ";", ";"},
    {"rowdel", "\n", "\r\n", "\r\n"},
    {"rowdelimiter", "\n", "/", "/"},
    {"linedel", "\n", "\r", "\r"},
    {"linedelimiter", "\n", "::", "::"},
    {"wholematches", "false", "true", "true"},
    {"usesystemdate", "false", "true", "true"},
    {"useunicode", "false", "true", "true"},
    {"numberformat", "0.######", "0.00", "0.00"},
    {"scriptexecutionerrors", "", nullptr, nullptr},
    {"scriptparsingerrors", "", nullptr, nullptr},
    {"zrqruntimebehaviour", "0", "7", "7"},
    {"hcimportstat", "", "3 cards", "3 cards"},
    {"scripttextfont", "", "Courier", "Courier"},
    {"scripttextsize", "0", "12", "12"},
    {"allowinterrupts", "true", "false", "false"},
    {"explicitvariables", "false", "true", "true"},
    {"explicitvars", "false", "true", "true"},
    {"preservevariables", "false", "true", "true"},
    {"preservevars", "false", "true", "true"},
    {"stacklimit", "8388608", "1048576", "1048576"},
    {"textalign", "", nullptr, nullptr},
    {"textfont", "", "Arial", ""},
    {"textheight", "", "16", ""},
    {"textsize", "", "12", ""},
    {"textstyle", "", "bold", ""},
    {"printtextalign", "", "center", ""},
    {"printtextfont", "", "Arial", ""},
    {"printtextheight", "", "16", ""},
    {"printtextsize", "", "12", ""},
    {"printtextstyle", "", "bold", ""},
    {"stackfiles", "", "a,b", ""},
    {"menubar", "", "group 1", ""},
    {"editmenus", "true", "false", "true"},
    {"buffermode", "millions", "256", "millions"},
    {"multieffect", "false", "true", "false"},
    {"userlevel", "8", "5", "5"},
    {"usermodify", "true", "false", "true"},
    {"securemode", "false", "true", "true"},
    {"securitycategories", kAllCategories, nullptr, nullptr},
    {"securitypermissions", kAllCategories, "disk,network", "disk,network"},
    {"recursionlimit", "400000", "200000", "200000"},
    {"stackfileversion", "8.1", "5.5", "5.5"},
    {"longwindowtitles", "false", "true", "true"},
    {"blindtyping", "true", "false", "false"},
    {"powerkeys", "true", "false", "false"},
    {"textarrows", "true", "false", "false"},
    {"screennopixmaps", "false", "true", "true"},
    {"lowresolutiontimers", "false", "true", "true"},
    {"colormap", "fixed", "8", "fixed"},
    {"screenvcsharedmemory", "false", "true", "true"},
    {"vcplayer", "", "xanim", "xanim"},
    {"videoclipplayer", "", "mplayer", "mplayer"},
    {"soundchannel", "0", "3", "3"},
    {"multiple", "false", "true", "true"},
    {"multispace", "1", "4", "4"},
};

TEST_F(GlobalPropertiesTest, EveryRowReadsItsDefaultAndKeepsWhatIsSet) {
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.word);
        // Every case starts from the defaults, so a value set for one row cannot hide in the next.
        // The reset covers the engine globals; delimiters, compare options and the number format
        // live in the context, which is why that is replaced too.
        QVEngineResetGlobalProperties();
        delete context;
        context = new QVExecContext;
        const QVPropertyEntry* row = Plain(c.word);
        ASSERT_NE(row, nullptr);
        // These fields describe the plain form: no index, no separate effective value and no
        // chunk.
        EXPECT_FALSE(row->arrayed);
        EXPECT_FALSE(row->has_effective);
        EXPECT_EQ(row->chunk_kind, 0);
        ASSERT_NE(row->getter, nullptr);
        EXPECT_EQ(Get(*row), c.default_value);
        if (c.set_value == nullptr) {
            EXPECT_EQ(row->setter, nullptr);
            continue;
        }
        Set(*row, c.set_value);
        // Ignored values must not raise an error either: a compatibility row accepts the set and
        // simply reads as before.
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
        EXPECT_EQ(Get(*row), c.read_back);
    }
    EXPECT_EQ(Errors(), "");
}

TEST_F(GlobalPropertiesTest, EveryRowFetchesAndStoresThroughTheDispatcher) {
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.word);
        QVEngineResetGlobalProperties();
        delete context;
        context = new QVExecContext;
        const QVPropertyEntry& row = *Plain(c.word);
        EXPECT_EQ(Fetch(row), c.default_value);
        if (c.set_value == nullptr) {
            // Read-only: the store fails and the caller raises 448.
            Store(row, "x");
            EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
            // Fetch answers "<error>" as long as the context is in error, so the state is cleared
            // before checking that the default survived.
            context->IgnoreErrors();
            EXPECT_EQ(Fetch(row), c.default_value);
            continue;
        }
        Store(row, c.set_value);
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
        EXPECT_EQ(Fetch(row), c.read_back);
    }
}

TEST_F(GlobalPropertiesTest, AValueOfTheWrongTypeLeavesThePropertyUnchanged) {
    // Longer than the 32767 characters the context can hold as a number format's width, so the row
    // must refuse it.
    const std::string too_wide(40000, '#');
    // The numbers sit just outside their types or far beyond: 40000 is above the signed 16-bit
    // maximum of 32767, 65536 is one above the unsigned maximum. Such values report 453 first; a
    // version that cannot be written reports 632.
    const struct {
        const char* word;
        const char* value;
        const char* first_error;  // none when the caller's code is the only one
        const char* unchanged;
    } cases[] = {
        {"centurycutoff", "40000", "453", "35"},
        {"centurycutoff", "-40000", "453", "35"},
        {"scripttextsize", "65536", "453", "0"},
        {"multispace", "70000", "453", "1"},
        {"soundchannel", "1.5e9", "453", "0"},
        {"userlevel", "eight", nullptr, "8"},
        {"stacklimit", "big", nullptr, "8388608"},
        {"recursionlimit", "deep", nullptr, "400000"},
        {"casesensitive", "maybe", nullptr, "false"},
        {"allowinterrupts", "", nullptr, "true"},
        {"numberformat", too_wide.c_str(), "453", "0.######"},
        // Only versions a writer has, given as at least major and minor.
        {"stackfileversion", "8.2", "632", "8.1"},
        {"stackfileversion", "8.0.99", "632", "8.1"},
        {"stackfileversion", "2.3.9", "632", "8.1"},
        {"stackfileversion", "8", "632", "8.1"},
        {"stackfileversion", "8.1.1", "632", "8.1"},
        {"stackfileversion", "9.0", "632", "8.1"},
        {"stackfileversion", "8.1.", "632", "8.1"},
        {"stackfileversion", "8.1.0.0", "632", "8.1"},
        {"stackfileversion", "v8.1", "632", "8.1"},
        {"stackfileversion", "", "632", "8.1"},
        {"stackfileversion", "99999999.1", "632", "8.1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + std::string(c.value).substr(0, 12));
        // Errors are read from the front, so leftovers of the case before would be taken for this
        // one's.
        gQVExecErrors->Clear();
        const QVPropertyEntry& row = *Plain(c.word);
        Store(row, c.value);
        EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
        if (c.first_error != nullptr) {
            EXPECT_EQ(Errors().substr(0, 3), c.first_error);
        }
        context->IgnoreErrors();
        // Refusing is not enough: the property must still read what it did before the store, with
        // nothing half converted left in it.
        EXPECT_EQ(Fetch(row), c.unchanged);
    }
}

TEST_F(GlobalPropertiesTest, DispatchedSetsKeepTheirRules) {
    // The value does not matter: storing false turns secure mode on as well, and with it the
    // permissions become empty.
    Store(*Plain("securemode"), "false");
    EXPECT_EQ(Fetch(*Plain("securemode")), "true");
    EXPECT_EQ(Fetch(*Plain("securitypermissions")), "");
    // Secure mode cannot be taken back through its property, so the reset is needed before the
    // permissions can be tested on their own.
    QVEngineResetGlobalProperties();
    Store(*Plain("securitypermissions"), "disk,network");
    // Asking for everything after a narrower set changes nothing, since a store can take
    // permissions away but not return them.
    Store(*Plain("securitypermissions"), kAllCategories);
    EXPECT_EQ(Fetch(*Plain("securitypermissions")), "disk,network");
    Store(*Plain("usermodify"), "false");
    EXPECT_EQ(Fetch(*Plain("usermodify")), "true");
    // Too low a limit is raised to 65536 instead of being refused, so no error is left for the
    // check at the end.
    Store(*Plain("recursionlimit"), "1");
    EXPECT_EQ(Fetch(*Plain("recursionlimit")), "65536");
    Store(*Plain("recursionlimit"), "200000");
    EXPECT_EQ(Fetch(*Plain("recursionlimit")), "200000");
    // Set through one word and read through its synonym, which works because both lead to the same
    // row.
    Store(*Plain("itemdel"), "ab");
    EXPECT_EQ(Fetch(*Plain("itemdelimiter")), "ab");
    Store(*Plain("numberformat"), "#.0#");
    EXPECT_EQ(Fetch(*Plain("numberformat")), "0.0#");
    Store(*Plain("stacklimit"), "2097152");
    EXPECT_EQ(Fetch(*QVGlobalPropertyLookup(PropertyId("stacklimit"), true, false)), "2097152");
    // A value that was bent or ignored by a rule counts as a successful store, so after all of the
    // above the status is normal and no error is recorded.
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    EXPECT_EQ(Errors(), "");
}

TEST_F(GlobalPropertiesTest, ResetRestoresEveryEngineDefault) {
    // Changes pile up over the whole table without a reset between them, unlike in the tests
    // above, so one reset has to undo them together.
    for (const RowCase& c : kRowCases)
        if (c.set_value != nullptr) Set(*Plain(c.word), c.set_value);
    QVEngineResetGlobalProperties();
    // The context rows keep the running handler's settings; a new handler starts afresh.
    delete context;
    context = new QVExecContext;
    for (const RowCase& c : kRowCases) {
        SCOPED_TRACE(c.word);
        EXPECT_EQ(Get(*Plain(c.word)), c.default_value);
    }
    // The globals are checked directly as well, because a getter could report a default that the
    // stored value does not have.
    EXPECT_EQ(gQVSecureModeMask, 0u);
    EXPECT_EQ(gQVExplicitVariables, 0);
    EXPECT_EQ(gQVRecursionLimit, kQVDefaultRecursionLimit);
}

TEST_F(GlobalPropertiesTest, EngineOpenResetsTheEngineRows) {
    // None of the three values is the default, so each comparison fails if opening the engine
    // leaves that global alone.
    gQVStackLimit = 1;
    gQVUserLevel = 2;
    gQVPreserveVariables = 1;
    QVEngineClose();
    ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
    EXPECT_EQ(gQVStackLimit, kQVDefaultStackLimit);
    EXPECT_EQ(gQVUserLevel, 8);
    EXPECT_EQ(gQVPreserveVariables, 0);
}

TEST_F(GlobalPropertiesTest, RowsDriveTheEngineGlobalsTheirReadersUse) {
    Set(*Plain("explicitvars"), "true");
    EXPECT_EQ(gQVExplicitVariables, 1);
    Set(*Plain("preservevariables"), "true");
    EXPECT_EQ(gQVPreserveVariables, 1);
    Set(*Plain("recursionlimit"), "300000");
    EXPECT_EQ(gQVRecursionLimit, 300000u);
    Set(*Plain("allowinterrupts"), "false");
    EXPECT_FALSE(gQVAllowInterrupts);
    Set(*Plain("casesensitive"), "true");
    Set(*Plain("formsensitive"), "true");
    // Case and form are separate properties, but the context keeps them as one comparison choice;
    // with both on it must be the exact one.
    EXPECT_EQ(context->GetCompareOptions(), kQVStringCompareExact);
    Set(*Plain("convertoctals"), "true");
    Set(*Plain("useunicode"), "true");
    // Compared for equality and not bit by bit, so the sets before this must not have switched on
    // any other flag.
    EXPECT_EQ(context->GetFlags(), kQVExecFlagConvertOctals | kQVExecFlagUseUnicode);
    Owned<QVStringRef> stat(Text("imported"));
    // Written from the engine's side and read through the property, which shows that both use the
    // same text.
    ASSERT_TRUE(QVEngineSetHCImportStat(stat));
    EXPECT_EQ(Get(*Plain("hcimportstat")), "imported");
}

TEST_F(GlobalPropertiesTest, LookupTakesTheFormOfTheReference) {
    const uint32_t stack_limit = PropertyId("stacklimit");
    const QVPropertyEntry* plain = QVGlobalPropertyLookup(stack_limit, false, false);
    ASSERT_NE(plain, nullptr);
    // No row here serves the effective form apart: it reads and sets the same row.
    EXPECT_EQ(QVGlobalPropertyLookup(stack_limit, true, false), plain);
    // Set through the plain form and read through the effective one. The value arrives because
    // both lookups give the same row.
    Set(*plain, "2097152");
    EXPECT_EQ(Get(*QVGlobalPropertyLookup(stack_limit, true, false)), "2097152");
    // The rows here serve only the plain form.
    EXPECT_EQ(QVGlobalPropertyLookup(stack_limit, false, true), nullptr);
    EXPECT_EQ(QVGlobalPropertyLookup(PropertyId("itemdel"), false, true), nullptr);
    // Synonyms share the row.
    for (auto [a, b] : {std::pair{"itemdel", "itemdelimiter"},
                        {"vcplayer", "videoclipplayer"},
                        {"explicitvars", "explicitvariables"},
                        {"linedel", "linedelimiter"},
                        {"libraries", "stacksinuse"}}) {
        EXPECT_EQ(Plain(a), Plain(b)) << a;
        // Needed beside the comparison: two words without a row would both give null and pass as
        // equal.
        EXPECT_NE(Plain(a), nullptr) << a;
    }
    // Rows whose accessors live elsewhere are not here yet, so their references raise 456 or
    // 448: address, zrqLibraryMapping.
    for (const char* word : {"address", "zrqlibrarymapping"}) {
        // Shows that the word itself is known, so the null below means that there is no row for it
        // and not that the id was 0.
        ASSERT_NE(PropertyId(word), 0u) << word;
        for (bool indexed : {false, true})
            EXPECT_EQ(QVGlobalPropertyLookup(PropertyId(word), false, indexed), nullptr) << word;
    }
    // The play rows serve the plain form only.
    for (const char* word : {"playloudness", "playdestination"}) {
        EXPECT_NE(QVGlobalPropertyLookup(PropertyId(word), false, false), nullptr) << word;
        EXPECT_EQ(QVGlobalPropertyLookup(PropertyId(word), false, true), nullptr) << word;
    }
    // The printer's rows serve the plain form only.
    EXPECT_NE(QVGlobalPropertyLookup(PropertyId("printerfeatures"), false, false), nullptr);
    EXPECT_EQ(QVGlobalPropertyLookup(PropertyId("printerfeatures"), false, true), nullptr);
    // 0 is what PropertyId gives for a word it does not find, and 100000 is an id no row has. Both
    // must answer null.
    EXPECT_EQ(QVGlobalPropertyLookup(0, false, false), nullptr);
    EXPECT_EQ(QVGlobalPropertyLookup(100000, false, false), nullptr);
}

TEST_F(GlobalPropertiesTest, RowsCarryTheIdsOfTheirWordsInTableOrder) {
    std::vector<const QVPropertyEntry*> rows;
    for (const RowCase& c : kRowCases) {
        const QVPropertyEntry* row = Plain(c.word);
        ASSERT_NE(row, nullptr) << c.word;
        EXPECT_EQ(row->property_id, PropertyId(c.word)) << c.word;
        // Neighbouring synonyms give the same row, which is kept once. A row that came back later
        // would be added again and break the strictly rising order checked below. Comparing the
        // addresses has a meaning because the rows stand in one table.
        if (rows.empty() || rows.back() != row) rows.push_back(row);
    }
    // The cases follow the table order.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(rows[i - 1], rows[i]) << i;
}

// Versions are stored as major * 1000 + minor * 100 + patch * 10 and read back without a zero
// patch.
TEST_F(GlobalPropertiesTest, StackFileVersionTexts) {
    // By the rule above, 8.0.9 is stored as 8 * 1000 + 0 * 100 + 9 * 10 = 8090 and 2.7.1 as 2710.
    // Both 8.1 and 8.1.0 give 8100, which reads back as 8.1.
    const struct {
        const char* text;
        uint32_t stored;
        const char* read_back;
    } cases[] = {
        {"8.1.0", 8100, "8.1"},   {"8.1", 8100, "8.1"},     {"2.4", 2400, "2.4"},
        {"8.0.9", 8090, "8.0.9"}, {"7.0.5", 7050, "7.0.5"}, {"5.5", 5500, "5.5"},
        {"2.7.1", 2710, "2.7.1"},
    };
    const QVPropertyEntry& row = *Plain("stackfileversion");
    for (const auto& c : cases) {
        Store(row, c.text);
        EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal) << c.text;
        EXPECT_EQ(gQVStackFileVersion, c.stored) << c.text;
        EXPECT_EQ(Fetch(row), c.read_back) << c.text;
    }
}

TEST_F(GlobalPropertiesTest, SecureModeCanOnlyBeTurnedOn) {
    const QVPropertyEntry& secure = *Plain("securemode");
    EXPECT_FALSE(gQVNoFiles);
    Set(secure, "false");
    EXPECT_TRUE(gQVNoFiles);
    EXPECT_EQ(Get(secure), "true");
    // The mask holds what is denied, not what is allowed. With every bit set the list of
    // permissions is empty.
    EXPECT_EQ(gQVSecureModeMask, uint32_t(kQVSecurityAll));
    EXPECT_EQ(Get(*Plain("securitypermissions")), "");
    EXPECT_FALSE(context->EnsureDiskAccessIsAllowed());
    // A mask with one category left allowed is not secure mode.
    gQVSecureModeMask = kQVSecurityAll & ~kQVSecurityPrivacy;
    EXPECT_EQ(Get(secure), "false");
}

TEST_F(GlobalPropertiesTest, SecurityPermissionsOnlyEverRestrict) {
    const QVPropertyEntry& permissions = *Plain("securitypermissions");
    Set(permissions, "disk,network");
    // Naming two categories denies the rest: the mask is everything but those two bits.
    EXPECT_EQ(gQVSecureModeMask, kQVSecurityAll & ~(kQVSecurityDisk | kQVSecurityNetwork));
    Set(permissions, kAllCategories);
    EXPECT_EQ(Get(permissions), "disk,network");
    EXPECT_EQ(Get(*Plain("securitycategories")), kAllCategories);
    // Names of no category are ignored.
    Set(permissions, "disk,nonsense");
    // Network was allowed until now and is not named here, so it goes as well. The unknown name
    // adds nothing and raises nothing.
    EXPECT_EQ(Get(permissions), "disk");
    // Disk is still allowed, so the mask is not full and secure mode reads false.
    EXPECT_EQ(Get(*Plain("securemode")), "false");
}

TEST_F(GlobalPropertiesTest, UserModifyStaysTrue) {
    const QVPropertyEntry& user_modify = *Plain("usermodify");
    // Going from false to true and back shows that the answer does not depend on the value set
    // before.
    for (const char* value : {"false", "true", "false"}) {
        Set(user_modify, value);
        EXPECT_EQ(Get(user_modify), "true");
    }
    EXPECT_TRUE(gQVUserModify);
}

// The highest limit a stack of that size allows here: 64 KiB below it, and on the stack this
// test runs on, 64 KiB and the evaluation margin below its end.
uint64_t RecursionCeiling(uint32_t stack_size) {
    // The size must be at least 65536, or this unsigned subtraction wraps round. The default size
    // gives 8388608 - 65536 = 8323072.
    uint64_t ceiling = stack_size - 65536;
    uint64_t available = QVRecursionStackAvailable();
    uint64_t reserved = 65536 + kQVRecursionRunMargin;
    // The smaller bound wins. An available size of 0 gives no second bound, so the configured
    // stack size alone decides.
    if (available != 0 && available - reserved < ceiling) ceiling = available - reserved;
    return ceiling;
}

TEST_F(GlobalPropertiesTest, RecursionLimitStaysBetweenItsBounds) {
    const QVPropertyEntry& limit = *Plain("recursionlimit");
    // A limit of 0 stands for the ceiling.
    const struct {
        uint32_t stack_size;
        const char* requested;
        // An exact value is given where it can be known beforehand, such as 262144 - 65536 =
        // 196608. On the larger stacks the ceiling also depends on the room left where the test
        // runs, so it is worked out at that moment.
        uint64_t limit;
    } cases[] = {
        {kQVDefaultStackLimit, "1", 65536},
        {kQVDefaultStackLimit, "0", 65536},
        {kQVDefaultStackLimit, "65537", 65537},
        {kQVDefaultStackLimit, "8323072", 0},
        {kQVDefaultStackLimit, "8323073", 0},
        {kQVDefaultStackLimit, "4294967295", 0},
        {1048576, "4000000", 0},
        {262144, "4000000", 196608},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.requested);
        // The ceiling is derived from this size when the limit is set, so the order of these two
        // lines matters.
        gQVScriptStackSize = c.stack_size;
        Set(limit, c.requested);
        if (c.limit != 0) {
            EXPECT_EQ(Get(limit), std::to_string(c.limit));
            continue;
        }
        // The setter's frame lies a little deeper than this one.
        uint64_t ceiling = RecursionCeiling(c.stack_size);
        // The limit may fall short of the ceiling measured here by up to 4096 bytes but must not
        // pass it, since the setter finds slightly less stack available than this function does.
        EXPECT_LE(gQVRecursionLimit, ceiling);
        EXPECT_GE(uint64_t(gQVRecursionLimit) + 4096, ceiling);
    }
    // Wherever the stack is smaller than the fiber's, the limit and the margin stay on it.
    gQVScriptStackSize = kQVDefaultStackLimit;
    // Asks for the largest number the type holds, so what comes out is the ceiling itself. The
    // check then adds in 64 bits, where limit plus margins cannot wrap.
    Set(limit, "4294967295");
    EXPECT_LE(uint64_t(gQVRecursionLimit) + kQVRecursionRunMargin + 65536,
              QVRecursionStackAvailable());
}

// Recurses until the stack in use since the outermost level is at least the amount, then
// asks for a limit of 1; answers the stack in use as measured there.
__attribute__((noinline)) uintptr_t SetLimitDeepDown(QVExecContext& context,
                                                     const QVPropertyEntry& row, uintptr_t base,
                                                     uintptr_t amount, int depth) {
    // Gives each level at least 256 bytes of stack, so 60000 bytes are reached within about 235
    // levels. Volatile keeps the array from being optimised away.
    volatile char pad[256];
    pad[0] = char(depth);
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // Taken as a distance in either direction, so it does not matter which way the stack grows.
    uintptr_t used = base > here ? base - here : here - base;
    // The depth bound ends the recursion even if the measured distance should fail to grow.
    if (used < amount && depth < 10000) {
        uintptr_t deeper = SetLimitDeepDown(context, row, base, amount, depth + 1);
        // Reading the array after the call keeps this frame alive during it. As a tail call the
        // recursion could reuse one frame and never use up the stack.
        return pad[0] == char(depth) ? deeper : 0;
    }
    // 1 is far below any bound, so the limit that results is the lowest the setter allows at this
    // depth.
    QVPropertySetter<kQVPropertyTypeUInt32>(row)(context, nullptr, 1);
    return used;
}

TEST_F(GlobalPropertiesTest, RecursionLimitLeavesRoomForTheStackInUse) {
    const QVPropertyEntry& limit = *Plain("recursionlimit");
    // Marks the level from which the stack in use is measured, and must be paired with the leave
    // below.
    ASSERT_TRUE(QVRecursionEnter());
    uintptr_t base = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    // With about 60000 bytes in use the limit must come to around three times that, some 180000,
    // although 1 was asked for. The 3 * 1024 allowed below covers a starting point up to 1 KiB
    // off, tripled like the rest.
    uintptr_t used = SetLimitDeepDown(*context, limit, base, 60000, 0);
    QVRecursionLeave();
    // The guard measures from its own first level, a frame or two from here.
    EXPECT_GE(uint64_t(gQVRecursionLimit) + 3 * 1024, 3 * uint64_t(used));
    // Shows that the stack in use decided the result, since the fixed lower bound would have given
    // exactly 65536.
    EXPECT_GT(gQVRecursionLimit, 65536u);
    EXPECT_LE(gQVRecursionLimit, RecursionCeiling(kQVDefaultStackLimit));
    EXPECT_EQ(gQVRecursionCheck, 1);
}

TEST_F(GlobalPropertiesTest, DelimitersKeepEveryCharacterForTheHandlerOnly) {
    const QVPropertyEntry& item = *Plain("itemdelimiter");
    Set(item, "::");
    EXPECT_EQ(Utf8(context->GetItemDelimiter()), "::");
    // Three items means the delimiter works as a whole. Splitting at a single colon would also
    // find the empty pieces between the pairs and count five.
    EXPECT_EQ(context->CountTextChunks(64, Owned<QVStringRef>(Text("a::b::c"))), 3u);
    // The next handler's context starts from the defaults.
    context->InitWithHandler(nullptr, nullptr, nullptr);
    EXPECT_EQ(Get(item), ",");
    // A context made from scratch must agree with one initialised again, so the delimiter set
    // above is not kept anywhere outside its context.
    QVExecContext next;
    EXPECT_EQ(Utf8(next.GetItemDelimiter()), ",");
}

TEST_F(GlobalPropertiesTest, NumberFormatTextForm) {
    const struct {
        const char* text;
        // Width counts the characters of the whole text, the point included when decimals follow:
        // "0.00" is 4 wide with 2 decimals, both forced, while "00." is 2 wide.
        uint16_t width, decimals, forced;
        const char* rendered;
    } cases[] = {
        {"0.######", 8, 6, 0, "0.######"},
        {"0.00", 4, 2, 2, "0.00"},
        {"#.0#", 4, 2, 1, "0.0#"},
        {"00.", 2, 0, 0, "00"},
        {"", 0, 0, 0, ""},
        {"0", 1, 0, 0, "0"},
        {"1.00", 4, 2, 2, "0.00"},
        {"0.0#x#", 6, 2, 1, "000.0#"},
        {".###", 4, 3, 0, ".###"},
        {"0.#.#", 5, 1, 0, "000.#"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Starts with values no case expects, so a field the parser fails to write is noticed,
        // above all where 0 is the right answer.
        QVNumberFormat format{99, 99, 99};
        ASSERT_TRUE(QVNumberFormatParse(Owned<QVStringRef>(Text(c.text)), format));
        EXPECT_EQ(format.width, c.width);
        EXPECT_EQ(format.decimals, c.decimals);
        EXPECT_EQ(format.forced, c.forced);
        Owned<QVStringRef> rendered;
        // The text is built anew from the three numbers, not remembered. Width 6 with 2 decimals
        // and 1 forced leaves 3 places before the point, so "0.0#x#" comes back as "000.0#".
        ASSERT_TRUE(QVNumberFormatToString(format, rendered.out()));
        EXPECT_EQ(Utf8(rendered), c.rendered);
    }
    // Forced decimals beyond the decimals render as the decimals.
    Owned<QVStringRef> rendered;
    ASSERT_TRUE(QVNumberFormatToString(QVNumberFormat{4, 2, 5}, rendered.out()));
    EXPECT_EQ(Utf8(rendered), "0.00");
}

TEST_F(GlobalPropertiesTest, NumberFormatRowFormatsTheHandlersNumbers) {
    const QVPropertyEntry& number_format = *Plain("numberformat");
    EXPECT_EQ(number_format.value_type, kQVPropertyTypeCustom);
    const auto& descriptor =
        *static_cast<const QVPropertyCustomDescriptor*>(number_format.type_descriptor);
    EXPECT_STREQ(descriptor.name, "Engine.NumberFormat");
    // Three 16-bit fields: width, decimals and forced. Get and Set size their raw storage by this
    // number.
    EXPECT_EQ(descriptor.size, 6u);
    Set(number_format, "0.00");
    Owned<QVStringRef> two;
    // The format acts on the numbers the context itself turns into text: two forced decimals make
    // 2 into "2.00".
    ASSERT_TRUE(context->FormatReal(2, two.out()));
    EXPECT_EQ(Utf8(two), "2.00");
    Set(number_format, "#.0#");
    // "#.0#" is 4 characters wide with 2 decimals, of which the one written as 0 is forced. The
    // context must hold the same three numbers the parser found.
    EXPECT_EQ(context->GetNumberFormatWidth(), 4);
    EXPECT_EQ(context->GetNumberFormatDecimals(), 2);
    EXPECT_EQ(context->GetNumberFormatForcedDecimals(), 1);
    EXPECT_EQ(Get(number_format), "0.0#");
}

TEST_F(GlobalPropertiesTest, NumberFormatTooWideForTheContextIsRefused) {
    const QVPropertyEntry& number_format = *Plain("numberformat");
    Set(number_format, "0.00");
    std::string wide(40000, '0');
    Set(number_format, wide.c_str());
    EXPECT_EQ(context->GetStatus(), kQVExecStatusError);
    // The whole text is compared, so exactly one error may be recorded, and Get below shows that
    // the earlier format is still in force.
    EXPECT_EQ(Errors(), "453,0,0");
    EXPECT_EQ(Get(number_format), "0.00");
    // The widest a context holds is taken.
    context->IgnoreErrors();
    // The greatest signed 16-bit number. Taking it while 40000 is refused shows that the limit is
    // the context's and that long texts as such are allowed.
    wide.resize(32767);
    Set(number_format, wide.c_str());
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
    EXPECT_EQ(context->GetNumberFormatWidth(), 32767);
}

TEST_F(GlobalPropertiesTest, EngineTextsKeepTheirOwnCopy) {
    const QVPropertyEntry& font = *Plain("scripttextfont");
    QVStringRef mutable_text;
    // The string has to be mutable for this test: the setter receives it, and the change made
    // afterwards would show in the property if both shared it.
    ASSERT_TRUE(QVStringCreateMutable(0, mutable_text));
    ASSERT_TRUE(QVStringAppendNativeChars(mutable_text, "Monaco", 6));
    QVPropertySetter<kQVPropertyTypeString>(font)(*context, nullptr, mutable_text);
    ASSERT_TRUE(QVStringAppendNativeChars(mutable_text, " Bold", 5));
    // Released before the property is read, so the setting must also live on without the caller's
    // reference.
    QVValueRelease(mutable_text);
    EXPECT_EQ(Get(font), "Monaco");
    // A string none clears the text.
    QVPropertySetter<kQVPropertyTypeString>(font)(*context, nullptr, nullptr);
    // Null is a valid argument and leaves an empty text, without raising an error, as the status
    // check confirms.
    EXPECT_EQ(Get(font), "");
    EXPECT_EQ(context->GetStatus(), kQVExecStatusNormal);
}

}  // namespace
