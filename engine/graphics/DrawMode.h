#pragma once

#include <cstdint>

namespace vorn
{

// The draw-mode word that picture, particle and object drawing set before they
// draw and put back after: bits 0-3 the blend mode, bits 8-11 the texture
// colour operation; the other bits are ignored.
using DrawMode = uint32_t;

enum BlendMode : uint32_t
{
    BLEND_NORMAL = 0,   // alpha blending
    BLEND_ADDITIVE = 1, // adds the picture weighted by its alpha
    BLEND_MULTIPLY = 2, // multiplies the screen by the picture's colour
    BLEND_STENCIL = 3,  // draws nothing visible; writes the picture's shape into the stencil
    BLEND_SUB = 4,      // darkens the screen by the picture's alpha
    BLEND_AND = 5,      // keeps the screen only where the picture is opaque
};

// Texture colour operations of the word's bits 8-11.
enum ColorOpMode : uint32_t
{
    COLOROP_MODULATE = 0,     // texture x vertex colour
    COLOROP_ADD = 1,          // texture + vertex colour
    COLOROP_SUBTRACT = 2,     // texture - vertex colour
    COLOROP_REV_SUBTRACT = 3, // vertex colour - texture
    COLOROP_DIFFUSE = 4,      // vertex colour only
};

inline uint32_t GetBlendMode(DrawMode mode) { return mode & 0xFu; }
inline uint32_t GetColorOpMode(DrawMode mode) { return (mode >> 8) & 0xFu; }
inline DrawMode MakeDrawMode(uint32_t blend, uint32_t colorOp) { return (blend & 0xFu) | ((colorOp & 0xFu) << 8); }

} // namespace vorn
