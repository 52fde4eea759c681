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

bool CSavedSection::Take(const Steps& steps, const char* const where, const std::string& kind,
                         const std::string& name)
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
        return true;
    }
    catch (const aSerializeException& error)
    {
        // Asked before a new state replaces the one that stopped.
        const bool stopped = steps.scriptStopped && steps.scriptStopped();
        const auto putBack = [&steps, &aside]
        {
            if (!steps.putAside)
                return true;
            if (!aside || !steps.putBack)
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
        };
        // The new state's Init hook sees the part as it was before the read;
        // what that hook changes in it again is put back after it.
        bool back = putBack();
        if (steps.toInit)
        {
            back = steps.toInit() && back;
            back = putBack() && back;
        }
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

void CSavedSection::ReadScript(CLuaScript& script, aSerializeUnit& unit, const std::string& name, bool& ran)
{
    if (!script.Serialize(unit, &ran))
        throw aSerializeException(aSerializeException::NotSavedWhole, vorn::StringToWString(name));
}

bool CSavedSection::ScriptStopped(const CLuaScript& script)
{
    return script.GetState() != nullptr && LuaLastCallStopped(script.GetState());
}

} // namespace qe
