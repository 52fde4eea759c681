#include "quest/objects/CItemEffect.h"

#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/script/CLuaScript.h"
#include "tests/quest/objects/VizFixture.h"
#include "tests/quest/script/ScriptFixture.h"
#include "tests/support/ThreadTime.h"

#include <cmath>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

// One item on a rectangle at 0, 200, opaque white, with a slave that follows everything.
class CItemEffectTest : public VizTest
{
protected:
    CItemEffectTest()
    {
        Write("objects.ini", "[a]\nClass=rectangle\nPosition=0 200\nSize=4 4\n"
                             "[b]\nClass=rectangle\nPosition=0 0\nSize=4 4\n");
        std::vector<std::string> names;
        viz.CreateRoomObjects(kRoom, names);
        aOptionsFile ini;
        item.Load("a", kRoom, viz.GetObjectA("a", false), ini, &viz);
        slave.Load("b", kRoom, viz.GetObjectA("b", false), ini, &viz);
        item.AddSlaveItem(&slave, CLogicItem::CONTROL_All);
        item.SetColor(aColor(0xFFFFFFFFu));
    }
    CItemEffectManager& Effects() { return *item.GetEffectManager(); }

    CVizObjectManager viz;
    CLogicItem item;
    CLogicItem slave;
};

TEST_F(CItemEffectTest, EffectsStepTowardsTheirTargetAndLandExactly)
{
    struct Case
    {
        const char* name;
        const char* init;
        std::vector<float> steps;
        std::string expected; // the property after the steps, and whether the effect still runs
    };
    const auto state = [this](const std::string& name)
    {
        char text[96];
        if (name == "Move")
            std::snprintf(text, sizeof text, "%g %g", item.GetPosition().x, item.GetPosition().y);
        else if (name == "Zoom")
            std::snprintf(text, sizeof text, "%g %g", item.GetZoom().x, item.GetZoom().y);
        else if (name == "Rotate")
            std::snprintf(text, sizeof text, "%g", item.GetRotateAngle());
        else
            std::snprintf(text, sizeof text, "%08x", static_cast<unsigned>(item.GetColor().argb));
        return std::string(text) + (Effects().IsPlaying(name) ? " playing" : " done");
    };
    const Case cases[] = {
        {"Move", "100 200 2", {1.0f}, "50 200 playing"},
        {"Move", "100 200 2", {1.0f, 1.0f}, "100 200 done"},
        {"Move", "100 200 2", {0.5f, 5.0f}, "100 200 done"},
        {"Move", "0 200 1", {}, "0 200 playing"},
        {"Move", "0 200 1", {0.0f}, "0 200 done"},
        // No time: the first update lands whatever dt, even 0 (no NaN left behind).
        {"Move", "30 40 0", {0.0f}, "30 40 done"},
        {"Move", "30 200 -1", {0.0f}, "30 200 done"},
        {"Move", "", {0.5f}, "0 100 playing"},
        {"Zoom", "3 1 2", {1.0f}, "2 1 playing"},
        {"Zoom", "3 1 0", {0.0f}, "3 1 done"},
        {"Rotate", "90 3", {1.0f}, "30 playing"},
        {"Rotate", "90 0", {0.0f}, "90 done"},
        {"Color", "80FF0000 1", {0.5f}, "c0ff8080 playing"},
        {"Color", "80FF0000 1", {1.0f}, "80ff0000 done"},
        {"Color", "80FF0000 0", {0.0f}, "80ff0000 done"},
        {"Color", "80FF0000", {2.0f}, "80ff0000 done"},
        {"Nothing", "", {}, "ffffffff done"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + " " + c.init);
        item.SetPosition(aVector2(0, 200));
        item.SetZoom(aVector2(1, 1));
        item.SetRotateAngle(0);
        item.SetColor(aColor(0xFFFFFFFFu));
        Effects().ClearAll();
        EXPECT_EQ(Effects().Play(c.name, c.init), std::string(c.name) != "Nothing");
        for (const float dt : c.steps)
            item.Update(dt);
        EXPECT_EQ(state(c.name == std::string("Nothing") ? "Color" : c.name), c.expected);
    }
    EXPECT_TRUE(Logged("qe::CItemEffectManager::Play(). Not find effect: \"Nothing\""));
    // The slave followed the last move.
    item.SetPosition(aVector2(0, 200));
    Effects().PlayMove(aVector2(10, 200), 1);
    item.Update(1);
    EXPECT_EQ(slave.GetPosition(), aVector2(10, 0));
}

