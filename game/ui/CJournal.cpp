#include "game/ui/CJournal.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/gui/Widget.h"
#include "game/app/CDMHelper.h"
#include "game/app/CGameChapter.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CPageContentTask.h"
#include "game/ui/CPickItemToJournal.h"
#include "game/ui/DialogWidgets.h"
#include "game/ui/LayoutFile.h"
#include "quest/script/LuaBudget.h"
#include "quest/script/LuaEngineWork.h"
#include "quest/script/PlayerNames.h"
#include "quest/world/CQuestEngine.h"

#include <algorithm>
#include <ctime>
#include <functional>
#include <map>
#include <utility>

using vorn::aFileSystem::aPath;
using vorn::aSerialize::aSerializeUnit;
using vorn::GUI::Widget;

namespace
{

void PShowJournalWidget(Widget* widget, bool visible)
{
    if (widget != nullptr)
        widget->SetVisible(visible);
}

// The left page of the spread that holds page.
int32_t PSpreadOf(int32_t page)
{
    return page - page % 2;
}

double PThreadSeconds()
{
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) != 0)
        return 0.0;
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// What loading a picture by name costs: the walk of its folder that finds it,
// the file's read and its decoding. A page may name thousands, so the measure's
// own walk and read of each are paid for before they are done (pay is given the
// seconds still to come, from before); a name is measured once.
class PPictureCosts
{
public:
    explicit PPictureCosts(std::function<void(double)> pay) : m_pay(std::move(pay)) {}

    double LoadSeconds(const aPath& folder, const std::string& name, const double before)
    {
        auto walk = m_walks.find(folder.GetText());
        if (walk == m_walks.end())
            walk = m_walks
                       .emplace(folder.GetText(), static_cast<double>(vorn::aFileSystem::CountEntries(
                                                      folder, qe::kScriptMostListedEntries)) *
                                                      qe::kScriptListedEntrySeconds)
                       .first;
        auto found = m_measured.find({folder.GetText(), name});
        if (found == m_measured.end())
        {
            m_pay(before + walk->second);
            const aPath file = vorn::aImage::FindImageByName(folder, name);
            uint32_t fileBytes = 0;
            double reading = 0.0;
            if (!file.IsEmpty() && vorn::aFileSystem::GetFileSizeByPath(file, fileBytes))
                reading = static_cast<double>(fileBytes) * qe::kScriptLoadSecondsPerByte;
            m_pay(before + reading);
            const uint64_t decoded = file.IsEmpty() ? 0 : vorn::aImage::DecodedBytesOf(file);
            found = m_measured
                        .emplace(std::make_pair(folder.GetText(), name),
                                 reading + static_cast<double>(decoded) * qe::kScriptDecodedPictureSecondsPerByte)
                        .first;
        }
        return walk->second + found->second;
    }

private:
    std::function<void(double)> m_pay;
    std::map<std::wstring, double> m_walks;
    // A picture's read and decoding, by folder and name.
    std::map<std::pair<std::wstring, std::string>, double> m_measured;
};

// Making one content of a page (the factory, its keys, its place), besides the
// files it reads: 20,000 empty contents took 4.5-5.7 us each with their
// record's bytes.
constexpr double kContentSeconds = 5e-6;

// An add reads its record file and lays out its page in this call: charged
// first by the file's bytes, then, once read, by its contents and the texts
// they lay out. A full journal reads nothing.
void LuaJournalAdd(CJournal& self, const std::string& recordName, lua_State* L)
{
    std::map<std::string, vorn::aFileSystem::aOptionsFile> records;
    if (!self.IsFull())
    {
        const vorn::aFileSystem::aChapterFiles chapterFiles;
        const aPath path = self.GetRecordPath(recordName);
        if (!path.IsEmpty() && vorn::aFileSystem::FileExists(path))
        {
            qe::LuaChargeFileWork(L, qe::LuaStatedBytes(path),
                                  qe::kScriptLoadSecondsPerByte + qe::kScriptParseSecondsPerByte,
                                  "journal:Add");
            vorn::aFileSystem::aOptionsFile& record = records[recordName];
            if (record.Load(path))
                qe::LuaChargeSeconds(L, self.GetLayoutSeconds(record, L), "journal:Add", qe::LuaWork::Engine);
            else
                records.erase(recordName);
        }
    }
    self.AddRead(recordName, records);
}

} // namespace

