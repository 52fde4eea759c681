#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aVector2.h"
#include "game/minigames/CMinigameRoom.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn::aFileSystem
{
class aOptionsFile;
}

namespace qe
{
class CRoomSoundFx;
}

// What in a box's "room.ini" the box cannot play as it reads it: the key of
// [Main] where it lies ("" for the section itself) and what it does. The box
// logs each when it opens; the chapter checker names each before play.
struct TavernDataProblem
{
    std::string key;
    std::string text;
    // No turn of the reels can open the box: it stays inactive, its skip ready.
    bool unsolvable = false;
};
// The reels' targets as the box reads "Symbols" (counted from 0; one the box
// cannot show is kept as read, out of 0..4) go to `targets` when given.
std::vector<TavernDataProblem> TavernSymbolsProblems(const vorn::aFileSystem::aOptionsFile& roomIni,
                                                     std::vector<int32_t>* targets = nullptr);

// The tavern's combination box ("TavernBoxMG"): five reels side by side, each
// showing one of five symbols in a window. A reel's button turns it on by one
// symbol, the old one scrolling up out of the window while the next comes in
// from below over the scrolling reel background. When every reel shows the
// symbol the room data asks for, the reels vanish and the puzzle is solved.
// Script class "TavernBoxMG" (chained to "CGameRoom"): "Start" lets it take clicks.
class CTavernBoxMG : public CMinigameRoom
{
    VORN_MINIGAME_CLASS(CTavernBoxMG, "TavernBoxMG")

public:
    static constexpr int32_t kReels = 5;
    static constexpr int32_t kSymbols = 5;
    // A turn scrolls one window's height: below this speed it takes more than a minute.
    static double SlowestSpeed(const double windowHeight) { return windowHeight / 60.0; }
    // The speed used when "Speed" is missing or refused: 50, or in a window so tall that
    // 50 is too slow, the slowest speed (to the hundredth, rounded up) that still turns in time.
    static float FallbackSpeed(double windowHeight);

    // A scene item of a reel and where Init put it.
    struct CElem
    {
        virtual ~CElem() = default;
        qe::CLogicItem* item = nullptr; // the room's, not owned
        vorn::aVector2 position;
    };

    struct CRoll
    {
        virtual ~CRoll() = default;
        CElem back;
        // The background's vertical scroll offset.
        float scroll = 0.0f;
        std::vector<CElem> symbols;
        // The symbol shown, 0 to 4.
        int32_t index = 0;
        // Shadow and light.
        std::vector<CElem> frame;
        CElem button;
        // The clip region in force before a symbol of this reel was drawn.
        vorn::Rect savedClip;
    };

    CTavernBoxMG();
    ~CTavernBoxMG() override;

    void GetMetaTable(lua_State* L) override;
    // Script method "Start".
    void Start() { m_active = true; }

    const std::vector<CRoll>& GetRolls() const { return m_rolls; }
    const std::vector<int32_t>& GetTarget() const { return m_target; }
    vorn::aVector2 GetSymbolHome() const { return m_symbolHome; }
    vorn::aVector2 GetLightPos() const { return m_lightPos; }
    int32_t GetWindowHeight() const { return m_windowHeight; }
    int32_t GetBackWidth() const { return m_backWidth; }
    int32_t GetBackHeight() const { return m_backHeight; }
    float GetSpeed() const { return m_speed; }
    float GetSpace() const { return m_space; }
    float GetSpin() const { return m_spin; }
    bool IsSpinning() const { return m_spinning; }
    int32_t GetSpinningRoll() const { return m_spinningRoll; }
    bool IsSolved() const { return m_solved; }
    bool IsActive() const { return m_active; }
    // The reel window that clips the turning reel's symbols.
    vorn::Rect GetWindow() const;

protected:
    CTavernBoxMG(const CTavernBoxMG& other);

    void PuzzleInit(const vorn::aFileSystem::aOptionsFile& roomIni) override;
    void PuzzleSerialize(vorn::aSerialize::aSerializeUnit& unit) override;
    void PuzzleRest() override;
    void PuzzleUpdate(float dt) override;
    void PuzzleFinish() override;
    void PuzzleSolve() override;
    bool PuzzleSolvedAlready() const override { return m_solved; }
    bool PuzzleClickOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button) override;

private:
    // Render events of the symbols: the turning reel's old and new symbol are
    // drawn clipped to the window.
    int PSymbolRender(qe::CLogicItem* item, int32_t code, void* data);
    void PReadMain(vorn::aFileSystem::aOptionsFile& ini);
    // Reel 0 from the room's items; false (inert) when one is missing.
    bool PMakeFirstRoll();
    bool PCloneRoll(int32_t reel);
    void PListen(qe::CLogicItem* item);
    void PSetScroll(CRoll& roll) const;
    void PStopButton(CRoll& roll) const;
    void PEndSpin();
    void PCheckSolved();
    void PPuzzleWin();

    std::vector<CRoll> m_rolls;
    vorn::aVector2 m_symbolHome;
    vorn::aVector2 m_lightPos;
    int32_t m_windowHeight = 0;
    int32_t m_backWidth = 0;
    int32_t m_backHeight = 0;
    float m_speed = 50.0f;
    float m_spin = 0.0f;
    bool m_spinning = false;
    int32_t m_spinningRoll = -1;
    float m_space = 208.0f;
    std::vector<int32_t> m_target;
    bool m_solved = false;
    qe::CRoomSoundFx* m_sounds = nullptr; // the room's
    bool m_active = false;
};
