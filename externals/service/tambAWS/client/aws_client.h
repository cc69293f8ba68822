// The S3 and SimpleDB client tambAWS drives: signing (Signature Version 4 for S3 and presigned
// URLs, Version 2 for SimpleDB), a worker thread running the transfers over libcurl's multi
// interface, and the services' XML answers read back. Callbacks of a request reach its delegate
// on the main run loop, never on the worker.
//
// Endpoints: the services' public ones, unless ZQ_AWS_S3_ENDPOINT or ZQ_AWS_SDB_ENDPOINT name
// others ("http://127.0.0.1:PORT"); S3 is then addressed path-style. The region comes from
// ZQ_AWS_REGION ("us-east-1" when unset).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace zqaws {

// ---- Signing (no network, no clock of its own: every time is given) ----

struct Keys {
    std::string access_key;
    std::string secret_key;
};

std::string Sha256Hex(const std::string& bytes);
// RFC 3986 percent-encoding; '/' is kept when `keep_slash`.
std::string UriEncode(const std::string& text, bool keep_slash);
// "YYYYMMDDTHHMMSSZ" and "YYYY-MM-DDTHH:MM:SSZ" of seconds since 1970.
std::string AmzDate(int64_t seconds);
std::string IsoDate(int64_t seconds);

// A request before it is sent: the query pairs unencoded, header names as sent.
struct HttpRequest {
    std::string method = "GET";
    std::string scheme = "https";
    // The host as the Host header carries it ("127.0.0.1:9000").
    std::string host;
    // The path, already percent-encoded.
    std::string path = "/";
    std::vector<std::pair<std::string, std::string>> query;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // A body read from this file instead, of `file_size` bytes.
    std::string body_file;
    uint64_t file_size = 0;

    std::string QueryString() const;
    std::string Url() const;
    const std::string* Header(const std::string& lower_name) const;
};

// Adds Host, X-Amz-Date, X-Amz-Content-SHA256 (`payload_hash`) and Authorization.
void SignV4(HttpRequest& request, const Keys& keys, const std::string& region,
            const std::string& service, int64_t now, const std::string& payload_hash);
// A presigned URL: the query signature over the "host" header and an unsigned payload.
std::string PresignV4(const HttpRequest& request, const Keys& keys, const std::string& region,
                      int64_t now, int64_t expires);
// The form body of a SimpleDB POST: the action's parameters, the key, the signature fields and
// the Version 2 signature (HmacSHA256).
std::string SignV2Form(std::vector<std::pair<std::string, std::string>> params, const Keys& keys,
                       const std::string& host, const std::string& path, int64_t now);

// ---- Answers ----

struct ObjectSummary {
    std::string key;
    uint64_t size = 0;
    std::string last_modified;
};

struct Attribute {
    std::string name;
    std::string value;
    bool replace = true;
};

struct Item {
    std::string name;
    std::vector<Attribute> attributes;
};

enum class AnswerKind : uint8_t {
    kNone,
    kPutObject,
    kGetObject,
    kDeleteObject,
    kListObjects,
    kListBuckets,
    kCreateBucket,
    kDeleteBucket,
    kListDomains,
    kCreateDomain,
    kDeleteDomain,
    kBatchPut,
    kBatchDelete,
    kGetAttributes,
    kSelect,
};

// What a completed request gives back; the fields its kind uses are filled.
struct Answer {
    AnswerKind kind = AnswerKind::kNone;
    std::string bucket;
    std::string key;
    // The body of a download into memory.
    std::string body;
    bool to_file = false;
    std::vector<std::string> names;
    std::vector<ObjectSummary> objects;
    std::vector<Attribute> attributes;
    std::vector<Item> items;
    std::string next_token;
};

// Answers kept in memory to be read (all but a download's body) are refused past this length.
constexpr size_t kMaxAnswerBytes = 64u << 20;

// Reads a service's XML answer; false with `r_error` for an error document or unreadable text.
[[nodiscard]] bool ParseAnswer(AnswerKind kind, const std::string& xml, Answer& r_answer,
                               std::string& r_error);
// The message of an error document ("Code: Message"), or empty.
std::string ErrorText(const std::string& xml);

// ---- Requests ----

// The callbacks of a request, each on the main run loop.
class RequestDelegate {
public:
    virtual ~RequestDelegate() = default;
    virtual void ResponseReceived(int64_t expected_length) = 0;
    virtual void DataReceived(int64_t length) = 0;
    virtual void DataSent(int64_t total_written, int64_t total_expected) = 0;
    virtual void Completed(const Answer& answer) = 0;
    virtual void FailedWithError(const std::string& description) = 0;
    virtual void FailedWithServiceException(const std::string& description) = 0;
};

struct S3Request {
    AnswerKind kind = AnswerKind::kNone;
    std::string bucket;
    std::string key;
    std::string prefix, marker, delimiter;
    bool has_prefix = false, has_marker = false, has_delimiter = false;
    int32_t max_keys = 1000;
    std::string acl;
    std::string data;
    std::string file;
    // A download written into this file (created or replaced).
    std::string output_file;
};

struct SimpleDBRequest {
    AnswerKind kind = AnswerKind::kNone;
    std::string domain;
    std::string item;
    std::vector<Item> items;
    std::string expression;
    std::string next_token;
    bool has_next_token = false;
};

class Client;

// A started request; Cancel stops it and clears its delegate, so nothing more is called.
class Request {
public:
    void Cancel();
    void ClearDelegate();

    // The client's own side of the request.
    struct Transfer;
    std::shared_ptr<Transfer> transfer_;
};

class Client {
public:
    Client(Keys keys, const std::string& service);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void SetTimeout(double seconds);
    static void SetVerboseLogging(bool on);

    // The request runs on the worker; false (and no request) when it cannot be built.
    std::shared_ptr<Request> Start(const S3Request& request, RequestDelegate* delegate,
                                   std::string& r_error);
    std::shared_ptr<Request> Start(const SimpleDBRequest& request, RequestDelegate* delegate,
                                   std::string& r_error);
    const Keys& GetKeys() const { return keys_; }

    // The request an operation sends, signed at `now` (what the wire sees; tests compare it).
    HttpRequest Build(const S3Request& request, int64_t now) const;
    HttpRequest Build(const SimpleDBRequest& request, int64_t now) const;

    // The log line of a request with its secrets masked.
    static std::string Masked(const HttpRequest& request);

    // The transfers' thread.
    struct Worker;

private:
    Keys keys_;
    std::string service_;
    double timeout_ = 240;
    std::shared_ptr<Worker> worker_;
};

std::string Region();

// A presigned URL made at `now` for an expiry time (seconds since 1970); protocol 1 is "http",
// verb 1 "PUT" and 2 "HEAD". False with `r_error` when no URL can be made. Any thread.
[[nodiscard]] bool PresignedUrl(const Keys& keys, const std::string& bucket, const std::string& key,
                                const std::string& content_type, int64_t now, int64_t expiry_time,
                                int32_t protocol, int32_t verb, std::string& r_url,
                                std::string& r_error);

}  // namespace zqaws
