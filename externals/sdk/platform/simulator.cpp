/*
 * Reads a line-based scenario of facts, scripted user answers and timed events, and plays it
 * against the simulated platform. ZPScenario::Parse sends each line through ParseLine, whose
 * helpers return an empty string for accepted and a usage text for refused, so a bad line becomes
 * an error while the others still count. ZPSimulator then serves facts by key, gives out answers
 * in order per kind and posts the events through its time source. ZPSimulatorStart builds the
 * process-wide instance from environment variables, and ZPSimulatorStop resets the frameworks
 * before it deletes it. The free functions reach whichever simulator Current returns, and most
 * have a fallback without one.
 */
#include "externals/sdk/platform/simulator.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>

#include "externals/sdk/platform/accessories.h"
#include "externals/sdk/platform/audio.h"
#include "externals/sdk/platform/bluetooth.h"
#include "externals/sdk/platform/device.h"
#include "externals/sdk/platform/gamecenter.h"
#include "externals/sdk/platform/health.h"
#include "externals/sdk/platform/location.h"
#include "externals/sdk/platform/maps.h"
#include "externals/sdk/platform/media.h"
#include "externals/sdk/platform/notifications.h"
#include "externals/sdk/platform/peers.h"
#include "externals/sdk/platform/runloop.h"

namespace {

bool IsBlank(char c) {
    // The carriage return counts as blank because the file is read in binary and split at newlines
    // only, which leaves one at the end of each CRLF line.
    return c == ' ' || c == '\t' || c == '\r';
}

// A line read from left to right.
struct Cursor {
    // A reference, so the string must outlive the cursor; callers give it a named string, not a
    // temporary.
    const std::string& line;
    size_t at = 0;

