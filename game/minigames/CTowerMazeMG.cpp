/*
 * Runs the tower maze: stepping stones over water, read from section [Links] of room.ini, where
 * each key is a stone and its value the stones it leads to; the first stone is the start and the
 * last the goal. ReadMazeLinks and MazeWays turn the section into stones and ways, and PuzzleInit
 * builds m_stones from them, checks the goal, the ways and the run animations, and makes the room
 * inert on those it cannot play. A press on a stone linked to the current one starts a run of the
 * man item for that direction; halfway through, the new stone's links fade in while the old
 * stone's fade out. PuzzleUpdate tracks these fades, ends the run when the animation stops and
 * raises solved on the goal. A save or rest undoes a run in progress.
 */
#include "game/minigames/CTowerMazeMG.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aEventSender.h"
#include "engine/core/aRandom.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "game/minigames/MinigameSave.h"
#include "game/minigames/PuzzlePresses.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjAnimation.h"
#include "quest/world/CRoomSoundFx.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

using vorn::aVector2;
using vorn::aFileSystem::aOptionsFile;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Indexed by direction: GetMan(d) returns the item found for kManNames[d], since Init pushes them
// in this order.
const char* const kManNames[CTowerMazeMG::kDirections] = {"MAN_RUN_0", "MAN_RUN_2", "MAN_RUN_4", "MAN_RUN_6"};

// Null for a null item or when the item's first visual is not an animation.
qe::CVizObjAnimation* PAnimation(const qe::CLogicItem* item)
{
    return item != nullptr ? dynamic_cast<qe::CVizObjAnimation*>(item->GetVizObject(0).get()) : nullptr;
}

// Keeps the item's RGB and replaces only the top byte: 0x80FF0000 with alpha 255 gives 0xFFFF0000.
vorn::aColor PWithAlpha(const qe::CLogicItem* item, const uint8_t alpha)
{
    return vorn::aColor((item->GetColor().argb & 0x00FFFFFFu) | (uint32_t(alpha) << 24));
}

void PSetAlpha(qe::CLogicItem* item, const uint8_t alpha)
{
    item->SetColor(PWithAlpha(item, alpha));
}

void PStopFade(qe::CLogicItem* item)
{
    if (qe::CItemEffectManager* const effects = item->GetEffectManager())
        effects->StopColor();
}

// True when nothing is fading: an item without an effect manager never has a fade to wait for.
bool PFadeOver(qe::CLogicItem* item)
{
    qe::CItemEffectManager* const effects = item->GetEffectManager();
    return effects == nullptr || !effects->IsPlayingColor();
}

// The running fade is stopped first so the new one starts from the item's colour as it is now;
// without an effect manager the alpha is set at once.
void PFadeTo(qe::CLogicItem* item, const uint8_t alpha, const float time)
{
    PStopFade(item);
    const vorn::aColor target = PWithAlpha(item, alpha);
    if (qe::CItemEffectManager* const effects = item->GetEffectManager())
        effects->PlayColor(target, time);
    else
        item->SetColor(target);
}

} // namespace

CTowerMazeMG::CTowerMazeMG() = default;
CTowerMazeMG::CTowerMazeMG(const CTowerMazeMG& other) = default;
CTowerMazeMG::~CTowerMazeMG() = default;

// Null for a direction outside the men and for a man whose item Init did not find.
qe::CLogicItem* CTowerMazeMG::GetMan(const int32_t direction) const
{
    return direction >= 0 && size_t(direction) < m_men.size() ? m_men[size_t(direction)] : nullptr;
}

const CTowerMazeMG::CStone* CTowerMazeMG::PStone(const int32_t index) const
{
    return index >= 0 && size_t(index) < m_stones.size() ? &m_stones[size_t(index)] : nullptr;
}

qe::CLogicItem* CTowerMazeMG::PItemOf(const int32_t index) const
{
    const CStone* const stone = PStone(index);
    return stone != nullptr ? stone->item : nullptr;
}

// The checks run in order and a later match overrides an earlier one, so horizontal wins a tie:
// (5, 5) gives DIR_Right because DIR_Down needs |dx| < dy, (3, -4) gives DIR_Up, and (0, 0) gives
// DIR_Right.
int32_t CTowerMazeMG::ChooseDirection(const float dx, const float dy)
{
    int32_t direction = DIR_Up;
    if (dx >= 0.0f && std::fabs(dy) <= dx)
        direction = DIR_Right;
    if (dx < 0.0f && std::fabs(dy) <= std::fabs(dx))
        direction = DIR_Left;
    if (dy >= 0.0f && std::fabs(dx) < dy)
        direction = DIR_Down;
    if (dy < 0.0f && std::fabs(dx) < std::fabs(dy))
        direction = DIR_Up;
    return direction;
}

