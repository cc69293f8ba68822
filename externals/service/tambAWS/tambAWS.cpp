// tambAWS: the S3 object store and the SimpleDB table store. S3 requests answer a number at
// once and report by message; SimpleDB requests report by message only; item lists live here and
// are named in scripts by handles.
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"
#include "externals/service/tambAWS/client/aws_client.h"

namespace {

using zqaws::AnswerKind;

// A list of SimpleDB items that scripts name by handle. It is held by shared pointer so that the
// handle table and a running request can both own it: releasing the handle drops only the table's
// share.
struct ItemList {
    std::vector<zqaws::Item> items;
};
using ItemListRef = std::shared_ptr<ItemList>;

// Declared ahead because ClientController's tables own delegates while the delegates call back
// into the controller to be released. This class derives from zqaws::RequestDelegate, which has
// the same name in the client's namespace.
class RequestDelegate;

// A posted message's target, released on the engine thread once the message has gone.
struct Caller {
    // Stays null if XJContextMe sets nothing, and the destructor then has nothing to release.
    XJObjectRef object = nullptr;
    Caller() { (void)XJContextMe(&object); }
    ~Caller() {
        if (object != nullptr) (void)XJObjectRelease(object);
    }
    // Not copyable: a second copy would release the same reference again.
    Caller(const Caller&) = delete;
    Caller& operator=(const Caller&) = delete;
};

// The state behind the handlers: the two clients, the running requests, the live item lists and
// the presigning threads. One instance exists from tambAWSStartup to tambAWSShutdown, reached
// through Controller(). The order of the members matters, because they are destroyed from last to
// first: the presigners' callers go first, then the lists, then the delegates, which detach from
// their requests, and the clients last.
struct ClientController {
    // Both clients are null until tambAWSSetCredentials makes them together. HasS3 and HasSimpleDB
    // test for that before a request is built.
    std::unique_ptr<zqaws::Client> SimpleDBClient;
    std::unique_ptr<zqaws::Client> S3Client;
    // The running S3 requests by number; the table owns them.
    std::map<int32_t, std::unique_ptr<RequestDelegate>> _requests;
    // Starts at 1 so that 0 can mean "not started" in StartS3 and Numbered. It moves on only when
    // a request has started, so a failed start uses up no number.
    int32_t _counter = 1;
    // The SimpleDB requests, owned here until they end.
    std::map<RequestDelegate*, std::unique_ptr<RequestDelegate>> others;
    // The live item lists by handle; handles come from a serial, so none is ever reused.
    std::map<std::string, ItemListRef> lists;
    // Raised before use by NewHandle, so the first handle is "0x1".
    uint64_t serial = 0;
    // The presigned URLs' threads, joined before the external's code goes away.
    struct Presigner {
        // Must be joined before the entry is destroyed or assigned to, since destroying a joinable
        // std::thread ends the program.
        std::thread thread;
        // Set by the thread as its last step. It is shared, not a plain member, because the entry
        // can move within the vector while the thread runs; the thread holds its own reference to
        // the flag.
        std::shared_ptr<std::atomic<bool>> done;
        // Released here, after the join: the engine takes releases on its own thread only.
        std::unique_ptr<Caller> caller;
    };
    // Grows by one for each presigned URL asked for and shrinks in Reap, which runs at the start
    // of the next such call. Ended threads therefore wait here until then, or until shutdown.
    std::vector<Presigner> presigners;

    // Blocks until the threads still running have posted their answers. Only after this body do
    // the members go, so each Caller outlives the thread that posts to its object.
    ~ClientController() {
        for (Presigner& presigner : presigners)
            presigner.thread.join();
    }
    // Joins the threads that have ended.
    void Reap() {
        // No step in the loop header: the position either moves on past a running thread or is
        // replaced by what erase returns. Stepping after an erase would skip an entry.
        for (auto at = presigners.begin(); at != presigners.end();) {
            // A running thread is left alone, so Reap does not hold up the script. The flag is the
            // last thing the thread sets, so the join below waits only for it to return.
            if (!at->done->load()) {
                ++at;
                continue;
            }
            // The join has to come before the erase, which moves later entries down onto this one;
            // assigning to a thread that is still joinable would end the program. The entry's
            // Caller is released by the same erase, here on the engine thread.
            at->thread.join();
            at = presigners.erase(at);
        }
    }
    // Destroys the delegate, whichever table owns it. It is defined after RequestDelegate, whose
    // full type the erase needs.
    void releaseObject(RequestDelegate* delegate);
};

// Gives the pointer itself by reference, so that startup and shutdown can set it. It is null
// outside that span, and the handlers use it unchecked, so they must run between the two.
ClientController*& Controller() {
    static ClientController* controller = nullptr;
    return controller;
}

// Makes an autoreleased string from UTF-8 bytes. When MakeUtf8 gives null, the same bytes are read
// in the native encoding instead, so odd text from a service still reaches the script. The result
// lives only until the pool around the call is popped; a caller that needs it longer must retain
// it.
ZPString* Text(const std::string& utf8) {
    ZPString* string = ZPString::MakeUtf8(utf8.data(), utf8.size());
    if (string == nullptr) string = ZPString::MakeNative(utf8.data(), utf8.size());
    return static_cast<ZPString*>(string->Autorelease());
}

// Autoreleased like the result of Text, with the same limit on its life.
ZPNumber* Number(int64_t value) {
    return static_cast<ZPNumber*>(ZPNumber::MakeInteger(value)->Autorelease());
}

// A null string becomes "", which is how an omitted optional parameter arrives in the handlers
// below.
std::string Utf8(const ZPString* string) {
    return string != nullptr ? string->Utf8() : "";
}

// Puts a line break between entries and none at the end: "a" and "b" give "a\nb", one entry stands
// alone, and an empty list gives "".
std::string Joined(const std::vector<std::string>& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i == 0 ? "" : "\n") + lines[i];
    return out;
}

// What one running request needs on this side: the object to report to and the hold on the
// client's request. The client calls it with a plain pointer while a ClientController table owns
// it. Each way a request can end (completed, failed, cancelled) goes through End, which destroys
// the delegate, so nothing may touch it afterwards. Used directly its Completed posts nothing; the
// S3 and SimpleDB subclasses add the messages.
class RequestDelegate : public zqaws::RequestDelegate {
public:
    // The target is taken when the handler runs, because the callbacks come later from the run
    // loop, when another object may be the current one.
    RequestDelegate() { (void)XJContextMe(&me); }
    ~RequestDelegate() override {
        // Callbacks already posted find no delegate.
        if (servicerequest != nullptr) servicerequest->ClearDelegate();
        if (me != nullptr) (void)XJObjectRelease(me);
    }
    // Not copyable: the object reference and the tie to the request belong to exactly one
    // delegate.
    RequestDelegate(const RequestDelegate&) = delete;
    RequestDelegate& operator=(const RequestDelegate&) = delete;

