/*
 * Names a place in a loaded ini; a line of zero or below gives the file alone.
 */
#include "game/app/IniLines.h"

std::string IniAt(const vorn::aFileSystem::aOptionsFile& ini, const int line)
{
    return line > 0 ? ini.GetFileName() + ":" + std::to_string(line) : ini.GetFileName();
}
