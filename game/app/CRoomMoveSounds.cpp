#include "game/app/CRoomMoveSounds.h"

#include "engine/media/sound/aSound.h"

CRoomMoveSounds::CRoomMoveSounds() = default;

CRoomMoveSounds::~CRoomMoveSounds() = default;

void CRoomMoveSounds::Init(const vorn::aFileSystem::aPath& chapterFolder)
{
    (void)chapterFolder;
    m_transitions.clear();
}

void CRoomMoveSounds::AttemptPlaySound(const std::string& roomLeft, const std::string& target)
{
    (void)roomLeft;
    (void)target;
}

void CRoomMoveSounds::Update()
{
}

void CRoomMoveSounds::StopAll()
{
    m_sounds.clear();
}
