// The built-in module registry: initialise in order, undo the started ones when one fails.
#include "engine/platform/builtin_modules.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string sTrace;
bool sSecondFails = false;

QVBuiltinModuleDescriptor sFirst = {
    nullptr, 0, [] { return sTrace += "+1", true; }, [] { sTrace += "-1"; }, nullptr, nullptr};
QVBuiltinModuleDescriptor sSecond = {
    nullptr, 0,      [] { return sTrace += "+2", !sSecondFails; }, [] { sTrace += "-2"; },
    nullptr, nullptr};
QVBuiltinModuleDescriptor sThird = {
    nullptr, 0, [] { return sTrace += "+3", true; }, [] { sTrace += "-3"; }, nullptr, nullptr};

TEST(BuiltinModulesTest, InitialiseAndFinaliseInOrder) {
    QVScriptRegisterBuiltinModule(&sFirst);
    QVScriptRegisterBuiltinModule(&sSecond);
    QVScriptRegisterBuiltinModule(&sThird);
    sSecondFails = true;
    EXPECT_FALSE(QVScriptInitialize());
    EXPECT_EQ(sTrace, "+1+2-1");
    sTrace.clear();
    sSecondFails = false;
    EXPECT_TRUE(QVScriptInitialize());
    QVScriptFinalize();
    EXPECT_EQ(sTrace, "+1+2+3-3-2-1");
}

}  // namespace
