/*
 * Implements a game room on top of CRoomBase. Init runs only for a room that reached ROOM_Loaded:
 * it makes the magic stars, hands the hint animations and animation control the room, and
 * publishes dialogs and objects to the room script. It also loads a frame around a close-up that
 * is smaller than the screen, keeps ShowPos on the screen, and logs hidden objects the player can
 * never click. Each frame, Update drives the base, the hint animations and the animation control,
 * and Render draws the stars and the frame once the room is entered. LayoutFrameEdges sizes the
 * frame's edges once at load, and PlaceFrame positions its eight parts on every render. Serialize
 * writes the base first, then the room's own data in a fixed order that reading must follow.
 */
#include "game/app/CGameRoom.h"

#include "engine/core/ClampTo.h"
#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aTiledSprite.h"
#include "engine/graphics/resources/aCursor.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/video/aTheoraVideo.h"
#include "game/app/CAniControl.h"
#include "game/app/CDMHelper.h"
#include "game/app/CHintAnimManager.h"
#include "game/app/CHintSystem.h"
#include "game/app/ItemPress.h"
#include "game/app/CMagicStarManager.h"
#include "game/minigames/CLuaCodeReader.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CJournal.h"
#include "game/ui/CPersComment.h"
#include "game/ui/CPickItems.h"
#include "game/ui/CSolve.h"
#include "quest/objects/CInventoryItem.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjAnimation.h"
#include "quest/objects/CVizObject.h"
#include "quest/objects/CVizObjParticles.h"
#include "quest/objects/CVizObjVideo.h"
#include "quest/script/LuaBind.h"
#include "quest/world/CQeCursor.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

using qe::CLogicItem;
using vorn::aVector2;
using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The edges overlap the corners by three pixels at zoom 1.
constexpr float kEdgeOverlap = 3.0f;
// The resource group in which PLoadFrame looks up the eight frame pieces.
const char* const kFrameGroup = "GamePanel";
// Appended to an item's cursor name to find the cursor shown over that item while the cursor holds
// an item, e.g. "key" gives "key_wi".
const char* const kItemCursorSuffix = "_wi";
// The fewest bytes of one saved item reference (marker and size field).
constexpr uint32_t kItemRefMinBytes = 5;

