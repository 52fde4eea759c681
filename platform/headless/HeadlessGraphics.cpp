/*
 * Implements the scripted machine and the adapter over it. HeadlessGraphics keeps the ordered call
 * record, the per-op queues of scripted failures and the cooperative-level queue and standing
 * value, all behind one mutex. The test fills these and reads the record back, while the backend
 * consumes the scripts and appends to the record. Each HeadlessAdapter query first asks Scripted
 * for its op, and runs its own checks only if the script let the call through. It then answers
 * from the machine's public fields and records the call with its result.
 */
#include "platform/headless/HeadlessGraphics.h"

#include "platform/gfx/DeviceBase.h"
#include "platform/gfx/DeviceNames.h"
#include "platform/headless/HeadlessDevice.h"

#include <algorithm>
#include <cstdio>

namespace vorn::platform::gfx
{

// Starts the machine as a capable windowed adapter, so a test only changes what it wants to fail.
// modes starts empty, so EnumMode answers InvalidCall for every index until the test adds some.
HeadlessGraphics::HeadlessGraphics()
{
    identifier.description = "Headless recording device";
    identifier.driver = "headless";
    desktop = DisplayMode{1024, 768, 60, Format::X8R8G8B8};
    caps.canRenderWindowed = true;
    caps.canManageResource = true;
    caps.dynamicTextures = true;
    caps.intervalImmediate = true;
    caps.intervalOne = true;
    caps.textureVideoMemory = true;
    caps.hwTransformAndLight = true;
    caps.srcBlendSrcAlpha = true;
    caps.destBlendInvSrcAlpha = true;
    caps.destBlendOne = true;
    caps.maxTextureWidth = DeviceBase::kMaxTextureSize;
    caps.maxTextureHeight = DeviceBase::kMaxTextureSize;
    caps.maxTextureAspectRatio = DeviceBase::kMaxTextureSize;
    caps.textureAlpha = true;
    caps.maxPrimitiveCount = 0xFFFFF;
    depthFormats = {Format::D24S8, Format::D15S1};
}

void HeadlessGraphics::QueueCooperativeLevel(Result result)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_cooperativeQueue.push_back(result);
}

void HeadlessGraphics::SetCooperativeLevel(Result result)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_cooperative = result;
}

// Each call appends times copies to op's queue. So FailNext(op, A, 2) then FailNext(op, B) fails
// the next two calls with A and the third with B. times of zero or less queues nothing.
void HeadlessGraphics::FailNext(HeadlessOp op, Result result, int times)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    for (int i = 0; i < times; ++i)
        m_failures[op].push_back(result);
}

// Returns a copy taken under the lock, so the caller can walk it while the device keeps recording.
std::vector<HeadlessCall> HeadlessGraphics::Calls() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_calls;
}

std::vector<std::string> HeadlessGraphics::Texts(std::initializer_list<HeadlessOp> only) const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string> texts;
    for (const HeadlessCall& call : m_calls)
    {
        // An empty list keeps every call. Otherwise a call is kept when its op is among those
        // given: {Clear, Present} keeps both kinds, in their recorded order.
        if (only.size() == 0 || std::find(only.begin(), only.end(), call.op) != only.end())
            texts.push_back(call.text);
    }
    return texts;
}

size_t HeadlessGraphics::Count(HeadlessOp op) const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return size_t(std::count_if(m_calls.begin(), m_calls.end(), [op](const HeadlessCall& c) { return c.op == op; }));
}

void HeadlessGraphics::ClearCalls()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_calls.clear();
}

HeadlessDevice* HeadlessGraphics::Device() const
{
    const std::lock_guard<std::mutex> guard(m_lock);
    return m_device;
}

// An op with no queue, or an emptied one, answers Ok. Otherwise the oldest queued failure is taken
// out, so each scripted failure answers exactly one call.
Result HeadlessGraphics::Scripted(HeadlessOp op)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    const auto found = m_failures.find(op);
    if (found == m_failures.end() || found->second.empty())
        return Result::Ok;
    const Result result = found->second.front();
    found->second.pop_front();
    return result;
}

// Queued results come out one per call, oldest first. Once the queue is empty, every call answers
// the standing m_cooperative: a queued DeviceNotReset over a standing Ok gives DeviceNotReset,
// then Ok, Ok.
Result HeadlessGraphics::NextCooperativeLevel()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    if (m_cooperativeQueue.empty())
        return m_cooperative;
    const Result result = m_cooperativeQueue.front();
    m_cooperativeQueue.pop_front();
    return result;
}

void HeadlessGraphics::OnReset()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    // Only a standing DeviceNotReset is cleared. Any other standing result stays, and queued
    // answers still come out after a Reset.
    if (m_cooperative == Result::DeviceNotReset)
        m_cooperative = Result::Ok;
}

void HeadlessGraphics::Record(HeadlessCall call)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_calls.push_back(std::move(call));
}

void HeadlessGraphics::SetDevice(HeadlessDevice* device)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    m_device = device;
}

// ---- HeadlessAdapter

