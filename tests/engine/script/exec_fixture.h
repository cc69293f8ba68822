// Tests of the execution context, conversions and variables: the system layer has started and
// the engine is open around each test, and small expression nodes stand for evaluated script.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/script/exec_context.h"
#include "engine/script/expression.h"
#include "engine/script/variable.h"
#include "engine/startup/engine.h"
#include "foundation/name.h"
#include "foundation/number.h"
#include "foundation/system/system.h"
#include "script_fixture.h"
#include "tests/support/native_theme_aside.h"

class ExecTest : public ScriptTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ScriptTest::SetUp());
        ASSERT_TRUE(QVSInitialize());
        ASSERT_TRUE(QVEngineOpen(0, nullptr, nullptr));
        SetNativeThemeAside();
        context = new QVExecContext;
    }
    void TearDown() override {
        delete context;
        QVEngineClose();
        QVSFinalize();
        ScriptTest::TearDown();
    }

    // A fresh context for each test.
    QVExecContext* context = nullptr;

    // The execution error list's text.
    static std::string Errors() { return ErrorText(*gQVExecErrors); }
};

// Yields a copy of an execution value (or raises a code and yields nothing).
class ValueNode : public QVExpression {
public:
    explicit ValueNode(QVExecValue value) : value_(value) {}
    // A value reference, retained; its kind follows its type.
    static ValueNode* Of(QVValueRef value) {
        QVExecValue v;
        QVExecValueAdoptValueRef(v, QVValueRetain(value));
        return new ValueNode(v);
    }
    static ValueNode* Double(double number) {
        QVExecValue v = QVExecValueEmpty();
        v.double_value = number;
        v.kind = kQVExecValueKindDouble;
        return new ValueNode(v);
    }
    ~ValueNode() override { QVExecValueRelease(value_); }
    void Eval(QVExecContext&, QVExecValue& r_value) override {
        EXPECT_TRUE(QVExecValueCopy(value_, r_value));
        ++evaluations;
    }
    int evaluations = 0;

private:
    QVExecValue value_;
};

// Leaves a status; with status error it also raises the code.
class FailingNode : public QVExpression {
public:
    explicit FailingNode(uint32_t code, uint32_t status = kQVExecStatusError)
        : code_(code), status_(status) {}
    void Eval(QVExecContext& context, QVExecValue& r_value) override {
        r_value = QVExecValueEmpty();
        if (status_ == kQVExecStatusError)
            context.Throw(code_);
        else
            context.SetStatus(status_);
    }

private:
    uint32_t code_;
    uint32_t status_;
};

inline QVNumberRef Real(double real) {
    QVNumberRef number = nullptr;
    EXPECT_TRUE(QVNumberCreateWithReal(real, number));
    return number;
}

inline QVNumberRef Integer(int32_t integer) {
    QVNumberRef number = nullptr;
    EXPECT_TRUE(QVNumberCreateWithInteger(integer, number));
    return number;
}
