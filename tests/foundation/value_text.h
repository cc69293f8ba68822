// Texts of foundation values for the tests of foreign values, handlers, pickles and bridges.
#pragma once

#include <string>

#include "foundation_fixture.h"

inline std::string Text(QVStringRef string) {
    if (Missing(string)) return {};
    std::string text;
    for (uint32_t i = 0; i < QVStringGetLength(string); ++i)
        text.push_back(QVNativeCharFromUnicodeLossy(QVStringGetCharAtIndex(string, i)));
    return text;
}

inline std::string Description(QVValueRef value) {
    if (Missing(value)) return {};
    Owned<QVStringRef> description;
    EXPECT_TRUE(QVValueCopyDescription(value, description.out()));
    return Text(description);
}

// The message of the pending error, which is caught and released; "(none)" without one.
inline std::string CaughtMessage() {
    QVErrorRef error;
    if (!QVErrorCatch(error)) return "(none)";
    std::string message = Text(QVErrorGetMessage(error));
    QVValueRelease(error);
    return message;
}

// The type of the pending error without catching it; null without one.
inline QVTypeInfoRef PendingErrorType() {
    QVErrorRef error = QVErrorPeek();
    return error != nullptr ? QVValueGetTypeInfo(error) : nullptr;
}
