#include "game/app/IniLines.h"

#include "engine/core/TextUtils.h"
#include "quest/objects/DataKeys.h"

#include <algorithm>

std::string IniLines::File() const
{
    std::string text = vorn::WStringToString(m_file.GetText(true));
    std::replace(text.begin(), text.end(), '\\', '/');
    return text;
}

void IniLines::PRead()
{
    m_read = true;
    int number = 0;
    for (const std::string& line : qe::LinesForLog(m_file))
    {
        ++number;
        if (line.empty() || line[0] == ';' || line[0] == '/')
            continue;
        if (line[0] == '[')
        {
            m_sections.push_back(number);
            m_keys.emplace_back();
        }
        else if (!m_keys.empty() && line.find('=') != std::string::npos)
        {
            m_keys.back().push_back(number);
        }
    }
}

std::string IniLines::PAt(int line) const
{
    return line > 0 ? File() + ":" + std::to_string(line) : File();
}

std::string IniLines::Section(size_t section)
{
    if (!m_read)
        PRead();
    return PAt(section < m_sections.size() ? m_sections[section] : 0);
}

int IniLines::KeyLine(size_t section, size_t key)
{
    if (!m_read)
        PRead();
    return section < m_keys.size() && key < m_keys[section].size() ? m_keys[section][key] : 0;
}

std::string IniLines::Key(size_t section, size_t key)
{
    return PAt(KeyLine(section, key));
}
