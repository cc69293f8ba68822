/*
 * Turns property-list bytes into ZP objects and back through libplist, and builds on that a store
 * of user defaults, lookups of files in a bundle folder, and a settings screen driven by the
 * simulator. Bytes are screened for NULs in text, for deep nesting and for cycles before the
 * parser sees them, then its node tree is converted and freed. The defaults load their file at
 * first use, keep set values apart from registered ones, and write only the set values back. An
 * answer to the settings screen is stored in those defaults before the delegate hears that the
 * screen ended. Functions that build an object hand the caller a reference to release, while
 * ZPDictionaryValue lends one.
 */
#include "externals/sdk/platform/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <plist/plist.h>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "externals/sdk/platform/scripting.h"
#include "externals/sdk/platform/simulator.h"

namespace {

// Deep enough for any settings file; a deeper list is refused rather than overflow the stack.
constexpr int kMaxDepth = 64;
// More objects than any settings file holds, counting each reference to a shared one.
constexpr uint64_t kMaxObjects = uint64_t(1) << 20;

// Returns a new reference for the caller to release, or null for a node that is missing, too deep
// or of a kind not handled here. The root is depth 0, so with kMaxDepth at 64 a value inside 64
// nested containers, at depth 64, is still converted.
ZPObject* FromNode(plist_t node, int depth) {
    if (node == nullptr || depth > kMaxDepth) return nullptr;
    switch (plist_get_node_type(node)) {
        case PLIST_BOOLEAN: {
            uint8_t value = 0;
            plist_get_bool_val(node, &value);
            return value != 0 ? ZPNumber::True() : ZPNumber::False();
        }
        case PLIST_UINT: {
            uint64_t value = 0;
            plist_get_uint_val(node, &value);
            // Negative integers are kept as their two's complement.
            return ZPNumber::MakeInteger(static_cast<int64_t>(value));
        }
        case PLIST_REAL: {
            double value = 0;
            plist_get_real_val(node, &value);
            return ZPNumber::MakeReal(value);
        }
        case PLIST_STRING: {
            uint64_t length = 0;
            const char* text = plist_get_string_ptr(node, &length);
            // The pointer belongs to the node, so the text has to be taken up before
            // ZPPropertyListRead frees the tree.
            return text != nullptr ? ZPString::MakeUtf8(text, length) : nullptr;
        }
        case PLIST_DATA: {
            uint64_t length = 0;
            const char* bytes = plist_get_data_ptr(node, &length);
            return ZPData::Make(bytes, bytes != nullptr ? length : 0);
        }
        case PLIST_DATE: {
            int32_t seconds = 0, micro = 0;
            plist_get_date_val(node, &seconds, &micro);
            // A date becomes a plain number of seconds with its fraction: 10 seconds and 500000
            // microseconds give 10.5. ToNode has no date case, so such a value is written back as
            // a real.
            return ZPNumber::MakeReal(seconds + micro / 1e6);
        }
        case PLIST_ARRAY: {
            std::vector<ZPObject*> elements;
            uint32_t count = plist_array_get_size(node);
            for (uint32_t i = 0; i < count; ++i) {
                ZPObject* element = FromNode(plist_array_get_item(node, i), depth + 1);
                // An element that cannot be converted is left out, so the ones after it move down
                // one index.
                if (element != nullptr) elements.push_back(element);
            }
            ZPArray* array = ZPArray::Make(elements.data(), elements.size());
            // The array keeps its elements alive by itself, so the references made by FromNode are
            // given up here; without this each element would leak.
            for (ZPObject* element : elements)
                element->Release();
            return array;
        }
        case PLIST_DICT: {
            std::vector<ZPObject*> keys, values;
            plist_dict_iter iter = nullptr;
            plist_dict_new_iter(node, &iter);
            // A failed iterator stays null and yields an empty dictionary.
            while (iter != nullptr) {
                char* key = nullptr;
                plist_t item = nullptr;
                plist_dict_next_item(node, iter, &key, &item);
                // libplist marks the end of the dictionary with a null key. A key that is returned
                // is a heap copy for the caller to free.
                if (key == nullptr) break;
                ZPObject* value = FromNode(item, depth + 1);
                ZPString* name = ZPString::MakeUtf8(key, strlen(key));
                free(key);
                // The two vectors run in parallel, so a pair goes in whole or not at all;
                // whichever half was made is released below.
                if (value != nullptr && name != nullptr) {
                    keys.push_back(name);
                    values.push_back(value);
                } else {
                    if (value != nullptr) value->Release();
                    if (name != nullptr) name->Release();
                }
            }
            free(iter);
            ZPDictionary* dictionary = ZPDictionary::Make(keys.data(), values.data(), keys.size());
            for (size_t i = 0; i < keys.size(); ++i) {
                keys[i]->Release();
                values[i]->Release();
            }
            return dictionary;
        }
        default:
            return nullptr;
    }
}

// The reverse of FromNode. The returned node is the caller's until it is added to a container,
// which then owns it, so freeing the root frees the whole tree. Items that give no node are
// skipped.
plist_t ToNode(const ZPObject& object, int depth) {
    if (depth > kMaxDepth) return nullptr;
    switch (object.Kind()) {
        case ZPKind::kNumber: {
            const auto& number = static_cast<const ZPNumber&>(object);
            // Must come before the integer case: a boolean is a ZPNumber too and would otherwise
            // be written as 0 or 1.
            if (number.IsBooleanConstant()) return plist_new_bool(number.Integer() != 0);
            if (number.GetForm() == ZPNumber::Form::kReal) return plist_new_real(number.Real());
            // The cast keeps the bits, so -1 becomes 2^64 - 1, and the opposite cast in FromNode
            // makes it -1 again.
            return plist_new_uint(static_cast<uint64_t>(number.Integer()));
        }
        case ZPKind::kString:
            return plist_new_string(static_cast<const ZPString&>(object).Utf8().c_str());
        case ZPKind::kData: {
            const std::string& bytes = static_cast<const ZPData&>(object).Bytes();
            return plist_new_data(bytes.data(), bytes.size());
        }
        case ZPKind::kArray: {
            const auto& array = static_cast<const ZPArray&>(object);
            plist_t node = plist_new_array();
            for (size_t i = 0; i < array.Count(); ++i)
                if (plist_t item = ToNode(*array.At(i), depth + 1))
                    plist_array_append_item(node, item);
            return node;
        }
        case ZPKind::kDictionary: {
            const auto& dictionary = static_cast<const ZPDictionary&>(object);
            plist_t node = plist_new_dict();
            for (size_t i = 0; i < dictionary.Count(); ++i) {
                // Property-list keys are text, so an entry with any other kind of key is left out.
                if (dictionary.KeyAt(i)->Kind() != ZPKind::kString) continue;
                if (plist_t item = ToNode(*dictionary.ValueAt(i), depth + 1))
                    plist_dict_set_item(node, dictionary.KeyAt(i)->Description().c_str(), item);
            }
            return node;
        }
        default:
            return nullptr;
    }
}

// Only regular files are opened, which keeps fopen from blocking on a pipe. The size is tested
// again while reading because the file can grow after stat; the loop then stops at most one buffer
// past the limit and the result is refused.
bool ReadBytes(const std::string& path, std::string& r_bytes) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<uint64_t>(info.st_size) > kZPPropertyListMaxBytes)
        return false;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    char buffer[4096];
    size_t got = 0;
    r_bytes.clear();
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 &&
           r_bytes.size() <= kZPPropertyListMaxBytes)
        r_bytes.append(buffer, got);
    fclose(file);
    return r_bytes.size() <= kZPPropertyListMaxBytes;
}

