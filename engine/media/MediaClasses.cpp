#include "engine/media/MediaClasses.h"

namespace vorn
{

void RegisterMediaClasses()
{
}

} // namespace vorn
