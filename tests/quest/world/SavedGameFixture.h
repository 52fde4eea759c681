#pragma once

#include "engine/core/fs/aFileSystem.h"
#include "quest/objects/CInventory.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CItemPickAnimBase.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomShowAnimBase.h"
#include "tests/quest/world/QuestEngineFixture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace qe::test
{

// The test quest with what a save has to carry: the chapter script keeps a
// number of its own, the hall's script counts its picks, and rooms, close-ups
// and picked items change with effects lasting several frames, so a save can
// fall into a transition.
class SavedGameTest : public QuestEngineTest
{
protected:
    SavedGameTest()
    {
        Write("qe_setup.ini",
              "[Inventory]\nClass=Inventory\n[Room]\nRoomShowEffect=AlphaFade\nCloseupShowEffect=AlphaFade\n"
              "[Chapter]\nPickISpyEffect=FadeZoom\nPickToInventoryEffect=FadeZoom\n");
        QuestChapter::Extra() = "score = 0\nfunction OnSerialize(a) score = a:Serialize(score) end\n";
        WriteChapterFile(
            "Hall.lua",
            "picks = 0\n"
            "function OnSerialize(a) picks = a:Serialize(picks) end\n"
            "function OnPickItem(item) picks = picks + 1 cstore:SetKey('picked', item:GetName()) end\n");
    }

    // A file of the chapter folders, alike in both chapters.
    void WriteChapterFile(const std::string& name, const std::string& text)
    {
        for (const char* chapter : {"first", "second"})
            Write(std::string("_Chapters/") + chapter + "/" + name, text);
    }

    // The whole file, or nothing when it is missing.
    static std::vector<uint8_t> FileBytes(const vorn::aFileSystem::aPath& path)
    {
        std::ifstream in(std::filesystem::path(vorn::aFileSystem::GetRealName(path)), std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    static void WriteBytes(const vorn::aFileSystem::aPath& path, const std::vector<uint8_t>& bytes)
    {
        std::ofstream out(std::filesystem::path(vorn::aFileSystem::GetRealName(path)),
                          std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }

    CChapterBase& Chapter() const { return *engine->GetCurrentChapter(); }

    // A method of the chapter called from its script, then frames until the
    // chapter is back at work.
    bool ChapterCall(const std::string& call)
    {
        const std::string error = ChapterLua("assert(chapter:" + call + ")");
        EXPECT_EQ(error, "") << call;
        return error.empty() &&
               StepUntil([this] { return Chapter().GetStates() == std::vector<int32_t>{2}; });
    }

    // Frames until the chapter's top is state (false when it never is).
    bool StepToChapterState(int32_t state)
    {
        return StepUntil([this, state] { return engine->GetChapterTopState() == state; }, 200);
    }

    // A new engine over the same files plays the profile's save of the list
    // until the restore ends; the start result.
    int32_t RestoreInNewEngine()
    {
        MakeEngine();
        if (!Start())
            return -1;
        TakeQuestTrace();
        engine->PlayGame("test.list", QuestChapter::ClassTypeName(), false);
        StepUntil([this] { return engine->GetTopState() != QES_RestoringRooms; });
        return engine->GetStartGameResult();
    }

    // What a player would find again: the stacks, the rooms and what they
    // hold, the stores, the inventory, script values and counters.
    std::string Describe()
    {
        std::ostringstream out;
        out << "engine";
        for (const int32_t state : engine->GetStates())
            out << ' ' << state;
        out << "; chapter #" << engine->GetCurrentChapterNum() << ' ' << engine->GetChapterClass();
        out << "; gstore";
        for (const auto& [key, value] : engine->GetGlobalStore().GetValues())
            out << ' ' << key << '=' << value.ToString();
        if (!engine->GetCurrentChapter())
            return out.str();
        CChapterBase& chapter = Chapter();
        out << "; " << chapter.GetName() << " states";
        for (const int32_t state : chapter.GetStates())
            out << ' ' << state;
        out << "; current " << (chapter.GetCurrentRoom() ? chapter.GetCurrentRoom()->GetName() : "none");
        out << "; back";
        for (const CChapterBase::RoomPtr& room : chapter.GetBackRooms())
            out << ' ' << room->GetName();
        out << "; target " << chapter.GetTargetRoom();
        out << "; effect " << (chapter.GetShowEffect() ? chapter.GetShowEffect()->GetTypeName() : "none");
        out << "; cstore";
        for (const auto& [key, value] : chapter.GetChapterStore().GetValues())
            out << ' ' << key << '=' << value.ToString();
        out << "; score " << RunLuaValue(chapter.GetScript().GetState(), "score");
        for (const char* name : {"Hall", "Cellar", "Drawer"})
        {
            const CChapterBase::RoomPtr room = chapter.GetRoom(name, false);
            if (!room)
                continue;
            out << "; " << name << " state " << room->GetState() << " entries " << room->GetEntryCounter()
                << " alpha " << room->GetAlpha() << " shown";
            CLogicItemManager& items = *room->GetItemManager();
            for (int32_t i = 0; i < items.GetItemCount(); ++i)
                if (items.GetItemByNum(i)->IsVisible())
                    out << ' ' << items.GetItemByNum(i)->GetName();
            if (std::string(name) == "Hall")
                out << " picks " << RunLuaValue(room->GetLuaState(), "picks");
        }
        out << "; running picks";
        for (const CChapterBase::PickAnimPtr& pick : chapter.GetPickAnimations())
            out << ' ' << pick->GetTypeName();
        out << "; inventory";
        if (const CInventory* const inventory = chapter.GetInventory())
            for (int32_t cell = 0; cell < inventory->GetCellCount(); ++cell)
                out << ' ' << inventory->GetLastItemFromCell(cell)->GetName();
        return out.str();
    }

    // A global of a script as text.
    static std::string RunLuaValue(lua_State* L, const char* name)
    {
        lua_getglobal(L, name);
        const std::string text = lua_isstring(L, -1) ? lua_tostring(L, -1) : "nil";
        lua_pop(L, 1);
        return text;
    }
};

} // namespace qe::test
