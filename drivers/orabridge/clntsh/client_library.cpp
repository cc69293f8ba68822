// A stand-in of the database client library over SQLite 3: the connect string is the path of a
// database file, statements go to SQLite as they are written (":n" is one of its own named
// parameters), and SQLite's answers become the server's return codes and texts.
//
// The logon area holds the session and the host area (whose bytes keep the text of the last
// error that has no number of its own); a cursor area holds its statement and its logon area.
// A transaction begins with the first statement after the logon, a commit or a rollback that
// writes; the logoff rolls back what was not committed.
#include "drivers/orabridge/clntsh/client_library.h"

#include <sqlite3.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Return codes of the stand-in beyond those the driver knows.
enum : int16_t {
    // Apart from kOtherError, these codes have a fixed text in kMessages. For kOtherError the text
    // is SQLite's own, put in the host area by AnswerOther and read back by oerhms.
    kUniqueViolated = 1,
    kInvalidStatement = 900,
    kInvalidIdentifier = 904,
    kNoSuchTable = 942,
    kNoStatement = 1003,
    kNotLoggedOn = 1012,
    kLogonDenied = 1017,
    kBadVariable = 1036,
    kNullInserted = 1400,
    kUnresolvedConnect = 12154,
    kOtherError = 20000,
};

struct Message {
    int16_t code;
    const char* text;
};

constexpr Message kMessages[] = {
    {0, "normal, successful completion"},
    {kUniqueViolated, "unique constraint violated"},
    {kInvalidStatement, "invalid SQL statement"},
    {kInvalidIdentifier, "invalid identifier"},
    {kNoSuchTable, "table or view does not exist"},
    {kNoStatement, "no statement parsed"},
    {kQVClientNotInSelectList, "variable not in select list"},
    {kQVClientNotAllBound, "not all variables bound"},
    {kNotLoggedOn, "not logged on"},
    {kLogonDenied, "invalid username/password; logon denied"},
    {kBadVariable, "illegal variable name/number"},
    {kNullInserted, "cannot insert NULL"},
    {kQVClientNoDataFound, "no data found"},
    {kQVClientNullValue, "fetched column value is NULL"},
    {kQVClientTruncated, "fetched column value was truncated"},
    {kUnresolvedConnect, "TNS:could not resolve the connect identifier specified"},
};

// Owned by word 0 of the logon area, from a successful olog until ologof.
struct Session {
    sqlite3* db = nullptr;
};

// What a define gave for one column.
struct Define {
    // The pointers in a define belong to the caller and are kept, not copied. The memory must stay
    // valid for as long as ofen may write rows through them.
    uint8_t* buffer = nullptr;
    int32_t length = 0;
    int32_t type = 0;
    int16_t* indicators = nullptr;
    uint16_t* lengths = nullptr;
    uint16_t* codes = nullptr;
};

// Owned by word 0 of the cursor area, from oopen to oclose. One cursor can run many statements:
// oparse empties it and fills it again.
struct Cursor {
    sqlite3_stmt* statement = nullptr;
    int32_t column_count = 0;
    // Indexed from 0, while the calls take positions from 1, hence the position - 1 in odefin.
    Define* defines = nullptr;
    int32_t parameter_count = 0;
    // Indexed from 1 as SQLite numbers its parameters, so entry 0 is unused and the array has one
    // entry more than there are parameters.
    bool* bound = nullptr;
    // The statement stands on a row not fetched yet (the describe looked at it).
    bool row_ready = false;
    // Set once SQLite has reported the end of the rows. ofen must not step again after that, as
    // another sqlite3_step could start the statement over and deliver the first row again.
    bool done = false;
    // The statement stands on the row fetched last, which the piece fetch reads.
    bool has_row = false;
};

// Every call of the library, for the tests that show a call was never made.
uint64_t gCallCount = 0;

template <typename T>
T* Stored(const QVClientArea* area, int word) {
    // The areas store pointers as 64-bit words, and uintptr_t makes the conversion exact for
    // either pointer width. The type asked for must match what Store put there: a logon area has
    // the session in word 0 and the host area in word 1, a cursor area the cursor in word 0 and
    // its logon area in word 1.
    return reinterpret_cast<T*>(uintptr_t(area->library[word]));
}

void Store(QVClientArea* area, int word, const void* pointer) {
    area->library[word] = uint64_t(reinterpret_cast<uintptr_t>(pointer));
}

Session* SessionOf(const QVClientArea* lda) {
    return lda != nullptr ? Stored<Session>(lda, 0) : nullptr;
}

uint8_t* HostOf(const QVClientArea* lda) {
    return lda != nullptr ? Stored<uint8_t>(lda, 1) : nullptr;
}

Cursor* CursorOf(const QVClientArea* cda) {
    return cda != nullptr ? Stored<Cursor>(cda, 0) : nullptr;
}

