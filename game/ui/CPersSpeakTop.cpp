/*
 * Runs a conversation panel. Scripts add lines by text id, and each line becomes a MsgData record
 * holding a name block and a message block styled from the persName and persMsg widgets. Show
 * starts at the first record, and ACTION_Next from either Next widget advances m_index; past the
 * last line, Next closes the panel. The speak panel's EndRender event draws only the current
 * record, at the top of the area both widgets span. Each line shown with a current room sets a
 * voice path, which the next Update loads and plays, applying any pause set in between. Serialize
 * keeps the mode, the index and each record's keys, and on load rebuilds the texts, dropping lines
 * whose strings are gone.
 */
#include "game/ui/CPersSpeakTop.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringResource.h"
#include "engine/gui/StaticText.h"
#include "engine/gui/Widget.h"
#include "engine/media/sound/aSound.h"
#include "game/app/CGameChapter.h"
#include "game/ui/CGameSettings.h"
#include "game/ui/DialogWidgets.h"
#include "quest/script/PlayerNames.h"
#include "quest/world/CQuestEngine.h"
#include "quest/world/CRoomBase.h"
#include "quest/world/CRoomResourcesMap.h"

#include <algorithm>
#include <cstdio>

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

// A line of the ending dialogue in our data: its close button waits for the voice.
const char* const CPersSpeakTop::kEndingLineId = "Ending_Line7_Hero";

namespace
{

// Speaker names are looked up in this group by the part of a text id after its last underscore,
// and each record's nameKey begins with it.
constexpr const char* kSpeakerGroup = "PersSpeakTop";
// The group passed to the voice sound's Load.
constexpr const char* kVoiceGroup = "~SFX~";

qe::CChapterBase* PCurrentChapter()
{
    const qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance();
    return engine != nullptr ? engine->GetCurrentChapter().get() : nullptr;
}

// This is given the "group:id" keys that Add builds, with an empty group argument. The pointer
// refers to the resource's text and is null when the manager or the string is missing.
const std::wstring* PStringText(const std::string& key)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    const vorn::aStringResource* const text = resources != nullptr ? resources->GetString(key, "", false) : nullptr;
    return text != nullptr ? &text->GetText() : nullptr;
}

bool PStringExists(const std::string& id, const std::string& group)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    return resources != nullptr && resources->GetString(id, group, false) != nullptr;
}

// The widget's look: its text style, its normal colour, a box of its width.
void PTakeLook(vorn::aTextBlock& block, const vorn::GUI::Widget* widget)
{
    // A widget that is not a static text leaves the block's style untouched.
    const auto* const text = dynamic_cast<const vorn::GUI::StaticText*>(widget);
    if (text == nullptr)
        return;
    vorn::aTextStyle& style = block.GetStyle();
    style = text->GetTextBlock().GetStyle();
    // The resolved font is copied in and the parent is cleared, so the block's style no longer
    // refers to the widget's; the override flags mark font and colour as set on the block.
    style.font = style.GetFont();
    style.parent = nullptr;
    style.color = vorn::aColor(text->GetTextNormalColor());
    style.overrides |= vorn::aTextStyle::OVERRIDE_FONT | vorn::aTextStyle::OVERRIDE_COLOR;
    block.SetBoxSize(text->GetArea().w, 0, false);
}

// The smallest rectangle holding both; an empty one adds nothing.
vorn::Rect PBounds(const vorn::Rect& a, const vorn::Rect& b)
{
    if (a.w == 0 && a.h == 0)
        return b;
    if (b.w == 0 && b.h == 0)
        return a;
    // Example: {10,20,100,30} and {50,60,80,10} give left 10, top 20, right 130 and bottom 70, so
    // the result is {10,20,120,50}. Width and height are capped at 65535.
    const int32_t left = std::min<int32_t>(a.x, b.x);
    const int32_t top = std::min<int32_t>(a.y, b.y);
    const int32_t right = std::max<int32_t>(a.x + a.w, b.x + b.w);
    const int32_t bottom = std::max<int32_t>(a.y + a.h, b.y + b.h);
    return vorn::Rect(static_cast<int16_t>(left), static_cast<int16_t>(top),
                      static_cast<uint16_t>(std::min(right - left, 65535)),
                      static_cast<uint16_t>(std::min(bottom - top, 65535)));
}

