/*
 * Builds one journal page from a record file and keeps its contents in order. AddRecordSections
 * first logs the keys no content reads. It then turns each section into a content made by the
 * object factory from the section's kind. The content is optionally preloaded from a template
 * section, then created with the page width and the height still free. AddRecord lowers that free
 * height by each content's height, so later sections see what earlier ones left. Draw stacks the
 * contents downward from the given y, and show, hide, picture and task calls pass to the contents
 * in their stored order.
 */
#include "game/ui/CDiaryPage.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/ui/CPageContentTask.h"
#include "quest/objects/DataKeys.h"

CDiaryPage::CDiaryPage(int32_t width, int32_t height)
    : m_width(width), m_height(height), m_remainingHeight(height)
{
}

bool CDiaryPage::AddRecord(const std::shared_ptr<CPageContent>& content)
{
    // A content taller than the space left is logged but still added, and the remaining height
    // goes negative: 50 left and a height of 80 leave -30.
    const int32_t height = content->GetHeight();
    if (height > m_remainingHeight)
        vorn::LogLine("CDiaryPage::AddRecord(). Error! Object height is big!");
    // The difference is taken in 64 bits so it cannot wrap before SaturatedInt32 brings it back
    // into 32 bits, however many oversized contents pile up.
    m_remainingHeight = SaturatedInt32(static_cast<int64_t>(m_remainingHeight) - height);
    m_contents.push_back(content);
    return true;
}

void CDiaryPage::LogUnknownKeys(const aOptionsFile& file, const std::string& where)
{
    // A file of made-up keys gets a bounded number of lines.
    constexpr size_t kMaxLines = 20;
    // Only unknown keys are counted, because the increment sits after the short-circuiting
    // IsJournalKey test. Keys past the twentieth are still counted but not logged; 25 unknown keys
    // give 20 lines and then "5 more".
    size_t count = 0;
    for (const aOptionsFile::Section& section : file.GetSections())
        for (const aOptionsFile::Key& key : section.GetKeys())
        {
            if (qe::IsJournalKey(key.name) || ++count > kMaxLines)
                continue;
            // An empty near key leaves the "did you mean" hint out of the line.
            const std::string near = qe::NearKey(key.name, &qe::IsJournalKey);
            vorn::LogLine("CJournal::Prt_AddRecord(). " + where + " line " + std::to_string(key.line) +
                          ": unknown key " + vorn::QuoteString(key.name) + " in section [" + section.GetName() +
                          "]" + (near.empty() ? std::string() : " (did you mean " + vorn::QuoteString(near) + "?)") +
                          ": no journal content reads it.");
        }
    if (count > kMaxLines)
        vorn::LogLine("CJournal::Prt_AddRecord(). " + where + ": " + std::to_string(count - kMaxLines) +
                      " more unknown keys not logged.");
}

void CDiaryPage::AddRecordSections(aOptionsFile& record, aOptionsFile* templates, const aPath& journalFolder,
                                   const std::string& recordWhere)
{
    // Unknown keys are reported once for the whole record, before any section is read; "A record"
    // labels them when the caller names no place.
    LogUnknownKeys(record, recordWhere.empty() ? std::string("A record") : recordWhere);
    // The loop walks the record's own section cursor, which is why record is taken non-const.
    for (record.FirstSection(); !record.IsSectionEnd(); record.NextSection())
    {
        const std::string section = record.GetSectionName();
        // The kind is the text before the first colon, lower-cased, and the rest names a template.
        // "Text:Big" gives kind "text" and template "Big"; with no colon, substr(0, npos) takes
        // the whole name.
        const size_t colon = section.find(':');
        const std::string kind = vorn::ToLower(section.substr(0, colon));
        // The shared pointer takes the factory's object; a null result means no class is
        // registered for that kind.
        std::shared_ptr<CPageContent> content(vorn::Templates::aObjFactory<CPageContent>::Create(kind));
        if (content == nullptr)
        {
            vorn::LogLine("CJournal::Prt_AddRecord(). Journal class not find: " + kind);
            continue;
        }
        if (colon != std::string::npos)
        {
            const std::string templateName = section.substr(colon + 1);
            // SetSection moves the templates file's cursor and fails when the section is absent. A
            // missing template is only logged, and the content is still made from the record's
            // keys alone.
            if (templates != nullptr && templates->SetSection(templateName))
                content->Load(*templates);
            else
                vorn::LogLine("CJournal::Prt_AddRecord(). Journal template not find: " + templateName);
        }
        // Create sees the height left at this point, after every earlier section of this record
        // and of earlier records on the page.
        if (!content->Create(m_width, m_remainingHeight, record, journalFolder))
        {
            const std::string why = content->WhyNotCreated();
            vorn::LogLine("CJournal::Prt_AddRecord(). Error create journal content!" +
                          (recordWhere.empty() ? std::string() : " " + recordWhere + ", section [" + section + "]") +
                          (why.empty() ? std::string() : ": " + why) +
                          vorn::aFileSystem::aChapterFiles::ScriptWhere());
            continue;
        }
        // Only contents whose Create succeeded reach the page and take up height.
        AddRecord(content);
    }
}

void CDiaryPage::Draw(int32_t x, int32_t y) const
{
    // The running top is 64-bit so a long sum of heights cannot overflow before it is converted to
    // float for drawing.
    int64_t top = y;
    for (const auto& content : m_contents)
    {
        content->Draw(static_cast<float>(x), static_cast<float>(top), m_width);
        top += content->GetHeight();
    }
}

void CDiaryPage::ShowContents()
{
    for (const auto& content : m_contents)
        content->Show();
}

void CDiaryPage::ForEachShowPicture(const std::function<void(const std::string&, const aPath&)>& each) const
{
    // The name and folder are reused across contents; each GetShowPicture call overwrites them,
    // and the callback runs only when it returns true.
    std::string name;
    aPath folder;
    for (const auto& content : m_contents)
        if (content->GetShowPicture(name, folder))
            each(name, folder);
}

void CDiaryPage::HideContents()
{
    for (const auto& content : m_contents)
        content->Hide();
}

bool CDiaryPage::MarkTask(const std::string& name)
{
    for (const auto& content : m_contents)
    {
        // Both the dynamic type and the type name "task" must match. An already ticked task with
        // the same id is passed over, so repeated calls tick successive tasks of that id, and
        // false comes back once none is left.
        auto* const task = dynamic_cast<CPageContentTask*>(content.get());
        if (task == nullptr || content->GetTypeName() != "task" || task->IsTicked() ||
            task->GetTaskId() != name)
            continue;
        task->SetTicked(true);
        return true;
    }
    return false;
}
