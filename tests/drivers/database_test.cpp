// The driver-independent behaviour of the base classes, over a cursor of rows in memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drivers/orabridge/database.h"

namespace {

// Rows of one column of text, stepped through in both directions; counts its destructions.
class MemoryCursor : public QVDatabaseCursor {
public:
    // Sets up two columns although each row holds one text. The second, "n", gets no data from Go
    // and serves the checks on names and types. The record count is known from the start, which
    // Move needs.
    MemoryCursor(std::vector<std::string> rows, int* deleted = nullptr)
        : rows_(std::move(rows)), deleted_(deleted) {
        fields = new QVDatabaseField*[2];
        for (int i = 0; i < 2; ++i) {
            fields[i] = new QVDatabaseField;
            // Columns are numbered from 1 while the array starts at 0.
            fields[i]->column_number = i + 1;
            fields[i]->type_code = i == 0 ? kQVDatabaseTypeCharacter : kQVDatabaseTypeWhole;
            fields[i]->maximum_length = 8;
            std::strcpy(fields[i]->name, i == 0 ? "word" : "n");
        }
        field_count = 2;
        record_count = int32_t(rows_.size());
    }
    ~MemoryCursor() override {
        if (deleted_ != nullptr) ++*deleted_;
    }

    void Close() override {}
    // First and Last go straight to Go without counting, so steps reflects Next and Prev alone.
    bool First() override { return Go(0); }
    bool Last() override { return Go(int32_t(rows_.size()) - 1); }
    bool Next() override {
        // Counted before the attempt, so a refused step is counted as well.
        ++steps;
        return Go(record_number + 1);
    }
    bool Prev() override {
        ++steps;
        return Go(record_number - 1);
    }

    int steps = 0;
    // Next fails from this record number on.
    int32_t fail_from = 1 << 30;

private:
    // Moves to a row and points the first column at its text. A refused number returns before
    // anything changes, so the cursor stays on its old row. The field refers to the string inside
    // rows_ without copying it, so rows_ must not change while a value is in use.
    bool Go(int32_t number) {
        if (number < 0 || number >= int32_t(rows_.size()) || number >= fail_from) return false;
        record_number = number;
        std::string& row = rows_[size_t(number)];
        // A row with the text "NULL" plays the null value. Its bytes are still set, so the base
        // class has to go by the flag.
        fields[0]->is_null = row == "NULL";
        fields[0]->data = row.data();
        fields[0]->data_length = int32_t(row.size());
        // One more than the length, because a std::string keeps a NUL after its characters. The
        // string form therefore has room for its terminator.
        fields[0]->data_capacity = int32_t(row.size()) + 1;
        return true;
    }

