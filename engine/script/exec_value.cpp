// Execution values: release, adoption, copies and payload moves.
#include "engine/script/exec_value.h"

#include <cstring>

extern "C" {

// Tags foundation references with the kind that matches their type, answers range questions about
// kinds, and carries payloads from one holder to another. Adopting and moving pass on the
// reference they are given, while copying makes a second one that the new holder must release. The
// destination is overwritten without a release, so it must own nothing beforehand.
void QVExecValueAdoptValueRef(QVExecValue& r_value, QVValueRef value) {
    r_value.bits = 0;
    r_value.valueref_value = value;
    switch (value == nullptr ? kQVValueTypeCodeNull : QVValueGetTypeCode(value)) {
        case kQVValueTypeCodeNull:
            r_value.kind = kQVExecValueKindNone;
            break;
        case kQVValueTypeCodeBoolean:
            r_value.kind = kQVExecValueKindBooleanRef;
            break;
        case kQVValueTypeCodeNumber:
            r_value.kind = kQVExecValueKindNumberRef;
            break;
        case kQVValueTypeCodeName:
            r_value.kind = kQVExecValueKindNameRef;
            break;
        case kQVValueTypeCodeString:
            r_value.kind = kQVExecValueKindStringRef;
            break;
        case kQVValueTypeCodeData:
            r_value.kind = kQVExecValueKindDataRef;
            break;
        case kQVValueTypeCodeArray:
            r_value.kind = kQVExecValueKindArrayRef;
            break;
        default:
            r_value.kind = kQVExecValueKindValueRef;
            break;
    }
}

bool QVExecValueKindIsReference(uint32_t kind) {
    // Relies on the reference kinds being numbered 1 to 7 without a gap. Kind 0 answers false even
    // when its payload holds kQVNull.
    return kind >= kQVExecValueKindValueRef && kind <= kQVExecValueKindNumberRef;
}

bool QVExecValueKindIsNumeric(uint32_t kind) {
    return kind == kQVExecValueKindUInt || kind == kQVExecValueKindInt ||
           kind == kQVExecValueKindDouble || kind == kQVExecValueKindFloat;
}

bool QVExecValueCopyReference(const QVExecValue& value, QVExecValue& r_copy) {
    QVValueRef copy;
    if (!QVValueCopy(value.valueref_value, copy)) {
        // The emptied copy can still be released by the caller without touching a reference.
        r_copy = QVExecValueEmpty();
        return false;
    }
    r_copy.bits = 0;
    r_copy.valueref_value = copy;
    // The kind is carried over, not derived again: a string tagged 1 stays 1, where adoption would
    // tag it 3.
    r_copy.kind = value.kind;
    return true;
}

void QVExecValueMove(uint32_t kind, const QVExecValue& source, void* r_storage) {
    switch (kind) {
        case kQVExecValueKindNone: {
            // The storage owns one reference to kQVNull: the source's, or a new one.
            QVValueRef null =
                source.valueref_value != nullptr ? source.valueref_value : QVValueRetain(kQVNull);
            std::memcpy(r_storage, &null, sizeof(QVValueRef));
            return;
        }
        case kQVExecValueKindUInt:
        case kQVExecValueKindInt:
        case kQVExecValueKindFloat:
        case kQVExecValueKindPoint:
            std::memcpy(r_storage, &source.bits, 4);
            return;
        case kQVExecValueKindBool:
        case kQVExecValueKindChar:
            std::memcpy(r_storage, &source.bits, 1);
            return;
        case kQVExecValueKindColor:
            // Exactly the size of QVColor; copying all 8 payload bytes would overrun the storage
            // by two.
            std::memcpy(r_storage, &source.bits, 6);
            return;
        default:
            // Reference kinds, Double and Rectangle arrive here. An unknown kind such as 17 leaves
            // the storage as it was.
            if (kind <= kQVExecValueKindRectangle) std::memcpy(r_storage, &source.bits, 8);
            return;
    }
}

}  // extern "C"
