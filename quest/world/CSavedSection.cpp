#include "quest/world/CSavedSection.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/serialize/aSerializeException.h"
#include "engine/core/serialize/aSerializeUnit.h"
#include "quest/script/CLuaScript.h"
#include "quest/script/LuaBudget.h"
#include "quest/world/CRoomManager.h"

#include <memory>

namespace qe
{

using vorn::aSerialize::aSerializeException;
using vorn::aSerialize::aSerializeUnit;

namespace
{

// Reads back what putAside wrote; false when it cannot be.
bool PPutBack(const CSavedSection::Steps& steps, aSerializeUnit* const aside)
{
    if (!steps.putAside)
        return true;
    if (aside == nullptr || !steps.putBack)
        return false;
    try
    {
        aside->Rewind();
        steps.putBack(*aside);
        return true;
    }
    catch (const aSerializeException&)
    {
        return false;
    }
}

// The part as after its Init: the new state's Init hook sees the part as it
// was before the read; what that hook changes in it again is put back after it.
bool PToInit(const CSavedSection::Steps& steps, aSerializeUnit* const aside)
{
    bool back = PPutBack(steps, aside);
    if (steps.toInit)
    {
        back = steps.toInit() && back;
        back = PPutBack(steps, aside) && back;
    }
    return back;
}

} // namespace

bool CSavedSection::Take(const Steps& steps, const char* const where, const std::string& kind,
                         const std::string& name, std::unique_ptr<aSerializeUnit>* const before)
{
    m_asInit = false;
    m_untold = false;
    std::unique_ptr<aSerializeUnit> aside;
    if (steps.putAside)
    {
        aside = std::make_unique<aSerializeUnit>(aSerializeUnit::ModeWrite);
        try
        {
            steps.putAside(*aside);
            aside->Finish();
        }
        catch (const aSerializeException&)
        {
            aside.reset();
        }
    }
    try
    {
        steps.read();
        if (before != nullptr)
            *before = std::move(aside);
        return true;
    }
    catch (const aSerializeException& error)
    {
        // Asked before a new state replaces the one that stopped.
        const bool stopped = steps.scriptStopped && steps.scriptStopped();
        const bool back = PToInit(steps, aside.get());
        const std::string head = std::string(where) + "(). " + kind + " " + vorn::QuoteString(name);
        if (!back)
            vorn::LogLine(head + " cannot be put back as it was before the read");
        // Whatever came back, the section stays in the save for the data it fits.
        m_asInit = true;
        m_untold = true;
        if (stopped)
            vorn::LogLine(head + ": its script was stopped while it read its saved values; it plays as after "
                                 "its Init and its saved state is kept");
        else
            CRoomManager::TellIncompatible(where, kind, name, error);
        return false;
    }
}

bool CSavedSection::BackToInit(const Steps& steps, aSerializeUnit& before)
{
    const bool back = PToInit(steps, &before);
    m_asInit = false;
    m_untold = true;
    return back;
}

void CSavedSection::ReadScript(CLuaScript& script, aSerializeUnit& unit, const std::string& name, bool& ran)
{
    if (!script.Serialize(unit, &ran))
        throw aSerializeException(aSerializeException::NotSavedWhole, vorn::StringToWString(name));
}

bool CSavedSection::WriteScript(CLuaScript& script, aSerializeUnit& unit, bool& stopped)
{
    lua_State* const L = script.GetState();
    // Asked before the call: a stop in it may be the one that retires the hook.
    const bool off = L == nullptr || LuaStateEnded(L) || LuaHookRetired(L, "OnSerialize");
    // A state stopped earlier in the frame (its OnExit, a hook) is refused
    // here: its values moved on all the same, so that is a stop in this write.
    const bool spent = !off && LuaStateSpentFrame(L);
    const bool whole = script.Serialize(unit);
    stopped = !whole && !off && (spent || LuaLastCallStopped(L));
    return whole;
}

bool CSavedSection::ScriptStopped(const CLuaScript& script)
{
    return script.GetState() != nullptr && LuaLastCallStopped(script.GetState());
}

} // namespace qe
