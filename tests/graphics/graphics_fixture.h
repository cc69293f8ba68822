// Graphics tests run between the foundation's and the graphics library's start and stop.
#pragma once

#include <gtest/gtest.h>

#include "foundation/foundation.h"
#include "graphics/library.h"

class GraphicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QVInitialize());
        ASSERT_TRUE(QVGInitialize());
    }
    void TearDown() override {
        QVGFinalize();
        QVErrorReset();
        QVFinalize();
    }
};
