// tambMP: queries of the platform's media library: predicates on item properties, a grouping
// into collections, and the collections' counts and titles, their items' properties and artwork.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "externals/sdk/platform/media.h"
#include "externals/sdk/platform/sheets.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

// The live queries by identifier, each holding one reference. Identifiers are "0x" and the
// hexadecimal of a serial number: a released query's identifier never names a later one, as an
// address could.
struct MediaState {
    // The pointers are plain, so erasing an entry does not drop its reference: code that removes a
    // query must call Release on it first, as the release handler and shutdown both do.
    std::map<std::string, ZPMediaQuery*> queries;
    // Raised before use, so the first query is "0x1" and the twenty-sixth "0x1a". Shutdown empties
    // the map but leaves this count alone, which keeps old identifiers from matching later
    // queries.
    uint64_t serial = 0;
};

// Built on the first call and shared by the handlers and shutdown.
MediaState& State() {
    static MediaState state;
    return state;
}

// The match is on exact text, so "0x1A" does not find "0x1a". The pointer returned is borrowed
// from the registry and must not be released by the caller. On null the error is already raised,
// and callers return at once without raising another.
ZPMediaQuery* Lookup(const char* identifier) {
    auto found = State().queries.find(identifier);
    if (found != State().queries.end()) return found->second;
    XJExceptionRaise("query does not exist");
    return nullptr;
}

// How a predicate's text argument is turned into a platform value; tambMPQueryAddPredicate
// switches on it.
enum class Value : uint8_t { kPersistentID, kMediaTypes, kText, kBoolean };

struct Property {
    const char* platform;
    Value value;
};

// The predicate words' properties, in the order of their enumeration values.
const Property kPredicateProperties[] = {
    {"MPMediaItemPropertyPersistentID", Value::kPersistentID},
    {"MPMediaItemPropertyAlbumPersistentID", Value::kPersistentID},
    {"MPMediaItemPropertyArtistPersistentID", Value::kPersistentID},
    {"MPMediaItemPropertyAlbumArtistPersistentID", Value::kPersistentID},
    {"MPMediaItemPropertyGenrePersistentID", Value::kPersistentID},
    {"MPMediaItemPropertyComposerPersistentID", Value::kPersistentID},
    {"MPMediaItemPropertyPodcastPersistentID", Value::kPersistentID},
    {"MPMediaItemPropertyMediaType", Value::kMediaTypes},
    {"MPMediaItemPropertyTitle", Value::kText},
    {"MPMediaItemPropertyAlbumTitle", Value::kText},
    {"MPMediaItemPropertyArtist", Value::kText},
    {"MPMediaItemPropertyAlbumArtist", Value::kText},
    {"MPMediaItemPropertyGenre", Value::kText},
    {"MPMediaItemPropertyComposer", Value::kText},
    {"MPMediaItemPropertyIsCompilation", Value::kBoolean},
    {"MPMediaItemPropertyIsCloudItem", Value::kBoolean},
    {"MPMediaItemPropertyPodcastTitle", Value::kText},
};

// Each number is used directly as an index into kPredicateProperties: "media types" is 7 and picks
// the eighth row there. Inserting or moving a row in one table without the other would filter on
// the wrong property.
const XJEnumWord kPredicateWords[] = {
    {"persistent id", 0},
    {"album persistent id", 1},
    {"artist persistent id", 2},
    {"album artist persistent id", 3},
    {"album genre persistent id", 4},
    {"album composer persistent id", 5},
    {"album podcast persistent id", 6},
    {"media types", 7},
    {"title", 8},
    {"album title", 9},
    {"artist", 10},
    {"album artist", 11},
    {"genre", 12},
    {"album composer", 13},
    {"is compilation", 14},
    {"is in cloud", 15},
    {"podcast title", 16},
};
// The count is written by hand and has to follow the number of words above.
const XJEnum kPredicates = {kPredicateWords, 17};

