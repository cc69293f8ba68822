/*
 * Defines a small external whose handlers exercise the stub layer's parameter types, result types
 * and error paths. CallHandler finds a row of the handler table by name, and the row's outer stub
 * passes a body to XJStubOuter. The body lets XJStubBegin check and convert the values by a
 * declaration, calls the implementation, and gives its result to XJStubEnd. A raised error travels
 * beside the return value as the pending error and decides the outcome. Each declaration, the size
 * of the body's argument array and the XJArg member read for a parameter must agree.
 */
#include "tests/externals/test_external.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "externals/sdk/xj_stub.h"
#if !XJ_WINDOWS_FORM
#include "externals/sdk/platform/objects.h"
#endif

// Both counters only go up, so a test has to compare them with an earlier reading.
int gZqtestStartups = 0;
int gZqtestShutdowns = 0;

bool zqtestStartup(void) {
    ++gZqtestStartups;
    return true;
}

void zqtestShutdown(void) {
    ++gZqtestShutdowns;
}

namespace {

const XJEnumWord kColourWords[] = {{"red", 1}, {"green", 2}, {"blue", 3}};
// The count has to match the number of rows in the word table, and the same holds for kAcl below.
const XJEnum kColour = {kColourWords, 3};
// The last row gives 6 an empty word, so a result of 6 is found in the table and yields empty
// text, unlike a number that has no row.
const XJEnumWord kAclWords[] = {{"private", 0},
                                {"public read", 1},
                                {"public read write", 2},
                                {"authenticated read", 3},
                                {"bucket owner read", 4},
                                {"bucket owner full control", 5},
                                {"", 6}};
const XJEnum kAcl = {kAclWords, 7};

// Gives a heap copy, because the handlers build their text in a local string that is gone when
// they return. The copy ends at the first zero byte.
char* Duplicate(const std::string& text) {
    return strdup(text.c_str());
}

// ---- The implementations ----

char* zqtestEcho(const char* pText, int32_t pCount, bool pFlag, int32_t pColour) {
    std::string text;
    // A count of zero or less adds nothing, so only the separators, flag and colour remain, as in
    // "|false|1".
    for (int32_t i = 0; i < pCount; ++i)
        text += pText;
    return Duplicate(text + "|" + (pFlag ? "true" : "false") + "|" + std::to_string(pColour));
}

void zqtestRaise(const char* pText) {
    // With pText itself as the format, a text such as "100% %s %d" would make the formatter read
    // arguments that were not passed.
    XJExceptionRaise("%s", pText);
}

char* zqtestRaiseAndReturn(const char* pText) {
    XJExceptionRaise("%s", pText);
    // Raising only records the error and control comes back, so this return is reached. It gives
    // the stub both an error and a value to choose between.
    return Duplicate("returned");
}

char* zqtestNone() {
    return Duplicate("none");
}

int32_t zqtestAcl(int32_t pAcl, int32_t pShift) {
    // The sum may leave the range of the table on purpose: 1 + 40 gives 41, which has no word.
    return pAcl + pShift;
}

void zqtestLong(int32_t pLength) {
    // The star takes the field width from pLength and the 0 pads with zeros, so 4 gives "0007".
    // The length of the error text thus follows the argument.
    XJExceptionRaise("%0*d", pLength, 7);
}

bool zqtestFlag(bool pFlag) {
    return !pFlag;
}

// ---- The stubs ----

const XJParam kEchoParams[] = {
    {"pText", XJParamType::kCString, false, 0, nullptr, nullptr},
    {"pCount", XJParamType::kInt, true, 1, nullptr, nullptr},
    {"pFlag", XJParamType::kBool, true, 0, nullptr, nullptr},
    {"pColour", XJParamType::kEnum, true, 1, nullptr, &kColour},
};
// The 4 must equal the rows above and the size of the args array in the body. In a parameter row
// the third field makes it optional and the fourth is the value used when it is left out, so a
// missing count becomes 1.
const XJHandlerDecl kEcho = {kEchoParams, 4, XJResultType::kCString, nullptr};

void do_handler__zqtestEcho(XJStubCall* call) {
    XJArg args[4];
    // False means a wrong count or a failed fetch. The implementation must not run then, since
    // args may not be filled.
    if (!XJStubBegin(*call, kEcho, args)) return;
    XJArg value;
    // Each argument is read through the member that fits its declared type. An enumeration arrives
    // as its number, so pColour uses the integer member.
    value.text = zqtestEcho(args[0].text, args[1].integer, args[2].boolean, args[3].integer);
    XJStubEnd(*call, kEcho, args, &value);
}

bool handler__zqtestEcho(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    // The last argument allows the body to run on the system thread. The host decides by its
    // version whether that happens.
    return XJStubOuter(argv, argc, result, do_handler__zqtestEcho, true);
}

const XJParam kTextParam[] = {{"pText", XJParamType::kCString, false, 0, nullptr, nullptr}};
const XJHandlerDecl kRaise = {kTextParam, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kRaiseAndReturn = {kTextParam, 1, XJResultType::kCString, nullptr};

void do_handler__zqtestRaise(XJStubCall* call) {
    XJArg args[1];
    if (!XJStubBegin(*call, kRaise, args)) return;
    zqtestRaise(args[0].text);
    // A handler declared without a result passes null here. The call still has to be made, because
    // it turns the pending error into the outcome.
    XJStubEnd(*call, kRaise, args, nullptr);
}

bool handler__zqtestRaise(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__zqtestRaise, true);
}

void do_handler__zqtestRaiseAndReturn(XJStubCall* call) {
    XJArg args[1];
    if (!XJStubBegin(*call, kRaiseAndReturn, args)) return;
    XJArg value;
    value.text = zqtestRaiseAndReturn(args[0].text);
    XJStubEnd(*call, kRaiseAndReturn, args, &value);
}

bool handler__zqtestRaiseAndReturn(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    // False keeps the body on the engine's thread whatever the interface version.
    return XJStubOuter(argv, argc, result, do_handler__zqtestRaiseAndReturn, false);
}

const XJHandlerDecl kNone = {nullptr, 0, XJResultType::kCString, nullptr};

void do_handler__zqtestNone(XJStubCall* call) {
    // Begin is called even without parameters, since it is what refuses surplus values. Nothing is
    // fetched, so the argument array can be null.
    if (!XJStubBegin(*call, kNone, nullptr)) return;
    XJArg value;
    value.text = zqtestNone();
    XJStubEnd(*call, kNone, nullptr, &value);
}

bool handler__zqtestNone(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__zqtestNone, true);
}

