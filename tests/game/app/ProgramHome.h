#pragma once

// A run of the game's own program in a folder of its own, and the files it
// reads and writes there.

#include "tests/support/ProgramRun.h"

#include <filesystem>
#include <string>

namespace vorn::test
{

// A fresh folder "homes/<name>.<test process>" beside the program, with a hard
// link to it: "home:" is the folder the program was started from. Copies of a
// test program run at once (a stress run) each have their own. With the
// bundled data, its archive and branding are copied in too. Returns the
// folder; `program` is the link.
inline std::filesystem::path MakeProgramHome(const std::string& name, const bool withData,
                                             std::filesystem::path& program)
{
    namespace fs = std::filesystem;
    const fs::path built(VORN_GAME_PROGRAM);
    const fs::path home = built.parent_path() / "homes" / (name + "." + ThisProcessTag());
    fs::remove_all(home);
    fs::create_directories(home);
    fs::create_hard_link(built, home / built.filename());
    program = home / built.filename();
    if (withData)
    {
        fs::copy_file(built.parent_path() / "GameData.pak", home / "GameData.pak");
        fs::copy(built.parent_path() / "Branding", home / "Branding", fs::copy_options::recursive);
    }
    return home;
}

} // namespace vorn::test
