// tambGoogle: the spreadsheet service. Scripts sign a user in, initialise with a sign-in number,
// load spreadsheets, worksheets and cells (answered by message), change worksheets and write
// cells; the lists loaded last are kept here and read by the cell functions.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "externals/sdk/platform/signin.h"
#include "externals/sdk/platform/simulator.h"
#include "externals/sdk/xj.h"
#include "externals/sdk/xj_stub.h"
#include "externals/service/tambGoogle/client/sheets_client.h"

namespace {

// The largest grid of fields the whole-sheet read builds.
const uint64_t kMaxGridFields = 10000000;

// Its place in s_auth is what a script holds: the element at index n - 1 belongs to sign-in number
// n.
struct SignIn {
    std::string token;
};

// One instance serves the whole external. The request callbacks capture its address and write
// their answers into the lists here, while the isFetching flags let Checked refuse work that would
// collide with a load in progress. The two remembered identifiers stand in when a script leaves
// out a spreadsheet or worksheet.
struct SpreadsheetDelegate {
    XJObjectRef me = nullptr;
    std::unique_ptr<zqsheets::Service> _service;
    bool isFetchingSpreadsheets = false;
    std::vector<zqsheets::SpreadsheetEntry> _spreadsheets;
    bool isFetchingWorksheets = false;
    std::vector<zqsheets::WorksheetEntry> _worksheets;
    bool has_spreadsheet = false;
    std::string _lastFetchedSpreadsheetID;
    bool isFetchingCells = false;
    bool has_cells = false;
    std::vector<zqsheets::CellEntry> _cells;
    bool has_worksheet = false;
    std::string _lastFetchedWorksheetID;

    // False both before the first initialise, when there is no service object, and when the
    // service holds an empty token. The null test has to come first because the second test
    // dereferences the pointer.
    bool isAuthorized() const { return _service != nullptr && _service->CanAuthorize(); }
};

struct GoogleState {
    // Null until a sign-in gets past its window or finds a stored token. Entries are only appended
    // until shutdown, so a number already handed out keeps naming the same token.
    std::unique_ptr<std::vector<SignIn>> s_auth;
    SpreadsheetDelegate* s_spreadsheet_delegate = nullptr;
};

GoogleState& State() {
    static GoogleState state;
    return state;
}

// Creates the delegate on the first call and returns that same one afterwards. The object in `me`
// is therefore fixed by whichever handler runs first, and later messages go to that object even
// when another one calls in.
SpreadsheetDelegate& ensureSpreadsheetDelegate() {
    GoogleState& state = State();
    if (state.s_spreadsheet_delegate == nullptr) {
        state.s_spreadsheet_delegate = new SpreadsheetDelegate;
        (void)XJContextMe(&state.s_spreadsheet_delegate->me);
    }
    return *state.s_spreadsheet_delegate;
}

// The signature holds one letter for each value that follows: "u" for a C string and "i" for an
// int32_t. Values passed through "..." are not converted to match it, so callers cast sizes and
// 64-bit counts to int32_t themselves.
void Post(const char* message, const char* signature, ...) {
    va_list arguments;
    va_start(arguments, signature);
    (void)XJObjectPostV(ensureSpreadsheetDelegate().me, message, signature, arguments);
    va_end(arguments);
}

// The common checks; null (with the error raised) when the handler may not go on.
enum Busy { kNever = 0, kSpreadsheets = 1, kWorksheets = 2, kCells = 4 };

// Authorization is tested before the busy flags, and only the loads named in `busy` matter. With
// kSpreadsheets | kWorksheets the mask is 3, so a running cell load (bit 4) does not stop the
// caller. Both null results come with an exception already raised, so a caller just returns.
SpreadsheetDelegate* Checked(int busy) {
    SpreadsheetDelegate& delegate = ensureSpreadsheetDelegate();
    if (!delegate.isAuthorized()) {
        XJExceptionRaise("you must set the auth token with tambGoogleSpreadsheetsInitialize");
        return nullptr;
    }
    if (((busy & kSpreadsheets) != 0 && delegate.isFetchingSpreadsheets) ||
        ((busy & kWorksheets) != 0 && delegate.isFetchingWorksheets) ||
        ((busy & kCells) != 0 && delegate.isFetchingCells)) {
        XJExceptionRaise("currently loading data");
        return nullptr;
    }
    return &delegate;
}

// The separator goes before every line but the first: "a" and "b" with a newline give "a\nb" with
// nothing trailing, and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& lines, const char* separator) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i == 0 ? "" : separator) + lines[i];
    return out;
}

