// Embedding levels by the Unicode Bidirectional Algorithm over one paragraph. The characters
// that the algorithm removes (rule X9) stay in place with the class BN: the resolving rules pass
// over them, and level runs are formed as if they were absent.
#include "foundation/bidi.h"

#include <algorithm>
#include <cstring>

#include "foundation/string_private.h"
#include "foundation/unicode.h"

namespace {

constexpr uint32_t kNone = UINT32_MAX;

bool IsIsolateInitiator(uint8_t type) {
    return type == kQVBidiLRI || type == kQVBidiRLI || type == kQVBidiFSI;
}

bool IsIsolateControl(uint8_t type) {
    return IsIsolateInitiator(type) || type == kQVBidiPDI;
}

// Neutral and isolate classes, as rules N1 and N2 see them.
bool IsNeutral(uint8_t type) {
    return type == kQVBidiB || type == kQVBidiS || type == kQVBidiWS || type == kQVBidiON ||
           IsIsolateControl(type);
}

uint8_t ClassOf(uint32_t codepoint) {
    int32_t value = QVUnicodeGetIntegerProperty(codepoint, kQVUnicodePropertyBidiClass);
    return value < 0 ? uint8_t(kQVBidiL) : uint8_t(value);
}

// Rules P2 and P3 over classes[start, stop): 1 for R or AL, 0 for L, -1 when no strong class
// lies outside the isolates. `partner` gives each isolate initiator its matching PDI.
int32_t FirstStrong(const uint8_t* classes, const uint32_t* partner, uint32_t start,
                    uint32_t stop) {
    for (uint32_t i = start; i < stop; ++i) {
        uint8_t type = classes[i];
        if (type == kQVBidiL) return 0;
        if (type == kQVBidiR || type == kQVBidiAL) return 1;
        if (IsIsolateInitiator(type)) {
            if (partner[i] == kNone) return -1;
            i = partner[i];
        }
    }
    return -1;
}

struct StatusEntry {
    uint8_t level;
    uint8_t override;  // 0 neutral, 1 left-to-right, 2 right-to-left
    bool isolate;
};

uint8_t LeastGreaterOdd(uint8_t level) {
    return (level & 1) != 0 ? level + 2 : level + 1;
}
uint8_t LeastGreaterEven(uint8_t level) {
    return (level & 1) != 0 ? level + 1 : level + 2;
}

uint8_t OverrideClass(const StatusEntry& entry, uint8_t type) {
    if (entry.override == 1) return kQVBidiL;
    if (entry.override == 2) return kQVBidiR;
    return type;
}

// Rules X1-X8: explicit levels and overrides; embedding controls become BN.
void ResolveExplicit(const uint8_t* classes, const uint32_t* partner, uint32_t count,
                     uint8_t paragraph_level, uint8_t* types, uint8_t* levels) {
    StatusEntry stack[kQVBidiMaximumDepth + 3];
    uint32_t depth = 1;
    stack[0] = StatusEntry{paragraph_level, 0, false};
    uint32_t overflow_isolates = 0, overflow_embeddings = 0, valid_isolates = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t type = classes[i];
        switch (type) {
            case kQVBidiRLE:
            case kQVBidiLRE:
            case kQVBidiRLO:
            case kQVBidiLRO: {
                uint8_t current = stack[depth - 1].level;
                bool odd = type == kQVBidiRLE || type == kQVBidiRLO;
                uint8_t level = odd ? LeastGreaterOdd(current) : LeastGreaterEven(current);
                if (level <= kQVBidiMaximumDepth && overflow_isolates == 0 &&
                    overflow_embeddings == 0) {
                    uint8_t override = type == kQVBidiRLO ? 2 : type == kQVBidiLRO ? 1 : 0;
                    stack[depth++] = StatusEntry{level, override, false};
                } else if (overflow_isolates == 0) {
                    ++overflow_embeddings;
                }
                types[i] = kQVBidiBN;
                levels[i] = stack[depth - 1].level;
                break;
            }
            case kQVBidiRLI:
            case kQVBidiLRI:
            case kQVBidiFSI: {
                const StatusEntry& top = stack[depth - 1];
                levels[i] = top.level;
                types[i] = OverrideClass(top, type);
                bool rtl = type == kQVBidiRLI;
                if (type == kQVBidiFSI) {
                    uint32_t stop = partner[i] == kNone ? count : partner[i];
                    rtl = FirstStrong(classes, partner, i + 1, stop) == 1;
                }
                uint8_t level = rtl ? LeastGreaterOdd(top.level) : LeastGreaterEven(top.level);
                if (level <= kQVBidiMaximumDepth && overflow_isolates == 0 &&
                    overflow_embeddings == 0) {
                    ++valid_isolates;
                    stack[depth++] = StatusEntry{level, 0, true};
                } else {
                    ++overflow_isolates;
                }
                break;
            }
            case kQVBidiPDI:
                if (overflow_isolates > 0) {
                    --overflow_isolates;
                } else if (valid_isolates > 0) {
                    overflow_embeddings = 0;
                    while (!stack[depth - 1].isolate)
                        --depth;
                    --depth;
                    --valid_isolates;
                }
                levels[i] = stack[depth - 1].level;
                types[i] = OverrideClass(stack[depth - 1], type);
                break;
            case kQVBidiPDF:
                if (overflow_isolates == 0) {
                    if (overflow_embeddings > 0) {
                        --overflow_embeddings;
                    } else if (!stack[depth - 1].isolate && depth >= 2) {
                        --depth;
                    }
                }
                types[i] = kQVBidiBN;
                levels[i] = stack[depth - 1].level;
                break;
            case kQVBidiB:
                types[i] = type;
                levels[i] = paragraph_level;
                break;
            case kQVBidiBN:
                types[i] = type;
                levels[i] = stack[depth - 1].level;
                break;
            default:
                types[i] = OverrideClass(stack[depth - 1], type);
                levels[i] = stack[depth - 1].level;
                break;
        }
    }
}

