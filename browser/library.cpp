// The library's state: the host's hooks, the factory table and the run-loop actions. One per
// process, as the exported interface has no context to carry it.
#include <cstdlib>
#include <cstring>

#include "browser/library_private.h"
#include "foundation/assert.h"
#include "foundation/error.h"
#include "foundation/value.h"

namespace {

// One record for each pair of callback and context. uses counts how often the pair was added, and
// the record goes when the removals match. removed marks a record that is dead but still linked,
// because a run may be standing on it.
struct RunloopAction {
    QVBrowserRunloopCallback callback;
    void* context;
    uint32_t uses;
    bool removed;
    RunloopAction* next;
};

struct LibraryState {
    QVBrowserWaitFunction wait = nullptr;
    QVBrowserBreakWaitFunction break_wait = nullptr;
    QVBrowserFactoryRow* factories = nullptr;
    // Separate from the pointer because null is a valid choice, meaning no table. Testing
    // factories alone would bring the engines' table back after a caller had set null.
    bool factories_set = false;
    RunloopAction* actions = nullptr;
    uint32_t run_depth = 0;
};

LibraryState& State() {
    static LibraryState state;
    return state;
}

QVBrowserFactoryRow* Factories() {
    LibraryState& state = State();
    if (!state.factories_set) {
        state.factories = QVCefFactoryTable();
        state.factories_set = true;
    }
    return state.factories;
}

void Unlink(RunloopAction* action) {
    // link points at the pointer that leads to the record, either the head or a next field, so
    // removing the first record needs no special case.
    RunloopAction** link = &State().actions;
    while (*link != nullptr && *link != action)
        link = &(*link)->next;
    if (*link == action) *link = action->next;
    QVBrowserLibraryDeallocate(action);
}

void RunActions(void*) {
    LibraryState& state = State();
    state.run_depth += 1;
    // Only the outermost run frees removed actions: a run inside a callback must not free the
    // record the outer run stands on.
    bool outermost = state.run_depth == 1;
    RunloopAction* action = state.actions;
    while (action != nullptr) {
        // Read before Unlink, which frees the record.
        RunloopAction* next = action->next;
        if (action->removed) {
            if (outermost) Unlink(action);
        } else {
            // A removal made by the callback just marks records while run_depth is above 0, so
            // action can still be read on the next line.
            action->callback(action->context);
            next = action->next;
        }
        action = next;
    }
    state.run_depth -= 1;
}

}  // namespace

bool QVBrowserCStringClone(const char* text, char*& r_copy) {
    if (text == nullptr) return false;
    void* block;
    // The size includes the ending NUL. On failure the error state is reset, and the caller learns
    // of it by the false result alone.
    if (!QVMemoryAllocateCopy(text, std::strlen(text) + 1, block)) {
        QVErrorReset();
        return false;
    }
    r_copy = static_cast<char*>(block);
    return true;
}

bool QVBrowserCStringEqualCaseless(const char* left, const char* right) {
    if (left == nullptr || right == nullptr) return left == right;
    for (;; ++left, ++right) {
        char a = *left, b = *right;
        // Folds by arithmetic and not by locale: 'Q' is 81, and 81 - 65 + 97 gives 113, 'q'. Other
        // bytes are compared as they stand.
        if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
        if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
        if (a != b) return false;
        if (a == '\0') return true;
    }
}

bool QVBrowserLibraryInitialize(void) {
    return true;
}

void QVBrowserLibraryFinalize(void) {
    QVBrowserFactoryRow* rows = Factories();
    for (QVBrowserFactoryRow* row = rows; row != nullptr && row->id != nullptr; ++row) {
        QVBrowserFactory* instance = row->instance;
        // The row is emptied before the release, so it does not point at a factory that may be
        // gone, and a later QVBrowserFactoryGet can make a new one.
        row->instance = nullptr;
        if (instance != nullptr) instance->Release();
    }
}

void QVBrowserLibrarySetWaitFunction(QVBrowserWaitFunction wait) {
    State().wait = wait;
}

