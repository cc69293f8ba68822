// Writes the requests the cloud storage client signs, one JSON object a line, for fixed keys and
// a fixed time, so that the signatures can be compared with another signer's.
#include <cstdio>
#include <string>

#include "externals/service/tambAWS/client/aws_client.h"

namespace {

// Queues storage requests and then SimpleDB ones, has one client build each for the same instant,
// and prints the results in queue order; after them come six presigned URLs, three verbs under two
// protocol values. Entries are made by changing one request object and pushing a copy of it, so a
// field set for one entry stays set in later ones until it is reassigned or the object is
// replaced. Reordering the blocks therefore changes what later requests contain.
const int64_t kNow = 1440938160;
const zqaws::Keys kKeys = {"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"};

std::string Json(const std::string& text) {
    std::string out = "\"";
    // The unsigned type matters: where char is signed, the UTF-8 byte 0xc3 would be negative, pass
    // the test for control bytes below and be escaped instead of copied.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // A backslash, the letter u, four hex digits and the ending NUL take seven bytes.
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void Print(const char* kind, const zqaws::HttpRequest& http) {
    std::string headers;
    // Headers become an array of pairs, not an object, which keeps their iteration order and would
    // keep repeated names.
    for (const auto& [name, value] : http.headers)
        headers +=
            (headers.empty() ? "" : ",") + std::string("[") + Json(name) + "," + Json(value) + "]";
    printf("{\"kind\":%s,\"method\":%s,\"url\":%s,\"headers\":[%s],\"body\":%s,\"file\":%s}\n",
           Json(kind).c_str(), Json(http.method).c_str(), Json(http.Url()).c_str(), headers.c_str(),
           Json(http.body).c_str(), http.body_file.empty() ? "false" : "true");
}

}  // namespace

int main() {
    zqaws::Client client(kKeys, "s3");
    using zqaws::AnswerKind;
    std::vector<zqaws::S3Request> s3;
    zqaws::S3Request request;
    request.kind = AnswerKind::kListBuckets;
    s3.push_back(request);
    request.bucket = "zq-bucket";
    request.kind = AnswerKind::kCreateBucket;
    s3.push_back(request);
    request.kind = AnswerKind::kDeleteBucket;
    s3.push_back(request);
    request.kind = AnswerKind::kListObjects;
    s3.push_back(request);
    request.prefix = "photos/2024 \xc3\xa9+&=";
    request.has_prefix = true;
    request.marker = "photos/2024 a~b";
    request.has_marker = true;
    request.delimiter = "/";
    request.has_delimiter = true;
    request.max_keys = 5;
    s3.push_back(request);
    // A new object keeps the listing's prefix, marker and max_keys out of the object requests.
    zqaws::S3Request object;
    object.bucket = "zq-bucket";
    object.key = "a key/with spaces \xc3\xa9 & more+.txt";
    object.kind = AnswerKind::kGetObject;
    s3.push_back(object);
    object.kind = AnswerKind::kDeleteObject;
    s3.push_back(object);
    object.kind = AnswerKind::kPutObject;
    // The length is explicit because the text holds a NUL: 6 + 1 + 4 = 11 bytes, where a plain
    // literal would stop after 6.
    object.data = std::string("binary\0data", 11);
    object.acl = "public-read";
    s3.push_back(object);
    // The second upload names a file in place of bytes, so the data is emptied first.
    object.data.clear();
    object.file = "/tmp/unused";
    object.acl = "private";
    s3.push_back(object);
    for (const zqaws::S3Request& each : s3)
        Print("s3", client.Build(each, kNow));

    std::vector<zqaws::SimpleDBRequest> sdb;
    zqaws::SimpleDBRequest query;
    query.kind = AnswerKind::kListDomains;
    sdb.push_back(query);
    query.next_token = "token with spaces/+=";
    query.has_next_token = true;
    sdb.push_back(query);
    // Drops the token, which would otherwise carry over into the domain requests.
    query = {};
    query.domain = "zq-domain";
    query.kind = AnswerKind::kCreateDomain;
    sdb.push_back(query);
    query.kind = AnswerKind::kDeleteDomain;
    sdb.push_back(query);
    query.kind = AnswerKind::kGetAttributes;
    query.item = "item \xc3\xa9";
    sdb.push_back(query);
    query.items = {{"Item1", {{"colour", "red", true}, {"size", "large", false}}},
                   {"item 2", {}},
                   {"Item3", {{"note", "a&b=c d", true}}}};
    query.kind = AnswerKind::kBatchPut;
    sdb.push_back(query);
    query.kind = AnswerKind::kBatchDelete;
    sdb.push_back(query);
    query = {};
    query.kind = AnswerKind::kSelect;
    query.expression = "select * from `zq-domain` where `colour` = 'red'";
    query.next_token = "rO0ABXNyACdjb20+/=";
    query.has_next_token = true;
    sdb.push_back(query);
    for (const zqaws::SimpleDBRequest& each : sdb)
        Print("sdb", client.Build(each, kNow));

    for (int32_t protocol = 0; protocol <= 1; ++protocol) {
        for (int32_t verb = 0; verb <= 2; ++verb) {
            std::string url, error;
            if (!zqaws::PresignedUrl(kKeys, "zq-bucket", "photos/a b \xc3\xa9.jpg", "image/jpeg",
                                     kNow, kNow + 86400, protocol, verb, url, error)) {
                fprintf(stderr, "%s\n", error.c_str());
                return 1;
            }
            // The method name is chosen here, not returned by PresignedUrl, so this mapping has to
            // agree with how that function reads verb. The 86400 printed below likewise repeats
            // the expiry passed above.
            const char* method = verb == 1 ? "PUT" : verb == 2 ? "HEAD" : "GET";
            printf("{\"kind\":\"presign\",\"method\":%s,\"url\":%s,\"expires\":86400}\n",
                   Json(method).c_str(), Json(url).c_str());
        }
    }
    return 0;
}
