#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/aEventReceiver.h"
#include "engine/gui/aMCBox.h"
#include "quest/script/CDebugWindow.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vorn
{
class aFont;
}

namespace qe
{

class CGameDataStore;

// The debug window that lists a data store's keys and values; a changed value
// is highlighted until the first change that comes after its second is over.
class CGameStoreShower : public CDebugWindow, public vorn::Utils::aEventReceiver
{
public:
    // How long a change keeps the rows highlighted so far.
    static constexpr float kHighlightSeconds = 1.0f;

    // The store's event codes this window follows (data: CGameDataStoreEvent).
    enum StoreEvent : int32_t
    {
        EVENT_ValueSet = 0,
        EVENT_KeyRemoved = 1,
    };

    CGameStoreShower();
    ~CGameStoreShower() override;
    // Its rows are made when first shown: a hidden list costs a restore or a
    // change of the store nothing, however many keys the store holds.
    void Show() override;

    // Follows the store (not owned; null for none) and lists its values.
    void SetStore(CGameDataStore* store, const std::string& caption);
    int OnStoreEvent(CGameDataStore* store, int32_t code, void* data);

    vorn::Rect GetRect() const override { return m_box.GetBoxRect(); }
    void Update(float dt, bool topmost) override;
    void Draw() override;

    vorn::Utils::aMCBox& GetBox() { return m_box; }
    const std::vector<vorn::Utils::aKeyVal_MCBoxItem*>& GetHighlighted() const { return m_highlighted; }

private:
    // The row of the key and its index, else null.
    vorn::Utils::aKeyVal_MCBoxItem* PFindRow(const std::string& key, uint32_t* index) const;
    void PEndHighlights();
    void PBuildRows();

    vorn::aResHold<vorn::aFont> m_font;
    CGameDataStore* m_store = nullptr;
    vorn::Utils::aMCBox m_box;
    std::vector<vorn::Utils::aKeyVal_MCBoxItem*> m_highlighted;
    // Each row by its key, and the rows highlighted: a store of many keys
    // must not cost a walk of its rows for every change.
    std::unordered_map<std::string, vorn::Utils::aKeyVal_MCBoxItem*> m_rows;
    std::unordered_set<const vorn::Utils::aKeyVal_MCBoxItem*> m_highlightedSet;
    bool m_built = false;
    float m_highlightTime = 0.0f;
};

} // namespace qe