vorn::Rect PScreenRect(const vorn::GUI::Widget* widget)
{
    return widget != nullptr ? widget->GetAbsoluteRect() : vorn::Rect();
}

void PSetVisible(vorn::GUI::Widget* widget, bool visible)
{
    if (widget != nullptr)
        widget->SetVisible(visible);
}

} // namespace

// Takes what follows the first colon: "Hall:Intro_Hero" gives "Intro_Hero"; a key with no colon is
// returned whole.
std::string CPersSpeakTop::MsgData::GetTextId() const
{
    const size_t colon = messageKey.find(':');
    return colon == std::string::npos ? messageKey : messageKey.substr(colon + 1);
}

// Both blocks are styled before any lookup. When the message string is missing, the call logs and
// returns false with the blocks styled but their texts unset.
bool CPersSpeakTop::MsgData::InitResources(const vorn::GUI::Widget* nameWidget,
                                           const vorn::GUI::Widget* messageWidget)
{
    PTakeLook(nameText, nameWidget);
    PTakeLook(messageText, messageWidget);
    if (const CGameSettings* const settings = CGameSettings::GetInstance())
    {
        // A speaker listed in the settings gets its colour on the message text only; the name
        // keeps its widget's colour.
        const auto colour = settings->SpeakerColorsMap.find(persName);
        if (colour != settings->SpeakerColorsMap.end())
        {
            messageText.GetStyle().color = vorn::aColor(colour->second);
            messageText.GetStyle().overrides |= vorn::aTextStyle::OVERRIDE_COLOR;
        }
    }
    static const std::wstring noName;
    // An empty nameKey marks a line added without a name. The static empty string keeps the
    // pointer valid after the call.
    const std::wstring* name = nameKey.empty() ? &noName : PStringText(nameKey);
    const std::wstring* const message = PStringText(messageKey);
    // A name gone since the line was saved: the line stays, shown as Add shows a nameless one.
    // The key is kept, so that the name comes back with its string.
    if (name == nullptr && message != nullptr)
    {
        vorn::LogLine("CPersSpeakTop::MsgData::InitResources - line " + vorn::QuoteString(messageKey) +
                      " has no name string " + vorn::QuoteString(nameKey) + " now: it shows with no name.");
        name = &noName;
    }
    // After the fallback above, this fails only when the message string is missing.
    if (name == nullptr || message == nullptr)
    {
        char line[512];
        std::snprintf(line, sizeof line, "CPersSpeakTop::MsgData::InitResources - Error init record resources '%s'.",
                      messageKey.c_str());
        vorn::LogLine(line);
        return false;
    }
    nameText.SetText(*name);
    messageText.SetText(*message);
    nameText.Update(nullptr);
    messageText.Update(nullptr);
    return true;
}

// Only the record marked current draws. Both texts sit at the area's top, each at its widget's
// screen x.
void CPersSpeakTop::MsgData::Draw(const vorn::Rect& area, float nameX, float messageX) const
{
    if (!current)
        return;
    const float y = static_cast<float>(area.y);
    nameText.Draw(vorn::aVector2(nameX, y));
    messageText.Draw(vorn::aVector2(messageX, y));
}

// Each panel creates a sound object of its own for its voice.
CPersSpeakTop::CPersSpeakTop() : m_voice(new vorn::aSound()) {}

