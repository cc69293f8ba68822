// The driver's connections and cursors over the client library.
#include "drivers/orabridge/oracle.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "drivers/orabridge/statement_text.h"
#include "foundation/assert.h"

namespace {

// The bytes the driver asks of a long or raw column per row, and of each later piece.
constexpr int32_t kLongBufferBytes = 64004;
// The first piece is copied out of the row buffer and the later ones are asked of oflng, each at
// most this long.
constexpr int32_t kPieceBytes = 64000;
// Two pieces: the one copied from the row buffer and the first that oflng brings.
constexpr int32_t kFirstPieceBufferBytes = 128000;
// The error text of a failed logon, and of a failed statement.
constexpr int32_t kLogonTextBytes = 600;
constexpr int32_t kStatementTextBytes = 512;
// A code of the driver's own: it ran out of memory before any call could fail.
constexpr int16_t kNoMemory = -1;

const char kEmpty[1] = {'\0'};

// The fetch of a column by its internal type: type code, external type and buffer bytes.
struct ColumnForm {
    int32_t type_code;
    int32_t external_type;
    int32_t bytes;
};

// The described size sets the buffer only for columns fetched as strings. Size 10 gives (11 & ~3)
// + 4 = 12 and size 11 gives 12 + 4 = 16, so the result is at least size + 2. Size 0 still gives 4
// bytes.
ColumnForm FormOf(int16_t internal_type, int32_t size, int16_t scale) {
    // The size and a NUL, rounded down to a word, and a word more.
    int32_t rounded = ((size + 1) & ~int32_t(3)) + 4;
    switch (internal_type) {
        case 1:
        case 96:
            return {kQVDatabaseTypeCharacter, kQVClientTypeString, rounded};
        case 2:
            // Numbers travel as text; the scale only picks the type code. Scale 0 is whole, and
            // any other scale, a negative one included, is decimal.
            return {scale != 0 ? kQVDatabaseTypeDecimal : kQVDatabaseTypeWhole, kQVClientTypeString,
                    rounded};
        // The long raw forms ignore the described size. Their external type is also what later
        // lets TakeRow fetch a truncated value in pieces.
        case 8:
            return {kQVDatabaseTypeOther, kQVClientTypeLongRaw, kLongBufferBytes};
        case 12:
            return {kQVDatabaseTypeDate, kQVClientTypeString, rounded};
        case 23:
        case 24:
            return {kQVDatabaseTypeBinary, kQVClientTypeLongRaw, kLongBufferBytes};
        default:
            return {kQVDatabaseTypeOther, kQVClientTypeString, rounded};
    }
}

}  // namespace

// Only for an area that oopen has opened. The area is freed whatever oclose returns, and null is
// accepted, so a cursor may be closed more than once.
void QVOracleFreeArea(QVClientArea* area) {
    if (area == nullptr) return;
    (void)oclose(area);
    delete area;
}

// ---- Columns --------------------------------------------------------------------------------

QVOracleField::~QVOracleField() {
    // The inherited data pointer points into row_buffer or piece_buffer, so owns_data must stay
    // false for these columns; otherwise the base destructor would free the same memory again.
    std::free(row_buffer);
    std::free(indicators);
    std::free(returned_lengths);
    std::free(return_codes);
    std::free(piece_buffer);
}

// ---- Cursors --------------------------------------------------------------------------------

QVOracleCursor::~QVOracleCursor() {
    Close();
}

// May be repeated, since the area pointer is cleared once freed. Setting eof makes a later Next
// return before it touches the missing area.
void QVOracleCursor::Close() {
    FreeFields();
    QVOracleFreeArea(area);
    area = nullptr;
    bof = false;
    eof = true;
    field_count = 0;
    record_count = 0;
    record_number = 0;
}

int16_t QVOracleCursor::GetReturnCode() const {
    return area != nullptr ? area->return_code : 0;
}

// A code of 0 leaves the buffer as it was, so the last text stays readable after Close. The end of
// the rows is a code too and gets its text here. The lookup needs the connection's logon area,
// which must therefore outlive the cursor.
const char* QVOracleCursor::GetErrorMessage() {
    int16_t code = GetReturnCode();
    if (code != 0) (void)oerhms(logon_area, code, error_buffer, sizeof error_buffer);
    return error_buffer;
}

// Rows come forward only: First, Last, Prev and Move refuse and leave the current row as it is.
bool QVOracleCursor::First() {
    return false;
}

