#pragma once

#include "game/ui/CPageObjText.h"

#include <string>

// A task line of the journal: a left-aligned text with a mark before it, ticked
// by the journal when the scripts complete the task ("TextID", lower-cased, is
// the task id).
class CPageContentTask : public CPageObjText
{
    VORN_FACTORY_CLASS(CPageContentTask, CPageContent, "task")

public:
    CPageContentTask() = default;
    CPageContentTask(const CPageContentTask&) = default;

    bool Create(int32_t width, int32_t height, aOptionsFile& record, const aPath& journalFolder) override;
    void Load(const aOptionsFile& ini) override;
    // The mark ("mark1" ticked, "mark0" not, of the group "Journal") centred at
    // the journal settings' offset, then the text.
    void Draw(float x, float y, int32_t pageWidth) const override;

    // Task lines are never cut.
    bool CanSplit() const override { return false; }
    std::shared_ptr<CPageContent> Split(int32_t /*height*/) override { return nullptr; }

    bool IsTicked() const { return m_ticked; }
    void SetTicked(bool ticked) { m_ticked = ticked; }
    const std::string& GetTaskId() const { return m_taskId; }

private:
    bool m_ticked = false;
    std::string m_taskId;
};
