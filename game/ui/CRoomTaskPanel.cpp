#include "game/ui/CRoomTaskPanel.h"

#include "engine/core/IGraphics.h"
#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/aFontData.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/gui/StaticText.h"
#include "engine/media/effects/aParticleSystem.h"
#include "quest/objects/CGameTask.h"

#include <algorithm>
#include <cmath>
#include <deque>

using vorn::aStringResource;

namespace
{

// Shrinking steps a row may take to fit the height it is allowed.
constexpr int kMaxShrinkSteps = 25;

std::wstring PWiden(const std::string& text)
{
    std::wstring out;
    out.reserve(text.size());
    for (const char c : text)
        out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
    return out;
}

int32_t PCeil(float value)
{
    const float up = std::ceil(value);
    if (!(up > 0.0f))
        return 0;
    return up >= 2147483520.0f ? INT32_MAX : static_cast<int32_t>(up);
}

// Whether text is a count from 1 to most as std::to_string writes it.
bool PCountBetween(const std::string& text, const int32_t most)
{
    if (text.empty() || text.size() > 10 || text[0] == '0')
        return false;
    int64_t value = 0;
    for (const char c : text)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return value <= most;
}

// What a row's text of so many letters holds while it is shown: the text, the
// block's copy, and its lines laid out (at most one a letter).
uint64_t PRowTextBytes(const size_t letters)
{
    return static_cast<uint64_t>(letters) * (2 * sizeof(wchar_t) + sizeof(vorn::aTextLine));
}

} // namespace

// ---- CTaskItem

CTaskItem::CTaskItem(const qe::CGameTask& task, const vorn::aTextStyle* style,
                     const TaskListSettings* settings)
    : m_settings(settings)
{
    m_style = style;
    OnChangeTask(task);
    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
        if (const vorn::aParticleSystem* const effect = resources->GetParticleSystem("ho_task", "", false))
        {
            m_effect = std::make_unique<vorn::aParticleSystem>(*effect);
            m_effect->Stop();
        }
}

CTaskItem::~CTaskItem() = default;

int32_t CTaskItem::GetWidth() const
{
    int32_t width = m_fixedWidth >= 0 ? m_fixedWidth : PCeil(m_block.GetTextWidth());
    if (m_settings == nullptr)
        return width;
    const uint32_t maxWidth = m_settings->panel.TaskMaxWidth;
    const uint32_t minWidth = m_settings->panel.TaskMinWidth;
    if (maxWidth != 0 && maxWidth < static_cast<uint32_t>(width))
        width = static_cast<int32_t>(std::min<uint32_t>(maxWidth, INT32_MAX));
    else if (minWidth != 0 && minWidth > static_cast<uint32_t>(width))
        width = static_cast<int32_t>(std::min<uint32_t>(minWidth, INT32_MAX));
    return width;
}

void CTaskItem::ApplyFont()
{
    m_block.Update(m_style);
    if (m_settings == nullptr)
        return;
    const float maxHeight = static_cast<float>(m_settings->panel.TaskMaxHeight);
    vorn::aTextStyle& own = m_block.GetStyle();
    for (int step = 0; step < kMaxShrinkSteps && m_block.GetTextHeight() > maxHeight; ++step)
    {
        // Each step takes one pixel off the font's height; without a font
        // (or one of no height) there is nothing to measure a step by.
        const vorn::aFont* const font = own.GetFont();
        const vorn::aFontDetail::aBaseFontData* const data = font != nullptr ? font->GetData() : nullptr;
        const uint32_t pixels = data != nullptr ? data->GetLineHeight() : 0;
        if (pixels == 0)
            break;
        const float scale = own.GetScale() - 1.0f / static_cast<float>(pixels);
        if (!(scale > 0.0f))
            break;
        own.scale = scale;
        own.overrides |= vorn::aTextStyle::OVERRIDE_SCALE;
        m_block.Update(m_style);
    }
}

