/*
 * Runs a door puzzle of turning gem rings: the player drags a ring, and clicks a gem to move it
 * into the empty slot lined up with it on a neighbouring ring. PuzzleInit deals the pins, clones a
 * gem and a shadow item per pin, reads speeds from room.ini and measures each ring from its
 * pictures; the script's Start then shows ring 0 and lets input in. Input moves m_state between
 * Idle, Dragging, Snapping and Passing, and PuzzleUpdate steps a snap or a lock's opening. Ring 0
 * filled with one colour opens that colour's lock, and all locks open win the puzzle.
 */
#include "game/minigames/CChapelDoorMG.h"
#include "game/minigames/PuzzlePresses.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aRandom.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/minigames/MinigameLua.h"
#include "game/minigames/MinigameSave.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/world/CQeCursor.h"
#include "quest/world/CRoomSoundFx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <string>
#include <tuple>

using vorn::aVector2;
using vorn::aSerialize::aSerializeUnit;

namespace
{

constexpr float kDoorPi = 3.14159265358979f;
// Gear ratios: the small gear of a pair turns 12/7 of its lock's half speed,
// the big one half of that; the third gear 192/113 of its own.
constexpr float kSmallGearRatio = 1.7142857313156128f;
constexpr float kThirdGearRatio = 1.6991150379180908f;

// Once each way: angles stay within one turn of 0 to 360.
float PWrap360(float angle)
{
    if (angle >= 360.0f)
        angle -= 360.0f;
    if (angle < 0.0f)
        angle += 360.0f;
    return angle;
}

// Item positions are top-left corners, so the centre adds half the size; PPlaceCentred undoes
// this.
aVector2 PDoorItemCentre(const qe::CLogicItem& item)
{
    const aVector2 position = item.GetPosition();
    return aVector2(position.x + item.GetWidth() * 0.5f, position.y + item.GetHeight() * 0.5f);
}

void PPlaceCentred(qe::CLogicItem& item, const float x, const float y)
{
    item.SetPosition(aVector2(x - item.GetWidth() * 0.5f, y - item.GetHeight() * 0.5f));
}

std::string PNumbered(const char* prefix, const int32_t number, const char* suffix = "")
{
    return prefix + std::to_string(number) + suffix;
}

} // namespace

// Checks a ring layout before play. holes holds the centres of the C1..C3 _HOLES pictures, and
// gems holds the centres of GEM1..GEM3. It reports a ring whose centre is off the others' and
// rings measured at nearly one radius, naming the item to move. A layout with any non-finite
// centre gives no problems at all.
std::vector<ChapelRingProblem> ChapelRingProblems(const aVector2 (&holes)[3], const aVector2 (&gems)[3])
{
    // Ring k is measured on the gem picture kGemOfRing[k] + 1.
    static const int32_t kGemOfRing[3] = {1, 2, 0};
    const auto text = [](const aVector2& v)
    { return "(" + vorn::FloatToString(v.x) + ", " + vorn::FloatToString(v.y) + ")"; };
    const auto near = [](const float a, const float b) { return std::fabs(a - b) < kChapelRingTolerance; };
    const auto same = [](const aVector2& a, const aVector2& b)
    { return std::hypot(a.x - b.x, a.y - b.y) < kChapelRingTolerance; };
    for (int32_t k = 0; k < 3; ++k)
        if (!std::isfinite(holes[k].x) || !std::isfinite(holes[k].y) || !std::isfinite(gems[k].x) ||
            !std::isfinite(gems[k].y))
            return {};
    std::vector<ChapelRingProblem> problems;
    for (int32_t k = 0; k < 3; ++k)
    {
        const aVector2& a = holes[(k + 1) % 3];
        const aVector2& b = holes[(k + 2) % 3];
        // Where two rings share a centre, the third is the one off it; where none do, each is.
        if (same(holes[k], a) || same(holes[k], b) || (!same(a, b) && k == 0))
            continue;
        // With no two centres shared, C1 is the reference: C2 and C3 are each reported against
        // C1's centre, and C1 itself is not reported. With all three shared, nothing is reported.
        problems.push_back({"C" + std::to_string(k + 1) + "_HOLES",
                            "the centre of \"C" + std::to_string(k + 1) + "_HOLES\" " + text(holes[k]) +
                                " is not the other rings' " + text(same(a, b) ? a : holes[0]) +
                                ": the rings turn about their own centres, so its gems are in line with its "
                                "neighbours' only by chance (give the \"_HOLES\" pictures one centre)"});
    }
    float radius[3];
    for (int32_t k = 0; k < 3; ++k)
        radius[k] = std::hypot(gems[kGemOfRing[k]].x - holes[k].x, gems[kGemOfRing[k]].y - holes[k].y);
    std::string rings;
    int32_t count = 0;
    int32_t last = -1;
    for (int32_t k = 0; k < 3; ++k)
    {
        bool shared = false;
        for (int32_t j = 0; j < 3; ++j)
            shared = shared || (j != k && near(radius[j], radius[k]));
        if (!shared)
            continue;
        ++count;
        // Example, with a tolerance below 40: radii 80, 120 and 80 mark C1 and C3, giving count 2
        // and last 2. The finding is placed on GEM1 and quotes 80.
        last = k;
        rings += (rings.empty() ? "" : ", ") + std::string("C") + std::to_string(k + 1) + " (\"GEM" +
                 std::to_string(kGemOfRing[k] + 1) + "\")";
    }
    // Two of three apart from the third share one distance; all three, one or two.
    if (count >= 2)
        problems.push_back(
            {"GEM" + std::to_string(kGemOfRing[last] + 1),
             "the rings " + rings + " are measured at one distance from their centres, " +
                 vorn::FloatToString(radius[last]) +
                 " pixels: their gems lie on one circle and no gem tells the rings apart (place "
                 "\"GEM2\" on the inner ring, \"GEM3\" on the middle one, \"GEM1\" on the outer "
                 "one)"});
    return problems;
}

CChapelDoorMG::CChapelDoorMG(const CChapelDoorMG& other) = default;
CChapelDoorMG::~CChapelDoorMG() = default;

void CChapelDoorMG::GetMetaTable(lua_State* L)
{
    BindMinigameTable<CChapelDoorMG>(L, "ChapelDoorMG", {{"Start", &CChapelDoorMG::Start}});
}