QVClientArea* LogonOf(const QVClientArea* cda) {
    // Has no null test, unlike the functions above. Callers first check that CursorOf found a
    // cursor, which implies that the area exists.
    return Stored<QVClientArea>(cda, 1);
}

// Reports the code both ways, in the area and as the result. A null area is allowed, so a call
// without one still gets its answer.
int32_t Answer(QVClientArea* area, int16_t code) {
    if (area != nullptr) area->return_code = code;
    return code;
}

// Keeps SQLite's text for the code that has no text of its own.
int32_t AnswerOther(QVClientArea* area, QVClientArea* lda, const char* text) {
    // The "%s" keeps a percent sign in SQLite's message from being read as a format. Longer text
    // is cut to the host area, with its ending NUL. Without a host area the text is dropped, and
    // oerhms falls back to "unknown error".
    if (uint8_t* host = HostOf(lda))
        std::snprintf(reinterpret_cast<char*>(host), kQVClientHostAreaSize, "%s",
                      text != nullptr ? text : "unknown error");
    return Answer(area, kOtherError);
}

bool StartsWith(const char* text, const char* prefix) {
    return text != nullptr && std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The code of a statement SQLite could not prepare.
int32_t AnswerPrepare(QVClientArea* cda, QVClientArea* lda, sqlite3* db, int result) {
    const char* text = sqlite3_errmsg(db);
    // Extended result codes are switched on in olog, and the low byte is the primary code: 517, a
    // kind of SQLITE_BUSY, gives 5. Errors other than SQLITE_ERROR say nothing about the statement
    // text, so they keep SQLite's message.
    if ((result & 0xff) != SQLITE_ERROR) return AnswerOther(cda, lda, text);
    // SQLite has no separate code for a missing table or column, so the start of its message
    // decides. This depends on the exact English wording.
    if (StartsWith(text, "no such table")) return Answer(cda, kNoSuchTable);
    if (StartsWith(text, "no such column")) return Answer(cda, kInvalidIdentifier);
    return Answer(cda, kInvalidStatement);
}

// The code of a statement SQLite could not run.
int32_t AnswerStep(QVClientArea* cda, QVClientArea* lda, sqlite3* db) {
    // The primary code is the same for these constraints, so the extended code is needed to tell a
    // duplicate key from a NULL in a column that forbids it.
    switch (sqlite3_extended_errcode(db)) {
        case SQLITE_CONSTRAINT_UNIQUE:
        case SQLITE_CONSTRAINT_PRIMARYKEY:
            return Answer(cda, kUniqueViolated);
        case SQLITE_CONSTRAINT_NOTNULL:
            return Answer(cda, kNullInserted);
        default:
            return AnswerOther(cda, lda, sqlite3_errmsg(db));
    }
}

// A text argument: null, or a copy ending with NUL (the caller frees it).
char* TextArgument(const char* text, int32_t length) {
    if (text == nullptr) return nullptr;
    // A negative length means that the text ends with NUL. Otherwise exactly length bytes are
    // taken and need no NUL of their own. A null result stands for null text and for lack of
    // memory alike.
    size_t size = length < 0 ? std::strlen(text) : size_t(length);
    char* copy = static_cast<char*>(std::malloc(size + 1));
    if (copy == nullptr) return nullptr;
    std::memcpy(copy, text, size);
    copy[size] = '\0';
    return copy;
}

bool RunSql(sqlite3* db, const char* sql) {
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// Whether the user and password may log on: any pair without a table of pairs. -1 when the
// database cannot be read.
int LogonAllowed(sqlite3* db, const char* user, const char* password) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db,
                           "SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND "
                           "name = 'zq_logon'",
                           -1, &statement, nullptr) != SQLITE_OK)
        return -1;
    int step = sqlite3_step(statement);
    // The count must be read before the statement is finalized on the next line, while step
    // remains usable afterwards.
    bool has_table = step == SQLITE_ROW && sqlite3_column_int(statement, 0) > 0;
    sqlite3_finalize(statement);
    if (step != SQLITE_ROW) return -1;
    if (!has_table) return 1;
    if (sqlite3_prepare_v2(db, "SELECT 1 FROM main.zq_logon WHERE \"user\" = ?1 AND password = ?2",
                           -1, &statement, nullptr) != SQLITE_OK)
        return -1;
    // A missing user or password binds NULL, which matches no pair.
    if (user != nullptr) sqlite3_bind_text(statement, 1, user, -1, SQLITE_TRANSIENT);
    if (password != nullptr) sqlite3_bind_text(statement, 2, password, -1, SQLITE_TRANSIENT);
    step = sqlite3_step(statement);
    sqlite3_finalize(statement);
    if (step == SQLITE_ROW) return 1;
    // SQLITE_DONE means that the query ran and no pair matched, which olog turns into
    // kLogonDenied. Anything else is a read error and keeps SQLite's text.
    return step == SQLITE_DONE ? 0 : -1;
}

