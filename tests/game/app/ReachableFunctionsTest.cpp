// Every C function a game script can reach has an entry in the table of call
// bounds. The walk starts where a script can start: the globals, the tables and
// metatables reachable from them (class tables of every bound class, their
// property functions, their bases), the strings' metatable and the environment
// tables of the C functions found (getfenv). A function bound tomorrow without
// an entry fails here, so its bound is thought about before it ships.
#include "game/app/CGameChapter.h"
#include "game/app/CGameRoom.h"
#include "game/app/CHintAnimManager.h"
#include "game/app/CHintSystem.h"
#include "game/app/CMagicStarManager.h"
#include "game/app/CPreferences.h"
#include "game/minigames/CChapelDoorMG.h"
#include "game/minigames/CJiggleTrunk.h"
#include "game/minigames/CSlingshot.h"
#include "game/minigames/CTavernBoxMG.h"
#include "game/minigames/CTowerExt.h"
#include "game/minigames/CTowerTank.h"
#include "game/ui/CDialogOptions.h"
#include "game/ui/CDialogProfiles.h"
#include "game/ui/CGameMode.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CHintMG.h"
#include "game/ui/CIntroText.h"
#include "game/ui/CJournal.h"
#include "game/ui/CLoadingScreen.h"
#include "game/ui/CPersComment.h"
#include "game/ui/CPersSpeakTop.h"
#include "game/ui/CPickItems.h"
#include "game/ui/CSolve.h"
#include "game/ui/CTitleScreen.h"
#include "game/ui/CVideoPlayer.h"
#include "quest/objects/CGameTask.h"
#include "quest/objects/CISpyGenerator.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CDialogBase.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CLuaATypeCreator.h"
#include "quest/script/CLuaAmbientPlayer.h"
#include "quest/script/CLuaMusicPlayer.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/CLuaSerializer.h"
#include "quest/script/CLuaWrapResManager.h"
#include "quest/script/CUserProfile.h"
#include "quest/script/LuaCallBounds.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CQuestEngine.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomSoundFx.h"
#include "tests/support/ClassesUpToGame.h"
#include "tests/support/SourceTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

// Every class table a game binds, as the game registers it.
void RegisterEveryClass(lua_State* L)
{
    using RegisterFn = void (*)(lua_State*);
    // Each entry builds one class's table and leaves one value on the stack; CGameRoom binds
    // through BindLua rather than RegisterLuaClass, and it still counts as one call here.
    const RegisterFn registers[] = {
        &qe::CChapterBase::RegisterLuaClass,     &qe::CDialogBase::RegisterLuaClass,
        &qe::CDialogManager::RegisterLuaClass,   &qe::CGameDataStore::RegisterLuaClass,
        &qe::CGameTask::RegisterLuaClass,        &qe::CISpyGenerator::RegisterLuaClass,
        &qe::CInventory::RegisterLuaClass,       &qe::CInventoryItem::RegisterLuaClass,
        &qe::CItemEffectManager::RegisterLuaClass, &qe::CLogicItem::RegisterLuaClass,
        &qe::CLogicItemManager::RegisterLuaClass, &qe::CTaskManager::RegisterLuaClass,
        &qe::CLuaATypeCreator::RegisterLuaClass, &qe::CLuaAmbientPlayer::RegisterLuaClass,
        &qe::CLuaMusicPlayer::RegisterLuaClass,  &qe::CLuaSerializer::RegisterLuaClass,
        &qe::CLuaWrapResManager::RegisterLuaClass, &qe::CUserProfile::RegisterLuaClass,
        &qe::CQeCursor::RegisterLuaClass,        &qe::CQuestEngine::RegisterLuaClass,
        &qe::CRoomBase::RegisterLuaClass,        &qe::CRoomSoundFx::RegisterLuaClass,
        &CGameChapter::RegisterLuaClass,         &CGameRoom::BindLua,
        &CHintAnimManager::RegisterLuaClass,     &CHintSystem::RegisterLuaClass,
        &CMagicStarManager::RegisterLuaClass,    &CPreferences::RegisterLuaClass,
        &CDialogOptions::RegisterLuaClass,       &CDialogProfiles::RegisterLuaClass,
        &CGameMode::RegisterLuaClass,            &CGamePanel::RegisterLuaClass,
        &CHintMG::RegisterLuaClass,              &CIntroText::RegisterLuaClass,
        &CJournal::RegisterLuaClass,             &CLoadingScreen::RegisterLuaClass,
        &CPersComment::RegisterLuaClass,         &CPersSpeakTop::RegisterLuaClass,
        &CPickItems::RegisterLuaClass,           &CSolve::RegisterLuaClass,
        &CTitleScreen::RegisterLuaClass,         &CVideoPlayer::RegisterLuaClass,
    };
    for (const RegisterFn fn : registers)
    {
        fn(L);
        // One value is popped per call, so the stack stays balanced however many registrations the
        // list holds.
        lua_pop(L, 1);
    }
    // The puzzle rooms make their tables when their first object meets a script.
    CChapelDoorMG().GetMetaTable(L);
    // Each temporary object makes its class table on its first GetMetaTable call; the settop below
    // drops whatever these calls leave on the stack.
    CJiggleTrunk().GetMetaTable(L);
    CSlingshot().GetMetaTable(L);
    CTavernBoxMG().GetMetaTable(L);
    CTowerExt().GetMetaTable(L);
    CTowerTank().GetMetaTable(L);
    lua_settop(L, 0);
}

