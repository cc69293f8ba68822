// JSON string quoting for what the platform objects and the programs write. It stands here, with
// nothing of the engine, so that both the externals and the programs may include it.
#pragma once

#include <cstdio>
#include <string>

// Appends the bytes as a JSON string: the short escapes where JSON has one, \u00XX for the
// other control bytes, every other byte (UTF-8 included) as it is.
inline void XJJsonQuote(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            default:
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    out += escape;
                } else {
                    out += char(c);
                }
        }
    }
    out += '"';
}
