// The driver's connections and cursors over the client library's stand-in.
#include <cstring>
#include <string>
#include <vector>

#include "tests/drivers/driver_fixture.h"

namespace {

// Adds two ways of looking at results: through a cursor of the driver, and directly in the file
// past the driver.
class OracleTest : public DriverFixture {
protected:
    // The first column of every row from the open cursor on.
    std::vector<std::string> Column(QVDatabaseCursor* cursor) {
        std::vector<std::string> values;
        // An open cursor already stands on its first row, so the row is read before Next is
        // called. IsEOF covers a result with no rows.
        for (bool row = !cursor->IsEOF(); row; row = cursor->Next()) {
            int32_t length = 0;
            const char* value = cursor->GetFieldDataBinary(1, &length);
            // Built from pointer and length, so values with NUL bytes inside arrive whole.
            values.push_back(cursor->GetFieldIsNull(1) ? "NULL"
                                                       : std::string(value, size_t(length)));
        }
        return values;
    }

    // How many rows of t another connection sees.
    int CountOnFile() {
        // A separate SQLite connection sees only what has been committed, which is what the
        // transaction test needs to know.
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db, "select count(*) from t", -1, &statement, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_step(statement), SQLITE_ROW);
        int count = sqlite3_column_int(statement, 0);
        // Must come before the close, since sqlite3_close refuses while a statement is still open.
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return count;
    }
};

TEST_F(OracleTest, ConnectNeedsFourArgumentsAndCallsNothingWithFewer) {
    Sql("create table t(a)");
    QVOracleConnection* connection = NewConnection();
    const char* arguments[] = {path_.c_str(), "", "scott", "tiger"};
    // The count of client calls before the refused attempts. An equal count afterwards proves that
    // the arguments are checked before the client library is used.
    uint64_t calls = QVClientCallCount();
    EXPECT_FALSE(connection->Connect(arguments, 3));
    EXPECT_FALSE(connection->Connect(nullptr, 4));
    EXPECT_EQ(QVClientCallCount(), calls);
    EXPECT_FALSE(connection->IsConnected());
    // Disconnecting what was not connected reports false.
    EXPECT_FALSE(connection->Disconnect());
    EXPECT_TRUE(connection->Connect(arguments, 4));
    EXPECT_EQ(connection->state, 1);
    // This driver answers -1 for the state 1, unlike the base class, which drops the sign.
    EXPECT_EQ(connection->GetConnectionState(), -1);
    EXPECT_STREQ(connection->GetConnectionType(), "oracle");
    EXPECT_EQ(connection->GetTypeCode(), 2);
    // Connected already: nothing is called.
    calls = QVClientCallCount();
    EXPECT_TRUE(connection->Connect(arguments, 4));
    EXPECT_EQ(QVClientCallCount(), calls);
    EXPECT_TRUE(connection->Disconnect());
    EXPECT_FALSE(connection->IsConnected());
}