// These numbers go to SetGroupingType unconverted, so they have to equal the platform's own
// grouping values and cannot be renumbered freely.
const XJEnumWord kGroupingWords[] = {
    {"title", 0},    {"album", 1}, {"artist", 2},   {"album artist", 3},
    {"composer", 4}, {"genre", 5}, {"playlist", 6}, {"podcast title", 7},
};
const XJEnum kGroupings = {kGroupingWords, 8};

// The media-type words and bits, in the order the item's words are given.
struct MediaTypeWord {
    const char* word;
    // One bit or several. The predicate handler ORs them together, while MediaTypeWords tests an
    // item's value against them.
    int64_t bits;
    // The word stands for all of its bits, not any one of them.
    bool all;
};
// Used in both directions: words to bits for a predicate, bits to words for an item. A row added
// here takes effect in both.
const MediaTypeWord kMediaTypeWords[] = {
    {"music", kZPMediaTypeMusic, false},
    {"podcast", kZPMediaTypePodcast, false},
    {"audio book", kZPMediaTypeAudioBook, false},
    {"any audio", kZPMediaTypeAnyAudio, true},
    {"audio iTunesU", kZPMediaTypeAudioITunesU, false},
    {"tv show", kZPMediaTypeTVShow, false},
    {"video podcast", kZPMediaTypeVideoPodcast, false},
    {"music video", kZPMediaTypeMusicVideo, false},
    {"video iTunesU", kZPMediaTypeVideoITunesU, false},
    {"any video", kZPMediaTypeAnyVideo, true},
};

// How an item's property value is written as text. The numeric forms give empty text when the
// value is not a number; tambMPItemGet holds the conversions.
enum class Text : uint8_t {
    kInteger64,
    kMediaTypes,
    kText,
    kSingle,
    kInteger,
    kBoolean,
    kDate,
    kURL
};

struct ItemProperty {
    const char* word;
    const char* platform;
    Text text;
};

// The row number is the enumeration value, and both the count and the word list are derived from
// this table, so a new property needs only a new row, with a text form that suits its value.
const ItemProperty kItemProperties[] = {
    {"persistent id", "MPMediaItemPropertyPersistentID", Text::kInteger64},
    {"album persistent id", "MPMediaItemPropertyAlbumPersistentID", Text::kInteger64},
    {"artist persistent id", "MPMediaItemPropertyArtistPersistentID", Text::kInteger64},
    {"album artist persistent id", "MPMediaItemPropertyAlbumArtistPersistentID", Text::kInteger64},
    {"album genre persistent id", "MPMediaItemPropertyGenrePersistentID", Text::kInteger64},
    {"album composer persistent id", "MPMediaItemPropertyComposerPersistentID", Text::kInteger64},
    {"album podcast persistent id", "MPMediaItemPropertyPodcastPersistentID", Text::kInteger64},
    {"media types", "MPMediaItemPropertyMediaType", Text::kMediaTypes},
    {"title", "MPMediaItemPropertyTitle", Text::kText},
    {"album title", "MPMediaItemPropertyAlbumTitle", Text::kText},
    {"artist", "MPMediaItemPropertyArtist", Text::kText},
    {"album artist", "MPMediaItemPropertyAlbumArtist", Text::kText},
    {"genre", "MPMediaItemPropertyGenre", Text::kText},
    {"album composer", "MPMediaItemPropertyComposer", Text::kText},
    {"playback duration", "MPMediaItemPropertyPlaybackDuration", Text::kSingle},
    {"album track number", "MPMediaItemPropertyAlbumTrackNumber", Text::kInteger},
    {"album track count", "MPMediaItemPropertyAlbumTrackCount", Text::kInteger},
    {"disc number", "MPMediaItemPropertyDiscNumber", Text::kInteger},
    {"disc count", "MPMediaItemPropertyDiscCount", Text::kInteger},
    {"lyrics", "MPMediaItemPropertyLyrics", Text::kText},
    {"is compilation", "MPMediaItemPropertyIsCompilation", Text::kBoolean},
    {"release date", "MPMediaItemPropertyReleaseDate", Text::kDate},
    {"beats per minute", "MPMediaItemPropertyBeatsPerMinute", Text::kInteger},
    {"comments", "MPMediaItemPropertyComments", Text::kText},
    {"asset url", "MPMediaItemPropertyAssetURL", Text::kURL},
    {"play count", "MPMediaItemPropertyPlayCount", Text::kInteger},
    {"skip count", "MPMediaItemPropertySkipCount", Text::kInteger},
    {"rating", "MPMediaItemPropertyRating", Text::kInteger},
    {"last played", "MPMediaItemPropertyLastPlayedDate", Text::kDate},
    {"user grouping", "MPMediaItemPropertyUserGrouping", Text::kText},
};
constexpr uint32_t kItemPropertyCount = sizeof kItemProperties / sizeof kItemProperties[0];

