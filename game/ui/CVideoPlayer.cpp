/*
 * Plays a named video from "video:" inside a dialog. PlayVideo stops any running video, loads the
 * new one at once under the group "VideoPlayer", fits it to the view area and starts either a
 * fade-in or plain play. Update then drives the fade, the video and its subtitles, and closes the
 * dialog once the video stops or is absent. A failure leaves the playing state with no video, so
 * the next update closes it. The view area's EndRender event draws the picture, the skip button
 * (user action 0) closes early, and its alpha follows the mouse.
 */
#include "game/ui/CVideoPlayer.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aPath.h"
#include "engine/core/serialize/SerializeStrings.h"
#include "engine/core/serialize/SerializeValues.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "engine/graphics/aInputServer.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/gui/Widget.h"
#include "engine/media/video/aTheoraVideo.h"
#include "game/ui/DialogWidgets.h"
#include "quest/script/LuaEngineWork.h"
#include "quest/script/PlayerNames.h"

#include <cmath>

namespace
{

const char* const kVideoGroup = "VideoPlayer";
// Where a script's video is queued to learn what its load will cost.
const char* const kVideoSizingGroup = "VideoPlayer~sizing";

// A video's companions (its mask, sound track and subtitles) load with the
// rest of the queue in the call, and its offsets file is parsed: charged
// first, by what they state. They are queued under a group of their own to
// be sized, and let go again however the charge ends.
void LuaPlayVideo(CVideoPlayer& self, const std::string& name, float fadeIn, float fadeOut, lua_State* L)
{
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    if (resources != nullptr && !resources->IsLoading() && qe::IsSafePlayerName(name))
    {
        // A scope guard, so the sizing group's tasks are cancelled on every way out of this block,
        // including when queueing the video fails.
        struct Sizing
        {
            vorn::aResManager& resources;
            ~Sizing() { resources.CancelGroupTasks(kVideoSizingGroup); }
        } sizing{*resources};
        const vorn::aFileSystem::aPath folder(L"video:");
        if (resources->AddOneResourceToTask<vorn::aTheoraVideo>(folder, name, kVideoSizingGroup, nullptr,
                                                                nullptr, false, false))
        {
            const std::wstring wide = vorn::StringToWString(name);
            // The offsets file shares the video's name with its last extension swapped, e.g.
            // "intro.ogv" gives "intro.pos"; a name with no dot keeps it whole and gains ".pos".
            const vorn::aFileSystem::aPath offsets(
                folder.Combine(wide.substr(0, wide.rfind(L'.')) + L".pos"));
            qe::LuaChargeLoadAtOnce(L, "player:PlayVideo",
                                    qe::LuaChargeParsedLines(L, offsets, qe::kScriptOffsetLineSeconds, 0.0,
                                                             "player:PlayVideo"));
        }
    }
    // Runs whether or not the charge happened, so a refused or unqueued name still reaches
    // PlayVideo and fails there with a log line.
    self.PlayVideo(name, fadeIn, fadeOut);
}

} // namespace

// The video, state, timers, draw position and scale keep their defaults, so the copy starts
// stopped and its destructor has nothing to stop.
CVideoPlayer::CVideoPlayer(const CVideoPlayer& other)
    : CDialogBase(other), m_viewArea(other.m_viewArea), m_subtitles(other.m_subtitles), m_skip(other.m_skip),
      m_fader(other.m_fader), m_fadeIn(other.m_fadeIn), m_fadeOut(other.m_fadeOut),
      m_videoName(other.m_videoName)
{
}

CVideoPlayer::~CVideoPlayer()
{
    // The video belongs to the resource manager: only while it lives is the video there to stop.
    if (m_video != nullptr && vorn::aResManager::GetInstance() != nullptr)
        m_video->Stop();
}

void CVideoPlayer::Init(Widget* window)
{
    CDialogBase::Init(window);
    CDialogWidgets widgets("CVideoPlayer::Init", GetName());
    m_viewArea = widgets.Find(window, "ViewArea");
    m_subtitles = widgets.Find(window, "VideoSubtitles");
    m_skip = widgets.Find(window, "VideoSkip");
    m_fader = widgets.Find(window, "VideoFader");
    // With no window every lookup misses, so logging is skipped rather than listing all four names
    // as lacking.
    if (window != nullptr)
        widgets.Log();
    if (m_viewArea != nullptr)
        SubscribeEvent(m_viewArea, "EndRender", &CVideoPlayer::PDrawVideo);
    // The skip button reports code 0, which SetUserAction turns into a close.
    RegisterButton(m_skip, "Click", 0, false);
    m_state = ST_Stopped;
}

void CVideoPlayer::Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version)
{
    // A save read over a running video replaces it: its sound must not play on.
    if (unit.GetMode() == vorn::aSerialize::aSerializeUnit::ModeRead)
        PStopVideo();
    CDialogBase::Serialize(unit, version);
    // Read and write share this order (base, name, fade-in, fade-out), so a change here breaks
    // saves made before it.
    vorn::aSerialize::SerializeString(unit, m_videoName);
    vorn::aSerialize::SerializeFloat(unit, m_fadeIn);
    vorn::aSerialize::SerializeFloat(unit, m_fadeOut);
}

