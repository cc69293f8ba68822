// Handlers and handler lists. A script compiles into a handler list: its handlers sorted by kind
// and name, and its script-level declarations (script locals, globals and constants). A handler
// holds its name, kind, declared parameters, locals, globals and constants and the statements
// of its body; QVHandler::Exec is the interpreter loop that runs one call of it.
#pragma once

#include <cstdint>

#include "engine/script/frame_arena.h"
#include "engine/script/parse_arena.h"
#include "foundation/value.h"

class QVTokenizer;
class QVExecContext;
class QVExpression;
class QVStatement;
struct QVHandlerCallRecord;
class QVParameter;
class QVVariable;
class QVVariableReference;
class QVContainer;
class QVObject;
class QVObjectHandle;
class QVHandler;
class QVHandlerList;

enum QVHandlerKind : uint32_t {
    kQVHandlerKindMessage = 1,  // "on", "command"
    kQVHandlerKindFunction = 2,
    kQVHandlerKindGetProp = 3,
    kQVHandlerKindSetProp = 4,
    kQVHandlerKindBefore = 5,
    kQVHandlerKindAfter = 6,
};
constexpr uint32_t kQVHandlerKindCount = 6;

// Parse and execution errors of handlers and handler lists.
enum : uint32_t {
    kQVParseErrorBadLineStart = 163,
    kQVParseErrorBadLineEnd = 164,
    kQVParseErrorBadHandler = 165,
    kQVParseErrorBadStatement = 166,
    kQVParseErrorWrongEnd = 167,
    kQVParseErrorBadHandlerLineEnd = 168,
    kQVParseErrorBadHandlerName = 169,
    kQVParseErrorBadParameterList = 170,
    kQVParseErrorAfterParameters = 171,
    kQVParseErrorBadDeclaration = 172,
    kQVParseErrorNoEnd = 173,
    kQVParseErrorEndWithoutName = 174,
    kQVParseErrorNoHandlerName = 175,
    kQVParseErrorMisplacedKeyword = 176,
    kQVParseErrorDuplicateParameter = 493,
    kQVParseErrorStackExhausted = 2,
    kQVExecErrorRecursionLimit = 2,
    kQVExecErrorStatement = 241,
    kQVExecErrorBinding = 242,
};

// The lookups answer 1 when found and 4 when not (the tokenizer's statuses).
enum : uint32_t {
    kQVHandlerFound = 1,
    kQVHandlerNotFound = 4,
};

// A name with a value: constants, and locals with their initial value (or none).
struct QVNamedValue {
    QVNameRef name;
    QVValueRef value;
};

// The declaration lists that handlers and handler lists both keep: a constant appended with its
// value, and a global added once.
[[nodiscard]] bool QVNamedValueListAppend(QVNamedValue*& x_items, uint16_t& x_count, QVNameRef name,
                                          QVValueRef value);
[[nodiscard]] bool QVGlobalListAddOnce(QVVariable**& x_items, uint16_t& x_count, QVNameRef name);

// One running call of a handler: its parameter slots, the number of
// parameters passed and its locals. The call owns its frame; while the call runs the frame
// stands in front of the handler's other running calls, so a handler that calls itself keeps
// each call's variables apart, and whatever ends the call takes down what the frame made. The
// frame itself lives in the frame arena from the mark on, which keeps it off the native stack.
class QVHandlerFrame {
public:
    explicit QVHandlerFrame(const QVFrameArena::Mark& mark) : mark_(mark) {}
    // Leaves the handler's running calls when it entered them, dropping the declarations made
    // while the call ran, and deletes the slots and locals the call made. Inlined where a call
    // ends (handler.cpp alone makes frames).
    [[gnu::always_inline]] inline ~QVHandlerFrame();
    QVHandlerFrame(const QVHandlerFrame&) = delete;
    QVHandlerFrame& operator=(const QVHandlerFrame&) = delete;

    // A parameter: its variable and, passed by reference, the caller's container, whose keys
    // lead into that variable. A parameter passed by value is its variable alone.
    struct Slot {
        QVVariable* variable;
        QVContainer* container;
    };

