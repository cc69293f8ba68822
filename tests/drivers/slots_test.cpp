// The database external calls every operation by its slot number through the virtual table:
// each slot answers what the named operation answers.
#include <cstring>
#include <string>

#include "tests/drivers/driver_fixture.h"

namespace {

// The function in slot `index` of an object's virtual table, as the external calls it.
template <typename Result, typename... Arguments, typename Object>
Result CallSlot(Object* object, int index, Arguments... arguments) {
    using Function = Result (*)(Object*, Arguments...);
    // The first pointer-sized word of the object is taken to be the address of its virtual table.
    // That holds only if the static type of the object passed in keeps its table pointer at offset
    // zero.
    void** table = *reinterpret_cast<void***>(object);
    // The entry is called as a plain function with the object as its first argument, which relies
    // on the platform passing `this` that way. Nothing checks the signature: the result and
    // argument types must match the method exactly. Calls that pass nullptr, or a literal whose
    // deduced type could differ, therefore spell the types out.
    return reinterpret_cast<Function>(table[index])(object, arguments...);
}

// Holds two databases with identical contents, so a connection driven by slot and one driven by
// name can both write without seeing each other's changes. The rows include a NULL in n, r and b,
// a blob that starts with a zero byte and an empty blob.
class SlotTest : public DriverFixture {
protected:
    void SetUp() override {
        DriverFixture::SetUp();
        for (const std::string* path : {&path_, &other_path_})
            Sql("CREATE TABLE t(word TEXT NOT NULL, n INTEGER, r REAL, b BLOB);"
                "INSERT INTO t VALUES ('one', 1, 1.5, x'00ff'), ('two', NULL, 2.5, NULL),"
                "('three', 3, NULL, x'');",
                path);
    }
    const char* kQuery = "select word, n, r, b from t order by n";
};

TEST_F(SlotTest, CursorSlotsAnswerAsTheNamedOperations) {
    QVOracleConnection* connection = Connected();
    // Both cursors run the same query on one connection and must be moved in step, one through
    // slots and one by name, because the reads below compare their current rows.
    QVDatabaseCursor* by_slot = connection->SqlQuery(kQuery, nullptr, 0, false);
    QVDatabaseCursor* named = connection->SqlQuery(kQuery, nullptr, 0, false);
    ASSERT_NE(by_slot, nullptr);
    ASSERT_NE(named, nullptr);
    // Compares every read at the current position without moving either cursor. An ASSERT in here
    // returns from the lambda only, so the test body carries on after such a failure.
    auto same_reads = [&] {
        EXPECT_EQ(CallSlot<bool>(by_slot, 3), named->IsOpen());
        // Compared on the same cursor, since the answer is a pointer and not a value.
        EXPECT_EQ(CallSlot<QVDatabaseConnection*>(by_slot, 4), by_slot->GetConnection());
        EXPECT_EQ(CallSlot<bool>(by_slot, 5), named->HasError());
        EXPECT_STREQ(CallSlot<const char*>(by_slot, 6), named->GetErrorMessage());
        EXPECT_EQ(CallSlot<bool>(by_slot, 7), named->IsEOF());
        EXPECT_EQ(CallSlot<bool>(by_slot, 8), named->IsBOF());
        EXPECT_EQ(CallSlot<int32_t>(by_slot, 13), named->GetFieldCount());
        EXPECT_EQ(CallSlot<int32_t>(by_slot, 14), named->GetRecordCount());
        EXPECT_EQ(CallSlot<int32_t>(by_slot, 15), named->GetRecordNumber());
        // The query has four columns, so 0 to 5 also takes in numbers that name no column, whether
        // counting starts at 0 or 1. The two ways of calling must agree on those too.
        for (int32_t column = 0; column <= 5; ++column) {
            EXPECT_EQ(CallSlot<int32_t>(by_slot, 16, column), named->GetFieldMaxLength(column));
            EXPECT_EQ(CallSlot<int32_t>(by_slot, 17, column), named->GetFieldType(column));
            const char* name = CallSlot<const char*>(by_slot, 18, column);
            const char* named_name = named->GetFieldName(column);
            EXPECT_EQ(name == nullptr, named_name == nullptr);
            if (name != nullptr && named_name != nullptr) {
                EXPECT_STREQ(name, named_name);
            }
            // Both lengths start at -1, so a call that leaves the length unwritten for one cursor
            // but not for the other shows up as a difference.
            int32_t length = -1, named_length = -1;
            const char* binary =
                CallSlot<const char*, int32_t, int32_t*>(by_slot, 19, column, &length);
            const char* named_binary = named->GetFieldDataBinary(column, &named_length);
            EXPECT_EQ(length, named_length) << column;
            // Stops before the strings are built if just one pointer is null, since the check
            // below looks at `binary` alone.
            ASSERT_EQ(binary == nullptr, named_binary == nullptr) << column;
            if (binary != nullptr) {
                // Compared by length and not as C strings: x'00ff' begins with a zero byte, so a C
                // string comparison would see nothing of it.
                EXPECT_EQ(std::string(binary, size_t(length)),
                          std::string(named_binary, size_t(named_length)));
            }
            const char* text = CallSlot<const char*>(by_slot, 20, column);
            const char* named_text = named->GetFieldDataString(column);
            ASSERT_EQ(text == nullptr, named_text == nullptr) << column;
            if (text != nullptr) {
                EXPECT_STREQ(text, named_text) << column;
            }
            EXPECT_EQ(CallSlot<bool>(by_slot, 21, column), named->GetFieldIsNull(column));
        }
        EXPECT_EQ(CallSlot<int32_t>(by_slot, 22), named->GetTypeCode());
    };
    same_reads();
    // The steps: each row, then the end.
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(CallSlot<bool>(by_slot, 11), named->Next());
        same_reads();
    }
    // The results are compared with each other, not with a fixed answer, so this holds whether or
    // not the cursor can move backwards.
    EXPECT_EQ(CallSlot<bool>(by_slot, 9), named->First());
    EXPECT_EQ(CallSlot<bool>(by_slot, 10), named->Last());
    EXPECT_EQ(CallSlot<bool>(by_slot, 12), named->Prev());
    // The extra parentheses keep the comma between the template arguments from splitting the
    // macro's arguments.
    EXPECT_EQ((CallSlot<bool, int32_t>(by_slot, 23, 0)), named->Move(0));
    same_reads();
    CallSlot<void>(by_slot, 24);
    named->FreeFields();
    EXPECT_EQ(by_slot->fields, nullptr);
    // With the fields gone, each column read must still answer, and answer alike on both cursors.
    same_reads();
    // Nothing is fetched into columns that are gone, at the end or before it.
    QVDatabaseCursor* fresh = connection->SqlQuery(kQuery, nullptr, 0, false);
    ASSERT_NE(fresh, nullptr);
    CallSlot<void>(fresh, 24);
    EXPECT_FALSE(CallSlot<bool>(fresh, 11));
    EXPECT_FALSE(CallSlot<bool>(by_slot, 11));
    CallSlot<void>(by_slot, 2);
    named->Close();
    same_reads();
    // A fixed value, because two cursors that both kept their columns after closing would still
    // agree with each other.
    EXPECT_EQ(by_slot->GetFieldCount(), 0);
}