void CVideoPlayer::OnGameRestored()
{
    // Only a dialog still visible after the restore replays, from the start, with the saved name
    // and fade times.
    if (GetWindow() != nullptr && GetWindow()->IsVisible(true))
        PlayVideo(m_videoName, m_fadeIn, m_fadeOut);
}

void CVideoPlayer::PStopVideo()
{
    if (m_video != nullptr)
        m_video->Stop();
    m_video = nullptr;
    // Cleared so PUpdateVideo of the next video compares its subtitle pointer against nothing
    // rather than a pointer from the freed video.
    m_lastSubtitle = nullptr;
    if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
        resources->DeleteGroup(kVideoGroup);
    m_state = ST_Stopped;
}

void CVideoPlayer::PFail(const std::string& reason)
{
    vorn::LogLine("CVideoPlayer::PlayVideo(). " + reason + ": \"" + m_videoName + "\".");
    m_video = nullptr;
    if (m_fader != nullptr)
        m_fader->SetVisible(false);
    m_timer = 0.0f;
    // Playing with a null video: the next Update finds no video and closes the dialog, so scripts
    // still receive the close event.
    m_state = ST_Playing;
    Show();
}

void CVideoPlayer::PlayVideo(const std::string& name, float fadeIn, float fadeOut)
{
    PStopVideo();
    m_videoName = name;
    m_fadeIn = fadeIn;
    m_fadeOut = fadeOut;
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    if (!qe::IsSafePlayerName(name))
        return PFail("Refused video name");
    if (resources == nullptr ||
        !resources->AddOneResourceToTask<vorn::aTheoraVideo>(vorn::aFileSystem::aPath(L"video:"), name,
                                                             kVideoGroup, nullptr, nullptr, false, true))
        return PFail("Video not queued");
    resources->LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    m_video = resources->GetTheoraVideo(name, kVideoGroup, true);
    if (m_video == nullptr)
        return PFail("Video not loaded");
    if (!m_video->Play(false, ""))
        return PFail("Video not started");

    const float w = m_viewArea != nullptr ? float(m_viewArea->GetArea().w) : 0.0f;
    const float h = m_viewArea != nullptr ? float(m_viewArea->GetArea().h) : 0.0f;
    const float vw = float(m_video->GetWidth());
    const float vh = float(m_video->GetHeight());
    // Scales to fit the view's width; e.g. a 1024x768 area and a 640x360 video give s = 1.6, a
    // 1024x576 picture at (0, 96). With no area or zero width, s is 1 and w, h are 0, so the
    // picture is centred on the origin.
    const float s = vw > 0.0f && w > 0.0f ? w / vw : 1.0f;
    m_scale = vorn::aVector2(s, s);
    m_position = vorn::aVector2(w * 0.5f - vw * s * 0.5f, h * 0.5f - vh * s * 0.5f);

    m_timer = 0.0f;
    // The negated comparison also catches NaN, and isfinite catches infinity, so neither reaches
    // the alpha division in Update.
    const bool atOnce = !(fadeIn > 0.0f) || !std::isfinite(fadeIn);
    if (m_fader != nullptr)
    {
        m_fader->SetVisible(!atOnce);
        m_fader->SetAlpha(1.0f);
    }
    m_state = atOnce ? ST_Playing : ST_FadeIn;
    // Each new video starts with the skip button fully shown and its idle time at zero.
    m_skipState = SK_Shown;
    m_skipTimer = 0.0f;
    if (m_skip != nullptr)
        m_skip->SetAlpha(1.0f);
    Show();
}

void CVideoPlayer::Show()
{
    SetWidgetText(m_subtitles, std::wstring());
    CDialogBase::Show();
}

void CVideoPlayer::Close()
{
    PStopVideo();
    CDialogBase::Close();
}

void CVideoPlayer::SetUserAction(int32_t code)
{
    if (code == 0 && m_state != ST_Stopped)
        Close();
}

void CVideoPlayer::Update(float dt)
{
    switch (m_state)
    {
    case ST_FadeIn:
        // The fader alpha falls linearly: with fadeIn 2 and timer 0.5 it is 1 - 0.5 / 2 = 0.75.
        m_timer += dt;
        if (m_fadeIn <= m_timer)
        {
            m_state = ST_Playing;
            // Clamped so the timer never reports more than the fade length.
            m_timer = m_fadeIn;
            if (m_fader != nullptr)
                m_fader->SetVisible(false);
        }
        else if (m_fader != nullptr)
        {
            m_fader->SetAlpha(1.0f - m_timer / m_fadeIn);
        }
        // The video runs during the fade as well; the skip button stays as PlayVideo left it until
        // playing begins.
        PUpdateVideo(dt);
        break;
    case ST_Playing:
        PUpdateVideo(dt);
        if (m_video == nullptr || !m_video->IsPlaying())
        {
            // Hidden first: a script that plays the next video on the close event keeps its fade.
            if (m_fader != nullptr)
                m_fader->SetVisible(false);
            Close();
            break;
        }
        PUpdateSkipButton(dt);
        break;
    default:
        break;
    }
}