    uint16_t GetPassedCount() const { return passed_count_; }
    uint16_t GetSlotCount() const { return slot_count_; }
    const Slot* GetSlot(uint16_t index) const {
        return index < slot_count_ ? &slots_[index] : nullptr;
    }
    // The variable of a parameter passed by value, or none (passed by reference, or no slot).
    QVVariable* GetOwnParameter(uint16_t index) const {
        return index < slot_count_ && slots_[index].container == nullptr ? slots_[index].variable
                                                                         : nullptr;
    }
    QVVariable* GetLocal(uint16_t index) const {
        return index < local_count_ ? locals_[index] : nullptr;
    }
    // The same for the local the call leaves for its first use, made then.
    QVVariable* GetOrMakeLocal(uint16_t index) {
        if (index >= local_count_) return nullptr;
        QVVariable* local = locals_[index];
        return local != nullptr ? local : MakeLocal(index);
    }
    // The call of the same handler that this one hides, or none.
    QVHandlerFrame* GetOuter() const { return outer_; }

private:
    friend class QVHandler;

    // Makes the local left for its first use, in its place in the frame arena. None when its
    // value cannot be set.
    QVVariable* MakeLocal(uint16_t index);

    QVHandler* handler_ = nullptr;  // set once the call has entered the handler
    QVHandlerFrame* outer_ = nullptr;
    // The list the call keeps alive while it runs.
    QVHandlerList* handler_list_ = nullptr;
    // The handler call that ran the handler directly, which the end of the run ends too.
    QVHandlerCallRecord* call_ = nullptr;
    // Set when the debugger stopped the handler at its first line.
    bool exited_ = false;
    // The frame, the slots, the parameters' variables, the locals array and the
    // locals live in the frame arena from this mark on, released when the frame goes (with the
    // record of the call that ran the handler directly, when one did); a local declared while
    // the call runs moves the array to the heap and is made there itself.
    QVFrameArena::Mark mark_;
    Slot* slots_ = nullptr;
    uint16_t slot_count_ = 0;
    uint16_t passed_count_ = 0;
    QVVariable** locals_ = nullptr;
    // Where the locals declared when the call began are made: local i at index i.
    QVVariable* arena_variables_ = nullptr;
    uint16_t local_count_ = 0;
    uint16_t arena_local_count_ = 0;
    bool locals_on_heap_ = false;
    // The handler's declaration counts when the call began.
    uint16_t declared_locals_ = 0;
    uint16_t declared_constants_ = 0;
};

class QVHandler {
public:
    QVHandler(uint32_t kind, bool is_private);
    // Deletes the statements and the it reference, releases the declarations; the globals
    // themselves live on.
    ~QVHandler();
    QVHandler(const QVHandler&) = delete;
    QVHandler& operator=(const QVHandler&) = delete;

    // Parses the handler with the tokenizer after its kind keyword: 1, or 0 with a parse
    // error added.
    [[nodiscard]] uint32_t Parse(QVTokenizer& tokenizer, bool property_handler);
    // Runs one call with the parameter list (or none) and answers its status.
    [[nodiscard]] uint32_t Exec(QVExecContext& context, QVParameter* parameters);
    // Runs the handler for a handler call that runs it directly, and ends that call with the
    // handler's status as the run ends (QVHandlerCall::Finish): the call's own frame need not
    // wait on the native stack.
    void ExecCall(QVExecContext& context, QVParameter* parameters, QVHandlerCallRecord* call);

    // ---- Declarations (parse time) ----------------------------------------------------------

