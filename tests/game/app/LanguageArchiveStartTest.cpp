// A language archive of a few megabytes whose entries inflate to 128 MiB each,
// in the game's own program on SDL's offscreen driver: the start reads each
// entry's size from the archive's directory, so it takes seconds, not the
// minutes of inflating every entry to learn its size, holds none of them whole
// at once beyond what the memory account allows, and a close during it ends
// the game within the close's bound.
#include "tests/game/app/ProgramHome.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/TempDir.h"
#include "tests/support/ZipWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>

namespace vorn::test::language
{
namespace
{

namespace fs = std::filesystem;

constexpr uint32_t kEntryBytes = 128u << 20;
constexpr int kEntries = 20;

// A mono 16-bit WAV of kEntryBytes, its samples silence: a few hundred
// kilobytes once deflated.
std::string SilentWav()
{
    std::string wav(kEntryBytes, '\0');
    const auto put32 = [&wav](const size_t at, const uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            wav[at + i] = static_cast<char>((value >> (8 * i)) & 0xff);
    };
    wav.replace(0, 4, "RIFF");
    put32(4, kEntryBytes - 8);
    wav.replace(8, 8, "WAVEfmt ");
    put32(16, 16);
    put32(20, 1 | (1u << 16));   // PCM, one channel
    put32(24, 48000);            // frames a second
    put32(28, 48000 * 2);        // bytes a second
    put32(32, 2 | (16u << 16));  // a frame's bytes, bits a sample
    wav.replace(36, 4, "data");
    put32(40, kEntryBytes - 44);
    return wav;
}

// Half the entries in the interface sounds the engine loads before the menus,
// half in the courtyard's sounds, loaded as the story opens on it; the
// courtyard's script says when it is entered and ends the game.
void WriteLanguageArchive(const fs::path& file)
{
    const ZipWriter::Record packed = ZipWriter::DeflatedRecord("x", SilentWav());
    ZipWriter zip;
    for (const char* folder : {"sounds/", "sounds/interface/", "_locations/", "_locations/village/",
                               "_locations/village/gate/", "_locations/village/gate/sounds/", "_chapters/",
                               "_chapters/arrival/"})
        zip.Folder(folder);
    for (int i = 0; i < kEntries; ++i)
    {
        ZipWriter::Record record = packed;
        record.name = (i % 2 == 0 ? "sounds/interface/loud" : "_locations/village/gate/sounds/loud") +
                      std::to_string(i) + ".wav";
        zip.Raw(record);
    }
    zip.Stored("_chapters/arrival/gate.lua",
               "local frames = 0\nfunction OnUpdate()\nframes = frames + 1\n"
               "if frames == 2 then LogError('in the courtyard') end\nend\n");
    zip.Save(file);
}

class LanguageArchiveStartTest : public testing::Test
{
protected:
    LanguageArchiveStartTest()
    {
        WriteAll(home / "Game.ini", "[Game]\nSplashScrEnabled=0\nFastStart=1\nLanguage=EN\n");
        WriteLanguageArchive(home / "EN.pak");
        // A player with a save, so that the fast start plays on at once.
        WriteAll(run.Save("Ann"), "a save");
    }
    ~LanguageArchiveStartTest() override { fs::remove_all(home); }

    fs::path program;
    const fs::path home = test::MakeProgramHome("LanguageArchiveStartTest", true, program);
    TempDir user;
    test::ProgramRun run{program, user.Path()};
};

TEST_F(LanguageArchiveStartTest, TheStartTakesSecondsAndACloseDuringItEndsInTime)
{
    ASSERT_LT(fs::file_size(home / "EN.pak"), uintmax_t{8} << 20);

    // Played to the courtyard, then closed there: the whole start, timed.
    const auto start = std::chrono::steady_clock::now();
    run.Start("", 400, false);
    ASSERT_TRUE(run.WaitForLog("in the courtyard", 300)) << run.Log().substr(0, 20000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Minutes when each entry was inflated to learn its size; the loads themselves
    // inflate what the memory account lets in. Generous for the sanitizers on a loaded machine.
    EXPECT_LT(seconds, 150.0);
    run.Signal(SIGTERM);
    const int code = run.WaitForEnd(60);
    EXPECT_TRUE(code == 0 || code == 1) << "exit code " << code << " (99: sanitizer, 137: frozen)";
    EXPECT_LT(run.CloseSeconds(), 10.0);
    EXPECT_NE(run.Log().find("vorn Engine stopped"), std::string::npos);
    std::cout << "start to the courtyard: " << seconds << " s, close: " << run.CloseSeconds() << " s\n";

    // Closed while the start reads the archive: the close's bound holds.
    run.Start("", 400, false);
    ASSERT_TRUE(run.WaitForLog("is read from \"EN.pak\"", 120));
    run.Signal(SIGTERM);
    const int closed = run.WaitForEnd(60);
    EXPECT_TRUE(closed == 0 || closed == 1) << "exit code " << closed;
    EXPECT_LT(run.CloseSeconds(), 10.0);
    std::cout << "close during the start: " << run.CloseSeconds() << " s\n";
}

} // namespace
} // namespace vorn::test::language