void CVideoPlayer::PUpdateVideo(float dt)
{
    if (m_video == nullptr)
        return;
    m_video->Update(dt);
    const std::vector<std::wstring>* const current = m_video->GetCurrentSubtitle();
    // The text is rewritten only when the subtitle pointer changes, not every frame.
    if (current == m_lastSubtitle)
        return;
    m_lastSubtitle = current;
    std::wstring text;
    if (current != nullptr)
        for (const std::wstring& line : *current)
            text += (text.empty() ? L"" : L"\r\n") + line;
    SetWidgetText(m_subtitles, text);
}

bool CVideoPlayer::PDrawVideo(const EventArgs& /*args*/)
{
    if (m_video != nullptr && m_state != ST_Stopped)
        m_video->Draw(m_position, 0xFFFFFFFFu, nullptr, &m_scale);
    return true;
}

bool CVideoPlayer::PMouseMoved() const
{
    const vorn::aInputServer* const input = vorn::aInputServer::GetInstance();
    if (input == nullptr)
        return false;
    const vorn::Point mouse = input->GetMousePos();
    // The stored position starts at (-1, -1), so the first check usually reports a move;
    // PMouseMoved alone never updates it.
    return mouse.x != m_mouseX || mouse.y != m_mouseY;
}

bool CVideoPlayer::PTrackMouse(float dt)
{
    if (!PMouseMoved())
    {
        m_skipTimer += dt;
        return false;
    }
    // The instance is known to exist here, since PMouseMoved returned true.
    const vorn::Point mouse = vorn::aInputServer::GetInstance()->GetMousePos();
    m_mouseX = mouse.x;
    m_mouseY = mouse.y;
    m_skipTimer = 0.0f;
    return true;
}

void CVideoPlayer::PUpdateSkipButton(float dt)
{
    switch (m_skipState)
    {
    case SK_Shown:
        PTrackMouse(dt);
        // Shown keeps full alpha and returns before the alpha step; after kSkipIdleTime (2 s)
        // without a move the fade-out begins from zero.
        if (m_skipTimer >= kSkipIdleTime)
        {
            m_skipState = SK_FadeOut;
            m_skipTimer = 0.0f;
        }
        return;
    case SK_FadeOut:
        m_skipTimer += dt;
        if (m_skipTimer >= kSkipFadeTime)
        {
            m_skipTimer = kSkipFadeTime;
            m_skipState = SK_Hidden;
        }
        // The fade turns back from the alpha it reached.
        if (PMouseMoved())
        {
            m_skipState = SK_FadeIn;
            // Mirrors the timer so the alpha is unchanged: 0.2 s into the fade-out shows 1 - 0.2 /
            // 0.5 = 0.6 of the way, and a fade-in timer of 0.3 gives 0.3 / 0.5 = 0.6.
            m_skipTimer = kSkipFadeTime - m_skipTimer;
        }
        break;
    case SK_FadeIn:
        m_skipTimer += dt;
        if (m_skipTimer >= kSkipFadeTime)
        {
            m_skipTimer = 0.0f;
            // Shown tracks the mouse again, storing the position that ended the fade.
            m_skipState = SK_Shown;
            if (m_skip != nullptr)
                m_skip->SetAlpha(1.0f);
            return;
        }
        break;
    case SK_Hidden:
        if (PMouseMoved())
        {
            m_skipState = SK_FadeIn;
            m_skipTimer = 0.0f;
        }
        break;
    default:
        return;
    }
    if (m_skip != nullptr)
    {
        // Hidden leaves the timer at kSkipFadeTime, so shown is 0 and the alpha rests at
        // kSkipRestAlpha (0.6), not zero.
        const float shown = m_skipState == SK_FadeIn ? m_skipTimer / kSkipFadeTime : 1.0f - m_skipTimer / kSkipFadeTime;
        m_skip->SetAlpha(kSkipRestAlpha + (1.0f - kSkipRestAlpha) * shown);
    }
}

void CVideoPlayer::GetMetaTable(lua_State* L)
{
    RegisterLuaClass(L);
}

void CVideoPlayer::RegisterLuaClass(lua_State* L)
{
    qe::LuaObjectClass cls(L, "CVideoPlayer", qe::LuaIndexStyle::Chained);
    // A class already registered in this state is left as it is, so repeated calls are cheap.
    if (!cls.IsNew())
        return;
    // Scripts' PlayVideo goes through LuaPlayVideo, which charges the load before calling the
    // member.
    cls.Base(&qe::CDialogBase::RegisterLuaClass).Method("PlayVideo", &LuaPlayVideo);
}
