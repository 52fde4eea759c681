#pragma once

#include "engine/core/fs/aPath.h"
#include "engine/media/sound/aSound.h"
#include "game/app/CGameChapter.h"
#include "game/app/CGameEngine.h"
#include "game/app/CGameLoop.h"
#include "game/app/CGameRoom.h"
#include "game/app/CPreferences.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/script/CProfileManager.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQuestEngine.h"
#include "tests/game/app/GameLoopFixture.h"
#include "tests/game/app/GlGameFixture.h"
#include "tests/support/FramesUntil.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorn::test
{

// The bundled quest played to its gate, for the checks of what it shows
// there: the same steps drive the game loop on the recording device and on
// OpenGL, each giving its loop and its way to play one frame.
struct GateQuest
{
    CGameLoop* loop = nullptr;
    std::function<void(float)> frame;

    CGameChapter* Chapter() const
    {
        CGameEngine* const engine = loop != nullptr ? loop->GetEngine() : nullptr;
        return engine != nullptr ? dynamic_cast<CGameChapter*>(engine->GetCurrentChapter().get()) : nullptr;
    }
    CGameRoom* Room() const
    {
        CGameChapter* const chapter = Chapter();
        return chapter != nullptr ? dynamic_cast<CGameRoom*>(chapter->GetCurrentRoom().get()) : nullptr;
    }
    // The current room's item of that name; null when there is none.
    qe::CLogicItem* Item(const std::string& name) const
    {
        CGameRoom* const room = Room();
        qe::CLogicItemManager* const items = room != nullptr ? room->GetItemManager() : nullptr;
        return items != nullptr ? items->GetItem(name, false) : nullptr;
    }

    // Frames of dt until done answers true; false after cap frames in which no load ran.
    template <class Done> bool FramesUntil(Done done, int cap = 600, float dt = 1.0f / 60)
    {
        return test::FramesUntil(done, [&] { frame(dt); }, cap);
    }
    // Until the room of that name is current, shown whole, and the chapter at work.
    bool UntilShown(const std::string& room)
    {
        return FramesUntil(
            [&]
            {
                const CGameChapter* const chapter = Chapter();
                return Room() != nullptr && Room()->GetName() == room && !chapter->GetShowEffect() &&
                       chapter->GetTopState() == qe::CChapterBase::CS_Work;
            });
    }
    void Seconds(float seconds, int framesPerSecond = 30)
    {
        const int frames = static_cast<int>(seconds * float(framesPerSecond) + 0.5f);
        for (int i = 0; i < frames; ++i)
            frame(1.0f / float(framesPerSecond));
    }
    // The player's game mode ("0" shows every kind of star, "1" not those of hidden objects).
    void SetGameMode(const std::string& mode)
    {
        loop->GetProfileManager()->GetCurrentProfile().SetProperty("GameMode", mode);
    }

    // Before the loop's second stage: windowed, splashes off (through a
    // "Game.ini" written into folder).
    static void QuickStart(CGameLoop& loop, const std::filesystem::path& folder)
    {
        loop.GetProfileManager()->GetCurrentProfile().SetProperty("FullScreen", "0");
        std::ofstream(folder / "Game.ini") << "[Game]\nSplashScrEnabled=0\nFastStart=1\n";
        loop.GetPreferences()->Load(aFileSystem::aPath((folder / "Game.ini").wstring()));
    }
    // After it: plays until the gate is shown. Empty when it is, else why not.
    std::string ReachTheGate()
    {
        if (!FramesUntil(
                [&] {
                    return loop->GetEngine() != nullptr &&
                           loop->GetEngine()->GetTopState() == qe::QES_Playing;
                }))
            return "the quest does not play";
        return UntilShown("Gate") ? "" : "the gate is not shown";
    }
};

// The particle corners (the indexed draws) among calls: .first within reach
// of centre on both axes, .second beyond.
inline std::pair<size_t, size_t> ParticleCorners(const std::vector<platform::gfx::HeadlessCall>& calls,
                                                 const aVector2& centre, float reach)
{
    std::pair<size_t, size_t> corners;
    for (const platform::gfx::HeadlessCall& call : calls)
    {
        if (call.op != platform::gfx::HeadlessOp::DrawIndexedPrimitive)
            continue;
        for (const auto& vertex : call.texturedVertices)
        {
            const bool near =
                std::fabs(vertex.x - centre.x) < reach && std::fabs(vertex.y - centre.y) < reach;
            ++(near ? corners.first : corners.second);
        }
    }
    return corners;
}

// The quest on the gate in process on the recording device.
class GateQuestTest : public GameLoopTest
{
protected:
    GateQuest Reach()
    {
        Create();
        GateQuest gate{loop, [this](float dt) { Step(dt); }};
        GateQuest::QuickStart(*loop, dir.Path());
        EXPECT_TRUE(InitGameLoop());
        EXPECT_EQ(gate.ReachTheGate(), "");
        return gate;
    }

    // The calls of one frame drawn without an update; with draw, the calls
    // of draw alone in a frame of their own.
    std::vector<platform::gfx::HeadlessCall> Drawn(const std::function<void()>& draw = nullptr)
    {
        aGraphServer& server = *loop->GetGraphServer();
        if (draw && !server.beginScene())
            return {};
        machine->ClearCalls();
        if (draw)
            draw();
        else
            loop->Render();
        std::vector<platform::gfx::HeadlessCall> calls = machine->Calls();
        if (draw)
            server.endScene();
        return calls;
    }
};

// The quest on the gate on OpenGL, in a child process on SDL's offscreen
// driver with a fresh per-user folder: body looks at it and returns its failures.
inline void OnTheGateGl(const char* passed, const std::function<std::string(GlGame&, GateQuest&)>& body)
{
    TempDir user;
    setenv("XDG_DATA_HOME", user.Path().c_str(), 1);
    ExpectInOffscreenChild(passed,
                           [&]() -> std::string
                           {
                               GlGame game(user.Path());
                               std::string failure = game.Start(
                                   [&](CGameLoop& loop) { GateQuest::QuickStart(loop, user.Path()); });
                               if (!failure.empty())
                                   return failure;
                               GateQuest gate{game.loop, [&](float dt) { game.Frame(dt); }};
                               failure = gate.ReachTheGate();
                               if (failure.empty())
                                   failure = body(game, gate);
                               DestroyGameLoop();
                               aSound::GetEngine().Release();
                               return failure;
                           });
    unsetenv("XDG_DATA_HOME");
}

} // namespace vorn::test
