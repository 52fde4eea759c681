#pragma once

#include <string>

// The user's folders on this machine.
namespace vorn::platform
{

enum class UserFolder
{
    Profile,   // $HOME
    AppData,   // $XDG_DATA_HOME, else ~/.local/share (given even when missing)
    Documents, // the XDG user folders, given only when they exist
    Music,
    Videos,
    Pictures,
    Desktop,
};

bool GetUserFolder(UserFolder which, std::wstring& out);

// A private (0700) folder for this process, made on first use under $TMPDIR or
// /tmp and kept until RemoveProcessTempFolder.
bool GetProcessTempFolder(std::wstring& out);
// Removes that folder with its contents; the next GetProcessTempFolder makes a new one.
void RemoveProcessTempFolder();

} // namespace vorn::platform
