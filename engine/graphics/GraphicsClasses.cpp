/*
 * Registers aStringResource, aCursor, aImage, aMask, aAdvAnim, Sprite and aFont with the resource
 * factory, each through its own class's RegisterInFactory.
 */
#include "engine/graphics/GraphicsClasses.h"

#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aAdvAnim.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aCursor.h"
#include "engine/graphics/resources/aStringResource.h"

namespace vorn
{

void RegisterGraphicsClasses()
{
    // A new graphics resource type needs its own call added to this list.
    aStringResource::RegisterInFactory();
    aCursor::RegisterInFactory();
    aImage::RegisterInFactory();
    aMask::RegisterInFactory();
    aAdvAnim::RegisterInFactory();
    Sprite::RegisterInFactory();
    aFont::RegisterInFactory();
}

} // namespace vorn
