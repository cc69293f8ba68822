// The platform's 8-bit encodings besides the native one.
#pragma once

#include <string>
#include <string_view>

#include "externals/sdk/platform/objects.h"

// Mac OS Roman bytes as UTF-16: every byte has a character.
ZP_EXPORT std::u16string ZPDecodeMacRoman(std::string_view bytes);