TEST_F(CItemEffectTest, RotateTurnsBackwardsWithoutWrapping)
{
    item.SetRotateAngle(350);
    Effects().PlayRotate(10, 1);
    item.Update(0.5f);
    EXPECT_FLOAT_EQ(item.GetRotateAngle(), 180.0f);
}

TEST_F(CItemEffectTest, PlayReplacesKeepsAndHiddenItemsWait)
{
    item.SetPosition(aVector2(0, 0));
    ASSERT_TRUE(Effects().Play("Move", "10 10 1"));
    ASSERT_TRUE(Effects().Play("Color", "0 1"));
    CItemEffectBase* const first = Effects().FindEffect("Move")->get();
    item.Update(0.5f);
    // Started again from a new position: a new speed, so it replaces the running one in place.
    ASSERT_TRUE(Effects().Play("Move", "10 10 1"));
    EXPECT_NE(Effects().FindEffect("Move")->get(), first);
    EXPECT_EQ(Effects().GetEffects().front()->GetTypeName(), "Move");
    // The same rotation before anything moved is kept.
    ASSERT_TRUE(Effects().PlayRotate(45, 2));
    CItemEffectBase* const rotation = Effects().FindEffect("Rotate")->get();
    ASSERT_TRUE(Effects().PlayRotate(45, 2));
    EXPECT_EQ(Effects().FindEffect("Rotate")->get(), rotation);
    EXPECT_EQ(Effects().GetEffects().size(), 3u);

    item.Hide();
    const aVector2 at = item.GetPosition();
    item.Update(1.0f);
    EXPECT_EQ(item.GetPosition(), at);
    item.Show();
    item.Update(5.0f);
    EXPECT_TRUE(Effects().GetEffects().empty());
    Effects().PlayMove(aVector2(3, 3), 1);
    Effects().StopMove();
    EXPECT_FALSE(Effects().IsPlayingMove());
}

TEST_F(CItemEffectTest, EffectsAreSavedWithTheItemAndCopiedToClones)
{
    item.SetPosition(aVector2(0, 0));
    Effects().PlayMove(aVector2(100, 0), 2);
    Effects().PlayColor(aColor(0x00000000u), 1);
    item.Update(0.5f);

    CLogicItem clone;
    clone.Create(item, "a_1");
    ASSERT_EQ(clone.GetEffectManager()->GetEffects().size(), 2u);
    EXPECT_EQ(clone.GetEffectManager()->GetEffects().front()->GetItem(), &clone);

    ASSERT_EQ(Effects().GetEffects().size(), 2u);
    auto unit = Written([&](aSerializeUnit& out) { item.Serialize(out, 0); });
    ASSERT_EQ(Effects().GetEffects().size(), 2u);
    CLogicItem restored;
    aOptionsFile ini;
    restored.Load("r", kRoom, viz.GetObjectA("b", false), ini, &viz);
    restored.Serialize(*unit, 0);
    EXPECT_NO_THROW(unit->Finish());
    ASSERT_EQ(restored.GetEffectManager()->GetEffects().size(), 2u);
    // The speed came back with it (not computed again from the new position).
    restored.SetPosition(aVector2(50, 0));
    restored.Update(0.5f);
    EXPECT_EQ(restored.GetPosition(), aVector2(75, 0));

    // An unknown effect in a save is refused with the archive's error 11.
    auto bad = Written(
        [](aSerializeUnit& out)
        {
            uint32_t count = 1;
            vorn::aSerialize::SerializeLittle(out, count, 4);
            std::string name = "Wobble";
            vorn::aSerialize::SerializeString(out, name);
            SerializeInUnnamedChild(out, [](aSerializeUnit&) {});
        });
    try
    {
        restored.GetEffectManager()->Serialize(*bad);
        ADD_FAILURE() << "no exception";
    }
    catch (const vorn::aSerialize::aSerializeException& e)
    {
        EXPECT_EQ(e.GetCode(), 11);
    }
    // A count larger than the bytes left is refused before anything is made.
    auto huge = Written(
        [](aSerializeUnit& out)
        {
            uint32_t count = 0x7FFFFFFF;
            vorn::aSerialize::SerializeLittle(out, count, 4);
        });
    EXPECT_THROW(restored.GetEffectManager()->Serialize(*huge), vorn::aSerialize::aSerializeException);
}

