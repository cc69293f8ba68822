// The settings and the output that only a server run of the engine gives meaning to: the
// desktop engine reads fixed values, ignores what is set and has nowhere to put output.
#pragma once

#include <cstdint>

#include "foundation/string.h"
#include "foundation/value.h"

class QVExecContext;

extern "C" {

// The empty error mode, "crlf" and "windows-1252" as the property tables number them.
uint32_t QVServerGetErrorMode(QVExecContext& context);
void QVServerSetErrorMode(QVExecContext& context, uint32_t mode);
uint32_t QVServerGetOutputLineEndings(QVExecContext& context);
void QVServerSetOutputLineEndings(QVExecContext& context, uint32_t endings);
uint32_t QVServerGetOutputTextEncoding(QVExecContext& context);
void QVServerSetOutputTextEncoding(QVExecContext& context, uint32_t encoding);
int32_t QVServerGetSessionLifetime(QVExecContext& context);
void QVServerSetSessionLifetime(QVExecContext& context, int32_t lifetime);
// Each getter gives a new reference to the empty string; each setter answers true.
QVStringRef QVServerGetSessionSavePath(QVExecContext& context);
bool QVServerSetSessionSavePath(QVExecContext& context, QVStringRef path);
QVStringRef QVServerGetSessionCookieName(QVExecContext& context);
bool QVServerSetSessionCookieName(QVExecContext& context, QVStringRef name);
QVStringRef QVServerGetSessionId(QVExecContext& context);
bool QVServerSetSessionId(QVExecContext& context, QVStringRef id);
// The put command's header, content, markup and binary forms: false, there being no output.
bool QVServerPutOutput(QVExecContext& context, uint32_t kind, QVValueRef data);

}  // extern "C"
