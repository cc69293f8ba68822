// The spreadsheet-service client tambGoogle drives, over a small JSON feed protocol of its own at
// the address ZQ_SHEETS_ENDPOINT names (unset: every request fails with "no spreadsheet service
// is set"). Every request carries "Authorization: Bearer TOKEN".
//
//   GET    /spreadsheets                  {"entries": [SPREADSHEET...]}
//   GET    WORKSHEETS                     {"entries": [WORKSHEET...]}
//   POST   WORKSHEETS   {"title", "cols"?, "rows"?}         answers the new WORKSHEET
//   PUT    SELF         {"title", "cols", "rows"}           answers the WORKSHEET
//   DELETE SELF                                             answers {}
//   GET    CELLS                          {"entries": [CELL...]}
//   POST   CELLS        {"row", "col", "input", "numeric"?}  answers the CELL as the sheet holds it
//
//   SPREADSHEET  {"id", "title", "worksheets": address of its worksheets feed}
//   WORKSHEET    {"id", "title", "cols", "rows", "self": its address, "cells": its cells feed}
//   CELL         {"row", "col", "input"?, "numeric"?, "value"?}
//
// Addresses in answers are paths below the endpoint. A failure answers a status of 400 or more
// with {"error": TEXT}. Callbacks run on the main run loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zqsheets {

// A JSON value; objects keep their members in order.
struct Json {
    enum class Type : uint8_t { kNull, kBool, kNumber, kString, kArray, kObject };
    Type type = Type::kNull;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<Json> elements;
    // Side by side, since a pair cannot hold the type being declared.
    std::vector<std::string> member_names;
    std::vector<Json> member_values;

    const Json* Member(const std::string& name) const;
};

// Nesting deeper than this is refused.
constexpr int kMaxJsonDepth = 64;
// Answers longer than this are refused.
constexpr size_t kMaxFeedBytes = 64u << 20;
[[nodiscard]] bool ParseJson(const std::string& text, Json& r_value, std::string& r_error);
std::string Quoted(const std::string& text);

struct SpreadsheetEntry {
    std::string id, title, worksheets;
};

struct WorksheetEntry {
    std::string id, title, self, cells;
    int64_t cols = 0, rows = 0;
};

struct CellEntry {
    int64_t row = 0, col = 0;
    bool has_input = false, has_numeric = false, has_value = false;
    std::string input;
    double numeric = 0;
    std::string value;
};

// A request's named properties, handed back to its callback.
using Ticket = std::map<std::string, std::string>;

class Service {
public:
    void SetAuthorizer(std::string token) { token_ = std::move(token); }
    bool CanAuthorize() const { return !token_.empty(); }
    static std::string SpreadsheetsFeed() { return "/spreadsheets"; }

    void FetchSpreadsheets(
        std::function<void(const std::vector<SpreadsheetEntry>*, const std::string&)> done);
    void FetchWorksheets(
        const std::string& feed,
        std::function<void(const std::vector<WorksheetEntry>*, const std::string&)> done);
    // Counts of 0 or less are left out (the service's default size).
    void InsertWorksheet(const std::string& feed, const std::string& title, int64_t cols,
                         int64_t rows,
                         std::function<void(const WorksheetEntry*, const std::string&)> done);
    void UpdateWorksheet(const WorksheetEntry& entry,
                         std::function<void(const WorksheetEntry*, const std::string&)> done);
    void DeleteWorksheet(const WorksheetEntry& entry, Ticket ticket,
                         std::function<void(const Ticket&, const std::string&)> done);
    void FetchCells(const std::string& feed,
                    std::function<void(const std::vector<CellEntry>*, const std::string&)> done);
    void InsertCell(const std::string& feed, const CellEntry& cell,
                    std::function<void(const CellEntry*, const std::string&)> done);

private:
    // Runs the request off the main thread; `done` gets the answer or the error on the run loop.
    void Send(const std::string& method, const std::string& address, const std::string& body,
              std::function<void(const Json*, const std::string&)> done);
    std::string token_;
};

// The entries of answers, read as the protocol gives them.
SpreadsheetEntry SpreadsheetFrom(const Json& json);
WorksheetEntry WorksheetFrom(const Json& json);
CellEntry CellFrom(const Json& json);

}  // namespace zqsheets
