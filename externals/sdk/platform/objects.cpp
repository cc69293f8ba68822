/*
 * Implements reference-counted values, a per-thread stack of autorelease pools, and text
 * conversion. Autorelease hands one reference to the innermost pool of the calling thread, and
 * popping that pool releases it, so push and pop must pair up on one thread. Arrays and
 * dictionaries retain what they are given and release it when destroyed. Strings are held as
 * UTF-16 and converted on the way in and out, either as UTF-8 or as Windows-1252 bytes.
 */
#include "externals/sdk/platform/objects.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Windows-1252's characters at 0x80 to 0x9F; 0 where it has none.
const char16_t kHighControls[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Each thread has its own stack, hence no lock; the last vector is the innermost pool.
thread_local std::vector<std::vector<ZPObject*>> tPools;

// The lead byte carries the top bits and each following byte six more: U+20AC becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::string Join(const std::vector<std::string>& parts, const char* separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i)
        out += (i > 0 ? separator : "") + parts[i];
    return out;
}

}  // namespace

ZPObject* ZPObject::Retain() {
    // Relaxed order is enough, as the caller must already hold a reference to call this.
    if (!IsConstant()) references_.fetch_add(1, std::memory_order_relaxed);
    return this;
}

void ZPObject::Release() {
    if (IsConstant()) return;
    // The acquire-release order makes the other holders' earlier writes visible to the thread that
    // drops the last reference, before it deletes.
    if (references_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
}

// The count stays unchanged: the pool takes over a reference the caller holds. An object added
// twice is released twice.
ZPObject* ZPObject::Autorelease() {
    // Without a pool the object is kept: a leak, never a use after free.
    if (!tPools.empty()) tPools.back().push_back(this);
    return this;
}

void ZPPoolPush() {
    tPools.emplace_back();
}

void ZPPoolPop() {
    if (tPools.empty()) return;
    // The pool leaves the stack before its objects are released, because a destructor may
    // autorelease more; those then go to the outer pool and not into the list being walked.
    std::vector<ZPObject*> drained = std::move(tPools.back());
    tPools.pop_back();
    for (ZPObject* object : drained)
        object->Release();
}

size_t ZPPoolDepth() {
    return tPools.size();
}

ZPNull* ZPNull::Get() {
    static ZPNull* const null = new ZPNull;
    return null;
}

// Gives null when the object cannot be allocated, as do the other Make functions here, so callers
// have to check.
ZPNumber* ZPNumber::MakeInteger(int64_t value) {
    ZPNumber* number = new (std::nothrow) ZPNumber;
    if (number != nullptr) {
        number->form_ = Form::kInteger;
        number->integer_ = value;
    }
    return number;
}

ZPNumber* ZPNumber::MakeReal(double value) {
    ZPNumber* number = new (std::nothrow) ZPNumber;
    if (number != nullptr) {
        number->form_ = Form::kReal;
        number->real_ = value;
    }
    return number;
}

// Booleans are shared objects that store 1 or 0 as an integer, which is what Integer and
// Description then give.
ZPNumber* ZPNumber::True() {
    static ZPNumber* const value = [] {
        ZPNumber* number = new ZPNumber;
        number->form_ = Form::kBoolean;
        number->integer_ = 1;
        return number;
    }();
    return value;
}

ZPNumber* ZPNumber::False() {
    static ZPNumber* const value = [] {
        ZPNumber* number = new ZPNumber;
        number->form_ = Form::kBoolean;
        number->integer_ = 0;
        return number;
    }();
    return value;
}

double ZPNumber::Real() const {
    return form_ == Form::kReal ? real_ : static_cast<double>(integer_);
}

int64_t ZPNumber::Integer() const {
    if (form_ != Form::kReal) return integer_;
    // Out of range reals saturate rather than overflow.
    if (!(real_ > -9.2e18)) return INT64_MIN;
    if (!(real_ < 9.2e18)) return INT64_MAX;
    return static_cast<int64_t>(real_);
}

std::string ZPNumber::Description() const {
    if (form_ != Form::kReal) return std::to_string(integer_);
    // The shortest decimal form that reads back to the same double.
    char text[32];
    // 0.25 fails with one digit ("0.2") and stops at two; 17 digits are enough for any finite
    // double. NaN never equals itself, so it runs through all the rounds and keeps the last text.
    for (int precision = 1; precision <= 17; ++precision) {
        snprintf(text, sizeof text, "%.*g", precision, real_);
        if (strtod(text, nullptr) == real_) break;
    }
    return text;
}

ZPString* ZPString::MakeUtf16(std::u16string text) {
    ZPString* string = new (std::nothrow) ZPString;
    if (string != nullptr) string->text_ = std::move(text);
    return string;
}

ZPString* ZPString::MakeUtf8(const char* text, size_t length) {
    std::u16string units;
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < length;) {
        uint32_t code = bytes[i];
        size_t extra = code < 0x80             ? 0
                       : (code & 0xE0) == 0xC0 ? 1
                       : (code & 0xF0) == 0xE0 ? 2
                       : (code & 0xF8) == 0xF0 ? 3
                                               : 4;
        // An extra of 4 marks a byte that cannot start a character. Otherwise the following bytes
        // must lie inside the text: with length 3, a lead byte at index 1 that needs two more is
        // refused, as 1 + 2 reaches 3.
        if (extra == 4 || i + extra >= length + (extra == 0 ? 1 : 0)) return nullptr;
        if (extra > 0) code &= 0x3F >> extra;
        for (size_t k = 1; k <= extra; ++k) {
            if ((bytes[i + k] & 0xC0) != 0x80) return nullptr;
            code = (code << 6) | (bytes[i + k] & 0x3F);
        }
        i += extra + 1;
        if (code >= 0x10000) {
            // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves F600 here, which gives
            // D83D and DE00.
            code -= 0x10000;
            units += static_cast<char16_t>(0xD800 + (code >> 10));
            units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            units += static_cast<char16_t>(code);
        }
    }
    return MakeUtf16(std::move(units));
}

