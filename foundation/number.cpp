// Number values and their answers to the value core.
#include <cmath>
#include <cstdio>

#include "foundation/init_steps.h"
#include "foundation/number.h"
#include "foundation/string.h"
#include "foundation/value_private.h"

extern "C" {
QVNumberRef kQVZero = nullptr;
QVNumberRef kQVOne = nullptr;
QVNumberRef kQVMinusOne = nullptr;
}

namespace {

constexpr uint32_t kFlagReal = 0x1;

struct NumberRecord {
    QVValueHeader header;
    union {
        int32_t integer;
        double real;
    };
};

const NumberRecord* Record(QVNumberRef number) {
    return QVValueRecord<NumberRecord>(number);
}

bool Equal(QVValueRef left, QVValueRef right) {
    auto a = static_cast<QVNumberRef>(left), b = static_cast<QVNumberRef>(right);
    // A NaN equals only another NaN, so equality stays transitive and agrees with the hash.
    if (QVNumberIsReal(a) && QVNumberIsReal(b) && std::isnan(Record(a)->real) &&
        std::isnan(Record(b)->real))
        return true;
    if ((QVNumberIsReal(a) && std::isnan(Record(a)->real)) ||
        (QVNumberIsReal(b) && std::isnan(Record(b)->real)))
        return false;
    return QVNumberCompareTo(a, b) == 0;
}

uint32_t Hash(QVValueRef value) {
    auto number = static_cast<QVNumberRef>(value);
    return QVNumberIsReal(number) ? QVHashDouble(Record(number)->real)
                                  : QVHashInteger(Record(number)->integer);
}

bool Describe(QVValueRef value, QVStringRef& r_description) {
    auto number = static_cast<QVNumberRef>(value);
    char text[400];
    int length = QVNumberIsReal(number)
                     ? std::snprintf(text, sizeof text, "%lf", Record(number)->real)
                     : std::snprintf(text, sizeof text, "%d", Record(number)->integer);
    return QVStringCreateWithNativeChars(text, size_t(length), r_description);
}

bool Create(uint32_t flags, QVNumberRef& r_number, auto&& fill) {
    QVValueRef value;
    if (!QVValueAllocate(kQVValueTypeCodeNumber, sizeof(NumberRecord), value)) return false;
    auto record = QVValueRecord<NumberRecord>(value);
    record->header.flags |= flags;
    fill(*record);
    r_number = static_cast<QVNumberRef>(value);
    return true;
}

}  // namespace

const QVValueKindOperations kQVNumberKindOperations = {nullptr, nullptr, Equal, Hash, Describe};

extern "C" {

bool QVNumberInitialize(void) {
    return QVNumberCreateWithInteger(0, kQVZero) && QVNumberCreateWithInteger(1, kQVOne) &&
           QVNumberCreateWithInteger(-1, kQVMinusOne);
}

void QVNumberFinalize(void) {
    QVValueRelease(kQVMinusOne);
    QVValueRelease(kQVOne);
    QVValueRelease(kQVZero);
    kQVZero = kQVOne = kQVMinusOne = nullptr;
}

bool QVNumberCreateWithInteger(int32_t value, QVNumberRef& r_number) {
    return Create(0, r_number, [value](NumberRecord& record) { record.integer = value; });
}

bool QVNumberCreateWithReal(double value, QVNumberRef& r_number) {
    return Create(kFlagReal, r_number, [value](NumberRecord& record) { record.real = value; });
}

bool QVNumberIsInteger(QVNumberRef number) {
    return !QVNumberIsReal(number);
}

bool QVNumberIsReal(QVNumberRef number) {
    return (Record(number)->header.flags & kFlagReal) != 0;
}

double QVNumberFetchAsReal(QVNumberRef number) {
    return QVNumberIsReal(number) ? Record(number)->real : double(Record(number)->integer);
}

int32_t QVNumberCompareTo(QVNumberRef left, QVNumberRef right) {
    if (QVNumberIsInteger(left) && QVNumberIsInteger(right)) {
        int32_t a = Record(left)->integer, b = Record(right)->integer;
        return a < b ? -1 : a > b ? 1 : 0;
    }
    double a = QVNumberFetchAsReal(left), b = QVNumberFetchAsReal(right);
    return a < b ? -1 : a > b ? 1 : 0;
}

}  // extern "C"
