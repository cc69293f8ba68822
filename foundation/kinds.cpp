// Which operations the value core calls for each type code. A kind adds its row when it exists.
#include "foundation/value_private.h"

const QVValueKindOperations* const kQVValueKindOperationsTable[16] = {
    nullptr,                         // null
    nullptr,                         // boolean
    &kQVNumberKindOperations,        // number
    &kQVNameKindOperations,          // name
    &kQVStringKindOperations,        // string
    &kQVDataKindOperations,          // data
    &kQVArrayKindOperations,         // array
    &kQVListKindOperations,          // list
    &kQVSetKindOperations,           // set
    &kQVProperListKindOperations,    // proper list
    nullptr,                         // custom: its type's callbacks
    &kQVRecordKindOperations,        // record
    &kQVHandlerKindOperations,       // handler
    &kQVTypeInfoKindOperations,      // type information
    &kQVErrorKindOperations,         // error
    &kQVForeignValueKindOperations,  // foreign value
};
static_assert(kQVValueTypeCodeNumber == 2 && kQVValueTypeCodeName == 3 &&
                  kQVValueTypeCodeString == 4 && kQVValueTypeCodeData == 5 &&
                  kQVValueTypeCodeArray == 6 && kQVValueTypeCodeList == 7 &&
                  kQVValueTypeCodeSet == 8 && kQVValueTypeCodeProperList == 9 &&
                  kQVValueTypeCodeCustom == 10 && kQVValueTypeCodeRecord == 11 &&
                  kQVValueTypeCodeHandler == 12 && kQVValueTypeCodeTypeInfo == 13 &&
                  kQVValueTypeCodeError == 14 && kQVValueTypeCodeForeignValue == 15,
              "the table's rows follow the type codes");

const QVValueKindOperations* QVValueKindOperationsFor(uint32_t type_code) {
    return type_code < 16 ? kQVValueKindOperationsTable[type_code] : nullptr;
}