// The value as the screen's cell writes it: a switch a boolean, a slider a number, a text field
// its text.
ZPObject* CellValue(const std::string& text) {
    if (text == "true") return ZPNumber::True();
    if (text == "false") return ZPNumber::False();
    char* end = nullptr;
    // strtod reports overflow only through errno and never clears it, so an old error would
    // otherwise make a good number look bad.
    errno = 0;
    double number = strtod(text.c_str(), &end);
    // The whole text must be a number: "12" is one, "12abc" stays text, and so do "nan" and
    // "1e999". The empty test is needed because strtod leaves `end` at the terminator for an empty
    // text too. Whole values below 9e15, under the 2^53 up to which a double holds every integer,
    // become integers: "2.0" gives the integer 2, "2.5" a real.
    if (!text.empty() && *end == '\0' && errno == 0 && std::isfinite(number))
        return number == std::floor(number) && std::fabs(number) < 9e15
                   ? ZPNumber::MakeInteger(static_cast<int64_t>(number))
                   : ZPNumber::MakeReal(number);
    return ZPString::MakeUtf8(text.data(), text.size());
}

// The big-endian number of `size` bytes at `at`; false past the end.
bool BigEndian(const std::string& bytes, uint64_t at, uint64_t size, uint64_t& r_value) {
    // Compares by subtraction, after `at` is known to be within the bytes, because `at + size`
    // could wrap around for a huge offset.
    if (size == 0 || size > 8 || at > bytes.size() || size > bytes.size() - at) return false;
    r_value = 0;
    // Each byte pushes the earlier ones up by eight bits: 0x01 0x02 gives 0x0102, or 258.
    for (uint64_t i = 0; i < size; ++i)
        r_value = (r_value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return true;
}

// A binary list whose text holds a NUL is refused before it is parsed: the parser stops the
// program on such a UTF-16 key (it asserts that a key's length is its C length) and cuts an
// 8-bit text short at the NUL, so two keys could become one. Objects the table places outside
// the bytes are left for the parser to refuse.
bool BinaryTextHoldsNul(const std::string& bytes) {
    // 40 bytes are the 8 of the header and the 32 of the trailer, so the trailer reads below stay
    // in range.
    if (bytes.compare(0, 8, "bplist00") != 0 || bytes.size() < 40) return false;
    size_t trailer = bytes.size() - 32;
    // From the trailer's start, byte 6 is the width of an offset in the table, bytes 8 to 15 the
    // number of objects, and bytes 24 to 31 where the offset table begins.
    uint64_t offset_size = static_cast<unsigned char>(bytes[trailer + 6]);
    uint64_t count = 0, table = 0;
    if (!BigEndian(bytes, trailer + 8, 8, count) || !BigEndian(bytes, trailer + 24, 8, table))
        return false;
    for (uint64_t i = 0; i < count; ++i) {
        uint64_t at = 0;
        // Bounding `i` by division keeps `i * offset_size` from overflowing when the trailer
        // claims a huge count, and ends the loop once the table runs out.
        if (offset_size == 0 || offset_size > 8 || i > (bytes.size() - table) / offset_size ||
            !BigEndian(bytes, table + i * offset_size, offset_size, at))
            return false;
        // Past the end: the parser refuses it only if it is reached, so the rest is looked at.
        if (at >= bytes.size()) continue;
        unsigned char marker = static_cast<unsigned char>(bytes[at]);
        // The high nibble is the object's kind: 5 is text of one byte a character, 6 is UTF-16 of
        // two. Other kinds are skipped.
        uint64_t unit = (marker >> 4) == 0x5 ? 1 : (marker >> 4) == 0x6 ? 2 : 0;
        if (unit == 0) continue;
        // A low nibble under 15 is the length itself, counted in characters: 0x62 is two UTF-16
        // units, so four bytes. With 15 the length follows: 0x5F 0x10 0x14 is a text of 20 bytes
        // starting at `at + 3`.
        uint64_t length = marker & 0x0F;
        uint64_t start = at + 1;
        if (length == 0x0F) {
            // The length as an integer object of 2^n bytes.
            if (start >= bytes.size()) continue;
            unsigned char int_marker = static_cast<unsigned char>(bytes[start]);
            if ((int_marker >> 4) != 0x1 || (int_marker & 0x0F) > 3) continue;
            uint64_t width = uint64_t(1) << (int_marker & 0x0F);
            if (!BigEndian(bytes, start + 1, width, length)) continue;
            start += 1 + width;
        }
        // Dividing the room left by the unit avoids overflow in `length * 2`.
        if (start > bytes.size() || length > (bytes.size() - start) / unit) continue;
        for (uint64_t j = 0; j < length; ++j) {
            // In UTF-16 both bytes of a unit must be zero, since a single zero byte is ordinary
            // there: "A" is 0x00 0x41.
            bool nul = unit == 1 ? bytes[start + j] == '\0'
                                 : bytes[start + 2 * j] == '\0' && bytes[start + 2 * j + 1] == '\0';
            if (nul) return true;
        }
    }
    return false;
}

// The count in the marker at `at` (a nibble, or after it an integer object of 2^n bytes) and
// where the object's contents begin; false when it does not fit the bytes.
bool MarkerCount(const std::string& bytes, uint64_t at, uint64_t& r_count, uint64_t& r_start) {
    // For example 0xA3 gives a count of 3 with contents at `at + 1`, and 0xAF 0x11 0x01 0x00 gives
    // 256 with contents at `at + 4`.
    if (at >= bytes.size()) return false;
    r_count = static_cast<unsigned char>(bytes[at]) & 0x0F;
    r_start = at + 1;
    if (r_count != 0x0F) return true;
    if (r_start >= bytes.size()) return false;
    unsigned char int_marker = static_cast<unsigned char>(bytes[r_start]);
    if ((int_marker >> 4) != 0x1 || (int_marker & 0x0F) > 3) return false;
    uint64_t width = uint64_t(1) << (int_marker & 0x0F);
    if (!BigEndian(bytes, r_start + 1, width, r_count)) return false;
    r_start += 1 + width;
    return true;
}

// The parser recurses once a level and copies an object for every reference to it, so a binary
// list nested deeper than any settings file, holding a cycle, or whose shared objects expand
// past kMaxObjects is refused before it can overflow the stack or fill the memory. A trailer or
// table the parser will refuse anyway is left to it. Each object is explored once, its height and
// its expanded size kept.
bool BinaryNestsTooFar(const std::string& bytes) {
    // Walks the containers depth first with its own stack in `path`, so deep input cannot exhaust
    // the program's stack here. True means refuse; false also covers input that is not binary or
    // whose trailer does not fit.
    if (bytes.compare(0, 8, "bplist00") != 0 || bytes.size() < 40) return false;
    size_t trailer = bytes.size() - 32;
    uint64_t offset_size = static_cast<unsigned char>(bytes[trailer + 6]);
    uint64_t ref_size = static_cast<unsigned char>(bytes[trailer + 7]);
    uint64_t count = 0, top = 0, table = 0;
    if (!BigEndian(bytes, trailer + 8, 8, count) || !BigEndian(bytes, trailer + 16, 8, top) ||
        !BigEndian(bytes, trailer + 24, 8, table))
        return false;
    // The table is proved to fit before the vectors below are sized by `count`, so a false count
    // cannot ask for more entries than the file has bytes.
    if (offset_size == 0 || offset_size > 8 || ref_size == 0 || ref_size > 8 ||
        table > bytes.size() || count > (bytes.size() - table) / offset_size || top >= count)
        return false;
    // One container being explored: its object number, where its references start, how many there
    // are and which is next, the greatest height among its children so far, and its expanded size,
    // which starts at 1 for itself.
    struct Frame {
        uint64_t object, refs, count, next;
        int below;
        uint64_t expanded;
    };
    // The references an object holds (none for a kind that holds no others).
    auto holds = [&](uint64_t object, Frame& r_frame) {
        uint64_t at = 0, items = 0, start = 0;
        if (!BigEndian(bytes, table + object * offset_size, offset_size, at) ||
            !MarkerCount(bytes, at, items, start))
            return false;
        unsigned char kind = static_cast<unsigned char>(bytes[at]) >> 4;
        if (kind != 0xA && kind != 0xC && kind != 0xD) return false;
        // A dictionary lists all its key references and then all its value references, so a count
        // of 3 means 6 references. The clamp keeps the doubling from wrapping to a small number
        // that would pass the next test.
        if (kind == 0xD) items = items > UINT64_MAX / 2 ? UINT64_MAX : items * 2;
        if (start > bytes.size() || items > (bytes.size() - start) / ref_size) return false;
        r_frame = {object, start, items, 0, 0, 1};
        return true;
    };
    // 0: not seen; kOnPath: being explored; else 1 + the height of the object's containers.
    constexpr uint8_t kOnPath = 0xFF;
    std::vector<uint8_t> height(count, 0);
    std::vector<uint64_t> expanded(count, 0);
    std::vector<Frame> path;
    Frame first{};
    // A top object that holds no others cannot nest.
    if (!holds(top, first)) return false;
    path.push_back(first);
    height[top] = kOnPath;
    while (!path.empty()) {
        Frame& frame = path.back();
        if (frame.next == frame.count) {
            // The results are copied out of the frame before pop_back, which ends the life of what
            // `frame` refers to. A container with only leaves has height 1, and the depth limit
            // keeps heights far below kOnPath.
            int done = frame.below + 1;
            uint64_t size = frame.expanded;
            height[frame.object] = static_cast<uint8_t>(done);
            expanded[frame.object] = size;
            path.pop_back();
            if (path.empty()) break;
            // The finished child reports to its parent, which keeps the greatest height but the
            // sum of the sizes.
            if (done > path.back().below) path.back().below = done;
            path.back().expanded += size;
            // Testing after each addition also keeps the sums small enough never to overflow. For
            // example, 21 arrays, each naming the next twice and the last one empty, are only 21
            // deep but expand to 2^21 - 1 objects, past the limit of 2^20.
            if (path.back().expanded > kMaxObjects) return true;
            continue;
        }
        uint64_t child = 0;
        bool known =
            BigEndian(bytes, frame.refs + frame.next * ref_size, ref_size, child) && child < count;
        // Advanced before the child is explored, so the parent goes on with the next reference
        // when the child's frame is popped.
        ++frame.next;
        // A reference the parser cannot follow holds nothing further; the rest is looked at.
        if (!known) {
            if (++frame.expanded > kMaxObjects) return true;
            continue;
        }
        // The child is one of its own ancestors: a cycle, which would never stop expanding.
        if (height[child] == kOnPath) return true;
        if (height[child] != 0) {
            // `path` holds the containers from the top down to this one, so the sum is the depth
            // reached through the child. With 60 on the path, a child of height 4 passes and one
            // of height 5 is refused.
            if (path.size() + height[child] > static_cast<size_t>(kMaxDepth)) return true;
            if (height[child] > frame.below) frame.below = height[child];
            // A shared object is not explored again, but its full size counts for each reference,
            // as the parser copies it each time.
            frame.expanded += expanded[child];
            if (frame.expanded > kMaxObjects) return true;
            continue;
        }
        Frame next{};
        if (!holds(child, next)) {
            // A leaf counts as one object and adds no height.
            if (++frame.expanded > kMaxObjects) return true;
            continue;
        }
        if (path.size() + 1 > static_cast<size_t>(kMaxDepth)) return true;
        height[child] = kOnPath;
        // May move the vector's storage, so `frame` must not be used after this.
        path.push_back(next);
    }
    return false;
}

// The same of an XML list: its array and dictionary elements nested deeper than any settings
// file. Comments and character data are passed over.
bool XmlNestsTooDeep(const std::string& bytes) {
    // Counts container tags without building anything. Text that breaks off inside a tag or a
    // comment returns false and is left to the parser.
    if (bytes.compare(0, 8, "bplist00") == 0) return false;
    int depth = 0;
    size_t at = 0;
    while ((at = bytes.find('<', at)) != std::string::npos) {
        for (const auto& [opening, closing] :
             {std::pair<const char*, const char*>{"<!--", "-->"}, {"<![CDATA[", "]]>"}}) {
            if (bytes.compare(at, strlen(opening), opening) != 0) continue;
            size_t end = bytes.find(closing, at + strlen(opening));
            if (end == std::string::npos) return false;
            // Moves to the closing mark, whose '>' the search below then finds; tags written
            // inside the comment or character data are never counted.
            at = end;
        }
        size_t end = bytes.find('>', at);
        if (end == std::string::npos) return false;
        bool closing = at + 1 < end && bytes[at + 1] == '/';
        size_t name = at + 1 + (closing ? 1 : 0);
        bool container = false;
        for (const char* kind : {"array", "dict"}) {
            size_t length = strlen(kind);
            // The character after the name must end it, so a tag such as <arrays> is not taken for
            // <array>.
            if (bytes.compare(name, length, kind) == 0 && name + length <= end &&
                strchr("> \t\r\n/", bytes[name + length]) != nullptr)
                container = true;
        }
        // A self-closing element such as <dict/> opens no level. For <array><dict/></array> the
        // depth goes 1, 1, 0.
        if (container && bytes[end - 1] != '/') {
            depth += closing ? -1 : 1;
            if (depth > kMaxDepth) return true;
        }
        at = end + 1;
    }
    return false;
}

}  // namespace

