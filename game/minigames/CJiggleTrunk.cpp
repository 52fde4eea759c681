/*
 * Animates the trunk scene: a sky item that swings through one sine period and then rests for a
 * random pause, a hand with its match turning about a pivot while the flame video follows it on a
 * circle, and a breath sprite drawn through a distortion grid whose inner nodes rise and fall in
 * step with key times read from room.ini against the playing sound's position. PuzzleInit resets
 * all state, finds the items and reads the key lists. Lua scripts switch each motion on or off
 * through the bound functions, and PuzzleUpdate drives whichever motions are on. PuzzleSerialize
 * saves the moving state, and PuzzleRest then looks the breath sound up again, since its pointer
 * is not saved.
 */
#include "game/minigames/CJiggleTrunk.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aRandom.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/graphics/pictures/aDistortionGrid.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/sound/aSound.h"
#include "game/minigames/MinigameLua.h"
#include "game/minigames/MinigameSave.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjSprite.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

using vorn::aVector2;
using vorn::aFileSystem::aOptionsFile;
using vorn::aSerialize::aSerializeUnit;

namespace
{

constexpr float kTrunkPi = 3.14159265358979323846f;
constexpr float kTrunkTwoPi = 2.0f * kTrunkPi;

// Fractions of the room's width (W) or height (H).
constexpr float kBreathAmplitudeW = 0.00390625f;
constexpr float kSkyAmplitudeYMaxH = 0.0013020833721384406f;
constexpr float kSkyAmplitudeYMinH = 0.0002604166802484542f;
constexpr float kSkyAmplitudeXMaxW = 0.00048828125f;
constexpr float kSkyAmplitudeXMinW = 0.00009765625145519152f;
constexpr float kPivotW = 0.986328125f;
constexpr float kPivotH = 0.9375f;

// True when a step of dt has just carried the phase across a whole period
// (and at phase 0). A phase past the float range (a saved time from outside)
// ends the period too.
bool PPeriodDone(const float stepPhase, const float phase)
{
    // Compares the phase's place within its current period with the step just taken. For example,
    // phase 6.4 with step 0.2 gives 6.4 - 2π = 0.117, below 0.2, so the period has just ended. At
    // phase 0 any positive step ends it, but a zero step never does.
    return !std::isfinite(phase) || stepPhase > phase - kTrunkTwoPi * std::trunc(phase / kTrunkTwoPi);
}

// Milliseconds of the sound in seconds; 0 without one.
float PSeconds(const uint32_t milliseconds)
{
    return float(milliseconds) / 1000.0f;
}

} // namespace

CJiggleTrunk::CJiggleTrunk() = default;
// The copy shares the original's distortion grid (a shared_ptr) until its own PuzzleInit makes a
// new one.
CJiggleTrunk::CJiggleTrunk(const CJiggleTrunk& other) = default;
CJiggleTrunk::~CJiggleTrunk() = default;

void CJiggleTrunk::GetMetaTable(lua_State* L)
{
    // Scripts reach the six start and stop functions through the table named "JiggleTrunk".
    BindMinigameTable<CJiggleTrunk>(L, "JiggleTrunk",
                                    {{"JiggleSkyStart", &CJiggleTrunk::JiggleSkyStart},
                                     {"JiggleSkyStop", &CJiggleTrunk::JiggleSkyStop},
                                     {"JiggleHandStart", &CJiggleTrunk::JiggleHandStart},
                                     {"JiggleHandStop", &CJiggleTrunk::JiggleHandStop},
                                     {"JiggleBreathStart", &CJiggleTrunk::JiggleBreathStart},
                                     {"JiggleBreathStop", &CJiggleTrunk::JiggleBreathStop}});
}

