#include "engine/graphics/GraphicsClasses.h"

#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/resources/aCursor.h"
#include "engine/graphics/resources/aStringResource.h"

namespace vorn
{

void RegisterGraphicsClasses()
{
    aStringResource::RegisterInFactory();
    aCursor::RegisterInFactory();
    aImage::RegisterInFactory();
}

} // namespace vorn