void CTaskItem::Update(float seconds)
{
    if (m_state != TI_EffectPlaying)
        return;
    if (m_effect != nullptr)
        m_effect->Update(seconds);
    if (m_effect == nullptr || !m_effect->IsRunning())
        m_state = TI_Completed;
}

void CTaskItem::Draw(const vorn::Point& origin)
{
    aMCBox_Item::Draw(origin);
    const vorn::Rect rect = GetRect();
    const vorn::aVector2 centre(static_cast<float>(origin.x + rect.x) + rect.w * 0.5f,
                                static_cast<float>(origin.y + rect.y) + rect.h * 0.5f);
    if (m_state == TI_EffectPlaying)
    {
        // A row kept while the list changes may have moved: its sparks go with it.
        // The jump is a new layout, not a motion the sparks should spread against.
        if (m_effect != nullptr)
        {
            const vorn::aVector2& at = m_effect->GetEmitterPosition();
            if (at.x != centre.x || at.y != centre.y)
            {
                m_effect->MoveTo(centre);
                m_effect->SetEmitterPosition(centre);
            }
            m_effect->Render();
        }
    }
    else if (m_state == TI_EffectWaiting)
    {
        if (m_effect != nullptr)
        {
            m_effect->PlayAt(centre, false);
            m_effect->EditSettings().emitterSize.x = m_block.GetTextWidth() * 0.5f;
        }
        m_state = TI_EffectPlaying;
    }
}

int32_t CTaskItem::MeasureWording(const std::wstring& text) const
{
    vorn::aTextBlock probe(text);
    probe.GetStyle() = m_block.GetStyle();
    probe.Update(m_style);
    return PCeil(probe.GetTextWidth());
}

int32_t CTaskItem::PWidestUpTo(const qe::CGameTask& task, const int32_t left)
{
    const std::string& group = m_settings != nullptr ? m_settings->stringGroup : std::string();
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    if (resources == nullptr)
        return -1;
    // The wordings within reach are laid out once, when the row first needs them
    // (as many as the count left: a row made for a task nearly done lays out
    // few): a later change of the count is then one look-up, however many
    // wordings the table holds. Strings added or taken out since, a count left
    // past the reach or another task lay them out again, in the style of then.
    const uint64_t strings = resources->GetStringsChangeCount();
    if (!m_widthsMade || m_widthsName != task.GetName() || m_widthsGroup != group || m_widthsStrings != strings ||
        left > m_widthsReach)
    {
        m_widths.clear();
        m_widthsMade = true;
        m_widthsName = task.GetName();
        m_widthsGroup = group;
        m_widthsReach = left;
        m_widthsStrings = strings;
        for (const auto& [suffix, text] : resources->GetStringsStartingWith(task.GetName() + "_", group))
            if (PCountBetween(suffix, left))
                m_widths.emplace_back(static_cast<int32_t>(std::stol(suffix)), MeasureWording(text->GetText()));
        std::sort(m_widths.begin(), m_widths.end());
        // Only the counts that widen the row are kept.
        size_t kept = 0;
        for (const auto& entry : m_widths)
            if (kept == 0 || entry.second > m_widths[kept - 1].second)
                m_widths[kept++] = entry;
        m_widths.resize(kept);
        m_widths.shrink_to_fit();
    }
    const auto past = std::upper_bound(m_widths.begin(), m_widths.end(), std::make_pair(left, INT32_MAX));
    return past == m_widths.begin() ? -1 : std::prev(past)->second;
}

