#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "quest/objects/CVizObjectManager.h"
#include "quest/world/CRoomResourcesMap.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/engine/graphics/GlServerRig.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/ClassesUpToQuest.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

// A room's objects drawn by the graphics server on the OpenGL device, on SDL's
// offscreen driver, each test in a child process: what a fault in the order of
// draw modes, the stencil, the rotation or the tint would show.
namespace qe::test
{
namespace
{

using vorn::aVector2;
using vorn::Point;
using vorn::test::GlServerRig;
using vorn::test::kBlack;
using vorn::test::kBlue;
using vorn::test::kGreen;
using vorn::test::kRed;
using vorn::test::kWhite;

// The room "Hall" written and loaded in the child, its objects made from the
// files the test writes.
struct GlRoom
{
    GlRoom()
    {
        vorn::test::RegisterClassesUpToQuest();
        files.core.SetAssign(L"gamedata", vorn::aFileSystem::aPath(L"testdir:data"));
    }
    void Write(const std::string& relative, const std::string& content) const
    {
        files.dir.Write("data/_Locations/Village/Hall/" + relative, content);
    }
    std::vector<std::string> Create()
    {
        const vorn::aFileSystem::aPath dir(L"gamedata:_Locations\\Village\\Hall");
        resources.AddDirToTask<vorn::Sprite>(vorn::aFileSystem::aPath(dir.Combine(L"Images")), "Hall", nullptr,
                                             nullptr, false, false);
        resources.AddDirToTask<vorn::aFont>(vorn::aFileSystem::aPath(dir.Combine(L"Fonts")), "Hall", nullptr,
                                            nullptr, false, false);
        resources.AddParticlesGroupDirToTask(vorn::aFileSystem::aPath(dir.Combine(L"ParticleGroups")), "Hall",
                                             nullptr, nullptr, false, false);
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
        std::vector<std::string> names;
        manager.CreateRoomObjects("Hall", names);
        return names;
    }
    CVizObject& Get(const std::string& name) { return *manager.GetObjectA(name, true); }
    void RenderAll(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            Get(name).Render(1.0f);
    }

