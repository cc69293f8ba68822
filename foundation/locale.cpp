// Locales over ICU: cached names, break iterators of five kinds and collators.
#include "foundation/locale.h"

#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/uloc.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "foundation/error.h"
#include "foundation/init_steps.h"
#include "foundation/locale_icu.h"
#include "foundation/string_private.h"
#include "foundation/unicode_icu.h"
#include "foundation/value_private.h"

// Must equal the number of QVBreakIteratorKind values, which run from 0 to 4: it sizes the
// prototype array and is the bound checked before that array is indexed. A new kind needs a higher
// count here and its own case in CreatePrototype, or it would silently get the title iterator.
constexpr uint32_t kBreakKindCount = 5;

struct QVLocale {
    // Starts at 1 for the creator; QVLocaleRelease destroys the object when the count reaches 0.
    uint32_t references;
    // Owned, and set for the whole life of a finished locale: QVLocaleCreate gives up rather than
    // hand out a locale without it, so the getters use it unchecked.
    icu::Locale* locale;
    // Made on first request; null until then.
    QVStringRef name;
    QVStringRef language;
    QVStringRef country;
    QVStringRef script;
    // Prototypes made on first request; every break iterator walks a clone of one.
    icu::BreakIterator* breakers[kBreakKindCount];
};

// Pairs an ICU iterator with the text it reads. The two must be replaced and destroyed in step,
// since the iterator points into the text.
struct QVBreakIterator {
    icu::BreakIterator* iterator;  // owned clone of the locale's prototype
    icu::UnicodeString* text;      // owned; the ICU iterator reads it in place
};

// ICU objects come from ICU's own operator new, which answers null when memory runs out.