CJournal::CJournal(const CJournal& other) : CDialogBase(other) {}

CJournal::~CJournal() = default;

aPath CJournal::PJournalFolder() const
{
    return aPath(m_chapterFolder.Combine(L"Journal"));
}

aPath CJournal::GetRecordPath(const std::string& recordName) const
{
    if (recordName.size() > kMostNameBytes || !qe::IsSafePlayerName(recordName))
        return aPath();
    return aPath(PJournalFolder().Combine(vorn::StringToWString(recordName) + L".ini"));
}

double CJournal::GetLayoutSeconds(vorn::aFileSystem::aOptionsFile& record, lua_State* L)
{
    const vorn::aFileSystem::aChapterFiles chapterFiles;
    const aPath folder = PJournalFolder();
    const aPath imageFolder(folder.Combine(aPath(L"Images")));
    double seconds = 0.0;
    bool images = false;
    // Each picture no layout sizes is measured here and loaded again by its
    // page's making.
    PPictureCosts costs([L](const double ahead) { qe::LuaChargeSeconds(L, ahead, "journal:Add", qe::LuaWork::Engine); });
    for (record.FirstSection(); !record.IsSectionEnd(); record.NextSection())
    {
        seconds += kContentSeconds;
        const std::string section = record.GetSectionName();
        const size_t colon = section.find(':');
        const std::string kind = vorn::ToLower(section.substr(0, colon));
        const bool image = kind == "image";
        images = images || image;
        if (kind != "text" && kind != "task" && !image)
            continue;
        const char* const key = image ? "Image" : "TextID";
        std::string name;
        if (colon != std::string::npos && m_hasTemplates && m_templates.SetSection(section.substr(colon + 1)))
            name = m_templates.GetKeyDefault(key, name);
        name = record.GetKeyDefault(key, name);
        if (image)
        {
            LayoutFile& layouts = LayoutFile::Shared();
            if (!layouts.IsEmpty() && layouts.SetCurrentLayout(name))
                continue;
            // The page's own search, read and decoding of it.
            seconds += costs.LoadSeconds(imageFolder, name, seconds);
            continue;
        }
        const std::string& textId = name;
        const aPath text(folder.Combine(aPath(L"Text")).Combine(vorn::StringToWString(textId) + L".txt"));
        seconds += static_cast<double>(qe::LuaStatedBytes(text)) *
                   (qe::kScriptLoadSecondsPerByte + qe::kScriptParseSecondsPerByte);
    }
    // The pictures' list is read by the first page that shows one.
    if (images && LayoutFile::Shared().IsEmpty() && !LayoutFile::Shared().IsRefused())
        seconds += static_cast<double>(qe::LuaStatedBytes(aPath(imageFolder.Combine(aPath(L"layout.list"))))) *
                   (qe::kScriptLoadSecondsPerByte + qe::kScriptParseSecondsPerByte);
    return seconds;
}

const CDiaryPage* CJournal::GetPage(int32_t index) const
{
    return PValidPage(index) ? &m_pages[static_cast<size_t>(index)] : nullptr;
}

