#pragma once

#include "engine/graphics/resources/aResHold.h"
#include "engine/core/aVector2.h"
#include "quest/script/CDialogBase.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn
{
class aTheoraVideo;
}

// A full-screen cut-scene: a script plays a video of "video:" by name with a
// fade-in time; the picture fills the view area's width, centred in its
// height, fades in from "VideoFader", shows the video's subtitles in
// "VideoSubtitles" and offers "VideoSkip", which shows in full while the mouse
// moves and fades to a dimmer but readable look when it rests. The dialog closes when the video ends, is
// skipped or cannot play, and scripts learn it from the close event.
class CVideoPlayer : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CVideoPlayer, qe::CDialogBase, "VideoPlayer")

public:
    enum State : int32_t
    {
        ST_FadeIn = 0,
        ST_Playing = 2,
        ST_Stopped = 3,
    };
    enum SkipState : int32_t
    {
        SK_FadeIn = 0,
        SK_FadeOut = 1,
        SK_Shown = 2,
        SK_Hidden = 3,
    };

    static constexpr float kSkipFadeTime = 0.5f;
    static constexpr float kSkipIdleTime = 2.0f;
    // The alpha a resting skip button fades down to: over a black screen a
    // button faded further reads as dark on black, and the player must still
    // find the way out of the scene.
    static constexpr float kSkipRestAlpha = 0.6f;

    CVideoPlayer() = default;
    // The copy plays nothing: the video belongs to the original.
    CVideoPlayer(const CVideoPlayer& other);
    ~CVideoPlayer() override;

    // Finds the four widgets anywhere below the window (one log line for those
    // missing), binds the drawing and the skip button; stopped.
    void Init(Widget* window) override;
    // The base fields (not nested), the video name and the two times.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    // An open player starts its video again from the beginning.
    void OnGameRestored() override;
    void GetMetaTable(lua_State* L) override;
    void Update(float dt) override;
    // Empties the subtitles, then the base.
    void Show() override;
    // Stops and forgets the video, deletes the group "VideoPlayer", then the base.
    void Close() override;
    // Code 0 (the skip button) closes unless stopped; no dialog event for any code.
    void SetUserAction(int32_t code) override;

    // Stops a running video first (its group deleted, no event). A name that
    // could leave "video:", or a video that cannot be loaded or started, is
    // logged and ends like a video of no length: shown, and closed by the next
    // update. A fade-in time that is not positive and finite shows the picture at once.
    void PlayVideo(const std::string& name, float fadeIn, float fadeOut);

    const vorn::aTheoraVideo* GetVideo() const { return m_video; }
    int32_t GetState() const { return m_state; }
    float GetTimer() const { return m_timer; }
    float GetFadeInTime() const { return m_fadeIn; }
    float GetFadeOutTime() const { return m_fadeOut; }
    const std::string& GetVideoName() const { return m_videoName; }
    const vorn::aVector2& GetDrawPosition() const { return m_position; }
    const vorn::aVector2& GetDrawScale() const { return m_scale; }
    int32_t GetSkipState() const { return m_skipState; }
    float GetSkipTimer() const { return m_skipTimer; }

    static void RegisterLuaClass(lua_State* L);

private:
    bool PDrawVideo(const EventArgs& args);
    void PUpdateVideo(float dt);
    void PUpdateSkipButton(float dt);
    // Idle time grows while the mouse rests; true when it moved (stored anew).
    bool PTrackMouse(float dt);
    bool PMouseMoved() const;
    void PStopVideo();
    // Logs, then shows the dialog with no video: the next update closes it.
    void PFail(const std::string& reason);

    Widget* m_viewArea = nullptr;
    Widget* m_subtitles = nullptr;
    Widget* m_skip = nullptr;
    Widget* m_fader = nullptr;
    vorn::aResHold<vorn::aTheoraVideo> m_video;
    int32_t m_state = ST_Stopped;
    float m_timer = 0.0f;
    float m_fadeIn = 0.0f;
    float m_fadeOut = 0.0f;
    std::string m_videoName;
    vorn::aVector2 m_position;
    vorn::aVector2 m_scale{1.0f, 1.0f};
    const std::vector<std::wstring>* m_lastSubtitle = nullptr;
    float m_skipTimer = 0.0f;
    int32_t m_skipState = SK_Shown;
    int32_t m_mouseX = -1;
    int32_t m_mouseY = -1;
};