ZPObject* ZPPropertyListReadFile(const std::string& path) {
    std::string bytes;
    if (!ReadBytes(path, bytes)) return nullptr;
    return ZPPropertyListRead(bytes);
}

ZPObject* ZPPropertyListRead(const std::string& bytes) {
    // The emptiness and size tests come first, so the scans run only on input of accepted size,
    // and all of the tests come before the parser.
    if (bytes.empty() || bytes.size() > kZPPropertyListMaxBytes || BinaryTextHoldsNul(bytes) ||
        BinaryNestsTooFar(bytes) || XmlNestsTooDeep(bytes))
        return nullptr;
    plist_t root = nullptr;
    plist_from_memory(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) return nullptr;
    ZPObject* object = FromNode(root, 0);
    // FromNode reads text and data through pointers into this tree, so it is freed only once the
    // conversion is done.
    plist_free(root);
    return object;
}

// The XML is complete in memory before the file is opened, because "wb" empties the file at once:
// an object that cannot be converted leaves the existing file as it was.
bool ZPPropertyListWriteFile(const std::string& path, const ZPObject& object) {
    plist_t root = ToNode(object, 0);
    if (root == nullptr) return false;
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root, &xml, &length);
    plist_free(root);
    if (xml == nullptr) return false;
    FILE* file = fopen(path.c_str(), "wb");
    bool written = file != nullptr && fwrite(xml, 1, length, file) == length;
    // Buffered bytes may reach the disk only at fclose, so its failure counts as a failed write.
    if (file != nullptr && fclose(file) != 0) written = false;
    plist_to_xml_free(xml);
    return written;
}

