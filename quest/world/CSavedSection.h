#pragma once

#include <functional>
#include <memory>
#include <string>

namespace vorn::aSerialize
{
class aSerializeUnit;
}

namespace qe
{

class CLuaScript;

// How a part of the saved game (the chapter's script, a room) takes its values
// from its section, and whether a save writes the part anew. A section that does
// not fit the part (a data update changed what it saves) leaves the part as
// after its Init; the section is then saved as it was read until the player
// acts in the part, so the data it fits gives it back.
class CSavedSection
{
public:
    struct Steps
    {
        // Reads the section into the part; throws the archive's error when it
        // does not fit or stops part-way.
        std::function<void()> read;
        // Brings the part's script back as after its Init: a new state of its
        // file. No script runs to save its values first: a script whose
        // "OnSerialize" reads what only play sets would err on it at every load.
        // False when it cannot.
        std::function<bool()> toInit;
        // The part's values but its script's, written before the read (empty:
        // toInit alone); throws when it cannot.
        std::function<void(vorn::aSerialize::aSerializeUnit&)> putAside;
        // Reads back what putAside wrote, before toInit and after; throws when it
        // stops part-way.
        std::function<void(vorn::aSerialize::aSerializeUnit&)> putBack;
        // The read stopped because the part's script was stopped (its budget,
        // its memory, the game's close), not because the section did not fit.
        std::function<bool()> scriptStopped;
    };

    // Reads by steps; true when the part took its section whole. Otherwise the
    // part goes back as it was, the log says why, and the box "not compatible"
    // shows only when the section itself did not fit. where and kind head the
    // lines ("chapter", "room"). With before given, a part that took its
    // section whole hands over what putAside wrote, so that it can still be
    // brought back as after its Init (BackToInit).
    bool Take(const Steps& steps, const char* where, const std::string& kind, const std::string& name,
              std::unique_ptr<vorn::aSerialize::aSerializeUnit>* before = nullptr);
    // Brings a part that took its section whole back as after its Init, by the
    // steps and what putAside wrote before the read (as a read that did not
    // fit would): its section is no longer the part's, and what it was told
    // is told again. False when the part cannot be put back as it was.
    bool BackToInit(const Steps& steps, vorn::aSerialize::aSerializeUnit& before);

    // The read of a script's values in a section: throws when the script did
    // not read them whole (values read in part would play on as the player's).
    // ran tells whether script code ran: when none did, the state is as it was.
    static void ReadScript(CLuaScript& script, vorn::aSerialize::aSerializeUnit& unit, const std::string& name,
                           bool& ran);
    // The write of a script's values in a section; true when written whole.
    // stopped tells whether its OnSerialize was stopped or refused in this write
    // (a budget, its memory), or refused since the state spent the frame
    // earlier: its values then belong to a frame the rest of the save is not
    // of, so the save must not be written. A state called no more before the
    // write began is not stopped by it.
    static bool WriteScript(CLuaScript& script, vorn::aSerialize::aSerializeUnit& unit, bool& stopped);
    // Whether the script's last call was stopped (its budget, its memory), not
    // ended by its own error.
    static bool ScriptStopped(const CLuaScript& script);

    // The player acted in the part (a click or a key it took): its values are play.
    void NotePlayed() { m_asInit = false; }
    // The part plays as after its Init since its section did not fit, and the
    // player has not acted in it: a save keeps that section.
    bool KeepsSection() const { return m_asInit; }
    // Once after a read that did not fit: the part lacks what it was told before
    // (the chapter store's changes), so it is told again.
    bool TakeUntold()
    {
        const bool untold = m_untold;
        m_untold = false;
        return untold;
    }

private:
    bool m_asInit = false;
    bool m_untold = false;
};

} // namespace qe
