// pravex: media files read, written, described and transcoded through the platform's media
// framework. This file holds the handler table, the stubs and the entry points.
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "externals/pravex/pravex_core.h"
#include "externals/pravex/pravex_entry.h"
#include "externals/pravex/standin/standin_platform.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace pravex {

namespace {

// Connects the script host to the media handlers. pravexStartup gets a platform from s_maker or,
// without one, from the environment, starts it and wraps it in the single PravexState that the
// handlers share; pravexShutdown takes this down again. A script call enters through a handler__
// function, which passes XJStubOuter the matching do_handler__ stub, and that stub calls the
// pravex function with the state and the arguments. The declarations, the stubs and the handler
// table describe the same handlers, so they have to be changed together.
MediaPlatformMaker s_maker = nullptr;
// Null except between a successful pravexStartup and pravexShutdown; both S() and pravexShutdown
// rely on that.
std::unique_ptr<PravexState> s_state;

std::unique_ptr<MediaPlatform> PlatformByEnvironment() {
    const char* faults = std::getenv("ZQ_PRAVEX_STANDIN_FAULTS");
    StandinFaults parsed = StandinFaultsParse(faults != nullptr ? faults : "");
#if defined(_WIN32)
    const char* choice = std::getenv("ZQ_PRAVEX_MEDIA");
    // The null test must come first, as strcmp can't take the null that getenv gives for an unset
    // variable.
    if (choice == nullptr || std::strcmp(choice, "standin") != 0)
        return MediaFoundationPlatformCreate();
#endif
    return StandinPlatformCreate(parsed);
}

// A text result needs memory of its own, because the string passed in may be a temporary that dies
// at the end of the stub's expression. The copy comes from malloc, so it has to be released with
// free, and it ends at the first zero character.
char* Copy(const std::string& text) {
    return strdup(text.c_str());
}

}  // namespace

// Takes effect at the next pravexStartup, so call it before that; a platform already running stays
// in use. Null brings back the choice by environment.
void PravexUsePlatformMaker(MediaPlatformMaker maker) {
    s_maker = maker;
}

}  // namespace pravex

using namespace pravex;

// Returns false, with s_state untouched, if no platform could be made or its start-up failed.
bool pravexStartup(void) {
    std::unique_ptr<MediaPlatform> platform =
        s_maker != nullptr ? s_maker() : PlatformByEnvironment();
    // Success is any status that isn't negative, so a Startup that returns kFalse (1) counts as
    // started. A platform that fails here is destroyed on return without a call to its Shutdown.
    if (platform == nullptr || !Succeeded(platform->Startup())) return false;
    // Built only after Startup has succeeded, so the state never holds a platform that failed to
    // start.
    s_state = std::make_unique<PravexState>(std::move(platform));
    return true;
}

// Does nothing when no start-up succeeded or when the state is already gone, so a repeated call is
// harmless.
void pravexShutdown(void) {
    if (s_state == nullptr) return;
    // The platform is moved out because the state owns it: reset() would otherwise destroy it too,
    // leaving no object to call Shutdown on. While the rest of the state is torn down, its
    // platform pointer is therefore already null.
    std::unique_ptr<MediaPlatform> platform = std::move(s_state->platform);
    // What the registries hold goes before the framework stops.
    s_state.reset();
    // The local pointer still owns the platform here; the object itself is destroyed when the
    // function returns.
    platform->Shutdown();
}

