// Every kind of object that keeps a resource past one call, with the resource's
// group deleted under it (as a script may do at any time): it keeps drawing
// with what it holds, and the resource is freed once the holder lets go.
#include "engine/graphics/aTextBlock.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aCursor.h"
#include "engine/gui/Style.h"
#include "engine/gui/WidgetFactory.h"
#include "quest/objects/CVizObject.h"
#include "quest/script/CGameDataStore.h"
#include "quest/script/CGameStoreShower.h"
#include "quest/script/CRoomListBox.h"
#include "quest/script/CTextBox.h"
#include "tests/engine/graphics/pictures/MaskFiles.h"
#include "tests/quest/script/DebugFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qe::test
{
namespace
{

using vorn::aResManager;

// A box of 20 x 12 showing the two halves of the picture "strip" in turn.
const char* const kWalk = "[_General_]\nWidth=20\nHeight=12\nAutoStart=1\n"
                          "[walk]\nTexture=strip\nFrame=(Rect=0 0 4 4)(Disp=2 3)\nFrame=(Rect=4 0 4 4)(Disp=10 1)\n"
                          "[_Play_]\nwalk=(Fps=10)\n";

// A holder made over a group, and what it does with what it holds.
struct Holder
{
    // Type-erased owner of the holder. Assigning a new Holder drops this pointer, and that
    // deletion is what the test then expects to free the held resources. It is null for the
    // cursor, which the server holds instead.
    std::shared_ptr<void> object;
    // Runs inside SpritesDrawn once before and once after the group is deleted; both runs must
    // draw the same number of sprites.
    std::function<void()> use;
};

// Wraps a newly allocated object whose deleter deletes it as T, so the real type's destructor runs
// when the last copy of the pointer goes.
template <class T> std::shared_ptr<void> Keep(T* object)
{
    return std::shared_ptr<void>(object, [](void* p) { delete static_cast<T*>(p); });
}

// Adds the fixture's resource files and helpers to DebugTest, whose `resources`, `server` and
// `setup` the case table reaches through the using declarations below.
class HeldResourcesTest : public DebugTest
{
public:
    // The cases of the table make their holders through these.
    using DebugTest::resources;
    using DebugTest::server;
    using DebugTest::setup;

    // Only writes files under res/; nothing is loaded until LoadGroup or SetUpOwnSystemFont queues
    // them.
    HeldResourcesTest()
    {
        // A font's texture is the picture of its own name beside it.
        const std::vector<uint32_t> grey(32 * 16, 0xFF808080u);
        // "held" is the font under test; "keep" serves as the system font from a group the test
        // never deletes.
        for (const std::string name : {"held", "keep"})
        {
            std::string font = vorn::test::kFixtureFont;
            // "art\\fix.png" is 11 characters, so the whole path is replaced. If the fixture font
            // lacked it, find would return npos and replace would throw std::out_of_range.
            font.replace(font.find("art\\fix.png"), 11, name + ".png");
            fs.dir.Write("res/" + name + ".font", font);
            fs.dir.Write("res/" + name + ".png", vorn::test::MakePng(32, 16, grey));
        }
        // Green 16 x 16 picture used by the style and the room picture cases.
        fs.dir.Write("res/frame.png", vorn::test::MakePng(16, 16, std::vector<uint32_t>(16 * 16, 0xFF00FF00u)));
        // 8 x 4 strip that the two frames of kWalk cut into 4 x 4 halves at x 0 and x 4.
        fs.dir.Write("res/strip.png", vorn::test::MakePng(8, 4, std::vector<uint32_t>(32, 0xFF00FF00u)));
        fs.dir.Write("res/walk.anim", kWalk);
        // 2 x 1: only the left pixel is inside.
        fs.dir.Write("res/half.mask", vorn::test::MakeRawPng(2, 1, {{0x80}}));
    }

    static vorn::aFileSystem::aPath Res() { return vorn::test::TestFileSystem::Path(L"res"); }

    // The fixture's resources in group, loaded as a room's or the interface's are.
    void LoadGroup(const std::string& group)
    {
        // Each resource is only queued into the group here; the single LoadTasks below loads all
        // four. Group "" is the interface's own.
        EXPECT_TRUE(resources.AddOneResourceToTask<vorn::aFont>(Res(), "held.font", group, nullptr, nullptr, true,
                                                                true));
        EXPECT_TRUE(resources.AddOneResourceToTask<vorn::Sprite>(Res(), "frame.png", group, nullptr, nullptr, true,
                                                                 true));
        EXPECT_TRUE(resources.AddOneResourceToTask<vorn::aAdvAnim>(Res(), "walk.anim", group, nullptr, nullptr,
                                                                   true, true));
        EXPECT_TRUE(resources.AddOneResourceToTask<vorn::aMask>(Res(), "half.mask", group, nullptr, nullptr, true,
                                                                true));
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        // The cursor is added as an object, not loaded from a file; only the cursor case uses it.
        resources.AddResource("pointer", group, std::make_shared<vorn::aCursor>());
    }

    // The system font of the setup, from a group of its own, so the setup holds no resource under test.
    void SetUpOwnSystemFont()
    {
        // The "keep" group survives every DeleteGroup in the test, so the font is queued and
        // loaded on the first call only.
        if (resources.GetFont("keep", "keep", false) == nullptr)
        {
            EXPECT_TRUE(resources.AddOneResourceToTask<vorn::aFont>(Res(), "keep.font", "keep", nullptr, nullptr,
                                                                    true, true));
            resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        }
        // "group:name" form, as the cases use with group + ":held". Pointing the setup here means
        // the setup holds nothing from the group under test.
        setup.Parse("[General]\nSystemFont=keep:keep\n");
        setup.LoadSettings();
    }

    vorn::GUI::Widget* NewWidget(const std::string& cls,
                                 std::initializer_list<std::pair<const char*, std::string>> properties)
    {
        // Made under the name "probe"; several may sit on the root at once while a case runs.
        vorn::GUI::Widget* const widget = vorn::GUI::WidgetFactory::GetInstance().NewWidget(cls, "probe");
        // Its destructor takes it off the root again.
        ui->GetGuiServer().GetRoot()->AddChild(widget);
        // Properties are only taken between Begin and EndFillProperties, and Initialize runs after
        // them so the widget sees its final font or region.
        widget->BeginFillProperties();
        for (const auto& [key, value] : properties)
            widget->Set(key, value);
        widget->EndFillProperties();
        widget->Initialize();
        return widget;
    }

    // How many sprites draw drew inside a frame.
    template <class F> size_t SpritesDrawn(F&& draw)
    {
        // Calls are cleared after beginScene, so only the calls made by draw are counted.
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
        draw();
        size_t count = 0;
        // Glyphs and pictures both arrive as SpriteDraw calls; primitives are ignored.
        for (const vorn::platform::gfx::HeadlessCall& call : machine->Calls())
            count += call.op == HeadlessOp::SpriteDraw ? 1 : 0;
        server->endScene();
        return count;
    }
};

// One kind of holder: the resources it keeps (name and type in the group) and how it is made.
struct HolderCase
{
    // Shown in the scoped trace of each run.
    const char* name;
    // Must match whether the first use drew at least one sprite.
    bool draws; // pictures or glyphs
    // Resources looked up by name and type in the group before the holder is made; each must stay
    // alive while held and expire after.
    std::vector<std::pair<const char*, const char*>> held;
    // Builds the holder over the freshly loaded group; it may change the setup, which the loop
    // resets each run.
    std::function<Holder(HeldResourcesTest&, const std::string& group)> make;
};

TEST_F(HeldResourcesTest, ADeletedGroupLeavesEveryHolderDrawingAndIsFreedWhenItLetsGo)
{
    // Looks up "held" in the given group for the cases that hand a font pointer straight to their
    // object.
    const auto font = [](HeldResourcesTest& t, const std::string& group)
    { return t.resources.GetFont("held", group, true); };
    const std::pair<const char*, const char*> heldFont{"held", "Font"};
    // The font's texture is a separate Image named like the font; it must live exactly as long as
    // the font.
    const std::pair<const char*, const char*> fontTexture{"held", "Image"};

    const std::vector<HolderCase> cases = {
        {"a widget's font",
         true,
         {heldFont, fontTexture},
         [](HeldResourcesTest& t, const std::string& group)
         {
             // The font is named by group, so the widget looks it up from the group under test.
             vorn::GUI::Widget* const text = t.NewWidget(
                 "statictext", {{"AreaRect", "0 0 200 40"},
                                {"Text", "AB"},
                                {"TextNormalColor", "FFFFFFFF"},
                                {"Visible", "1"},
                                {"Font", group + ":held"}});
             // Draws through the widget's own font instead of rendering the widget.
             return Holder{Keep(text), [text]
                           {
                               // What the widget and its children measure and draw with.
                               text->GetFont(true)->DrawText(vorn::aVector2(0, 0), L"AB", true,
                                                             vorn::aColor(0xFFFFFFFFu));
                           }};
         }},
        {"a widget's mask",
         false,
         {{"half", "Mask"}},
         [](HeldResourcesTest& t, const std::string& group)
         {
             // The region names the 2 x 1 mask, whose left pixel alone is inside.
             vorn::GUI::Widget* const masked =
                 t.NewWidget("widget", {{"AreaRect", "10 10 40 20"}, {"Region", group + ":half"}});
             return Holder{Keep(masked), [masked]
                           {
                               // Hit testing uses the mask without drawing, which is why this case
                               // expects no sprites.
                               EXPECT_TRUE(masked->IsPointInside(5, 5));
                               EXPECT_FALSE(masked->IsPointInside(25, 5));
                           }};
         }},
        {"a GUI style's picture",
         true,
         {{"frame", "Sprite"}},
         [](HeldResourcesTest&, const std::string& group)
         {
             // Owned only by the holder; it is attached to no widget.
             auto* const style = new vorn::GUI::Style();
             style->BeginFillProperties();
             style->Set("Image", group + ":frame");
             style->EndFillProperties();
             return Holder{Keep(style), [style] { style->Draw(vorn::Rect(0, 0, 64, 64), 0xFFFFFFFFu); }};
         }},
        {"a text block and the styles it inherits from",
         true,
         {heldFont, fontTexture},
         [font](HeldResourcesTest& t, const std::string& group)
         {
             // The block draws with the font its root style holds.
             struct Chain
             {
                 vorn::aTextStyle root;
                 vorn::aTextBlock block;
             };
             auto* const chain = new Chain();
             chain->root.font = font(t, group);
             chain->block.SetText(L"ABBA");
             chain->block.SetBoxSize(200, 40, false);
             // Binds the block to its root style before the first draw.
             chain->block.Update(&chain->root);
             return Holder{Keep(chain), [chain]
                           {
                               // Updated again after the deletion, so the block reads the style's
                               // font anew instead of a lookup in the deleted group.
                               chain->block.Update(&chain->root);
                               chain->block.Draw(vorn::aVector2(0, 0));
                           }};
         }},
        {"a text box",
         true,
         {heldFont, fontTexture},
         [font](HeldResourcesTest& t, const std::string& group)
         {
             auto* const box = new CTextBox();
             // Gets the font pointer directly, not through a lookup by name.
             box->Init(font(t, group), 0x800000FF, 0x80C0C0C0, 3);
             box->Show();
             box->AddLine(L"AB", 0xFFFFFFFF, 0);
             return Holder{Keep(box), [box] { box->Draw(); }};
         }},
        {"a room list",
         true,
         {heldFont, fontTexture},
         [](HeldResourcesTest& t, const std::string& group)
         {
             // The list takes the system font when it is made, so the setup points it at the group
             // under test first.
             t.setup.Parse("[General]\nSystemFont=" + group + ":held\n");
             t.setup.LoadSettings();
             auto* const list = new CRoomListBox();
             list->FillRooms("Chapter", {"Hall", "Attic"});
             list->Show();
             // Moves the system font back to "keep", leaving the list as the only holder of
             // "held".
             t.SetUpOwnSystemFont();
             return Holder{Keep(list), [list]
                           {
                               list->Update(0.02f, false);
                               list->Draw();
                           }};
         }},
        {"a data store's window",
         true,
         {heldFont, fontTexture},
         [](HeldResourcesTest& t, const std::string& group)
         {
             t.setup.Parse("[General]\nSystemFont=" + group + ":held\n");
             t.setup.LoadSettings();
             // Members are destroyed in reverse order, so the shower goes before the store it
             // shows.
             struct Shown
             {
                 CGameDataStore store;
                 CGameStoreShower shower;
             };
             auto* const shown = new Shown();
             vorn::aVariant value;
             value.SetInt(7);
             shown->store.SetValue("gate_open", value);
             shown->shower.SetStore(&shown->store, "Chapter");
             shown->shower.Show();
             t.SetUpOwnSystemFont();
             return Holder{Keep(shown), [shown]
                           {
                               shown->shower.Update(0.02f, false);
                               shown->shower.Draw();
                           }};
         }},
        {"a room's picture",
         true,
         {},
         [](HeldResourcesTest&, const std::string& group)
         {
             // Options read from the section "frame", giving the picture its position.
             vorn::aFileSystem::aOptionsFile ini;
             ini.Parse("[frame]\nPosition=10 10\n");
             ini.SetSection("frame");
             CVizObject* const picture = CVizObject::Create("sprite");
             picture->Load("frame", group, ini);
             return Holder{Keep(picture), [picture] { picture->Render(1.0f); }};
         }},
        {"a room's animation",
         true,
         {{"strip", "Image"}},
         [](HeldResourcesTest&, const std::string& group)
         {
             vorn::aFileSystem::aOptionsFile ini;
             ini.Parse("[walk]\nPosition=10 10\n");
             ini.SetSection("walk");
             CVizObject* const walk = CVizObject::Create("animation");
             walk->Load("walk", group, ini);
             return Holder{Keep(walk), [walk]
                           {
                               // At 10 frames a second, 0.15 s moves the animation on by one and a
                               // half frames on each use.
                               walk->Update(0.15f);
                               walk->Render(1.0f);
                           }};
         }},
        {"the cursor shown",
         false,
         {},
         [](HeldResourcesTest& t, const std::string& group)
         {
             // The server, not the holder, keeps the cursor; the holder has no object.
             t.server->SetCursor("pointer", group);
             // Captures the fixture by reference, which outlives every holder.
             return Holder{nullptr, [&t] { t.server->ShowCursor(true); }};
         }},
    };

    // A room deletes its own group; a script may delete the interface's "" as well.
    for (const std::string group : {"Gate", ""})
        for (const HolderCase& c : cases)
        {
            SCOPED_TRACE(std::string(c.name) + " in group \"" + group + "\"");
            // Undoes any system font that an earlier case pointed at a group.
            SetUpOwnSystemFont();
            // Loaded again on every run, since each earlier run deleted the group.
            LoadGroup(group);
            // Weak pointers, so the test itself keeps nothing alive.
            std::vector<std::weak_ptr<vorn::aResource>> held;
            for (const auto& [name, type] : c.held)
            {
                held.push_back(resources.GetSharedResource(name, group, type, true));
                // Stops the test if the group lacks a resource the case names.
                ASSERT_FALSE(held.back().expired()) << name;
            }
            Holder holder = c.make(*this, group);
            // Counted before deletion as the baseline for the draw after it.
            const size_t before = SpritesDrawn(holder.use);
            EXPECT_EQ(before > 0, c.draws);

            resources.DeleteGroup(group);
            // The group's lookup by name must fail once it is deleted.
            EXPECT_EQ(resources.GetFont("held", group, false), nullptr);
            for (size_t i = 0; i < held.size(); ++i)
                EXPECT_FALSE(held[i].expired()) << c.held[i].first << " is freed while held";
            // Only what the holder kept is drawn; the same count shows nothing was lost.
            EXPECT_EQ(SpritesDrawn(holder.use), before) << "draws as before";

            // Dropping the holder deletes the object through Keep's deleter and clears the lambda
            // that captured its pointer.
            holder = Holder();
            for (size_t i = 0; i < held.size(); ++i)
                EXPECT_TRUE(held[i].expired()) << c.held[i].first << " outlives its last holder";
        }
}

} // namespace
} // namespace qe::test