// Must follow PuzzleInit, which hides ring 0's gems; Start shows them and sets m_active, without
// which each input handler and PuzzleUpdate returns at once.
void CChapelDoorMG::Start()
{
    if (IsInert())
        return;
    // The empty pin stays hidden wherever it lies, but for its drawn hole.
    const bool hole = GetItemManager()->GetItem("GEM_EMPTY", false) != nullptr;
    for (const cPin& pin : m_pins)
        if (pin.ring == 0 && pin.colour != kEmptyColour)
        {
            pin.gem->Show();
            pin.shadow->Show();
        }
        else if (pin.ring == 0 && hole)
            pin.gem->Show();
    m_active = true;
}

// Gives the angle in whole degrees from the reference r to the mouse m, as seen from the centre c,
// by the law of cosines. b and c are the arms from the centre, and a is the side facing it. A
// mouse or reference on the centre gives 0.
float CChapelDoorMG::PAngleAt(const float rx, const float ry, const float mx, const float my, const float cx,
                              const float cy)
{
    const float a = std::hypot(rx - mx, ry - my);
    const float b = std::hypot(rx - cx, ry - cy);
    const float c = std::hypot(mx - cx, my - cy);
    if (b == 0.0f || c == 0.0f)
        return 0.0f;
    // Rounding can carry the cosine past 1 (acos would give no number).
    const float cosU = std::clamp((b * b + c * c - a * a) / (2.0f * b * c), -1.0f, 1.0f);
    // Whole degrees come from truncation, so 89.9 becomes 89; a cosine at -1 is set to exactly
    // 180.
    const float u = std::fabs(cosU + 1.0f) < 0.000001f
                        ? 180.0f
                        : static_cast<float>(static_cast<int32_t>(std::acos(cosU) * 180.0f / kDoorPi));
    // acos only spans 0 to 180, so the side is taken from y. With reference (10, 0) about centre
    // (0, 0), a mouse at (0, -10) keeps u near 90, while one at (0, 10) has ry < my and gives 360
    // - u.
    return ry < my ? 360.0f - u : u;
}

// Finds the slot of ring lying at the whole-degree angle v, or -1 when none does. Slot s sits at
// the ring's truncated angle plus s times 360 / slotCount.
int32_t CChapelDoorMG::PSlotInLine(const cRing& ring, const int32_t v)
{
    if (ring.slotCount <= 0)
        return -1;
    const int32_t j = static_cast<int32_t>(ring.angle);
    // The step is 72 degrees for five slots and 60 for six.
    const int32_t step = 360 / ring.slotCount;
    if (std::abs(v - j) % step != 0)
        return -1;
    // A v below the ring's angle is lifted a turn so the difference is positive. Angle 100, five
    // slots and v 28 give w 388, so slot (388 - 100) / 72 = 4, which sits at 388, that is 28.
    const int32_t w = ring.angle > static_cast<float>(v) ? v + 360 : v;
    // A ring turned a fraction past v counts one slot too many.
    return ((w - j) / step) % ring.slotCount;
}

// The order matters. The deal sets the colours PFindItems picks pictures by. PScaleLocks turns the
// speeds PReadOptions set into signed, room-sized moves. PMeasureRings lays the dealt slots out on
// the measured rings. A missing item returns early, leaving the deal in place with no
// measurements.
void CChapelDoorMG::PuzzleInit(const vorn::aFileSystem::aOptionsFile& roomIni)
{
    PResetFields();
    // The deal draws the only random numbers; it comes before the items so that
    // the saved form is whole even when items are missing.
    PDealPins();
    if (!PFindItems())
        return;
    PReadOptions(roomIni);
    PScaleLocks();
    PMeasureRings();
    PLogRingProblems();
    // The script's "Start" shows ring 0's gems.
    for (const cPin& pin : m_pins)
        if (pin.ring == 0)
        {
            pin.gem->Hide();
            pin.shadow->Hide();
        }
    // The sound set is taken only once every item was found, and m_ringSound is built on it for
    // "rotate_ring".
    m_sounds = GetSoundFx();
    m_ringSound = CLoopSound(m_sounds, "rotate_ring", 0.2f);
}

// The containers get the exact counts PuzzleSerialize later insists on.
void CChapelDoorMG::PResetFields()
{
    m_gems.assign(3, nullptr);
    m_gemShadows.assign(3, nullptr);
    m_pins.assign(kPinCount, cPin());
    m_rings.assign(kRingCount, cRing());
    m_locks.assign(kLockCount, cLock());
    m_gears.assign(kGearCount, cGear());
    // Five slots per ring, with ring 2 holding one more for the empty pin, so slots lie 72 and 60
    // degrees apart.
    m_pinsPerRing = 5;
    m_state = STATE_Idle;
    m_selectedRing = m_selectedPin = m_selectedColour = -1;
    m_pressX = m_pressY = 0.0f;
    m_pressStartX = m_pressStartY = 0.0f;
    m_ringSpeed = 200.0f;
    m_snapSpeed = m_currentSpeed = m_snapDelta = m_shownAngle = 0.0f;
    m_pressAngle = m_dragAngle = m_lastDragAngle = 0.0f;
    m_refusalCount = 0;
    m_refusalLimit = 2;
    m_sounds = nullptr;
    m_active = false;
    m_winState = 0;
    m_ringSound = CLoopSound();
    m_ringIdle = true;
}

// Colours come from the pin indices. The pins below kRingCount times m_pinsPerRing are then
// scattered over the rings' first m_pinsPerRing slots, and the empty pin takes ring 2's extra
// slot.
void CChapelDoorMG::PDealPins()
{
    for (int32_t j = 0; j < kPinCount; ++j)
        m_pins[j].colour = j == kEmptyPin ? kEmptyColour : j / m_pinsPerRing;
    for (int32_t k = 0; k < kRingCount; ++k)
    {
        m_rings[k].slotCount = m_pinsPerRing + (k == 2 ? 1 : 0);
        m_rings[k].slots.assign(static_cast<size_t>(m_rings[k].slotCount), -1);
    }
    const int32_t dealt = kRingCount * m_pinsPerRing;
    std::vector<bool> taken(static_cast<size_t>(dealt), false);
    for (int32_t d = 0; d < kRingCount; ++d)
        for (int32_t s = 0; s < m_pinsPerRing; ++s)
        {
            // Each pick is a random start probed forward to the next free index. As many picks are
            // made as there are indices, so each pin lands in exactly one slot.
            int32_t n = vorn::Random() % dealt;
            while (taken[n])
                n = (n + 1) % dealt;
            taken[n] = true;
            m_rings[d].slots[s] = n;
            m_pins[n].ring = d;
        }
    cRing& last = m_rings[2];
    m_pins[kEmptyPin].ring = 2;
    last.slots[m_pinsPerRing] = kEmptyPin;
    // The empty pin then trades places with a random one of ring 2's slots, possibly its own, so
    // it does not always end in the extra slot.
    std::swap(last.slots[m_pinsPerRing], last.slots[vorn::Random() % (m_pinsPerRing + 1)]);
}

