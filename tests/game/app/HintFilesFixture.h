#pragma once

#include "engine/core/TextUtils.h"
#include "engine/core/fs/aPath.h"
#include "game/app/HintRoomList.h"
#include "tests/engine/core/fs/TestFileSystem.h"
#include "tests/support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn::test
{

// A chapter folder in a temporary directory: "testdir:" holds "_rooms.list",
// "testdir:Hints" the three ini files.
class HintFilesFixture : public testing::Test
{
protected:
    static aFileSystem::aPath Chapter() { return aFileSystem::aPath(L"testdir:"); }
    static aFileSystem::aPath Hints() { return aFileSystem::aPath(L"testdir:Hints"); }

    void WriteRoomList(const std::string& text) { files.dir.Write("_rooms.list", text); }
    void WriteHint(const std::string& name, const std::string& text) { files.dir.Write("Hints/" + name, text); }

    // The room list from these names, one a line.
    void UseRooms(const std::vector<std::string>& names)
    {
        std::string text;
        for (const std::string& name : names)
            text += name + "\n";
        WriteRoomList(text);
        ASSERT_TRUE(rooms.Load(Chapter()));
    }

    size_t CountLines(const std::string& line) const
    {
        size_t count = 0;
        for (const std::wstring& logged : log.Lines())
            count += logged == StringToWString(line) ? 1 : 0;
        return count;
    }

    LogCapture log;
    TestFileSystem files;
    HintRoomList rooms;
};

} // namespace vorn::test
