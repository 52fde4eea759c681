/*
 * Fills the widget factory's table of type names. Each lowercase name a layout can ask for is
 * paired with its class's CreateWidget, which builds a widget of that class under a given name;
 * only the creator functions are stored here, and no widget is built.
 */
#include "engine/gui/GuiClasses.h"

#include "engine/gui/Checkbox.h"
#include "engine/gui/EditBox.h"
#include "engine/gui/ImageButton.h"
#include "engine/gui/ListBox.h"
#include "engine/gui/Memo.h"
#include "engine/gui/OptionButton.h"
#include "engine/gui/RadioButton.h"
#include "engine/gui/Scrollbar.h"
#include "engine/gui/Shape.h"
#include "engine/gui/Slider.h"
#include "engine/gui/Spinner.h"
#include "engine/gui/StaticImage.h"
#include "engine/gui/StaticText.h"
#include "engine/gui/StyleButton.h"
#include "engine/gui/Widget.h"
#include "engine/gui/Window.h"
#include "engine/gui/WidgetFactory.h"

namespace vorn
{

void RegisterGuiClasses()
{
    // The factory is a single shared instance, so every name registered here is visible to any
    // later lookup through GetInstance.
    GUI::WidgetFactory& factory = GUI::WidgetFactory::GetInstance();
    factory.Register("widget", &GUI::Widget::CreateWidget);
    factory.Register("window", &GUI::Window::CreateWidget);
    factory.Register("checkbox", &GUI::Checkbox::CreateWidget);
    // The key is all lowercase even where the class's own type name is not: Editbox reports
    // "Editbox" and Listbox registers under "listbox".
    factory.Register("editbox", &GUI::Editbox::CreateWidget);
    factory.Register("imagebutton", &GUI::ImageButton::CreateWidget);
    factory.Register("memo", &GUI::Memo::CreateWidget);
    factory.Register("optionbutton", &GUI::OptionButton::CreateWidget);
    factory.Register("radiobutton", &GUI::RadioButton::CreateWidget);
    factory.Register("stylebutton", &GUI::StyleButton::CreateWidget);
    factory.Register("shape", &GUI::Shape::CreateWidget);
    factory.Register("slider", &GUI::Slider::CreateWidget);
    factory.Register("scrollbar", &GUI::Scrollbar::CreateWidget);
    factory.Register("staticimage", &GUI::StaticImage::CreateWidget);
    factory.Register("statictext", &GUI::StaticText::CreateWidget);
    factory.Register("spinner", &GUI::Spinner::CreateWidget);
    factory.Register("listbox", &GUI::Listbox::CreateWidget);
}

} // namespace vorn
