// STAND-IN(phone-platform): the media library: its items are the scenario's lines
// "set media.item KEY=VALUE|..." in order, queried by property predicates and grouped into
// collections. Property names are the platform's ("MPMediaItemPropertyTitle", ...); dates are
// numbers of seconds since 1970.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "externals/sdk/platform/images.h"
#include "externals/sdk/platform/objects.h"

// Media types: bits of an item's type.
enum : int64_t {
    kZPMediaTypeMusic = 1,
    kZPMediaTypePodcast = 2,
    kZPMediaTypeAudioBook = 4,
    kZPMediaTypeAudioITunesU = 8,
    kZPMediaTypeAnyAudio = 0xFF,
    kZPMediaTypeTVShow = 0x200,
    kZPMediaTypeVideoPodcast = 0x400,
    kZPMediaTypeMusicVideo = 0x800,
    kZPMediaTypeVideoITunesU = 0x1000,
    kZPMediaTypeAnyVideo = 0xFF00,
    kZPMediaTypeAny = -1,
};

// Groupings: title, album, artist, album artist, composer, genre, playlist, podcast title.
enum : int32_t {
    kZPMediaGroupingTitle = 0,
    kZPMediaGroupingAlbum = 1,
    kZPMediaGroupingArtist = 2,
    kZPMediaGroupingAlbumArtist = 3,
    kZPMediaGroupingComposer = 4,
    kZPMediaGroupingGenre = 5,
    kZPMediaGroupingPlaylist = 6,
    kZPMediaGroupingPodcastTitle = 7,
};

inline constexpr const char* kZPMediaPlaylistPropertyName = "MPMediaPlaylistPropertyName";

// An item's artwork: its image file, scaled to the size asked.
class ZP_EXPORT ZPMediaItemArtwork final : public ZPObject {
public:
    static ZPMediaItemArtwork* Make(const std::string& path);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<artwork>"; }
    // The caller releases it; none when the file is no image or the size is not positive.
    ZPImage* ImageWithSize(double width, double height) const;

private:
    std::string path_;
};

class ZP_EXPORT ZPMediaItem final : public ZPObject {
public:
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<media item>"; }
    // Autoreleased; none when the item has no value for it. Numbers and texts, the artwork as
    // ZPMediaItemArtwork and the asset URL as ZPURL.
    ZPObject* ValueForProperty(const std::string& property) const;
    // The property that titles collections of a grouping.
    static std::string TitlePropertyForGroupingType(int32_t grouping);

private:
    friend class ZPMediaQuery;
    // The scenario's keys and values as written.
    std::map<std::string, std::string> values_;
    std::vector<std::string> playlists_;
};

class ZP_EXPORT ZPMediaItemCollection final : public ZPObject {
public:
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<media collection>"; }
    const std::vector<ZPMediaItem*>& Items() const { return items_; }
    ZPMediaItem* RepresentativeItem() const { return items_.empty() ? nullptr : items_[0]; }
    // Autoreleased; only a playlist's collection has its name.
    ZPObject* ValueForProperty(const std::string& property) const;

protected:
    ~ZPMediaItemCollection() override;

private:
    friend class ZPMediaQuery;
    std::vector<ZPMediaItem*> items_;
    std::string playlist_;
};

// Equality on a property; on the media type, a shared bit.
class ZP_EXPORT ZPMediaPropertyPredicate final : public ZPObject {
public:
    // The value is retained.
    static ZPMediaPropertyPredicate* Make(ZPObject* value, const std::string& property);
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<predicate " + property_ + ">"; }
    bool Matches(const ZPMediaItem& item) const;

protected:
    ~ZPMediaPropertyPredicate() override;

private:
    ZPObject* value_ = nullptr;
    std::string property_;
};

class ZP_EXPORT ZPMediaQuery final : public ZPObject {
public:
    // A query over the whole library, grouped by title.
    static ZPMediaQuery* Make();
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<media query>"; }
    void AddFilterPredicate(ZPMediaPropertyPredicate* predicate);
    void SetGroupingType(int32_t grouping) { grouping_ = grouping; }
    int32_t GroupingType() const { return grouping_; }
    // Computed from the library at each call, autoreleased: the matching items grouped in
    // order of first appearance, one collection per item for titles, one per playlist.
    std::vector<ZPMediaItemCollection*> Collections() const;

protected:
    ~ZPMediaQuery() override;

private:
    std::vector<ZPMediaPropertyPredicate*> predicates_;
    int32_t grouping_ = kZPMediaGroupingTitle;
};

// Forgets the library read from the scenario (the last external stopped).
ZP_EXPORT void ZPMediaLibraryReset();
