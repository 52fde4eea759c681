/*
 * Checks the room object kinds built from sections of text: sprites, masks, tiled sprites,
 * animations and videos. The tests cover what size each kind takes, how each decides whether a
 * point hits it, and the bytes each saves and reads back. Each CVizObjKindsTest test writes the
 * room's pictures, masks and animation, then loads the room before creating objects. Parts and
 * BaseChild take a saved object apart, so a kind's own bytes can be compared separately from the
 * shared base part. The video fixtures write a generated Ogg clip, and the sound fixture routes
 * the sound engine to an output the test pulls by hand, 40 ms at a time.
 */
#include "quest/objects/CVizObjAnimation.h"
#include "quest/objects/CVizObjMask.h"
#include "quest/objects/CVizObjRectangle.h"
#include "quest/objects/CVizObjSprite.h"
#include "quest/objects/CVizObjTiledSprite.h"
#include "quest/objects/CVizObjVideo.h"
#include "quest/objects/CVizObjectManager.h"
#include "platform/headless/ManualAudioOutput.h"
#include "tests/engine/media/video/TheoraFiles.h"
#include "tests/quest/objects/VizFixture.h"
#include "tests/support/SoundFiles.h"

#include <algorithm>
#include <cmath>

namespace qe::test
{
namespace
{

namespace th = vorn::test::theora;

// A box of 20 x 12 with two frames of the 8 x 4 picture "strip": its left half
// at (2, 3) and its right half at (10, 1).
const char* const kWalk = "[_General_]\nWidth=20\nHeight=12\nAutoStart=1\n"
                          "[walk]\nTexture=strip\nFrame=(Rect=0 0 4 4)(Disp=2 3)\nFrame=(Rect=4 0 4 4)(Disp=10 1)\n"
                          "[_Play_]\nwalk=(Fps=10)\n";

class CVizObjKindsTest : public VizTest
{
protected:
    void WriteRoomResources()
    {
        // lamp is fully opaque, 16 x 8, the size a sprite named lamp takes.
        WriteOpaquePicture("lamp", 16, 8);
        // Clear at (3, 3) but opaque right above it.
        WritePicture("thin", 8, 8, [](uint32_t x, uint32_t y) { return x == 3 && y == 2; });
        // Only columns 0 and 1 are opaque, so a horizontal flip moves them to screen columns 6 and
        // 7.
        WritePicture("left", 8, 8, [](uint32_t x, uint32_t) { return x < 2; });
        WriteOpaquePicture("tile", 64, 64);
        // A 20 x 10 mask with one bit set, at (10, 4).
        WriteMask("m_hole", 20, 10, [](uint32_t x, uint32_t y) { return x == 10 && y == 4; });
        // One pixel wide and three high with every bit set, so every flip maps it onto itself.
        WriteMask("m_line", 1, 3, [](uint32_t, uint32_t) { return true; });
        // strip, 8 x 4 with every pixel alike, is the texture kWalk's frames are cut from.
        Write("AdvAnims/strip.png", vorn::test::MakePng(8, 4, std::vector<uint32_t>(32, 0xFF00FF00u)));
        Write("AdvAnims/walk.anim", kWalk);
    }

    // The kind's own unit: its data, and the data of each unnamed child in order.
    static void Parts(CVizObject& object, std::vector<uint8_t>& own, std::vector<std::vector<uint8_t>>& children,
                      size_t childCount)
    {
        // Written runs the write and hands back the unit ready to read; the children are taken in
        // the order the kind wrote them.
        auto unit = Written([&](aSerializeUnit& out) { object.Serialize(out, 0); });
        own = unit->GetData();
        children.clear();
        for (size_t i = 0; i < childCount; ++i)
            children.push_back(unit->OpenChild(std::string(), 0)->GetData());
    }

