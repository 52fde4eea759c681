/*
 * Turns the device's enums and state values into readable text. Each enum's numeric value indexes
 * a name table, and anything past the table's end reads "?". A state's value is named by picking
 * the table that matches the kind of value that state takes; values with no table come back as
 * decimal numbers. Enum names are returned as pointers to string literals; value names are
 * returned as std::string.
 */
#include "platform/gfx/DeviceNames.h"

#include <cstdio>

namespace vorn::platform::gfx
{

namespace
{

// N is deduced from the array, so the bound always matches the table's length; for example, with
// kFillNames (4 entries) 3 gives "Solid" and 7 gives "?".
template <size_t N> const char* PickName(const char* const (&names)[N], uint32_t index)
{
    return index < N ? names[index] : "?";
}

// These enums start at 1, so index 0 holds "?" and a value indexes its own name directly:
// Blend::Zero (1) gives "Zero", and a value of 0 gives "?".
const char* const kBlendNames[] = {"?",         "Zero",         "One",       "SrcColor",    "InvSrcColor", "SrcAlpha",
                                   "InvSrcAlpha", "DestAlpha", "InvDestAlpha", "DestColor", "InvDestColor"};
const char* const kCompareNames[] = {"?",       "Never",    "Less",         "Equal", "LessEqual",
                                     "Greater", "NotEqual", "GreaterEqual", "Always"};
const char* const kStencilOpNames[] = {"?", "Keep", "Zero", "Replace", "IncrSat", "DecrSat", "Invert", "Incr", "Decr"};
const char* const kFillNames[] = {"?", "Point", "Wireframe", "Solid"};
const char* const kTextureOpNames[] = {"?", "SelectArg1", "SelectArg2", "Modulate", "Add", "Subtract"};
const char* const kTextureArgNames[] = {"?", "Diffuse", "Texture"};
const char* const kFilterNames[] = {"?", "Point", "Linear"};

// Used for states whose values are plain numbers, and for states with no name table.
std::string Number(uint32_t value)
{
    return std::to_string(value);
}

} // namespace

const char* RenderStateName(RenderState state)
{
    // The order must match RenderState's declaration because the cast value is the index;
    // RenderState::Count (15) falls past the end and reads "?".
    static const char* const names[] = {"AlphaBlendEnable", "SrcBlend",     "DestBlend",        "AlphaTestEnable",
                                        "AlphaRef",         "AlphaFunc",    "StencilEnable",    "StencilFunc",
                                        "StencilRef",       "StencilMask",  "StencilWriteMask", "StencilFail",
                                        "StencilZFail",     "StencilPass",  "FillMode"};
    return PickName(names, uint32_t(state));
}

const char* TextureStageStateName(TextureStageState state)
{
    static const char* const names[] = {"ColorOp", "ColorArg1", "ColorArg2", "MinFilter", "MagFilter"};
    return PickName(names, uint32_t(state));
}

const char* PrimitiveTypeName(PrimitiveType type)
{
    static const char* const names[] = {"?",           "PointList",     "LineList",   "LineStrip",
                                        "TriangleList", "TriangleStrip", "TriangleFan"};
    return PickName(names, uint32_t(type));
}

const char* FormatName(Format format)
{
    // A switch, not a table, because the Format values are sparse (20 to 26, 73, 75 and
    // four-character codes); any other value reaches the "?" below.
    switch (format)
    {
    case Format::Unknown:
        return "Unknown";
    case Format::R8G8B8:
        return "R8G8B8";
    case Format::A8R8G8B8:
        return "A8R8G8B8";
    case Format::X8R8G8B8:
        return "X8R8G8B8";
    case Format::R5G6B5:
        return "R5G6B5";
    case Format::X1R5G5B5:
        return "X1R5G5B5";
    case Format::A1R5G5B5:
        return "A1R5G5B5";
    case Format::A4R4G4B4:
        return "A4R4G4B4";
    case Format::D15S1:
        return "D15S1";
    case Format::D24S8:
        return "D24S8";
    case Format::DXT1:
        return "DXT1";
    case Format::DXT2:
        return "DXT2";
    case Format::DXT3:
        return "DXT3";
    case Format::DXT4:
        return "DXT4";
    case Format::DXT5:
        return "DXT5";
    }
    return "?";
}

std::string RenderStateValueName(RenderState state, uint32_t value)
{
    switch (state)
    {
    case RenderState::AlphaBlendEnable:
    case RenderState::AlphaTestEnable:
    case RenderState::StencilEnable:
        // Only 0 and 1 are named; any other value prints as its number, so 2 gives "2".
        return value == 0 ? "false" : value == 1 ? "true" : Number(value);
    case RenderState::SrcBlend:
    case RenderState::DestBlend:
        return PickName(kBlendNames, value);
    case RenderState::AlphaFunc:
    case RenderState::StencilFunc:
        return PickName(kCompareNames, value);
    case RenderState::StencilFail:
    case RenderState::StencilZFail:
    case RenderState::StencilPass:
        return PickName(kStencilOpNames, value);
    case RenderState::FillMode:
        return PickName(kFillNames, value);
    // AlphaRef, StencilRef and the two masks take plain numbers, as does any value outside the
    // enum.
    default:
        return Number(value);
    }
}

std::string TextureStageValueName(TextureStageState state, uint32_t value)
{
    switch (state)
    {
    case TextureStageState::ColorOp:
        return PickName(kTextureOpNames, value);
    case TextureStageState::ColorArg1:
    case TextureStageState::ColorArg2:
        return PickName(kTextureArgNames, value);
    case TextureStageState::MinFilter:
    case TextureStageState::MagFilter:
        return PickName(kFilterNames, value);
    default:
        return Number(value);
    }
}

} // namespace vorn::platform::gfx