void CJournal::Init(Widget* window)
{
    CDialogBase::Init(window);
    if (window == nullptr)
        return;
    CDialogWidgets widgets("CJournal::Init", GetName());
    if (Widget* const close = widgets.Find(window, "CloseDiary"))
        RegisterButton(close, "Click", UA_Close, true);
    SubscribeEvent(window, "EndRender", &CJournal::DrawPages);
    m_viewPage0 = widgets.Find(window, "ViewPage0");
    m_viewPage1 = widgets.Find(window, "ViewPage1");
    m_prevPage = widgets.Find(window, "PrevPage");
    m_nextPage = widgets.Find(window, "NextPage");
    m_pageInfo0 = widgets.Find(window, "PageInfo0");
    m_pageInfo1 = widgets.Find(window, "PageInfo1");
    widgets.Log();
    // A journal window of older data has no such text: nothing is lacking then.
    m_emptyText = window->FindChild("JournalEmpty", true);
    // Both pages must fit either area; without both there is no page to draw on.
    if (m_viewPage0 != nullptr && m_viewPage1 != nullptr)
    {
        const vorn::Rect left = m_viewPage0->GetArea();
        const vorn::Rect right = m_viewPage1->GetArea();
        m_pageWidth = std::min<int32_t>(left.w, right.w);
        m_pageHeight = std::min<int32_t>(left.h, right.h);
    }
    if (m_prevPage != nullptr)
        RegisterButton(m_prevPage, "Click", UA_Back, false);
    if (m_nextPage != nullptr)
        RegisterButton(m_nextPage, "Click", UA_Forward, false);
    m_currentPage = -1;
    UpdatePageControls();
}

void CJournal::UpdatePageControls()
{
    for (Widget* const widget : {m_prevPage, m_nextPage, m_pageInfo0, m_pageInfo1})
        PShowJournalWidget(widget, false);
    PShowJournalWidget(m_emptyText, m_pages.empty());
    if (!PValidPage(m_currentPage))
        return;
    PShowJournalWidget(m_prevPage, m_currentPage > 0);
    PShowJournalWidget(m_nextPage, static_cast<int64_t>(m_currentPage) + 2 < GetPageCount());
    PShowJournalWidget(m_pageInfo0, m_prevPage != nullptr && m_prevPage->IsVisible(true));
    PShowJournalWidget(m_pageInfo1, m_nextPage != nullptr && m_nextPage->IsVisible(true));
    if (m_pageInfo0 != nullptr && m_pageInfo0->IsVisible(true))
        m_pageInfo0->SetText(vorn::IntToStringW(m_currentPage + 1));
    if (m_pageInfo1 != nullptr && m_pageInfo1->IsVisible(true))
        m_pageInfo1->SetText(vorn::IntToStringW(m_currentPage + 2));
}

void CJournal::PShowSpread(bool show)
{
    for (const int32_t index : {m_currentPage, m_currentPage + 1})
    {
        if (!PValidPage(index))
            continue;
        CDiaryPage& page = m_pages[static_cast<size_t>(index)];
        if (show)
            page.ShowContents();
        else
            page.HideContents();
    }
}

void CJournal::SetUserAction(int32_t code)
{
    if (code != UA_Back && code != UA_Forward)
        return;
    // A click is honoured only where its arrow could be shown: the current page
    // stays -1 or an even index of an existing page.
    const int32_t target = m_currentPage + (code == UA_Back ? -2 : 2);
    if (!PValidPage(m_currentPage) || !PValidPage(target))
        return;
    PShowSpread(false);
    m_currentPage = target;
    PShowTurnedSpread();
    UpdatePageControls();
}

void CJournal::PShowTurnedSpread()
{
    // A player's turn is no script's call: the spread's pictures are loaded
    // only where finding and decoding them fits what the frame has left, and
    // its time is the frame's; past it the spread turns without them.
    struct PPastFrame
    {
    };
    const double start = PThreadSeconds();
    const double left = qe::LuaFrameSecondsLeft();
    struct PCharge
    {
        double start;
        ~PCharge() { qe::LuaChargeFrame(PThreadSeconds() - start); }
    } charge{start};
    try
    {
        PayForShow([start, left](const double ahead) {
            if (PThreadSeconds() - start + ahead > left)
                throw PPastFrame{};
        });
    }
    catch (const PPastFrame&)
    {
        vorn::LogLine("CJournal::SetUserAction(). The pictures of pages " + std::to_string(m_currentPage + 1) +
                      " and " + std::to_string(m_currentPage + 2) +
                      " are not shown: finding and decoding them passes a frame's bound");
        return;
    }
    PShowSpread(true);
}

