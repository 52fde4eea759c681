#pragma once

#include "platform/gfx/DeviceTypes.h"

#include <string>

// Readable names of the device's enums, for records and log lines.
namespace vorn::platform::gfx
{

const char* RenderStateName(RenderState state);
const char* TextureStageStateName(TextureStageState state);
const char* PrimitiveTypeName(PrimitiveType type);
const char* FormatName(Format format);
// A state's value by the kind of value the state takes ("SrcAlpha", "Equal",
// "true", "255" ...).
std::string RenderStateValueName(RenderState state, uint32_t value);
std::string TextureStageValueName(TextureStageState state, uint32_t value);

} // namespace vorn::platform::gfx