// The names of the class tables the sources make.
std::set<std::string> ClassNamesInSources()
{
    // There are two alternatives for the two ways a class table is made; exactly one capture group
    // holds the class name in a match.
    const std::regex made(R"re((?:LuaObjectClass|LuaValueClass) \w+\(L, "(\w+)"|BindMinigameTable<\w+>\(\s*L, "(\w+)")re");
    std::set<std::string> names;
    for (const char* folder : {"quest", "game"})
        for (const auto& entry : fs::recursive_directory_iterator(vorn::test::SourceRoot() / folder))
        {
            // Only C++ sources and headers are read; any other file under the tree is skipped.
            if (entry.path().extension() != ".cpp" && entry.path().extension() != ".h")
                continue;
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            const std::string source = text.str();
            // The name is taken from group 1 when the first alternative matched, otherwise from
            // group 2. The set makes a name found in several files count once.
            for (std::sregex_iterator it(source.begin(), source.end(), made), end; it != end; ++it)
                names.insert((*it)[1].matched ? (*it)[1].str() : (*it)[2].str());
        }
    return names;
}

// Walks the Lua state breadth first from every point a script can start. It holds each pending
// table or userdata by a registry reference, so nothing has to stay on the stack between visits.
// One seen set, shared by tables, userdata and C functions, makes each thing named once.
class PWalker
{
public:
    explicit PWalker(lua_State* L) : m_L(L) {}

    // C function paths found, in the order of a breadth-first walk (the
    // shortest name of each function).
    std::vector<std::string> found;

    void Walk()
    {
        // Class tables first, under their own names: scripts hold views of
        // them, whose look-ups and objects' methods read the tables themselves.
        std::vector<std::string> classes;
        lua_pushnil(m_L);
        // A registry entry counts as a class table when its key is a string and its value is a
        // table whose "__metatable" field is also a table. At -3 sits the key, which is already a
        // string, so reading it does not disturb lua_next.
        while (lua_next(m_L, LUA_REGISTRYINDEX) != 0)
        {
            if (lua_type(m_L, -2) == LUA_TSTRING && lua_type(m_L, -1) == LUA_TTABLE)
            {
                lua_getfield(m_L, -1, "__metatable");
                if (lua_type(m_L, -1) == LUA_TTABLE)
                    classes.push_back(lua_tostring(m_L, -3));
                lua_pop(m_L, 1);
            }
            lua_pop(m_L, 1);
        }
        // Sorted, so the class names claim their tables in the same order every run, before any
        // global path can reach them.
        std::sort(classes.begin(), classes.end());
        for (const std::string& name : classes)
        {
            lua_getfield(m_L, LUA_REGISTRYINDEX, name.c_str());
            Queue(name, -1, true);
            lua_pop(m_L, 1);
        }
        lua_pushvalue(m_L, LUA_GLOBALSINDEX);
        // The globals get an empty path, so their members are named bare, for example "print"
        // rather than ".print".
        Queue("", -1);
        lua_pop(m_L, 1);
        lua_pushliteral(m_L, "");
        // lua_getmetatable pushes nothing when the value has no metatable, so the metatable pop
        // stays inside the branch; the empty string itself is popped after it.
        if (lua_getmetatable(m_L, -1))
        {
            Queue("(string metatable)", -1);
            lua_pop(m_L, 1);
        }
        lua_pop(m_L, 1);
        // Indices, not iterators: Visit appends to m_queue during the loop, which can reallocate
        // it. Each reference is released once its value is visited.
        for (size_t next = 0; next < m_queue.size(); ++next)
        {
            lua_rawgeti(m_L, LUA_REGISTRYINDEX, m_queue[next].ref);
            Visit(m_queue[next].path, m_queue[next].isClass);
            lua_pop(m_L, 1);
            luaL_unref(m_L, LUA_REGISTRYINDEX, m_queue[next].ref);
        }
    }

private:
    // A walk waiting its turn; ref is a registry reference that keeps the value alive until Visit
    // has seen it.
    struct Pending
    {
        std::string path;
        int ref;
        bool isClass;
    };

