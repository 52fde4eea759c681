#include "game/minigames/CSlingshot.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aEventSender.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/graphics/pictures/Sprite.h"
#include "game/minigames/CLuaCodeReader.h"
#include "game/minigames/MinigameLua.h"
#include "game/minigames/MinigameSave.h"
#include "quest/objects/CLogicItem.h"
#include "quest/objects/CLogicItemManager.h"
#include "quest/objects/CVizObjSprite.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/world/CRoomSoundFx.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

using vorn::aVector2;
using vorn::aFileSystem::aOptionsFile;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// The aiming area is given in a 2048 x 1536 frame.
constexpr float kFrameWidth = 2048.0f;
constexpr float kFrameHeight = 1536.0f;
const vorn::Rect kAimArea(700, 1100, 900, 160);
constexpr float kDistanceRef = 0.9505208134651184f;
constexpr float kArcTop = 0.5859375f;
constexpr float kArcBottom = -0.0651041641831398f;

int16_t PSlingToInt16(const float value)
{
    return static_cast<int16_t>(std::clamp<int32_t>(qe::TruncateToInt(value), INT16_MIN, INT16_MAX));
}

uint16_t PSlingToUInt16(const float value)
{
    return static_cast<uint16_t>(std::clamp<int32_t>(qe::TruncateToInt(value), 0, UINT16_MAX));
}

// Half-open, in a wide type: the rectangle's own test wraps points to 16 bits.
bool PInArea(const vorn::Rect& area, const aVector2& point)
{
    const int64_t x = qe::TruncateToInt(point.x);
    const int64_t y = qe::TruncateToInt(point.y);
    return area.x <= x && x < int64_t(area.x) + area.w && area.y <= y && y < int64_t(area.y) + area.h;
}

aVector2 PSize(const qe::CLogicItem* item)
{
    return aVector2(item->GetWidth(), item->GetHeight());
}

aVector2 PSlingItemCentre(const qe::CLogicItem* item)
{
    return item->GetPosition() + PSize(item) * 0.5f;
}

bool PIsNamePart(const char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
}

} // namespace

namespace
{
constexpr float kSightFactor = 4.75f;

vorn::Rect PScaledAimArea(const aVector2& size)
{
    return vorn::Rect(PSlingToInt16(size.x * float(kAimArea.x) / kFrameWidth),
                      PSlingToInt16(size.y * float(kAimArea.y) / kFrameHeight),
                      PSlingToUInt16(size.x * float(kAimArea.w) / kFrameWidth),
                      PSlingToUInt16(size.y * float(kAimArea.h) / kFrameHeight));
}
} // namespace

SlingshotReach SlingshotSightReach(const aVector2& roomSize, const aVector2& stoneAt, const aVector2& stoneSize,
                                   const aVector2& sightAt, const aVector2& sightSize)
{
    const vorn::Rect area = PScaledAimArea(roomSize);
    const aVector2 stone = stoneAt + stoneSize * 0.5f;
    const aVector2 sight = sightAt + sightSize * 0.5f;
    // The sight moves by (-d.x, -4.75 d.y) as the stone's centre moves by d.
    SlingshotReach reach;
    reach.left = sight.x - (float(area.x) + float(area.w) - stone.x);
    reach.right = sight.x + (stone.x - float(area.x));
    reach.top = sight.y - kSightFactor * (float(area.y) + float(area.h) - stone.y);
    reach.bottom = sight.y + kSightFactor * (stone.y - float(area.y));
    return reach;
}

vorn::Rect SlingshotNestArea(const aVector2& nestAt, const aVector2& nestSize)
{
    return vorn::Rect(PSlingToInt16(nestAt.x), PSlingToInt16(nestAt.y), PSlingToUInt16(nestSize.x),
                      PSlingToUInt16(nestSize.y));
}

bool SlingshotNestReachable(const SlingshotReach& reach, const aVector2& sightCentre, const vorn::Rect& nest)
{
    for (const float value : {reach.left, reach.right, reach.top, reach.bottom, sightCentre.x, sightCentre.y})
        if (!std::isfinite(value))
            return true;
    if (PInArea(nest, sightCentre))
        return true;
    // The truncated centres take every whole number between the truncated ends.
    const auto meets = [](const float from, const float to, const int64_t begin, const int64_t size)
    {
        return size > 0 && begin <= int64_t(qe::TruncateToInt(to)) &&
               int64_t(qe::TruncateToInt(from)) < begin + size;
    };
    return meets(reach.left, reach.right, nest.x, nest.w) && meets(reach.top, reach.bottom, nest.y, nest.h);
}

