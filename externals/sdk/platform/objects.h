// The platform's native objects that externals exchange with scripts: reference-counted strings
// (UTF-16 inside), numbers, data, arrays, dictionaries and the null object, with a stack of
// autorelease pools per thread. One shared library serves every external of a process, as the
// platform's own frameworks would.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#define ZP_EXPORT __attribute__((visibility("default")))

enum class ZPKind : uint8_t { kNull, kNumber, kString, kData, kArray, kDictionary };

class ZP_EXPORT ZPObject {
public:
    ZPObject() = default;
    ZPObject(const ZPObject&) = delete;
    ZPObject& operator=(const ZPObject&) = delete;

    virtual ZPKind Kind() const = 0;
    // The description text, in UTF-8.
    virtual std::string Description() const = 0;

    ZPObject* Retain();
    void Release();
    // Released when the thread's innermost pool drains; the object itself.
    ZPObject* Autorelease();

protected:
    virtual ~ZPObject() = default;
    // The constants are never freed.
    virtual bool IsConstant() const { return false; }

private:
    std::atomic<uint32_t> references_{1};
};

class ZP_EXPORT ZPNull final : public ZPObject {
public:
    static ZPNull* Get();
    ZPKind Kind() const override { return ZPKind::kNull; }
    std::string Description() const override { return "<null>"; }

protected:
    bool IsConstant() const override { return true; }
};

class ZP_EXPORT ZPNumber final : public ZPObject {
public:
    enum class Form : uint8_t { kInteger, kReal, kBoolean };
    static ZPNumber* MakeInteger(int64_t value);
    static ZPNumber* MakeReal(double value);
    // The two boolean constants.
    static ZPNumber* True();
    static ZPNumber* False();

    ZPKind Kind() const override { return ZPKind::kNumber; }
    std::string Description() const override;
    Form GetForm() const { return form_; }
    double Real() const;
    // The integer itself (64 bits kept); a real's value truncated.
    int64_t Integer() const;
    bool IsBooleanConstant() const { return form_ == Form::kBoolean; }

protected:
    bool IsConstant() const override { return form_ == Form::kBoolean; }

private:
    Form form_ = Form::kInteger;
    int64_t integer_ = 0;
    double real_ = 0;
};

class ZP_EXPORT ZPString final : public ZPObject {
public:
    static ZPString* MakeUtf16(std::u16string text);
    // None when the text is not valid UTF-8.
    static ZPString* MakeUtf8(const char* text, size_t length);
    // From the native 8-bit encoding, Windows-1252.
    static ZPString* MakeNative(const char* text, size_t length);

    ZPKind Kind() const override { return ZPKind::kString; }
    std::string Description() const override { return Utf8(); }
    const std::u16string& Text() const { return text_; }
    std::string Utf8() const;
    // False when a character has no Windows-1252 form.
    [[nodiscard]] bool Native(std::string& r_text) const;

private:
    std::u16string text_;
};

class ZP_EXPORT ZPData final : public ZPObject {
public:
    static ZPData* Make(const void* bytes, size_t length);
    ZPKind Kind() const override { return ZPKind::kData; }
    std::string Description() const override;
    const std::string& Bytes() const { return bytes_; }

private:
    std::string bytes_;
};

class ZP_EXPORT ZPArray final : public ZPObject {
public:
    // Each element is retained.
    static ZPArray* Make(ZPObject* const* elements, size_t count);
    ZPKind Kind() const override { return ZPKind::kArray; }
    std::string Description() const override;
    size_t Count() const { return elements_.size(); }
    ZPObject* At(size_t index) const { return elements_[index]; }

protected:
    ~ZPArray() override;

private:
    std::vector<ZPObject*> elements_;
};

class ZP_EXPORT ZPDictionary final : public ZPObject {
public:
    // Keys are meant to be strings; a key of another kind is kept, for the callers to refuse.
    // Each key and value is retained; insertion order is kept and a repeated key replaces.
    static ZPDictionary* Make(ZPObject* const* keys, ZPObject* const* values, size_t count);
    ZPKind Kind() const override { return ZPKind::kDictionary; }
    std::string Description() const override;
    size_t Count() const { return entries_.size(); }
    ZPObject* KeyAt(size_t index) const { return entries_[index].first; }
    ZPObject* ValueAt(size_t index) const { return entries_[index].second; }

protected:
    ~ZPDictionary() override;

private:
    std::vector<std::pair<ZPObject*, ZPObject*>> entries_;
};

// The thread's pools, innermost last.
ZP_EXPORT void ZPPoolPush();
ZP_EXPORT void ZPPoolPop();
ZP_EXPORT size_t ZPPoolDepth();
