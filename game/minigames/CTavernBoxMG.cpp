/*
 * Runs a box of reels in which each reel's button turns that reel by one symbol, and the box is
 * solved when every reel shows its target from [Main] "Symbols". PuzzleInit checks those targets
 * and reads the speed and reel spacing. It then builds the first reel from the room's items and
 * clones it once for each further reel, shifted sideways by the spacing. A click starts a turn on
 * one reel at a time. PuzzleUpdate scrolls that reel's background and moves its current and next
 * symbol up until the turn has covered the window's height, while render events clip both symbols
 * to the window. PEndSpin completes a turn at once for finish and rest, and every ended turn goes
 * through PCheckSolved, which raises the solve once.
 */
#include "game/minigames/CTavernBoxMG.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aRandom.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/aGraphServer.h"
#include "game/minigames/MinigameLua.h"
#include "game/minigames/MinigameSave.h"
#include "game/minigames/PuzzlePresses.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObjTiledSprite.h"
#include "quest/world/CRoomSoundFx.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

using vorn::aVector2;
using vorn::aFileSystem::aOptionsFile;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Kept as the speed unless it is slower than this window allows; in that case FallbackSpeed raises
// it.
constexpr float kDefaultSpeed = 50.0f;
// The step between reels, in pixels of a 2048-wide frame; Init scales it to the room when the
// reels would be out of reach.
constexpr float kDefaultSpace = 208.0f;
// The width of the frame that "Space" is given in.
constexpr float kSpaceFrameWidth = 2048.0f;

// Clamped, not wrapped: 40000 becomes 32767 and -40000 becomes -32768, so a far-off window stays
// at the edge instead of jumping across.
int16_t PBoxToInt16(const int64_t value)
{
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// Negative sizes become 0, and anything past 65535 stays at 65535.
uint16_t PBoxToUInt16(const int64_t value)
{
    return static_cast<uint16_t>(std::clamp<int64_t>(value, 0, UINT16_MAX));
}

// Null for a null item or for one whose first visual object is no tiled sprite; callers then skip
// the scrolling or fill sizing.
vorn::aTiledSprite* PTiled(qe::CLogicItem* item)
{
    auto* const object =
        item != nullptr ? dynamic_cast<qe::CVizObjTiledSprite*>(item->GetVizObject(0).get()) : nullptr;
    return object != nullptr ? &object->GetTiledSprite() : nullptr;
}

// Only y is given: each element keeps its own x, so a reel's items move only vertically.
void PPlace(const CTavernBoxMG::CElem& elem, const float y)
{
    elem.item->SetPosition(aVector2(elem.position.x, y));
}

} // namespace

CTavernBoxMG::CTavernBoxMG() = default;
CTavernBoxMG::CTavernBoxMG(const CTavernBoxMG& other) = default;
CTavernBoxMG::~CTavernBoxMG() = default;

void CTavernBoxMG::GetMetaTable(lua_State* L)
{
    // Scripts see the class as "TavernBoxMG", with "Start" as its only method.
    BindMinigameTable<CTavernBoxMG>(L, "TavernBoxMG", {{"Start", &CTavernBoxMG::Start}});
}

// The visible strip of the turning reel: x steps by the spacing per reel from the light's x, so a
// light at 300, a space of 208 and reel 2 give 716, and the top two pixels are left out. It is
// meaningful only while m_spinningRoll is a reel index.
vorn::Rect CTavernBoxMG::GetWindow() const
{
    return vorn::Rect(PBoxToInt16(qe::TruncateToInt(m_space * float(m_spinningRoll) + m_lightPos.x)),
                      PBoxToInt16(qe::TruncateToInt(m_lightPos.y + 2.0f)), PBoxToUInt16(m_backWidth),
                      PBoxToUInt16(int64_t(m_windowHeight) - 2));
}