// Rounded down and saturated: a NaN gives 0.
int32_t PFloor(const double value)
{
    // NaN is the only value unequal to itself. Examples: PFloor(NaN) is 0, PFloor(-2.5) is -3 and
    // PFloor(3e9) is INT32_MAX.
    if (!(value == value))
        return 0;
    const double floored = std::floor(value);
    // The floored value is checked against both limits before the cast, because casting an
    // out-of-range double to int32_t is undefined.
    if (floored <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (floored >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(floored);
}

// Both values are added in 64 bits and clamped to int32_t, so coordinates near the limits saturate
// instead of wrapping.
int32_t PSum(const int64_t a, const int64_t b)
{
    return vorn::ClampTo<int32_t>(a + b);
}

// A fill size: never below 0, at most what 16 bits hold.
int32_t PFillSize(const double value)
{
    // Examples: -4.2 gives 0, 12.9 gives 12 and 70000.0 gives 65535. PLoadFrame's cast to uint16_t
    // therefore keeps every value unchanged.
    const int32_t size = PFloor(value);
    return size < 0 ? 0 : std::min<int32_t>(size, std::numeric_limits<uint16_t>::max());
}

// Builds the prefix of a log line: PHead("Serialize", "hall") gives CGameRoom::Serialize(). Room
// "hall", followed by a space.
std::string PHead(const char* function, const std::string& room)
{
    return std::string("CGameRoom::") + function + "(). Room \"" + room + "\", ";
}

// Returns the item's current visual object as a T, or null when the item is null or that object is
// of another type.
template <class T> T* PVizAs(const CLogicItem* item)
{
    if (item == nullptr)
        return nullptr;
    return dynamic_cast<T*>(item->GetCurrentVizObject().get());
}

} // namespace

// ---------------------------------------------------------------------------
// The close-up frame

const char* const CloseupFrame::kPieceNames[CloseupFrame::PieceCount] = {
    "close_style_left_top", "close_style_right_top", "close_style_left_bot", "close_style_right_bot",
    "close_style_left",     "close_style_right",     "close_style_top",      "close_style_bot"};

CloseupFrame::CloseupFrame() = default;
CloseupFrame::~CloseupFrame() = default;

// Copies by assignment. Piece pointers are copied as they are, while each tiled edge is cloned so
// that two frames never share one.
CloseupFrame::CloseupFrame(const CloseupFrame& other)
{
    *this = other;
}

CloseupFrame& CloseupFrame::operator=(const CloseupFrame& other)
{
    if (this == &other)
        return *this;
    for (int32_t i = 0; i < PieceCount; ++i)
        pieces[i] = other.pieces[i];
    for (int32_t i = 0; i < EdgeCount; ++i)
        edges[i] = other.edges[i] ? std::make_unique<vorn::aTiledSprite>(*other.edges[i]) : nullptr;
    return *this;
}

// True only when all eight pieces and all four edges exist. PLoadFrame stops at the first missing
// piece, so a partly loaded frame is never drawn.
bool CloseupFrame::IsComplete() const
{
    for (const vorn::Sprite* piece : pieces)
        if (piece == nullptr)
            return false;
    for (const auto& edge : edges)
        if (!edge)
            return false;
    return true;
}

// The frame's total width is the left side, plus the content, plus the right side. Top and bottom
// edges fill that width minus their two corners; left and right edges do the same with the height.
// Example: Left 20, w 600, Right 20, LeftTop 30 and RightTop 30 give totalW 640 and a top fill of
// 580, as high as the Top piece.
FrameEdgeSizes CGameRoom::LayoutFrameEdges(const FramePieceSizes& p, const float w, const float h)
{
    using F = CloseupFrame;
    const double totalW = double(p[F::Left].w) + w + p[F::Right].w;
    const double totalH = double(p[F::Top].h) + h + p[F::Bottom].h;
    FrameEdgeSizes edges;
    edges[F::EdgeTop] = {PFillSize(totalW - p[F::LeftTop].w - p[F::RightTop].w), PFillSize(p[F::Top].h)};
    edges[F::EdgeBottom] = {PFillSize(totalW - p[F::LeftBottom].w - p[F::RightBottom].w),
                            PFillSize(p[F::Bottom].h)};
    edges[F::EdgeLeft] = {PFillSize(p[F::Left].w), PFillSize(totalH - p[F::LeftTop].h - p[F::LeftBottom].h)};
    edges[F::EdgeRight] = {PFillSize(p[F::Right].w),
                           PFillSize(totalH - p[F::RightTop].h - p[F::RightBottom].h)};
    return edges;
}

// Slots 0 to 7 hold, in order, the left-top corner, top edge, right-top corner, left edge,
// left-bottom corner, bottom edge, right-bottom corner and right edge. The origin is the position
// minus the scaled left width and top height, so the content starts at the position. Example: zoom
// 1, position (100,50), Left.w 20 and Top.h 16 give x0 80 and y0 34.
FrameLayout CGameRoom::PlaceFrame(const FramePieceSizes& p, const FrameEdgeSizes& e, const aVector2& position,
                                  const aVector2& zoom)
{
    using F = CloseupFrame;
    const double sx = zoom.x;
    const double sy = zoom.y;
    const auto W = [sx](const FrameSize& size) { return PFloor(size.w * sx); };
    const auto H = [sy](const FrameSize& size) { return PFloor(size.h * sy); };
    // The overlap is scaled by the horizontal zoom (6 at zoom 2), and that one value also shifts
    // the vertical offsets.
    const int32_t o = PFloor(kEdgeOverlap * sx);
    const int32_t x0 = PFloor(position.x - p[F::Left].w * sx);
    const int32_t y0 = PFloor(position.y - p[F::Top].h * sy);
    const FrameSize& lt = p[F::LeftTop];
    const FrameSize& rt = p[F::RightTop];
    const FrameSize& lb = p[F::LeftBottom];
    const FrameSize& rb = p[F::RightBottom];
    const FrameSize& top = e[F::EdgeTop];
    const FrameSize& bottom = e[F::EdgeBottom];
    const FrameSize& left = e[F::EdgeLeft];
    const FrameSize& right = e[F::EdgeRight];
    // The outer bottom is measured down the left column and the outer right across the top row.
    // The bottom-right corner, the bottom edge and the right edge are aligned to these two lines.
    const int32_t b = PSum(PSum(PSum(y0, H(lt)), H(left)), H(lb));
    const int32_t r = PSum(PSum(PSum(x0, W(lt)), W(top)), W(rt));
    FrameLayout layout;
    layout[0] = {x0, y0, W(lt), H(lt)};
    layout[1] = {PSum(x0, W(lt)), PSum(y0, o), W(top), H(top)};
    layout[2] = {PSum(PSum(x0, W(lt)), W(top)), y0, W(rt), H(rt)};
    layout[3] = {PSum(x0, o), PSum(y0, H(lt)), W(left), H(left)};
    layout[4] = {x0, PSum(PSum(y0, H(lt)), H(left)), W(lb), H(lb)};
    // Each edge is set o pixels inside the outer border. The bottom edge is aligned to b and then
    // raised, and the right edge is aligned to r and then moved left.
    layout[5] = {PSum(x0, W(lb)), PSum(PSum(b, -int64_t(o)), -int64_t(H(bottom))), W(bottom), H(bottom)};
    layout[6] = {PSum(PSum(x0, W(lb)), W(bottom)), PSum(b, -int64_t(H(rb))), W(rb), H(rb)};
    layout[7] = {PSum(PSum(r, -int64_t(o)), -int64_t(W(right))), PSum(y0, H(rt)), W(right), H(right)};
    return layout;
}

// ---------------------------------------------------------------------------
// Life

CGameRoom::CGameRoom()
    : m_hintAnims(std::make_unique<CHintAnimManager>()), m_aniControl(std::make_unique<CAniControl>())
{
}

CGameRoom::~CGameRoom() = default;

// The copy gets fresh hint animation and animation control managers and no magic stars. It shares
// the same particle-control items.
CGameRoom::CGameRoom(const CGameRoom& other)
    : CRoomBase(other), m_solveData(other.m_solveData), m_hintAnims(std::make_unique<CHintAnimManager>()),
      m_frame(other.m_frame), m_showPos(other.m_showPos), m_closeupOriginX(other.m_closeupOriginX),
      m_closeupOriginY(other.m_closeupOriginY), m_aniControl(std::make_unique<CAniControl>()),
      m_particleControls(other.m_particleControls)
{
    // The copy's showing position is its own.
    if (m_showPos)
        m_showPos = std::make_shared<aVector2>(*m_showPos);
}

void CGameRoom::Init(const vorn::aFileSystem::aOptionsFile& roomIni, const vorn::Rect& sceneRect)
{
    CRoomBase::Init(roomIni, sceneRect);
    // A room the base did not load gets no stars, dialogs, frame or checks.
    if (GetState() != ROOM_Loaded)
        return;
    // The stars are built on the item manager, which the base Init provides.
    m_stars = std::make_unique<CMagicStarManager>(GetItemManager());
    m_hintAnims->SetRoom(this);
    m_aniControl->SetRoom(this);

    PWrapDialog<CPersComment>("comment");
    PWrapDialog<CGamePanel>("game_panel");
    PWrapDialog<CPickItems>("pick_panel");
    PWrapDialog<CJournal>("journal");
    PWrapDialog<CSolve>("solve");
    GetScript().SetGlobalObject(m_stars.get(), "stars");
    GetScript().SetGlobalObject(CHintSystem::GetInstance(), "hint");
    if (CHintSystem* const hints = CHintSystem::GetInstance(); hints != nullptr && GetItemManager() != nullptr)
        hints->ReportArrowPorts(GetName(), *GetItemManager());

    const vorn::aGraphServer* const graphics = vorn::aGraphServer::GetServer();
    if (graphics != nullptr)
    {
        const auto screen = graphics->GetScreenRect();
        const float w = GetWidth();
        const float h = GetHeight();
        // Example: on a 1024 x 768 screen, a 600 x 400 room gets a frame, while a 1024 x 768 room
        // fills the screen and gets none.
        if (static_cast<float>(screen.w) > w || static_cast<float>(screen.h) > h)
            PLoadFrame(w, h);
    }

    if (roomIni.HasSectionKey("Room", "ShowPos"))
    {
        const std::string text = roomIni.GetSectionKey("Room", "ShowPos");
        char* end = nullptr;
        // The second number is parsed from where the first ended. "120" gives (120,0), and text
        // with no number gives (0,0), because end then stays at the start of the text.
        const double x = std::strtod(text.c_str(), &end);
        const double y = std::strtod(end, nullptr);
        // "nan", "inf" or a number beyond a float would put the close-up
        // nowhere: such a number counts as 0.
        const auto usable = [](const double value)
        {
            return std::isfinite(value) && std::fabs(value) <= std::numeric_limits<float>::max()
                       ? static_cast<float>(value)
                       : 0.0f;
        };
        // A close-up shown past the screen's edge leaves the player no way back:
        // it is held on the screen, with a line naming the file and its line.
        const auto screen = graphics != nullptr ? graphics->GetScreenRect()
                                                : decltype(graphics->GetScreenRect()){0, 0, 1024, 768};
        // Example: on a 1024 wide screen, a 600 wide room gives maxX 424, so ShowPos "500 100"
        // shows at (424,100) and is logged. A room wider than the screen gives maxX 0.
        const float maxX = std::max(0.0f, static_cast<float>(screen.w) - GetWidth());
        const float maxY = std::max(0.0f, static_cast<float>(screen.h) - GetHeight());
        const aVector2 read(usable(x), usable(y));
        const aVector2 held(std::clamp(read.x, 0.0f, maxX), std::clamp(read.y, 0.0f, maxY));
        // A NaN is logged even when the 0 it becomes lies on the screen.
        if (held != read || std::isnan(x) || std::isnan(y))
            vorn::LogLine("ShowPos " + vorn::QuoteString(text) + " at " +
                          vorn::QuoteString(roomIni.GetFileName()) + " line " +
                          std::to_string(roomIni.GetLine("Room", "ShowPos")) + " puts the close-up (" +
                          std::to_string(int64_t(GetWidth())) + " x " + std::to_string(int64_t(GetHeight())) +
                          ") off the screen (" + std::to_string(screen.w) + " x " + std::to_string(screen.h) +
                          "): it shows at " + std::to_string(int64_t(held.x)) + " " +
                          std::to_string(int64_t(held.y)) + ".");
        m_showPos = std::make_shared<aVector2>(held);
    }
    // Runs on every Init of a loaded room and only writes log lines.
    PTellUnclickableHiddenObjects();
}

namespace
{

// What judging whether hidden objects take a click may cost at most, in hit tests, per room.
constexpr int64_t kMostClickHitTests = 1 << 16;

} // namespace

// Walks the draw list and reports each hidden object that is not clickable, lies outside the room,
// or is judged Covered by clickable items drawn after it. passesOn tells the judge which covering
// items may go away during play.
void CGameRoom::PTellUnclickableHiddenObjects() const
{
    qe::CLogicItemManager* const items = GetItemManager();
    lua_State* const L = GetLuaState();
    if (items == nullptr)
        return;
    // True when the room script defines a global function of that name. The function is popped so
    // the Lua stack is left as it was.
    const auto hasFunction = [L](const std::string& name)
    {
        if (L == nullptr || !qe::LuaGetGlobalFunction(L, name.c_str()))
            return false;
        lua_pop(L, 1);
        return true;
    };
    // Another hidden object goes when it is found, and one the script answers or names may go
    // too. Asked once an item: its answer is asked again at every point it covers. The script's
    // text is read only once an item might cover one.
    std::map<std::string, bool> goes;
    std::set<std::string> named;
    bool read = false;
    // Answers are memoized in goes. A hidden object always goes. Any other item goes if
    // ScriptMayTakeAwayItem says so, using the item names read from the room's script file, which
    // is read at most once and only when first needed.
    const auto passesOn = [&](const std::string& name)
    {
        const auto known = goes.find(name);
        if (known != goes.end())
            return known->second;
        const qe::CLogicItem* const item = items->GetItem(name, false);
        if (item != nullptr && item->IsISpyItem())
            return goes[name] = true;
        if (!read)
        {
            read = true;
            vorn::aFileSystem::AnsiFile script;
            if (!GetScriptFile().IsEmpty() && vorn::aFileSystem::FileExists(GetScriptFile()) &&
                script.Load(GetScriptFile(), false))
            {
                const std::vector<std::string> lines(script.GetLines().begin(), script.GetLines().end());
                for (auto& [line, itemName] : LuaRoomItemNames(lines))
                    named.insert(std::move(itemName));
            }
        }
        return goes[name] = ScriptMayTakeAwayItem(hasFunction, named, name);
    };
    const qe::CLogicItemManager::ItemList& drawList = items->GetDrawList();
    const vorn::aVector2 room = GetRoomSize();
    // Starts at the per-room budget. The same variable is passed to every judgement in the loop
    // below.
    int64_t hitTests = kMostClickHitTests;
    for (size_t at = 0; at < drawList.size(); ++at)
    {
        const qe::CLogicItem* const item = drawList[at];
        if (!item->IsISpyItem())
            continue;
        const std::string& name = item->GetName();
        std::string why;
        // The ini key that the log line's source description points at: Position by default,
        // Clickable for an item flagged unclickable.
        const char* key = "Position";
        std::vector<std::string> over;
        if (!item->IsClickable())
        {
            why = "(Clickable=0)";
            key = "Clickable";
        }
        else if (ItemOutsideRoom(*item, room))
            why = "(it lies outside the room)";
        else
        {
            const PressVerdict verdict = JudgeItemPress(drawList, at, room, passesOn, hitTests, over);
            // NotJudged ends the whole check after one line, so no later hidden object in the room
            // is reported.
            if (verdict == PressVerdict::NotJudged)
            {
                vorn::LogLine("CGameRoom::Init(). Room " + vorn::QuoteString(GetName()) + ", whether hidden object " +
                              vorn::QuoteString(name) +
                              " (and each one after it) takes a click is not judged: the room's items are too many "
                              "or too large to test here (vorn-check judges it).");
                return;
            }
            // Only a Covered verdict is logged; every other verdict moves on to the next item.
            if (verdict != PressVerdict::Covered)
                continue;
            std::string names;
            // Example: covers a and b give "a", "b", each quoted and joined by a comma.
            for (const std::string& cover : over)
                names += (names.empty() ? "" : ", ") + vorn::QuoteString(cover);
            why = "(it lies under " + names + ", clickable and drawn after it)";
        }
        vorn::LogLine("CGameRoom::Init(). Room " + vorn::QuoteString(GetName()) + ", hidden object " +
                      vorn::QuoteString(name) + " takes no click " + why +
                      ": the player finds it by clicking it, so a task that asks for it can never be done (" +
                      items->GetVizObjectManager().DescribeSource(name, key) + ").");
    }
}

// Publishes the dialog of that type as a script global. A missing dialog is logged (under the name
// LuaWrapDialog) and the global is left unset.
template <class Dialog> void CGameRoom::PWrapDialog(const char* const global)
{
    Dialog* const dialog = CDMHelper::GetDialog<Dialog>();
    if (dialog == nullptr)
    {
        vorn::LogLine("CGameRoom::LuaWrapDialog(). Error get dialog: " + Dialog::ClassTypeName());
        return;
    }
    GetScript().SetGlobalObject(dialog, global);
}

// Loads the pieces in kPieceNames order and stops at the first missing one, so the frame stays
// incomplete. Each edge is a tiled sprite built from one side piece's image and rectangle, and
// sources names that piece for each edge index.
void CGameRoom::PLoadFrame(const float w, const float h)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    if (resources == nullptr)
        return;
    FramePieceSizes sizes;
    for (int32_t i = 0; i < CloseupFrame::PieceCount; ++i)
    {
        m_frame.pieces[i] = resources->GetSprite(CloseupFrame::kPieceNames[i], kFrameGroup, false);
        if (m_frame.pieces[i] == nullptr)
            return;
        sizes[i] = {m_frame.pieces[i]->GetWidth(), m_frame.pieces[i]->GetHeight()};
    }
    const FrameEdgeSizes edges = LayoutFrameEdges(sizes, w, h);
    const int32_t sources[CloseupFrame::EdgeCount] = {CloseupFrame::Left, CloseupFrame::Right,
                                                      CloseupFrame::Top, CloseupFrame::Bottom};
    for (int32_t i = 0; i < CloseupFrame::EdgeCount; ++i)
    {
        const vorn::Sprite& side = *m_frame.pieces[sources[i]];
        m_frame.edges[i] = std::make_unique<vorn::aTiledSprite>(side.GetImage(), side.GetRect());
        // LayoutFrameEdges already held both values within 0..65535.
        m_frame.edges[i]->SetFillSize(static_cast<uint16_t>(edges[i].w), static_cast<uint16_t>(edges[i].h));
    }
}