    void SkipBlanks() {
        while (at < line.size() && IsBlank(line[at]))
            ++at;
    }
    // At the end, or at a comment (a "#" where a word would begin).
    bool AtEnd() {
        // Also moves past the blanks, so when this returns false the character at the cursor
        // exists and is no blank. A "#" within a word, or within text taken by Field or Rest, is
        // plain text.
        SkipBlanks();
        return at >= line.size() || line[at] == '#';
    }
    // A word ends at a blank, or at ";" inside an answer's steps.
    std::string Word(bool in_steps) {
        SkipBlanks();
        size_t start = at;
        // In the steps "touch 1 2; tap OK" the third word ends before the ";" and reads as 2,
        // which leaves the ";" for ParseSteps to find. Past the end of the line the word is empty.
        while (at < line.size() && !IsBlank(line[at]) && !(in_steps && line[at] == ';'))
            ++at;
        return line.substr(start, at - start);
    }
    // A field that may hold spaces: from the next non-blank to a "|" (taken, the text kept as
    // written) or to the end of the line (its trailing blanks dropped).
    std::string Field() {
        SkipBlanks();
        // "Save |" gives "Save " with its blank, while "Save " at the end of the line gives
        // "Save". Without a bar the field takes everything left, a ";" included, so a tap that
        // another step follows needs its title closed by a bar.
        size_t bar = line.find('|', at);
        std::string text;
        if (bar != std::string::npos) {
            text = line.substr(at, bar - at);
            at = bar + 1;
        } else {
            text = line.substr(at);
            at = line.size();
            while (!text.empty() && IsBlank(text.back()))
                text.pop_back();
        }
        return text;
    }
    // The rest of the line, its trailing blanks dropped ("|" is text here).
    std::string Rest() {
        SkipBlanks();
        std::string text = line.substr(at);
        at = line.size();
        while (!text.empty() && IsBlank(text.back()))
            text.pop_back();
        return text;
    }
};

[[nodiscard]] bool ParseNumber(const std::string& word, double& r_value) {
    // strtod reads nothing from an empty word and leaves end at the terminator, which would pass
    // the test below as a zero.
    if (word.empty()) return false;
    char* end = nullptr;
    errno = 0;
    double value = strtod(word.c_str(), &end);
    // The whole word must be used up, so "12px" is refused; "1e999" fails by errno, and "inf" and
    // "nan" fail as not finite. r_value is written only on success.
    if (*end != '\0' || errno != 0 || !std::isfinite(value)) return false;
    r_value = value;
    return true;
}

[[nodiscard]] bool ParseMs(const std::string& word, uint64_t& r_value) {
    // Twelve digits stay far below the 64-bit limit, so the conversion below cannot overflow.
    // Signs, blanks and fractions are refused by the digit check.
    if (word.empty() || word.size() > 12) return false;
    for (char c : word)
        if (c < '0' || c > '9') return false;
    r_value = strtoull(word.c_str(), nullptr, 10);
    return true;
}

// "W,H" with two positive numbers.
[[nodiscard]] bool ParseSize(const std::string& word) {
    size_t comma = word.find(',');
    double width = 0, height = 0;
    // Splits at the first comma, so "320,480" reads as 320 and 480, while "320,480,2" leaves
    // "480,2" as the height and is refused.
    return comma != std::string::npos && ParseNumber(word.substr(0, comma), width) &&
           ParseNumber(word.substr(comma + 1), height) && width > 0 && height > 0;
}

bool OneOf(const std::string& word, std::initializer_list<const char*> words) {
    for (const char* candidate : words)
        if (word == candidate) return true;
    return false;
}

// The facts of the phone's stores and services (health, game centre, peers, media library),
// whose values are the rest of the line; false when the key is none of theirs.
bool IsStoreKey(const std::string& key) {
    // The dot is part of each prefix, so a key such as "healthy" is not taken for a store's.
    for (const char* prefix : {"health.", "gamecenter.", "peers.", "media."})
        if (key.compare(0, strlen(prefix), prefix) == 0) return true;
    return false;
}

// The facts given once a line and kept together, one a line.
bool IsListFact(const std::string& key) {
    // ParseLine joins repeated values of these keys with newlines; for other keys a later line
    // replaces the earlier one. A step is not listed because it is appended to its route.
    return OneOf(key, {"route", "place", "doc.icons", "health.status", "gamecenter.score",
                       "gamecenter.known", "gamecenter.achievement", "gamecenter.challenge",
                       "media.item", "contact"});
}

size_t CountBars(const std::string& value) {
    // Counting bars checks the number of fields, one more than the bars, and lets fields be empty:
    // "a||c" has two bars and three fields.
    return static_cast<size_t>(std::count(value.begin(), value.end(), '|'));
}

bool PhoneStoreFact(const std::string& key, const std::string& value,
                    const std::vector<std::string>& words, std::string& r_fault) {
    // The result says only whether the key belongs to these stores. The verdict on the value is in
    // r_fault, so a caller must look at both.
    if (!IsStoreKey(key)) return false;
    double number = 0;
    r_fault = "";
    if (key == "health.available") {
        if (!OneOf(value, {"true", "false"})) r_fault = "true or false";
    } else if (OneOf(key, {"health.sex", "health.blood", "health.skin"})) {
        if (words.size() != 1) r_fault = "one word";
    } else if (key == "health.birth") {
        if (!ParseNumber(value, number)) r_fault = "seconds";
    } else if (key == "health.saves") {
        if (value != "fail") r_fault = "fail";
    } else if (key == "health.status") {
        if (words.size() != 2 || !OneOf(words[1], {"notdetermined", "denied", "authorized"}))
            r_fault = "a type and notdetermined, denied or authorized";
    } else if (key == "gamecenter.player") {
        if (value != "none" && CountBars(value) != 3)
            r_fault = "ID|ALIAS|UNDERAGE|DISPLAYNAME or none";
    } else if (key == "gamecenter.error" || key == "gamecenter.friends") {
        if (value.empty()) r_fault = "a text";
    } else if (key == "gamecenter.known") {
        if (CountBars(value) != 3) r_fault = "ID|ALIAS|ISFRIEND|DISPLAYNAME";
    } else if (key == "gamecenter.score") {
        if (CountBars(value) != 5) r_fault = "CATEGORY|PLAYER|VALUE|CONTEXT|DATE|FORMATTED";
    } else if (key == "gamecenter.achievement") {
        if (CountBars(value) != 2) r_fault = "ID|PERCENT|DATE";
    } else if (key == "gamecenter.challenge") {
        // The kind's own word is the first field, so five bars make six fields for a score and
        // four make five for an achievement.
        bool score = value.compare(0, 6, "score|") == 0 && CountBars(value) == 5;
        bool achievement = value.compare(0, 12, "achievement|") == 0 && CountBars(value) == 4;
        if (!score && !achievement)
            r_fault =
                "score|PLAYER|DATE|CATEGORY|VALUE|CONTEXT or achievement|PLAYER|DATE|ID|PERCENT";
    } else if (key == "gamecenter.challenges") {
        if (value != "absent") r_fault = "absent";
    } else if (key == "peers.self") {
        // An empty value has no bar and fails the first test, so front() is not reached for it.
        if (CountBars(value) != 1 || value.front() == '|') r_fault = "ID|NAME";
    } else if (key == "media.item") {
        if (value.find('=') == std::string::npos) r_fault = "KEY=VALUE|...";
    } else {
        // A key with one of the prefixes but no rule is still claimed here, so that it is reported
        // and not passed on to the next checker.
        r_fault = "unknown fact";
    }
    return true;
}

// "LAT,LON" as two numbers.
[[nodiscard]] bool ParseCoordinate(const std::string& word, std::vector<double>& r_numbers) {
    size_t comma = word.find(',');
    double latitude = 0, longitude = 0;
    if (comma == std::string::npos || !ParseNumber(word.substr(0, comma), latitude) ||
        !ParseNumber(word.substr(comma + 1), longitude) || std::fabs(latitude) > 90 ||
        std::fabs(longitude) > 180)
        return false;
    // Appends to what the vector already holds, and only when both numbers are good, so a refused
    // pair leaves it as it was. Map events rely on this to put the coordinate after the
    // annotation's number.
    r_numbers.push_back(latitude);
    r_numbers.push_back(longitude);
    return true;
}

// A route's or a step's fields: FROM|TO|NAME|DISTANCE|SECONDS|TYPE|NOTICES or
// INSTRUCTIONS|NOTICE|DISTANCE|TYPE, with coordinates, metres, seconds and a transport word
// (or the platform's number) that read.
[[nodiscard]] bool ReadsAsRoute(const std::string& value, bool step) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        size_t bar = value.find('|', start);
        // Empty fields are kept, the last one too: the step "Turn left||120|walking" splits into
        // "Turn left", "", "120" and "walking", which makes the four fields a step needs.
        fields.push_back(value.substr(start, bar == std::string::npos ? bar : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    if (fields.size() != (step ? 4u : 7u)) return false;
    std::vector<double> ends;
    double number = 0;
    auto metres = [&](const std::string& field) {
        return ParseNumber(field, number) && number >= 0;
    };
    // The count was checked above, so these places exist: the type is the fourth field of a step
    // and the sixth of a route.
    const std::string& type = fields[step ? 3 : 5];
    bool transport = OneOf(type, {"any", "walking", "automobile"}) ||
                     (ParseNumber(type, number) && number == std::floor(number) && number >= 0 &&
                      number <= 4294967295.0);
    if (step) return metres(fields[2]) && transport;
    // The coordinates collect in ends only to be checked; the caller stores the text as written.
    // Names and notices are not examined.
    return ParseCoordinate(fields[0], ends) && ParseCoordinate(fields[1], ends) &&
           metres(fields[3]) && metres(fields[4]) && transport;
}

// The facts of the location, geocoding and beacon frameworks; false when the key is none of
// theirs.
bool LocationFact(const std::string& key, const std::string& value, std::string& r_fault) {
    double number = 0;
    r_fault = "";
    if (key == "location.authorization") {
        if (!OneOf(value, {"always", "inuse", "denied", "restricted", "notdetermined"}))
            r_fault = "always, inuse, denied, restricted or notdetermined";
    } else if (OneOf(key, {"location.significant", "location.visits", "location.regions",
                           "location.beacons", "location.ranging"})) {
        if (!OneOf(value, {"true", "false"})) r_fault = "true or false";
    } else if (key == "location.maxregion") {
        if (!ParseNumber(value, number) || number < 0) r_fault = "metres";
    } else if (key == "place") {
        size_t bar = value.find('|');
        // In "Home|51.5,-0.1|city=X" bar is 4 and next is 14, so the coordinate is the 9
        // characters from 5. With no second bar it runs to the end. The pairs after it are not
        // checked here.
        size_t next = bar == std::string::npos ? bar : value.find('|', bar + 1);
        std::vector<double> coordinate;
        if (bar == std::string::npos || bar == 0 ||
            !ParseCoordinate(
                value.substr(bar + 1, next == std::string::npos ? next : next - bar - 1),
                coordinate))
            r_fault = "NAME|LAT,LON|KEY=VALUE|...";
    } else {
        // False only for a key that is not handled here; a bad value still returns true, with the
        // reason in r_fault.
        return false;
    }
    return true;
}

// The fact's value as written, or a reason it is refused.
std::string CheckFact(const std::string& key, const std::string& value) {
    // The value split at blanks and cut at a "#" that begins a word. Checks that use words
    // therefore ignore such a comment, while checks on value see the full text.
    auto words = [&] {
        std::vector<std::string> out;
        std::string line = value;
        Cursor cursor{line};
        while (!cursor.AtEnd())
            out.push_back(cursor.Word(false));
        return out;
    }();
    double number = 0;
    // A stored sign-in of the spreadsheet client: the keychain item's name and its token.
    if (key.compare(0, 9, "keychain.") == 0)
        return key.size() > 9 && words.size() == 1 ? "" : "an item name and one token";
    if (key == "device.idiom") return OneOf(value, {"phone", "tablet"}) ? "" : "phone or tablet";
    if (key == "device.version") {
        // The empty test comes first because front() and back() need at least one character.
        bool good = !value.empty() && value.front() != '.' && value.back() != '.';
        for (char c : value)
            good = good && ((c >= '0' && c <= '9') || c == '.');
        return good ? "" : "a version of numbers and dots";
    }
    if (key == "device.name") return value.empty() ? "a name" : "";
    if (key == "device.machine") return words.size() == 1 ? "" : "one word";
    if (key == "screen.size") return words.size() == 1 && ParseSize(words[0]) ? "" : "a size W,H";
    if (OneOf(key, {"statusbar.hidden", "twitter.cansend"}))
        return OneOf(value, {"true", "false"}) ? "" : "true or false";
    if (OneOf(key, {"social.facebook", "social.twitter", "social.weibo"}))
        return OneOf(value, {"available", "unavailable"}) ? "" : "available or unavailable";
    if (OneOf(key, {"social.framework", "twitter.framework", "location.framework"}))
        return value == "absent" ? "" : "absent";
    if (key == "twitter.limit")
        return ParseNumber(value, number) && number >= 0 && number == std::floor(number)
                   ? ""
                   : "a count";
    if (key == "user.timeout")
        return ParseNumber(value, number) && number >= 0 && number <= 3600 ? "" : "seconds";
    if (OneOf(key, {"doc.previewable", "doc.openers"})) return words.empty() ? "extensions" : "";
    if (key == "doc.icons") {
        // The first word is the extension, so the sizes are checked from index 1 on.
        bool good = words.size() >= 2;
        for (size_t i = 1; i < words.size(); ++i)
            good = good && ParseSize(words[i]);
        return good ? "" : "an extension and sizes W,H";
    }
    if (key == "menu.visible") return value == "true" ? "" : "true";
    if (OneOf(key, {"microphone.available", "microphone.signal"}))
        return ZPAudioCheckFact(key, value);
    if (key == "route")
        return ReadsAsRoute(value, false) ? "" : "FROM|TO|NAME|DISTANCE|SECONDS|TYPE|NOTICES";
    if (key == "step") return ReadsAsRoute(value, true) ? "" : "INSTRUCTIONS|NOTICE|DISTANCE|TYPE";
    // Each checker returns true for a key of its own, and an accepted value then returns the empty
    // fault from here. One that claimed a foreign key would hide the checkers after it.
    if (std::string fault; LocationFact(key, value, fault)) return fault;
    if (std::string fault; PhoneStoreFact(key, value, words, fault)) return fault;
    if (std::string fault; ZPApplicationServiceFact(key, value, fault)) return fault;
    // A device's pairing, by its identifier.
    auto device_fact = [&](const char* suffix) {
        std::string tail = suffix;
        // The strict comparison demands an identifier between prefix and suffix: "device.A.paired"
        // has 15 characters against 7 + 7 and passes, while "device..paired" has 14 and does not.
        return key.size() > 7 + tail.size() && key.compare(0, 7, "device.") == 0 &&
               key.compare(key.size() - tail.size(), tail.size(), tail) == 0;
    };
    if (device_fact(".paired")) return OneOf(value, {"true", "false"}) ? "" : "true or false";
    if (device_fact(".pairing"))
        return OneOf(value, {"valid", "invalid"}) ? "" : "valid or invalid";
    return "unknown fact";
}

// The words each single-choice kind takes; empty: any text (a title or a type).
const std::map<std::string, std::set<std::string>>& ChoiceKinds() {
    static const std::map<std::string, std::set<std::string>> kinds = {
        {"sheet", {}},
        {"menu", {}},
        {"activity", {}},
        {"compose", {"done", "cancel"}},
        {"tweet", {"done", "cancel", "other"}},
        {"preview", {"close"}},
        {"openin", {"close", "options"}},
        {"options", {"close", "preview"}},
        {"install", {"ok", "codesign", "fail", "transferfail"}},
        {"healthauth", {}},
        {"gamecenter", {"close"}},
        {"signin", {}},
    };
    // ParseLine handles "present" and the application services' kinds before it looks here, so
    // those are absent from the map.
    return kinds;
}

// The steps of a presented controller's answer; a reason when refused.
std::string ParseSteps(Cursor& cursor, ZPAnswer& answer) {
    while (true) {
        ZPStep step;
        step.verb = cursor.Word(true);
        // The numbers that follow the verb; 99 only marks a verb that is not known.
        size_t count = step.verb == "touch"  ? 2
                       : step.verb == "drag" ? 4
                       : step.verb == "type" ? 2
                       : step.verb == "tap"  ? 0
                                             : 99;
        if (count == 99) return "unknown step \"" + step.verb + "\"";
        for (size_t i = 0; i < count; ++i) {
            double number = 0;
            if (!ParseNumber(cursor.Word(true), number))
                return "\"" + step.verb + "\" needs " + std::to_string(count) + " numbers";
            step.numbers.push_back(number);
        }
        // Text comes after the numbers and is read as a field. A type step may have empty text, a
        // tap step may not.
        if (step.verb == "type" || step.verb == "tap") {
            step.text = cursor.Field();
            if (step.verb == "tap" && step.text.empty()) return "\"tap\" needs a title";
        }
        answer.steps.push_back(std::move(step));
        if (cursor.AtEnd()) return "";
        // AtEnd has skipped the blanks, so this character exists. A ";" with nothing after it is
        // refused on the next pass, where the verb is empty.
        if (cursor.line[cursor.at] != ';') return "steps are separated by \";\"";
        ++cursor.at;
    }
}

// The words of a game-centre, peer or session event; a reason when refused.
//   gamecenter select N | gamecenter player ID|ALIAS|UNDERAGE|DISPLAYNAME | gamecenter player none
//   peer ID|NAME state WORD | request | data HEX | connectfail TEXT;  session fail TEXT
std::string ParseServiceEvent(Cursor& cursor, ZPEvent& event) {
    if (event.verb == "gamecenter") {
        std::string what = cursor.Word(false);
        if (what == "select") {
            double number = 0;
            std::string n = cursor.Word(false);
            // The number must be whole and count from 1; it is kept as text in words, since this
            // event carries strings only.
            if (!ParseNumber(n, number) || number < 1 || number != std::floor(number) ||
                !cursor.AtEnd())
                return "select N";
            event.words = {what, n};
            return "";
        }
        // Any word other than "player" leaves the text empty, which has no bars and so falls into
        // the usage message below.
        std::string player = what == "player" ? cursor.Rest() : "";
        if (player != "none" && CountBars(player) != 3)
            return "select N, or player ID|ALIAS|UNDERAGE|DISPLAYNAME or none";
        event.words = {what, player};
        return "";
    }
    if (event.verb == "session") {
        std::string what = cursor.Word(false);
        std::string text = cursor.Rest();
        if (what != "fail" || text.empty()) return "fail TEXT";
        event.words = {what, text};
        return "";
    }
    // The peer is read as one word, so neither its ID nor its name can hold a blank. The first bar
    // splits them, and both must be non-empty.
    std::string peer = cursor.Word(false);
    size_t bar = peer.find('|');
    if (bar == std::string::npos || bar == 0 || bar + 1 == peer.size())
        return "ID|NAME and an event";
    std::string what = cursor.Word(false);
    // The order is ID, name, event; all events but "request" add a fourth word with their text.
    event.words = {peer.substr(0, bar), peer.substr(bar + 1), what};
    if (what == "request") return cursor.AtEnd() ? "" : "request takes nothing more";
    std::string rest = cursor.Rest();
    if (what == "state") {
        if (!OneOf(rest, {"available", "unavailable", "connected", "disconnected", "connecting"}))
            return "state available, unavailable, connected, disconnected or connecting";
    } else if (what == "data") {
        // Two digits make a byte, so the count must be even and not zero. The cast keeps isxdigit
        // defined for bytes above 0x7F.
        bool hex = !rest.empty() && rest.size() % 2 == 0;
        for (char c : rest)
            hex = hex && isxdigit(static_cast<unsigned char>(c)) != 0;
        if (!hex) return "data HEX";
    } else if (what == "connectfail") {
        if (rest.empty()) return "connectfail TEXT";
    } else {
        return "state, request, data or connectfail";
    }
    event.words.push_back(rest);
    return "";
}

// The map's events: loaded | userlocation LAT,LON | select N | deselect N | callout N |
// drag N LAT,LON (N the annotation's place on the map, from 1).
std::string ParseMapEvent(Cursor& cursor, ZPEvent& event) {
    std::string what = cursor.Word(false);
    // words holds the event's name, and numbers what follows it: latitude and longitude for
    // userlocation, N for select, deselect and callout, N with latitude and longitude for drag.
    event.words = {what};
    const char* usage =
        "loaded, userlocation LAT,LON, select N, deselect N, callout N or "
        "drag N LAT,LON";
    if (what == "loaded") return cursor.AtEnd() ? "" : usage;
    if (what == "userlocation")
        return ParseCoordinate(cursor.Word(false), event.numbers) && cursor.AtEnd() ? "" : usage;
    if (!OneOf(what, {"select", "deselect", "callout", "drag"})) return usage;
    double number = 0;
    // Only the lower limit is checked, because the number of annotations on the map is not known
    // while parsing.
    if (!ParseNumber(cursor.Word(false), number) || number < 1 || number != std::floor(number))
        return usage;
    event.numbers.push_back(number);
    if (what == "drag" && !ParseCoordinate(cursor.Word(false), event.numbers)) return usage;
    return cursor.AtEnd() ? "" : usage;
}

// A whole number from low to high.
[[nodiscard]] bool ParseWhole(const std::string& word, double low, double high) {
    double value = 0;
    return ParseNumber(word, value) && value == std::floor(value) && value >= low && value <= high;
}

// The beacons of a "beacons" event, each "UUID MAJOR MINOR PROXIMITY RSSI ACCURACY", joined by
// ";"; nothing at all is no beacon in range. A reason when one of them does not read.
std::string BeaconsFault(const std::string& text) {
    if (text.empty()) return "";
    const char* usage = "UUID MAJOR MINOR immediate|near|far|unknown RSSI ACCURACY[; ...]";
    size_t start = 0;
    // The "<=" gives a text that ends in ";" one more, empty piece, which is refused. After the
    // last real piece start is one past the size and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        std::string piece = text.substr(start, end - start);
        Cursor fields{piece};
        // Declarators are initialised from left to right, so the words are taken in the order of
        // the line.
        std::string uuid = fields.Word(false), major = fields.Word(false),
                    minor = fields.Word(false), proximity = fields.Word(false),
                    rssi = fields.Word(false), accuracy = fields.Word(false);
        std::string bytes;
        double metres = 0;
        // Only validity matters here: the decoded identifier in bytes is dropped, and the event
        // keeps its text.
        if (!zp_location::ParseUuid(uuid, bytes) || !ParseWhole(major, 0, 65535) ||
            !ParseWhole(minor, 0, 65535) ||
            !OneOf(proximity, {"immediate", "near", "far", "unknown"}) ||
            !ParseWhole(rssi, -1000, 1000) || !ParseNumber(accuracy, metres) || !fields.AtEnd())
            return usage;
        start = end + 1;
    }
    return "";
}

// location LAT,LON | visit LAT,LON ARRIVAL|- DEPARTURE|- | fail TEXT |
// beacons UUID MAJOR MINOR PROXIMITY RSSI ACCURACY[; ...] (nothing: no beacon in range).
std::string ParseLocationEvent(Cursor& cursor, ZPEvent& event) {
    if (event.verb == "fail") {
        std::string text = cursor.Rest();
        if (text.empty()) return "a text";
        event.words = {text};
        return "";
    }
    if (event.verb == "beacons") {
        // The text is stored before it is checked, which does no harm since ParseLine discards the
        // event when a fault comes back.
        event.words = {cursor.Rest()};
        return BeaconsFault(event.words[0]);
    }
    if (!ParseCoordinate(cursor.Word(false), event.numbers)) return "LAT,LON";
    if (event.verb == "visit") {
        // Arrival and departure are kept as text, with "-" for an open end. When one is missing
        // the word is empty, is no number, and the line is refused.
        for (int i = 0; i < 2; ++i) {
            std::string time = cursor.Word(false);
            double seconds = 0;
            if (time != "-" && !ParseNumber(time, seconds)) return "LAT,LON ARRIVAL|- DEPARTURE|-";
            event.words.push_back(time);
        }
    }
    return cursor.AtEnd() ? "" : "words after the event";
}

// One line into the scenario; a reason when it is refused.
// What one line leaves for the next.
struct ParseState {
    // The last route line was refused, so the steps after it belong to no route.
    bool route_refused = false;
};

// An empty result means accepted, which includes blank and comment lines. Answers and events are
// built in locals and stored only after their checks, so a refused line adds none.
std::string ParseLine(const std::string& line, ZPScenario& scenario, ParseState& state) {
    Cursor cursor{line};
    if (cursor.AtEnd()) return "";
    std::string directive = cursor.Word(false);
    if (directive == "set") {
        std::string key = cursor.Word(false);
        // The radios' facts: the rest of the line, one fact a line kept together.
        if (ZPBluetoothIsFact(key) || key == "accessory") {
            std::string value = cursor.Rest();
            std::string fault =
                key == "accessory" ? ZPAccessoryCheckFact(value) : ZPBluetoothCheckFact(key, value);
            if (!fault.empty()) return "set " + key + ": " + fault;
            std::string& kept = scenario.facts[key];
            // The radio's state has one current value and is replaced; the other facts here
            // collect, one to a line.
            kept = kept.empty() || key == "bluetooth.state" ? value : kept + "\n" + value;
            return "";
        }
        bool whole = IsStoreKey(key) || ZPIsApplicationServiceKey(key) ||
                     OneOf(key, {"route", "step", "place"});
        // Field would stop at the first bar and cut "Home|51.5,-0.1" down to "Home", so facts
        // whose values have bars take the rest of the line.
        std::string value = whole ? cursor.Rest() : cursor.Field();
        std::string fault = CheckFact(key, value);
        // Set on good routes as well as bad ones, so an accepted route makes steps possible again.
        if (key == "route") state.route_refused = !fault.empty();
        if (!fault.empty()) return "set " + key + ": " + fault;
        // A route's steps follow it, kept with it in order.
        if (key == "step") {
            if (scenario.facts.count("route") == 0) return "set step: no route before it";
            // When route A is accepted and route B refused, the fact still holds A; without this
            // test the steps meant for B would be joined to A.
            if (state.route_refused) return "set step: its route was refused";
            // The "step " at the start of the line tells a step from the next route in the joined
            // value.
            scenario.facts["route"] += "\nstep " + value;
            return "";
        }
        if (IsListFact(key) && scenario.facts.count(key) != 0)
            scenario.facts[key] += "\n" + value;
        else
            scenario.facts[key] = value;
        return "";
    }
    if (directive == "answer") {
        std::string kind = cursor.Word(false);
        ZPAnswer answer;
        if (kind == "present") {
            std::string fault = ParseSteps(cursor, answer);
            if (!fault.empty()) return "answer present: " + fault;
        } else if (OneOf(kind, {"auth", "print", "reader", "settings"})) {
            std::string text = cursor.Rest();
            std::string fault;
            (void)ZPApplicationServiceAnswer(kind, text, fault);
            if (!fault.empty()) return "answer " + kind + ": " + fault;
            // A plain choice is stored as a single step, so code that handles it can read
            // steps[0].text.
            answer.steps.push_back({"choose", {}, text});
        } else {
            auto found = ChoiceKinds().find(kind);
            if (found == ChoiceKinds().end()) return "unknown answer kind \"" + kind + "\"";
            // An error text may contain a bar, which Field would take as the end of the choice.
            bool whole = kind == "healthauth" || kind == "signin";
            ZPStep step{"choose", {}, whole ? cursor.Rest() : cursor.Field()};
            if (step.text.empty()) return "answer " + kind + ": no choice";
            // The health store's answer: "ok", or "error" and the error's text.
            if (kind == "healthauth" && step.text != "ok" &&
                (step.text.compare(0, 6, "error ") != 0 || step.text.size() < 7))
                return "answer healthauth: ok or error TEXT";
            // The sign-in window's answer: "grant TOKEN", "deny" or "error TEXT".
            if (kind == "signin" && step.text != "deny" &&
                !((step.text.compare(0, 6, "grant ") == 0 && step.text.size() > 6 &&
                   step.text.find(' ', 6) == std::string::npos) ||
                  (step.text.compare(0, 6, "error ") == 0 && step.text.size() > 6)))
                return "answer signin: grant TOKEN, deny or error TEXT";
            if (!found->second.empty() && found->second.count(step.text) == 0)
                return "answer " + kind + ": unknown choice \"" + step.text + "\"";
            // Field stops after a bar, so anything still left on the line is a second choice.
            if (!cursor.AtEnd()) return "answer " + kind + ": one choice only";
            answer.steps.push_back(std::move(step));
        }
        // One queue for each kind: the first line answers the first interaction of that kind, the
        // second line the next.
        scenario.answers[kind].push_back(std::move(answer));
        return "";
    }
    if (directive == "at") {
        ZPEvent event;
        if (!ParseMs(cursor.Word(false), event.at)) return "at: a time in milliseconds";
        event.verb = cursor.Word(false);
        if (event.verb == "device") {
            std::string what = cursor.Word(false);
            std::string udid = cursor.Word(false);
            // The device is named by one word; only attach goes on to read a name, which may hold
            // blanks. A detach with more text is refused by the AtEnd test below.
            if ((what != "attach" && what != "detach") || udid.empty())
                return "at device: attach UDID NAME or detach UDID";
            event.words = {what, udid};
            if (what == "attach") {
                std::string name = cursor.Field();
                if (name.empty()) return "at device attach: a name";
                event.words.push_back(name);
            }
            if (!cursor.AtEnd()) return "at device: words after the event";
            scenario.events.push_back(std::move(event));
            return "";
        }
        if (ZPBluetoothIsEvent(event.verb) || event.verb == "accessory" ||
            event.verb == "microphone") {
            // Just one branch of the conditional runs, so Rest is taken once. The framework that
            // receives the event also fills in its words and numbers.
            std::string fault =
                event.verb == "accessory"    ? ZPAccessoryParseEvent(cursor.Rest(), event)
                : event.verb == "microphone" ? ZPAudioParseEvent(cursor.Rest(), event)
                                             : ZPBluetoothParseEvent(cursor.Rest(), event);
            if (!fault.empty()) return "at " + event.verb + ": " + fault;
            scenario.events.push_back(std::move(event));
            return "";
        }
        if (OneOf(event.verb, {"location", "visit", "fail", "beacons"})) {
            std::string fault = ParseLocationEvent(cursor, event);
            if (!fault.empty()) return "at " + event.verb + ": " + fault;
            scenario.events.push_back(std::move(event));
            return "";
        }
        if (event.verb == "map") {
            std::string fault = ParseMapEvent(cursor, event);
            if (!fault.empty()) return "at map: " + fault;
            scenario.events.push_back(std::move(event));
            return "";
        }
        if (OneOf(event.verb, {"gamecenter", "peer", "session"})) {
            std::string fault = ParseServiceEvent(cursor, event);
            if (!fault.empty()) return "at " + event.verb + ": " + fault;
            scenario.events.push_back(std::move(event));
            return "";
        }
        if (OneOf(event.verb, {"notification", "app"})) {
            std::string fault = ZPParseApplicationEvent(cursor.Rest(), event);
            if (!fault.empty()) return "at " + event.verb + ": " + fault;
            scenario.events.push_back(std::move(event));
            return "";
        }
        // The named verbs have all returned by now, which leaves tap, a point given as two
        // numbers.
        if (event.verb != "tap") return "at: unknown event \"" + event.verb + "\"";
        for (int i = 0; i < 2; ++i) {
            double number = 0;
            if (!ParseNumber(cursor.Word(false), number)) return "at tap: a point X Y";
            event.numbers.push_back(number);
        }
        if (!cursor.AtEnd()) return "at tap: a point X Y only";
        scenario.events.push_back(std::move(event));
        return "";
    }
    return "unknown line \"" + directive + "\"";
}

}  // namespace

