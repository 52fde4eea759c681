/*
 * Reuses the text content's loading and layout with left alignment, keeps a lower-cased task id
 * from TextID, and draws the mark for its ticked state before the text.
 */
#include "game/ui/CPageContentTask.h"

#include "engine/core/TextUtils.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/resources/aResManager.h"
#include "game/ui/CGameSettings.h"

void CPageContentTask::Load(const aOptionsFile& ini)
{
    CPageObjText::Load(ini);
    // Lower-cased here, so any name compared with this id must be lower-cased too.
    m_taskId = vorn::ToLower(m_textId);
}

bool CPageContentTask::Create(int32_t width, int32_t height, aOptionsFile& record, const aPath& journalFolder)
{
    return PCreate(width, height, record, journalFolder, vorn::HORZ_ALIGN_LEFT);
}

void CPageContentTask::Draw(float x, float y, int32_t /*pageWidth*/) const
{
    // These defaults are used when no settings instance exists.
    const JournalSettings defaults;
    const CGameSettings* const settings = CGameSettings::GetInstance();
    const JournalSettings& journal = settings != nullptr ? settings->Journal : defaults;
    // Looked up when drawn: the group may have been reloaded since the page was made.
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    const vorn::Sprite* const mark =
        resources != nullptr ? resources->GetSprite(m_ticked ? "mark1" : "mark0", "Journal", false) : nullptr;
    if (mark != nullptr)
    {
        const vorn::aVector2& centre = m_ticked ? journal.TaskMark1CenterPos : journal.TaskMark0CenterPos;
        // The centre offset minus half the sprite's size: a 20-pixel mark centred at (10, 12) is
        // drawn from (x, y + 2).
        const vorn::aVector2 at(x + centre.x - mark->GetWidth() / 2.0f,
                                y + centre.y - mark->GetHeight() / 2.0f);
        mark->Draw(&at, vorn::aColor(0xFFFFFFFFu));
    }
    // The text is shifted right to leave room for the mark, and it is drawn even when the mark
    // sprite is missing.
    m_block.Draw(vorn::aVector2(x + journal.TaskTextDeltaX, y));
}