// Looks up the room's template items by name and clones a gem and a shadow for each pin, with the
// pin's index as suffix. It returns false at the first missing item, keeping whatever was found or
// cloned so far.
bool CChapelDoorMG::PFindItems()
{
    // One line for the first missing item: the puzzle is inert from there on.
    for (int32_t k = 0; k < 3; ++k)
        if ((m_gems[k] = FindItem(PNumbered("GEM", k + 1))) == nullptr ||
            (m_gemShadows[k] = FindItem(PNumbered("GEM", k + 1, "_SHADOW"))) == nullptr)
            return false;
    // A room may draw its empty slot: the empty pin then wears "GEM_EMPTY",
    // a hole, so the player sees where a gem can go.
    const qe::CLogicItem* const hole = GetItemManager()->GetItem("GEM_EMPTY", false);
    for (int32_t j = 0; j < kPinCount; ++j)
    {
        cPin& pin = m_pins[j];
        // Colours 0 to 2 wear GEM1 to GEM3. The cap at 2 gives any pin a template, including the
        // empty pin, whose shadow is hidden below.
        const int32_t template_ = std::min(pin.colour, 2);
        const std::string suffix = std::to_string(j);
        const std::string gem = j == kEmptyPin && hole != nullptr ? hole->GetName() : m_gems[template_]->GetName();
        if ((pin.gem = CloneItem(gem, suffix)) == nullptr ||
            (pin.shadow = CloneItem(m_gemShadows[template_]->GetName(), suffix)) == nullptr)
            return false;
        pin.gem->Show();
        pin.shadow->Show();
    }
    for (int32_t k = 0; k < kRingCount; ++k)
        if ((m_rings[k].item = FindItem(PNumbered("C", k + 1))) == nullptr ||
            (m_rings[k].holes = FindItem(PNumbered("C", k + 1, "_HOLES"))) == nullptr)
            return false;
    for (int32_t k = 0; k < kLockCount; ++k)
        if ((m_locks[k].bar = FindItem(PNumbered("BAR", k + 1))) == nullptr ||
            (m_locks[k].lock = FindItem(PNumbered("LOCK", k + 1))) == nullptr)
            return false;
    static const char* const kGearNames[kGearCount] = {"GEAR1", "BIG_GEAR1", "GEAR2", "BIG_GEAR2", "GEAR3"};
    for (int32_t g = 0; g < kGearCount; ++g)
        if ((m_gears[g].item = FindItem(kGearNames[g])) == nullptr)
            return false;
    // The empty pin casts no shadow, and shows only as a drawn hole.
    if (hole == nullptr)
        m_pins[kEmptyPin].gem->Hide();
    m_pins[kEmptyPin].shadow->Hide();
    return true;
}

// Finds the vLock and vBar values the room cannot play as written, each with the speed to use
// instead. A speed must carry its move's longest way within kChapelSlowestMove. A missing key
// fails only when its fallback (100 or 180) is slower than that. A present key fails when it is
// unusable or slower. A kept value is still reported when its text holds more than a number.
std::vector<ChapelSpeedProblem> ChapelSpeedProblems(const vorn::aFileSystem::aOptionsFile& roomIni,
                                                    const aVector2& roomSize)
{
    std::vector<ChapelSpeedProblem> problems;
    vorn::aFileSystem::aOptionsFile ini(roomIni);
    const bool hasMain = ini.SetSection("Main");
    // The longest way each speed covers: the first lock's slide, a bar's drop.
    const CChapelDoorMG::cLock way;
    // A fresh cLock holds the room-size fractions PScaleLocks later multiplies, so these ways are
    // the pixel distances play will cover.
    const double lockWay = double(way.lockTravel) * double(roomSize.x);
    const double barWay = double(way.barTravel) * double(roomSize.y);
    for (const auto& [key, fallback, signedOk, travel] :
         {std::make_tuple("vLock", 100, true, lockWay), std::make_tuple("vBar", 180, false, barWay)})
    {
        // Measured in a wider type: a room's size times a fraction stays finite there.
        const double slowest = travel / double(kChapelSlowestMove);
        const std::string floor = PuzzleSpeedFloorText(slowest);
        float used = float(fallback);
        // A fallback that is too slow is replaced by PuzzleSpeedFloor's rounding of the floor,
        // raised one float step at a time until the float is no slower than the double floor.
        if (!(double(fallback) >= slowest))
        {
            used = float(PuzzleSpeedFloor(slowest));
            while (double(used) < slowest)
                used = std::nextafter(used, std::numeric_limits<float>::infinity());
        }
        const std::string usedText = vorn::FloatToString(used) + " is used";
        // A missing key or section is a problem only when the speed used differs from the
        // fallback.
        if (!hasMain || !ini.HasKey(key))
        {
            if (used != float(fallback))
                problems.push_back({key,
                                    "no \"" + std::string(key) + "\" in [Main]: its default " +
                                        std::to_string(fallback) + " is too slow for this room (at least " + floor +
                                        ": slower, a lock takes more than a minute to open), " + usedText,
                                    used});
            continue;
        }
        const float value = ini.GetFloat(key, 0.0f);
        // vLock may be negative, since it is compared by magnitude, but vBar must be above 0. A
        // finite, non-zero value at least as fast as the floor is kept.
        const bool usable = std::isfinite(value) && value != 0.0f && (signedOk || value > 0.0f);
        if (usable && !(std::fabs(double(value)) < slowest))
        {
            // Read up to the first letter that is no number's ("80px", "1,5"): kept, but told.
            const std::string text = ini.GetKey(key);
            char* end = nullptr;
            // strtod stops after the number; trailing spaces and tabs are skipped, and anything
            // left over, as in "80px", is reported.
            std::strtod(text.c_str(), &end);
            while (end != nullptr && (*end == ' ' || *end == '\t'))
                ++end;
            if (end != nullptr && *end != '\0')
                problems.push_back({key,
                                    "\"" + std::string(key) + "\" " + text + " is no number as written: read as " +
                                        vorn::FloatToString(value) + " (write digits and a point alone)",
                                    value});
            continue;
        }
        std::string why;
        if (!usable)
            why = std::string(signedOk ? "a number not 0" : "a number above 0") +
                  ": a lock would never finish opening";
        else
            why = std::string("at least ") + floor + (signedOk ? " either way" : "") +
                  ": slower, a lock takes more than a minute to open";
        problems.push_back(
            {key, "\"" + std::string(key) + "\" " + ini.GetKey(key) + " is no usable speed (" + why + "), " + usedText,
             used});
    }
    return problems;
}