ZPScenario ZPScenario::Parse(const std::string& text) {
    ZPScenario scenario;
    // Refused before any line is read, so the scenario returned holds nothing but this error.
    if (text.size() > kMaxBytes) {
        scenario.errors.push_back("the scenario is larger than " + std::to_string(kMaxBytes) +
                                  " bytes");
        return scenario;
    }
    size_t number = 0;
    ParseState state;
    // The last line needs no newline, and a newline at the very end does not begin another line.
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Counted for blank and refused lines too, so the number in an error matches the file,
        // starting from 1.
        ++number;
        // A line over the limit is reported without being parsed. Both branches must be
        // std::string for the conditional to have one type.
        std::string fault = line.size() > kMaxLine ? std::string("longer than the limit")
                                                   : ParseLine(line, scenario, state);
        if (!fault.empty())
            scenario.errors.push_back("line " + std::to_string(number) + ": " + fault);
    }
    // Events in time order; a stable sort keeps the file's order for equal times.
    std::stable_sort(scenario.events.begin(), scenario.events.end(),
                     [](const ZPEvent& a, const ZPEvent& b) { return a.at < b.at; });
    return scenario;
}

std::string ZPScenario::Fact(const std::string& key, const std::string& fallback) const {
    auto found = facts.find(key);
    // A fact given on several lines comes back as one text with newlines between the values.
    return found != facts.end() ? found->second : fallback;
}

