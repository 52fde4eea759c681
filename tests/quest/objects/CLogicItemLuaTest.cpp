/*
 * Tests the Lua bindings of logic items and of their manager. The fixture writes rectangles a and
 * b, loads items a and b on their pictures, starts a Lua script and sets the globals a, b and
 * none, the last pushed from a null item. Each test runs a table of snippets in order through
 * ExpectLuaCases, comparing each result with an expected text, so later cases see the state
 * earlier ones left. The cases cover strict argument types, number truncation, value copies,
 * constants and the wording of errors for unknown properties and methods.
 */
#include "quest/objects/CLogicItem.h"

#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/script/CLuaScript.h"
#include "tests/quest/objects/VizFixture.h"
#include "tests/quest/script/ScriptFixture.h"

#include <string>

namespace qe::test
{
namespace
{

// Items a, b and c on rectangles, handed to a script as globals.
class CLogicItemLuaTest : public VizTest
{
protected:
    CLogicItemLuaTest()
    {
        // Only a and b are written: a at (1, 2) and 4 x 4, b 2 x 2 at the default position; the
        // cases read these values back.
        Write("objects.ini",
              "[a]\nClass=rectangle\nPosition=1 2\nSize=4 4\n[b]\nClass=rectangle\nSize=2 2\n");
        std::vector<std::string> names;
        // The pictures must exist before GetObjectA can hand them to the items.
        viz.CreateRoomObjects(kRoom, names);
        // An empty options file, so both items take their default settings.
        aOptionsFile ini;
        a.Load("a", kRoom, viz.GetObjectA("a", false), ini, &viz);
        b.Load("b", kRoom, viz.GetObjectA("b", false), ini, &viz);
        // Init comes before GetState so that L is a live state when the globals are pushed.
        script.Init();
        L = script.GetState();
        LuaPushCItem(L, &a);
        lua_setglobal(L, "a");
        LuaPushCItem(L, &b);
        lua_setglobal(L, "b");
        // A null item reaches the script as nil, as the case "return none" shows.
        LuaPushCItem(L, nullptr);
        lua_setglobal(L, "none");
    }

