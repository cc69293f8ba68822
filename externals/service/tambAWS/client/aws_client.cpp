// The client's signing, transfers and answers.
#include "externals/service/tambAWS/client/aws_client.h"

#include <curl/curl.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/sha.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <thread>

#include "externals/sdk/platform/runloop.h"

namespace zqaws {

namespace {

// Two lowercase digits for each byte, high half first: 0x0f gives "0f". Version 4 signatures are
// written this way, while UriEncode needs uppercase digits.
std::string Hex(const unsigned char* bytes, size_t length) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (size_t i = 0; i < length; ++i) {
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 15];
    }
    return out;
}

// The result is the 32 raw bytes of the digest, not text, and may contain zero bytes. It is built
// with an explicit length so that it can be the key of the next call in SigningKey.
std::string Hmac(const std::string& key, const std::string& data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(data.data()), data.size(), out, &length);
    return std::string(reinterpret_cast<char*>(out), length);
}

std::string Base64(const std::string& bytes) {
    // EVP_EncodeBlock writes four characters for every three bytes begun, then a zero byte, hence
    // the one extra. A 32-byte digest gets 4 * (34 / 3) + 1 = 45 bytes, and the resize to the
    // returned 44 drops the zero.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                 reinterpret_cast<const unsigned char*>(bytes.data()),
                                 static_cast<int>(bytes.size()));
    out.resize(static_cast<size_t>(length));
    return out;
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Header values as signed: outer blanks dropped, inner runs of blanks one space.
std::string Trimmed(const std::string& value) {
    std::string out;
    bool blank = false;
    for (char c : value) {
        if (c == ' ' || c == '\t') {
            // A blank is only remembered here and written once another character follows, which
            // drops trailing runs. Leading ones vanish because out is still empty.
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// Each result is the key of the next step, so the order is fixed by the signature scheme, and the
// final key holds for one day, region and service only.
std::string SigningKey(const Keys& keys, const std::string& day, const std::string& region,
                       const std::string& service) {
    std::string key = Hmac("AWS4" + keys.secret_key, day);
    key = Hmac(key, region);
    key = Hmac(key, service);
    return Hmac(key, "aws4_request");
}

// Pairs are encoded first and sorted afterwards, because the signed order is that of the encoded
// text. An empty value keeps its equals sign: b = "x y" and a = "" give a=&b=x%20y.
std::string CanonicalQuery(const std::vector<std::pair<std::string, std::string>>& query) {
    std::vector<std::pair<std::string, std::string>> encoded;
    for (const auto& [name, value] : query)
        encoded.emplace_back(UriEncode(name, false), UriEncode(value, false));
    std::sort(encoded.begin(), encoded.end());
    std::string out;
    for (const auto& [name, value] : encoded) {
        if (!out.empty()) out += '&';
        out += name + "=" + value;
    }
    return out;
}

// now must be the same time that the caller puts in the request, or the service computes another
// signature. For now = 0 the stamp is 19700101T000000Z and the day is its first 8 characters,
// 19700101.
std::string SignatureV4(const std::string& canonical, const Keys& keys, const std::string& region,
                        const std::string& service, int64_t now) {
    std::string stamp = AmzDate(now);
    std::string day = stamp.substr(0, 8);
    std::string scope = day + "/" + region + "/" + service + "/aws4_request";
    std::string to_sign = "AWS4-HMAC-SHA256\n" + stamp + "\n" + scope + "\n" + Sha256Hex(canonical);
    std::string signature = Hmac(SigningKey(keys, day, region, service), to_sign);
    return Hex(reinterpret_cast<const unsigned char*>(signature.data()), signature.size());
}

// False, for a variable that is unset or empty, leaves both results untouched and the caller to
// its default host. Without a scheme marker http is taken. Trailing slashes go because the paths
// joined to the host start with one.
bool SplitEndpoint(const char* variable, std::string& r_scheme, std::string& r_host) {
    const char* value = getenv(variable);
    if (value == nullptr || *value == '\0') return false;
    std::string text = value;
    size_t marker = text.find("://");
    r_scheme = marker == std::string::npos ? "http" : text.substr(0, marker);
    r_host = marker == std::string::npos ? text : text.substr(marker + 3);
    while (!r_host.empty() && r_host.back() == '/')
        r_host.pop_back();
    return true;
}

std::atomic<bool> sVerbose{false};

void VerboseLog(const std::string& line) {
    if (!sVerbose.load()) return;
    const char* path = getenv("ZQ_AWS_LOG");
    if (path == nullptr || *path == '\0') return;
    // Shared by all clients, so that lines written from several threads stay whole.
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    if (FILE* file = fopen(path, "a")) {
        fprintf(file, "%s\n", line.c_str());
        fclose(file);
    }
}

// ---- XML ----

const char* LocalName(const xmlNode* node) {
    return reinterpret_cast<const char*>(node->name);
}

bool Named(const xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && strcmp(LocalName(node), name) == 0;
}

// xmlNodeGetContent returns an allocated copy, which is taken over into the string before it is
// freed with xmlFree.
std::string TextOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content != nullptr ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// Looks at direct children only, so the Name of an Item is not mixed up with the Name of an
// Attribute inside it. The first match wins.
const xmlNode* Child(const xmlNode* node, const char* name) {
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        if (Named(child, name)) return child;
    return nullptr;
}

// A missing element and an empty one both give "", so callers cannot tell them apart.
std::string ChildText(const xmlNode* node, const char* name) {
    const xmlNode* child = Child(node, name);
    return child != nullptr ? TextOf(child) : "";
}

// Every element of that name below the node, in document order.
void Collect(const xmlNode* node, const char* name, std::vector<const xmlNode*>& r_found) {
    // The node itself is not tested, which is why ErrorText checks the root separately. The search
    // also continues below a match, so nested elements of the same name are found too.
    for (const xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (Named(child, name)) r_found.push_back(child);
        if (child->type == XML_ELEMENT_NODE) Collect(child, name, r_found);
    }
}

std::vector<Attribute> AttributesOf(const xmlNode* node) {
    std::vector<Attribute> attributes;
    for (const xmlNode* child = node->children; child != nullptr; child = child->next)
        if (Named(child, "Attribute"))
            attributes.push_back({ChildText(child, "Name"), ChildText(child, "Value"), true});
    return attributes;
}

// Owns the parsed tree: nodes reached through Root point into it and must not outlive it. doc
// stays null when the text cannot be parsed or is longer than the int length of xmlReadMemory can
// express, and Root then returns null.
struct Document {
    xmlDoc* doc = nullptr;
    explicit Document(const std::string& xml) {
        if (xml.size() <= static_cast<size_t>(INT32_MAX))
            doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    }
    ~Document() {
        if (doc != nullptr) xmlFreeDoc(doc);
    }
    const xmlNode* Root() const { return doc != nullptr ? xmlDocGetRootElement(doc) : nullptr; }
};

}  // namespace

std::string Sha256Hex(const std::string& bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return Hex(digest, sizeof digest);
}

std::string UriEncode(const std::string& text, bool keep_slash) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type keeps bytes above 0x7f positive, so c >> 4 stays a valid digit index. "a
    // b/c" gives a%20b%2Fc, or a%20b/c with keep_slash, which object keys use.
    for (unsigned char c : text) {
        bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                     c == '-' || c == '_' || c == '.' || c == '~' || (keep_slash && c == '/');
        if (plain) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

std::string AmzDate(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    struct tm parts;
    // UTC, as the trailing Z says. Local time would shift the stamp and, near midnight, the day in
    // the credential scope.
    gmtime_r(&t, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
    return text;
}

std::string IsoDate(int64_t seconds) {
    time_t t = static_cast<time_t>(seconds);
    struct tm parts;
    gmtime_r(&t, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

// Keeps the order of the pairs, whereas CanonicalQuery sorts them. Both must encode alike, since
// the service checks the signature against what is sent.
std::string HttpRequest::QueryString() const {
    std::string out;
    for (const auto& [name, value] : query) {
        if (!out.empty()) out += '&';
        out += UriEncode(name, false) + "=" + UriEncode(value, false);
    }
    return out;
}

// The path goes in as it stands, so it must already be encoded.
std::string HttpRequest::Url() const {
    std::string query_text = QueryString();
    return scheme + "://" + host + path + (query_text.empty() ? "" : "?" + query_text);
}

// lower_name must already be in lower case, for only the stored names are folded. The pointer
// refers into headers and holds until that vector changes; null means that there is no such
// header.
const std::string* HttpRequest::Header(const std::string& lower_name) const {
    for (const auto& [name, value] : headers)
        if (Lower(name) == lower_name) return &value;
    return nullptr;
}

// Signs the request in place. The signature covers every header present on entry and the three
// added here, so whatever has to be signed must be set before the call, and the method, path,
// query and signed headers must not change after it. payload_hash is sent as a header and signed
// as given.
void SignV4(HttpRequest& request, const Keys& keys, const std::string& region,
            const std::string& service, int64_t now, const std::string& payload_hash) {
    request.headers.emplace_back("Host", request.host);
    request.headers.emplace_back("X-Amz-Date", AmzDate(now));
    request.headers.emplace_back("X-Amz-Content-SHA256", payload_hash);
    std::vector<std::pair<std::string, std::string>> signed_headers;
    for (const auto& [name, value] : request.headers)
        signed_headers.emplace_back(Lower(name), Trimmed(value));
    std::sort(signed_headers.begin(), signed_headers.end());
    std::string canonical_headers, names;
    for (const auto& [name, value] : signed_headers) {
        canonical_headers += name + ":" + value + "\n";
        names += (names.empty() ? "" : ";") + name;
    }
    // canonical_headers already ends in a newline, so the one added after it makes the empty line
    // that must stand before the list of names.
    std::string canonical = request.method + "\n" + request.path + "\n" +
                            CanonicalQuery(request.query) + "\n" + canonical_headers + "\n" +
                            names + "\n" + payload_hash;
    std::string day = AmzDate(now).substr(0, 8);
    request.headers.emplace_back(
        "Authorization", "AWS4-HMAC-SHA256 Credential=" + keys.access_key + "/" + day + "/" +
                             region + "/" + service + "/aws4_request, SignedHeaders=" + names +
                             ", Signature=" + SignatureV4(canonical, keys, region, service, now));
}

// Puts everything the service needs to check into the query, so the URL works without extra
// headers: only the host is signed, and the payload is declared unsigned. The caller's request is
// left unchanged.
std::string PresignV4(const HttpRequest& request, const Keys& keys, const std::string& region,
                      int64_t now, int64_t expires) {
    std::string day = AmzDate(now).substr(0, 8);
    std::vector<std::pair<std::string, std::string>> query = request.query;
    query.emplace_back("X-Amz-Algorithm", "AWS4-HMAC-SHA256");
    query.emplace_back("X-Amz-Credential",
                       keys.access_key + "/" + day + "/" + region + "/s3/aws4_request");
    query.emplace_back("X-Amz-Date", AmzDate(now));
    query.emplace_back("X-Amz-Expires", std::to_string(expires));
    query.emplace_back("X-Amz-SignedHeaders", "host");
    std::string canonical = request.method + "\n" + request.path + "\n" + CanonicalQuery(query) +
                            "\nhost:" + request.host + "\n\nhost\nUNSIGNED-PAYLOAD";
    std::string signature = SignatureV4(canonical, keys, region, "s3", now);
    HttpRequest url = request;
    std::sort(query.begin(), query.end());
    url.query = query;
    // The signature cannot cover itself, so it joins the query only after the other pairs have
    // been signed.
    url.query.emplace_back("X-Amz-Signature", signature);
    return url.Url();
}

// Version 2 signs the form's own parameters, with the secret key used directly instead of a
// derived one, and adds the result as one more parameter. Only the signed text is sorted; the body
// keeps the order of insertion. host and path must be those the form is sent to.
std::string SignV2Form(std::vector<std::pair<std::string, std::string>> params, const Keys& keys,
                       const std::string& host, const std::string& path, int64_t now) {
    params.emplace_back("AWSAccessKeyId", keys.access_key);
    params.emplace_back("SignatureVersion", "2");
    params.emplace_back("SignatureMethod", "HmacSHA256");
    params.emplace_back("Timestamp", IsoDate(now));
    std::string to_sign = "POST\n" + host + "\n" + path + "\n" + CanonicalQuery(params);
    params.emplace_back("Signature", Base64(Hmac(keys.secret_key, to_sign)));
    std::string body;
    for (const auto& [name, value] : params) {
        if (!body.empty()) body += '&';
        body += UriEncode(name, false) + "=" + UriEncode(value, false);
    }
    return body;
}

// An empty result means that no error was found, and ParseAnswer and Finish both rely on this.
// Text that is not XML gives "" as well, and so does an Error element with neither Code nor
// Message. With both present the result is "Code: Message".
std::string ErrorText(const std::string& xml) {
    Document document(xml);
    const xmlNode* root = document.Root();
    if (root == nullptr) return "";
    std::vector<const xmlNode*> errors;
    if (Named(root, "Error"))
        errors.push_back(root);
    else
        Collect(root, "Error", errors);
    if (errors.empty()) return "";
    std::string code = ChildText(errors.front(), "Code");
    std::string message = ChildText(errors.front(), "Message");
    if (code.empty()) return message;
    return message.empty() ? code : code + ": " + message;
}

bool ParseAnswer(AnswerKind kind, const std::string& xml, Answer& r_answer, std::string& r_error) {
    r_answer.kind = kind;
    // These kinds have nothing to read from XML, so only the kind is set. For a download the text
    // is the object itself, which can be anything and must not reach the XML reader.
    switch (kind) {
        case AnswerKind::kPutObject:
        case AnswerKind::kGetObject:
        case AnswerKind::kDeleteObject:
        case AnswerKind::kCreateBucket:
        case AnswerKind::kDeleteBucket:
        case AnswerKind::kCreateDomain:
        case AnswerKind::kDeleteDomain:
        case AnswerKind::kBatchPut:
        case AnswerKind::kBatchDelete:
        case AnswerKind::kNone:
            return true;
        default:
            break;
    }
    Document document(xml);
    const xmlNode* root = document.Root();
    if (root == nullptr) {
        r_error = "the service's answer could not be read";
        return false;
    }
    // An error element can also stand in a body that came with a good status, so it is looked for
    // before any data is taken.
    std::string error = ErrorText(xml);
    if (!error.empty()) {
        r_error = error;
        return false;
    }
    std::vector<const xmlNode*> found;
    switch (kind) {
        case AnswerKind::kListBuckets:
            Collect(root, "Bucket", found);
            for (const xmlNode* bucket : found)
                r_answer.names.push_back(ChildText(bucket, "Name"));
            break;
        case AnswerKind::kListObjects:
            r_answer.bucket = ChildText(root, "Name");
            // Only direct children of the root count as objects. A missing Size becomes 0, which
            // is what strtoull returns for an empty string.
            for (const xmlNode* child = root->children; child != nullptr; child = child->next)
                if (Named(child, "Contents"))
                    r_answer.objects.push_back(
                        {ChildText(child, "Key"),
                         strtoull(ChildText(child, "Size").c_str(), nullptr, 10),
                         ChildText(child, "LastModified")});
            break;
        case AnswerKind::kListDomains:
            Collect(root, "DomainName", found);
            for (const xmlNode* name : found)
                r_answer.names.push_back(TextOf(name));
            // The vector is used again for the token. Without the clear, its front would still be
            // a domain name.
            found.clear();
            Collect(root, "NextToken", found);
            if (!found.empty()) r_answer.next_token = TextOf(found.front());
            break;
        case AnswerKind::kGetAttributes:
            Collect(root, "GetAttributesResult", found);
            if (!found.empty()) r_answer.attributes = AttributesOf(found.front());
            break;
        case AnswerKind::kSelect:
            Collect(root, "Item", found);
            for (const xmlNode* item : found)
                r_answer.items.push_back({ChildText(item, "Name"), AttributesOf(item)});
            found.clear();
            Collect(root, "NextToken", found);
            if (!found.empty()) r_answer.next_token = TextOf(found.front());
            break;
        default:
            break;
    }
    return true;
}

// Read anew on each call, so a change takes effect with the next request built. Unset and empty
// both mean us-east-1, which the host names and bucket creation treat as a special case.
std::string Region() {
    const char* region = getenv("ZQ_AWS_REGION");
    return region != nullptr && *region != '\0' ? region : "us-east-1";
}

// ---- Transfers ----

struct Request::Transfer {
    // Read and written on the main run loop only.
    RequestDelegate* delegate = nullptr;
    bool ended = false;
    AnswerKind kind = AnswerKind::kNone;
    std::string bucket, key;
    std::string output_file;

    // The worker's side.
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    // curl reads a posted form straight from this string, so it must not change while the transfer
    // runs. The body of a PUT is copied out by OnRead, with upload_at as the position reached.
    std::string upload;
    size_t upload_at = 0;
    FILE* input = nullptr;
    FILE* output = nullptr;
    std::string response;
    // curl writes its message straight into this storage, so it has its full size from the start
    // and must not be resized.
    std::string error_buffer = std::string(CURL_ERROR_SIZE, '\0');
    bool responded = false;
    bool too_large = false;
    // The last send count reported, kept so that the progress callback and Finish do not post the
    // same one twice. It starts at -1, which no real count equals.
    curl_off_t last_sent = -1;
    // Set by Cancel and read on the worker thread, hence atomic.
    std::atomic<bool> cancelled{false};
    // The callbacks' context (declared with them).
    std::shared_ptr<void> context;

    // Progress not yet delivered, summed so the run loop is not flooded.
    std::mutex pending_lock;
    int64_t pending_received = 0;
    bool received_posted = false;
    int64_t pending_sent = 0, pending_total = 0;
    bool sent_posted = false;

    // The easy handle goes first because it still refers to the header list. The strings and the
    // context it uses are members, which are destroyed only after this body has run.
    ~Transfer() {
        if (easy != nullptr) curl_easy_cleanup(easy);
        if (headers != nullptr) curl_slist_free_all(headers);
        if (input != nullptr) fclose(input);
        if (output != nullptr) fclose(output);
    }
};

using TransferRef = std::shared_ptr<Request::Transfer>;

// Silences the delegate without stopping the transfer, unlike Cancel: the worker carries on, and
// Deliver drops what it posts.
void Request::ClearDelegate() {
    if (transfer_ != nullptr) transfer_->delegate = nullptr;
}

// Runs all transfers of a client on one thread. The two queues and stopping are shared under lock;
// running belongs to the thread until it is joined. Other threads only fill the queues and wake
// the poll, since a multi handle must not be used from two threads at once.
struct Client::Worker {
    std::mutex lock;
    std::deque<TransferRef> added;
    std::deque<TransferRef> removed;
    bool stopping = false;
    CURLM* multi = nullptr;
    std::thread thread;
    std::vector<TransferRef> running;

    Worker() {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        multi = curl_multi_init();
        thread = std::thread([this] { Run(); });
    }
    // The order matters: stopping is set before the wakeup so that the woken Run sees it, and the
    // thread is joined before running is touched here without the lock. Transfers still running
    // are dropped with no final call to their delegates.
    ~Worker() {
        {
            std::lock_guard<std::mutex> hold(lock);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        for (const TransferRef& transfer : running)
            curl_multi_remove_handle(multi, transfer->easy);
        running.clear();
        curl_multi_cleanup(multi);
    }

    void Add(const TransferRef& transfer) {
        {
            std::lock_guard<std::mutex> hold(lock);
            added.push_back(transfer);
        }
        // Ends a poll in progress or, when there is none, makes the next one return at once, so a
        // new transfer does not wait for the poll's time limit.
        curl_multi_wakeup(multi);
    }
    void Remove(const TransferRef& transfer) {
        {
            std::lock_guard<std::mutex> hold(lock);
            removed.push_back(transfer);
        }
        curl_multi_wakeup(multi);
    }

    // For the worker thread only. A transfer that is not in running is ignored, so a second call
    // for the same one does nothing.
    void Forget(const TransferRef& transfer) {
        auto at = std::find(running.begin(), running.end(), transfer);
        if (at == running.end()) return;
        curl_multi_remove_handle(multi, transfer->easy);
        running.erase(at);
    }

    void Run();
    void Finish(const TransferRef& transfer, CURLcode code);
};

namespace {

void NoteSent(const TransferRef& transfer, int64_t sent, int64_t total);

// Work for the delegate on the main run loop, skipped once the request was cancelled or ended.
void Deliver(const TransferRef& transfer, std::function<void(RequestDelegate&)> call) {
    // The closure keeps the transfer alive until it has run. The tests are made when it runs, not
    // when it is posted, so a Cancel in between still suppresses the call.
    ZPRunLoopPerform([transfer, call = std::move(call)] {
        if (transfer->ended || transfer->delegate == nullptr) return;
        call(*transfer->delegate);
    });
}

// Any result other than length makes curl abort with a write error; that is how a cancel, a short
// file write and an oversized answer end the transfer.
size_t OnWrite(char* data, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Request::Transfer*>(context);
    size_t length = size * count;
    if (transfer->cancelled.load()) return 0;
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    // The body of a failed request is an error text, not the object. With status 404 it goes to
    // response even when an output file is open, so that Finish can pass it to ErrorText.
    bool failing = status >= 300;
    if (transfer->output != nullptr && !failing) {
        if (fwrite(data, 1, length, transfer->output) != length) return 0;
    } else {
        // Only a download's body may be as long as the object; the rest is read as XML.
        bool body = transfer->kind == AnswerKind::kGetObject && !failing;
        // Compared by subtraction, which cannot wrap because response stays within the limit on
        // this path. With 10 bytes of room left, a piece of 10 is kept and one of 11 ends the
        // transfer.
        if (!body && length > kMaxAnswerBytes - transfer->response.size()) {
            transfer->too_large = true;
            return 0;
        }
        transfer->response.append(data, length);
    }
    return length;
}

}  // namespace

void Client::Worker::Run() {
    for (;;) {
        std::deque<TransferRef> adding, removing;
        {
            // The queues are swapped out under the lock and worked off after it, so Add does not
            // have to wait for curl.
            std::lock_guard<std::mutex> hold(lock);
            if (stopping) return;
            adding.swap(added);
            removing.swap(removed);
        }
        for (const TransferRef& transfer : removing)
            Forget(transfer);
        for (const TransferRef& transfer : adding) {
            // A transfer cancelled before its start never enters the multi handle.
            if (transfer->cancelled.load()) continue;
            running.push_back(transfer);
            curl_multi_add_handle(multi, transfer->easy);
        }
        int active = 0;
        curl_multi_perform(multi, &active);
        int left = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            for (const TransferRef& transfer : running) {
                if (transfer->easy != message->easy_handle) continue;
                // The reference and the result are copied before Forget, which erases the element
                // that transfer refers to and removes the handle, after which message must not be
                // read. The erase also invalidates the loop's iterators, so the break has to
                // follow.
                TransferRef held = transfer;
                CURLcode code = message->data.result;
                Forget(held);
                Finish(held, code);
                break;
            }
        }
        // Sleeps until a socket is ready, a timer of curl is due, another thread calls the wakeup,
        // or 1000 milliseconds have passed.
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

// Runs on the worker thread once the transfer has left running, and posts at most one final call:
// FailedWithError when the transfer itself failed, FailedWithServiceException when the service
// refused or its answer could not be used, Completed otherwise.
void Client::Worker::Finish(const TransferRef& transfer, CURLcode code) {
    // Closed before anything is posted, so that buffered data has been written out when the
    // delegate hears of completion.
    if (transfer->output != nullptr) {
        fclose(transfer->output);
        transfer->output = nullptr;
    }
    if (transfer->cancelled.load()) return;
    long status = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
    // The last send step, when the progress calls missed it.
    curl_off_t sent = 0;
    curl_easy_getinfo(transfer->easy, CURLINFO_SIZE_UPLOAD_T, &sent);
    if (code == CURLE_OK && sent > 0 && sent != transfer->last_sent) {
        transfer->last_sent = sent;
        NoteSent(transfer, static_cast<int64_t>(sent), static_cast<int64_t>(sent));
    }
    // Tested before code, because OnWrite stopped this transfer itself: curl's write error would
    // hide the real cause.
    if (transfer->too_large) {
        Deliver(transfer, [](RequestDelegate& delegate) {
            delegate.FailedWithError("the service's answer is too large");
        });
        return;
    }
    if (code != CURLE_OK) {
        // c_str ends the text at the first zero byte of the fixed-size buffer. When curl left no
        // message there, its general text for the code is used.
        std::string text = transfer->error_buffer.c_str();
        if (text.empty()) text = curl_easy_strerror(code);
        Deliver(transfer, [text](RequestDelegate& delegate) { delegate.FailedWithError(text); });
        return;
    }
    if (status >= 300) {
        std::string text = ErrorText(transfer->response);
        if (text.empty()) text = "the service answered with status " + std::to_string(status);
        Deliver(transfer,
                [text](RequestDelegate& delegate) { delegate.FailedWithServiceException(text); });
        return;
    }
    // Shared because a std::function must be copyable: copies of the closure then refer to one
    // answer instead of duplicating a downloaded body.
    auto answer = std::make_shared<Answer>();
    std::string error;
    if (!ParseAnswer(transfer->kind, transfer->response, *answer, error)) {
        Deliver(transfer,
                [error](RequestDelegate& delegate) { delegate.FailedWithServiceException(error); });
        return;
    }
    // Only an object listing names its bucket in the answer; otherwise the bucket asked for is
    // given back.
    if (answer->bucket.empty()) answer->bucket = transfer->bucket;
    answer->key = transfer->key;
    if (transfer->kind == AnswerKind::kGetObject) {
        answer->to_file = !transfer->output_file.empty();
        if (!answer->to_file) answer->body = std::move(transfer->response);
    }
    Deliver(transfer, [answer](RequestDelegate& delegate) { delegate.Completed(*answer); });
}

// Belongs on the main run loop, like every use of delegate. Clearing the delegate silences work
// already posted, while the flag makes curl's callbacks abort on the worker thread, after which
// Finish posts nothing.
void Request::Cancel() {
    if (transfer_ == nullptr) return;
    transfer_->cancelled = true;
    transfer_->delegate = nullptr;
}

Client::Client(Keys keys, const std::string& service)
    : keys_(std::move(keys)), service_(service), worker_(std::make_shared<Worker>()) {}

// Dropping the last reference to the worker joins its thread, so this can block until the current
// pass of Run is over.
Client::~Client() = default;

// Applies to transfers started afterwards, since each Start hands the current value to Prepare.
void Client::SetTimeout(double seconds) {
    timeout_ = seconds;
}

// The switch is shared by all clients in the process. Nothing is written unless ZQ_AWS_LOG also
// names a file.
void Client::SetVerboseLogging(bool on) {
    sVerbose = on;
}

std::string Client::Masked(const HttpRequest& request) {
    std::string line = request.method + " " + request.Url();
    for (const auto& [name, value] : request.headers) {
        std::string lower = Lower(name);
        bool secret = lower == "authorization" || lower == "x-amz-security-token";
        line += " | " + name + ": " + (secret ? "***" : value);
    }
    // A Version 2 form carries its signature in the body.
    std::string body = request.body;
    size_t at = body.find("Signature=");
    while (at != std::string::npos) {
        // Only a whole field name counts, at the start or after an ampersand. SignatureVersion
        // does not match because the search includes the equals sign. The 10 is the length of
        // "Signature=": a=1&Signature=xyz&b=2 becomes a=1&Signature=***&b=2.
        if (at == 0 || body[at - 1] == '&') {
            size_t end = body.find('&', at);
            body.replace(at + 10, end == std::string::npos ? std::string::npos : end - at - 10,
                         "***");
        }
        at = body.find("Signature=", at + 10);
    }
    // Only the forms are text; uploads are not written out.
    if (request.method == "POST") line += " | body: " + body;
    return line;
}

namespace {

// An endpoint from the environment is used as it is, with the bucket in the path. Otherwise a
// bucket becomes the first part of the host name, and path style remains only for requests without
// a bucket.
std::string S3Host(const std::string& bucket, std::string& r_scheme, bool& r_path_style) {
    std::string host;
    if (SplitEndpoint("ZQ_AWS_S3_ENDPOINT", r_scheme, host)) {
        r_path_style = true;
        return host;
    }
    r_scheme = "https";
    std::string region = Region();
    std::string service_host =
        region == "us-east-1" ? "s3.amazonaws.com" : "s3." + region + ".amazonaws.com";
    r_path_style = bucket.empty();
    return bucket.empty() ? service_host : bucket + "." + service_host;
}

// For bucket b and key "x/y z" the path is /b/x/y%20z in path style and /x/y%20z when the host
// carries the bucket. An empty key addresses the bucket, and an empty bucket the service.
void S3Address(HttpRequest& http, const std::string& bucket, const std::string& key) {
    bool path_style = false;
    http.host = S3Host(bucket, http.scheme, path_style);
    http.path = "/";
    if (path_style && !bucket.empty()) http.path += UriEncode(bucket, false);
    if (!key.empty())
        http.path += (path_style && !bucket.empty() ? "/" : "") + UriEncode(key, true);
}

}  // namespace

HttpRequest Client::Build(const S3Request& request, int64_t now) const {
    HttpRequest http;
    S3Address(http, request.bucket, request.key);
    // The hash of no bytes holds for requests without a body. A branch that sets a body must
    // replace it, or the signature does not match what is sent.
    std::string payload = Sha256Hex("");
    switch (request.kind) {
        case AnswerKind::kListBuckets:
            break;
        case AnswerKind::kCreateBucket:
            http.method = "PUT";
            // In us-east-1 a bucket is created without a body; any other region has to be named in
            // one.
            if (Region() != "us-east-1") {
                http.body =
                    "<CreateBucketConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
                    "<LocationConstraint>" +
                    Region() + "</LocationConstraint></CreateBucketConfiguration>";
                payload = Sha256Hex(http.body);
            }
            break;
        case AnswerKind::kDeleteBucket:
        case AnswerKind::kDeleteObject:
            http.method = "DELETE";
            break;
        case AnswerKind::kListObjects:
            // The has_ flags tell a value given as empty from one not given at all; only the
            // latter is left out.
            if (request.has_delimiter) http.query.emplace_back("delimiter", request.delimiter);
            if (request.has_marker) http.query.emplace_back("marker", request.marker);
            http.query.emplace_back("max-keys", std::to_string(request.max_keys));
            if (request.has_prefix) http.query.emplace_back("prefix", request.prefix);
            break;
        case AnswerKind::kPutObject:
            http.method = "PUT";
            // Must be in place before SignV4 so that the signature covers it.
            if (!request.acl.empty()) http.headers.emplace_back("x-amz-acl", request.acl);
            if (!request.file.empty()) {
                http.body_file = request.file;
                // A file is not read twice: its payload goes unsigned.
                payload = "UNSIGNED-PAYLOAD";
            } else {
                http.body = request.data;
                payload = Sha256Hex(http.body);
            }
            break;
        default:
            break;
    }
    SignV4(http, keys_, Region(), "s3", now, payload);
    return http;
}

// Each operation becomes a form sent by POST. The switch only collects parameters, and SignV2Form
// then signs them and turns them into the body.
HttpRequest Client::Build(const SimpleDBRequest& request, int64_t now) const {
    HttpRequest http;
    if (!SplitEndpoint("ZQ_AWS_SDB_ENDPOINT", http.scheme, http.host)) {
        http.scheme = "https";
        std::string region = Region();
        http.host =
            region == "us-east-1" ? "sdb.amazonaws.com" : "sdb." + region + ".amazonaws.com";
    }
    http.method = "POST";
    http.path = "/";
    std::vector<std::pair<std::string, std::string>> params;
    auto action = [&params](const char* name) {
        params.emplace_back("Action", name);
        params.emplace_back("Version", "2009-04-15");
    };
    switch (request.kind) {
        case AnswerKind::kCreateDomain:
            action("CreateDomain");
            params.emplace_back("DomainName", request.domain);
            break;
        case AnswerKind::kDeleteDomain:
            action("DeleteDomain");
            params.emplace_back("DomainName", request.domain);
            break;
        case AnswerKind::kListDomains:
            action("ListDomains");
            if (request.has_next_token) params.emplace_back("NextToken", request.next_token);
            break;
        case AnswerKind::kGetAttributes:
            action("GetAttributes");
            params.emplace_back("DomainName", request.domain);
            params.emplace_back("ItemName", request.item);
            params.emplace_back("ConsistentRead", "true");
            break;
        case AnswerKind::kBatchPut:
        case AnswerKind::kBatchDelete: {
            bool put = request.kind == AnswerKind::kBatchPut;
            action(put ? "BatchPutAttributes" : "BatchDeleteAttributes");
            params.emplace_back("DomainName", request.domain);
            for (size_t i = 0; i < request.items.size(); ++i) {
                // Numbers in the names start at 1 while the vectors start at 0: the second
                // attribute of the first item is Item.1.Attribute.2.Name.
                std::string item = "Item." + std::to_string(i + 1) + ".";
                params.emplace_back(item + "ItemName", request.items[i].name);
                const std::vector<Attribute>& attributes = request.items[i].attributes;
                for (size_t j = 0; j < attributes.size(); ++j) {
                    std::string attribute = item + "Attribute." + std::to_string(j + 1) + ".";
                    params.emplace_back(attribute + "Name", attributes[j].name);
                    params.emplace_back(attribute + "Value", attributes[j].value);
                    // The replace flag has a meaning only for a put; a delete sends just the names
                    // and values to remove.
                    if (put)
                        params.emplace_back(attribute + "Replace",
                                            attributes[j].replace ? "true" : "false");
                }
            }
            break;
        }
        case AnswerKind::kSelect:
            action("Select");
            params.emplace_back("SelectExpression", request.expression);
            if (request.has_next_token) params.emplace_back("NextToken", request.next_token);
            params.emplace_back("ConsistentRead", "true");
            break;
        default:
            break;
    }
    // The signature covers host and path, so both must be final here. Content-Type is not part of
    // a Version 2 signature and may follow.
    http.body = SignV2Form(std::move(params), keys_, http.host, http.path, now);
    http.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
    return http;
}

namespace {

// Hands curl the next piece of a PUT body, from the open file or else from upload. A result of 0
// ends the body: in memory that happens when upload_at has reached the size and min yields 0.
size_t OnRead(char* buffer, size_t size, size_t count, void* context) {
    auto* transfer = static_cast<Request::Transfer*>(context);
    if (transfer->cancelled.load()) return CURL_READFUNC_ABORT;
    size_t room = size * count;
    if (transfer->input != nullptr) return fread(buffer, 1, room, transfer->input);
    size_t length = std::min(room, transfer->upload.size() - transfer->upload_at);
    memcpy(buffer, transfer->upload.data() + transfer->upload_at, length);
    transfer->upload_at += length;
    return length;
}

int OnProgress(void* context, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Request::Transfer*>(context);
    return transfer->cancelled.load() ? 1 : 0;
}

}  // namespace

namespace {

// The announced length once the headers are in; the pieces and send steps as they come.
void NoteResponse(const TransferRef& transfer) {
    // OnHeader and OnWriteNoting both call this and the first one wins. The flag needs no lock
    // because both run on the worker thread.
    if (transfer->responded) return;
    transfer->responded = true;
    curl_off_t length = -1;
    curl_easy_getinfo(transfer->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // curl reports -1 for a length it does not know. The delegate then gets 0, the same as for an
    // empty body.
    int64_t expected = length > 0 ? static_cast<int64_t>(length) : 0;
    Deliver(transfer,
            [expected](RequestDelegate& delegate) { delegate.ResponseReceived(expected); });
}

void NoteReceived(const TransferRef& transfer, int64_t length) {
    std::lock_guard<std::mutex> hold(transfer->pending_lock);
    transfer->pending_received += length;
    // At most one delivery is waiting; pieces that come meanwhile only add to the sum. If 100 and
    // 50 bytes arrive before the run loop gets to it, the delegate sees one DataReceived(150).
    if (transfer->received_posted) return;
    transfer->received_posted = true;
    std::weak_ptr<Request::Transfer> weak = transfer;
    Deliver(transfer, [weak](RequestDelegate& delegate) {
        TransferRef held = weak.lock();
        if (held == nullptr) return;
        int64_t piece = 0;
        {
            // Taking the sum and clearing the flag in one locked step means that a later piece
            // posts anew and no byte is lost or counted twice. The lock is released before the
            // delegate runs, so its work does not hold up the worker.
            std::lock_guard<std::mutex> hold(held->pending_lock);
            piece = held->pending_received;
            held->pending_received = 0;
            held->received_posted = false;
        }
        delegate.DataReceived(piece);
    });
}

void NoteSent(const TransferRef& transfer, int64_t sent, int64_t total) {
    std::lock_guard<std::mutex> hold(transfer->pending_lock);
    // These counts are totals so far, not pieces, so the newest replaces the one before: steps of
    // 100 and 250 that come close together are delivered as 250 alone.
    transfer->pending_sent = sent;
    transfer->pending_total = total;
    if (transfer->sent_posted) return;
    transfer->sent_posted = true;
    std::weak_ptr<Request::Transfer> weak = transfer;
    Deliver(transfer, [weak](RequestDelegate& delegate) {
        TransferRef held = weak.lock();
        if (held == nullptr) return;
        int64_t now_sent = 0, now_total = 0;
        {
            std::lock_guard<std::mutex> hold(held->pending_lock);
            now_sent = held->pending_sent;
            now_total = held->pending_total;
            held->sent_posted = false;
        }
        delegate.DataSent(now_sent, now_total);
    });
}

// The pointer that curl's callbacks receive. The reference is weak because the transfer owns its
// context; a strong one would form a cycle, and neither would be freed.
struct Context {
    std::weak_ptr<Request::Transfer> transfer;
};

size_t OnWriteNoting(char* data, size_t size, size_t count, void* context) {
    auto* held = static_cast<Context*>(context);
    TransferRef transfer = held->transfer.lock();
    if (transfer == nullptr) return 0;
    // Posted before the data is noted, for bodies whose headers did not already cause it.
    NoteResponse(transfer);
    size_t written = OnWrite(data, size, count, transfer.get());
    if (written > 0) NoteReceived(transfer, static_cast<int64_t>(written));
    return written;
}

size_t OnHeader(char* data, size_t size, size_t count, void* context) {
    auto* held = static_cast<Context*>(context);
    size_t length = size * count;
    // The blank line ends the headers of the final answer.
    if (length <= 2 && (length == 0 || data[0] == '\r' || data[0] == '\n')) {
        TransferRef transfer = held->transfer.lock();
        if (transfer == nullptr) return length;
        long status = 0;
        curl_easy_getinfo(transfer->easy, CURLINFO_RESPONSE_CODE, &status);
        // Interim answers such as 100 end in a blank line too; the test leaves them out.
        if (status >= 200) NoteResponse(transfer);
    }
    // curl goes on only when the full length is returned.
    return length;
}

// curl also calls this while no data flows, so a cancel is noticed on a silent connection. A
// non-zero result aborts the transfer. Calls that bring no new send count post nothing.
int OnProgressNoting(void* context, curl_off_t, curl_off_t, curl_off_t total_up,
                     curl_off_t now_up) {
    auto* held = static_cast<Context*>(context);
    TransferRef transfer = held->transfer.lock();
    if (transfer == nullptr) return 1;
    if (OnProgress(transfer.get(), 0, 0, 0, 0) != 0) return 1;
    if (total_up > 0 && now_up > 0 && now_up != transfer->last_sent) {
        transfer->last_sent = now_up;
        NoteSent(transfer, static_cast<int64_t>(now_up), static_cast<int64_t>(total_up));
    }
    return 0;
}

}  // namespace

namespace {

// Sets up the easy handle before the worker knows of the transfer. The handle is stored in the
// transfer at once, so after a later failure ~Transfer frees it.
bool Prepare(const TransferRef& transfer, const HttpRequest& http, double timeout, Context* context,
             std::string& r_error) {
    CURL* easy = curl_easy_init();
    if (easy == nullptr) {
        r_error = "out of memory";
        return false;
    }
    transfer->easy = easy;
    std::string url = http.Url();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    // Not signed; local services read the region from its end, as from the services' own kits.
    std::string agent = "zorquine-aws/1.0 region/" + Region();
    curl_easy_setopt(easy, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->error_buffer.data());
    // Whole seconds, at least 1: 0.5 becomes 1 and 30.9 becomes 30. A 0 would make curl use its
    // own connect limit and switch the silence check off.
    long seconds = timeout >= 1 ? static_cast<long>(timeout) : 1;
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, seconds);
    // The time-out is the longest silence: a large object may take longer as a whole.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, seconds);
    for (const auto& [name, value] : http.headers) {
        // curl makes this header itself from the URL, which holds the same host that was signed.
        if (name == "Host") continue;
        std::string line = name + ": " + value;
        transfer->headers = curl_slist_append(transfer->headers, line.c_str());
    }
    // A name with nothing after the colon removes the header, so curl sends the body without first
    // waiting for an interim answer.
    transfer->headers = curl_slist_append(transfer->headers, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer->headers);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, OnWriteNoting);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, context);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, context);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, OnProgressNoting);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, context);
    if (http.method == "POST") {
        // curl does not copy POSTFIELDS, unlike the other strings set here, so the form is kept in
        // the transfer, which outlives the handle.
        transfer->upload = http.body;
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(transfer->upload.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer->upload.data());
    } else if (http.method == "PUT") {
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, OnRead);
        curl_easy_setopt(easy, CURLOPT_READDATA, transfer.get());
        curl_off_t size = 0;
        if (!http.body_file.empty()) {
            transfer->input = fopen(http.body_file.c_str(), "rb");
            if (transfer->input == nullptr) {
                r_error = "could not read the file " + http.body_file;
                return false;
            }
            // Measured in Start and announced as the length of the body, so the file must not
            // change size before it has been read.
            size = static_cast<curl_off_t>(http.file_size);
        } else {
            transfer->upload = http.body;
            size = static_cast<curl_off_t>(transfer->upload.size());
        }
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, size);
    } else if (http.method != "GET") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, http.method.c_str());
    }
    return true;
}

}  // namespace

