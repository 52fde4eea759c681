/*
 * Registers the base visual object and each of the shown visual object subclasses with their
 * factory in one call, so callers need not name every class; a further class is registered by
 * adding its line to RegisterVizObjectClasses.
 */
#include "quest/objects/CVizObjAnimation.h"
#include "quest/objects/CVizObjMask.h"
#include "quest/objects/CVizObjParticles.h"
#include "quest/objects/CVizObjRectangle.h"
#include "quest/objects/CVizObjText.h"
#include "quest/objects/CVizObjTiledSprite.h"
#include "quest/objects/CVizObjVideo.h"

namespace qe
{

void RegisterVizObjectClasses()
{
    CVizObject::RegisterInFactory();
    CVizObjRectangle::RegisterInFactory();
    CVizObjSprite::RegisterInFactory();
    CVizObjMask::RegisterInFactory();
    CVizObjTiledSprite::RegisterInFactory();
    CVizObjAnimation::RegisterInFactory();
    CVizObjParticles::RegisterInFactory();
    CVizObjText::RegisterInFactory();
    CVizObjVideo::RegisterInFactory();
}

} // namespace qe
