// Foundation start-up and shut-down: the kinds start in a fixed order, the value core second,
// and stop in the reverse order except that the value core goes last.
#include "foundation/init_steps.h"
#include "foundation/value_private.h"

extern "C" {

bool QVInitialize(void) {
    using Step = bool (*)(void);
    static constexpr Step kSteps[] = {
        QVUnicodeInitialize,    QVValueInitialize,    QVStringInitialize,       QVNameInitialize,
        QVErrorInitialize,      QVTypeInfoInitialize, QVForeignTypesInitialize, QVNumberInitialize,
        QVArrayInitialize,      QVListInitialize,     QVSetInitialize,          QVDataInitialize,
        QVRecordInitialize,     QVLocaleInitialize,   QVProperListInitialize,   QVStreamInitialize,
        QVJavaBridgeInitialize, QVObjcInitialize,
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
