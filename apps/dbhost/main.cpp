// Plays the database external: loads a driver, connects, and runs the commands of the standard
// input through the driver's virtual slots, by number, as the external calls them.
//
//     dbhost [-d DRIVER] CONNECT USER PASSWORD
//
// Commands, one a line, fields separated by tabs: query SQL [VALUE...], exec SQL [VALUE...],
// commit, rollback, tables. A value "x:HEX" is binary, any other text.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "drivers/orabridge/database.h"
#include "engine/exec/digests.h"
#include "foundation/auto_ref.h"
#include "foundation/foundation.h"
#include "foundation/string_convert.h"
#include "foundation/system/system.h"

namespace {

// The slots of the interface that the commands call.
enum CursorSlot {
    // The numbers are positions in the cursor's table of virtual functions and must follow the
    // interface's order: a wrong one calls another function.
    kCursorIsEOF = 7,
    kCursorNext = 11,
    kCursorFieldCount = 13,
    kCursorRecordCount = 14,
    kCursorRecordNumber = 15,
    kCursorFieldType = 17,
    kCursorFieldName = 18,
    kCursorFieldBinary = 19,
    kCursorFieldString = 20,
    kCursorFieldIsNull = 21,
};
// The connection has a table of its own, so the same number means something else here: 7 is the
// type, while on a cursor it is the end test.
enum ConnectionSlot {
    kConnectionConnect = 5,
    kConnectionDisconnect = 6,
    kConnectionType = 7,
    kConnectionExecute = 8,
    kConnectionQuery = 9,
    kConnectionCommit = 11,
    kConnectionRollback = 12,
    kConnectionErrorMessage = 13,
    kConnectionDeleteCursor = 15,
    kConnectionTableList = 19,
};

// Makes a virtual call by number. The object's first word points to its table, and the entry is
// called as a plain function with the object as its first argument. Nothing checks the types, so
// the caller must spell out the result and each argument exactly as the slot declares them.
template <typename Result, typename... Arguments, typename Object>
Result CallSlot(Object* object, int index, Arguments... arguments) {
    using Function = Result (*)(Object*, Arguments...);
    void** table = *reinterpret_cast<void***>(object);
    return reinterpret_cast<Function>(table[index])(object, arguments...);
}

// The table the external hands every driver; this host answers nothing through it.
struct HostCallbacks {
    // The driver gets this table as a bare pointer, so the order and the signatures of the three
    // functions are its layout.
    int (*integer_to_integer)(int);
    void* (*integer_to_pointer)(int);
    int (*two_integers_to_integer)(int, int);
};

int AnswerZero(int) {
    return 0;
}
void* AnswerNull(int) {
    return nullptr;
}
int AnswerZeroOfTwo(int, int) {
    return 0;
}

// The functions a driver exports by name. What create returns goes back through release, not
// through delete.
struct Driver {
    QVDatabaseConnection* (*create)();
    void (*release)(QVDatabaseConnection*);
    int32_t* (*set_counter)(int32_t*);
    void* (*set_callbacks)(void*);
};

// A std::string must not be built from a null pointer, so null becomes an empty text.
std::string Text(const char* text) {
    return text != nullptr ? text : "";
}

std::string ErrorText(QVDatabaseConnection* connection) {
    return Text(CallSlot<const char*, bool>(connection, kConnectionErrorMessage, true));
}

// The driver beside this program's folder: ../drivers/orabridge.so.
bool DefaultDriver(std::string& r_path) {
    // Finds the program's file by asking which library the address of this very function lies in.
    QVSLibraryRef program = nullptr;
    QVAutoStringRef path;
    if (!QVSLibraryCreateWithAddress(reinterpret_cast<const void*>(&DefaultDriver), program))
        return false;
    bool copied = QVSLibraryCopyNativePath(program, path.Out());
    // Released as soon as the path is copied, before the result is tested, so a failure does not
    // leak it.
    QVValueRelease(program);
    char* bytes = nullptr;
    if (!copied || !QVStringConvertToUTF8String(path, bytes)) return false;
    std::string text = bytes;
    QVMemoryDeallocate(bytes);
    // /opt/bin/dbhost gives /opt/bin/../drivers/orabridge.so; a path without a slash starts from
    // the current folder.
    size_t slash = text.find_last_of('/');
    r_path = (slash == std::string::npos ? std::string(".") : text.substr(0, slash)) +
             "/../drivers/orabridge.so";
    return true;
}

// Gives one field more than there are separators and keeps empty ones. There is thus at least one
// field even for an empty line, and a tab at the end of a query adds an empty text value.
std::vector<std::string> Split(const std::string& line, char separator) {
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;) {
        size_t end = line.find(separator, start);
        // When no separator is left, the length is far too large and substr cuts it to the rest of
        // the line.
        fields.push_back(line.substr(start, end - start));
        if (end == std::string::npos) return fields;
        start = end + 1;
    }
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The bind values of fields[2...]: "x:HEX" binary, other text. False for bad hex.
bool BindValues(const std::vector<std::string>& fields, std::vector<std::string>& r_bytes,
                std::vector<QVDatabaseBindValue>& r_values) {
    // Fields 0 and 1 are the command and the SQL.
    for (size_t i = 2; i < fields.size(); ++i) {
        const std::string& field = fields[i];
        bool binary = field.rfind("x:", 0) == 0;
        std::string bytes = field;
        if (binary) {
            // The prefix is two characters long, so an even total means whole pairs of digits.
            // "x:" alone is an empty binary value.
            if (field.size() % 2 != 0) return false;
            bytes.clear();
            for (size_t at = 2; at < field.size(); at += 2) {
                int high = HexDigit(field[at]), low = HexDigit(field[at + 1]);
                if (high < 0 || low < 0) return false;
                // In x:0aFF the first pair gives 0 * 16 + 10 = 10, the second 15 * 16 + 15 = 255.
                bytes.push_back(char(high * 16 + low));
            }
        }
        r_bytes.push_back(bytes);
        // The address stays null for now, since r_bytes may still grow and move its strings.
        r_values.push_back({nullptr, int32_t(bytes.size()), binary ? 1 : 0});
    }
    // Both lists must come in empty for the indexes to match, and r_bytes must stay unchanged for
    // as long as the values are used.
    for (size_t i = 0; i < r_values.size(); ++i)
        r_values[i].address = r_bytes[i].data();
    return true;
}

std::string Value(QVDatabaseCursor* cursor, int32_t column) {
    // Asked first, so that no content is fetched for a null field.
    if (CallSlot<bool, int32_t>(cursor, kCursorFieldIsNull, column)) return "NULL";
    if (CallSlot<int32_t, int32_t>(cursor, kCursorFieldType, column) == kQVDatabaseTypeBinary) {
        int32_t length = 0;
        const char* bytes =
            CallSlot<const char*, int32_t, int32_t*>(cursor, kCursorFieldBinary, column, &length);
        // Binary content is shown as its MD5 digest and its length, which keeps a row on one line
        // of text whatever the bytes are.
        uint8_t digest[16];
        QVMd5Digest(bytes, uint32_t(length), digest);
        // 32 digits and the terminating zero. Each step writes two digits and a zero that the next
        // step overwrites.
        char hex[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
        return "x:" + std::string(hex) + ":" + std::to_string(length);
    }
    return Text(CallSlot<const char*, int32_t>(cursor, kCursorFieldString, column));
}

void PrintRow(QVDatabaseCursor* cursor, int32_t count) {
    std::string line = "row " + std::to_string(CallSlot<int32_t>(cursor, kCursorRecordNumber));
    // The driver counts columns from 1, not 0.
    for (int32_t column = 1; column <= count; ++column)
        line += "\t" + Value(cursor, column);
    std::printf("%s\n", line.c_str());
}

// Prints a line of names and types, one line for each row, and an end line, then has the
// connection delete the cursor. A failed query prints one error line instead and has no cursor to
// delete.
void Query(QVDatabaseConnection* connection, const std::string& sql,
           const std::vector<QVDatabaseBindValue>& values) {
    QVDatabaseCursor* cursor =
        CallSlot<QVDatabaseCursor*, const char*, const QVDatabaseBindValue*, int32_t, bool>(
            connection, kConnectionQuery, sql.c_str(), values.data(), int32_t(values.size()),
            false);
    if (cursor == nullptr) {
        std::printf("error %s\n", ErrorText(connection).c_str());
        return;
    }
    int32_t count = CallSlot<int32_t>(cursor, kCursorFieldCount);
    std::string line = "fields";
    for (int32_t column = 1; column <= count; ++column)
        line += std::string(column == 1 ? " " : "\t") +
                Text(CallSlot<const char*, int32_t>(cursor, kCursorFieldName, column)) + ":" +
                std::to_string(CallSlot<int32_t, int32_t>(cursor, kCursorFieldType, column));
    std::printf("%s\n", line.c_str());
    // A cursor stands on a row once it is open, unless it has none (no rows, or no columns).
    if (!CallSlot<bool>(cursor, kCursorIsEOF) &&
        CallSlot<int32_t>(cursor, kCursorRecordNumber) >= 0)
        PrintRow(cursor, count);
    // The row the cursor stood on after opening is already printed, so each step moves first and
    // prints after.
    while (CallSlot<bool>(cursor, kCursorNext))
        PrintRow(cursor, count);
    std::printf("end count=%d record=%d\n", int(CallSlot<int32_t>(cursor, kCursorRecordCount)),
                int(CallSlot<int32_t>(cursor, kCursorRecordNumber)));
    (void)CallSlot<bool, int32_t>(connection, kConnectionDeleteCursor, cursor->id);
}

void Execute(QVDatabaseConnection* connection, const std::string& sql,
             const std::vector<QVDatabaseBindValue>& values) {
    int32_t rows = 0;
    if (CallSlot<bool, const char*, const QVDatabaseBindValue*, int32_t, int32_t*>(
            connection, kConnectionExecute, sql.c_str(), values.data(), int32_t(values.size()),
            &rows))
        std::printf("ok %d\n", int(rows));
    else
        std::printf("error %s\n", ErrorText(connection).c_str());
}

void Tables(QVDatabaseConnection* connection) {
    // The size form gives exactly what the buffer form needs.
    int32_t size = 0;
    if (!CallSlot<bool, char*, int32_t*>(connection, kConnectionTableList, nullptr, &size)) {
        std::printf("error %s\n", ErrorText(connection).c_str());
        return;
    }
    // At least one zero byte, so that an empty list still reads as an empty text.
    std::vector<char> buffer(size_t(size > 0 ? size : 1), '\0');
    // A copy, because the driver gets its address and may write to it.
    int32_t given = size;
    if (!CallSlot<bool, char*, int32_t*>(connection, kConnectionTableList, buffer.data(), &given)) {
        std::printf("error %s\n", ErrorText(connection).c_str());
        return;
    }
    std::string names(buffer.data());
    // The names come separated by line feeds; commas keep the answer on one line.
    for (char& c : names)
        if (c == '\n') c = ',';
    std::printf("tables %s\n", names.c_str());
}

int Usage() {
    std::fputs("usage: dbhost [-d DRIVER] CONNECT USER PASSWORD\n", stderr);
    return 2;
}

}  // namespace

// Exits with 2 when the arguments or the setup fail, 1 when the logon is refused and 0 once the
// input ends, even if single commands printed errors.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string driver_path;
    if (arguments.size() >= 2 && arguments[0] == "-d") {
        driver_path = arguments[1];
        arguments.erase(arguments.begin(), arguments.begin() + 2);
    }
    // Also catches a -d without the three connection arguments after its driver.
    if (arguments.size() != 3) return Usage();
    if (!QVInitialize() || !QVSInitialize()) {
        std::fputs("dbhost: the foundation did not start\n", stderr);
        return 2;
    }
    if (driver_path.empty() && !DefaultDriver(driver_path)) {
        std::fputs("dbhost: no folder of the program\n", stderr);
        return 2;
    }
    const char* reason = nullptr;
    void* library = QVSSystemLibraryOpen(driver_path.c_str(), reason);
    if (library == nullptr) {
        std::fprintf(stderr, "dbhost: cannot load %s: %s\n", driver_path.c_str(), reason);
        return 2;
    }
    Driver driver = {
        reinterpret_cast<QVDatabaseConnection* (*)()>(
            QVSSystemLibraryLookup(library, "newdbconnectionref")),
        reinterpret_cast<void (*)(QVDatabaseConnection*)>(
            QVSSystemLibraryLookup(library, "releasedbconnectionref")),
        reinterpret_cast<int32_t* (*)(int32_t*)>(
            QVSSystemLibraryLookup(library, "setidcounterref")),
        reinterpret_cast<void* (*)(void*)>(QVSSystemLibraryLookup(library, "setcallbacksref")),
    };
    // All four are checked before the first is called, since a lookup by name can come back empty.
    if (driver.create == nullptr || driver.release == nullptr || driver.set_counter == nullptr ||
        driver.set_callbacks == nullptr) {
        std::fprintf(stderr, "dbhost: %s is no database driver\n", driver_path.c_str());
        return 2;
    }
    // The driver is given the addresses of both the counter and the callbacks, so they live in
    // main until the connection is released.
    int32_t counter = 0;
    HostCallbacks callbacks = {AnswerZero, AnswerNull, AnswerZeroOfTwo};
    (void)driver.set_counter(&counter);
    (void)driver.set_callbacks(&callbacks);
    // Made only after the counter and the callbacks are handed over, so the driver has them from
    // its first connection on.
    QVDatabaseConnection* connection = driver.create();
    if (connection == nullptr) {
        std::fputs("dbhost: the driver made no connection\n", stderr);
        return 2;
    }

