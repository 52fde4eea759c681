// ".anim" files as the loader reads them, then played: any text loads, and
// playing it ends every call, whatever rates, speeds, loops and frames it names.
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/pictures/aAdvAnim.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace
{

// Every texture name stands for a picture of a size made from the name.
vorn::advAnim::Texture PLookup(const std::string& name)
{
    uint32_t hash = 2166136261u;
    for (const char c : name)
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    return vorn::advAnim::Texture{nullptr, 1 + hash % 512, 1 + (hash >> 9) % 512};
}

void PCheck(const vorn::aAdvAnim& anim, size_t size)
{
    for (const auto& [name, block] : anim.GetBlocks())
    {
        if (block.GetOwner() != &anim ||
            block.GetFrames().size() > vorn::advAnim::aAdvAnimBlock::MAX_FRAMES + size)
            __builtin_trap();
    }
    const float speed = anim.GetSpeed();
    if (!(speed > 0.0f) || speed > vorn::aAdvAnim::MAX_SPEED)
        __builtin_trap();
    for (const vorn::advAnim::PlayEntry& entry : anim.GetPlayList())
    {
        if (entry.fps < vorn::aAdvAnim::MIN_FPS || entry.fps > vorn::aAdvAnim::MAX_FPS)
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorn::aFileSystem::aOptionsFile file;
    file.Parse(std::string(reinterpret_cast<const char*>(data), size));
    vorn::aAdvAnim anim;
    anim.LoadFromOptions(file, PLookup);
    PCheck(anim, size);

    const std::unique_ptr<vorn::aResource> copy(vorn::aAdvAnim::CloneInstance(&anim));
    PCheck(static_cast<const vorn::aAdvAnim&>(*copy), size);

    anim.Play();
    for (const float dt : {0.02f, 0.5f, 3.0f, 1e9f})
    {
        anim.Update(dt);
        vorn::Rect rect;
        anim.GetFrameRect(rect, vorn::FLIP_FULL);
        if (anim.HitTest(rect.x, rect.y, vorn::FLIP_HORZ) != 0)
            __builtin_trap();
    }
    anim.SetReverse(!anim.IsReverse());
    anim.SetFrame(anim.GetTotalFrames() / 2);
    anim.Update(0.25f);
    anim.SetFrame(1);
    anim.Update(0.25f);
    return 0;
}
