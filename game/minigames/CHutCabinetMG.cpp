#include "game/minigames/CHutCabinetMG.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aColor.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/Paint.h"
#include "engine/graphics/aInputServer.h"
#include "game/minigames/MinigameSave.h"
#include "platform/input/KeyCodes.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CVizObject.h"
#include "quest/world/CRoomSoundFx.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <set>
#include <unordered_set>

using vorn::Point;
using vorn::aFileSystem::aOptionsFile;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The area that a drop must leave clear: columns 0-1 of rows 3-5.
constexpr int32_t kWinColumns = 2;
constexpr int32_t kWinFirstRow = 3;
constexpr int32_t kWinRows = 3;
constexpr uint8_t kOpen = 4;
constexpr float kDragHold = 0.05f;

int32_t PClampToInt(const int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A position worked out in double precision, held to the float range.
float PToFloat(const double value)
{
    const double most = double(std::numeric_limits<float>::max());
    return float(std::clamp(value, -most, most));
}

// Division rounding down, for pixels left of or above the chest.
int64_t PFloorDiv(const int64_t value, const int64_t divisor)
{
    const int64_t quotient = value / divisor;
    return quotient * divisor > value ? quotient - 1 : quotient;
}

uint8_t PRouteValue(const char c)
{
    switch (c)
    {
    case '|':
        return 1;
    case '-':
        return 2;
    case '+':
        return 4;
    default:
        return 0;
    }
}

} // namespace

std::vector<HutDataProblem> HutCabinetDataProblems(const aOptionsFile& roomIni)
{
    std::vector<HutDataProblem> problems;
    aOptionsFile ini(roomIni);
    if (!ini.SetSection("Puzzle"))
    {
        // Named at the section likely meant (one the cabinet does not read), else at [Room].
        std::string at = "Room";
        for (const aOptionsFile::Section& section : roomIni.GetSections())
        {
            const std::string name = vorn::ToUpper(section.GetName());
            if (name != "ROOM" && name != "MAPROUTE" && name != "OBJECTSMAP")
            {
                at = section.GetName();
                break;
            }
        }
        problems.push_back({at, "",
                            "no section [Puzzle]" +
                                (at != "Room" ? " (section [" + at + "] is not read)" : std::string()) +
                                ": the chest has no cells, so it can never be solved",
                            true});
    }
    else
    {
        // "64,5" is read as 64 unsaid: the comma of another language's point, or a slip.
        for (const char* key : {"ScrCoord", "ScrBlockSize", "ChestSize"})
            if (ini.HasKey(key))
            {
                const std::string mistake = vorn::NumberMistake(ini.GetKey(key));
                if (!mistake.empty())
                    problems.push_back(
                        {"Puzzle", key, "\"" + std::string(key) + "\" " + ini.GetKey(key) + ": " + mistake});
            }
        // A negative size is refused on its own; one of no cells (or none given) has nothing to clear.
        const Point size = ini.GetPoint("ChestSize", Point(0, 0));
        if (size.x >= 0 && size.y >= 0 && (size.x < kWinColumns || size.y < kWinFirstRow + kWinRows))
            problems.push_back({"Puzzle", "ChestSize",
                                "the chest of " + std::to_string(size.x) + " x " + std::to_string(size.y) +
                                    " cells is smaller than " + std::to_string(kWinColumns) + " x " +
                                    std::to_string(kWinFirstRow + kWinRows) +
                                    ": the puzzle is won when columns 0-1 of rows 3-5 (counted from 0, as [MapRoute] counts them) are clear, so it "
                                    "can never be solved",
                                true});
    }
    // The route is read row by row up to the first one short of the chest's columns (a missing
    // one is short), as the puzzle reads it: so many rows are no more than the file's lines.
    const Point chest = ini.SetSection("Puzzle") ? ini.GetPoint("ChestSize", Point(0, 0)) : Point(0, 0);
    if (chest.x > 0 && chest.y > 0 && ini.SetSection("MapRoute"))
        for (int32_t y = 0; y < chest.y; ++y)
        {
            const std::string key = std::to_string(y);
            if (ini.HasKey(key) && int64_t(ini.GetKey(key).size()) >= int64_t(chest.x))
                continue;
            problems.push_back({"MapRoute", key,
                                "the route row " + key + " is shorter than " + std::to_string(chest.x), true});
            break;
        }
    if (ini.SetSection("ObjectsMap") && ini.HasKey("ID"))
    {
        std::vector<std::string> names;
        vorn::SplitString(ini.GetKey("ID"), names, ", ");
        std::vector<std::string> firsts;
        for (const std::string& name : names)
        {
            if (name.empty())
                continue;
            const auto earlier = std::find_if(firsts.begin(), firsts.end(),
                                              [&name](const std::string& other) { return other[0] == name[0]; });
            if (earlier == firsts.end())
            {
                firsts.push_back(name);
                continue;
            }
            problems.push_back({"ObjectsMap", "ID",
                                "figure \"" + name + "\" begins with the letter of \"" + *earlier +
                                    "\": the map marks a figure by its first letter, so \"" + name +
                                    "\" has no cells and its block lies at the screen's corner"});
        }
    }
    return problems;
}

// What the search keeps between its pieces: the chest as read, the arrangements found and
// those still to try.
struct HutChestSearch::Walk
{
    struct Figure
    {
        std::string name;
        int32_t row = 0;
        std::vector<Point> cells;
    };
    int64_t width = 0;
    int64_t height = 0;
    std::vector<uint8_t> route;
    std::vector<Figure> figures;
    size_t maxStates = 0;
    uint64_t maxWork = 0;
    size_t maxKept = 1;
    uint64_t stateWork = 0;
    uint64_t work = 0;
    std::unordered_set<std::string> seen;
    std::vector<std::vector<int64_t>> open;
    std::vector<bool> left;
    // Figure cells on each grid cell: a cell lying on a wall or on another figure can be passed over.
    std::vector<int32_t> held;
    std::vector<bool> bound;
    // The arrangement being tried and, when a piece ended inside it, the figure to go on from.
    std::vector<int64_t> at;
    size_t resumeAt = 0;
    // What is kept, against the memory account when the game searches.
    uint64_t stateBytes = 0;
    bool charged = false;
    std::wstring chargedFile;
    vorn::aMemoryCharge charge;

