// Throughput of the script tokenizer over a generated script of about 5 MB.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "engine/script/error_list.h"
#include "engine/script/tokenizer.h"
#include "foundation/foundation.h"

namespace {

// Tokenizes one large generated script from start to end, again and again, and reports characters
// and tokens per second. The fixture builds the engine state and the script before a benchmark and
// takes them down afterwards, and both cases share the loop in Run, differing only in the callback
// it makes for each token. The script error lists live inside the foundation's lifetime: created
// after QVInitialize and destroyed before QVFinalize.
struct Engine {
    Engine() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVScriptErrorListsCreate());
    }
    ~Engine() {
        QVScriptErrorListsDestroy();
        QVFinalize();
    }
};

// Handlers with the usual mix: words, keywords, numbers, literals, operators, comments,
// continuation lines and separators.
std::u16string GenerateScript(size_t size) {
    const char16_t* handler =
        u"on mouseUp pEvent, pTarget -- handle the click\n"
        u"  put the number of cards of this stack into tCount\n"
        u"  repeat with i = 1 to tCount step 2\n"
        u"    if item i of tList is not empty and i mod 3 <> 0 then\n"
        u"      put \"card \" & i & quote & comma after tResult; add 1.5e+2 to tTotal\n"
        u"    else\n"
        u"      /* skipped cards are counted\n"
        u"         separately */ add 1 to tSkipped\n"
        u"    end if\n"
        u"  end repeat\n"
        u"  put tResult & return & tTotal / (tSkipped + 1) \\\n"
        u"      into field \"report\"\n"
        u"  # done\n"
        u"end mouseUp\n\n";
    std::u16string script;
    // Whole handlers are appended until size is reached, so the text overshoots by less than one
    // handler. That is under 1,024 characters, and the string never has to grow.
    script.reserve(size + 1024);
    while (script.size() < size)
        script += handler;
    return script;
}

class ScriptFixture : public benchmark::Fixture {
public:
    void SetUp(benchmark::State&) override {
        engine_ = new Engine;
        std::u16string text = GenerateScript(5 * 1024 * 1024);
        // The real length, a little over 5,242,880 characters, is kept for the throughput figure.
        length_ = text.size();
        ZQ_BENCH_CHECK(QVStringCreateWithChars(text.data(), text.size(), script_));
    }
    void TearDown(benchmark::State&) override {
        // The string goes first, since deleting the engine finalizes the foundation it was created
        // under.
        QVValueRelease(script_);
        delete engine_;
    }

protected:
    template <typename PerToken>
    void Run(benchmark::State& state, PerToken per_token) {
        QVTokenizer tokenizer;
        ZQ_BENCH_CHECK(tokenizer.InitWithObjectAndString(nullptr, nullptr, script_));
        // Keeps the freshly initialized state, so that each pass rewinds by assignment and does
        // not repeat the initialization.
        QVTokenizer start;
        start.InitCopy(tokenizer);
        size_t tokens = 0;
        for (auto _ : state) {
            tokenizer.Assign(start);
            for (;;) {
                uint32_t token_class;
                uint32_t status = tokenizer.NextToken(token_class);
                // A token is counted and passed on. A line end is skipped and the pass goes on,
                // unless the skip reports the end of the script; any other status ends the pass.
                if (status == kQVTokenStatusToken) {
                    per_token(tokenizer);
                    ++tokens;
                } else if (status != kQVTokenStatusLineEnd ||
                           tokenizer.SkipLineEnd() == kQVTokenStatusEndOfScript) {
                    break;
                }
            }
        }
        state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(length_));
        // The count covers all iterations, and kIsRate divides it by the elapsed time.
        state.counters["tokens"] = benchmark::Counter(double(tokens), benchmark::Counter::kIsRate);
    }

    Engine* engine_ = nullptr;
    QVStringRef script_ = nullptr;
    size_t length_ = 0;
};

// Bytes are characters of the script (one native byte each).
BENCHMARK_F(ScriptFixture, Tokenize)(benchmark::State& state) {
    // The empty callback leaves the cost of the tokenizer alone.
    Run(state, [](QVTokenizer&) {});
}

// As the parsers do: every token is also looked up in the factor table.
BENCHMARK_F(ScriptFixture, TokenizeAndLookUpKeywords)(benchmark::State& state) {
    size_t found = 0;
    Run(state, [&found](QVTokenizer& tokenizer) {
        const QVKeywordEntry* entry;
        if (tokenizer.LookupKeyword(kQVKeywordTableFactor, entry) == kQVTokenStatusToken) ++found;
    });
    // Using the count keeps the compiler from dropping the work that leads to it.
    benchmark::DoNotOptimize(found);
}

}  // namespace

BENCHMARK_MAIN();