    // Only remembers the length, for the progress messages that DataReceived sends. Until this is
    // called the length counts as 0.
    void ResponseReceived(int64_t expected_length) override {
        expectedContentLength = expected_length;
    }
    // Callbacks come from the run loop and not from a handler, so each one opens its own pool for
    // the values it makes and pops it once the message is posted. The announced length goes as
    // text, which makes the letters "uNS".
    void DataReceived(int64_t length) override {
        ZPPoolPush();
        PostProgress("downloading", Number(length),
                     Text(std::to_string(static_cast<long long>(expectedContentLength))));
        ZPPoolPop();
    }
    // Both values are numbers here, so the letters are "uNN".
    void DataSent(int64_t total_written, int64_t total_expected) override {
        ZPPoolPush();
        PostProgress("uploading", Number(total_written), Number(total_expected));
        ZPPoolPop();
    }
    // Network failures and errors reported by the service look the same to a script: one
    // "tambAWSProgress" message with "error" and the text.
    void FailedWithError(const std::string& description) override { Fail(description); }
    void FailedWithServiceException(const std::string& description) override { Fail(description); }
    void Completed(const zqaws::Answer&) override { End(); }

    // Stops the transfer and destroys this delegate without posting a message. The caller must not
    // use the delegate, or a table position pointing at it, after this returns.
    void cancel() {
        if (servicerequest != nullptr) servicerequest->Cancel();
        End();
    }

    // The object that receives the messages; released in the destructor.
    XJObjectRef me = nullptr;
    int64_t expectedContentLength = 0;
    // Set from the result of Start, and null when the request could not be built, so the
    // destructor, cancel and End test it first.
    std::shared_ptr<zqaws::Request> servicerequest;

protected:
    // The second value is a count when sending, the announced length as text when receiving.
    virtual void PostProgress(const char* what, ZPObject* first, ZPObject* second) {
        (void)XJObjectPost(me, "tambAWSProgress", Letters(second, "").c_str(), what, first, second);
    }
    // Builds the letters that tell the post how to read its arguments: "u" for the C string, "N"
    // for a number object, "S" for a string object. The second value's kind picks the third
    // letter, and `rest` covers what a subclass adds. An S3 download with "SS" for bucket and key
    // gives "uNSSS", an S3 upload "uNNSS".
    static std::string Letters(const ZPObject* second, const char* rest) {
        return std::string("uN") + (second->Kind() == ZPKind::kNumber ? "N" : "S") + rest;
    }
    // Passes its arguments on as they are, so their count and types must match `signature` letter
    // by letter; the language checks neither. In the calls here "S" goes with a string object and
    // "D" with a data object.
    void Post(const char* message, const char* signature, ...) {
        va_list arguments;
        va_start(arguments, signature);
        (void)XJObjectPostV(me, message, signature, arguments);
        va_end(arguments);
    }
    // The request's delegate cleared, then this delegate released: the last thing it does.
    void End() {
        // Detached first, so that a callback already queued on the run loop finds no delegate when
        // it runs. The line after this destroys the object, so callers of End return straight
        // away.
        if (servicerequest != nullptr) servicerequest->ClearDelegate();
        Controller()->releaseObject(this);
    }

private:
    // Posts the error and ends the request. The pool is popped before End, because End destroys
    // this object.
    void Fail(const std::string& description) {
        ZPPoolPush();
        (void)XJObjectPost(me, "tambAWSProgress", "uS", "error", Text(description));
        ZPPoolPop();
        End();
    }
};

// The S3 table is keyed by number, so the delegate is looked for by its address; the SimpleDB
// table is keyed by the address itself. Erasing the entry destroys the delegate. A delegate found
// in neither table is left alone, as erasing an absent key does nothing.
void ClientController::releaseObject(RequestDelegate* delegate) {
    auto found = _requests.end();
    for (auto at = _requests.begin(); at != _requests.end(); ++at)
        if (at->second.get() == delegate) found = at;
    // Erased after the loop and not within it, where the loop would step on from an entry that no
    // longer exists. The return matters too: `delegate` is gone by then.
    if (found != _requests.end()) {
        _requests.erase(found);
        return;
    }
    others.erase(delegate);
}

// Adds bucket and key to the progress messages and turns each kind of S3 answer into its own
// message. The bucket and key in a completion message come from the answer; the copies kept here
// serve the progress messages.
class S3RequestDelegate final : public RequestDelegate {
public:
    S3RequestDelegate(std::string bucket_name, std::string key_name)
        : bucket(std::move(bucket_name)), key(std::move(key_name)) {}

    // One message for each kind of answer, then the end of the request. A kind not listed posts
    // nothing but still ends, so its entry does not stay in the table. Values are made inside the
    // pool and posted before it is popped.
    void Completed(const zqaws::Answer& answer) override {
        ZPPoolPush();
        switch (answer.kind) {
            case AnswerKind::kPutObject:
                Post("tambAWSS3ObjectPut", "SS", Text(answer.bucket), Text(answer.key));
                break;
            case AnswerKind::kGetObject:
                // The answer says only that the body went to a file, not which one, so the path
                // comes from `filepath`. Otherwise the body goes as binary data, letter "D", which
                // keeps zero bytes and text that is not UTF-8 intact.
                if (answer.to_file)
                    Post("tambAWSS3Object", "SSS", Text(answer.bucket), Text(answer.key),
                         Text(filepath));
                else
                    Post("tambAWSS3Object", "SSD", Text(answer.bucket), Text(answer.key),
                         ZPData::Make(answer.body.data(), answer.body.size())->Autorelease());
                break;
            case AnswerKind::kDeleteObject:
                Post("tambAWSS3ObjectDeleted", "SS", Text(answer.bucket), Text(answer.key));
                break;
            case AnswerKind::kListObjects: {
                // One line for each object, with key, size and time of last change split by tabs:
                // a 12-byte "a.txt" begins "a.txt", tab, "12", tab. An empty bucket gives empty
                // text.
                std::vector<std::string> lines;
                for (const zqaws::ObjectSummary& object : answer.objects)
                    lines.push_back(object.key + "\t" + std::to_string(object.size) + "\t" +
                                    object.last_modified);
                Post("tambAWSS3ObjectsInBucket", "SS", Text(answer.bucket), Text(Joined(lines)));
                break;
            }
            case AnswerKind::kListBuckets:
                Post("tambAWSS3Buckets", "S", Text(Joined(answer.names)));
                break;
            case AnswerKind::kCreateBucket:
                Post("tambAWSS3BucketCreated", "S", Text(answer.bucket));
                break;
            case AnswerKind::kDeleteBucket:
                Post("tambAWSS3BucketDeleted", "S", Text(answer.bucket));
                break;
            default:
                break;
        }
        ZPPoolPop();
        End();
    }