// The time source and the output are used for as long as the simulator runs, so their owner must
// keep them alive longer than it.
ZPSimulator::ZPSimulator(ZPScenario scenario, ZPTimeSource& time, ZPSimulatorOutput& output)
    : scenario_(std::move(scenario)), time_(time), output_(output) {
    std::string timeout = scenario_.Fact("user.timeout");
    if (!timeout.empty())
        timeout_ms_ = static_cast<uint64_t>(std::llround(strtod(timeout.c_str(), nullptr) * 1000));
}

void ZPSimulator::Interact(const std::string& kind, std::function<void(const ZPAnswer&)> act,
                           std::function<void()> cancel) {
    // Looking up a kind without answers creates an empty queue, which leads to the timeout below.
    auto& queue = scenario_.answers[kind];
    if (queue.empty()) {
        // Both outcomes go through the time source: exactly one of act and cancel is posted, act
        // after the user's delay and cancel after the timeout. The closures own their copies,
        // since the arguments are gone by then.
        time_.After(timeout_ms_, [this, kind, cancel = std::move(cancel)] {
            output_.Complain("simulator: no answer for " + kind);
            cancel();
        });
        return;
    }
    // Taken now: a second interaction of the kind before this one is answered gets the next.
    ZPAnswer answer = std::move(queue.front());
    queue.pop_front();
    time_.After(kUserDelay, [answer = std::move(answer), act = std::move(act)] { act(answer); });
}