// The enumeration of the item-property words, built from the table.
const XJEnum& ItemPropertyWords() {
    // Static because the enumeration keeps a pointer to this array, which must stay valid for as
    // long as the stubs consult it.
    static XJEnumWord words[kItemPropertyCount];
    // The initializer runs once, on the first call, and fills the words before the enumeration
    // that refers to them is returned.
    static const XJEnum enumeration = [] {
        for (uint32_t i = 0; i < kItemPropertyCount; ++i)
            words[i] = {kItemProperties[i].word, static_cast<int32_t>(i)};
        return XJEnum{words, kItemPropertyCount};
    }();
    return enumeration;
}

// The format must take exactly one double. With "%f", 215.04 becomes "215.040000"; text beyond 63
// characters is cut off.
std::string Format(const char* format, double value) {
    char text[64];
    snprintf(text, sizeof text, format, value);
    return text;
}

// Native text of a platform string; empty when it has no native form.
std::string Native(const ZPObject* object) {
    std::string text;
    // The kind is checked before the cast, so a null or a value of another kind yields empty text,
    // which lets callers pass a property's value without testing it.
    if (object != nullptr && object->Kind() == ZPKind::kString)
        (void)static_cast<const ZPString*>(object)->Native(text);
    return text;
}

// One word per line with no trailing newline, in table order. A value holding the music and
// podcast bits gives "music", a newline, then "podcast".
std::string MediaTypeWords(int64_t value) {
    std::string out;
    auto add = [&out](const char* word) { out += (out.empty() ? "" : "\n") + std::string(word); };
    // A word marked as standing for all its bits needs every one of them present: a value with the
    // music bit alone gives "music" but not "any audio", unless that single bit were the whole
    // mask. The other words need just one shared bit.
    for (const MediaTypeWord& word : kMediaTypeWords)
        if (word.all ? (value & word.bits) == word.bits : (value & word.bits) != 0) add(word.word);
    // Tested by equality, not by mask, and added after the specific words, so "any" comes last in
    // the list.
    if (value == kZPMediaTypeAny) add("any");
    return out;
}

// The collection of the query, checked; none with the error raised.
ZPMediaItemCollection* CollectionAt(const std::vector<ZPMediaItemCollection*>& collections,
                                    int32_t number) {
    int32_t count = static_cast<int32_t>(collections.size());
    // Numbers start at 1. With no collections the count is 0 and every number is refused, so
    // callers that want an empty answer in that case must test for it beforehand.
    if (number < 1 || number > count) {
        XJExceptionRaise("media collection number is not in range 1 to %d", count);
        return nullptr;
    }
    // Collection 3 is element 2.
    return collections[static_cast<size_t>(number - 1)];
}

// Checks the collection number first, then the item number within that collection, so when both
// are wrong only the collection error is raised. Null means an error has been raised. The callers
// use the item without releasing it.
ZPMediaItem* ItemAt(ZPMediaQuery* query, int32_t collection_number, int32_t item_number) {
    ZPMediaItemCollection* collection = CollectionAt(query->Collections(), collection_number);
    if (collection == nullptr) return nullptr;
    int32_t count = static_cast<int32_t>(collection->Items().size());
    if (item_number < 1 || item_number > count) {
        XJExceptionRaise("media item number is not in range 1 to %d", count);
        return nullptr;
    }
    return collection->Items()[static_cast<size_t>(item_number - 1)];
}