void QVBrowserLibrarySetBreakWaitFunction(QVBrowserBreakWaitFunction break_wait) {
    State().break_wait = break_wait;
}

bool QVBrowserLibraryGetRunloopCallback(QVBrowserRunloopCallback& r_callback, void*& r_context) {
    r_callback = RunActions;
    r_context = nullptr;
    return true;
}

bool QVBrowserWait(void) {
    QVBrowserWaitFunction wait = State().wait;
    return wait == nullptr || wait();
}

bool QVBrowserLibraryHasWaitFunction(void) {
    return State().wait != nullptr;
}

void QVBrowserBreakWait(void) {
    QVBrowserBreakWaitFunction break_wait = State().break_wait;
    if (break_wait != nullptr) break_wait();
}

bool QVBrowserLibraryAddRunloopAction(QVBrowserRunloopCallback callback, void* context) {
    LibraryState& state = State();
    for (RunloopAction* action = state.actions; action != nullptr; action = action->next) {
        // Marked records are skipped, so a pair removed and added again during a run gets a fresh
        // record while the old one waits to be freed.
        if (!action->removed && action->callback == callback && action->context == context) {
            action->uses += 1;
            return true;
        }
    }
    void* block;
    if (!QVBrowserLibraryAllocate(sizeof(RunloopAction), block)) return false;
    RunloopAction* action = static_cast<RunloopAction*>(block);
    *action = {callback, context, 1, false, state.actions};
    // New records go to the front, so an action added by a callback is not reached by the run in
    // progress and first runs in the next one.
    state.actions = action;
    return true;
}

void QVBrowserLibraryRemoveRunloopAction(QVBrowserRunloopCallback callback, void* context) {
    LibraryState& state = State();
    for (RunloopAction* action = state.actions; action != nullptr; action = action->next) {
        if (action->removed || action->callback != callback || action->context != context) continue;
        // A pair added three times needs three removals: the first two lower uses to 1 and the
        // third takes the record out.
        if (action->uses >= 2) {
            action->uses -= 1;
        } else if (state.run_depth == 0) {
            Unlink(action);
        } else {
            action->uses = 0;
            action->removed = true;
        }
        return;
    }
}

void QVBrowserLibrarySetFactoryTable(QVBrowserFactoryRow* rows) {
    State().factories = rows;
    State().factories_set = true;
}

QVBrowserFactoryRow* QVBrowserLibraryGetFactoryTable(void) {
    return Factories();
}

// Finds a factory by id and makes it on first use. The table keeps the reference, so r_factory is
// borrowed. A failed creation is not remembered, and the next call tries again.
bool QVBrowserFactoryGet(const char* id, QVBrowserFactory*& r_factory) {
    QVBrowserFactoryRow* rows = Factories();
    if (rows == nullptr) return false;
    // Without a particular id, the rows are tried in order until one gives a factory. If the first
    // row cannot make its own, "default" answers with the second, while asking for the first by
    // its id fails.
    bool any = id == nullptr || *id == '\0' || QVBrowserCStringEqualCaseless(id, "default");
    for (QVBrowserFactoryRow* row = rows; row->id != nullptr; ++row) {
        if (!any && !QVBrowserCStringEqualCaseless(row->id, id)) continue;
        if (row->instance == nullptr && row->create != nullptr) {
            QVBrowserFactory* made = nullptr;
            if (row->create(made) && made != nullptr) row->instance = made;
        }
        if (row->instance != nullptr) {
            r_factory = row->instance;
            return true;
        }
        if (!any) return false;
    }
    return false;
}

bool QVBrowserFactoryCreateBrowser(QVBrowserFactory* factory, void* display, void* parent_view,
                                   QVBrowserRef& r_browser) {
    if (factory == nullptr) return false;
    QVBrowser* browser = nullptr;
    // A true result with a null browser counts as a failure too, so r_browser is written just when
    // there is a browser.
    if (!factory->CreateBrowser(display, parent_view, browser) || browser == nullptr) return false;
    browser->HoldFactory(factory);
    r_browser = browser;
    return true;
}