// Each byte becomes exactly one unit, so no content is refused: 0x80 becomes U+20AC, while 0x81
// has no character and keeps its own code.
ZPString* ZPString::MakeNative(const char* text, size_t length) {
    std::u16string units;
    for (size_t i = 0; i < length; ++i) {
        auto byte = static_cast<unsigned char>(text[i]);
        char16_t unit = byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : byte;
        units += unit != 0 || byte == 0 ? unit : static_cast<char16_t>(byte);
    }
    return MakeUtf16(std::move(units));
}

std::string ZPString::Utf8() const {
    std::string out;
    for (size_t i = 0; i < text_.size(); ++i) {
        uint32_t code = text_[i];
        // A high surrogate is joined only with a low one right after it, which the ++i below then
        // consumes.
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < text_.size() && text_[i + 1] >= 0xDC00 &&
            text_[i + 1] < 0xE000)
            code = 0x10000 + ((code - 0xD800) << 10) + (text_[++i] - 0xDC00);
        AppendUtf8(out, code);
    }
    return out;
}

// One unit without a byte fails the whole text, and r_text is then left as it was.
bool ZPString::Native(std::string& r_text) const {
    std::string out;
    for (char16_t unit : text_) {
        if (unit < 0x80 || (unit >= 0xA0 && unit < 0x100)) {
            out += static_cast<char>(unit);
            continue;
        }
        int found = -1;
        // The five bytes without a character read as their own code; they go back the same way.
        if (unit >= 0x80 && unit < 0xA0 && kHighControls[unit - 0x80] == 0) found = unit - 0x80;
        // The table's zero entries cannot match, since units below 0x80 were handled above.
        for (int k = 0; k < 32 && found < 0; ++k)
            if (kHighControls[k] == unit) found = k;
        if (found < 0) return false;
        out += static_cast<char>(0x80 + found);
    }
    r_text = std::move(out);
    return true;
}

ZPData* ZPData::Make(const void* bytes, size_t length) {
    ZPData* data = new (std::nothrow) ZPData;
    // With a length of 0 the pointer is not touched, so it may be null.
    if (data != nullptr && length > 0) data->bytes_.assign(static_cast<const char*>(bytes), length);
    return data;
}

std::string ZPData::Description() const {
    static const char kHex[] = "0123456789abcdef";
    std::string out = "<";
    for (unsigned char byte : bytes_) {
        out += kHex[byte >> 4];
        out += kHex[byte & 15];
    }
    return out + ">";
}

// The elements must not be null; the caller keeps its own references to them.
ZPArray* ZPArray::Make(ZPObject* const* elements, size_t count) {
    ZPArray* array = new (std::nothrow) ZPArray;
    if (array == nullptr) return nullptr;
    for (size_t i = 0; i < count; ++i)
        array->elements_.push_back(elements[i]->Retain());
    return array;
}

ZPArray::~ZPArray() {
    for (ZPObject* element : elements_)
        element->Release();
}

std::string ZPArray::Description() const {
    std::vector<std::string> parts;
    for (ZPObject* element : elements_)
        parts.push_back(element->Description());
    return "(" + Join(parts, ", ") + ")";
}

ZPDictionary* ZPDictionary::Make(ZPObject* const* keys, ZPObject* const* values, size_t count) {
    ZPDictionary* dictionary = new (std::nothrow) ZPDictionary;
    if (dictionary == nullptr) return nullptr;
    for (size_t i = 0; i < count; ++i) {
        bool replaced = false;
        for (auto& entry : dictionary->entries_) {
            // Only string keys are compared, by their text; other keys are simply appended. For a
            // repeated key the first key object and its position stay, and the later value wins.
            if (entry.first->Kind() == ZPKind::kString && keys[i]->Kind() == ZPKind::kString &&
                static_cast<ZPString*>(entry.first)->Text() ==
                    static_cast<ZPString*>(keys[i])->Text()) {
                // Retained before the old value is released, in case both are the same object.
                values[i]->Retain();
                entry.second->Release();
                entry.second = values[i];
                replaced = true;
                break;
            }
        }
        if (!replaced) dictionary->entries_.emplace_back(keys[i]->Retain(), values[i]->Retain());
    }
    return dictionary;
}

ZPDictionary::~ZPDictionary() {
    for (auto& [key, value] : entries_) {
        key->Release();
        value->Release();
    }
}

std::string ZPDictionary::Description() const {
    std::vector<std::string> parts;
    for (const auto& [key, value] : entries_)
        parts.push_back(key->Description() + " = " + value->Description());
    return "{" + Join(parts, "; ") + "}";
}
