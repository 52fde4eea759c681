#pragma once

#include "engine/core/TextUtils.h"

#include <map>
#include <string>

namespace vorn::GUI
{

class Widget;

// Makes widgets by the class words of GUI scripts ("widget", "window" ...),
// compared without regard to case, so a class's own type name finds it too.
// The GUI layer's registration function fills it.
class WidgetFactory
{
public:
    using Creator = Widget* (*)(const std::string& name);

    static WidgetFactory& GetInstance();
    virtual ~WidgetFactory() = default;

    // A class word registered already keeps its first creator; false then.
    bool Register(const std::string& className, Creator creator);
    // Owned by the caller; null, logged to the file, for an unknown class.
    Widget* NewWidget(const std::string& className, const std::string& name) const;
    bool IsRegistered(const std::string& className) const;

private:
    WidgetFactory() = default;

    std::map<std::string, Creator, LessNoCaseCompare> m_creators;
};

} // namespace vorn::GUI
