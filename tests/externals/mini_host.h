// A small host that fills the interface table over plain values, arrays, a queue, fake objects
// and a wait loop, so that the support layer runs without the engine. Version 3 to 7.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/vm/external_interface.h"

struct HostValue;
using HostCell = std::shared_ptr<HostValue>;

struct HostValue {
    enum Kind { kEmpty, kBoolean, kNumber, kText, kArray } kind = kEmpty;
    bool boolean = false;
    double number = 0;
    std::string text;  // in the native encoding (Latin-1 here)
    std::vector<std::pair<std::string, HostCell>> elements;
    // Positions of the elements by their key in lower case, rebuilt when it no longer covers
    // every element (tests may add elements directly).
    std::unordered_map<std::string, std::vector<size_t>> index;
    size_t indexed = 0;

    static HostValue Text(std::string text);
    static HostValue Number(double number);
    static HostValue Boolean(bool value);
    // An array of texts from "key=value" pairs.
    static HostValue Array(std::vector<std::pair<std::string, std::string>> pairs);
    HostValue Copy() const;
    // A readable form for expectations: text as is, arrays as {key:value,...} in key order.
    std::string Show() const;
};

struct __QVVariable {
    uint32_t references = 1;
    bool temporary = true;
    HostCell cell;
    std::string buffer;
    std::string key_buffer;
};

struct HostMessage {
    std::string object;
    std::string message;
    std::vector<std::string> arguments;
};

struct QVExternalObject {
    uint32_t references = 1;
    bool exists = true;
    std::string name;
    // The status a message sent to it ends with.
    uint32_t send_status = kQVExternalSendHandled;
    std::map<std::string, std::string> properties;
    std::map<std::string, std::map<std::string, std::string>> property_sets;
};

class MiniHost {
public:
    explicit MiniHost(uint32_t version = kQVExternalInterfaceVersion);
    ~MiniHost();

    static MiniHost& Current();
    const QVExternalInterface* Table() const { return &table_; }
    uint32_t Version() const { return table_.version; }

    // Variables the test makes: a value wrapper (as a parameter passed by value) and one that
    // refers to a script variable (the test keeps the cell).
    __QVVariable* MakeValue(HostValue value);
    __QVVariable* MakeReference(HostCell cell);
    HostCell NewCell(HostValue value = {});
    // Drops every variable the test made and every one the host lent.
    void DropVariables();
    // Variables alive (made, created, handed back and not released; lent ones excluded).
    size_t LiveVariables() const;

    QVExternalObject* AddObject(const std::string& name);
    void DeleteObject(const std::string& name);

    // Runs the waiting requests of other threads that are queued now, without waiting.
    void ServeOrdinary();
    // The safe point of the engine thread: runs both queues.
    void RunPending();
    // Refuses every later request and calls each queued flagged callback with the cancel bit.
    void Shutdown();
    size_t QueuedCount();

    // When set, the lookup slot hands back a copy of the element, not the element itself.
    bool copy_lookups = false;
    bool case_sensitive = false;
    bool convert_octals = false;
    bool whole_matches = true;
    std::string number_format = "%g";
    // What the view-scale query answers.
    double view_scale = 1.0;
    std::string item_delimiter = ",";
    std::string line_delimiter = "\n";
    std::string column_delimiter = "\t";
    std::string row_delimiter = "\n";
    HostCell it;
    HostCell result;
    QVExternalObject* me = nullptr;
    QVExternalObject* target = nullptr;
    QVExternalObject* default_stack = nullptr;
    QVExternalObject* default_card = nullptr;
    std::map<std::string, HostValue> expressions;
    std::vector<std::string> executed;
    std::vector<HostMessage> delivered;
    uint32_t wait_runs = 0;
    uint32_t system_thread_runs = 0;
    // The engine options the fetch and store slots were called with, in order.
    std::vector<uint32_t> fetch_options;
    std::vector<uint32_t> store_options;
    // Releases of a variable or object with no reference left, or of a lent variable.
    uint32_t over_releases = 0;
    std::thread::id engine_thread;

    // Slot bodies reached from the table's functions.
    std::vector<std::unique_ptr<__QVVariable>> variables_;
    std::vector<std::unique_ptr<__QVVariable>> lent_;
    std::map<std::string, std::unique_ptr<QVExternalObject>> objects_;

    struct Request {
        QVExternalCallback callback;
        void* context;
        uint32_t flags;
        bool* done;
    };
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Request> ordinary_;
    std::deque<Request> safe_point_;
    bool wake_ = false;
    bool shut_down_ = false;

    uint32_t Dispatch(QVExternalCallback callback, void* context, uint32_t flags);
    uint32_t WaitRun(uint32_t options);
    uint32_t WaitBreak();
    void RunQueue(std::deque<Request>& queue, std::unique_lock<std::mutex>& lock);
    __QVVariable* NewVariable(bool temporary, HostCell cell);
    __QVVariable* Lend(HostCell cell);

private:
    QVExternalInterface table_;
};

// Text of a variable as the tests read it.
std::string ShowVariable(__QVVariable* variable);
