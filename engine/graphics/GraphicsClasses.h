#pragma once

namespace vorn
{

// Registers every resource type of the graphics layer in the resource factory.
// Idempotent (the first registration of a name wins); the resource manager
// calls it when it is made.
void RegisterGraphicsClasses();

} // namespace vorn