TEST_F(OracleTest, RefusedLogonsKeepTheServerText) {
    // The logons are compared with this table, so the test decides which user and password are
    // accepted.
    Sql("create table zq_logon(user, password); insert into zq_logon values ('scott', 'tiger')");
    struct LogonCase {
        const char* connect;
        const char* user;
        const char* password;
        const char* text;
    };
    // Only the path is formed and no file is made there, so connecting must not create one
    // silently.
    std::string missing = folder_ + "/missing.db";
    // A file that is no database: SQLite's own words under the code for everything else.
    std::string garbage = folder_ + "/garbage.db";
    FILE* file = std::fopen(garbage.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fputs("this is not a database file, not even close to one, and it goes on a while", file);
    std::fclose(file);
    // A null text marks the logon that must succeed. The others cover a wrong password, empty
    // credentials, a missing file, an empty path, a file of another kind and a folder.
    const LogonCase cases[] = {
        {path_.c_str(), "scott", "tiger", nullptr},
        {path_.c_str(), "scott", "lion", "ORA-01017: invalid username/password; logon denied"},
        {path_.c_str(), "", "", "ORA-01017: invalid username/password; logon denied"},
        {missing.c_str(), "scott", "tiger",
         "ORA-12154: TNS:could not resolve the connect identifier specified"},
        {"", "scott", "tiger", "ORA-12154: TNS:could not resolve the connect identifier specified"},
        {garbage.c_str(), "scott", "tiger", "ORA-20000: file is not a database"},
        {folder_.c_str(), "scott", "tiger",
         "ORA-12154: TNS:could not resolve the connect identifier specified"},
    };
    for (const LogonCase& c : cases) {
        // A fresh connection for each case, so no error text is carried over from the one before.
        QVOracleConnection* connection = NewConnection();
        const char* arguments[] = {c.connect, "", c.user, c.password};
        bool connected = connection->Connect(arguments, 4);
        EXPECT_EQ(connected, c.text == nullptr) << c.connect << " " << c.password;
        if (c.text != nullptr) {
            EXPECT_STREQ(connection->GetErrorMessage(true), c.text);
            EXPECT_TRUE(connection->HasError());
        }
    }
    // TearDown removes only its two database files, and this one would keep the folder from being
    // removed.
    std::remove(garbage.c_str());
}

TEST_F(OracleTest, CursorsStepThroughTheirRows) {
    Sql("create table t(a integer); insert into t values (1), (2)");
    QVOracleConnection* connection = Connected();
    // A query without rows still gives a cursor. It is at the end at once, knows its count of 0
    // and has the record number -1.
    QVDatabaseCursor* none = connection->SqlQuery("select a from t where a > 5", nullptr, 0, false);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->IsEOF());
    EXPECT_EQ(none->GetRecordCount(), 0);
    EXPECT_EQ(none->GetRecordNumber(), -1);
    EXPECT_FALSE(none->Next());

    QVDatabaseCursor* two = connection->SqlQuery("select a from t order by a", nullptr, 0, false);
    ASSERT_NE(two, nullptr);
    // Cursors opened one after the other get consecutive ids.
    EXPECT_EQ(two->id, none->id + 1);
    EXPECT_TRUE(two->IsBOF());
    EXPECT_FALSE(two->IsEOF());
    // Opening already fetched the first row, so its value can be read without a call to First or
    // Next.
    EXPECT_EQ(two->GetRecordNumber(), 0);
    // The count is unknown, shown as -1, until a fetch has reached the end.
    EXPECT_EQ(two->GetRecordCount(), -1);
    EXPECT_STREQ(two->GetFieldDataString(1), "1");
    EXPECT_TRUE(two->Next());
    EXPECT_FALSE(two->IsBOF());
    EXPECT_EQ(two->GetRecordNumber(), 1);
    EXPECT_STREQ(two->GetFieldDataString(1), "2");
    // The failed fetch finds the end: it sets the flag and turns the count into 2, while the
    // record number stays on the last row, 1.
    EXPECT_FALSE(two->Next());
    EXPECT_TRUE(two->IsEOF());
    EXPECT_EQ(two->GetRecordCount(), 2);
    EXPECT_EQ(two->GetRecordNumber(), 1);
    // These cursors only go forward. First, Last, Prev and Move all fail, even Move to row 0.
    for (bool moved : {two->First(), two->Last(), two->Prev(), two->Move(0)})
        EXPECT_FALSE(moved);
    EXPECT_EQ(connection->CountCursors(), 2);
    EXPECT_EQ(connection->GetCursorAt(1), two);
    // Closing resets the count to 0 and makes later fetches fail, although the object still exists
    // and can be asked.
    two->Close();
    EXPECT_FALSE(two->IsOpen());
    EXPECT_EQ(two->GetRecordCount(), 0);
    EXPECT_FALSE(two->Next());
}