namespace
{

template <class Lines> std::vector<SlingshotScriptProblem> PScriptProblems(const Lines* const lines)
{
    if (lines == nullptr)
        return {{0, "the room has no script, so nothing calls room:Start(): the slingshot takes no press and the "
                    "player has no way on"}};
    // A start heard only after a shot (in the end events' bodies) never gives the first
    // one. The bodies are told by the blocks' words; a script whose blocks do not add up
    // is judged on any start. The names are judged as they come: a script may be large.
    static const char* const kReaders[] = {"dofile", "require", "loadfile", "loadstring", "load"};
    const auto isEnd = [](const std::string& name) { return name == "OnNotPuzzleWin" || name == "OnPuzzleWin"; };
    bool startedBefore = false;
    bool startedAfter = false;
    bool reads = false;
    bool balanced = true;
    int depth = 0;
    int handler = -1;
    // The last two names outside texts ("=" among them), and a "function" at the top waiting for its name.
    std::string last;
    std::string beforeLast;
    bool functionOpened = false;
    const auto feed = [&](const std::string& name, const bool quoted)
    {
        if (name == "Start")
            (handler >= 0 ? startedAfter : startedBefore) = true;
        for (const char* const reader : kReaders)
            reads = reads || name == reader;
        if (quoted)
        {
            functionOpened = false;
            return;
        }
        if (functionOpened && isEnd(name))
            handler = depth - 1;
        functionOpened = false;
        if (name == "function" || name == "do" || name == "if" || name == "repeat")
        {
            if (name == "function" && handler < 0 && depth == 0)
            {
                functionOpened = true;
                if (last == "=" && isEnd(beforeLast))
                    handler = depth;
            }
            ++depth;
        }
        else if (name == "end" || name == "until")
        {
            balanced = balanced && depth > 0;
            depth = std::max(depth - 1, 0);
            if (handler == depth)
                handler = -1;
        }
        beforeLast = std::move(last);
        last = name;
    };

    // The script's names without its comments, each marked when it lies in a text
    // (a call may name "Start" in one). A long comment or text that does not end
    // leaves the rest out, as Lua would refuse it whole anyway.
    CLuaCodeReader reader;
    std::string code;
    std::string quoted;
    for (const std::string& line : *lines)
    {
        code.clear();
        quoted.clear();
        reader.Read(line,
                    [&line, &code, &quoted](const CLuaCodeReader::Span& span)
                    {
                        const bool inText = span.piece == CLuaCodeReader::Piece::QuotedText ||
                                            span.piece == CLuaCodeReader::Piece::LongText;
                        if (inText || span.piece == CLuaCodeReader::Piece::Code)
                        {
                            code.append(line, span.begin, span.end - span.begin);
                            quoted.append(span.end - span.begin, inText ? '1' : '0');
                        }
                        else
                        {
                            // Quotes, brackets and comments part the names around them.
                            code += ' ';
                            quoted += '0';
                        }
                    });
        for (size_t at = 0; at < code.size(); ++at)
        {
            // "=" alone is kept, for "OnNotPuzzleWin = function".
            if (code[at] == '=' && quoted[at] == '0')
            {
                if ((at + 1 == code.size() || code[at + 1] != '=') &&
                    (at == 0 || std::strchr("=~<>", code[at - 1]) == nullptr))
                    feed("=", false);
                continue;
            }
            if (!PIsNamePart(code[at]))
                continue;
            size_t end = at;
            while (end < code.size() && PIsNamePart(code[end]) && quoted[end] == quoted[at])
                ++end;
            feed(code.substr(at, end - at), quoted[at] == '1');
            at = end - 1;
        }
    }
    if (reads || startedBefore || (startedAfter && (!balanced || depth != 0 || reader.IsOpen())))
        return {};
    if (startedAfter)
        return {{0, "room:Start() is called only in OnNotPuzzleWin() or OnPuzzleWin(), which are heard after a "
                    "shot: nothing starts the slingshot for the first one, so it takes no press and the player has "
                    "no way on"}};
    return {{0, "no line calls room:Start(), so the slingshot takes no press and the player has no way on"}};
}

} // namespace

std::vector<SlingshotScriptProblem> SlingshotScriptProblems(const std::vector<std::string>* const lines)
{
    return PScriptProblems(lines);
}