    // The reference for the handler's "it": a local, or the parameter of that name.
    QVVariableReference* GetItReference() const { return it_reference_; }
    // A new reference to the variable the name designates at this point of the handler: its
    // locals, parameters and globals, then the script's. 1, or 4 when none; the caller owns
    // the reference.
    [[nodiscard]] uint32_t FindVariable(QVNameRef name, QVVariableReference*& r_reference);
    // Declares a local with the initial value (or none, when it holds its own name as an
    // unquoted literal) and answers a new reference to it: 1, or 0 when memory runs out.
    [[nodiscard]] uint32_t NewLocal(QVNameRef name, QVValueRef initial_value,
                                    QVVariableReference*& r_reference);
    // A new literal for the handler's or the script's constant of that name: 1, or 4.
    [[nodiscard]] uint32_t FindConstant(QVNameRef name, QVExpression*& r_literal);
    [[nodiscard]] bool NewConstant(QVNameRef name, QVValueRef value);
    // Declares the global of that name (made when missing) unless it already is.
    [[nodiscard]] bool NewGlobal(QVNameRef name);
    // Declares the current token as a parameter ("@" for one passed by reference): 1, or 0
    // with parse error 493 for a name already declared.
    [[nodiscard]] uint32_t AddParameter(QVTokenizer& tokenizer);

    [[nodiscard]] bool HasLocal(QVNameRef name) const;
    [[nodiscard]] bool HasConstant(QVNameRef name) const;
    [[nodiscard]] bool HasVariable(QVNameRef name) const;

    // ---- While running (the innermost running call) -----------------------------------------

    // The number of parameters passed to the running call.
    uint16_t GetParameterCount() const { return frame_ != nullptr ? frame_->GetPassedCount() : 0; }
    // A copy of parameter index: 0 gives the name, an index above the slots the empty string.
    [[nodiscard]] bool GetParameter(QVExecContext& context, uint32_t index, QVValueRef& r_value);
    // The targets of variable references: the call's local, or a parameter's slot.
    QVVariable* GetRunningLocal(uint16_t index) const {
        return frame_ != nullptr ? frame_->GetLocal(index) : nullptr;
    }
    QVVariable* MakeRunningLocal(uint16_t index) const {
        return frame_ != nullptr ? frame_->GetOrMakeLocal(index) : nullptr;
    }
    // The local each call makes only on its first use, "it", which most handlers never touch;
    // UINT16_MAX for none.
    uint16_t GetMadeOnUseLocal() const { return made_on_use_local_; }
    const QVHandlerFrame::Slot* GetRunningParameter(uint16_t index) const {
        return frame_ != nullptr ? frame_->GetSlot(index) : nullptr;
    }
    QVHandlerFrame* GetRunningFrame() const { return frame_; }

    // ---- Descriptions -----------------------------------------------------------------------

    // Comma-separated names; the globals are the handler's, then the script's not among them.
    [[nodiscard]] bool GetLocalNames(QVStringRef& r_names) const;
    [[nodiscard]] bool GetGlobalNames(QVStringRef& r_names) const;
    // Lines of comma lists: parameters, locals, script locals, and with globals the globals.
    [[nodiscard]] bool GetVariableNames(bool with_globals, QVStringRef& r_names) const;
    [[nodiscard]] bool GetParameterNamesList(QVProperListRef& r_list) const;
    [[nodiscard]] bool GetLocalNamesList(QVProperListRef& r_list) const;
    [[nodiscard]] bool GetGlobalNamesList(QVProperListRef& r_list) const;
    [[nodiscard]] bool GetConstantNamesList(QVProperListRef& r_list) const;

    // ---- Accessors --------------------------------------------------------------------------

    QVNameRef GetName() const { return name_; }
    uint32_t GetKind() const { return kind_; }
    [[nodiscard]] bool IsPrivate() const { return is_private_; }
    [[nodiscard]] bool IsPropertyHandler() const { return is_property_handler_; }
    [[nodiscard]] bool HasKeyParameter() const { return has_key_parameter_; }
    QVHandlerList* GetHandlerList() const { return handler_list_; }
    QVStatement* GetStatements() const { return statements_; }
    uint16_t GetFirstLine() const { return first_line_; }
    uint16_t GetEndLine() const { return end_line_; }
    uint16_t GetExecutionDepth() const { return execution_depth_; }
    uint16_t GetDeclaredParameterCount() const { return parameter_count_; }
    // Where the handler came from, reported with a failure in it (0 for none).
    uint16_t GetOrigin() const { return origin_; }
    void SetOrigin(uint16_t origin) { origin_ = origin; }
    QVNameRef GetDeclaredParameterName(uint16_t index) const { return parameters_[index].name; }
    // The frame block of a call that binds `passed` parameters by value itself, as the block
    // the call takes for its record goes on; 0 when the handler binds otherwise (a parameter by
    // reference, a property handler's key). Defined with the call's record.
    [[gnu::always_inline]] inline size_t GetPlainFrameSize(uint16_t passed) const;
    [[nodiscard]] bool IsParameterByReference(uint16_t index) const {
        return (parameters_[index].flags & 1) != 0;
    }

private:
    friend class QVHandlerFrame;

