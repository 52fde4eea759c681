#pragma once

#include <cstdint>

namespace vorn::platform::gfx
{
class IDevice;
class IIndexBuffer;
class IVertexBuffer;
} // namespace vorn::platform::gfx

// What every particle system shares: the sine table and the draw buffers, with
// the count of systems alive. Systems are built on loader threads too (the
// systems of a particles group), so the count is atomic and the table is filled
// once under a once-flag at the first construction; the buffers are made on the
// drawing thread at the first draw and released with the last system.
namespace vorn::particles
{

// Vertices and indices of the shared buffers: four and six per particle.
constexpr uint32_t kBufferVertices = 8000;
constexpr uint32_t kBufferIndices = 12000;

// Fills the sine table unless it is filled; every construction does it.
void FillSinTableOnce();
void AddSharedReference();
void ReleaseSharedReference();
uint32_t SharedReferenceCount();
bool HasSharedBuffers();

struct DrawBuffers
{
    platform::gfx::IVertexBuffer* vertices = nullptr;
    platform::gfx::IIndexBuffer* indices = nullptr;
};
// The buffers on device, made when missing (or made on another device);
// both null, once logged, when they cannot be made.
DrawBuffers AcquireDrawBuffers(platform::gfx::IDevice* device);

// From the 4096-entry table (filled by the first construction or by
// FillSinTableOnce): units = angle * 65536 / (2 pi), truncated;
// sine = entry (units >> 4), cosine = entry ((units + 16384) >> 4).
void SinCos(float angle, float& sine, float& cosine);

} // namespace vorn::particles