    // The base part as a child: the version byte, then the base fields.
    static std::vector<uint8_t> BaseChild(CVizObject& object)
    {
        aSerializeUnit unit(aSerializeUnit::ModeWrite);
        // The qualified call writes only the base fields and bypasses the kind's override; a
        // leading 0 is then added for the version byte, so a base of n bytes gives n + 1 bytes
        // starting with 0x00.
        object.CVizObject::Serialize(unit, 0);
        const auto& data = unit.GetData();
        std::vector<uint8_t> bytes(data.size() + 1, 0x00);
        std::copy(data.begin(), data.end(), bytes.begin() + 1);
        return bytes;
    }
};

TEST_F(CVizObjKindsTest, SpritesTakeTheImageOfTheirNameAndItsSize)
{
    WriteRoomResources();
    LoadRoom();
    const CVizObjectPtr lamp = Object("sprite", "lamp", "Size=1 1\n");
    // The picture's size, 16 x 8, replaces the section's Size of 1 x 1.
    EXPECT_EQ(lamp->GetSize(), aVector2(16, 8));
    EXPECT_EQ(lamp->GetZoomCenter(), aVector2(0.5f, 0.5f)); // from the Size key, before the image
    EXPECT_EQ(dynamic_cast<CVizObjSprite&>(*lamp).GetImageName(), "lamp");
    // Image= names the picture when it differs from the object's name.
    EXPECT_EQ(Object("sprite", "other", "Image=lamp\n")->GetSize(), aVector2(16, 8));
    ASSERT_NE(lamp->GetSprite(), nullptr);

    // Only the plain sprite reports a missing image; its size stays the section's.
    log.Clear();
    const CVizObjectPtr missing = Object("sprite", "ghost", "Size=5 6\n");
    // Without a picture, the section's size stands.
    EXPECT_EQ(missing->GetSize(), aVector2(5, 6));
    EXPECT_TRUE(Logged("ghost"));
    EXPECT_TRUE(missing->HitTest(Point(4, 5))); // the rectangle test stands in
    log.Clear();
    // A tiled sprite with the same missing picture logs nothing.
    Object("tiled_sprite", "ghost", "Size=5 6\n");
    EXPECT_FALSE(Logged("ghost"));
}

TEST_F(CVizObjKindsTest, SpriteHitsLookAtTheOpaquePixelsWithACross)
{
    WriteRoomResources();
    LoadRoom();
    // thin has its only opaque pixel at picture (3, 2), which is screen (103, 52). A point hits if
    // it or one of its four neighbours lands on an opaque pixel, so the four sides hit and the
    // diagonal (104, 53) does not.
    const CVizObjectPtr thin = Object("sprite", "thin", "Position=100 50\n");
    // Flipped across, screen x 7 maps to picture x 0, which is opaque, and screen x 0 maps to
    // picture x 7, which is clear.
    const CVizObjectPtr left = Object("sprite", "left", "Position=0 0\nFlipMode=horz\n");
    // Zoom 2 about (0, 0) halves screen coordinates, so (3, 15) maps to picture (1, 7). The cross
    // spans screen pixels: for (5, 15), the points (4, 15), (6, 15), (5, 14) and (5, 16) all fall
    // in picture columns 2 and 3, which are clear.
    const CVizObjectPtr zoomed = Object("sprite", "left", "Position=0 0\nZoom=2 2\nZoomCenter=0 0\n");
    const struct
    {
        const CVizObjectPtr* object;
        Point point;
        bool hit;
    } cases[] = {
        {&thin, {103, 52}, true},  // the pixel itself
        {&thin, {103, 53}, true},  // one below it: its upper neighbour
        {&thin, {103, 51}, true},  // one above it
        {&thin, {102, 52}, true},  // left of it
        {&thin, {104, 52}, true},  // right of it
        {&thin, {104, 53}, false}, // diagonal
        {&thin, {103, 55}, false},
        {&left, {7, 3}, true},     // mirrored: the opaque columns are on the right
        {&left, {0, 3}, false},
        {&zoomed, {3, 15}, true},  // picture pixel (1, 7)
        {&zoomed, {5, 15}, false}, // picture pixel (2, 7); its neighbours are clear too
    };
    for (const auto& c : cases)
        EXPECT_EQ((*c.object)->HitTest(c.point), c.hit) << (*c.object)->GetName() << " " << c.point.x << ", "
                                                        << c.point.y;
}

TEST_F(CVizObjKindsTest, MasksTestTheirBitsMirroredByFlip)
{
    WriteRoomResources();
    LoadRoom();
    const CVizObjectPtr hole = Object("mask", "m_hole", "Position=100 0\n");
    EXPECT_EQ(hole->GetSize(), aVector2(20, 10));
    // Position 100 0 puts bit (10, 4) at screen (110, 4); one pixel aside misses, so masks use no
    // neighbour cross.
    EXPECT_TRUE(hole->HitTest(Point(110, 4)));
    EXPECT_FALSE(hole->HitTest(Point(111, 4)));
    // Mirrored as a flipped picture is: picture x 9 tests bit 20 - 1 - 9 = 10.
    hole->SetFlipMode(CVizObject::FLIP_Horz);
    EXPECT_TRUE(hole->HitTest(Point(109, 4)));
    EXPECT_FALSE(hole->HitTest(Point(110, 4)));
    // With both axes flipped, (109, 5) tests bit (20 - 1 - 9, 10 - 1 - 5) = (10, 4) and hits,
    // while (109, 4) tests row 5 and misses.
    hole->SetFlipMode(CVizObject::FLIP_Full);
    EXPECT_TRUE(hole->HitTest(Point(109, 5)));
    EXPECT_FALSE(hole->HitTest(Point(110, 6)));
    EXPECT_FALSE(hole->HitTest(Point(109, 4)));
    // A mask one pixel wide is hit flipped as it is unflipped.
    const CVizObjectPtr line = Object("mask", "m_line", "Position=50 0\n");
    for (const int flip : {CVizObject::FLIP_None, CVizObject::FLIP_Horz, CVizObject::FLIP_Vert, CVizObject::FLIP_Full})
    {
        line->SetFlipMode(flip);
        EXPECT_TRUE(line->HitTest(Point(50, 0))) << flip;
        EXPECT_TRUE(line->HitTest(Point(50, 2))) << flip;
    }

    // Nothing is drawn for a mask.
    EXPECT_TRUE(Recorded([&] { hole->Render(1.0f); }, {HeadlessOp::SpriteDraw, HeadlessOp::DrawPrimitive}).empty());
    // Without its bits a mask is never hit.
    const CVizObjectPtr none = Object("mask", "m_none", "Size=10 10\n");
    EXPECT_FALSE(none->HitTest(Point(1, 1)));
}

TEST_F(CVizObjKindsTest, TiledSpritesFillThePicturesOwnSizeAndScroll)
{
    WriteRoomResources();
    LoadRoom();
    const CVizObjectPtr object =
        Object("tiled_sprite", "tile", "Size=300 200\nTileZoom=0.5 2\nHorzScrollSpeed=10\nPixelOverlapped=1\n");
    auto& tiled = dynamic_cast<CVizObjTiledSprite&>(*object).GetTiledSprite();
    // The fill is the picture's own 64 x 64, not the object's 300 x 200.
    EXPECT_EQ(tiled.GetFillWidth(), 64);
    EXPECT_EQ(tiled.GetFillHeight(), 64);
    EXPECT_EQ(tiled.GetTileZoom(), aVector2(0.5f, 2.0f));
    const CVizObjectPtr flat = Object("tiled_sprite", "tile", "TileZoom=-1 1\n");
    // A negative tile zoom is raised to 0.
    EXPECT_EQ(dynamic_cast<CVizObjTiledSprite&>(*flat).GetTiledSprite().GetTileZoom(), aVector2(0.0f, 1.0f));
    EXPECT_TRUE(tiled.IsPixelOverlapped());
    object->Update(0.5f);
    // The scroll offset is speed times time: 10 x 0.5 = 5.
    EXPECT_EQ(tiled.GetScrollOffset().x, 5.0f);
    EXPECT_FALSE(Recorded([&] { object->Render(1.0f); }, {HeadlessOp::SpriteDraw}).empty());
}

TEST_F(CVizObjKindsTest, AnimationsHitOpaqueFramePixelsAndRestoreTheirState)
{
    WriteRoomResources();
    LoadRoom();
    const CVizObjectPtr object = Object("animation", "walk", "Position=100 200\n");
    auto& walk = dynamic_cast<CVizObjAnimation&>(*object);
    // The animation takes its box, 20 x 12, from [_General_], and AutoStart has it playing at
    // once.
    EXPECT_EQ(object->GetSize(), aVector2(20, 12));
    EXPECT_TRUE(object->IsAnimatedObject());
    EXPECT_TRUE(object->IsAnimPlaying());
    // Frame 0 sits at displacement (2, 3) from the position, so (102, 203) is its corner; frame
    // 1's corner, (110, 201), is not shown yet.
    EXPECT_TRUE(object->HitTest(Point(102, 203))); // the first frame at (2, 3)
    EXPECT_FALSE(object->HitTest(Point(110, 201)));
    const vorn::Rect first = walk.GetAnimPoint();
    EXPECT_EQ(first, vorn::Rect(102, 203, 4, 4));
    // At 10 fps, a tenth of a second moves to frame 1, whose corner now hits.
    object->Update(0.1f);
    EXPECT_TRUE(object->HitTest(Point(110, 201)));

    // Saved at frame 1, stopped: restored there, and it does not advance.
    walk.GetAnim().SetPlaying(false);
    // Saved after stopping, so the restored copy must keep both frame 1 and the stopped state.
    auto unit = Written([&](aSerializeUnit& out) { object->Serialize(out, 0); });
    const CVizObjectPtr restored = Object("animation", "walk", "");
    restored->Serialize(*unit, 0);
    EXPECT_NO_THROW(unit->Finish());
    auto& again = dynamic_cast<CVizObjAnimation&>(*restored).GetAnim();
    EXPECT_EQ(again.GetFrameNumber(), 1);
    EXPECT_FALSE(again.IsPlaying());
    // A full second would move a playing 10 fps animation on by many frames; a stopped one stays
    // at 1.
    restored->Update(1.0f);
    EXPECT_EQ(again.GetFrameNumber(), 1);
    EXPECT_EQ(restored->GetPosition(), aVector2(100, 200));
}

TEST_F(CVizObjKindsTest, EachKindSavesTheBaseChildThenItsOwnFields)
{
    WriteRoomResources();
    LoadRoom();
    std::vector<uint8_t> own;
    std::vector<std::vector<uint8_t>> children;

    const CVizObjectPtr box = Object("rectangle", "box", "RectFill=0\n");
    Parts(*box, own, children, 1);
    // RectFill=0 leaves one own byte, 0x00, after the base child.
    EXPECT_EQ(own, std::vector<uint8_t>{0x00});
    EXPECT_EQ(children[0], BaseChild(*box));

    const CVizObjectPtr lamp = Object("sprite", "lamp", "");
    Parts(*lamp, own, children, 1);
    // The byte before each name is its length: 0x04 for lamp, 0x06 for m_hole below.
    EXPECT_EQ(own, (std::vector<uint8_t>{0xA0, 0x10, 0x04, 'l', 'a', 'm', 'p'}));
    EXPECT_EQ(children[0], BaseChild(*lamp));

    const CVizObjectPtr hole = Object("mask", "m_hole", "");
    Parts(*hole, own, children, 1);
    EXPECT_EQ(own, (std::vector<uint8_t>{0x80, 0x10, 0x06, 'm', '_', 'h', 'o', 'l', 'e'}));

    const CVizObjectPtr walk = Object("animation", "walk", "");
    Parts(*walk, own, children, 1);
    EXPECT_EQ(own, (std::vector<uint8_t>{0xA0, 0x10, 0x04, 'w', 'a', 'l', 'k', //
                                         0x01, 0x00, 0x00, 0x00,               // playing, paused, ping-pong, reverse
                                         0x00, 0x00, 0x00, 0x00,               // frame
                                         0x01, 0x00, 0x00, 0x00}));            // loops

    // The tiled sprite wraps the sprite's whole form, then its tiling record.
    const CVizObjectPtr tile = Object("tiled_sprite", "tile", "HorzScrollSpeed=2\n");
    Parts(*tile, own, children, 2);
    // The tiled sprite has no own data; both of its parts are children.
    EXPECT_TRUE(own.empty());
    EXPECT_EQ(children[0][0], 0x00);
    EXPECT_EQ(children[1].size(), 1u + 8 + 4 + 16 + 2);
    // After the version byte come 7 bytes: the three bytes before a name plus the four of tile, as
    // in the sprite's own form.
    EXPECT_EQ(children[0].size(), 1u + 7); // version and the image name
}

TEST_F(CVizObjKindsTest, RestoredObjectsLoadTheResourcesTheyMiss)
{
    WriteRoomResources();
    LoadRoom();
    const CVizObjectPtr lamp = Object("sprite", "lamp", "Position=3 4\n");
    const CVizObjectPtr walk = Object("animation", "walk", "");
    const CVizObjectPtr hole = Object("mask", "m_hole", "");
    // Three objects are written one after another into one unit and read back in that same order.
    auto unit = Written(
        [&](aSerializeUnit& out)
        {
            lamp->Serialize(out, 0);
            walk->Serialize(out, 0);
            hole->Serialize(out, 0);
        });

    // With the room's resources dropped, restoring must load lamp again rather than find it
    // already loaded.
    resources.DeleteGroup(kRoom);
    ASSERT_EQ(resources.GetSprite("lamp", kRoom, false), nullptr);
    CVizObjSprite sprite;
    CVizObjAnimation anim;
    CVizObjMask mask;
    sprite.Serialize(*unit, 0);
    anim.Serialize(*unit, 0);
    mask.Serialize(*unit, 0);
    EXPECT_NO_THROW(unit->Finish());
    EXPECT_NE(resources.GetSprite("lamp", kRoom, false), nullptr);
    // The restored sprite takes its size from the reloaded picture and its position from the save.
    EXPECT_EQ(sprite.GetSize(), aVector2(16, 8));
    EXPECT_EQ(sprite.GetPosition(), aVector2(3, 4));
    EXPECT_TRUE(sprite.HitTest(Point(4, 5)));
    EXPECT_EQ(anim.GetSize(), aVector2(20, 12));
    EXPECT_TRUE(mask.HitTest(Point(10, 4)));
}

class CVizObjVideoTest : public VizTest
{
protected:
    // A generated 16 x 16 clip with the given number of frames, written before the room loads so
    // that LoadRoom finds it.
    void WriteVideo(int frames)
    {
        th::VideoParams params;
        params.width = 16;
        params.height = 16;
        params.frames = frames;
        Write("Video/clip.ogv", th::MakeOgg(params));
        LoadRoom();
    }
};

TEST_F(CVizObjVideoTest, AVideoPlaysFromLoadAndTakesItsFrameSize)
{
    WriteVideo(10);
    const CVizObjectPtr clip = Object("video", "clip", "Position=5 5\nSize=1 1\n");
    EXPECT_TRUE(clip->IsAnimatedObject());
    EXPECT_TRUE(clip->IsAnimPlaying());
    // The frame size, 16 x 16, replaces the section's 1 x 1.
    EXPECT_EQ(clip->GetSize(), aVector2(16, 16));
    EXPECT_TRUE(clip->HitTest(Point(6, 6))); // an opaque frame
    // 5 + 16 = 21 is one past the right edge.
    EXPECT_FALSE(clip->HitTest(Point(21, 6)));
    clip->SetAnimPause(true);
    EXPECT_TRUE(clip->IsAnimPaused());
    EXPECT_FALSE(Recorded([&] { clip->Render(1.0f); }, {HeadlessOp::SpriteDraw}).empty());

    log.Clear();
    // A missing clip is logged, keeps the section's size, never plays and draws nothing.
    const CVizObjectPtr missing = Object("video", "none", "Size=3 3\n");
    EXPECT_TRUE(Logged("none"));
    EXPECT_EQ(missing->GetSize(), aVector2(3, 3));
    EXPECT_FALSE(missing->IsAnimPlaying());
    EXPECT_TRUE(Recorded([&] { missing->Render(1.0f); }, {HeadlessOp::SpriteDraw}).empty());
}

TEST_F(CVizObjVideoTest, ARestoredVideoSeeksUnlessItLoops)
{
    WriteVideo(30);
    const CVizObjectPtr clip = Object("video", "clip", "");
    auto* const video = dynamic_cast<CVizObjVideo&>(*clip).GetVideo();
    ASSERT_NE(video, nullptr);
    for (int i = 0; i < 12; ++i)
        video->NextFrame();
    const int frame = video->GetCurrentFrame();
    // Past frame 5, so a restore that started over could be told apart from one that seeks.
    ASSERT_GT(frame, 5);
    clip->SetAnimPause(true);
    auto unit = Written([&](aSerializeUnit& out) { clip->Serialize(out, 0); });
    // After the base child: loop, name, type, frame, paused.
    EXPECT_EQ(unit->GetData(), (std::vector<uint8_t>{0x00, 0xA0, 0x10, 0x04, 'c', 'l', 'i', 'p', 0xF0, 0x00,
                                                     uint8_t(frame), 0x00, 0x00, 0x00, 0x01}));

    // The frame was saved as four little-endian bytes, with only the low one non-zero below 30
    // frames; the restored clip seeks back to it and stays paused.
    CVizObjVideo restored;
    restored.Serialize(*unit, 0);
    EXPECT_NO_THROW(unit->Finish());
    ASSERT_NE(restored.GetVideo(), nullptr);
    EXPECT_EQ(restored.GetVideo()->GetCurrentFrame(), frame);
    EXPECT_TRUE(restored.IsAnimPaused());
    EXPECT_TRUE(restored.GetVideo()->IsRenderEnabled());

    // With VideoLoop=1 the saved frame is not sought, and the restored clip begins again at frame
    // 0 or 1.
    const CVizObjectPtr looped = Object("video", "clip", "VideoLoop=1\n");
    auto* const loopVideo = dynamic_cast<CVizObjVideo&>(*looped).GetVideo();
    for (int i = 0; i < 12; ++i)
        loopVideo->NextFrame();
    auto loopUnit = Written([&](aSerializeUnit& out) { looped->Serialize(out, 0); });
    CVizObjVideo fresh;
    fresh.Serialize(*loopUnit, 0);
    ASSERT_NE(fresh.GetVideo(), nullptr);
    EXPECT_LT(fresh.GetVideo()->GetCurrentFrame(), 2);
}

// Room videos with their companion sound, mixed on an output the test pulls.
class CVizObjVideoSoundTest : public CVizObjVideoTest
{
protected:
    // 48000 samples a second; Play pulls kRate / 25 = 1920 samples per frame, which is 40 ms.
    static constexpr uint32_t kRate = 48000;

