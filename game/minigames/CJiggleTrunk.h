#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/aVector2.h"
#include "engine/graphics/pictures/Sprite.h"
#include "game/minigames/CMinigameRoom.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{
class aDistortionGrid;
class aSound;
} // namespace vorn

// What in a trunk's "room.ini" [Main] the breath cannot use as it reads it:
// the key ("times1" or "times2") and what happens. The trunk logs each at
// Init; the chapter checker names each before play.
struct JiggleTrunkDataProblem
{
    std::string key;
    std::string text;
};
// The key times of [Main] "times1" and "times2" as the trunk reads them (an
// entry that is no number of seconds from 0 on is left out) go to `times1`
// and `times2` when given.
std::vector<JiggleTrunkDataProblem> JiggleTrunkKeyProblems(const vorn::aFileSystem::aOptionsFile& roomIni,
                                                           std::vector<float>* times1 = nullptr,
                                                           std::vector<float>* times2 = nullptr);

// The trunk scene ("JiggleTrunk"): no puzzle, three effects the room script
// switches on and off. The sky sways a little in random swings; the hand with
// its match trembles around a pivot near the room's bottom right, the flame
// following on a circle; the breathing surface (a 4 x 4 grid over the breath
// item's picture, drawn right after the item) rises and falls in quarters cut
// by key times into the breath sound: rest, rise, hold, fall.
// Script class "JiggleTrunk" (chained to "CGameRoom"): "JiggleSkyStart",
// "JiggleSkyStop", "JiggleHandStart", "JiggleHandStop", "JiggleBreathStart"
// (sound name, mode: 1 keys "times1", 2 keys "times2", else nothing moves),
// "JiggleBreathStop". The room raises no event of its own.
class CJiggleTrunk : public CMinigameRoom
{
    VORN_MINIGAME_CLASS(CJiggleTrunk, "JiggleTrunk")

public:
    static constexpr uint32_t kGridNodes = 4;

    CJiggleTrunk();
    ~CJiggleTrunk() override;

    void GetMetaTable(lua_State* L) override;

    // Script methods.
    void JiggleSkyStart() { m_skyOn = true; }
    void JiggleSkyStop() { m_skyOn = false; }
    void JiggleHandStart() { m_handOn = true; }
    void JiggleHandStop() { m_handOn = false; }
    // The script plays the sound itself. Mode 1 or 2 without a loaded sound of
    // that name or with an empty key list is logged and runs as mode 0.
    void JiggleBreathStart(const std::string& soundName, double mode);
    void JiggleBreathStop() { m_breathOn = false; }

    bool IsSkyOn() const { return m_skyOn; }
    bool IsHandOn() const { return m_handOn; }
    bool IsBreathOn() const { return m_breathOn; }
    bool IsSkySwinging() const { return m_skySwinging; }
    float GetSkyElapsed() const { return m_skyElapsed; }
    float GetSkyAmplitudeX() const { return m_skyAmplitudeX; }
    float GetSkyAmplitudeY() const { return m_skyAmplitudeY; }
    vorn::aVector2 GetSkyHome() const { return m_skyHome; }
    float GetHandAngle() const { return m_handAngle; }
    float GetHandAmplitude() const { return m_handAmplitude; }
    float GetHandElapsed() const { return m_handElapsed; }
    vorn::aVector2 GetPivot() const { return m_pivot; }
    vorn::aVector2 GetFlameHome() const { return m_flameHome; }
    float GetFlameRadius() const { return m_flameRadius; }
    float GetFlameBaseAngle() const { return m_flameBaseAngle; }
    float GetBreathPhase() const { return m_breathPhase; }
    float GetBreathLastTime() const { return m_breathLastTime; }
    float GetBreathSpeed() const { return m_breathSpeed; }
    float GetBreathAmplitude() const { return m_breathAmplitude; }
    float GetBreathValue() const { return m_breathValue; }
    int32_t GetBreathIndex() const { return m_breathIndex; }
    int32_t GetBreathMode() const { return m_breathMode; }
    const std::string& GetBreathSoundName() const { return m_breathSoundName; }
    vorn::aSound* GetBreathSound() const { return m_breathSound; }
    vorn::aVector2 GetBreathPosition() const { return m_breathPosition; }
    const std::vector<float>& GetTimes1() const { return m_times1; }
    const std::vector<float>& GetTimes2() const { return m_times2; }
    const vorn::aDistortionGrid* GetGrid() const { return m_grid.get(); }
    float GetSkyAmplitudeXMax() const { return m_skyAmplitudeXMax; }
    float GetSkyAmplitudeYMax() const { return m_skyAmplitudeYMax; }

protected:
    CJiggleTrunk(const CJiggleTrunk& other);