    std::vector<std::string> rows_;
    int* deleted_;
};

// A connection whose driver operations do nothing: the list and the flags are the base's.
class ListConnection : public QVDatabaseConnection {
public:
    bool HasError() override { return false; }
    bool Connect(const char* const*, int32_t) override { return false; }
    bool Disconnect() override { return false; }
    const char* GetConnectionType() override { return "list"; }
    bool SqlExecute(const char*, const QVDatabaseBindValue*, int32_t, int32_t*) override {
        return false;
    }
    QVDatabaseCursor* SqlQuery(const char*, const QVDatabaseBindValue*, int32_t, bool) override {
        return nullptr;
    }
    void DoNothing() override {}
    bool Commit() override { return false; }
    bool Rollback() override { return false; }
    const char* GetErrorMessage(bool) override { return ""; }
    bool GetTableList(char*, int32_t*) override { return false; }
    int32_t GetTypeCode() override { return 0; }
};

TEST(DatabaseCursor, ColumnNumbersOutOfRangeAnswerNothing) {
    MemoryCursor cursor({"one"});
    ASSERT_TRUE(cursor.First());
    // With two columns the valid numbers are 1 and 2, so these lie below, just beyond and far
    // beyond the range.
    for (int32_t column : {-1, 0, 3, 1000}) {
        // A marker value: it must still be 77 after the refused call, which shows that the length
        // is not written.
        int32_t length = 77;
        EXPECT_EQ(cursor.GetFieldMaxLength(column), 0) << column;
        EXPECT_EQ(cursor.GetFieldType(column), 0) << column;
        EXPECT_EQ(cursor.GetFieldName(column), nullptr) << column;
        EXPECT_EQ(cursor.GetFieldDataBinary(column, &length), nullptr) << column;
        EXPECT_EQ(length, 77) << column;
        EXPECT_EQ(cursor.GetFieldDataString(column), nullptr) << column;
    }
    // Column 0 is the first column for the null flag only.
    cursor.fields[0]->is_null = true;
    EXPECT_TRUE(cursor.GetFieldIsNull(0));
    EXPECT_FALSE(cursor.GetFieldIsNull(-1));
    EXPECT_FALSE(cursor.GetFieldIsNull(3));
    EXPECT_EQ(cursor.GetFieldMaxLength(1), 8);
    EXPECT_EQ(cursor.GetFieldType(2), kQVDatabaseTypeWhole);
    EXPECT_STREQ(cursor.GetFieldName(2), "n");
    EXPECT_EQ(cursor.GetTypeCode(), 3);
}

TEST(DatabaseCursor, ValuesOfNullEmptyAndFullRows) {
    MemoryCursor cursor({"NULL", "", "abc"});
    // A length that no value can have, so the 0 expected below must have been written by the call.
    int32_t length = -5;
    ASSERT_TRUE(cursor.First());
    EXPECT_STREQ(cursor.GetFieldDataBinary(1, &length), "");
    EXPECT_EQ(length, 0);
    EXPECT_STREQ(cursor.GetFieldDataString(1), "");
    ASSERT_TRUE(cursor.Next());
    // Set again because the null row already left 0 here, which would hide a call that writes
    // nothing.
    length = -5;
    EXPECT_STREQ(cursor.GetFieldDataBinary(1, &length), "");
    EXPECT_EQ(length, 0);
    ASSERT_TRUE(cursor.Next());
    const char* binary = cursor.GetFieldDataBinary(1, &length);
    EXPECT_EQ(length, 3);
    // The binary form is compared by length, since it does not promise a NUL.
    EXPECT_EQ(std::string(binary, 3), "abc");
    EXPECT_STREQ(cursor.GetFieldDataString(1), "abc");
}

TEST(DatabaseCursor, TheStringFormWritesItsNulOnlyInsideTheBuffer) {
    MemoryCursor cursor({"x"});
    // A value that fills its buffer: the byte after it is not the buffer's.
    char bytes[5] = {'a', 'b', 'c', 'd', '!'};
    QVDatabaseField& field = *cursor.fields[0];
    // Replaces the row's own buffer with this one. Length and capacity are both 4, so a terminator
    // would land on the '!' at index 4.
    field.data = bytes;
    field.data_length = 4;
    field.data_capacity = 4;
    cursor.GetFieldDataString(1);
    EXPECT_EQ(bytes[4], '!');
    // Now the fifth byte belongs to the buffer, and the terminator may replace the '!'.
    field.data_capacity = 5;
    EXPECT_STREQ(cursor.GetFieldDataString(1), "abcd");
}

TEST(DatabaseCursor, MoveStepsWithNextOrPrev) {
    struct MoveCase {
        int32_t from, to;
        bool moved;
        int32_t at;
        int steps;
    };
    // With four rows the valid targets are 0 to 3. Going from 3 to 1 takes two Prev calls, and
    // going from 2 to 2 succeeds without any. Targets -1, 4 and 100 are refused before the first
    // step, so the position stays.
    const MoveCase cases[] = {
        {0, 3, true, 3, 3},   {3, 1, true, 1, 2},  {2, 2, true, 2, 0},
        {1, -1, false, 1, 0}, {1, 4, false, 1, 0}, {0, 100, false, 0, 0},
    };
    for (const MoveCase& c : cases) {
        MemoryCursor cursor({"a", "b", "c", "d"});
        // Starts one before the wanted row so that Next lands on it: a start of 0 sets -1, and
        // Next goes to 0.
        cursor.record_number = c.from - 1;
        ASSERT_TRUE(cursor.Next());
        // The positioning step above was counted too and must not enter the comparison.
        cursor.steps = 0;
        // Both flags are set falsely on purpose, so the checks below show that a move which takes
        // steps clears them.
        cursor.bof = cursor.eof = true;
        EXPECT_EQ(cursor.Move(c.to), c.moved) << c.from << " to " << c.to;
        EXPECT_EQ(cursor.GetRecordNumber(), c.at) << c.from << " to " << c.to;
        EXPECT_EQ(cursor.steps, c.steps) << c.from << " to " << c.to;
        if (c.moved && c.steps > 0) {
            EXPECT_FALSE(cursor.IsBOF());
            EXPECT_FALSE(cursor.IsEOF());
        }
    }
    // A step that fails ends the move.
    MemoryCursor cursor({"a", "b", "c", "d"});
    ASSERT_TRUE(cursor.First());
    // From row 0 the step to 1 works and the step to 2 fails. Move reports failure but does not go
    // back, so the cursor rests on 1.
    cursor.fail_from = 2;
    EXPECT_FALSE(cursor.Move(3));
    EXPECT_EQ(cursor.GetRecordNumber(), 1);
    // While the count is unknown no move is possible.
    cursor.record_count = -1;
    // Even the row number 0 is refused, although it exists.
    EXPECT_FALSE(cursor.Move(0));
}

TEST(DatabaseCursor, FreeFieldsForgetsTheColumns) {
    MemoryCursor cursor({"a"});
    cursor.FreeFields();
    EXPECT_EQ(cursor.fields, nullptr);
    EXPECT_EQ(cursor.GetFieldName(1), nullptr);
    EXPECT_FALSE(cursor.GetFieldIsNull(1));
    // A second call finds no fields and must do no harm.
    cursor.FreeFields();
}

TEST(DatabaseConnection, TheCursorListKeepsCreationOrder) {
    ListConnection connection;
    int deleted = 0;
    std::vector<MemoryCursor*> cursors;
    for (int32_t id = 1; id <= 9; ++id) {
        auto* cursor = new MemoryCursor({"a"}, &deleted);
        // Index i holds the id (i + 1) * 10, so 40 is found at index 3 and 41 belongs to no
        // cursor.
        cursor->id = id * 10;
        connection.AddCursor(cursor);
        cursors.push_back(cursor);
    }
    // Reads the ids through the connection each time. After the deletions below some pointers in
    // cursors are no longer valid, so the order is checked without them.
    auto ids = [&] {
        std::vector<int32_t> found;
        for (int32_t i = 0; i < connection.CountCursors(); ++i)
            found.push_back(connection.GetCursorAt(i)->id);
        return found;
    };
    EXPECT_EQ(connection.GetCursorAt(0), cursors[0]);
    EXPECT_EQ(connection.GetCursorAt(-1), nullptr);
    EXPECT_EQ(connection.GetCursorAt(9), nullptr);
    EXPECT_EQ(connection.FindCursor(40), cursors[3]);
    EXPECT_EQ(connection.FindCursor(41), nullptr);
    EXPECT_EQ(connection.GetCursorList()->count, 9);

    // A cursor added again, or none, leaves the list as it was.
    connection.AddCursor(cursors[4]);
    connection.AddCursor(nullptr);
    EXPECT_FALSE(connection.DeleteCursor(41));
    EXPECT_EQ(ids(), (std::vector<int32_t>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    EXPECT_EQ(deleted, 0);
    // Takes one from the middle, then the first and the last, so that each kind of gap in the list
    // is closed.
    EXPECT_TRUE(connection.DeleteCursor(40));
    EXPECT_TRUE(connection.DeleteCursor(10));
    EXPECT_TRUE(connection.DeleteCursor(90));
    EXPECT_EQ(ids(), (std::vector<int32_t>{20, 30, 50, 60, 70, 80}));
    EXPECT_EQ(deleted, 3);
    EXPECT_FALSE(connection.DeleteCursor(40));

    connection.DeleteAllCursors();
    EXPECT_EQ(connection.CountCursors(), 0);
    // Three were deleted one by one and the remaining six here, which makes nine.
    EXPECT_EQ(deleted, 9);
    // The destructor deletes what is left.
    {
        ListConnection other;
        other.AddCursor(new MemoryCursor({"a"}, &deleted));
    }
    EXPECT_EQ(deleted, 10);
}

TEST(DatabaseConnection, StateIsAnsweredWithoutItsSign) {
    ListConnection connection;
    EXPECT_FALSE(connection.IsConnected());
    // The sign is dropped from the answer: -4 reads as 4, and 3 stays 3.
    connection.state = -4;
    EXPECT_EQ(connection.GetConnectionState(), 4);
    connection.state = 3;
    EXPECT_EQ(connection.GetConnectionState(), 3);
}

TEST(DatabaseExports, TheExportsAnswerWhatTheyWereGiven) {
    int32_t counter = 41;
    // The library keeps this address and counts through it, so the variable must outlive the calls
    // that create connections.
    EXPECT_EQ(setidcounterref(&counter), &counter);
    int table[3] = {};
    EXPECT_EQ(setcallbacksref(table), table);
    // Releasing no connection must be harmless.
    releasedbconnectionref(nullptr);
    // Ids of connections are the counter's, incremented first.
    QVDatabaseConnection* first = newdbconnectionref();
    QVDatabaseConnection* second = newdbconnectionref();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // The counter starts at 41 and is raised before use, giving 42 and then 43, where it stays.
    EXPECT_EQ(first->id, 42);
    EXPECT_EQ(second->id, 43);
    EXPECT_EQ(counter, 43);
    EXPECT_FALSE(first->IsConnected());
    EXPECT_EQ(first->CountCursors(), 0);
    EXPECT_STREQ(first->GetErrorMessage(true), "");
    releasedbconnectionref(first);
    releasedbconnectionref(second);
}

}  // namespace