namespace {

// ICU offsets are 32-bit signed; larger offsets lie past any text anyway.
int32_t ToICUOffset(uint32_t offset) {
    return offset > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(offset);
}

// ICU takes a negative count to mean zero-terminated text, so a plain cast would be harmful:
// 3000000000 would become -1294967296. Here it becomes 2147483647.
int32_t ToICUCount(uint32_t count) {
    return count > uint32_t(INT32_MAX) ? INT32_MAX : int32_t(count);
}

// Fills the cache slot on the first call and returns the same string afterwards. The slot keeps
// the only reference taken here, so callers borrow the result. An empty field, such as the script
// of "en_US", is cached as a string too, so null still means "not asked yet".
QVStringRef CachedField(QVStringRef& x_cache, const char* field) {
    if (x_cache == nullptr) {
        QVStringRef made;
        if (!QVStringCreateWithCString(field == nullptr ? "" : field, made)) return kQVEmptyString;
        x_cache = made;
    }
    return x_cache;
}

// Picks the language that names are shown in: the given locale, else "en_US", else ICU's root
// while QVBasicLocale is not set, as before QVLocaleInitialize and after QVLocaleFinalize.
const icu::Locale& DisplayLocaleOf(QVLocale* display_locale) {
    if (display_locale != nullptr) return *display_locale->locale;
    if (QVBasicLocale != nullptr) return *QVBasicLocale->locale;
    return icu::Locale::getRoot();
}

using DisplayGetter = icu::UnicodeString& (icu::Locale::*)(const icu::Locale&,
                                                           icu::UnicodeString&) const;

// Shared body of the four display functions, which differ only in the ICU getter they pass. The
// type of the getter selects the ICU overload that takes a display locale. The inner block ends
// the shield before the engine's own string is made.
bool CopyDisplay(QVLocale* locale, QVLocale* display_locale, DisplayGetter getter,
                 QVStringRef& r_name) {
    icu::UnicodeString shown;
    {
        // ICU loses the locale data it was loading when an allocation fails on the way.
        QVLibraryShieldScope shield;
        (locale->locale->*getter)(DisplayLocaleOf(display_locale), shown);
    }
    // A UnicodeString that could not get its memory turns bogus instead of reporting an error, so
    // this is the place where such a failure is noticed.
    if (shown.isBogus()) return QVErrorThrowOutOfMemory();
    return QVStringCreateWithUnicodeString(shown, r_name);
}

QVLocaleOrientation OrientationOf(ULayoutType layout) {
    switch (layout) {
        case ULOC_LAYOUT_LTR:
            return kQVLocaleOrientationLeftToRight;
        case ULOC_LAYOUT_RTL:
            return kQVLocaleOrientationRightToLeft;
        case ULOC_LAYOUT_TTB:
            return kQVLocaleOrientationTopToBottom;
        case ULOC_LAYOUT_BTT:
            return kQVLocaleOrientationBottomToTop;
        default:
            return kQVLocaleOrientationUnknown;
    }
}

// The default case stands for the title kind: QVLocaleCreateBreakIterator has already refused
// anything from kBreakKindCount up. The caller owns the result and must check both it and the
// status.
icu::BreakIterator* CreatePrototype(const icu::Locale& locale, uint32_t kind, UErrorCode& status) {
    switch (kind) {
        case kQVBreakIteratorCharacter:
            return icu::BreakIterator::createCharacterInstance(locale, status);
        case kQVBreakIteratorWord:
            return icu::BreakIterator::createWordInstance(locale, status);
        case kQVBreakIteratorLine:
            return icu::BreakIterator::createLineInstance(locale, status);
        case kQVBreakIteratorSentence:
            return icu::BreakIterator::createSentenceInstance(locale, status);
        default:
            return icu::BreakIterator::createTitleInstance(locale, status);
    }
}

// Keeps the -1 promised to callers independent of the value ICU gives to DONE.
int32_t FromICUBoundary(int32_t boundary) {
    return boundary == icu::BreakIterator::DONE ? -1 : boundary;
}

bool IsWordPart(uint32_t codepoint) {
    return QVUnicodeIsAlphabetic(codepoint) || QVUnicodeIsDigit(codepoint);
}

// Whether units [start, end) of the text hold a letter or a decimal digit.
bool HoldsWordPart(const QVStringText& text, uint32_t start, uint32_t end) {
    // Native text holds one character per unit, so no pairs need joining; each char is mapped to
    // its code point before the test.
    if (text.native) {
        const char* chars = static_cast<const char*>(text.chars);
        for (uint32_t i = start; i < end; ++i)
            if (IsWordPart(QVNativeCharToUnicode(chars[i]))) return true;
        return false;
    }
    const char16_t* units = static_cast<const char16_t*>(text.chars);
    for (uint32_t i = start; i < end; ++i) {
        uint32_t codepoint = units[i];
        // The second unit is read only while it lies before end, so a pair cut by the range is not
        // joined. A lone surrogate is tested as it stands.
        if (codepoint >= 0xD800 && codepoint < 0xDC00 && i + 1 < end && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            // For example the units D835 DC00 give 0x10000 + (0x35 << 10) + 0 = 0x1D400, a
            // mathematical letter A, which counts as a word part although neither unit does alone.
            codepoint = 0x10000 + ((codepoint - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        if (IsWordPart(codepoint)) return true;
    }
    return false;
}

// Turns the strength bits into ICU's constant. For other values r_known is false and the returned
// TERTIARY is only a filler: the caller then leaves the collator's strength alone.
icu::Collator::ECollationStrength StrengthOf(uint32_t bits, bool& r_known) {
    r_known = true;
    switch (bits) {
        case kQVCollatorStrengthPrimary:
            return icu::Collator::PRIMARY;
        case kQVCollatorStrengthSecondary:
            return icu::Collator::SECONDARY;
        case kQVCollatorStrengthTertiary:
            return icu::Collator::TERTIARY;
        case kQVCollatorStrengthQuaternary:
            return icu::Collator::QUATERNARY;
        case kQVCollatorStrengthIdentical:
            return icu::Collator::IDENTICAL;
        default:
            r_known = false;
            return icu::Collator::TERTIARY;
    }
}

// A QVCollator pointer is the ICU collator's own address under an opaque type, with no block
// around it. This cast undoes the one at the end of QVLocaleCreateCollator.
icu::Collator* AsICU(QVCollator* collator) {
    return reinterpret_cast<icu::Collator*>(collator);
}

// Reads a locale name from the environment variable, without its code set and modifier
// ("fr_FR.UTF-8@euro" gives "fr_FR"); false when it names none.
bool EnvironmentLocaleName(const char* variable, char (&r_name)[64]) {
    const char* value = std::getenv(variable);
    // A variable set to nothing counts as unset, so the caller goes on to the next one.
    if (value == nullptr || *value == '\0') return false;
    size_t length = 0;
    while (value[length] != '\0' && value[length] != '.' && value[length] != '@') {
        char c = value[length];
        bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                     c == '_' || c == '-';
        // Leaves room for the terminator: 63 characters fit in the buffer and a 64th makes the
        // name unusable. Characters such as '/' refuse the whole value instead of cutting it
        // short. The buffer may then be partly written, so it is meaningful only after a true
        // result.
        if (!plain || length + 1 >= sizeof(r_name)) return false;
        r_name[length++] = c;
    }
    r_name[length] = '\0';
    // The comparison comes after the code set is dropped, so "C.UTF-8" is refused just like "C".
    // Length 0 covers values such as ".UTF-8".
    if (length == 0 || std::strcmp(r_name, "C") == 0 || std::strcmp(r_name, "POSIX") == 0)
        return false;
    return true;
}

// ICU's collator does not survive failing allocations while it is made (it reads parts it could
// not make), so its making is left out of the failure hook.
icu::Collator* MakeCollator(const icu::Locale* locale, UErrorCode& x_status) {
    // A null locale asks for ICU's default locale. Nothing may return between the two shield
    // calls, or the shield would stay on for later, unrelated allocations.
    QVMemoryShieldLibraries(true);
    icu::Collator* collator = locale != nullptr ? icu::Collator::createInstance(*locale, x_status)
                                                : icu::Collator::createInstance(x_status);
    QVMemoryShieldLibraries(false);
    return collator;
}

}  // namespace

extern "C" {

QVLocale* QVBasicLocale = nullptr;

// ---- ICU strings ----------------------------------------------------------------------------

bool QVStringCopyIntoUnicodeString(QVStringRef string, icu::UnicodeString& r_unicode) {
    // Fills the UnicodeString in place: getBuffer opens its storage for writing and releaseBuffer
    // closes it and sets the length. Between the two calls the object must not be used otherwise.
    // When getBuffer answers null nothing was opened, so there is nothing to close.
    uint32_t length = QVStringGetLength(string);
    if (length > uint32_t(INT32_MAX)) return QVErrorThrowOutOfMemory();
    char16_t* buffer = r_unicode.getBuffer(int32_t(length));
    if (buffer == nullptr) return QVErrorThrowOutOfMemory();
    QVStringGetChars(string, QVRange{0, length}, buffer);
    r_unicode.releaseBuffer(int32_t(length));
    return true;
}

// The caller owns one reference in either case: the shared empty string is retained to match a
// newly created one. A bogus UnicodeString has no buffer and so also gives the empty string;
// callers that care must test isBogus first, as CopyDisplay does.
bool QVStringCreateWithUnicodeString(const icu::UnicodeString& unicode, QVStringRef& r_string) {
    const char16_t* units = unicode.getBuffer();
    if (units == nullptr || unicode.length() == 0) {
        r_string = QVValueRetain(kQVEmptyString);
        return true;
    }
    return QVStringCreateWithChars(units, size_t(unicode.length()), r_string);
}

// ---- Locale objects -------------------------------------------------------------------------

bool QVLocaleCreate(QVStringRef name, QVLocale*& r_locale) {
    void* block;
    if (!QVMemoryNew(sizeof(QVLocale), block)) return false;
    QVLocale* locale = static_cast<QVLocale*>(block);

    // The commonest name, also used for QVBasicLocale, goes to ICU as a constant and needs no C
    // string made from the value.
    if (QVStringIsEqualToCString(name, "en_US", kQVStringCompareExact)) {
        locale->locale = new icu::Locale("en_US");
    } else {
        char* owned = nullptr;
        const char* chars = QVStringGetCString(name, owned);
        if (chars == nullptr) {
            // Until the ICU locale exists only the bare block is given back; QVLocaleRelease would
            // work on fields that are not set yet.
            QVMemoryDelete(block);
            return false;
        }
        locale->locale = new icu::Locale(chars);
        // icu::Locale keeps its own copy of the name, so the converted characters can go at once.
        QVMemoryDeallocate(owned);
    }
    if (locale->locale == nullptr) {
        QVMemoryDelete(block);
        return QVErrorThrowOutOfMemory();
    }
    locale->references = 1;
    locale->name = locale->language = locale->country = locale->script = nullptr;
    for (icu::BreakIterator*& breaker : locale->breakers)
        breaker = nullptr;
    // Written only on success; after a failure the caller's variable is unchanged.
    // QVLocaleInitialize relies on this to leave QVBasicLocale null.
    r_locale = locale;
    return true;
}

bool QVLocaleCreateWithLCID(uint32_t lcid, QVLocale*& r_locale) {
    // The size query reports a buffer overflow, which only tells the length.
    UErrorCode status = U_ZERO_ERROR;
    // The length excludes the terminator: LCID 0x0409 names "en_US", so the query gives 5 and the
    // block below takes 6 bytes.
    int32_t length = uloc_getLocaleForLCID(lcid, nullptr, 0, &status);
    if ((U_FAILURE(status) && status != U_BUFFER_OVERFLOW_ERROR) || length <= 0) return false;
    void* block;
    if (!QVMemoryAllocate(size_t(length) + 1, block)) return false;
    char* chars = static_cast<char*>(block);
    // The size query left an overflow error in the status, and ICU functions do nothing when they
    // are handed a failed status.
    status = U_ZERO_ERROR;
    uloc_getLocaleForLCID(lcid, chars, length + 1, &status);
    QVStringRef name = nullptr;
    bool made = U_SUCCESS(status) && QVStringCreateWithNativeChars(chars, size_t(length), name);
    QVMemoryDeallocate(block);
    if (!made) return false;
    bool created = QVLocaleCreate(name, r_locale);
    QVValueRelease(name);
    return created;
}

bool QVLocaleCreateSystem(QVLocale*& r_locale) {
    char chars[64];
    const char* variables[] = {"LC_ALL", "LC_COLLATE", "LANG"};
    // Used when no variable gives a usable name. With LC_ALL empty, LC_COLLATE unset and LANG
    // "de_DE.UTF-8", the loop passes over the first two and ends with "de_DE".
    const char* found = "en_US";
    for (const char* variable : variables) {
        if (EnvironmentLocaleName(variable, chars)) {
            found = chars;
            break;
        }
    }
    QVStringRef name;
    if (!QVStringCreateWithCString(found, name)) return false;
    bool created = QVLocaleCreate(name, r_locale);
    QVValueRelease(name);
    return created;
}

QVLocale* QVLocaleRetain(QVLocale* locale) {
    if (locale != nullptr) locale->references += 1;
    return locale;
}

void QVLocaleRelease(QVLocale* locale) {
    // Null is accepted, and the count drops only for a real locale. Everything below runs once,
    // for the last reference.
    if (locale == nullptr || --locale->references != 0) return;
    delete locale->locale;
    // Strings handed out by the getters are borrowed from these slots, so a caller that needs one
    // beyond the locale's life must retain it.
    for (QVStringRef cached : {locale->name, locale->language, locale->country, locale->script})
        if (cached != nullptr) QVValueRelease(cached);
    for (icu::BreakIterator* breaker : locale->breakers)
        delete breaker;
    QVMemoryDelete(locale);
}

// The name as ICU holds it, which may be spelled differently from the string given to
// QVLocaleCreate.
QVStringRef QVLocaleGetName(QVLocale* locale) {
    return CachedField(locale->name, locale->locale->getName());
}

QVStringRef QVLocaleGetLanguage(QVLocale* locale) {
    return CachedField(locale->language, locale->locale->getLanguage());
}

QVStringRef QVLocaleGetCountry(QVLocale* locale) {
    return CachedField(locale->country, locale->locale->getCountry());
}

QVStringRef QVLocaleGetScript(QVLocale* locale) {
    return CachedField(locale->script, locale->locale->getScript());
}

// Made anew on each call, because the result depends on the display locale as well; unlike the
// cached fields above, it belongs to the caller.
bool QVLocaleCopyDisplayName(QVLocale* locale, QVLocale* display_locale, QVStringRef& r_name) {
    return CopyDisplay(locale, display_locale, &icu::Locale::getDisplayName, r_name);
}

bool QVLocaleCopyDisplayLanguage(QVLocale* locale, QVLocale* display_locale, QVStringRef& r_name) {
    return CopyDisplay(locale, display_locale, &icu::Locale::getDisplayLanguage, r_name);
}

bool QVLocaleCopyDisplayCountry(QVLocale* locale, QVLocale* display_locale, QVStringRef& r_name) {
    return CopyDisplay(locale, display_locale, &icu::Locale::getDisplayCountry, r_name);
}

bool QVLocaleCopyDisplayScript(QVLocale* locale, QVLocale* display_locale, QVStringRef& r_name) {
    return CopyDisplay(locale, display_locale, &icu::Locale::getDisplayScript, r_name);
}

// How lines follow one another, where the next function tells how characters do within a line: for
// "ar" the answers are top to bottom and right to left.
QVLocaleOrientation QVLocaleGetLineOrientation(QVLocale* locale) {
    UErrorCode status = U_ZERO_ERROR;
    QVLibraryShieldScope shield;  // as for the display names
    ULayoutType layout = uloc_getLineOrientation(locale->locale->getName(), &status);
    return U_FAILURE(status) ? kQVLocaleOrientationUnknown : OrientationOf(layout);
}

QVLocaleOrientation QVLocaleGetCharacterOrientation(QVLocale* locale) {
    UErrorCode status = U_ZERO_ERROR;
    QVLibraryShieldScope shield;  // as for the display names
    ULayoutType layout = uloc_getCharacterOrientation(locale->locale->getName(), &status);
    return U_FAILURE(status) ? kQVLocaleOrientationUnknown : OrientationOf(layout);
}

QVUnicodeLocaleRef QVLocaleGetUnicodeLocale(QVLocale* locale) {
    // The getters above need a real locale; this one lets null through as the root locale.
    if (locale == nullptr) return nullptr;
    return QVUnicodeLocaleFromICU(*locale->locale);
}

bool QVLocaleInitialize(void) {
    QVStringRef name;
    if (!QVStringCreateWithCString("en_US", name)) return false;
    // Creates straight into the global, whose single reference is the one QVLocaleFinalize drops.
    bool created = QVLocaleCreate(name, QVBasicLocale);
    QVValueRelease(name);
    return created;
}

void QVLocaleFinalize(void) {
    QVLocaleRelease(QVBasicLocale);
    // Cleared so that a second call does nothing and display names fall back to ICU's root instead
    // of reading a released locale. The object itself lives on if someone else retained it.
    QVBasicLocale = nullptr;
}

// ---- Break iteration ------------------------------------------------------------------------

bool QVLocaleCreateBreakIterator(QVLocale* locale, uint32_t kind, QVBreakIterator*& r_iterator) {
    // Refusing the kind here protects both the array index below and the default case of
    // CreatePrototype.
    if (locale == nullptr || kind >= kBreakKindCount) return false;
    // A reference to the slot, so that the assignment below fills the cache. The first request
    // builds the prototype from ICU's rule data; later ones pay only for a clone.
    icu::BreakIterator*& prototype = locale->breakers[kind];
    if (prototype == nullptr) {
        UErrorCode status = U_ZERO_ERROR;
        // ICU's rule-based break iterators do not survive a failing allocation: a build from
        // the rule data loses blocks and a clone reads parts it could not make. Their making is
        // left out of the failure hook; the engine's own blocks around them are not.
        QVMemoryShieldLibraries(true);
        icu::BreakIterator* made = CreatePrototype(*locale->locale, kind, status);
        QVMemoryShieldLibraries(false);
        if (U_FAILURE(status) || made == nullptr) {
            // ICU may return an object together with a failed status, and deleting null does
            // nothing. The slot stays null, so the next request tries again.
            delete made;
            return false;
        }
        prototype = made;
    }
    void* block;
    if (!QVMemoryNew(sizeof(QVBreakIterator), block)) return false;
    QVBreakIterator* iterator = static_cast<QVBreakIterator*>(block);
    QVMemoryShieldLibraries(true);
    iterator->iterator = prototype->clone();
    QVMemoryShieldLibraries(false);
    // Null until QVBreakIteratorSetText; release and QVBreakIteratorPreceding both read this field
    // before a text may have been set.
    iterator->text = nullptr;
    if (iterator->iterator == nullptr) {
        // Only the wrapper is given back; the prototype is sound and stays cached for the next
        // request.
        QVMemoryDelete(block);
        return QVErrorThrowOutOfMemory();
    }
    r_iterator = iterator;
    return true;
}

void QVBreakIteratorRelease(QVBreakIterator* iterator) {
    if (iterator == nullptr) return;
    // The iterator goes before the text it points into.
    delete iterator->iterator;
    delete iterator->text;
    QVMemoryDelete(iterator);
}

bool QVBreakIteratorSetText(QVBreakIterator* iterator, QVStringRef string) {
    // The new text is built completely before the iterator is touched, so a failure leaves the old
    // text and position in use.
    icu::UnicodeString* text = new icu::UnicodeString();
    if (text == nullptr) return QVErrorThrowOutOfMemory();
    if (!QVStringCopyIntoUnicodeString(string, *text)) {
        delete text;
        return false;
    }
    // The iterator must move to the new text before the old one is deleted, or it would point into
    // freed memory for a moment. The text stays on the heap at a fixed address because ICU keeps
    // referring to it.
    iterator->iterator->setText(*text);
    delete iterator->text;
    iterator->text = text;
    return true;
}

int32_t QVBreakIteratorAdvance(QVBreakIterator* iterator) {
    return FromICUBoundary(iterator->iterator->next());
}

int32_t QVBreakIteratorAdvanceBy(QVBreakIterator* iterator, int32_t n) {
    return FromICUBoundary(iterator->iterator->next(n));
}

int32_t QVBreakIteratorFollowing(QVBreakIterator* iterator, uint32_t offset) {
    return FromICUBoundary(iterator->iterator->following(ToICUOffset(offset)));
}

int32_t QVBreakIteratorPreceding(QVBreakIterator* iterator, uint32_t offset) {
    // ICU pins an offset past the text to its end, which would skip the end boundary.
    int32_t length = iterator->text == nullptr ? 0 : iterator->text->length();
    // With a text of 5 units, offset 9 gives the end boundary 5, while offset 5 itself goes on to
    // ICU and gives the last boundary before 5.
    if (offset > uint32_t(length)) return FromICUBoundary(iterator->iterator->last());
    return FromICUBoundary(iterator->iterator->preceding(ToICUOffset(offset)));
}

bool QVBreakIteratorIsBoundary(QVBreakIterator* iterator, uint32_t offset) {
    return iterator->iterator->isBoundary(ToICUOffset(offset)) != 0;
}

// Steps through word boundaries until a segment holds a letter or digit. In "Hi, you" the
// boundaries after 0 are 2, 3, 4 and 7: {0, 0} gives {0, 2}, and the next call passes over the
// comma and the space and gives {4, 3}. The call after that returns false and leaves x_range as it
// was.
bool QVBreakIteratorNextTrueWord(QVStringRef string, QVBreakIterator* iterator, QVRange& x_range) {
    QVStringText text = QVStringGetText(string, QVRange{0, UINT32_MAX});
    // Added in 64 bits so that a large offset plus length cannot wrap round to a small start; the
    // next line then holds it to the text.
    uint64_t previous_end = uint64_t(x_range.offset) + x_range.length;
    uint32_t start = previous_end > text.length ? text.length : uint32_t(previous_end);
    for (;;) {
        int32_t boundary = iterator->iterator->next();
        if (boundary == icu::BreakIterator::DONE) return false;
        uint32_t end = uint32_t(boundary) > text.length ? text.length : uint32_t(boundary);
        // A boundary at or before start closes no new segment, so the loop just moves on until the
        // iterator has passed the previous word.
        if (end > start && HoldsWordPart(text, start, end)) {
            x_range = QVRange{start, end - start};
            return true;
        }
        // The segment had no word part; the next one begins where it ended.
        if (end > start) start = end;
    }
}

// ---- Collation ------------------------------------------------------------------------------

bool QVLocaleCreateCollator(QVLocale* locale, uint32_t flags, QVCollator*& r_collator) {
    UErrorCode status = U_ZERO_ERROR;
    icu::Collator* collator = MakeCollator(locale->locale, status);
    if (U_FAILURE(status) || collator == nullptr) {
        delete collator;
        // The failed status must be cleared before the second try, which uses ICU's default
        // locale. Only when that fails too is there no collator.
        status = U_ZERO_ERROR;
        collator = MakeCollator(nullptr, status);
        if (U_FAILURE(status) || collator == nullptr) {
            delete collator;
            return false;
        }
    }
    bool known;
    icu::Collator::ECollationStrength strength = StrengthOf(flags & kQVCollatorStrengthMask, known);
    // With the strength bits at 0, as in flags 0x20, the collator keeps the strength it was made
    // with.
    if (known) collator->setStrength(strength);
    status = U_ZERO_ERROR;
    // The options share one status: ICU skips a call that is given a failed status, so the single
    // check after them catches a failure of any. Flags 0x21, for example, mean primary strength
    // with numeric order, which puts "file2" before "file10".
    if ((flags & kQVCollatorNormalization) != 0)
        collator->setAttribute(UCOL_NORMALIZATION_MODE, UCOL_ON, status);
    if ((flags & kQVCollatorNumeric) != 0)
        collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    if ((flags & kQVCollatorAlternateShifted) != 0)
        collator->setAttribute(UCOL_ALTERNATE_HANDLING, UCOL_SHIFTED, status);
    if (U_FAILURE(status)) {
        delete collator;
        return false;
    }
    r_collator = reinterpret_cast<QVCollator*>(collator);
    return true;
}

void QVCollatorRelease(QVCollator* collator) {
    delete AsICU(collator);
}

int32_t QVCollatorCompare(QVCollator* collator, const char16_t* left, uint32_t left_count,
                          const char16_t* right, uint32_t right_count) {
    UErrorCode status = U_ZERO_ERROR;
    UCollationResult result = AsICU(collator)->compare(left, ToICUCount(left_count), right,
                                                       ToICUCount(right_count), status);
    // A failed comparison cannot be told from equality by the result.
    if (U_FAILURE(status)) return 0;
    return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
}

// Makes and destroys a collator for every call; for many comparisons, as in a sort, hold one and
// use QVCollatorCompare.
int32_t QVLocaleCompareChars(QVLocale* locale, uint32_t flags, const char16_t* left,
                             uint32_t left_count, const char16_t* right, uint32_t right_count) {
    QVCollator* collator;
    if (!QVLocaleCreateCollator(locale, flags, collator)) return 0;
    int32_t result = QVCollatorCompare(collator, left, left_count, right, right_count);
    QVCollatorRelease(collator);
    return result;
}

bool QVCollatorCreateSortKey(QVCollator* collator, const char16_t* units, uint32_t count,
                             uint8_t*& r_key, uint32_t& r_length) {
    icu::Collator* icu_collator = AsICU(collator);
    int32_t icu_count = ToICUCount(count);
    // The first call only measures. The size includes the zero byte that ends an ICU sort key, and
    // so does the length returned to the caller; 0 means ICU failed.
    int32_t needed = icu_collator->getSortKey(units, icu_count, nullptr, 0);
    if (needed <= 0) return false;
    void* block;
    if (!QVMemoryAllocate(size_t(needed), block)) return false;
    int32_t written =
        icu_collator->getSortKey(units, icu_count, static_cast<uint8_t*>(block), needed);
    // A size above the block's means the key was not written whole, so it is dropped rather than
    // returned cut short.
    if (written <= 0 || written > needed) {
        QVMemoryDeallocate(block);
        return false;
    }
    r_key = static_cast<uint8_t*>(block);
    r_length = uint32_t(written);
    return true;
}

bool QVLocaleCreateSortKey(QVLocale* locale, uint32_t flags, const char16_t* units, uint32_t count,
                           uint8_t*& r_key, uint32_t& r_length) {
    QVCollator* collator;
    if (!QVLocaleCreateCollator(locale, flags, collator)) return false;
    bool made = QVCollatorCreateSortKey(collator, units, count, r_key, r_length);
    // The key is a plain block of bytes that does not depend on the collator. Keys are comparable
    // with one another only when made with the same locale and flags.
    QVCollatorRelease(collator);
    return made;
}

uint32_t QVLocaleCollateFlagsForCompareOption(QVStringCompareOption option) {
    // Caseless comparison ignores case, so it collates at the secondary level: the tertiary
    // level would rank "a" and "A" apart.
    switch (option) {
        case kQVStringCompareExact:
            return kQVCollatorStrengthIdentical;
        case kQVStringCompareNormalized:
            // The parts occupy separate bits, 15 | 0x10 = 0x1F, so QVLocaleCreateCollator can take
            // them apart again with the strength mask.
            return kQVCollatorStrengthIdentical | kQVCollatorNormalization;
        case kQVStringCompareCaseless:
            return kQVCollatorStrengthSecondary;
        case kQVStringCompareCaselessNormalized:
            return kQVCollatorStrengthSecondary | kQVCollatorNormalization;
    }
    // Reached only by a value outside the four options, which is then treated as exact.
    return kQVCollatorStrengthIdentical;
}

}  // extern "C"