    size_t Cell(const int64_t x, const int64_t y) const { return size_t(x + y * width); }

    static std::string KeyOf(const std::vector<int64_t>& at)
    {
        std::string key;
        // Cells lie inside the chest, whose sides fit 32 bits.
        for (const int64_t v : at)
        {
            const int32_t narrow = int32_t(v);
            key.append(reinterpret_cast<const char*>(&narrow), sizeof(narrow));
        }
        return key;
    }

    // One arrangement tried: true when it clears the area.
    bool Try(const std::vector<int64_t>& at);
};

HutChestSearch::HutChestSearch(const aOptionsFile& roomIni, const size_t maxStates, const uint64_t maxWork)
{
    m_done = true;
    aOptionsFile ini(roomIni);
    if (!ini.SetSection("Puzzle"))
        return;
    const Point block = ini.GetPoint("ScrBlockSize", Point(0, 0));
    const Point size = ini.GetPoint("ChestSize", Point(0, 0));
    if (block.x < 1 || block.y < 1 || size.x < kWinColumns || size.y < kWinFirstRow + kWinRows ||
        !ini.SetSection("MapRoute"))
        return;
    auto walk = std::make_unique<Walk>();
    Walk& w = *walk;
    w.width = size.x;
    w.height = size.y;
    const int64_t width = w.width;
    const int64_t height = w.height;
    // Rows shorter than the grid leave the puzzle inactive, so the cells are no more than the file's bytes.
    for (int64_t y = 0; y < height; ++y)
    {
        const std::string key = std::to_string(y);
        const std::string row = ini.HasKey(key) ? ini.GetKey(key) : std::string();
        if (int64_t(row.size()) < width)
            return;
        for (int64_t x = 0; x < width; ++x)
            w.route.push_back(PRouteValue(row[size_t(x)]));
    }
    for (int32_t y = kWinFirstRow; y < kWinFirstRow + kWinRows; ++y)
        for (int32_t x = 0; x < kWinColumns; ++x)
            if (w.route[w.Cell(x, y)] == 0)
                m_result.walls.emplace_back(x, y);
    m_result.judged = true;
    if (!m_result.walls.empty())
        return;

    // The figures as the cabinet reads them: the cells marked with the first character of each id.
    std::vector<int64_t> start;
    std::set<char> marks;
    if (ini.SetSection("ObjectsMap") && ini.HasKey("ID"))
    {
        std::vector<std::string> names;
        vorn::SplitString(ini.GetKey("ID"), names, ", ");
        std::vector<std::string> rows;
        for (int64_t y = 0; y < height; ++y)
        {
            const std::string key = std::to_string(y);
            rows.push_back(ini.HasKey(key) ? ini.GetKey(key) : std::string());
        }
        for (const std::string& name : names)
        {
            if (name.empty() || !marks.insert(name.front()).second)
                continue;
            Walk::Figure figure;
            figure.name = name;
            int64_t minX = width, minY = height;
            std::vector<Point> at;
            bool whole = true;
            for (int64_t y = 0; y < height && whole; ++y)
            {
                whole = int64_t(rows[size_t(y)].size()) >= width;
                for (int64_t x = 0; whole && x < width; ++x)
                    if (rows[size_t(y)][size_t(x)] == name.front())
                    {
                        at.emplace_back(int32_t(x), int32_t(y));
                        minX = std::min(minX, x);
                        minY = std::min(minY, y);
                    }
            }
            // Not on the map: no cells, so it neither moves nor blocks.
            if (!whole || at.empty())
                continue;
            figure.row = at.front().y;
            for (const Point& p : at)
                figure.cells.emplace_back(int32_t(p.x - minX), int32_t(p.y - minY));
            start.push_back(minX);
            start.push_back(minY);
            w.figures.push_back(std::move(figure));
        }
    }
    // Won only by a drop, so a chest without figures is never won.
    if (w.figures.empty())
        return;

    uint64_t cellsOfFigures = 0;
    for (const Walk::Figure& figure : w.figures)
        cellsOfFigures += figure.cells.size();
    // Each arrangement sets, tries and clears the figures' cells: the grid is walked once, up front.
    w.stateWork = 8 * cellsOfFigures + w.figures.size();
    w.work = uint64_t(width * height);
    w.maxStates = maxStates;
    w.maxWork = maxWork;
    // Many figures make each arrangement large: what is kept stays under a bound, whatever their count,
    // in step with the arrangements asked for (64 MB at the checker's).
    constexpr uint64_t kKeptBytes = uint64_t(64) << 20;
    const uint64_t keptBytes =
        std::min<uint64_t>(kKeptBytes, kKeptBytes / kHutCheckStates * uint64_t(maxStates));
    w.stateBytes = 64 + w.figures.size() * 2 * (sizeof(int32_t) + sizeof(int64_t));
    w.maxKept = size_t(std::max<uint64_t>(1, keptBytes / w.stateBytes));
    w.seen.insert(Walk::KeyOf(start));
    w.open.push_back(std::move(start));
    w.left.assign(w.figures.size(), false);
    w.held.assign(size_t(width * height), 0);
    m_walk = std::move(walk);
    m_done = false;
}

HutChestSearch::~HutChestSearch() = default;

void HutChestSearch::ChargeTo(const std::wstring& file)
{
    if (m_walk == nullptr)
        return;
    m_walk->charged = true;
    m_walk->chargedFile = file;
}

bool HutChestSearch::Walk::Try(const std::vector<int64_t>& at)
{
    for (size_t i = 0; i < figures.size(); ++i)
    {
        bool inside = false;
        for (const Point& c : figures[i].cells)
        {
            const int64_t x = at[2 * i] + c.x;
            const int64_t y = at[2 * i + 1] + c.y;
            ++held[Cell(x, y)];
            inside = inside || (x < kWinColumns && y >= kWinFirstRow && y < kWinFirstRow + kWinRows);
        }
        left[i] = left[i] || !inside;
    }
    bool clear = true;
    for (int32_t y = kWinFirstRow; y < kWinFirstRow + kWinRows; ++y)
        for (int32_t x = 0; x < kWinColumns; ++x)
            clear = clear && held[Cell(x, y)] == 0;
    return clear;
}

