#pragma once

#include "engine/core/fs/aOptionsFile.h"

#include <string>

// "<file>:<line>" of a place in an ini the reader loaded, for log lines that
// name where a mistake stands; "<file>" alone when the line is unknown (0).
std::string IniAt(const vorn::aFileSystem::aOptionsFile& ini, int line);
