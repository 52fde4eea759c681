#include "engine/graphics/resources/aResource.h"

#include "engine/core/ILog.h"

namespace vorn
{

const std::string* FindResourceProperty(const ResourceProperties* const properties, const std::string& key)
{
    if (properties == nullptr)
        return nullptr;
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

} // namespace vorn