bool CJournal::DrawPages(const EventArgs&)
{
    const std::pair<int32_t, Widget*> spread[] = {{m_currentPage, m_viewPage0}, {m_currentPage + 1, m_viewPage1}};
    for (const auto& [index, area] : spread)
    {
        if (!PValidPage(index) || area == nullptr)
            continue;
        const vorn::Rect rect = area->GetAbsoluteRect();
        m_pages[static_cast<size_t>(index)].Draw(rect.x, rect.y);
    }
    return false;
}

void CJournal::Show()
{
    const qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance();
    if (auto* const chapter = engine != nullptr ? dynamic_cast<CGameChapter*>(engine->GetCurrentChapter().get())
                                                : nullptr)
        chapter->ReturnItemToRoom(true);
    PShowSpread(true);
    CDialogBase::Show();
}

void CJournal::PayForShow(const std::function<void(double)>& pay) const
{
    // The show walks the folder, reads and decodes each picture again.
    const vorn::aFileSystem::aChapterFiles chapterFiles;
    PPictureCosts costs(pay);
    double seconds = 0.0;
    const auto each = [&](const std::string& name, const aPath& folder) {
        seconds += costs.LoadSeconds(folder, name, seconds);
    };
    for (const int32_t index : {m_currentPage, m_currentPage + 1})
    {
        if (PValidPage(index))
            m_pages[static_cast<size_t>(index)].ForEachShowPicture(each);
    }
    pay(seconds);
}

void CJournal::Close()
{
    CDialogBase::Close();
    PShowSpread(false);
    if (CGamePanel* const panel = CDMHelper::GetDialog<CGamePanel>())
        panel->SetBookClose();
}

void CJournal::OnGameRestored()
{
    if (GetWindow() != nullptr && GetWindow()->IsVisible(true))
        Close();
}

void CJournal::PTellPanelBookOpen()
{
    if (CGamePanel* const panel = CDMHelper::GetDialog<CGamePanel>())
        panel->SetBookOpen();
}

void CJournal::Prt_AddRecord(const std::string& recordName, bool quiet)
{
    PAddPage(recordName, quiet, nullptr);
}

CJournal::AddResult CJournal::PAddPage(const std::string& recordName, bool quiet,
                                       std::map<std::string, vorn::aFileSystem::aOptionsFile>* records)
{
    if (IsFull())
    {
        if (!m_toldFull)
            vorn::LogLine("CJournal::Prt_AddRecord(). Journal full (" + std::to_string(m_adds) + " pages, " +
                          std::to_string(m_history.size()) + " entries): record " + recordName.substr(0, 64) +
                          " not added, nor any record after it" +
                          vorn::aFileSystem::aChapterFiles::ScriptWhere());
        m_toldFull = true;
        return AddResult::Refused;
    }
    // The name becomes a file name in the journal folder, and may come from a save;
    // the record's own names (its texts, pictures, lists) are the chapter's data too.
    const vorn::aFileSystem::aChapterFiles chapterFiles;
    const aPath folder = PJournalFolder();
    const aPath path = GetRecordPath(recordName);
    if (path.GetText().empty() || !vorn::aFileSystem::FileExists(path))
    {
        const std::string shownName = recordName.substr(0, kMostNameBytes);
        std::wstring file = folder.Combine(vorn::StringToWString(shownName) + L".ini");
        std::replace(file.begin(), file.end(), L'\\', L'/');
        vorn::LogLine("CJournal::Prt_AddRecord(). Record not find: " + shownName + " (no file " +
                      vorn::QuoteString(vorn::WStringToString(file)) + ")" +
                      vorn::aFileSystem::aChapterFiles::ScriptWhere());
        return AddResult::Missing;
    }
    // A replay reads each record file once, however many pages it makes.
    vorn::aFileSystem::aOptionsFile* record = nullptr;
    if (records != nullptr)
    {
        const auto found = records->find(recordName);
        if (found != records->end())
            record = &found->second;
    }
    vorn::aFileSystem::aOptionsFile loaded;
    if (record == nullptr)
    {
        vorn::aFileSystem::aOptionsFile* const target =
            records != nullptr ? &(*records)[recordName] : &loaded;
        if (!target->Load(path))
        {
            if (records != nullptr)
                records->erase(recordName);
            vorn::LogLine("CJournal::Prt_AddRecord(). Error load ini file: " +
                          vorn::WStringToString(path.GetText()));
            return AddResult::Missing;
        }
        record = target;
    }
    m_pages.emplace_back(m_pageWidth, m_pageHeight);
    std::string file = vorn::WStringToString(path.GetText(true));
    std::replace(file.begin(), file.end(), '\\', '/');
    m_pages.back().AddRecordSections(*record, m_hasTemplates ? &m_templates : nullptr, folder,
                                     "Record " + vorn::QuoteString(recordName) + " (" +
                                         vorn::QuoteString(file) + ")");
    const size_t page = m_pages.size() - 1;
    const CDiaryPage::ContentList& contents = m_pages.back().GetContents();
    const std::string entry = "add:" + recordName;
    // Texts laid out hold their own charges, and each refusal is named by the text's file.
    uint64_t held = kPageMemoryBytes + entry.size() + contents.size() * kContentMemoryBytes;
    const bool refused = std::any_of(contents.begin(), contents.end(),
                                     [](const auto& content) { return content->IsRefused(); });
    if (refused || !m_charge.Grow(held, vorn::StringToWString(file), L"journal page", L"CJournal::Prt_AddRecord"))
    {
        m_pages.pop_back();
        return AddResult::Refused;
    }
    for (size_t line = 0; line < contents.size(); ++line)
    {
        const auto* const task = dynamic_cast<const CPageContentTask*>(contents[line].get());
        if (task != nullptr && contents[line]->GetTypeName() == "task" && !task->IsTicked())
            m_unticked[task->GetTaskId()].emplace_back(page, line);
    }
    m_history.push_back(entry);
    ++m_adds;
    m_currentPage = PSpreadOf(GetPageCount() - 1);
    UpdatePageControls();
    if (!quiet)
        PTellPanelBookOpen();
    return AddResult::Added;
}

