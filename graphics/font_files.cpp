// The font files loaded for this process only, from which the private font collection is made.
#include "foundation/auto_ref.h"
#include "foundation/proper_list.h"
#include "graphics/font.h"

namespace {

// None stands for the empty list.
QVProperListRef sFiles = nullptr;

bool Contains(QVProperListRef list, QVStringRef path, uint32_t& r_index) {
    return list != nullptr && QVProperListFirstIndexOfElement(list, path, 0, r_index);
}

// The list becomes the loaded files once the collection is made from it.
bool Replace(QVProperListRef list) {
    if (!QVGFontRebuildCollection(list)) return false;
    if (sFiles != nullptr) QVValueRelease(sFiles);
    sFiles = static_cast<QVProperListRef>(QVValueRetain(list));
    return true;
}

}  // namespace

extern "C" {

bool QVGFontAddFontFile(QVStringRef path) {
    uint32_t index = 0;
    if (path == nullptr) return false;
    if (Contains(sFiles, path, index)) return true;
    QVAutoProperListRef copy;
    bool made = sFiles != nullptr ? QVProperListMutableCopy(sFiles, copy.Out())
                                  : QVProperListCreateMutable(copy.Out());
    return made && QVProperListPushElementOntoBack(copy, path) && Replace(copy);
}

bool QVGFontRemoveFontFile(QVStringRef path) {
    uint32_t index = 0;
    if (path == nullptr || !Contains(sFiles, path, index)) return true;
    QVAutoProperListRef copy;
    return QVProperListMutableCopy(sFiles, copy.Out()) && QVProperListRemoveElement(copy, index) &&
           Replace(copy);
}

uint32_t QVGFontGetFontFileCount(void) {
    return sFiles != nullptr ? QVProperListGetLength(sFiles) : 0;
}

void QVGFontForgetFontFiles(void) {
    if (sFiles != nullptr) QVValueRelease(sFiles);
    sFiles = nullptr;
}

}  // extern "C"