bool HutChestSearch::Run(const uint64_t work, const size_t states)
{
    // What the containers hold of an arrangement besides its bytes: the set's node and
    // bucket, the list's vector and the allocator's headers.
    constexpr uint64_t kStateHeld = 96;
    if (m_done)
        return true;
    Walk& w = *m_walk;
    static constexpr int32_t kSteps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    const auto finish = [this]
    {
        m_walk.reset();
        m_done = true;
        return true;
    };
    const auto place = [&w](const std::vector<int64_t>& at, const int32_t by)
    {
        for (size_t i = 0; i < w.figures.size(); ++i)
            for (const Point& c : w.figures[i].cells)
                w.held[w.Cell(at[2 * i] + c.x, at[2 * i + 1] + c.y)] += by;
    };
    const uint64_t until = w.work + std::min(work, std::numeric_limits<uint64_t>::max() - w.work);
    // Each arrangement found costs its keeping, which the cells visited do not count.
    const size_t untilSeen = w.seen.size() + std::min(states, std::numeric_limits<size_t>::max() - w.seen.size());
    // A piece ends between two figures' moves, so that one arrangement of many figures is
    // spread too; each piece tries one figure at least.
    bool moved = false;
    const auto spent = [&] { return moved && (w.work >= until || w.seen.size() >= untilSeen); };
    while (w.resumeAt > 0 || !w.open.empty())
    {
        if (w.resumeAt == 0)
        {
            if (spent())
                return false;
            w.at = std::move(w.open.back());
            w.open.pop_back();
            w.work += w.stateWork;
            if (w.Try(w.at))
            {
                m_result.solvable = true;
                return finish();
            }
            // Arrangements found but not yet searched count too: they hold memory.
            if (w.seen.size() >= w.maxStates || w.work >= w.maxWork || w.seen.size() >= w.maxKept ||
                (w.charged && !w.charge.Cover(uint64_t(w.seen.size()) * (w.stateBytes + kStateHeld), w.chargedFile,
                                              L"cabinet search", L"HutCabinetMG")))
            {
                m_result.refused = w.charged && w.charge.GetBytes() < uint64_t(w.seen.size()) * (w.stateBytes + kStateHeld);
                m_result.tooLarge = true;
                m_result.states = w.seen.size();
                return finish();
            }
        }
        else
            place(w.at, 1);
        const std::vector<int64_t>& at = w.at;
        const auto isFree = [&w](const int64_t x, const int64_t y)
        {
            return x >= 0 && y >= 0 && x < w.width && y < w.height && w.route[w.Cell(x, y)] != 0 &&
                   w.held[w.Cell(x, y)] == 0;
        };
        const size_t first = w.resumeAt;
        for (size_t i = first; i < w.figures.size(); ++i)
        {
            // Not before the first figure: a piece that ended there would lose the arrangement.
            if (i > first && spent())
            {
                place(at, -1);
                w.resumeAt = i;
                return false;
            }
            moved = true;
            const Walk::Figure& figure = w.figures[i];
            for (const Point& c : figure.cells)
                --w.held[w.Cell(at[2 * i] + c.x, at[2 * i + 1] + c.y)];
            // As a drag does: only the cells that start on free ones are held back; the others
            // pass over walls and figures for the whole of one pointer motion.
            w.bound.assign(figure.cells.size(), true);
            bool passing = false;
            for (size_t n = 0; n < figure.cells.size(); ++n)
            {
                w.bound[n] = isFree(at[2 * i] + figure.cells[n].x, at[2 * i + 1] + figure.cells[n].y);
                passing = passing || !w.bound[n];
            }
            for (const auto& step : kSteps)
                for (int64_t k = 1;; ++k)
                {
                    bool free = true;
                    for (size_t n = 0; n < figure.cells.size() && free; ++n)
                    {
                        const int64_t x = at[2 * i] + figure.cells[n].x + k * step[0];
                        const int64_t y = at[2 * i + 1] + figure.cells[n].y + k * step[1];
                        free = w.bound[n] ? isFree(x, y) : x >= 0 && y >= 0 && x < w.width && y < w.height;
                    }
                    w.work += figure.cells.size();
                    if (!free)
                        break;
                    // The arrangement is copied, keyed and hashed: a position per figure, each costing
                    // some sixteen cells visited (bench_hut_search's many figures).
                    w.work += 16 * at.size();
                    std::vector<int64_t> next = at;
                    next[2 * i] += k * step[0];
                    next[2 * i + 1] += k * step[1];
                    if (w.seen.insert(Walk::KeyOf(next)).second)
                        w.open.push_back(std::move(next));
                    // A figure held everywhere reaches further cells by steps from the next arrangement.
                    if (!passing)
                        break;
                }
            for (const Point& c : figure.cells)
                ++w.held[w.Cell(at[2 * i] + c.x, at[2 * i + 1] + c.y)];
        }
        place(at, -1);
        w.resumeAt = 0;
    }
    m_result.states = w.seen.size();
    for (size_t i = 0; i < w.figures.size(); ++i)
        if (!w.left[i])
            m_result.stuck.emplace_back(w.figures[i].name, w.figures[i].row);
    return finish();
}

HutSolveResult HutCabinetSolve(const aOptionsFile& roomIni, const size_t maxStates, const uint64_t maxWork)
{
    HutChestSearch search(roomIni, maxStates, maxWork);
    search.Run(std::numeric_limits<uint64_t>::max(), std::numeric_limits<size_t>::max());
    return search.GetResult();
}