uint8_t DirectionOfLevel(uint8_t level) {
    return (level & 1) != 0 ? kQVBidiR : kQVBidiL;
}

// The strong direction that a resolved class lends to neutrals: numbers count as R.
uint8_t NeutralContext(uint8_t type) {
    return type == kQVBidiL ? kQVBidiL : kQVBidiR;
}

// Rules W1-W7, N1-N2 and I1-I2 over one isolating run sequence (its code units, BN excluded).
void ResolveSequence(const uint32_t* sequence, uint32_t count, uint8_t level, uint8_t sos,
                     uint8_t eos, uint8_t* types, uint8_t* levels) {
    auto type = [&](uint32_t j) -> uint8_t& { return types[sequence[j]]; };

    // W1: non-spacing marks take the class before them.
    uint8_t previous = sos;
    for (uint32_t j = 0; j < count; ++j) {
        if (type(j) == kQVBidiNSM)
            type(j) = IsIsolateControl(previous) ? uint8_t(kQVBidiON) : previous;
        previous = type(j);
    }
    // W2 and W3: European numbers after Arabic letters are Arabic numbers; AL is R.
    uint8_t strong = sos;
    for (uint32_t j = 0; j < count; ++j) {
        uint8_t t = type(j);
        if (t == kQVBidiL || t == kQVBidiR || t == kQVBidiAL) {
            strong = t;
            if (t == kQVBidiAL) type(j) = kQVBidiR;
        } else if (t == kQVBidiEN && strong == kQVBidiAL) {
            type(j) = kQVBidiAN;
        }
    }
    // W4: one separator between two numbers of the same kind joins them.
    for (uint32_t j = 1; j + 1 < count; ++j) {
        uint8_t t = type(j);
        if (t != kQVBidiES && t != kQVBidiCS) continue;
        uint8_t before = type(j - 1), after = type(j + 1);
        if (before == kQVBidiEN && after == kQVBidiEN)
            type(j) = kQVBidiEN;
        else if (t == kQVBidiCS && before == kQVBidiAN && after == kQVBidiAN)
            type(j) = kQVBidiAN;
    }
    // W5: terminators next to a European number join it.
    for (uint32_t j = 0; j < count;) {
        if (type(j) != kQVBidiET) {
            ++j;
            continue;
        }
        uint32_t end = j;
        while (end < count && type(end) == kQVBidiET)
            ++end;
        bool joins = (j > 0 && type(j - 1) == kQVBidiEN) || (end < count && type(end) == kQVBidiEN);
        if (joins)
            for (uint32_t k = j; k < end; ++k)
                type(k) = kQVBidiEN;
        j = end;
    }
    // W6 and W7: leftover separators and terminators are neutral; European numbers in a
    // left-to-right context are L.
    strong = sos;
    for (uint32_t j = 0; j < count; ++j) {
        uint8_t t = type(j);
        if (t == kQVBidiES || t == kQVBidiET || t == kQVBidiCS) {
            type(j) = kQVBidiON;
        } else if (t == kQVBidiL || t == kQVBidiR) {
            strong = t;
        } else if (t == kQVBidiEN && strong == kQVBidiL) {
            type(j) = kQVBidiL;
        }
    }
    // N1 and N2: neutrals between two equal directions take it, the others the level's.
    for (uint32_t j = 0; j < count;) {
        if (!IsNeutral(type(j))) {
            ++j;
            continue;
        }
        uint32_t end = j;
        while (end < count && IsNeutral(type(end)))
            ++end;
        uint8_t before = j == 0 ? sos : NeutralContext(type(j - 1));
        uint8_t after = end == count ? eos : NeutralContext(type(end));
        uint8_t resolved = before == after ? before : DirectionOfLevel(level);
        for (uint32_t k = j; k < end; ++k)
            type(k) = resolved;
        j = end;
    }
    // I1 and I2.
    for (uint32_t j = 0; j < count; ++j) {
        uint8_t t = type(j);
        uint8_t& unit_level = levels[sequence[j]];
        if ((level & 1) == 0) {
            if (t == kQVBidiR)
                unit_level = level + 1;
            else if (t == kQVBidiAN || t == kQVBidiEN)
                unit_level = level + 2;
        } else if (t == kQVBidiL || t == kQVBidiEN || t == kQVBidiAN) {
            unit_level = level + 1;
        }
    }
}