bool QVOracleCursor::Last() {
    return false;
}

bool QVOracleCursor::Prev() {
    return false;
}

bool QVOracleCursor::Move(int32_t) {
    return false;
}

bool QVOracleCursor::Open(QVDatabaseConnection* owner, QVClientArea* logon,
                          QVClientArea* statement_area) {
    // Stored before the first check, so the cursor owns the area even when Open fails, and the
    // caller then only deletes the cursor.
    area = statement_area;
    logon_area = logon;
    if (owner == nullptr || !owner->IsConnected()) return false;
    connection = owner;
    record_count = -1;
    batch_size = 1;
    batch_rows = 0;
    if (!DescribeColumns()) return false;
    bof = true;
    eof = false;
    batch_position = 0;
    // Next counts up from -1, so the first row becomes number 0. That row is fetched right here:
    // callers look at IsEOF first and call Next only for the second row. An empty result still
    // opens.
    record_number = -1;
    (void)Next();
    return true;
}

// Works in two passes: the first counts columns until odescr fails, the second describes each
// again and gives it buffers. With three columns, positions 1 to 3 succeed and 4 ends the count.
bool QVOracleCursor::DescribeColumns() {
    int32_t count = 0;
    for (;;) {
        int32_t size = 0, display_size = 0, name_length = int32_t(kQVDatabaseFieldNameMaximum);
        int16_t type = 0, precision = 0, scale = 0, nullable = 0;
        char name[kQVDatabaseFieldNameMaximum + 1];
        if (odescr(area, count + 1, &size, &type, name, &name_length, &display_size, &precision,
                   &scale, &nullable) != 0)
            break;
        ++count;
    }
    if (count == 0) return true;
    // The pointers start as null and field_count is set before the loop, so a failure partway
    // leaves null entries for the columns not yet made.
    fields = new (std::nothrow) QVDatabaseField*[size_t(count)]();
    if (fields == nullptr) return false;
    field_count = count;
    for (int32_t position = 1; position <= count; ++position) {
        auto* field = new (std::nothrow) QVOracleField;
        if (field == nullptr) return false;
        // Put in the list before any later step can fail, so the early returns below need no
        // cleanup of their own.
        fields[position - 1] = field;
        int32_t size = 0, display_size = 0, name_length = int32_t(kQVDatabaseFieldNameMaximum);
        int16_t type = 0, precision = 0, scale = 0, nullable = 0;
        if (odescr(area, position, &size, &type, field->name, &name_length, &display_size,
                   &precision, &scale, &nullable) != 0)
            return false;
        // The name is terminated here by its returned length. A length outside 0 to 255 gives an
        // empty name instead of a write beyond the array.
        if (name_length < 0 || name_length > int32_t(kQVDatabaseFieldNameMaximum)) name_length = 0;
        field->name[name_length] = '\0';
        field->column_number = position;
        field->not_null = nullable == 0;
        ColumnForm form = FormOf(type, size < 0 ? 0 : size, scale);
        field->type_code = form.type_code;
        field->external_type = form.external_type;
        field->maximum_length = form.bytes;
        // A byte more than the rows hold, for the NUL of the string form.
        field->row_buffer =
            static_cast<char*>(std::malloc(size_t(batch_size) * size_t(form.bytes) + 1));
        field->indicators = static_cast<int16_t*>(std::calloc(size_t(batch_size), 2));
        field->returned_lengths = static_cast<uint16_t*>(std::calloc(size_t(batch_size), 2));
        field->return_codes = static_cast<uint16_t*>(std::calloc(size_t(batch_size), 2));
        if (field->row_buffer == nullptr || field->indicators == nullptr ||
            field->returned_lengths == nullptr || field->return_codes == nullptr)
            return false;
        // The library keeps these addresses and writes to them at each fetch, so the buffers must
        // not move or be freed while the area is still fetched from.
        if (odefin(area, position, field->row_buffer, form.bytes, form.external_type, -1,
                   field->indicators, nullptr, -1, -1, field->returned_lengths,
                   field->return_codes) != 0)
            return false;
    }
    return true;
}