double CTaskItem::GetTextCharacters(const qe::CGameTask& task, const uint16_t counter) const
{
    const std::string& group = m_settings != nullptr ? m_settings->stringGroup : std::string();
    std::string id = task.GetName();
    if (task.GetMaxCount() > 0)
    {
        const int32_t left = static_cast<int32_t>(task.GetMaxCount()) - static_cast<int32_t>(counter);
        id += "_" + std::to_string(left > 0 ? left : 1);
    }
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    const aStringResource* const found = resources != nullptr ? resources->GetString(id, group, false) : nullptr;
    double characters = static_cast<double>(found != nullptr && !found->GetText().empty() ? found->GetText().size()
                                                                                           : id.size() + 1);
    // The wordings within reach, when PWidestUpTo will measure them again.
    const int32_t left = static_cast<int32_t>(task.GetMaxCount()) - static_cast<int32_t>(counter);
    if (resources != nullptr && task.GetMaxCount() > 0 && left >= 1 &&
        (!m_widthsMade || m_widthsName != task.GetName() || m_widthsGroup != group ||
         m_widthsStrings != resources->GetStringsChangeCount() || left > m_widthsReach))
        for (const auto& [suffix, text] : resources->GetStringsStartingWith(task.GetName() + "_", group))
            if (PCountBetween(suffix, left))
                characters += static_cast<double>(text->GetText().size());
    return characters;
}

void CTaskItem::OnChangeTask(const qe::CGameTask& task)
{
    const std::string& group = m_settings != nullptr ? m_settings->stringGroup : std::string();
    std::string id = task.GetName();
    if (task.GetMaxCount() > 0)
    {
        const int32_t left =
            static_cast<int32_t>(task.GetMaxCount()) - static_cast<int32_t>(task.GetCurrCounter());
        // Each count may have its own wording: the row is as wide as the widest of
        // the counts still to come.
        if (left >= 1)
            m_fixedWidth = std::max(m_fixedWidth, PWidestUpTo(task, left));
        id += "_" + std::to_string(left > 0 ? left : 1);
    }
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    // The text is charged before it is made: a name of megabytes (a script's, a
    // save's) is refused with the account's line rather than held outside it.
    const aStringResource* const found = resources != nullptr ? resources->GetString(id, group, false) : nullptr;
    // The row's list of widths is held in the same account.
    const uint64_t bytes =
        PRowTextBytes(found != nullptr && !found->GetText().empty() ? found->GetText().size() : id.size() + 1) +
        static_cast<uint64_t>(m_widths.capacity()) * sizeof(m_widths[0]);
    m_refused = bytes > m_charge.GetBytes() &&
                !m_charge.Grow(bytes - m_charge.GetBytes(), vorn::StringToWString(task.GetName().substr(0, 64)),
                               L"a task's row", L"CTaskItem::OnChangeTask().");
    if (m_refused)
    {
        m_text.clear();
        m_block.SetText(m_text);
        m_widths = {};
        m_widthsMade = false;
        m_charge.Clear();
        return;
    }
    m_text = resources != nullptr ? resources->GetTextOrId(id, group, false) : L"@" + PWiden(id);
    m_block.SetText(m_text);
    m_charge.Shrink(m_charge.GetBytes() - bytes);
    ApplyFont();

    if (task.GetName() == m_id)
        return;
    m_id = task.GetName();
    if (m_settings == nullptr || (m_settings->panel.TaskMinWidth == 0 && m_settings->panel.TaskMaxWidth == 0))
        return;
    const int32_t width = std::clamp<int32_t>(GetWidth(), 0, UINT16_MAX);
    m_block.SetBoxSize(static_cast<uint16_t>(width), 0, false);
    ApplyFont();
    if (!m_block.FitsInBox() || m_block.GetTextHeight() > static_cast<float>(m_settings->panel.TaskMaxHeight))
        vorn::LogLine("CTaskItem::OnChangeTask(). warning, task \"" + m_id + "\" not fit in defined area!");
}

void CTaskItem::SetTextColor(uint32_t colour)
{
    vorn::aTextStyle& own = m_block.GetStyle();
    own.color = vorn::aColor(colour);
    own.overrides |= vorn::aTextStyle::OVERRIDE_COLOR;
}

// ---- CRoomTaskPanel

CRoomTaskPanel::CRoomTaskPanel()
{
    m_box.SetKeyboardNavigation(false);
}

CRoomTaskPanel::~CRoomTaskPanel() = default;

