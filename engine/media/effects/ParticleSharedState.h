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

// Particle work, one particle made or moved one step, that all systems together
// may do in one frame of the game. The account lets in about five million
// particles, and a burst of a million took 3.7 s in one call (sanitizer build):
// past this, a burst's rest waits for the next frames and a system's steps wait
// with their time dropped, so that no frame pays for more. A made particle cost
// about 3.6 us in the sanitizer build and far less in the game's own.
constexpr uint64_t kWorkPerFrame = 150000;

// A frame of the game starts: the systems' work starts anew. Outside frames
// (before the first, after EndFrames: tools, tests), each outermost call of a
// system or group is a frame of its own. Main thread only, as playing is.
// A system passes lastWorked, the frame it last got work in: the systems that
// waited longest in the last frame are owed what they asked for, and the others
// leave it to them, so that systems early in the update order cannot keep the
// later ones waiting for good.
void StartFrame();
void EndFrames();
uint64_t Frame();
uint64_t WorkLeft(uint64_t lastWorked);
void SpendWork(uint64_t count, uint64_t lastWorked);
// A system that got no more work this frame asks for need in the next.
void Waits(uint64_t lastWorked, uint64_t need);

// A call of a system or group that does particle work.
class WorkScope
{
public:
    WorkScope();
    ~WorkScope();
    WorkScope(const WorkScope&) = delete;
    WorkScope& operator=(const WorkScope&) = delete;
};

} // namespace vorn::particles