bool QVOracleCursor::Next() {
    // Columns freed by FreeFields leave nothing to fetch into.
    if (field_count == 0 || fields == nullptr || eof) return false;
    bof = false;
    (void)ofen(area, 1);
    // A null column is no failure of the row. The code is cleared so that the row counts as
    // fetched; TakeRow marks the column from its own return code.
    if (area->return_code == kQVClientNullValue) area->return_code = 0;
    if (area->return_code == 0) {
        batch_rows = 1;
        batch_position = 0;
        ++record_number;
        // bof holds while the first row is current and is dropped by the next call.
        if (record_number == 0) bof = true;
        TakeRow();
        return true;
    }
    // The number of rows is known only once the end is reached. Any other fetch error also ends
    // the cursor but leaves the count at -1.
    if (area->return_code == kQVClientNoDataFound) record_count = int32_t(area->rows_processed);
    batch_rows = 0;
    eof = true;
    return false;
}

void QVOracleCursor::TakeRow() {
    for (int32_t i = 0; i < field_count; ++i) {
        QV_ASSERT(fields[i] != nullptr);
        auto& field = static_cast<QVOracleField&>(*fields[i]);
        // Frees the previous row's long value, so a pointer a caller got from that row is invalid
        // from here on.
        std::free(field.piece_buffer);
        field.piece_buffer = nullptr;
        field.data = field.row_buffer + size_t(batch_position) * size_t(field.maximum_length);
        // Lengths arrive in 16 bits, at most 65535, which the 64004 bytes of a long buffer stay
        // within.
        field.data_length = field.returned_lengths[batch_position];
        // Batches are one row: the extra byte follows it.
        field.data_capacity = field.maximum_length + 1;
        switch (field.return_codes[batch_position]) {
            case 0:
                field.is_null = false;
                break;
            case kQVClientTruncated:
                if (field.external_type == kQVClientTypeLongRaw) {
                    FetchPieces(field);
                    break;
                }
                // A string that did not fit is reported as null, not as a shortened value. Any
                // other column error is treated likewise below.
                field.is_null = true;
                break;
            default:
                field.is_null = true;
                break;
        }
    }
}

// Builds the whole value from the row buffer and further oflng calls. For 150000 bytes, 64000 are
// copied, then oflng brings 64000 at offset 64000 and 22000 at offset 128000. The loop ends when a
// call fails or brings no bytes.
void QVOracleCursor::FetchPieces(QVOracleField& field) {
    // Stays null until the value is complete, so the returns for lack of memory leave a null
    // column.
    field.is_null = true;
    size_t capacity = size_t(kFirstPieceBufferBytes) + 1;
    char* whole = static_cast<char*>(std::malloc(capacity));
    if (whole == nullptr) return;
    int32_t length = field.data_length < kPieceBytes ? field.data_length : kPieceBytes;
    std::memcpy(whole, field.data, size_t(length));
    for (;;) {
        uint32_t piece = 0;
        if (oflng(area, field.column_number, whole + length, kPieceBytes, kQVClientTypeLongRaw,
                  &piece, length) != 0 ||
            piece == 0 || piece > uint32_t(kPieceBytes))
            break;
        // A value of 2 GiB stops at what the lengths can count.
        if (length > INT32_MAX - kPieceBytes * 2 - 1) break;
        length += int32_t(piece);
        // Keeps room for one more full piece and a NUL beyond length, as the next oflng writes
        // without a check of its own. The limit tested above keeps this sum within INT32_MAX, so
        // the cast into data_capacity loses nothing.
        capacity = size_t(length) + size_t(kPieceBytes) + 1;
        void* grown = std::realloc(whole, capacity);
        // A failed realloc leaves the old block allocated, so it is freed here.
        if (grown == nullptr) {
            std::free(whole);
            return;
        }
        whole = static_cast<char*>(grown);
    }
    // piece_buffer is the owner and data only points to it; TakeRow frees it at the next row.
    field.piece_buffer = whole;
    field.data = whole;
    field.data_length = length;
    field.data_capacity = int32_t(capacity);
    field.is_null = false;
}

// ---- Connections ----------------------------------------------------------------------------

QVOracleConnection::~QVOracleConnection() {
    (void)Disconnect();
}

int32_t QVOracleConnection::GetConnectionState() {
    return -1;
}

// Besides the calls made on the logon area itself, SqlQuery copies its cursor's code there.
// SqlExecute does not, and reports by its result and the error text.
bool QVOracleConnection::HasError() {
    return logon_area.return_code != 0;
}

