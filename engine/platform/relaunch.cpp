/*
 * Builds pid file names from an instance record and cuts a hand-over text into arguments. The name
 * and the search pattern share one identity prefix, so a pattern finds the files of instances with
 * equal identity words.
 */
#include "engine/platform/relaunch.h"

#include <cstdio>

namespace {

std::string Identity(const QVInstanceRecord& record) {
    // The text takes 2 + 8 * 8 + 1 = 67 characters and a terminator, which fits.
    char text[80];
    std::snprintf(text, sizeof text, "._%08x%08x%08x%08x%08x%08x%08x%08x_",
                  unsigned(record.program[0]), unsigned(record.program[1]),
                  unsigned(record.program[2]), unsigned(record.program[3]),
                  unsigned(record.application[0]), unsigned(record.application[1]),
                  unsigned(record.application[2]), unsigned(record.application[3]));
    return text;
}

bool IsWhite(char16_t unit) {
    return unit == u' ' || unit == u'\t' || unit == u'\n' || unit == u'\r' || unit == u'\v' ||
           unit == u'\f';
}

}  // namespace

std::string QVRelaunchPidFileName(const QVInstanceRecord& record) {
    char id[16];
    // Padded to eight digits to match the pattern's eight question marks: process 4660 gives
    // "00001234".
    std::snprintf(id, sizeof id, "%08x", unsigned(record.process_id));
    return Identity(record) + id + ".pid";
}

std::string QVRelaunchPidFilePattern(const QVInstanceRecord& record) {
    return Identity(record) + "????????.pid";
}

std::vector<std::u16string> QVRelaunchSplitArguments(std::u16string text) {
    for (char16_t& unit : text)
        if (unit == u'\\') unit = u'/';
    std::vector<std::u16string> arguments;
    size_t at = 0;
    while (at < text.size()) {
        if (IsWhite(text[at])) {
            at += 1;
            continue;
        }
        size_t end;
        std::u16string argument;
        // A quote counts only where an argument starts: a"b c" splits into a"b and c". Without a
        // closing quote the argument runs to the end of the text.
        if (text[at] == u'"') {
            end = text.find(u'"', at + 1);
            argument = text.substr(at + 1, end == std::u16string::npos ? end : end - at - 1);
            at = end == std::u16string::npos ? text.size() : end + 1;
        } else {
            end = at;
            while (end < text.size() && !IsWhite(text[end]))
                end += 1;
            argument = text.substr(at, end - at);
            at = end;
        }
        // Drops the empty argument that "" produces.
        if (!argument.empty()) arguments.push_back(argument);
    }
    return arguments;
}
