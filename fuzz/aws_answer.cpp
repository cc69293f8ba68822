// The cloud storage client's reading of the services' XML answers and error documents: any
// bytes, as the answer of any request kind, read without a fault.
#include <cstdlib>
#include <string>

#include "externals/service/tambAWS/client/aws_client.h"

namespace {
// Answers above this are not worth the fuzzer's time.
const size_t kMaxAnswer = 1 << 16;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > kMaxAnswer) return 0;
    auto kind = static_cast<zqaws::AnswerKind>(data[0] % 15);
    std::string xml(reinterpret_cast<const char*>(data) + 1, size - 1);
    zqaws::Answer answer;
    std::string error;
    bool read = zqaws::ParseAnswer(kind, xml, answer, error);
    if (!read && error.empty()) std::abort();
    (void)zqaws::ErrorText(xml);
    return 0;
}