std::vector<HutDataProblem> HutCabinetSolveProblems(const HutSolveResult& result)
{
    if (!result.judged || result.solvable || (result.tooLarge && result.walls.empty()))
        return {};
    if (!result.walls.empty())
    {
        const auto [x, y] = result.walls.front();
        return {{"MapRoute", std::to_string(y),
                 "[MapRoute] row " + std::to_string(y) + " has a wall in column " + std::to_string(x) +
                     ", inside columns 0-1 of rows 3-5 (counted from 0), which must be clear to win"}};
    }
    if (!result.stuck.empty())
    {
        std::string names;
        for (size_t i = 0; i < result.stuck.size(); ++i)
            names += std::string(i == 0                         ? ""
                                 : i + 1 == result.stuck.size() ? " and "
                                                                : ", ") +
                     "\"" + result.stuck[i].first + "\"";
        const bool many = result.stuck.size() > 1;
        return {
            {"ObjectsMap", std::to_string(result.stuck.front().second),
             "figure" + std::string(many ? "s " : " ") + names +
                 " can never leave columns 0-1 of rows 3-5 (counted from 0), however the figures are dragged "
                 "(walls, the chest's sides and other figures stop " +
                 (many ? "them" : "it") + ")"}};
    }
    return {{"ObjectsMap", "ID",
             "no way of dragging the figures (" + std::to_string(result.states) +
                 " arrangements) clears columns 0-1 of rows 3-5 (counted from 0) all at once"}};
}

std::string HutCabinetTooLarge(const HutSolveResult& result, const size_t maxStates)
{
    return "the cabinet's figures reach more than " + std::to_string(std::min(result.states, maxStates)) +
           " arrangements: too large to check whether any clears columns 0-1 of rows 3-5";
}

CHutCabinetMG::CHutCabinetMG() = default;
CHutCabinetMG::CHutCabinetMG(const CHutCabinetMG& other) = default;
CHutCabinetMG::~CHutCabinetMG() = default;

void CHutCabinetMG::SetMapCell(HutGrid& grid, const int32_t x, const int32_t y, const uint8_t value)
{
    const int64_t index = int64_t(x) + int64_t(y) * grid.width;
    if (x < 0 || y < 0 || x >= grid.width || index < 0 || index >= int64_t(grid.cells.size()))
    {
        vorn::LogLine("CHutCabinetMG.cpp: Error write map");
        return;
    }
    grid.cells[size_t(index)] = value;
}

uint8_t CHutCabinetMG::GetMapCell(const HutGrid& grid, const int32_t x, const int32_t y)
{
    const int64_t index = int64_t(x) + int64_t(y) * grid.width;
    if (x < 0 || y < 0 || x >= grid.width || index < 0 || index >= int64_t(grid.cells.size()))
    {
        vorn::LogLine("CHutCabinetMG.cpp: Error read map");
        return 0;
    }
    return grid.cells[size_t(index)];
}

void CHutCabinetMG::PuzzleInit(const aOptionsFile& roomIni)
{
    m_solved = false;
    m_draggedPiece = -1;
    m_locked = 0;
    m_dragIdle = true;
    m_winCheckDue = false;
    m_moveMarkX = m_moveMarkY = 0;
    m_pieces.clear();
    m_route = HutGrid();
    m_search = PendingSearch();
    m_dragSound = CLoopSound(GetSoundFx(), "drag", kDragHold);
    aOptionsFile ini(roomIni);
    for (const HutDataProblem& problem : HutCabinetDataProblems(ini))
    {
        int line = ini.GetLine(problem.section, problem.key);
        // A key left out is told at its section's header.
        for (const aOptionsFile::Section& section : ini.GetSections())
            if (line == 0 && vorn::EqualNoCase(problem.section, section.GetName()))
                line = section.GetLine();
        const std::string text = LogHead("Init") + vorn::QuoteString(RoomDataFile("room.ini")) +
                                 (line > 0 ? " line " + std::to_string(line)
                                           : " [" + problem.section + "] " + problem.key) +
                                 ": " + problem.text;
        // A chest that cannot be won is not played: its skip is the way on.
        if (problem.unsolvable)
            MakeInert(text + "! The puzzle stays inactive.");
        else
            vorn::LogLine(text + ".");
    }
    if (!PReadPuzzle(ini) || !PReadRoute(ini))
        return;
    PReadPieces(ini);
    if (!IsInert())
        PJudgeChest(ini);
}

void CHutCabinetMG::PJudgeChest(const aOptionsFile& ini)
{
    m_search.search = std::make_unique<HutChestSearch>(ini, kHutCheckStates, kHutCheckWork);
    m_search.search->ChargeTo(vorn::StringToWString(RoomDataFile("room.ini")));
    // The lines the findings name are looked up when the search ends, maybe frames later.
    m_search.ini = std::make_unique<aOptionsFile>(ini);
    PSearchChest(kHutLoadWork, kHutLoadStates);
}

void CHutCabinetMG::PSearchChest(const uint64_t work, const size_t states)
{
    // A chest won, by play or by its skip, needs no more telling.
    if (m_solved)
        m_search = PendingSearch();
    HutChestSearch* const search = m_search.search.get();
    if (search == nullptr || !search->Run(work, states))
        return;
    const HutSolveResult result = search->GetResult();
    const std::unique_ptr<aOptionsFile> ini = std::move(m_search.ini);
    m_search.search.reset();
    const std::string file = vorn::QuoteString(RoomDataFile("room.ini"));
    const auto where = [&ini, &file](const std::string& section, const std::string& key)
    {
        const int line = ini != nullptr ? ini->GetLine(section, key) : 0;
        return file + (line > 0 ? " line " + std::to_string(line) : " [" + section + "] " + key);
    };
    if (result.tooLarge && result.walls.empty())
    {
        vorn::LogLine(LogHead("Init") + where("ObjectsMap", "ID") + ": " +
                      (result.refused ? std::string("the memory to check whether any arrangement of the cabinet's "
                                                    "figures clears columns 0-1 of rows 3-5 was refused")
                                      : HutCabinetTooLarge(result, kHutCheckStates) + ", as vorn-check says") +
                      "; it is played.");
        return;
    }
    const std::vector<HutDataProblem> problems = HutCabinetSolveProblems(result);
    if (problems.empty())
        return;
    // Told while being played: a figure in hand is let go, its sound stopped, before the puzzle goes still.
    PDropPiece(true);
    m_winCheckDue = false;
    m_dragSound.SetIdle();
    m_dragSound.Update(0.0f, true);
    for (const HutDataProblem& problem : problems)
    {
        MakeInert(LogHead("Init") + where(problem.section, problem.key) + ": " + problem.text + ": the drop that wins never comes! The puzzle stays inactive.");
    }
}

