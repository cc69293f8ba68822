// The start-up and shut-down step of every foundation kind, called in a fixed order by
// QVInitialize and QVFinalize.
#pragma once

extern "C" {

// Pairs a start step that can fail with a stop step that cannot. QVInitialize runs the start steps
// in the order declared here and gives up at the first false, so the steps after it do not run;
// QVFinalize runs the stop steps from the last pair back to the first.
[[nodiscard]] bool QVUnicodeInitialize(void);
void QVUnicodeFinalize(void);
[[nodiscard]] bool QVStringInitialize(void);
void QVStringFinalize(void);
[[nodiscard]] bool QVNameInitialize(void);
void QVNameFinalize(void);
[[nodiscard]] bool QVErrorInitialize(void);
void QVErrorFinalize(void);
[[nodiscard]] bool QVTypeInfoInitialize(void);
void QVTypeInfoFinalize(void);
[[nodiscard]] bool QVForeignTypesInitialize(void);
void QVForeignTypesFinalize(void);
[[nodiscard]] bool QVNumberInitialize(void);
void QVNumberFinalize(void);
[[nodiscard]] bool QVArrayInitialize(void);
void QVArrayFinalize(void);
[[nodiscard]] bool QVListInitialize(void);
void QVListFinalize(void);
[[nodiscard]] bool QVSetInitialize(void);
void QVSetFinalize(void);
[[nodiscard]] bool QVDataInitialize(void);
void QVDataFinalize(void);
[[nodiscard]] bool QVRecordInitialize(void);
void QVRecordFinalize(void);
[[nodiscard]] bool QVLocaleInitialize(void);
void QVLocaleFinalize(void);
[[nodiscard]] bool QVProperListInitialize(void);
void QVProperListFinalize(void);
[[nodiscard]] bool QVStreamInitialize(void);
void QVStreamFinalize(void);
// Makes names, strings and error types, so the steps of those kinds must have succeeded before
// this one.
[[nodiscard]] bool QVJavaBridgeInitialize(void);
void QVJavaBridgeFinalize(void);
[[nodiscard]] bool QVObjcInitialize(void);
void QVObjcFinalize(void);

}  // extern "C"
