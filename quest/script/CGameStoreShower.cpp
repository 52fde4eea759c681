/*
 * Shows a data store's entries as key and value rows of a debug list box, and keeps them in step
 * with the store's change events. SetStore leaves the old store, empties the box and all row
 * bookkeeping, and follows the new one. Rows are built only once the window is visible, then or on
 * the next Show. After that OnStoreEvent updates, adds or removes single rows through the
 * key-to-row map and colours each changed row. The timer that Update runs down decides when the
 * next change first clears the old colours.
 */
#include "quest/script/CGameStoreShower.h"

#include "engine/graphics/aFont.h"
#include "quest/script/CDebugDraw.h"
#include "quest/script/CGameDataStore.h"

#include <algorithm>

namespace qe
{

namespace
{

// The own colour of a row whose value just changed; PEndHighlights sets it back to none.
constexpr uint32_t kHighlightColor = 0xFF30E3E5u;
const char* const kSeparator = ":  ";

} // namespace

CGameStoreShower::CGameStoreShower() : m_font(DebugDraw::GetSystemFont())
{
    DebugDraw::SetUpList(m_box, vorn::HORZ_ALIGN_LEFT, 0, m_font);
}

CGameStoreShower::~CGameStoreShower() = default;

void CGameStoreShower::SetStore(CGameDataStore* const store, const std::string& caption)
{
    // Our connection is gone when the store went first: then there is nothing to undo.
    if (m_store != nullptr && GetConnections().GetSize() != 0)
        vorn::Utils::aEventSenderBase::Disconnect(m_store->GetListeners(), this, -1);
    m_store = store;
    DebugDraw::SetListCaption(m_box, caption, m_font);
    // The maps and the highlight lists point into rows this box owns, so they are emptied together
    // with it.
    m_box.Clear();
    m_highlighted.clear();
    m_highlightedSet.clear();
    m_rows.clear();
    m_highlightTime = 0.0f;
    // While the window is hidden, the new store's rows wait for the next Show.
    m_built = false;
    if (m_store == nullptr)
        return;
    CGameDataStore::Connect(m_store, this, &CGameStoreShower::OnStoreEvent);
    if (IsVisible())
        PBuildRows();
}

void CGameStoreShower::Show()
{
    CDebugWindow::Show();
    if (!m_built && m_store != nullptr)
        PBuildRows();
}

void CGameStoreShower::PBuildRows()
{
    // Set first, so Show and later change events treat the list as already mirroring the store;
    // rows come in the map's key order.
    m_built = true;
    for (const auto& [key, value] : m_store->GetValues())
    {
        auto row = std::make_shared<vorn::Utils::aKeyVal_MCBoxItem>(key, value.ToString(), &m_box.GetTextStyle(),
                                                                    kSeparator);
        // The map keeps a raw pointer; the box holds the shared one that keeps the row alive.
        m_rows[key] = row.get();
        m_box.AddItem(row);
    }
}

int CGameStoreShower::OnStoreEvent(CGameDataStore*, const int32_t code, void* const data)
{
    // A change that comes after the last highlight's time has run out first returns the old rows
    // to their own colour; while the time still runs, rows pile up, so a burst of changes stays
    // highlighted together.
    if (m_highlightTime == 0.0f)
        PEndHighlights();
    const auto* const change = static_cast<const CGameDataStoreEvent*>(data);
    // Not shown yet: the rows are made from the store as it then is.
    if (change == nullptr || !m_built)
        return 0;
    if (code == EVENT_ValueSet)
    {
        vorn::Utils::aKeyVal_MCBoxItem* row = PFindRow(change->key, nullptr);
        if (row != nullptr)
        {
            row->SetValue(change->value.ToString());
            // The value's width may change the cells.
            m_box.Layout();
        }
        else
        {
            auto added = std::make_shared<vorn::Utils::aKeyVal_MCBoxItem>(change->key, change->value.ToString(),
                                                                          &m_box.GetTextStyle(), kSeparator);
            row = added.get();
            m_rows[change->key] = row;
            m_box.AddItem(added);
        }
        DebugDraw::SetOwnColor(*row, &kHighlightColor);
        // The set keeps a row that changes twice within one highlight from being listed twice.
        if (m_highlightedSet.insert(row).second)
            m_highlighted.push_back(row);
        // Each change restarts the full time for every row highlighted so far.
        m_highlightTime = kHighlightSeconds;
    }
    else if (code == EVENT_KeyRemoved)
    {
        uint32_t index = 0;
        vorn::Utils::aKeyVal_MCBoxItem* const row = PFindRow(change->key, &index);
        if (row != nullptr)
        {
            // Dropped from the highlight lists first, so PEndHighlights never touches a row the
            // box has let go of.
            if (m_highlightedSet.erase(row) != 0)
                m_highlighted.erase(std::remove(m_highlighted.begin(), m_highlighted.end(), row), m_highlighted.end());
            m_rows.erase(change->key);
            m_box.RemoveItem(index);
        }
    }
    return 0;
}

void CGameStoreShower::Update(const float dt, bool)
{
    if (!IsVisible())
        return;
    m_box.Update(dt);
    // The time runs down only while shown, so a hidden window keeps its highlights until it has
    // been visible for kHighlightSeconds.
    m_highlightTime = std::max(0.0f, m_highlightTime - dt);
}

void CGameStoreShower::Draw()
{
    if (IsVisible() && DebugDraw::IsFontUsable(m_font))
        m_box.Draw();
}

vorn::Utils::aKeyVal_MCBoxItem* CGameStoreShower::PFindRow(const std::string& key, uint32_t* const index) const
{
    const auto found = m_rows.find(key);
    if (found == m_rows.end())
        return nullptr;
    // Only a removal asks where the row stands.
    if (index == nullptr)
        return found->second;
    // The map proves the key is listed; the position in the box needs a walk of its items,
    // matching each row's id against the key.
    for (uint32_t i = 0; i < m_box.GetItemCount(); ++i)
    {
        auto* const row = static_cast<vorn::Utils::aKeyVal_MCBoxItem*>(m_box.GetItem(i));
        if (row->GetId() == key)
        {
            if (index != nullptr)
                *index = i;
            return row;
        }
    }
    return nullptr;
}

void CGameStoreShower::PEndHighlights()
{
    for (vorn::Utils::aKeyVal_MCBoxItem* const row : m_highlighted)
        DebugDraw::SetOwnColor(*row, nullptr);
    m_highlighted.clear();
    m_highlightedSet.clear();
}

} // namespace qe