// Gives the first value whose text key matches, or null. The reference is borrowed: the caller
// must not release it, and must retain it to use it after the dictionary is gone.
ZPObject* ZPDictionaryValue(const ZPDictionary& dictionary, const std::string& key) {
    for (size_t i = 0; i < dictionary.Count(); ++i)
        if (dictionary.KeyAt(i)->Kind() == ZPKind::kString &&
            dictionary.KeyAt(i)->Description() == key)
            return dictionary.ValueAt(i);
    return nullptr;
}

ZPBundleFolder ZPBundleFolder::Main() {
    char buffer[4096];
    // readlink adds no terminator, so the string is built from the returned length. On failure the
    // length is -1 and an empty path is used.
    ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    ZPBundleFolder bundle;
    bundle.path_ = ZPPathByDeletingLastComponent(
        length > 0 ? std::string(buffer, static_cast<size_t>(length)) : "");
    return bundle;
}

// On failure `r_bundle` keeps its old value.
bool ZPBundleFolder::WithPath(const std::string& path, ZPBundleFolder& r_bundle) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    r_bundle.path_ = path;
    return true;
}

// Joins the folder, the name and the type: "Root" and "plist" look for "Root.plist", while an
// empty type adds no dot. Anything that exists at the path is accepted, folders included; `r_path`
// is set only on success.
bool ZPBundleFolder::PathForResource(const std::string& name, const std::string& type,
                                     std::string& r_path) const {
    std::string path = path_ + "/" + name + (type.empty() ? "" : "." + type);
    struct stat info;
    if (stat(path.c_str(), &info) != 0) return false;
    r_path = path;
    return true;
}

