#pragma once

#include "engine/core/Rect.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/pictures/aDistortionGrid.h"
#include "engine/media/effects/aCurve.h"
#include "game/minigames/CMinigameRoom.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace qe
{
class CRoomSoundFx;
}

// What in a slingshot room's script leaves the puzzle without a start, as far
// as its text shows: the line (0 for the whole script) and what follows in
// play. lines is null for a room without a script. The room logs each as it
// opens; the chapter checker names each before play. A script that reads
// other files (dofile, require, load...) may start it from there: not judged.
struct SlingshotScriptProblem
{
    int line;
    std::string text;
};
std::vector<SlingshotScriptProblem> SlingshotScriptProblems(const std::vector<std::string>* lines);
std::vector<SlingshotScriptProblem> SlingshotScriptProblems(const std::deque<std::string>* lines);

// The slingshot ("Slingshot"): the player takes the pouch with the stone, pulls
// it inside an aiming area while two rubber bands stretch after it and a sight
// moves the other way, and lets go. Whether the shot hits the nest is settled at
// release by where the sight is; the stone then flies along a curve through the
// sight, shrinking, and the room script hears "OnPuzzleWin" or "OnNotPuzzleWin".
// A miss told to no "OnNotPuzzleWin", or to one that fails, readies the slingshot
// again, the stone shown: nothing else would ever start it, and the player would
// have no way on.
// Script class "Slingshot" (chained to "CGameRoom"): "Start", "Stop".
// Where the sight's centre can go as the stone is pulled within the aiming area
// (left to right, top to bottom), from the items' places and sizes at the start.
struct SlingshotReach
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
};
SlingshotReach SlingshotSightReach(const vorn::aVector2& roomSize, const vorn::aVector2& stoneAt,
                                   const vorn::aVector2& stoneSize, const vorn::aVector2& sightAt,
                                   const vorn::aVector2& sightSize);
// The nest's area as a shot is judged: its place and size, truncated and held to 16 bits.
vorn::Rect SlingshotNestArea(const vorn::aVector2& nestAt, const vorn::aVector2& nestSize);
// Whether some shot can hit the nest: a sight centre within reach, or the sight's own
// centre (a release without a pull), truncated as the hit takes it, inside the area.
// A reach of no numbers is not judged (true).
bool SlingshotNestReachable(const SlingshotReach& reach, const vorn::aVector2& sightCentre,
                            const vorn::Rect& nest);

class CSlingshot : public CMinigameRoom
{
    VORN_MINIGAME_CLASS(CSlingshot, "Slingshot")

public:
    enum Shooting : int32_t
    {
        SHOOT_None = 0,
        SHOOT_Hit = 1,
        SHOOT_Miss = 2,
    };

    // A band's picture stretched over 2 x 2 nodes; the lower two follow the
    // pouch. A copy starts without a grid: only a room not yet initialised is
    // ever copied.
    struct CBand
    {
        CBand() = default;
        CBand(const CBand& /*other*/) {}
        CBand& operator=(const CBand&) = delete;
        std::unique_ptr<vorn::aDistortionGrid> grid;
        vorn::Point size; // of the band's sprite
    };

    CSlingshot();
    ~CSlingshot() override;

    void GetMetaTable(lua_State* L) override;
    // Script methods.
    void Start() { m_active = true; }
    void Stop();

    bool IsActive() const { return m_active; }
    bool IsAiming() const { return m_aiming; }
    int32_t GetShooting() const { return m_shooting; }
    const vorn::Rect& GetAimArea() const { return m_aimArea; }
    const vorn::Rect& GetNestArea() const { return m_nestArea; }
    float GetFlightSpeed() const { return m_flightSpeed; }
    float GetSpeedFactor() const { return m_speedFactor; }
    float GetAimDiff() const { return m_aimDiff; }
    float GetDistanceRef() const { return m_distanceRef; }
    float GetArcTop() const { return m_arcTop; }
    float GetArcBottom() const { return m_arcBottom; }
    float GetArcFactor() const { return m_arcFactor; }
    float GetSightTopY() const { return m_sightTopY; }
    float GetSightBottomY() const { return m_sightBottomY; }
    float GetControlX() const { return m_controlX; }
    float GetControlY() const { return m_controlY; }
    float GetPathLength() const { return m_pathLength; }
    const vorn::aCurve& GetStonePath() const { return m_stonePath; }
    const CBand& GetLeftBand() const { return m_leftBand; }
    const CBand& GetRightBand() const { return m_rightBand; }

protected:
    CSlingshot(const CSlingshot& other);

