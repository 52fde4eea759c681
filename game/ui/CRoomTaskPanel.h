#pragma once

#include "engine/core/aEventReceiver.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/gui/aMCBox.h"
#include "game/ui/CGameSettings.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vorn
{
class aParticleSystem;
}

namespace vorn::GUI
{
class StaticText;
class Widget;
} // namespace vorn::GUI

namespace qe
{
class CGameTask;
}

// What the rows of the task list share: the panel's task settings and the
// string group (the room) their texts come from.
struct TaskListSettings
{
    TaskPanelSettings panel;
    std::string stringGroup;
};

// One row of the task list: the task's text, chosen by how many of its items
// are still to find, in a width that only grows, and a short particle effect
// when the task completes.
class CTaskItem : public vorn::Utils::aMCBox_Item
{
public:
    enum State : int32_t
    {
        TI_Open = 0,
        TI_Completed = 1,
        TI_EffectPlaying = 2,
        TI_EffectWaiting = 3, // starts at the next draw, where the row's place is known
    };

    CTaskItem(const qe::CGameTask& task, const vorn::aTextStyle* style, const TaskListSettings* settings);
    ~CTaskItem() override;

    int32_t GetWidth() const override;
    // Lays the text out and shrinks it while it is taller than the settings allow.
    void ApplyFont() override;
    void Update(float seconds) override;
    void Draw(const vorn::Point& origin) override;
    // The text for the task's present count; the first call also fixes the row's box.
    virtual void OnChangeTask(const qe::CGameTask& task);
    // The characters OnChangeTask lays out once the task's counter is counter,
    // the wordings within reach it measures again (PWidestUpTo) included.
    double GetTextCharacters(const qe::CGameTask& task, uint16_t counter) const;

    void SetState(int32_t state) { m_state = state; }
    int32_t GetState() const { return m_state; }
    int32_t GetFixedWidth() const { return m_fixedWidth; }
    void SetTextColor(uint32_t colour);
    const std::wstring& GetText() const { return m_text; }
    // The memory account refused the row's text (logged): the row shows nothing.
    bool IsRefused() const { return m_refused; }
    vorn::aParticleSystem* GetEffect() const { return m_effect.get(); }

protected:
    // The width of one wording laid out in the row's style (a layout each call).
    virtual int32_t MeasureWording(const std::wstring& text) const;

private:
    // The widest wording of a count from 1 to left; -1 for none.
    int32_t PWidestUpTo(const qe::CGameTask& task, int32_t left);

    const TaskListSettings* m_settings = nullptr;
    int32_t m_fixedWidth = -1;
    // The counts up to m_widthsReach whose wording is wider than every wording of
    // a smaller count, ascending, each with that width; made for the task's name,
    // the group and the strings as they were (their change count), and made again
    // when any of them changes or the count left rises past the reach.
    std::vector<std::pair<int32_t, int32_t>> m_widths;
    bool m_widthsMade = false;
    std::string m_widthsName;
    std::string m_widthsGroup;
    int32_t m_widthsReach = 0;
    uint64_t m_widthsStrings = 0;
    int32_t m_state = TI_Open;
    std::unique_ptr<vorn::aParticleSystem> m_effect;
    std::wstring m_text;
    vorn::aMemoryCharge m_charge; // what the text holds, laid out
    bool m_refused = false;
};

// The rows of the current room's tasks inside the panel's "ItemsTask" static
// text, which lends them its font, colours and formatting.
class CRoomTaskPanel : public vorn::Utils::aEventReceiver
{
public:
    CRoomTaskPanel();
    ~CRoomTaskPanel() override;

    // Without a static text the list stays empty and draws nothing.
    void Init(vorn::GUI::Widget* widget, const TaskPanelSettings& settings);
    virtual void ApplyWidgetStyle(vorn::GUI::StaticText& text);
    void Clear();
    void SetStringGroup(const std::string& group) { m_settings.stringGroup = group; }
    const std::string& GetStringGroup() const { return m_settings.stringGroup; }
    // A row for the task in the list's style, not yet in the list; null without a static text.
    std::shared_ptr<CTaskItem> MakeRow(const qe::CGameTask& task);
    // The list becomes these rows in this order; each keeps its state. Not laid out.
    void SetRows(const std::vector<std::shared_ptr<CTaskItem>>& rows);
    void MarkRowCompleted(CTaskItem& row, bool animate);
    void Layout();
    void Update(float dt);
    void Draw();

    uint32_t GetRowCount() const { return m_box.GetItemCount(); }
    CTaskItem* GetRow(uint32_t index) const;
    vorn::Utils::aMCBox& GetBox() { return m_box; }
    vorn::Point GetAreaOffset() const { return vorn::Point(m_offsetX, m_offsetY); }
    bool IsUsable() const { return m_text != nullptr; }

private:
    vorn::GUI::Widget* m_widget = nullptr;
    vorn::GUI::StaticText* m_text = nullptr;
    TaskListSettings m_settings;
    vorn::Utils::aMCBox m_box;
    int32_t m_offsetX = 0;
    int32_t m_offsetY = 0;
};
