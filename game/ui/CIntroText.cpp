#include "game/ui/CIntroText.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Widget.h"
#include "engine/media/effects/aParticlesGroup.h"
#include "engine/media/sound/aSound.h"
#include "engine/media/video/aTheoraVideo.h"
#include "game/app/CDMHelper.h"
#include "game/ui/CGamePanel.h"
#include "game/ui/CPersComment.h"
#include "game/ui/DialogWidgets.h"
#include "quest/script/CDialogManager.h"
#include "quest/script/LuaEngineWork.h"
#include "quest/world/CChapterBase.h"
#include "quest/world/CQuestEngine.h"

#include <algorithm>
#include <cmath>

namespace
{

const char* const kIntroGroup = "IntroText";
const char* const kSoundGroup = "~SFX~";

// A sound of a file, played once when it loads; null when it does not.
std::unique_ptr<vorn::aSound> PLoadSound(const std::wstring& path)
{
    auto sound = std::make_unique<vorn::aSound>();
    if (!sound->Load(vorn::aFileSystem::aPath(path), kIntroGroup, nullptr, const_cast<char*>(kSoundGroup)))
        return sound;
    sound->Play(false, false);
    return sound;
}

void PSetWidgetAlpha(vorn::GUI::Widget* widget, float alpha)
{
    if (widget != nullptr)
        widget->SetAlpha(alpha);
}

} // namespace

CIntroText::CIntroText() = default;

CIntroText::CIntroText(const CIntroText& other)
    : CDialogBase(other), m_resources(other.m_resources), m_message(other.m_message),
      m_prompt(other.m_prompt), m_fader(other.m_fader), m_textId(other.m_textId),
      m_roomName(other.m_roomName), m_fadeIn(other.m_fadeIn), m_fadeOut(other.m_fadeOut),
      m_timer(other.m_timer), m_state(other.m_state), m_faderMode(other.m_faderMode), m_part(other.m_part),
      m_opening(other.m_opening)
{
}

CIntroText::~CIntroText()
{
    StopSounds();
}

void CIntroText::Init(Widget* window)
{
    CDialogBase::Init(window);
    m_resources = vorn::aResManager::GetInstance();
    CDialogWidgets widgets("CIntroText::Init", GetName());
    m_message = widgets.Find(window, "IntroMsg");
    m_fader = widgets.Find(window, "Fader");
    m_prompt = widgets.Find(window, "ContinueMsg");
    if (window != nullptr)
        widgets.Log();
    if (m_message != nullptr)
        SubscribeEvent(m_message, "BeginRender", &CIntroText::PDrawBackground);
    if (m_resources == nullptr)
        return;
    if (const vorn::aTheoraVideo* const video = m_resources->GetTheoraVideo("man", kIntroGroup, false))
    {
        m_video = std::make_unique<vorn::aTheoraVideo>(*video);
        if (!m_video->Play(true, "HRGBA"))
            m_video.reset();
    }
    if (const vorn::aParticlesGroup* const particles =
            m_resources->GetParticlesGroup("back_effect", kIntroGroup, false))
    {
        m_particles = std::make_unique<vorn::aParticlesGroup>(*particles);
        m_particles->Stop();
        m_particles->PlayAt(vorn::aVector2(0.0f, 0.0f), true);
    }
}

bool CIntroText::PDrawBackground(const EventArgs& /*args*/)
{
    if (m_particles != nullptr)
        m_particles->Render();
    if (m_video != nullptr)
        m_video->Draw(vorn::aVector2(0.0f, 61.0f), 0xFFFFFFFFu);
    return true;
}

void CIntroText::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t /*version*/)
{
    qe::SerializeDialogBase(unit, *this);
    vorn::aSerialize::SerializeString(unit, m_textId);
    vorn::aSerialize::SerializeString(unit, m_roomName);
    vorn::aSerialize::SerializeFloat(unit, m_fadeIn);
    vorn::aSerialize::SerializeFloat(unit, m_fadeOut);
}

void CIntroText::SetOptions(const std::string& textId, float fadeIn, float fadeOut, const std::string& room)
{
    m_part = 0;
    m_textId = textId;
    // The line that names the text is where a missing one is told, as the checker tells it.
    m_optionsWhere = vorn::aFileSystem::aChapterFiles::ScriptWhere();
    m_fadeIn = fadeIn;
    m_fadeOut = fadeOut;
    m_roomName = room;
}

