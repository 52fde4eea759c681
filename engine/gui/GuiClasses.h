#pragma once

namespace vorn
{

// Registers every widget class of the GUI layer with the widget factory.
// Start-up and test fixtures call it once, after RegisterMediaClasses.
void RegisterGuiClasses();

} // namespace vorn
