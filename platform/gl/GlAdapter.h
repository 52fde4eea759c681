#pragma once

#include "platform/gfx/Device.h"

#include <memory>
#include <vector>

namespace vorn::platform::gfx
{

// The adapter on SDL and OpenGL: the desktop's display modes, and the driver's
// name and limits read once from a context made for the purpose.
class GlAdapter : public IAdapter
{
public:
    // Null when SDL's video or an OpenGL 3.3 core context is unavailable.
    static std::unique_ptr<GlAdapter> Create();
    ~GlAdapter() override;

    Result GetIdentifier(AdapterIdentifier& out) override;
    Result GetDesktopMode(DisplayMode& out) override;
    uint32_t GetModeCount() override;
    Result EnumMode(uint32_t index, DisplayMode& out) override;
    Result GetCaps(DeviceType type, Caps& out) override;
    Result CheckDepthStencilMatch(DeviceType type, Format adapterFormat, Format renderTargetFormat,
                                  Format depthStencilFormat) override;
    Result CreateDevice(DeviceType type, uint32_t behaviour, const PresentParameters& params,
                        std::unique_ptr<IDevice>& out) override;

private:
    GlAdapter() = default;
    bool PProbe();

    AdapterIdentifier m_identifier;
    uint32_t m_maxTextureSize = 0;
    std::vector<DisplayMode> m_modes;
};

} // namespace vorn::platform::gfx
