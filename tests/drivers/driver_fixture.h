// A database file made for each test, and connections of the driver to it.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "drivers/orabridge/database.h"
#include "drivers/orabridge/oracle.h"

// Gives each test its own temporary folder and id counter. Connections made through NewConnection
// or Connected are remembered and released in TearDown, so tests must not release them themselves.
class DriverFixture : public testing::Test {
protected:
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place.
        char pattern[] = "/tmp/zq-driver-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder_ = pattern;
        path_ = folder_ + "/test.db";
        other_path_ = folder_ + "/other.db";
        // The library counts through this member, so each new fixture object has to register its
        // own.
        ASSERT_EQ(setidcounterref(&counter_), &counter_);
    }

    void TearDown() override {
        // Connections are released before their files are removed. The folder goes last, as rmdir
        // only removes an empty one.
        for (QVDatabaseConnection* connection : made_)
            releasedbconnectionref(connection);
        std::remove(path_.c_str());
        std::remove(other_path_.c_str());
        rmdir(folder_.c_str());
    }

    // Runs SQL on the file directly, as another program would.
    void Sql(const std::string& sql, const std::string* path = nullptr) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((path != nullptr ? *path : path_).c_str(), &db), SQLITE_OK);
        char* message = nullptr;
        int result = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message);
        // Copied so that the message can be freed and the file closed before the assertion, which
        // may leave the function.
        std::string text = message != nullptr ? message : "";
        sqlite3_free(message);
        sqlite3_close(db);
        ASSERT_EQ(result, SQLITE_OK) << text;
    }

    // A new connection, released with the fixture.
    QVOracleConnection* NewConnection() {
        QVDatabaseConnection* connection = newdbconnectionref();
        made_.push_back(connection);
        // The cast holds only while newdbconnectionref makes connections of this driver.
        return static_cast<QVOracleConnection*>(connection);
    }

    QVOracleConnection* Connected(const char* user = "scott", const char* password = "tiger",
                                  const std::string* path = nullptr) {
        QVOracleConnection* connection = NewConnection();
        const char* arguments[] = {(path != nullptr ? *path : path_).c_str(), "", user, password};
        // ASSERT cannot be used in a function that returns a value, so a connection that failed is
        // still returned.
        EXPECT_TRUE(connection->Connect(arguments, 4)) << connection->GetErrorMessage(true);
        return connection;
    }

    int32_t counter_ = 100;
    // A second database, for a second connection that writes.
    std::string folder_, path_, other_path_;
    std::vector<QVDatabaseConnection*> made_;
};

extern "C" uint64_t QVClientCallCount();