void CTowerMazeMG::PuzzleInit(const aOptionsFile& roomIni)
{
    m_stones.clear();
    m_men.clear();
    m_blockSprites.assign(size_t(kBlocks), vorn::Sprite());
    m_current = m_origin = 0;
    m_goalName.clear();
    m_runPosition = m_runTarget = aVector2(0.0f, 0.0f);
    m_direction = DIR_Up;
    m_running = m_revealing = m_revealed = false;
    m_active = true;
    m_fadeTime = 0.5f;
    m_runFrames = m_halfRun = 0;
    m_sounds = nullptr;

    // BLOCK1 to BLOCKn fill m_blockSprites[0..n-1]; a missing item leaves its slot an empty sprite
    // without a log line, while an item with no sprite is logged.
    for (int32_t n = 1; n <= kBlocks; ++n)
    {
        qe::CLogicItem* const block = FindItem("BLOCK" + std::to_string(n));
        if (block == nullptr)
            continue;
        const auto object = block->GetVizObject(0);
        const vorn::Sprite* const sprite = object != nullptr ? object->GetSprite() : nullptr;
        if (sprite != nullptr)
            m_blockSprites[size_t(n - 1)] = *sprite;
        else
            vorn::LogLine(LogHead("Init") + "item \"BLOCK" + std::to_string(n) +
                          "\" has no sprite: its stones are not drawn!");
    }
    // PDrawBlocks draws each stone's block once the water has rendered, so the blocks lie over the
    // water.
    qe::CLogicItem* const water = FindItem("MAZE_WATER");
    if (water != nullptr)
    {
        water->SetRenderEvents(true);
        vorn::Utils::aEventSender<qe::CLogicItem>::Connect(water, this, &CTowerMazeMG::PDrawBlocks);
    }
    // A missing man is kept as null so each index still matches its direction.
    for (const char* name : kManNames)
        m_men.push_back(FindItem(name));
    // The run length comes from the first man only, clamped to int32; half of it is the frame at
    // which PuzzleUpdate reveals the next stones, 12 for a 24-frame run.
    if (const qe::CVizObjAnimation* const run = PAnimation(m_men.front()))
        m_runFrames = int32_t(std::min<uint32_t>(run->GetAnim().GetTotalFrames(), INT32_MAX));
    else if (m_men.front() != nullptr)
        vorn::LogLine(LogHead("Init") + "item \"MAN_RUN_0\" is no animation: a run has no frames!");
    m_halfRun = m_runFrames / 2;

    MazeLinks read;
    // When PReadLinks returns false (no stones, or a listed stone without an item), the block
    // choice, the checks and the placing below are all skipped.
    if (!PReadLinks(roomIni, read))
        return;
    // Each stone gets a random block picture; PuzzleSerialize keeps the choice, so a loaded maze
    // shows the same blocks.
    for (CStone& stone : m_stones)
        stone.block = vorn::Random() % kBlocks;
    // Judged even when other items are missing: each reason is logged.
    PCheckGoal(read);
    PCheckRuns(read);
    if (IsInert())
        return;
    // The man runs over every other item.
    if (qe::CLogicItemManager* const items = GetItemManager())
        for (qe::CLogicItem* man : m_men)
            items->MoveItemToFront(man, true);
    PlaceAtStart();
    m_sounds = GetSoundFx();
}