namespace {

// The common end of both Start methods. Null means that Prepare failed, with the reason in r_error
// and no delegate call to follow.
std::shared_ptr<Request> StartTransfer(Client::Worker& worker, const TransferRef& transfer,
                                       const HttpRequest& http, double timeout,
                                       RequestDelegate* delegate, std::string& r_error) {
    // The context goes with the transfer, after its easy handle.
    auto context = std::make_shared<Context>();
    context->transfer = transfer;
    transfer->context = context;
    if (!Prepare(transfer, http, timeout, context.get(), r_error)) return nullptr;
    VerboseLog(Client::Masked(http));
    // Set before Add, because the worker may post its first call as soon as it has the transfer.
    transfer->delegate = delegate;
    auto request = std::make_shared<Request>();
    request->transfer_ = transfer;
    worker.Add(transfer);
    return request;
}

}  // namespace

std::shared_ptr<Request> Client::Start(const S3Request& request, RequestDelegate* delegate,
                                       std::string& r_error) {
    HttpRequest http = Build(request, time(nullptr));
    // The size must be known before the upload begins. An unreadable file is reported here through
    // r_error, not through the delegate, and a failed ftello counts as size 0.
    if (!request.file.empty()) {
        FILE* file = fopen(request.file.c_str(), "rb");
        if (file == nullptr) {
            r_error = "could not read the file " + request.file;
            return nullptr;
        }
        fseeko(file, 0, SEEK_END);
        off_t size = ftello(file);
        fclose(file);
        http.file_size = size > 0 ? static_cast<uint64_t>(size) : 0;
    }
    auto transfer = std::make_shared<Request::Transfer>();
    transfer->kind = request.kind;
    transfer->bucket = request.bucket;
    transfer->key = request.key;
    transfer->output_file = request.output_file;
    if (!request.output_file.empty()) {
        // Creates or empties the file before the request is sent. The transfer owns the handle
        // from here, so a later failure leaves the closing to ~Transfer.
        transfer->output = fopen(request.output_file.c_str(), "wb");
        if (transfer->output == nullptr) {
            r_error = "could not write to file";
            return nullptr;
        }
    }
    return StartTransfer(*worker_, transfer, http, timeout_, delegate, r_error);
}