// Rebuilds the sizes from the loaded sprites and the edges' fill sizes, then places the parts at
// the room's current position and zoom.
void CGameRoom::PRenderFrame() const
{
    if (!m_frame.IsComplete())
        return;
    FramePieceSizes sizes;
    for (int32_t i = 0; i < CloseupFrame::PieceCount; ++i)
        sizes[i] = {m_frame.pieces[i]->GetWidth(), m_frame.pieces[i]->GetHeight()};
    FrameEdgeSizes edges;
    for (int32_t i = 0; i < CloseupFrame::EdgeCount; ++i)
        edges[i] = {m_frame.edges[i]->GetFillWidth(), m_frame.edges[i]->GetFillHeight()};
    const aVector2 zoom = GetZoom();
    const FrameLayout layout = PlaceFrame(sizes, edges, GetPosition(), zoom);
    // A script may set any alpha; not a number draws nothing.
    const float alpha = GetAlpha() >= 0.0f ? std::min(GetAlpha(), 1.0f) : 0.0f;
    const vorn::aColor colour((static_cast<uint32_t>(alpha * 255.0f) << 24) | 0x00FFFFFFu);
    using F = CloseupFrame;
    // Both tables are indexed like the layout: corners fill the even slots and edges the odd ones,
    // so each slot has exactly one non-null entry.
    const vorn::Sprite* const corners[8] = {
        m_frame.pieces[F::LeftTop],    nullptr, m_frame.pieces[F::RightTop],    nullptr,
        m_frame.pieces[F::LeftBottom], nullptr, m_frame.pieces[F::RightBottom], nullptr};
    const vorn::aTiledSprite* const sides[8] = {
        nullptr, m_frame.edges[F::EdgeTop].get(),    nullptr, m_frame.edges[F::EdgeLeft].get(),
        nullptr, m_frame.edges[F::EdgeBottom].get(), nullptr, m_frame.edges[F::EdgeRight].get()};
    for (size_t i = 0; i < layout.size(); ++i)
    {
        const aVector2 at(static_cast<float>(layout[i].x), static_cast<float>(layout[i].y));
        if (corners[i] != nullptr)
            corners[i]->Draw(&at, colour, &zoom);
        else
            sides[i]->Draw(&at, colour, &zoom);
    }
}