std::vector<SlingshotScriptProblem> SlingshotScriptProblems(const std::deque<std::string>* const lines)
{
    return PScriptProblems(lines);
}

CSlingshot::CSlingshot() = default;
CSlingshot::CSlingshot(const CSlingshot& other) = default;
CSlingshot::~CSlingshot() = default;

void CSlingshot::GetMetaTable(lua_State* L)
{
    BindMinigameTable<CSlingshot>(L, "Slingshot",
                                  {{"Start", &CSlingshot::Start}, {"Stop", &CSlingshot::Stop}});
}

void CSlingshot::PuzzleInit(const aOptionsFile& /*roomIni*/)
{
    m_shooting = SHOOT_None;
    m_aiming = false;
    m_active = false;
    m_solved = false;
    m_flightSpeed = 200.0f;
    m_speedFactor = 1.0f;
    m_aimDiff = 0.0f;
    m_pathLength = 1.0f;
    m_arcFactor = 1.0f;
    m_stonePath = vorn::aCurve();
    m_centerPath = vorn::aCurve();
    m_leftBand.grid.reset();
    m_rightBand.grid.reset();
    m_sounds = GetSoundFx();
    PLogScriptProblems();

    // 1. The frame's values on this room.
    const aVector2 size = GetRoomSize();
    m_aimArea = PScaledAimArea(size);
    m_arcTop = kArcTop * size.y;
    m_arcBottom = kArcBottom * size.y;
    m_distanceRef = kDistanceRef * size.y;

    // 2. The items, their homes and sizes.
    m_center = FindItem("SLINGSHOT_CENTER");
    m_left = FindItem("SLINGSHOT_LEFT");
    m_right = FindItem("SLINGSHOT_RIGHT");
    m_stone = FindItem("SLINGSHOT_STONE");
    m_sight = FindItem("SIGHT");
    m_nest = FindItem("NEST");
    m_slingshot = FindItem("SLINGSHOT");
    m_front = FindItem("N_KUSTI_PERED");
    if (IsInert())
        return;
    m_leftHome = m_left->GetPosition();
    m_rightHome = m_right->GetPosition();
    m_centerHome = m_center->GetPosition();
    m_stoneHome = m_stone->GetPosition();
    m_sightHome = m_sight->GetPosition();
    m_stoneWidth = m_stone->GetWidth();
    m_stoneHeight = m_stone->GetHeight();
    m_centerWidth = m_center->GetWidth();
    m_centerHeight = m_center->GetHeight();
    m_nestArea = SlingshotNestArea(m_nest->GetPosition(), PSize(m_nest));

    // 3. The bands.
    PTakeBand(m_left, m_leftBand);
    PTakeBand(m_right, m_rightBand);

    // 4. The sight's range and the speed of a shot.
    const float s = m_stoneHome.y + m_stoneHeight / 2.0f;
    const float c = m_sightHome.y + m_sight->GetHeight() / 2.0f;
    m_sightTopY = (s - float(m_aimArea.y)) * m_sightFactor + c;
    m_sightBottomY = c - ((float(m_aimArea.y) + float(m_aimArea.h)) - s) * m_sightFactor;
    m_arcFactor = (m_arcTop - m_arcBottom) / (m_sightTopY - m_sightBottomY);
    m_aimDiff = float(m_aimArea.y) - m_sightTopY;
    m_speedFactor = (m_maxSpeed - m_minSpeed) / (m_distanceRef - m_aimDiff);
    // A room size of 0 or no number leaves no aiming range: every shot would
    // fly along a path of no numbers and never end.
    for (const float value : {m_arcTop, m_arcBottom, m_distanceRef, m_sightTopY, m_sightBottomY, m_arcFactor,
                              m_aimDiff, m_speedFactor})
        if (!std::isfinite(value))
        {
            MakeInert(LogHead("Init") + "the room size " + vorn::FloatToString(size.x) + " x " +
                      vorn::FloatToString(size.y) + " gives no aiming range! The puzzle stays inactive.");
            return;
        }
    if (!PNestInReach(size))
        return;

    // 5. Bands drawn after the slingshot, the flying stone after the bushes.
    for (qe::CLogicItem* const item : {m_slingshot, m_front})
    {
        item->SetRenderEvents(true);
        vorn::Utils::aEventSender<qe::CLogicItem>::Connect(item, this, &CSlingshot::PItemRender);
    }
}