int32_t CJournal::PMarkTask(const std::string& taskName)
{
    const auto found = m_unticked.find(vorn::ToLower(taskName));
    if (found == m_unticked.end())
        return -1;
    const auto [page, line] = found->second.front();
    found->second.pop_front();
    if (found->second.empty())
        m_unticked.erase(found);
    static_cast<CPageContentTask&>(*m_pages[page].GetContents()[line]).SetTicked(true);
    return static_cast<int32_t>(page);
}

void CJournal::CompleteTask(const std::string& taskName)
{
    // A tick the history cannot keep would not come back with the save.
    if (m_history.size() >= kMostEntries)
    {
        if (!m_toldFull)
            vorn::LogLine("CJournal::CompleteTask(). Journal full (" + std::to_string(m_history.size()) +
                          " entries): task " + taskName.substr(0, 64) + " not ticked, nor any task after it" +
                          vorn::aFileSystem::aChapterFiles::ScriptWhere());
        m_toldFull = true;
        return;
    }
    const int32_t page = PMarkTask(taskName);
    if (page < 0)
        return;
    m_currentPage = PSpreadOf(page);
    UpdatePageControls();
    PTellPanelBookOpen();
    m_history.push_back("mark:" + taskName);
}

void CJournal::PEmpty()
{
    m_pages.clear();
    m_unticked.clear();
    m_history.clear();
    m_adds = 0;
    m_toldFull = false;
    m_charge.Clear();
    m_currentPage = -1;
}

void CJournal::Clear()
{
    PEmpty();
    UpdatePageControls();
}

void CJournal::SetChapter(const aPath& chapterFolder)
{
    m_chapterFolder = chapterFolder;
    const vorn::aFileSystem::aChapterFiles chapterFiles;
    const aPath templates(PJournalFolder().Combine(L"_templates.ini"));
    if (vorn::aFileSystem::FileExists(templates))
    {
        vorn::aFileSystem::aOptionsFile file;
        if (file.Load(templates))
        {
            std::string shown = vorn::WStringToString(templates.GetText(true));
            std::replace(shown.begin(), shown.end(), '\\', '/');
            CDiaryPage::LogUnknownKeys(file, "Templates " + vorn::QuoteString(shown));
            m_templates = file;
            m_hasTemplates = true;
        }
    }
    Clear();
}