bool ZPSimulator::TakeAnswer(const std::string& kind, ZPAnswer& r_answer) {
    auto& queue = scenario_.answers[kind];
    // Unlike Interact this neither waits nor complains; the caller decides what a missing answer
    // means, and r_answer is then untouched.
    if (queue.empty()) return false;
    r_answer = std::move(queue.front());
    queue.pop_front();
    return true;
}

void ZPSimulator::ScheduleEvents(std::function<void(const ZPEvent&)> deliver) {
    // Event times are delays from this call, so an event at 500 comes 500 ms after scheduling, not
    // after the start of the process. Each closure has its own copy of the event and of deliver.
    for (const ZPEvent& event : scenario_.events)
        time_.After(event.at, [event, deliver] { deliver(event); });
}

void ZPSimulator::Log(const std::string& text) {
    // Shown to whoever watches and also recorded with a "log " prefix, which sets the program's
    // own text apart from other records.
    output_.Complain(text);
    output_.Record("log " + text);
}

namespace {

class RunLoopTime final : public ZPTimeSource {
public:
    uint64_t Now() override { return ZPClockNow(); }
    void After(uint64_t delay, std::function<void()> work) override {
        (void)ZPRunLoopPerformAfter(delay, std::move(work));
    }
};

// The record file (each line flushed, so that a run cut short keeps what happened) and
// standard error.
class FileOutput final : public ZPSimulatorOutput {
public:
    // Takes over the file and closes it at the end. Null is allowed and makes Record do nothing.
    explicit FileOutput(FILE* record) : record_(record) {}
    ~FileOutput() override {
        if (record_ != nullptr) fclose(record_);
    }
    void Record(const std::string& line) override {
        if (record_ == nullptr) return;
        fprintf(record_, "%s\n", line.c_str());
        fflush(record_);
    }
    void Complain(const std::string& line) override { fprintf(stderr, "%s\n", line.c_str()); }

private:
    FILE* record_;
};

// The order of the members matters: they are destroyed from last to first, so the simulator goes
// before the output and the time source it refers to.
struct Running {
    RunLoopTime time;
    std::unique_ptr<FileOutput> output;
    std::unique_ptr<ZPSimulator> simulator;
    std::function<void(const ZPEvent&)> sink;
    bool events_scheduled = false;
};

Running*& TheRunning() {
    // Returned by reference so that start and stop can assign the pointer. The object is on the
    // heap, and only ZPSimulatorStop deletes it.
    static Running* running = nullptr;
    return running;
}

std::string ReadScenario(const char* path, std::string& r_fault) {
    FILE* file = fopen(path, "rb");
    if (file == nullptr) {
        // Set only when the file cannot be opened; an empty file gives empty text and no fault.
        r_fault = std::string("simulator: cannot read ") + path;
        return "";
    }
    std::string text;
    char buffer[4096];
    size_t got = 0;
    // Stops once the text is over the limit, so a huge file is not read whole. The block read by
    // the final test is dropped, but the text is already too long and Parse refuses it.
    while ((got = fread(buffer, 1, sizeof buffer, file)) > 0 &&
           text.size() <= ZPScenario::kMaxBytes)
        text.append(buffer, got);
    fclose(file);
    return text;
}

ZPSimulator*& UsedSimulator() {
    // A simulator put in place by ZPSimulatorUse, which is not owned or deleted here.
    static ZPSimulator* used = nullptr;
    return used;
}

}  // namespace