    struct ParameterDeclaration {
        QVNameRef name;
        uint8_t flags;  // bit 0: passed by reference
    };

    [[nodiscard]] uint32_t ParseStatements(QVTokenizer& tokenizer);
    // What begins a call (the guard, the list kept, the frame bound and entered) and ends it:
    // out of line, so that Exec's own frame holds only the walk of the statements. BeginCall
    // answers none when the call fails before it runs, with everything undone.
    [[gnu::noinline]] QVHandlerFrame* BeginCall(QVExecContext& context, QVParameter* parameters,
                                                QVHandlerCallRecord* call);
    [[gnu::noinline]] uint32_t EndCall(QVExecContext& context, uint32_t result);
    [[nodiscard]] uint32_t Walk(QVExecContext& context, QVParameter* parameters,
                                QVHandlerCallRecord* call);
    // The statement's pending error settled and the deferred actions run: the status it left,
    // or UINT32_MAX - 1 when it left normal and the exit-all flag stops the walk.
    [[gnu::noinline]] uint32_t AfterStatement(QVExecContext& context, QVStatement* statement);
    // The debugger's check before a statement, which then becomes the current position:
    // whether the handler stops there.
    [[gnu::noinline]] bool BeforeStatement(QVExecContext& context, QVStatement* statement);
    // The handler's status after a statement left a status other than normal (offered to the
    // debugger first), or UINT32_MAX when the walk goes on.
    [[gnu::noinline]] uint32_t StatementEnded(QVExecContext& context, QVStatement* statement,
                                              uint32_t status);
    [[nodiscard]] bool AppendParameter(QVNameRef name, bool by_reference);
    // These four are part of beginning and ending a call, inlined there (handler.cpp alone).
    // The frame's slots and locals go in the block taken with the frame, at `place`: the
    // frame's slot count and passed count set first.
    [[nodiscard, gnu::always_inline]] inline bool BindParameters(QVExecContext& context,
                                                                 QVParameter* parameters,
                                                                 QVHandlerFrame& x_frame,
                                                                 uint16_t count, void* place);
    [[nodiscard, gnu::always_inline]] inline bool MakeLocals(QVHandlerFrame& x_frame, void* place);
    [[nodiscard]] static bool GrowFrameLocals(QVHandlerFrame& x_frame);
    // The frame becomes the innermost running call; its destructor undoes this.
    [[gnu::always_inline]] inline void EnterFrame(QVHandlerFrame& x_frame);
    [[gnu::always_inline]] inline void LeaveFrame(QVHandlerFrame& x_frame);

    QVHandlerList* handler_list_ = nullptr;
    QVStatement* statements_ = nullptr;
    ParameterDeclaration* parameters_ = nullptr;
    uint16_t parameter_count_ = 0;
    uint16_t by_reference_count_ = 0;  // of the parameters declared, those passed by reference
    QVNamedValue* locals_ = nullptr;
    uint16_t local_count_ = 0;
    QVVariable** globals_ = nullptr;
    uint16_t global_count_ = 0;
    QVNamedValue* constants_ = nullptr;
    uint16_t constant_count_ = 0;
    // The innermost running call; each frame links to the one it hides.
    QVHandlerFrame* frame_ = nullptr;
    uint16_t execution_depth_ = 0;
    uint16_t first_line_ = 0;
    uint16_t end_line_ = 0;
    uint16_t origin_ = 0;
    QVNameRef name_ = nullptr;
    uint32_t kind_;
    bool is_private_;
    bool is_property_handler_ = false;
    bool has_key_parameter_ = false;
    QVVariableReference* it_reference_ = nullptr;
    uint16_t made_on_use_local_ = UINT16_MAX;
};