bool CHutCabinetMG::PReadPuzzle(aOptionsFile& ini)
{
    if (!ini.SetSection("Puzzle"))
    {
        MakeInert(LogHead("Init") + "no section \"Puzzle\"! The puzzle stays inactive.");
        return false;
    }
    m_autoControlPoints = ini.GetInt("AutoControlPoints", 0) != 0;
    const Point chest = ini.GetPoint("ScrCoord", Point(0, 0));
    const Point block = ini.GetPoint("ScrBlockSize", Point(0, 0));
    const Point size = ini.GetPoint("ChestSize", Point(0, 0));
    m_chestX = chest.x;
    m_chestY = chest.y;
    m_blockW = block.x;
    m_blockH = block.y;
    // Every drag and drop divides by the block size.
    if (m_blockW < 1 || m_blockH < 1)
    {
        MakeInert(LogHead("Init") + "the block size " + std::to_string(m_blockW) + " x " +
                  std::to_string(m_blockH) + " is below 1! The puzzle stays inactive.");
        return false;
    }
    if (size.x < 0 || size.y < 0)
    {
        MakeInert(LogHead("Init") + "the chest size " + std::to_string(size.x) + " x " +
                  std::to_string(size.y) + " is negative! The puzzle stays inactive.");
        return false;
    }
    m_route.width = size.x;
    m_route.height = size.y;
    return true;
}

bool CHutCabinetMG::PReadRoute(aOptionsFile& ini)
{
    // A chest without columns or rows holds no cells, whatever its route says.
    if (m_route.width <= 0 || m_route.height <= 0)
    {
        // Nor rows or columns to walk: every drag and drop walks the grid,
        // and 0 columns of 2^31 rows would take seconds each time.
        m_route.width = m_route.height = 0;
        m_route.cells.clear();
        return true;
    }
    // Without a route every drag would walk cells that are not there.
    if (!ini.SetSection("MapRoute"))
    {
        MakeInert(LogHead("Init") + "no section \"MapRoute\" for a chest of " + std::to_string(m_route.width) +
                  " x " + std::to_string(m_route.height) + "! The puzzle stays inactive.");
        return false;
    }
    // Every row first: the grid is allocated only for rows that are there.
    std::vector<std::string> rows;
    for (int32_t y = 0; y < m_route.height; ++y)
    {
        const std::string key = std::to_string(y);
        std::string row = ini.HasKey(key) ? ini.GetKey(key) : std::string();
        // Told with its file and line by HutCabinetDataProblems, which left the puzzle inactive.
        if (int64_t(row.size()) < m_route.width)
        {
            m_route.cells.clear();
            return false;
        }
        rows.push_back(std::move(row));
    }
    m_route.cells.assign(size_t(int64_t(m_route.width) * int64_t(m_route.height)), 0);
    for (int32_t y = 0; y < m_route.height; ++y)
        for (int32_t x = 0; x < m_route.width; ++x)
            SetMapCell(m_route, x, y, PRouteValue(rows[size_t(y)][size_t(x)]));
    return true;
}

void CHutCabinetMG::PReadPieces(aOptionsFile& ini)
{
    if (!ini.SetSection("ObjectsMap"))
        return;
    std::vector<std::string> names;
    if (ini.HasKey("ID"))
        vorn::SplitString(ini.GetKey("ID"), names, ", ");
    m_pieces.reserve(names.size());
    // A character that an earlier figure took is no figure of its own.
    std::set<char> marks;
    for (const std::string& name : names)
    {
        HutPiece piece;
        piece.item = FindItem("FIGURE_" + name);
        if (piece.item == nullptr)
            return;
        piece.colour = ini.GetHex("Color_" + name, 0xFFFFFFFFu);
        // Told with the data's other mistakes when the puzzle opens.
        if (marks.insert(name.front()).second)
            FindObjBody(piece, name, ini);
        m_pieces.push_back(std::move(piece));
    }
}

bool CHutCabinetMG::FindObjBody(HutPiece& piece, const std::string& name, const aOptionsFile& ini)
{
    piece.cells.clear();
    const auto fail = [this, &name]
    {
        vorn::LogLine(LogHead("Init") + "figure " + vorn::QuoteString(name) + " is not on the map [ObjectsMap] of " +
                      vorn::QuoteString(RoomDataFile("room.ini")) + ": its block lies at the screen's corner.");
        return false;
    };
    if (name.empty())
        return fail();
    const char mark = name.front();
    std::vector<Point> cells;
    bool anchored = false;
    Point anchor;
    for (int32_t y = 0; y < m_route.height; ++y)
    {
        const std::string key = std::to_string(y);
        if (!ini.HasSectionKey("ObjectsMap", key))
            return fail();
        const std::string row = ini.GetSectionKey("ObjectsMap", key);
        if (row.empty() || int64_t(row.size()) < m_route.width)
            return fail();
        for (int32_t x = 0; x < m_route.width; ++x)
        {
            if (row[size_t(x)] != mark)
                continue;
            if (!anchored)
            {
                anchor = Point(x, y);
                anchored = true;
            }
            cells.emplace_back(x - anchor.x, y - anchor.y);
        }
    }
    if (!anchored)
        return fail();
    int32_t minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const Point& cell : cells)
    {
        minX = std::min(minX, cell.x);
        minY = std::min(minY, cell.y);
    }
    for (Point& cell : cells)
    {
        cell.x -= minX;
        cell.y -= minY;
        maxX = std::max(maxX, cell.x);
        maxY = std::max(maxY, cell.y);
    }
    piece.cells = std::move(cells);
    piece.col = anchor.x + minX;
    piece.row = anchor.y + minY;
    piece.cellsWide = maxX + 1;
    piece.cellsHigh = maxY + 1;
    piece.pixelWidth = PClampToInt(int64_t(piece.cellsWide) * m_blockW);
    piece.pixelHeight = PClampToInt(int64_t(piece.cellsHigh) * m_blockH);
    piece.x = float(int64_t(piece.col) * m_blockW + m_chestX);
    piece.y = float(int64_t(piece.row) * m_blockH + m_chestY);
    return true;
}