MazeLinks ReadMazeLinks(const aOptionsFile& roomIni, const std::function<bool(const std::string&)>& isItem)
{
    MazeLinks read;
    const aOptionsFile::Section* links = nullptr;
    // Only the first [Links], in any case, is read; the first section that is neither [Room] nor
    // [Links] is noted only for the message when [Links] is missing.
    for (const aOptionsFile::Section& section : roomIni.GetSections())
    {
        const std::string name = vorn::ToUpper(section.GetName());
        if (links == nullptr && name == "LINKS")
            links = &section;
        else if (read.other.empty() && name != "ROOM" && name != "LINKS")
        {
            read.other = section.GetName();
            read.otherLine = section.GetLine();
        }
    }
    if (links == nullptr)
        return read;
    read.hasSection = true;
    read.sectionLine = links->GetLine();
    // Every listed name in capitals: a link to one of these is not added again as an unlisted
    // stone.
    std::set<std::string> keys;
    for (const aOptionsFile::Key& key : links->GetKeys())
        keys.insert(vorn::ToUpper(key.name));
    // Asked once a name: a hostile [Links] may name one stone on every line.
    std::map<std::string, bool> known;
    const auto found = [&](const std::string& name)
    {
        const auto at = known.find(name);
        if (at != known.end())
            return at->second;
        const bool item = isItem(name);
        known.emplace(name, item);
        return item;
    };
    std::vector<MazeLinks::Stone> unlisted;
    std::set<std::string> met;
    for (const aOptionsFile::Key& key : links->GetKeys())
    {
        MazeLinks::Stone stone;
        stone.name = vorn::ToUpper(key.name);
        stone.written = key.name;
        stone.line = key.line;
        stone.item = found(stone.name);
        // Cleared by any listed stone whose name is no item.
        read.complete = read.complete && stone.item;
        std::vector<std::string> names;
        vorn::SplitString(key.value, names, ", ");
        // The map drops a name given twice in one line, in any case, keeping its first spelling,
        // and orders the links by name: "b, A, B" gives A, then B spelled "b".
        std::map<std::string, std::string> sorted; // in capitals, to the name as written
        for (const std::string& name : names)
            if (!name.empty())
                sorted.emplace(vorn::ToUpper(name), name);
        for (const auto& [name, written] : sorted)
        {
            if (!found(name))
            {
                // Every lost way is counted, but only the first kLostNamed are kept to be named in
                // the log.
                if (read.lostCount++ < MazeLinks::kLostNamed)
                    read.lost.push_back({key.line, key.name, written});
                continue;
            }
            stone.links.push_back(name);
            // A link to a name with no line of its own becomes, once, a stone with no links,
            // stamped with the line that first named it.
            if (keys.count(name) == 0 && met.insert(name).second)
            {
                MazeLinks::Stone later;
                later.name = name;
                later.written = written;
                later.line = key.line;
                later.listed = false;
                unlisted.push_back(std::move(later));
            }
        }
        read.stones.push_back(std::move(stone));
    }
    // Unlisted stones follow all listed ones, in the order they were first met.
    for (MazeLinks::Stone& stone : unlisted)
        read.stones.push_back(std::move(stone));
    return read;
}

std::vector<std::vector<size_t>> MazeWays(const MazeLinks& links)
{
    // A name's second line is never stood on: a click finds the stone of its first.
    std::map<std::string, size_t> index;
    for (size_t n = 0; n < links.stones.size(); ++n)
        index.emplace(links.stones[n].name, n);
    // ways[n] holds the indexes stone n leads to: for "A = B, C" and "B = D" the stones are A, B,
    // C, D and ways is {1, 2}, {3}, {}, {}.
    std::vector<std::vector<size_t>> ways(links.stones.size());
    for (size_t n = 0; n < links.stones.size(); ++n)
        for (const std::string& link : links.stones[n].links)
        {
            const auto found = index.find(link);
            if (found != index.end())
                ways[n].push_back(found->second);
        }
    return ways;
}

bool MazeReachesGoal(const MazeLinks& links)
{
    // The goal is the last stone, so the last entry of PuzzleMazeReach's result decides; a maze
    // with no stones never reaches it.
    return !links.stones.empty() && PuzzleMazeReach(MazeWays(links), [](size_t) { return false; }).back();
}