// ---- The handlers ----

char* tambMPQueryCreate() {
    ZPMediaQuery* query = ZPMediaQuery::Make();
    if (query == nullptr) {
        XJExceptionRaise("unable to create query");
        return nullptr;
    }
    MediaState& state = State();
    // Enough for the longest identifier: "0x", sixteen hexadecimal digits and the terminator make
    // 19 characters.
    char identifier[32];
    snprintf(identifier, sizeof identifier, "0x%" PRIx64, ++state.serial);
    // The reference obtained from Make passes to the registry here; it is given back by
    // tambMPQueryRelease or at shutdown.
    state.queries[identifier] = query;
    // A heap copy, since the buffer ends with this function.
    return strdup(identifier);
}

void tambMPQueryRelease(const char* pQueryPointer) {
    auto found = State().queries.find(pQueryPointer);
    // Unlike the other handlers, this one does not go through Lookup: an unknown identifier is
    // ignored without an error, so releasing the same query twice does nothing the second time.
    if (found == State().queries.end()) return;
    // Must come before the erase, which destroys the entry holding the pointer.
    found->second->Release();
    State().queries.erase(found);
}

// Converts the text to the kind of value the property calls for, wraps it in a predicate and adds
// that to the query. The local references to both are dropped before returning.
void tambMPQueryAddPredicate(const char* pQueryPointer, int32_t pProperty, const char* pValue) {
    ZPMediaQuery* query = Lookup(pQueryPointer);
    if (query == nullptr) return;
    // The index is not checked here; it relies on pProperty being one of the numbers in
    // kPredicates, 0 to 16.
    const Property& property = kPredicateProperties[pProperty];
    ZPObject* value = nullptr;
    switch (property.value) {
        case Value::kPersistentID:
            // Parsed as unsigned so that identifiers in the upper half of the 64-bit range keep
            // their bits. It also takes back what tambMPItemGet prints as signed: "-5" wraps to
            // 2^64 - 5 and the cast makes it -5 again. Text without leading digits gives 0.
            value = ZPNumber::MakeInteger(static_cast<int64_t>(strtoull(pValue, nullptr, 10)));
            break;
        case Value::kMediaTypes: {
            int64_t bits = 0;
            // One word per line, matched exactly. Lines that match no word add no bits, and
            // repeated words change nothing because the bits are ORed.
            for (const std::string& line : XJSplitText(pValue, '\n'))
                for (const MediaTypeWord& word : kMediaTypeWords)
                    if (line == word.word) bits |= word.bits;
            value = ZPNumber::MakeInteger(static_cast<int32_t>(bits));
            break;
        }
        case Value::kText:
            value = ZPString::MakeNative(pValue, strlen(pValue));
            break;
        case Value::kBoolean:
            // Only the exact lowercase "true" counts as true; "TRUE", "1" and empty text all
            // become false.
            value = strcmp(pValue, "true") == 0 ? ZPNumber::True() : ZPNumber::False();
            break;
    }
    if (value == nullptr) return;
    ZPMediaPropertyPredicate* predicate = ZPMediaPropertyPredicate::Make(value, property.platform);
    // Balances the reference from whichever case made the value, the True and False ones included,
    // so a new case must also supply a reference this function may release.
    value->Release();
    query->AddFilterPredicate(predicate);
    if (predicate != nullptr) predicate->Release();
}

void tambMPQuerySetGroupingType(const char* pQueryPointer, int32_t pGroupingType) {
    if (ZPMediaQuery* query = Lookup(pQueryPointer)) query->SetGroupingType(pGroupingType);
}

int32_t tambMPQueryCollectionCount(const char* pQueryPointer) {
    ZPMediaQuery* query = Lookup(pQueryPointer);
    // Zero is returned both for a query without collections and for an unknown identifier; only
    // the latter raises an error.
    return query != nullptr ? static_cast<int32_t>(query->Collections().size()) : 0;
}