// ---- Sign-in ----

char* tambGoogleAuth(const std::string& scope, const std::string& client_id,
                     const std::string& secret, const std::string& keychain_item) {
    // An empty secret is no secret; the simulated window takes none.
    (void)secret;
    // A token already stored under the keychain item skips the window altogether; otherwise the
    // window's answer fills this variable. Both paths meet below, where the token gets its number.
    std::string token;
    if (!ZPSignIn::Stored(keychain_item, token)) {
        XJWaitRef wait = nullptr;
        if (XJWaitCreate(1, &wait) != kXJErrorNone) return strdup("unknown error");
        int32_t window = 0;
        XJObjectRef stack = nullptr;
        if (XJContextDefaultStack(&stack) == kXJErrorNone) {
            (void)XJObjectGet(stack, kXJTypeInteger, "windowid", nullptr, &window);
            (void)XJObjectRelease(stack);
        }
        // The outcome is shared because the callback writes it and this function reads it after
        // the wait. The wait is counted in the same way: creation gives this function one
        // reference and the retain gives the callback another, so each side releases its own once
        // it is done.
        auto outcome = std::make_shared<ZPSignInResult>();
        (void)XJWaitRetain(wait);
        ZPSignIn::PresentAsSheet(window, scope, client_id, keychain_item,
                                 [outcome, wait](const ZPSignInResult& result) {
                                     *outcome = result;
                                     (void)XJWaitBreak(wait);
                                     (void)XJWaitRelease(wait);
                                 });
        (void)XJWaitRun(wait);
        (void)XJWaitRelease(wait);
        // Failure text travels back as the ordinary function result, so a script tells success
        // from failure by whether the result is a number.
        if (!outcome->error.empty()) return strdup(outcome->error.c_str());
        token = outcome->token;
    }
    GoogleState& state = State();
    if (state.s_auth == nullptr) state.s_auth = std::make_unique<std::vector<SignIn>>();
    // Catches an empty token from either path, so no empty token is ever given a number.
    if (token.empty()) return strdup("unknown error");
    // The number is the list's size after the append, so the first sign-in answers "1" and the
    // second "2". Signing in again with the same keychain item appends another entry and gives a
    // new number, leaving the older one valid.
    state.s_auth->push_back({token});
    char number[24];
    snprintf(number, sizeof number, "%ld", static_cast<long>(state.s_auth->size()));
    return strdup(number);
}

void tambGoogleSpreadsheetsInitialize(int32_t number) {
    SpreadsheetDelegate& delegate = ensureSpreadsheetDelegate();
    GoogleState& state = State();
    // Valid numbers run from 1 to the size: after two sign-ins 1 and 2 pass, while 0 and 3 raise.
    // Zero has to be turned away here because the index below subtracts 1 from an unsigned value,
    // which would wrap around.
    if (state.s_auth == nullptr || number < 1 ||
        static_cast<size_t>(number) > state.s_auth->size()) {
        XJExceptionRaise("auth not found");
        return;
    }
    // The service object is made once and later calls only swap its token. Lists loaded before
    // stay in place until the next load replaces them.
    if (delegate._service == nullptr) delegate._service = std::make_unique<zqsheets::Service>();
    // The latest initialise decides whose sheets are used.
    delegate._service->SetAuthorizer((*state.s_auth)[static_cast<size_t>(number) - 1].token);
}

// ---- Spreadsheets and worksheets ----

