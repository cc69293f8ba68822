// The browser's remote-debugging pipe: the bytes split at NULs (bounded), each message read as
// JSON, and the page's events handled as a real session would be, with every callback
// answering its first choice so that every branch runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "browser/cef/cef_engine.h"
#include "browser/cef/chromium/chromium_page.h"

namespace {

class Sink : public QVDevToolsCommander, public QVChromiumPageEvents {
public:
    int64_t Post(const char*, nlohmann::json params, const std::string&) override {
        // Writing the command is the part that could fail on odd text.
        (void)params.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
        return 1;
    }
    void OnLoadStart(const QVChromiumFrame&) override {}
    void OnLoadEnd(const QVChromiumFrame&) override {}
    void OnLoadError(const QVChromiumFrame&, int32_t, const std::string&,
                     const std::string&) override {}
    bool OnBeforeBrowse(const QVChromiumFrame&, const std::string&, bool) override { return true; }
    QVChromiumRequestOutcome OnBeforeResourceLoad(const QVChromiumFrame&, const std::string&,
                                                  QVChromiumHeaders& headers) override {
        headers.emplace_back("User-Agent", "fuzz");
        return QVChromiumRequestOutcome::kContinue;
    }
    QVChromiumPage* page = nullptr;
    void OnAuthRequired(const std::string& request, bool, const std::string& origin,
                        const std::string&, uint16_t, const std::string& realm,
                        const std::string&) override {
        // The prompt's texts come from the challenger's URL: made, or refused, never more.
        QVCefAuthTexts texts;
        if (QVCefFormatAuthTexts(origin, realm, 0, texts) &&
            (texts.message.empty() || texts.realm.empty()))
            std::abort();
        page->AnswerAuth(request, true, "u", "p");
    }
    void OnSecurityChanged(bool) override {}
    void OnClosed() override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Sink sink;
    QVChromiumPage page(sink, sink, "MAIN", "S", "data:text/html;charset=utf-8,");
    sink.page = &page;
    page.LoadString("<p>x</p>", "http://qv-html.invalid/");
    // A small bound, so that the fuzzer reaches it.
    QVDevToolsFramer framer(4096);
    (void)framer.Append(reinterpret_cast<const char*>(data), size, [&](std::string_view text) {
        QVDevToolsMessage message;
        if (QVDevToolsParseMessage(text, message)) page.Handle(message);
    });
    return 0;
}