void ForgetStatement(Cursor* cursor) {
    // Finalizing null and deleting null do nothing, so this also clears a cursor that oparse
    // filled just in part. The defines and the bound marks go with the statement, as their sizes
    // follow its columns and parameters.
    sqlite3_finalize(cursor->statement);
    cursor->statement = nullptr;
    delete[] cursor->defines;
    cursor->defines = nullptr;
    delete[] cursor->bound;
    cursor->bound = nullptr;
    cursor->column_count = 0;
    cursor->parameter_count = 0;
    cursor->row_ready = false;
    cursor->done = false;
    cursor->has_row = false;
}

// Whether text holds nothing but blanks and comments.
bool IsBlank(sqlite3* db, const char* text) {
    // Skipping the blanks first settles the common case, a tail that is blank or missing, without
    // preparing anything.
    while (*text != '\0' && std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    if (*text == '\0') return true;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, text, -1, &statement, nullptr) != SQLITE_OK) return false;
    // SQLite succeeds but gives no statement for text that holds just comments. After "SELECT 1;
    // -- end" the tail is blank; after "SELECT 1; SELECT 2" it is not. A tail that cannot be
    // prepared also counts as not blank.
    bool blank = statement == nullptr;
    sqlite3_finalize(statement);
    return blank;
}

// ---- Describing columns ---------------------------------------------------------------------

struct Description {
    int16_t type;
    int32_t size;
    int16_t precision;
    int16_t scale;
};

// The size and scale in "NAME(p)" or "NAME(p,s)"; the count of numbers read.
int ReadSizes(const char* text, int32_t& r_first, int32_t& r_second) {
    const char* open = std::strchr(text, '(');
    if (open == nullptr) return 0;
    // "NUMBER(10,2)" gives 2 numbers, "VARCHAR(40)" gives 1, and "NUMBER()" gives 0. sscanf
    // returns a negative value when the text ends right after the bracket, which the next line
    // turns into 0.
    int count = std::sscanf(open, "(%d , %d", &r_first, &r_second);
    return count < 0 ? 0 : count;
}

// The base name of a declared type: its words before any "(", upper case, single spaces.
void BaseName(const char* declared, char (&r_name)[32]) {
    size_t used = 0;
    bool space = false;
    for (const char* c = declared; *c != '\0' && *c != '('; ++c) {
        if (std::isspace(static_cast<unsigned char>(*c))) {
            // A run of blanks is just remembered, and the single space is written when another
            // letter follows. Blanks at either end thus vanish: "  double   precision (10)"
            // becomes "DOUBLE PRECISION".
            space = used > 0;
            continue;
        }
        // Each turn may write a space and a letter, and the NUL must still fit. With used at 29
        // they go to 29 and 30 and the NUL to 31, the last place; at 30 the loop stops.
        if (used + 2 >= sizeof(r_name)) break;
        if (space) r_name[used++] = ' ';
        space = false;
        r_name[used++] = char(std::toupper(static_cast<unsigned char>(*c)));
    }
    r_name[used] = '\0';
}

// Matches whole names, so a declared type such as "BIGINT" is not taken for "INT". It gives false,
// and odescr goes by the stored value instead.
bool Describe(const char* declared, Description& r_description) {
    char name[32];
    BaseName(declared, name);
    int32_t first = 0, second = 0;
    int sizes = ReadSizes(declared, first, second);
    auto is = [&](const char* word) { return std::strcmp(name, word) == 0; };
    if (is("INTEGER") || is("INT")) {
        r_description = {2, 22, 0, 0};
    } else if (is("REAL") || is("FLOAT") || is("DOUBLE") || is("DOUBLE PRECISION")) {
        r_description = {2, 22, 0, -127};
    } else if (is("NUMBER")) {
        // The scale depends on how many numbers were written: "NUMBER" gives -127, "NUMBER(10)"
        // gives 0 and "NUMBER(10,2)" gives 2. The precision is the first number, or 0 without one.
        int16_t scale = sizes == 0 ? -127 : sizes == 1 ? 0 : int16_t(second);
        r_description = {2, 22, int16_t(sizes > 0 ? first : 0), scale};
    } else if (is("CHAR")) {
        r_description = {96, sizes > 0 ? first : 1, 0, 0};
    } else if (is("VARCHAR") || is("VARCHAR2") || is("TEXT") || is("CLOB")) {
        r_description = {1, sizes > 0 ? first : 4000, 0, 0};
    } else if (is("DATE")) {
        r_description = {12, 7, 0, 0};
    } else if (is("LONG")) {
        r_description = {8, 0, 0, 0};
    } else if (is("LONG RAW")) {
        r_description = {24, 0, 0, 0};
    } else if (is("RAW") || is("BLOB")) {
        r_description = {23, sizes > 0 ? first : 4000, 0, 0};
    } else {
        return false;
    }
    // The size comes straight from the declaration, so "CHAR(-5)" would otherwise report -5.
    if (r_description.size < 0) r_description.size = 0;
    return true;
}

