/*
 * Exercises the table of names, in which one text has one record and texts that match without case
 * after normalization form a group keyed by the member made first. The helpers turn C strings into
 * owned names or strings and read strings back as native text, so the tests can compare records by
 * pointer and texts by value. Several tests rely on a text being absent when they start, so owned
 * references are given back when their scope ends. Expected pointers and retain counts follow from
 * the order in which names are made and released.
 */
#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "foundation/name.h"
#include "foundation_fixture.h"

namespace {

using NameTest = FoundationTest;

// Reads the string unit by unit and narrows each one, so the result does not depend on how the
// text is stored. A unit without a native form comes back as "?", so a name can be rebuilt from
// the result only when its whole text is native.
std::string Text(QVStringRef string) {
    if (Missing(string)) return {};
    std::string text;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text.push_back(QVNativeCharFromUnicodeLossy(QVStringGetCharAtIndex(string, i)));
    return text;
}

// The length passed leaves out the terminating zero. The caller owns the reference returned, so it
// goes into an Owned or is released by hand.
QVNameRef MakeName(const char* text) {
    QVNameRef name = nullptr;
    Made(QVNameCreateWithNativeChars(text, std::char_traits<char>::length(text), name));
    return name;
}

// Gives an owned string to look names up with; making it adds no name to the table, so a lookup
// can still miss.
QVStringRef MakeString(const char* text) {
    QVStringRef string = nullptr;
    Made(QVStringCreateWithCString(text, string));
    return string;
}

TEST_F(NameTest, CaseVariantsFormOneGroupKeyedByTheFirst) {
    // The order of creation matters: "Foo" comes first and so becomes the key that the other two
    // answer with.
    Owned<QVNameRef> foo(MakeName("Foo")), lower(MakeName("foo")), upper(MakeName("FOO"));
    ASSERT_NE(foo.get(), lower.get());
    ASSERT_NE(lower.get(), upper.get());
    // These are borrowed pointers; the Owned variables above keep the records alive while the
    // loops run.
    const QVNameRef names[] = {foo, lower, upper};
    for (QVNameRef a : names) {
        EXPECT_EQ(QVNameGetCaselessSearchKey(a), foo.get());
        for (QVNameRef b : names) {
            EXPECT_TRUE(QVNameIsEqualToCaseless(a, b));
            EXPECT_TRUE(QVNameIsEqualTo(a, b, kQVStringCompareCaselessNormalized));
            EXPECT_TRUE(QVNameIsEqualTo(a, b, kQVStringCompareCaseless));
            // Two records never share a text here, so exact equality comes down to the pointers
            // being the same. Normalizing changes nothing in plain ASCII, so the next comparison
            // has the same answer.
            EXPECT_EQ(QVNameIsEqualTo(a, b, kQVStringCompareExact), a == b);
            EXPECT_EQ(QVNameIsEqualTo(a, b, kQVStringCompareNormalized), a == b);
            // Equal values must hash alike, and the whole group is equal without case, so even
            // "Foo" and "FOO" need one hash.
            EXPECT_EQ(QVValueHash(a), QVValueHash(b));
        }
    }
    // Joining a group does not change a member's own spelling.
    EXPECT_EQ(Text(QVNameGetString(upper)), "FOO");
}

TEST_F(NameTest, TheSameTextGivesTheSameRecordWhateverItsStorage) {
    Owned<QVNameRef> native(MakeName("Widget"));
    Owned<QVNameRef> unicode;
    ASSERT_TRUE(QVNameCreateWithChars(u"Widget", 6, unicode.out()));
    EXPECT_EQ(native.get(), unicode.get());
    // This string holds its text as UTF-16 although each character has a native form, so the
    // lookup has to compare across the two storages.
    Owned<QVStringRef> utf16;
    ASSERT_TRUE(QVStringCreateUnicodeWithChars(u"Widget", 6, utf16.out()));
    Owned<QVNameRef> from_utf16;
    ASSERT_TRUE(QVNameCreate(utf16, from_utf16.out()));
    EXPECT_EQ(native.get(), from_utf16.get());
    // One reference each for native, unicode and from_utf16. The record is the key of its own
    // group and adds no reference for that, or the count would be 4.
    EXPECT_EQ(QVValueGetRetainCount(native), 3u);
}

// Each member of a group, its key or not, and whatever the storage of its text, is found again
// from native characters rather than joined by a second record.
TEST_F(NameTest, EveryMemberOfAGroupIsFoundAgainFromNativeChars) {
    Owned<QVStringRef> key_text;
    ASSERT_TRUE(QVStringCreateUnicodeWithChars(u"Sprocket", 8, key_text.out()));
    Owned<QVNameRef> key;
    // Made first and from UTF-16 text, so the group's key is the member whose storage differs from
    // the characters searched with below.
    ASSERT_TRUE(QVNameCreate(key_text, key.out()));
    Owned<QVNameRef> lower(MakeName("sprocket")), upper(MakeName("SPROCKET"));
    for (QVNameRef existing : {key.get(), lower.get(), upper.get()}) {
        std::string text = Text(QVNameGetString(existing));
        SCOPED_TRACE(text);
        // Read inside the loop, just before the name is asked for again, because the count differs
        // between members: the key is also held by the others.
        uint32_t count = QVValueGetRetainCount(existing);
        Owned<QVNameRef> again(MakeName(text.c_str()));
        // For the key the count alone would prove nothing, since a second record joining the group
        // would hold the key and raise its count by one as well. The pointer tells the two apart.
        EXPECT_EQ(again.get(), existing);
        EXPECT_EQ(QVValueGetRetainCount(existing), count + 1);
        EXPECT_EQ(QVNameGetCaselessSearchKey(again), key.get());
    }
}

TEST_F(NameTest, CanonicallyEquivalentTextsShareAGroup) {
    // In the native code page 0xE9 is the single character U+00E9. The next text spells it as "e"
    // followed by the combining accent U+0301, which makes five units instead of four.
    Owned<QVNameRef> composed(MakeName("caf\xE9"));
    Owned<QVNameRef> decomposed;
    ASSERT_TRUE(QVNameCreateWithChars(u"cafe\u0301", 5, decomposed.out()));
    Owned<QVNameRef> capital;
    ASSERT_TRUE(QVNameCreateWithChars(u"CAFE\u0301", 5, capital.out()));
    EXPECT_NE(composed.get(), decomposed.get());
    // Grouping folds case and normalizes, so both five-unit texts land under the composed name,
    // which was made first.
    EXPECT_EQ(QVNameGetCaselessSearchKey(decomposed), composed.get());
    EXPECT_EQ(QVNameGetCaselessSearchKey(capital), composed.get());
    EXPECT_TRUE(QVNameIsEqualTo(composed, decomposed, kQVStringCompareNormalized));
    // Each mode ignores one difference only: normalizing does not bridge "caf" and "CAF", and
    // folding case does not bridge one unit and two for the accented letter.
    EXPECT_FALSE(QVNameIsEqualTo(composed, capital, kQVStringCompareNormalized));
    EXPECT_FALSE(QVNameIsEqualTo(composed, decomposed, kQVStringCompareCaseless));
}

TEST_F(NameTest, LookupCaselessFindsTheKeyWithoutAReference) {
    Owned<QVNameRef> foo(MakeName("Foo")), lower(MakeName("foo"));
    // Counted after "foo" was made, because that member already holds a reference to the key.
    uint32_t count = QVValueGetRetainCount(foo);
    Owned<QVStringRef> probe(MakeString("fOO")), unknown(MakeString("Bar-never-made"));
    // No name is spelled "fOO"; the lookup goes by group and answers with the key, whose spelling
    // differs from the probe. The result is borrowed and must not be released.
    EXPECT_EQ(QVNameLookupCaseless(probe), foo.get());
    EXPECT_EQ(QVValueGetRetainCount(foo), count);
    EXPECT_EQ(QVNameLookupCaseless(unknown), nullptr);
    EXPECT_EQ(QVNameLookupCaseless(kQVEmptyString), kQVEmptyName);
}

// A member holds its key, so the key outlives every member of its group.
TEST_F(NameTest, AGroupKeyLivesUntilItsLastMemberGoes) {
    Owned<QVNameRef> foo(MakeName("Zebra")), lower(MakeName("zebra")), upper(MakeName("ZEBRA"));
    Owned<QVStringRef> probe(MakeString("zEbRa"));
    // A bare pointer that owns nothing. It stays valid after the next line because the two other
    // members hold the key, and it must not be read once the last of them is released.
    QVNameRef key = foo;
    // take() hands the reference out of the Owned, so this release is the one that gives it up and
    // the destructor does not do so again.
    QVValueRelease(foo.take());
    EXPECT_EQ(QVNameLookupCaseless(probe), key);
    EXPECT_EQ(Text(QVNameGetString(key)), "Zebra");
    EXPECT_EQ(QVNameGetCaselessSearchKey(upper), key);
    QVValueRelease(lower.take());
    EXPECT_EQ(QVNameLookupCaseless(probe), key);
    // The last member takes the key with it, so the group vanishes from the table and the same
    // probe now finds nothing.
    QVValueRelease(upper.take());
    EXPECT_EQ(QVNameLookupCaseless(probe), nullptr);
    // A new name of the group starts a group of its own.
    Owned<QVNameRef> again(MakeName("zebra"));
    EXPECT_EQ(QVNameGetCaselessSearchKey(again), again.get());
}

TEST_F(NameTest, IndexNamesAreTheNamesOfTheirDecimalText) {
    // The values include both signs, zero, the steps from one digit to two and from two to three,
    // and both ends of the 32-bit range, where the magnitude of INT32_MIN does not fit an int32_t.
    const int32_t indexes[] = {42, -7, 0, 9, 10, 99, 100, 101, 12345, INT32_MAX, INT32_MIN};
    for (int32_t index : indexes) {
        std::string digits = std::to_string(index);
        // A miss must not create the name. The check also needs that nothing else still holds a
        // name with this text.
        EXPECT_EQ(QVNameLookupIndex(index), nullptr) << index;
        // Computed from the integer while no such name exists, to be compared with the hash of the
        // real record below.
        uint32_t hash_before = QVNameIndexHash(index);
        Owned<QVNameRef> by_index;
        ASSERT_TRUE(QVNameCreateWithIndex(index, by_index.out()));
        EXPECT_EQ(Text(QVNameGetString(by_index)), digits);
        // Digits and the minus sign have no case and no other normalized form, so the name's hash
        // equals the plain hash of its characters.
        EXPECT_EQ(QVNameGetHash(by_index), QVHashNativeChars(digits.data(), digits.size()));
        // The hash is known alike before and after the name is made.
        EXPECT_EQ(hash_before, QVNameGetHash(by_index)) << index;
        EXPECT_EQ(QVNameIndexHash(index), QVNameGetHash(by_index)) << index;
        // Asked for by text while by_index is still held, so the record must be shared and not
        // made afresh.
        Owned<QVNameRef> by_text(MakeName(digits.c_str()));
        EXPECT_EQ(by_index.get(), by_text.get()) << index;
        EXPECT_EQ(QVNameLookupIndex(index), by_index.get());
    }
    EXPECT_EQ(QVNameLookupIndex(31337), nullptr);
}

TEST_F(NameTest, IndexNamesFindTextStoredAsUTF16) {
    Owned<QVStringRef> utf16;
    ASSERT_TRUE(QVStringCreateUnicodeWithChars(u"77", 2, utf16.out()));
    Owned<QVNameRef> by_text;
    ASSERT_TRUE(QVNameCreate(utf16, by_text.out()));
    // Looked up before any call creates 77 by index, so the hit can come only from the record made
    // out of UTF-16 text.
    EXPECT_EQ(QVNameLookupIndex(77), by_text.get());
    Owned<QVNameRef> by_index;
    ASSERT_TRUE(QVNameCreateWithIndex(77, by_index.out()));
    EXPECT_EQ(by_index.get(), by_text.get());
}

// The names of small integers live in a table of their own that grows as they are made and
// shrinks once most are gone; every way of reaching a name finds the same record throughout.
TEST_F(NameTest, IndexNamesStayFindableAsTheirTableGrowsAndShrinks) {
    // Returns a reference the caller must release or place in an Owned.
    auto make_index = [](int32_t index) {
        QVNameRef name = nullptr;
        Made(QVNameCreateWithIndex(index, name));
        return name;
    };
    // Checks four routes to one record: by index, by native string, and by creation from a UTF-16
    // string after both lookups. The name must be a plain decimal: "0042" would be read as 42 and
    // lead to another record. A failed ASSERT leaves this lambda alone, so the test goes on.
    auto expect_found = [](QVNameRef name) {
        std::string digits = Text(QVNameGetString(name));
        ASSERT_EQ(QVNameLookupIndex(std::stoi(digits)), name) << digits;
        Owned<QVStringRef> native(MakeString(digits.c_str()));
        // The caseless lookup returns a group's key, which is the name itself here because a
        // decimal text has no case variants.
        ASSERT_EQ(QVNameLookupCaseless(native), name) << digits;
        std::u16string units(digits.begin(), digits.end());
        Owned<QVStringRef> utf16;
        ASSERT_TRUE(QVStringCreateUnicodeWithChars(units.data(), units.size(), utf16.out()));
        Owned<QVNameRef> by_text;
        ASSERT_TRUE(QVNameCreate(utf16, by_text.out()));
        ASSERT_EQ(by_text.get(), name) << digits;
    };
    // Made before any table reaches them: far beyond, and the text of 42 with a leading zero.
    Owned<QVNameRef> early(make_index(3000)), sparse(make_index(1000000000));
    Owned<QVNameRef> padded(MakeName("0042"));
    // Each element of either vector stands for one reference, and in dense the position equals the
    // integer: dense[42] is the name of 42.
    std::vector<QVNameRef> dense, kept;
    // Declared after the vectors so that it runs before they are destroyed, and also when an
    // ASSERT leaves the test early.
    QVScopeExit release_all([&] {
        for (QVNameRef name : dense)
            QVValueRelease(name);
        for (QVNameRef name : kept)
            QVValueRelease(name);
    });
    for (int32_t i = 0; i < 5000; ++i)
        dense.push_back(make_index(i));
    // Creating 3000 in the loop must find the record made before the table reached that far.
    EXPECT_EQ(dense[3000], early.get());
    for (QVNameRef name : dense)
        expect_found(name);
    expect_found(sparse);
    // Text decides identity, not numeric value, so "0042" and "42" are two names.
    EXPECT_NE(padded.get(), dense[42]);
    Owned<QVStringRef> padded_text(MakeString("0042"));
    EXPECT_EQ(QVNameLookupCaseless(padded_text), padded.get());

    // Keep a few, drop the rest; the next new index name shrinks the table.
    for (int32_t i : {0, 7, 1023, 1024, 3000, 4999})
        kept.push_back(QVValueRetain(dense[size_t(i)]));
    // Releases one reference per element. The kept names survive through the extra reference just
    // taken, and 3000 is held by early as well.
    for (QVNameRef name : dense)
        QVValueRelease(name);
    // Must follow the releases, or release_all would give the same references up a second time. It
    // also makes positions match integers again when dense is refilled.
    dense.clear();
    for (QVNameRef name : kept)
        expect_found(name);
    // 2000 was not among the kept, so its record went with its last reference.
    EXPECT_EQ(QVNameLookupIndex(2000), nullptr);
    Owned<QVNameRef> fresh(make_index(2000));
    expect_found(fresh);
    for (QVNameRef name : kept)
        expect_found(name);
    // The neighbour of the kept 4999: shrinking must carry over live names without leaving entries
    // for dead ones.
    EXPECT_EQ(QVNameLookupIndex(4998), nullptr);

    // Names the shrinking moved out, and names made from text (native and UTF-16) beyond the
    // table, are the ones the index gives once the table reaches them again.
    Owned<QVNameRef> native_text(MakeName("6001"));
    std::u16string units = u"7002";
    Owned<QVStringRef> utf16;
    ASSERT_TRUE(QVStringCreateUnicodeWithChars(units.data(), units.size(), utf16.out()));
    Owned<QVNameRef> utf16_text;
    ASSERT_TRUE(QVNameCreate(utf16, utf16_text.out()));
    // Refills from 0 past 7002, so the table grows back over 4999, which it held before, and over
    // 6001 and 7002, which exist so far from text alone.
    for (int32_t i = 0; i < 8000; ++i)
        dense.push_back(make_index(i));
    for (QVNameRef name : kept)
        expect_found(name);
    // 4999 was pushed last into kept, so back() is its record.
    EXPECT_EQ(dense[4999], kept.back());
    EXPECT_EQ(dense[6001], native_text.get());
    EXPECT_EQ(dense[7002], utf16_text.get());
    expect_found(native_text);
    expect_found(utf16_text);
}

TEST_F(NameTest, EmptyTextGivesTheEmptyName) {
    Owned<QVNameRef> empty;
    ASSERT_TRUE(QVNameCreate(kQVEmptyString, empty.out()));
    EXPECT_EQ(empty.get(), kQVEmptyName);
    EXPECT_TRUE(QVNameIsEmpty(empty));
    Owned<QVStringRef> mutable_empty;
    // An empty mutable string is a different object from kQVEmptyString, so the match has to come
    // from its length being zero.
    ASSERT_TRUE(QVStringCreateMutable(0, mutable_empty.out()));
    Owned<QVNameRef> from_mutable;
    ASSERT_TRUE(QVNameCreate(mutable_empty, from_mutable.out()));
    EXPECT_EQ(from_mutable.get(), kQVEmptyName);
    Owned<QVNameRef> none;
    // A null pointer is accepted together with length 0.
    ASSERT_TRUE(QVNameCreateWithNativeChars(nullptr, 0, none.out()));
    EXPECT_EQ(none.get(), kQVEmptyName);

    EXPECT_EQ(Text(QVNameGetString(kQVTrueName)), "true");
    EXPECT_EQ(Text(QVNameGetString(kQVFalseName)), "false");
    EXPECT_FALSE(QVNameIsEmpty(kQVTrueName));
    // The constant spelled "true" exists already, so "TRUE" joins its group as an ordinary member.
    Owned<QVNameRef> yes(MakeName("TRUE"));
    EXPECT_EQ(QVNameGetCaselessSearchKey(yes), kQVTrueName);
}

TEST_F(NameTest, ANameKeepsItsTextWhenTheSourceStringChanges) {
    Owned<QVStringRef> text;
    ASSERT_TRUE(QVStringCreateMutable(0, text.out()));
    ASSERT_TRUE(QVStringAppendNativeChars(text, "Gadget", 6));
    Owned<QVNameRef> name;
    ASSERT_TRUE(QVNameCreate(text, name.out()));
    // Growing the source after the name was made would show up in the name as "Gadgets" if the two
    // shared their text.
    ASSERT_TRUE(QVStringAppendNativeChars(text, "s", 1));
    EXPECT_EQ(Text(QVNameGetString(name)), "Gadget");
    EXPECT_FALSE(QVStringIsMutable(QVNameGetString(name)));
}

TEST_F(NameTest, CreateAndReleaseConsumesTheString) {
    Owned<QVStringRef> text(MakeString("Consumed"));
    // A second reference to the same string, so that text can still count references after this
    // one is handed over.
    Owned<QVStringRef> given(QVValueRetain(text.get()));
    Owned<QVNameRef> name;
    ASSERT_TRUE(given.HandTo(QVNameCreateAndRelease, name.out()));
    // The count was 2 before the call: given's reference is used up and the name takes its own.
    // Without the consuming it would be 3, and with a private copy of the text 1.
    EXPECT_EQ(QVValueGetRetainCount(text), 2u);  // the caller's and the name's
}

TEST_F(NameTest, AnswersToTheValueCore) {
    Owned<QVNameRef> name(MakeName("Described"));
    Owned<QVStringRef> description;
    ASSERT_TRUE(QVValueCopyDescription(name, description.out()));
    EXPECT_EQ(Text(description), "Described");
    // The hash folds case and normalizes, matching the rule by which names are grouped.
    EXPECT_EQ(QVValueHash(name),
              QVStringHash(QVNameGetString(name), kQVStringCompareCaselessNormalized));
    Owned<QVValueRef> copy;
    ASSERT_TRUE(QVValueCopy(name, copy.out()));
    EXPECT_EQ(copy.get(), static_cast<QVValueRef>(name.get()));
    // Two references are held at this point, by name and copy, and the answer is still true, so
    // uniqueness here is not a count of one.
    EXPECT_TRUE(QVValueIsUnique(name));
    EXPECT_EQ(QVValueGetTypeInfo(name), kQVNameTypeInfo);
}

TEST_F(NameTest, LiteralNamesAreKeptOnce) {
    // The result is borrowed: no Owned wraps it and the test does not release it.
    QVNameRef first = QVNAME("literal-name");
    ASSERT_NE(first, nullptr);
    uint32_t count = QVValueGetRetainCount(first);
    QVNameRef second = QVNAME("literal-name");
    EXPECT_EQ(first, second);
    // The second use returns the kept record without adding a reference, in contrast to MakeName,
    // whose reference is owned.
    EXPECT_EQ(QVValueGetRetainCount(first), count);
    Owned<QVNameRef> made(MakeName("literal-name"));
    EXPECT_EQ(made.get(), first);
}

// Literal texts of every length, short ones by the hundred and some longer than a page, each
// keep their own text and string as more are made, and are found again as they were.
TEST_F(NameTest, LiteralsKeepTheirTextsHoweverManyAndLong) {
    std::vector<std::string> texts;
    for (int i = 0; i < 600; ++i) {
        // Up to 36 letters of padding vary the length. At 0, 150, 300 and 450 a long text is added
        // as well, of 5000 to 5450 characters, so there are 604 different texts.
        texts.push_back("literal " + std::to_string(i) + std::string(size_t(i % 37), 'x'));
        if (i % 150 == 0) texts.push_back(std::string(size_t(5000 + i), char('a' + i % 26)));
    }
    std::vector<QVStringRef> made;
    // All texts are made before the first literal, so growth of the vector cannot move their
    // characters during the loop.
    for (const std::string& text : texts) {
        made.push_back(QVSTR(text.c_str()));
        ASSERT_NE(made.back(), nullptr);
    }
    // Found again, not made again: a second look takes no new reference.
    for (size_t i = 0; i < texts.size(); ++i) {
        uint32_t references = QVValueGetRetainCount(made[i]);
        EXPECT_EQ(QVSTR(texts[i].c_str()), made[i]) << i;
        EXPECT_EQ(QVValueGetRetainCount(made[i]), references) << i;
        EXPECT_EQ(Text(made[i]), texts[i]) << i;
    }
}

// A decimal name made from text before the index table reaches it, alone in the chains, is
// the name the index gives once the table has grown over it.
TEST_F(NameTest, ADecimalNameMadeFromTextJoinsTheIndexTableAsItGrows) {
    // Two ways to make the same name, from native characters and from a UTF-16 string, so the
    // table must adopt a record of either storage.
    const std::function<QVNameRef()> makers[] = {
        [] { return MakeName("1500"); },
        [] {
            std::u16string units = u"1500";
            Owned<QVStringRef> text;
            Made(QVStringCreateUnicodeWithChars(units.data(), units.size(), text.out()));
            QVNameRef name = nullptr;
            Made(QVNameCreate(text, name));
            return name;
        },
    };
    // Each round gives up every reference to 1500 at its end, so the second maker starts with no
    // such name.
    for (const auto& make : makers) {
        Owned<QVNameRef> early(make());
        std::vector<QVNameRef> dense;
        QVScopeExit release_all([&] {
            for (QVNameRef name : dense)
                QVValueRelease(name);
        });
        // 2048 names are enough to carry the table past 1500, and the loop must pick up early's
        // record on its way.
        for (int32_t i = 0; i < 2048; ++i) {
            QVNameRef name = nullptr;
            Made(QVNameCreateWithIndex(i, name));
            dense.push_back(name);
        }
        EXPECT_EQ(dense[1500], early.get());
        EXPECT_EQ(QVNameLookupIndex(1500), early.get());
    }
}

// The bucket array doubles when the groups reach the number of buckets and halves again under
// 5/16 of them; every name stays reachable with its group intact throughout.
TEST_F(NameTest, TheTableGrowsAndShrinksWithTheGroups) {
    // The figures below hold only when the array starts at 1024 buckets.
    ASSERT_EQ(QVNameTableCapacity(), 1024u);
    std::vector<QVNameRef> keys, members;
    QVScopeExit release_all([&] {
        for (QVNameRef name : keys)
            QVValueRelease(name);
        for (QVNameRef name : members)
            QVValueRelease(name);
    });
    int serial = 0;
    // Adds one group of two names, such as "Group7" and "GROUP7". The mixed-case one is made
    // first, which makes it the key, and the serial number keeps the groups apart.
    auto add_group = [&] {
        std::string text = "Group" + std::to_string(serial++);
        keys.push_back(MakeName(text.c_str()));
        // toupper is undefined for negative values other than EOF, hence the cast to unsigned
        // char.
        for (char& c : text)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        members.push_back(MakeName(text.c_str()));
    };
    // Asks the table for its count because groups that existed before this test count too; keys
    // may therefore hold fewer than 1024 names.
    while (QVNameTableGroupCount() < 1024)
        add_group();
    EXPECT_EQ(QVNameTableCapacity(), 1024u);
    // With 1024 groups in 1024 buckets the array is still unchanged; adding the 1025th group
    // doubles it.
    add_group();
    EXPECT_EQ(QVNameTableCapacity(), 2048u);
    // Relies on keys[i] and members[i] being one group, which holds because both vectors are
    // filled and emptied in step. Lookup by a member's text gives the key, while creation gives
    // the member itself.
    auto check_all = [&] {
        for (size_t i = 0; i < keys.size(); ++i) {
            ASSERT_EQ(QVNameGetCaselessSearchKey(members[i]), keys[i]);
            ASSERT_EQ(QVNameLookupCaseless(QVNameGetString(members[i])), keys[i]);
            Owned<QVNameRef> again;
            ASSERT_TRUE(QVNameCreate(QVNameGetString(members[i]), again.out()));
            ASSERT_EQ(again.get(), members[i]);
        }
    };
    check_all();
    // 640 groups are 5/16 of 2048 buckets; one fewer halves the table.
    while (QVNameTableGroupCount() > 640) {
        // The key's reference goes first, but the group is counted until the member is released as
        // well.
        QVValueRelease(keys.back());
        QVValueRelease(members.back());
        keys.pop_back();
        members.pop_back();
    }
    EXPECT_EQ(QVNameTableCapacity(), 2048u);
    QVValueRelease(members.back());
    members.pop_back();
    EXPECT_EQ(QVNameTableCapacity(), 2048u);  // the group lives on in its key
    // Now the 640th group is gone, which leaves 639 and halves the array.
    QVValueRelease(keys.back());
    keys.pop_back();
    EXPECT_EQ(QVNameTableGroupCount(), 639u);
    EXPECT_EQ(QVNameTableCapacity(), 1024u);
    check_all();
    // Empties both vectors, so release_all has nothing left to release. On the way the count falls
    // below 320, which is 5/16 of 1024, without another halving.
    while (!keys.empty()) {
        QVValueRelease(keys.back());
        QVValueRelease(members.back());
        keys.pop_back();
        members.pop_back();
    }
    EXPECT_EQ(QVNameTableCapacity(), 1024u);  // never below 1024
}

}  // namespace
