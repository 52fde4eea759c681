#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/aVector2.h"
#include "quest/world/CRoomBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{
class Sprite;
class aTiledSprite;
} // namespace vorn

class CAniControl;
class CHintAnimManager;
class CMagicStarManager;

// The skip-puzzle record of a room, read and changed by the skip button.
struct SolveData
{
    bool allowed = false;
    // Seconds.
    float rechargeTime = 0.0f;
};

// The decorative frame around close-ups smaller than the screen: eight pieces
// of the group "GamePanel" (not owned) and the four edges tiled from the side
// pieces. A frame without all eight pieces draws nothing.
struct CloseupFrame
{
    enum Piece : int32_t
    {
        LeftTop = 0,
        RightTop,
        LeftBottom,
        RightBottom,
        Left,
        Right,
        Top,
        Bottom,
        PieceCount
    };
    enum Edge : int32_t
    {
        EdgeLeft = 0,
        EdgeRight,
        EdgeTop,
        EdgeBottom,
        EdgeCount
    };

    // Resource names of the pieces, in Piece order.
    static const char* const kPieceNames[PieceCount];

    CloseupFrame();
    CloseupFrame(const CloseupFrame& other);
    CloseupFrame& operator=(const CloseupFrame& other);
    ~CloseupFrame();

    bool IsComplete() const;

    vorn::aResHold<vorn::Sprite> pieces[PieceCount];
    std::unique_ptr<vorn::aTiledSprite> edges[EdgeCount];
};

// A size or a place in whole screen pixels.
struct FrameSize
{
    int32_t w = 0;
    int32_t h = 0;
};
struct FramePiece
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
};

// The pieces' sizes (their source rectangles), in CloseupFrame::Piece order.
using FramePieceSizes = std::array<FrameSize, CloseupFrame::PieceCount>;
// The tiled edges' fill sizes, in CloseupFrame::Edge order.
using FrameEdgeSizes = std::array<FrameSize, CloseupFrame::EdgeCount>;
// Where the pieces go, in drawing order: left top, top edge, right top, left
// edge, left bottom, bottom edge, right bottom, right edge.
using FrameLayout = std::array<FramePiece, 8>;

// The game's room ("GameRoom"): the quest room with the game's dialogs and
// managers published to its script, hint animations and magic stars, watches
// on videos and animations, particle items hidden on leaving, the frame of
// close-ups smaller than the screen, the skip-puzzle record, the hint system
// told of clicks and uses, and "_wi" cursors for an item held over an item.
// Script class "CGameRoom" (its look-ups fall through to "CRoom"). Minigame
// rooms derive from it.
class CGameRoom : public qe::CRoomBase
{
    VORN_FACTORY_CLASS(CGameRoom, qe::CRoomBase, "GameRoom")

public:
    CGameRoom();
    ~CGameRoom() override;

    void Init(const vorn::aFileSystem::aOptionsFile& roomIni, const vorn::Rect& sceneRect) override;
    // The base's section, the stars, the solve data, the hint animations (empty),
    // the close-up origin and the particle controls. Read values are checked.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void GetMetaTable(lua_State* L) override;
    void Update(float dt) override;
    void Render() override;
    void OnExit() override;
    bool OnMouseEnterOnBack() override;
    void CheatSkip() override;
    void OnMouseEnterOnItem(qe::CLogicItem* item) override;
    void OnMouseMoveOverItem(qe::CLogicItem* item, const vorn::Point& point,
                             const vorn::Point& previous) override;
    bool OnMouseClickOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button) override;
    bool OnClickItemOnItem(qe::CLogicItem* item, const vorn::Point& point, int32_t button) override;
    // The base's; an item picked into the inventory is taken for the hints at once.
    bool PickItem(qe::CLogicItem* item, bool toInventory) override;

    SolveData& GetSolveData() { return m_solveData; }
    // A puzzle that judged itself unplayable as it started (and logged why),
    // not yet skipped: its skip shows in every game mode, ready at once.
    virtual bool IsUnplayable() const { return false; }
    const SolveData& GetSolveData() const { return m_solveData; }

    // 1 a hidden-object hint was shown, 0 nothing to show, -1 the chapter asks its hint system.
    int32_t ShowNextHint();
    void ShowHint(const std::string& itemName);
    void StopItemHint(const std::string& itemName);
    void StopHints();
    void AddCtrlAnimation(const std::string& itemName, int32_t frame);
    void FlushAniControl();

    // "ShowPos" of room.ini, or null.
    const std::shared_ptr<vorn::aVector2>& GetShowPos() const { return m_showPos; }
    // Where the close-up effect opened this room (the mouse at that moment).
    vorn::aVector2 GetCloseupOrigin() const { return vorn::aVector2(m_closeupOriginX, m_closeupOriginY); }
    void SetCloseupOrigin(const vorn::aVector2& origin);

    CMagicStarManager* GetMagicStars() const { return m_stars.get(); }
    CHintAnimManager* GetHintAnimManager() const { return m_hintAnims.get(); }
    CAniControl* GetAniControl() const { return m_aniControl.get(); }
    const CloseupFrame& GetCloseupFrame() const { return m_frame; }
    const std::vector<qe::CLogicItem*>& GetParticleControls() const { return m_particleControls; }

    // Script operations, also for C++ callers.
    int32_t GetVideoFrame(const std::string& itemName) const;
    void VideoSeekToEnd(qe::CLogicItem* item);
    float GetVideoTime(qe::CLogicItem* item) const;
    void StopEmitter(qe::CLogicItem* item);
    void AddControlForParticleSys(const std::string& itemName);

    // The edges around a shown area of w x h, held to 0..65535 (corners
    // larger than the sides and the room give empty edges).
    static FrameEdgeSizes LayoutFrameEdges(const FramePieceSizes& pieces, float w, float h);
    // The frame around a room drawn at position with zoom; scaled sizes are
    // rounded down and saturate (a NaN zoom gives 0).
    static FrameLayout PlaceFrame(const FramePieceSizes& pieces, const FrameEdgeSizes& edges,
                                  const vorn::aVector2& position, const vorn::aVector2& zoom);

    // The script class "CGameRoom" of the state, chained to "CRoom".
    static void BindLua(lua_State* L);

protected:
    CGameRoom(const CGameRoom& other);

private:
    void PLoadFrame(float w, float h);
    void PRenderFrame() const;
    void PHideParticleControls();
    template <class Dialog> void PWrapDialog(const char* global);
    void PSetWiCursor(const qe::CLogicItem* item) const;
    // Whether the room script defines "OnMouseClickOnBack", the way back from the background.
    bool PAnswersBackClick() const;
    // Logs each hidden object the player cannot click, with its file and line: made
    // unclickable, outside the room, or under items drawn after it that nothing takes away.
    void PTellUnclickableHiddenObjects() const;
    void PSerializeOwn(vorn::aSerialize::aSerializeUnit& unit);

    std::unique_ptr<CMagicStarManager> m_stars;
    SolveData m_solveData;
    std::unique_ptr<CHintAnimManager> m_hintAnims;
    CloseupFrame m_frame;
    std::shared_ptr<vorn::aVector2> m_showPos;
    float m_closeupOriginX = 0.0f;
    float m_closeupOriginY = 0.0f;
    std::unique_ptr<CAniControl> m_aniControl;
    std::vector<qe::CLogicItem*> m_particleControls;
};