// An expression's type from the storage class of its first row.
Description DescribeStored(int storage) {
    // Text, NULL and the absence of a row share the default answer, as nothing better is known
    // about them.
    switch (storage) {
        case SQLITE_INTEGER:
            return {2, 22, 0, 0};
        case SQLITE_FLOAT:
            return {2, 22, 0, -127};
        case SQLITE_BLOB:
            return {24, 0, 0, 0};
        default:
            return {1, 4000, 0, 0};
    }
}

bool IsNullable(sqlite3* db, sqlite3_stmt* statement, int column) {
    // These three functions need an SQLite built with column metadata. They give null for an
    // expression, which has no column of origin and is reported as nullable. A failed lookup
    // further down gets the same answer.
    const char* database = sqlite3_column_database_name(statement, column);
    const char* table = sqlite3_column_table_name(statement, column);
    const char* origin = sqlite3_column_origin_name(statement, column);
    if (database == nullptr || table == nullptr || origin == nullptr) return true;
    int not_null = 0;
    if (sqlite3_table_column_metadata(db, database, table, origin, nullptr, nullptr, &not_null,
                                      nullptr, nullptr) != SQLITE_OK)
        return true;
    return not_null == 0;
}

// ---- Fetching -------------------------------------------------------------------------------

// Puts the statement's current row into the defines' entries of batch row `row`; true when a
// column was null.
bool TakeRow(Cursor* cursor, int32_t row) {
    bool any_null = false;
    for (int32_t i = 0; i < cursor->column_count; ++i) {
        Define& define = cursor->defines[i];
        // A column with neither a buffer nor a place for codes is skipped whole, so a null in it
        // does not show in the result.
        if (define.buffer == nullptr && define.codes == nullptr) continue;
        int16_t indicator = 0;
        uint16_t length = 0, code = 0;
        // For a null the buffer keeps its old bytes; the indicator -1 and the code tell the caller
        // not to read them.
        if (sqlite3_column_type(cursor->statement, i) == SQLITE_NULL) {
            indicator = -1;
            code = kQVClientNullValue;
            any_null = true;
        } else {
            bool string = define.type == kQVClientTypeString;
            const void* bytes =
                string ? static_cast<const void*>(sqlite3_column_text(cursor->statement, i))
                       : sqlite3_column_blob(cursor->statement, i);
            // Asked after the text or blob, because fetching the value may convert it and change
            // its byte count.
            int32_t size = sqlite3_column_bytes(cursor->statement, i);
            // A string needs one byte for its NUL. With a define of 10 bytes and a value of 25,
            // room is 9, so 9 bytes and a NUL are stored, the indicator gives the full size 25 and
            // the length is answered as 10.
            int32_t room = define.length - (string ? 1 : 0);
            int32_t copied = size;
            if (size > room) {
                copied = room < 0 ? 0 : room;
                code = kQVClientTruncated;
                // The indicator has 16 bits, so a full size above 32767 cannot be given and -2 is
                // reported instead.
                indicator = int16_t(size > 32767 ? -2 : size);
            }
            // Rows lie one after another at a fixed step of define.length bytes: with a length of
            // 10, batch row 2 starts at byte 20. The indicators, lengths and codes take one entry
            // for each row.
            uint8_t* place = define.buffer != nullptr
                                 ? define.buffer + size_t(row) * size_t(define.length)
                                 : nullptr;
            // With a length of 0 there is no room even for the NUL, so nothing is written.
            if (place != nullptr && define.length > 0) {
                // A blob of no bytes may come back as a null pointer, which must not be given to
                // memcpy.
                if (copied > 0) std::memcpy(place, bytes, size_t(copied));
                if (string) place[copied] = '\0';
            }
            int32_t answered = code == kQVClientTruncated ? define.length : copied;
            length = uint16_t(answered > 65535 ? 65535 : answered);
        }
        if (define.indicators != nullptr) define.indicators[row] = indicator;
        if (define.lengths != nullptr) define.lengths[row] = length;
        if (define.codes != nullptr) define.codes[row] = code;
    }
    return any_null;
}

}  // namespace