bool CSlingshot::PNestInReach(const aVector2& roomSize)
{
    const SlingshotReach reach =
        SlingshotSightReach(roomSize, m_stoneHome, PSize(m_stone), m_sightHome, PSize(m_sight));
    if (SlingshotNestReachable(reach, PSlingItemCentre(m_sight), m_nestArea))
        return true;
    // Every shot would miss: only the skip, ready at once, leads on.
    std::string where;
    if (qe::CLogicItemManager* const items = GetItemManager())
        where = " (" + items->GetVizObjectManager().DescribeSource(m_nest->GetName(), "Position") + ")";
    MakeInert(
        LogHead("Init") + "\"NEST\" at " + std::to_string(m_nestArea.x) + " " + std::to_string(m_nestArea.y) +
        ", " + std::to_string(m_nestArea.w) + " x " + std::to_string(m_nestArea.h) + where +
        " is out of the sight's reach: at the fullest pull the sight's centre goes from " +
        vorn::FloatToString(reach.left) + " to " + vorn::FloatToString(reach.right) + " across and from " +
        vorn::FloatToString(reach.top) + " to " + vorn::FloatToString(reach.bottom) +
        " down, so every shot would miss! The puzzle stays inactive.");
    return false;
}

void CSlingshot::PLogScriptProblems() const
{
    const std::string file = ScriptFileName();
    vorn::aFileSystem::AnsiFile text;
    // A script the file system cannot give whole is the script's own log line: nothing to judge.
    if (!file.empty() && !text.Load(GetScriptFile(), false))
        return;
    // Judged where the file holds its lines (charged there): a script may be large.
    for (const SlingshotScriptProblem& problem : SlingshotScriptProblems(file.empty() ? nullptr : &text.GetLines()))
        vorn::LogLine(LogHead("Init") +
                      (file.empty() ? std::string()
                                    : "its script " + vorn::QuoteString(file) +
                                          (problem.line > 0 ? " line " + std::to_string(problem.line) : "") +
                                          ": ") +
                      problem.text + ".");
}

void CSlingshot::PTakeBand(qe::CLogicItem* const item, CBand& band) const
{
    const auto* const sprite = dynamic_cast<const qe::CVizObjSprite*>(item->GetVizObject(0).get());
    if (sprite == nullptr)
    {
        vorn::LogLine(LogHead("Init") + "item " + vorn::QuoteString(item->GetName()) +
                      " shows no sprite: its band is not drawn!");
        return;
    }
    const vorn::Sprite* const picture = sprite->GetSprite();
    band.size = vorn::Point(picture->GetWidth(), picture->GetHeight());
    band.grid = std::make_unique<vorn::aDistortionGrid>(2, 2);
    band.grid->SetImage(&picture->GetImage(), &picture->GetRect());
}

int CSlingshot::PItemRender(qe::CLogicItem* const item, const int32_t code, void* /*data*/)
{
    if (IsInert() || code != qe::CLogicItem::EVENT_AfterRender)
        return 0;
    if (item == m_slingshot && m_active)
    {
        if (m_leftBand.grid)
            m_leftBand.grid->Draw(m_leftHome.x, m_leftHome.y, 1.0f);
        if (m_rightBand.grid)
            m_rightBand.grid->Draw(m_rightHome.x, m_rightHome.y, 1.0f);
    }
    else if (item == m_front && m_shooting != SHOOT_None)
    {
        const qe::CVizObjectPtr stone = m_stone->GetVizObject(0);
        const vorn::Sprite* const sprite = stone ? stone->GetSprite() : nullptr;
        if (sprite != nullptr)
        {
            const aVector2 position = m_stone->GetPosition();
            const aVector2 zoom = m_stone->GetZoom();
            sprite->Draw(&position, vorn::aColor(0xFFFFFFFFu), &zoom);
        }
    }
    return 0;
}

void CSlingshot::PPlay(const char* const name) const
{
    if (m_sounds != nullptr)
        m_sounds->Play(name);
}

void CSlingshot::PuzzlePressOnItem(qe::CLogicItem* const item, const vorn::Point& point, int32_t /*button*/)
{
    if (!m_active || m_shooting != SHOOT_None || item == nullptr)
        return;
    if (item->GetName() != "SLINGSHOT_CENTER" && item->GetName() != "SLINGSHOT_STONE")
        return;
    m_aiming = true;
    m_mouse = aVector2(float(point.x), float(point.y));
    m_pressMouse = m_mouse;
    m_pressCentre = PSlingItemCentre(m_stone);
    PPlay("preparing_shot");
}

