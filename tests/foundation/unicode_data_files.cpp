/*
 * Loads a whole data file into one string, trying the plain path first and a bzip2 copy second,
 * and splits such a text into lines.
 */
#include "tests/foundation/unicode_data_files.h"

#include <bzlib.h>

#include <fstream>
#include <sstream>

bool ReadUnicodeFile(const std::string& name, std::string& r_text) {
    std::string path = std::string(ZQ_UNICODE_DATA_DIR) + "/" + name;
    std::ifstream plain(path, std::ios::binary);
    if (plain) {
        std::ostringstream contents;
        contents << plain.rdbuf();
        r_text = contents.str();
        return true;
    }
    BZFILE* compressed = BZ2_bzopen((path + ".bz2").c_str(), "rb");
    if (compressed == nullptr) return false;
    std::string text;
    char buffer[65536];
    int read;
    while ((read = BZ2_bzread(compressed, buffer, sizeof buffer)) > 0)
        text.append(buffer, size_t(read));
    BZ2_bzclose(compressed);
    // BZ2_bzread gives 0 at the end and a negative count on an error, so a damaged archive fails
    // and r_text keeps its old value.
    if (read < 0) return false;
    r_text = std::move(text);
    return true;
}

std::vector<std::string> UnicodeFileLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line)) {
        // Strips the CR of a CR LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}
