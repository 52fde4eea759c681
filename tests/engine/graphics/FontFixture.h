#pragma once

#include "engine/graphics/aFont.h"
#include "engine/graphics/resources/aResManager.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/engine/graphics/GraphicsFixture.h"
#include "tests/engine/graphics/pictures/PictureFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::test
{

// A small font: A 10 wide with offsets 1 and 2, B 8 wide, a space 4 wide and
// the Cyrillic capital A; kerning A-B -1; character spacing 1, line spacing 3,
// line height 12. Its texture is named with a folder and an extension, as font
// builders write it.
inline const char* const kFixtureFont = "[General]\r\n"
                                        "Texture=art\\fix.png\r\n"
                                        "CharSpacing=1\r\n"
                                        "LineSpacing=3\r\n"
                                        "\r\n"
                                        "[Charlist]\r\n"
                                        "41=0 0 10 12 1 2\r\n"
                                        "42=10 0 8 12 0 1\r\n"
                                        "20=18 0 4 12 0 0\r\n"
                                        "0410=22 0 9 11 0 0\r\n"
                                        "\r\n"
                                        "[KerningPairs]\r\n"
                                        "AB=41 42 -1\r\n";

// The graphics server on the recording device, a resource manager and a folder
// "testdir:res" to put fonts and their textures in.
class FontTest : public GraphicsTest
{
protected:
    FontTest() { Make(); }

    static aFileSystem::aPath Folder() { return TestFileSystem::Path(L"res"); }

    // res\<name>.font, and a texture res\<name>.png beside it when asked.
    void WriteFont(const std::string& name, const std::string& description,
                   const bool withTexture = true) const
    {
        files.dir.Write("res/" + name + ".font", description);
        if (withTexture)
            files.dir.Write("res/" + name + ".png",
                            MakePng(32, 16, std::vector<uint32_t>(32 * 16, 0xFF808080u)));
    }

    bool Queue(const std::string& name)
    {
        return manager.AddOneResourceToTask<aFont>(Folder(), name + ".font", "g", nullptr, nullptr, true,
                                                   true);
    }

    // Writes, queues and loads a font; null when it did not load.
    aFont* Load(const std::string& name, const std::string& description, const bool withTexture = true)
    {
        WriteFont(name, description, withTexture);
        Queue(name);
        manager.LoadTasks(LOAD_MODE_AT_ONCE);
        return manager.GetFont(name, "g", false);
    }

    // The sprite draws recorded while draw ran inside a frame.
    template <typename F> std::vector<platform::gfx::HeadlessCall> Recorded(F&& draw)
    {
        EXPECT_TRUE(server->beginScene());
        machine->ClearCalls();
        draw();
        std::vector<platform::gfx::HeadlessCall> drawn;
        for (const platform::gfx::HeadlessCall& call : machine->Calls())
        {
            if (call.op == platform::gfx::HeadlessOp::SpriteDraw)
                drawn.push_back(call);
        }
        server->endScene();
        return drawn;
    }

    TestFileSystem files;
    aResManager manager;
};

} // namespace vorn::test