bool CTowerMazeMG::PReadLinks(const aOptionsFile& roomIni, MazeLinks& read)
{
    const std::string file = vorn::QuoteString(RoomDataFile("room.ini"));
    const qe::CLogicItemManager* const items = GetItemManager();
    // With no item manager no name counts as an item.
    const auto item = [items](const std::string& name)
    { return items != nullptr ? items->GetItem(name, false) : nullptr; };
    read = ReadMazeLinks(roomIni, [&item](const std::string& name) { return item(name) != nullptr; });
    if (read.stones.empty())
    {
        // The message points at [Links]' own line or, with no [Links], at the first other section,
        // which it names as not read.
        const int line = read.hasSection ? read.sectionLine : read.otherLine;
        MakeInert(LogHead("Init") + "no stones in a section [Links] of " + file +
                  (read.hasSection || !read.other.empty() ? " line " + std::to_string(line) : std::string()) +
                  (!read.hasSection && !read.other.empty() ? " (section [" + read.other + "] is not read)"
                                                           : std::string()) +
                  "! The puzzle stays inactive.");
        return false;
    }
    const auto where = [&file](const int line) { return file + " line " + std::to_string(line); };
    // Every name is looked up; the log names the first few stones missing and counts the rest.
    size_t missing = 0;
    for (const MazeLinks::Stone& read1 : read.stones)
    {
        CStone stone;
        stone.item = item(read1.name);
        // missing counts each listed stone without an item; only the first kLostNamed make the
        // room inert with their own message, and the rest are counted at the end. Unlisted stones
        // were added only for names that are items.
        if (read1.listed && stone.item == nullptr && missing++ < MazeLinks::kLostNamed)
            MakeInert(LogHead("Init") + "stone " + vorn::QuoteString(read1.name) + " at " + where(read1.line) +
                      " has no item! The puzzle stays inactive.");
        for (const std::string& link : read1.links)
            stone.links.push_back(item(link));
        // Taken as "F =": a stone that leads nowhere, after the listed ones, so
        // the one a maker left out of the end is still the goal.
        if (!read1.listed)
            vorn::LogLine(LogHead("Init") + "stone " + vorn::QuoteString(read1.name) + ", linked at " +
                          where(read1.line) + ", has no line of its own in [Links]: it is taken as \"" + read1.name +
                          " =\", a stone that leads nowhere, after the listed ones.");
        m_stones.push_back(std::move(stone));
    }
    // A way to a stone that is not there is left out: the rest still play.
    for (const MazeLinks::Lost& lost : read.lost)
        vorn::LogLine(LogHead("Init") + "stone " + vorn::QuoteString(vorn::ToUpper(lost.stone)) + " at " +
                      where(lost.line) + " leads to " + vorn::QuoteString(vorn::ToUpper(lost.written)) +
                      ", which has no item: that way is left out.");
    if (missing > MazeLinks::kLostNamed)
        vorn::LogLine(LogHead("Init") + std::to_string(missing - MazeLinks::kLostNamed) + " more stones of [Links] in " +
                      file + " have no item.");
    if (read.lostCount > read.lost.size())
        vorn::LogLine(LogHead("Init") + std::to_string(read.lostCount - read.lost.size()) +
                      " more ways of [Links] in " + file + " lead to names of no item: they are left out.");
    // From here on the goal is matched by name, in PuzzleUpdate and PDrawBlocks.
    if (m_stones.back().item != nullptr)
        m_goalName = m_stones.back().item->GetName();
    // False when a listed stone has no item, and Init then skips its checks.
    return read.complete;
}

MazeRun TowerMazeRun(const aVector2& from, const aVector2& to, const aVector2& toSize)
{
    MazeRun run;
    if (from == to)
        return run;
    run.direction = CTowerMazeMG::ChooseDirection(to.x - from.x, to.y - from.y);
    // The run's animation is placed by the size of the stone run to, centred across.
    if (run.direction == CTowerMazeMG::DIR_Up || run.direction == CTowerMazeMG::DIR_Down)
    {
        // The man's column is the start's left edge plus half the target's width, and it must fall
        // within the target's span: from (100, 300) to (90, 100) sized 40 x 40, x = 120 lies in
        // 90..130, so he lands; with the target at x 130 he would not.
        const float x = from.x + toSize.x / 2.0f;
        run.lands = to.x <= x && x <= to.x + toSize.x;
    }
    else
    {
        // Likewise across: the start's top plus half the target's height must lie within the
        // target's height.
        const float y = from.y + toSize.y / 2.0f;
        run.lands = to.y <= y && y <= to.y + toSize.y;
    }
    return run;
}

