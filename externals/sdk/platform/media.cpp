/*
 * Answers media queries from the simulator's "media.item" fact. The first query parses the fact
 * into items that keep their raw text and stay in one shared list; later queries reuse that list
 * until it is reset. A query tests the items against its predicates and sorts the ones that pass
 * into collections by a grouping value. Property values are turned into objects each time they are
 * asked for, through one table that ties scenario key, property name and form together. Filtering
 * uses the same conversion as callers do, while grouping compares the raw text.
 */
#include "externals/sdk/platform/media.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <mutex>

#include "externals/sdk/platform/sheets.h"
#include "externals/sdk/platform/simulator.h"

namespace {

// How the raw text of a value is converted when the property is read; the parser itself does not
// look at it.
enum class Form : uint8_t { kInteger, kText, kReal, kBoolean, kURL, kArtwork };

struct Key {
    const char* key;
    const char* property;
    Form form;
};

// The scenario's keys and the platform's properties they give.
const Key kKeys[] = {
    {"persistentid", "MPMediaItemPropertyPersistentID", Form::kInteger},
    {"albumid", "MPMediaItemPropertyAlbumPersistentID", Form::kInteger},
    {"artistid", "MPMediaItemPropertyArtistPersistentID", Form::kInteger},
    {"albumartistid", "MPMediaItemPropertyAlbumArtistPersistentID", Form::kInteger},
    {"genreid", "MPMediaItemPropertyGenrePersistentID", Form::kInteger},
    {"composerid", "MPMediaItemPropertyComposerPersistentID", Form::kInteger},
    {"podcastid", "MPMediaItemPropertyPodcastPersistentID", Form::kInteger},
    {"title", "MPMediaItemPropertyTitle", Form::kText},
    {"album", "MPMediaItemPropertyAlbumTitle", Form::kText},
    {"artist", "MPMediaItemPropertyArtist", Form::kText},
    {"albumartist", "MPMediaItemPropertyAlbumArtist", Form::kText},
    {"genre", "MPMediaItemPropertyGenre", Form::kText},
    {"composer", "MPMediaItemPropertyComposer", Form::kText},
    {"podcast", "MPMediaItemPropertyPodcastTitle", Form::kText},
    {"mediatype", "MPMediaItemPropertyMediaType", Form::kInteger},
    {"duration", "MPMediaItemPropertyPlaybackDuration", Form::kReal},
    {"track", "MPMediaItemPropertyAlbumTrackNumber", Form::kInteger},
    {"trackcount", "MPMediaItemPropertyAlbumTrackCount", Form::kInteger},
    {"disc", "MPMediaItemPropertyDiscNumber", Form::kInteger},
    {"disccount", "MPMediaItemPropertyDiscCount", Form::kInteger},
    {"lyrics", "MPMediaItemPropertyLyrics", Form::kText},
    {"compilation", "MPMediaItemPropertyIsCompilation", Form::kBoolean},
    {"cloud", "MPMediaItemPropertyIsCloudItem", Form::kBoolean},
    {"release", "MPMediaItemPropertyReleaseDate", Form::kReal},
    {"bpm", "MPMediaItemPropertyBeatsPerMinute", Form::kInteger},
    {"comments", "MPMediaItemPropertyComments", Form::kText},
    {"asseturl", "MPMediaItemPropertyAssetURL", Form::kURL},
    {"plays", "MPMediaItemPropertyPlayCount", Form::kInteger},
    {"skips", "MPMediaItemPropertySkipCount", Form::kInteger},
    {"rating", "MPMediaItemPropertyRating", Form::kInteger},
    {"lastplayed", "MPMediaItemPropertyLastPlayedDate", Form::kReal},
    {"grouping", "MPMediaItemPropertyUserGrouping", Form::kText},
    {"artwork", "MPMediaItemPropertyArtwork", Form::kArtwork},
};

// Null for a property outside the table. Callers treat that as "no value" rather than as an error.
const Key* KeyOfProperty(const std::string& property) {
    for (const Key& key : kKeys)
        if (property == key.property) return &key;
    return nullptr;
}

// Decimal or "0x" hexadecimal; above the signed range it wraps, as 64-bit identifiers do.
int64_t IntegerOf(const std::string& text) {
    // The sign is taken off by hand so that the full unsigned range can be parsed.
    // 18446744073709551615 comes out as -1, and "-5" parses 5 and then negates it modulo 2^64 to
    // -5. Text that is no number gives 0.
    const char* start = text.c_str();
    bool negative = *start == '-';
    uint64_t magnitude = strtoull(negative ? start + 1 : start, nullptr, 0);
    return static_cast<int64_t>(negative ? 0 - magnitude : magnitude);
}

// Keeps empty pieces: "a,,b" gives "a", "" and "b", and an empty text gives one empty piece.
// Callers therefore skip empties themselves.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    size_t start = 0;
    while (true) {
        size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) return pieces;
        start = end + 1;
    }
}

}  // namespace