    void PuzzleInit(const vorn::aFileSystem::aOptionsFile& roomIni) override;
    void PuzzleSerialize(vorn::aSerialize::aSerializeUnit& unit) override;
    bool PuzzleSolvedAlready() const override { return m_solved; }
    void PuzzleRest() override;
    void PuzzleUpdate(float dt) override;
    void PuzzleMouseUpdate(const vorn::Point& point) override;
    void PuzzleMouseRelease(const vorn::Point& point, int32_t button) override;
    void PuzzleSolve() override;
    void PuzzlePressOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button) override;

private:
    // Render events of "SLINGSHOT" (the bands) and "N_KUSTI_PERED" (the flying stone).
    int PItemRender(qe::CLogicItem* item, int32_t code, void* data);
    void PTakeBand(qe::CLogicItem* item, CBand& band) const;
    // The lower nodes of both grids moved by d from where they are.
    void PPullBands(const vorn::aVector2& d);
    void PResetBands();
    // Pouch, stone (zoom 1) and sight at their homes; the bands at rest.
    void PHome(bool bands);
    void PEndFlight();
    void PPuzzleWin();
    void PPlay(const char* name) const;
    // SlingshotScriptProblems of the room's script, in the log.
    void PLogScriptProblems() const;
    // False, the room inert and a log line naming the nest's line, when no shot can hit the nest.
    bool PNestInReach(const vorn::aVector2& roomSize);

    // The room's items, not owned.
    qe::CLogicItem* m_center = nullptr;
    qe::CLogicItem* m_left = nullptr;
    qe::CLogicItem* m_right = nullptr;
    qe::CLogicItem* m_stone = nullptr;
    qe::CLogicItem* m_sight = nullptr;
    qe::CLogicItem* m_nest = nullptr;
    qe::CLogicItem* m_slingshot = nullptr;
    qe::CLogicItem* m_front = nullptr;
    CBand m_leftBand;
    CBand m_rightBand;
    float m_stoneWidth = 0.0f;
    float m_stoneHeight = 0.0f;
    float m_centerWidth = 0.0f;
    float m_centerHeight = 0.0f;
    vorn::aVector2 m_mouse;
    vorn::aVector2 m_prevMouse;
    // The pointer and the stone's centre when the pull began.
    vorn::aVector2 m_pressMouse;
    vorn::aVector2 m_pressCentre;
    vorn::aVector2 m_centerPathPos;
    vorn::aVector2 m_centerPathPrev;
    vorn::aVector2 m_leftHome;
    vorn::aVector2 m_rightHome;
    vorn::aVector2 m_centerHome;
    vorn::aVector2 m_stoneHome;
    vorn::aVector2 m_sightHome;
    vorn::Rect m_aimArea;
    vorn::Rect m_nestArea;
    float m_flightSpeed = 200.0f;
    float m_minSpeed = 600.0f;
    float m_maxSpeed = 1000.0f;
    float m_speedFactor = 1.0f;
    float m_sightFactor = 4.75f;
    int32_t m_shooting = SHOOT_None;
    bool m_aiming = false;
    float m_aimDiff = 0.0f;
    float m_distanceRef = 0.0f;
    float m_endZoom = 0.1f;
    float m_pathLength = 1.0f;
    vorn::aVector2 m_stoneCentre;
    vorn::aVector2 m_sightCentre;
    float m_controlX = 0.0f;
    float m_controlY = 0.0f;
    vorn::aVector2 m_centerCentre;
    vorn::aVector2 m_centerMid;
    float m_controlXFactor = 1.5f;
    float m_controlYFactor = 2.0f;
    float m_sightTopY = 0.0f;
    float m_sightBottomY = 0.0f;
    float m_arcTop = 0.0f;
    float m_arcBottom = 0.0f;
    float m_arcFactor = 1.0f;
    vorn::aCurve m_stonePath;
    vorn::aCurve m_centerPath;
    qe::CRoomSoundFx* m_sounds = nullptr; // the room's
    bool m_active = false;
    // Set by the first solve, and saved: a skip or a restarted hit after it
    // raises no second win.
    bool m_solved = false;
    static constexpr const char* kWonSection = "slingshot_won";
};