void CTowerMazeMG::PCheckRuns(const MazeLinks& read)
{
    const std::string file = vorn::QuoteString(RoomDataFile("room.ini"));
    for (const qe::CLogicItem* const man : m_men)
    {
        const qe::CVizObjAnimation* const run = PAnimation(man);
        if (run == nullptr)
            continue;
        // A loop count of 0, on the animation or on any play-list entry, means endless play, and
        // PuzzleUpdate would never see the run end.
        bool endless = run->GetAnim().GetLoops() == 0;
        for (const auto& entry : run->GetAnim().GetPlayList())
            endless = endless || entry.loops == 0;
        if (endless)
            MakeInert(LogHead("Init") + "the run of " + vorn::QuoteString(man->GetName()) + " (" +
                      vorn::QuoteString(RoomDataFile("AdvAnims/" + run->GetAnimName() + ".anim")) +
                      ") plays for ever (NLoops 0): the man would never reach a stone! The puzzle stays inactive.");
    }
    // The listed stones come first, in the order of their lines.
    for (size_t n = 0; n < m_stones.size() && n < read.stones.size() && read.stones[n].listed; ++n)
    {
        const qe::CLogicItem* const stone = m_stones[n].item;
        if (stone == nullptr)
            continue;
        const std::string where = file + " line " + std::to_string(read.stones[n].line);
        // The goal's own size is judged with the goal.
        if (!(stone->GetWidth() > 0.0f && stone->GetHeight() > 0.0f) && stone != m_stones.back().item)
        {
            MakeInert(LogHead("Init") + "stone " + vorn::QuoteString(stone->GetName()) + " at " + where +
                      " has the size " + vorn::FloatToString(stone->GetWidth()) + " x " +
                      vorn::FloatToString(stone->GetHeight()) +
                      ": it can be neither seen nor clicked! The puzzle stays inactive.");
            continue;
        }
        for (const qe::CLogicItem* const link : m_stones[n].links)
        {
            const aVector2 size(link->GetWidth(), link->GetHeight());
            if (!(size.x > 0.0f && size.y > 0.0f) || TowerMazeRun(stone->GetPosition(), link->GetPosition(), size).lands)
                continue;
            MakeInert(LogHead("Init") + "the way from stone " + vorn::QuoteString(stone->GetName()) + " at " +
                      where + " to " + vorn::QuoteString(link->GetName()) +
                      " is not straight up, down, left or right: the man would run into the water! The puzzle "
                      "stays inactive.");
        }
    }
}

void CTowerMazeMG::PCheckGoal(const MazeLinks& read)
{
    // PReadLinks returned true only with at least one stone, so front() and back() exist.
    const qe::CLogicItem* const goal = m_stones.back().item;
    const qe::CLogicItem* const start = m_stones.front().item;
    if (goal == nullptr || start == nullptr)
        return;
    const std::string file = vorn::QuoteString(RoomDataFile("room.ini"));
    // The goal's own line, or the first that links to a goal without one.
    int goalLine = 0;
    for (const MazeLinks::Stone& stone : read.stones)
        if (goalLine == 0 && stone.name == read.stones.back().name)
            goalLine = stone.line;
    if (!(goal->GetWidth() > 0.0f && goal->GetHeight() > 0.0f))
    {
        MakeInert(LogHead("Init") + "the goal stone " + vorn::QuoteString(goal->GetName()) + " at " + file +
                  " line " + std::to_string(goalLine) +
                  " (the last of [Links]) has no size: its picture is missing, and it can be neither seen nor "
                  "clicked! The puzzle stays inactive.");
        return;
    }
    if (!MazeReachesGoal(read))
        MakeInert(LogHead("Init") + "no way of [Links] leads from the start stone " +
                  vorn::QuoteString(start->GetName()) + " at " + file + " line " +
                  std::to_string(read.stones.front().line) + " to the goal " + vorn::QuoteString(goal->GetName()) +
                  "! The puzzle stays inactive.");
}

void CTowerMazeMG::PStandMan(const aVector2& position)
{
    // The man of the current direction stands at position with his animation started and at once
    // paused, showing a still frame.
    qe::CLogicItem* const man = GetMan(m_direction);
    if (man == nullptr)
        return;
    man->SetPosition(position);
    man->Show();
    man->PlayAnimation();
    man->SetAnimPause(true);
}

void CTowerMazeMG::PlaceAtStart()
{
    // Only the start and its links are shown here; PuzzleFinish hides the rest first through
    // ResetMaze.
    qe::CLogicItem* const start = PFirstItem();
    if (start == nullptr)
        return;
    m_current = m_origin = 0;
    start->Show();
    for (qe::CLogicItem* link : m_stones.front().links)
        link->Show();
    m_direction = DIR_Up;
    const qe::CLogicItem* const man = GetMan(DIR_Up);
    const aVector2 at = start->GetPosition();
    // He faces up, centred on the start with his feet on its bottom edge: an 80 x 60 stone at
    // (200, 400) and a 40 x 90 man put him at (220, 370).
    PStandMan(aVector2(at.x + start->GetWidth() / 2.0f - man->GetWidth() / 2.0f,
                       at.y + start->GetHeight() - man->GetHeight()));
}

