/*
 * Loads a cursor file into a shared HandleHolder and hands out platform cursor handles from it.
 * Load reads and decodes the file, charging the memory account first by what the header states and
 * then by what was decoded. It stores the pixels together with the system analog named by the
 * SystemAnalog property. The holder makes the platform cursors on the first GetNormal or
 * GetAlternate, under its lock. Animate advances the current step in sixtieths of a second, and
 * GetNormal returns the frame of that step.
 */
#include "engine/graphics/resources/aCursor.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"

#include <cmath>
#include <memory>
#include <utility>

namespace vorn
{

namespace
{

using platform::SystemCursor;

struct PSystemName
{
    const char* name;
    SystemCursor kind;
};

// Shapes the platform lacks take the nearest one it has.
const PSystemName kSystemNames[] = {
    {"IDC_APPSTARTING", SystemCursor::WaitArrow},
    {"IDC_ARROW", SystemCursor::Arrow},
    {"IDC_CROSS", SystemCursor::Crosshair},
    {"IDC_HAND", SystemCursor::Hand},
    {"IDC_HELP", SystemCursor::Arrow},
    {"IDC_IBEAM", SystemCursor::IBeam},
    {"IDC_ICON", SystemCursor::Arrow},
    {"IDC_NO", SystemCursor::No},
    {"IDC_SIZE", SystemCursor::SizeAll},
    {"IDC_SIZEALL", SystemCursor::SizeAll},
    {"IDC_SIZENESW", SystemCursor::SizeNESW},
    {"IDC_SIZENS", SystemCursor::SizeNS},
    {"IDC_SIZENWSE", SystemCursor::SizeNWSE},
    {"IDC_SIZEWE", SystemCursor::SizeWE},
    {"IDC_UPARROW", SystemCursor::Arrow},
    {"IDC_WAIT", SystemCursor::Wait},
};

// A static object, so GetName can return a reference when there is no holder.
const std::string kNoName;

} // namespace

// The holder.

aCursor::HandleHolder::HandleHolder(const Handle handle)
    : m_realised(true), m_normal(handle), m_alternate(handle)
{
}

// m_realised stays false here, so PRealise makes the platform cursors on the first handle request
// rather than on the loader thread.
aCursor::HandleHolder::HandleHolder(std::string name, aCursorDecoder::Cursor pixels, aMemoryCharge charge,
                                    const SystemCursor analog)
    : m_name(std::move(name)), m_pixels(std::move(pixels)), m_charge(std::move(charge)), m_analog(analog),
      m_fromFile(true)
{
}

aCursor::HandleHolder::~HandleHolder()
{
    // m_system is set only when frame cursors were made, so only those are freed. The handle given
    // to the other constructor and the system cursors are never freed here.
    if (m_system == nullptr)
        return;
    for (const Handle frame : m_frames)
        m_system->FreeCursor(frame);
}

void aCursor::HandleHolder::PRealise()
{
    if (m_realised)
        return;
    // Set before any work, so a failed realisation is not retried on later calls.
    m_realised = true;
    if (!m_fromFile)
        return;

    platform::ICursorSystem& system = platform::CursorSystem();
    m_alternate = system.GetSystemCursor(m_analog);
    // An analog the platform cannot supply falls back to the arrow.
    if (m_alternate == nullptr)
        m_alternate = system.GetSystemCursor(SystemCursor::Arrow);

    for (const aCursorDecoder::Frame& frame : m_pixels.frames)
    {
        const Handle made =
            system.CreateColorCursor(frame.rgba.data(), frame.width, frame.height, frame.hotX, frame.hotY);
        // One failed frame drops every frame made so far, and the holder then shows only the
        // analog.
        if (made == nullptr)
        {
            for (const Handle other : m_frames)
                system.FreeCursor(other);
            m_frames.clear();
            LogLine("vorn::aCursor::HandleHolder::PRealise(). The platform made no cursor of " +
                    QuoteString(m_name) + "; its system analog is used.");
            break;
        }
        m_frames.push_back(made);
    }
    if (!m_frames.empty())
        m_system = &system;
    // The platform keeps its own copy of the pixels.
    for (aCursorDecoder::Frame& frame : m_pixels.frames)
        std::vector<uint8_t>().swap(frame.rgba);
    // GetNormal returns m_normal only when there are no frames, so a file that failed shows the
    // analog as its normal cursor too.
    m_normal = m_alternate;
}

aCursor::Handle aCursor::HandleHolder::GetNormal()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    PRealise();
    if (m_frames.empty())
        return m_normal;
    // Each step names a frame index, which the decoder keeps below the frame count.
    return m_frames[m_pixels.steps[m_step].frame];
}

aCursor::Handle aCursor::HandleHolder::GetAlternate()
{
    const std::lock_guard<std::mutex> guard(m_lock);
    PRealise();
    return m_alternate;
}

bool aCursor::HandleHolder::Animate(const float seconds)
{
    const std::lock_guard<std::mutex> guard(m_lock);
    const std::vector<aCursorDecoder::Step>& steps = m_pixels.steps;
    // A static cursor has a single step and never moves. !(seconds > 0) also rejects NaN.
    if (steps.size() < 2 || !(seconds > 0.0f) || !std::isfinite(seconds))
        return false;
    double total = 0.0;
    for (const aCursorDecoder::Step& step : steps)
        total += step.jiffies;

    // Example: steps of 10 and 20 jiffies (total 30), at step 0 with 5 spent, and seconds 0.25.
    // left is 15; 5 + 15 >= 10 moves to step 1 with left 10; 0 + 10 < 20 stops with 10 spent in
    // step 1. The loop ends because left is below the total and every step lasts at least one
    // jiffy.
    const uint32_t before = steps[m_step].frame;
    // Whole turns of the animation change nothing; a long pause costs no more
    // than one turn.
    double left = std::fmod(static_cast<double>(seconds) * 60.0, total);
    while (m_stepJiffies + left >= steps[m_step].jiffies)
    {
        left -= steps[m_step].jiffies - m_stepJiffies;
        m_stepJiffies = 0.0;
        m_step = (m_step + 1) % steps.size();
    }
    m_stepJiffies += left;
    return steps[m_step].frame != before;
}

