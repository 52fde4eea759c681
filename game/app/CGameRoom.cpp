#include "game/app/CGameRoom.h"

#include "engine/graphics/pictures/aTiledSprite.h"
#include "game/app/CAniControl.h"
#include "game/app/CMagicStarManager.h"

// TODO(merge): the hint animations come with the hints branch; until then the
// room holds an inert stand-in.
#if __has_include("game/app/CHintAnimManager.h")
#include "game/app/CHintAnimManager.h"
#else
class CHintAnimManager
{
};
#endif

const char* const CloseupFrame::kPieceNames[CloseupFrame::PieceCount] = {
    "close_style_left_top", "close_style_right_top", "close_style_left_bot", "close_style_right_bot",
    "close_style_left",     "close_style_right",     "close_style_top",      "close_style_bot"};

CloseupFrame::CloseupFrame() = default;
CloseupFrame::~CloseupFrame() = default;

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

bool CloseupFrame::IsComplete() const
{
    for (const vorn::Sprite* piece : pieces)
        if (piece == nullptr)
            return false;
    return true;
}

CGameRoom::CGameRoom() = default;
CGameRoom::~CGameRoom() = default;

CGameRoom::CGameRoom(const CGameRoom& other)
    : CRoomBase(other), m_solveData(other.m_solveData), m_frame(other.m_frame), m_showPos(other.m_showPos),
      m_closeupOriginX(other.m_closeupOriginX), m_closeupOriginY(other.m_closeupOriginY),
      m_particleControls(other.m_particleControls)
{
}

void CGameRoom::Init(const vorn::aFileSystem::aOptionsFile& roomIni, const vorn::Rect& sceneRect)
{
    CRoomBase::Init(roomIni, sceneRect);
}

void CGameRoom::Serialize(vorn::aSerialize::aSerializeUnit& unit, const uint8_t version)
{
    CRoomBase::Serialize(unit, version);
}

void CGameRoom::GetMetaTable(lua_State* L)
{
    CRoomBase::GetMetaTable(L);
}

void CGameRoom::Update(const float dt)
{
    CRoomBase::Update(dt);
}

void CGameRoom::Render()
{
    CRoomBase::Render();
}

void CGameRoom::OnExit()
{
    CRoomBase::OnExit();
}

bool CGameRoom::OnMouseEnterOnBack()
{
    CRoomBase::OnMouseEnterOnBack();
    return true;
}

void CGameRoom::CheatSkip()
{
    CRoomBase::CheatSkip();
}

void CGameRoom::OnMouseEnterOnItem(qe::CLogicItem* const item)
{
    CRoomBase::OnMouseEnterOnItem(item);
}

void CGameRoom::OnMouseMoveOverItem(qe::CLogicItem* const item, const vorn::Point& point,
                                    const vorn::Point& previous)
{
    CRoomBase::OnMouseMoveOverItem(item, point, previous);
}

bool CGameRoom::OnMouseClickOnItem(qe::CLogicItem* const item, const vorn::Point& point, const int32_t button)
{
    return CRoomBase::OnMouseClickOnItem(item, point, button);
}

bool CGameRoom::OnClickItemOnItem(qe::CLogicItem* const item, const vorn::Point& point, const int32_t button)
{
    return CRoomBase::OnClickItemOnItem(item, point, button);
}

int32_t CGameRoom::ShowNextHint()
{
    return 0;
}

void CGameRoom::ShowHint(const std::string& /*itemName*/) {}
void CGameRoom::StopItemHint(const std::string& /*itemName*/) {}
void CGameRoom::StopHints() {}
void CGameRoom::AddCtrlAnimation(const std::string& /*itemName*/, int32_t /*frame*/) {}
void CGameRoom::FlushAniControl() {}

void CGameRoom::SetCloseupOrigin(const vorn::aVector2& origin)
{
    m_closeupOriginX = origin.x;
    m_closeupOriginY = origin.y;
}

int32_t CGameRoom::GetVideoFrame(const std::string& /*itemName*/) const
{
    return -1;
}

void CGameRoom::VideoSeekToEnd(qe::CLogicItem* /*item*/) {}

float CGameRoom::GetVideoTime(qe::CLogicItem* /*item*/) const
{
    return 0.0f;
}

void CGameRoom::StopEmitter(qe::CLogicItem* /*item*/) {}
void CGameRoom::AddControlForParticleSys(const std::string& /*itemName*/) {}

FrameLayout CGameRoom::LayoutFrame(const vorn::aVector2* /*pieceSizes*/, float /*x*/, float /*y*/, float /*sx*/,
                                   float /*sy*/)
{
    return {};
}

void CGameRoom::EdgeSizes(const vorn::aVector2* /*pieceSizes*/, float /*w*/, float /*h*/,
                          uint16_t sizes[CloseupFrame::EdgeCount][2])
{
    for (int32_t i = 0; i < CloseupFrame::EdgeCount; ++i)
        sizes[i][0] = sizes[i][1] = 0;
}

void CGameRoom::BindLua(lua_State* /*L*/) {}

void CGameRoom::PLoadFrame() {}
void CGameRoom::PRenderFrame() const {}
void CGameRoom::PHideParticleControls() {}
void CGameRoom::PWrapDialog(const char* /*global*/, const char* /*dialogName*/) {}
void CGameRoom::PSetWiCursor(qe::CLogicItem* /*item*/) const {}