// ---------------------------------------------------------------------------
// The room's frame

void CGameRoom::Update(const float dt)
{
    CRoomBase::Update(dt);
    m_hintAnims->Update();
    m_aniControl->Update();
}

void CGameRoom::Render()
{
    CRoomBase::Render();
    // The base always renders; the stars and the frame only in an entered room.
    if (GetState() != ROOM_Entered)
        return;
    // Stars are drawn only at full alpha, so never while the room fades.
    if (m_stars && GetAlpha() == 1.0f)
        m_stars->Render(GetPosition(), GetAlpha());
    PRenderFrame();
}

void CGameRoom::OnExit()
{
    CRoomBase::OnExit();
    // Leaving the room hides every registered particle control and empties the list.
    PHideParticleControls();
}

void CGameRoom::PHideParticleControls()
{
    std::vector<CLogicItem*> items;
    // The member list is emptied before any item is hidden, so it never holds entries already
    // hidden.
    items.swap(m_particleControls);
    for (CLogicItem* const item : items)
        item->SetVisible(false);
}

void CGameRoom::CheatSkip()
{
    CRoomBase::CheatSkip();
}

// ---------------------------------------------------------------------------
// The mouse

bool CGameRoom::OnMouseEnterOnBack()
{
    // The way-back cursor only where a click on the background goes back: a room
    // whose script does not answer that click shows the arrow there.
    if (!CRoomBase::OnMouseEnterOnBack() && PAnswersBackClick())
    {
        if (qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance())
            cursor->SetType("dir_bottom");
    }
    // Returns true whether or not the cursor was changed.
    return true;
}

