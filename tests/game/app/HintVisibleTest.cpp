// The bundled quest's hints as the player sees them, on the recording device
// and on OpenGL: the courtyard's hidden objects pointed at one by one in the
// order the seeded generator shuffles them, the well glowing once they are
// found, the arrow on the well, and the back arrow out of the well close-up.
// The scene's pictures are compared with the panel's central area at rest.
#include "engine/core/TextUtils.h"
#include "engine/core/aRandom.h"
#include "engine/graphics/aGraphServer.h"
#include "game/app/CHintAnimManager.h"
#include "game/app/CHintSystem.h"
#include "game/app/CItemHint.h"
#include "game/ui/CGamePanel.h"
#include "quest/objects/CItemEffectManager.h"
#include "quest/objects/CTaskManager.h"
#include "quest/script/CDialogManager.h"
#include "tests/game/app/GateQuest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vorn::test
{
namespace
{

using platform::gfx::HeadlessCall;
using platform::gfx::HeadlessOp;

// The arrows' own colour inside their rim.
constexpr uint32_t kArrowFill = 0xFFF8D048u;
// The back arrow: 48 x 64, its point the bottom middle.
constexpr float kBackWidth = 48.0f;
constexpr float kBackHeight = 64.0f;
// An opaque pixel of each thing that may glow, from its top-left.
const std::map<std::string, aVector2> kOpaque = {
    {"well", {64, 110}}, {"horseshoe", {12, 30}}, {"coin", {32, 32}}, {"bottle", {32, 42}}};
constexpr uint32_t kSeed = 2027;

enum class Moment
{
    PortArrow, // the gate, the arrow on the way to the next room (item: the port)
    BackArrow, // the well, the back arrow
    Plain,     // the gate with nothing glowing
    Glowing,   // the gate, item glowing in its hint's first moment
};

// What the scenario hands to the checks: for Plain and Glowing, the things in
// view that may glow.
struct Seen
{
    Moment moment;
    std::string item;
    const HintArrow* arrow = nullptr;
    std::vector<std::string> watch;
};

// The hidden objects in the order the hint button shows them after the
// generator is seeded: each place swapped with a later one.
std::vector<std::string> SeededOrder(std::vector<std::string> names)
{
    SeedRandom(kSeed);
    for (size_t k = 0; k + 1 < names.size(); ++k)
        std::swap(names[k], names[k + 1 + size_t(Random()) % (names.size() - k - 1)]);
    return names;
}

const CItemHint* RunningHint(qe::CLogicItem* item)
{
    if (item == nullptr)
        return nullptr;
    qe::CItemEffectManager& effects = *item->GetEffectManager();
    const auto found = effects.FindEffect("Hint");
    return found == effects.GetEffects().end() ? nullptr : dynamic_cast<const CItemHint*>(found->get());
}

CGamePanel* Panel()
{
    const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
    return ui != nullptr ? dynamic_cast<CGamePanel*>(ui->GetDialog("GamePanel")) : nullptr;
}

// Plays the hints from the gate on; look checks each moment.
void WalkTheHints(GateQuest& quest, std::ostream& failures, const std::function<void(const Seen&)>& look)
{
    CHintSystem* const hints = CHintSystem::GetInstance();
    if (hints == nullptr)
    {
        failures << "no hint system; ";
        return;
    }
    // No stars in the pictures.
    quest.SetGameMode("1");
    const auto request = [&](int32_t expected, const char* where)
    {
        const int32_t code = quest.Chapter()->ShowHint();
        if (code != expected)
            failures << where << ": code " << code << " instead of " << expected << "; ";
    };
    // Arrows show fully a quarter into their life, standing at their size.
    const auto lookAtArrow = [&](Moment moment, const char* item)
    {
        quest.Seconds(HintArrow::kLifeTime / 4.0f);
        if (hints->GetArrows().size() != 1)
        {
            failures << hints->GetArrows().size() << " arrows; ";
            return;
        }
        look(Seen{moment, item, &hints->GetArrows().front(), {}});
    };
    // The panel's central area slides after the settings' idle time without a
    // mouse move (not while it lists tasks); the scene is looked at with it at rest.
    const auto shelfInView = [&]
    {
        if (!quest.FramesUntil(
                []
                {
                    return Panel() != nullptr && (Panel()->GetSlideState() == CGamePanel::SL_Hidden ||
                                                  Panel()->GetSlideState() == CGamePanel::SL_Shown);
                }))
            failures << "the panel's central area does not come to rest; ";
    };
    const auto lookAtGlow = [&](const std::string& item, const std::vector<std::string>& watch)
    {
        if (!quest.FramesUntil(
                [&]
                {
                    const CItemHint* hint = RunningHint(quest.Item(item));
                    return hint != nullptr && hint->GetPhase() == CItemHint::PHASE_Circling;
                }))
            failures << item << " does not glow; ";
        look(Seen{Moment::Glowing, item, nullptr, watch});
        quest.Room()->StopHints();
    };

    // The courtyard is a hidden-object scene: its things are pointed at in turn.
    qe::CTaskManager& tasks = *quest.Room()->GetTaskManager();
    std::vector<std::string> hidden;
    for (int32_t i = 0; i < tasks.GetCount(); ++i)
        hidden.push_back(tasks.GetTaskByNum(i)->GetName());
    if (hidden.size() != 3)
        failures << hidden.size() << " tasks; ";
    shelfInView();
    look(Seen{Moment::Plain, "", nullptr, hidden});
    const std::vector<std::string> order = SeededOrder(hidden);
    SeedRandom(kSeed);
    for (const std::string& expected : order)
    {
        shelfInView();
        request(CHintAnimManager::ANSWER_SHOWN, expected.c_str());
        const auto& entries = quest.Room()->GetHintAnimManager()->GetEntries();
        const std::string shown = entries.empty() ? "nothing" : entries.front().item->GetName();
        if (shown != expected)
            failures << "pointed at " << shown << " instead of " << expected << "; ";
        lookAtGlow(shown, hidden);
    }

    // All found, the well shows and is next, in this room.
    for (const std::string& name : hidden)
        quest.Room()->PickISpy(quest.Item(name));
    if (!quest.FramesUntil([&] { return quest.Item("well")->IsVisible() && tasks.GetCount() == 0; }))
        failures << "the well does not show; ";
    shelfInView();
    look(Seen{Moment::Plain, "", nullptr, {"well"}});
    request(CHintSystem::RESULT_IN_ROOM, "gate");
    lookAtGlow("well", {"well"});

    // Looked into, the key in the well is next: through the well.
    hints->OnClickItem("well", "Gate");
    request(CHintSystem::RESULT_ARROW, "gate again");
    lookAtArrow(Moment::PortArrow, "well");

    // The key taken, the door at the gate is next; the close-up's only way
    // out is its frame.
    if (!quest.Chapter()->JumpCloseup("Well") || !quest.UntilShown("Well"))
    {
        failures << "the well does not open; ";
        return;
    }
    hints->MarkItemTaken("key", "Well");
    request(CHintSystem::RESULT_ARROW, "well");
    lookAtArrow(Moment::BackArrow, "");

    // Back at the gate the door is next: its click area has no picture to
    // glow, so an arrow points onto it.
    hints->ClearArrows();
    if (!quest.Chapter()->ExitCloseup() || !quest.UntilShown("Gate"))
    {
        failures << "the well does not close; ";
        return;
    }
    shelfInView();
    request(CHintSystem::RESULT_ARROW, "the door");
    lookAtArrow(Moment::PortArrow, "door");
}

// The logged lines from the from-th on that hold text, one a line.
std::wstring LinesWith(const LogCapture& log, const std::wstring& text, size_t from)
{
    std::wstring found;
    for (size_t i = from; i < log.Lines().size(); ++i)
        if (log.Lines()[i].find(text) != std::wstring::npos)
            found += log.Lines()[i] + L"\n";
    return found;
}

// Where an item's opaque pixel lies on screen.
aVector2 Opaque(GateQuest& quest, const std::string& item)
{
    return quest.Room()->GetPosition() + quest.Item(item)->GetPosition() + kOpaque.at(item);
}

aVector2 ItemCentre(GateQuest& quest, const std::string& item)
{
    const RectF rect = quest.Item(item)->GetRect();
    return quest.Room()->GetPosition() + aVector2(rect.x + rect.w / 2, rect.y + rect.h / 2);
}

aVector2 ScreenSize()
{
    const auto rect = aGraphServer::GetServer()->GetScreenRect();
    return aVector2(float(rect.w), float(rect.h));
}

// ---- The recording device

// The one additive draw of a glow on the item whose top-left lies at on screen.
std::vector<std::string> GlowAt(const aVector2& at)
{
    return {std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + " 255"};
}

class HintVisibleHeadless : public GateQuestTest
{
};

// The sprite draws that the additive mode covers, as "x,y alpha".
std::vector<std::string> AdditiveDraws(const std::vector<HeadlessCall>& calls)
{
    std::vector<std::string> out;
    bool additive = false;
    for (const HeadlessCall& call : calls)
    {
        if (call.op == HeadlessOp::SetRenderState && call.text.find("DestBlend") != std::string::npos)
            additive = call.text.find("DestBlend One") != std::string::npos;
        if (call.op == HeadlessOp::SpriteDraw && additive)
            out.push_back(std::to_string(int(call.sprite.x)) + "," + std::to_string(int(call.sprite.y)) +
                          " " + std::to_string(call.sprite.color >> 24));
    }
    return out;
}

TEST_F(HintVisibleHeadless, ArrowsPointTheWayAndHintedItemsGlow)
{
    GateQuest gate = Reach();
    const size_t before = log.Lines().size();
    std::ostringstream failures;
    WalkTheHints(gate, failures,
                 [&](const Seen& seen)
                 {
                     const std::vector<HeadlessCall> calls = Drawn();
                     std::vector<const platform::gfx::SpriteDraw*> turned, upright;
                     for (const HeadlessCall& call : calls)
                         if (call.op == HeadlessOp::SpriteDraw)
                             (call.sprite.rotation != 0.0f ? turned : upright).push_back(&call.sprite);
                     switch (seen.moment)
                     {
                     case Moment::PortArrow:
                     {
                         // The arrow turns about its tip.
                         const auto arrow = std::find_if(turned.begin(), turned.end(),
                                                         [&](const platform::gfx::SpriteDraw* s)
                                                         { return s->rotation == seen.arrow->rotation; });
                         ASSERT_NE(arrow, turned.end()) << "no arrow";
                         const aVector2 door = ItemCentre(gate, seen.item);
                         EXPECT_NEAR((*arrow)->x + (*arrow)->centreX, door.x, 0.5f);
                         EXPECT_NEAR((*arrow)->y + (*arrow)->centreY, door.y, 0.5f);
                         EXPECT_EQ((*arrow)->color, 0xFFFFFFFFu);
                         break;
                     }
                     case Moment::BackArrow:
                     {
                         // Its point at the bottom middle, 130 above the screen's bottom.
                         const aVector2 screen = ScreenSize();
                         const auto point = std::find_if(
                             upright.begin(), upright.end(),
                             [&](const platform::gfx::SpriteDraw* s)
                             {
                                 return std::fabs(s->x + kBackWidth * s->scaleX / 2 - screen.x / 2) < 0.5f &&
                                        std::fabs(s->y + kBackHeight * s->scaleY - (screen.y - 130)) < 0.5f;
                             });
                         EXPECT_NE(point, upright.end()) << "no back arrow";
                         break;
                     }
                     case Moment::Plain:
                         EXPECT_EQ(AdditiveDraws(calls), std::vector<std::string>());
                         break;
                     case Moment::Glowing:
                     {
                         // The item's picture once more, added at full strength where it lies,
                         // and the hint's particles gathering on it in the frame, whether the
                         // panel's central area is hidden or shown over the item.
                         const aVector2 at = gate.Room()->GetPosition() + gate.Item(seen.item)->GetPosition();
                         const std::vector<std::string> glow = GlowAt(at);
                         EXPECT_EQ(AdditiveDraws(calls), glow) << seen.item;
                         CGamePanel* const panel = Panel();
                         ASSERT_NE(panel, nullptr);
                         for (const bool shown : {false, true})
                         {
                             // As the panel stands, then with its central area shown.
                             if (shown)
                                 panel->ShowCentralPanelAtOnce();
                             // As it stands it may still be sliding on a slow machine;
                             // the glow does not depend on where it is.
                             const int32_t slide = panel->GetSlideState();
                             if (shown)
                             {
                                 ASSERT_EQ(slide, CGamePanel::SL_Shown);
                             }
                             const std::vector<HeadlessCall> frame = Drawn();
                             EXPECT_EQ(AdditiveDraws(frame), glow) << seen.item << ", panel " << slide;
                             EXPECT_GT(ParticleCorners(frame, ItemCentre(gate, seen.item), 80.0f).first, 0u)
                                 << seen.item << ", panel " << slide;
                         }
                         // Its hint's particles gather on it, drawn above the interface
                         // as the game panel asks for them.
                         const auto corners =
                             ParticleCorners(Drawn([&] { gate.Room()->GetHintAnimManager()->Render(); }),
                                             ItemCentre(gate, seen.item), 80.0f);
                         EXPECT_GT(corners.first, 0u) << seen.item;
                         break;
                     }
                     }
                 });
    EXPECT_EQ(failures.str(), "");
    // Every file, item and port the hints name is there.
    EXPECT_EQ(LinesWith(log, L"not find", before), L"");
}

// A close-up lies off the screen's corner: the glow follows its item there,
// and the ring turns about the item's centre on screen.
TEST_F(HintVisibleHeadless, AHintInACloseupGlowsWhereItsItemLies)
{
    GateQuest gate = Reach();
    gate.SetGameMode("1");
    ASSERT_TRUE(gate.Chapter()->JumpCloseup("Well"));
    ASSERT_TRUE(gate.UntilShown("Well"));
    ASSERT_NE(gate.Room()->GetPosition(), aVector2());
    gate.Room()->GetHintAnimManager()->ShowHint("bucket");
    ASSERT_TRUE(gate.FramesUntil(
        [&]
        {
            const CItemHint* hint = RunningHint(gate.Item("bucket"));
            return hint != nullptr && hint->GetPhase() == CItemHint::PHASE_Circling;
        }));
    const CItemHint& hint = *RunningHint(gate.Item("bucket"));
    const aVector2 centre = ItemCentre(gate, "bucket");
    EXPECT_NEAR(hint.GetItemCentre().x, centre.x, 0.5f);
    EXPECT_NEAR(hint.GetItemCentre().y, centre.y, 0.5f);
    const aVector2 at = gate.Room()->GetPosition() + gate.Item("bucket")->GetPosition();
    EXPECT_EQ(AdditiveDraws(Drawn()), GlowAt(at));
}

// ---- OpenGL

// The channels' sum: the brightness the glow raises.
int Brightness(uint32_t argb)
{
    return int((argb >> 16) & 0xFF) + int((argb >> 8) & 0xFF) + int(argb & 0xFF);
}

TEST(HintVisibleGl, ArrowsPointTheWayAndHintedItemsGlow)
{
    OnTheGateGl(
        "hints drawn",
        [](GlGame& game, GateQuest& quest)
        {
            std::ostringstream failures;
            const size_t before = game.Log().Lines().size();
            std::map<std::string, uint32_t> plain;
            const auto pixel = [&](const DecodedPicture& shot, const aVector2& at)
            {
                const uint32_t x = uint32_t(at.x), y = uint32_t(at.y);
                if (shot.width != 1024 || shot.height != 768)
                    return 0u;
                return shot.argb[size_t(y) * shot.width + x];
            };
            const auto expectArrow = [&](const DecodedPicture& shot, const aVector2& at, const char* what)
            {
                if (!ChannelsNear(pixel(shot, at), kArrowFill, 8, 3))
                    failures << PixelMismatch(what, uint32_t(at.x), uint32_t(at.y), pixel(shot, at),
                                              kArrowFill);
            };
            const auto expectNoArrow = [&](const DecodedPicture& shot, const aVector2& at, const char* what)
            {
                if (ChannelsNear(pixel(shot, at), kArrowFill, 24, 3))
                    failures << what << ": the arrow reaches " << at.x << ", " << at.y << "; ";
            };
            WalkTheHints(quest, failures,
                         [&](const Seen& seen)
                         {
                             const DecodedPicture shot = game.Shot(failures);
                             switch (seen.moment)
                             {
                             case Moment::PortArrow:
                             {
                                 // The arrow's body lies behind its tip, which is on the port's centre.
                                 const aVector2 door = ItemCentre(quest, seen.item);
                                 const aVector2 back(-std::cos(seen.arrow->rotation),
                                                     -std::sin(seen.arrow->rotation));
                                 expectArrow(shot, door + back * 10.0f, "the arrow's head");
                                 expectArrow(shot, door + back * 40.0f, "the arrow's shaft");
                                 expectNoArrow(shot, door - back * 6.0f, "beyond the tip");
                                 break;
                             }
                             case Moment::BackArrow:
                             {
                                 const aVector2 screen = ScreenSize();
                                 const aVector2 point(screen.x / 2, screen.y - 130);
                                 expectArrow(shot, point - aVector2(0, kBackHeight / 2), "the back arrow");
                                 expectNoArrow(shot, point + aVector2(0, 6), "below the back arrow");
                                 break;
                             }
                             case Moment::Plain:
                                 for (const std::string& item : seen.watch)
                                     plain[item] = pixel(shot, Opaque(quest, item));
                                 break;
                             case Moment::Glowing:
                                 // The item brighter than without its hint, the others as they were.
                                 for (const std::string& item : seen.watch)
                                 {
                                     const uint32_t now = pixel(shot, Opaque(quest, item));
                                     const bool glows = Brightness(now) >= Brightness(plain[item]) + 60;
                                     if (glows != (item == seen.item))
                                         failures << item << (glows ? " glows" : " does not glow") << " with "
                                                  << seen.item << "'s hint: " << std::hex << now
                                                  << " against " << plain[item] << std::dec << "; ";
                                 }
                                 break;
                             }
                         });
            const std::wstring missing = LinesWith(game.Log(), L"not find", before);
            if (!missing.empty())
                failures << "logged: " << WStringToString(missing);
            return failures.str();
        });
}

} // namespace
} // namespace vorn::test
