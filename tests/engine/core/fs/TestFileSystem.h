#pragma once

#include "engine/core/CoreClasses.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aPath.h"
#include "tests/support/TempDir.h"

#include <string>

namespace vorn::test
{

// A file-system core whose assign "testdir:" stands for a fresh temporary folder.
class TestFileSystem
{
public:
    TestFileSystem()
    {
        RegisterCoreClasses();
        core.RegisterPlugins();
        core.SetAssign(L"testdir", aFileSystem::aPath(dir.Path().wstring()));
    }

    static aFileSystem::aPath Path(const std::wstring& name)
    {
        return aFileSystem::aPath(L"testdir:" + name);
    }

    TempDir dir;
    aFileSystem::aFSCore core;
};

} // namespace vorn::test
