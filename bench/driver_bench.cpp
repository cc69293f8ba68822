// Rows read through the database driver over its client-library stand-in: a query of four
// columns (integer, real, text, binary) over the file ZQ_DRIVER_BENCH_DATABASE names, or over
// 100000 rows made here. bench/driver-ratios sets it beside Python's sqlite3 on the same file.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/bench_check.h"
#include "drivers/orabridge/database.h"

namespace {

constexpr const char* kQuery = "select n, r, t, b from rows_table";

// The file of the environment, or one made once for the process.
std::string Database() {
    static const std::string path = [] {
        if (const char* given = std::getenv("ZQ_DRIVER_BENCH_DATABASE")) return std::string(given);
        std::string made = "/tmp/zq-driver-bench-" + std::to_string(getpid()) + ".db";
        sqlite3* db = nullptr;
        ZQ_BENCH_CHECK(sqlite3_open(made.c_str(), &db) == SQLITE_OK);
        ZQ_BENCH_CHECK(sqlite3_exec(db,
                                    "create table rows_table(n integer, r real, t text, b blob);"
                                    "with recursive k(i) as (select 1 union all select i + 1 "
                                    "from k where i < 100000) insert into rows_table select i, "
                                    "i * 0.5, 'row ' || i, randomblob(16) from k",
                                    nullptr, nullptr, nullptr) == SQLITE_OK);
        sqlite3_close(db);
        std::atexit([] { std::remove(Database().c_str()); });
        return made;
    }();
    return path;
}

void BM_DriverQueryRows(benchmark::State& state) {
    static int32_t counter = 0;
    (void)setidcounterref(&counter);
    std::string path = Database();
    QVDatabaseConnection* connection = newdbconnectionref();
    const char* arguments[] = {path.c_str(), "", "", ""};
    ZQ_BENCH_CHECK(connection->Connect(arguments, 4));
    int64_t rows = 0;
    for (auto _ : state) {
        QVDatabaseCursor* cursor = connection->SqlQuery(kQuery, nullptr, 0, false);
        ZQ_BENCH_CHECK(cursor != nullptr);
        for (bool row = !cursor->IsEOF(); row; row = cursor->Next()) {
            for (int32_t column = 1; column <= 4; ++column) {
                int32_t length = 0;
                benchmark::DoNotOptimize(cursor->GetFieldDataBinary(column, &length));
            }
            ++rows;
        }
        ZQ_BENCH_CHECK(connection->DeleteCursor(cursor->id));
    }
    state.SetItemsProcessed(rows);
    releasedbconnectionref(connection);
}
BENCHMARK(BM_DriverQueryRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