bool CGameRoom::PAnswersBackClick() const
{
    lua_State* const L = GetLuaState();
    if (L == nullptr || !qe::LuaGetGlobalFunction(L, "OnMouseClickOnBack"))
        return false;
    lua_pop(L, 1);
    return true;
}

// Acts only while the cursor holds an item. The "_wi" cursor is set only when such a cursor
// resource exists; otherwise the cursor stays as the base left it.
void CGameRoom::PSetWiCursor(const CLogicItem* const item) const
{
    qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    if (item == nullptr || cursor == nullptr || resources == nullptr || !cursor->IsItemExisting())
        return;
    const std::string name = item->GetCurrentCursorName() + kItemCursorSuffix;
    if (resources->GetTyped<vorn::aCursor>(name, std::string(), false) != nullptr)
        cursor->SetType(name);
}

void CGameRoom::OnMouseEnterOnItem(CLogicItem* const item)
{
    CRoomBase::OnMouseEnterOnItem(item);
    // Called after the base, so it replaces the cursor the base chose.
    PSetWiCursor(item);
}

void CGameRoom::OnMouseMoveOverItem(CLogicItem* const item, const vorn::Point& point,
                                    const vorn::Point& previous)
{
    CRoomBase::OnMouseMoveOverItem(item, point, previous);
    PSetWiCursor(item);
}