extern "C" {

uint64_t QVClientCallCount() {
    return gCallCount;
}

int32_t olog(QVClientArea* lda, uint8_t* hda, const char* user, int32_t user_length,
             const char* password, int32_t password_length, const char* connect,
             int32_t connect_length, uint32_t) {
    ++gCallCount;
    if (lda == nullptr) return kNotLoggedOn;
    *lda = QVClientArea{};
    // Stored before anything can fail, because AnswerOther looks up the host area here to keep the
    // error text.
    Store(lda, 1, hda);
    char* path = TextArgument(connect, connect_length);
    if (path == nullptr || path[0] == '\0') {
        std::free(path);
        return Answer(lda, kUnresolvedConnect);
    }
    sqlite3* db = nullptr;
    // Opened without SQLITE_OPEN_CREATE, so a wrong path fails instead of making an empty
    // database. That failure is SQLITE_CANTOPEN, answered below as an unresolved connect string.
    int opened = sqlite3_open_v2(path, &db, SQLITE_OPEN_READWRITE, nullptr);
    std::free(path);
    if (opened != SQLITE_OK) {
        // A failed open usually still gives a handle, which holds the message. The text must be
        // read before sqlite3_close frees it.
        int32_t code = (opened & 0xff) == SQLITE_CANTOPEN
                           ? Answer(lda, kUnresolvedConnect)
                           : AnswerOther(lda, lda, sqlite3_errmsg(db));
        sqlite3_close(db);
        return code;
    }
    sqlite3_extended_result_codes(db, 1);
    char* user_text = TextArgument(user, user_length);
    char* password_text = TextArgument(password, password_length);
    int allowed = LogonAllowed(db, user_text, password_text);
    std::free(user_text);
    std::free(password_text);
    int32_t code = 0;
    // Each step runs just if the one before succeeded. The view is TEMP, so it belongs to this
    // connection and adds nothing to the database file. The escaped underscore in its filter
    // matches a real underscore, which LIKE would otherwise take for any character.
    if (allowed < 0)
        code = AnswerOther(lda, lda, sqlite3_errmsg(db));
    else if (allowed == 0)
        code = Answer(lda, kLogonDenied);
    else if (!RunSql(db,
                     "CREATE TEMP VIEW tab(tname) AS SELECT name FROM main.sqlite_master "
                     "WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
                     "ORDER BY name"))
        code = AnswerOther(lda, lda, sqlite3_errmsg(db));
    Session* session = code == 0 ? new (std::nothrow) Session : nullptr;
    // Reached on failure of the logon or of the allocation. The handle has no owner yet, so it is
    // closed here; from the next lines on, the session owns it.
    if (session == nullptr) {
        if (code == 0) code = AnswerOther(lda, lda, "out of memory");
        sqlite3_close(db);
        return code;
    }
    session->db = db;
    Store(lda, 0, session);
    return Answer(lda, 0);
}

int32_t ologof(QVClientArea* lda) {
    ++gCallCount;
    Session* session = SessionOf(lda);
    if (session == nullptr) return Answer(lda, kNotLoggedOn);
    // Closing rolls back an open transaction.
    sqlite3_close_v2(session->db);
    delete session;
    // Clears the word so that a second logoff, or a parse on a cursor of this logon, finds no
    // session and answers kNotLoggedOn.
    Store(lda, 0, nullptr);
    return Answer(lda, 0);
}

int32_t oopen(QVClientArea* cda, QVClientArea* lda, const char*, int32_t, int32_t, const char*,
              int32_t) {
    ++gCallCount;
    if (cda == nullptr) return kNoStatement;
    *cda = QVClientArea{};
    if (SessionOf(lda) == nullptr) return Answer(cda, kNotLoggedOn);
    Cursor* cursor = new (std::nothrow) Cursor;
    if (cursor == nullptr) return AnswerOther(cda, lda, "out of memory");
    Store(cda, 0, cursor);
    // Keeps the address of the logon area and not a copy, so that area must stay in place for as
    // long as the cursor is used.
    Store(cda, 1, lda);
    return Answer(cda, 0);
}

int32_t oparse(QVClientArea* cda, const char* statement, int32_t statement_length, int32_t,
               uint32_t) {
    ++gCallCount;
    Cursor* cursor = CursorOf(cda);
    if (cursor == nullptr) return kNoStatement;
    QVClientArea* lda = LogonOf(cda);
    Session* session = SessionOf(lda);
    if (session == nullptr) return Answer(cda, kNotLoggedOn);
    // Done before the new text is looked at, so a failed parse leaves no statement, and the
    // defines and binds of the old one do not carry over.
    ForgetStatement(cursor);
    cda->rows_processed = 0;
    if (statement == nullptr) return Answer(cda, kInvalidStatement);
    char* text = TextArgument(statement, statement_length);
    if (text == nullptr) return AnswerOther(cda, lda, "out of memory");
    const char* tail = nullptr;
    // Prepares just the first statement and sets tail to whatever follows it, which the check
    // below must find blank.
    int prepared = sqlite3_prepare_v2(session->db, text, -1, &cursor->statement, &tail);
    int32_t code = 0;
    if (prepared != SQLITE_OK) code = AnswerPrepare(cda, lda, session->db, prepared);
    // Nothing to run, or a second statement after the first: one statement at a time.
    else if (cursor->statement == nullptr || !IsBlank(session->db, tail))
        code = Answer(cda, kInvalidStatement);
    // Freed only now, because tail points into this copy and IsBlank reads it.
    std::free(text);
    if (code != 0) {
        ForgetStatement(cursor);
        return code;
    }
    cursor->column_count = sqlite3_column_count(cursor->statement);
    cursor->parameter_count = sqlite3_bind_parameter_count(cursor->statement);
    // The extra entry avoids an array of no elements and, for bound, makes room for numbering from
    // 1. The brackets after bool set every mark to false.
    cursor->defines = new (std::nothrow) Define[size_t(cursor->column_count) + 1];
    cursor->bound = new (std::nothrow) bool[size_t(cursor->parameter_count) + 1]();
    if (cursor->defines == nullptr || cursor->bound == nullptr) {
        ForgetStatement(cursor);
        return AnswerOther(cda, lda, "out of memory");
    }
    return Answer(cda, 0);
}

int32_t obndrn(QVClientArea* cda, int32_t variable, const void* value, int32_t value_length,
               int32_t type, int32_t, int16_t* indicator, const char*, int32_t, int32_t) {
    ++gCallCount;
    Cursor* cursor = CursorOf(cda);
    if (cursor == nullptr) return kNoStatement;
    if (cursor->statement == nullptr) return Answer(cda, kNoStatement);
    char name[16];
    // Variable 3 is looked up as the named parameter ":3", and its index may differ from 3. A
    // number below 1, or one the statement does not use, gives index 0 and is refused.
    std::snprintf(name, sizeof name, ":%d", int(variable));
    int index = variable > 0 ? sqlite3_bind_parameter_index(cursor->statement, name) : 0;
    if (index <= 0) return Answer(cda, kBadVariable);
    int bound;
    static const char kNothing[1] = {'\0'};
    // A negative indicator decides for NULL, whatever value points at. A null value without such
    // an indicator is bound with length 0 and not as NULL, which is why kNothing stands in for the
    // pointer.
    if (indicator != nullptr && *indicator < 0) {
        bound = sqlite3_bind_null(cursor->statement, index);
    } else if (type == kQVClientTypeLongRaw) {
        bound = sqlite3_bind_blob(cursor->statement, index, value != nullptr ? value : kNothing,
                                  value_length < 0 ? 0 : value_length, SQLITE_TRANSIENT);
    } else {
        const char* text = value != nullptr ? static_cast<const char*>(value) : kNothing;
        // For the string type, -1 tells SQLite to read up to the NUL. SQLITE_TRANSIENT copies the
        // bytes during the call, so the caller may reuse its buffer at once, and a later change to
        // it does not reach the statement.
        int length = value == nullptr ? 0 : type == kQVClientTypeString ? -1 : value_length;
        bound = sqlite3_bind_text(cursor->statement, index, text, length < -1 ? 0 : length,
                                  SQLITE_TRANSIENT);
    }
    if (bound != SQLITE_OK)
        return AnswerStep(cda, LogonOf(cda), sqlite3_db_handle(cursor->statement));
    cursor->bound[index] = true;
    return Answer(cda, 0);
}

int32_t oexec(QVClientArea* cda) {
    ++gCallCount;
    Cursor* cursor = CursorOf(cda);
    if (cursor == nullptr) return kNoStatement;
    if (cursor->statement == nullptr) return Answer(cda, kNoStatement);
    QVClientArea* lda = LogonOf(cda);
    sqlite3* db = sqlite3_db_handle(cursor->statement);
    // SQLite would quietly run an unbound parameter as NULL, so the marks are checked first. They
    // stay set between runs, as do the values, since sqlite3_reset keeps bindings.
    for (int i = 1; i <= cursor->parameter_count; ++i)
        if (!cursor->bound[i]) return Answer(cda, kQVClientNotAllBound);
    sqlite3_reset(cursor->statement);
    cursor->row_ready = cursor->done = cursor->has_row = false;
    cda->rows_processed = 0;
    // Only a statement that writes begins the transaction: a read that began it would hold its
    // lock on the file until the commit, and no other session could commit meanwhile.
    if (sqlite3_get_autocommit(db) && !sqlite3_stmt_readonly(cursor->statement) &&
        !RunSql(db, "BEGIN"))
        return AnswerStep(cda, lda, db);
    // Taking the difference of two totals gives the rows changed by this statement: 10 before and
    // 13 after means 3. A statement such as CREATE TABLE gives 0, where sqlite3_changes would
    // repeat the count of an earlier one.
    int64_t changes_before = sqlite3_total_changes64(db);
    int step = sqlite3_step(cursor->statement);
    if (step == SQLITE_ROW && cursor->column_count > 0) {
        // A query: its first row waits for the fetch (the describe looks at it).
        cursor->row_ready = true;
        return Answer(cda, 0);
    }
    if (step == SQLITE_ROW) {
        while ((step = sqlite3_step(cursor->statement)) == SQLITE_ROW) {
        }
    }
    if (step != SQLITE_DONE) {
        // The code is worked out before the reset, while the error still belongs to this
        // statement.
        int32_t code = AnswerStep(cda, lda, db);
        sqlite3_reset(cursor->statement);
        return code;
    }
    // A query without rows also ends here with code 0. The first ofen then sees done and answers
    // kQVClientNoDataFound.
    cursor->done = true;
    if (cursor->column_count == 0)
        cda->rows_processed = uint32_t(sqlite3_total_changes64(db) - changes_before);
    return Answer(cda, 0);
}

int32_t odescr(QVClientArea* cda, int32_t position, int32_t* size, int16_t* type, char* name,
               int32_t* x_name_length, int32_t* display_size, int16_t* precision, int16_t* scale,
               int16_t* nullable) {
    ++gCallCount;
    Cursor* cursor = CursorOf(cda);
    if (cursor == nullptr) return kNoStatement;
    if (cursor->statement == nullptr) return Answer(cda, kNoStatement);
    if (position < 1 || position > cursor->column_count)
        return Answer(cda, kQVClientNotInSelectList);
    int column = position - 1;
    const char* column_name = sqlite3_column_name(cursor->statement, column);
    if (column_name == nullptr) return AnswerOther(cda, LogonOf(cda), "out of memory");
    if (name != nullptr && x_name_length != nullptr) {
        int32_t length = int32_t(std::strlen(column_name));
        // x_name_length brings the room in and takes the copied length out. With room for 4,
        // "SALARY" is given as "SALA" and 4. No NUL is added, so the caller must go by the length.
        if (length > *x_name_length) length = *x_name_length < 0 ? 0 : *x_name_length;
        std::memcpy(name, column_name, size_t(length));
        *x_name_length = length;
    }
    Description description;
    // SQLite knows a declared type just for a plain table column; for an expression it gives null.
    const char* declared = sqlite3_column_decltype(cursor->statement, column);
    // An expression such as count(*) is described from the row that oexec left waiting. Without
    // such a row, before oexec or once ofen has taken it, the answer is the text default.
    if (declared == nullptr || !Describe(declared, description))
        description = DescribeStored(
            cursor->row_ready ? sqlite3_column_type(cursor->statement, column) : SQLITE_NULL);
    if (size != nullptr) *size = description.size;
    if (type != nullptr) *type = description.type;
    if (display_size != nullptr) *display_size = description.size;
    if (precision != nullptr) *precision = description.precision;
    if (scale != nullptr) *scale = description.scale;
    if (nullable != nullptr)
        *nullable = IsNullable(sqlite3_db_handle(cursor->statement), cursor->statement, column);
    return Answer(cda, 0);
}

int32_t odefin(QVClientArea* cda, int32_t position, void* buffer, int32_t buffer_length,
               int32_t type, int32_t, int16_t* indicators, const char*, int32_t, int32_t,
               uint16_t* returned_lengths, uint16_t* return_codes) {
    ++gCallCount;
    Cursor* cursor = CursorOf(cda);
    if (cursor == nullptr) return kNoStatement;
    if (cursor->statement == nullptr) return Answer(cda, kNoStatement);
    if (position < 1 || position > cursor->column_count)
        return Answer(cda, kQVClientNotInSelectList);
    // Replaces the whole define of the column, so a pointer left null here switches that output
    // off. A define lasts over repeated oexec calls until the next oparse. A negative length
    // becomes 0, as TakeRow multiplies it as size_t to find the row's place.
    cursor->defines[position - 1] = Define{static_cast<uint8_t*>(buffer),
                                           buffer_length < 0 ? 0 : buffer_length,
                                           type,
                                           indicators,
                                           returned_lengths,
                                           return_codes};
    return Answer(cda, 0);
}

int32_t ofen(QVClientArea* cda, int32_t rows) {
    ++gCallCount;
    Cursor* cursor = CursorOf(cda);
    if (cursor == nullptr) return kNoStatement;
    if (cursor->statement == nullptr) return Answer(cda, kNoStatement);
    if (rows < 1) rows = 1;
    bool any_null = false;
    int32_t fetched = 0;
    while (fetched < rows) {
        // The row that oexec already stepped to is taken first. Stepping here without this test
        // would lose the first row of the query.
        if (!cursor->row_ready) {
            if (cursor->done) break;
            // Cleared before the step, which leaves the old row, so that oflng cannot read from it
            // if no new one comes.
            cursor->has_row = false;
            int step = sqlite3_step(cursor->statement);
            if (step == SQLITE_DONE) {
                cursor->done = true;
                break;
            }
            if (step != SQLITE_ROW)
                return AnswerStep(cda, LogonOf(cda), sqlite3_db_handle(cursor->statement));
        }
        cursor->row_ready = false;
        cursor->has_row = true;
        // TakeRow must stand on the left: with any_null first, the short circuit would skip
        // copying every row after the first null.
        any_null = TakeRow(cursor, fetched) || any_null;
        ++fetched;
    }
    // Adds up over the fetches of one run; oexec sets it back to 0.
    cda->rows_processed += uint32_t(fetched);
    // A short batch answers no data although its rows are stored. With 5 rows and batches of 3,
    // the first call gives 0 and a total of 3, the second no data and a total of 5. Callers must
    // look at rows_processed before stopping. Truncation shows just in the codes of the column.
    if (fetched < rows) return Answer(cda, kQVClientNoDataFound);
    return Answer(cda, any_null ? kQVClientNullValue : 0);
}

int32_t oflng(QVClientArea* cda, int32_t position, void* buffer, int32_t buffer_length, int32_t,
              uint32_t* r_length, int32_t offset) {
    ++gCallCount;
    Cursor* cursor = CursorOf(cda);
    if (cursor == nullptr) return kNoStatement;
    if (cursor->statement == nullptr) return Answer(cda, kNoStatement);
    if (position < 1 || position > cursor->column_count)
        return Answer(cda, kQVClientNotInSelectList);
    // Reads from the row fetched last, so after a batch of several rows the earlier ones cannot be
    // read in pieces.
    if (!cursor->has_row) return Answer(cda, kQVClientNoDataFound);
    const void* bytes = sqlite3_column_blob(cursor->statement, position - 1);
    int32_t size = sqlite3_column_bytes(cursor->statement, position - 1);
    int32_t copied = 0;
    // Reading at or past the end copies nothing and still answers 0, so a length of 0 marks the
    // end. A value of 10 bytes read with a buffer of 4 gives 4, 4 and 2 bytes at offsets 0, 4 and
    // 8, then 0. The tests also keep size - offset above 0.
    if (offset >= 0 && offset < size && buffer_length > 0) {
        copied = size - offset < buffer_length ? size - offset : buffer_length;
        std::memcpy(buffer, static_cast<const uint8_t*>(bytes) + offset, size_t(copied));
    }
    if (r_length != nullptr) *r_length = uint32_t(copied);
    return Answer(cda, 0);
}

int32_t oclose(QVClientArea* cda) {
    ++gCallCount;
    Cursor* cursor = CursorOf(cda);
    // Closing an area without a cursor succeeds, so a second oclose does no harm: the first one
    // cleared word 0.
    if (cursor == nullptr) return 0;
    ForgetStatement(cursor);
    delete cursor;
    Store(cda, 0, nullptr);
    return Answer(cda, 0);
}

}  // extern "C"