void CTavernBoxMG::PuzzleInit(const aOptionsFile& roomIni)
{
    // Everything is reset before the targets are read, so a repeated Init starts with no reels and
    // no targets.
    m_rolls.clear();
    m_target.clear();
    m_speed = kDefaultSpeed;
    m_space = kDefaultSpace;
    m_spin = 0.0f;
    m_spinning = false;
    m_spinningRoll = -1;
    m_solved = false;
    m_active = false;
    m_sounds = GetSoundFx();
    // Targets no turn can reach: the box is not played, and its skip is the way on.
    const std::string file = vorn::QuoteString(RoomDataFile("room.ini"));
    // Targets are filled into m_target here; each problem is logged, and one that makes the box
    // unsolvable makes the room inert instead.
    for (const TavernDataProblem& problem : TavernSymbolsProblems(roomIni, &m_target))
    {
        int line = roomIni.GetLine("Main", problem.key);
        // A key left out is told at its section's header.
        for (const aOptionsFile::Section& section : roomIni.GetSections())
            if (line == 0 && !problem.key.empty() && vorn::EqualNoCase("Main", section.GetName()))
                line = section.GetLine();
        const std::string text = LogHead("Init") + file + (line > 0 ? " line " + std::to_string(line) : std::string()) +
                                 ": " + problem.text;
        if (problem.unsolvable)
            MakeInert(text + "! The puzzle stays inactive.");
        else
            vorn::LogLine(text + "!");
    }
    // Without these three items there is no geometry to lay the reels out, so the box keeps no
    // reels and no click finds a button.
    qe::CLogicItem* const sym1 = FindItem("SYM1");
    qe::CLogicItem* const back = FindItem("REEL_BACK");
    qe::CLogicItem* const light = FindItem("REEL_LIGHT");
    if (sym1 == nullptr || back == nullptr || light == nullptr)
        return;
    m_symbolHome = sym1->GetPosition();
    m_lightPos = light->GetPosition();
    // The window height is both the distance of one turn and the clip height; the background's
    // size sets its fill and where the scroll wraps.
    m_windowHeight = qe::TruncateToInt(light->GetHeight());
    m_backWidth = qe::TruncateToInt(back->GetWidth());
    m_backHeight = qe::TruncateToInt(back->GetHeight());
    // PReadMain moves the section cursor, so it is given a copy rather than the const room file.
    aOptionsFile ini(roomIni);
    PReadMain(ini);
    // The last reel must still lie somewhere on a float axis.
    if (!TavernReelSpace(m_space, GetRoomSize().x, m_space))
    {
        vorn::LogLine(LogHead("Init") + "\"Space\" " + vorn::FloatToString(m_space) +
                      " puts the reels out of reach, 208 is used!");
        // Scaled to the room: a room 1024 wide gets 1024 * 208 / 2048 = 104.
        m_space = float(double(GetRoomSize().x) * kDefaultSpace / kSpaceFrameWidth);
    }
    // The first reel is built from the room's items and the rest are cloned from it. A missing
    // item stops the build, keeps the reels made so far, and skips the random start below.
    if (!PMakeFirstRoll())
        return;
    for (int32_t reel = 1; reel < kReels; ++reel)
        if (!PCloneRoll(reel))
            return;
    // Each reel starts on a random symbol, with only that one shown. The start may already match
    // the targets, but no check is made until a turn ends.
    for (CRoll& roll : m_rolls)
    {
        roll.index = vorn::Random() % kSymbols;
        for (int32_t k = 0; k < kSymbols; ++k)
            roll.symbols[size_t(k)].item->SetVisible(k == roll.index);
    }
}

