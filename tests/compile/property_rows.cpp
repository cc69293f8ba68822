// Property rows for tests/scripts/property-rows-test: the rows of ZQ_ROW_CASE 0 have the
// accessors and descriptors their type codes name and build; every other case is one row with
// one of the wrong shape, which must not build.
#include "engine/script/property_value.h"

void GetInt16(QVExecContext&, void*, int16_t&) {}
void SetInt16(QVExecContext&, void*, int16_t) {}
void GetUInt16(QVExecContext&, void*, uint16_t&) {}
void GetOptionalUInt16(QVExecContext&, void*, uint16_t*&) {}
void SetOptionalUInt16(QVExecContext&, void*, uint16_t*) {}
void GetBool(QVExecContext&, void*, bool&) {}
void SetBool(QVExecContext&, void*, bool) {}
void GetMixedBool(QVExecContext&, void*, bool&, bool&) {}
void GetUInt32(QVExecContext&, void*, uint32_t&) {}
void SetUInt32(QVExecContext&, void*, uint32_t) {}
void GetCustom(QVExecContext&, void*, void*) {}
void SetCustom(QVExecContext&, void*, const void*) {}
void GetIntegers(QVExecContext&, void*, uint32_t&, int32_t*&) {}
void GetDoubles(QVExecContext&, void*, uint32_t&, double*&) {}
void SetIntegers(QVExecContext&, void*, uint32_t, int32_t*) {}

extern const QVExecEnumDescriptor kEnum;
const QVPropertyCustomDescriptor kCustom = {"custom", 2, nullptr, nullptr, nullptr};

#ifndef ZQ_ROW_CASE
#define ZQ_ROW_CASE 0
#endif

const QVPropertyEntry kRows[] = {
#if ZQ_ROW_CASE == 0
    QVPropertyRow<kQVPropertyTypeInt16>(1, GetInt16, SetInt16),
    QVPropertyRow<kQVPropertyTypeUInt16>(2, GetUInt16, nullptr),
    QVPropertyRow<kQVPropertyTypeOptionalUInt16>(3, GetOptionalUInt16, SetOptionalUInt16),
    QVPropertyRow<kQVPropertyTypeMixedBool>(4, GetMixedBool, SetBool),
    QVPropertyRow<kQVPropertyTypeUInt>(5, GetUInt32, nullptr),
    QVPropertyRow<kQVPropertyTypeEnum>(6, GetUInt32, SetUInt32, &kEnum),
    QVPropertyRow<kQVPropertyTypeCustom>(7, GetCustom, SetCustom, &kCustom),
    QVPropertyRow<kQVPropertyTypeIntegerListCommas>(8, GetIntegers, SetIntegers),
    QVPropertyRow<kQVPropertyTypeAny>(9, nullptr, nullptr),
#elif ZQ_ROW_CASE == 1   // a bool getter on a 16-bit row
    QVPropertyRow<kQVPropertyTypeInt16>(1, GetBool, SetInt16),
#elif ZQ_ROW_CASE == 2   // a setter of the optional shape on a plain row
    QVPropertyRow<kQVPropertyTypeUInt16>(2, GetUInt16, SetOptionalUInt16),
#elif ZQ_ROW_CASE == 3   // a plain getter on an optional row
    QVPropertyRow<kQVPropertyTypeOptionalUInt16>(3, GetUInt16, SetOptionalUInt16),
#elif ZQ_ROW_CASE == 4   // a plain getter on a mixed row
    QVPropertyRow<kQVPropertyTypeMixedBool>(4, GetBool, SetBool),
#elif ZQ_ROW_CASE == 5   // a setter on a read-only row
    QVPropertyRow<kQVPropertyTypeUInt>(5, GetUInt32, SetUInt32),
#elif ZQ_ROW_CASE == 6   // a custom descriptor on an enumeration row
    QVPropertyRow<kQVPropertyTypeEnum>(6, GetUInt32, SetUInt32, &kCustom),
#elif ZQ_ROW_CASE == 7   // a plain getter on a custom row
    QVPropertyRow<kQVPropertyTypeCustom>(7, GetUInt32, SetCustom, &kCustom),
#elif ZQ_ROW_CASE == 8   // a list getter of another element
    QVPropertyRow<kQVPropertyTypeIntegerListCommas>(8, GetDoubles, SetIntegers),
#elif ZQ_ROW_CASE == 9   // a descriptor on a type without one
    QVPropertyRow<kQVPropertyTypeInt16>(1, GetInt16, SetInt16, &kCustom),
#elif ZQ_ROW_CASE == 10  // an accessor filled without the row maker
    {1, false, kQVPropertyTypeInt16, nullptr, QVPropertyAccessor(GetInt16), nullptr, false, false,
     0},
#endif
};