// Logs each problem ChapelSpeedProblems finds and gives every lock the resulting speeds. A refused
// key gets the problem's used speed; any other key gets its value from [Main], or its fallback.
void CChapelDoorMG::PReadOptions(const vorn::aFileSystem::aOptionsFile& roomIni)
{
    vorn::aFileSystem::aOptionsFile ini(roomIni);
    // Without [Main] the defaults play, unless the room is too large for them.
    const bool hasMain = ini.SetSection("Main");
    const std::vector<ChapelSpeedProblem> problems = ChapelSpeedProblems(roomIni, GetRoomSize());
    const std::string file = vorn::QuoteString(RoomDataFile("room.ini"));
    for (const ChapelSpeedProblem& problem : problems)
    {
        // The key's line number is quoted when [Main] has the key; otherwise the section is named.
        const int line = hasMain ? ini.GetLine("Main", problem.key) : 0;
        vorn::LogLine(LogHead("Init") + file + (line > 0 ? " line " + std::to_string(line) : " [Main]") + ": " +
                      problem.text + ".");
    }
    const auto speed = [&ini, &problems, hasMain](const char* key, const float fallback)
    {
        const auto refused = std::find_if(problems.begin(), problems.end(),
                                          [key](const ChapelSpeedProblem& problem) { return problem.key == key; });
        if (refused != problems.end())
            return refused->used;
        return hasMain ? ini.GetFloat(key, fallback) : fallback;
    };
    const float lockSpeed = speed("vLock", 100.0f);
    const float barSpeed = speed("vBar", 180.0f);
    for (cLock& lock : m_locks)
    {
        lock.lockSpeed = lockSpeed;
        lock.barSpeed = barSpeed;
    }
    if (hasMain)
        m_refusalLimit = ini.GetInt("numberNotUnLock", m_refusalLimit);
}

// Turns the lock speeds and fractions into signed, room-sized values, and remembers each lock's
// and bar's home, which PFinishAnimation measures from. It relies on PResetFields before it, since
// a second pass would multiply and flip signs again.
void CChapelDoorMG::PScaleLocks()
{
    const float w = GetRoomSize().x;
    const float h = GetRoomSize().y;
    for (int32_t k = 0; k < kLockCount; ++k)
    {
        cLock& lock = m_locks[k];
        // Locks 0 and 2 slide left, lock 1 right.
        if (k != 1)
            lock.lockSpeed = -lock.lockSpeed;
        lock.shakeSpeed = lock.lockSpeed;
        const aVector2 lockHome = lock.lock->GetPosition();
        const aVector2 barHome = lock.bar->GetPosition();
        lock.lockHomeX = lockHome.x;
        lock.lockHomeY = lockHome.y;
        lock.barHomeX = barHome.x;
        lock.barHomeY = barHome.y;
        // Horizontal ways scale with the room's width, and the bar's drop with its height.
        lock.lockTravel *= w;
        lock.shakeAmplitude *= w;
        lock.barTravel *= h;
    }
    // Lock 2's travel and shake are derived from the already scaled values of locks 0 and 1, so
    // they follow the width too.
    m_locks[2].lockTravel = m_locks[0].lockTravel - 0.068359375f * w;
    m_locks[2].shakeAmplitude = m_locks[1].shakeAmplitude + 0.0029296875f * w;

    // Each pair of gears follows its lock; the third gear keeps its own speed.
    for (int32_t k = 0; k < kLockCount; ++k)
        m_gears[k].speed = std::fabs(m_locks[k].lockSpeed) / 2.0f;
    m_gears[0].speed *= kSmallGearRatio;
    m_gears[1].speed = m_gears[0].speed * 0.5f;
    m_gears[2].speed *= kSmallGearRatio;
    m_gears[3].speed = m_gears[2].speed * 0.5f;
    m_gears[4].speed *= kThirdGearRatio;
    m_gears[1].direction = m_gears[3].direction = m_gears[4].direction = -1;
}

// Reads each ring's geometry from the pictures as placed. The centre of its _HOLES item becomes
// the ring's centre. The centre of its template gem becomes the reference PMouseAngle measures
// from. The gem and shadow radii give the distances PLayoutRing places pins at.
void CChapelDoorMG::PMeasureRings()
{
    // Ring 0 is measured on the second gem, ring 1 on the third, ring 2 on the first.
    static const int32_t kTemplateOfRing[kRingCount] = {1, 2, 0};
    for (int32_t k = 0; k < kRingCount; ++k)
    {
        cRing& ring = m_rings[k];
        const aVector2 centre = PDoorItemCentre(*ring.holes);
        const aVector2 gem = PDoorItemCentre(*m_gems[kTemplateOfRing[k]]);
        const aVector2 shadow = PDoorItemCentre(*m_gemShadows[kTemplateOfRing[k]]);
        ring.centreX = centre.x;
        ring.centreY = centre.y;
        ring.referenceX = gem.x;
        ring.referenceY = gem.y;
        ring.gemRadius = std::hypot(gem.x - centre.x, gem.y - centre.y);
        ring.shadowRadius = std::hypot(shadow.x - centre.x, shadow.y - centre.y);
        PLayoutRing(ring, ring.angle);
    }
}

void CChapelDoorMG::PLogRingProblems()
{
    // Centres go in item order, holes by ring and gems by number, since ChapelRingProblems pairs
    // rings with gems itself.
    aVector2 holes[kRingCount];
    aVector2 gems[3];
    for (int32_t k = 0; k < kRingCount; ++k)
    {
        holes[k] = PDoorItemCentre(*m_rings[k].holes);
        gems[k] = PDoorItemCentre(*m_gems[k]);
    }
    qe::CLogicItemManager* const items = GetItemManager();
    // Each finding names where its item's Position comes from, or the room's layouts.list when
    // there is no item manager.
    for (const ChapelRingProblem& problem : ChapelRingProblems(holes, gems))
        vorn::LogLine(LogHead("Init") + problem.text + " (" +
                      (items != nullptr
                           ? items->GetVizObjectManager().DescribeSource(problem.item, "Position")
                           : vorn::QuoteString(RoomDataFile("layouts.list"))) +
                      ").");
}