// Reads one target per reel from the comma-separated "Symbols", 1-based in the file and 0-based in
// targets. An entry is pushed even when it is bad, so the positions in targets line up with the
// reels.
std::vector<TavernDataProblem> TavernSymbolsProblems(const aOptionsFile& roomIni, std::vector<int32_t>* const targets)
{
    std::vector<TavernDataProblem> problems;
    aOptionsFile ini(roomIni);
    if (!ini.SetSection("Main"))
    {
        problems.push_back({"", "no section [Main]: no reel has a target, so the box never opens", true});
        return problems;
    }
    if (!ini.HasKey("Symbols"))
    {
        problems.push_back({"Symbols", "no \"Symbols\" in [Main]: no reel has a target, so the box never opens", true});
        return problems;
    }
    std::vector<std::string> symbols;
    vorn::SplitString(ini.GetKey("Symbols"), symbols, ", ");
    size_t reels = 0;
    for (const std::string& symbol : symbols)
    {
        // Entries past the kReels-th are not read; they are only counted in the warning below.
        if (reels == size_t(CTavernBoxMG::kReels))
            break;
        ++reels;
        // The digits after a sign, held at a bound far past the symbols rather than wrapped.
        size_t at = symbol[0] == '+' || symbol[0] == '-' ? 1 : 0;
        const bool negative = symbol[0] == '-';
        // digits marks where the number starts after an optional sign, so at == digits after the
        // loop means no digit was read.
        const size_t digits = at;
        int64_t value = 0;
        for (; at < symbol.size() && symbol[at] >= '0' && symbol[at] <= '9'; ++at)
            value = std::min<int64_t>(value * 10 + (symbol[at] - '0'), INT32_MAX);
        value = negative ? -value : value;
        // Worked: "3" gives target 2, while "0" gives -1 and "-2" gives -3, both out of range.
        const int32_t target = int32_t(value) - 1;
        if (targets != nullptr)
            targets->push_back(target);
        const std::string entry = "\"Symbols\" entry " + symbol + " of reel " + std::to_string(reels);
        // The range check wins: "7x" reads as 7 and is reported only as out of range. "2.5" reads
        // as 2, target 1, and is reported as no whole number but still used.
        if (target < 0 || target >= CTavernBoxMG::kSymbols)
            problems.push_back({"Symbols", entry + " is not one of 1..5: that reel never matches, so the box never opens", true});
        else if (at == digits || at != symbol.size())
            problems.push_back({"Symbols", entry + " is no whole number: write digits alone (read as " +
                                               std::to_string(value) + ")"});
    }
    // Fewer entries than reels leave a reel with no target, which makes the box unsolvable; extra
    // entries only warn.
    if (reels < size_t(CTavernBoxMG::kReels))
        problems.push_back({"Symbols", "\"Symbols\" names " + std::to_string(reels) +
                                           " of 5 reels: a reel without one never matches, so the box never opens",
                            true});
    else if (symbols.size() > reels)
        problems.push_back({"Symbols", "\"Symbols\" names " + std::to_string(symbols.size()) +
                                           " targets for the 5 reels: those past the fifth are left out"});
    return problems;
}

namespace
{

// Where the key was read, for a log line about its value.
std::string TavernKeyAt(const aOptionsFile& ini, const char* const key)
{
    // An empty place gives no suffix at all, so the log line simply ends after the value.
    const std::string where = ini.Where(key);
    return where.empty() ? std::string() : " at " + where;
}

} // namespace

// Returns 50 unless that is slower than SlowestSpeed allows for this window. Otherwise it takes
// PuzzleSpeedFloor of that slowest speed and steps it up one float at a time, since converting the
// double to float can land just below it.
float CTavernBoxMG::FallbackSpeed(const double windowHeight)
{
    const double slowest = SlowestSpeed(windowHeight);
    if (!(double(kDefaultSpeed) < slowest))
        return kDefaultSpeed;
    float floor = float(PuzzleSpeedFloor(slowest));
    while (double(floor) < slowest)
        floor = std::nextafter(floor, std::numeric_limits<float>::infinity());
    return floor;
}