// The first code unit at or after `index` that the resolving rules see, or `count`.
uint32_t NextVisible(const uint8_t* types, uint32_t count, uint32_t index) {
    while (index < count && types[index] == kQVBidiBN)
        ++index;
    return index;
}

// Rules X10 and BD13: isolating run sequences, each resolved as soon as it is gathered.
// `embedding` holds the explicit levels, which the resolution leaves as they are.
void ResolveSequences(const uint8_t* classes, const uint32_t* partner, const uint8_t* embedding,
                      uint32_t count, uint8_t paragraph_level, uint8_t* types, uint8_t* levels,
                      uint32_t* sequence) {
    uint32_t previous = kNone;  // the visible unit before i
    for (uint32_t i = NextVisible(types, count, 0); i < count;
         previous = i, i = NextVisible(types, count, i + 1)) {
        // Only the first unit of a level run can start a sequence, and a run that opens with
        // the PDI of an isolate belongs to the sequence of its initiator.
        if (previous != kNone && embedding[previous] == embedding[i]) continue;
        if (classes[i] == kQVBidiPDI && partner[i] != kNone) continue;
        uint8_t level = embedding[i];
        uint32_t used = 0;
        uint32_t unit = i;
        uint32_t after;
        for (;;) {
            sequence[used++] = unit;
            after = NextVisible(types, count, unit + 1);
            if (after < count && embedding[after] == level) {
                unit = after;
                continue;
            }
            // The run ends here; an initiator carries the sequence on at its matching PDI.
            if (IsIsolateInitiator(classes[unit]) && partner[unit] != kNone) {
                unit = partner[unit];
                continue;
            }
            break;
        }
        uint8_t before_level = previous == kNone ? paragraph_level : embedding[previous];
        uint8_t after_level = paragraph_level;
        if (after < count && !IsIsolateInitiator(classes[unit])) after_level = embedding[after];
        uint8_t sos = DirectionOfLevel(before_level > level ? before_level : level);
        uint8_t eos = DirectionOfLevel(after_level > level ? after_level : level);
        ResolveSequence(sequence, used, level, sos, eos, types, levels);
    }
}

}  // namespace

