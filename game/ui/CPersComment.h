#pragma once

#include "engine/core/aMemoryAccount.h"
#include "quest/script/CDialogBase.h"

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>

namespace vorn
{
class aResManager;
}

namespace vorn::GUI
{
class StaticText;
}

// The panel of the player character's remarks. Scripts add remarks by string
// id; remarks whose ids share the part before the second underscore (in the
// same string group) form a series shown one after another: each slides down
// while fading in, stays for a time that grows with its text, and fades out. A
// click on the panel cuts the wait short; the panel never takes the mouse, so
// the same click reaches the room under it. Only the id of the last remark shown
// is saved. The queue is held in the memory account: a remark past it is left
// out with a line.
class CPersComment : public qe::CDialogBase
{
    VORN_FACTORY_CLASS(CPersComment, qe::CDialogBase, "PersComment")

public:
    enum RemarkState : int32_t
    {
        RS_New = 0,
        RS_FadeIn = 1,
        RS_Showing = 2,
        RS_FadeOut = 3,
        RS_Done = 4,
    };

    struct Remark
    {
        int32_t state = RS_New;
        std::string id;
        std::string group;
    };

    CPersComment() = default;
    // A copy starts with no remarks queued.
    CPersComment(const CPersComment& other);
    ~CPersComment() override = default;

    // Finds "PlayerText" (a static text) and keeps its height as the least
    // height of the panel; a window without one is logged once.
    void Init(Widget* window) override;
    // The base part (nested), then the last text id.
    void Serialize(vorn::aSerialize::aSerializeUnit& unit, uint8_t version) override;
    void GetMetaTable(lua_State* L) override;
    void Update(float dt) override;
    // Only with remarks queued.
    void Show() override;
    // Drops the queued remarks.
    void Close() override;

    // Queues a remark of the current room's (else the chapter's) strings.
    void Add(const std::string& id, bool withSound);
    // The next generic remark of the group "PersComment", from 00 again when
    // the next one is missing.
    void AddNextPlayerRemark();
    // Shows the remark at once, replacing whatever ran.
    void AddDirect(const std::string& id, const std::string& group);
    // Drops the queued remarks and the last text id; the next update closes.
    void Clear();

    const std::deque<Remark>& GetQueue() const { return m_queue; }
    const std::string& GetSeriesKey() const { return m_seriesKey; }
    const std::string& GetLastTextId() const { return m_lastTextId; }
    void SetLastTextId(const std::string& id) { m_lastTextId = id; }
    float GetFade() const { return m_fade; }
    float GetTimer() const { return m_timer; }
    int32_t GetMinHeight() const { return m_minHeight; }
    // Where the box rests once faded in: its bottom edge where the data puts
    // it, kept on screen.
    int32_t GetRestY() const { return m_restY; }
    // Seconds the remark now laid out stays.
    float GetDisplayTime() const;

    static void ResetRemarkCounter();
    static unsigned GetRemarkCounter();
    // The series key of an id: the id up to its second underscore, then the group.
    static std::string SeriesKey(const std::string& id, const std::string& group);

    static void RegisterLuaClass(lua_State* L);

private:
    // Queue and series emptied, fade and window Alpha 0.
    void PDrop();
    void PLayoutRemark(Remark& remark);
    // Of the data's place and the places above it by the box's height, down to
    // the screen's middle, the one that covers the fewest of the room's things.
    int32_t PLeastHidingY(int32_t placedY, int32_t screenH) const;
    void PSetFade(float fade);
    void PPlayRemarkSound() const;

    // The key m_queued knows a remark by: its id and group, apart.
    static std::string PQueuedKey(const std::string& id, const std::string& group);

    vorn::aResManager* m_resources = nullptr;
    vorn::GUI::StaticText* m_text = nullptr;
    std::deque<Remark> m_queue;
    // The remarks at the queue's front that are done; the next is current.
    size_t m_done = 0;
    // Every remark queued, so that a copy is found without a walk of the queue.
    std::unordered_set<std::string> m_queued;
    uint64_t m_queuedBytes = 0;
    vorn::aMemoryCharge m_charge; // what m_queue and m_queued hold
    // The last remark of the series left out for want of memory: the last
    // text once the series ends.
    std::string m_leftOutId;
    std::string m_seriesKey;
    float m_timer = 0.0f;
    float m_fade = 0.0f;
    std::string m_lastTextId;
    int32_t m_minHeight = 0;
    // The bottom edge of the box as the data places it; a remark of more lines
    // grows upwards from it, so the box keeps clear of what lies below.
    int32_t m_placedBottom = 0;
    int32_t m_restY = 0;
};
