/*
 * Turns result codes into the symbolic names that log lines print, using a fixed table, and falls
 * back to the code's hexadecimal value for any code the table lacks.
 */
#include "platform/gfx/ResultNames.h"

#include <cstdio>

namespace vorn::platform::gfx
{

namespace
{

struct PNamedResult
{
    Result result;
    const char* name;
};

const PNamedResult kNames[] = {
    {Result::Ok, "D3D_OK"},
    {Result::Fail, "E_FAIL"},
    {Result::NotImplemented, "E_NOTIMPL"},
    {Result::OutOfMemory, "E_OUTOFMEMORY"},
    {Result::InvalidArg, "E_INVALIDARG"},
    {Result::DeviceLost, "D3DERR_DEVICELOST"},
    {Result::DeviceNotReset, "D3DERR_DEVICENOTRESET"},
    {Result::DriverInternalError, "D3DERR_DRIVERINTERNALERROR"},
    {Result::InvalidCall, "D3DERR_INVALIDCALL"},
    {Result::OutOfVideoMemory, "D3DERR_OUTOFVIDEOMEMORY"},
    {Result::NotFound, "D3DERR_NOTFOUND"},
    {Result::NotAvailable, "D3DERR_NOTAVAILABLE"},
    {Result::WrongTextureFormat, "D3DERR_WRONGTEXTUREFORMAT"},
    {Result::InvalidData, "D3DXERR_INVALIDDATA"},
    {Result::InputLost, "DIERR_INPUTLOST"},
    {Result::NotAcquired, "DIERR_NOTACQUIRED"},
};

} // namespace

std::string ResultName(Result result)
{
    // A linear scan where the first entry whose code matches wins.
    for (const PNamedResult& named : kNames)
    {
        if (named.result == result)
            return named.name;
    }
    // Sixteen bytes hold "0x", eight hex digits and the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<uint32_t>(result));
    return text;
}

} // namespace vorn::platform::gfx