ZPUserDefaults& ZPUserDefaults::Standard() {
    // Never deleted, so the defaults stay usable while other static objects are being destroyed at
    // exit.
    static ZPUserDefaults* const defaults = new ZPUserDefaults;
    return *defaults;
}

// Called with `lock_` held by the public methods. A missing or unreadable file still counts as
// loaded and is not tried again until Reset.
void ZPUserDefaults::LoadOnce() {
    if (loaded_) return;
    // Set before the loop below because SetObject calls LoadOnce itself; set later, the two would
    // call each other without end. Its second taking of `lock_` is why the mutex is recursive.
    loaded_ = true;
    const char* path = getenv("ZQ_USER_DEFAULTS");
    if (path == nullptr || *path == '\0') return;
    ZPObject* stored = ZPPropertyListReadFile(path);
    if (stored == nullptr) return;
    if (stored->Kind() == ZPKind::kDictionary) {
        const auto& dictionary = static_cast<const ZPDictionary&>(*stored);
        for (size_t i = 0; i < dictionary.Count(); ++i)
            SetObject(dictionary.ValueAt(i), dictionary.KeyAt(i)->Description());
    }
    stored->Release();
    // SetObject marked the store as changed for each loaded value, though these already match the
    // file.
    changed_ = false;
}

// Registered values are fallbacks for CopyObjectForKey. They are never written to the file and do
// not mark the store as changed.
void ZPUserDefaults::RegisterDefaults(const ZPDictionary& defaults) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    for (size_t i = 0; i < defaults.Count(); ++i) {
        ZPObject*& slot = registered_[defaults.KeyAt(i)->Description()];
        // Retained before the old value is released, so registering the same object again cannot
        // destroy it in between.
        ZPObject* value = defaults.ValueAt(i)->Retain();
        if (slot != nullptr) slot->Release();
        slot = value;
    }
}