TEST_F(OracleTest, ColumnsTakeTheirFormFromTheDeclaredType) {
    // One column for each kind of declared type. number(8,2) has decimal places and becomes
    // decimal, while number(5) has none and becomes whole.
    Sql("create table t(i integer not null, n number(8,2), w number(5), r real, c char(3),"
        " v varchar2(10), x text, d date, l long, b blob, lr long raw, o whatever);"
        "insert into t values (1, 2.5, 3, 4.5, 'abc', 'vw', 'text', '2024-01-15', 'long',"
        " x'01', x'02', 7)");
    QVOracleConnection* connection = Connected();
    // The five expressions have no declared type, so their form follows from the value: 1 + 1 is
    // whole, 0.5 is decimal, x'ff' is binary, and null falls back to character.
    QVDatabaseCursor* cursor = connection->SqlQuery(
        "select t.*, 1 + 1 as e, 'q' as q, 0.5 as h, x'ff' as y, null as z "
        "from t",
        nullptr, 0, false);
    ASSERT_NE(cursor, nullptr);
    // The expected answers in select order, so the row at index 0 describes column 1.
    struct ColumnCase {
        const char* name;
        int32_t type_code;
        int32_t maximum_length;
        bool not_null;
    };
    const ColumnCase cases[] = {
        {"i", kQVDatabaseTypeWhole, 24, true},
        {"n", kQVDatabaseTypeDecimal, 24, false},
        {"w", kQVDatabaseTypeWhole, 24, false},
        {"r", kQVDatabaseTypeDecimal, 24, false},
        {"c", kQVDatabaseTypeCharacter, 8, false},
        {"v", kQVDatabaseTypeCharacter, 12, false},
        {"x", kQVDatabaseTypeCharacter, 4004, false},
        {"d", kQVDatabaseTypeDate, 12, false},
        {"l", kQVDatabaseTypeOther, 64004, false},
        {"b", kQVDatabaseTypeBinary, 64004, false},
        {"lr", kQVDatabaseTypeBinary, 64004, false},
        // A type the library does not know: the stored integer decides.
        {"o", kQVDatabaseTypeWhole, 24, false},
        {"e", kQVDatabaseTypeWhole, 24, false},
        {"q", kQVDatabaseTypeCharacter, 4004, false},
        {"h", kQVDatabaseTypeDecimal, 24, false},
        {"y", kQVDatabaseTypeBinary, 64004, false},
        {"z", kQVDatabaseTypeCharacter, 4004, false},
    };
    // Twelve table columns and five expressions make 17. The check also keeps the loop from
    // reading past the cases.
    ASSERT_EQ(cursor->GetFieldCount(), int32_t(std::size(cases)));
    for (int32_t column = 1; column <= cursor->GetFieldCount(); ++column) {
        const ColumnCase& c = cases[column - 1];
        EXPECT_STREQ(cursor->GetFieldName(column), c.name);
        EXPECT_EQ(cursor->GetFieldType(column), c.type_code) << c.name;
        EXPECT_EQ(cursor->GetFieldMaxLength(column), c.maximum_length) << c.name;
        EXPECT_EQ(cursor->fields[column - 1]->not_null, c.not_null) << c.name;
    }
    // Column 8 is d: a date column still delivers the text as it was stored.
    EXPECT_STREQ(cursor->GetFieldDataString(8), "2024-01-15");
    // Names keep 255 bytes.
    std::string name(300, 'n');
    // Opened while the first cursor is still in use. The reads from that cursor further down show
    // that a second query does not disturb its row.
    QVDatabaseCursor* named =
        connection->SqlQuery(("select 1 as " + name).c_str(), nullptr, 0, false);
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(std::string(named->GetFieldName(1)), name.substr(0, 255));
    EXPECT_STREQ(cursor->GetFieldDataString(9), "long");
    // Column 17 is z, the last expression.
    EXPECT_TRUE(cursor->GetFieldIsNull(17));
}

