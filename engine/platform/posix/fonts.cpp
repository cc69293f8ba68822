// Fonts without a display: the engine draws no text on this system yet.
#include <string>
#include <vector>

#include "foundation/value.h"

namespace qv_fonts {

// STAND-IN(platform): no font families until a display serves them.
bool Families(std::vector<std::u16string>&) {
    return true;
}

// Families keep no character set here: the ANSI code.
uint32_t FamilyCharset(QVStringRef) {
    return 0;
}

}  // namespace qv_fonts