Point CHutCabinetMG::PPieceCell(const HutPiece& piece) const
{
    return Point(qe::TruncateToInt((piece.x - float(m_chestX)) / float(m_blockW)),
                 qe::TruncateToInt((piece.y - float(m_chestY)) / float(m_blockH)));
}

HutGrid CHutCabinetMG::PFreeGrid(const int32_t except) const
{
    HutGrid free;
    free.width = m_route.width;
    free.height = m_route.height;
    free.cells.assign(m_route.cells.size(), kOpen);
    for (int32_t y = 0; y < free.height; ++y)
        for (int32_t x = 0; x < free.width; ++x)
            if (GetMapCell(m_route, x, y) == 0)
                SetMapCell(free, x, y, 0);
    for (size_t i = 0; i < m_pieces.size(); ++i)
    {
        if (int32_t(i) == except)
            continue;
        const Point origin = PPieceCell(m_pieces[i]);
        for (const Point& cell : m_pieces[i].cells)
            SetMapCell(free, PClampToInt(int64_t(origin.x) + cell.x), PClampToInt(int64_t(origin.y) + cell.y),
                       0);
    }
    return free;
}

int64_t CHutCabinetMG::PFreeRun(const HutGrid& free, const Direction direction, const Point& cell,
                                const int64_t ox, const int64_t oy, const int64_t incoming) const
{
    const int64_t e = ox + int64_t(cell.x) * m_blockW;
    const int64_t f = oy + int64_t(cell.y) * m_blockH;
    const int64_t corners[4][2] = {
        {e, f}, {e + m_blockW - 1, f}, {e + m_blockW - 1, f + m_blockH - 1}, {e, f + m_blockH - 1}};
    int32_t stepX = 0, stepY = 0;
    switch (direction)
    {
    case DIR_Left:
        stepX = -1;
        break;
    case DIR_Right:
        stepX = 1;
        break;
    case DIR_Up:
        stepY = -1;
        break;
    case DIR_Down:
        stepY = 1;
        break;
    case DIR_None:
        return incoming;
    }
    int64_t result = incoming;
    bool found = false;
    for (const auto& corner : corners)
    {
        const int32_t cx = PClampToInt(corner[0] / m_blockW);
        const int32_t cy = PClampToInt(corner[1] / m_blockH);
        if (GetMapCell(free, cx, cy) == 0)
            continue;
        int64_t count = 0;
        for (int64_t x = int64_t(cx) + stepX, y = int64_t(cy) + stepY;
             x >= 0 && y >= 0 && x < free.width && y < free.height &&
             GetMapCell(free, int32_t(x), int32_t(y)) != 0;
             x += stepX, y += stepY)
            ++count;
        result = found ? std::min(result, count) : count;
        found = true;
    }
    return result;
}