// A copy shows the same lines, with a voice of its own, unloaded.
CPersSpeakTop::CPersSpeakTop(const CPersSpeakTop& other)
    : CDialogBase(other), m_infoPanel(other.m_infoPanel), m_speakPanel(other.m_speakPanel),
      m_persName(other.m_persName), m_persMsg(other.m_persMsg), m_nextExt(other.m_nextExt),
      m_btnNext(other.m_btnNext), m_btnClose(other.m_btnClose), m_textArea(other.m_textArea),
      m_mode(other.m_mode), m_index(other.m_index), m_voice(new vorn::aSound()),
      m_currentTextId(other.m_currentTextId)
{
    // Each record is copied into a new MsgData that the copy owns.
    for (const auto& record : other.m_records)
        m_records.push_back(std::make_unique<MsgData>(*record));
}

CPersSpeakTop::~CPersSpeakTop()
{
    // The records go first, then the voice is unloaded before the panel is destroyed.
    m_records.clear();
    if (m_voice != nullptr)
        m_voice->Unload();
}

// Each widget is found by name under its parent panel, and the problems found are logged only when
// there is a window.
void CPersSpeakTop::Init(Widget* window)
{
    CDialogBase::Init(window);
    CDialogWidgets widgets("CPersSpeakTop::Init", GetName());
    m_infoPanel = widgets.Find(window, "PS_InfoPanel");
    m_speakPanel = widgets.Find(m_infoPanel, "PS_SpeakPanel");
    m_persName = widgets.OfKind<vorn::GUI::StaticText>(widgets.Find(m_speakPanel, "persName"), "persName");
    m_persMsg = widgets.OfKind<vorn::GUI::StaticText>(widgets.Find(m_speakPanel, "persMsg"), "persMsg");
    m_nextExt = widgets.Find(m_infoPanel, "PS_NextExt");
    m_btnNext = widgets.Find(m_infoPanel, "PS_BtnNext");
    m_btnClose = widgets.Find(m_infoPanel, "PS_BtnClose");
    if (window != nullptr)
        widgets.Log("static texts");

    if (m_speakPanel != nullptr)
        SubscribeEvent(m_speakPanel, "EndRender", &CPersSpeakTop::OnSpeakPanelEndRender);
    // The text area is fixed in screen coordinates as they stand when Init runs; every record
    // draws at its top.
    m_textArea = PBounds(PScreenRect(m_persName), PScreenRect(m_persMsg));
    // PS_NextExt and PS_BtnNext both send ACTION_Next.
    RegisterButton(m_nextExt, "Click", ACTION_Next, false);
    RegisterButton(m_btnNext, "Click", ACTION_Next, false);
    RegisterButton(m_btnClose, "Click", ACTION_Close, true);
    // The panel starts idle with no records and only Close visible.
    ClearMessages();
}

// Example: "Intro_Hero" found in room "Hall" gives persName "Hero" and messageKey
// "Hall:Intro_Hero", and gives nameKey "PersSpeakTop:Hero" only when that name string exists. The
// result is that of InitResources.
bool CPersSpeakTop::Add(MsgData& record, const std::string& textId, const qe::CChapterBase* chapter) const
{
    std::string group;
    if (chapter != nullptr && chapter->GetCurrentRoom() != nullptr)
        group = chapter->GetCurrentRoom()->GetName();
    if (!PStringExists(textId, group))
    {
        group = chapter != nullptr ? chapter->GetName() : std::string();
        if (!PStringExists(textId, group))
        {
            char line[512];
            std::snprintf(line, sizeof line,
                          "CPersSpeakTop::Add - %s string resource not find! (in neither the room's nor "
                          "the chapter's \"Locale/\")",
                          textId.c_str());
            vorn::LogLine(line + vorn::aFileSystem::aChapterFiles::ScriptWhere());
            return false;
        }
    }
    const size_t underscore = textId.rfind('_');
    const std::string speaker = underscore == std::string::npos ? std::string() : textId.substr(underscore + 1);
    // A line whose speaker has no name still belongs to the talk: it shows without one.
    const bool named = underscore != std::string::npos && PStringExists(speaker, kSpeakerGroup);
    if (!named)
    {
        const std::string why = underscore == std::string::npos
                                    ? "names no speaker (no \"_<Speaker>\" at its end)"
                                    : "has the speaker " + vorn::QuoteString(speaker) +
                                          ", who has no name string in the group \"" + kSpeakerGroup +
                                          "\" (\"GUI/PersSpeakTop/Locale/\")";
        vorn::LogLine("CPersSpeakTop::Add - line " + vorn::QuoteString(textId) + " (strings of " +
                      vorn::QuoteString(group) + ") " + why + ": it shows with no name." +
                      vorn::aFileSystem::aChapterFiles::ScriptWhere());
    }
    record.persName = speaker;
    record.messageKey = group + ":" + textId;
    record.nameKey = named ? std::string(kSpeakerGroup) + ":" + speaker : std::string();
    return record.InitResources(m_persName, m_persMsg);
}

