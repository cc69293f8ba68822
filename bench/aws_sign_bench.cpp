// Signatures per second of the cloud storage client: an S3 request (Version 4 headers), a
// presigned URL (Version 4 query) and a SimpleDB batch put form (Version 2), each at a fixed
// time over fixed keys.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "externals/service/tambAWS/client/aws_client.h"

namespace {

// Signs the same input with the same keys and clock value on every pass, so iterations do equal
// work. The S3 and SimpleDB runs fill a request once and time only Client::Build, while the
// presigned run calls a free function that needs no client. Each pass counts as one item, which
// makes the reported rate signatures per second.
const zqaws::Keys kKeys{"AKIDEXAMPLE", "wJalrXUtnFEMI/K7MDENG+bPxRfiCYEXAMPLEKEY"};
const int64_t kNow = 1440938160;

void BM_SignS3Request(benchmark::State& state) {
    zqaws::Client client(kKeys, "s3");
    zqaws::S3Request request;
    request.kind = zqaws::AnswerKind::kListObjects;
    request.bucket = "zq-bucket";
    request.prefix = "folder/";
    request.has_prefix = true;
    for (auto _ : state) {
        zqaws::HttpRequest http = client.Build(request, kNow);
        // back() needs at least one header in the built request.
        benchmark::DoNotOptimize(http.headers.back().second);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SignS3Request);

void BM_PresignURL(benchmark::State& state) {
    for (auto _ : state) {
        // Declared inside the loop, so each pass starts with empty strings and their growth is
        // timed too.
        std::string url, error;
        ZQ_BENCH_CHECK(zqaws::PresignedUrl(kKeys, "zq-bucket", "a key/with spaces.txt",
                                           "image/jpeg", kNow, kNow + 86400, 0, 0, url, error));
        benchmark::DoNotOptimize(url);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PresignURL);

void BM_SignSimpleDBBatchPut(benchmark::State& state) {
    zqaws::Client client(kKeys, "sdb");
    zqaws::SimpleDBRequest request;
    request.kind = zqaws::AnswerKind::kBatchPut;
    request.domain = "zq-domain";
    // Ten items, item0 to item9, share one signature; the rate counts requests, not items.
    for (int i = 0; i < 10; ++i)
        request.items.push_back({"item" + std::to_string(i), {{"colour", "red", true}}});
    for (auto _ : state) {
        zqaws::HttpRequest http = client.Build(request, kNow);
        benchmark::DoNotOptimize(http.body);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SignSimpleDBBatchPut);

}  // namespace

BENCHMARK_MAIN();