const XJParam kAclParams[] = {
    {"pAcl", XJParamType::kEnum, false, 0, nullptr, &kAcl},
    {"pShift", XJParamType::kInt, true, 0, nullptr, nullptr},
};
// The same table translates both ways: the word of pAcl into its number on the way in, and the
// returned number into its word on the way out.
const XJHandlerDecl kAclDecl = {kAclParams, 2, XJResultType::kEnum, &kAcl};

void do_handler__zqtestAcl(XJStubCall* call) {
    XJArg args[2];
    if (!XJStubBegin(*call, kAclDecl, args)) return;
    XJArg value;
    // The result is left as a number and XJStubEnd looks up the word, so 5 becomes "bucket owner
    // full control".
    value.integer = zqtestAcl(args[0].integer, args[1].integer);
    XJStubEnd(*call, kAclDecl, args, &value);
}

bool handler__zqtestAcl(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__zqtestAcl, true);
}

const XJParam kLongParams[] = {{"pLength", XJParamType::kInt, false, 0, nullptr, nullptr}};
const XJHandlerDecl kLong = {kLongParams, 1, XJResultType::kNone, nullptr};

void do_handler__zqtestLong(XJStubCall* call) {
    XJArg args[1];
    if (!XJStubBegin(*call, kLong, args)) return;
    zqtestLong(args[0].integer);
    XJStubEnd(*call, kLong, args, nullptr);
}

bool handler__zqtestLong(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__zqtestLong, true);
}

const XJParam kFlagParams[] = {{"pFlag", XJParamType::kBool, false, 0, nullptr, nullptr}};
const XJHandlerDecl kFlag = {kFlagParams, 1, XJResultType::kBool, nullptr};