int32_t tambMPQueryCollectionItemCount(const char* pQueryPointer, int32_t pCollectionNumer) {
    ZPMediaQuery* query = Lookup(pQueryPointer);
    if (query == nullptr) return 0;
    std::vector<ZPMediaItemCollection*> collections = query->Collections();
    // Tested ahead of the range check so that an empty result answers 0 for whatever number is
    // asked, without an error. With three collections, asking for the fourth does raise one,
    // giving the range 1 to 3.
    if (collections.empty()) return 0;
    ZPMediaItemCollection* collection = CollectionAt(collections, pCollectionNumer);
    return collection != nullptr ? static_cast<int32_t>(collection->Items().size()) : 0;
}

// Null goes with a raised error, whereas empty text means there is no title or no collection to
// take it from.
char* tambMPQueryCollectionTitle(const char* pQueryPointer, int32_t pCollectionNumer) {
    ZPMediaQuery* query = Lookup(pQueryPointer);
    if (query == nullptr) return nullptr;
    std::vector<ZPMediaItemCollection*> collections = query->Collections();
    if (collections.empty()) return strdup("");
    ZPMediaItemCollection* collection = CollectionAt(collections, pCollectionNumer);
    if (collection == nullptr) return nullptr;
    const ZPObject* title = nullptr;
    // A playlist has a name of its own. For the other groupings the title is read from the
    // collection's representative item, using the property that belongs to the grouping.
    if (query->GroupingType() == kZPMediaGroupingPlaylist) {
        title = collection->ValueForProperty(kZPMediaPlaylistPropertyName);
    } else if (ZPMediaItem* item = collection->RepresentativeItem()) {
        title = item->ValueForProperty(
            ZPMediaItem::TitlePropertyForGroupingType(query->GroupingType()));
    }
    // The title is still null if the collection has no representative item or the property has no
    // value; Native turns that into empty text.
    return strdup(Native(title).c_str());
}

// Returns a std::string where the other handlers return C strings, because PNG data contains zero
// bytes. Empty means either a raised error or simply no artwork.
std::string tambMPItemArtwork(const char* pQueryPointer, int32_t pCollectionNumber,
                              int32_t pItemNumber, const char* pSize) {
    ZPMediaQuery* query = Lookup(pQueryPointer);
    if (query == nullptr) return "";
    ZPMediaItem* item = ItemAt(query, pCollectionNumber, pItemNumber);
    if (item == nullptr) return "";
    float width = 0, height = 0;
    // Spaces around the numbers and the comma are accepted: "200,100" and " 200 , 100 " both give
    // width 200 and height 100. "200" alone converts one number and raises the error.
    if (sscanf(pSize, " %f , %f ", &width, &height) != 2) {
        XJExceptionRaise("size must be width,height");
        return "";
    }
    // The cast gives null both for an item without artwork and for a value of another type, so one
    // test below covers the two.
    auto* artwork =
        dynamic_cast<ZPMediaItemArtwork*>(item->ValueForProperty("MPMediaItemPropertyArtwork"));
    if (artwork == nullptr) return "";
    ZPImage* image = artwork->ImageWithSize(width, height);
    if (image == nullptr) return "";
    std::string png = image->PngRepresentation();
    // The image is this function's own reference, dropped once the PNG bytes have been copied out.
    // The artwork comes from the item and is not released.
    image->Release();
    return png;
}

