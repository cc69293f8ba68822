// The Unicode data files that the conformance tests read from the installed data folder.
#pragma once

#include <string>
#include <vector>

// Reads a file of the Unicode data folder, plain or compressed as Debian ships it; false when
// neither exists.
bool ReadUnicodeFile(const std::string& name, std::string& r_text);

// The lines of a text, without their line ends.
std::vector<std::string> UnicodeFileLines(const std::string& text);
