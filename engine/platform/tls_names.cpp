// The host-name rules of the certificate check, after RFC 6125 (and RFC 6066 for what may be
// sent as a server name). Plain functions: every build tests them without OpenSSL.
#include <cstring>

#include "engine/platform/tls.h"

namespace {

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameCaseless(const char* left, const char* right, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (Lower(left[i]) != Lower(right[i])) return false;
    return true;
}

// Without one trailing dot: "example.com." names the same host.
size_t WithoutRootDot(const char* name, size_t length) {
    return length > 1 && name[length - 1] == '.' ? length - 1 : length;
}

size_t LabelEnd(const char* name, size_t from, size_t length) {
    while (from < length && name[from] != '.')
        ++from;
    return from;
}

}  // namespace

extern "C" {

bool QVWildcardMatch(const char* pattern, size_t pattern_length, const char* label,
                     size_t label_length) {
    const char* star = static_cast<const char*>(std::memchr(pattern, '*', pattern_length));
    if (star == nullptr)
        return pattern_length == label_length && SameCaseless(pattern, label, label_length);
    size_t prefix = size_t(star - pattern), suffix = pattern_length - prefix - 1;
    // One star at most; the host's label is never empty.
    if (std::memchr(star + 1, '*', suffix) != nullptr || label_length == 0) return false;
    return label_length >= prefix + suffix && SameCaseless(pattern, label, prefix) &&
           SameCaseless(star + 1, label + label_length - suffix, suffix);
}

bool QVHostIsIPv4Address(const char* host, uint8_t r_address[4]) {
    uint8_t bytes[4];
    const char* at = host;
    for (int part = 0; part < 4; ++part) {
        if (part > 0 && *at++ != '.') return false;
        unsigned value = 0, digits = 0;
        while (*at >= '0' && *at <= '9' && digits < 4) {
            value = value * 10 + unsigned(*at++ - '0');
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        bytes[part] = uint8_t(value);
    }
    if (*at != '\0') return false;
    std::memcpy(r_address, bytes, 4);
    return true;
}

bool QVHostNameMatches(const char* certificate_name, size_t certificate_length, const char* host) {
    if (certificate_name == nullptr || host == nullptr) return false;
    if (std::memchr(certificate_name, '\0', certificate_length) != nullptr) return false;
    uint8_t address[4];
    if (QVHostIsIPv4Address(host, address)) return false;
    size_t pattern_length = WithoutRootDot(certificate_name, certificate_length);
    size_t host_length = WithoutRootDot(host, std::strlen(host));
    if (pattern_length == 0 || host_length == 0) return false;
    size_t labels = 0;
    for (size_t p = 0, h = 0;; ++labels) {
        size_t p_end = LabelEnd(certificate_name, p, pattern_length);
        size_t h_end = LabelEnd(host, h, host_length);
        const char* pattern_label = certificate_name + p;
        size_t pattern_label_length = p_end - p;
        if (pattern_label_length == 0 || h_end == h) return false;
        bool wildcard = std::memchr(pattern_label, '*', pattern_label_length) != nullptr;
        if (wildcard) {
            // Only the leftmost label, never one of an internationalised name, and at least two
            // labels after it, so that "*.com" covers no whole domain.
            if (labels != 0) return false;
            if (pattern_label_length != 1 && pattern_label_length >= 4 &&
                SameCaseless(pattern_label, "xn--", 4))
                return false;
            size_t dots = 0;
            for (size_t i = p_end; i < pattern_length; ++i)
                dots += certificate_name[i] == '.';
            if (dots < 2) return false;
        }
        if (!QVWildcardMatch(pattern_label, pattern_label_length, host + h, h_end - h))
            return false;
        bool pattern_done = p_end == pattern_length, host_done = h_end == host_length;
        if (pattern_done || host_done) return pattern_done && host_done;
        p = p_end + 1;
        h = h_end + 1;
    }
}

}  // extern "C"
