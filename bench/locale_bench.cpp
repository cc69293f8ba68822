// Text services on bulk text: word walks and true words through a locale, splitting 1 MB of
// items, locating a late item, rewriting line endings and converting to UTF-8.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_check.h"
#include "foundation/foundation.h"

namespace {

// Ties the library to a scope. Each benchmark declares one as its first local, so it is destroyed
// last; every value must still be released by hand before the closing brace, while the library is
// up.
struct Foundation {
    Foundation() { ZQ_BENCH_CHECK(QVInitialize()); }
    ~Foundation() { QVFinalize(); }
};

// Native prose of about `bytes` bytes: short comma-separated items, CR LF line endings.
std::string NativeProse(size_t bytes) {
    // The five pieces are 19, 17, 11, 14 and 15 bytes: one round is 76 bytes with six commas and
    // one CR LF.
    const char* pieces[] = {"alpha, beta gamma, ", "delta's epsilon, ", "42 zeta, \r\n",
                            "caf\xE9 au lait, ", "\xABquoted\xBB text, "};
    std::string text;
    // The loop stops at the first size not below `bytes`, so it overshoots by at most 18 bytes
    // (the longest piece less one); 32 spare bytes therefore rule out a reallocation.
    text.reserve(bytes + 32);
    for (size_t i = 0; text.size() < bytes; ++i)
        text += pieces[i % std::size(pieces)];
    // Cuts the overshoot, which may end the text inside a piece: 1,048,576 bytes are 13,797 full
    // rounds and the four letters "alph".
    text.resize(bytes);
    return text;
}

// The caller owns the returned string and gives it back with QVValueRelease.
QVStringRef MakeNative(const std::string& text) {
    QVStringRef string = nullptr;
    ZQ_BENCH_CHECK(QVStringCreateWithNativeChars(text.data(), text.size(), string));
    return string;
}

// Gives the same prose as 16-bit units, one for each native byte, plus one extra character: 1 MB
// of prose becomes 1,048,577 units. The caller releases the result.
QVStringRef MakeUnicode(const std::string& text) {
    std::u16string units(text.size(), u'\0');
    QVNativeCharsToUnicode(text.data(), text.size(), units.data());
    units += u"\u4E2D";  // keeps the storage UTF-16
    QVStringRef string = nullptr;
    ZQ_BENCH_CHECK(QVStringCreateWithChars(units.data(), units.size(), string));
    return string;
}

void BM_WordBoundariesPerMB(benchmark::State& state) {
    Foundation foundation;
    QVStringRef text = MakeNative(NativeProse(1024 * 1024));
    for (auto _ : state) {
        QVBreakIterator* iterator;
        // The iterator is made anew in each pass, so its creation and the handing over of the text
        // are part of the measured time. The text is set only if creation succeeded.
        if (!QVLocaleCreateBreakIterator(QVBasicLocale, kQVBreakIteratorWord, iterator) ||
            !QVBreakIteratorSetText(iterator, text)) {
            // SkipWithError does not leave a range-for loop by itself, hence the break; control
            // then goes on to the release of the text below.
            state.SkipWithError("no word iterator");
            break;
        }
        size_t boundaries = 0;
        // -1 ends the walk; any other result counts as one boundary.
        while (QVBreakIteratorAdvance(iterator) != -1)
            ++boundaries;
        benchmark::DoNotOptimize(boundaries);
        QVBreakIteratorRelease(iterator);
    }
    // The length is read from the string, so this must come before the release. One native
    // character is one byte, so length and bytes agree here.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(QVStringGetLength(text)));
    QVValueRelease(text);
}
BENCHMARK(BM_WordBoundariesPerMB)->Unit(benchmark::kMillisecond);

void BM_TrueWordsPerMB(benchmark::State& state) {
    Foundation foundation;
    QVStringRef text = MakeUnicode(NativeProse(1024 * 1024));
    for (auto _ : state) {
        QVBreakIterator* iterator;
        if (!QVLocaleCreateBreakIterator(QVBasicLocale, kQVBreakIteratorWord, iterator) ||
            !QVBreakIteratorSetText(iterator, text)) {
            state.SkipWithError("no word iterator");
            break;
        }
        // Starts empty at offset 0 and lives outside the inner loop, so each call sees the range
        // the previous one left.
        QVRange range = {0, 0};
        size_t words = 0;
        while (QVBreakIteratorNextTrueWord(text, iterator, range))
            ++words;
        benchmark::DoNotOptimize(words);
        QVBreakIteratorRelease(iterator);
    }
    // Doubled because the text is held in two-byte units: 1,048,577 units count as 2,097,154 bytes
    // a pass.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(QVStringGetLength(text)) * 2);
    QVValueRelease(text);
}
BENCHMARK(BM_TrueWordsPerMB)->Unit(benchmark::kMillisecond);

// Splitting by a comma: native text takes the byte scan, UTF-16 text the general search.
void BM_SplitPerMB(benchmark::State& state) {
    Foundation foundation;
    const bool unicode = state.range(0) != 0;
    const std::string prose = NativeProse(1024 * 1024);
    QVStringRef text = unicode ? MakeUnicode(prose) : MakeNative(prose);
    QVStringRef comma = MakeNative(",");
    for (auto _ : state) {
        QVProperListRef list;
        if (!QVStringSplitByDelimiter(text, comma, kQVStringCompareCaseless, list)) {
            state.SkipWithError("split failed");
            break;
        }
        benchmark::DoNotOptimize(list);
        // Released inside the loop, so the time covers freeing the list as well as building it,
        // and lists do not pile up.
        QVValueRelease(list);
    }
    // Both variants count the bytes of the native prose, not of their storage, so their rates
    // compare directly for the same text.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(prose.size()));
    QVValueRelease(comma);
    QVValueRelease(text);
}
BENCHMARK(BM_SplitPerMB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The chunk number of an item near the end of 1 MB: every delimiter before it is counted.
void BM_DelimitedOffsetPerMB(benchmark::State& state) {
    Foundation foundation;
    std::string prose = NativeProse(1024 * 1024);
    // The prose ends in "alph" with no comma after it, so the needle lies in the last item, behind
    // all 82,782 commas (13,797 rounds of six).
    prose += "needle";
    QVStringRef text = MakeNative(prose);
    QVStringRef comma = MakeNative(",");
    QVStringRef needle = MakeNative("needle");
    for (auto _ : state) {
        uint32_t count = 0;
        QVRange found;
        // A length of UINT32_MAX from offset 0 takes in the whole text.
        if (!QVStringDelimitedOffset(text, QVRange{0, UINT32_MAX}, needle, comma, 0,
                                     kQVStringCompareExact, count, &found, nullptr, nullptr)) {
            state.SkipWithError("needle not found");
            break;
        }
        benchmark::DoNotOptimize(count);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(prose.size()));
    QVValueRelease(needle);
    QVValueRelease(comma);
    QVValueRelease(text);
}
BENCHMARK(BM_DelimitedOffsetPerMB)->Unit(benchmark::kMillisecond);

void BM_LineEndingsPerMB(benchmark::State& state) {
    Foundation foundation;
    QVStringRef text = MakeNative(NativeProse(1024 * 1024));
    for (auto _ : state) {
        QVStringRef result;
        uint32_t detected;
        // The text holds 13,797 CR LF pairs, one in every 76 bytes, so long runs without a line
        // ending lie between the places to rewrite.
        if (!QVStringNormalizeLineEndings(text, kQVLineEndingLineFeed, 0, result, &detected)) {
            state.SkipWithError("rewrite failed");
            break;
        }
        benchmark::DoNotOptimize(result);
        QVValueRelease(result);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(QVStringGetLength(text)));
    QVValueRelease(text);
}
BENCHMARK(BM_LineEndingsPerMB)->Unit(benchmark::kMillisecond);

void BM_ConvertToUTF8PerMB(benchmark::State& state) {
    Foundation foundation;
    QVStringRef text = MakeUnicode(NativeProse(1024 * 1024));
    for (auto _ : state) {
        char* bytes;
        size_t count;
        if (!QVStringConvertToUTF8(text, bytes, count)) {
            state.SkipWithError("conversion failed");
            break;
        }
        benchmark::DoNotOptimize(bytes);
        // The converted bytes are a plain memory block that the caller owns, so they go back
        // through QVMemoryDeallocate and not QVValueRelease.
        QVMemoryDeallocate(bytes);
    }
    // The rate is of UTF-16 input read, two bytes a unit, not of UTF-8 written; `count` is not
    // used for it.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(QVStringGetLength(text)) * 2);
    QVValueRelease(text);
}
BENCHMARK(BM_ConvertToUTF8PerMB)->Unit(benchmark::kMillisecond);

}  // namespace