// The items of the scenario, made at the first query, in its order.
struct ZPMediaLibraryItems {
    // Guards the two fields below; held by the first read, by filtering and by the reset.
    std::mutex lock;
    // Kept apart from items being empty, since a library without items is a valid result and must
    // not be parsed again at each query.
    bool read = false;
    // Holds one reference to each item, given up in ZPMediaLibraryReset.
    std::vector<ZPMediaItem*> items;
};

namespace {

ZPMediaLibraryItems& Library() {
    // Allocated once and never deleted, so it does not depend on the order of destructors at exit.
    static ZPMediaLibraryItems* const library = new ZPMediaLibraryItems;
    return *library;
}

}  // namespace

// Only stores the path. The file is first opened in ImageWithSize, so a bad path shows up there as
// a null image.
ZPMediaItemArtwork* ZPMediaItemArtwork::Make(const std::string& path) {
    auto* artwork = new ZPMediaItemArtwork;
    artwork->path_ = path;
    return artwork;
}

ZPImage* ZPMediaItemArtwork::ImageWithSize(double width, double height) const {
    // Written as a negated range test so that NaN, which fails every comparison, is turned away
    // too. The upper bound limits the buffer to 4096 x 4096 x 4 bytes, and the lower one keeps w
    // and h from being 0 as divisors below.
    if (!(width >= 1 && height >= 1 && width <= 4096 && height <= 4096)) return nullptr;
    ZPImage* source = ZPImage::MakeWithFile(path_);
    if (source == nullptr) return nullptr;
    uint32_t w = static_cast<uint32_t>(std::lround(width));
    uint32_t h = static_cast<uint32_t>(std::lround(height));
    // Nearest pixel of the source for each pixel of the size asked.
    std::vector<uint8_t> pixels(size_t(w) * h * 4);
    const std::vector<uint8_t>& from = source->Pixels();
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            // Multiplies before dividing, in size_t, so the integer division loses no more than
            // the final fraction. With a source 4 wide and w of 2, x of 0 and 1 read columns 0 and
            // 2. As x stays below w, the result stays below the source's width.
            size_t sx = size_t(x) * source->Width() / w;
            size_t sy = size_t(y) * source->Height() / h;
            std::copy_n(&from[(sy * source->Width() + sx) * 4], 4,
                        &pixels[(size_t(y) * w + x) * 4]);
        }
    // Must come after the copying loop, because "from" refers to pixels owned by the source.
    source->Release();
    ZPRecord("media artwork " + path_ + " " + std::to_string(w) + "x" + std::to_string(h));
    return ZPImage::MakeRgba(w, h, std::move(pixels));
}

// Converts the stored text anew at each call, so two calls may return different objects. An
// unknown property and a key the item does not have both give null. New objects are autoreleased:
// a caller keeping one beyond the current pool must retain it.
ZPObject* ZPMediaItem::ValueForProperty(const std::string& property) const {
    const Key* key = KeyOfProperty(property);
    if (key == nullptr) return nullptr;
    auto found = values_.find(key->key);
    if (found == values_.end()) return nullptr;
    const std::string& text = found->second;
    ZPObject* value = nullptr;
    switch (key->form) {
        case Form::kInteger:
            value = ZPNumber::MakeInteger(IntegerOf(text));
            break;
        case Form::kText:
            value = ZPString::MakeUtf8(text.data(), text.size());
            break;
        case Form::kReal:
            value = ZPNumber::MakeReal(strtod(text.c_str(), nullptr));
            break;
        case Form::kBoolean:
            // Returns at once because these are shared constants, not new objects to autorelease.
            // Any text other than exactly "true" counts as false.
            return text == "true" ? ZPNumber::True() : ZPNumber::False();
        case Form::kURL:
            value = ZPURL::MakeWithString(text);
            break;
        case Form::kArtwork:
            value = ZPMediaItemArtwork::Make(text);
            break;
    }
    return value != nullptr ? value->Autorelease() : nullptr;
}