    // Set by StartS3 for a download to a file and empty for other requests.
    std::string filepath;

protected:
    void PostProgress(const char* what, ZPObject* first, ZPObject* second) override {
        (void)XJObjectPost(me, "tambAWSProgress", Letters(second, "SS").c_str(), what, first,
                           second, Text(bucket), Text(key));
    }

private:
    // Copied from the request when it starts. For listing buckets both are empty, and for requests
    // on a whole bucket the key is.
    std::string bucket, key;
};

// Puts the list in the table under a fresh handle, where it stays until
// tambAWSSimpleDBReleaseItems or shutdown. This holds for lists made from answers too, so a script
// must release those it gets in messages as well as those it creates.
std::string NewHandle(const ItemListRef& list) {
    ClientController& controller = *Controller();
    // Room enough for the largest serial: "0x", 16 hex digits and the closing zero make 19
    // characters. The tenth handle reads "0xa".
    char handle[32];
    snprintf(handle, sizeof handle, "0x%" PRIx64, ++controller.serial);
    controller.lists[handle] = list;
    return handle;
}

// Text for the log only: item "a" with x = 1 and y = 2 gives "a {x = 1, y = 2}", and one without
// attributes gives "a {}".
std::string Described(const zqaws::Item& item) {
    std::string text = item.name + " {";
    for (size_t i = 0; i < item.attributes.size(); ++i)
        text += (i == 0 ? "" : ", ") + item.attributes[i].name + " = " + item.attributes[i].value;
    return text + "}";
}

// Turns each kind of SimpleDB answer into its message. Domain and item names come from the fields
// below, which the starting handler must fill for the kinds that report them. Items read back
// become a new list, and the script gets its handle.
class SimpleDBRequestDelegate final : public RequestDelegate {
public:
    void Completed(const zqaws::Answer& answer) override {
        ZPPoolPush();
        switch (answer.kind) {
            case AnswerKind::kListDomains:
                // The token goes along with the names. A script passes it back to
                // tambAWSSimpleDBListDomains to go on from there.
                Post("tambAWSSimpleDBDomains", "SS", Text(Joined(answer.names)),
                     Text(answer.next_token));
                break;
            case AnswerKind::kCreateDomain:
                Post("tambAWSSimpleDBDomainCreated", "S", Text(domain));
                break;
            case AnswerKind::kDeleteDomain:
                Post("tambAWSSimpleDBDomainDeleted", "S", Text(domain));
                break;
            case AnswerKind::kBatchPut:
                Post("tambAWSSimpleDBPutCompleted", "S", Text(domain));
                break;
            case AnswerKind::kBatchDelete:
                Post("tambAWSSimpleDBDeleteCompleted", "S", Text(domain));
                break;
            case AnswerKind::kGetAttributes: {
                auto list = std::make_shared<ItemList>();
                // The item carries the name asked for, kept in `item`; from the answer only the
                // attributes are taken.
                list->items.push_back({item, answer.attributes});
                // Read attributes are marked to replace, so that a script that puts the same list
                // back overwrites the stored values rather than adding to them.
                for (zqaws::Attribute& attribute : list->items.back().attributes)
                    attribute.replace = true;
                Post("tambAWSSimpleDBGetItemCompleted", "SSS", Text(domain), Text(item),
                     Text(NewHandle(list)));
                break;
            }
            case AnswerKind::kSelect: {
                // A list is made even when nothing matched, so the script still gets a handle, to
                // a list with no items.
                auto list = std::make_shared<ItemList>();
                for (const zqaws::Item& read : answer.items) {
                    list->items.push_back(read);
                    for (zqaws::Attribute& attribute : list->items.back().attributes)
                        attribute.replace = true;
                    ZPLog(Described(list->items.back()));
                }
                Post("tambAWSSimpleDBQueryCompleted", "SS", Text(NewHandle(list)),
                     Text(answer.next_token));
                break;
            }
            default:
                break;
        }
        ZPPoolPop();
        End();
    }

    // What was asked for, repeated in the messages. Listing domains and queries leave both empty,
    // and their messages do not use them.
    std::string domain;
    std::string item;
    // Held until the request ends, so a script releasing the list frees nothing in use.
    ItemListRef items;
};

// ---- S3 ----

bool HasS3() {
    // Raises the script error itself, so a caller that gets false just returns. Startup alone
    // makes no client; tambAWSSetCredentials must have run.
    if (Controller()->S3Client != nullptr) return true;
    XJExceptionRaise("AWS credentials not set");
    return false;
}

// Steps 1 to 6 of starting a request: the number, or 0 with the error raised.
int32_t StartS3(zqaws::S3Request request, const std::string& filepath = "") {
    ClientController& controller = *Controller();
    auto delegate = std::make_unique<S3RequestDelegate>(request.bucket, request.key);
    delegate->filepath = filepath;
    std::string error;
    delegate->servicerequest = controller.S3Client->Start(request, delegate.get(), error);
    if (delegate->servicerequest == nullptr) {
        // The text goes in through "%s", so a percent sign in it is not taken for a format.
        XJExceptionRaise("%s", error.c_str());
        return 0;
    }
    int32_t number = controller._counter++;
    controller._requests[number] = std::move(delegate);
    return number;
}

// Indexed by the number of the pACL word in kACLWords, so the two tables must keep the same order:
// "public read" is 1 there and "public-read" stands at 1 here.
const char* const kACLNames[] = {"private",           "public-read",
                                 "public-read-write", "authenticated-read",
                                 "bucket-owner-read", "bucket-owner-full-control"};

// A number outside 0 to 5 gives an empty string instead of reading past the table.
const char* cannedACL(int32_t value) {
    return value >= 0 && value <= 5 ? kACLNames[value] : "";
}

// Turns the 0 of a failed start into no result. The error has been raised by then.
ZPNumber* Numbered(int32_t number) {
    return number != 0 ? Number(number) : nullptr;
}

// Replaces both clients, so S3 and SimpleDB share the same keys and timeout. The timeout is in
// seconds, 240 when the script leaves it out. Item lists and the tables of requests are not
// touched, and existing handles stay valid.
void tambAWSSetCredentials(const std::string& access_key, const std::string& secret_key,
                           int32_t timeout) {
    ClientController& controller = *Controller();
    controller.SimpleDBClient.reset();
    controller.S3Client.reset();
    controller.SimpleDBClient =
        std::make_unique<zqaws::Client>(zqaws::Keys{access_key, secret_key}, "sdb");
    controller.SimpleDBClient->SetTimeout(static_cast<double>(timeout));
    controller.S3Client =
        std::make_unique<zqaws::Client>(zqaws::Keys{access_key, secret_key}, "s3");
    controller.S3Client->SetTimeout(static_cast<double>(timeout));
    // A setting for the whole process, not for one client, as SetVerboseLogging is static.
    zqaws::Client::SetVerboseLogging(true);
}

