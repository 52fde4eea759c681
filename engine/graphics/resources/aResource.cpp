/*
 * Supplies the base behaviour every resource type inherits, and the checks a type's Load runs
 * against what its file was sized at before loading. FindResourceProperty looks up a folder
 * property. GetDecodedBytesFromHead falls back on the virtual GetDecodedBytes. The two
 * PWithinSized checks compare against limits set on the object before its load; the default
 * UINT64_MAX sets no bound. Each check logs any refusal itself.
 */
#include "engine/graphics/resources/aResource.h"

#include "engine/core/ILog.h"

namespace vorn
{

const std::string* FindResourceProperty(const ResourceProperties* const properties, const std::string& key)
{
    if (properties == nullptr)
        return nullptr;
    // A linear scan in file order, so for a repeated key only its first value is ever returned.
    for (const ResourceProperty& pair : *properties)
    {
        if (pair.first == key)
            return &pair.second;
    }
    return nullptr;
}

uint32_t aResource::GetAvgCreationSpeed(const std::wstring& extension) const
{
    LogLineW(L"vorn::aResource::GetAvgCreationSpeed(). Not defined creation speed for type [" + extension + L"] !");
    return 200;
}

bool aResource::OnAddToTask(const aFileSystem::aPath&, const aFileSystem::aPath*, const std::string&, bool*)
{
    return true;
}

uint64_t aResource::GetDecodedBytes(const aFileSystem::aPath&, const ResourceProperties*) const
{
    return 0;
}

bool aResource::GetDecodedBytesFromHead(const aFileSystem::aPath& file, const ResourceProperties* properties,
                                        uint64_t& decoded) const
{
    // A type that overrides only GetDecodedBytes is sized from its head through this, and this
    // base always reports success.
    decoded = GetDecodedBytes(file, properties);
    return true;
}

bool aResource::PWithinSized(const uint64_t decoded, const aFileSystem::aPath& file) const
{
    // The reserve is asked only within the bound. Sized at 1000, a decoded 800 goes to the
    // reserve, while 1200 is refused without asking it.
    if (decoded <= m_sizedDecodedBytes)
        return m_reserve == nullptr || m_reserve(decoded, file);
    LogLineW(L"vorn::aResource::Load(). " + file.GetText(true) + L" refused: it states " + std::to_wstring(decoded) +
             L" decoded bytes, past the " + std::to_wstring(m_sizedDecodedBytes) +
             L" it was sized at before its load (written again since).");
    return false;
}

bool aResource::PWithinSizedFile(const uint64_t bytes, const aFileSystem::aPath& file) const
{
    // With the default UINT64_MAX every byte count passes.
    if (bytes <= m_sizedFileBytes)
        return true;
    LogLineW(L"vorn::aResource::Load(). " + file.GetText(true) + L" refused: it holds " + std::to_wstring(bytes) +
             L" bytes, past the " + std::to_wstring(m_sizedFileBytes) +
             L" it held when it was queued (written again since).");
    return false;
}

} // namespace vorn
