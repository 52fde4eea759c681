// vorn-check: checks a chapter's data without playing it, and prints each
// finding as "file:line: text". Exit status 0 when clean, with warnings only (or
// asked for help), 1 with findings, 2 for unreadable data or wrong use.
//
//   vorn-check [--language <folder or name.pak>] <data folder or archive.pak> [--archive <archive.pak>]
//
// With --archive, a data folder is read over that archive, as the game reads
// its loose folder over its archive; with --language, a language folder or
// archive is read over the data, as the game reads the language its player picked.

#include "engine/core/CoreClasses.h"
#include "tools/check/ChapterCheck.h"
#include "tools/common/ToolSupport.h"

#include <cstdio>
#include <cstring>

namespace
{

const char* const kUsage =
    "usage: vorn-check [--language <folder or name.pak>] <data folder or archive.pak> [--archive <archive.pak>]\n"
    "Prints each finding as \"file:line: text\", then the count. With --archive, a data\n"
    "folder is read over that archive, as the game reads a loose \"GameData/\" over\n"
    "\"GameData.pak\". Every file that cannot be read is a finding.\n"
    "With --language, a language folder (or its \"<name>.pak\") is read over the data as\n"
    "the game reads the language a player picks: each file there replaces the data's\n"
    "whole file of that name, and every other file comes from the data. A language\n"
    "folder alone is no game: check it this way, over the data it belongs to. A strings\n"
    "table there that lacks ids of the data's table of its path, and files packed one\n"
    "folder too deep (\"DE/_Locations/...\" in \"DE.pak\"), are findings.\n"
                           "Letter case: the game finds names in any case, so a loose folder or file spelt\n"
                           "unlike the archive is read and overrides the archive's. What fails is one folder\n"
                           "or file in two spellings inside the data folder (\"_Locations\" beside\n"
                           "\"_locations\"): the game reads only one of them, and each such pair is a\n"
                           "finding. Only a category folder under \"_Locations\" may have two spellings:\n"
                           "the rooms under both are found.\n"
                           "Screen: places on the screen are judged on the size \"Game.ini\" beside the data\n"
                           "folder or archive sets ([Graphics] ScrWidth, ScrHeight), else 1024 x 768.\n"
                           "A \"warning:\" is what the checker cannot decide (a puzzle too large to search):\n"
                           "it is listed but does not fail the check.\n"
                           "Exit status: 0 clean or only warnings, 1 findings, 2 unreadable data or wrong use.\n";

} // namespace

int main(int argc, char** argv)
{
    if (const int help = vorn::tools::AnswerHelp(argc, argv, kUsage); help >= 0)
        return help;
    // Each option at most once with a value, and one data; an empty name (an
    // unset shell variable) would check the folder alone, or nothing.
    const char* data = nullptr;
    const char* archive = nullptr;
    const char* language = nullptr;
    bool wrong = argc < 2;
    for (int i = 1; i < argc && !wrong; ++i)
    {
        const char** option = std::strcmp(argv[i], "--archive") == 0    ? &archive
                              : std::strcmp(argv[i], "--language") == 0 ? &language
                                                                         : nullptr;
        if (option != nullptr)
        {
            wrong = *option != nullptr || i + 1 >= argc || argv[i + 1][0] == '\0';
            if (!wrong)
                *option = argv[++i];
        }
        else
        {
            wrong = data != nullptr || argv[i][0] == '\0';
            data = argv[i];
        }
    }
    if (wrong || data == nullptr)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const vorn::tools::ConsoleLog log;
    vorn::RegisterCoreClasses();
    std::vector<vorn::tools::Finding> findings;
    const bool read = vorn::tools::CheckData(data, archive != nullptr ? archive : "", findings,
                                             language != nullptr ? language : "");
    for (const vorn::tools::Finding& finding : findings)
        std::printf("%s\n", vorn::tools::FormatFinding(finding).c_str());
    if (!read)
        return 2;
    const size_t failing = vorn::tools::CountFailing(findings);
    const size_t warnings = findings.size() - failing;
    std::printf("%zu finding%s", findings.size(), findings.size() == 1 ? "" : "s");
    if (warnings > 0)
        std::printf(" (warnings: %zu; they do not fail the check)", warnings);
    std::printf("\n");
    return failing == 0 ? 0 : 1;
}