// Counts the message's characters plus its speaker name's, found in the same groups Add uses, so
// the Lua Add can charge before anything is laid out. The count is 0 when the message string is
// not found.
size_t CPersSpeakTop::LineCharacters(const std::string& textId) const
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    const qe::CChapterBase* const chapter = PCurrentChapter();
    if (resources == nullptr || chapter == nullptr)
        return 0;
    const vorn::aStringResource* text = nullptr;
    if (chapter->GetCurrentRoom() != nullptr)
        text = resources->GetString(textId, chapter->GetCurrentRoom()->GetName(), false);
    if (text == nullptr)
        text = resources->GetString(textId, chapter->GetName(), false);
    if (text == nullptr)
        return 0;
    size_t characters = text->GetText().size();
    const size_t underscore = textId.rfind('_');
    if (underscore != std::string::npos)
    {
        const vorn::aStringResource* const name =
            resources->GetString(textId.substr(underscore + 1), kSpeakerGroup, false);
        if (name != nullptr)
            characters += name->GetText().size();
    }
    return characters;
}

// Lines are accepted only while the current chapter is a CGameChapter. A failed Add discards its
// record, so m_records holds only lines whose texts were set.
bool CPersSpeakTop::AddLine(const std::string& textId)
{
    const auto* const chapter = dynamic_cast<const CGameChapter*>(PCurrentChapter());
    if (chapter == nullptr)
        return false;
    auto record = std::make_unique<MsgData>();
    if (!Add(*record, textId, chapter))
        return false;
    m_records.push_back(std::move(record));
    return true;
}

void CPersSpeakTop::Show()
{
    if (m_records.empty())
    {
        vorn::LogLine("CPersSpeakTop::Show() - attempt show empty speak.");
        return;
    }
    if (m_mode != MODE_Idle)
    {
        vorn::LogLine("CPersSpeakTop::Show() - mode error.");
        return;
    }
    CDialogBase::Show();
    m_mode = MODE_Showing;
    m_index = 0;
    ShowMessage(0);
    UpdateButtons();
    if (Widget* const window = GetWindow())
        window->MoveToFront();
}

void CPersSpeakTop::Close()
{
    ClearMessages();
    CDialogBase::Close();
}

// The index advances only after a successful show. At the last line, ShowMessage(size) fails and
// the panel closes.
void CPersSpeakTop::SetUserAction(int32_t code)
{
    CDialogBase::SetUserAction(code);
    if (code != ACTION_Next)
        return;
    if (!ShowMessage(m_index + 1))
    {
        Close();
        return;
    }
    ++m_index;
    UpdateButtons();
}