void CRoomTaskPanel::Init(vorn::GUI::Widget* widget, const TaskPanelSettings& settings)
{
    m_widget = widget;
    m_text = dynamic_cast<vorn::GUI::StaticText*>(widget);
    m_settings.panel = settings;
    m_box.SetStyle(0, 0, 0, static_cast<uint32_t>(std::max(0, settings.BorderSize)),
                   static_cast<uint32_t>(std::max(0, settings.TaskRowSpacing)), 0);
    if (m_text != nullptr)
        ApplyWidgetStyle(*m_text);
}

void CRoomTaskPanel::ApplyWidgetStyle(vorn::GUI::StaticText& text)
{
    vorn::aTextStyle& style = m_box.GetTextStyle();
    style = text.GetTextBlock().GetStyle();
    style.parent = nullptr;
    style.color = vorn::aColor(text.GetTextNormalColor());
    style.lineSpacing = static_cast<float>(m_settings.panel.TaskLineSpacing);
    style.overrides = -1;
    m_box.SetArea(text.GetAbsoluteRect());
    m_box.SetLayoutOptions(true, true, style.horzAlign, style.vertAlign);
}

void CRoomTaskPanel::Clear()
{
    m_box.Clear();
}

std::shared_ptr<CTaskItem> CRoomTaskPanel::MakeRow(const qe::CGameTask& task)
{
    if (m_text == nullptr)
        return nullptr;
    auto row = std::make_shared<CTaskItem>(task, &m_box.GetTextStyle(), &m_settings);
    if (row->IsRefused())
        return nullptr;
    // The font applied as the box does to an item it is given (the row has the box's style
    // already), so that the row looks as one the box was handed.
    row->ApplyFont();
    return row;
}

void CRoomTaskPanel::SetRows(const std::vector<std::shared_ptr<CTaskItem>>& rows)
{
    if (m_text == nullptr)
        return;
    m_box.SetItems(std::deque<std::shared_ptr<vorn::Utils::aMCBox_Item>>(rows.begin(), rows.end()));
}

void CRoomTaskPanel::MarkRowCompleted(CTaskItem& row, bool animate)
{
    if (m_text == nullptr)
        return;
    row.SetTextColor(m_text->GetTextDisabledColor());
    row.SetState(animate ? CTaskItem::TI_EffectWaiting : CTaskItem::TI_Completed);
}

void CRoomTaskPanel::Layout()
{
    if (m_widget == nullptr)
        return;
    const vorn::Rect widgetRect = m_widget->GetAbsoluteRect();
    vorn::Rect area = widgetRect;
    m_box.SetArea(area);
    m_box.Layout();
    if (m_settings.panel.AutoExpandSize && m_box.GetLaidOutCount() < m_box.GetItemCount())
    {
        const vorn::IGraphics* const graphics = vorn::IGraphics::GetInstance();
        const vorn::IGraphics::ScreenRect screen =
            graphics != nullptr ? graphics->GetScreenRect() : vorn::IGraphics::ScreenRect{};
        if (area.w > area.h)
        {
            area.x = 0;
            area.w = static_cast<uint16_t>(std::clamp<int64_t>(screen.w, 0, UINT16_MAX));
        }
        else
        {
            area.y = 0;
            area.h = static_cast<uint16_t>(std::clamp<int64_t>(screen.h, 0, UINT16_MAX));
        }
        m_box.SetArea(area);
        m_box.Layout();
    }
    m_offsetX = area.x - widgetRect.x;
    m_offsetY = area.y - widgetRect.y;
}

void CRoomTaskPanel::Update(float dt)
{
    if (m_text != nullptr)
        m_box.Update(dt);
}

void CRoomTaskPanel::Draw()
{
    if (m_text != nullptr)
        m_box.Draw();
}

CTaskItem* CRoomTaskPanel::GetRow(uint32_t index) const
{
    return dynamic_cast<CTaskItem*>(m_box.GetItem(index));
}