void CTavernBoxMG::PReadMain(aOptionsFile& ini)
{
    // The fallback stays the speed unless a valid "Speed" replaces it, so a missing section or key
    // still leaves a usable speed.
    const float fallback = FallbackSpeed(double(m_windowHeight));
    const std::string used = ", " + vorn::FloatToString(fallback) + " is used!";
    m_speed = fallback;
    // Logged only when the fallback differs from 50; the plain default needs no message.
    if (fallback != kDefaultSpeed && !(ini.SetSection("Main") && ini.HasKey("Speed")))
        vorn::LogLine(LogHead("Init") + "no \"Speed\" in [Main]: 50 is too slow for a window " +
                      std::to_string(m_windowHeight) + " pixels high (a turn would take more than a minute)" + used);
    // A box without the section is told with the targets, when the box is laid out.
    if (!ini.SetSection("Main"))
        return;
    // A speed that is no positive number would never end a turn, a tiny one not in the player's patience.
    const float speed = ini.GetFloat("Speed", fallback);
    const double slowest = SlowestSpeed(double(m_windowHeight));
    // Accepted only when finite, positive and not below the slowest speed. A NaN or infinity fails
    // isfinite and is logged as no positive number.
    if (std::isfinite(speed) && speed > 0.0f && !(double(speed) < slowest))
        m_speed = speed;
    else if (std::isfinite(speed) && speed > 0.0f)
    {
        const std::string floor = PuzzleSpeedFloorText(slowest);
        vorn::LogLine(LogHead("Init") + "\"Speed\" " + ini.GetKey("Speed") + TavernKeyAt(ini, "Speed") +
                      " is too slow: a turn would take more than a minute (at least " + floor + ")" + used);
    }
    else
        vorn::LogLine(LogHead("Init") + "\"Speed\" " + ini.GetKey("Speed") + TavernKeyAt(ini, "Speed") +
                      " is no positive number" + used);
    // Any finite spacing is taken here; Init then checks that the reels stay reachable.
    const float space = ini.GetFloat("Space", kDefaultSpace);
    if (std::isfinite(space))
        m_space = space;
    else
        vorn::LogLine(LogHead("Init") + "\"Space\" " + ini.GetKey("Space") + TavernKeyAt(ini, "Space") +
                      " is no number, 208 is used!");
}

void CTavernBoxMG::PListen(qe::CLogicItem* const item)
{
    // Render events bracket each draw of the symbol so that PSymbolRender can clip it to the
    // window.
    item->SetRenderEvents(true);
    vorn::Utils::aEventSender<qe::CLogicItem>::Connect(item, this, &CTavernBoxMG::PSymbolRender);
}

bool CTavernBoxMG::PMakeFirstRoll()
{
    CRoll roll;
    roll.back.item = FindItem("REEL_BACK");
    // The background sits at the light frame's top and keeps its own x.
    roll.back.position = aVector2(roll.back.item->GetPosition().x, m_lightPos.y);
    for (int32_t k = 0; k < kSymbols; ++k)
    {
        CElem symbol;
        symbol.item = FindItem("SYM" + std::to_string(k + 1));
        if (symbol.item == nullptr)
            return false;
        // Every symbol starts at SYM1's place: they share one slot, and only their visibility
        // tells them apart.
        symbol.position = m_symbolHome;
        roll.symbols.push_back(symbol);
    }
    for (const char* name : {"REEL_SHADOW", "REEL_LIGHT"})
    {
        CElem elem;
        elem.item = FindItem(name);
        if (elem.item == nullptr)
            return false;
        elem.position = elem.item->GetPosition();
        roll.frame.push_back(elem);
    }
    roll.button.item = FindItem("BUTTON");
    if (roll.button.item == nullptr)
        return false;
    roll.button.position = roll.button.item->GetPosition();

    PPlace(roll.back, roll.back.position.y);
    // The background is filled to the window's size and scrolled behind the symbols. Without a
    // tiled sprite, the symbols still turn but the background stays still.
    if (vorn::aTiledSprite* const tiled = PTiled(roll.back.item))
        tiled->SetFillSize(PBoxToUInt16(m_backWidth), PBoxToUInt16(m_windowHeight));
    else
        vorn::LogLine(LogHead("Init") + "\"REEL_BACK\" is no tiled sprite: the reels do not scroll!");
    for (const CElem& symbol : roll.symbols)
    {
        PPlace(symbol, symbol.position.y);
        PListen(symbol.item);
    }
    m_rolls.push_back(std::move(roll));
    return true;
}