std::string ZPMediaItem::TitlePropertyForGroupingType(int32_t grouping) {
    switch (grouping) {
        case kZPMediaGroupingAlbum:
            return "MPMediaItemPropertyAlbumTitle";
        case kZPMediaGroupingArtist:
            return "MPMediaItemPropertyArtist";
        case kZPMediaGroupingAlbumArtist:
            return "MPMediaItemPropertyAlbumArtist";
        case kZPMediaGroupingComposer:
            return "MPMediaItemPropertyComposer";
        case kZPMediaGroupingGenre:
            return "MPMediaItemPropertyGenre";
        case kZPMediaGroupingPlaylist:
            return kZPMediaPlaylistPropertyName;
        case kZPMediaGroupingPodcastTitle:
            return "MPMediaItemPropertyPodcastTitle";
        // Covers grouping by title as well as values not listed above.
        default:
            return "MPMediaItemPropertyTitle";
    }
}

ZPMediaItemCollection::~ZPMediaItemCollection() {
    for (ZPMediaItem* item : items_)
        item->Release();
}

// Answers for the playlist name alone. That name is set just for collections made by playlist
// grouping, so others return null here.
ZPObject* ZPMediaItemCollection::ValueForProperty(const std::string& property) const {
    if (property != kZPMediaPlaylistPropertyName || playlist_.empty()) return nullptr;
    ZPString* name = ZPString::MakeUtf8(playlist_.data(), playlist_.size());
    return name != nullptr ? name->Autorelease() : nullptr;
}

ZPMediaPropertyPredicate* ZPMediaPropertyPredicate::Make(ZPObject* value,
                                                         const std::string& property) {
    // A null value makes no predicate, and AddFilterPredicate ignores null, so such a filter
    // leaves the query unrestricted. It also means value_ is never null in Matches and the
    // destructor.
    if (value == nullptr) return nullptr;
    auto* predicate = new ZPMediaPropertyPredicate;
    predicate->value_ = value->Retain();
    predicate->property_ = property;
    return predicate;
}

ZPMediaPropertyPredicate::~ZPMediaPropertyPredicate() {
    value_->Release();
}

bool ZPMediaPropertyPredicate::Matches(const ZPMediaItem& item) const {
    // The pool frees the autoreleased value after each test, so a query over many items does not
    // pile them up. The value must not be used after the pop; only the bool leaves.
    ZPPoolPush();
    ZPObject* value = item.ValueForProperty(property_);
    bool matches = false;
    // Values compare only when both are numbers or both are strings. Media types match on any
    // shared bit: an item of 1 passes a wanted 3, an item of 2 fails a wanted 1. If either side is
    // a boolean constant, just zero against non-zero counts.
    if (value != nullptr && value->Kind() == ZPKind::kNumber && value_->Kind() == ZPKind::kNumber) {
        auto* have = static_cast<ZPNumber*>(value);
        auto* want = static_cast<ZPNumber*>(value_);
        if (property_ == "MPMediaItemPropertyMediaType")
            matches = (have->Integer() & want->Integer()) != 0;
        else if (have->IsBooleanConstant() || want->IsBooleanConstant())
            matches = (have->Integer() != 0) == (want->Integer() != 0);
        else
            matches = have->Integer() == want->Integer();
    } else if (value != nullptr && value->Kind() == ZPKind::kString &&
               value_->Kind() == ZPKind::kString) {
        // Exact comparison of the whole text, with case and spaces counting.
        matches = static_cast<ZPString*>(value)->Text() == static_cast<ZPString*>(value_)->Text();
    } else if (value == nullptr && value_->Kind() == ZPKind::kNumber &&
               property_ == "MPMediaItemPropertyIsCompilation") {
        // An item that does not say is no compilation.
        matches = static_cast<ZPNumber*>(value_)->Integer() == 0;
    }
    ZPPoolPop();
    return matches;
}

ZPMediaQuery* ZPMediaQuery::Make() {
    return new ZPMediaQuery;
}

ZPMediaQuery::~ZPMediaQuery() {
    for (ZPMediaPropertyPredicate* predicate : predicates_)
        predicate->Release();
}

