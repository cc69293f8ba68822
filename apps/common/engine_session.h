// What the developer programs share around a headless engine: their output in UTF-8, the
// message box on the standard output, execution errors, parameters of a call, and starting and
// stopping the engine. Messages of their own begin with the program's name.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/auto_ref.h"

class QVExecContext;
class QVParameter;
class QVScriptErrorList;

// The name the program's own messages begin with ("scriptrun: ...").
extern const char* gAppProgramName;

// A string as UTF-8 for the terminal.
std::string Utf8(QVStringRef string);
void PrintLine(QVStringRef text);
// The list's text, when there is any, as one or more lines.
void PrintErrors(const QVScriptErrorList& list);
// The message box observer: each put becomes the standard output's text, ended by one line
// feed (its own or an added one).
void ShowMessageBox(QVExecContext& context, QVStringRef text);
bool CreateUtf8String(const char* text, QVAutoStringRef& r_string);
// "NAME: " and the text of the result, or the fallback when the result is empty.
void PrintResult(const std::string& fallback);

// The parameters of one call, deleted with the list.
struct ParameterList {
    ParameterList() = default;
    ParameterList(const ParameterList&) = delete;
    ParameterList& operator=(const ParameterList&) = delete;
    ~ParameterList();

    // The texts as value parameters after those already there; false when memory runs out.
    bool Append(char** texts, int count);

    QVParameter* first = nullptr;
};

// The exit status of a sent handler call: 1 when it was not handled (said so) or failed, else
// 0 with a function's value printed; the execution errors are printed after it and fail it too.
int HandlerCallStatus(uint32_t status, const char* handler, bool is_function);

// Opens a library of builder modules, which registers them as built-in ones: before the
// machine starts, so it reads them with its own. False after saying why.
bool OpenModuleLibrary(const char* path);
// Once the machine started: each module of the opened libraries gets as its resources folder
// the library's path without its extension (timezone.so: timezone). False when memory ran out.
bool GiveModuleLibrariesTheirResources();
// Before the machine stops.
void ForgetModuleLibraries();

// Starts the foundation, the system services and a headless engine with the command line;
// false after saying so.
bool StartEngine(int argc, char** argv);
void StopEngine();
// A run during which memory ran out may be incomplete whatever it printed: it says so and
// fails.
int OutOfMemoryStatus(int status);
// What the main loop does after each event: the deferred actions, the closed stacks destroyed,
// the removed scripts purged and the default stack back to the persistent one.
void EndEvent();