void tambGoogleLoadSpreadsheets() {
    SpreadsheetDelegate* delegate = Checked(kSpreadsheets);
    if (delegate == nullptr || delegate->isFetchingSpreadsheets) return;
    // Raised before the request goes out and lowered first thing in the callback, on success and
    // failure alike. If a path left it up, every later call that checks for a spreadsheet load
    // would raise "currently loading data".
    delegate->isFetchingSpreadsheets = true;
    delegate->_service->FetchSpreadsheets(
        [delegate](const std::vector<zqsheets::SpreadsheetEntry>* entries,
                   const std::string& error) {
            delegate->isFetchingSpreadsheets = false;
            if (entries == nullptr) {
                Post("tambGoogleLoadSpreadsheetsError", "u", error.c_str());
                return;
            }
            // Reached only on success, so a failed load leaves the previous list usable.
            delegate->_spreadsheets = *entries;
            // The message carries one line per spreadsheet, the identifier and title parted by a
            // tab. The identifier is what the worksheet commands expect back.
            std::vector<std::string> lines;
            for (const zqsheets::SpreadsheetEntry& entry : *entries)
                lines.push_back(entry.id + "\t" + entry.title);
            Post("tambGoogleSpreadsheetsLoaded", "u", Joined(lines, "\n").c_str());
        });
}

// An empty identifier stands for the last one; false when there is none.
bool Resolved(const std::string& given, bool has_last, const std::string& last, std::string& r_id) {
    // A given identifier is accepted without looking it up; the caller's loop over its list does
    // that, and an unknown one simply matches nothing. When this answers false the caller returns
    // without raising or posting.
    if (!given.empty()) {
        r_id = given;
        return true;
    }
    r_id = last;
    return has_last;
}

// Looks the identifier up in the spreadsheets loaded last, because the address of the worksheets
// feed comes from that entry. An identifier not in the list sends no request and posts no message.
void tambGoogleLoadWorksheets(const std::string& spreadsheet) {
    SpreadsheetDelegate* delegate = Checked(kSpreadsheets | kWorksheets);
    if (delegate == nullptr) return;
    std::string id;
    if (!Resolved(spreadsheet, delegate->has_spreadsheet, delegate->_lastFetchedSpreadsheetID, id))
        return;
    for (const zqsheets::SpreadsheetEntry& entry : delegate->_spreadsheets) {
        if (entry.id != id) continue;
        // Remembered as soon as the entry matches, before any answer arrives, so a later command
        // without a spreadsheet uses this one even if the fetch fails.
        delegate->has_spreadsheet = true;
        delegate->_lastFetchedSpreadsheetID = id;
        ZPLog("spreadsheet: " + entry.id + " " + entry.title);
        if (entry.worksheets.empty()) continue;
        delegate->isFetchingWorksheets = true;
        delegate->_service->FetchWorksheets(
            entry.worksheets, [delegate](const std::vector<zqsheets::WorksheetEntry>* entries,
                                         const std::string& error) {
                delegate->isFetchingWorksheets = false;
                // Reading the identifier at answer time still gives the spreadsheet that was asked
                // for: only this command changes it, and Checked refuses this command while a
                // worksheet load is running.
                const char* last = delegate->_lastFetchedSpreadsheetID.c_str();
                if (entries == nullptr) {
                    Post("tambGoogleLoadWorksheetsError", "uu", last, error.c_str());
                    return;
                }
                delegate->_worksheets = *entries;
                std::vector<std::string> lines;
                for (const zqsheets::WorksheetEntry& sheet : *entries) {
                    // Two 64-bit numbers need at most 20 characters each, so with two tabs and the
                    // terminator 43 bytes suffice. A sheet of 26 columns and 100 rows adds
                    // "\t26\t100" after its title.
                    char counts[64];
                    snprintf(counts, sizeof counts, "\t%ld\t%ld", static_cast<long>(sheet.cols),
                             static_cast<long>(sheet.rows));
                    lines.push_back(sheet.id + "\t" + sheet.title + counts);
                }
                Post("tambGoogleWorksheetsLoaded", "uu", last, Joined(lines, "\n").c_str());
            });
    }
}

