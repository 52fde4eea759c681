/*
 * Chooses the adapter factory: a maker installed by SetAdapterMaker, guarded by a mutex, or else
 * the OpenGL adapter.
 */
#include "platform/gfx/Device.h"

#include <mutex>

namespace vorn::platform::gfx
{

namespace
{

std::mutex g_makerLock;
AdapterMaker g_maker;

} // namespace

std::unique_ptr<IAdapter> CreateAdapter()
{
    AdapterMaker maker;
    {
        const std::lock_guard<std::mutex> guard(g_makerLock);
        // The maker is copied under the lock and called outside it, so a maker that calls
        // SetAdapterMaker does not deadlock.
        maker = g_maker;
    }
    return maker ? maker() : CreateOpenGLAdapter();
}

void SetAdapterMaker(AdapterMaker maker)
{
    const std::lock_guard<std::mutex> guard(g_makerLock);
    g_maker = std::move(maker);
}

} // namespace vorn::platform::gfx