TEST_F(OracleTest, LongValuesArriveWholeThroughThePieces) {
    // The number is stored next to the bytes, but the rows are checked in the order of insertion
    // against the list of sizes.
    Sql("create table t(n integer, b long raw, s varchar2(10))");
    QVOracleConnection* connection = Connected();
    // Sizes around the row buffer and the pieces; each row frees the previous row's pieces.
    const int32_t sizes[] = {0, 1, 64000, 64004, 64005, 128000, 200000, 3};
    // The last size, 3, follows the largest, so a length or bytes left from the long row would
    // show.
    for (int32_t size : sizes) {
        std::string bytes(size_t(size), '\0');
        // The pattern shifts as it goes on, so a piece that is lost, repeated or misplaced is
        // noticed. Multiples of 7 alone would repeat every 256 bytes, but with i / 251 added, byte
        // 0 is 0 and byte 256 is 1.
        for (int32_t i = 0; i < size; ++i)
            bytes[size_t(i)] = char(i * 7 + i / 251);
        // The final 1 binds the bytes as binary; with 0, as further below, they are bound as text.
        QVDatabaseBindValue values[] = {{bytes.data(), size, 1}};
        int32_t rows = 0;
        ASSERT_TRUE(connection->SqlExecute(
            ("insert into t(n, b) values (" + std::to_string(size) + ", :1)").c_str(), values, 1,
            &rows))
            << connection->GetErrorMessage(true);
        EXPECT_EQ(rows, 1);
    }
    // The order by rowid returns the rows as they were inserted, which lets the loop compare them
    // with sizes one by one.
    QVDatabaseCursor* cursor =
        connection->SqlQuery("select b, n from t order by rowid", nullptr, 0, false);
    ASSERT_NE(cursor, nullptr);
    for (int32_t size : sizes) {
        ASSERT_FALSE(cursor->IsEOF()) << size;
        int32_t length = -1;
        const char* value = cursor->GetFieldDataBinary(1, &length);
        // An assertion, since the loop below reads size bytes. For size 0 the length must be 0,
        // and the value must still not count as null.
        ASSERT_EQ(length, size);
        for (int32_t i = 0; i < size; ++i)
            ASSERT_EQ(value[i], char(i * 7 + i / 251)) << size << " at " << i;
        EXPECT_FALSE(cursor->GetFieldIsNull(1));
        // The string form ends the value inside its buffer.
        EXPECT_EQ(cursor->GetFieldDataString(1)[size], '\0');
        (void)cursor->Next();
    }
    EXPECT_TRUE(cursor->IsEOF());
    EXPECT_EQ(cursor->GetRecordCount(), int32_t(std::size(sizes)));

    // A text longer than a character column's buffer reads as null.
    std::string text(5000, 'x');
    // SQLite does not enforce the 10 in varchar2(10), so a text of 5000 bytes can be stored there.
    QVDatabaseBindValue value = {text.data(), 5000, 0};
    ASSERT_TRUE(connection->SqlExecute("insert into t(n, s) values (-1, :1)", &value, 1, nullptr));
    cursor = connection->SqlQuery("select s from t where n = -1", nullptr, 0, false);
    ASSERT_NE(cursor, nullptr);
    EXPECT_TRUE(cursor->GetFieldIsNull(1));
    // The value that did not fit is not cut short: the string form is empty, as for any null.
    EXPECT_STREQ(cursor->GetFieldDataString(1), "");
}

TEST_F(OracleTest, FailedStatementsReportTheirOwnCode) {
    Sql("create table t(a integer primary key, b text not null)");
    QVOracleConnection* connection = Connected();
    struct FailureCase {
        const char* statement;
        // How many of the shared values below are passed. Some cases give too few on purpose.
        int32_t values;
        const char* text;
    };
    const FailureCase cases[] = {
        {"select * from nowhere", 0, "ORA-00942: table or view does not exist"},
        {"select missing from t", 0, "ORA-00904: invalid identifier"},
        {"selec 1", 0, "ORA-00900: invalid SQL statement"},
        {"select 1; select 2", 0, "ORA-00900: invalid SQL statement"},
        {"", 0, "ORA-00900: invalid SQL statement"},
        // Refused before the library sees it, and by the library when nothing was given.
        {"insert into t values (:1, :2)", 1, "ORA-01008: not all variables bound"},
        {"insert into t values (:1, :3)", 2, "ORA-01008: not all variables bound"},
        {"insert into t values (:1, :2)", 0, "ORA-01008: not all variables bound"},
        {"insert into t values (1, 'x'), (1, 'y')", 0, "ORA-00001: unique constraint violated"},
        {"insert into t values (2, null)", 0, "ORA-01400: cannot insert NULL"},
        {"insert into t values ('two', 'x')", 0, "ORA-20000: datatype mismatch"},
    };
    QVDatabaseBindValue values[] = {{"1", 1, 0}, {"b", 1, 0}};
    for (const FailureCase& c : cases) {
        // A marker that must survive, showing that a failed statement leaves the row count alone.
        int32_t rows = 77;
        EXPECT_FALSE(connection->SqlExecute(c.statement, values, c.values, &rows)) << c.statement;
        EXPECT_EQ(rows, 77);
        EXPECT_STREQ(connection->GetErrorMessage(true), c.text) << c.statement;
        // A statement that succeeds clears the error text. Without it the check after SqlQuery
        // could pass on the text that SqlExecute left.
        ASSERT_TRUE(connection->SqlExecute("select 1", nullptr, 0, nullptr));
        EXPECT_STREQ(connection->GetErrorMessage(true), "");
        // A query that gives no cursor sets the text and the error state too.
        EXPECT_EQ(connection->SqlQuery(c.statement, values, c.values, false), nullptr);
        EXPECT_TRUE(connection->HasError()) << c.statement;
        EXPECT_STREQ(connection->GetErrorMessage(false), c.text) << c.statement;
    }
    // None of the failed queries may leave a cursor in the connection's list.
    EXPECT_EQ(connection->CountCursors(), 0);
    // The statement's own return code, never the logon's 0.
    QVDatabaseCursor* cursor = connection->SqlQuery("select a from t", nullptr, 0, false);
    ASSERT_NE(cursor, nullptr);
    // The table is empty because every insert above failed, so the first fetch found no row and
    // the cursor reports just that.
    EXPECT_STREQ(cursor->GetErrorMessage(), "ORA-01403: no data found");
}