// Looks the value up by the property's platform name and writes it in the form its table row
// prescribes. Null goes with a raised error; a property the item lacks gives empty text.
char* tambMPItemGet(const char* pQueryPointer, int32_t pCollectionNumber, int32_t pItemNumber,
                    int32_t pProperty) {
    ZPMediaQuery* query = Lookup(pQueryPointer);
    if (query == nullptr) return nullptr;
    ZPMediaItem* item = ItemAt(query, pCollectionNumber, pItemNumber);
    if (item == nullptr) return nullptr;
    const ItemProperty& property = kItemProperties[pProperty];
    ZPObject* value = item->ValueForProperty(property.platform);
    if (value == nullptr) return strdup("");
    // Null for any value that is not a number, which is what the numeric cases below test before
    // reading it.
    auto* number = value->Kind() == ZPKind::kNumber ? static_cast<ZPNumber*>(value) : nullptr;
    std::string text;
    switch (property.text) {
        case Text::kInteger64:
            // Printed as signed, so an identifier with its top bit set appears negative; the
            // predicate handler reads that form back to the same 64 bits.
            if (number != nullptr) text = std::to_string(static_cast<long long>(number->Integer()));
            break;
        case Text::kMediaTypes:
            if (number != nullptr) text = MediaTypeWords(number->Integer());
            break;
        case Text::kText:
            text = Native(value);
            break;
        // Narrowing to float first shows in the digits: 1234.567 is written as "1234.567017".
        case Text::kSingle:
            if (number != nullptr)
                text = Format("%f", static_cast<double>(static_cast<float>(number->Real())));
            break;
        case Text::kInteger:
            if (number != nullptr) text = std::to_string(static_cast<int32_t>(number->Integer()));
            break;
        case Text::kBoolean:
            if (number != nullptr) text = number->Integer() != 0 ? "true" : "false";
            break;
        // The number behind the date, with six decimals. It stays a double, since a float would
        // lose the low digits of a large value.
        case Text::kDate:
            if (number != nullptr) text = Format("%f", number->Real());
            break;
        case Text::kURL:
            text = value->Description();
            break;
    }
    return strdup(text.c_str());
}

// ---- The stubs ----

#define QUERY \
    { "pQueryPointer", XJParamType::kCString, false, 0, nullptr, nullptr }
#define INT(name) \
    { name, XJParamType::kInt, false, 0, nullptr, nullptr }
#define TEXT(name) \
    { name, XJParamType::kCString, false, 0, nullptr, nullptr }

const XJParam kQueryParams[] = {QUERY};
// The order here fixes the indexes used in the stubs: args[1].integer is the property's number,
// args[2].text the value. Reordering one requires reordering the other.
const XJParam kPredicateParams[] = {
    QUERY, {"pProperty", XJParamType::kEnum, false, 0, nullptr, &kPredicates}, TEXT("pValue")};
const XJParam kGroupingParams[] = {
    QUERY, {"pGroupingType", XJParamType::kEnum, false, 0, nullptr, &kGroupings}};
const XJParam kCollectionParams[] = {QUERY, INT("pCollectionNumer")};
const XJParam kArtworkParams[] = {QUERY, INT("pCollectionNumber"), INT("pItemNumber"),
                                  TEXT("pSize")};
// Not const, unlike the other lists: the enumeration of the last parameter is built from
// kItemProperties and filled in by tambMPStartup.
XJParam kItemParams[] = {QUERY,
                         INT("pCollectionNumber"),
                         INT("pItemNumber"),
                         {"pProperty", XJParamType::kEnum, false, 0, nullptr, nullptr}};

