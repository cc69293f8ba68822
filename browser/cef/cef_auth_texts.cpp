// The texts of the prompt for credentials, made from the challenger's URL as the engine gives
// it (outside input: read within its own bounds).
#include <cstdio>
#include <string>

#include "browser/cef/cef_engine.h"

// Either condition is enough: index 2 answers true whatever the URL, while index 0 or 4 does so
// only with "https". The scheme is passed without its "://".
bool QVCefIsSecureAuth(uint32_t scheme_index, const std::string& url_scheme) {
    return (scheme_index >= 1 && scheme_index <= 3) || url_scheme == "https";
}

// r_texts is filled only after the last check, so a false answer leaves it as it was.
bool QVCefFormatAuthTexts(const std::string& url, const std::string& realm, uint32_t scheme_index,
                          QVCefAuthTexts& r_texts) {
    size_t colon = url.find("://");
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = url.substr(0, colon);
    size_t start = colon + 3;
    size_t end = url.find_first_of("/?#", start);
    std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
    // The last '@' ends the user part, so "a@b@host" names "host" and nothing before it can show
    // up as the host in the message.
    size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    // A bracketed address keeps its colons; the port follows the closing bracket.
    size_t port_colon = std::string::npos;
    if (!authority.empty() && authority[0] == '[') {
        size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != ':') return false;
            // In "[::1]:80" the bracket closes at 4 and the port colon is at 5. The host keeps its
            // brackets.
            port_colon = close + 1;
        }
    } else {
        port_colon = authority.find(':');
    }
    std::string host = authority.substr(0, port_colon);
    if (host.empty()) return false;
    uint32_t port = 0;
    if (port_colon != std::string::npos) {
        std::string digits = authority.substr(port_colon + 1);
        // Nine digits make at most 999999999, which fits in 32 bits, so the sum below cannot
        // overflow. A bare "host:" is refused.
        if (digits.empty() || digits.size() > 9) return false;
        for (char digit : digits) {
            if (digit < '0' || digit > '9') return false;
            port = port * 10 + uint32_t(digit - '0');
        }
    }
    char message[512];
    int written =
        port != 0
            ? std::snprintf(message, sizeof message,
                            "To view this page, you must log into this area on %s:%u", host.c_str(),
                            port)
            : std::snprintf(message, sizeof message,
                            "To view this page, you must log into this area on %s", host.c_str());
    // snprintf returns the length the whole text needs, so a host too long for the buffer is
    // refused instead of being shown cut off.
    if (written < 0 || size_t(written) >= sizeof message) return false;
    r_texts.title = "Authentication Required";
    r_texts.message = message;
    r_texts.realm = realm.empty() ? "(unknown)" : realm;
    r_texts.security_note = QVCefIsSecureAuth(scheme_index, scheme)
                                ? "Your password will be sent securely."
                                : "Your password will be sent unencrypted.";
    r_texts.user_name_label = "Username:";
    r_texts.password_label = "Password:";
    r_texts.accept = "Log In";
    r_texts.cancel = "Cancel";
    return true;
}