TEST_F(SlotTest, ConnectionSlotsAnswerAsTheNamedOperations) {
    // Each connection gets its own file below. The insert then adds one row to each, and the row
    // counts stay comparable.
    QVOracleConnection* by_slot = NewConnection();
    QVOracleConnection* named = NewConnection();
    const char* arguments[] = {path_.c_str(), "", "scott", "tiger"};
    const char* other_arguments[] = {other_path_.c_str(), "", "scott", "tiger"};
    const char* const* given = arguments;
    EXPECT_EQ(CallSlot<bool>(by_slot, 2), named->IsConnected());
    // Connecting is tried with three arguments and then with four. Only agreement is checked here;
    // the statements further down need the second attempt to have succeeded.
    EXPECT_EQ((CallSlot<bool, const char* const*, int32_t>(by_slot, 5, given, 3)),
              named->Connect(other_arguments, 3));
    EXPECT_EQ((CallSlot<bool, const char* const*, int32_t>(by_slot, 5, given, 4)),
              named->Connect(other_arguments, 4));
    EXPECT_EQ(CallSlot<bool>(by_slot, 2), named->IsConnected());
    EXPECT_EQ(CallSlot<int32_t>(by_slot, 3), named->GetConnectionState());
    EXPECT_EQ(CallSlot<bool>(by_slot, 4), named->HasError());
    EXPECT_STREQ(CallSlot<const char*>(by_slot, 7), named->GetConnectionType());
    EXPECT_EQ(CallSlot<int32_t>(by_slot, 22), named->GetTypeCode());

    const char* insert = "insert into t(word, n) values (:1, 9)";
    QVDatabaseBindValue value = {"nine", 4, 0};
    int32_t rows = -1, named_rows = -1;
    EXPECT_EQ((CallSlot<bool, const char*, const QVDatabaseBindValue*, int32_t, int32_t*>(
                  by_slot, 8, insert, &value, 1, &rows)),
              named->SqlExecute(insert, &value, 1, &named_rows));
    // Pins the count itself, since two equal but wrong counts would pass the next check.
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(rows, named_rows);
    CallSlot<void>(by_slot, 10);
    named->DoNothing();
    EXPECT_EQ(CallSlot<bool>(by_slot, 12), named->Rollback());
    EXPECT_EQ(CallSlot<bool>(by_slot, 11), named->Commit());
    // A failing statement comes first so that the error messages read next have a failure behind
    // them on both connections.
    EXPECT_EQ((CallSlot<bool, const char*, const QVDatabaseBindValue*, int32_t, int32_t*>(
                  by_slot, 8, "no such statement", nullptr, 0, &rows)),
              named->SqlExecute("no such statement", nullptr, 0, &named_rows));
    for (bool force : {false, true})
        EXPECT_STREQ((CallSlot<const char*, bool>(by_slot, 13, force)),
                     named->GetErrorMessage(force));

    int32_t size = 0, named_size = 0;
    // A call without a buffer compares just the reported size.
    EXPECT_EQ((CallSlot<bool, char*, int32_t*>(by_slot, 19, nullptr, &size)),
              named->GetTableList(nullptr, &named_size));
    EXPECT_EQ(size, named_size);
    char list[64], named_list[64];
    // The size goes in as the capacity and may be overwritten by the call, so both are set again
    // to 64 before the buffers are passed.
    size = named_size = sizeof list;
    EXPECT_EQ((CallSlot<bool, char*, int32_t*>(by_slot, 19, list, &size)),
              named->GetTableList(named_list, &named_size));
    EXPECT_STREQ(list, named_list);

    QVDatabaseCursor* first =
        CallSlot<QVDatabaseCursor*, const char*, const QVDatabaseBindValue*, int32_t, bool>(
            by_slot, 9, kQuery, nullptr, 0, false);
    QVDatabaseCursor* named_first = named->SqlQuery(kQuery, nullptr, 0, false);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(named_first, nullptr);
    EXPECT_EQ(first->GetFieldCount(), named_first->GetFieldCount());
    QVDatabaseCursor* second = by_slot->SqlQuery(kQuery, nullptr, 0, false);
    // The cursor list and the cursors are compared within one connection, because the other
    // connection has different objects at different addresses.
    EXPECT_EQ(CallSlot<QVDatabaseCursorList*>(by_slot, 14), by_slot->GetCursorList());
    EXPECT_EQ(CallSlot<int32_t>(by_slot, 18), by_slot->CountCursors());
    // Two cursors stand at positions 0 and 1, so -1 and 2 test just outside either end.
    for (int32_t position = -1; position <= 2; ++position)
        EXPECT_EQ((CallSlot<QVDatabaseCursor*, int32_t>(by_slot, 17, position)),
                  by_slot->GetCursorAt(position));
    for (int32_t id : {first->id, second->id, 0})
        EXPECT_EQ((CallSlot<QVDatabaseCursor*, int32_t>(by_slot, 16, id)), by_slot->FindCursor(id));
    EXPECT_EQ((CallSlot<bool, int32_t>(by_slot, 15, -7)), named->DeleteCursor(-7));
    EXPECT_EQ((CallSlot<bool, int32_t>(by_slot, 15, first->id)),
              named->DeleteCursor(named_first->id));
    // Deleting the first cursor closes the gap: the second moves from position 1 to 0.
    EXPECT_EQ(by_slot->GetCursorAt(0), second);

    // A cursor added by slot joins the end of the list.
    QVDatabaseCursor* moved = named->SqlQuery(kQuery, nullptr, 0, false);
    ASSERT_NE(moved, nullptr);
    // Makes `named` forget the cursor without deleting it. Otherwise both connections would list
    // `moved`, and the two DeleteAllCursors calls below would each delete it.
    named->cursors.count = 0;
    CallSlot<void, QVDatabaseCursor*>(by_slot, 20, moved);
    EXPECT_EQ(by_slot->GetCursorAt(1), moved);
    CallSlot<void>(by_slot, 21);
    named->DeleteAllCursors();
    EXPECT_EQ(by_slot->CountCursors(), 0);

    EXPECT_EQ(CallSlot<bool>(by_slot, 6), named->Disconnect());
    EXPECT_EQ(CallSlot<bool>(by_slot, 2), named->IsConnected());
}

// Slot 1 deletes: the external releases connections through it.
TEST_F(SlotTest, TheDeletingDestructorIsSlotOne) {
    QVDatabaseConnection* connection = newdbconnectionref();
    const char* arguments[] = {path_.c_str(), "", "", ""};
    ASSERT_TRUE(connection->Connect(arguments, 4));
    // Leaves a cursor open, so that the deletion has to cope with one.
    ASSERT_NE(connection->SqlQuery(kQuery, nullptr, 0, false), nullptr);
    // In the Itanium C++ ABI a virtual destructor takes two neighbouring entries, the complete one
    // and then the deleting one, so slot 1 also frees the memory. The pointer must not be used or
    // deleted after this.
    CallSlot<void>(connection, 1);
}

}  // namespace
