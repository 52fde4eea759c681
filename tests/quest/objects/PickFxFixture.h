#pragma once

#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/graphics/Paint.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CQeSetup.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomManager.h"
#include "tests/quest/objects/VizFixture.h"
#include "tests/support/ArchiveBytes.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{

// A room that marks where it is drawn with a 2 x 2 square of its own colour.
class PaintRoom : public CRoomBase
{
    VORN_FACTORY_CLASS(PaintRoom, CRoomBase, "PaintRoom")

public:
    PaintRoom() = default;
    void Render() override { vorn::DrawRect(1, 1, 2, 2, true, aColor(kMark)); }

    static constexpr uint32_t kMark = 0xFF123456u;

protected:
    PaintRoom(const PaintRoom&) = default;
};

// A float's four bytes as the archive holds them.
inline std::vector<uint8_t> FloatField(const float value)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

inline std::vector<uint8_t> IntField(const int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    return {uint8_t(bits), uint8_t(bits >> 8), uint8_t(bits >> 16), uint8_t(bits >> 24)};
}

// The room "Hall" (a PaintRoom over the scene 0, 0, 1024 x 768) loaded by the
// chapter's room manager, which saved effects name; draws go to the recording
// device.
class PickFxTest : public VizTest
{
protected:
    PickFxTest()
    {
        CRoomBase::RegisterClass<PaintRoom>();
        Write("room.ini", "[Room]\nClass=PaintRoom\n");
    }

    // Loads the room once the test has written its files.
    void LoadHall()
    {
        manager.SetChapter(aPath(L"gamedata:_Chapters\\One"), &globalStore, &chapterStore, nullptr,
                           vorn::Rect{0, 0, 1024, 768});
        EXPECT_TRUE(manager.AddTaskToLoadRoom("Hall", true));
        manager.StartPendingRooms();
        room = manager.GetRoom("Hall", true);
        ASSERT_TRUE(room);
    }

    // The colours of the filled shapes drawn by draw, in order.
    template <class F> std::vector<uint32_t> DrawnColors(F&& draw)
    {
        std::vector<uint32_t> colors;
        for (const HeadlessCall& call : Recorded(draw, {HeadlessOp::DrawPrimitive}))
            if (!call.colorVertices.empty())
                colors.push_back(call.colorVertices.front().color);
        return colors;
    }

    CQeSetup setup;
    CGameDataStore globalStore;
    CGameDataStore chapterStore;
    CRoomManager manager;
    std::shared_ptr<CRoomBase> room;
};

} // namespace qe::test