namespace {

// Ends the open transaction, if any, with COMMIT or ROLLBACK.
int32_t EndTransaction(QVClientArea* lda, const char* statement) {
    // Counted here for both callers, so ocom and orol must not count themselves.
    ++gCallCount;
    Session* session = SessionOf(lda);
    if (session == nullptr) return Answer(lda, kNotLoggedOn);
    // SQLite reports an error for COMMIT or ROLLBACK outside a transaction. Autocommit being on
    // means that none is open, and the call then succeeds without running anything.
    if (!sqlite3_get_autocommit(session->db) && !RunSql(session->db, statement))
        return AnswerStep(lda, lda, session->db);
    return Answer(lda, 0);
}

}  // namespace

extern "C" {

int32_t ocom(QVClientArea* lda) {
    return EndTransaction(lda, "COMMIT");
}

int32_t orol(QVClientArea* lda) {
    return EndTransaction(lda, "ROLLBACK");
}

int32_t oerhms(QVClientArea* lda, int16_t code, char* buffer, int32_t buffer_size) {
    ++gCallCount;
    if (buffer == nullptr || buffer_size <= 0) return 0;
    const char* text = "message not found";
    if (code == kOtherError) {
        const uint8_t* host = HostOf(lda);
        text =
            host != nullptr && host[0] != 0 ? reinterpret_cast<const char*>(host) : "unknown error";
    }
    // A code that is not in the table keeps the text chosen above, either "message not found" or,
    // for kOtherError, the text in the host area.
    for (const Message& message : kMessages)
        if (message.code == code) text = message.text;
    // Code 942 gives "ORA-00942: table or view does not exist", 39 characters. The result is the
    // full length even when the text was cut: a buffer of 20 holds 19 of them and a NUL, and the
    // call still returns 39.
    int written = std::snprintf(buffer, size_t(buffer_size), "ORA-%05d: %s", int(code), text);
    return written < 0 ? 0 : written;
}
}
