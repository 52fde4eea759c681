#pragma once

// What the targets that bind game dialogs to GUI files from the input share:
// the folder the file goes to, reading a dialog's saved section, and writing
// a read section back and reading it again.
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/script/CDialogManager.h"
#include "tests/support/ClassesUpToGame.h"

#include <string>

namespace vorn::fuzz
{

// The game's classes, the file system with "<assign>:" on the empty folder
// "temp:<assign>", and a resource manager (each made once, for the process).
inline aResManager& MountDialogFolder(const std::wstring& assign)
{
    test::RegisterClassesUpToGame();
    auto* const core = new aFileSystem::aFSCore();
    core->RegisterPlugins();
    core->SetAssign(assign, aFileSystem::aPath(L"temp:" + assign));
    aFileSystem::CreateFolder(aFileSystem::aPath(L"temp:" + assign));
    return *new aResManager();
}

// Reads the dialog's saved section from the start of tree. A damaged section
// may leave by the archive's exception only; false then, the tree aborted.
inline bool ReadDialogSection(qe::CDialogBase& dialog, aSerialize::aSerializeUnit& tree)
{
    tree.Rewind();
    try
    {
        dialog.Serialize(tree, 0);
        tree.Finish();
    }
    catch (const aSerialize::aSerializeException&)
    {
        tree.Abort();
        return false;
    }
    return true;
}

// What a dialog holds after any read writes and reads back without error.
inline void WriteAndReadAgain(qe::CDialogBase& dialog)
{
    aSerialize::aSerializeUnit again(aSerialize::aSerializeUnit::ModeWrite);
    dialog.Serialize(again, 0);
    again.Finish();
    again.Rewind();
    dialog.Serialize(again, 0);
    again.Finish();
}

} // namespace vorn::fuzz