typedef bool (*QVHandlerVisitor)(void* context, uint32_t kind, QVHandler* handler, bool flag);
typedef bool (*QVNamedValueVisitor)(void* context, QVNameRef name, QVValueRef value);
typedef bool (*QVVariableVisitor)(void* context, QVVariable* variable);

// A list made with new starts with one reference, which its owner gives up with Release, never
// with delete. Every running call of one of its handlers holds a reference too, so an owner
// that replaces its script while a handler of it runs (or waits) releases the old list, and
// the list goes when its last call ends.
class QVHandlerList {
public:
    QVHandlerList() = default;
    ~QVHandlerList();
    QVHandlerList(const QVHandlerList&) = delete;
    QVHandlerList& operator=(const QVHandlerList&) = delete;

    void Retain() { references_ += 1; }
    // Deletes the list with its last reference. Inline: every handler call drops one.
    void Release() {
        if (--references_ == 0) Free();
    }
    // The calls of the list's handlers now running.
    uint32_t GetRunningCallCount() const { return running_calls_; }

    // Deletes every handler and the script-level declarations; does nothing while a handler of
    // the list runs.
    void Clear();

    // Compiles UTF-16 script data ending in one zero unit for the object. False with the
    // errors in gQVParseErrors; the list then holds what was parsed before the error. False,
    // changing nothing, while a handler of the list runs: a script replaced then is compiled
    // into a new list.
    // In tag mode the text outside "<?" and "?>" is written out by literal-text statements.
    [[nodiscard]] bool Parse(QVObject* object, QVDataRef script, bool tag_mode = false);
    [[nodiscard]] bool ParseString(QVObject* object, QVStringRef script, bool tag_mode = false);

    // kQVExecStatusNormal and the handler, or kQVExecStatusNotFound.
    [[nodiscard]] uint32_t FindHandler(uint32_t kind, QVNameRef name, QVHandler*& r_handler) const {
        // A call that repeats names its handler with the same name record: found inline.
        if (kind >= 1 && kind <= kQVHandlerKindCount) {
            QVHandler* recent = handlers_[kind - 1].recent;
            if (recent != nullptr && recent->GetName() == name) {
                r_handler = recent;
                return kFoundStatus;
            }
        }
        return SearchHandler(kind, name, r_handler);
    }
    [[nodiscard]] bool HasHandler(uint32_t kind, QVNameRef name) const;
    // Appends the handler and sorts that kind's array again; false when memory runs out.
    [[nodiscard]] bool AddHandler(uint32_t kind, QVHandler* handler);
    uint32_t GetHandlerCount(uint32_t kind) const;
    QVHandler* GetHandler(uint32_t kind, uint32_t index) const;

    // A new reference to a script-level variable: script locals (passing over those that
    // still hold their own name when the filter is on), script globals, "msg" and "each",
    // and globals whose names begin with "$". 1, or 4.
    [[nodiscard]] uint32_t FindVariable(QVNameRef name, bool skip_own_name_locals,
                                        QVVariableReference*& r_reference);
    // Declares a script local (taking over a preserved variable of that name when the value
    // is not to be set) and answers a new reference to it.
    [[nodiscard]] uint32_t NewScriptLocal(QVNameRef name, QVValueRef initial_value,
                                          QVVariableReference*& r_reference, bool set_value);
    [[nodiscard]] uint32_t FindConstant(QVNameRef name, QVExpression*& r_literal);
    [[nodiscard]] bool NewConstant(QVNameRef name, QVValueRef value);
    [[nodiscard]] bool NewGlobal(QVNameRef name);

    [[nodiscard]] bool HasScriptLocal(QVNameRef name) const;
    [[nodiscard]] bool HasConstant(QVNameRef name) const;
    [[nodiscard]] bool HasVariable(QVNameRef name) const;