std::shared_ptr<Request> Client::Start(const SimpleDBRequest& request, RequestDelegate* delegate,
                                       std::string& r_error) {
    HttpRequest http = Build(request, time(nullptr));
    auto transfer = std::make_shared<Request::Transfer>();
    transfer->kind = request.kind;
    return StartTransfer(*worker_, transfer, http, timeout_, delegate, r_error);
}

// Nothing is sent: the URL is computed from the arguments and the environment alone, so a missing
// object shows only when the URL is used.
bool PresignedUrl(const Keys& keys, const std::string& bucket, const std::string& key,
                  const std::string& content_type, int64_t now, int64_t expiry_time,
                  int32_t protocol, int32_t verb, std::string& r_url, std::string& r_error) {
    int64_t expires = expiry_time - now;
    // 604800 is 7 * 24 * 3600. With now = 1000, an expiry_time of 1000 gives 0 and is refused,
    // while 1001 gives 1 and passes.
    if (expires < 1 || expires > 604800) {
        r_error = "the expiry must lie between 1 second and 7 days from now";
        return false;
    }
    if (bucket.empty()) {
        r_error = "the bucket name is empty";
        return false;
    }
    HttpRequest http;
    S3Address(http, bucket, key);
    // Replaces the scheme chosen by S3Address, even one from a configured endpoint. The scheme is
    // not part of the signed text.
    http.scheme = protocol == 1 ? "http" : "https";
    // The method is signed, so the URL works for this one only. 1 gives PUT, 2 gives HEAD and any
    // other number GET.
    http.method = verb == 1 ? "PUT" : verb == 2 ? "HEAD" : "GET";
    http.query.emplace_back("response-content-type", content_type);
    r_url = PresignV4(http, keys, Region(), now, expires);
    return true;
}

}  // namespace zqaws