    vorn::test::TestFileSystem files;
    CRoomResourcesMap rooms;
    vorn::aResManager resources;
    CVizObjectManager manager;
};

// w x h, its left half opaque in colour, the rest clear.
std::vector<uint32_t> LeftHalf(uint32_t w, uint32_t h, uint32_t colour)
{
    std::vector<uint32_t> argb(size_t(w) * h);
    for (size_t i = 0; i < argb.size(); ++i)
        argb[i] = (i % w) < w / 2 ? colour : 0x00000000u;
    return argb;
}

void OnOpenGL(const std::function<void(GlServerRig&)>& body)
{
    vorn::test::OnGlServer(L"visual object test", 64, body);
}

// A stencil object shows itself and limits the next object that tests the
// stencil to its opaque pixels.
TEST(CVizObjectGl, AStencilObjectLimitsTheNextDraw)
{
    OnOpenGL(
        [](GlServerRig& rig)
        {
            GlRoom room;
            room.Write("Images/shape.png", vorn::test::MakePng(16, 16, LeftHalf(16, 16, kRed)));
            room.Write("layouts.list", "shape {Position=8 8;BlendMode=stencil;StencilAlpha=128}\n");
            room.Write("objects.ini", "[cover]\nClass=rectangle\nPosition=4 30\nSize=40 30\nColor=FF00FF00\n"
                                      "EnableStencil=1\n[cover2]\nClass=rectangle\nPosition=4 4\nSize=40 20\n"
                                      "Color=FF0000FF\nEnableStencil=1\nPrevObject=shape\n");
            const std::vector<std::string> names = room.Create();
            rig.Frame([&] { room.RenderAll(names); },
                      [&]
                      {
                          rig.ExpectPixel(10, 12, kBlue, "cover inside the shape");
                          rig.ExpectPixel(20, 12, kBlack, "cover outside the shape");
                          rig.ExpectPixel(10, 6, kBlack, "cover above the shape");
                          rig.ExpectPixel(10, 35, kBlack, "second cover away from the shape");
                      });
            rig.Frame([&] { room.Get("shape").Render(1.0f); },
                      [&] { rig.ExpectPixel(10, 12, kRed, "the stencil object shows itself"); });
        });
}

// Where a turned sprite shows, it is hit; where it does not, it is not.
TEST(CVizObjectGl, RotatedPixelsAgreeWithHitTest)
{
    OnOpenGL(
        [](GlServerRig& rig)
        {
            GlRoom room;
            room.Write("Images/flag.png", vorn::test::MakePng(16, 8, LeftHalf(16, 8, kWhite)));
            room.Write("layouts.list", "flag {Position=32 16;Zoom=2 2;ZoomCenter=0 0;RotateAngle=90}\n");
            const std::vector<std::string> names = room.Create();
            CVizObject& flag = room.Get("flag");
            rig.Frame([&] { room.RenderAll(names); },
                      [&]
                      {
                          // Turned about its top-left corner: it hangs down to the left.
                          const Point points[] = {{24, 20}, {18, 30}, {24, 40}, {24, 54}, {40, 20}, {30, 6}};
                          for (const Point& p : points)
                          {
                              const bool hit = flag.HitTest(p);
                              rig.ExpectPixel(uint32_t(p.x), uint32_t(p.y), hit ? kWhite : kBlack,
                                              std::string(hit ? "hit" : "missed") + " at " + std::to_string(p.x) +
                                                  "," + std::to_string(p.y));
                          }
                          if (!flag.HitTest(Point(24, 20)) || flag.HitTest(Point(24, 54)))
                              rig.failures << "hit test does not follow the turned picture; ";
                      });
        });
}

// The draw colour tints the text for that draw; the next draw has the text's own colour.
TEST(CVizObjectGl, TextIsTintedForOneDraw)
{
    OnOpenGL(
        [](GlServerRig& rig)
        {
            GlRoom room;
            room.Write("Fonts/fix.font", vorn::test::kFixtureFont);
            room.Write("Fonts/fix.png", vorn::test::MakePng(32, 16, std::vector<uint32_t>(32 * 16, kWhite)));
            room.Write("objects.ini", "[label]\nClass=text\nPosition=8 8\nFont=fix\nTextColor=FF00FF00\n");
            room.Create();
            CVizObject& label = room.Get("label");
            label.SetText(L"A");
            // Glyph A: 10 x 12 at offset (1, 2).
            rig.Frame([&] { label.Render(0.5f); },
                      [&] { rig.ExpectPixel(14, 16, 0xFF008000, "green text at half alpha over black"); });
            rig.Frame([&] { label.Render(1.0f); }, [&] { rig.ExpectPixel(14, 16, kGreen, "own colour again"); });
            label.SetColor(vorn::aColor(0xFFFF00FFu));
            rig.Frame([&] { label.Render(1.0f); }, [&] { rig.ExpectPixel(14, 16, kBlack, "green times magenta"); });
        });
}

// A tiled sprite object repeats its picture over its own size.
TEST(CVizObjectGl, ATiledSpriteFillsItsPicturesArea)
{
    OnOpenGL(
        [](GlServerRig& rig)
        {
            GlRoom room;
            room.Write("Images/quarters.png", vorn::test::MakePng(8, 8, vorn::test::QuarterPixels(8)));
            room.Write("objects.ini", "[quarters]\nClass=tiled_sprite\nPosition=4 4\nSize=40 40\nTileZoom=0.5 0.5\n");
            const std::vector<std::string> names = room.Create();
            rig.Frame([&] { room.RenderAll(names); },
                      [&]
                      {
                          rig.ExpectPixel(4, 4, kRed, "first tile");
                          rig.ExpectPixel(6, 4, kGreen, "first tile, right");
                          rig.ExpectPixel(8, 4, kRed, "second tile");
                          rig.ExpectPixel(10, 10, kWhite, "second row, second tile");
                          rig.ExpectPixel(13, 5, kBlack, "past the picture's own width");
                      });
        });
}

// Particles drawn at zoom 2 are twice as big as at zoom 1.
TEST(CVizObjectGl, ParticlesGrowWithTheZoom)
{
    OnOpenGL(
        [](GlServerRig& rig)
        {
            GlRoom room;
            room.Write("ParticleGroups/dot.png", vorn::test::MakePng(4, 4, std::vector<uint32_t>(16, kWhite)));
            room.Write("ParticleGroups/glow.psys_group",
                       "[one]\nfps=30\nemitter_life=-1 -1\nemit_per_sec=1 1\nmax_particles=1\nvelocity=0 0\n"
                       "particle_life=100 100\nsize_min=4 4\nsize_mid=4 4\nsize_max=4 4\ntexture=dot\n"
                       "color=FFFF0000 FFFF0000 FFFF0000 0 0\n");
            room.Write("objects.ini", "[glow]\nClass=particles\nPosition=16 16\n");
            room.Create();
            CVizObject& glow = room.Get("glow");
            glow.Update(0.5f);
            rig.Frame([&] { glow.Render(1.0f); },
                      [&]
                      {
                          rig.ExpectPixel(16, 16, kRed, "the particle");
                          rig.ExpectPixel(19, 16, kBlack, "beside the small particle");
                      });
            // The systems move and rescale at the first zoomed draw; the
            // particles take their new corners at the next step.
            const aVector2 two(2, 2);
            rig.Frame([&] { glow.Render(1.0f, nullptr, &two); });
            glow.Update(1.0f / 30.0f);
            rig.Frame([&] { glow.Render(1.0f, nullptr, &two); },
                      [&]
                      {
                          rig.ExpectPixel(32, 32, kRed, "the particle, moved with the zoom");
                          rig.ExpectPixel(35, 32, kRed, "the particle, grown with the zoom");
                          rig.ExpectPixel(37, 32, kBlack, "beside the grown particle");
                      });
        });
}

} // namespace
} // namespace qe::test