    // The order is fixed: the connect text, an empty entry, the user, the password. The 4 passed
    // with the array is its length.
    const char* connect_arguments[] = {arguments[0].c_str(), "", arguments[1].c_str(),
                                       arguments[2].c_str()};
    const char* const* given = connect_arguments;
    if (!CallSlot<bool, const char* const*, int32_t>(connection, kConnectionConnect, given, 4)) {
        std::printf("logon failed: %s\n", ErrorText(connection).c_str());
        driver.release(connection);
        return 1;
    }
    std::printf("connected %s\n", Text(CallSlot<const char*>(connection, kConnectionType)).c_str());

    std::string line;
    while (std::getline(std::cin, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::vector<std::string> fields = Split(line, '\t');
        const std::string& command = fields[0];
        // Fresh for each line: the values point into these bytes, so both must last until the
        // statement has run, and nothing of the previous command may remain.
        std::vector<std::string> bytes;
        std::vector<QVDatabaseBindValue> values;
        bool statement = command == "query" || command == "exec";
        // Covers a missing SQL field and bad hex; the command is answered with an error and the
        // loop goes on.
        if (statement && (fields.size() < 2 || !BindValues(fields, bytes, values))) {
            std::printf("error bad command: %s\n", line.c_str());
        } else if (command == "query") {
            Query(connection, fields[1], values);
        } else if (command == "exec") {
            Execute(connection, fields[1], values);
        } else if (command == "commit" || command == "rollback") {
            if (CallSlot<bool>(connection,
                               command == "commit" ? kConnectionCommit : kConnectionRollback))
                std::printf("ok\n");
            else
                std::printf("error %s\n", ErrorText(connection).c_str());
        } else if (command == "tables") {
            Tables(connection);
        } else {
            std::printf("error unknown command: %s\n", command.c_str());
        }
        // Lets a program at the other end of a pipe read each answer before it sends the next
        // command.
        std::fflush(stdout);
    }
    (void)CallSlot<bool>(connection, kConnectionDisconnect);
    driver.release(connection);
    return 0;
}
