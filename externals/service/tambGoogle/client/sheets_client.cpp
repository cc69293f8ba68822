// The spreadsheet client's JSON, entries and transfers.
#include "externals/service/tambGoogle/client/sheets_client.h"

#include <curl/curl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "externals/sdk/platform/runloop.h"

namespace zqsheets {

const Json* Json::Member(const std::string& name) const {
    for (size_t i = 0; i < member_names.size(); ++i)
        if (member_names[i] == name) return &member_values[i];
    return nullptr;
}

namespace {

struct Reader {
    const std::string& text;
    size_t at = 0;
    std::string error;

    void Blank() {
        while (at < text.size() && strchr(" \t\r\n", text[at]) != nullptr && text[at] != '\0')
            ++at;
    }
    bool Fail(const char* what) {
        if (error.empty()) error = std::string(what) + " at " + std::to_string(at);
        return false;
    }
    bool Literal(const char* word) {
        size_t length = strlen(word);
        if (text.compare(at, length, word) != 0) return Fail("an unknown word");
        at += length;
        return true;
    }
    static void Append(std::string& out, uint32_t code) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    bool Hex4(uint32_t& r_code) {
        if (at + 4 > text.size()) return Fail("a short escape");
        r_code = 0;
        for (int i = 0; i < 4; ++i) {
            char c = text[at++];
            uint32_t digit = c >= '0' && c <= '9'   ? static_cast<uint32_t>(c - '0')
                             : c >= 'a' && c <= 'f' ? static_cast<uint32_t>(c - 'a' + 10)
                             : c >= 'A' && c <= 'F' ? static_cast<uint32_t>(c - 'A' + 10)
                                                    : 99;
            if (digit == 99) return Fail("a bad escape");
            r_code = r_code * 16 + digit;
        }
        return true;
    }
    bool String(std::string& r_text) {
        ++at;
        while (at < text.size()) {
            char c = text[at++];
            if (c == '"') return true;
            if (static_cast<unsigned char>(c) < 0x20) return Fail("a control character");
            if (c != '\\') {
                r_text += c;
                continue;
            }
            if (at >= text.size()) break;
            char e = text[at++];
            const char* plain = strchr("\"\\/bfnrt", e);
            if (plain != nullptr && e != '\0') {
                static const char kOut[] = "\"\\/\b\f\n\r\t";
                r_text += kOut[plain - "\"\\/bfnrt"];
            } else if (e == 'u') {
                uint32_t code = 0;
                if (!Hex4(code)) return false;
                if (code >= 0xD800 && code < 0xDC00 && text.compare(at, 2, "\\u") == 0) {
                    at += 2;
                    uint32_t low = 0;
                    if (!Hex4(low)) return false;
                    if (low < 0xDC00 || low > 0xDFFF) return Fail("a lone surrogate");
                    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
                } else if (code >= 0xD800 && code < 0xE000) {
                    return Fail("a lone surrogate");
                }
                Append(r_text, code);
            } else {
                return Fail("a bad escape");
            }
        }
        return Fail("an unended string");
    }
    bool Number(double& r_number) {
        size_t start = at;
        if (at < text.size() && text[at] == '-') ++at;
        size_t digits = at;
        while (at < text.size() && isdigit(static_cast<unsigned char>(text[at])))
            ++at;
        if (at == digits) return Fail("a bad number");
        if (at < text.size() && text[at] == '.') {
            ++at;
            size_t fraction = at;
            while (at < text.size() && isdigit(static_cast<unsigned char>(text[at])))
                ++at;
            if (at == fraction) return Fail("a bad number");
        }
        if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
            ++at;
            if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
            size_t exponent = at;
            while (at < text.size() && isdigit(static_cast<unsigned char>(text[at])))
                ++at;
            if (at == exponent) return Fail("a bad number");
        }
        r_number = strtod(text.substr(start, at - start).c_str(), nullptr);
        return true;
    }
    bool Value(Json& r_value, int depth) {
        if (depth > kMaxJsonDepth) return Fail("nesting too deep");
        Blank();
        if (at >= text.size()) return Fail("a missing value");
        char c = text[at];
        if (c == '{') {
            r_value.type = Json::Type::kObject;
            ++at;
            Blank();
            if (at < text.size() && text[at] == '}') {
                ++at;
                return true;
            }
            while (true) {
                Blank();
                if (at >= text.size() || text[at] != '"') return Fail("a missing name");
                std::string name;
                if (!String(name)) return false;
                Blank();
                if (at >= text.size() || text[at] != ':') return Fail("a missing colon");
                ++at;
                Json member;
                if (!Value(member, depth + 1)) return false;
                r_value.member_names.push_back(std::move(name));
                r_value.member_values.push_back(std::move(member));
                Blank();
                if (at < text.size() && text[at] == ',') {
                    ++at;
                    continue;
                }
                if (at < text.size() && text[at] == '}') {
                    ++at;
                    return true;
                }
                return Fail("an unended object");
            }
        }
        if (c == '[') {
            r_value.type = Json::Type::kArray;
            ++at;
            Blank();
            if (at < text.size() && text[at] == ']') {
                ++at;
                return true;
            }
            while (true) {
                Json element;
                if (!Value(element, depth + 1)) return false;
                r_value.elements.push_back(std::move(element));
                Blank();
                if (at < text.size() && text[at] == ',') {
                    ++at;
                    continue;
                }
                if (at < text.size() && text[at] == ']') {
                    ++at;
                    return true;
                }
                return Fail("an unended array");
            }
        }
        if (c == '"') {
            r_value.type = Json::Type::kString;
            return String(r_value.text);
        }
        if (c == 't' || c == 'f') {
            r_value.type = Json::Type::kBool;
            r_value.boolean = c == 't';
            return Literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') return Literal("null");
        r_value.type = Json::Type::kNumber;
        return Number(r_value.number);
    }
};

std::string TextMember(const Json& json, const char* name) {
    const Json* member = json.Member(name);
    return member != nullptr && member->type == Json::Type::kString ? member->text : "";
}

int64_t IntegerMember(const Json& json, const char* name) {
    const Json* member = json.Member(name);
    if (member == nullptr || member->type != Json::Type::kNumber) return 0;
    double value = member->number;
    return std::isfinite(value) && std::fabs(value) < 9e18 ? static_cast<int64_t>(value) : 0;
}

std::string Number(double value) {
    char text[40];
    snprintf(text, sizeof text, "%.17g", value);
    return text;
}

size_t Collect(char* data, size_t size, size_t count, void* context) {
    auto* answer = static_cast<std::string*>(context);
    // A feed larger than any sheet gives is refused before it fills the memory.
    if (size * count > kMaxFeedBytes - answer->size()) return 0;
    answer->append(data, size * count);
    return size * count;
}

template <typename Entry>
std::vector<Entry> EntriesOf(const Json& json, Entry (*from)(const Json&)) {
    std::vector<Entry> entries;
    const Json* list = json.Member("entries");
    if (list != nullptr)
        for (const Json& element : list->elements)
            if (element.type == Json::Type::kObject) entries.push_back(from(element));
    return entries;
}

}  // namespace

bool ParseJson(const std::string& text, Json& r_value, std::string& r_error) {
    Reader reader{text, 0, ""};
    r_value = Json();
    if (!reader.Value(r_value, 0)) {
        r_error = reader.error;
        return false;
    }
    reader.Blank();
    if (reader.at != text.size()) {
        r_error = "text after the value";
        return false;
    }
    return true;
}

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

SpreadsheetEntry SpreadsheetFrom(const Json& json) {
    return {TextMember(json, "id"), TextMember(json, "title"), TextMember(json, "worksheets")};
}

WorksheetEntry WorksheetFrom(const Json& json) {
    WorksheetEntry entry;
    entry.id = TextMember(json, "id");
    entry.title = TextMember(json, "title");
    entry.self = TextMember(json, "self");
    entry.cells = TextMember(json, "cells");
    entry.cols = IntegerMember(json, "cols");
    entry.rows = IntegerMember(json, "rows");
    return entry;
}

CellEntry CellFrom(const Json& json) {
    CellEntry cell;
    cell.row = IntegerMember(json, "row");
    cell.col = IntegerMember(json, "col");
    if (const Json* input = json.Member("input");
        input != nullptr && input->type == Json::Type::kString) {
        cell.has_input = true;
        cell.input = input->text;
    }
    if (const Json* numeric = json.Member("numeric");
        numeric != nullptr && numeric->type == Json::Type::kNumber) {
        cell.has_numeric = true;
        cell.numeric = numeric->number;
    }
    if (const Json* value = json.Member("value");
        value != nullptr && value->type == Json::Type::kString) {
        cell.has_value = true;
        cell.value = value->text;
    }
    return cell;
}

void Service::Send(const std::string& method, const std::string& address, const std::string& body,
                   std::function<void(const Json*, const std::string&)> done) {
    const char* endpoint = getenv("ZQ_SHEETS_ENDPOINT");
    if (endpoint == nullptr || *endpoint == '\0') {
        ZPRunLoopPerform([done] { done(nullptr, "no spreadsheet service is set"); });
        return;
    }
    std::string url = std::string(endpoint) + address;
    std::string token = token_;
    std::thread([method, url, body, token, done] {
        std::string answer, error;
        long status = 0;
        CURL* easy = curl_easy_init();
        if (easy == nullptr) {
            error = "out of memory";
        } else {
            curl_slist* headers = nullptr;
            headers = curl_slist_append(headers, ("Authorization: Bearer " + token).c_str());
            headers = curl_slist_append(headers, "Content-Type: application/json");
            curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(easy, CURLOPT_TIMEOUT, 60L);
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
            if (method != "GET" && method != "DELETE") {
                curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.c_str());
                curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                                 static_cast<curl_off_t>(body.size()));
            }
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Collect);
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &answer);
            CURLcode code = curl_easy_perform(easy);
            if (code == CURLE_WRITE_ERROR)
                error = "the service's answer is too large";
            else if (code != CURLE_OK)
                error = curl_easy_strerror(code);
            curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
            curl_slist_free_all(headers);
            curl_easy_cleanup(easy);
        }
        auto json = std::make_shared<Json>();
        if (error.empty()) {
            std::string fault;
            bool read = ParseJson(answer, *json, fault);
            if (status >= 400) {
                const Json* text = read ? json->Member("error") : nullptr;
                error = text != nullptr && text->type == Json::Type::kString
                            ? text->text
                            : "the service answered with status " + std::to_string(status);
            } else if (!read || json->type != Json::Type::kObject) {
                error = "the service's answer could not be read";
            }
        }
        ZPRunLoopPerform(
            [done, json, error] { done(error.empty() ? json.get() : nullptr, error); });
    }).detach();
}

