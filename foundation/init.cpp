// Foundation start-up and shut-down: the kinds start in a fixed order, the value core second,
// and stop in the reverse order except that the value core goes last.
#include "foundation/init_steps.h"
#include "foundation/value_private.h"

namespace {

// The foundation's start-up interns some two hundred values and an engine opening a hundred
// more: the table is sized for them once instead of being rebuilt at each capacity on the way.
constexpr uint32_t kStartUpUniqueValues = 390;

bool ReserveStartUpUniqueValues(void) {
    return QVValueReserveUniqueTable(kStartUpUniqueValues);
}

}  // namespace

extern "C" {

bool QVInitialize(void) {
    using Step = bool (*)(void);
    static constexpr Step kSteps[] = {
        QVUnicodeInitialize,    QVValueInitialize,        ReserveStartUpUniqueValues,
        QVStringInitialize,     QVNameInitialize,         QVErrorInitialize,
        QVTypeInfoInitialize,   QVForeignTypesInitialize, QVNumberInitialize,
        QVArrayInitialize,      QVListInitialize,         QVSetInitialize,
        QVDataInitialize,       QVRecordInitialize,       QVLocaleInitialize,
        QVProperListInitialize, QVStreamInitialize,       QVJavaBridgeInitialize,
        QVObjcInitialize,
    };
    for (Step step : kSteps)
        if (!step()) return false;
    return true;
}

void QVFinalize(void) {
    using Step = void (*)(void);
    // The bridges' types hold names and strings, so they go before those kinds do.
    static constexpr Step kSteps[] = {
        QVObjcFinalize,     QVJavaBridgeFinalize, QVStreamFinalize, QVProperListFinalize,
        QVLocaleFinalize,   QVRecordFinalize,     QVDataFinalize,   QVSetFinalize,
        QVListFinalize,     QVArrayFinalize,      QVNumberFinalize, QVForeignTypesFinalize,
        QVTypeInfoFinalize, QVErrorFinalize,      QVNameFinalize,   QVStringFinalize,
        QVUnicodeFinalize,  QVValueFinalize,
    };
    for (Step step : kSteps)
        step();
}

}  // extern "C"