bool CTavernBoxMG::PCloneRoll(const int32_t reel)
{
    // The copy keeps the first reel's index, scroll and positions; each item pointer in it is then
    // replaced by a clone.
    const CRoll& first = m_rolls.front();
    CRoll roll = first;
    const std::string suffix = std::to_string(reel);
    // Reel n sits n spaces to the right: with a space of 208, reel 3 is shifted by 624.
    const aVector2 shift(float(reel) * m_space, 0.0f);
    const auto clone = [this, &suffix, &shift](CElem& elem)
    {
        const std::string name = elem.item->GetName();
        elem.item = CloneItem(name, suffix);
        if (elem.item == nullptr)
            return false;
        elem.position = elem.position + shift;
        PPlace(elem, elem.position.y);
        return true;
    };
    // A failed clone ends the build here, and this reel is not added.
    if (!clone(roll.back))
        return false;
    if (vorn::aTiledSprite* const tiled = PTiled(roll.back.item))
        tiled->SetFillSize(PBoxToUInt16(m_backWidth), PBoxToUInt16(m_windowHeight));
    for (CElem& symbol : roll.symbols)
    {
        if (!clone(symbol))
            return false;
        PListen(symbol.item);
    }
    for (CElem& elem : roll.frame)
        if (!clone(elem))
            return false;
    if (!clone(roll.button))
        return false;
    m_rolls.push_back(std::move(roll));
    return true;
}

bool CTavernBoxMG::PuzzleClickOnItem(qe::CLogicItem* const item, const vorn::Point& /*point*/,
                                     int32_t /*button*/)
{
    // Only one reel turns at a time. A click during a turn, after the solve or before Start is
    // ignored.
    if (!m_active || m_spinning || m_solved || item == nullptr)
        return false;
    for (size_t i = 0; i < m_rolls.size(); ++i)
    {
        CRoll& roll = m_rolls[i];
        if (roll.button.item != item)
            continue;
        if (m_sounds != nullptr)
            m_sounds->Play("rotating_roll");
        // The next symbol waits one window height below the home place and rises into view as the
        // turn runs.
        CElem& next = roll.symbols[size_t((roll.index + 1) % kSymbols)];
        next.position.y = m_symbolHome.y + float(m_windowHeight);
        PPlace(next, next.position.y);
        next.item->Show();
        m_spinning = true;
        // The button animates during the turn; at the end, PStopButton plays it again and pauses
        // it.
        roll.button.item->PlayAnimation();
        m_spinningRoll = int32_t(i);
        break;
    }
    // The base's answer stands.
    return false;
}

void CTavernBoxMG::PSetScroll(CRoll& roll) const
{
    if (vorn::aTiledSprite* const tiled = PTiled(roll.back.item))
        tiled->SetScrollOffset(0.0f, roll.scroll);
}

void CTavernBoxMG::PStopButton(CRoll& roll) const
{
    roll.button.item->PlayAnimation();
    roll.button.item->SetAnimPause(true);
}

void CTavernBoxMG::PuzzleUpdate(const float dt)
{
    if (!m_active || !m_spinning || m_spinningRoll < 0 || size_t(m_spinningRoll) >= m_rolls.size())
        return;
    CRoll& roll = m_rolls[size_t(m_spinningRoll)];
    CElem& old = roll.symbols[size_t(roll.index)];
    CElem& next = roll.symbols[size_t((roll.index + 1) % kSymbols)];
    // The background scroll and the turn's distance advance by the same step, so the symbols and
    // the background move together.
    const float step = dt * m_speed;
    roll.scroll += step;
    m_spin += step;
    // The scroll wraps by the background's height: with a height of 300, 298 plus a step of 6
    // becomes 4.
    if (float(m_backHeight) <= roll.scroll)
        roll.scroll -= float(m_backHeight);
    bool ended = false;
    // Example: a window of 100, a spin of 97 and a step of 6 give 103, an overshoot of 3, and the
    // rounded result puts the background exactly one window further on.
    if (float(m_windowHeight) <= m_spin)
    {
        // The overshoot is taken back from the background.
        roll.scroll = std::floor(roll.scroll - (m_spin - float(m_windowHeight)) + 0.5f);
        m_spin = 0.0f;
        old.item->Hide();
        roll.index = (roll.index + 1) % kSymbols;
        m_spinning = false;
        PStopButton(roll);
        m_spinningRoll = -1;
        ended = true;
    }
    // The old symbol rises out of the top while the next follows one window height below it; once
    // the turn has ended, the next symbol sits on its home place.
    PPlace(old, m_symbolHome.y - m_spin);
    PPlace(next, m_spinning ? m_symbolHome.y + float(m_windowHeight) - m_spin : m_symbolHome.y);
    PSetScroll(roll);
    // The check comes only after the positions are final, since a win hides every item.
    if (ended)
        PCheckSolved();
}