    // A table or userdata at index, to be walked under path.
    void Queue(const std::string& path, int index, bool isClass = false)
    {
        // Identity is taken from the value's address, so a table reached by two paths is walked
        // once, under the first path. Breadth-first order makes that the shortest path.
        const void* const p = lua_topointer(m_L, index);
        if (!m_seen.insert(p).second)
            return;
        lua_pushvalue(m_L, index);
        m_queue.push_back({path, luaL_ref(m_L, LUA_REGISTRYINDEX), isClass});
    }

    // Keys as text. A number is cut to an integer in brackets, so 1.0 becomes "[1]". Any other
    // type gives only its type name, for example "[boolean]".
    static std::string KeyText(lua_State* L, int index)
    {
        if (lua_type(L, index) == LUA_TSTRING)
            return lua_tostring(L, index);
        if (lua_type(L, index) == LUA_TNUMBER)
            return "[" + std::to_string(static_cast<long long>(lua_tonumber(L, index))) + "]";
        return std::string("[") + lua_typename(L, lua_type(L, index)) + "]";
    }

    // For example, class "CInventory" with key "Add" gives "CInventory:Add", table "string" with
    // "format" gives "string.format", and "t" with "[1]" gives "t[1]".
    std::string Join(const std::string& parent, bool isClass, const std::string& key) const
    {
        if (parent.empty())
            return key;
        return parent + (isClass ? ":" : (key[0] == '[' ? "" : ".")) + key;
    }

    // Walks the value on top of the stack, which the caller pushes and pops.
    void Visit(const std::string& path, bool isClass)
    {
        if (lua_type(m_L, -1) == LUA_TTABLE)
        {
            // Keys in a fixed order, so each function gets the same name every run.
            std::vector<std::pair<std::string, int>> keys;
            lua_pushnil(m_L);
            while (lua_next(m_L, -2) != 0)
            {
                // The value is dropped and a copy of the key is referenced; luaL_ref pops the
                // copy. The original key stays where lua_next needs it, untouched by any
                // conversion.
                lua_pop(m_L, 1);
                lua_pushvalue(m_L, -1);
                keys.emplace_back(KeyText(m_L, -1), luaL_ref(m_L, LUA_REGISTRYINDEX));
            }
            // Sorting by key text alone would vary with table order; the fixed order gives each
            // function the same name every run.
            std::sort(keys.begin(), keys.end());
            for (const auto& [key, ref] : keys)
            {
                lua_rawgeti(m_L, LUA_REGISTRYINDEX, ref);
                // A raw look-up, so no __index metamethod runs while the walk reads a table.
                lua_rawget(m_L, -2);
                std::string child = Join(path, isClass, key);
                // A class's "__props" table is named by property rather than as a plain field.
                if (isClass && key == "__props" && lua_type(m_L, -1) == LUA_TTABLE)
                    VisitProps(path, -1);
                else
                    Value(child, -1);
                lua_pop(m_L, 1);
                luaL_unref(m_L, LUA_REGISTRYINDEX, ref);
            }
        }
        // This covers userdata as well as tables. A class's base was already queued under its own
        // name, so the seen set drops this second path to it.
        if (lua_getmetatable(m_L, -1))
        {
            // A class table's metatable is its base class, found under its own name.
            Queue(path + "(metatable)", -1);
            lua_pop(m_L, 1);
        }
    }

    // "__props": name -> {getter, setter}, or a constant.
    void VisitProps(const std::string& cls, int index)
    {
        // The copy keeps the props table at -2 during lua_next whatever index was passed.
        lua_pushvalue(m_L, index);
        lua_pushnil(m_L);
        while (lua_next(m_L, -2) != 0)
        {
            const std::string name = KeyText(m_L, -2);
            if (lua_type(m_L, -1) == LUA_TTABLE)
            {
                for (int slot = 1; slot <= 2; ++slot)
                {
                    lua_rawgeti(m_L, -1, slot);
                    Value(cls + "." + name + (slot == 1 ? " (get)" : " (set)"), -1);
                    lua_pop(m_L, 1);
                }
            }
            else
                Value(cls + ".__props." + name, -1);
            lua_pop(m_L, 1);
        }
        lua_pop(m_L, 1);
    }

