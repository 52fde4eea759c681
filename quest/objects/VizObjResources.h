#pragma once

#include "engine/core/fs/aPath.h"
#include "engine/graphics/resources/aResManager.h"
#include "quest/objects/CVizObject.h"

#include <string>

namespace qe
{

// A resource that a restored object needs but the room has not loaded: queued
// by queue(manager, room folder + sub-folder) and loaded at once. Nothing when
// it is loaded already or the room has no folder.
template <class T, class Queue>
void QueueMissingResource(const CVizObject& object, const std::string& name, const wchar_t* subFolder, Queue queue)
{
    vorn::aResManager* const manager = vorn::aResManager::GetInstance();
    if (manager == nullptr || name.empty() || manager->GetTyped<T>(name, object.GetRoomName(), false) != nullptr)
        return;
    const vorn::aFileSystem::aPath folder = object.GetResFolder();
    if (folder.IsEmpty())
        return;
    queue(*manager, vorn::aFileSystem::aPath(folder.Combine(subFolder)));
    manager->LoadTasks(vorn::LOAD_MODE_AT_ONCE);
}

} // namespace qe