// Each declaration pairs a parameter list with its length and a result type. The length must agree
// with both the list and the count given to the stub below.
const XJHandlerDecl kCreate = {nullptr, 0, XJResultType::kCString, nullptr};
const XJHandlerDecl kRelease = {kQueryParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kPredicate = {kPredicateParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kGrouping = {kGroupingParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kCount = {kQueryParams, 1, XJResultType::kInt, nullptr};
const XJHandlerDecl kItemCount = {kCollectionParams, 2, XJResultType::kInt, nullptr};
const XJHandlerDecl kTitle = {kCollectionParams, 2, XJResultType::kCString, nullptr};
// Declared without a result because its stub stores the PNG bytes itself.
const XJHandlerDecl kArtwork = {kArtworkParams, 4, XJResultType::kNone, nullptr};
const XJHandlerDecl kItem = {kItemParams, 4, XJResultType::kCString, nullptr};

// For handlers with a result, the fourth argument names the kind of result, text or integer, in
// agreement with the declaration's result type. The command form has no such argument.
XJ_STUB_BODY(tambMPQueryCreate, kCreate, 0, text, tambMPQueryCreate())
XJ_STUB_COMMAND(tambMPQueryRelease, kRelease, 1, tambMPQueryRelease(args[0].text))
XJ_STUB_COMMAND(tambMPQueryAddPredicate, kPredicate, 3,
                tambMPQueryAddPredicate(args[0].text, args[1].integer, args[2].text))
XJ_STUB_COMMAND(tambMPQuerySetGroupingType, kGrouping, 2,
                tambMPQuerySetGroupingType(args[0].text, args[1].integer))
XJ_STUB_BODY(tambMPQueryCollectionCount, kCount, 1, integer,
             tambMPQueryCollectionCount(args[0].text))
XJ_STUB_BODY(tambMPQueryCollectionItemCount, kItemCount, 2, integer,
             tambMPQueryCollectionItemCount(args[0].text, args[1].integer))
XJ_STUB_BODY(tambMPQueryCollectionTitle, kTitle, 2, text,
             tambMPQueryCollectionTitle(args[0].text, args[1].integer))
XJ_STUB_BODY(tambMPItemGet, kItem, 4, text,
             tambMPItemGet(args[0].text, args[1].integer, args[2].integer, args[3].integer))

// A binary result: the PNG bytes stored once the handler has not failed.
void do_handler__tambMPItemArtwork(XJStubCall* call) {
    XJArg args[5];
    if (!XJStubBegin(*call, kArtwork, args)) return;
    std::string png =
        tambMPItemArtwork(args[0].text, args[1].integer, args[2].integer, args[3].text);
    // The null stands where a result would go; the bytes are stored separately below, after the
    // check that the call is still good.
    XJStubEnd(*call, kArtwork, args, nullptr);
    if (!call->ok) return;
    // Points into png without copying, so png has to outlive the store call. The explicit length
    // carries zero bytes through.
    QVExternalChars chars = {png.data(), static_cast<uint32_t>(png.size())};
    if (s_interface->variable_store(call->result, kQVExternalTypeNativeChars, &chars) !=
        kQVExternalOk)
        call->ok = false;
}

// Defines the entry point handler__NAME named in the handler table, which passes do_handler__NAME
// to the shared outer stub. A new handler therefore needs its do_handler function, a STUB line and
// a ROW.
#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, true);            \
    }
STUB(tambMPQueryCreate)
STUB(tambMPQueryRelease)
STUB(tambMPQueryAddPredicate)
STUB(tambMPQuerySetGroupingType)
STUB(tambMPQueryCollectionCount)
STUB(tambMPQueryCollectionItemCount)
STUB(tambMPQueryCollectionTitle)
STUB(tambMPItemArtwork)
STUB(tambMPItemGet)

#define ROW(KIND, NAME) \
    { kQVExternalHandler##KIND, #NAME, handler__##NAME }
const QVExternalHandler kQVExternalHandlers[] = {
    ROW(Function, tambMPQueryCreate),
    ROW(Command, tambMPQueryRelease),
    ROW(Command, tambMPQueryAddPredicate),
    ROW(Command, tambMPQuerySetGroupingType),
    ROW(Function, tambMPQueryCollectionCount),
    ROW(Function, tambMPQueryCollectionItemCount),
    ROW(Function, tambMPQueryCollectionTitle),
    ROW(Function, tambMPItemArtwork),
    ROW(Function, tambMPItemGet),
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambMPStartup(void) {
    // Has to happen before tambMPItemGet is called, as its property parameter has no word list
    // until then.
    kItemParams[3].enumeration = &ItemPropertyWords();
    return true;
}

// The external keeps nothing but the registry.
void tambMPShutdown(void) {
    // Gives back the registry's reference to each query the script did not release; clearing the
    // map alone would only discard the pointers.
    for (auto& [identifier, query] : State().queries)
        query->Release();
    State().queries.clear();
}

XJ_DEFINE_EXTERNAL(tambMP, kQVExternalHandlers)