bool ZPUserDefaults::Synchronize() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Needed before writing, since the file is replaced whole: stored values not yet loaded would
    // be lost.
    LoadOnce();
    const char* path = getenv("ZQ_USER_DEFAULTS");
    // Without a file to write to, the values live in memory only and this counts as success.
    if (path == nullptr || *path == '\0') return true;
    std::vector<ZPObject*> keys, values;
    for (const auto& [key, value] : values_) {
        keys.push_back(ZPString::MakeUtf8(key.data(), key.size()));
        // Borrowed from `values_`, so only the keys, made here, are released below.
        values.push_back(value);
    }
    ZPDictionary* dictionary = ZPDictionary::Make(keys.data(), values.data(), keys.size());
    for (ZPObject* key : keys)
        key->Release();
    bool written = ZPPropertyListWriteFile(path, *dictionary);
    dictionary->Release();
    if (written) changed_ = false;
    return written;
}

// A set value wins over a registered one. The result is retained under the lock, so a later
// SetObject on another thread cannot destroy it while the caller uses it; the caller releases it.
ZPObject* ZPUserDefaults::CopyObjectForKey(const std::string& key) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    LoadOnce();
    auto found = values_.find(key);
    if (found != values_.end()) return found->second->Retain();
    found = registered_.find(key);
    return found != registered_.end() ? found->second->Retain() : nullptr;
}

