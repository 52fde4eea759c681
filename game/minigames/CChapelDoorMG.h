#pragma once

#include "game/minigames/CLoopSound.h"
#include "game/minigames/CMinigameRoom.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qe
{
class CRoomSoundFx;
}

// What of the rings' layout the player cannot play, from the centres of "C1_HOLES".."C3_HOLES"
// (the rings' centres) and of the gem pictures each ring is measured on ("GEM2", "GEM3",
// "GEM1"): a ring whose centre is not the others' (its gems are never in line with theirs
// where they look it), and rings measured at one distance (their gems lie on one circle, and
// no gem tells the rings apart). Each names the item whose place to mend. The door logs
// each as it opens; the chapter checker names each before play.
struct ChapelRingProblem
{
    std::string item;
    std::string text;
};
// Centres or distances closer than this are taken as one.
constexpr float kChapelRingTolerance = 1.0f;
std::vector<ChapelRingProblem> ChapelRingProblems(const vorn::aVector2 (&holes)[3],
                                                  const vorn::aVector2 (&gems)[3]);

// A speed of [Main] the door cannot use: "vLock" of no number or 0, "vBar" of no number or
// not above 0 (a lock would never finish opening), or one so slow that a lock's slide or its
// bar's drop over a room of that size takes more than kChapelSlowestMove seconds. The door logs
// each as it opens and uses its default; the chapter checker names each before play. In a
// room so large that the default itself is that slow, a missing key is a problem too, and
// the slowest speed that is in time (to the hundredth, rounded up) is used instead.
struct ChapelSpeedProblem
{
    std::string key;
    std::string text;
    float used = 0.0f;
};
constexpr float kChapelSlowestMove = 60.0f;
std::vector<ChapelSpeedProblem> ChapelSpeedProblems(const vorn::aFileSystem::aOptionsFile& roomIni,
                                                    const vorn::aVector2& roomSize);

// The chapel door: three concentric rings turned by dragging (by the ring or a
// gem on it) carry coloured gems in their slots, one slot of the door is
// empty. A released ring settles with the empty slot beside the nearest gem; a
// clicked gem moves into the empty slot of a neighbouring ring lying exactly
// in line with it. Five gems of one colour in
// ring "C1" open that colour's lock (it slides, its bar drops, its gears turn);
// three open locks solve the door. Script class "ChapelDoorMG": "Start".
class CChapelDoorMG : public CMinigameRoom
{
    VORN_MINIGAME_CLASS(CChapelDoorMG, "ChapelDoorMG")

public:
    enum State : int32_t
    {
        STATE_Idle = 0,
        STATE_Dragging = 1,
        STATE_Snapping = 2,
        STATE_Passing = 3,
        STATE_LockOpening = 4,
        STATE_Shaking = 5,
    };
    static constexpr int32_t kPinCount = 16;
    static constexpr int32_t kEmptyPin = 15;
    static constexpr int32_t kEmptyColour = 3;
    static constexpr int32_t kRingCount = 3;
    static constexpr int32_t kLockCount = 3;
    static constexpr int32_t kGearCount = 5;

    struct cPin
    {
        virtual ~cPin() = default;
        qe::CLogicItem* gem = nullptr;
        qe::CLogicItem* shadow = nullptr;
        int32_t colour = kEmptyColour;
        int32_t ring = -1;
    };
    struct cRing
    {
        virtual ~cRing() = default;
        qe::CLogicItem* item = nullptr;
        qe::CLogicItem* holes = nullptr;
        std::vector<int32_t> slots; // pin indices in slot order
        int32_t slotCount = 0;
        float angle = 0.0f; // degrees
        float centreX = 0.0f;
        float centreY = 0.0f;
        float referenceX = 0.0f;
        float referenceY = 0.0f;
        float gemRadius = 0.0f;
        float shadowRadius = 0.0f;
    };
    struct cLock
    {
        virtual ~cLock() = default;
        qe::CLogicItem* bar = nullptr;
        qe::CLogicItem* lock = nullptr;
        bool opened = false;
        float openTime = 0.0f;
        float lockSpeed = 100.0f;      // pixels per second, signed
        float lockTravel = 0.1953125f; // of the room width until Init scales it
        float lockHomeX = 0.0f;
        float lockHomeY = 0.0f;
        float shakeTime = 0.0f;
        float shakeSpeed = 100.0f;
        float shakeAmplitude = 0.0078125f; // of the room width until Init scales it
        bool shakePhase = false;
        float barTime = 0.0f;
        float barSpeed = 180.0f;
        float barTravel = 0.3125f; // of the room height until Init scales it
        float barHomeX = 0.0f;
        float barHomeY = 0.0f;
    };
    struct cGear
    {
        virtual ~cGear() = default;
        qe::CLogicItem* item = nullptr;
        float speed = 10.0f; // degrees per second
        float angle = 0.0f;
        int32_t direction = 1;
    };