// Like the other S3 handlers that start a request: check for a client, fill in a request, start
// it, and return its number. The outcome follows by message, and the number serves to cancel it
// until then.
ZPNumber* tambAWSS3GetBuckets() {
    if (!HasS3()) return nullptr;
    zqaws::S3Request request;
    request.kind = AnswerKind::kListBuckets;
    return Numbered(StartS3(request));
}

ZPNumber* tambAWSS3CreateBucket(const std::string& bucket) {
    if (!HasS3()) return nullptr;
    zqaws::S3Request request;
    request.kind = AnswerKind::kCreateBucket;
    request.bucket = bucket;
    return Numbered(StartS3(request));
}

ZPNumber* tambAWSS3DeleteBucket(const std::string& bucket) {
    if (!HasS3()) return nullptr;
    zqaws::S3Request request;
    request.kind = AnswerKind::kDeleteBucket;
    request.bucket = bucket;
    return Numbered(StartS3(request));
}

// Each filter has a flag that says whether it was given. Empty text counts as not given, so a
// script cannot tell an empty prefix from an omitted one.
ZPNumber* tambAWSS3GetObjectsInBucket(const std::string& bucket, const std::string& prefix,
                                      const std::string& marker, const std::string& delimiter,
                                      int32_t max_keys) {
    if (!HasS3()) return nullptr;
    zqaws::S3Request request;
    request.kind = AnswerKind::kListObjects;
    request.bucket = bucket;
    request.prefix = prefix;
    request.has_prefix = !prefix.empty();
    request.marker = marker;
    request.has_marker = !marker.empty();
    request.delimiter = delimiter;
    request.has_delimiter = !delimiter.empty();
    request.max_keys = max_keys;
    return Numbered(StartS3(request));
}

// Only the path is handed on here; the file's contents are not read in this handler.
ZPNumber* tambAWSS3PutObjectFromFile(const std::string& bucket, const std::string& key,
                                     const std::string& path, int32_t acl) {
    if (!HasS3()) return nullptr;
    zqaws::S3Request request;
    request.kind = AnswerKind::kPutObject;
    request.bucket = bucket;
    request.key = key;
    request.file = path;
    request.acl = cannedACL(acl);
    return Numbered(StartS3(request));
}

ZPNumber* tambAWSS3PutObject(const std::string& bucket, const std::string& key, const ZPData* data,
                             int32_t acl) {
    if (!HasS3()) return nullptr;
    zqaws::S3Request request;
    request.kind = AnswerKind::kPutObject;
    request.bucket = bucket;
    request.key = key;
    // Without data the body stays empty, and the request still goes out as an object of no bytes.
    if (data != nullptr) request.data = data->Bytes();
    request.acl = cannedACL(acl);
    return Numbered(StartS3(request));
}

ZPNumber* tambAWSS3GetObjectToFile(const std::string& bucket, const std::string& key,
                                   const std::string& path) {
    if (!HasS3()) return nullptr;
    zqaws::S3Request request;
    request.kind = AnswerKind::kGetObject;
    request.bucket = bucket;
    request.key = key;
    request.output_file = path;
    // Refused before a request starts, so no number is used up.
    if (path.empty()) {
        XJExceptionRaise("could not write to file");
        return nullptr;
    }
    // The path goes in twice: in the request, for the client to write to, and to the delegate,
    // which reports it when the download is complete.
    return Numbered(StartS3(request, path));
}

ZPNumber* tambAWSS3GetObject(const std::string& bucket, const std::string& key) {
    if (!HasS3()) return nullptr;
    zqaws::S3Request request;
    request.kind = AnswerKind::kGetObject;
    request.bucket = bucket;
    request.key = key;
    ZPLog("query string");
    return Numbered(StartS3(request));
}

ZPNumber* tambAWSS3DeleteObject(const std::string& bucket, const std::string& key) {
    if (!HasS3()) return nullptr;
    zqaws::S3Request request;
    request.kind = AnswerKind::kDeleteObject;
    request.bucket = bucket;
    request.key = key;
    return Numbered(StartS3(request));
}

// Signs on a thread of its own and reports by message, so the handler returns at once. The thread
// gets copies of its inputs and does not touch the controller. The one thing it borrows is the
// target object, kept alive by the Caller stored beside the thread until the join.
void tambAWSS3GetPresignedURL(const std::string& bucket, const std::string& key,
                              const std::string& content_type, int32_t expiry, int32_t protocol,
                              int32_t verb) {
    // Taken while the handler runs, so it names the object the script called from. On the early
    // return below its destructor gives the reference back.
    auto caller = std::make_unique<Caller>();
    if (!HasS3()) return;
    ClientController& controller = *Controller();
    // Joins threads left by earlier calls, so they do not pile up over a long session.
    controller.Reap();
    zqaws::Keys keys = controller.S3Client->GetKeys();
    auto done = std::make_shared<std::atomic<bool>>(false);
    XJObjectRef target = caller->object;
    // Captured by value throughout, since this handler returns while the thread runs. The messages
    // carry C strings, letter "u", so no autoreleased object is made on this thread and it needs
    // no pool.
    std::thread thread([target, keys, bucket, key, content_type, expiry, protocol, verb, done] {
        // One reading of the clock serves as signing time and as the base of the expiry, so the
        // span is exactly `expiry` seconds. With the default of 86400 the URL expires one day
        // after `now`.
        int64_t now = time(nullptr);
        std::string url, error;
        if (zqaws::PresignedUrl(keys, bucket, key, content_type, now, now + expiry, protocol, verb,
                                url, error))
            (void)XJObjectPost(target, "tambAWSS3PresignedURL", "uuu", bucket.c_str(), key.c_str(),
                               url.c_str());
        else
            (void)XJObjectPost(target, "tambAWSError", "u",
                               error.empty() ? "could not create url" : error.c_str());
        // Must stay last, after the post: Reap takes it to mean that only the return is left.
        done->store(true);
    });
    // The Caller moves in with the thread; moving the pointer leaves the object it names in place,
    // so `target` stays valid.
    controller.presigners.push_back({std::move(thread), done, std::move(caller)});
}

