// Reading a script file for the command-line programs: UTF-8 (a byte-order mark is skipped), or
// UTF-16 little-endian when it starts with that byte-order mark.
#pragma once

#include <string>

// The file's bytes whole; false when it cannot be read.
bool ReadFileBytes(const char* path, std::string& r_bytes);
bool ReadScriptFile(const char* path, std::u16string& r_units);