void CJiggleTrunk::PuzzleInit(const aOptionsFile& roomIni)
{
    const aVector2 size = GetRoomSize();
    m_grid = std::make_shared<vorn::aDistortionGrid>(kGridNodes, kGridNodes);
    m_breathSprite = vorn::Sprite();
    m_breathPhase = m_breathLastTime = m_breathValue = 0.0f;
    m_breathSpeed = 1.5f;
    // Amplitudes scale with the room; for example, a room 1024 pixels wide gives a breath
    // amplitude of 4 pixels.
    m_breathAmplitude = kBreathAmplitudeW * size.x;
    m_times1.clear();
    m_times2.clear();
    m_breathIndex = 0;
    m_skyPause = m_skyElapsed = m_skyPauseMax = m_skyPauseMin = 0.0f;
    m_skyOffsetX = m_skyOffsetY = m_skyPhase = 0.0f;
    m_skyAmplitudeX = m_skyAmplitudeY = 0.0f;
    m_skyAmplitudeYMax = kSkyAmplitudeYMaxH * size.y;
    m_skyAmplitudeYMin = kSkyAmplitudeYMinH * size.y;
    m_skyAmplitudeXMax = kSkyAmplitudeXMaxW * size.x;
    m_skyAmplitudeXMin = kSkyAmplitudeXMinW * size.x;
    m_skySwinging = false;
    m_handAngle = m_handAmplitude = m_handElapsed = 0.0f;
    m_pivot = aVector2(kPivotW * size.x, kPivotH * size.y);
    m_skyOn = m_handOn = m_breathOn = false;
    m_breathSoundName.clear();
    m_breathSound = nullptr;
    m_breathMode = 0;

    m_sky = FindItem("SKY");
    m_hand = FindItem("HAND");
    m_handMatch = FindItem("HAND_MATCH");
    m_matchVideo = FindItem("MATCH_VIDEO");
    m_flameVideo = FindItem("MATCH_FLAME_VIDEO");
    m_breath = FindItem("BREATH");
    // Everything below dereferences the found items, so it runs only when the room is not inert.
    if (IsInert())
        return;
    m_skyHome = m_skyPosition = m_sky->GetPosition();
    m_flameHome = m_flamePosition = m_flameVideo->GetPosition();
    // The flame's arm from the pivot gives the radius and start angle that PUpdateHand turns. For
    // example, arm (-3, -4) gives radius 5 and angle 180 - atan(4/3) = 126.87 degrees, and cos and
    // sin at that angle bring back (-3, -4) with y measured downward.
    const aVector2 arm = m_flameHome - m_pivot;
    m_flameRadius = std::sqrt(arm.x * arm.x + arm.y * arm.y);
    // atan, not atan2: the flame sits left of the pivot. A flame at the pivot
    // has no direction: angle 0 (0 / 0 would put it at NaN).
    m_flameBaseAngle =
        arm.x == 0.0f && arm.y == 0.0f ? 0.0f : 180.0f - std::atan(arm.y / arm.x) * 180.0f / kTrunkPi;
    // Rotation centres are given relative to each item's own position, so the hand, the match and
    // the match video all turn about the same pivot.
    for (qe::CLogicItem* const item : {m_hand, m_handMatch, m_matchVideo})
        item->SetRotCenter(m_pivot - item->GetPosition());

    // Only a sprite as the breath's first visual gives the grid an image. Otherwise the grid keeps
    // the default sprite reset above.
    if (const auto* const sprite = dynamic_cast<const qe::CVizObjSprite*>(m_breath->GetVizObject(0).get()))
    {
        m_breathSprite = *sprite->GetSprite();
        m_grid->SetImage(&m_breathSprite.GetImage(), &m_breathSprite.GetRect());
    }
    // PBreathRender draws the distorted breath after the item renders itself, for as long as the
    // breath is on.
    m_breath->SetRenderEvents(true);
    vorn::Utils::aEventSender<qe::CLogicItem>::Connect(m_breath, this, &CJiggleTrunk::PBreathRender);
    m_breathPosition = m_breath->GetPosition();
    // Starts the inner nodes at minus one amplitude, the middle of the 0 to 2×amplitude range
    // PUpdateBreath moves them through.
    POffsetInnerNodes(-m_breathAmplitude);

    const std::string file = vorn::QuoteString(RoomDataFile("room.ini"));
    // Reading the problems also fills m_times1 and m_times2, which were cleared above. Each
    // problem is logged with its line number when the file can give one.
    for (const JiggleTrunkDataProblem& problem : JiggleTrunkKeyProblems(roomIni, &m_times1, &m_times2))
    {
        const int line = roomIni.GetLine("Main", problem.key);
        vorn::LogLine(LogHead("Init") + file + (line > 0 ? " line " + std::to_string(line) : std::string()) +
                      ": " + problem.text + "!");
    }
}

