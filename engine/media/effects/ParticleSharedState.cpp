/*
 * Holds what all particle systems share: a sine table filled once, a count of live systems, one
 * pair of draw buffers tied to the device they were made on, and a per-frame account of particle
 * work. AddSharedReference and ReleaseSharedReference keep the count, and the last release frees
 * the buffers under their mutex. AcquireDrawBuffers makes the buffers lazily on first draw. On the
 * main thread, StartFrame opens each frame's budget and WorkScope marks each system call.
 * WorkLeft, SpendWork and Waits meter the budget, so that the systems that waited longest in one
 * frame get their share first in the next.
 */
#include "engine/media/effects/ParticleSharedState.h"

#include "engine/core/ILog.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/ResultNames.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>

namespace vorn::particles
{

using platform::gfx::Failed;
using platform::gfx::Result;
using platform::gfx::ResultName;

namespace
{

// A power of two, so indices wrap with the mask kSinEntries - 1.
constexpr int kSinEntries = 4096;

float g_sinTable[kSinEntries];
std::once_flag g_sinFilled;
std::atomic<uint32_t> g_references{0};

// The work of the frame (main thread only).
bool g_inFrames = false;
// Work still unspent in this frame, or in the current outermost call when outside frames.
uint64_t g_workLeft = kWorkPerFrame;
int g_workDepth = 0;
// Counts StartFrame calls; it does not move outside frames.
uint64_t g_frame = 0;
// The longest waiters of the last frame (their last frame of work) and what they
// are owed in this one; gathered for the next.
constexpr uint64_t kNoWaiter = UINT64_MAX;
// With kNoWaiter as the oldest, every lastWorked ranks as oldest in WorkLeft, so no share is held
// back.
uint64_t g_oldest = kNoWaiter;
uint64_t g_owed = 0;
uint64_t g_nextOldest = kNoWaiter;
uint64_t g_nextOwed = 0;

void PForgetWaiters()
{
    g_oldest = g_nextOldest = kNoWaiter;
    g_owed = g_nextOwed = 0;
}

// All three fields are read and written only under mutex, since releases can come from any thread
// that drops a system.
struct PBuffers
{
    std::mutex mutex;
    std::shared_ptr<platform::gfx::IVertexBuffer> vertices;
    std::shared_ptr<platform::gfx::IIndexBuffer> indices;
    const platform::gfx::IDevice* device = nullptr; // the one they were made on, or tried on
};

// A function-local static is initialised once even under concurrent first calls, so the mutex
// exists before anyone locks it.
PBuffers& Buffers()
{
    static PBuffers buffers;
    return buffers;
}

// Entry i holds sin(2 pi i / 4096): entry 1024 is 1 and entry 2048 is about 0.
void FillSinTable()
{
    for (int i = 0; i < kSinEntries; ++i)
        g_sinTable[i] = float(std::sin(2.0 * M_PI * double(i) / double(kSinEntries)));
}

void Log(const char* what, Result result)
{
    LogLine(std::string("aParticleSystem. ") + what + " " + ResultName(result));
}

// Clears the old pair and records device before trying, so a failure leaves both null and is not
// retried on that device. Vertices get z 0 and rhw 1 once, because Render writes only position,
// colour and texture coordinates. The pair is stored only when every step has succeeded.
void PCreate(PBuffers& shared, platform::gfx::IDevice* device)
{
    shared.vertices.reset();
    shared.indices.reset();
    shared.device = device;

    std::shared_ptr<platform::gfx::IVertexBuffer> vertices;
    Result result = device->CreateVertexBuffer(kBufferVertices, vertices);
    if (Failed(result))
    {
        Log("Vertex buffer creation failed", result);
        return;
    }
    platform::gfx::TexturedVertex* vertex = nullptr;
    result = vertices->Lock(0, kBufferVertices, vertex);
    if (Failed(result))
    {
        Log("Vertex buffer lock failed", result);
        return;
    }
    for (uint32_t i = 0; i < kBufferVertices; ++i)
    {
        vertex[i].z = 0.0f;
        vertex[i].rhw = 1.0f;
    }
    result = vertices->Unlock();
    if (Failed(result))
    {
        Log("Vertex buffer unlock failed", result);
        return;
    }

    std::shared_ptr<platform::gfx::IIndexBuffer> indices;
    result = device->CreateIndexBuffer(kBufferIndices, indices);
    if (Failed(result))
    {
        Log("Index buffer creation failed", result);
        return;
    }
    uint16_t* index = nullptr;
    result = indices->Lock(0, kBufferIndices, index);
    if (Failed(result))
    {
        Log("Index buffer lock failed", result);
        return;
    }
    // Quad k uses vertices 4k to 4k+3 as triangles (4k, 4k+2, 4k+1) and (4k+1, 4k+2, 4k+3). 12000
    // / 6 gives 2000 quads, matching 8000 / 4 vertices, and the largest index, 7999, fits in 16
    // bits.
    for (uint32_t k = 0; k < kBufferIndices / 6; ++k)
    {
        const uint16_t first = uint16_t(k * 4);
        uint16_t* const out = index + size_t(k) * 6;
        out[0] = first;
        out[1] = uint16_t(first + 2);
        out[2] = uint16_t(first + 1);
        out[3] = uint16_t(first + 1);
        out[4] = uint16_t(first + 2);
        out[5] = uint16_t(first + 3);
    }
    result = indices->Unlock();
    if (Failed(result))
    {
        Log("Index buffer unlock failed", result);
        return;
    }
    shared.vertices = std::move(vertices);
    shared.indices = std::move(indices);
}

} // namespace

// With call_once, concurrent callers block until the one chosen has filled the table.
void FillSinTableOnce()
{
    std::call_once(g_sinFilled, FillSinTable);
}

// The table is filled before the count rises, so any counted system can read it.
void AddSharedReference()
{
    FillSinTableOnce();
    g_references.fetch_add(1);
}

void ReleaseSharedReference()
{
    // fetch_sub returns the old value, so only the call that takes the count from 1 to 0 goes on.
    if (g_references.fetch_sub(1) != 1)
        return;
    PBuffers& shared = Buffers();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    // A system made since then keeps them.
    if (g_references.load() != 0)
        return;
    shared.vertices.reset();
    shared.indices.reset();
    shared.device = nullptr;
}

uint32_t SharedReferenceCount()
{
    return g_references.load();
}

bool HasSharedBuffers()
{
    PBuffers& shared = Buffers();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.vertices != nullptr && shared.indices != nullptr;
}

// A null device gets no buffers, and the record is left as it is. A device other than the recorded
// one gets a fresh PCreate, which drops the old pair. The raw pointers returned come from the
// shared pointers held here.
DrawBuffers AcquireDrawBuffers(platform::gfx::IDevice* device)
{
    PBuffers& shared = Buffers();
    const std::lock_guard<std::mutex> lock(shared.mutex);
    if (device == nullptr)
        return {};
    // A failed creation is not tried again on the same device every frame.
    if (shared.device != device)
        PCreate(shared, device);
    return DrawBuffers{shared.vertices.get(), shared.indices.get()};
}

// 10430.378 is 65536 / (2 pi), so a turn is 65536 units and each entry covers 16 units; adding
// 16384 units, a quarter turn, gives the cosine. For pi/2 the units are 16384: the sine is entry
// 1024 (1) and the cosine entry 2048 (about 0). For -pi/2, -16384 shifts to -1024, which the mask
// turns into 3072, so the sine is -1.
void SinCos(const float angle, float& sine, float& cosine)
{
    const float scaled = angle * 10430.378f;
    // Angles far outside one turn (or NaN) come only from damaged settings.
    const int32_t units = scaled > -1.0e9f && scaled < 1.0e9f ? int32_t(scaled) : 0;
    // When units is forced to 0, the result is sine 0 and cosine 1.
    sine = g_sinTable[(units >> 4) & (kSinEntries - 1)];
    cosine = g_sinTable[((units + 16384) >> 4) & (kSinEntries - 1)];
}

// Makes the waiters recorded during the last frame this frame's oldest, caps what they are owed at
// one frame's work, and starts recording afresh.
void StartFrame()
{
    g_inFrames = true;
    g_workLeft = kWorkPerFrame;
    ++g_frame;
    g_oldest = g_nextOldest;
    g_owed = std::min(g_nextOwed, kWorkPerFrame);
    g_nextOldest = kNoWaiter;
    g_nextOwed = 0;
}

void EndFrames()
{
    g_inFrames = false;
    g_workLeft = kWorkPerFrame;
    PForgetWaiters();
}

uint64_t Frame()
{
    return g_frame;
}

// A system that last worked no later than the oldest waiter sees all the work left; any other sees
// it minus what is still owed. With 150000 left, oldest 5 and owed 40000, lastWorked 5 sees 150000
// and lastWorked 7 sees 110000.
uint64_t WorkLeft(const uint64_t lastWorked)
{
    if (lastWorked <= g_oldest)
        return g_workLeft;
    return g_workLeft > g_owed ? g_workLeft - g_owed : 0;
}

// Both subtractions stop at 0. Work spent by an oldest waiter also pays off what it is owed.
void SpendWork(const uint64_t count, const uint64_t lastWorked)
{
    g_workLeft = count < g_workLeft ? g_workLeft - count : 0;
    if (lastWorked <= g_oldest)
        g_owed = count < g_owed ? g_owed - count : 0;
}

// A strictly older lastWorked replaces next frame's oldest and resets its owed sum; an equal one
// adds its need. Each need and the sum are capped, so two waiters from frame 3 asking 100000 each
// leave 150000 owed.
void Waits(const uint64_t lastWorked, const uint64_t need)
{
    if (!g_inFrames)
        return;
    if (lastWorked < g_nextOldest)
    {
        g_nextOldest = lastWorked;
        g_nextOwed = 0;
    }
    if (lastWorked == g_nextOldest)
        g_nextOwed = std::min(g_nextOwed + std::min(need, kWorkPerFrame), kWorkPerFrame);
}

// Only the outermost scope outside frames resets the account, so nested scopes share the budget it
// opened.
WorkScope::WorkScope()
{
    if (g_workDepth++ == 0 && !g_inFrames)
    {
        g_workLeft = kWorkPerFrame;
        PForgetWaiters();
    }
}

WorkScope::~WorkScope()
{
    --g_workDepth;
}

} // namespace vorn::particles