namespace
{

// Records only op, result and text, leaving the draw fields at their defaults. CreateDevice builds
// its own record instead, so it can also keep the present parameters.
void Note(HeadlessGraphics& machine, HeadlessOp op, Result result, std::string text)
{
    HeadlessCall call;
    call.op = op;
    call.result = result;
    call.text = std::move(text);
    machine.Record(std::move(call));
}

const char* TypeName(DeviceType type)
{
    return type == DeviceType::Hal ? "Hal" : type == DeviceType::Ref ? "Ref" : "?";
}

} // namespace

HeadlessAdapter::HeadlessAdapter(std::shared_ptr<HeadlessGraphics> machine) : m_machine(std::move(machine)) {}

Result HeadlessAdapter::GetIdentifier(AdapterIdentifier& out)
{
    const Result result = m_machine->Scripted(HeadlessOp::GetIdentifier);
    if (Succeeded(result))
        out = m_machine->identifier;
    Note(*m_machine, HeadlessOp::GetIdentifier, result, "GetIdentifier");
    return result;
}

Result HeadlessAdapter::GetDesktopMode(DisplayMode& out)
{
    const Result result = m_machine->Scripted(HeadlessOp::GetDesktopMode);
    if (Succeeded(result))
        out = m_machine->desktop;
    Note(*m_machine, HeadlessOp::GetDesktopMode, result, "GetDesktopMode");
    return result;
}

// Neither scripted nor recorded, and HeadlessOp has no op for it, so no script can change the
// count it reads from modes.
uint32_t HeadlessAdapter::GetModeCount()
{
    return uint32_t(m_machine->modes.size());
}

Result HeadlessAdapter::EnumMode(uint32_t index, DisplayMode& out)
{
    Result result = m_machine->Scripted(HeadlessOp::EnumMode);
    // The range check runs only when the script let the call through, so a scripted failure is
    // what gets recorded even for a bad index. With two modes, index 2 answers InvalidCall and
    // leaves out untouched.
    if (Succeeded(result) && index >= m_machine->modes.size())
        result = Result::InvalidCall;
    if (Succeeded(result))
        out = m_machine->modes[index];
    Note(*m_machine, HeadlessOp::EnumMode, result, "EnumMode " + std::to_string(index));
    return result;
}

Result HeadlessAdapter::GetCaps(DeviceType type, Caps& out)
{
    Result result = m_machine->Scripted(HeadlessOp::GetCaps);
    // A type listed in capsFail answers NotAvailable. Every other type receives the same caps.
    if (Succeeded(result) && m_machine->capsFail.count(type) != 0)
        result = Result::NotAvailable;
    if (Succeeded(result))
        out = m_machine->caps;
    Note(*m_machine, HeadlessOp::GetCaps, result, std::string("GetCaps ") + TypeName(type));
    return result;
}

Result HeadlessAdapter::CheckDepthStencilMatch(DeviceType type, Format adapterFormat, Format renderTargetFormat,
                                               Format depthStencilFormat)
{
    Result result = m_machine->Scripted(HeadlessOp::CheckDepthStencilMatch);
    // Only the depth-stencil format decides the answer; the type, adapter format and render-target
    // format appear only in the record's text.
    if (Succeeded(result) && m_machine->depthFormats.count(depthStencilFormat) == 0)
        result = Result::NotAvailable;
    Note(*m_machine, HeadlessOp::CheckDepthStencilMatch, result,
         std::string("CheckDepthStencilMatch ") + TypeName(type) + " " + FormatName(adapterFormat) + " " +
             FormatName(renderTargetFormat) + " " + FormatName(depthStencilFormat));
    return result;
}

Result HeadlessAdapter::CreateDevice(DeviceType type, uint32_t behaviour, const PresentParameters& params,
                                     std::unique_ptr<IDevice>& out)
{
    // out is emptied first, so on any failure the caller is left holding no device.
    out.reset();
    Result result = m_machine->Scripted(HeadlessOp::CreateDevice);
    if (Succeeded(result) && !DeviceBase::IsValid(params))
        result = Result::InvalidCall;
    char flags[16];
    // Sixteen bytes hold "0x", the at most eight hex digits of a 32-bit value and the terminating
    // null.
    std::snprintf(flags, sizeof flags, "0x%X", behaviour);
    HeadlessCall call;
    call.op = HeadlessOp::CreateDevice;
    call.result = result;
    call.params = params;
    call.text = std::string("CreateDevice ") + TypeName(type) + " " + flags + " " +
                std::to_string(params.backBufferWidth) + "x" + std::to_string(params.backBufferHeight) + " " +
                FormatName(params.backBufferFormat) + (params.windowed ? " windowed" : " fullscreen");
    // The call is recorded before the device is built, so the CreateDevice entry comes ahead of
    // anything the new device records.
    m_machine->Record(std::move(call));
    if (Succeeded(result))
        out = std::make_unique<HeadlessDevice>(m_machine, params);
    return result;
}

} // namespace vorn::platform::gfx