std::vector<JiggleTrunkDataProblem> JiggleTrunkKeyProblems(const aOptionsFile& roomIni, std::vector<float>* const times1,
                                                           std::vector<float>* const times2)
{
    std::vector<JiggleTrunkDataProblem> problems;
    // Works on a copy: the given file is const, and choosing a section is done on the copy.
    aOptionsFile ini(roomIni);
    // Without a [Main] section there are no problems, and the lists are left untouched.
    if (!ini.SetSection("Main"))
        return problems;
    // The lists are appended to, never cleared here. Null pointers only check the keys.
    for (const auto& [key, times] : {std::pair<const char*, std::vector<float>*>{"times1", times1},
                                     std::pair<const char*, std::vector<float>*>{"times2", times2}})
    {
        if (!ini.HasKey(key))
            continue;
        // Commas, blanks or both part the times; nothing but blanks before a comma
        // is an empty place, kept as one (an empty string), so that the later
        // times keep their quarter of the breath's fours.
        std::vector<std::string> parts;
        {
            const std::string text = ini.GetKey(key);
            std::string part;
            bool placed = false; // the place since the last comma holds a time
            const auto blank = [](const char c) { return c == ' ' || c == '\t'; };
            // A comma is assumed past the end, so the last time is flushed like the others. For
            // example, "1, ,3" gives "1", "", "3"; "1 2" gives "1", "2"; and "1,," gives "1" once
            // the trailing empty places are dropped.
            for (size_t at = 0; at <= text.size(); ++at)
            {
                const char c = at < text.size() ? text[at] : ',';
                if (c != ',' && !blank(c))
                {
                    part += c;
                    continue;
                }
                if (!part.empty())
                {
                    parts.push_back(std::move(part));
                    part.clear();
                    placed = true;
                }
                if (c == ',')
                {
                    if (!placed)
                        parts.emplace_back();
                    placed = false;
                }
            }
            // Commas after the last time open no place: no later time moves.
            while (!parts.empty() && parts.back().empty())
                parts.pop_back();
        }
        if (times != nullptr)
            times->reserve(parts.size());
        const std::string head = std::string("key time ");
        const std::string of = std::string(" of \"") + key + "\"";
        // A list of thousands of bad times names the first few and counts the rest.
        constexpr size_t kNamed = 10;
        size_t bad = 0;
        const std::string name = key; // a structured binding cannot be captured in C++17
        // Every bad time is counted, but only the first kNamed are stored. With 13 bad times, 10
        // are named and a closing line counts "3 more".
        const auto tell = [&problems, &bad, &name](const std::string& text) {
            if (bad++ < kNamed)
                problems.push_back({name, text});
        };
        bool any = false;
        float last = 0.0f;
        for (const std::string& part : parts)
        {
            // A first place that is empty is held at 0, since last starts there.
            if (part.empty())
            {
                tell(std::string("an empty place between commas of \"") + key + "\" holds no time: held at " +
                     vorn::FloatToString(last) + " so that the later times keep their place in the breath's fours "
                     "(write a time in each place)");
                any = true;
                if (times != nullptr)
                    times->push_back(last);
                continue;
            }
            // Read whole: "abc" would otherwise pass as 0 unsaid.
            char* end = nullptr;
            // Parsed as double, then narrowed: a time such as "1e40" overflows the float to
            // infinity and is refused by the finiteness test.
            const double read = std::strtod(part.c_str(), &end);
            float value = float(read);
            // One the breath cannot use holds the time ahead of it, so that the later
            // times keep their quarter of the breath's fours.
            if (end == part.c_str() || !std::isfinite(value))
            {
                tell(head + vorn::QuoteString(part) + of + " is no number of seconds: held at " +
                     vorn::FloatToString(last) + " so that the later times keep their place in the breath's fours "
                     "(write digits and a point alone)");
                value = last;
            }
            else if (value < 0.0f)
            {
                tell(head + vorn::QuoteString(part) + of + " is before the sound's start: held at " +
                     vorn::FloatToString(last) + " so that the later times keep their place in the breath's fours");
                value = last;
            }
            else
            {
                // Trailing text such as "2s" still keeps the leading number, here 2, but is
                // reported.
                if (*end != '\0')
                    tell(head + vorn::QuoteString(part) + of + " is no number as written: read as " +
                         vorn::FloatToString(value) + " (write digits and a point alone)");
                // A time out of order is kept as written; it is reported, not held.
                if (any && value < last)
                    tell(head + vorn::QuoteString(part) + of + " comes before the time " + vorn::FloatToString(last) +
                         " ahead of it: the breath passes it at once (write the times in order)");
            }
            any = true;
            last = value;
            if (times != nullptr)
                times->push_back(value);
        }
        if (bad > kNamed)
            problems.push_back({key, std::to_string(bad - kNamed) + " more key times" + of +
                                         " the breath cannot use are not named"});
    }
    return problems;
}