    // The script's object, or none once it was deleted.
    QVObject* GetObject() const;
    [[nodiscard]] bool GetScriptLocalNames(QVStringRef& r_names) const;
    [[nodiscard]] bool GetScriptGlobalNames(QVStringRef& r_names) const;
    uint16_t GetScriptLocalCount() const { return script_local_count_; }
    QVVariable* GetScriptLocal(uint16_t index) const { return script_locals_[index]; }
    // The value the script local was declared with, or none.
    QVValueRef GetScriptLocalInitialValue(uint16_t index) const {
        return script_local_values_[index];
    }
    uint16_t GetScriptGlobalCount() const { return script_global_count_; }
    // Where the handlers' nodes live.
    const QVParseArena& GetArena() const { return arena_; }
    QVVariable* GetScriptGlobal(uint16_t index) const { return script_globals_[index]; }

    // Kinds 1 to 6 in order, every handler; each stops and answers false as soon as a
    // callback does.
    [[nodiscard]] bool ForEachHandler(QVHandlerVisitor callback, void* context, bool flag) const;
    [[nodiscard]] bool ForEachConstant(QVNamedValueVisitor callback, void* context) const;
    [[nodiscard]] bool ForEachScriptLocal(QVVariableVisitor callback, void* context) const;
    [[nodiscard]] bool ForEachScriptGlobal(QVVariableVisitor callback, void* context) const;

    // Lines "[P]K name first end" of every handler in kind order (private ones when asked);
    // with the object id asked for and an object, the first line ends with its long id.
    // Answers whether the object id is still to be appended.
    [[nodiscard]] bool EnumerateHandlers(QVExecContext& context, bool include_private,
                                         bool append_object_id, uint32_t& r_count,
                                         QVStringRef*& r_lines) const;

private:
    friend class QVHandler;

    [[gnu::noinline]] void Free();
    // kQVExecStatusNormal, which this header cannot see (checked where the search is).
    static constexpr uint32_t kFoundStatus = 1;
    // FindHandler past the handler found last.
    [[nodiscard]] uint32_t SearchHandler(uint32_t kind, QVNameRef name,
                                         QVHandler*& r_handler) const;

    struct HandlerArray {
        QVHandler** handlers = nullptr;
        uint32_t count = 0;
        // A bit per caseless name hash of the handlers, so that a message the script does not
        // handle is turned away without a search, as on most objects of a message path.
        uint64_t name_bits = 0;
        // The handler the last search found, which a call that repeats asks for again.
        mutable QVHandler* recent = nullptr;
    };

    // Tells the objects using the script as a behaviour how its script locals moved.
    void TellScriptLocalUsers(QVObject* object, bool parsed, QVNameRef* old_names,
                              uint16_t old_count);
    // Places the handler in name order; false, inserting nothing, for a name already there
    // unless that is allowed, or when memory runs out.
    [[nodiscard]] bool Insert(uint32_t kind, QVHandler* handler, bool allow_same_name);

    HandlerArray handlers_[kQVHandlerKindCount];
    // The storage of the handlers' nodes, given back whole once they are all deleted.
    QVParseArena arena_;
    QVObjectHandle* object_ = nullptr;
    uint32_t references_ = 1;
    uint32_t running_calls_ = 0;
    QVVariable** script_locals_ = nullptr;
    QVValueRef* script_local_values_ = nullptr;
    uint16_t script_local_count_ = 0;
    QVVariable** script_globals_ = nullptr;
    uint16_t script_global_count_ = 0;
    QVNamedValue* constants_ = nullptr;
    uint16_t constant_count_ = 0;
};

