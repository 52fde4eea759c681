#pragma once

#include "engine/core/Rect.h"
#include "engine/core/fs/aPath.h"
#include "engine/graphics/aTextBlock.h"
#include "quest/script/CDialogBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vorn
{
class aSound;
}

namespace qe
{
class CChapterBase;
}

// The dialogue panel at the top of the screen. Scripts queue the lines of a
// conversation by text id, then show the dialog: one line at a time, the
// speaker's name beside the text, the line's voice from the current room's
// "Voice" folder when it has one. The speaker is the part of the id after its
// last underscore; his display name is a string of the group "PersSpeakTop",
// and the game settings may give his lines a colour of their own. Next clicks
// step through the lines; the last one closes the panel.
class CPersSpeakTop : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CPersSpeakTop, qe::CDialogBase, "PersSpeakTop")

public:
    enum Mode : int32_t
    {
        MODE_Idle = 0,
        MODE_Showing = 1,
    };

    // User actions of the panel's buttons.
    enum Action : int32_t
    {
        ACTION_Next = 1,
        ACTION_Close = 2,
    };

    // The id of the ending line whose close button waits for its voice.
    static const char* const kEndingLineId;

    // One line of dialogue.
    struct MsgData
    {
        std::string persName;
        std::string nameKey;    // "PersSpeakTop:" + speaker
        std::string messageKey; // group + ":" + text id
        vorn::aTextBlock nameText;
        vorn::aTextBlock messageText;
        bool current = false;

        // The text id: the message key after its first colon.
        std::string GetTextId() const;
        // Both blocks take the look of their widget (either may be missing) and
        // their texts; false, logged, when a text is missing.
        bool InitResources(const vorn::GUI::Widget* nameWidget, const vorn::GUI::Widget* messageWidget);
        // Only the current line: the name at nameX, the message at messageX, both at area.y.
        void Draw(const vorn::Rect& area, float nameX, float messageX) const;
    };

    CPersSpeakTop();
    CPersSpeakTop(const CPersSpeakTop& other);
    ~CPersSpeakTop() override;

    // Finds the panel's widgets (a missing one, or one of another kind where a
    // text is needed, gives one log line and what needs it is skipped) and binds
    // its buttons.
    void Init(Widget* window) override;
    // The base part (nested), mode, index, then the records by their keys.
    // Reading checks the mode, the index and the count against the bytes left.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void GetMetaTable(lua_State* L) override;
    void Update(float dt) override;
    // Starts the queued conversation; refused (logged) without lines or while showing.
    void Show() override;
    // Drops the conversation, then closes.
    void Close() override;
    // Next (1) steps to the following line or closes after the last one.
    void SetUserAction(int32_t code) override;

    // Fills record for the text id: the room's strings first, then the chapter's.
    bool Add(MsgData& record, const std::string& textId, const qe::CChapterBase* chapter) const;
    // Appends a line of the current chapter (nothing without a game chapter).
    bool AddLine(const std::string& textId);
    // The characters AddLine would set for the text id (its text and its
    // speaker's name), found as Add finds them; 0 for none.
    size_t LineCharacters(const std::string& textId) const;
    // Back to no conversation.
    void Reset() { ClearMessages(); }
    // Pauses or resumes the voice when one is loaded.
    void SetPaused(bool paused);
    // Marks the line of index current and plays its voice from the next
    // update; false (nothing changes) for an index outside the records.
    bool ShowMessage(int32_t index);

    int32_t GetMode() const { return m_mode; }
    int32_t GetIndex() const { return m_index; }
    const std::string& GetCurrentTextId() const { return m_currentTextId; }
    const std::vector<std::unique_ptr<MsgData>>& GetRecords() const { return m_records; }
    const vorn::Rect& GetTextArea() const { return m_textArea; }
    vorn::aSound* GetVoice() const { return m_voice.get(); }

    // The class table "CPersSpeakTop" of the state, over "CDialog".
    static void RegisterLuaClass(lua_State* L);

private:
    void ClearMessages();
    void UpdateButtons();
    bool OnSpeakPanelEndRender(const EventArgs& args);
    // Unloads the voice; loads and plays the file when it exists.
    void PPlayVoice(const vorn::aFileSystem::aPath& file);

    Widget* m_infoPanel = nullptr;
    Widget* m_speakPanel = nullptr;
    Widget* m_persName = nullptr;
    Widget* m_persMsg = nullptr;
    Widget* m_nextExt = nullptr;
    Widget* m_btnNext = nullptr;
    Widget* m_btnClose = nullptr;
    vorn::Rect m_textArea;
    std::vector<std::unique_ptr<MsgData>> m_records;
    int32_t m_mode = MODE_Idle;
    int32_t m_index = -1;
    std::unique_ptr<vorn::aSound> m_voice;
    std::string m_currentTextId;
    // The current line's voice file, read at the next update; empty for none.
    vorn::aFileSystem::aPath m_pendingVoice;
    // A pause that came before that update.
    bool m_pendingPaused = false;
};