int CTavernBoxMG::PSymbolRender(qe::CLogicItem* const item, const int32_t code, void* /*data*/)
{
    // Clipping applies only during a turn and only to the two moving symbols of the turning reel;
    // everything else draws unclipped.
    if (IsInert() || !m_spinning || m_spinningRoll < 0 || size_t(m_spinningRoll) >= m_rolls.size())
        return 0;
    CRoll& roll = m_rolls[size_t(m_spinningRoll)];
    if (item != roll.symbols[size_t(roll.index)].item &&
        item != roll.symbols[size_t((roll.index + 1) % kSymbols)].item)
        return 0;
    vorn::aGraphServer* const graphics = vorn::aGraphServer::GetServer();
    if (graphics == nullptr)
        return 0;
    if (code == qe::CLogicItem::EVENT_BeforeRender)
    {
        // The current clip is saved before the symbol draws and restored after it, so the window
        // clip does not carry over to later drawing.
        roll.savedClip = graphics->GetClipRegion();
        graphics->SetClipRegion(roll.savedClip.Intersect(GetWindow()));
    }
    else if (code == qe::CLogicItem::EVENT_AfterRender)
        graphics->SetClipRegion(roll.savedClip);
    return 0;
}

void CTavernBoxMG::PEndSpin()
{
    if (!m_spinning || m_spinningRoll < 0 || size_t(m_spinningRoll) >= m_rolls.size())
        return;
    CRoll& roll = m_rolls[size_t(m_spinningRoll)];
    CElem& old = roll.symbols[size_t(roll.index)];
    CElem& next = roll.symbols[size_t((roll.index + 1) % kSymbols)];
    // The rest of the turn is added to the scroll in one step: a window of 100, a spin of 40 and a
    // scroll of 10 give 70.
    roll.scroll = std::floor(float(m_windowHeight) - m_spin + roll.scroll + 0.5f);
    PSetScroll(roll);
    PPlace(old, m_symbolHome.y - float(m_windowHeight));
    old.item->Hide();
    PPlace(next, m_symbolHome.y);
    // Cleared so that a save after the turn stores no leftover clip.
    roll.savedClip = vorn::Rect();
    roll.index = (roll.index + 1) % kSymbols;
    m_spin = 0.0f;
    m_spinning = false;
    PStopButton(roll);
    m_spinningRoll = -1;
    PCheckSolved();
}

void CTavernBoxMG::PCheckSolved()
{
    // A box solved already (a skip during the turn) stays solved, quietly.
    if (m_solved)
        return;
    // A reel without a target never matches.
    bool all = m_target.size() >= m_rolls.size();
    // A reel past the end of m_target never matches. Example: targets {0,2,4,1,3} need reel 0 on
    // SYM1 and reel 1 on the third symbol.
    for (size_t i = 0; all && i < m_rolls.size(); ++i)
        all = m_rolls[i].index == m_target[i];
    if (all)
        PPuzzleWin();
}

void CTavernBoxMG::PPuzzleWin()
{
    // One solve, one event: the skip counts as the solve.
    if (m_solved)
        return;
    m_solved = true;
    // On the solve the whole box disappears: every reel's background, symbols, frame and button.
    for (CRoll& roll : m_rolls)
    {
        roll.back.item->Hide();
        for (CElem& symbol : roll.symbols)
            symbol.item->Hide();
        for (CElem& elem : roll.frame)
            elem.item->Hide();
        roll.button.item->Hide();
    }
    // Reached once per box, since m_solved is set above and is saved.
    RaiseSolved();
}