// Draws a ring at angle: both its pictures turn, and the pin in slot i goes on the circle at angle
// + i times step. The gem sits at gemRadius turned the same way, and the shadow sits at
// shadowRadius unturned. It only moves items, so a drag or snap can draw an angle the ring does
// not keep.
void CChapelDoorMG::PLayoutRing(const cRing& ring, const float angle) const
{
    ring.item->SetRotateAngle(angle);
    ring.holes->SetRotateAngle(angle);
    const int32_t step = 360 / ring.slotCount;
    for (size_t i = 0; i < ring.slots.size(); ++i)
    {
        const cPin& pin = m_pins[ring.slots[i]];
        const float c = static_cast<float>(static_cast<int32_t>(i) * step);
        // Negated and in radians: with five slots and angle 10, slot 2 lies at 154 degrees and is
        // placed at t = -154 degrees.
        const float t = -(angle + c) * kDoorPi / 180.0f;
        const float cosT = std::cos(t);
        const float sinT = std::sin(t);
        PPlaceCentred(*pin.gem, cosT * ring.gemRadius + ring.centreX, sinT * ring.gemRadius + ring.centreY);
        pin.gem->SetRotateAngle(angle + c);
        PPlaceCentred(*pin.shadow, cosT * ring.shadowRadius + ring.centreX,
                      sinT * ring.shadowRadius + ring.centreY);
    }
}

float CChapelDoorMG::PMouseAngle(const cRing& ring, const vorn::Point& point) const
{
    return PAngleAt(ring.referenceX, ring.referenceY, static_cast<float>(point.x),
                    static_cast<float>(point.y), ring.centreX, ring.centreY);
}

// Takes hold of a ring when idle and no item is on the cursor. A press on the ring, or on a placed
// pin's gem or shadow, selects that ring and records where, and at what mouse angle, the press
// began.
void CChapelDoorMG::PuzzlePressOnItem(qe::CLogicItem* const item, const vorn::Point& point,
                                      int32_t /*button*/)
{
    const qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
    if (!m_active || m_state != STATE_Idle || item == nullptr ||
        (cursor != nullptr && cursor->GetItem() != nullptr))
        return;
    // The gems cover much of their ring: a press on one takes hold of the ring
    // under it too (let go where it was pressed, it is a click on the gem).
    int32_t pressed = -1;
    for (int32_t k = 0; k < kRingCount && pressed < 0; ++k)
        if (m_rings[k].item->GetName() == item->GetName())
            pressed = k;
    for (int32_t j = 0; j < kPinCount && pressed < 0; ++j)
        if (m_pins[j].ring >= 0 &&
            (m_pins[j].gem->GetName() == item->GetName() || m_pins[j].shadow->GetName() == item->GetName()))
            pressed = m_pins[j].ring;
    if (pressed < 0)
        return;
    const cRing& ring = m_rings[pressed];
    m_selectedRing = pressed;
    m_pressX = m_pressStartX = static_cast<float>(point.x);
    m_pressY = m_pressStartY = static_cast<float>(point.y);
    m_pressAngle = PMouseAngle(ring, point);
    // Let go unmoved, the ring stays where it is.
    m_dragAngle = m_lastDragAngle = ring.angle;
    m_state = STATE_Dragging;
    m_sounds->Play("push_ring");
}

// Only the drawn angle follows the mouse; ring.angle stays put until the release reads
// m_dragAngle.
void CChapelDoorMG::PuzzleMouseUpdate(const vorn::Point& point)
{
    if (!m_active || m_state != STATE_Dragging)
        return;
    const cRing& ring = m_rings[m_selectedRing];
    m_pressX = static_cast<float>(point.x);
    m_pressY = static_cast<float>(point.y);
    // The ring keeps its offset from the mouse: a ring at 30 pressed at mouse angle 100 keeps
    // offset 70, so the mouse at 130 draws it at 60.
    m_dragAngle = PWrap360(PMouseAngle(ring, point) - (m_pressAngle - ring.angle));
    PLayoutRing(ring, m_dragAngle);
}

void CChapelDoorMG::PuzzleMouseRelease(const vorn::Point& /*point*/, int32_t /*button*/)
{
    PRelease();
}

void CChapelDoorMG::PuzzleMouseLeave()
{
    PRelease();
}

// Commits the drawn angle, finds the snap and starts Snapping. ring.angle becomes the target at
// once, while m_shownAngle keeps the drawn angle for PSnapStep to walk from.
void CChapelDoorMG::PRelease()
{
    if (!m_active || m_state != STATE_Dragging)
        return;
    cRing& ring = m_rings[m_selectedRing];
    ring.angle = m_dragAngle;
    // The ring settles where the empty slot lines up with the nearest gem: with
    // the empty slot on this ring, any slot of a neighbour; on a neighbour, any
    // slot of this ring. Lined up with other slots only, a ring could settle a
    // few degrees from the line-up the player aimed at (the rings' slots lie 72
    // and 60 degrees apart), and no gem would move. Far from the empty slot,
    // the nearest line-up of any two slots. Differences go the short way round.
    const auto slotAngle = [](const cRing& r, const int32_t slot)
    { return static_cast<float>(slot * (360 / r.slotCount)) + r.angle; };
    const auto around = [](float d)
    {
        d = std::fmod(d, 360.0f);
        if (d > 180.0f)
            d -= 360.0f;
        else if (d <= -180.0f)
            d += 360.0f;
        return d;
    };
    // nearEmpty is true when the empty pin lies on this ring or a neighbour, and then only slot
    // pairs that include it count.
    const int32_t emptyRing = m_pins[kEmptyPin].ring;
    const bool nearEmpty = std::abs(emptyRing - m_selectedRing) <= 1;
    m_snapDelta = 360.0f;
    for (const int32_t other : {m_selectedRing - 1, m_selectedRing + 1})
    {
        if (other < 0 || other >= kRingCount)
            continue;
        const cRing& neighbour = m_rings[other];
        for (int32_t i = 0; i < static_cast<int32_t>(ring.slots.size()); ++i)
            for (int32_t j = 0; j < static_cast<int32_t>(neighbour.slots.size()); ++j)
            {
                // Example: with ring 1 selected and the empty pin on ring 0, every pair with ring
                // 2 is skipped, since neither side holds the empty pin.
                if (nearEmpty && ring.slots[size_t(i)] != kEmptyPin && neighbour.slots[size_t(j)] != kEmptyPin)
                    continue;
                // around brings a difference into -180 to 180, turning 350 into -10, so the snap
                // goes the short way.
                const float d = around(slotAngle(ring, i) - slotAngle(neighbour, j));
                if (std::fabs(d) < std::fabs(m_snapDelta))
                    m_snapDelta = d;
            }
    }
    if (m_snapDelta == 360.0f)
        m_snapDelta = 0.0f;
    m_shownAngle = ring.angle;
    ring.angle = PWrap360(ring.angle - m_snapDelta);
    m_state = STATE_Snapping;
    // The speed is proportional to the delta and signed like it: 12 degrees give 200 times 12 /
    // 36, about 66.7. PSnapStep subtracts it, turning the drawn angle toward ring.angle.
    m_snapSpeed = m_ringSpeed * m_snapDelta / 36.0f;
}

