#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/graphics/resources/aResource.h"

#include <string>

namespace vorn
{

// One user-visible text. A "txt" file becomes one such resource named after the
// file; a "strings" file is a table whose every entry becomes a resource of its
// own under its id, in the loading task's group.
class aStringResource : public aResource
{
    VORN_FACTORY_CLASS(aStringResource, aResource, "String")

public:
    aStringResource() = default;
    // A text the program makes itself, outside the memory account.
    explicit aStringResource(std::wstring text);
    // The text's bytes count against the memory account with the charge; file
    // is named when a copy is refused.
    aStringResource(std::wstring text, aMemoryCharge charge, std::wstring file);
    // A copy holds its text against the account too; where the account has no
    // room it is made empty, with a line naming the file.
    aStringResource(const aStringResource& other);
    aStringResource& operator=(const aStringResource&) = delete;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // "txt": true with the lines joined by CR LF. "strings": registers every
    // entry with the manager and answers false, so that the file's own object is
    // not registered. Any other extension (the case counts): false. A text the
    // memory account refuses is not loaded, an entry so refused is left out.
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;

    const std::wstring& GetText() const { return m_text; }

private:
    std::wstring m_text;
    aMemoryCharge m_charge;
    std::wstring m_file;
};

} // namespace vorn