void Service::FetchSpreadsheets(
    std::function<void(const std::vector<SpreadsheetEntry>*, const std::string&)> done) {
    Send("GET", SpreadsheetsFeed(), "", [done](const Json* json, const std::string& error) {
        if (json == nullptr) return done(nullptr, error);
        std::vector<SpreadsheetEntry> entries = EntriesOf(*json, SpreadsheetFrom);
        done(&entries, "");
    });
}

void Service::FetchWorksheets(
    const std::string& feed,
    std::function<void(const std::vector<WorksheetEntry>*, const std::string&)> done) {
    Send("GET", feed, "", [done](const Json* json, const std::string& error) {
        if (json == nullptr) return done(nullptr, error);
        std::vector<WorksheetEntry> entries = EntriesOf(*json, WorksheetFrom);
        done(&entries, "");
    });
}

namespace {

std::function<void(const Json*, const std::string&)> AsWorksheet(
    std::function<void(const WorksheetEntry*, const std::string&)> done) {
    return [done](const Json* json, const std::string& error) {
        if (json == nullptr) return done(nullptr, error);
        WorksheetEntry entry = WorksheetFrom(*json);
        done(&entry, "");
    };
}

}  // namespace

void Service::InsertWorksheet(const std::string& feed, const std::string& title, int64_t cols,
                              int64_t rows,
                              std::function<void(const WorksheetEntry*, const std::string&)> done) {
    std::string body = "{\"title\": " + Quoted(title);
    if (cols > 0) body += ", \"cols\": " + std::to_string(cols);
    if (rows > 0) body += ", \"rows\": " + std::to_string(rows);
    Send("POST", feed, body + "}", AsWorksheet(std::move(done)));
}