void CSlingshot::PuzzleMouseUpdate(const vorn::Point& point)
{
    if (!m_active || !m_aiming || m_shooting != SHOOT_None)
        return;
    m_prevMouse = m_mouse;
    m_mouse = aVector2(float(point.x), float(point.y));
    // The stone sits where the pull from the press puts it, held at the aiming
    // area's edges axis by axis: where it is depends on the pointer alone, not
    // on how many frames the pull took to get there.
    const float left = float(m_aimArea.x);
    const float top = float(m_aimArea.y);
    const aVector2 target(
        std::clamp(m_pressCentre.x + (m_mouse.x - m_pressMouse.x), left, left + float(m_aimArea.w)),
        std::clamp(m_pressCentre.y + (m_mouse.y - m_pressMouse.y), top, top + float(m_aimArea.h)));
    const aVector2 d = target - PSlingItemCentre(m_stone);
    m_center->SetPosition(m_center->GetPosition() + d);
    m_stone->SetPosition(m_stone->GetPosition() + d);
    m_sight->SetPosition(m_sight->GetPosition() + aVector2(-d.x, -m_sightFactor * d.y));
    PPullBands(d);
}

void CSlingshot::PPullBands(const aVector2& d)
{
    for (CBand* const band : {&m_leftBand, &m_rightBand})
    {
        if (!band->grid)
            continue;
        for (uint32_t col = 0; col < 2; ++col)
        {
            float x = d.x;
            float y = d.y;
            band->grid->GetNode(col, 1, x, y, vorn::aDistortionGrid::NODE_OFFSET);
            band->grid->SetNode(col, 1, x, y, vorn::aDistortionGrid::NODE_OFFSET);
        }
    }
}

void CSlingshot::PResetBands()
{
    for (CBand* const band : {&m_leftBand, &m_rightBand})
        if (band->grid)
            for (uint32_t col = 0; col < 2; ++col)
                band->grid->SetNode(col, 1, 0.0f, 0.0f, vorn::aDistortionGrid::NODE_OFFSET);
}

void CSlingshot::PuzzleMouseRelease(const vorn::Point& /*point*/, int32_t /*button*/)
{
    if (!m_active || !m_aiming || m_shooting != SHOOT_None)
        return;
    m_aiming = false;
    m_stoneCentre = PSlingItemCentre(m_stone);
    m_sightCentre = PSlingItemCentre(m_sight);
    m_controlX = m_sightCentre.x + (m_sightCentre.x - m_stoneCentre.x) * m_controlXFactor;
    m_controlY = m_arcTop - (m_sightTopY - m_sightCentre.y) * m_arcFactor * m_controlYFactor;
    m_flightSpeed = m_maxSpeed - (m_distanceRef - (m_stoneCentre - m_sightCentre).Length()) * m_speedFactor;
    // A stone that does not move forward would never land.
    if (!std::isfinite(m_flightSpeed) || m_flightSpeed <= 0.0f)
        m_flightSpeed = m_minSpeed;

    m_stonePath.ClearPoints();
    m_stonePath.AddPoint(m_stoneCentre.x, m_stoneCentre.y);
    m_stonePath.AddPoint(m_sightCentre.x, m_sightCentre.y);
    m_stonePath.AddPoint(m_controlX, m_controlY);
    m_stonePath.StartMove();
    m_pathLength = float(m_stonePath.GetLength());

    if (m_sounds != nullptr)
        m_sounds->Stop("preparing_shot");

    m_centerCentre = PSlingItemCentre(m_center);
    m_centerMid = (m_centerCentre + m_sightCentre) * 0.5f;
    const aVector2 centerEnd = m_centerHome + aVector2(m_centerWidth, m_centerHeight) * 0.5f;
    m_centerPath.ClearPoints();
    m_centerPath.AddPoint(m_centerCentre.x, m_centerCentre.y);
    m_centerPath.AddPoint(m_centerMid.x, m_centerMid.y);
    m_centerPath.AddPoint(centerEnd.x, centerEnd.y);
    m_centerPath.StartMove();
    m_centerPathPos = m_centerCentre;
    m_centerPathPrev = m_centerCentre;

    if (PInArea(m_nestArea, m_sightCentre))
    {
        m_shooting = SHOOT_Hit;
        PPlay("shot_hit");
    }
    else
    {
        m_shooting = SHOOT_Miss;
        PPlay("shot_fail");
    }
    // The render event draws the flying stone.
    m_stone->Hide();
}