// An omitted count arrives as -1 from kCreateParams and is passed on as 0, which InsertWorksheet
// leaves out of the request. The remembered spreadsheet is read here but not changed.
void tambGoogleCreateWorksheet(const std::string& title, const std::string& spreadsheet,
                               int32_t columns, int32_t rows) {
    SpreadsheetDelegate* delegate = Checked(kSpreadsheets | kWorksheets);
    if (delegate == nullptr) return;
    std::string id;
    if (!Resolved(spreadsheet, delegate->has_spreadsheet, delegate->_lastFetchedSpreadsheetID, id))
        return;
    for (const zqsheets::SpreadsheetEntry& entry : delegate->_spreadsheets) {
        if (entry.id != id || entry.worksheets.empty()) continue;
        delegate->_service->InsertWorksheet(
            entry.worksheets, title, columns > 0 ? columns : 0, rows > 0 ? rows : 0,
            [delegate](const zqsheets::WorksheetEntry* made, const std::string& error) {
                if (made == nullptr) {
                    Post("tambGoogleCreateWorksheetError", "u", error.c_str());
                    return;
                }
                // Keeping the new entry lets later commands find the worksheet by its identifier
                // without loading the list again.
                delegate->_worksheets.push_back(*made);
                Post("tambGoogleWorksheetCreated", "u", made->id.c_str());
            });
    }
}

// The request carries title, columns and rows together, so values the script leaves out have to
// come from the kept entry. The loop takes entries by non-const reference because it edits them
// before sending.
void tambGoogleUpdateWorksheet(const std::string& title, const std::string& worksheet,
                               int32_t columns, int32_t rows) {
    SpreadsheetDelegate* delegate = Checked(kSpreadsheets | kWorksheets);
    if (delegate == nullptr) return;
    std::string id;
    if (!Resolved(worksheet, delegate->has_worksheet, delegate->_lastFetchedWorksheetID, id))
        return;
    for (zqsheets::WorksheetEntry& entry : delegate->_worksheets) {
        if (entry.id != id) continue;
        entry.title = title;
        // A count of 0 or less means "leave as it is". For a 26 by 100 sheet, columns -1 and rows
        // 200 send 26 by 200. The title has no such exception and is replaced even by an empty
        // one.
        if (columns > 0) entry.cols = columns;
        if (rows > 0) entry.rows = rows;
        delegate->_service->UpdateWorksheet(
            entry, [](const zqsheets::WorksheetEntry* answered, const std::string& error) {
                if (answered == nullptr)
                    Post("tambGoogleUpdateWorksheetError", "u", error.c_str());
                else
                    Post("tambGoogleWorksheetUpdated", "u", answered->id.c_str());
            });
    }
}

// Checked with kNever, so unlike creating and updating it may run while lists are loading. The
// kept entry is removed only after the service confirms.
void tambGoogleDeleteWorksheet(const std::string& worksheet) {
    SpreadsheetDelegate* delegate = Checked(kNever);
    if (delegate == nullptr) return;
    std::string id;
    if (!Resolved(worksheet, delegate->has_worksheet, delegate->_lastFetchedWorksheetID, id))
        return;
    for (const zqsheets::WorksheetEntry& entry : delegate->_worksheets) {
        if (entry.id != id) continue;
        // The identifier rides along with the request so the callback knows which worksheet its
        // answer is about, whatever the list or the remembered worksheet has become by then.
        zqsheets::Ticket ticket;
        ticket["deleted_worksheet_identifier"] = id;
        delegate->_service->DeleteWorksheet(
            entry, ticket, [delegate](const zqsheets::Ticket& answered, const std::string& error) {
                auto found = answered.find("deleted_worksheet_identifier");
                std::string deleted = found != answered.end() ? found->second : "";
                if (!error.empty()) {
                    Post("tambGoogleDeleteWorksheetError", "uu", deleted.c_str(), error.c_str());
                    return;
                }
                // Searches by identifier rather than by a saved position, since a reload may have
                // replaced the list in the meantime; finding nothing is fine. The break must
                // follow the erase because erasing from a vector invalidates the iterator.
                for (auto at = delegate->_worksheets.begin(); at != delegate->_worksheets.end();
                     ++at) {
                    if (at->id != deleted) continue;
                    delegate->_worksheets.erase(at);
                    break;
                }
                Post("tambGoogleWorksheetDeleted", "u", deleted.c_str());
            });
    }
}

// ---- Cells ----

std::string NumberText(double value) {
    // Fifteen significant digits hide binary rounding and drop trailing zeros: 0.1 + 0.2 reads
    // "0.3" and 3.0 reads "3". Very large or small values take exponent form, still well within 40
    // characters.
    char text[40];
    snprintf(text, sizeof text, "%.15g", value);
    return text;
}

