// Connections and cursors of the driver over the client library's version-7 calls.
#pragma once

#include "drivers/orabridge/clntsh/client_library.h"
#include "drivers/orabridge/database.h"

// A column fetched one row at a time into buffers of its own.
class QVOracleField : public QVDatabaseField {
public:
    ~QVOracleField() override;

    // 5 (a string with its NUL) or 24 (bytes).
    int32_t external_type = kQVClientTypeString;
    // One row of maximum_length bytes per batch row, and a byte more.
    char* row_buffer = nullptr;
    int16_t* indicators = nullptr;
    uint16_t* returned_lengths = nullptr;
    uint16_t* return_codes = nullptr;
    // The whole of a long value fetched in pieces, for the current row.
    char* piece_buffer = nullptr;
};

class QVOracleCursor : public QVDatabaseCursor {
public:
    ~QVOracleCursor() override;

    void Close() override;
    const char* GetErrorMessage() override;
    bool First() override;
    bool Last() override;
    bool Next() override;
    bool Prev() override;
    bool Move(int32_t record_number) override;

    // Takes over the cursor area of a statement that ran on the owner's logon area and
    // describes its columns; false when a column could not be defined (the area then closed and
    // freed with the cursor).
    [[nodiscard]] bool Open(QVDatabaseConnection* owner, QVClientArea* logon,
                            QVClientArea* statement_area);
    // The return code of the cursor area, 0 without one.
    int16_t GetReturnCode() const;

    QVClientArea* area = nullptr;
    // The owner's, for the texts of the area's codes.
    QVClientArea* logon_area = nullptr;
    int32_t batch_position = 0;
    int32_t batch_rows = 0;

private:
    [[nodiscard]] bool DescribeColumns();
    void TakeRow();
    void FetchPieces(QVOracleField& field);

    // The last text GetErrorMessage gave: kept per cursor, not shared by all of them.
    char error_buffer[512] = {};
};

class QVOracleConnection : public QVDatabaseConnection {
public:
    ~QVOracleConnection() override;

    int32_t GetConnectionState() override;
    bool HasError() override;
    bool Connect(const char* const* arguments, int32_t count) override;
    bool Disconnect() override;
    const char* GetConnectionType() override;
    bool SqlExecute(const char* statement, const QVDatabaseBindValue* values, int32_t value_count,
                    int32_t* r_affected_rows) override;
    QVDatabaseCursor* SqlQuery(const char* statement, const QVDatabaseBindValue* values,
                               int32_t value_count, bool flag) override;
    void DoNothing() override;
    bool Commit() override;
    bool Rollback() override;
    const char* GetErrorMessage(bool force) override;
    bool GetTableList(char* buffer, int32_t* x_size) override;
    int32_t GetTypeCode() override;

    QVClientArea logon_area = {};
    uint8_t host_area[kQVClientHostAreaSize] = {};

private:
    // Runs a statement: its cursor area (the caller's to close and free), or null with the code
    // of the call that failed in r_code.
    QVClientArea* RunStatement(const char* statement, const QVDatabaseBindValue* values,
                               int32_t value_count, int16_t& r_code);
    // The server's text for a code as the error text (512 bytes at most).
    void SetServerError(int16_t code);
};

// Closes and frees a cursor area.
void QVOracleFreeArea(QVClientArea* area);