void CTowerMazeMG::ResetMaze()
{
    // A fade left running would take a stone shown again at the start away.
    for (CStone& stone : m_stones)
    {
        PStopFade(stone.item);
        PSetAlpha(stone.item, 255);
        stone.item->Hide();
    }
    for (qe::CLogicItem* man : m_men)
        man->Hide();
    // m_current and m_origin are left for PlaceAtStart to set.
    m_runPosition = m_runTarget = aVector2(0.0f, 0.0f);
    m_direction = DIR_Up;
    m_running = m_revealing = m_revealed = false;
}

int32_t CTowerMazeMG::PManFrame() const
{
    const qe::CVizObjAnimation* const run = PAnimation(GetMan(m_direction));
    return run != nullptr ? run->GetAnim().GetFrameNumber() : -1;
}

bool CTowerMazeMG::PManPlaying() const
{
    const qe::CLogicItem* const man = GetMan(m_direction);
    return man != nullptr && man->IsAnimPlaying();
}

void CTowerMazeMG::PuzzlePressOnItem(qe::CLogicItem* const item, const vorn::Point& /*point*/,
                                     int32_t /*button*/)
{
    if (!m_active || item == nullptr)
        return;
    // Stones are matched by name, lowest index first, so a press on a stone listed twice always
    // gives its first index.
    int32_t pressed = -1;
    for (size_t i = 0; i < m_stones.size() && pressed < 0; ++i)
        if (m_stones[i].item->GetName() == item->GetName())
            pressed = int32_t(i);
    if (pressed < 0)
        return;
    if (m_running)
    {
        // Only the stone he left turns the man back.
        if (pressed != m_origin)
            return;
        // A turn back stops waiting for the stones ahead to fade in; they are faded out below.
        m_revealing = false;
    }
    const std::vector<qe::CLogicItem*>& links = m_stones[size_t(m_current)].links;
    qe::CLogicItem* const target = m_stones[size_t(pressed)].item;
    // During a run the current stone is the target, so a turn back works only when that stone also
    // leads back to the origin.
    if (std::find(links.begin(), links.end(), target) == links.end())
        return;
    m_origin = m_current;
    m_current = pressed;
    // A stone that links to itself changes nothing.
    if (m_origin == m_current)
        return;
    qe::CLogicItem* const from = m_stones[size_t(m_origin)].item;
    // Only a run turned back goes on from the man's frame; one from rest
    // starts at the stone he stands on, whatever frame his last run ended at.
    StartRun(from, target, m_running ? PManFrame() : -1);
    if (m_sounds != nullptr)
        m_sounds->Play("steps");
    qe::CLogicItem* const first = PFirstItem();
    // The stones offered by the stone just left fade out, all but the start and the one run to;
    // stones already hidden are left alone.
    for (qe::CLogicItem* link : m_stones[size_t(m_origin)].links)
        if (link != first && link != target && link->IsVisible())
            PFadeTo(link, 0, m_fadeTime);
}

void CTowerMazeMG::StartRun(qe::CLogicItem* const from, qe::CLogicItem* const to, const int32_t previousFrame)
{
    const aVector2 a = from->GetPosition();
    const aVector2 b = to->GetPosition();
    // m_runPosition ends as the man's starting place, where CancelRun stands him again; equal
    // positions set no run and leave him as he is.
    m_runPosition = a;
    m_runTarget = b;
    if (a == b)
        return;
    if (qe::CLogicItem* const old = GetMan(m_direction))
        old->Hide();
    m_direction = ChooseDirection(b.x - a.x, b.y - a.y);
    qe::CLogicItem* const man = GetMan(m_direction);
    const float W = to->GetWidth();
    const float H = to->GetHeight();
    const float w = man->GetWidth();
    const float h = man->GetHeight();
    // He starts at the stone he leaves, sized by the stone he runs to: up puts his feet on its
    // bottom edge, down his head on its top, right his left edge at a.x, left his right edge at
    // a.x + W, each centred across the way.
    switch (m_direction)
    {
    case DIR_Up:
        m_runPosition = aVector2(a.x + W / 2.0f - w / 2.0f, a.y + H - h);
        break;
    case DIR_Right:
        m_runPosition = aVector2(a.x, a.y + H / 2.0f - h / 2.0f);
        break;
    case DIR_Down:
        m_runPosition = aVector2(a.x + W / 2.0f - w / 2.0f, a.y);
        break;
    default:
        m_runPosition = aVector2(a.x + W - w, a.y + H / 2.0f - h / 2.0f);
        break;
    }
    man->SetPosition(m_runPosition);
    man->Show();
    man->PlayAnimation();
    man->SetAnimPause(false);
    // A run reversed midway goes on from where the man is: frame f of the way
    // there shows him where frame (frames - 1 - f) of the way back does.
    const int64_t mirrored = int64_t(m_runFrames) - 1 - previousFrame;
    // With 24 frames, a turn back at frame 10 starts the new run at frame 13; a run from rest
    // (-1), or a frame past the end, keeps the frame PlayAnimation set.
    if (previousFrame >= 0 && mirrored >= 0 && mirrored < int64_t(m_runFrames))
        if (qe::CVizObjAnimation* const run = PAnimation(man))
            run->GetAnim().SetFrame(uint32_t(mirrored));
    m_running = true;
    // Cleared so this run reveals its own stones once it is halfway.
    m_revealed = false;
}

