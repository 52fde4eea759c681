#pragma once

namespace vorn
{

// Registers the classes of the engine core: the file-system plug-ins that
// aFSCore::RegisterPlugins makes by name. Start-up and test fixtures call it
// once, before the other layers' functions; a second call changes nothing (the
// first registration of a name wins).
void RegisterCoreClasses();

} // namespace vorn