bool CGameRoom::OnMouseClickOnItem(CLogicItem* const item, const vorn::Point& point, const int32_t button)
{
    // Order: hint animations first, then the hint system, then the base handles the click and
    // gives the result.
    m_hintAnims->OnItemClick(button, item);
    if (CHintSystem* const hints = CHintSystem::GetInstance(); hints != nullptr && item != nullptr)
        hints->OnClickItem(item->GetName(), GetName());
    return CRoomBase::OnMouseClickOnItem(item, point, button);
}

bool CGameRoom::PickItem(CLogicItem* const item, const bool toInventory)
{
    // The pick's script event may change the item: its name is kept first.
    const std::string name = item != nullptr ? item->GetName() : std::string();
    if (!CRoomBase::PickItem(item, toInventory))
        return false;
    // Only a pick into the inventory marks the item as taken, using the name kept before the pick.
    if (CHintSystem* const hints = CHintSystem::GetInstance(); hints != nullptr && toInventory)
        hints->MarkItemTaken(name, GetName());
    return true;
}

bool CGameRoom::OnClickItemOnItem(CLogicItem* const item, const vorn::Point& point, const int32_t button)
{
    m_hintAnims->OnItemClick(button, item);
    const qe::CQeCursor* const cursor = qe::CQeCursor::GetInstance();
    // The held item's name is read before the base handles the click, because a handled use may
    // take the item off the cursor.
    const std::string used =
        cursor != nullptr && cursor->GetItem() != nullptr ? cursor->GetItem()->GetName() : std::string();
    const bool handled = CRoomBase::OnClickItemOnItem(item, point, button);
    if (!handled)
    {
        // An unhandled use adds the player's next remark and returns false.
        if (auto* const comment = CDMHelper::GetDialog<CPersComment>())
            comment->AddNextPlayerRemark();
        return false;
    }
    // Used up: the cursor no longer holds an item of that name.
    const bool usedUp = cursor == nullptr || !cursor->IsItemNameEqual(used);
    CHintSystem* const hints = CHintSystem::GetInstance();
    if (usedUp && hints != nullptr && item != nullptr)
        hints->OnUseItem(used, item->GetName(), GetName());
    return true;
}

