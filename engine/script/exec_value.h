// Execution values: what an expression yields. Either a reference to a foundation value or an
// inline scalar, point, colour or rectangle, tagged with its kind, so numbers and geometry pass
// between expressions without making foundation values.
#pragma once

#include <cstdint>

#include "engine/script/geometry.h"
#include "foundation/string.h"
#include "foundation/value.h"

enum QVExecValueKind : uint32_t {
    kQVExecValueKindNone = 0,  // the payload may hold kQVNull
    kQVExecValueKindValueRef = 1,
    kQVExecValueKindBooleanRef = 2,
    kQVExecValueKindStringRef = 3,
    kQVExecValueKindNameRef = 4,
    kQVExecValueKindDataRef = 5,
    kQVExecValueKindArrayRef = 6,
    kQVExecValueKindNumberRef = 7,
    kQVExecValueKindUInt = 8,
    kQVExecValueKindInt = 9,
    kQVExecValueKindBool = 10,
    kQVExecValueKindDouble = 11,
    kQVExecValueKindFloat = 12,
    kQVExecValueKindChar = 13,  // one native character
    kQVExecValueKindPoint = 14,
    kQVExecValueKindColor = 15,
    kQVExecValueKindRectangle = 16,
};

// An 8-byte payload and its kind. Kinds 1 to 7 own one reference (kind 0 owns its payload when
// it holds one); the other kinds own nothing. Copy only through the operations below.
struct QVExecValue {
    union {
        QVValueRef valueref_value;
        QVBooleanRef booleanref_value;
        QVStringRef stringref_value;
        QVNameRef nameref_value;
        QVDataRef dataref_value;
        QVArrayRef arrayref_value;
        QVNumberRef numberref_value;
        uint32_t uint_value;
        int32_t int_value;
        bool bool_value;
        double double_value;
        float float_value;
        char char_value;
        QVPoint point_value;
        QVColor color_value;
        QVRectangle rectangle_value;
        uint64_t bits;
    };
    uint32_t kind;
};

static_assert(sizeof(QVRectangle) == 8 && sizeof(QVColor) == 6 && sizeof(QVPoint) == 4,
              "execution value payloads are at most 8 bytes");

// An empty execution value: kind 0, no payload.
inline QVExecValue QVExecValueEmpty() {
    QVExecValue value;
    value.bits = 0;
    value.kind = kQVExecValueKindNone;
    return value;
}

// An empty text value, as an argument left out is passed: kind 2 holding the empty string.
inline QVExecValue QVExecValueEmptyText() {
    QVExecValue value = QVExecValueEmpty();
    value.stringref_value = static_cast<QVStringRef>(QVValueRetain(kQVEmptyString));
    value.kind = kQVExecValueKindStringRef;
    return value;
}

extern "C" {

// Releases the reference of kinds 0 to 7, then clears payload and kind. Inline, since nearly
// every operand passes through it and most hold a number with nothing to release.
inline void QVExecValueRelease(QVExecValue& x_value) {
    if (x_value.kind <= kQVExecValueKindNumberRef && x_value.valueref_value != nullptr)
        QVValueRelease(x_value.valueref_value);
    x_value.bits = 0;
    x_value.kind = kQVExecValueKindNone;
}
// Takes the reference without retaining it; the kind follows the value's type: null 0,
// boolean 2, number 7, name 4, string 3, data 5, array 6, any other 1.
void QVExecValueAdoptValueRef(QVExecValue& r_value, QVValueRef value);
[[nodiscard]] bool QVExecValueKindIsReference(uint32_t kind);
// Kinds 8, 9, 11 and 12.
[[nodiscard]] bool QVExecValueKindIsNumeric(uint32_t kind);
// Reference kinds (and kind 0 with a payload) take a copy (QVValueCopy); false only when that
// copy fails, leaving r_copy empty.
[[nodiscard]] bool QVExecValueCopyReference(const QVExecValue& value, QVExecValue& r_copy);
[[nodiscard]] inline bool QVExecValueCopy(const QVExecValue& value, QVExecValue& r_copy) {
    if (value.kind <= kQVExecValueKindNumberRef && value.valueref_value != nullptr)
        return QVExecValueCopyReference(value, r_copy);
    r_copy = value;
    return true;
}
// Moves the payload of a value of that kind into the storage of the kind, without retaining:
// kind 0 writes kQVNull (the storage then owns one reference to it, the source's or a new
// one); kinds above 16 write nothing.
void QVExecValueMove(uint32_t kind, const QVExecValue& source, void* r_storage);

}  // extern "C"

// A move-only owner of one execution value, released when the owner goes.
class QVAutoExecValue {
public:
    QVAutoExecValue() : m_value(QVExecValueEmpty()) {}
    // Adopts what value owns.
    explicit QVAutoExecValue(const QVExecValue& value) : m_value(value) {}
    QVAutoExecValue(const QVAutoExecValue&) = delete;
    QVAutoExecValue& operator=(const QVAutoExecValue&) = delete;
    QVAutoExecValue(QVAutoExecValue&& other) noexcept : m_value(other.Take()) {}
    QVAutoExecValue& operator=(QVAutoExecValue&& other) noexcept {
        if (this != &other) {
            QVExecValueRelease(m_value);
            m_value = other.Take();
        }
        return *this;
    }
    ~QVAutoExecValue() { QVExecValueRelease(m_value); }

    const QVExecValue& Get() const { return m_value; }
    // The slot for an evaluator's out-parameter: whatever was held is released first.
    QVExecValue& Out() {
        QVExecValueRelease(m_value);
        return m_value;
    }
    // Hands the value to the caller; the owner is empty afterwards.
    [[nodiscard]] QVExecValue Take() {
        QVExecValue value = m_value;
        m_value = QVExecValueEmpty();
        return value;
    }

private:
    QVExecValue m_value;
};