void CTowerMazeMG::PReveal()
{
    m_revealed = true;
    const CStone& current = m_stones[size_t(m_current)];
    const qe::CLogicItem* const origin = PItemOf(m_origin);
    const qe::CLogicItem* const first = PFirstItem();
    bool any = false;
    for (qe::CLogicItem* link : current.links)
    {
        if (link == origin || link == first)
            continue;
        PStopFade(link);
        link->Show();
        // A stone fully shown is dropped to 0 to fade in from nothing; one caught mid-fade goes on
        // from its alpha.
        if (link->GetColor().GetAlpha() == 255)
            PSetAlpha(link, 0);
        PFadeTo(link, 255, m_fadeTime);
        any = true;
    }
    // At a dead end nothing fades in, and nothing is waited for.
    m_revealing = any;
    if (any && m_sounds != nullptr)
        m_sounds->Play("platform_appear");
}

void CTowerMazeMG::PuzzleUpdate(float /*dt*/)
{
    if (!m_active || m_stones.empty())
        return;
    qe::CLogicItem* const current = PItemOf(m_current);
    qe::CLogicItem* const origin = PItemOf(m_origin);
    qe::CLogicItem* const first = PFirstItem();
    // The goal counts only once the man has stopped on it.
    if (current->GetName() == m_goalName && !m_running)
    {
        PWin();
        return;
    }
    // At most one reveal per run: once his frame reaches m_halfRun, m_revealed holds it off until
    // StartRun clears it.
    if (m_running && !m_revealing && !m_revealed && PManFrame() >= m_halfRun)
        PReveal();
    if (m_revealing)
    {
        m_revealing = false;
        // Only the first link that is neither the origin nor the start is checked: the wait ends
        // when its fade is over at full alpha.
        for (qe::CLogicItem* link : m_stones[size_t(m_current)].links)
        {
            if (link == origin || link == first)
                continue;
            m_revealing = !(PFadeOver(link) && link->GetColor().GetAlpha() == 255);
            break;
        }
    }
    // Stones faded out to 0 are hidden and put back to full alpha, so a later PReveal sees them as
    // fully shown and fades them in from 0.
    if (m_current != m_origin)
        for (qe::CLogicItem* link : m_stones[size_t(m_origin)].links)
            if (link != current && link != first && PFadeOver(link) && link->GetColor().GetAlpha() == 0)
            {
                PSetAlpha(link, 255);
                link->Hide();
            }
    // The run ends when the man's animation stops.
    if (m_running && !PManPlaying())
    {
        m_runPosition = m_runTarget = aVector2(0.0f, 0.0f);
        m_running = false;
    }
}

int CTowerMazeMG::PDrawBlocks(qe::CLogicItem* /*item*/, const int32_t code, void* /*data*/)
{
    if (code != qe::CLogicItem::EVENT_AfterRender || IsInert() || !m_active)
        return 0;
    // Each block is drawn at its stone's position in the stone's colour, so it fades with the
    // stone; hidden stones and the goal get none.
    for (const CStone& stone : m_stones)
    {
        if (!stone.item->IsVisible() || stone.item->GetName() == m_goalName)
            continue;
        if (stone.block < 0 || stone.block >= kBlocks)
            continue;
        const aVector2 at = stone.item->GetPosition();
        m_blockSprites[size_t(stone.block)].Draw(&at, stone.item->GetColor());
    }
    return 0;
}