// Gives empty text when the request was cancelled and "could not cancel" when the number names no
// running request, for instance because it has already finished. A cancelled request sends no
// further message.
ZPString* tambAWSS3Cancel(const ZPNumber* number) {
    if (!HasS3()) return nullptr;
    ClientController& controller = *Controller();
    double value = number != nullptr ? number->Real() : 0;
    // Tested before the cast, as casting a double outside the range of int32_t is undefined. 3 is
    // looked up, while 3.5, 2147483648 and values that are not a number count as not found. A
    // missing number becomes 0, which no request has.
    auto found = value == std::trunc(value) && std::fabs(value) < 2147483648.0
                     ? controller._requests.find(static_cast<int32_t>(value))
                     : controller._requests.end();
    if (found == controller._requests.end()) return Text("could not cancel");
    // This erases the table entry, so `found` must not be used afterwards.
    found->second->cancel();
    return Text("");
}

// ---- SimpleDB ----

bool HasSimpleDB() {
    // The SimpleDB counterpart of HasS3. Handlers that only work on item lists skip it, so lists
    // can be built before credentials are set.
    if (Controller()->SimpleDBClient != nullptr) return true;
    XJExceptionRaise("AWS credentials not set");
    return false;
}

// Gives a share in the list, or raises the error and gives null; callers then return without
// raising another. The handle must match exactly as text, so "0xA" does not find "0xa".
ItemListRef Lookup(const std::string& handle) {
    auto found = Controller()->lists.find(handle);
    if (found != Controller()->lists.end()) return found->second;
    XJExceptionRaise("items do not exist");
    return nullptr;
}

// Compares names exactly, case included, and gives the first match. The pointer goes into the
// vector and is good only until an item is added to the list.
zqaws::Item* FindItem(ItemList& list, const std::string& name) {
    for (zqaws::Item& item : list.items)
        if (item.name == name) return &item;
    return nullptr;
}

// Like StartS3, but without a number: the table is keyed by the delegate's address, and a script
// has no means to cancel the request.
void StartSimpleDB(std::unique_ptr<SimpleDBRequestDelegate> delegate,
                   const zqaws::SimpleDBRequest& request) {
    ClientController& controller = *Controller();
    std::string error;
    delegate->servicerequest = controller.SimpleDBClient->Start(request, delegate.get(), error);
    if (delegate->servicerequest == nullptr) {
        XJExceptionRaise("%s", error.c_str());
        return;
    }
    // The address is read before the move: after it `delegate` is empty, and using both in one
    // statement would hang on which is evaluated first.
    RequestDelegate* key = delegate.get();
    controller.others[key] = std::move(delegate);
}

// Shared by creating and deleting a domain, which differ only in `kind`. The name goes to the
// delegate as well, for the message at the end.
void DomainRequest(AnswerKind kind, const std::string& domain) {
    if (!HasSimpleDB()) return;
    auto delegate = std::make_unique<SimpleDBRequestDelegate>();
    delegate->domain = domain;
    zqaws::SimpleDBRequest request;
    request.kind = kind;
    request.domain = domain;
    StartSimpleDB(std::move(delegate), request);
}

void tambAWSSimpleDBCreateDomain(const std::string& domain) {
    DomainRequest(AnswerKind::kCreateDomain, domain);
}

void tambAWSSimpleDBDeleteDomain(const std::string& domain) {
    DomainRequest(AnswerKind::kDeleteDomain, domain);
}

// An empty token means starting from the beginning, and has_next_token then stays false.
void tambAWSSimpleDBListDomains(const std::string& next_token) {
    if (!HasSimpleDB()) return;
    zqaws::SimpleDBRequest request;
    request.kind = AnswerKind::kListDomains;
    request.next_token = next_token;
    request.has_next_token = !next_token.empty();
    StartSimpleDB(std::make_unique<SimpleDBRequestDelegate>(), request);
}

ZPString* tambAWSSimpleDBCreateItems() {
    return Text(NewHandle(std::make_shared<ItemList>()));
}

// Frees only the handle. A put in progress holds its own share of the list and goes on. Releasing
// the same handle twice raises an error, as Lookup no longer finds it.
void tambAWSSimpleDBReleaseItems(const std::string& handle) {
    if (Lookup(handle) != nullptr) Controller()->lists.erase(handle);
}

void tambAWSSimpleDBAddItem(const std::string& handle, const std::string& name) {
    ItemListRef list = Lookup(handle);
    if (list == nullptr) return;
    // Names are kept unique here because the other handlers find an item by its name and stop at
    // the first match.
    if (FindItem(*list, name) != nullptr) {
        XJExceptionRaise("item already exists");
        return;
    }
    list->items.push_back({name, {}});
}

// Appends without looking for the same name, as a SimpleDB attribute can hold several values:
// adding "color" twice leaves two entries, numbered separately by the handlers that read them.
void tambAWSSimpleDBAddAttribute(const std::string& handle, const std::string& name,
                                 const std::string& attribute, const std::string& value,
                                 const char* replace) {
    bool flag = true;
    // Read before the list is looked up, so a bad word is reported even when the handle is wrong
    // too. Case does not matter: "TRUE" and "true" are the same. The parameter table gives "true"
    // as the default text.
    if (strcasecmp(replace, "true") == 0) {
        flag = true;
    } else if (strcasecmp(replace, "false") == 0) {
        flag = false;
    } else {
        XJExceptionRaise("unknown enum element passed to parameter '%s'", "pReplace");
        return;
    }
    ItemListRef list = Lookup(handle);
    if (list == nullptr) return;
    zqaws::Item* item = FindItem(*list, name);
    if (item == nullptr) {
        XJExceptionRaise("item does not exist");
        return;
    }
    item->attributes.push_back({attribute, value, flag});
}

void tambAWSSimpleDBPut(const std::string& domain, const std::string& handle) {
    if (!HasSimpleDB()) return;
    ItemListRef list = Lookup(handle);
    if (list == nullptr) return;
    auto delegate = std::make_unique<SimpleDBRequestDelegate>();
    delegate->domain = domain;
    delegate->items = list;
    zqaws::SimpleDBRequest request;
    request.kind = AnswerKind::kBatchPut;
    request.domain = domain;
    // A copy of the items as they are now. Changes the script makes to the list after this call do
    // not reach the request.
    request.items = list->items;
    StartSimpleDB(std::move(delegate), request);
}