extern "C" {

// The script locals of the previous version of a script while it is parsed again.
extern QVVariable** gQVPreservedLocals;
extern uint16_t gQVPreservedLocalCount;
// For a script used as a behaviour: the new index of each preserved local, 0xFFFFFFFF none.
extern uint32_t* gQVLocalMapping;
// Set when a handler ends with status pass.
extern uint8_t gQVMessagePassed;
// Set by "exit to top": every running handler, block and loop stops.
extern bool gQVExitAll;
// Moves on whenever what a call could run directly may have changed: a handler list compiled,
// cleared or freed, an object freed or given another owner, the front or back scripts or the
// library stacks changed. A call site keeps the handler it found while this stays.
extern uint64_t gQVScriptGeneration;

// While set, an undeclared word in an expression is parse error 118 instead of an unquoted
// literal (the global property explicitVariables).
extern uint8_t gQVExplicitVariables;
// While set, a script parsed again keeps the values of its script locals (the global
// property preserveVariables).
extern uint8_t gQVPreserveVariables;

// The guard of the native stack. Handler calls and nested expression parses enter a level;
// a level is refused once the stack used since the outermost level began exceeds the limit
// in bytes (execution error 2 for a call), or when levels nest past a fixed depth.
extern uint32_t gQVRecursionLimit;
extern uint8_t gQVRecursionCheck;
// False (entering nothing) when the level is refused.
[[nodiscard]] bool QVRecursionEnter(void);
void QVRecursionLeave(void);
// Whether the stack used since the outermost level is within the limit and the margin; true
// outside levels.
[[nodiscard]] bool QVRecursionHasRoom(uint32_t margin);
// Whether a level entered with this much more of the stack in use would be taken: the depth
// and the limit (no margin), checked without entering.
[[nodiscard]] bool QVRecursionWouldEnter(uintptr_t reserve);
// Evaluating an expression and running a nested block check for room with this margin above
// the limit, so that a handler calling itself meets the limit of calls first. The limit and the
// margin together leave room on the smallest main stack a program runs on (1 MiB).
enum : uint32_t { kQVRecursionRunMargin = 256 * 1024 };
// The native stack used since the outermost level began; 0 outside levels.
uintptr_t QVRecursionStackInUse(void);
// Where the outermost level began, and the levels entered.
extern uintptr_t gQVRecursionBase;
// A place near the top of the stack the engine runs on, which the program records as it starts
// and at each turn of its main loop: an outermost level that begins below it, within the
// limit, measures from there. 0 when no program records it.
extern uintptr_t gQVStackBase;
extern uint32_t gQVRecursionNesting;
// The native stack the levels may use at most: from where the outermost level began (here,
// outside levels) to the end of the thread's stack; 0 when the system does not say.
uintptr_t QVRecursionStackAvailable(void);

}  // extern "C"

// The caller's place on the native stack. The frame address is the machine's own stack even
// where a sanitizer keeps locals elsewhere.
inline uintptr_t QVRecursionStackPosition() {
#if defined(__GNUC__)
    return reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
#else
    volatile char marker = 0;
    return reinterpret_cast<uintptr_t>(&marker);
#endif
}

// QVRecursionHasRoom without a call, for the checks every statement and operator makes.
// For a walk that nests once per script call. GCC would keep the addresses of the globals the
// walk tests in callee-saved registers across its loop, and on Windows each such register grows
// the native frame of every call level; loading them where they are tested keeps the frame, and
// so the depth scripts reach, as small as the walk's own state allows.
#if defined(__GNUC__) && !defined(__clang__)
#define QV_NESTED_WALK \
    [[gnu::optimize("no-tree-loop-im", "no-move-loop-invariants", "no-gcse", "no-tree-pre")]]
#else
#define QV_NESTED_WALK
#endif

[[nodiscard]] inline bool QVRecursionHasRoomHere(uint32_t margin) {
    if (!gQVRecursionCheck || gQVRecursionNesting == 0) return true;
    uintptr_t here = QVRecursionStackPosition();
    uintptr_t used = here > gQVRecursionBase ? here - gQVRecursionBase : gQVRecursionBase - here;
    return used <= uintptr_t(gQVRecursionLimit) + margin;
}

// Enters a level of the stack guard for a scope and leaves it when the scope ends, however it
// ends.
class QVRecursionScope {
public:
    QVRecursionScope() : m_entered(QVRecursionEnter()) {}
    QVRecursionScope(const QVRecursionScope&) = delete;
    QVRecursionScope& operator=(const QVRecursionScope&) = delete;
    ~QVRecursionScope() {
        if (m_entered) QVRecursionLeave();
    }
    // False when the level was refused.
    [[nodiscard]] bool Entered() const { return m_entered; }

private:
    bool m_entered;
};