// Exactly one record is marked current. Without a current room the line still shows, but
// m_currentTextId stays empty and no voice is set.
bool CPersSpeakTop::ShowMessage(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= m_records.size())
        return false;
    m_currentTextId.clear();
    for (size_t i = 0; i < m_records.size(); ++i)
        m_records[i]->current = i == static_cast<size_t>(index);
    const qe::CChapterBase* const chapter = PCurrentChapter();
    const qe::CRoomBase* const room = chapter != nullptr ? chapter->GetCurrentRoom().get() : nullptr;
    if (room == nullptr)
        return true;
    m_currentTextId = m_records[static_cast<size_t>(index)]->GetTextId();
    // The previous line's voice stops here, before the next one is set.
    m_voice->Unload();
    m_pendingVoice = vorn::aFileSystem::aPath();
    m_pendingPaused = false;
    // The id names a file: one that could leave the room's "Voice" folder plays nothing.
    if (!qe::IsSafePlayerName(m_currentTextId))
        return true;
    qe::CRoomResourcesMap* const rooms = qe::CRoomResourcesMap::GetInstance();
    const vorn::aFileSystem::aPath folder = rooms != nullptr ? rooms->GetRoomResDir(room->GetName())
                                                             : vorn::aFileSystem::aPath();
    if (folder.IsEmpty())
        return true;
    // Read by the next update, not inside the call that showed the line: a
    // script's Show would read and decode a file of any size in its own call.
    m_pendingVoice =
        vorn::aFileSystem::aPath(folder.Combine(L"Voice\\" + qe::PlayerNameToPath(m_currentTextId) + L".ogg"));
    return true;
}

// A missing file plays nothing, and Play runs only after a successful Load.
void CPersSpeakTop::PPlayVoice(const vorn::aFileSystem::aPath& file)
{
    if (!vorn::aFileSystem::FileExists(file))
        return;
    if (m_voice->Load(file, std::string(), nullptr, const_cast<char*>(kVoiceGroup)))
        m_voice->Play(false, false);
}

// While a voice waits for Update, the pause is kept and applied once the voice loads; with neither
// a loaded nor a pending voice, nothing is kept.
void CPersSpeakTop::SetPaused(bool paused)
{
    if (m_voice->IsLoaded())
        m_voice->SetPause(paused);
    else if (!m_pendingVoice.IsEmpty())
        m_pendingPaused = paused;
}

void CPersSpeakTop::UpdateButtons()
{
    if (m_mode == MODE_Idle)
    {
        PSetVisible(m_nextExt, false);
        PSetVisible(m_btnNext, false);
        PSetVisible(m_btnClose, true);
        return;
    }
    // With 3 records, index 1 shows Next and hides Close, and index 2 does the reverse. PS_NextExt
    // stays visible throughout.
    const bool more = static_cast<int64_t>(m_index) + 1 < static_cast<int64_t>(m_records.size());
    PSetVisible(m_nextExt, true);
    PSetVisible(m_btnNext, more);
    PSetVisible(m_btnClose, !more);
    PSetVisible(m_speakPanel, true);
}

void CPersSpeakTop::Update(float dt)
{
    if (!m_pendingVoice.IsEmpty())
    {
        // The path is cleared before the load, so a voice that fails to load is not tried again.
        const vorn::aFileSystem::aPath voice = m_pendingVoice;
        m_pendingVoice = vorn::aFileSystem::aPath();
        PPlayVoice(voice);
        // A pause that began after the line was shown holds its voice too.
        if (m_pendingPaused && m_voice->IsLoaded())
            m_voice->SetPause(true);
        m_pendingPaused = false;
    }
    // On the ending line, Close is hidden while the voice plays and shown once it stops.
    if (m_currentTextId == kEndingLineId && m_voice->IsLoaded())
        PSetVisible(m_btnClose, !m_voice->IsPlaying());
}

bool CPersSpeakTop::OnSpeakPanelEndRender(const EventArgs& args)
{
    if (m_index >= 0 && static_cast<size_t>(m_index) < m_records.size())
        m_records[static_cast<size_t>(m_index)]->Draw(
            m_textArea, m_persName != nullptr ? static_cast<float>(m_persName->GetScreenX()) : 0.0f,
            m_persMsg != nullptr ? static_cast<float>(m_persMsg->GetScreenX()) : 0.0f);
    return true;
}

void CPersSpeakTop::ClearMessages()
{
    m_records.clear();
    m_index = -1;
    m_mode = MODE_Idle;
    m_voice->Unload();
    m_pendingVoice = vorn::aFileSystem::aPath();
    m_pendingPaused = false;
    m_currentTextId.clear();
    UpdateButtons();
}

