// The running picks and the pick ends a room has yet to hear, saved with the
// chapter: a restore goes on where the save stood, and a saved pick whose
// values could never end or be drawn is refused as a whole.
#include "quest/world/CChapterBase.h"

#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/objects/CItemPickFadeZoom.h"
#include "tests/quest/world/ChapterPickFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <list>
#include <memory>
#include <string>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;
using Lines = std::vector<std::string>;

// Saves itself as a "FadeZoom" with whatever progress and start zoom it is given.
class ForgedFadeZoom : public CItemPickAnimBase
{
public:
    static const std::string& ClassTypeName()
    {
        static const std::string name("ForgedFadeZoom");
        return name;
    }
    const std::string& GetTypeName() const override { return CItemPickFadeZoom::ClassTypeName(); }
    static CItemPickAnimBase* CreateInstance() { return new ForgedFadeZoom(); }
    static CItemPickAnimBase* CloneInstance(const CItemPickAnimBase*) { return nullptr; }

    bool IsFinished() const override { return false; }
    void Serialize(aSerializeUnit& unit, uint8_t) override
    {
        PSerializeBaseChild(unit);
        for (float& value : values)
            vorn::aSerialize::SerializeFloat(unit, value);
    }

    float values[3] = {0.5f, 1.0f, 1.0f}; // progress, start zoom x and y
};

const CItemPickFadeZoomBase& Fade(const CChapterBase::PickAnimPtr& pick)
{
    return dynamic_cast<const CItemPickFadeZoomBase&>(*pick);
}

} // namespace

class ChapterPickSaveTest : public ChapterPickTest
{
protected:
    ChapterPickSaveTest()
    {
        CItemPickAnimBase::RegisterClass<ForgedFadeZoom>();
        Effects("PickISPY", "FadeZoom");
    }
};

// Saved mid-way: the pick to the inventory goes on from its progress, the
// hidden-object pick ends at the next update, and the pick end the closed
// close-up has yet to hear stays waiting for it. A re-save is the same bytes.
TEST_F(ChapterPickSaveTest, RestoredPicksGoOnWhereTheSaveStood)
{
    Start();
    Go("Hall");
    Open("Desk");
    Pick("key", false);
    Close();
    EndPicks();
    Pick("coin", true);
    picks->Update(0.5f);
    Pick("gem", false);
    const std::unique_ptr<aSerializeUnit> root = Save(true);
    const std::vector<uint8_t> saved = Bytes(*root);

    Restore(*root);
    ASSERT_FALSE(HasFatalFailure());
    const CChapterBase::RoomPtr hall = picks->GetRoom("Hall", true);
    ASSERT_EQ(picks->GetCurrentRoom(), hall);
    ASSERT_EQ(picks->GetPickAnimations().size(), 2u);
    const CChapterBase::PickAnimPtr coin = picks->GetPickAnimations().front();
    const CChapterBase::PickAnimPtr gem = picks->GetPickAnimations().back();
    EXPECT_EQ(coin->GetTypeName(), "FadeZoom");
    EXPECT_EQ(coin->GetLayer(), 1);
    EXPECT_EQ(coin->GetRoom(), hall);
    EXPECT_EQ(coin->GetItemName(), "coin");
    ASSERT_NE(coin->GetItem(), nullptr);
    EXPECT_EQ(coin->GetItem()->GetName(), "coin");
    ASSERT_NE(coin->GetVizObject(), nullptr);
    EXPECT_EQ(coin->GetVizObject()->GetName(), "coin");
    EXPECT_FLOAT_EQ(Fade(coin).GetProgress(), 0.4f);
    EXPECT_EQ(gem->GetTypeName(), "PickISPY");
    EXPECT_EQ(gem->GetLayer(), 0);
    EXPECT_EQ(gem->GetRoom(), hall);
    EXPECT_EQ(gem->GetItem(), nullptr);
    EXPECT_TRUE(gem->IsFinished());
    EXPECT_EQ(picks->GetPendingPickEnds(), (CChapterBase::NameSetMap{{"Desk", {"key"}}}));
    EXPECT_EQ(Bytes(*Save(true)), saved);

    picks->Update(0.1f);
    EXPECT_EQ(TakeTrace(), Lines{"Hall.OnEndPickedItemAnim gem"});
    EXPECT_EQ(Cells(), Lines{});
    picks->Update(1.0f);
    picks->Update(0.1f);
    EXPECT_EQ(TakeTrace(), Lines{"Hall.OnEndPickedItemAnim coin"});
    EXPECT_EQ(Cells(), Lines{"coin"});
    Open("Desk");
    EXPECT_EQ(TakeTrace(), (Lines{"Desk.OnEntry", "Desk.OnEndPickedItemAnim key"}));
}

// A saved pick that could never end (a progress outside 0 to 1, not a number)
// or whose picture could not be placed, or one on a layer that is never drawn,
// is an archive error; the chapter's running picks stay as they were.
TEST_F(ChapterPickSaveTest, APickWithBadValuesIsRefusedAndTheRunningPicksStay)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        const char* animation;
        int32_t layer;
        float values[3];
    };
    const std::vector<Case> cases = {
        {"progress not a number", "ForgedFadeZoom", 1, {nan, 1.0f, 1.0f}},
        {"progress past the end", "ForgedFadeZoom", 1, {1.5f, 1.0f, 1.0f}},
        {"progress below the start", "ForgedFadeZoom", 1, {-0.25f, 1.0f, 1.0f}},
        {"start zoom infinite", "ForgedFadeZoom", 1, {0.5f, inf, 1.0f}},
        {"layer never drawn", "FadeZoom", 7, {}},
        {"layer below the rooms", "PickISPY", -1, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Start();
        Go("Hall");
        Pick("coin", true);
        const std::unique_ptr<aSerializeUnit> good = Save(true);
        ASSERT_TRUE(picks->PCreatePickItemAnim(c.animation, Item("Hall", "gem")->GetCurrentVizObject(),
                                               c.layer, nullptr, picks->GetCurrentRoom(), "gem"));
        if (auto* const forged = dynamic_cast<ForgedFadeZoom*>(picks->GetPickAnimations().back().get()))
            std::copy(std::begin(c.values), std::end(c.values), forged->values);
        const std::unique_ptr<aSerializeUnit> bad = Save(false);

        // A chapter restored from the sound save, holding its running pick, reads the bad section.
        Restore(*good);
        ASSERT_FALSE(HasFatalFailure());
        const std::list<CChapterBase::PickAnimPtr> running = picks->GetPickAnimations();
        ASSERT_EQ(running.size(), 1u);
        bad->Rewind();
        try
        {
            bad->SerializeChild(*picks);
            ADD_FAILURE() << "the bad pick was read";
        }
        catch (const aSerializeException& error)
        {
            EXPECT_EQ(error.GetCode(), aSerializeException::BadSize);
        }
        bad->Abort();
        EXPECT_EQ(picks->GetPickAnimations(), running);
    }
    EXPECT_TRUE(log.Contains("qe::CChapterBase::Serialize(). Chapter \"picks\", saved pick animation of item "
                             "\"gem\" has layer 7"));
}

} // namespace qe::test