    void PuzzleInit(const vorn::aFileSystem::aOptionsFile& roomIni) override;
    void PuzzleSerialize(vorn::aSerialize::aSerializeUnit& unit) override;
    void PuzzleRest() override;
    void PuzzleUpdate(float dt) override;

private:
    int PBreathRender(qe::CLogicItem* item, int32_t code, void* data);
    void PUpdateSky(float dt);
    void PUpdateHand(float dt);
    void PUpdateBreath();
    // The key list of the mode; null for any other mode.
    std::vector<float>* PKeys();
    // Looks the breath sound up; for mode 1 or 2 puts its length in as the
    // list's last key, or logs and falls back to mode 0. Gives the list.
    std::vector<float>* PPrepareKeys(const char* function);
    // pi / span; a span of 0 or less keeps the speed in force.
    void PSetBreathSpeed(float span);
    void POffsetInnerNodes(float y);

    qe::CLogicItem* m_sky = nullptr; // the room's items, not owned
    qe::CLogicItem* m_hand = nullptr;
    qe::CLogicItem* m_handMatch = nullptr;
    qe::CLogicItem* m_matchVideo = nullptr;
    qe::CLogicItem* m_flameVideo = nullptr;
    qe::CLogicItem* m_breath = nullptr;
    // Made at Init: a room copied before it was loaded has none to share.
    std::shared_ptr<vorn::aDistortionGrid> m_grid;
    vorn::Sprite m_breathSprite;
    vorn::aVector2 m_breathPosition;
    float m_breathPhase = 0.0f;
    float m_breathLastTime = 0.0f;
    float m_breathSpeed = 1.5f;
    float m_breathAmplitude = 0.0f;
    float m_breathValue = 0.0f;
    std::vector<float> m_times1;
    std::vector<float> m_times2;
    int32_t m_breathIndex = 0;
    float m_skyPause = 0.0f;
    float m_skyElapsed = 0.0f;
    float m_skyPauseMax = 0.0f;
    float m_skyPauseMin = 0.0f;
    vorn::aVector2 m_skyHome;
    vorn::aVector2 m_skyPosition;
    float m_skyOffsetX = 0.0f;
    float m_skyOffsetY = 0.0f;
    float m_skyPhase = 0.0f;
    float m_skyAmplitudeY = 0.0f;
    float m_skyAmplitudeYMax = 0.0f;
    float m_skyAmplitudeYMin = 0.0f;
    float m_skyAmplitudeX = 0.0f;
    float m_skyAmplitudeXMax = 0.0f;
    float m_skyAmplitudeXMin = 0.0f;
    float m_skyOmega = 5.0f;
    bool m_skySwinging = false;
    float m_handAngle = 0.0f;
    float m_handAmplitude = 0.0f;
    float m_handAmplitudeMax = 0.9f;
    float m_handAmplitudeMin = 0.2f;
    vorn::aVector2 m_pivot;
    float m_handElapsed = 0.0f;
    float m_handOmega = 1.5f;
    vorn::aVector2 m_flameHome;
    vorn::aVector2 m_flamePosition;
    float m_flameRadius = 0.0f;
    float m_flameBaseAngle = 0.0f;
    bool m_skyOn = false;
    bool m_handOn = false;
    bool m_breathOn = false;
    std::string m_breathSoundName;
    vorn::aResHold<vorn::aSound> m_breathSound; // the resource manager's
    int32_t m_breathMode = 0;
};