void do_handler__zqtestFlag(XJStubCall* call) {
    XJArg args[1];
    if (!XJStubBegin(*call, kFlag, args)) return;
    XJArg value;
    value.boolean = zqtestFlag(args[0].boolean);
    XJStubEnd(*call, kFlag, args, &value);
}

bool handler__zqtestFlag(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__zqtestFlag, true);
}

#if !XJ_WINDOWS_FORM
void* zqtestObjects(void* pText, void* pNumber) {
    // pText is required, so it is used without a null check. pNumber is optional and arrives as
    // null when it is left out, which is told apart below.
    auto* text = static_cast<ZPString*>(pText);
    std::string joined =
        text->Utf8() + ":" +
        (pNumber != nullptr ? static_cast<ZPObject*>(pNumber)->Description() : std::string("none"));
    // Autorelease gives up this function's ownership, so the stub receives an object it does not
    // have to release.
    return ZPString::MakeUtf8(joined.data(), joined.size())->Autorelease();
}
#else
// Keeps the body below compiling in the Windows form. The object parameters are refused there
// before this would be called.
void* zqtestObjects(void*, void*) {
    return nullptr;
}
#endif

const XJParam kObjectsParams[] = {
    {"pText", XJParamType::kObjcString, false, 0, nullptr, nullptr},
    {"pNumber", XJParamType::kObjcNumber, true, 0, nullptr, nullptr},
};
const XJHandlerDecl kObjects = {kObjectsParams, 2, XJResultType::kObjcString, nullptr};

void do_handler__zqtestObjects(XJStubCall* call) {
    XJArg args[2];
    if (!XJStubBegin(*call, kObjects, args)) return;
    XJArg value;
    value.object = zqtestObjects(args[0].object, args[1].object);
    XJStubEnd(*call, kObjects, args, &value);
}

bool handler__zqtestObjects(__QVVariable** argv, uint32_t argc, __QVVariable* result) {
    return XJStubOuter(argv, argc, result, do_handler__zqtestObjects, true);
}

// The order is part of the tests, which expect a command in row 1. The end row must stay last, as
// every walk over the table stops at it.
const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerFunction, "zqtestEcho", handler__zqtestEcho},
    {kQVExternalHandlerCommand, "zqtestRaise", handler__zqtestRaise},
    {kQVExternalHandlerFunction, "zqtestRaiseAndReturn", handler__zqtestRaiseAndReturn},
    {kQVExternalHandlerFunction, "zqtestNone", handler__zqtestNone},
    {kQVExternalHandlerFunction, "zqtestAcl", handler__zqtestAcl},
    {kQVExternalHandlerCommand, "zqtestLong", handler__zqtestLong},
    {kQVExternalHandlerFunction, "zqtestFlag", handler__zqtestFlag},
    {kQVExternalHandlerFunction, "zqtestObjects", handler__zqtestObjects},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// Ties the name, the table and the start-up and shutdown functions to the entry points that the
// header declares.
XJ_DEFINE_EXTERNAL(zqtest, kQVExternalHandlers)

CallOutcome CallHandler(MiniHost& host, const char* name, const std::vector<HostValue>& values) {
    const QVExternalInfo* info = QVExternalDescribe();
    const QVExternalHandler* row = info->handlers;
    // The kind is tested first because the end row has a null name, which strcmp must not receive.
    while (row->kind != kQVExternalHandlerEnd && strcmp(row->name, name) != 0)
        ++row;
    if (row->kind == kQVExternalHandlerEnd) return {false, "no such handler"};
    std::vector<__QVVariable*> argv;
    for (const HostValue& value : values)
        argv.push_back(host.MakeValue(value));
    // Starts as empty text, so a handler that stores nothing leaves an empty result.
    __QVVariable* result = host.MakeValue(HostValue::Text(""));
    bool ok = row->handler(argv.data(), static_cast<uint32_t>(argv.size()), result);
    // The one variable carries the returned value on success and the error text on failure, so the
    // flag is needed to tell which it is.
    return {ok, ShowVariable(result)};
}
