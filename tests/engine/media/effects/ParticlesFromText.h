#pragma once

#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/media/effects/aParticleSystem.h"
#include "engine/media/effects/aParticlesGroup.h"

#include <memory>
#include <string>

namespace vorn::test
{

// A particle system read from ".psys" lines, drawn with a small white texture:
// a resource for users that look particles up by name.
inline std::shared_ptr<aParticleSystem> SystemFromLines(const std::string& lines)
{
    auto system = std::make_shared<aParticleSystem>();
    aFileSystem::AnsiFile file;
    file.AddText(lines, true);
    system->ReadSettings(file, "");
    aImage image;
    image.Create(2, 2);
    system->SetSprite(Sprite(image, Rect(0, 0, 2, 2)));
    return system;
}

// A particles group from the text of its ini file, one section a system.
inline std::shared_ptr<aParticlesGroup> GroupFromIni(const std::string& text)
{
    aFileSystem::aOptionsFile ini;
    ini.Parse(text);
    auto group = std::make_shared<aParticlesGroup>();
    group->ReadGroup(ini, "");
    return group;
}

} // namespace vorn::test
