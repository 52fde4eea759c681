#include "engine/graphics/resources/aStringResource.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aTextFile.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aStringTable.h"

#include <memory>
#include <utility>

namespace vorn
{

namespace
{

// The extension of the file name itself: a dot in a folder name is no extension.
std::wstring PExtension(const aFileSystem::aPath& file)
{
    const std::wstring name = file.GetFileName();
    const size_t dot = name.rfind(L'.');
    return dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
}

constexpr size_t kQuotedLineChars = 200;

void PLoadTable(const aFileSystem::aTextFile& lines, const aFileSystem::aPath& file, const std::string& group)
{
    aResManager* const manager = aResManager::GetInstance();
    std::string id;
    std::wstring text;
    int number = 0;
    LogLineBudget problems(file.GetFileName());
    for (const std::wstring& line : lines.GetLines())
    {
        ++number;
        switch (aStringTable::ParseLine(line, id, text))
        {
        case aStringTable::LINE_SKIPPED:
            break;
        case aStringTable::LINE_ENTRY:
            if (manager != nullptr)
                manager->AddResource(id, group, std::make_shared<aStringResource>(std::move(text)));
            break;
        case aStringTable::LINE_ERROR:
            // A line may be as long as the file: the log shows its start.
            problems.LineW(L"vorn::aStringResource::Load(). Error in file " + QuoteStringW(file.GetFileName()) +
                           L" line: " + IntToWString(number) + L" (" +
                           (line.size() > kQuotedLineChars ? line.substr(0, kQuotedLineChars) + L"..." : line) +
                           L".");
            break;
        }
    }
}

} // namespace

aStringResource::aStringResource(std::wstring text) : m_text(std::move(text)) {}

const wchar_t* aStringResource::GetExtensions() const
{
    return L"txt|strings";
}

uint32_t aStringResource::GetAvgCreationSpeed(const std::wstring& extension) const
{
    if (extension == L"txt")
        return 3230;
    if (extension == L"strings")
        return 6380;
    return aResource::GetAvgCreationSpeed(extension);
}

bool aStringResource::Load(const aFileSystem::aPath& file, const std::string& group,
                           const ResourceProperties*, void*)
{
    aFileSystem::aTextFile lines;
    if (!lines.Load(file, false))
        return false;
    const std::wstring extension = PExtension(file);
    if (extension == L"txt")
    {
        m_text.clear();
        for (const std::wstring& line : lines.GetLines())
        {
            if (&line != &lines.GetLines().front())
                m_text += L"\r\n";
            m_text += line;
        }
        return true;
    }
    if (extension == L"strings")
    {
        // Each entry is a resource of its own; the file's object is not one.
        PLoadTable(lines, file, group);
    }
    return false;
}

} // namespace vorn