// One snap frame: draws the shown angle, ends the snap once the turn covered reaches the size of
// m_snapDelta, and otherwise moves m_shownAngle on at the eased speed.
void CChapelDoorMG::PSnapStep(const float dt)
{
    const cRing& ring = m_rings[m_selectedRing];
    PLayoutRing(ring, m_shownAngle);
    if (m_snapSpeed == 0.0f)
    {
        PEndSnap();
        return;
    }
    // covered is measured from the drop point, which is ring.angle + m_snapDelta before wrapping.
    // A snap across 0 reads one turn too many: shown 2 with delta 10 and target 355 gives 363, so
    // 3.
    float covered = std::fabs(m_snapDelta + ring.angle - m_shownAngle);
    if (covered >= 360.0f)
        covered -= 360.0f;
    const float k = std::fabs(m_snapDelta);
    // The factor is 1 plus the sine of an angle running from 90 to 135 degrees. Speed therefore
    // falls from twice m_snapSpeed at the start to about 1.71 times at the end.
    m_currentSpeed = m_snapSpeed * (1.0f + std::sin((kDoorPi / 2.0f * covered / k + kDoorPi) / 2.0f));
    if (k <= covered)
    {
        PEndSnap();
        return;
    }
    m_currentSpeed += m_snapSpeed > 0.0f ? m_ringSpeed / 10.0f : -m_ringSpeed / 10.0f;
    m_shownAngle = PWrap360(m_shownAngle - dt * m_currentSpeed);
}

// Lands exactly on the target, wherever the last step left the drawn angle, and swaps the turning
// sound for the release sound.
void CChapelDoorMG::PEndSnap()
{
    const cRing& ring = m_rings[m_selectedRing];
    m_shownAngle = ring.angle;
    m_state = STATE_Idle;
    PLayoutRing(ring, m_shownAngle);
    if (m_sounds->IsPlaying("rotate_ring"))
        m_sounds->Stop("rotate_ring");
    m_sounds->Play("release_ring");
}

int32_t CChapelDoorMG::PSlotOf(const int32_t ring, const int32_t pin) const
{
    const std::vector<int32_t>& slots = m_rings[ring].slots;
    const auto found = std::find(slots.begin(), slots.end(), pin);
    return found == slots.end() ? -1 : static_cast<int32_t>(found - slots.begin());
}

// Moves a clicked coloured gem into the empty pin's slot on a neighbouring ring, when that slot
// lines up with the gem; otherwise it calls the script's OnGemStuck. A move into ring 0 that
// leaves it all one colour starts that colour's lock opening.
bool CChapelDoorMG::PuzzleClickOnItem(qe::CLogicItem* const item, const vorn::Point& point,
                                      int32_t /*button*/)
{
    if (!m_active || item == nullptr)
        return false;
    int32_t clicked = -1;
    // Only pins below kEmptyPin are matched, so the empty pin's hole is never moved by a click.
    for (int32_t j = 0; j < kEmptyPin && clicked < 0; ++j)
        if (m_pins[j].gem->GetName() == item->GetName())
            clicked = j;
    if (clicked < 0)
        return false;
    // The press on the gem took hold of its ring. Let go where it was pressed,
    // the ring stays and the gem moves; dragged away, the ring turned and the
    // release settles it.
    if (m_state == STATE_Dragging && m_selectedRing == m_pins[clicked].ring)
    {
        // Within 4 points of where the press began, the click is on the gem. Further away, the
        // click belongs to the drag and is left to the release.
        constexpr float kClickSlop = 4.0f;
        if (std::hypot(static_cast<float>(point.x) - m_pressStartX, static_cast<float>(point.y) - m_pressStartY) >
            kClickSlop)
            return true;
        const cRing& held = m_rings[m_selectedRing];
        m_dragAngle = m_lastDragAngle = held.angle;
        PLayoutRing(held, held.angle);
        if (m_sounds->IsPlaying("rotate_ring"))
            m_sounds->Stop("rotate_ring");
        m_state = STATE_Idle;
    }
    if (m_state != STATE_Idle)
        return false;
    m_state = STATE_Passing;
    m_selectedPin = clicked;
    m_selectedColour = m_pins[clicked].colour;

    const int32_t from = m_pins[clicked].ring;
    const int32_t fromSlot = PSlotOf(from, clicked);
    const cRing& own = m_rings[from];
    // v is the gem's whole-degree angle: with its own ring at 30.6 and slot 2 of five, v is 30 +
    // 144 = 174.
    const int32_t v = (static_cast<int32_t>(own.angle) + fromSlot * (360 / own.slotCount)) % 360;
    int32_t to = -1;
    int32_t toSlot = -1;
    // The ring after the gem's own first.
    for (const int32_t other : {from + 1, from - 1})
    {
        if (other < 0 || other >= kRingCount)
            continue;
        const int32_t slot = PSlotInLine(m_rings[other], v);
        // The neighbour's slot at v must hold the empty pin, recognised by its colour.
        if (slot >= 0 && m_pins[m_rings[other].slots[slot]].colour == kEmptyColour)
        {
            to = other;
            toSlot = slot;
            break;
        }
    }
    if (to < 0)
    {
        m_state = STATE_Idle;
        m_selectedPin = -1;
        // A gem that cannot move must still answer the click: the script says why.
        PCallScript("OnGemStuck");
        return false;
    }

    m_sounds->Play("switch_stone");
    PCallScript("OnGemMoved");
    const int32_t empty = m_rings[to].slots[toSlot];
    // The gem and the empty pin trade both slots and rings, and both rings are redrawn.
    std::swap(m_rings[from].slots[fromSlot], m_rings[to].slots[toSlot]);
    m_pins[empty].ring = from;
    m_pins[clicked].ring = to;
    PLayoutRing(m_rings[from], m_rings[from].angle);
    PLayoutRing(m_rings[to], m_rings[to].angle);

    const std::vector<int32_t>& inner = m_rings[0].slots;
    // Every slot of ring 0 must hold the moved colour, so the empty pin lying there blocks the
    // opening, as does a lock already opened.
    const bool completes =
        to == 0 && m_selectedColour >= 0 && m_selectedColour < kLockCount &&
        !m_locks[m_selectedColour].opened &&
        std::all_of(inner.begin(), inner.end(),
                    [this](const int32_t p) { return m_pins[p].colour == m_selectedColour; });
    if (completes)
    {
        m_state = STATE_LockOpening;
        m_sounds->Play("lock_opening");
    }
    else
    {
        m_state = STATE_Idle;
        m_selectedPin = -1;
    }
    return false;
}

