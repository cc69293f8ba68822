// Placeholder until the generator's output replaces it.
#include "foundation/unicode_tables.h"

// C++ allows no empty array, so each holds one zero that its count of 0 leaves out.
const uint32_t kQVUnicodeCombiningClassTable[] = {0};
const size_t kQVUnicodeCombiningClassTableCount = 0;
const uint32_t kQVUnicodeBreakAnywhereTable[] = {0};
const size_t kQVUnicodeBreakAnywhereTableCount = 0;
const uint32_t kQVUnicodeBreakRestrictionTable[] = {0};
const size_t kQVUnicodeBreakRestrictionTableCount = 0;
// Without the header's extern declaration, this const would have internal linkage.
const uint32_t kQVUnicodeWordBreakTable[] = {0};
const size_t kQVUnicodeWordBreakTableCount = 0;