    CChapelDoorMG() = default;
    ~CChapelDoorMG() override;

    void GetMetaTable(lua_State* L) override;

    // Script "Start": shows the gems on ring 0 and takes input.
    void Start();

    // The whole degrees (0 to 360) of the mouse m seen from the centre c,
    // counted from the reference point r.
    static float PAngleAt(float rx, float ry, float mx, float my, float cx, float cy);
    // The slot of a ring in line with the angle v (whole degrees, 0 to 359), or
    // -1 when none lies exactly there.
    static int32_t PSlotInLine(const cRing& ring, int32_t v);

    // Observers for tests and the visible checks.
    const std::vector<cPin>& GetPins() const { return m_pins; }
    const std::vector<cRing>& GetRings() const { return m_rings; }
    const std::vector<cLock>& GetLocks() const { return m_locks; }
    const std::vector<cGear>& GetGears() const { return m_gears; }
    int32_t GetPuzzleState() const { return m_state; }
    int32_t GetSelectedRing() const { return m_selectedRing; }
    int32_t GetSelectedPin() const { return m_selectedPin; }
    int32_t GetSelectedColour() const { return m_selectedColour; }
    float GetSnapDelta() const { return m_snapDelta; }
    float GetSnapSpeed() const { return m_snapSpeed; }
    float GetShownAngle() const { return m_shownAngle; }
    float GetDragAngle() const { return m_dragAngle; }
    float GetCurrentSpeed() const { return m_currentSpeed; }
    float GetPressAngle() const { return m_pressAngle; }
    float GetLastDragAngle() const { return m_lastDragAngle; }
    vorn::aVector2 GetPressPoint() const { return vorn::aVector2(m_pressX, m_pressY); }
    bool IsActive() const { return m_active; }
    int32_t GetWinState() const { return m_winState; }
    int32_t GetRefusalLimit() const { return m_refusalLimit; }

protected:
    CChapelDoorMG(const CChapelDoorMG& other);

    void PuzzleInit(const vorn::aFileSystem::aOptionsFile& roomIni) override;
    void PuzzleSerialize(vorn::aSerialize::aSerializeUnit& unit) override;
    void PuzzleRest() override;
    void PuzzleUpdate(float dt) override;
    void PuzzleFinish() override;
    void PuzzleMouseLeave() override;
    void PuzzleMouseUpdate(const vorn::Point& point) override;
    void PuzzleMouseRelease(const vorn::Point& point, int32_t button) override;
    void PuzzleSolve() override;
    bool PuzzleSolvedAlready() const override { return m_winState == 2; }
    void PuzzlePressOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button) override;
    bool PuzzleClickOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button) override;

private:
    void PResetFields();
    void PDealPins();
    bool PFindItems();
    void PReadOptions(const vorn::aFileSystem::aOptionsFile& roomIni);
    void PScaleLocks();
    void PMeasureRings();
    void PLogRingProblems();
    void PLayoutRing(const cRing& ring, float angle) const;
    float PMouseAngle(const cRing& ring, const vorn::Point& point) const;
    void PRelease();
    void PSnapStep(float dt);
    void PEndSnap();
    void PLockStep(float dt);
    void PTurnGears(int32_t lock, float dt);
    bool PAllLocksOpen() const;
    void PPuzzleWin();
    void PFinishAnimation();
    void PCheckRestored(const std::string& logHead) const;
    int32_t PSlotOf(int32_t ring, int32_t pin) const;

    std::vector<qe::CLogicItem*> m_gems;
    std::vector<qe::CLogicItem*> m_gemShadows;
    std::vector<cPin> m_pins;
    std::vector<cRing> m_rings;
    std::vector<cLock> m_locks;
    std::vector<cGear> m_gears;
    int32_t m_pinsPerRing = 5;
    int32_t m_state = STATE_Idle;
    int32_t m_selectedRing = -1;
    int32_t m_selectedPin = -1;
    int32_t m_selectedColour = -1;
    float m_pressX = 0.0f;
    float m_pressY = 0.0f;
    // Where the press began: let go near it on a gem, the press was a click.
    float m_pressStartX = 0.0f;
    float m_pressStartY = 0.0f;
    float m_ringSpeed = 200.0f;
    float m_snapSpeed = 0.0f;
    float m_currentSpeed = 0.0f;
    float m_snapDelta = 0.0f;
    float m_shownAngle = 0.0f;
    float m_pressAngle = 0.0f;
    float m_dragAngle = 0.0f;
    float m_lastDragAngle = 0.0f;
    int32_t m_refusalCount = 0;
    int32_t m_refusalLimit = 2;
    qe::CRoomSoundFx* m_sounds = nullptr; // the room's
    bool m_active = false;
    int32_t m_winState = 0;
    CLoopSound m_ringSound;
    bool m_ringIdle = true;
};