void CSlingshot::PuzzleUpdate(const float dt)
{
    if (!m_active || m_shooting == SHOOT_None)
        return;
    // 1. The stone along its path, shrinking with the distance.
    const int32_t moved = m_stonePath.Move(dt * m_flightSpeed);
    float x = 0.0f;
    float y = 0.0f;
    m_stonePath.GetCurrentPosition(&x, &y, nullptr);
    const float k = m_pathLength > 0.0f ? float(m_stonePath.GetTravelledDistance()) / m_pathLength : 1.0f;
    const float zoom = 1.0f - (1.0f - m_endZoom) * k;
    m_stone->SetZoom(aVector2(zoom, zoom));
    m_stone->SetPosition(aVector2(x, y) - PSize(m_stone) * 0.5f);

    // 2. The pouch back along its own path, the bands after it.
    if (m_centerPath.Move(dt * m_flightSpeed) == vorn::aCurve::MOVE_GOING)
    {
        m_centerPathPrev = m_centerPathPos;
        m_centerPath.GetCurrentPosition(&m_centerPathPos.x, &m_centerPathPos.y, nullptr);
        m_center->SetPosition(m_centerPathPos - PSize(m_center) * 0.5f);
        PPullBands(m_centerPathPos - m_centerPathPrev);
    }

    // 3, 4. A path that has ended ends either flight: a hit that skipped the
    // nest would otherwise rest at the path's end with the puzzle locked.
    const bool pathEnded = moved != vorn::aCurve::MOVE_GOING || !std::isfinite(m_pathLength);
    const aVector2 at(x, y);
    if (m_shooting == SHOOT_Hit)
    {
        const bool past = qe::TruncateToInt(x) > m_nestArea.x &&
                          int64_t(qe::TruncateToInt(y)) < int64_t(m_nestArea.y) + m_nestArea.h;
        if (PInArea(m_nestArea, at) || past || pathEnded)
        {
            m_shooting = SHOOT_None;
            PPuzzleWin();
        }
    }
    else if (m_shooting == SHOOT_Miss && pathEnded)
    {
        m_shooting = SHOOT_None;
        m_active = false;
        // Told to nothing (logged), or to a handler that failed (its error logged) before it
        // could start the slingshot again, the miss would leave it stopped for good.
        if (!RaiseEvent("OnNotPuzzleWin"))
        {
            m_active = true;
            m_stone->Show();
        }
    }
    // 5. At rest again; the stone stays hidden until the script shows it.
    if (m_shooting == SHOOT_None)
        PHome(true);
}

void CSlingshot::PHome(const bool bands)
{
    m_stone->SetZoom(aVector2(1.0f, 1.0f));
    m_stone->SetPosition(m_stoneHome);
    m_sight->SetPosition(m_sightHome);
    m_center->SetPosition(m_centerHome);
    if (bands)
        PResetBands();
}

void CSlingshot::PPuzzleWin()
{
    m_active = false;
    // One solve, one event.
    if (m_solved)
        return;
    m_solved = true;
    RaiseSolved();
}

void CSlingshot::Stop()
{
    m_active = false;
    m_shooting = SHOOT_None;
    m_aiming = false;
    if (!IsInert())
        PHome(true);
}

void CSlingshot::PuzzleSolve()
{
    m_shooting = SHOOT_None;
    PHome(false);
    PPuzzleWin();
}

void CSlingshot::PuzzleSerialize(aSerializeUnit& unit)
{
    const std::string head = LogHead("Serialize");
    SerializeInt(unit, m_shooting, SHOOT_None, SHOOT_Miss, head);
    SerializeFlag(unit, m_aiming, head);
    SerializeFlag(unit, m_active, head);
    // A win is kept as a section of its own: a save without it (an earlier one
    // too) reads as no win, and its bytes stay as they were.
    if (unit.GetMode() == aSerializeUnit::ModeRead)
        m_solved = unit.HasChild(kWonSection);
    else if (m_solved && unit.GetMode() == aSerializeUnit::ModeWrite)
        unit.OpenChild(kWonSection, 0);
}

void CSlingshot::PuzzleRest()
{
    // A pull or a flight under way is dropped: the slingshot rests, no event.
    if (!m_aiming && m_shooting == SHOOT_None)
        return;
    m_aiming = false;
    m_shooting = SHOOT_None;
    PHome(true);
}