namespace {

// Paths are declared as UTF-8, unlike the kCString of Text. The platform opens files by UTF-16
// path, so a conversion must happen between the stub and CreateSourceReader or CreateSinkWriter.
constexpr XJParam Path(const char* name) {
    return {name, XJParamType::kUtf8CString, false, 0, nullptr, nullptr};
}
// Serves for IDs, stream numbers, indexes and rectangle edges alike. Nothing in the declaration
// limits the range, so a negative or unknown number is not ruled out here.
constexpr XJParam Integer(const char* name) {
    return {name, XJParamType::kInt, false, 0, nullptr, nullptr};
}
constexpr XJParam Boolean(const char* name) {
    return {name, XJParamType::kBool, false, 0, nullptr, nullptr};
}
constexpr XJParam Text(const char* name) {
    return {name, XJParamType::kCString, false, 0, nullptr, nullptr};
}
// Differs from Text in the true flag and the default "0", so an argument left out reads the same
// as a "0" passed by the script.
constexpr XJParam OptionalText(const char* name) {
    return {name, XJParamType::kCString, true, 0, "0", nullptr};
}

// The order in each of these arrays is the order of the script's arguments, and the stubs pick
// them by position: A(1) is the second entry. Moving an entry means changing the stubs as well.
// The arrays are static because the declarations below keep pointers to them.
const XJParam kPathParams[] = {Path("pFilePath")};
const XJParam kStreamParams[] = {Path("pFilePath"), Integer("pStreamIndex")};
const XJParam kSelectionParams[] = {Path("pFilePath"), Integer("pStreamIndex"),
                                    Boolean("pSelected")};
// Shared by the reader's pravexReaderStreamSetCurrentMediaType and the writer's
// pravexWriterStreamSetInputMediaType, so pFilePath names a reader's file in one and a writer's in
// the other.
const XJParam kStreamTypeParams[] = {Path("pFilePath"), Integer("pStreamIndex"),
                                     Integer("pMediaTypeID")};
const XJParam kAddStreamParams[] = {Path("pFilePath"), Integer("pMediaTypeID")};
// The optional parameters stand last, so a script can leave them off from the end. They travel as
// text, as does the result of pravexReaderDuration.
const XJParam kTranscodeParams[] = {Path("pReaderFilePath"),      Path("pWriterFilePath"),
                                    Integer("pVideoProcessorID"), OptionalText("pOffset"),
                                    OptionalText("pFrom"),        OptionalText("pDuration")};
const XJParam kMediaTypeParams[] = {Integer("pMediaTypeID")};
const XJParam kSetAttributeParams[] = {Integer("pMediaTypeID"), Text("pAttribute"), Text("pValue")};
const XJParam kGetAttributeParams[] = {Integer("pMediaTypeID"), Text("pAttribute")};
const XJParam kProcessorParams[] = {Integer("pVideoProcessorID")};
const XJParam kProcessorIndexParams[] = {Integer("pVideoProcessorID"), Integer("pIndex")};
const XJParam kProcessorTypeParams[] = {Integer("pVideoProcessorID"), Integer("pMediaTypeID")};
// Four edges in the order of the platform's SetSourceRectangle and SetDestinationRectangle, not a
// position with a size: a 640 by 480 area at 10, 20 is 10, 20, 650, 500.
const XJParam kRectParams[] = {Integer("pVideoProcessorID"), Integer("pLeft"), Integer("pTop"),
                               Integer("pRight"), Integer("pBottom")};

// Each declaration holds a parameter array, its length and the result type. The length is written
// by hand, so it must be kept equal to the array's and to the count given in the stub. Handlers of
// the same shape share a declaration, so a change to one reaches all its users: kPathText serves
// the duration, the begin and the finalize handlers.
const XJHandlerDecl kPathNone = {kPathParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kPathInt = {kPathParams, 1, XJResultType::kInt, nullptr};
const XJHandlerDecl kPathText = {kPathParams, 1, XJResultType::kCString, nullptr};
const XJHandlerDecl kStreamBool = {kStreamParams, 2, XJResultType::kBool, nullptr};
const XJHandlerDecl kSelection = {kSelectionParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kStreamInt = {kStreamParams, 2, XJResultType::kInt, nullptr};
const XJHandlerDecl kStreamTypeBool = {kStreamTypeParams, 3, XJResultType::kBool, nullptr};
const XJHandlerDecl kAddStream = {kAddStreamParams, 2, XJResultType::kInt, nullptr};
// The count of 6 includes the three optional parameters.
const XJHandlerDecl kTranscode = {kTranscodeParams, 6, XJResultType::kCString, nullptr};
// Without parameters, the null array goes with a count of 0.
const XJHandlerDecl kNoneInt = {nullptr, 0, XJResultType::kInt, nullptr};
const XJHandlerDecl kMediaTypeNone = {kMediaTypeParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kSetAttribute = {kSetAttributeParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kGetAttribute = {kGetAttributeParams, 2, XJResultType::kCString, nullptr};
const XJHandlerDecl kProcessorNone = {kProcessorParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kProcessorIndexInt = {kProcessorIndexParams, 2, XJResultType::kInt, nullptr};
const XJHandlerDecl kProcessorInt = {kProcessorParams, 1, XJResultType::kInt, nullptr};
const XJHandlerDecl kProcessorTypeBool = {kProcessorTypeParams, 2, XJResultType::kBool, nullptr};
const XJHandlerDecl kRectText = {kRectParams, 5, XJResultType::kCString, nullptr};

// Lends out the state that s_state owns, so the reference must not be kept beyond pravexShutdown.
// With NDEBUG defined the assert is compiled out, and the order of calls alone guarantees a state.
PravexState& S() {
    // Handlers are called only between a successful initialisation and the finalisation.
    assert(s_state != nullptr);
    return *s_state;
}

// Works only inside the stub macros below, where args is in scope. The member read from it must
// match the declared type: text for Path and Text, integer for Integer, boolean for Boolean.
#define A(N) args[N]

// XJ_STUB_COMMAND is for handlers without a result; XJ_STUB_BODY also names the result member,
// which must agree with the declaration, such as integer with kInt. Text results pass through
// Copy. To add a handler, write its stub here, a STUB line for the outer function and a CMD or FN
// row in the table. The row's kind is separate from the result: pravexCreateMediaType is a command
// and still returns an integer.
XJ_STUB_COMMAND(pravexCreateReader, kPathNone, 1, pravexCreateReader(S(), A(0).text))
XJ_STUB_COMMAND(pravexDeleteReader, kPathNone, 1, pravexDeleteReader(S(), A(0).text))
XJ_STUB_BODY(pravexReaderNumberOfStreams, kPathInt, 1, integer,
             pravexReaderNumberOfStreams(S(), A(0).text))
XJ_STUB_BODY(pravexReaderStreamIsSelected, kStreamBool, 2, boolean,
             pravexReaderStreamIsSelected(S(), A(0).text, A(1).integer))
XJ_STUB_COMMAND(pravexReaderSetStreamSelection, kSelection, 3,
                pravexReaderSetStreamSelection(S(), A(0).text, A(1).integer, A(2).boolean))
XJ_STUB_BODY(pravexReaderStreamGetNativeMediaType, kStreamInt, 2, integer,
             pravexReaderStreamGetNativeMediaType(S(), A(0).text, A(1).integer))
XJ_STUB_BODY(pravexReaderStreamSetCurrentMediaType, kStreamTypeBool, 3, boolean,
             pravexReaderStreamSetCurrentMediaType(S(), A(0).text, A(1).integer, A(2).integer))
XJ_STUB_BODY(pravexReaderStreamGetCurrentMediaType, kStreamInt, 2, integer,
             pravexReaderStreamGetCurrentMediaType(S(), A(0).text, A(1).integer))
XJ_STUB_BODY(pravexReaderDuration, kPathText, 1, text, Copy(pravexReaderDuration(S(), A(0).text)))
XJ_STUB_COMMAND(pravexCreateWriter, kPathNone, 1, pravexCreateWriter(S(), A(0).text))
XJ_STUB_COMMAND(pravexDeleteWriter, kPathNone, 1, pravexDeleteWriter(S(), A(0).text))
XJ_STUB_BODY(pravexAddStreamToWriter, kAddStream, 2, integer,
             pravexAddStreamToWriter(S(), A(0).text, A(1).integer))
XJ_STUB_BODY(pravexWriterStreamSetInputMediaType, kStreamTypeBool, 3, boolean,
             pravexWriterStreamSetInputMediaType(S(), A(0).text, A(1).integer, A(2).integer))
XJ_STUB_BODY(pravexTranscode, kTranscode, 6, text,
             Copy(pravexTranscode(S(), A(0).text, A(1).text, A(2).integer, A(3).text, A(4).text,
                                  A(5).text)))
XJ_STUB_BODY(pravexCreateMediaType, kNoneInt, 0, integer, pravexCreateMediaType(S()))
XJ_STUB_COMMAND(pravexDeleteMediaType, kMediaTypeNone, 1, pravexDeleteMediaType(S(), A(0).integer))
XJ_STUB_COMMAND(pravexMediaTypeSetAttribute, kSetAttribute, 3,
                pravexMediaTypeSetAttribute(S(), A(0).integer, A(1).text, A(2).text))
XJ_STUB_BODY(pravexMediaTypeGetAttribute, kGetAttribute, 2, text,
             Copy(pravexMediaTypeGetAttribute(S(), A(0).integer, A(1).text)))
XJ_STUB_BODY(pravexWriterBeginWriting, kPathText, 1, text,
             Copy(pravexWriterBeginWriting(S(), A(0).text)))
XJ_STUB_BODY(pravexWriterFinalizeWriting, kPathText, 1, text,
             Copy(pravexWriterFinalizeWriting(S(), A(0).text)))
XJ_STUB_BODY(pravexCreateVideoProcessor, kNoneInt, 0, integer, pravexCreateVideoProcessor(S()))
XJ_STUB_COMMAND(pravexDeleteVideoProcessor, kProcessorNone, 1,
                pravexDeleteVideoProcessor(S(), A(0).integer))
XJ_STUB_BODY(pravexVideoProcessorGetOutputAvailableMediaType, kProcessorIndexInt, 2, integer,
             pravexVideoProcessorGetOutputAvailableMediaType(S(), A(0).integer, A(1).integer))
XJ_STUB_BODY(pravexVideoProcessorGetOutputMediaType, kProcessorInt, 1, integer,
             pravexVideoProcessorGetOutputMediaType(S(), A(0).integer))
XJ_STUB_BODY(pravexVideoProcessorSetOutputMediaType, kProcessorTypeBool, 2, boolean,
             pravexVideoProcessorSetOutputMediaType(S(), A(0).integer, A(1).integer))
XJ_STUB_BODY(pravexVideoProcessorGetInputAvailableMediaType, kProcessorIndexInt, 2, integer,
             pravexVideoProcessorGetInputAvailableMediaType(S(), A(0).integer, A(1).integer))
XJ_STUB_BODY(pravexVideoProcessorSetInputMediaType, kProcessorTypeBool, 2, boolean,
             pravexVideoProcessorSetInputMediaType(S(), A(0).integer, A(1).integer))
XJ_STUB_BODY(pravexVideoProcessorSetDestinationRect, kRectText, 5, text,
             Copy(pravexVideoProcessorSetDestinationRect(S(), A(0).integer, A(1).integer,
                                                         A(2).integer, A(3).integer, A(4).integer)))
XJ_STUB_BODY(pravexVideoProcessorSetSourceRect, kRectText, 5, text,
             Copy(pravexVideoProcessorSetSourceRect(S(), A(0).integer, A(1).integer, A(2).integer,
                                                    A(3).integer, A(4).integer)))

#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, false);           \
    }
STUB(pravexCreateReader)
STUB(pravexDeleteReader)
STUB(pravexReaderNumberOfStreams)
STUB(pravexReaderStreamIsSelected)
STUB(pravexReaderSetStreamSelection)
STUB(pravexReaderStreamGetNativeMediaType)
STUB(pravexReaderStreamSetCurrentMediaType)
STUB(pravexReaderStreamGetCurrentMediaType)
STUB(pravexReaderDuration)
STUB(pravexCreateWriter)
STUB(pravexDeleteWriter)
STUB(pravexAddStreamToWriter)
STUB(pravexWriterStreamSetInputMediaType)
STUB(pravexTranscode)
STUB(pravexCreateMediaType)
STUB(pravexDeleteMediaType)
STUB(pravexMediaTypeSetAttribute)
STUB(pravexMediaTypeGetAttribute)
STUB(pravexWriterBeginWriting)
STUB(pravexWriterFinalizeWriting)
STUB(pravexCreateVideoProcessor)
STUB(pravexDeleteVideoProcessor)
STUB(pravexVideoProcessorGetOutputAvailableMediaType)
STUB(pravexVideoProcessorGetOutputMediaType)
STUB(pravexVideoProcessorSetOutputMediaType)
STUB(pravexVideoProcessorGetInputAvailableMediaType)
STUB(pravexVideoProcessorSetInputMediaType)
STUB(pravexVideoProcessorSetDestinationRect)
STUB(pravexVideoProcessorSetSourceRect)

#define CMD(NAME) \
    { kQVExternalHandlerCommand, #NAME, handler__##NAME }
#define FN(NAME) \
    { kQVExternalHandlerFunction, #NAME, handler__##NAME }
const QVExternalHandler kQVExternalHandlers[] = {
    CMD(pravexCreateReader),
    CMD(pravexDeleteReader),
    FN(pravexReaderNumberOfStreams),
    FN(pravexReaderStreamIsSelected),
    CMD(pravexReaderSetStreamSelection),
    FN(pravexReaderStreamGetNativeMediaType),
    CMD(pravexReaderStreamSetCurrentMediaType),
    FN(pravexReaderStreamGetCurrentMediaType),
    FN(pravexReaderDuration),
    CMD(pravexCreateWriter),
    CMD(pravexDeleteWriter),
    CMD(pravexAddStreamToWriter),
    CMD(pravexWriterStreamSetInputMediaType),
    CMD(pravexTranscode),
    CMD(pravexCreateMediaType),
    CMD(pravexDeleteMediaType),
    CMD(pravexMediaTypeSetAttribute),
    FN(pravexMediaTypeGetAttribute),
    CMD(pravexWriterBeginWriting),
    CMD(pravexWriterFinalizeWriting),
    CMD(pravexCreateVideoProcessor),
    CMD(pravexDeleteVideoProcessor),
    FN(pravexVideoProcessorGetOutputAvailableMediaType),
    FN(pravexVideoProcessorGetOutputMediaType),
    CMD(pravexVideoProcessorSetOutputMediaType),
    FN(pravexVideoProcessorGetInputAvailableMediaType),
    CMD(pravexVideoProcessorSetInputMediaType),
    CMD(pravexVideoProcessorSetDestinationRect),
    CMD(pravexVideoProcessorSetSourceRect),
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// The table is passed without a count, so its closing kQVExternalHandlerEnd row must stay last; a
// row placed after it would lie beyond the end mark. The names in the rows are made from the C++
// identifiers, so renaming a function there also changes the name that scripts have to use.
XJ_DEFINE_EXTERNAL(pravex, kQVExternalHandlers)