// Picks the typed input, then the number, then the displayed text. A cell with input "=1+2",
// numeric 3 and value "3.00" gives "=1+2" when input is asked for and "3" when it is not. Asking
// for input on a cell that has none falls through to the other two.
std::string CellValue(const zqsheets::CellEntry& cell, bool input) {
    if (input && cell.has_input) return cell.input;
    if (cell.has_numeric) return NumberText(cell.numeric);
    return cell.has_value ? cell.value : "";
}

// Needs all three kinds of load to be idle: the worksheet list it searches must be settled, and
// only one cell load may be in flight. The feed address comes from the matching kept entry.
void tambGoogleLoadCells(const std::string& worksheet) {
    SpreadsheetDelegate* delegate = Checked(kSpreadsheets | kWorksheets | kCells);
    if (delegate == nullptr) return;
    std::string id;
    if (!Resolved(worksheet, delegate->has_worksheet, delegate->_lastFetchedWorksheetID, id))
        return;
    for (const zqsheets::WorksheetEntry& entry : delegate->_worksheets) {
        if (entry.id != id) continue;
        // From here on this worksheet is the default for commands that omit one, and the one whose
        // size tambGoogleGetAllCellValues looks up.
        delegate->has_worksheet = true;
        delegate->_lastFetchedWorksheetID = id;
        if (entry.cells.empty()) continue;
        delegate->isFetchingCells = true;
        delegate->_service->FetchCells(
            entry.cells,
            [delegate](const std::vector<zqsheets::CellEntry>* cells, const std::string& error) {
                delegate->isFetchingCells = false;
                // Still the worksheet requested, since only this command sets it and the cells
                // flag keeps a second load out until this callback has begun.
                const char* last = delegate->_lastFetchedWorksheetID.c_str();
                if (cells == nullptr) {
                    Post("tambGoogleLoadCellsError", "uu", last, error.c_str());
                    return;
                }
                delegate->_cells = *cells;
                // Separates "loaded, with no cells" from "never loaded"; the whole-sheet read
                // answers an empty string at once in the latter case. A later failed load leaves
                // both the flag and the cells as they were.
                delegate->has_cells = true;
                Post("tambGoogleCellsLoaded", "ui", last, static_cast<int32_t>(cells->size()));
            });
    }
}

// Reads only the kept cells and sends no request. A position with no kept cell gives an empty
// string, the same as an empty cell; a null result for a failed check comes with the exception
// Checked raised. The result is a strdup copy, as in the other text functions.
char* tambGoogleGetValueForCell(int32_t row, int32_t column, bool input) {
    SpreadsheetDelegate* delegate = Checked(kNever);
    if (delegate == nullptr) return nullptr;
    for (const zqsheets::CellEntry& cell : delegate->_cells)
        if (cell.col == column && cell.row == row) return strdup(CellValue(cell, input).c_str());
    return strdup("");
}

// Lays the kept cells out on a full grid first and then writes it row by row, because the cell
// list may be sparse and need not be in order. Columns are parted by tabs and rows by newlines,
// and positions without a cell become empty fields.
char* tambGoogleGetAllCellValues(bool input) {
    SpreadsheetDelegate* delegate = Checked(kNever);
    if (delegate == nullptr) return nullptr;
    if (!delegate->has_cells) return strdup("");
    int64_t columns = 0, rows = 0;
    for (const zqsheets::WorksheetEntry& entry : delegate->_worksheets) {
        if (entry.id != delegate->_lastFetchedWorksheetID) continue;
        columns = entry.cols;
        rows = entry.rows;
        break;
    }
    // Runs when the worksheet is no longer in the list or its counts are not positive. The grid
    // then reaches just to the furthest cell: cells at row 2, column 5 and row 7, column 1 give 5
    // columns by 7 rows.
    if (columns <= 0 || rows <= 0) {
        for (const zqsheets::CellEntry& cell : delegate->_cells) {
            columns = std::max(columns, cell.col);
            rows = std::max(rows, cell.row);
        }
    }
    if (columns <= 0 || rows <= 0) return strdup("");
    // The service's answer must not decide how much memory is taken.
    if (static_cast<uint64_t>(columns) > kMaxGridFields / static_cast<uint64_t>(rows)) {
        XJExceptionRaise("sheet too large");
        return nullptr;
    }
    std::vector<std::string> fields(static_cast<size_t>(columns * rows));
    // Rows and columns count from 1 while the vector counts from 0. With 3 columns, row 2, column
    // 1 lands at (2 - 1) * 3 + 1 - 1 = 3, the fourth field. The range test must stay, since a cell
    // can lie outside the stated size and would index past the vector; such cells are left out.
    for (const zqsheets::CellEntry& cell : delegate->_cells)
        if (cell.row >= 1 && cell.row <= rows && cell.col >= 1 && cell.col <= columns)
            fields[static_cast<size_t>((cell.row - 1) * columns + cell.col - 1)] =
                CellValue(cell, input);
    std::string text;
    for (int64_t r = 0; r < rows; ++r) {
        if (r > 0) text += '\n';
        for (int64_t c = 0; c < columns; ++c) {
            if (c > 0) text += '\t';
            text += fields[static_cast<size_t>(r * columns + c)];
        }
    }
    char* result = strdup(text.c_str());
    if (result == nullptr) XJExceptionRaise("out of memory");
    return result;
}