// Sends a copy of the list, not the list itself, so the replace flags the script has set stay as
// they were. Items with attributes name what to remove by name and value; an item without
// attributes goes out by name alone.
void tambAWSSimpleDBDelete(const std::string& domain, const std::string& handle) {
    if (!HasSimpleDB()) return;
    ItemListRef list = Lookup(handle);
    if (list == nullptr) return;
    auto built = std::make_shared<ItemList>();
    std::string log;
    for (const zqaws::Item& item : list->items) {
        zqaws::Item deletable{item.name, {}};
        for (const zqaws::Attribute& attribute : item.attributes)
            deletable.attributes.push_back({attribute.name, attribute.value, false});
        // The log shows the list in one pair of brackets: items "a" with x = 1 and "b" without
        // attributes give "(a {x = 1}, b {})".
        log += (log.empty() ? "" : ", ") + Described(deletable);
        built->items.push_back(std::move(deletable));
    }
    ZPLog("(" + log + ")");
    auto delegate = std::make_unique<SimpleDBRequestDelegate>();
    delegate->domain = domain;
    delegate->items = built;
    zqaws::SimpleDBRequest request;
    request.kind = AnswerKind::kBatchDelete;
    request.domain = domain;
    request.items = built->items;
    StartSimpleDB(std::move(delegate), request);
}

// The expression goes to the client as the script wrote it. A further page needs the same
// expression together with the token from the last message.
void tambAWSSimpleDBQuery(const std::string& expression, const std::string& next_token) {
    if (!HasSimpleDB()) return;
    zqaws::SimpleDBRequest request;
    request.kind = AnswerKind::kSelect;
    request.expression = expression;
    request.next_token = next_token;
    request.has_next_token = !next_token.empty();
    StartSimpleDB(std::make_unique<SimpleDBRequestDelegate>(), request);
}

// Names in the order the items were added or read, one to a line. Empty text means an empty list,
// while an unknown handle raises an error.
ZPString* tambAWSSimpleDBListItems(const std::string& handle) {
    ItemListRef list = Lookup(handle);
    if (list == nullptr) return nullptr;
    std::vector<std::string> names;
    for (const zqaws::Item& item : list->items)
        names.push_back(item.name);
    return Text(Joined(names));
}

// The pointer outlives the local share because the handle table still owns the list. It is good
// until the list is changed or released, so callers use it at once and do not keep it. Null means
// the error has been raised.
const zqaws::Item* ItemOf(const std::string& handle, const std::string& name) {
    ItemListRef list = Lookup(handle);
    if (list == nullptr) return nullptr;
    const zqaws::Item* item = FindItem(*list, name);
    if (item == nullptr) XJExceptionRaise("item does not exist");
    return item;
}

// Gives 0 both for an item without attributes and for a missing one; only the latter raises an
// error.
int32_t tambAWSSimpleDBAttributeCount(const std::string& handle, const std::string& name) {
    const zqaws::Item* item = ItemOf(handle, name);
    return item != nullptr ? static_cast<int32_t>(item->attributes.size()) : 0;
}

// Numbers count from 1, as scripts do: of two attributes 1 and 2 are valid, 0 and 3 raise an
// error.
const zqaws::Attribute* AttributeOf(const std::string& handle, const std::string& name,
                                    int32_t number) {
    const zqaws::Item* item = ItemOf(handle, name);
    if (item == nullptr) return nullptr;
    // The test for less than 1 has to come first, since a negative number turned into size_t would
    // become a huge one.
    if (number < 1 || static_cast<size_t>(number) > item->attributes.size()) {
        XJExceptionRaise("attribute %d does not exist", number);
        return nullptr;
    }
    return &item->attributes[static_cast<size_t>(number) - 1];
}

ZPString* tambAWSSimpleDBAttributeName(const std::string& handle, const std::string& name,
                                       int32_t number) {
    const zqaws::Attribute* attribute = AttributeOf(handle, name, number);
    return attribute != nullptr ? Text(attribute->name) : nullptr;
}

ZPString* tambAWSSimpleDBAttributeValue(const std::string& handle, const std::string& name,
                                        int32_t number) {
    const zqaws::Attribute* attribute = AttributeOf(handle, name, number);
    return attribute != nullptr ? Text(attribute->value) : nullptr;
}

// Name and domain go to the delegate too, as the message and the new list are made from them and
// not from the answer.
void tambAWSSimpleDBGetItem(const std::string& domain, const std::string& name) {
    if (!HasSimpleDB()) return;
    auto delegate = std::make_unique<SimpleDBRequestDelegate>();
    delegate->domain = domain;
    delegate->item = name;
    zqaws::SimpleDBRequest request;
    request.kind = AnswerKind::kGetAttributes;
    request.domain = domain;
    request.item = name;
    StartSimpleDB(std::move(delegate), request);
}

// ---- The stubs ----

const XJEnumWord kACLWords[] = {{"private", 0},           {"public read", 1},
                                {"public read write", 2}, {"authenticated read", 3},
                                {"bucket owner read", 4}, {"bucket owner full control", 5}};
// The counts here and in the next two word tables must match their entries, and the numbers are
// what the handlers receive. HTTPS is 0 and HTTP 1, GET 0, PUT 1 and HEAD 2, as PresignedUrl reads
// them.
const XJEnum acl_enum = {kACLWords, 6};
const XJEnumWord kProtocolWords[] = {{"HTTPS", 0}, {"HTTP", 1}};
const XJEnum kProtocols = {kProtocolWords, 2};
const XJEnumWord kVerbWords[] = {{"GET", 0}, {"PUT", 1}, {"HEAD", 2}};
const XJEnum kVerbs = {kVerbWords, 3};

// The macros fill one parameter's entry: name, type, whether it may be left out, default number,
// default text and word table. An omitted ENUM takes 0, the first word of its table: private,
// HTTPS or GET.
#define STRING(name) \
    { name, XJParamType::kObjcString, false, 0, nullptr, nullptr }
#define OPTIONAL_STRING(name) \
    { name, XJParamType::kObjcString, true, 0, nullptr, nullptr }
#define INT(name) \
    { name, XJParamType::kInt, false, 0, nullptr, nullptr }
#define OPTIONAL_INT(name, value) \
    { name, XJParamType::kInt, true, value, nullptr, nullptr }
#define ENUM(name, words) \
    { name, XJParamType::kEnum, true, 0, nullptr, &words }

// These tables give the parameters in the order scripts pass them. The stubs below pick the
// arguments by position, so a change of order here must be made there too.
const XJParam kCredentialParams[] = {STRING("pAccessKeyID"), STRING("pSecretAccessKey"),
                                     OPTIONAL_INT("pTimeout", 240)};
const XJParam kDomainParams[] = {STRING("pDomain")};
const XJParam kNextTokenParams[] = {OPTIONAL_STRING("pNextToken")};
const XJParam kItemsParams[] = {STRING("pItemsPointer")};
const XJParam kAddItemParams[] = {STRING("pItemsPointer"), STRING("pItemName")};
const XJParam kAddAttributeParams[] = {
    STRING("pItemsPointer"),
    STRING("pItemName"),
    STRING("pAttributeName"),
    STRING("pAttributeValue"),
    {"pReplace", XJParamType::kCString, true, 0, "true", nullptr}};