// ---------------------------------------------------------------------------
// Hints and watches

int32_t CGameRoom::ShowNextHint()
{
    return m_hintAnims->ShowNextHint();
}

void CGameRoom::ShowHint(const std::string& itemName)
{
    m_hintAnims->ShowHint(itemName);
}

void CGameRoom::StopItemHint(const std::string& itemName)
{
    m_hintAnims->StopItemHint(itemName);
}

void CGameRoom::StopHints()
{
    m_hintAnims->StopAll();
}

void CGameRoom::AddCtrlAnimation(const std::string& itemName, const int32_t frame)
{
    m_aniControl->AddControlItem(itemName, frame);
}

void CGameRoom::FlushAniControl()
{
    m_aniControl->Flush();
}

// Stored as two floats and saved and restored by PSerializeOwn.
void CGameRoom::SetCloseupOrigin(const aVector2& origin)
{
    m_closeupOriginX = origin.x;
    m_closeupOriginY = origin.y;
}

// ---------------------------------------------------------------------------
// Script operations

int32_t CGameRoom::GetVideoFrame(const std::string& itemName) const
{
    // Returns -1 when there is no item manager, no such item, no video object or no stream.
    const qe::CLogicItemManager* const items = GetItemManager();
    const CLogicItem* const item = items != nullptr ? items->GetItem(itemName, false) : nullptr;
    auto* const video = PVizAs<qe::CVizObjVideo>(item);
    const vorn::aTheoraVideo* const stream = video != nullptr ? video->GetVideo() : nullptr;
    return stream != nullptr ? stream->GetCurrentFrame() : -1;
}

void CGameRoom::VideoSeekToEnd(CLogicItem* const item)
{
    if (auto* const video = PVizAs<qe::CVizObjVideo>(item))
    {
        vorn::aTheoraVideo* const stream = video->GetVideo();
        if (stream == nullptr)
            return;
        // Without a known length there is no last frame to go to.
        const int total = stream->GetTotalFrames();
        if (total <= 0)
            return;
        // Example: 10 frames give last 9. Frames are decoded one by one with drawing off, and
        // drawing is switched on before the step that reaches 9, so only the final frame is seen.
        // A failed NextFrame ends the seek early.
        const int last = total - 1;
        stream->SetRenderEnabled(false);
        while (stream->GetCurrentFrame() < last)
        {
            if (stream->GetCurrentFrame() + 1 >= last)
                stream->SetRenderEnabled(true);
            if (!stream->NextFrame())
                break;
        }
        // However the decoding ended, the video is seen again.
        stream->SetRenderEnabled(true);
        return;
    }
    if (auto* const animation = PVizAs<qe::CVizObjAnimation>(item))
    {
        vorn::aAdvAnim& anim = animation->GetAnim();
        const uint32_t count = anim.GetTotalFrames();
        // An animation with no frames, or one whose last frame cannot be set, is logged.
        if (count == 0 || !anim.SetFrame(count - 1))
            vorn::LogLine("VideoSeekToEnd(). Error seek frame " + item->GetName());
    }
}

float CGameRoom::GetVideoTime(CLogicItem* const item) const
{
    auto* const video = PVizAs<qe::CVizObjVideo>(item);
    const vorn::aTheoraVideo* const stream = video != nullptr ? video->GetVideo() : nullptr;
    // Returns 0 when the item is not a video or has no stream.
    return stream != nullptr ? stream->GetVideoTime() : 0.0f;
}

void CGameRoom::StopEmitter(CLogicItem* const item)
{
    auto* const particles = PVizAs<qe::CVizObjParticles>(item);
    // Stopping emission leaves particles already emitted.
    if (particles != nullptr && particles->GetParticlesGroup() != nullptr)
        particles->GetParticlesGroup()->StopEmission();
}

