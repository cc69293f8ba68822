// The start-up and shut-down step of every foundation kind, called in a fixed order by
// QVInitialize and QVFinalize.
#pragma once

extern "C" {

bool QVUnicodeInitialize(void);
void QVUnicodeFinalize(void);
bool QVStringInitialize(void);
void QVStringFinalize(void);
bool QVNameInitialize(void);
void QVNameFinalize(void);
bool QVErrorInitialize(void);
void QVErrorFinalize(void);
bool QVTypeInfoInitialize(void);
void QVTypeInfoFinalize(void);
bool QVForeignTypesInitialize(void);
void QVForeignTypesFinalize(void);
bool QVNumberInitialize(void);
void QVNumberFinalize(void);
bool QVArrayInitialize(void);
void QVArrayFinalize(void);
bool QVListInitialize(void);
void QVListFinalize(void);
bool QVSetInitialize(void);
void QVSetFinalize(void);
bool QVDataInitialize(void);
void QVDataFinalize(void);
bool QVRecordInitialize(void);
void QVRecordFinalize(void);
bool QVLocaleInitialize(void);
void QVLocaleFinalize(void);
bool QVProperListInitialize(void);
void QVProperListFinalize(void);
bool QVStreamInitialize(void);
void QVStreamFinalize(void);
bool QVJavaBridgeInitialize(void);
void QVJavaBridgeFinalize(void);
bool QVObjcInitialize(void);
void QVObjcFinalize(void);

}  // extern "C"