void ZPUserDefaults::SetObject(ZPObject* object, const std::string& key) {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    LoadOnce();
    auto found = values_.find(key);
    if (found != values_.end()) {
        found->second->Release();
        values_.erase(found);
    }
    // A null object just removes the key, after which CopyObjectForKey falls back to the
    // registered value.
    if (object != nullptr) values_[key] = object->Retain();
    changed_ = true;
}

void ZPUserDefaults::SetBool(bool value, const std::string& key) {
    SetObject(value ? ZPNumber::True() : ZPNumber::False(), key);
}

void ZPUserDefaults::Reset() {
    std::lock_guard<std::recursive_mutex> hold(lock_);
    // Unsaved changes are written while the values are still held. Clearing `loaded_` below makes
    // the next access read the file afresh.
    if (loaded_ && changed_) (void)Synchronize();
    for (auto& [key, value] : values_)
        value->Release();
    for (auto& [key, value] : registered_)
        value->Release();
    values_.clear();
    registered_.clear();
    loaded_ = false;
    changed_ = false;
}

ZPNavigationController* ZPNavigationController::MakeWithRoot(ZPViewController* root) {
    auto* navigation = new ZPNavigationController;
    navigation->root_ = root;
    if (root != nullptr) root->Retain();
    return navigation;
}

