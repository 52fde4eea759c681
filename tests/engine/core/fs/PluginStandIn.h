#pragma once

#include "engine/core/fs/aFileSysPlugin.h"

#include <memory>
#include <string>

namespace vorn::test
{

// While it lives, a core that builds its plug-ins makes the one registered as
// name a Plugin instead (a disk that fails as a test asks).
template <class Plugin> class PluginStandIn
{
public:
    explicit PluginStandIn(std::string name) : m_name(std::move(name))
    {
        auto& registry = aFileSystem::aFileSysPlugin::GetRegistry();
        const auto found = registry.find(m_name);
        if (found != registry.end())
            m_saved = std::make_unique<aFileSystem::aFileSysPlugin::FactoryEntry>(found->second);
        registry[m_name] = {[]() -> aFileSystem::aFileSysPlugin* { return new Plugin(); },
                            [](const aFileSystem::aFileSysPlugin*) -> aFileSystem::aFileSysPlugin*
                            { return new Plugin(); }};
    }
    ~PluginStandIn()
    {
        auto& registry = aFileSystem::aFileSysPlugin::GetRegistry();
        if (m_saved)
            registry[m_name] = *m_saved;
        else
            registry.erase(m_name);
    }
    PluginStandIn(const PluginStandIn&) = delete;
    PluginStandIn& operator=(const PluginStandIn&) = delete;

private:
    std::string m_name;
    std::unique_ptr<aFileSystem::aFileSysPlugin::FactoryEntry> m_saved;
};

} // namespace vorn::test
