#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/graphics/resources/aCursorDecoder.h"
#include "engine/graphics/resources/aResource.h"
#include "platform/cursor/CursorSystem.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace vorn
{

// A mouse cursor read from a static ("cur") or animated ("ani") cursor file,
// with a substitute system cursor, its system analog. A file that cannot be read
// falls back to the analog (or the arrow), so a cursor always loads.
//
// Load decodes the file into pixels on the loader thread; the platform cursors
// are made on the main thread when a handle is first asked for, and an animated
// cursor moves on through Animate, also on the main thread. Copies share one
// HandleHolder, which frees the cursors it made when the last copy goes.
class aCursor : public aResource
{
    VORN_FACTORY_CLASS(aCursor, aResource, "Cursor")

public:
    using Handle = platform::CursorHandle;

    class HandleHolder
    {
    public:
        // Empty name, null handles.
        HandleHolder() = default;
        // handle as normal and alternate handle; the holder does not own it.
        explicit HandleHolder(Handle handle);
        // A cursor read from a file: its pixels (no frames when the file could
        // not be read), held against the memory account by charge, and the
        // shape of its system analog. The charge stays while the holder
        // lives: the platform's cursors keep a copy of the pixels.
        HandleHolder(std::string name, aCursorDecoder::Cursor pixels, aMemoryCharge charge,
                     platform::SystemCursor analog);
        ~HandleHolder();
        HandleHolder(const HandleHolder&) = delete;
        HandleHolder& operator=(const HandleHolder&) = delete;

        const std::string& GetName() const { return m_name; }
        // The current frame's cursor; the analog when the file gave none.
        Handle GetNormal();
        Handle GetAlternate();
        bool Animate(float seconds);
        bool IsAnimated() const { return m_pixels.IsAnimated(); }
        uint64_t GetHeldBytes();

    private:
        // The lock is held by the caller.
        void PRealise();

        std::mutex m_lock;
        std::string m_name;
        aCursorDecoder::Cursor m_pixels;
        aMemoryCharge m_charge;
        platform::SystemCursor m_analog = platform::SystemCursor::Arrow;
        bool m_fromFile = false;
        bool m_realised = false;
        Handle m_normal = nullptr;
        Handle m_alternate = nullptr;
        // One cursor per frame, made by m_system, which frees them.
        std::vector<Handle> m_frames;
        platform::ICursorSystem* m_system = nullptr;
        size_t m_step = 0;
        // Time spent in the current step, in sixtieths of a second.
        double m_stepJiffies = 0.0;
    };

    aCursor();
    explicit aCursor(Handle handle);
    aCursor(const aCursor& other);
    aCursor& operator=(const aCursor& other);
    ~aCursor() override;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // Always true.
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;

    // Main thread. Null when there is no holder.
    Handle GetNormal() const;
    Handle GetAlternate() const;
    // The file's name without extension; empty without a holder.
    const std::string& GetName() const;
    // Main thread: moves an animated cursor on by seconds. True when another
    // frame is to be shown now (the caller shows GetNormal again).
    bool Animate(float seconds);

    // The shape a "SystemAnalog" value names ("IDC_HAND"...); the names match
    // exactly, and any other name means the arrow.
    static platform::SystemCursor SystemCursorByName(const std::string& name);

private:
    std::shared_ptr<HandleHolder> m_holder;
};

// The cursor the graphics server holds: its normal and alternate handle.
using aCursorSet = aCursor;

} // namespace vorn
