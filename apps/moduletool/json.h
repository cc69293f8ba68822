// The JSON texts moduletool reads as arguments and writes for values.
#pragma once

#include <string>

#include "foundation/value.h"

// Arguments nest at most this deep; a deeper text is taken as a string.
constexpr int kModuleToolJsonDepth = 64;

// Reads one JSON value from the text at x_at (spaces before it skipped): numbers (an integer
// that fits 32 bits signed becomes an integer number, any other a real number), strings,
// true, false, null, arrays as proper lists, {"$data":"HEX"} (the form data is written in) as
// data, and other objects as arrays keyed by name in their order. False when the text there is
// no JSON value, with nothing pending; false with an error pending when memory ran out.
[[nodiscard]] bool ModuleToolReadJson(const std::string& text, size_t& x_at, QVValueRef& r_value);

// The whole text as an argument: its JSON value, or the text as a string when it is none.
[[nodiscard]] bool ModuleToolArgument(const std::string& text, QVValueRef& r_value);

// The value as JSON on one line.
std::string ModuleToolJson(QVValueRef value);
