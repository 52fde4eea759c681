#include "quest/script/CDialogManager.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/gui/Widget.h"
#include "quest/script/CModalDialogsShadow.h"
#include "quest/script/LuaEngineWork.h"

#include <algorithm>
#include <cwctype>
#include <map>
#include <unordered_set>
#include <vector>

namespace qe
{

using vorn::aSerialize::aSerializeUnit;

CDialogManager::CDialogManager() : aSerializeEntity("<DialogManager>", false)
{
    // First of the class-wide dialog listeners: the others (the shade above all)
    // rely on the shown list being up to date when they hear an event.
    CDialogBase::Connect(this, &CDialogManager::OnDialogEvent);
}

CDialogManager::~CDialogManager()
{
    // Dialogs go before the GUI server: they unsubscribe from its widgets.
    for (auto& entry : m_dialogs)
        entry.second.reset();
    m_shown.clear();
    m_dialogs.clear();
}

bool CDialogManager::CreateOneDialog(Widget* window, bool logDuplicate)
{
    if (window == nullptr)
        return false;
    const std::string& name = window->GetName();
    if (m_dialogs.count(name) != 0)
    {
        if (logDuplicate)
            vorn::LogLine("qe::CDialogManager::CreateOneDialog(), Dialog \"" + name + "\" already exists!");
        return false;
    }
    std::unique_ptr<CDialogBase> dialog(CDialogBase::IsRegistered(name) ? CDialogBase::Create(name)
                                                                          : new CDialogBase());
    dialog->Init(window);
    m_dialogs.emplace(name, std::move(dialog));
    return true;
}

void CDialogManager::LoadAndCreateDialogs(const std::string& fileName)
{
    const vorn::aFileSystem::aPath path(vorn::StringToWString(fileName));
    if (!vorn::aFileSystem::FileExists(path))
        return;
    std::wstring key = path.GetText();
    std::transform(key.begin(), key.end(), key.begin(), [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    const bool readBefore = std::find(m_filesRead.begin(), m_filesRead.end(), key) != m_filesRead.end();
    if (!readBefore)
        m_filesRead.push_back(key);
    const int32_t autoNamesBefore = m_gui.GetAutoNameCount();
    const size_t windowsBefore = m_gui.GetRoot()->GetChildren().size();
    m_gui.Parse(path);
    if (readBefore)
    {
        // The unnamed windows of a file read again are named afresh, so no
        // dialog has their names: they go as the named ones do below.
        std::unordered_set<std::string> fresh;
        for (int32_t k = autoNamesBefore; k < m_gui.GetAutoNameCount(); ++k)
            fresh.insert(vorn::GUI::Server::AutoName(k));
        std::vector<Widget*> unnamed;
        const std::vector<Widget*>& children = m_gui.GetRoot()->GetChildren();
        for (size_t i = std::min(windowsBefore, children.size()); i < children.size(); ++i)
            if (fresh.count(children[i]->GetName()) != 0)
                unnamed.push_back(children[i]);
        // From the back: each goes from the end of the root's lists, so a long
        // file read again costs no more than reading it.
        for (auto window = unnamed.rbegin(); window != unnamed.rend(); ++window)
            delete *window;
    }
    // A copy: a game dialog's Init may add windows to the root.
    const std::vector<Widget*> windows = m_gui.GetRoot()->GetChildren();
    std::vector<Widget*> doubles;
    for (Widget* const window : windows)
    {
        if (CreateOneDialog(window, false))
            continue;
        // A window whose name has a dialog already (the same file read again)
        // would never get one: it goes, so that loading a file again does not
        // grow the tree.
        const CDialogBase* const dialog = GetDialog(window->GetName());
        if (dialog != nullptr && dialog->GetWindow() != window)
            doubles.push_back(window);
    }
    for (auto window = doubles.rbegin(); window != doubles.rend(); ++window)
        delete *window;
}

CDialogBase* CDialogManager::GetDialog(const std::string& name) const
{
    const auto found = m_dialogs.find(name);
    return found != m_dialogs.end() ? found->second.get() : nullptr;
}

bool CDialogManager::IsDialogExisting(const std::string& name) const
{
    return GetDialog(name) != nullptr;
}

CDialogBase* CDialogManager::ShowDialog(const std::string& name)
{
    CDialogBase* const dialog = GetDialog(name);
    if (dialog != nullptr)
        dialog->Show();
    return dialog;
}

CDialogBase* CDialogManager::ShowDialogExt(const std::string& name, const std::string& tag,
                                           const std::string& captionId, const std::string& infoId)
{
    CDialogBase* const dialog = GetDialog(name);
    if (dialog == nullptr)
        return nullptr;
    dialog->SetUserTag(tag);
    if (!captionId.empty())
        dialog->SetCaption(captionId);
    if (!infoId.empty())
        dialog->SetInfoText(infoId);
    dialog->Show();
    return dialog;
}

bool CDialogManager::CloseDialog(const std::string& name)
{
    CDialogBase* const dialog = GetDialog(name);
    if (dialog == nullptr)
        return false;
    dialog->Close();
    return true;
}

void CDialogManager::CloseAll()
{
    for (auto& entry : m_dialogs)
        entry.second->Close();
    m_shown.clear();
    m_nonModalCount = 0;
}

bool CDialogManager::IsModal() const
{
    return !m_shown.empty() && m_shown.back()->IsModal();
}

CDialogBase* CDialogManager::GetTopModalDialog() const
{
    return IsModal() ? m_shown.back() : nullptr;
}

bool CDialogManager::IsCoveredByModal(const CDialogBase& dialog) const
{
    const CDialogBase* const top = GetTopModalDialog();
    if (top == nullptr || top == &dialog)
        return false;
    const Widget* const own = dialog.GetWindow();
    const Widget* const over = top->GetWindow();
    if (own == nullptr || over == nullptr || own->GetParent() == nullptr || own->GetParent() != over->GetParent())
        return false;
    const std::vector<Widget*>& order = own->GetParent()->GetRenderOrder();
    const auto ownAt = std::find(order.begin(), order.end(), own);
    return ownAt != order.end() && std::find(ownAt, order.end(), over) != order.end();
}

uint32_t CDialogManager::CountModalOnTop() const
{
    uint32_t count = 0;
    for (auto it = m_shown.rbegin(); it != m_shown.rend() && (*it)->IsModal(); ++it)
        ++count;
    return count;
}

void CDialogManager::Update(float dt)
{
    m_gui.Update(dt);
    for (auto& entry : m_dialogs)
        if (entry.second->IsShown())
            entry.second->Update(dt);
}

void CDialogManager::Render()
{
    SendEvent(DME_RenderBegin, nullptr);
    m_renderedCount = 0;
    m_layerEventSent = false;
    m_gui.Render();
    if (!m_layerEventSent)
        SendEvent(DME_NonModalRendered, nullptr);
    SendEvent(DME_RenderEnd, nullptr);
}

int CDialogManager::OnDialogEvent(CDialogBase* dialog, int32_t code, void* /*data*/)
{
    if (dialog == nullptr)
        return 0;
    switch (code)
    {
    case DE_Shown:
        PRemoveShown(dialog);
        if (dialog->IsModal())
            m_shown.push_back(dialog);
        else
        {
            ++m_nonModalCount;
            m_shown.push_front(dialog);
        }
        break;
    case DE_Closed:
        if (!dialog->IsModal() && m_nonModalCount > 0)
            --m_nonModalCount;
        PRemoveShown(dialog);
        break;
    case DE_EndRender:
        ++m_renderedCount;
        if (!m_layerEventSent && m_renderedCount == m_nonModalCount)
        {
            m_layerEventSent = true;
            SendEvent(DME_NonModalRendered, nullptr);
            if (static_cast<size_t>(m_renderedCount) < m_shown.size())
                SendEvent(DME_ModalBegin, nullptr);
        }
        break;
    default:
        break;
    }
    return 0;
}

void CDialogManager::PRemoveShown(CDialogBase* dialog)
{
    const auto found = std::find(m_shown.begin(), m_shown.end(), dialog);
    if (found != m_shown.end())
        m_shown.erase(found);
}

void CDialogManager::OnGameRestored()
{
    for (auto& entry : m_dialogs)
        entry.second->OnGameRestored();
}

bool CDialogManager::PHasSection(const std::string& section) const
{
    // A dialog's section is its window name in angle brackets.
    if (section.size() < 2 || section.front() != '<' || section.back() != '>')
        return false;
    const auto found = m_dialogs.find(section.substr(1, section.size() - 2));
    return found != m_dialogs.end() && found->second->GetSectionName() == section;
}

void CDialogManager::Serialize(aSerializeUnit& unit, uint8_t /*version*/)
{
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    if (!reading)
    {
        // A dialog of a kept section's name exists again: it writes its own.
        for (const std::string& section : m_keptSections.GetChildNames())
        {
            if (!PHasSection(section))
                continue;
            m_keptSections.RemoveChild(section);
            const std::string name = section.substr(1, section.size() - 2);
            m_keptShown.erase(std::remove_if(m_keptShown.begin(), m_keptShown.end(),
                                             [&name](const auto& kept) { return kept.second == name; }),
                              m_keptShown.end());
        }
    }
    for (auto& entry : m_dialogs)
    {
        CDialogBase& dialog = *entry.second;
        // A dialog the save does not know keeps its state.
        if (reading && !unit.HasChild(dialog.GetSectionName()))
            continue;
        unit.SerializeChild(dialog);
    }

    if (!reading)
    {
        for (const std::string& section : m_keptSections.GetChildNames())
            unit.ShareChild(m_keptSections, section);
        // Each kept name goes back where the save had it.
        std::vector<std::string> names;
        for (const CDialogBase* const dialog : m_shown)
            names.push_back(dialog->GetName());
        for (const auto& [at, name] : m_keptShown)
            names.insert(names.begin() + static_cast<std::ptrdiff_t>(std::min(at, names.size())), name);
        uint32_t count = static_cast<uint32_t>(names.size());
        unit.SerializeSize(count);
        for (std::string& name : names)
            vorn::aSerialize::SerializeString(unit, name);
        vorn::aSerialize::SerializeInteger(unit, m_nonModalCount);
        return;
    }

    // The section of a dialog an update took stays packed, so that the player
    // has it back once the dialog does; a save that holds more than any dialog
    // writes loses the rest.
    constexpr uint64_t kMostKeptBytes = uint64_t{1} << 20;
    constexpr size_t kNamedLines = 8;
    aSerializeUnit kept(aSerializeUnit::ModeWrite);
    uint64_t keptBytes = 0;
    size_t gone = 0;
    for (const std::string& section : unit.GetChildNames())
    {
        if (PHasSection(section))
            continue;
        const uint64_t bytes = unit.GetChildTreeBytes(section);
        const bool fits = bytes <= kMostKeptBytes - keptBytes;
        if (fits)
        {
            keptBytes += bytes;
            kept.ShareChild(unit, section);
        }
        if (++gone <= kNamedLines)
            vorn::LogLine("qe::CDialogManager::Serialize(). The saved dialog " + vorn::QuoteString(section) +
                          " is not in the data: " +
                          (fits ? "it stays out of play, and the next save keeps its state"
                                : "its state is past what a save may keep, and is lost"));
    }
    if (gone > kNamedLines)
        vorn::LogLine("qe::CDialogManager::Serialize(). " + std::to_string(gone - kNamedLines) +
                      " more saved dialogs are not in the data");

    // Entries one by one, each at least its name's size field: a bogus count runs
    // out of data before it can demand memory.
    uint32_t count = 0;
    unit.SerializeSize(count);
    unit.CheckCount(count, vorn::aSerialize::kMinStringBytes);
    ShownList shown;
    std::vector<std::pair<size_t, std::string>> keptShown;
    for (uint32_t i = 0; i < count; ++i)
    {
        std::string name;
        vorn::aSerialize::SerializeString(unit, name);
        CDialogBase* const dialog = name.empty() ? nullptr : GetDialog(name);
        if (dialog != nullptr)
            shown.push_back(dialog);
        else if (kept.HasChild("<" + name + ">") &&
                 std::none_of(keptShown.begin(), keptShown.end(),
                              [&name](const auto& entry) { return entry.second == name; }))
            keptShown.emplace_back(i, std::move(name));
    }
    int32_t storedCount = 0;
    vorn::aSerialize::SerializeInteger(unit, storedCount);
    PRestoreShownList(shown);
    m_shown.swap(shown);
    m_keptSections = std::move(kept);
    m_keptShown.swap(keptShown);
}

void CDialogManager::PRestoreShownList(ShownList& list)
{
    // The stored non-modal count is not trusted: it is what survives here.
    m_nonModalCount = 0;
    ShownList kept;
    for (CDialogBase* const dialog : list)
    {
        // A name given twice would leave an entry that closing never removes.
        if (dialog == nullptr || !dialog->IsShown() ||
            std::find(kept.begin(), kept.end(), dialog) != kept.end())
            continue;
        kept.push_back(dialog);
    }
    // Non-modal dialogs lie under the modal ones, as showing them places them.
    std::stable_partition(kept.begin(), kept.end(),
                          [](const CDialogBase* dialog) { return !dialog->IsModal(); });
    // A shade whose modal dialog is not back (an update took it) would hold the
    // scene with nothing to close: it goes, silently as the read is.
    const auto shade = [](const CDialogBase* dialog) { return dynamic_cast<const CModalDialogsShadow*>(dialog); };
    if (std::none_of(kept.begin(), kept.end(),
                     [&shade](const CDialogBase* dialog) { return dialog->IsModal() && !shade(dialog); }))
    {
        for (CDialogBase* const dialog : kept)
            if (shade(dialog) != nullptr)
                dialog->GetWindow()->SetVisible(false);
        kept.remove_if(shade);
    }
    for (CDialogBase* const dialog : kept)
    {
        dialog->GetWindow()->MoveToFront();
        if (!dialog->IsModal())
            ++m_nonModalCount;
    }
    list.swap(kept);
}

void SerializeDialogRef(aSerializeUnit& unit, CDialogBase*& dialog)
{
    std::string name = dialog != nullptr ? dialog->GetName() : std::string();
    vorn::aSerialize::SerializeString(unit, name);
    if (unit.GetMode() != aSerializeUnit::ModeRead)
        return;
    const CDialogManager* const manager = CDialogManager::GetInstance();
    dialog = !name.empty() && manager != nullptr ? manager->GetDialog(name) : nullptr;
}

void CDialogManager::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

namespace
{

// What a GUI read costs, measured on the game's build: a window made with its
// dialog took 110 us (9,000 in 1.0 s), and a key a template set on a window
// 3 us (2.7 million in 8.3 s); a line's text is taken apart (macros, tokens)
// for much less. A template's keys are set on every window that names it,
// which the file's bytes do not show.
constexpr double kGuiLineSeconds = 1e-6;
constexpr double kGuiWidgetSeconds = 120e-6;
constexpr double kGuiKeySeconds = 3e-6;
// A byte of a line's text after macros, split and kept.
constexpr double kGuiTextByteSeconds = 5e-9;
// Asked again each time the count has grown by this much, so that it stops
// once the frame cannot pay.
constexpr double kGuiChargeStep = 1e-3;

// Counts what a GUI file will make, as the GUI server reads it (macros,
// includes and the read's bounds alike), and charges it as it goes, before the
// read: the count itself costs what taking the lines apart does, which the
// frame's clock sees.
class PGuiCost : public vorn::aFileSystem::aScriptFile
{
public:
    PGuiCost(lua_State* L, const vorn::GUI::Server& gui) : m_L(L), m_gui(gui)
    {
        // The file's faults are told once, by the read itself.
        SetQuiet(true);
    }

    // The read's work counted so far, all of it still to come: asked of the
    // frame as a whole whenever it has grown by a step.
    void Charge(const double seconds)
    {
        m_total += seconds;
        if (m_total - m_asked < kGuiChargeStep)
            return;
        m_asked = m_total;
        LuaChargeSeconds(m_L, m_total, "ui:LoadAndCreateDialogs", LuaWork::Engine);
    }
    void Finish() { LuaChargeSeconds(m_L, m_total, "ui:LoadAndCreateDialogs", LuaWork::Engine); }

protected:
    enum : SectionHandle
    {
        kIgnored,
        kStyle,
        kTemplate,
        kWidget
    };

    SectionHandle OnSection(const SectionHandle parent, const TokenList& tokens) override
    {
        Charge(kGuiLineSeconds);
        if (tokens.empty())
            return kIgnored;
        if (parent == kIgnored && tokens.size() > 1 &&
            (vorn::EqualNoCase(tokens[0].c_str(), "style") ||
             vorn::EqualNoCase(tokens[0].c_str(), "template")))
        {
            if (vorn::EqualNoCase(tokens[0].c_str(), "style"))
                return kStyle;
            // The server keeps the first definition of a name, from this read
            // or an earlier one, and ignores the rest.
            if (m_templates.count(tokens[1]) != 0 || m_gui.HasTemplate(tokens[1]))
                return kIgnored;
            m_template = &m_templates[tokens[1]];
            return kTemplate;
        }
        if (parent != kIgnored && parent != kWidget)
            return kIgnored;
        if (m_widgets >= vorn::GUI::Server::kMaxWidgetsPerRead)
            return kIgnored;
        ++m_widgets;
        double keys = 0;
        for (const std::string& token : tokens)
            if (token.size() > 2 && token.front() == '<' && token.back() == '>')
                keys += static_cast<double>(PTemplateKeys(token.substr(1, token.size() - 2)));
        Charge(kGuiLineSeconds + kGuiWidgetSeconds + keys * kGuiKeySeconds);
        return kWidget;
    }
    void OnSectionEnd(const SectionHandle section) override
    {
        Charge(kGuiLineSeconds);
        if (section == kTemplate)
            m_template = nullptr;
    }
    void OnKey(const SectionHandle section, const TokenList& tokens) override
    {
        if (section == kTemplate && m_template != nullptr)
            ++*m_template;
        // Macros may make a short line long: its text is what is split and kept.
        size_t bytes = 0;
        for (const std::string& token : tokens)
            bytes += token.size();
        Charge(kGuiLineSeconds + static_cast<double>(bytes) * kGuiTextByteSeconds +
               (section == kWidget ? kGuiKeySeconds : 0.0));
    }

private:
    size_t PTemplateKeys(const std::string& name) const
    {
        const auto found = m_templates.find(name);
        // A template this file does not define is one an earlier read kept.
        return found != m_templates.end() ? found->second : m_gui.GetTemplateKeyCount(name);
    }

    lua_State* m_L;
    const vorn::GUI::Server& m_gui;
    std::map<std::string, size_t, vorn::LessNoCaseCompare> m_templates;
    size_t* m_template = nullptr;
    size_t m_widgets = 0;
    double m_total = 0.0;
    double m_asked = 0.0;
};

// A dialog file is read and parsed whole: what it will make is counted and
// charged before (the file's bytes read twice), then every window at the top
// is looked at for its dialog.
void LuaLoadAndCreateDialogs(CDialogManager& self, const std::string& fileName, lua_State* L)
{
    const vorn::aFileSystem::aPath path(vorn::StringToWString(fileName));
    if (vorn::aFileSystem::FileExists(path))
    {
        const double read = static_cast<double>(LuaStatedBytes(path)) * kScriptLoadSecondsPerByte;
        LuaChargeSeconds(L, 2 * read, "ui:LoadAndCreateDialogs", LuaWork::Engine);
        PGuiCost cost(L, self.GetGuiServer());
        const size_t windows = self.GetGuiServer().GetRoot()->GetChildren().size();
        cost.Charge(read + static_cast<double>(windows) * kGuiKeySeconds);
        cost.Parse(path);
        cost.Finish();
    }
    self.LoadAndCreateDialogs(fileName);
}

// Showing a dialog is the dialog's own Show, charged as a script's CDialog:Show.
CDialogBase* LuaShowDialog(CDialogManager& self, const std::string& name, lua_State* L)
{
    if (const CDialogBase* const dialog = self.GetDialog(name))
        LuaChargeDialogShow(L, *dialog, "ui:ShowDialog");
    return self.ShowDialog(name);
}

// Its texts are charged before they are set, then its Show as LuaShowDialog.
CDialogBase* LuaShowDialogExt(CDialogManager& self, const std::string& name, const std::string& tag,
                              const std::string& captionId, const std::string& infoId, lua_State* L)
{
    if (const CDialogBase* const dialog = self.GetDialog(name))
    {
        LuaChargeDialogTexts(L, captionId, infoId, "ui:ShowDialogExt");
        LuaChargeDialogShow(L, *dialog, "ui:ShowDialogExt");
    }
    return self.ShowDialogExt(name, tag, captionId, infoId);
}

} // namespace

void CDialogManager::RegisterLuaClass(lua_State* L)
{
    LuaObjectClass cls(L, "CDialogManager", LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Method("LoadAndCreateDialogs", &LuaLoadAndCreateDialogs)
        .Method("IsDialogExisting", &CDialogManager::IsDialogExisting)
        .Method("GetDialog", &CDialogManager::GetDialog)
        .Method("ShowDialog", &LuaShowDialog)
        .Method("ShowDialogExt", &LuaShowDialogExt)
        .Method("CloseDialog", &CDialogManager::CloseDialog)
        .Method("CloseAll", &CDialogManager::CloseAll)
        .Method("IsModal", &CDialogManager::IsModal)
        .Method("GetTopModalDialog", &CDialogManager::GetTopModalDialog);
}

} // namespace qe
