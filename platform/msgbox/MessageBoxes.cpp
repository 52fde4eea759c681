#include "platform/msgbox/MessageBoxes.h"

#include "platform/fs/Files.h"
#include "platform/sdl/SdlMessageBoxes.h"

#include <atomic>
#include <cstdio>

namespace vorn::platform
{

namespace
{

std::atomic<IMessageBoxes*> g_installedBoxes{nullptr};

IMessageBoxes& PDefaultBoxes()
{
    // Never destroyed: a box may be shown while static objects go away.
    static SdlMessageBoxes* const boxes = new SdlMessageBoxes();
    return *boxes;
}

} // namespace

IMessageBoxes& MessageBoxes()
{
    IMessageBoxes* const installed = g_installedBoxes.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : PDefaultBoxes();
}

void SetMessageBoxes(IMessageBoxes* boxes)
{
    g_installedBoxes.store(boxes, std::memory_order_release);
}

void WriteMessageBoxToStderr(const MessageBoxRequest& request)
{
    const std::string text = "[" + ToNativeName(request.caption) + "] " + ToNativeName(request.text) + "\n";
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

} // namespace vorn::platform