const XJParam kPutParams[] = {STRING("pDomain"), STRING("pItemsPointer")};
const XJParam kQueryParams[] = {STRING("pQueryString"), OPTIONAL_STRING("pNextToken")};
const XJParam kAttributeParams[] = {STRING("pItemsPointer"), STRING("pItemName"),
                                    INT("pAttributeNumber")};
const XJParam kGetItemParams[] = {STRING("pDomain"), STRING("pItemName")};
const XJParam kBucketParams[] = {STRING("pBucket")};
// The three filters may be left out and then arrive as empty text, which
// tambAWSS3GetObjectsInBucket treats as not given.
const XJParam kListParams[] = {STRING("pBucket"), OPTIONAL_STRING("pPrefix"),
                               OPTIONAL_STRING("pMarker"), OPTIONAL_STRING("pDelimiter"),
                               OPTIONAL_INT("pMaxKeys", 1000)};
const XJParam kPutFileParams[] = {STRING("pBucket"), STRING("pKey"), STRING("pFilePath"),
                                  ENUM("pACL", acl_enum)};
const XJParam kPutDataParams[] = {STRING("pBucket"),
                                  STRING("pKey"),
                                  {"pData", XJParamType::kObjcData, false, 0, nullptr, nullptr},
                                  ENUM("pACL", acl_enum)};
const XJParam kGetFileParams[] = {STRING("pBucket"), STRING("pKey"), STRING("pFilePath")};
const XJParam kObjectParams[] = {STRING("pBucket"), STRING("pKey")};
// The content type has its default in the stub, not here: left out it becomes "image/jpeg", while
// empty text passed on purpose stays empty.
const XJParam kPresignParams[] = {STRING("pBucket"),
                                  STRING("pKey"),
                                  OPTIONAL_STRING("pContentType"),
                                  OPTIONAL_INT("pExpiry", 86400),
                                  ENUM("pProtocol", kProtocols),
                                  ENUM("pHTTPVerb", kVerbs)};
const XJParam kCancelParams[] = {{"pID", XJParamType::kObjcNumber, false, 0, nullptr, nullptr}};

