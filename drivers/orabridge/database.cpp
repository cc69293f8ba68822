// The driver-independent behaviour of columns, cursors and connections, and the exports.
#include "drivers/orabridge/database.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// What the external gave through the exports, kept for the life of the library.
struct QVDatabaseDriverState {
    int32_t* id_counter = nullptr;
    void* callbacks = nullptr;
};

QVDatabaseDriverState& DriverState() {
    static QVDatabaseDriverState state;
    return state;
}

// The value of a null or empty column: never written to.
const char kEmpty[1] = {'\0'};

}  // namespace

int32_t QVDatabaseNextId() {
    int32_t* counter = DriverState().id_counter;
    if (counter == nullptr) return 0;
    return ++*counter;
}

// ---- Columns --------------------------------------------------------------------------------

QVDatabaseField::~QVDatabaseField() {
    if (owns_data) std::free(data);
}

// ---- Cursors --------------------------------------------------------------------------------

QVDatabaseCursor::~QVDatabaseCursor() {
    FreeFields();
}

QVDatabaseField* QVDatabaseCursor::FieldAt(int32_t column) const {
    if (column < 1 || column > field_count || fields == nullptr) return nullptr;
    return fields[column - 1];
}

bool QVDatabaseCursor::IsOpen() {
    return field_count != 0;
}

QVDatabaseConnection* QVDatabaseCursor::GetConnection() {
    return connection;
}

bool QVDatabaseCursor::HasError() {
    return connection != nullptr && connection->HasError();
}

const char* QVDatabaseCursor::GetErrorMessage() {
    return connection != nullptr ? connection->GetErrorMessage(false) : kEmpty;
}

bool QVDatabaseCursor::IsEOF() {
    return eof;
}

bool QVDatabaseCursor::IsBOF() {
    return bof;
}

int32_t QVDatabaseCursor::GetFieldCount() {
    return field_count;
}

int32_t QVDatabaseCursor::GetRecordCount() {
    return record_count;
}

int32_t QVDatabaseCursor::GetRecordNumber() {
    return record_number;
}

int32_t QVDatabaseCursor::GetFieldMaxLength(int32_t column) {
    QVDatabaseField* field = FieldAt(column);
    return field != nullptr ? field->maximum_length : 0;
}

int32_t QVDatabaseCursor::GetFieldType(int32_t column) {
    QVDatabaseField* field = FieldAt(column);
    return field != nullptr ? field->type_code : 0;
}

const char* QVDatabaseCursor::GetFieldName(int32_t column) {
    QVDatabaseField* field = FieldAt(column);
    return field != nullptr ? field->name : nullptr;
}

const char* QVDatabaseCursor::GetFieldDataBinary(int32_t column, int32_t* r_length) {
    QVDatabaseField* field = FieldAt(column);
    if (field == nullptr) return nullptr;
    if (field->is_null || field->data_length <= 0 || field->data == nullptr) {
        if (r_length != nullptr) *r_length = 0;
        return kEmpty;
    }
    if (r_length != nullptr) *r_length = field->data_length;
    return field->data;
}

const char* QVDatabaseCursor::GetFieldDataString(int32_t column) {
    int32_t length = 0;
    const char* value = GetFieldDataBinary(column, &length);
    if (value == nullptr || value == kEmpty) return value;
    QVDatabaseField* field = FieldAt(column);
    // The NUL goes just after the value, and only inside the buffer.
    if (length < field->data_capacity) field->data[length] = '\0';
    return value;
}

bool QVDatabaseCursor::GetFieldIsNull(int32_t column) {
    QVDatabaseField* field = FieldAt(column == 0 ? 1 : column);
    return field != nullptr && field->is_null;
}

int32_t QVDatabaseCursor::GetTypeCode() {
    return 3;
}

bool QVDatabaseCursor::Move(int32_t target) {
    if (target < 0 || target >= record_count) return false;
    if (target == record_number) return true;
    while (record_number != target) {
        bool stepped = target > record_number ? Next() : Prev();
        if (!stepped) return false;
    }
    bof = false;
    eof = false;
    return true;
}