void CHutCabinetMG::PConstrainMove(const HutPiece& piece, int32_t& outDx, int32_t& outDy) const
{
    const int32_t self = int32_t(&piece - m_pieces.data());
    const HutGrid free = PFreeGrid(self >= 0 && size_t(self) < m_pieces.size() ? self : -1);
    int64_t dx = outDx, dy = outDy;
    const auto directions = [&dx, &dy](Direction& xdir, Direction& ydir)
    {
        xdir = dx == 0 ? DIR_None : (dx < 0 ? DIR_Left : DIR_Right);
        ydir = dy == 0 ? DIR_None : (dy < 0 ? DIR_Up : DIR_Down);
    };
    Direction xdir, ydir;
    directions(xdir, ydir);
    const int64_t ox = int64_t(qe::TruncateToInt(piece.x)) - m_chestX;
    const int64_t oy = int64_t(qe::TruncateToInt(piece.y)) - m_chestY;
    // Remainders keep the dividend's sign.
    const int64_t fx = ox % m_blockW;
    const int64_t fy = oy % m_blockH;
    int64_t runX = m_route.width;
    int64_t runY = m_route.height;
    // One axis: a move past the free run ends at the run's end, however far
    // one pointer motion (a flick) went.
    const auto cut = [](int64_t& d, const Direction dir, const int64_t frac, const int64_t block,
                        const int64_t run, const Direction less)
    {
        if (dir == less)
        {
            if (d + frac < 0 && block * run + d + frac < 0)
                d = -frac - block * run;
            return;
        }
        const int64_t gap = frac == 0 ? 0 : block - frac;
        if (gap < d && block * run < d - gap)
            d = gap + block * run;
    };
    // The closed cells in the pixel rectangle (x, y, w, h), row by row.
    const auto closedUnder = [this, &free](const int64_t x, const int64_t y, const int64_t w, const int64_t h)
    {
        std::vector<Point> cells;
        const int64_t firstCol = std::max<int64_t>(0, PFloorDiv(x, m_blockW));
        const int64_t lastCol = std::min<int64_t>(free.width - 1, PFloorDiv(x + w - 1, m_blockW));
        const int64_t firstRow = std::max<int64_t>(0, PFloorDiv(y, m_blockH));
        const int64_t lastRow = std::min<int64_t>(free.height - 1, PFloorDiv(y + h - 1, m_blockH));
        for (int64_t row = firstRow; row <= lastRow; ++row)
            for (int64_t col = firstCol; col <= lastCol; ++col)
                if (GetMapCell(free, int32_t(col), int32_t(row)) == 0)
                    cells.emplace_back(int32_t(col), int32_t(row));
        return cells;
    };
    // What a figure (from a save, say) already overlaps never holds it back:
    // it can always be moved out.
    std::set<std::pair<int32_t, int32_t>> stuck;
    for (const Point& cell : piece.cells)
        for (const Point& closed :
             closedUnder(int64_t(cell.x) * m_blockW + ox, int64_t(cell.y) * m_blockH + oy, m_blockW, m_blockH))
            stuck.emplace(closed.x, closed.y);
    // A diagonal move: every cell of the figure is pushed out of each closed
    // cell it would overlap, on the axis that went into it the least (never
    // past the start), so a drag that drifts towards a wall keeps its move
    // along the free axis; on both where the two go in alike. The figure is
    // looked at again until nothing overlaps. A push only shrinks the move,
    // so each closed cell pushes at most once.
    const auto pushOut = [&]
    {
        bool pushed = true;
        while (pushed && (dx != 0 || dy != 0))
        {
            pushed = false;
            for (const Point& cell : piece.cells)
            {
                const int64_t mx = int64_t(cell.x) * m_blockW + dx + ox;
                const int64_t my = int64_t(cell.y) * m_blockH + dy + oy;
                for (const Point& closed : closedUnder(mx, my, m_blockW, m_blockH))
                {
                    if (stuck.count({closed.x, closed.y}) != 0)
                        continue;
                    const int64_t left = int64_t(closed.x) * m_blockW;
                    const int64_t top = int64_t(closed.y) * m_blockH;
                    const int64_t depthX = dx > 0 ? mx + m_blockW - left : left + m_blockW - mx;
                    const int64_t depthY = dy > 0 ? my + m_blockH - top : top + m_blockH - my;
                    // An axis whose own move made the overlap can undo it alone.
                    const bool byX = dx != 0 && depthX <= std::abs(dx);
                    const bool byY = dy != 0 && depthY <= std::abs(dy);
                    const bool pushX = !byY || (byX && depthX <= depthY);
                    const bool pushY = !byX || (byY && depthY <= depthX);
                    if (pushX && dx > 0)
                        dx = std::max<int64_t>(0, dx - depthX);
                    else if (pushX && dx < 0)
                        dx = std::min<int64_t>(0, dx + depthX);
                    if (pushY && dy > 0)
                        dy = std::max<int64_t>(0, dy - depthY);
                    else if (pushY && dy < 0)
                        dy = std::min<int64_t>(0, dy + depthY);
                    pushed = true;
                    break;
                }
                if (pushed)
                    break;
            }
        }
        directions(xdir, ydir);
    };
    for (const Point& cell : piece.cells)
    {
        if (xdir != DIR_None)
        {
            runX = std::min(runX, PFreeRun(free, xdir, cell, ox, oy, runX));
            cut(dx, xdir, fx, m_blockW, runX, DIR_Left);
        }
        if (ydir != DIR_None)
        {
            runY = std::min(runY, PFreeRun(free, ydir, cell, ox, oy, runY));
            cut(dy, ydir, fy, m_blockH, runY, DIR_Up);
        }
        directions(xdir, ydir);
        if (xdir != DIR_None && ydir != DIR_None)
            pushOut();
    }
    // A diagonal step longer than a cell can hop over a closed cell that
    // neither its start nor its end touches (into a corner walled in on both
    // sides, say): the way is walked in steps under half a cell and the move
    // ends at the last free one. The cuts above keep the step within the
    // chest, so the walk is short.
    if (dx != 0 && dy != 0)
    {
        const int64_t steps = std::max(2 * std::abs(dx) / m_blockW, 2 * std::abs(dy) / m_blockH) + 1;
        const auto along = [steps](const int64_t d, const int64_t k)
        { return int64_t(double(d) * double(k) / double(steps)); };
        for (int64_t k = 1; k < steps; ++k)
        {
            bool blocked = false;
            for (const Point& cell : piece.cells)
            {
                for (const Point& closed : closedUnder(int64_t(cell.x) * m_blockW + along(dx, k) + ox,
                                                       int64_t(cell.y) * m_blockH + along(dy, k) + oy, m_blockW,
                                                       m_blockH))
                    blocked = blocked || stuck.count({closed.x, closed.y}) == 0;
            }
            if (blocked)
            {
                const int64_t backX = along(dx, k - 1);
                const int64_t backY = along(dy, k - 1);
                dx = backX;
                dy = backY;
                break;
            }
        }
    }
    outDx = PClampToInt(dx);
    outDy = PClampToInt(dy);
}

void CHutCabinetMG::PPlace(const HutPiece& piece)
{
    if (piece.item != nullptr)
        piece.item->SetPosition(vorn::aVector2(piece.x, piece.y));
}

void CHutCabinetMG::PuzzlePressOnItem(qe::CLogicItem* const item, const Point& point, int32_t /*button*/)
{
    if (m_solved || m_draggedPiece >= 0 || item == nullptr)
        return;
    for (size_t i = 0; i < m_pieces.size(); ++i)
    {
        HutPiece& piece = m_pieces[i];
        if (piece.item != item)
            continue;
        m_draggedPiece = int32_t(i);
        m_grabX = qe::TruncateToInt(float(point.x) - piece.x);
        m_grabY = qe::TruncateToInt(float(point.y) - piece.y);
        m_lastMouseX = point.x;
        m_lastMouseY = point.y;
        if (qe::CRoomSoundFx* const sounds = GetSoundFx())
            sounds->Play("drag_b");
        return;
    }
}

void CHutCabinetMG::PuzzleMouseUpdate(const Point& point)
{
    if (m_locked != 0 || m_draggedPiece < 0 || size_t(m_draggedPiece) >= m_pieces.size())
        return;
    if (point.x == m_lastMouseX && point.y == m_lastMouseY)
    {
        m_dragIdle = true;
        return;
    }
    HutPiece& piece = m_pieces[size_t(m_draggedPiece)];
    int32_t dx = PClampToInt(int64_t(point.x) - m_lastMouseX);
    int32_t dy = PClampToInt(int64_t(point.y) - m_lastMouseY);
    PConstrainMove(piece, dx, dy);
    m_dragIdle = dx == 0 && dy == 0;
    if (!m_dragIdle)
    {
        piece.x += float(dx);
        piece.y += float(dy);
        PPlace(piece);
        m_moveMarkX = m_moveMarkY = 5;
    }
    // The move is relative: what a wall held back is not caught up later.
    m_lastMouseX = point.x;
    m_lastMouseY = point.y;
}