void CIntroText::PlaySound(const std::string& name)
{
    const std::wstring path = L"Video:" + vorn::StringToWString(name) + L".ogg";
    if (!vorn::aFileSystem::FileExists(vorn::aFileSystem::aPath(path)))
    {
        vorn::LogLine("CIntroText::PlaySound(). Error. " + name);
        return;
    }
    m_sounds.push_back(PLoadSound(path));
}

void CIntroText::StopSounds()
{
    for (const auto& sound : m_sounds)
        sound->Stop();
    m_sounds.clear();
    if (m_voice != nullptr)
        m_voice->Stop();
}

bool CIntroText::PStringExists(const std::string& id) const
{
    return m_resources != nullptr && m_resources->GetString(id, std::string(), false) != nullptr;
}

std::wstring CIntroText::VoicePath(const std::string& partId)
{
    const size_t colon = partId.find(':');
    const std::string name = colon == std::string::npos ? partId : partId.substr(colon + 1);
    return L"video:vo_" + vorn::ToLowerW(vorn::StringToWString(name)) + L".ogg";
}

bool CIntroText::ShowText()
{
    const std::string promptId =
        std::string(kIntroGroup) + ":" + (m_textId == kFinalMessage ? "Exit" : "Continue");
    SetWidgetText(m_prompt, m_resources != nullptr
                                ? m_resources->GetStringText(promptId, std::string(), false)
                                : std::wstring());
    const bool first = m_part == 0;
    if (m_part == 0 && !PStringExists(m_textId))
        m_part = 1;
    const std::string partId = m_part > 0 ? m_textId + std::to_string(m_part) : m_textId;
    if (!PStringExists(partId))
    {
        // Past the first part this only ends the text; a text with no part at
        // all is a fault of the data, told in the log and never to the player.
        if (first)
            vorn::LogLine("CIntroText::ShowText(). Text " + vorn::QuoteString(m_textId) +
                          " has no first page: " + "the strings have neither " + vorn::QuoteString(m_textId) +
                          " nor " + vorn::QuoteString(m_textId + "1") + ". It is skipped." +
                          (m_optionsWhere.empty() ? vorn::aFileSystem::aChapterFiles::ScriptWhere()
                                                  : m_optionsWhere));
        SetWidgetText(m_message, std::wstring());
        return false;
    }
    SetWidgetText(m_message, m_resources->GetStringText(partId, std::string(), false));
    if (m_voice != nullptr)
        m_voice->Stop();
    const std::wstring voice = VoicePath(partId);
    if (vorn::aFileSystem::FileExists(vorn::aFileSystem::aPath(voice)))
        m_voice = PLoadSound(voice);
    ++m_part;
    return true;
}

bool CIntroText::HasNextPart() const
{
    if (m_part < 0)
        return true;
    if (m_part == 0 && PStringExists(m_textId))
        return true;
    return PStringExists(m_textId + std::to_string(std::max(m_part, 1)));
}

void CIntroText::PShowFader(bool show, float alpha)
{
    if (m_fader == nullptr)
        return;
    m_fader->SetAlpha(alpha);
    m_fader->SetVisible(show);
}

void CIntroText::Show()
{
    if (!ShowText())
    {
        // Nothing to read: it ends at once, as though read, so that what waits for its end goes on.
        CDialogBase::Show();
        PEnd();
        return;
    }
    m_timer = 0.0f;
    m_state = ST_FadeIn;
    m_opening = true;
    PSetWidgetAlpha(m_message, 0.0f);
    if (CGamePanel* const panel = CDMHelper::GetDialog<CGamePanel>())
        panel->Close();
    if (CPersComment* const remarks = CDMHelper::GetDialog<CPersComment>())
        remarks->Close();
    m_faderMode = FM_CoverOut;
    PShowFader(true, 1.0f);
    CDialogBase::Show();
}

void CIntroText::Close()
{
    // Before the close event: a script may show the next text from it.
    m_state = ST_Idle;
    StopSounds();
    CDialogBase::Close();
}

float CIntroText::PFadeStep(float dt, float time)
{
    if (!(time > 0.0f) || !std::isfinite(time))
    {
        m_timer = 0.0f;
        return 1.0f;
    }
    m_timer = std::clamp(m_timer + dt, 0.0f, time);
    return m_timer / time;
}

