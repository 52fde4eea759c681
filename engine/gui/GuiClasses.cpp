#include "engine/gui/GuiClasses.h"

#include "engine/gui/Widget.h"
#include "engine/gui/WidgetFactory.h"

namespace vorn
{

void RegisterGuiClasses()
{
    GUI::WidgetFactory::GetInstance().Register("widget", &GUI::Widget::CreateWidget);
}

} // namespace vorn
