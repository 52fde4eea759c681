#pragma once

namespace vorn
{

// Registers every resource type of the graphics layer in the resource factory.
// Start-up and test fixtures call it once, after RegisterCoreClasses; a second
// call changes nothing (the first registration of a name wins).
void RegisterGraphicsClasses();

} // namespace vorn