void QVDatabaseCursor::FreeFields() {
    if (fields != nullptr) {
        for (int32_t i = 0; i < field_count; ++i)
            delete fields[i];
        delete[] fields;
    }
    fields = nullptr;
}

// ---- Connections ----------------------------------------------------------------------------

QVDatabaseConnection::~QVDatabaseConnection() {
    DeleteAllCursors();
    std::free(cursors.items);
    std::free(error_text);
}

bool QVDatabaseConnection::IsConnected() {
    return connected;
}

int32_t QVDatabaseConnection::GetConnectionState() {
    return state < 0 ? -state : state;
}

QVDatabaseCursorList* QVDatabaseConnection::GetCursorList() {
    return &cursors;
}

bool QVDatabaseConnection::DeleteCursor(int32_t cursor_id) {
    for (int32_t i = 0; i < cursors.count; ++i) {
        QVDatabaseCursor* cursor = cursors.items[i];
        if (cursor->id != cursor_id) continue;
        std::memmove(cursors.items + i, cursors.items + i + 1,
                     sizeof(QVDatabaseCursor*) * size_t(cursors.count - i - 1));
        --cursors.count;
        delete cursor;
        return true;
    }
    return false;
}

QVDatabaseCursor* QVDatabaseConnection::FindCursor(int32_t cursor_id) {
    for (int32_t i = 0; i < cursors.count; ++i)
        if (cursors.items[i]->id == cursor_id) return cursors.items[i];
    return nullptr;
}

QVDatabaseCursor* QVDatabaseConnection::GetCursorAt(int32_t position) {
    if (position < 0 || position >= cursors.count) return nullptr;
    return cursors.items[position];
}

int32_t QVDatabaseConnection::CountCursors() {
    return cursors.count;
}

void QVDatabaseConnection::AddCursor(QVDatabaseCursor* cursor) {
    // The slot has no result: a cursor that finds no room stays the caller's.
    (void)AppendCursor(cursor);
}

bool QVDatabaseConnection::AppendCursor(QVDatabaseCursor* cursor) {
    if (cursor == nullptr) return false;
    // Listed twice, a cursor would be deleted twice.
    for (int32_t i = 0; i < cursors.count; ++i)
        if (cursors.items[i] == cursor) return true;
    if (cursors.count == cursors.capacity) {
        int32_t capacity = cursors.capacity == 0 ? 4 : cursors.capacity * 2;
        if (capacity <= cursors.capacity) return false;
        void* grown = std::realloc(cursors.items, sizeof(QVDatabaseCursor*) * size_t(capacity));
        if (grown == nullptr) return false;
        cursors.items = static_cast<QVDatabaseCursor**>(grown);
        cursors.capacity = capacity;
    }
    cursors.items[cursors.count++] = cursor;
    return true;
}

void QVDatabaseConnection::DeleteAllCursors() {
    // Each from the end, so that a cursor's destructor never sees a half-emptied list.
    while (cursors.count > 0) {
        QVDatabaseCursor* cursor = cursors.items[--cursors.count];
        delete cursor;
    }
}

bool QVDatabaseConnection::SetErrorText(const char* text) {
    std::free(error_text);
    error_text = nullptr;
    if (text == nullptr) return true;
    size_t length = std::strlen(text);
    error_text = static_cast<char*>(std::malloc(length + 1));
    if (error_text == nullptr) return false;
    std::memcpy(error_text, text, length + 1);
    return true;
}

// ---- Exports --------------------------------------------------------------------------------

extern "C" {

void releasedbconnectionref(QVDatabaseConnection* connection) {
    delete connection;
}

int32_t* setidcounterref(int32_t* counter) {
    DriverState().id_counter = counter;
    return counter;
}

void* setcallbacksref(void* callbacks) {
    DriverState().callbacks = callbacks;
    return callbacks;
}
}