// Each frame it notes for the drag sound whether the drawn angle moved 0.01 degrees or more, steps
// a snap or a lock, and announces a waiting win.
void CChapelDoorMG::PuzzleUpdate(const float dt)
{
    if (!m_active)
        return;
    m_ringIdle = std::fabs(m_lastDragAngle - m_dragAngle) < 0.01f;
    m_lastDragAngle = m_dragAngle;
    if (m_state == STATE_Dragging)
        m_ringSound.Update(dt, m_ringIdle);
    if (m_state == STATE_Snapping)
        PSnapStep(dt);
    else if (m_state == STATE_LockOpening)
        PLockStep(dt);
    // m_winState is 0 for no win, 1 for a win waiting to be announced and 2 once announced.
    if (m_winState == 1)
        PPuzzleWin();
}

// One frame of a lock opening. The lock slides and turns its gears while the size of lockSpeed
// times openTime is short of lockTravel. The bar then drops while barSpeed times barTime is short
// of barTravel. After that the lock counts as opened, and the door may be won.
void CChapelDoorMG::PLockStep(const float dt)
{
    cLock& lock = m_locks[m_selectedColour];
    // Progress is measured by time spent, not by position: a travel of 300 at speed -100 slides
    // for 3 seconds of frames, each moving 100 times dt to the left.
    if (lock.lockTravel > std::fabs(lock.lockSpeed * lock.openTime))
    {
        lock.openTime += dt;
        lock.lock->SetPosition(lock.lock->GetPosition() + aVector2(lock.lockSpeed * dt, 0.0f));
        PTurnGears(m_selectedColour, dt);
    }
    else if (lock.barTravel > lock.barSpeed * lock.barTime)
    {
        lock.barTime += dt;
        lock.bar->SetPosition(lock.bar->GetPosition() + aVector2(0.0f, lock.barSpeed * dt));
    }
    else
    {
        lock.openTime = lock.barTime = 0.0f;
        lock.opened = true;
        m_selectedPin = m_selectedColour = -1;
        m_state = STATE_Idle;
        if (PAllLocksOpen())
            PPuzzleWin();
    }
}

void CChapelDoorMG::PTurnGears(const int32_t lock, const float dt)
{
    // Lock 0 drives gears 0 and 1, lock 1 gears 2 and 3, lock 2 gear 4.
    const int32_t first = lock * 2;
    const int32_t last = lock == 2 ? 4 : first + 1;
    for (int32_t g = first; g <= last; ++g)
    {
        cGear& gear = m_gears[g];
        gear.angle = PWrap360(gear.angle + static_cast<float>(gear.direction) * gear.speed * dt);
        gear.item->SetRotateAngle(gear.angle);
    }
}

bool CChapelDoorMG::PAllLocksOpen() const
{
    return std::all_of(m_locks.begin(), m_locks.end(), [](const cLock& lock) { return lock.opened; });
}

// m_winState 2 and m_active false are set before RaiseSolved, so any later call, from a skip or
// the finish, returns at once.
void CChapelDoorMG::PPuzzleWin()
{
    // One solve, one event: a skip, the last lock and leaving the room during
    // it would each announce it otherwise.
    if (m_winState == 2)
        return;
    m_winState = 2;
    m_active = false;
    RaiseSolved();
}

// Jumps a running animation to its end state, for PuzzleFinish and PuzzleRest. A snap lands on its
// target, an opening lock and its bar on their open places, and a shake on the lock's home.
void CChapelDoorMG::PFinishAnimation()
{
    if (m_state == STATE_Snapping)
    {
        const cRing& ring = m_rings[m_selectedRing];
        m_shownAngle = ring.angle;
        PLayoutRing(ring, m_shownAngle);
        m_state = STATE_Idle;
    }
    else if (m_state == STATE_LockOpening)
    {
        cLock& lock = m_locks[m_selectedColour];
        // The open place is the home plus the lock's travel in the direction of its speed's sign;
        // the bar goes to its home plus its drop.
        const float slide = lock.lockSpeed < 0.0f   ? -lock.lockTravel
                            : lock.lockSpeed > 0.0f ? lock.lockTravel
                                                    : 0.0f;
        lock.lock->SetPosition(aVector2(lock.lockHomeX + slide, lock.lockHomeY));
        lock.bar->SetPosition(aVector2(lock.barHomeX, lock.barHomeY + lock.barTravel));
        lock.openTime = lock.barTime = 0.0f;
        // A win found here is only marked waiting, and only on an active door with none recorded;
        // PuzzleFinish or the next PuzzleUpdate announces it.
        lock.opened = true;
        m_selectedPin = -1;
        m_state = STATE_Idle;
        // An inactive door was solved already (skipped while the lock opened).
        if (PAllLocksOpen() && m_winState == 0 && m_active)
            m_winState = 1;
        m_selectedColour = -1;
    }
    else if (m_state == STATE_Shaking)
    {
        cLock& lock = m_locks[m_selectedColour];
        lock.lock->SetPosition(aVector2(lock.lockHomeX, lock.lockHomeY));
        lock.shakeTime = 0.0f;
        lock.shakePhase = false;
        m_refusalCount = 0;
        m_selectedPin = m_selectedColour = -1;
        m_state = STATE_Idle;
    }
}

// Finishes running animations, then announces a waiting win through the OnPuzzleWin1 event rather
// than RaiseSolved, and marks it announced.
void CChapelDoorMG::PuzzleFinish()
{
    PFinishAnimation();
    if (m_winState == 1)
    {
        m_active = false;
        RaiseEvent("OnPuzzleWin1");
        m_winState = 2;
    }
}

void CChapelDoorMG::PuzzleSolve()
{
    PPuzzleWin();
}

// Brings a restored door to rest. A drag is released or undone, animations jump to their ends,
// every ring is redrawn at its saved angle and the drag sound is set idle.
void CChapelDoorMG::PuzzleRest()
{
    // A ring read mid-drag has no button behind it: it settles from where it
    // was drawn, as let go there.
    if (m_state == STATE_Dragging)
    {
        // A drawn angle no turn could give, or a door taking no input: as before the drag.
        if (m_active && m_dragAngle >= 0.0f && m_dragAngle < 360.0f)
            PRelease();
        else
        {
            m_dragAngle = m_lastDragAngle = m_rings[size_t(m_selectedRing)].angle;
            m_state = STATE_Idle;
        }
    }
    PFinishAnimation();
    // A door with every lock open can be won no more: a win it never
    // announced (its last lock read mid-opening on a stopped door, say) waits
    // for the next frame or for leaving the room.
    if (PAllLocksOpen() && m_winState == 0)
        m_winState = 1;
    // The gems where the restored slots and angles put them.
    for (const cRing& ring : m_rings)
        PLayoutRing(ring, ring.angle);
    m_ringSound.SetIdle();
}

