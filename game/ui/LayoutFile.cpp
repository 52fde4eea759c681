#include "game/ui/LayoutFile.h"

#include "engine/core/ILog.h"
#include "engine/core/fs/AnsiFile.h"

namespace
{

std::string PTrim(const std::string& text, size_t begin, size_t end)
{
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t'))
        --end;
    return text.substr(begin, end - begin);
}

} // namespace

LayoutFile& LayoutFile::Shared()
{
    static LayoutFile shared;
    return shared;
}

bool LayoutFile::Load(const vorn::aFileSystem::aPath& path)
{
    Clear();
    vorn::aFileSystem::AnsiFile file;
    if (!file.Load(path, true))
        return false;
    for (const std::string& line : file.GetLines())
        PParseLine(line);
    return true;
}

void LayoutFile::Parse(const std::string& text)
{
    Clear();
    vorn::aFileSystem::AnsiFile file;
    file.AddText(text, true);
    for (const std::string& line : file.GetLines())
        PParseLine(line);
}

void LayoutFile::Clear()
{
    m_layouts.clear();
    m_current = nullptr;
}

void LayoutFile::PParseLine(const std::string& line)
{
    const size_t open = line.find('{');
    if (open == std::string::npos)
        return;
    const std::string name = PTrim(line, 0, open);
    if (m_layouts.count(name) != 0)
        return;
    size_t close = line.rfind('}');
    if (close == std::string::npos || close < open)
        close = line.size();
    Layout layout;
    int piece = 0;
    size_t begin = open + 1;
    while (begin < close)
    {
        size_t end = line.find(';', begin);
        if (end == std::string::npos || end > close)
            end = close;
        const std::string text = PTrim(line, begin, end);
        begin = end + 1;
        if (text.empty())
            continue;
        const size_t equals = text.find('=');
        const std::string key = equals == std::string::npos ? text : PTrim(text, 0, equals);
        const std::string value = equals == std::string::npos ? text : PTrim(text, equals + 1, text.size());
        layout.emplace(key, Value{value, piece++});
    }
    m_layouts.emplace(name, std::move(layout));
}

bool LayoutFile::SetCurrentLayout(const std::string& name)
{
    const auto found = m_layouts.find(name);
    m_current = found == m_layouts.end() ? nullptr : &found->second;
    return m_current != nullptr;
}

bool LayoutFile::HasKey(const std::string& key) const
{
    return m_current != nullptr && m_current->count(key) != 0;
}

std::string LayoutFile::GetValueFromCurrentLayout(const std::string& key) const
{
    if (m_current == nullptr)
    {
        vorn::LogLine("LayoutFile::GetValueFromCurrentLayout - Error get value from key \"" + key + "\".");
        return std::string();
    }
    const auto found = m_current->find(key);
    return found == m_current->end() ? std::string() : found->second.text;
}