// The resource.

aCursor::aCursor() : m_holder(std::make_shared<HandleHolder>()) {}

aCursor::aCursor(const Handle handle) : m_holder(std::make_shared<HandleHolder>(handle)) {}

aCursor::aCursor(const aCursor& other) = default;

aCursor& aCursor::operator=(const aCursor& other) = default;

aCursor::~aCursor() = default;

namespace
{

// What a decoded cursor holds.
uint64_t PDecodedBytes(const aCursorDecoder::Cursor& pixels)
{
    // Counts the step and frame records plus the pixel bytes. Load sizes the memory charge by this
    // figure.
    uint64_t held = pixels.steps.size() * sizeof(aCursorDecoder::Step);
    for (const aCursorDecoder::Frame& frame : pixels.frames)
        held += sizeof(frame) + frame.rgba.size();
    return held;
}

} // namespace

uint64_t aCursor::HandleHolder::GetHeldBytes()
{
    // Locked because PRealise may release the pixel buffers on another call.
    const std::lock_guard<std::mutex> lock(m_lock);
    return PDecodedBytes(m_pixels);
}

uint64_t aCursor::GetHeldBytes() const
{
    // A default-made cursor has an empty holder, so this is normally the decoded size.
    return m_holder != nullptr ? m_holder->GetHeldBytes() : 0;
}

const wchar_t* aCursor::GetExtensions() const
{
    return L"cur|ani";
}

uint32_t aCursor::GetAvgCreationSpeed(const std::wstring& extension) const
{
    if (extension == L"cur")
        return 9010;
    if (extension == L"ani")
        return 3623;
    return aResource::GetAvgCreationSpeed(extension);
}

bool aCursor::Load(const aFileSystem::aPath& file, const std::string&, const ResourceProperties* properties,
                   void*)
{
    // The machine's own name for the file, for the message.
    const std::wstring resolved = aFileSystem::GetRealName(file);

    // Read from memory, so a file inside an archive needs no real copy.
    aCursorDecoder::Cursor pixels;
    bool decoded = false;
    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    std::string reason;
    // A file of a few kB may decode to 16 MiB of pixels, and the platform keeps a
    // copy as long as the cursor lives: what its header states is held before
    // the decode, what it made after it. A refusal gives the analog, as an
    // unreadable file does.
    aMemoryCharge charge;
    const wchar_t* const what = L"a cursor's pixels";
    const wchar_t* const caller = L"vorn::aCursor::Load().";
    // LoadFile hands over the buffer, freed below with delete[] once the decode is done.
    if (aFileSystem::LoadFile(file, bytes, size))
    {
        // A refused charge skips the decode, leaving decoded false.
        if (charge.Grow(aCursorDecoder::StatedBytes(bytes, size), file.GetText(), what, caller))
            decoded = aCursorDecoder::Decode(bytes, size, pixels, &reason);
        delete[] bytes;
    }
    // The charge ends equal to the decoded size. A smaller result shrinks it, and a larger one
    // must be granted; a refusal drops the pixels, so the holder falls back to the analog.
    // Example: a one-frame file is first charged a full MAX_SIDE-square frame, then shrunk to what
    // its 32 by 32 frame holds.
    const uint64_t decodedBytes = decoded ? PDecodedBytes(pixels) : 0;
    if (decodedBytes <= charge.GetBytes())
        charge.Shrink(charge.GetBytes() - decodedBytes);
    else if (!charge.Grow(decodedBytes - charge.GetBytes(), file.GetText(), what, caller))
    {
        pixels = aCursorDecoder::Cursor();
        decoded = false;
    }

    SystemCursor analog = SystemCursor::Arrow;
    // Without the property, or with an unmatched name, the analog stays the arrow.
    if (const std::string* const value = FindResourceProperty(properties, "SystemAnalog"))
        analog = SystemCursorByName(*value);

    // The decoder sets a reason only when it refuses a file over one of its limits.
    if (!reason.empty())
        LogLineW(L"Cursor " + resolved + L" refused: " + LogTextToWide(reason) + L".");
    if (!decoded)
        LogLineW(L"Couldn't load the cuursor: " + resolved + L". Will be used the system default one.");
    // The holder takes over the charge, so the memory stays accounted for as long as its platform
    // cursors may exist.
    m_holder = std::make_shared<HandleHolder>(WStringToString(file.GetBaseName()), std::move(pixels),
                                              std::move(charge), analog);
    return true;
}

aCursor::Handle aCursor::GetNormal() const
{
    return m_holder != nullptr ? m_holder->GetNormal() : nullptr;
}

aCursor::Handle aCursor::GetAlternate() const
{
    return m_holder != nullptr ? m_holder->GetAlternate() : nullptr;
}

const std::string& aCursor::GetName() const
{
    return m_holder != nullptr ? m_holder->GetName() : kNoName;
}

bool aCursor::Animate(const float seconds)
{
    return m_holder != nullptr && m_holder->Animate(seconds);
}

SystemCursor aCursor::SystemCursorByName(const std::string& name)
{
    // A linear, case-sensitive search of the table; the first matching entry wins.
    for (const PSystemName& entry : kSystemNames)
    {
        if (name == entry.name)
            return entry.kind;
    }
    return SystemCursor::Arrow;
}

} // namespace vorn
