// Which operations the value core calls for each type code. A kind adds its row when it exists.
#include "foundation/value_private.h"

const QVValueKindOperations* QVValueKindOperationsFor(uint32_t type_code) {
    switch (type_code) {
        case kQVValueTypeCodeNumber:
            return &kQVNumberKindOperations;
        case kQVValueTypeCodeName:
            return &kQVNameKindOperations;
        case kQVValueTypeCodeString:
            return &kQVStringKindOperations;
        case kQVValueTypeCodeData:
            return &kQVDataKindOperations;
        case kQVValueTypeCodeArray:
            return &kQVArrayKindOperations;
        case kQVValueTypeCodeList:
            return &kQVListKindOperations;
        case kQVValueTypeCodeSet:
            return &kQVSetKindOperations;
        case kQVValueTypeCodeProperList:
            return &kQVProperListKindOperations;
        case kQVValueTypeCodeRecord:
            return &kQVRecordKindOperations;
        case kQVValueTypeCodeTypeInfo:
            return &kQVTypeInfoKindOperations;
        case kQVValueTypeCodeError:
            return &kQVErrorKindOperations;
        case kQVValueTypeCodeHandler:
            return &kQVHandlerKindOperations;
        case kQVValueTypeCodeForeignValue:
            return &kQVForeignValueKindOperations;
        default:
            return nullptr;
    }
}