void CHutCabinetMG::PDropPiece(const bool restoring)
{
    if (m_draggedPiece < 0 || size_t(m_draggedPiece) >= m_pieces.size())
        return;
    HutPiece& piece = m_pieces[size_t(m_draggedPiece)];
    const double col = std::floor(double(piece.x - float(m_chestX)) / m_blockW + 0.5);
    const double row = std::floor(double(piece.y - float(m_chestY)) / m_blockH + 0.5);
    piece.x = PToFloat(col * m_blockW + m_chestX);
    piece.y = PToFloat(row * m_blockH + m_chestY);
    const Point cell = PPieceCell(piece);
    piece.col = cell.x;
    piece.row = cell.y;
    PPlace(piece);
    m_moveMarkX = m_moveMarkY = 5;
    m_draggedPiece = -1;
    m_dragIdle = true;
    if (restoring)
    {
        m_winCheckDue = true;
        return;
    }
    PCheckWin();
    if (qe::CRoomSoundFx* const sounds = GetSoundFx())
        sounds->Play("drag_e");
}

void CHutCabinetMG::PCheckWin()
{
    // A chest without the area is named when the puzzle opens; it cannot be won.
    if (m_route.width < kWinColumns || m_route.height < kWinFirstRow + kWinRows)
        return;
    const HutGrid free = PFreeGrid(-1);
    for (int32_t row = kWinFirstRow; row < kWinFirstRow + kWinRows; ++row)
        for (int32_t col = 0; col < kWinColumns; ++col)
            if (GetMapCell(free, col, row) != kOpen)
                return;
    PPuzzleWin();
}

void CHutCabinetMG::PPuzzleWin()
{
    if (m_solved)
        return;
    RaiseSolved();
    m_solved = true;
    m_locked = 1;
}

void CHutCabinetMG::PuzzleMouseRelease(const Point& /*point*/, int32_t /*button*/)
{
    PDropPiece();
}

void CHutCabinetMG::PuzzleMouseLeave()
{
    PDropPiece();
}

bool CHutCabinetMG::PuzzleClickOnItem(qe::CLogicItem* /*item*/, const Point& /*point*/, int32_t /*button*/)
{
    if (m_draggedPiece < 0)
        return false;
    PDropPiece();
    return true;
}

void CHutCabinetMG::PuzzleSolve()
{
    PPuzzleWin();
}

void CHutCabinetMG::PuzzleUpdateFirst(const float dt)
{
    PSearchChest(kHutFrameWork, kHutFrameStates);
    if (IsInert())
        return;
    if (m_winCheckDue)
    {
        m_winCheckDue = false;
        PCheckWin();
    }
    m_dragSound.Update(dt, m_dragIdle);
}

void CHutCabinetMG::PuzzleRender()
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (input == nullptr || input->GetCommandKeyState(vorn::platform::Key::M) < vorn::KEY_PRESSED)
        return;
    vorn::DrawRect(float(m_chestX), float(m_chestY), float(int64_t(m_blockW) * m_route.width),
                   float(int64_t(m_blockH) * m_route.height), true, vorn::aColor(0x2000FF00u));
    const float alpha = std::clamp(GetAlpha(), 0.0f, 1.0f);
    const vorn::aColor wall(uint32_t(alpha * 80.0f) << 24 | 0x00FFFFFFu);
    for (int32_t row = 0; row < m_route.height; ++row)
        for (int32_t col = 0; col < m_route.width; ++col)
            if (size_t(int64_t(row) * m_route.width + col) < m_route.cells.size() &&
                GetMapCell(m_route, col, row) == 0)
                vorn::DrawRect(float(int64_t(col) * m_blockW + m_chestX),
                               float(int64_t(row) * m_blockH + m_chestY), float(m_blockW), float(m_blockH),
                               true, wall);
    for (const HutPiece& piece : m_pieces)
    {
        const vorn::aColor colour(((piece.colour >> 24) / 2) << 24 | (piece.colour & 0x00FFFFFFu));
        for (const Point& cell : piece.cells)
            vorn::DrawRect(piece.x + float(int64_t(cell.x) * m_blockW),
                           piece.y + float(int64_t(cell.y) * m_blockH), float(m_blockW), float(m_blockH),
                           true, colour);
    }
}

void CHutCabinetMG::PuzzleSerialize(aSerializeUnit& unit)
{
    const std::string head = LogHead("Serialize");
    const int32_t lowest = std::numeric_limits<int32_t>::min();
    const int32_t highest = std::numeric_limits<int32_t>::max();
    SerializeFlag(unit, m_solved, head);
    SerializeInt(unit, m_locked, 0, 1, head);
    SerializeInt(unit, m_draggedPiece, -1, int32_t(m_pieces.size()) - 1, head);
    SerializeInt(unit, m_lastMouseX, lowest, highest, head);
    SerializeInt(unit, m_lastMouseY, lowest, highest, head);
    SerializeInt(unit, m_grabX, lowest, highest, head);
    SerializeInt(unit, m_grabY, lowest, highest, head);
    SerializeInt(unit, m_moveMarkX, lowest, highest, head);
    SerializeInt(unit, m_moveMarkY, lowest, highest, head);
    SerializeFlag(unit, m_dragIdle, head);
    // The figures are Init's: their count is, too.
    const uint32_t count = SerializeElementCount(unit, m_pieces.size(), uint32_t(m_pieces.size()), head);
    if (unit.GetMode() == aSerializeUnit::ModeNone)
        return;
    RequireSavedCount(unit, count, m_pieces.size(), "figure", head);
    for (HutPiece& piece : m_pieces)
    {
        aSerializeUnit& child = OpenElement(unit);
        vorn::aSerialize::SerializeInteger(child, piece.colour);
        SerializeFiniteFloat(child, piece.x, head);
        SerializeFiniteFloat(child, piece.y, head);
        // The cell of the last drop, where the figure was: kept, read by no rule.
        SerializeInt(child, piece.col, lowest, highest, head);
        SerializeInt(child, piece.row, lowest, highest, head);
        SerializeInt(child, piece.pixelWidth, 0, highest, head);
        SerializeInt(child, piece.pixelHeight, 0, highest, head);
        child.Finish();
    }
}

void CHutCabinetMG::PuzzleRest()
{
    // The figures' items are where the room's own part put them: every move
    // placed them. A figure read mid-drag is let go where it was drawn.
    PDropPiece(true);
    // Whether the figures as read win is seen at the next frame, also for a
    // save made between such a drop and that frame: it holds no drag to say so.
    m_winCheckDue = !m_solved;
    m_dragIdle = true;
    m_dragSound.SetIdle();
}
