// Every foundation test runs between QVInitialize and QVFinalize.
#pragma once

#include <gtest/gtest.h>

#include "foundation/foundation.h"

class FoundationTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(QVInitialize()); }
    void TearDown() override {
        QVErrorReset();
        QVFinalize();
    }
};

// Releases a value when the scope ends.
template <typename T>
class Owned {
public:
    Owned() = default;
    explicit Owned(T value) : value_(value) {}
    ~Owned() { QVValueRelease(value_); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T& out() { return value_; }
    T get() const { return value_; }
    operator T() const { return value_; }

private:
    T value_ = nullptr;
};