    CVizObjVideoSoundTest()
    {
        // The engine may have started already, on another output.
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(&output);
    }
    // The engine is released before the output is cleared, so later tests get no output left from
    // this one.
    ~CVizObjVideoSoundTest() override
    {
        vorn::aSound::GetEngine().Release();
        vorn::platform::audio::SetAudioOutput(nullptr);
    }

    // Frames of 40 ms: the sound of each, then the objects' update; the
    // loudest sample heard.
    float Play(int frames, const std::vector<CVizObjectPtr>& objects)
    {
        float peak = 0.0f;
        for (int i = 0; i < frames; ++i)
        {
            for (const float sample : output.Pull(kRate / 25))
                peak = std::max(peak, std::abs(sample));
            for (const CVizObjectPtr& object : objects)
                object->Update(0.04f);
        }
        return peak;
    }

    vorn::platform::audio::ManualAudioOutput output{kRate};
};

TEST_F(CVizObjVideoSoundTest, ALoopingVideoWithItsSoundLoopsAndACopyLeavesItHeard)
{
    // A 0.4-second clip with a track of the same length, looping.
    const std::vector<uint8_t> track = vorn::test::MakeVorbis(kRate, 1, kRate * 4 / 10);
    Write("Video/clip.ogg", std::string(track.begin(), track.end()));
    WriteVideo(10);
    Write("objects.ini", "[clip]\nClass=video\nVideoLoop=1\n");
    CVizObjectManager manager;
    std::vector<std::string> names;
    manager.CreateRoomObjects(kRoom, names);
    const CVizObjectPtr clip = manager.GetObjectA("clip", true);
    ASSERT_TRUE(clip);
    const vorn::aTheoraVideo* const video = dynamic_cast<CVizObjVideo&>(*clip).GetVideo();
    ASSERT_NE(video, nullptr);

    // 100 frames of 40 ms make 4 s, ten runs of a 0.4 s clip; a drop in the frame number marks
    // each wrap, and at least 8 wraps are required.
    int wraps = 0;
    for (int i = 0; i < 100; ++i)
    {
        const int before = video->GetCurrentFrame();
        Play(1, {clip});
        if (video->GetCurrentFrame() < before)
        {
            ++wraps;
        }
    }
    EXPECT_GE(wraps, 8);

    // The copy must play as well. After it is removed and released, the original still plays and
    // is still heard above 0.2.
    CVizObjectPtr copy = manager.CloneObject(clip, "clip_2");
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->IsAnimPlaying());
    EXPECT_GT(Play(10, {clip, copy}), 0.2f);
    manager.RemoveObject(*copy);
    copy.reset();
    EXPECT_TRUE(clip->IsAnimPlaying());
    EXPECT_GT(Play(10, {clip}), 0.2f);
}

} // namespace
} // namespace qe::test