// Each declaration joins a parameter table with its length and the type of the result. The length
// is written by hand and must match both the table and the count in the stub. Handlers with the
// same shape share one: kDomain serves creating and deleting a domain, kPut also serves
// tambAWSSimpleDBDelete.
const XJHandlerDecl kCredentials = {kCredentialParams, 3, XJResultType::kNone, nullptr};
const XJHandlerDecl kDomain = {kDomainParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kNextToken = {kNextTokenParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kCreateItems = {nullptr, 0, XJResultType::kObjcString, nullptr};
const XJHandlerDecl kItems = {kItemsParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kAddItem = {kAddItemParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kAddAttribute = {kAddAttributeParams, 5, XJResultType::kNone, nullptr};
const XJHandlerDecl kPut = {kPutParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kQuery = {kQueryParams, 2, XJResultType::kNone, nullptr};
const XJHandlerDecl kListItems = {kItemsParams, 1, XJResultType::kObjcString, nullptr};
const XJHandlerDecl kAttributeCount = {kAddItemParams, 2, XJResultType::kInt, nullptr};
const XJHandlerDecl kAttribute = {kAttributeParams, 3, XJResultType::kObjcString, nullptr};
const XJHandlerDecl kGetItem = {kGetItemParams, 2, XJResultType::kNone, nullptr};
// The S3 handlers are listed as commands in kQVExternalHandlers, also where they give a number or
// text, while the SimpleDB ones with a result are listed as functions.
const XJHandlerDecl kBuckets = {nullptr, 0, XJResultType::kObjcNumber, nullptr};
const XJHandlerDecl kBucket = {kBucketParams, 1, XJResultType::kObjcNumber, nullptr};
const XJHandlerDecl kList = {kListParams, 5, XJResultType::kObjcNumber, nullptr};
const XJHandlerDecl kPutFile = {kPutFileParams, 4, XJResultType::kObjcNumber, nullptr};
const XJHandlerDecl kPutData = {kPutDataParams, 4, XJResultType::kObjcNumber, nullptr};
const XJHandlerDecl kGetFile = {kGetFileParams, 3, XJResultType::kObjcNumber, nullptr};
const XJHandlerDecl kObject = {kObjectParams, 2, XJResultType::kObjcNumber, nullptr};
const XJHandlerDecl kPresign = {kPresignParams, 6, XJResultType::kNone, nullptr};
const XJHandlerDecl kCancel = {kCancelParams, 1, XJResultType::kObjcString, nullptr};

// Argument i as UTF-8 text, "" when it was left out. It is meant only for parameters declared as
// strings, since the cast does not check the type.
#define S(i) Utf8(static_cast<const ZPString*>(args[i].object))

// Each stub ties a declaration to the call of its handler and picks the argument field that fits
// the parameter's type: object, integer or text. A handler needs four matching entries: its stub
// here, a STUB line, a ROW line and its function above.
XJ_STUB_COMMAND(tambAWSSetCredentials, kCredentials, 3,
                tambAWSSetCredentials(S(0), S(1), args[2].integer))
XJ_STUB_COMMAND(tambAWSSimpleDBCreateDomain, kDomain, 1, tambAWSSimpleDBCreateDomain(S(0)))
XJ_STUB_COMMAND(tambAWSSimpleDBListDomains, kNextToken, 1, tambAWSSimpleDBListDomains(S(0)))
XJ_STUB_COMMAND(tambAWSSimpleDBDeleteDomain, kDomain, 1, tambAWSSimpleDBDeleteDomain(S(0)))
XJ_STUB_BODY(tambAWSSimpleDBCreateItems, kCreateItems, 0, object, tambAWSSimpleDBCreateItems())
XJ_STUB_COMMAND(tambAWSSimpleDBReleaseItems, kItems, 1, tambAWSSimpleDBReleaseItems(S(0)))
XJ_STUB_COMMAND(tambAWSSimpleDBAddItem, kAddItem, 2, tambAWSSimpleDBAddItem(S(0), S(1)))
XJ_STUB_COMMAND(tambAWSSimpleDBAddAttribute, kAddAttribute, 5,
                tambAWSSimpleDBAddAttribute(S(0), S(1), S(2), S(3), args[4].text))
XJ_STUB_COMMAND(tambAWSSimpleDBPut, kPut, 2, tambAWSSimpleDBPut(S(0), S(1)))
XJ_STUB_COMMAND(tambAWSSimpleDBDelete, kPut, 2, tambAWSSimpleDBDelete(S(0), S(1)))
XJ_STUB_COMMAND(tambAWSSimpleDBQuery, kQuery, 2, tambAWSSimpleDBQuery(S(0), S(1)))
XJ_STUB_BODY(tambAWSSimpleDBListItems, kListItems, 1, object, tambAWSSimpleDBListItems(S(0)))
XJ_STUB_BODY(tambAWSSimpleDBAttributeCount, kAttributeCount, 2, integer,
             tambAWSSimpleDBAttributeCount(S(0), S(1)))
XJ_STUB_BODY(tambAWSSimpleDBAttributeName, kAttribute, 3, object,
             tambAWSSimpleDBAttributeName(S(0), S(1), args[2].integer))
XJ_STUB_BODY(tambAWSSimpleDBAttributeValue, kAttribute, 3, object,
             tambAWSSimpleDBAttributeValue(S(0), S(1), args[2].integer))
XJ_STUB_COMMAND(tambAWSSimpleDBGetItem, kGetItem, 2, tambAWSSimpleDBGetItem(S(0), S(1)))
XJ_STUB_BODY(tambAWSS3GetBuckets, kBuckets, 0, object, tambAWSS3GetBuckets())
XJ_STUB_BODY(tambAWSS3CreateBucket, kBucket, 1, object, tambAWSS3CreateBucket(S(0)))
XJ_STUB_BODY(tambAWSS3DeleteBucket, kBucket, 1, object, tambAWSS3DeleteBucket(S(0)))
XJ_STUB_BODY(tambAWSS3GetObjectsInBucket, kList, 5, object,
             tambAWSS3GetObjectsInBucket(S(0), S(1), S(2), S(3), args[4].integer))
XJ_STUB_BODY(tambAWSS3PutObjectFromFile, kPutFile, 4, object,
             tambAWSS3PutObjectFromFile(S(0), S(1), S(2), args[3].integer))
XJ_STUB_BODY(tambAWSS3PutObject, kPutData, 4, object,
             tambAWSS3PutObject(S(0), S(1), static_cast<const ZPData*>(args[2].object),
                                args[3].integer))
XJ_STUB_BODY(tambAWSS3GetObjectToFile, kGetFile, 3, object,
             tambAWSS3GetObjectToFile(S(0), S(1), S(2)))
XJ_STUB_BODY(tambAWSS3GetObject, kObject, 2, object, tambAWSS3GetObject(S(0), S(1)))
XJ_STUB_BODY(tambAWSS3DeleteObject, kObject, 2, object, tambAWSS3DeleteObject(S(0), S(1)))
XJ_STUB_COMMAND(tambAWSS3GetPresignedURL, kPresign, 6,
                tambAWSS3GetPresignedURL(S(0), S(1),
                                         args[2].object != nullptr ? S(2) : "image/jpeg",
                                         args[3].integer, args[4].integer, args[5].integer))
XJ_STUB_BODY(tambAWSS3Cancel, kCancel, 1, object,
             tambAWSS3Cancel(static_cast<const ZPNumber*>(args[0].object)))

#define STUB(NAME)                                                                   \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, true);            \
    }
STUB(tambAWSSetCredentials)
STUB(tambAWSSimpleDBCreateDomain)
STUB(tambAWSSimpleDBListDomains)
STUB(tambAWSSimpleDBDeleteDomain)
STUB(tambAWSSimpleDBCreateItems)
STUB(tambAWSSimpleDBReleaseItems)
STUB(tambAWSSimpleDBAddItem)
STUB(tambAWSSimpleDBAddAttribute)
STUB(tambAWSSimpleDBPut)
STUB(tambAWSSimpleDBDelete)
STUB(tambAWSSimpleDBQuery)
STUB(tambAWSSimpleDBListItems)
STUB(tambAWSSimpleDBAttributeCount)
STUB(tambAWSSimpleDBAttributeName)
STUB(tambAWSSimpleDBAttributeValue)
STUB(tambAWSSimpleDBGetItem)
STUB(tambAWSS3GetBuckets)
STUB(tambAWSS3CreateBucket)
STUB(tambAWSS3DeleteBucket)
STUB(tambAWSS3GetObjectsInBucket)
STUB(tambAWSS3PutObjectFromFile)
STUB(tambAWSS3PutObject)
STUB(tambAWSS3GetObjectToFile)
STUB(tambAWSS3GetObject)
STUB(tambAWSS3DeleteObject)
STUB(tambAWSS3GetPresignedURL)
STUB(tambAWSS3Cancel)

#define ROW(KIND, NAME) \
    { kQVExternalHandler##KIND, #NAME, handler__##NAME }
const QVExternalHandler kQVExternalHandlers[] = {
    ROW(Command, tambAWSSetCredentials),
    ROW(Command, tambAWSSimpleDBCreateDomain),
    ROW(Command, tambAWSSimpleDBListDomains),
    ROW(Command, tambAWSSimpleDBDeleteDomain),
    ROW(Function, tambAWSSimpleDBCreateItems),
    ROW(Command, tambAWSSimpleDBReleaseItems),
    ROW(Command, tambAWSSimpleDBAddItem),
    ROW(Command, tambAWSSimpleDBAddAttribute),
    ROW(Command, tambAWSSimpleDBPut),
    ROW(Command, tambAWSSimpleDBDelete),
    ROW(Command, tambAWSSimpleDBQuery),
    ROW(Function, tambAWSSimpleDBListItems),
    ROW(Function, tambAWSSimpleDBAttributeCount),
    ROW(Function, tambAWSSimpleDBAttributeName),
    ROW(Function, tambAWSSimpleDBAttributeValue),
    ROW(Command, tambAWSSimpleDBGetItem),
    ROW(Command, tambAWSS3GetBuckets),
    ROW(Command, tambAWSS3CreateBucket),
    ROW(Command, tambAWSS3DeleteBucket),
    ROW(Command, tambAWSS3GetObjectsInBucket),
    ROW(Command, tambAWSS3PutObjectFromFile),
    ROW(Command, tambAWSS3PutObject),
    ROW(Command, tambAWSS3GetObjectToFile),
    ROW(Command, tambAWSS3GetObject),
    ROW(Command, tambAWSS3DeleteObject),
    ROW(Command, tambAWSS3GetPresignedURL),
    ROW(Command, tambAWSS3Cancel),
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// Makes the controller with empty tables and no clients, so handlers that need a client raise an
// error until credentials are set.
bool tambAWSStartup(void) {
    Controller() = new ClientController;
    return true;
}

// Waits for presigning threads, then drops the requests still running without a message to their
// scripts. The pointer is cleared only after the delete, so a later startup begins afresh.
void tambAWSShutdown(void) {
    delete Controller();
    Controller() = nullptr;
}

XJ_DEFINE_EXTERNAL(tambAWS, kQVExternalHandlers)