ZPNavigationController::~ZPNavigationController() {
    if (root_ != nullptr) root_->Release();
}

void ZPNavigationController::DidAppear() {
    // The cast gives null for a null root, and for a controller that does not take part in
    // navigation, so both are passed over.
    if (auto* child = dynamic_cast<ZPNavigationChild*>(root_)) child->DidAppearInNavigation();
}

ZPSettingsViewController* ZPSettingsViewController::Make() {
    return new ZPSettingsViewController;
}

void ZPSettingsViewController::DidAppearInNavigation() {
    ZPRecord("settings shows \"" + title + "\" done button " +
             (show_done_button ? "true" : "false"));
    ZPSimulator* simulator = ZPSimulator::Current();
    if (simulator == nullptr) return;
    // Keeps the controller alive until the simulator replies, as both callbacks use `this`. Each
    // callback gives the reference back as its last step, because the release may destroy the
    // controller. With no simulator nothing is retained and the delegate is not called.
    Retain();
    simulator->Interact(
        "settings",
        [this](const ZPAnswer& answer) {
            Answer(answer.steps[0].text);
            Release();
        },
        [this] {
            // Holds no "set " step, so nothing is stored and the delegate is simply told that the
            // screen ended.
            Answer("done");
            Release();
        });
}

// Reads steps such as "set volume=5; set name=Bob; done". The first semicolon is at 12, so 8
// characters from index 4 give "volume=5", stored as the integer 5; then "Bob" is stored as text,
// and "done" ends the loop.
void ZPSettingsViewController::Answer(const std::string& text) {
    std::string rest = text;
    while (rest.compare(0, 4, "set ") == 0) {
        size_t semicolon = rest.find(';');
        // With no semicolon the count is still huge after the subtraction, and substr stops at the
        // end of the text.
        std::string pair = rest.substr(4, semicolon - 4);
        // Only the first '=' splits, so "a=b=c" sets "a" to "b=c". Without one, the whole pair is
        // the key and the value is empty.
        size_t equals = pair.find('=');
        std::string key = pair.substr(0, equals);
        std::string value = equals == std::string::npos ? "" : pair.substr(equals + 1);
        ZPRecord("settings set " + key + " = " + value);
        ZPObject* object = CellValue(value);
        if (object != nullptr) {
            ZPUserDefaults::Standard().SetObject(object, key);
            // The defaults hold their own reference, so the one from CellValue is given up.
            object->Release();
        }
        rest = semicolon == std::string::npos ? "" : rest.substr(semicolon + 1);
        while (!rest.empty() && rest.front() == ' ')
            rest.erase(0, 1);
    }
    // Called last, so the delegate finds the new values already in the defaults.
    if (delegate != nullptr) delegate->SettingsViewControllerDidEnd(*this);
}