ZPSimulator* ZPSimulator::Current() {
    // The one set by ZPSimulatorUse comes before the one started from the environment; setting
    // null brings the latter back.
    if (UsedSimulator() != nullptr) return UsedSimulator();
    Running* running = TheRunning();
    return running != nullptr ? running->simulator.get() : nullptr;
}

void ZPSimulatorUse(ZPSimulator* simulator) {
    UsedSimulator() = simulator;
}

void ZPAfter(uint64_t delay, std::function<void()> work) {
    // With a simulator the delay runs on its own time source, so work keeps its order relative to
    // answers and events even when that source is not the run loop.
    if (ZPSimulator* simulator = ZPSimulator::Current())
        simulator->After(delay, std::move(work));
    else
        (void)ZPRunLoopPerformAfter(delay, std::move(work));
}

namespace {

// The scenario's events go each to its framework.
void ScheduleScenario() {
    Running* running = TheRunning();
    // This runs on a later turn than the start, and the simulator may have been stopped in
    // between. The flag keeps the events from being posted twice.
    if (running == nullptr || running->events_scheduled) return;
    running->events_scheduled = true;
    running->simulator->ScheduleEvents([](const ZPEvent& event) {
        if (event.verb == "device") return ZPDeviceFrameworkEvent(event);
        if (event.verb == "map") return ZPMapEvent(event);
        if (OneOf(event.verb, {"location", "visit", "fail", "beacons"}))
            return ZPLocationEvent(event);
        if (event.verb == "gamecenter") return ZPGameCenterEvent(event);
        if (event.verb == "peer" || event.verb == "session") return ZPPeerSessionEvent(event);
        if (ZPBluetoothIsEvent(event.verb)) return ZPBluetoothEvent(event);
        if (event.verb == "accessory") return ZPAccessoryEvent(event);
        if (event.verb == "microphone") return ZPAudioEvent(event);
        if (event.verb == "notification" || event.verb == "app") return ZPApplicationEvent(event);
        // Looked up on delivery, not captured, so a sink set after scheduling is used and a
        // stopped simulator is noticed. Of the verbs ParseLine accepts, only tap gets this far.
        Running* current = TheRunning();
        if (current != nullptr && current->sink) current->sink(event);
    });
}

}  // namespace