void CJiggleTrunk::JiggleBreathStart(const std::string& soundName, const double mode)
{
    m_breathOn = true;
    m_breathSoundName = soundName;
    m_breathPhase = m_breathLastTime = 0.0f;
    // The Lua number is truncated, then clamped into int32 range. Only modes 1 and 2 choose a
    // list; any other mode breathes nothing.
    const int64_t truncated = qe::LuaTruncate(mode);
    m_breathMode = int32_t(std::clamp<int64_t>(truncated, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max()));
    m_breathIndex = 0;
    // The first segment runs from the sound's start to the first key. Because PPrepareKeys has
    // already replaced the last key, a list of one key spans the whole sound.
    if (const std::vector<float>* const keys = PPrepareKeys("JiggleBreathStart"))
        PSetBreathSpeed(keys->front());
}

std::vector<float>* CJiggleTrunk::PKeys()
{
    if (m_breathMode == 1)
        return &m_times1;
    if (m_breathMode == 2)
        return &m_times2;
    return nullptr;
}

std::vector<float>* CJiggleTrunk::PPrepareKeys(const char* const function)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    // The sound pointer is looked up each time; mode 0 still looks it up but returns no list and
    // logs nothing.
    m_breathSound = resources != nullptr && !m_breathSoundName.empty()
                        ? resources->GetSound(m_breathSoundName, GetName(), false)
                        : nullptr;
    std::vector<float>* const keys = PKeys();
    if (keys == nullptr)
        return nullptr;
    std::string fault;
    if (m_breathSound == nullptr)
        fault = "no loaded sound " + vorn::QuoteString(m_breathSoundName);
    else if (keys->empty())
        fault = std::string("no key times \"times") + std::to_string(m_breathMode) + "\"";
    if (!fault.empty())
    {
        vorn::LogLine(LogHead(function) + fault + " for breath mode " + std::to_string(m_breathMode) +
                      ", nothing breathes!");
        // Mode 0 steps through no list: its index is 0.
        m_breathMode = 0;
        m_breathIndex = 0;
        return nullptr;
    }
    // The last key always stands for the sound's end, whatever room.ini wrote there; this is where
    // the breath waits for the sound to restart.
    keys->back() = PSeconds(m_breathSound->GetLength());
    return keys;
}

void CJiggleTrunk::PSetBreathSpeed(const float span)
{
    // Half a sine period over the span: a span of 0.5 s gives π/0.5, about 6.28 radians a second.
    // A span of zero or less keeps the previous speed, so a key at or behind the sound's place
    // does not stall the breath.
    if (span > 0.0f)
        m_breathSpeed = kTrunkPi / span;
}

void CJiggleTrunk::POffsetInnerNodes(const float y)
{
    if (!m_grid)
        return;
    // Only the nodes in columns and rows 1 and 2 move; every other node of the grid keeps its
    // place.
    for (uint32_t col = 1; col <= 2; ++col)
        for (uint32_t row = 1; row <= 2; ++row)
            m_grid->SetNode(col, row, 0.0f, y, vorn::aDistortionGrid::NODE_OFFSET);
}

int CJiggleTrunk::PBreathRender(qe::CLogicItem* const item, const int32_t code, void* /*data*/)
{
    if (!IsInert() && m_breathOn && item == m_breath && code == qe::CLogicItem::EVENT_AfterRender && m_grid)
        m_grid->Draw(m_breathPosition.x, m_breathPosition.y, 1.0f);
    return 0;
}

