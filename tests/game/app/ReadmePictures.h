// The README's pictures of the game, taken on the way by the OpenGL playthrough.
#pragma once

#include "engine/graphics/pictures/ImageDecode.h"
#include "tests/game/app/Playthrough.h"

#include <map>
#include <string>
#include <vector>

namespace vorn::test
{

// Each picture by name, at the game's size.
using ReadmePictures = std::map<std::string, DecodedPicture>;

// The steps, each also taking the pictures it is the moment for into taken.
std::vector<PlayStep> WithReadmePictures(std::vector<PlayStep> steps, ReadmePictures& taken);

// Empty when every picture was taken and the committed ones are near enough to
// them (or, with VORN_WRITE_README_PICTURES set, were written anew); else why not.
std::string CheckReadmePictures(const ReadmePictures& taken);

} // namespace vorn::test
