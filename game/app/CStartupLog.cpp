/*
 * Records each log line together with how it was logged, and passes it on to a forward log once
 * one is set, so the start-up lines can be replayed later in order.
 */
#include "game/app/CStartupLog.h"

CStartupLog::~CStartupLog()
{
    Uninstall();
}

void CStartupLog::LineW(const std::wstring& text)
{
    m_lines.push_back(PLine{text, false});
    if (m_forward != nullptr)
        m_forward->LineW(text);
}

void CStartupLog::FileLineW(const std::wstring& text)
{
    m_lines.push_back(PLine{text, true});
    if (m_forward != nullptr)
        m_forward->FileLineW(text);
}

void CStartupLog::KeptLineW(const std::wstring& text)
{
    m_lines.push_back(PLine{text, false, true});
    if (m_forward != nullptr)
        m_forward->KeptLineW(text);
}

void CStartupLog::Install()
{
    if (m_installed)
        return;
    vorn::ILog& current = vorn::GetLog();
    // A NullLog being replaced is not kept, so Uninstall then sets a null log back.
    m_previous = dynamic_cast<vorn::NullLog*>(&current) != nullptr ? nullptr : &current;
    vorn::SetLog(this);
    m_installed = true;
}

void CStartupLog::Uninstall()
{
    if (!m_installed)
        return;
    // If another log was installed since, that log stays current.
    if (&vorn::GetLog() == this)
        vorn::SetLog(m_previous);
    m_installed = false;
    m_previous = nullptr;
}

void CStartupLog::Forward(vorn::ILog& log)
{
    if (&log == this || m_forward != nullptr)
        return;
    // The lines kept so far go first and the target is set afterwards, so no line reaches it
    // twice.
    PWrite(m_lines, log);
    m_forward = &log;
}

void CStartupLog::WriteTo(vorn::ILog& log)
{
    if (&log == this)
        return;
    std::vector<PLine> lines;
    // The lines are taken out even when the log is the forward target, so the buffer ends up empty
    // either way.
    lines.swap(m_lines);
    // Already there, line by line.
    if (&log == m_forward)
        return;
    PWrite(lines, log);
}

void CStartupLog::PWrite(const std::vector<PLine>& lines, vorn::ILog& log)
{
    for (const PLine& line : lines)
    {
        // Each line is replayed through the same call it came in through.
        if (line.kept)
            log.KeptLineW(line.text);
        else if (line.fileOnly)
            log.FileLineW(line.text);
        else
            log.LineW(line.text);
    }
}