void CJiggleTrunk::PuzzleUpdate(const float dt)
{
    if (m_skyOn)
        PUpdateSky(dt);
    if (m_handOn)
        PUpdateHand(dt);
    if (m_breathOn)
        PUpdateBreath();
}

void CJiggleTrunk::PUpdateSky(const float dt)
{
    // When not swinging and the pause has run out, a new pause and new amplitudes are drawn and a
    // swing starts at elapsed 0. The pause drawn here is waited out after this swing, and the
    // first call swings at once because both values start at 0.
    if (m_skyPause <= m_skyElapsed && !m_skySwinging)
    {
        m_skyElapsed = 0.0f;
        m_skyPause = vorn::RandomFloat(m_skyPauseMin, m_skyPauseMax);
        m_skyAmplitudeX = vorn::RandomFloat(m_skyAmplitudeXMin, m_skyAmplitudeXMax);
        m_skyAmplitudeY = vorn::RandomFloat(m_skyAmplitudeYMin, m_skyAmplitudeYMax);
        m_skySwinging = true;
    }
    m_skyElapsed += dt;
    if (!m_skySwinging)
        return;
    m_skyPhase = m_skyElapsed * m_skyOmega;
    // A phase past the float range leaves the sky at home, and PPeriodDone then ends the swing.
    const float s = std::isfinite(m_skyPhase) ? std::sin(m_skyPhase) : 0.0f;
    m_skyOffsetX = m_skyAmplitudeX * s;
    m_skyOffsetY = m_skyAmplitudeY * s;
    m_skyPosition = m_skyHome + aVector2(m_skyOffsetX, m_skyOffsetY);
    m_sky->SetPosition(m_skyPosition);
    if (PPeriodDone(dt * m_skyOmega, m_skyPhase))
    {
        m_skyElapsed = 0.0f;
        m_skySwinging = false;
        m_skyPosition = m_skyHome;
        m_sky->SetPosition(m_skyHome);
    }
}

void CJiggleTrunk::PUpdateHand(const float dt)
{
    // g is taken before dt is added, so each period opens with a frame at g = 0 that resets the
    // angle and draws a new amplitude (in degrees).
    const float g = m_handOmega * m_handElapsed;
    if (PPeriodDone(dt * m_handOmega, g))
    {
        m_handElapsed = 0.0f;
        for (qe::CLogicItem* const item : {m_hand, m_handMatch, m_matchVideo})
            item->SetRotateAngle(0.0f);
        m_handAmplitude = vorn::RandomFloat(m_handAmplitudeMin, m_handAmplitudeMax);
        m_flamePosition = m_flameHome;
        m_flameVideo->SetPosition(m_flameHome);
    }
    else
    {
        m_handAngle = std::sin(g) * m_handAmplitude;
        for (qe::CLogicItem* const item : {m_hand, m_handMatch, m_matchVideo})
            item->SetRotateAngle(m_handAngle);
        // A hidden flame is not moved, and it is put back at home at each period's start.
        if (m_flameVideo->IsVisible())
        {
            const float a = (m_flameBaseAngle + m_handAngle) * kTrunkPi / 180.0f;
            m_flamePosition = aVector2(std::cos(a) * m_flameRadius + m_pivot.x,
                                       m_pivot.y - std::sin(a) * m_flameRadius);
            m_flameVideo->SetPosition(m_flamePosition);
        }
    }
    m_handElapsed += dt;
}

