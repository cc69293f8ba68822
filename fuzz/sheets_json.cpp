// The spreadsheet client's JSON reader and its entries: any bytes read without a fault, and a
// refused text always says why.
#include <cstdlib>
#include <string>

#include "externals/service/tambGoogle/client/sheets_client.h"

namespace {
// Feeds above this are not worth the fuzzer's time.
const size_t kMaxFeed = 1 << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxFeed) return 0;
    std::string text(reinterpret_cast<const char*>(data), size);
    zqsheets::Json json;
    std::string error;
    if (!zqsheets::ParseJson(text, json, error)) {
        if (error.empty()) std::abort();
        return 0;
    }
    (void)zqsheets::SpreadsheetFrom(json);
    (void)zqsheets::WorksheetFrom(json);
    (void)zqsheets::CellFrom(json);
    return 0;
}