    CVizObjectManager viz;
    CLogicItem a;
    CLogicItem b;
    CLuaScript script;
    lua_State* L = nullptr;
};

TEST_F(CLogicItemLuaTest, ScriptsCallItemsWithStrictArguments)
{
    // The cases share a and b in order: AddSlaveItem makes b a slave that later hides with a,
    // DelSlaveItem then removes it. Numbers are truncated (0.9 gives slave 0, 2.9 gives flip mode
    // 2), while booleans, strings, nil items and vectors are refused with "bad argument".
    // GetPosition returns a copy, so changing p leaves a unchanged. Two GetSlaveByNum(0) calls
    // give values that do not compare equal.
    const LuaCase cases[] = {
        {"return a:GetName(), a:IsShadowItem(), a:GetDiffLevel(), a:GetISpyGroup()", "a,false,1,"},
        {"return none", "nil"},
        {"return a:GetOwnerItem()", "nil"},
        {"a:AddSlaveItem(b, CItem.CONTROL_Visible) return a:GetSlaveCount(), a:GetSlaveByNum(0.9):GetName()",
         "1,b"},
        {"return a:GetSlaveByNum(1), a:GetSlaveOwnerControl(1), a:GetSlaveByNum(-1)", "nil,0,nil"},
        {"return a:GetSlaveOwnerControl(0), b:GetOwnerItem():GetName()", "1,a"},
        {"return a:GetSlaveByNum(0) == a:GetSlaveByNum(0)", "false"},
        {"a:Hide() return a:IsVisible(), b:IsVisible()", "false,false"},
        {"a:SetVisible(true) return a:IsVisible()", "true"},
        {"a:SetVisible(1)", "error: bad argument"},
        {"a:SetVisible(nil)", "error: bad argument"},
        {"a:SetTag(5)", "error: bad argument"},
        {"a:AddSlaveItem(nil, 1)", "error: bad argument"},
        {"a:AddSlaveItem(b, '1')", "error: bad argument"},
        {"a:SetPosition(5)", "error: bad argument"},
        {"a:SetTag('t') return a:GetTag()", "t"},
        {"a:SetFlipMode(2.9) return a:GetFlipMode()", "2"},
        {"a:SetRotateAngle(12.5) return a:GetRotateAngle()", "12.5"},
        {"local p = a:GetPosition() p.x = 99 return a:GetPosition().x, a:GetPosition().y", "1,2"},
        {"a:SetPosition(ctypes:Vector2(7, 8)) return a:GetPosition().x, a:GetWidth(), type(a:GetRect())",
         "7,4,userdata"},
        {"a:SetEnabled(false) return a:IsEnabled(), b:IsEnabled()", "false,true"},
        {"return a:DelSlaveItem(b), a:DelSlaveItem(b)", "true,false"},
        {"return CItem.CONTROL_All, a.CONTROL_RotCenter, CItem.CONTROL_Animations", "-1,128,1024"},
        {"a.CONTROL_Zoom = 3", "error: The property is not available."},
        {"return a.nothing", "error: The property is not available."},
        {"a.nothing = 1",
         "error: The property is not available. This object has no property \"nothing\" that can be set."},
        // The global a script calls the object by is named with the misspelt method.
        {"a:SetVisable(true)", "error: The property is not available. This object has no method or readable "
                               "property \"SetVisable\". The object is \"a\" (CItem: a)."},
        {"return a:IsAnimatedObject(), a:IsAnimPlaying(), a:IsClickable()", "false,false,true"},
        {"a:SetCursorForNormal('hand') return a:GetCursorForNormal(), a:GetCursorForDisabled()",
         "hand,arrow"},
    };
    // Left over from the cases: the last DelSlaveItem removed b, and SetPosition moved a to (7,
    // 8).
    ExpectLuaCases(L, cases);
    EXPECT_EQ(a.GetSlaveCount(), 0);
    EXPECT_EQ(a.GetPosition(), aVector2(7, 8));
}

TEST_F(CLogicItemLuaTest, TheManagerClonesAndReordersFromScripts)
{
    CLogicItemManager manager;
    aOptionsFile items;
    items.Parse("[a]\nTag=x\n");
    aOptionsFile objects;
    objects.Parse("[a]\nClass=rectangle\nSize=4 4\n[b]\nClass=rectangle\nSize=4 4\n[background]\n");
    // Three items come from the objects (a, b and background), and items.ini only gives a its tag;
    // there are no foreground effects.
    manager.CreateItems(kRoom, nullptr, &objects, &items);
    // Exposes the manager to the script as the global im.
    script.SetGlobalObject(&manager, "im");
    // In order: CloneItem appends the suffix and places a_x right after a at index 1. The
    // auto-name pair gives "a" then "a_1". Moves take a required target, so nil fails, as does a
    // number given as the suffix.
    const LuaCase cases[] = {
        {"return im:GetItemCount(), im:GetFirstItem():GetName(), im:GetLastItem():GetName()",
         "3,a,background"},
        {"return im:GetBackground():GetName(), im:GetForegroundEffects(), im:GetItem('zz', false)",
         "background,nil,nil"},
        {"local c = im:CloneItem(im:GetItem('a', true), '_x', false) return c:GetName(), "
         "im:GetItemByNum(1):GetName()",
         "a_x,a_x"},
        {"return im:CloneItemWithAutoName(im:GetItem('a', true), false, true):GetName(), "
         "im:CloneItemWithAutoName(im:GetItem('a', true), false, true):GetName()",
         "a,a_1"},
        {"im:MoveItemToFront(im:GetItem('a', true), false) return im:GetLastItem():GetName()", "a"},
        {"im:MoveItemBefore(im:GetItem('a', true), im:GetItem('b', true), false) return "
         "im:GetItemByNum(2):GetName()",
         "a"},
        {"im:MoveItemAfter(im:GetItem('a', true), nil, false)", "error: bad argument"},
        {"im:MoveItemBefore(im:GetItem('a', true), nil, false)", "error: bad argument"},
        {"im:CloneItem(im:GetItem('a', true), 5, false)", "error: bad argument"},
        {"return im:IsItemExisting('a_x'), im:GetItemByNum(99)", "true,nil"},
    };
    ExpectLuaCases(L, cases);
}

} // namespace
} // namespace qe::test