void CIntroText::Update(float dt)
{
    if (m_particles != nullptr)
        m_particles->Update(dt);
    if (m_video != nullptr)
        m_video->Update(dt);
    switch (m_state)
    {
    case ST_FadeIn:
    {
        // A click (or key) while the page fades in shows it whole; the next one turns it.
        // Not in the text's first frame: the click that opened it is not meant for it
        // (a later page's first frame is the player's: its keys came while it was shown);
        // nor a click on a window over the page (the pause's).
        const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
        const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
        const bool clicked = !m_opening && input != nullptr && ClickOrKeyMovesOn(*input) &&
                             (ui == nullptr || !ui->IsCoveredByModal(*this));
        m_opening = false;
        const float h = clicked ? PFadeStep(m_fadeIn, m_fadeIn) : PFadeStep(dt, m_fadeIn);
        PSetWidgetAlpha(m_message, h);
        if (m_faderMode == FM_CoverOut)
            PSetWidgetAlpha(m_fader, 1.0f - h);
        if (h >= 1.0f)
        {
            m_timer = 0.0f;
            m_state = ST_Waiting;
            if (m_faderMode == FM_CoverOut)
            {
                PShowFader(false, 0.0f);
                m_faderMode = FM_None;
            }
        }
        break;
    }
    case ST_Waiting:
    {
        const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
        if (input == nullptr || !ClickOrKeyMovesOn(*input))
            break;
        // A click on a window over the page (the pause's) is that window's.
        if (const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
            ui != nullptr && ui->IsCoveredByModal(*this))
            break;
        m_timer = 0.0f;
        m_state = ST_FadeOut;
        PlayInterfaceSound("menu_click");
        if (!HasNextPart())
        {
            m_faderMode = FM_CoverIn;
            PShowFader(true, 0.0f);
        }
        break;
    }
    case ST_FadeOut:
    {
        // A click (or key) ends the fade at once, as one shows a fading-in page
        // whole: a fade of any length given by the data never holds the player.
        const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
        const qe::CDialogManager* const ui = qe::CDialogManager::GetInstance();
        const bool clicked = input != nullptr && ClickOrKeyMovesOn(*input) &&
                             (ui == nullptr || !ui->IsCoveredByModal(*this));
        const float h = clicked ? PFadeStep(m_fadeOut, m_fadeOut) : PFadeStep(dt, m_fadeOut);
        PSetWidgetAlpha(m_message, 1.0f - h);
        if (m_faderMode == FM_CoverIn)
            PSetWidgetAlpha(m_fader, h);
        if (h < 1.0f)
            break;
        if (m_faderMode == FM_CoverIn)
        {
            PShowFader(false, 1.0f);
            m_faderMode = FM_None;
        }
        m_timer = 0.0f;
        if (ShowText())
            m_state = ST_FadeIn;
        else
            PEnd();
        break;
    }
    default:
        break;
    }
}

void CIntroText::PEnd()
{
    if (!m_roomName.empty())
    {
        const qe::CQuestEngine* const engine = qe::CQuestEngine::GetInstance();
        if (engine != nullptr && engine->GetCurrentChapter() != nullptr)
            engine->GetCurrentChapter()->JumpRoom(m_roomName);
    }
    if (CGamePanel* const panel = CDMHelper::GetDialog<CGamePanel>())
    {
        panel->SetHintReady();
        panel->Show();
    }
    m_state = ST_Idle;
    Close();
}

void CIntroText::OnGameRestored()
{
    if (GetWindow() == nullptr || !GetWindow()->IsVisible(true))
        return;
    PSetWidgetAlpha(m_message, 0.0f);
    m_timer = 0.0f;
    m_state = ST_FadeIn;
    m_opening = true;
    m_part = 0;
    // The cover of a fade that ran when the game was saved is not saved: start clearing it as a fresh show
    // does.
    m_faderMode = FM_CoverOut;
    PShowFader(true, 1.0f);
    StopSounds();
    ShowText();
}

void CIntroText::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

namespace
{

// The sound is read, and decoded when its folder says so, in this call: charged before.
void LuaPlaySound(CIntroText& self, const std::string& name, lua_State* L)
{
    const vorn::aFileSystem::aPath path(L"Video:" + vorn::StringToWString(name) + L".ogg");
    if (vorn::aFileSystem::FileExists(path))
        qe::LuaChargeSoundLoad(L, path, "intro:PlaySound");
    self.PlaySound(name);
}

} // namespace

void CIntroText::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CIntroText", qe::LuaIndexStyle::Table);
    if (!cls.IsNew())
        return;
    cls.Base(&qe::CDialogBase::RegisterLuaClass)
        .Method("SetOptions", &CIntroText::SetOptions)
        .Method("PlaySound", &LuaPlaySound);
}