void CJiggleTrunk::PUpdateBreath()
{
    // Breath time is the sound's own position, so a paused or looping sound steers the breath, not
    // dt.
    const float t = m_breathSound != nullptr ? PSeconds(m_breathSound->GetPosition()) : 0.0f;
    const std::vector<float>* const keys = PKeys();
    if (keys == nullptr || keys->empty())
    {
        m_breathLastTime = t;
        return;
    }
    // The keys are read in fours by index modulo 4. Quarter 0 lowers the nodes from offset
    // -2×amplitude to 0; quarter 2 raises them from 0 to -2×amplitude; quarters 1 and 3 hold. For
    // example, with keys 0.5, 1, 1.5, 2 and the end: the nodes fall until 0.5 s, hold until 1,
    // rise until 1.5, hold until 2, then fall until the end.
    const int32_t last = int32_t(keys->size()) - 1;
    const auto key = [keys](const int32_t index) { return (*keys)[size_t(index)]; };
    // The sound has started again: back before the first key, or back at all
    // (a first key of 0 is never ahead of the sound's place).
    if (m_breathIndex == last && (key(0) > t || t < m_breathLastTime))
    {
        m_breathIndex = 0;
        PSetBreathSpeed(key(0) - t);
        m_breathPhase = 0.0f;
        m_breathLastTime = 0.0f;
    }
    // At the last key the breath waits for the restart.
    if (m_breathIndex < last && key(m_breathIndex) <= t)
    {
        const int32_t quarter = m_breathIndex % 4;
        if (quarter == 1 || quarter == 3)
        {
            PSetBreathSpeed(key(m_breathIndex + 1) - t);
            m_breathPhase = 0.0f;
            POffsetInnerNodes(quarter == 1 ? 0.0f : -m_breathAmplitude);
        }
        ++m_breathIndex;
    }
    const int32_t quarter = m_breathIndex % 4;
    if (quarter == 1 || quarter == 3)
    {
        m_breathLastTime = t;
        return;
    }
    // The phase grows by the sound time passed since the last frame, so the motion ends as the
    // next key is reached.
    m_breathPhase += t - m_breathLastTime;
    float a = m_breathSpeed * m_breathPhase;
    if (quarter == 2)
        a -= kTrunkPi / 2.0f;
    else
        a += kTrunkPi / 2.0f;
    // Saved speeds and phases come from outside: a product past the float range keeps the surface.
    const float value = m_breathAmplitude + std::sin(a) * m_breathAmplitude;
    if (std::isfinite(value))
        m_breathValue = value;
    POffsetInnerNodes(-m_breathValue);
    m_breathLastTime = t;
}

void CJiggleTrunk::PuzzleSerialize(aSerializeUnit& unit)
{
    // One function both writes and reads, so the fields must keep this order in both directions.
    // The key lists are not saved; they come from room.ini at PuzzleInit.
    const std::string head = LogHead("Serialize");
    SerializeFiniteFloat(unit, m_skyElapsed, head);
    SerializeFiniteFloat(unit, m_skyAmplitudeX, head);
    SerializeFiniteFloat(unit, m_skyAmplitudeY, head);
    SerializeFlag(unit, m_skySwinging, head);
    SerializeFiniteFloat(unit, m_handAmplitude, head);
    SerializeFiniteFloat(unit, m_handElapsed, head);
    SerializeFiniteFloat(unit, m_breathPhase, head);
    SerializeFiniteFloat(unit, m_breathLastTime, head);
    SerializeFiniteFloat(unit, m_breathSpeed, head);
    SerializeFiniteFloat(unit, m_breathValue, head);
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    const int32_t highest = std::numeric_limits<int32_t>::max();
    SerializeInt(unit, m_breathIndex, lowest, highest, head);
    vorn::aSerialize::SerializeString(unit, m_breathSoundName);
    SerializeInt(unit, m_breathMode, lowest, highest, head);
    SerializeFlag(unit, m_skyOn, head);
    SerializeFlag(unit, m_handOn, head);
    SerializeFlag(unit, m_breathOn, head);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    // The breath steps through the chosen list: its index must lie on it.
    const std::vector<float>* const keys = PKeys();
    // Without a list (mode 0 or an empty list) the only valid index is 0.
    const int32_t last = keys != nullptr && !keys->empty() ? int32_t(keys->size()) - 1 : 0;
    if (m_breathIndex < 0 || m_breathIndex > last)
        RefuseSavedValue(head, "the saved breath index " + std::to_string(m_breathIndex) + " lies outside 0.." +
                                   std::to_string(last) + "!");
}

void CJiggleTrunk::PuzzleRest()
{
    // The sound is the resource manager's: look it up again, and with it the
    // list's last key as the running game had it.
    PPrepareKeys("Serialize");
    // Puts the nodes back where the saved breath value had them, since nodes are not saved.
    POffsetInnerNodes(-m_breathValue);
}