TEST_F(OracleTest, BindValuesFollowThePlaceholdersNumbers) {
    Sql("create table t(a, b)");
    QVOracleConnection* connection = Connected();
    // Starts with a NUL and ends with a byte that is not valid UTF-8, so treating it as C text
    // would lose or change it.
    const char bytes[] = {'\0', 'x', '\xff'};
    // The third text looks like SQL. It must be stored as plain data, and the table must still be
    // there afterwards.
    QVDatabaseBindValue values[] = {
        {"first", 5, 0}, {bytes, 3, 1}, {"a'); drop table t; --", 21, 0}};
    ASSERT_TRUE(connection->SqlExecute("insert into t values (:1, :2)", values, 2, nullptr));
    // Passing values + 2 makes the third value number 1. The quoted ':1 -- :2' is a literal, so
    // its colons and dashes count neither as placeholders nor as a comment.
    ASSERT_TRUE(
        connection->SqlExecute("insert into t values (:1, ':1 -- :2')", values + 2, 1, nullptr))
        << connection->GetErrorMessage(true);
    // The k-th placeholder is bound as variable k: a text whose only placeholder is :3 has no
    // variable 1.
    EXPECT_FALSE(connection->SqlExecute("insert into t values (:3, 0)", values, 3, nullptr));
    EXPECT_STREQ(connection->GetErrorMessage(true), "ORA-01036: illegal variable name/number");
    // The marks in the two comments are no placeholders, so the query runs although it uses
    // neither of the two values. typeof and hex show how each value was stored: 0078FF is the
    // three bytes, and 3A31202D2D203A32 is the literal.
    QVDatabaseCursor* cursor = connection->SqlQuery(
        "select typeof(a) || ':' || a || '/' || typeof(b) || ':' || hex(b)"
        " from t -- :1\n order by rowid /* :2 */",
        values, 2, false);
    ASSERT_NE(cursor, nullptr) << connection->GetErrorMessage(true);
    EXPECT_EQ(Column(cursor),
              (std::vector<std::string>{"text:first/blob:0078FF",
                                        "text:a'); drop table t; --/text:3A31202D2D203A32"}));
    // Out of order, each placeholder's number names its value, and the values then meet the
    // variables in the order of the placeholders.
    cursor = connection->SqlQuery("select :2 || :1", values, 2, false);
    ASSERT_NE(cursor, nullptr) << connection->GetErrorMessage(true);
    int32_t length = 0;
    const char* value = cursor->GetFieldDataBinary(1, &length);
    // Both parts are built with their lengths, as the second begins with a NUL.
    EXPECT_EQ(std::string(value, size_t(length)), std::string("first") + std::string(bytes, 3));
}

