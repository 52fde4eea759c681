#include "quest/script/LuaEngineWork.h"

#include "engine/core/fs/aFileSystem.h"
#include "quest/script/LuaBudget.h"

namespace qe
{

uint64_t LuaStatedBytes(const vorn::aFileSystem::aPath& path)
{
    uint32_t size = 0;
    return vorn::aFileSystem::GetFileSizeByPath(path, size) ? size : 0;
}

void LuaChargeFileWork(lua_State* L, uint64_t bytes, double secondsPerByte, const char* doing)
{
    if (bytes > 0)
        LuaChargeSeconds(L, static_cast<double>(bytes) * secondsPerByte, doing, LuaWork::Engine);
}

} // namespace qe
