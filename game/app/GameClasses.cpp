#include "game/app/GameClasses.h"

#include "game/ui/CSplashImage.h"
#include "game/ui/CSplashVideo.h"

void RegisterGameClasses()
{
    CSplashImage::RegisterInFactory();
    CSplashVideo::RegisterInFactory();
}
