#pragma once

#include "engine/core/SeededHash.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/fs/aPath.h"
#include "game/ui/CDiaryPage.h"
#include "quest/script/CDialogBase.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// The player's diary ("Journal"): two facing pages at a time, one page per
// added record file of the chapter's "Journal" folder. Only the history of
// what was added and ticked is saved; loading rebuilds the pages from it.
class CJournal : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CJournal, qe::CDialogBase, "Journal")

public:
    enum UserAction : int32_t
    {
        UA_Close = 0,
        UA_Back = 1,
        UA_Forward = 2,
    };

    CJournal() = default;
    // A copy is a new, empty journal with the original's window.
    CJournal(const CJournal& other);
    ~CJournal() override;

    void Init(Widget* window) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void OnGameRestored() override;
    void GetMetaTable(lua_State* L) override;
    void Show() override;
    void Close() override;
    // Page turning only: no stored action and no dialog event.
    void SetUserAction(int32_t code) override;

    // Binds the journal to a chapter folder and empties it.
    void SetChapter(const vorn::aFileSystem::aPath& chapterFolder);
    // One page from the record file; quiet: the panel is not told.
    void Prt_AddRecord(const std::string& recordName, bool quiet);
    void Add(const std::string& recordName) { Prt_AddRecord(recordName, false); }
    void CompleteTask(const std::string& taskName);
    void Clear();
    // Hands the item to the "PickItemToJournal" dialog.
    void AddItem(const std::string& itemName, bool goBack, const std::string& recordName);

    int32_t GetCurrentPage() const { return m_currentPage; }
    int32_t GetPageCount() const { return static_cast<int32_t>(m_pages.size()); }
    const CDiaryPage* GetPage(int32_t index) const;
    const std::vector<std::string>& GetHistory() const { return m_history; }
    int32_t GetPageWidth() const { return m_pageWidth; }
    int32_t GetPageHeight() const { return m_pageHeight; }

    static void RegisterLuaClass(lua_State* L);

private:
    vorn::aFileSystem::aPath PJournalFolder() const;
    bool PValidPage(int32_t index) const { return index >= 0 && index < GetPageCount(); }
    // Shows (or hides) the contents of the visible spread.
    void PShowSpread(bool show);
    void UpdatePageControls();
    bool DrawPages(const EventArgs& args);
    // The index of the first page on which a task of that name was ticked, or -1.
    int32_t PMarkTask(const std::string& taskName);
    void PTellPanelBookOpen();
    void PEmpty();

    vorn::aFileSystem::aPath m_chapterFolder;
    vorn::aFileSystem::aOptionsFile m_templates;
    bool m_hasTemplates = false; // the templates file was read
    std::vector<CDiaryPage> m_pages;
    // The unticked task lines of each id as (page, line), in page order then
    // line order. A saved history may mark any number of ids over any number
    // of pages: each mark is one lookup instead of a walk of every page.
    std::unordered_map<std::string, std::deque<std::pair<size_t, size_t>>, vorn::SeededHash> m_unticked;
    int32_t m_currentPage = -1;
    std::vector<std::string> m_history;
    Widget* m_prevPage = nullptr;
    Widget* m_nextPage = nullptr;
    Widget* m_viewPage0 = nullptr;
    Widget* m_viewPage1 = nullptr;
    Widget* m_pageInfo0 = nullptr;
    Widget* m_pageInfo1 = nullptr;
    // Optional: shown while there is no page ("JournalEmpty").
    Widget* m_emptyText = nullptr;
    int32_t m_pageWidth = 0;
    int32_t m_pageHeight = 0;
};