// Writes or reads pins, rings, locks, gears and then the state fields, in one fixed order. Reading
// refuses each value outside its range, and PCheckRestored then tests how the values fit together.
void CChapelDoorMG::PuzzleSerialize(aSerializeUnit& unit)
{
    const std::string head = LogHead("Serialize");
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    // Every container keeps the size Init gave it.
    const auto exactCount = [&head, &unit](const size_t count, const size_t wanted, const char* what)
    { RequireSavedCount(unit, count, wanted, what, head); };

    SerializeElements(unit, m_pins, kPinCount, head,
                      [&head](aSerializeUnit& child, cPin& pin)
                      {
                          SerializeInt(child, pin.colour, 0, kEmptyColour, head);
                          SerializeInt(child, pin.ring, -1, kRingCount - 1, head);
                      });
    exactCount(m_pins.size(), kPinCount, "pin");

    size_t ringIndex = 0;
    SerializeElements(unit, m_rings, kRingCount, head,
                      [&](aSerializeUnit& child, cRing& ring)
                      {
                          // ringIndex counts the lambda's calls, so the third ring handled is the
                          // one expected to hold one slot more.
                          const int32_t slotCount = m_pinsPerRing + (ringIndex++ == 2 ? 1 : 0);
                          uint32_t count = static_cast<uint32_t>(ring.slots.size());
                          child.SerializeSize(count);
                          exactCount(count, static_cast<size_t>(slotCount), "slot");
                          ring.slots.resize(count);
                          for (int32_t& pin : ring.slots)
                              SerializeInt(child, pin, 0, kPinCount - 1, head);
                          SerializeInt(child, ring.slotCount, slotCount, slotCount, head);
                          float* const floats[] = {&ring.angle,       &ring.centreX,    &ring.centreY,
                                                   &ring.referenceX,  &ring.referenceY, &ring.gemRadius,
                                                   &ring.shadowRadius};
                          for (float* const value : floats)
                              SerializeFiniteFloat(child, *value, head);
                          if (reading && !(ring.angle >= 0.0f && ring.angle <= 360.0f))
                              RefuseSavedValue(head, "a saved ring angle lies outside 0..360!");
                      });
    exactCount(m_rings.size(), kRingCount, "ring");

    SerializeElements(unit, m_locks, kLockCount, head,
                      [&head](aSerializeUnit& child, cLock& lock)
                      {
                          SerializeFlag(child, lock.opened, head);
                          SerializeFiniteFloat(child, lock.openTime, head);
                          SerializeFiniteFloat(child, lock.shakeTime, head);
                          SerializeFlag(child, lock.shakePhase, head);
                          SerializeFiniteFloat(child, lock.barTime, head);
                      });
    exactCount(m_locks.size(), kLockCount, "lock");

    SerializeElements(unit, m_gears, kGearCount, head,
                      [&head](aSerializeUnit& child, cGear& gear)
                      {
                          SerializeFiniteFloat(child, gear.angle, head);
                          SerializeInt(child, gear.direction, -1, 1, head);
                      });
    exactCount(m_gears.size(), kGearCount, "gear");

    SerializeInt(unit, m_state, STATE_Idle, STATE_Shaking, head);
    SerializeInt(unit, m_selectedRing, -1, kRingCount - 1, head);
    SerializeInt(unit, m_selectedPin, -1, kPinCount - 1, head);
    SerializeInt(unit, m_selectedColour, -1, kLockCount - 1, head);
    float* const floats[] = {&m_snapSpeed, &m_currentSpeed, &m_snapDelta, &m_shownAngle,   &m_pressX,
                             &m_pressY,    &m_pressAngle,   &m_dragAngle, &m_lastDragAngle};
    for (float* const value : floats)
        SerializeFiniteFloat(unit, *value, head);
    SerializeFlag(unit, m_active, head);
    SerializeInt(unit, m_winState, 0, 2, head);
    if (reading)
        PCheckRestored(head);
}

// Refuses a read door whose fields each lie in range but do not fit together. That covers pin
// colours not as dealt, the passing state, a waiting win with a lock closed, a pin in two slots or
// on the wrong ring, and a working state with nothing selected.
void CChapelDoorMG::PCheckRestored(const std::string& logHead) const
{
    // A pin's colour is its index's, as Init dealt it: a door with other
    // colours may hold no five of one colour, or two empty slots.
    for (int32_t j = 0; j < kPinCount; ++j)
    {
        const int32_t colour = j == kEmptyPin ? kEmptyColour : j / m_pinsPerRing;
        if (m_pins[j].colour != colour)
            RefuseSavedValue(logHead, "pin " + std::to_string(j) + " has the colour " +
                                          std::to_string(m_pins[j].colour) + ", not " + std::to_string(colour) +
                                          "!");
    }
    // Passing lasts only while a click is handled: a door read in it would
    // never leave it.
    if (m_state == STATE_Passing)
        RefuseSavedValue(logHead, "the saved state " + std::to_string(m_state) + " is only passing!");
    // A win waiting to be announced comes only from the last lock opening.
    if (m_winState == 1 && !PAllLocksOpen())
        RefuseSavedValue(logHead, "the saved win waits with a lock closed!");
    // Each pin lies in exactly one slot, on the ring it names.
    std::vector<int32_t> seen(kPinCount, 0);
    for (int32_t k = 0; k < kRingCount; ++k)
        for (const int32_t pin : m_rings[k].slots)
        {
            // seen counts each pin's slots, so meeting a pin a second time reveals a second slot.
            if (++seen[pin] > 1 || m_pins[pin].ring != k)
                RefuseSavedValue(logHead, "pin " + std::to_string(pin) + " is not in one slot of its ring!");
        }
    // What the state works on must be there.
    const bool onRing = m_state == STATE_Dragging || m_state == STATE_Snapping;
    // Dragging and snapping index m_rings by m_selectedRing, and opening and shaking index m_locks
    // by m_selectedColour, so -1 there is refused.
    const bool onLock = m_state == STATE_LockOpening || m_state == STATE_Shaking;
    if ((onRing && m_selectedRing < 0) || (onLock && m_selectedColour < 0))
        RefuseSavedValue(logHead, "the saved state " + std::to_string(m_state) + " has nothing selected!");
}