void ZPSimulatorStart() {
    // A second start without a stop changes nothing and does not read the environment again.
    if (TheRunning() != nullptr) return;
    auto* running = new Running;
    const char* log = getenv("ZQ_SIMULATOR_LOG");
    // Opening with "w" empties an earlier record. If the variable is unset or the file cannot be
    // opened, the run goes on without a record.
    running->output =
        std::make_unique<FileOutput>(log != nullptr && *log != '\0' ? fopen(log, "w") : nullptr);
    ZPScenario scenario;
    const char* path = getenv("ZQ_SIMULATOR");
    if (path != nullptr && *path != '\0') {
        std::string fault;
        // A file that cannot be read gives empty text and thus an empty scenario; the simulator
        // still starts, and interactions then end by their timeout.
        std::string text = ReadScenario(path, fault);
        if (!fault.empty()) running->output->Complain(fault);
        scenario = ZPScenario::Parse(text);
        for (const std::string& error : scenario.errors)
            running->output->Complain("simulator: " + error);
    }
    // The references go to members of the heap object, which stays in place, and not to locals of
    // this function.
    running->simulator =
        std::make_unique<ZPSimulator>(std::move(scenario), running->time, *running->output);
    // Published only when complete, since Current reads the simulator through this pointer.
    TheRunning() = running;
    // The scenario's clock starts at the engine's first turn, when the launch is over, so an
    // event's order against what the script does first does not hang on how fast it ran. With
    // no events nothing is posted, so a host that never turns holds nothing of it.
    if (!running->simulator->Scenario().events.empty()) ZPRunLoopPerform(ScheduleScenario);
}