// The item is registered once and is hidden again on exit or after loading a save. An unknown name
// is logged.
void CGameRoom::AddControlForParticleSys(const std::string& itemName)
{
    const qe::CLogicItemManager* const items = GetItemManager();
    CLogicItem* const item = items != nullptr ? items->GetItem(itemName, false) : nullptr;
    if (item == nullptr)
    {
        vorn::LogLine("AddControlForParticleSys(). Error find item: " + itemName);
        return;
    }
    if (std::find(m_particleControls.begin(), m_particleControls.end(), item) == m_particleControls.end())
        m_particleControls.push_back(item);
}

void CGameRoom::BindLua(lua_State* L)
{
    // The class is registered once per Lua state; a later call finds it existing and returns.
    qe::LuaObjectClass cls(L, "CGameRoom", qe::LuaIndexStyle::Chained);
    if (!cls.IsNew())
        return;
    // The methods go in before the base: with the base as metatable, a new
    // key would reach the base's property setter.
    cls.Method("GetVideoFrame", &CGameRoom::GetVideoFrame)
        .Method("AddCtrlAnimation", &CGameRoom::AddCtrlAnimation)
        .Method("VideoSeekToEnd", &CGameRoom::VideoSeekToEnd)
        .Method("GetVideoTime", &CGameRoom::GetVideoTime)
        .Method("StopEmitter", &CGameRoom::StopEmitter)
        .Method("AddControlForParticleSys", &CGameRoom::AddControlForParticleSys)
        .Base(&qe::CRoomBase::RegisterLuaClass);
}

void CGameRoom::GetMetaTable(lua_State* L)
{
    // The metatable is the bound class.
    BindLua(L);
}

// ---------------------------------------------------------------------------
// Saving

void CGameRoom::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    // The base goes first, in an unnamed child, and the room's own data follows. After reading,
    // the restored particle controls are hidden and the list is emptied.
    qe::SerializeInUnnamedChild(unit, [this](aSerializeUnit& child) { CRoomBase::Serialize(child, 0); });
    PSerializeOwn(unit);
    if (unit.GetMode() == aSerializeUnit::ModeRead)
        PHideParticleControls();
}

// Order: stars, solve data, hint animations, origin x and y, then the count and item references.
// Solve data, origin and controls are read into locals and stored only once everything has been
// read and checked; a refused value is logged and throws BadSize.
void CGameRoom::PSerializeOwn(aSerializeUnit& unit)
{
    using namespace vorn::aSerialize;
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    const auto refuse = [this](const std::string& text)
    {
        vorn::LogLine(PHead("Serialize", GetName()) + text);
        throw aSerializeException(aSerializeException::BadSize);
    };
    // Without the stars that Init makes, nothing is read or written.
    if (!m_stars)
        throw aSerializeException(aSerializeException::ObjectNotCreated, L"magic stars");

    qe::SerializeInUnnamedChild(unit, [this](aSerializeUnit& child) { m_stars->Serialize(child); });
    SolveData solve = m_solveData;
    qe::SerializeInUnnamedChild(unit,
                                [&](aSerializeUnit& child)
                                {
                                    SerializeBool(child, solve.allowed);
                                    SerializeFloat(child, solve.rechargeTime);
                                });
    if (reading && !std::isfinite(solve.rechargeTime))
        refuse("the saved recharge time is no finite number!");
    qe::SerializeInUnnamedChild(unit, [&](aSerializeUnit& child) { m_hintAnims->Serialize(child); });
    float originX = m_closeupOriginX;
    float originY = m_closeupOriginY;
    SerializeFloat(unit, originX);
    SerializeFloat(unit, originY);
    if (reading && (!std::isfinite(originX) || !std::isfinite(originY)))
        refuse("the saved close-up origin is no finite number!");

    uint32_t count = static_cast<uint32_t>(m_particleControls.size());
    unit.SerializeSize(count);
    // The count is checked against at least kItemRefMinBytes per reference before a vector of that
    // many references is made.
    unit.CheckCount(count, kItemRefMinBytes);
    std::vector<CLogicItem*> controls =
        reading ? std::vector<CLogicItem*>(count, nullptr) : m_particleControls;
    for (CLogicItem*& item : controls)
        qe::CLogicItemManager::SerializeItemRef(unit, item, false, GetItemManager());

    if (!reading)
        return;
    m_solveData = solve;
    SetCloseupOrigin(aVector2(originX, originY));
    m_particleControls.clear();
    // References that resolve to no item, and duplicates, are dropped.
    for (CLogicItem* const item : controls)
        if (item != nullptr &&
            std::find(m_particleControls.begin(), m_particleControls.end(), item) == m_particleControls.end())
            m_particleControls.push_back(item);
}
