// The layout range tables, generated from the Unicode data by scripts/gen-unicode-tables into
// foundation/unicode_tables.cpp.
#pragma once

#include <cstddef>
#include <cstdint>

// {first code point in bits 0-23, count in bits 24-31}: runs of non-zero canonical combining
// class.
extern const uint32_t kQVUnicodeCombiningClassTable[];
extern const size_t kQVUnicodeCombiningClassTableCount;

// {first in bits 16-31, last in bits 0-15}: characters between which a line may break.
extern const uint32_t kQVUnicodeBreakAnywhereTable[];
extern const size_t kQVUnicodeBreakAnywhereTableCount;

// {first in bits 16-31, last - first in bits 2-15, class in bits 0-1}.
extern const uint32_t kQVUnicodeBreakRestrictionTable[];
extern const size_t kQVUnicodeBreakRestrictionTableCount;

// Above the BMP: {first, last} rows of the break-anywhere table and {first, last, class} rows of
// the break-restriction table.
extern const uint32_t kQVUnicodeBreakAnywhereSupplementTable[][2];
extern const size_t kQVUnicodeBreakAnywhereSupplementTableCount;
extern const uint32_t kQVUnicodeBreakRestrictionSupplementTable[][3];
extern const size_t kQVUnicodeBreakRestrictionSupplementTableCount;

// {first in bits 16-31, last - first in bits 3-15, class in bits 0-2}.
extern const uint32_t kQVUnicodeWordBreakTable[];
extern const size_t kQVUnicodeWordBreakTableCount;
