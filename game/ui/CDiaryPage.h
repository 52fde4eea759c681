#pragma once

#include "game/ui/CPageContent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One page of the journal: the contents a record put on it, stacked from the
// top in the record's order. Contents taller than what is left still go on the
// page (logged) and are drawn below its area.
class CDiaryPage
{
public:
    using aOptionsFile = vorn::aFileSystem::aOptionsFile;
    using aPath = vorn::aFileSystem::aPath;
    using ContentList = std::vector<std::shared_ptr<CPageContent>>;

    CDiaryPage(int32_t width, int32_t height);

    // Always true.
    bool AddRecord(const std::shared_ptr<CPageContent>& content);
    // A key no journal content reads is taken by none, without a word: each is
    // logged with where (the file), its line and a near key it may stand for.
    static void LogUnknownKeys(const aOptionsFile& file, const std::string& where);
    // Every section of record, in file order, becomes a content made by its kind
    // ("kind" or "kind:template"), first from the template's section of
    // templates (when given), then from its own keys. Sections of an unknown
    // kind, and contents that cannot be made, are logged and skipped; the
    // latter's line names the record as recordWhere gives it, and so does that
    // of each unknown key.
    void AddRecordSections(aOptionsFile& record, aOptionsFile* templates, const aPath& journalFolder,
                           const std::string& recordWhere = std::string());

    // (x, y): the screen position of the page area.
    void Draw(int32_t x, int32_t y) const;
    void ShowContents();
    // Each picture ShowContents would find and decode now, by name and folder
    // (see CPageContent::GetShowPicture).
    void ForEachShowPicture(const std::function<void(const std::string&, const aPath&)>& each) const;
    void HideContents();
    // Ticks the first unticked task line whose id is exactly name.
    bool MarkTask(const std::string& name);

    const ContentList& GetContents() const { return m_contents; }
    int32_t GetWidth() const { return m_width; }
    int32_t GetHeight() const { return m_height; }
    int32_t GetRemainingHeight() const { return m_remainingHeight; }

private:
    ContentList m_contents;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_remainingHeight = 0;
};