void ZPMediaQuery::AddFilterPredicate(ZPMediaPropertyPredicate* predicate) {
    if (predicate != nullptr)
        predicates_.push_back(static_cast<ZPMediaPropertyPredicate*>(predicate->Retain()));
}

std::vector<ZPMediaItemCollection*> ZPMediaQuery::Collections() const {
    std::vector<ZPMediaItem*> items;
    {
        ZPMediaLibraryItems& library = Library();
        // Held through parsing and filtering, so a second query arriving during the first read
        // waits for the complete list.
        std::lock_guard<std::mutex> hold(library.lock);
        if (!library.read) {
            // Set whatever the fact holds: without a simulator or with an empty fact the library
            // stays empty until the next reset.
            library.read = true;
            ZPSimulator* simulator = ZPSimulator::Current();
            std::string lines = simulator != nullptr ? simulator->Fact("media.item") : "";
            for (const std::string& line : Split(lines, '\n')) {
                if (line.empty()) continue;
                auto* item = new ZPMediaItem;
                for (const std::string& pair : Split(line, '|')) {
                    // Splits at the first equals sign only, so "asseturl=a?id=5" keeps "a?id=5" as
                    // its value. Pieces without one are skipped.
                    size_t equals = pair.find('=');
                    if (equals == std::string::npos) continue;
                    std::string key = pair.substr(0, equals);
                    std::string value = pair.substr(equals + 1);
                    if (key == "playlist") {
                        // Playlist names add up over repeated keys, whereas for other keys the
                        // last value wins.
                        for (const std::string& name : Split(value, ','))
                            if (!name.empty()) item->playlists_.push_back(name);
                    } else {
                        item->values_[key] = value;
                    }
                }
                library.items.push_back(item);
            }
        }
        for (ZPMediaItem* item : library.items) {
            bool all = true;
            // Predicates combine as "and"; a query without any takes every item. Once one fails,
            // the short circuit skips the remaining Matches calls.
            for (const ZPMediaPropertyPredicate* predicate : predicates_)
                all = all && predicate->Matches(*item);
            if (all) items.push_back(item);
        }
    }
    // The collections by their grouping value, in order of first appearance.
    std::vector<std::pair<std::string, ZPMediaItemCollection*>> groups;
    auto add = [&groups](const std::string& value, ZPMediaItem* item, bool playlist) {
        // A linear search over a vector rather than a map, to keep first-appearance order. Albums
        // A, B, A give two groups: A with the first and third items, then B with the second.
        auto found = std::find_if(groups.begin(), groups.end(),
                                  [&](const auto& group) { return group.first == value; });
        if (found == groups.end()) {
            auto* collection = new ZPMediaItemCollection;
            if (playlist) collection->playlist_ = value;
            groups.emplace_back(value, collection);
            // Taken again because emplace_back may move the vector's storage and invalidate the
            // old iterator.
            found = groups.end() - 1;
        }
        // The collection holds its own reference, so its items outlive a library reset.
        item->Retain();
        found->second->items_.push_back(item);
    };
    std::string property = ZPMediaItem::TitlePropertyForGroupingType(grouping_);
    const Key* key = KeyOfProperty(property);
    for (size_t i = 0; i < items.size(); ++i) {
        ZPMediaItem* item = items[i];
        if (grouping_ == kZPMediaGroupingPlaylist) {
            // An item in two playlists lands in both collections; one in none is left out of the
            // result.
            for (const std::string& name : item->playlists_)
                add(name, item, true);
        } else if (grouping_ == kZPMediaGroupingTitle || key == nullptr) {
            // The index serves as a unique group value, so each item gets its own collection even
            // when titles are equal.
            add(std::to_string(i), item, false);
        } else {
            auto found = item->values_.find(key->key);
            // Items lacking the value share one group under the empty text instead of being
            // dropped.
            add(found != item->values_.end() ? found->second : "", item, false);
        }
    }
    std::vector<ZPMediaItemCollection*> collections;
    // The collections are handed over autoreleased; a caller that keeps one must retain it.
    for (auto& [value, collection] : groups)
        collections.push_back(static_cast<ZPMediaItemCollection*>(collection->Autorelease()));
    return collections;
}

void ZPMediaLibraryReset() {
    ZPMediaLibraryItems& library = Library();
    std::lock_guard<std::mutex> hold(library.lock);
    for (ZPMediaItem* item : library.items)
        item->Release();
    library.items.clear();
    // Makes the next query read the fact again, picking up a changed scenario.
    library.read = false;
}