TEST_F(CItemEffectTest, ScriptsPlayEffectsThroughTheItemsEffectsProperty)
{
    CLuaScript script;
    script.Init();
    lua_State* L = script.GetState();
    LuaPushCItem(L, &item);
    lua_setglobal(L, "a");
    item.SetPosition(aVector2(0, 0));
    const LuaCase cases[] = {
        {"return a.effects:Play('Move', ctypes:Vector2(10, 20), 2), a.effects:IsPlaying('Move')",
         "true,true"},
        {"return a.effects:Play('Rotate', {90, '2'})", "true"},
        {"return a.effects:Play('Color', ctypes:Color(255), 1, a)", "true"},
        {"return a.effects:Play(5)", "false"},
        {"return a.effects:Play(nil)", ""},
        {"return a.effects:PlayZoom(ctypes:Vector2(2, 2), 1), a.effects:IsPlayingZoom()", "true,true"},
        {"return a.effects:PlayZoom(2, 1)", "error: bad argument"},
        {"a.effects:StopZoom() return a.effects:IsPlayingZoom()", "false"},
        {"a.effects = nil", "error: The property is not available."},
    };
    ExpectLuaCases(L, cases);
    EXPECT_TRUE(Logged("qe::CItemEffectManager::LuaPlay(). Bad #4 argument!"));
    EXPECT_TRUE(Logged("qe::CItemEffectManager::LuaPlay(). Bad arguments!"));
    EXPECT_TRUE(Logged("qe::CItemEffectManager::Play(). Not find effect: \"5\""));
    item.Update(1.0f);
    EXPECT_EQ(item.GetPosition(), aVector2(5, 10));
    EXPECT_FLOAT_EQ(item.GetRotateAngle(), 45.0f);
}

// An effect reads a few numbers from its values: a script that passes a whole
// table or many long texts plays it from the first ones, at the cost of those.
// Joining them all took the call seconds (a million entries) or hundreds of
// megabytes (texts of 8 MiB).
TEST_F(CItemEffectTest, APlayTakesOnlyTheValuesAnEffectReads)
{
    CLuaScript script;
    script.Init();
    lua_State* L = script.GetState();
    LuaPushCItem(L, &item);
    lua_setglobal(L, "a");
    const struct
    {
        const char* setup;
        const char* play;
    } rows[] = {
        {"t = {90, 2} for i = 3, 2 ^ 20 do t[i] = i end", "return a.effects:Play('Rotate', t)"},
        {"s = ' ' .. string.rep('9', 8 * 2 ^ 20) t = {} for i = 1, 40 do t[i] = s end",
         "return a.effects:Play('Rotate', 90, 2, unpack(t))"},
        // Values that give no text are looked at too: a table of a million of
        // them, passed many times over, took seconds to be found empty.
        {"t = {} for i = 1, 2 ^ 20 do t[i] = true end u = {} for i = 1, 50 do u[i] = t end",
         "return a.effects:Play('Rotate', 90, 2, unpack(u))"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.play);
        Effects().Stop("Rotate");
        item.SetRotateAngle(0.0f);
        ASSERT_EQ(RunLua(L, row.setup), "");
        const double start = vorn::test::ThreadSeconds();
        EXPECT_EQ(RunLua(L, row.play), "true");
        // Joining every value took 0.85 s and 19 s; a loaded machine's page faults add some.
        EXPECT_LT(vorn::test::ThreadSeconds() - start, 0.25);
        item.Update(1.0f);
        EXPECT_FLOAT_EQ(item.GetRotateAngle(), 45.0f);
    }
}

} // namespace
} // namespace qe::test