    // Only C functions are recorded; Lua functions are neither listed nor walked. Tables and
    // userdata metatables are queued for later.
    void Value(const std::string& path, int index)
    {
        const int type = lua_type(m_L, index);
        if (type == LUA_TFUNCTION)
        {
            // A C function reached by a second path keeps its first, shortest name. Its
            // environment table can hold further functions, so it is queued too.
            if (lua_iscfunction(m_L, index) && m_seen.insert(lua_topointer(m_L, index)).second)
            {
                found.push_back(path);
                lua_getfenv(m_L, index);
                if (lua_type(m_L, -1) == LUA_TTABLE)
                    Queue(path + "(environment)", -1);
                lua_pop(m_L, 1);
            }
        }
        else if (type == LUA_TTABLE)
            Queue(path, index);
        else if (type == LUA_TUSERDATA && lua_getmetatable(m_L, index))
        {
            Queue(path + "(metatable)", -1);
            lua_pop(m_L, 1);
        }
    }

    lua_State* m_L;
    std::set<const void*> m_seen;
    std::vector<Pending> m_queue;
};

class ReachableFunctionsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The class registrations come before the script state is made, then every class table is
        // bound into that state.
        vorn::test::RegisterClassesUpToGame();
        m_script.Init();
        L = m_script.GetState();
        ASSERT_NE(L, nullptr);
        RegisterEveryClass(L);
    }

    qe::CLuaScript m_script;
    lua_State* L = nullptr;
};

TEST_F(ReachableFunctionsTest, EveryClassTheSourcesMakeIsWalked)
{
    // Each class table a source file creates must be in the registry after SetUp. If one is
    // missing, RegisterEveryClass lacks its registration, and the walk would never see its
    // functions.
    for (const std::string& name : ClassNamesInSources())
    {
        lua_getfield(L, LUA_REGISTRYINDEX, name.c_str());
        EXPECT_EQ(lua_type(L, -1), LUA_TTABLE) << name << ": add its registration to RegisterEveryClass";
        lua_pop(L, 1);
    }
}

TEST_F(ReachableFunctionsTest, EveryReachableFunctionHasABound)
{
    PWalker walker(L);
    walker.Walk();
    // Far more than the libraries alone: the walk reached the bound classes.
    EXPECT_GT(walker.found.size(), 300u);
    std::string missing;
    std::set<std::string> reached;
    for (const std::string& path : walker.found)
    {
        reached.insert(path);
        // Each missing path is written as a table line, ready to paste, with a Constant bound and
        // an empty how.
        if (qe::LuaFindCallBound(path.c_str()) == nullptr)
            missing += "    {\"" + path + "\", LuaBound::Constant, \"\"},\n";
    }
    EXPECT_TRUE(missing.empty()) << "C functions a script can reach with no bound in the table:\n" << missing;

    // An entry nothing reaches is a function renamed or gone: its bound would
    // be read for another.
    size_t count = 0;
    // The table's entry count is returned through count.
    const qe::LuaCallBound* const table = qe::LuaCallBounds(count);
    for (size_t i = 0; i < count; ++i)
        EXPECT_EQ(reached.count(table[i].path), 1u) << table[i].path << " is in the table but no script reaches it";
}

// A strictly rising order also proves there are no duplicates. Every non-Constant entry must say
// how it is bounded. Looking each path up must return that very entry, and an unknown path must
// return null.
TEST(LuaCallBoundsTable, IsSortedWithoutDuplicatesAndSaysHowEachNonConstantIsBounded)
{
    size_t count = 0;
    const qe::LuaCallBound* const table = qe::LuaCallBounds(count);
    ASSERT_GT(count, 0u);
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
        {
            EXPECT_LT(std::string(table[i - 1].path), std::string(table[i].path)) << table[i].path;
        }
        if (table[i].bound != qe::LuaBound::Constant)
        {
            EXPECT_STRNE(table[i].how, "") << table[i].path;
        }
        EXPECT_EQ(qe::LuaFindCallBound(table[i].path), &table[i]);
    }
    EXPECT_EQ(qe::LuaFindCallBound("no.such.function"), nullptr);
}

} // namespace
