/*
 * Finds a person's picture through the scenario's contact facts and hands it out, either as the
 * file's own bytes or as a small PNG. Lookups start at PersonFile, which turns a record id into a
 * file name, and those that need the picture go on to ReadFile. Nothing is cached, so facts and
 * file are read again on each call.
 */
#include "externals/sdk/platform/contacts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "externals/sdk/platform/images.h"
#include "externals/sdk/platform/simulator.h"

namespace {

// The file of the person's picture; false without a person.
bool PersonFile(int32_t record_id, std::string& r_file) {
    ZPSimulator* simulator = ZPSimulator::Current();
    if (simulator == nullptr) return false;
    // The fact holds one person per line as ID|FILE; lines without a bar are passed over, and the
    // first line with the id wins.
    std::string facts = simulator->Fact("contact");
    for (size_t start = 0; start < facts.size();) {
        size_t end = facts.find('\n', start);
        if (end == std::string::npos) end = facts.size();
        std::string line = facts.substr(start, end - start);
        start = end + 1;
        size_t bar = line.find('|');
        if (bar != std::string::npos && atol(line.substr(0, bar).c_str()) == record_id) {
            r_file = line.substr(bar + 1);
            return true;
        }
    }
    return false;
}

bool ReadFile(const std::string& path, std::string& r_bytes) {
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t got = 0;
    r_bytes.clear();
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0)
        r_bytes.append(buffer, got);
    fclose(file);
    return true;
}

}  // namespace

ZPAddressBook* ZPAddressBook::Create() {
    return new ZPAddressBook;
}

bool ZPAddressBook::HasPerson(int32_t record_id) const {
    std::string file;
    return PersonFile(record_id, file);
}

bool ZPAddressBook::PersonHasImageData(int32_t record_id) const {
    std::string file, bytes;
    return PersonFile(record_id, file) && ReadFile(file, bytes) && !bytes.empty();
}

ZPData* ZPAddressBook::CopyImageData(int32_t record_id, int32_t format) const {
    std::string file, bytes;
    if (!PersonFile(record_id, file) || !ReadFile(file, bytes) || bytes.empty()) return nullptr;
    // Recorded once the bytes are there, so a request for a missing or empty picture leaves no
    // line, while a thumbnail that then fails to decode does.
    ZPRecord("contact image " + std::to_string(record_id) + " format " + std::to_string(format));
    if (format != kZPPersonImageFormatThumbnail) return ZPData::Make(bytes.data(), bytes.size());
    ZPImage* image = ZPImage::MakeWithData(bytes.data(), bytes.size());
    if (image == nullptr) return nullptr;
    // Scaled to fit, keeping its proportions; nearest pixels.
    double scale =
        std::min(double(kThumbnailSize) / image->Width(), double(kThumbnailSize) / image->Height());
    // A 96 by 48 image has scale 0.5 and becomes 48 by 24. One of 1000 by 10 would get a height of
    // 0.48, cut to 0, hence the minimum of 1.
    uint32_t width = std::max<uint32_t>(1, static_cast<uint32_t>(image->Width() * scale));
    uint32_t height = std::max<uint32_t>(1, static_cast<uint32_t>(image->Height() * scale));
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // Dividing by the scale leads back to the source pixel, x 47 to 94 at scale 0.5; the
            // limit keeps rounding from passing the last column or row.
            uint32_t sx = std::min(image->Width() - 1, static_cast<uint32_t>(x / scale));
            uint32_t sy = std::min(image->Height() - 1, static_cast<uint32_t>(y / scale));
            std::copy_n(&image->Pixels()[(size_t(sy) * image->Width() + sx) * 4], 4,
                        &pixels[(size_t(y) * width + x) * 4]);
        }
    image->Release();
    ZPImage* thumbnail = ZPImage::MakeRgba(width, height, std::move(pixels));
    if (thumbnail == nullptr) return nullptr;
    std::string png = thumbnail->PngRepresentation();
    thumbnail->Release();
    return ZPData::Make(png.data(), png.size());
}
