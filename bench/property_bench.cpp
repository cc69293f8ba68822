// Property access of objects: reading the base table's last row through a control-like chain
// of tables, reading a custom property that no handler takes, and setting 10,000 custom keys.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "bench/bench_check.h"
#include "engine/objects/object.h"
#include "engine/objects/property_access.h"
#include "engine/objects/visitor.h"
#include "engine/script/exec_context.h"
#include "engine/script/property_ids.h"
#include "engine/startup/engine.h"
#include "foundation/foundation.h"
#include "foundation/name.h"
#include "foundation/string.h"

namespace {

// Times three property operations on a QVObject subclass, each inside an engine session opened by
// the constructor of a local OpenEngine and closed by its destructor. Because that local is
// declared first, the controls, contexts and names of a benchmark are gone before the engine
// closes. BenchControl starts its property lookup at the table in kControlRows, whose parent is
// the base object table. Names and stored values are prepared before the timed loops where setup
// should not count.
struct OpenEngine {
    OpenEngine() {
        ZQ_BENCH_CHECK(QVInitialize());
        ZQ_BENCH_CHECK(QVEngineOpen(0, nullptr, nullptr));
    }
    ~OpenEngine() {
        QVEngineClose();
        QVFinalize();
    }
};

// Fills the reader slot of the twenty front rows; the lookup that is timed asks for a base-table
// property instead.
void NoRead(QVExecContext&, void*, bool& r_value) {
    r_value = false;
}

// Twenty rows of ids the base table has not, in front of the base table, as a control's table
// stands in front of it.
struct ControlRows {
    QVPropertyEntry entries[20];
    QVPropertyTable table;
    // The table refers to the entries of this same object, so the object has to stay in place as
    // long as the table is used. The loop gives the rows the ids 9000 to 9019.
    ControlRows() : entries(), table{&kQVObjectPropertyTable, 20, entries} {
        for (uint32_t i = 0; i < 20; ++i)
            entries[i] = QVPropertyRow<kQVPropertyTypeBool>(9000 + i, NoRead, nullptr);
    }
};
const ControlRows kControlRows;

class BenchControl : public QVObject {
public:
    uint32_t GetType() const override { return kQVObjectKindButton; }
    const QVPropertyTable* GetPropertyTable() const override { return &kControlRows.table; }
    bool VisitSelf(QVObjectVisitor& visitor) override { return visitor.OnControl(this); }
};

void ReadLastBaseRow(benchmark::State& state) {
    OpenEngine engine;
    {
        BenchControl control;
        control.SetId(1004);
        QVExecContext context;
        for (auto _ : state) {
            QVExecValue value;
            bool read =
                control.GetProperty(context, 0, kQVPropertyScriptStatus, nullptr, false, value);
            benchmark::DoNotOptimize(read);
            QVExecValueRelease(value);
        }
    }
}
BENCHMARK(ReadLastBaseRow);

void ReadUnhandledCustomProperty(benchmark::State& state) {
    OpenEngine engine;
    {
        BenchControl control;
        QVExecContext context;
        QVNameRef name;
        ZQ_BENCH_CHECK(QVNameCreateWithNativeChars("uCount", 6, name));
        QVExecValue stored = QVExecValueEmpty();
        // Adopting hands a reference over to the exec value, so the shared constant is retained
        // first.
        QVExecValueAdoptValueRef(stored, QVValueRetain(kQVEmptyString));
        ZQ_BENCH_CHECK(control.SetCustomProperty(context, kQVEmptyName, name, nullptr, stored));
        for (auto _ : state) {
            QVExecValue value;
            bool read = control.GetCustomProperty(context, kQVEmptyName, name, nullptr, value);
            benchmark::DoNotOptimize(read);
            QVExecValueRelease(value);
        }
        QVValueRelease(name);
    }
}
BENCHMARK(ReadUnhandledCustomProperty);

void SetTenThousandCustomKeys(benchmark::State& state) {
    OpenEngine engine;
    {
        std::vector<QVNameRef> names(10000);
        for (size_t i = 0; i < names.size(); ++i) {
            // The longest text, "uKey9999", takes 8 characters and a terminator, well inside 16.
            // snprintf returns the length without the terminator, which is the count the name is
            // made from.
            char text[16];
            int length = std::snprintf(text, sizeof text, "uKey%u", unsigned(i));
            ZQ_BENCH_CHECK(QVNameCreateWithNativeChars(text, size_t(length), names[i]));
        }
        QVExecContext context;
        for (auto _ : state) {
            // A new control for each iteration makes every set add a key instead of replacing one;
            // building and destroying the control is therefore part of the measured time.
            BenchControl control;
            for (QVNameRef name : names) {
                QVExecValue value = QVExecValueEmpty();
                QVExecValueAdoptValueRef(value, QVValueRetain(name));
                ZQ_BENCH_CHECK(
                    control.SetCustomProperty(context, kQVEmptyName, name, nullptr, value));
            }
        }
        // The vector holds plain references and releases none of them itself.
        for (QVNameRef name : names)
            QVValueRelease(name);
    }
}
BENCHMARK(SetTenThousandCustomKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
