// tambBgTask: extra running time asked of the platform for the background, its end, the time
// left and the application's state; the script hears when the time runs out.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>

#include "externals/sdk/platform/notifications.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"

namespace {

// Holds one background task of the platform together with the script object that asked for it.
// Construction requests the time at once, expiry posts tambBgTaskExpired to that object, and end()
// or the destructor hands the task back. tambBgTaskStart files the instance in s_tasks under the
// platform's identifier, which the script later passes to tambBgTaskStop. tambBgTaskStartup
// creates that map, so it must run before either of them.
class com_tamb_BgTask_Task {
public:
    com_tamb_BgTask_Task() {
        // Without a handle the task still runs; its expiry is just not reported.
        if (XJContextMe(&me) != kXJErrorNone) me = nullptr;
        setup();
    }
    ~com_tamb_BgTask_Task() {
        // Skipped after end(), so the platform task is not ended twice.
        if (_backgroundTaskIdentifier != ZPApplication::kBackgroundTaskInvalid) end();
        if (me != nullptr) (void)XJObjectRelease(me);
    }
    com_tamb_BgTask_Task(const com_tamb_BgTask_Task&) = delete;
    com_tamb_BgTask_Task& operator=(const com_tamb_BgTask_Task&) = delete;

    uint64_t backgroundTaskIdentifier() const { return _backgroundTaskIdentifier; }

    void end() {
        if (_backgroundTaskIdentifier == ZPApplication::kBackgroundTaskInvalid) return;
        ZPApplication::Shared().EndBackgroundTask(_backgroundTaskIdentifier);
        _backgroundTaskIdentifier = ZPApplication::kBackgroundTaskInvalid;
    }

private:
    void setup() {
        // The task stays registered after it expired: the script ends it.
        _backgroundTaskIdentifier = ZPApplication::Shared().BeginBackgroundTask([this] {
            // The handle can outlive the script object, so its existence is asked for before
            // posting; a failed query counts as gone.
            bool exists = false;
            if (me != nullptr && XJObjectExists(me, &exists) == kXJErrorNone && exists)
                (void)XJObjectPost(me, "tambBgTaskExpired", "i",
                                   static_cast<int>(expired_identifier));
        });
        // The identifier is known only once BeginBackgroundTask has returned. The handler reads
        // this member through the captured pointer when it runs, and end() leaves it unchanged.
        expired_identifier = _backgroundTaskIdentifier;
    }

    uint64_t _backgroundTaskIdentifier = ZPApplication::kBackgroundTaskInvalid;
    uint64_t expired_identifier = ZPApplication::kBackgroundTaskInvalid;
    XJObjectRef me = nullptr;
};

// Owns its tasks: whoever erases an entry must also delete the object.
std::map<int64_t, com_tamb_BgTask_Task*>* s_tasks = nullptr;

int32_t tambBgTaskStart() {
    auto* task = new com_tamb_BgTask_Task;
    int64_t identifier = static_cast<int64_t>(task->backgroundTaskIdentifier());
    // A second refused task replaces the first under the invalid identifier.
    auto found = s_tasks->find(identifier);
    // The map holds bare pointers, so assigning over an entry would leak the old object. One that
    // was refused holds the invalid identifier, and deleting it ends nothing on the platform.
    if (found != s_tasks->end()) {
        delete found->second;
        s_tasks->erase(found);
    }
    (*s_tasks)[identifier] = task;
    return static_cast<int32_t>(identifier);
}

void tambBgTaskStop(int32_t pBackgroundTaskIdentifier) {
    auto found = s_tasks->find(pBackgroundTaskIdentifier);
    if (found == s_tasks->end()) return;
    com_tamb_BgTask_Task* task = found->second;
    // Resets the identifier, so the destructor run by the delete below finds nothing left to end.
    task->end();
    s_tasks->erase(found);
    delete task;
}

char* tambBgTaskTimeRemaining() {
    // Even the largest double fits: 309 digits, a point, six decimals and a sign. A value of 12.5
    // becomes "12.500000".
    char text[512];
    snprintf(text, sizeof text, "%f", ZPApplication::Shared().BackgroundTimeRemaining());
    return strdup(text);
}

char* tambBgTaskCurrentState() {
    switch (ZPApplication::Shared().ApplicationState()) {
        case kZPApplicationStateInactive:
            return strdup("inactive");
        case kZPApplicationStateBackground:
            return strdup("background");
        // Any state other than the two above is reported as active.
        default:
            return strdup("active");
    }
}

// ---- The stubs ----

const XJParam kStopParams[] = {
    {"pBackgroundTaskIdentifier", XJParamType::kInt, false, 0, nullptr, nullptr}};

const XJHandlerDecl kStart = {nullptr, 0, XJResultType::kInt, nullptr};
const XJHandlerDecl kStop = {kStopParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kText = {nullptr, 0, XJResultType::kCString, nullptr};

// These macros supply the do_handler__ functions that STUB refers to by name below.
XJ_STUB_BODY(tambBgTaskStart, kStart, 0, integer, tambBgTaskStart())
XJ_STUB_COMMAND(tambBgTaskStop, kStop, 1, tambBgTaskStop(args[0].integer))
XJ_STUB_BODY(tambBgTaskTimeRemaining, kText, 0, text, tambBgTaskTimeRemaining())
XJ_STUB_BODY(tambBgTaskCurrentState, kText, 0, text, tambBgTaskCurrentState())

#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, true);            \
    }
STUB(tambBgTaskStart)
STUB(tambBgTaskStop)
STUB(tambBgTaskTimeRemaining)
STUB(tambBgTaskCurrentState)

const QVExternalHandler kQVExternalHandlers[] = {
    {kQVExternalHandlerCommand, "tambBgTaskStart", handler__tambBgTaskStart},
    {kQVExternalHandlerCommand, "tambBgTaskStop", handler__tambBgTaskStop},
    {kQVExternalHandlerFunction, "tambBgTaskTimeRemaining", handler__tambBgTaskTimeRemaining},
    {kQVExternalHandlerFunction, "tambBgTaskCurrentState", handler__tambBgTaskCurrentState},
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

bool tambBgTaskStartup(void) {
    s_tasks = new std::map<int64_t, com_tamb_BgTask_Task*>;
    return true;
}

void tambBgTaskShutdown(void) {
    // Returns early if startup never ran or shutdown already did.
    if (s_tasks == nullptr) return;
    for (auto& [identifier, task] : *s_tasks)
        delete task;
    // Destroying the map does not delete what its pointers refer to, hence the loop first.
    delete s_tasks;
    s_tasks = nullptr;
}

XJ_DEFINE_EXTERNAL(tambBgTask, kQVExternalHandlers)