bool QVOracleConnection::Connect(const char* const* arguments, int32_t count) {
    if (connected) return true;
    // Index 0 is the connect string, 2 and 3 are the other two logon strings, and 1 is not read.
    // Empty strings at 2 and 3 are passed as null.
    if (arguments == nullptr || count < 4) return false;
    auto given = [](const char* text) {
        return text != nullptr && text[0] != '\0' ? text : nullptr;
    };
    // The library requires a zeroed host area before olog, also when connecting again.
    std::memset(host_area, 0, sizeof host_area);
    const char* connect = arguments[0] != nullptr ? arguments[0] : kEmpty;
    if (olog(&logon_area, host_area, given(arguments[2]), -1, given(arguments[3]), -1, connect, -1,
             0) == 0) {
        state = 1;
        connected = true;
        return true;
    }
    std::free(error_text);
    // Zeroed memory, so the text is terminated even if nothing is written. Without memory it stays
    // null and GetErrorMessage gives an empty string.
    error_text = static_cast<char*>(std::calloc(kLogonTextBytes, 1));
    if (error_text != nullptr)
        (void)oerhms(&logon_area, logon_area.return_code, error_text, kLogonTextBytes);
    return false;
}

bool QVOracleConnection::Disconnect() {
    if (!connected) return false;
    // The cursors' areas were opened on this logon, so they are closed before ologof ends it.
    DeleteAllCursors();
    int32_t result = ologof(&logon_area);
    // Cleared even when ologof fails, so the destructor does not log off a second time.
    connected = false;
    return result == 0;
}

const char* QVOracleConnection::GetConnectionType() {
    return "oracle";
}

void QVOracleConnection::SetServerError(int16_t code) {
    char text[kStatementTextBytes];
    // The driver's own code means nothing to the server, so it gets a fixed text.
    if (code == kNoMemory)
        std::strcpy(text, "out of memory");
    else
        (void)oerhms(&logon_area, code, text, sizeof text);
    (void)SetErrorText(text);
}

// Opens, parses, binds and executes in that order. The first failure is kept in code, which skips
// the remaining steps and leads to one common cleanup.
QVClientArea* QVOracleConnection::RunStatement(const char* statement,
                                               const QVDatabaseBindValue* values,
                                               int32_t value_count, int16_t& r_code) {
    // Without values the count is 0, and the statement is then passed on unchanged, its
    // placeholders not rewritten.
    if (values == nullptr || value_count < 0) value_count = 0;
    auto* area = new (std::nothrow) QVClientArea{};
    if (area == nullptr) {
        r_code = kNoMemory;
        return nullptr;
    }
    if (oopen(area, &logon_area, nullptr, -1, -1, nullptr, -1) != 0) {
        r_code = area->return_code;
        // Nothing was opened, so the area is deleted directly, without oclose.
        delete area;
        return nullptr;
    }
    size_t length = statement != nullptr ? std::strlen(statement) : 0;
    char* text = static_cast<char*>(std::malloc(length + 1));
    // A placeholder takes two bytes at least, so the text bounds their number.
    int32_t room = value_count;
    // For a text of 10 bytes and 100 values, room is 6. The extra element allocated below keeps
    // the size above zero, so a null result can only mean lack of memory.
    if (size_t(room) > length / 2 + 1) room = int32_t(length / 2 + 1);
    int32_t* numbers = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(room + 1)));
    int32_t count = 0;
    int16_t code = 0;
    if (text == nullptr || numbers == nullptr) {
        code = kNoMemory;
    } else if (value_count == 0) {
        std::memcpy(text, statement != nullptr ? statement : kEmpty, length + 1);
    } else if (!QVStatementRewritePlaceholders(statement, length, value_count, text, length,
                                               numbers, room, count)) {
        // Refused before the library sees it: the server's own word for it.
        code = kQVClientNotAllBound;
    }
    if (code == 0 && oparse(area, text, int32_t(length), 1, 2) != 0) code = area->return_code;
    for (int32_t k = 1; code == 0 && k <= count; ++k) {
        // numbers holds the 1-based value number of each placeholder. With {2, 1, 2}, placeholders
        // 1 to 3 take values[1], values[0] and values[1]. The library keeps the address until
        // oexec, so the caller's data must last through this call.
        const QVDatabaseBindValue& value = values[numbers[k - 1] - 1];
        int32_t type = value.binary != 0 ? kQVClientTypeLongRaw : kQVClientTypeCharacter;
        if (obndrn(area, k, value.address, value.length, type, -1, nullptr, nullptr, -1, -1) != 0)
            code = area->return_code;
    }
    if (code == 0 && oexec(area) != 0) code = area->return_code;
    std::free(text);
    std::free(numbers);
    if (code != 0) {
        QVOracleFreeArea(area);
        r_code = code;
        return nullptr;
    }
    return area;
}