void CTowerMazeMG::PWin()
{
    // Only a win clears the active flag: a solved maze (saved so, too) raises
    // no second win on a skip.
    if (!m_active)
        return;
    // With m_active off, PuzzleUpdate and presses do nothing further.
    m_active = false;
    RaiseSolved();
}

void CTowerMazeMG::PuzzleSolve()
{
    PWin();
}

void CTowerMazeMG::PuzzleFinish()
{
    // Finishing leaves only the start and its links shown, with the man standing on the start.
    ResetMaze();
    PlaceAtStart();
}

void CTowerMazeMG::CancelRun()
{
    if (!m_running || IsInert() || m_stones.empty())
        return;
    qe::CLogicItem* const current = PItemOf(m_current);
    qe::CLogicItem* const origin = PItemOf(m_origin);
    qe::CLogicItem* const first = PFirstItem();
    // The links of one stone whole again, shown or hidden; the other stone and the start keep theirs.
    const auto settle = [first](const CStone& stone, const qe::CLogicItem* other, const bool show)
    {
        for (qe::CLogicItem* link : stone.links)
            if (link != other && link != first)
            {
                PStopFade(link);
                PSetAlpha(link, 255);
                link->SetVisible(show);
            }
    };
    // The stone run to loses the links it was revealing, the origin's links come back, and the man
    // stands where the run began, facing its way.
    settle(m_stones[size_t(m_current)], origin, false);
    settle(m_stones[size_t(m_origin)], current, true);
    PStandMan(m_runPosition);
    m_current = m_origin;
    m_runPosition = m_runTarget = aVector2(0.0f, 0.0f);
    m_running = m_revealing = m_revealed = false;
}

void CTowerMazeMG::PuzzleBeforeWrite()
{
    // A save is written with the man at rest on the stone he left.
    CancelRun();
}

void CTowerMazeMG::PuzzleSerialize(aSerializeUnit& unit)
{
    const std::string head = LogHead("Serialize");
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    // The stones and their items are Init's: so is their count.
    const uint32_t count = SerializeElementCount(unit, m_stones.size(), uint32_t(m_stones.size()), head);
    RequireSavedCount(unit, count, m_stones.size(), "stone", head);
    if (unit.GetMode() == aSerializeUnit::ModeNone)
        return;
    for (CStone& stone : m_stones)
    {
        aSerializeUnit& child = OpenElement(unit);
        vorn::aSerialize::SerializeInteger(child, stone.reserved);
        SerializeInt(child, stone.block, 0, kBlocks - 1, head);
        child.Finish();
    }
    vorn::aSerialize::SerializeString(unit, m_goalName);
    SerializeFiniteFloat(unit, m_runPosition.x, head);
    SerializeFiniteFloat(unit, m_runPosition.y, head);
    SerializeFiniteFloat(unit, m_runTarget.x, head);
    SerializeFiniteFloat(unit, m_runTarget.y, head);
    SerializeInt(unit, m_direction, 0, kDirections - 1, head);
    SerializeFlag(unit, m_running, head);
    SerializeFlag(unit, m_active, head);
    // The run length and its half come from the save over Init's values.
    vorn::aSerialize::SerializeInteger(unit, m_runFrames);
    vorn::aSerialize::SerializeInteger(unit, m_halfRun);
    SerializeFlag(unit, m_revealing, head);
    // An index outside the stones keeps the stone Init chose.
    for (int32_t* index : {&m_current, &m_origin})
    {
        // Indexes are saved as the first stone with the same item, and writing moves them there
        // too: with stones A, B, A on one item, a current index of 2 is written, and kept, as 0.
        // An index of no stone's item is saved as the stone count, which reading ignores.
        int32_t stored = reading ? 0 : PFirstIndexOf(PItemOf(*index));
        vorn::aSerialize::SerializeInteger(unit, stored);
        if (!reading || (stored >= 0 && size_t(stored) < m_stones.size()))
            *index = stored;
    }
}

int32_t CTowerMazeMG::PFirstIndexOf(const qe::CLogicItem* item) const
{
    // The stone count for a null item or for one no stone has.
    for (size_t i = 0; i < m_stones.size(); ++i)
        if (item != nullptr && m_stones[i].item == item)
            return int32_t(i);
    return int32_t(m_stones.size());
}

void CTowerMazeMG::PuzzleRest()
{
    // A run never rests: one in a save is undone.
    m_revealed = false;
    CancelRun();
}
