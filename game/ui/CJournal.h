#pragma once

#include "engine/core/SeededHash.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/core/fs/aPath.h"
#include "game/ui/CDiaryPage.h"
#include "quest/script/CDialogBase.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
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

    // What the journal keeps, as the game adds to it and as a save brings it
    // in: a chapter's story writes tens of pages and ticks, so these hold any
    // honest game many times over. Past them an add or a tick is refused, and a
    // saved history is read up to them.
    static constexpr size_t kMostPages = 1000;
    static constexpr size_t kMostEntries = 4000;
    // A record or task name longer than this names no file and no task line.
    static constexpr size_t kMostNameBytes = 255;
    // What one page is held as in the memory account besides its record's
    // contents, and what each content is held as.
    static constexpr uint64_t kPageMemoryBytes = 512;
    static constexpr uint64_t kContentMemoryBytes = 384;

    CJournal() = default;
    // A copy is a new, empty journal with the original's window.
    CJournal(const CJournal& other);
    ~CJournal() override;

    void Init(Widget* window) override;
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void OnGameRestored() override;
    void GetMetaTable(lua_State* L) override;
    void Show() override;
    // The current spread's pictures not loaded yet, found and decoded by Show.
    void PayForShow(const std::function<void(double)>& pay) const override;
    void Close() override;
    // Page turning only: no stored action and no dialog event.
    void SetUserAction(int32_t code) override;

    // Binds the journal to a chapter folder and empties it.
    void SetChapter(const vorn::aFileSystem::aPath& chapterFolder);
    // One page from the record file; quiet: the panel is not told.
    void Prt_AddRecord(const std::string& recordName, bool quiet);
    void Add(const std::string& recordName) { Prt_AddRecord(recordName, false); }
    // The record file an add of recordName reads; empty for a name that names none.
    vorn::aFileSystem::aPath GetRecordPath(const std::string& recordName) const;
    // Add, with the record files already read by name (a caller that charged
    // their reading first).
    void AddRead(const std::string& recordName,
                 std::map<std::string, vorn::aFileSystem::aOptionsFile>& records)
    {
        PAddPage(recordName, false, &records);
    }
    // The processor seconds laying out a page of record costs: each content
    // made, and the files they read laid out. The pictures it measures to
    // learn it are charged to L as each is measured.
    double GetLayoutSeconds(vorn::aFileSystem::aOptionsFile& record, lua_State* L);
    // No page may be added (kMostPages, kMostEntries).
    bool IsFull() const { return m_adds >= kMostPages || m_history.size() >= kMostEntries; }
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
    // The spread a player turned to, its pictures within a frame's bound.
    void PShowTurnedSpread();
    void UpdatePageControls();
    bool DrawPages(const EventArgs& args);
    // The index of the first page on which a task of that name was ticked, or -1.
    int32_t PMarkTask(const std::string& taskName);
    void PTellPanelBookOpen();
    void PEmpty();
    enum class AddResult
    {
        Added,
        Missing, // no such record, or it cannot be read
        Refused, // the journal is full or the memory account refused the page
    };
    // records caches the record files read by one replay, by name.
    AddResult PAddPage(const std::string& recordName, bool quiet,
                       std::map<std::string, vorn::aFileSystem::aOptionsFile>* records);
    // Reads the saved history up to the bounds and rebuilds the pages from it.
    void PReadHistory(vorn::aSerialize::aSerializeUnit& unit, int32_t current);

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
    size_t m_adds = 0; // "add:" entries of the history
    bool m_toldFull = false;
    // The pages and the history, held in the memory account.
    vorn::aMemoryCharge m_charge;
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