bool QVOracleConnection::SqlExecute(const char* statement, const QVDatabaseBindValue* values,
                                    int32_t value_count, int32_t* r_affected_rows) {
    if (!connected) return false;
    int16_t code = 0;
    QVClientArea* area = RunStatement(statement, values, value_count, code);
    if (area == nullptr) {
        SetServerError(code);
        return false;
    }
    // Read before the area that holds it is freed.
    if (r_affected_rows != nullptr) *r_affected_rows = int32_t(area->rows_processed);
    QVOracleFreeArea(area);
    (void)SetErrorText(nullptr);
    return true;
}

QVDatabaseCursor* QVOracleConnection::SqlQuery(const char* statement,
                                               const QVDatabaseBindValue* values,
                                               int32_t value_count, bool) {
    if (!connected) return nullptr;
    int16_t code = 0;
    QVClientArea* area = RunStatement(statement, values, value_count, code);
    if (area == nullptr) {
        // The statement's area is already gone, so its code is kept in the logon area for
        // HasError.
        logon_area.return_code = code;
        SetServerError(code);
        return nullptr;
    }
    auto* cursor = new (std::nothrow) QVOracleCursor;
    if (cursor == nullptr) {
        QVOracleFreeArea(area);
        SetServerError(kNoMemory);
        return nullptr;
    }
    cursor->id = QVDatabaseNextId();
    bool opened = cursor->Open(this, &logon_area, area);
    // Must be read before the cursor is deleted below, as that frees the area holding the code.
    code = cursor->GetReturnCode();
    if (opened && AppendCursor(cursor)) {
        (void)SetErrorText(nullptr);
    } else {
        // Deleting the cursor also closes the area it took over in Open.
        delete cursor;
        cursor = nullptr;
        SetServerError(opened ? kNoMemory : code);
    }
    logon_area.return_code = code;
    return cursor;
}

void QVOracleConnection::DoNothing() {}

bool QVOracleConnection::Commit() {
    return ocom(&logon_area) == 0;
}

bool QVOracleConnection::Rollback() {
    return orol(&logon_area) == 0;
}

const char* QVOracleConnection::GetErrorMessage(bool force) {
    // With force the stored text is given even while the logon area holds 0, which can be so after
    // a failed SqlExecute.
    if (!force && !HasError()) return kEmpty;
    return error_text != nullptr ? error_text : kEmpty;
}

// A null buffer asks for the size. Tables EMP and DEPT give 4 + 5 = 9, the bytes of both names,
// one newline and the NUL. With a buffer of 8 bytes only EMP is written; the result is still true
// and x_size is unchanged.
bool QVOracleConnection::GetTableList(char* buffer, int32_t* x_size) {
    if (x_size == nullptr) return false;
    QVDatabaseCursor* cursor = SqlQuery("select tname from tab", nullptr, 0, false);
    if (cursor == nullptr) return false;
    int32_t size = *x_size, used = 0, total = 0;
    bool full = false;
    for (bool row = !cursor->IsEOF(); row; row = cursor->Next()) {
        const char* name = cursor->GetFieldDataString(1);
        int32_t length = name != nullptr ? int32_t(std::strlen(name)) : 0;
        total += length + 1;
        if (buffer == nullptr || full) continue;
        int32_t separator = used > 0 ? 1 : 0;
        if (used + separator + length + 1 > size) {
            // Stays set for the remaining rows, so a shorter later name is not written after a
            // skipped one.
            full = true;
            continue;
        }
        if (separator != 0) buffer[used++] = '\n';
        std::memcpy(buffer + used, name, size_t(length));
        used += length;
    }
    if (buffer == nullptr)
        *x_size = total;
    else if (size > 0)
        buffer[used] = '\0';
    (void)DeleteCursor(cursor->id);
    return true;
}

int32_t QVOracleConnection::GetTypeCode() {
    return 2;
}

// ---- Exports --------------------------------------------------------------------------------

extern "C" QVDatabaseConnection* newdbconnectionref() {
    int32_t id = QVDatabaseNextId();
    // setidcounterref must have been called first: without a counter there is no id and no
    // connection is made.
    if (id == 0) return nullptr;
    auto* connection = new (std::nothrow) QVOracleConnection;
    if (connection != nullptr) connection->id = id;
    return connection;
}
