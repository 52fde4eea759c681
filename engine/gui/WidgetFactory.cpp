/*
 * A single factory that maps class words to creator functions and calls the matching one to make a
 * widget.
 */
#include "engine/gui/WidgetFactory.h"

#include "engine/core/ILog.h"

namespace vorn::GUI
{

WidgetFactory& WidgetFactory::GetInstance()
{
    static WidgetFactory factory;
    return factory;
}

bool WidgetFactory::Register(const std::string& className, Creator creator)
{
    // A null creator is refused, and emplace leaves an existing entry alone, so the first
    // registration wins.
    return creator != nullptr && m_creators.emplace(className, creator).second;
}

Widget* WidgetFactory::NewWidget(const std::string& className, const std::string& name) const
{
    const auto found = m_creators.find(className);
    if (found == m_creators.end())
    {
        LogFileOnly("WidgetFactory::NewWidget - cannot create widget '" + name + "' of unregistered class " +
                    className);
        return nullptr;
    }
    return found->second(name);
}

bool WidgetFactory::IsRegistered(const std::string& className) const
{
    return m_creators.count(className) != 0;
}

} // namespace vorn::GUI
