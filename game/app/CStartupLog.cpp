#include "game/app/CStartupLog.h"

CStartupLog::~CStartupLog()
{
    Uninstall();
}

void CStartupLog::LineW(const std::wstring& text)
{
    m_lines.push_back(PLine{text, false});
}

void CStartupLog::FileLineW(const std::wstring& text)
{
    m_lines.push_back(PLine{text, true});
}

void CStartupLog::KeptLineW(const std::wstring& text)
{
    m_lines.push_back(PLine{text, false, true});
}

void CStartupLog::Install()
{
    if (m_installed)
        return;
    vorn::ILog& current = vorn::GetLog();
    m_previous = dynamic_cast<vorn::NullLog*>(&current) != nullptr ? nullptr : &current;
    vorn::SetLog(this);
    m_installed = true;
}

void CStartupLog::Uninstall()
{
    if (!m_installed)
        return;
    if (&vorn::GetLog() == this)
        vorn::SetLog(m_previous);
    m_installed = false;
    m_previous = nullptr;
}

void CStartupLog::WriteTo(vorn::ILog& log)
{
    if (&log == this)
        return;
    std::vector<PLine> lines;
    lines.swap(m_lines);
    for (const PLine& line : lines)
    {
        if (line.kept)
            log.KeptLineW(line.text);
        else if (line.fileOnly)
            log.FileLineW(line.text);
        else
            log.LineW(line.text);
    }
}
