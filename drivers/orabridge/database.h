// The binary interface through which the database external drives a database driver: four C
// exports and three classes whose virtual operations it calls by slot number.
//
// The slot order is part of that interface: slots 0 and 1 are the complete and the deleting
// destructor (as this compiler's C++ ABI lays them out), then the operations in the order they
// are declared here. Never reorder, insert or remove a virtual member; a new one goes last.
#pragma once

#include <cstddef>
#include <cstdint>

// One bind value of a statement: the first record is for placeholder number 1.
struct QVDatabaseBindValue {
    const void* address;
    int32_t length;
    // Non-zero: binary data; 0: text.
    int32_t binary;
};

// The type codes of columns as the interface names them.
enum : int32_t {
    kQVDatabaseTypeCharacter = 2,
    kQVDatabaseTypeOther = 3,
    kQVDatabaseTypeBinary = 5,
    kQVDatabaseTypeDate = 7,
    kQVDatabaseTypeDecimal = 10,
    kQVDatabaseTypeWhole = 12,
};

// The largest column name, without its NUL.
constexpr size_t kQVDatabaseFieldNameMaximum = 255;

// One column of a cursor, with the value of its current row.
class QVDatabaseField {
public:
    QVDatabaseField() = default;
    QVDatabaseField(const QVDatabaseField&) = delete;
    QVDatabaseField& operator=(const QVDatabaseField&) = delete;
    // Slots 0 and 1.
    virtual ~QVDatabaseField();

    char name[kQVDatabaseFieldNameMaximum + 1] = {};
    // 1-based.
    int32_t column_number = 0;
    // The size of one row's buffer.
    int32_t maximum_length = 0;
    int32_t data_length = 0;
    char* data = nullptr;
    int32_t type_code = 0;
    // When set the destructor frees data (allocated with std::malloc).
    bool owns_data = false;
    // Declared NOT NULL; the interface does not use it.
    bool not_null = false;
    bool is_null = false;
    // The bytes data may be written to, the value included: the string form writes its NUL
    // inside them only. Every buffer a driver allocates has a byte more than its data.
    int32_t data_capacity = 0;
};

class QVDatabaseConnection;

// One result set.
class QVDatabaseCursor {
public:
    QVDatabaseCursor() = default;
    QVDatabaseCursor(const QVDatabaseCursor&) = delete;
    QVDatabaseCursor& operator=(const QVDatabaseCursor&) = delete;
    // Slots 0 and 1.
    virtual ~QVDatabaseCursor();

    virtual void Close() = 0;                                                   // 2
    virtual bool IsOpen();                                                      // 3
    virtual QVDatabaseConnection* GetConnection();                              // 4
    virtual bool HasError();                                                    // 5
    virtual const char* GetErrorMessage();                                      // 6
    virtual bool IsEOF();                                                       // 7
    virtual bool IsBOF();                                                       // 8
    virtual bool First() = 0;                                                   // 9
    virtual bool Last() = 0;                                                    // 10
    virtual bool Next() = 0;                                                    // 11
    virtual bool Prev() = 0;                                                    // 12
    virtual int32_t GetFieldCount();                                            // 13
    virtual int32_t GetRecordCount();                                           // 14
    virtual int32_t GetRecordNumber();                                          // 15
    virtual int32_t GetFieldMaxLength(int32_t column);                          // 16
    virtual int32_t GetFieldType(int32_t column);                               // 17
    virtual const char* GetFieldName(int32_t column);                           // 18
    virtual const char* GetFieldDataBinary(int32_t column, int32_t* r_length);  // 19
    virtual const char* GetFieldDataString(int32_t column);                     // 20
    virtual bool GetFieldIsNull(int32_t column);                                // 21
    virtual int32_t GetTypeCode();                                              // 22
    virtual bool Move(int32_t record_number);                                   // 23
    virtual void FreeFields();                                                  // 24

    int32_t id = 0;
    bool bof = false;
    bool eof = true;
    int32_t record_number = -1;
    // -1 while unknown.
    int32_t record_count = -1;
    int32_t field_count = 0;
    QVDatabaseField** fields = nullptr;
    QVDatabaseConnection* connection = nullptr;
    int32_t batch_size = 1;
    bool batch_mode = false;

protected:
    // The column of a 1-based number, or null out of range.
    QVDatabaseField* FieldAt(int32_t column) const;
};

// The open cursors of a connection, in creation order.
struct QVDatabaseCursorList {
    QVDatabaseCursor** items = nullptr;
    int32_t count = 0;
    int32_t capacity = 0;
};

// One server session.
class QVDatabaseConnection {
public:
    QVDatabaseConnection() = default;
    QVDatabaseConnection(const QVDatabaseConnection&) = delete;
    QVDatabaseConnection& operator=(const QVDatabaseConnection&) = delete;
    // Slots 0 and 1. Frees the error text and the list; a driver disconnects in its own.
    virtual ~QVDatabaseConnection();

    virtual bool IsConnected();                                             // 2
    virtual int32_t GetConnectionState();                                   // 3
    virtual bool HasError() = 0;                                            // 4
    virtual bool Connect(const char* const* arguments, int32_t count) = 0;  // 5
    virtual bool Disconnect() = 0;                                          // 6
    virtual const char* GetConnectionType() = 0;                            // 7
    virtual bool SqlExecute(const char* statement, const QVDatabaseBindValue* values,
                            int32_t value_count, int32_t* r_affected_rows) = 0;  // 8
    virtual QVDatabaseCursor* SqlQuery(const char* statement, const QVDatabaseBindValue* values,
                                       int32_t value_count, bool flag) = 0;  // 9
    virtual void DoNothing() = 0;                                            // 10
    virtual bool Commit() = 0;                                               // 11
    virtual bool Rollback() = 0;                                             // 12
    virtual const char* GetErrorMessage(bool force) = 0;                     // 13
    virtual QVDatabaseCursorList* GetCursorList();                           // 14
    virtual bool DeleteCursor(int32_t cursor_id);                            // 15
    virtual QVDatabaseCursor* FindCursor(int32_t cursor_id);                 // 16
    virtual QVDatabaseCursor* GetCursorAt(int32_t position);                 // 17
    virtual int32_t CountCursors();                                          // 18
    virtual bool GetTableList(char* buffer, int32_t* x_size) = 0;            // 19
    virtual void AddCursor(QVDatabaseCursor* cursor);                        // 20
    virtual void DeleteAllCursors();                                         // 21
    virtual int32_t GetTypeCode() = 0;                                       // 22

    int32_t id = 0;
    bool connected = false;
    int32_t state = 0;
    QVDatabaseCursorList cursors;
    // Owned (std::malloc), or null.
    char* error_text = nullptr;

protected:
    // Appends the cursor; false when the list cannot grow (the cursor is not added).
    [[nodiscard]] bool AppendCursor(QVDatabaseCursor* cursor);
    // Replaces the error text with a copy of text (null forgets it); false without memory, the
    // text then forgotten.
    [[nodiscard]] bool SetErrorText(const char* text);
};

// The next id of the external's counter (incremented first), 0 when no counter was given.
int32_t QVDatabaseNextId();

extern "C" {
// The driver's exports.
QVDatabaseConnection* newdbconnectionref();
void releasedbconnectionref(QVDatabaseConnection* connection);
int32_t* setidcounterref(int32_t* counter);
// The external's callback table (three functions: (integer) to integer, (integer) to pointer,
// (integer, integer) to integer): kept, never called.
void* setcallbacksref(void* callbacks);
}
