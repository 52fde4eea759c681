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

// A text of chars characters held as a wide string, with its object.
uint64_t PTextBytes(const size_t chars)
{
    return (static_cast<uint64_t>(chars) + 1) * sizeof(wchar_t) + sizeof(aStringResource);
}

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
            {
                aMemoryCharge charge;
                if (!charge.Grow(PTextBytes(text.size()), file.GetText(), L"a text",
                                 L"vorn::aStringResource::Load()."))
                    break;
                manager->AddResource(id, group, std::make_shared<aStringResource>(std::move(text), std::move(charge),
                                                                                  file.GetText()));
            }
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

aStringResource::aStringResource(std::wstring text, aMemoryCharge charge, std::wstring file)
    : m_text(std::move(text)), m_charge(std::move(charge)), m_file(std::move(file))
{
}

aStringResource::aStringResource(const aStringResource& other) : aResource(other), m_file(other.m_file)
{
    // Charged before the text is copied; a text the program made has no charge to copy.
    if (other.m_charge.GetBytes() != 0 &&
        !m_charge.Grow(other.m_charge.GetBytes(), m_file, L"a copy of a text",
                       L"vorn::aStringResource::aStringResource()."))
        return;
    m_text = other.m_text;
}

uint64_t aStringResource::GetHeldBytes() const
{
    return PTextBytes(m_text.size());
}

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
        // The widened text may be four times the file: it is charged before it is made.
        uint64_t chars = 0;
        for (const std::wstring& line : lines.GetLines())
            chars += line.size() + 2;
        aMemoryCharge charge;
        if (!charge.Grow(PTextBytes(chars), file.GetText(), L"a text", L"vorn::aStringResource::Load()."))
            return false;
        m_text.clear();
        m_text.reserve(chars);
        for (const std::wstring& line : lines.GetLines())
        {
            if (&line != &lines.GetLines().front())
                m_text += L"\r\n";
            m_text += line;
        }
        m_charge = std::move(charge);
        m_file = file.GetText();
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
