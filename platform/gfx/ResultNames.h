#pragma once

#include "platform/gfx/DeviceTypes.h"

#include <string>

namespace vorn::platform::gfx
{

// The symbolic name of a result code as log lines print it ("D3D_OK",
// "D3DERR_DEVICELOST", "E_OUTOFMEMORY" ...); an unknown code gives its value in
// hexadecimal ("0x887600FF").
std::string ResultName(Result result);

} // namespace vorn::platform::gfx
