// Small array and colour helpers of the script core.
#include "engine/script/services.h"

#include "foundation/array.h"
#include "foundation/string.h"

extern "C" {

bool QVArrayIsSequence(QVArrayRef array) {
    uint32_t count = QVArrayGetCount(array);
    // Keys are distinct, so every index from 1 to the count present means nothing else is.
    for (uint32_t index = 1; index <= count; ++index) {
        QVValueRef element;
        if (index > uint32_t(INT32_MAX) ||
            !QVArrayFetchValueAtIndex(array, int32_t(index), element))
            return false;
    }
    return true;
}

bool QVColorFormat(const QVColor& color, QVStringRef& r_string) {
    return QVStringFormat(r_string, "%d,%d,%d", color.red >> 8, color.green >> 8, color.blue >> 8);
}

}  // extern "C"
