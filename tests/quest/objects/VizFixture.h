/*
 * Sets up a test room folder in a test file system and loads its resources into one group, as the
 * room would, with draws going to a recording graphics device. Tests write pictures, masks and
 * other files through Write, call LoadRoom, and only then build objects from ini text with Object,
 * so those objects find their resources. Recorded wraps a draw in one frame and keeps only the
 * chosen kinds of recorded calls. Written builds a serialize unit that is ready to be read back.
 */
#pragma once

#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/video/aTheoraVideo.h"
#include "quest/objects/CVizObject.h"
#include "quest/world/CRoomResourcesMap.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/FontFixture.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/MaskFiles.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"
#include "tests/support/ClassesUpToQuest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace qe::test
{

using vorn::aColor;
using vorn::aVector2;
using vorn::Point;
using vorn::aFileSystem::aOptionsFile;
using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeUnit;
using vorn::platform::gfx::HeadlessCall;
using vorn::platform::gfx::HeadlessOp;

// Used both as the resource group that LoadRoom fills and as the room name each object is loaded
// under, so objects look up resources in the same group.
inline const char* const kRoom = "Hall";

// A room folder "gamedata:_Locations/Village/Hall" written by the test, its
// resources loaded into the room's group as the room would load them, on the
// recording device.
class VizTest : public vorn::test::GraphicsTest
{
protected:
    VizTest()
    {
        vorn::test::RegisterClassesUpToQuest();
        Make();
        // Maps gamedata: onto the test directory's data folder, so RoomDir's gamedata: paths name
        // the folder that RoomFile writes into.
        files.core.SetAssign(L"gamedata", aPath(L"testdir:data"));
    }

    static std::string RoomFile(const std::string& relative) { return "data/_Locations/Village/Hall/" + relative; }
    static aPath RoomDir(const std::wstring& sub = std::wstring())
    {
        // An empty sub gives the room folder itself, with no trailing separator.
        return aPath(L"gamedata:_Locations\\Village\\Hall" + (sub.empty() ? std::wstring() : L"\\" + sub));
    }
    void Write(const std::string& relative, const std::string& content) const
    {
        files.dir.Write(RoomFile(relative), content);
    }

    // A w x h picture: opaque pixels where opaque(x, y), transparent elsewhere.
    template <class F> void WritePicture(const std::string& name, uint32_t w, uint32_t h, F opaque) const
    {
        std::vector<uint32_t> argb(size_t(w) * h, 0);
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                argb[size_t(y) * w + x] = opaque(x, y) ? 0xFF000000u | (x * 16 + y) : 0x00000000u;
        Write("Images/" + name + ".png", vorn::test::MakePng(w, h, argb));
    }
    void WriteOpaquePicture(const std::string& name, uint32_t w, uint32_t h) const
    {
        WritePicture(name, w, h, [](uint32_t, uint32_t) { return true; });
    }
    // A 1-bit mask, bits set where set(x, y).
    template <class F> void WriteMask(const std::string& name, uint32_t w, uint32_t h, F set) const
    {
        // Each row is packed into whole bytes, with the leftmost pixel in the high bit: w = 10
        // gives 2 bytes a row, and x = 9 sets 0x40 in the second byte.
        std::vector<std::vector<uint8_t>> rows(h, std::vector<uint8_t>((w + 7) / 8, 0));
        for (uint32_t y = 0; y < h; ++y)
            for (uint32_t x = 0; x < w; ++x)
                if (set(x, y))
                    rows[y][x / 8] |= uint8_t(0x80 >> (x % 8));
        Write("Images/" + name + ".mask", vorn::test::MakeRawPng(w, h, rows));
    }

    // What the room loads before it makes its objects.
    void LoadRoom()
    {
        resources.AddDirToTask<vorn::Sprite>(RoomDir(L"Images"), kRoom, nullptr, nullptr, false, false);
        resources.AddDirToTask<vorn::aMask>(RoomDir(L"Images"), kRoom, nullptr, nullptr, false, false);
        resources.AddDirToTask<vorn::aAdvAnim>(RoomDir(L"AdvAnims"), kRoom, nullptr, nullptr, false, false);
        resources.AddDirToTask<vorn::aFont>(RoomDir(L"Fonts"), kRoom, nullptr, nullptr, false, false);
        resources.AddParticlesGroupDirToTask(RoomDir(L"ParticleGroups"), kRoom, nullptr, nullptr, false, false);
        resources.AddDirToTask<vorn::aTheoraVideo>(RoomDir(L"Video"), kRoom, nullptr, nullptr, false, false);
        resources.AddStringDirToTask(RoomDir(L"Locale"), kRoom, nullptr, nullptr, false, false);
        // The seven folders are only queued until this point; they are then all loaded before the
        // call returns.
        resources.LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    }

    // An object of type made from ini text (one section, the object's name).
    CVizObjectPtr Object(const std::string& type, const std::string& name, const std::string& keys)
    {
        aOptionsFile ini;
        ini.Parse("[" + name + "]\n" + keys);
        // Load reads the current section, so it has to be selected first.
        ini.SetSection(name);
        CVizObjectPtr object(CVizObject::Create(type));
        EXPECT_TRUE(object) << type;
        // When the type is unknown, the failed expectation names it and a null object comes back
        // unloaded.
        if (object)
            object->Load(name, kRoom, ini);
        return object;
    }

    // The recorded calls of the kinds given made while draw ran inside a frame.
    template <typename F> std::vector<HeadlessCall> Recorded(F&& draw, std::initializer_list<HeadlessOp> only)
    {
        EXPECT_TRUE(server->beginScene());
        // Clearing after beginScene keeps the scene's own start out of the calls; the kept calls
        // stay in the order they were recorded.
        machine->ClearCalls();
        draw();
        std::vector<HeadlessCall> kept;
        for (const HeadlessCall& call : machine->Calls())
            for (HeadlessOp op : only)
                if (call.op == op)
                    kept.push_back(call);
        // The frame is closed only after the calls are copied.
        server->endScene();
        return kept;
    }

    bool Logged(const std::string& part) const { return log.Contains(part); }

    vorn::test::TestFileSystem files;
    CRoomResourcesMap rooms;
    vorn::aResManager resources;
};

// A unit written by write, finished and rewound for reading.
template <class W> std::unique_ptr<aSerializeUnit> Written(W write)
{
    auto unit = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
    write(*unit);
    unit->Finish();
    // Finish completes the written data, and Rewind moves reading back to its start.
    unit->Rewind();
    return unit;
}

} // namespace qe::test