extern "C" {

bool QVStringFirstStrongIsRightToLeft(QVStringRef string, uint32_t start) {
    const QVStringRecord* record = QVStringGetDirectRecord(string);
    // No native character is right-to-left or an isolate control.
    if (!QVStringRecordIsUnicode(record)) return false;
    const char16_t* units = QVStringRecordUnits(record);
    uint32_t length = record->direct.length;
    uint32_t depth = 0;
    for (uint32_t i = start; i < length; ++i) {
        uint32_t codepoint = units[i];
        if (codepoint >= 0xD800 && codepoint < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 &&
            units[i + 1] < 0xE000) {
            codepoint = 0x10000 + ((codepoint - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        }
        uint8_t type = ClassOf(codepoint);
        if (IsIsolateInitiator(type)) {
            ++depth;
        } else if (type == kQVBidiPDI) {
            if (depth > 0) --depth;
        } else if (depth == 0) {
            if (type == kQVBidiL) return false;
            if (type == kQVBidiR || type == kQVBidiAL) return true;
        }
    }
    return false;
}

bool QVBidiResolveLevels(QVStringRef string, int32_t paragraph_level, uint8_t*& r_levels,
                         uint32_t& r_count) {
    QVStringText text = QVStringGetText(string, QVRange{0, UINT32_MAX});
    uint32_t count = text.length;
    if (count == 0) {
        r_levels = nullptr;
        r_count = 0;
        return true;
    }

    // One block for the work: isolate partners, a sequence (which first serves as the stack of
    // open isolates), classes, working classes, explicit levels, then native text widened to
    // UTF-16.
    size_t bytes = size_t(count) * (3 + 2 * sizeof(uint32_t)) + (text.native ? count * 2 + 1 : 0);
    void* work;
    if (!QVMemoryAllocate(bytes, work)) return false;
    void* result;
    if (!QVMemoryAllocate(count, result)) {
        QVMemoryDeallocate(work);
        return false;
    }
    uint32_t* partner = static_cast<uint32_t*>(work);
    uint32_t* sequence = partner + count;
    uint8_t* classes = reinterpret_cast<uint8_t*>(sequence + count);
    uint8_t* types = classes + count;
    uint8_t* embedding = types + count;
    uint8_t* levels = static_cast<uint8_t*>(result);

    const char16_t* units = static_cast<const char16_t*>(text.chars);
    if (text.native) {
        char16_t* widened = reinterpret_cast<char16_t*>(embedding + count + (count & 1));
        const char* chars = static_cast<const char*>(text.chars);
        for (uint32_t i = 0; i < count; ++i)
            widened[i] = QVNativeCharToUnicode(chars[i]);
        units = widened;
    }
    // Fails only for an unknown kind.
    (void)QVUnicodeGetPropertyOfCodeUnits(units, count, kQVUnicodePropertyBidiClass,
                                          kQVUnicodePropertyKindUInt8, classes);

    // Matching PDIs (BD9).
    uint32_t open = 0;
    for (uint32_t i = 0; i < count; ++i) {
        partner[i] = kNone;
        if (IsIsolateInitiator(classes[i])) {
            sequence[open++] = i;
        } else if (classes[i] == kQVBidiPDI && open > 0) {
            uint32_t initiator = sequence[--open];
            partner[initiator] = i;
            partner[i] = initiator;
        }
    }

    uint8_t base;
    if (paragraph_level < 0)
        base = FirstStrong(classes, partner, 0, count) == 1 ? 1 : 0;
    else
        base = paragraph_level == 0 ? 0 : 1;

    ResolveExplicit(classes, partner, count, base, types, levels);
    std::memcpy(embedding, levels, count);
    ResolveSequences(classes, partner, embedding, count, base, types, levels, sequence);

    QVMemoryDeallocate(work);
    r_levels = levels;
    r_count = count;
    return true;
}

bool QVStringResolveBidiLevels(QVStringRef string, int32_t base_level, uint8_t*& r_levels,
                               uint32_t& r_count) {
    return QVBidiResolveLevels(string, base_level, r_levels, r_count);
}

uint8_t QVBidiBaseLevel(QVStringRef string, int32_t direction) {
    if (direction >= 0) return direction == 0 ? 0 : 1;
    return QVStringFirstStrongIsRightToLeft(string, 0) ? 1 : 0;
}

uint32_t QVBidiLevelRunEnd(const uint8_t* levels, uint32_t count, uint32_t start) {
    uint32_t end = start + 1;
    while (end < count && levels[end] == levels[start])
        ++end;
    return end;
}

void QVBidiOrderRuns(const uint8_t* levels, uint32_t count, uint32_t* r_order) {
    if (count == 0) return;
    uint8_t highest = 0, lowest = UINT8_MAX;
    for (uint32_t i = 0; i < count; ++i) {
        r_order[i] = i;
        highest = std::max(highest, levels[i]);
        lowest = std::min(lowest, levels[i]);
    }
    uint8_t lowest_odd = (lowest & 1) != 0 ? lowest : uint8_t(lowest + 1);
    for (uint32_t level = highest; level >= lowest_odd && level > 0; --level) {
        for (uint32_t i = 0; i < count;) {
            if (levels[r_order[i]] < level) {
                ++i;
                continue;
            }
            uint32_t end = i + 1;
            while (end < count && levels[r_order[end]] >= level)
                ++end;
            std::reverse(r_order + i, r_order + end);
            i = end;
        }
    }
}

}  // extern "C"