void Service::UpdateWorksheet(const WorksheetEntry& entry,
                              std::function<void(const WorksheetEntry*, const std::string&)> done) {
    std::string body = "{\"title\": " + Quoted(entry.title) +
                       ", \"cols\": " + std::to_string(entry.cols) +
                       ", \"rows\": " + std::to_string(entry.rows) + "}";
    Send("PUT", entry.self, body, AsWorksheet(std::move(done)));
}

void Service::DeleteWorksheet(const WorksheetEntry& entry, Ticket ticket,
                              std::function<void(const Ticket&, const std::string&)> done) {
    Send("DELETE", entry.self, "",
         [done, ticket](const Json*, const std::string& error) { done(ticket, error); });
}

void Service::FetchCells(
    const std::string& feed,
    std::function<void(const std::vector<CellEntry>*, const std::string&)> done) {
    Send("GET", feed, "", [done](const Json* json, const std::string& error) {
        if (json == nullptr) return done(nullptr, error);
        std::vector<CellEntry> entries = EntriesOf(*json, CellFrom);
        done(&entries, "");
    });
}

void Service::InsertCell(const std::string& feed, const CellEntry& cell,
                         std::function<void(const CellEntry*, const std::string&)> done) {
    std::string body = "{\"row\": " + std::to_string(cell.row) +
                       ", \"col\": " + std::to_string(cell.col) +
                       ", \"input\": " + Quoted(cell.input);
    if (cell.has_numeric) body += ", \"numeric\": " + Number(cell.numeric);
    Send("POST", feed, body + "}", [done](const Json* json, const std::string& error) {
        if (json == nullptr) return done(nullptr, error);
        CellEntry entry = CellFrom(*json);
        done(&entry, "");
    });
}

}  // namespace zqsheets