// The order is the base part, the mode, the index, the count, then one child per record with a
// version byte and three strings. An index of -1 is stored as 4294967295 and casts back to -1,
// which passes the check.
void CPersSpeakTop::Serialize(aSerializeUnit& unit, uint8_t version)
{
    qe::SerializeDialogBase(unit, *this);
    const bool reading = unit.GetMode() == aSerializeUnit::ModeRead;
    int32_t mode = m_mode;
    vorn::aSerialize::SerializeInteger(unit, mode);
    uint32_t index = static_cast<uint32_t>(m_index);
    unit.SerializeSize(index);
    uint32_t count = static_cast<uint32_t>(m_records.size());
    unit.SerializeSize(count);
    if (reading)
    {
        unit.CheckChildCount(count);
        const auto signedIndex = static_cast<int32_t>(index);
        // The mode must be idle or showing, and the index must lie from -1 to count - 1.
        if ((mode != MODE_Idle && mode != MODE_Showing) || signedIndex < -1 ||
            static_cast<int64_t>(signedIndex) >= static_cast<int64_t>(count))
            throw aSerializeException(aSerializeException::BadSize, L"dialogue panel");
    }
    // Records are read into a separate list, so m_records stays untouched until every child is
    // read; a throw partway leaves the panel as it was.
    std::vector<std::unique_ptr<MsgData>> loaded;
    for (uint32_t i = 0; i < count; ++i)
    {
        MsgData* record = nullptr;
        if (reading)
        {
            loaded.push_back(std::make_unique<MsgData>());
            record = loaded.back().get();
        }
        else
        {
            record = m_records[i].get();
        }
        aSerializeUnit* const child = unit.OpenChild(std::string(), 0);
        // A child that cannot be opened is skipped, and when reading, its record keeps empty
        // strings.
        if (child == nullptr)
            continue;
        uint8_t recordVersion = 0;
        child->SerializeBytes(&recordVersion, 1);
        vorn::aSerialize::SerializeString(*child, record->persName);
        vorn::aSerialize::SerializeString(*child, record->nameKey);
        vorn::aSerialize::SerializeString(*child, record->messageKey);
        child->Finish();
    }
    if (!reading)
        return;

    m_currentTextId.clear();
    m_records.clear();
    m_voice->Unload();
    m_pendingVoice = vorn::aFileSystem::aPath();
    m_pendingPaused = false;
    // A record whose strings no longer resolve is dropped, and the lines after it move up.
    bool dropped = false;
    for (auto& record : loaded)
    {
        if (record->InitResources(m_persName, m_persMsg))
            m_records.push_back(std::move(record));
        else
            dropped = true;
    }
    m_mode = mode;
    m_index = static_cast<int32_t>(index);
    // Lines lost with the strings: the conversation goes on from its first line
    // that is left (an idle panel stays without a current line).
    if (dropped && m_index >= 0)
        m_index = 0;
    Update(0.0f);
    // With an index of -1 this fails and no record is current. With every line dropped, the index
    // is 0 over no records: nothing is current, and UpdateButtons shows only Close.
    ShowMessage(m_index);
    UpdateButtons();
}

void CPersSpeakTop::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

namespace
{

// The line's texts are set and laid out as it is added: paid for first.
void LuaAddSpeech(CPersSpeakTop& dialog, const std::string& textId, lua_State* L)
{
    // The charge is made even when AddLine then fails.
    qe::LuaChargeTextCharacters(L, static_cast<double>(dialog.LineCharacters(textId)), "CPersSpeakTop:Add");
    dialog.AddLine(textId);
}

} // namespace

void CPersSpeakTop::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CPersSpeakTop", qe::LuaIndexStyle::Table);
    // The class is filled only when it is first created; later calls return at once.
    if (!cls.IsNew())
        return;
    cls.Base(&qe::CDialogBase::RegisterLuaClass)
        .Method("Add", &LuaAddSpeech)
        .Method("GetCurrentTextID", &CPersSpeakTop::GetCurrentTextId);
}
