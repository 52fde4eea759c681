#pragma once

namespace vorn
{

// Registers every resource type of the media layer in the resource factory.
// Start-up and test fixtures call it once, after RegisterGraphicsClasses.
void RegisterMediaClasses();

} // namespace vorn
