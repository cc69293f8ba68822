// What a graphic takes from scripts and stack files: a gradient's ramp text (its stops sorted
// and in range, and formatted text read back to the same stops), a gradient's stream form from
// memory, and point lists. The first byte chooses the reader and the text's encoding.
#include <cstdlib>

#include "engine/controls/gradient.h"
#include "engine/script/number_lists.h"
#include "foundation/auto_ref.h"
#include "foundation/string.h"
#include "fuzz/fuzz_input.h"

namespace {

// Far more than 255 stops or a few thousand points take.
constexpr size_t kMostBytes = 1 << 16;

void CheckRamp(QVStringRef text) {
    QVGradientStop* ramp = nullptr;
    uint32_t count = 0;
    bool parsed = false;
    if (!QVGradientParseRamp(text, ramp, count, parsed)) return;
    if (count > kQVGradientMaximumStops) std::abort();
    for (uint32_t i = 0; i < count; ++i) {
        if (ramp[i].offset > 65535) std::abort();
        if (i != 0 && ramp[i].offset < ramp[i - 1].offset) std::abort();
    }
    QVAutoStringRef back;
    if (QVGradientFormatRamp(ramp, count, back.Out())) {
        QVGradientStop* again = nullptr;
        uint32_t again_count = 0;
        bool again_parsed = false;
        if (QVGradientParseRamp(back.Get(), again, again_count, again_parsed)) {
            if (!again_parsed || again_count != count) std::abort();
            for (uint32_t i = 0; i < count; ++i)
                if (again[i].offset != ramp[i].offset || again[i].color != ramp[i].color)
                    std::abort();
            delete[] again;
        }
    }
    delete[] ramp;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzStartFoundation();
    if (size == 0 || size > kMostBytes) return 0;
    const uint8_t* rest = data + 1;
    size_t count = size - 1;
    switch (data[0] % 3) {
        case 0: {
            QVAutoStringRef text(FuzzCreateString(uint8_t(data[0] / 3), rest, count));
            if (text) CheckRamp(text.Get());
            break;
        }
        case 1: {
            QVGradient gradient;
            int32_t left = QVGradientReadBuffer(&gradient, rest, uint32_t(count));
            // What it read is the fixed part and six bytes a stop.
            if (left >= 0 && uint32_t(left) + 15 + 6 * uint32_t(gradient.stop_count) != count)
                std::abort();
            break;
        }
        case 2: {
            QVAutoStringRef text(FuzzCreateString(uint8_t(data[0] / 3), rest, count));
            if (!text) break;
            uint32_t points_count = 0;
            QVPoint* points = nullptr;
            // Only the run matters here, not what it answers.
            (void)QVStringToPointList(text.Get(), points_count, points);
            if (points != nullptr) QVMemoryDeallocate(points);
            break;
        }
    }
    QVErrorReset();
    return 0;
}
