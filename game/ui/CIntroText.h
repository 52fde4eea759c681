#pragma once

#include "quest/script/CDialogBase.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace vorn
{
class aParticlesGroup;
class aResManager;
class aSound;
class aTheoraVideo;
} // namespace vorn

// The full-screen story text: a text in one or more parts over an animated
// background, each part fading in, waiting for a click and fading out, with a
// voice-over per part. Scripts set the text and the timings with "SetOptions"
// and show the dialog; after the last part the chapter may jump to a room, the
// game panel comes back and the dialog closes. A text id "X" is shown as the
// string "X" alone when it exists, else as "X1", "X2" ... in turn.
class CIntroText : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CIntroText, qe::CDialogBase, "IntroText")

public:
    enum State : int32_t
    {
        ST_Idle = 0,
        ST_FadeIn = 1,
        ST_Waiting = 2,
        ST_FadeOut = 3,
    };
    enum FaderMode : int32_t
    {
        FM_CoverIn = 4,  // the cover grows opaque
        FM_CoverOut = 5, // the cover clears
        FM_None = 6,
    };

    static constexpr const char* kFinalMessage = "Main:FINAL_MESSAGE";

    CIntroText();
    // The copy shares the window but owns no sounds and runs no background.
    CIntroText(const CIntroText& other);
    ~CIntroText() override;

    // Finds "IntroMsg", "ContinueMsg" and "Fader" (one log line for those
    // missing) and starts the background video and particles when the group
    // "IntroText" has them.
    void Init(Widget* window) override;
    // The base part (nested), the text id, the room name and the two fade times.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    // An open text starts again from its first part.
    void OnGameRestored() override;
    void GetMetaTable(lua_State* L) override;
    void Update(float dt) override;
    // Shows the first part, closes the game panel and the remarks, covers the screen.
    void Show() override;
    // Stops every sound.
    void Close() override;

    // Part number back to 0; does not show the dialog.
    void SetOptions(const std::string& textId, float fadeIn, float fadeOut, const std::string& room);
    // Plays "Video:" + name + ".ogg" once, kept until the dialog closes.
    void PlaySound(const std::string& name);

    // Shows the next part; false (and a marker text) when its string is missing.
    bool ShowText();
    bool HasNextPart() const;
    void StopSounds();

    const std::string& GetTextId() const { return m_textId; }
    const std::string& GetRoomName() const { return m_roomName; }
    float GetFadeInTime() const { return m_fadeIn; }
    float GetFadeOutTime() const { return m_fadeOut; }
    float GetTimer() const { return m_timer; }
    int32_t GetState() const { return m_state; }
    int32_t GetFaderMode() const { return m_faderMode; }
    int32_t GetPartNumber() const { return m_part; }
    size_t GetExtraSoundCount() const { return m_sounds.size(); }
    const vorn::aSound* GetVoice() const { return m_voice.get(); }
    const vorn::aTheoraVideo* GetBackgroundVideo() const { return m_video.get(); }
    const vorn::aParticlesGroup* GetBackgroundParticles() const { return m_particles.get(); }

    // The voice-over file of a part's string id: "video:vo_" + the id after its
    // first ':' (all of it without one), lower-cased, + ".ogg".
    static std::wstring VoicePath(const std::string& partId);

    static void RegisterLuaClass(lua_State* L);

private:
    bool PDrawBackground(const EventArgs& args);
    bool PStringExists(const std::string& id) const;
    // One fade step: timer held in [0, time]; a time that is not positive and
    // finite completes the fade at once. The progress 0..1.
    float PFadeStep(float dt, float time);
    void PShowFader(bool show, float alpha);
    void PEnd();

    vorn::aResManager* m_resources = nullptr;
    Widget* m_message = nullptr;
    Widget* m_prompt = nullptr;
    Widget* m_fader = nullptr;
    std::string m_textId;
    // Where a script set the text (for the log): a restored game has none.
    std::string m_optionsWhere;
    std::string m_roomName;
    float m_fadeIn = 1.0f;
    float m_fadeOut = 1.0f;
    float m_timer = 0.0f;
    int32_t m_state = ST_Idle;
    int32_t m_faderMode = FM_None;
    int32_t m_part = 0;
    // The text was just shown (or restored): its first frame's keys opened it.
    bool m_opening = false;
    // Own copies of the group's resources: the group may be dropped while the dialog lives.
    std::unique_ptr<vorn::aTheoraVideo> m_video;
    std::unique_ptr<vorn::aParticlesGroup> m_particles;
    std::unique_ptr<vorn::aSound> m_voice;
    std::list<std::unique_ptr<vorn::aSound>> m_sounds;
};
