// The version-7 calls of the database client library and the data areas they work on, as the
// driver and our stand-in of the library share them. The layout of the areas is our own: the
// driver reads only the return code and the rows-processed count.
#pragma once

#include <cstdint>

// The logon area (one per session) and the cursor area (one per statement): 64 bytes each.
struct QVClientArea {
    // The outcome of the last call on the area: 0, or a server error number.
    int16_t return_code;
    uint16_t reserved;
    // Rows changed by the statement, or fetched from it so far.
    uint32_t rows_processed;
    // The library's own; the driver never reads them.
    uint64_t library[7];
};
static_assert(sizeof(QVClientArea) == 64);

// The host area the logon takes: 256 bytes, cleared by the caller first.
constexpr int kQVClientHostAreaSize = 256;

// Server error numbers the driver and the library agree on.
enum : int16_t {
    kQVClientNoDataFound = 1403,
    kQVClientNullValue = 1405,
    kQVClientTruncated = 1406,
    kQVClientNotInSelectList = 1007,
    kQVClientNotAllBound = 1008,
};

// External types of binds and defines.
enum : int32_t {
    kQVClientTypeCharacter = 1,
    kQVClientTypeString = 5,
    kQVClientTypeLongRaw = 24,
};

// Every call answers 0 on success, else the area's return code. Lengths of -1 mean a
// NUL-terminated text; a null text with length -1 is no text.
extern "C" {
int32_t olog(QVClientArea* lda, uint8_t* hda, const char* user, int32_t user_length,
             const char* password, int32_t password_length, const char* connect,
             int32_t connect_length, uint32_t mode);
int32_t ologof(QVClientArea* lda);
int32_t oopen(QVClientArea* cda, QVClientArea* lda, const char* database, int32_t database_length,
              int32_t area_size, const char* user, int32_t user_length);
int32_t oparse(QVClientArea* cda, const char* statement, int32_t statement_length, int32_t deferred,
               uint32_t language);
int32_t obndrn(QVClientArea* cda, int32_t variable, const void* value, int32_t value_length,
               int32_t type, int32_t scale, int16_t* indicator, const char* format,
               int32_t format_length, int32_t format_type);
int32_t oexec(QVClientArea* cda);
int32_t odescr(QVClientArea* cda, int32_t position, int32_t* size, int16_t* type, char* name,
               int32_t* x_name_length, int32_t* display_size, int16_t* precision, int16_t* scale,
               int16_t* nullable);
int32_t odefin(QVClientArea* cda, int32_t position, void* buffer, int32_t buffer_length,
               int32_t type, int32_t scale, int16_t* indicators, const char* format,
               int32_t format_length, int32_t format_type, uint16_t* returned_lengths,
               uint16_t* return_codes);
int32_t ofen(QVClientArea* cda, int32_t rows);
int32_t oflng(QVClientArea* cda, int32_t position, void* buffer, int32_t buffer_length,
              int32_t type, uint32_t* r_length, int32_t offset);
int32_t oclose(QVClientArea* cda);
int32_t ocom(QVClientArea* lda);
int32_t orol(QVClientArea* lda);
int32_t oerhms(QVClientArea* lda, int16_t code, char* buffer, int32_t buffer_size);
}