// A number when the whole text is a decimal number.
bool DecimalNumber(const std::string& text, double& r_number) {
    // The scan takes an optional sign, digits and at most one point, so "-12.5", ".5" and "5."
    // pass. Exponents, spaces and hexadecimal, such as "1e5", " 5" and "0x1F", are refused here,
    // although strtod alone would accept them.
    size_t at = 0;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
    size_t digits = 0;
    bool point = false;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c >= '0' && c <= '9') {
            ++digits;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    // Turns away the empty string, a lone sign and a lone point, which pass the scan without a
    // single digit.
    if (digits == 0) return false;
    r_number = strtod(text.c_str(), nullptr);
    // A digit string too long for a double, such as 400 nines, becomes infinite and so does not
    // count as a number.
    return std::isfinite(r_number);
}

// Sends the text as typed, plus a numeric value when the whole text is a plain number: "12.5" goes
// with 12.5, while "=A1" goes as input alone. The kept cells change only when the answer arrives,
// so a read before tambGoogleCellValueSet still gives the old value.
void tambGoogleSetValueForCell(int32_t row, int32_t column, const std::string& value,
                               const std::string& worksheet) {
    SpreadsheetDelegate* delegate = Checked(kNever);
    if (delegate == nullptr) return;
    std::string id;
    if (!Resolved(worksheet, delegate->has_worksheet, delegate->_lastFetchedWorksheetID, id))
        return;
    for (const zqsheets::WorksheetEntry& entry : delegate->_worksheets) {
        if (entry.id != id) continue;
        zqsheets::CellEntry cell;
        cell.row = row;
        cell.col = column;
        cell.has_input = true;
        cell.input = value;
        cell.has_numeric = DecimalNumber(value, cell.numeric);
        delegate->_service->InsertCell(
            entry.cells, cell,
            [delegate](const zqsheets::CellEntry* answered, const std::string& error) {
                if (answered == nullptr) {
                    Post("tambGoogleSetCellValueError", "u", error.c_str());
                    return;
                }
                // What is stored is the service's answer, not what was sent, so a value it worked
                // out from a formula becomes readable. Replacing the cell already at that position
                // keeps a single entry for it, which matters because tambGoogleGetValueForCell
                // stops at the first match.
                bool replaced = false;
                for (zqsheets::CellEntry& kept : delegate->_cells) {
                    if (kept.col != answered->col || kept.row != answered->row) continue;
                    kept = *answered;
                    replaced = true;
                    break;
                }
                if (!replaced) delegate->_cells.push_back(*answered);
                // The message gives the column before the row, the reverse of the command's own
                // parameter order.
                Post("tambGoogleCellValueSet", "ii", static_cast<int32_t>(answered->col),
                     static_cast<int32_t>(answered->row));
            });
    }
}

// ---- The stubs ----

#define STRING(name) \
    { name, XJParamType::kObjcString, false, 0, nullptr, nullptr }