void CJournal::AddItem(const std::string& itemName, bool goBack, const std::string& recordName)
{
    if (CPickItemToJournal* const dialog = CDMHelper::GetDialog<CPickItemToJournal>())
        dialog->AddItem(itemName, goBack, recordName);
}

void CJournal::Serialize(aSerializeUnit& unit, uint8_t)
{
    qe::SerializeDialogBase(unit, *this);
    int32_t current = m_currentPage;
    vorn::aSerialize::SerializeInteger(unit, current);
    if (unit.GetMode() == aSerializeUnit::ModeRead)
    {
        PReadHistory(unit, current);
        return;
    }
    std::vector<std::string> history = m_history;
    vorn::aSerialize::SerializeStringVector(unit, history);
}

void CJournal::PReadHistory(aSerializeUnit& unit, int32_t current)
{
    // Read one entry at a time, as a string vector is saved: what is past the
    // bounds is read over, never held.
    uint32_t count = 0;
    unit.SerializeSize(count);
    unit.CheckCount(count, vorn::aSerialize::kMinStringBytes);
    PEmpty();
    std::map<std::string, vorn::aFileSystem::aOptionsFile> records;
    bool replayedAdd = false;
    bool pageMissing = false;
    uint32_t leftOut = 0;
    std::string entry;
    for (uint32_t index = 0; index < count; ++index)
    {
        vorn::aSerialize::SerializeString(unit, entry);
        const size_t colon = entry.find(':');
        if (colon == std::string::npos)
            continue;
        const std::string kind = entry.substr(0, colon);
        if (kind != "add" && kind != "mark")
            continue;
        if (m_history.size() >= kMostEntries || (kind == "add" && m_adds >= kMostPages))
        {
            ++leftOut;
            continue;
        }
        const std::string name = entry.substr(colon + 1);
        if (kind == "mark")
        {
            // A tick that finds no line while a page before it is missing (its
            // record taken by an update, or refused by the memory account) may be
            // that page's: it is kept as the page's entry is, so that a game that
            // has the page again shows it ticked.
            if (PMarkTask(name) >= 0 || (pageMissing && !name.empty() && name.size() <= kMostNameBytes))
                m_history.push_back(entry);
            continue;
        }
        const AddResult result = PAddPage(name, true, &records);
        replayedAdd = replayedAdd || result == AddResult::Added;
        // A record this game cannot show now (an update took its file, or the
        // memory account is spent) keeps its entry, so that the next save still
        // holds it and a game that has the record again shows its page.
        if (result != AddResult::Added && !name.empty() && name.size() <= kMostNameBytes &&
            qe::IsSafePlayerName(name))
        {
            vorn::LogLine("CJournal::Serialize(). Record " + name +
                          " of the saved journal has no page; its entry is kept for the next save.");
            m_history.push_back(entry);
            ++m_adds;
            pageMissing = true;
        }
    }
    if (leftOut != 0)
    {
        const qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance();
        std::string save =
            engine != nullptr ? vorn::WStringToString(engine->GetSaveFilePath().GetText(true)) : "";
        std::replace(save.begin(), save.end(), '\\', '/');
        vorn::LogLine("CJournal::Serialize(). Save " + vorn::QuoteString(save) + ": its journal history of " +
                      std::to_string(count) + " entries is read up to " + std::to_string(kMostPages) +
                      " pages and " + std::to_string(kMostEntries) + " entries; " + std::to_string(leftOut) +
                      " left out.");
    }
    if (!replayedAdd)
    {
        // Without pages only "no page" is a current page.
        if (current != -1)
            vorn::LogLine("CJournal::Serialize(). Saved page " + std::to_string(current) + " does not exist.");
        m_currentPage = -1;
    }
    UpdatePageControls();
}

void CJournal::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CJournal::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CJournal", qe::LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Base(&qe::CDialogBase::RegisterLuaClass)
        .Method("Add", &LuaJournalAdd)
        .Method("Clear", &CJournal::Clear)
        .Method("CompleteTask", &CJournal::CompleteTask)
        .Method("AddItem", &CJournal::AddItem);
}