TEST_F(OracleTest, CommitAndRollbackEndTheTransaction) {
    Sql("create table t(a)");
    QVOracleConnection* connection = Connected();
    ASSERT_TRUE(connection->SqlExecute("insert into t values (1)", nullptr, 0, nullptr));
    EXPECT_TRUE(connection->Rollback());
    // Counted from outside the driver's session, so the 0 shows what is in the file and not what
    // the connection believes.
    EXPECT_EQ(CountOnFile(), 0);
    ASSERT_TRUE(connection->SqlExecute("insert into t values (2)", nullptr, 0, nullptr));
    EXPECT_TRUE(connection->Commit());
    // Only the row from after the rollback is there: the commit must not bring back the first
    // insert.
    EXPECT_EQ(CountOnFile(), 1);
    int32_t rows = 0;
    ASSERT_TRUE(connection->SqlExecute("update t set a = a + 1", nullptr, 0, &rows));
    EXPECT_EQ(rows, 1);
    // What was not committed is rolled back at the logoff.
    EXPECT_TRUE(connection->Disconnect());
    EXPECT_EQ(CountOnFile(), 1);
    // Without a connection there is nothing to commit, and the call reports failure.
    EXPECT_FALSE(connection->Commit());
}

TEST_F(OracleTest, ReadsLeaveOtherSessionsFreeToCommit) {
    Sql("create table t(a); insert into t values (1)");
    QVOracleConnection* reader = Connected();
    // Both sessions use the same file, so a read lock still held by the first would stop the
    // second from committing.
    QVOracleConnection* writer = Connected();
    int32_t size = 0;
    // Listing the tables is a read too, and it must not leave its statement open.
    ASSERT_TRUE(reader->GetTableList(nullptr, &size));
    QVDatabaseCursor* cursor = reader->SqlQuery("select a from t", nullptr, 0, false);
    ASSERT_NE(cursor, nullptr);
    // Deleting the cursor before its rows were read to the end has to finish the statement and
    // give up its lock.
    EXPECT_TRUE(reader->DeleteCursor(cursor->id));
    ASSERT_TRUE(writer->SqlExecute("insert into t values (2)", nullptr, 0, nullptr));
    EXPECT_TRUE(writer->Commit()) << writer->GetErrorMessage(true);
    cursor = reader->SqlQuery("select a from t order by a", nullptr, 0, false);
    ASSERT_NE(cursor, nullptr);
    // The earlier reads must not hold the reader to an old state: it sees the row that was
    // committed after them.
    EXPECT_EQ(Column(cursor), (std::vector<std::string>{"1", "2"}));
}

TEST_F(OracleTest, TheTableListInBothForms) {
    Sql("create table zebra(a); create table ant(a); create table mole(a)");
    QVOracleConnection* connection = Connected();
    int32_t size = -1;
    // Without a buffer the call only reports the size needed.
    ASSERT_TRUE(connection->GetTableList(nullptr, &size));
    // Each name takes one byte more than its length, for the line break after it or for the final
    // NUL: "ant" 4, "mole" 5 and "zebra" 6, together 15.
    EXPECT_EQ(size, 4 + 5 + 6);
    struct ListCase {
        int32_t size;
        const char* text;
    };
    // A name goes in whole or not at all. "ant" and "mole" need 3 + 1 + 4 + 1 = 9 bytes, so 9
    // holds both and 8 only the first. With 14 "zebra" is one byte short, and with 3 not even
    // "ant" and its NUL fit.
    const ListCase cases[] = {
        {15, "ant\nmole\nzebra"},
        {14, "ant\nmole"},
        {9, "ant\nmole"},
        {8, "ant"},
        {4, "ant"},
        {3, ""},
        {1, ""},
    };
    for (const ListCase& c : cases) {
        char buffer[32];
        // Filled with a mark so that a byte written beyond the given size is noticed. The buffer
        // is larger than the largest size, 15, so the mark at c.size can be read.
        std::memset(buffer, '#', sizeof buffer);
        int32_t given = c.size;
        ASSERT_TRUE(connection->GetTableList(buffer, &given));
        EXPECT_STREQ(buffer, c.text) << c.size;
        EXPECT_EQ(buffer[c.size], '#') << c.size;
    }
    // The list is read without adding a cursor to the connection.
    EXPECT_EQ(connection->CountCursors(), 0);
}

}  // namespace