// An omitted string reaches its handler as an empty one, which Resolved turns into the spreadsheet
// or worksheet used last.
#define OPTIONAL_STRING(name) \
    { name, XJParamType::kObjcString, true, 0, nullptr, nullptr }
#define INT(name) \
    { name, XJParamType::kInt, false, 0, nullptr, nullptr }
// The given value is what the handler receives when the script omits the parameter.
#define OPTIONAL_INT(name, value) \
    { name, XJParamType::kInt, true, value, nullptr, nullptr }
// The default is false, so reading cells without pInputString gives the computed value rather than
// the typed input.
#define OPTIONAL_BOOL(name) \
    { name, XJParamType::kBool, true, 0, nullptr, nullptr }

// The order in these tables fixes the positions the stubs read: pClientID stands second here and
// is fetched as S(1) below. Reordering a table means changing its stub as well.
const XJParam kAuthParams[] = {STRING("pScope"), STRING("pClientID"), STRING("pSecret"),
                               STRING("pKeychainItemName")};
const XJParam kInitializeParams[] = {INT("pAuth")};
const XJParam kSpreadsheetParams[] = {OPTIONAL_STRING("pSpreadsheet")};
const XJParam kCreateParams[] = {STRING("pTitle"), OPTIONAL_STRING("pSpreadsheet"),
                                 OPTIONAL_INT("pColums", -1), OPTIONAL_INT("pRows", -1)};
const XJParam kUpdateParams[] = {STRING("pTitle"), OPTIONAL_STRING("pWorksheet"),
                                 OPTIONAL_INT("pColums", -1), OPTIONAL_INT("pRows", -1)};
const XJParam kWorksheetParams[] = {OPTIONAL_STRING("pWorksheet")};
const XJParam kGetValueParams[] = {INT("pRow"), INT("pColumn"), OPTIONAL_BOOL("pInputString")};
const XJParam kAllValuesParams[] = {OPTIONAL_BOOL("pInputString")};
const XJParam kSetValueParams[] = {INT("pRow"), INT("pColumn"), STRING("pValue"),
                                   OPTIONAL_STRING("pWorksheet")};