void CTavernBoxMG::PuzzleFinish()
{
    // A turn in progress is completed, so its reel lands on the next symbol and may still solve
    // the box.
    PEndSpin();
}

void CTavernBoxMG::PuzzleSolve()
{
    // A skip solves the box without matching the reels; a later turn end then finds m_solved set
    // and stays quiet.
    PPuzzleWin();
}

void CTavernBoxMG::PuzzleSerialize(aSerializeUnit& unit)
{
    const std::string head = LogHead("Serialize");
    // The reels and their items are Init's: so are their counts.
    const auto count = [&unit, &head](const size_t have, const char* what)
    {
        // The saved reel count must match the count Init built; RequireSavedCount deals with a
        // mismatch.
        const uint32_t stored = SerializeElementCount(unit, have, uint32_t(have), head);
        RequireSavedCount(unit, stored, have, what, head);
    };
    const auto position = [&head](aSerializeUnit& parent, CElem& elem)
    {
        aSerializeUnit& child = OpenElement(parent);
        SerializeFiniteFloat(child, elem.position.x, head);
        SerializeFiniteFloat(child, elem.position.y, head);
        child.Finish();
    };
    const auto positions =
        [&position, &head](aSerializeUnit& parent, std::vector<CElem>& elems, const char* what)
    {
        const uint32_t stored = SerializeElementCount(parent, elems.size(), uint32_t(elems.size()), head);
        RequireSavedCount(parent, stored, elems.size(), what, head);
        for (CElem& elem : elems)
            position(parent, elem);
    };
    count(m_rolls.size(), "reel");
    if (unit.GetMode() == aSerializeUnit::ModeNone)
        return;
    for (CRoll& roll : m_rolls)
    {
        aSerializeUnit& child = OpenElement(unit);
        position(child, roll.back);
        SerializeFiniteFloat(child, roll.scroll, head);
        positions(child, roll.symbols, "symbol");
        // On read, the index is held to a valid symbol slot.
        SerializeInt(child, roll.index, 0, kSymbols - 1, head);
        positions(child, roll.frame, "frame");
        position(child, roll.button);
        // The clip rectangle is saved as plain integers, with no range given.
        vorn::aSerialize::SerializeInteger(child, roll.savedClip.x);
        vorn::aSerialize::SerializeInteger(child, roll.savedClip.y);
        vorn::aSerialize::SerializeInteger(child, roll.savedClip.w);
        vorn::aSerialize::SerializeInteger(child, roll.savedClip.h);
        child.Finish();
    }
    // A turn read outside 0 to the window height is refused, since PuzzleUpdate ends a turn only
    // on reaching that height.
    SerializeFiniteFloat(unit, m_spin, head);
    // A turn ends when it has travelled the window's height.
    if (unit.GetMode() == aSerializeUnit::ModeRead &&
        (m_spin < 0.0f || m_spin > float(std::max(m_windowHeight, 0))))
        RefuseSavedValue(head, "the saved turn " + vorn::FloatToString(m_spin) + " lies outside 0.." +
                                   std::to_string(std::max(m_windowHeight, 0)) + "!");
    SerializeFlag(unit, m_spinning, head);
    // m_spinning is read first because its value sets the lower bound: -1 is allowed only when no
    // reel is turning.
    SerializeInt(unit, m_spinningRoll, m_spinning ? 0 : -1, int32_t(m_rolls.size()) - 1, head);
    SerializeFlag(unit, m_solved, head);
    SerializeFlag(unit, m_active, head);
}

void CTavernBoxMG::PuzzleRest()
{
    // After a load, the backgrounds take their saved scroll before any turn in progress is
    // finished.
    for (CRoll& roll : m_rolls)
        PSetScroll(roll);
    // A turn under way is finished at once.
    PEndSpin();
}
