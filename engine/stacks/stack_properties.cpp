// The stack's property table: its own rows before the base object's.
#include <iterator>

#include "engine/objects/property_access.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_value.h"
#include "engine/stacks/stack.h"

namespace {

// A property without a keyword of the language: it reads as true and ignores what is set.
constexpr uint32_t kPropertyAlwaysTrue = 314;

// The base properties a stack has none of.
enum : uint32_t {
    kPropertyShowBorder = 227,
    kPropertyLockLocation = 260,
    kPropertyDisabled = 261,
    kPropertyEnabled = 262,
    kPropertyThreeD = 268,
    kPropertyBorderWidth = 275,
    kPropertyToolTip = 366,
    kPropertyUnicodeToolTip = 367,
    kPropertyLayer = 459,
};

void GetTrue(QVExecContext&, void*, bool& r_value) {
    r_value = true;
}

void IgnoreSet(QVExecContext&, void*, bool) {}

constexpr QVPropertyEntry Row(uint32_t id, int32_t type, QVPropertyAccessor getter,
                              QVPropertyAccessor setter) {
    return {id, false, type, nullptr, getter, setter, false, false, 0};
}

// A row without accessors hides the base row: neither reading nor setting it works.
constexpr QVPropertyEntry Hidden(uint32_t id, int32_t type) {
    return Row(id, type, nullptr, nullptr);
}

const QVPropertyEntry kStackEntries[] = {
    Row(kPropertyAlwaysTrue, kQVPropertyTypeBool, QVPropertyAccessorOf(GetTrue),
        QVPropertyAccessorOf(IgnoreSet)),
    Hidden(kPropertyShowBorder, kQVPropertyTypeBool),
    Hidden(kPropertyBorderWidth, kQVPropertyTypeInt16),
    Hidden(kPropertyEnabled, kQVPropertyTypeBool),
    Hidden(kPropertyDisabled, kQVPropertyTypeBool),
    Hidden(kPropertyThreeD, kQVPropertyTypeBool),
    Hidden(kPropertyLockLocation, kQVPropertyTypeBool),
    Hidden(kPropertyToolTip, kQVPropertyTypeString),
    Hidden(kPropertyUnicodeToolTip, kQVPropertyTypeData),
    Hidden(kPropertyLayer, kQVPropertyTypeInt16),
};

const QVPropertyTable kStackPropertyTable = {&kQVObjectPropertyTable,
                                             uint32_t(std::size(kStackEntries)), kStackEntries};

}  // namespace

const QVPropertyTable* QVStack::GetPropertyTable() const {
    return &kStackPropertyTable;
}