void ZPSimulatorStop() {
    // The frameworks are reset while the simulator still exists, so anything they record on the
    // way out still has somewhere to go.
    ZPDeviceFrameworkReset();
    ZPHealthStoreReset();
    ZPGameCenterReset();
    ZPMediaLibraryReset();
    ZPBluetoothReset();
    ZPAccessoryReset();
    ZPAudioReset();
    ZPApplicationServicesReset();
    delete TheRunning();
    // Cleared so that Current returns no dangling pointer and a later start builds a new
    // simulator.
    TheRunning() = nullptr;
}

void ZPRecord(const std::string& line) {
    // Without a simulator the line is dropped, whereas ZPLog and ZPComplain fall back to standard
    // error.
    if (ZPSimulator* simulator = ZPSimulator::Current()) simulator->Record(line);
}

void ZPLog(const std::string& text) {
    if (ZPSimulator* simulator = ZPSimulator::Current())
        simulator->Log(text);
    else
        fprintf(stderr, "%s\n", text.c_str());
}

void ZPSimulatorSetEventSink(std::function<void(const ZPEvent&)> deliver) {
    // The sink belongs to the started simulator, so it has to be set after ZPSimulatorStart and
    // again after each restart; before a start the call has no effect.
    if (TheRunning() != nullptr) TheRunning()->sink = std::move(deliver);
}

void ZPComplain(const std::string& text) {
    if (ZPSimulator* simulator = ZPSimulator::Current())
        simulator->Complain(text);
    else
        fprintf(stderr, "%s\n", text.c_str());
}
