#include "quest/world/CQuestEngine.h"

#include "engine/core/ILog.h"

namespace qe
{

void CQuestEngine::Serialize(vorn::aSerialize::aSerializeUnit& /*unit*/, uint8_t /*version*/) {}

bool CQuestEngine::SaveGame(const vorn::aFileSystem::aPath& /*path*/)
{
    vorn::LogLine("qe::CQuestEngine::SaveGame(). Saving is not available.");
    return false;
}

bool CQuestEngine::LoadSavedGame(const vorn::aFileSystem::aPath& /*path*/)
{
    vorn::LogLine("qe::CQuestEngine::LoadSavedGame(). Loading is not available.");
    SetStartGameResult(START_BadSave);
    return false;
}

void CQuestEngine::SerializeChildren() {}

void CQuestEngine::RestoreUpdate(float /*dt*/) {}

vorn::aFileSystem::aPath CQuestEngine::GetSaveFilePath() const { return vorn::aFileSystem::aPath(); }

} // namespace qe