// The count beside each table must equal its length, and the argument count in the matching stub.
// The functions answer a C string; the commands answer nothing and report through messages or
// exceptions.
const XJHandlerDecl kAuth = {kAuthParams, 4, XJResultType::kCString, nullptr};
const XJHandlerDecl kInitialize = {kInitializeParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kLoadSpreadsheets = {nullptr, 0, XJResultType::kNone, nullptr};
const XJHandlerDecl kLoadWorksheets = {kSpreadsheetParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kCreate = {kCreateParams, 4, XJResultType::kNone, nullptr};
const XJHandlerDecl kUpdate = {kUpdateParams, 4, XJResultType::kNone, nullptr};
// Shared by tambGoogleDeleteWorksheet and tambGoogleLoadCells, which both take a single optional
// worksheet.
const XJHandlerDecl kWorksheet = {kWorksheetParams, 1, XJResultType::kNone, nullptr};
const XJHandlerDecl kGetValue = {kGetValueParams, 3, XJResultType::kCString, nullptr};
const XJHandlerDecl kAllValues = {kAllValuesParams, 1, XJResultType::kCString, nullptr};
const XJHandlerDecl kSetValue = {kSetValueParams, 4, XJResultType::kNone, nullptr};

// A null object becomes an empty string, so the handlers never have to tell a missing string from
// an empty one.
std::string Utf8(const void* object) {
    return object != nullptr ? static_cast<const ZPString*>(object)->Utf8() : "";
}
// Relies on the name `args` being in scope, so it works only inside the stub macros' call
// expressions.
#define S(i) Utf8(args[i].object)

XJ_STUB_BODY(tambGoogleAuth, kAuth, 4, text, tambGoogleAuth(S(0), S(1), S(2), S(3)))
XJ_STUB_COMMAND(tambGoogleSpreadsheetsInitialize, kInitialize, 1,
                tambGoogleSpreadsheetsInitialize(args[0].integer))
XJ_STUB_COMMAND(tambGoogleLoadSpreadsheets, kLoadSpreadsheets, 0, tambGoogleLoadSpreadsheets())
XJ_STUB_COMMAND(tambGoogleLoadWorksheets, kLoadWorksheets, 1, tambGoogleLoadWorksheets(S(0)))
XJ_STUB_COMMAND(tambGoogleCreateWorksheet, kCreate, 4,
                tambGoogleCreateWorksheet(S(0), S(1), args[2].integer, args[3].integer))
XJ_STUB_COMMAND(tambGoogleUpdateWorksheet, kUpdate, 4,
                tambGoogleUpdateWorksheet(S(0), S(1), args[2].integer, args[3].integer))
XJ_STUB_COMMAND(tambGoogleDeleteWorksheet, kWorksheet, 1, tambGoogleDeleteWorksheet(S(0)))
XJ_STUB_COMMAND(tambGoogleLoadCells, kWorksheet, 1, tambGoogleLoadCells(S(0)))
XJ_STUB_BODY(tambGoogleGetValueForCell, kGetValue, 3, text,
             tambGoogleGetValueForCell(args[0].integer, args[1].integer, args[2].boolean))
XJ_STUB_BODY(tambGoogleGetAllCellValues, kAllValues, 1, text,
             tambGoogleGetAllCellValues(args[0].boolean))
XJ_STUB_COMMAND(tambGoogleSetValueForCell, kSetValue, 4,
                tambGoogleSetValueForCell(args[0].integer, args[1].integer, S(2), S(3)))

#define STUB(NAME, SYSTEM_THREAD)                                                    \
    bool handler__##NAME(__QVVariable** argv, uint32_t argc, __QVVariable* result) { \
        return XJStubOuter(argv, argc, result, do_handler__##NAME, SYSTEM_THREAD);   \
    }
// The sign-in waits in the engine's wait loop, so it runs without the dispatch.
STUB(tambGoogleAuth, false)
STUB(tambGoogleSpreadsheetsInitialize, true)
STUB(tambGoogleLoadSpreadsheets, true)
STUB(tambGoogleLoadWorksheets, true)
STUB(tambGoogleCreateWorksheet, true)
STUB(tambGoogleUpdateWorksheet, true)
STUB(tambGoogleDeleteWorksheet, true)
STUB(tambGoogleLoadCells, true)
STUB(tambGoogleGetValueForCell, true)
STUB(tambGoogleGetAllCellValues, true)
STUB(tambGoogleSetValueForCell, true)

#define ROW(KIND, NAME) \
    { kQVExternalHandler##KIND, #NAME, handler__##NAME }
const QVExternalHandler kQVExternalHandlers[] = {
    ROW(Function, tambGoogleAuth),
    ROW(Command, tambGoogleSpreadsheetsInitialize),
    ROW(Command, tambGoogleLoadSpreadsheets),
    ROW(Command, tambGoogleLoadWorksheets),
    ROW(Command, tambGoogleCreateWorksheet),
    ROW(Command, tambGoogleUpdateWorksheet),
    ROW(Command, tambGoogleDeleteWorksheet),
    ROW(Command, tambGoogleLoadCells),
    ROW(Function, tambGoogleGetValueForCell),
    ROW(Function, tambGoogleGetAllCellValues),
    ROW(Command, tambGoogleSetValueForCell),
    {kQVExternalHandlerEnd, nullptr, nullptr},
};

}  // namespace

// Nothing needs preparing: State and ensureSpreadsheetDelegate build what they need on first use.
bool tambGoogleStartup(void) {
    return true;
}

// The delegate and the sign-ins live as long as the external; they go with it.
void tambGoogleShutdown(void) {
    // The object reference is released before the delegate holding it is deleted, and only if
    // XJContextMe supplied one. Clearing the pointer lets ensureSpreadsheetDelegate start afresh,
    // and dropping the sign-ins makes every earlier number answer "auth not found".
    GoogleState& state = State();
    if (state.s_spreadsheet_delegate != nullptr) {
        if (state.s_spreadsheet_delegate->me != nullptr)
            (void)XJObjectRelease(state.s_spreadsheet_delegate->me);
        delete state.s_spreadsheet_delegate;
        state.s_spreadsheet_delegate = nullptr;
    }
    state.s_auth.reset();
}

XJ_DEFINE_EXTERNAL(tambGoogle, kQVExternalHandlers)
