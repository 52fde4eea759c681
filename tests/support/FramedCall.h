#pragma once

// A script's global function called as the game calls a hook: inside a frame
// of so many seconds of processor time.
#include "quest/script/LuaBind.h"
#include "quest/script/LuaBudget.h"
#include "tests/support/ThreadTime.h"

#include <gtest/gtest.h>

namespace vorn::test
{

// Calls name in a frame of left seconds; spent gets the processor time the
// call took. True when it ran to its end; a call that did not must have been
// stopped by the budget.
inline bool CallInFrame(lua_State* L, const char* name, const double left, double& spent)
{
    qe::LuaStartFrame(left);
    const double start = ThreadSeconds();
    const bool ran = qe::CallLuaFunction(L, name);
    spent = ThreadSeconds() - start;
    EXPECT_EQ(ran, !qe::LuaStoppedByBudget(L)) << name;
    qe::LuaEndFrames();
    return ran;
}

} // namespace vorn::test
