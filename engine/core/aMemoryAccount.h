#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace vorn
{

// The memory that data may make the game hold, all of it together: whole files
// read into memory (streamed sounds among them), decoded pictures and sounds,
// loaded saves, profiles and stores, text split into lines, and what scripts
// make in the resource manager. Each such allocation reserves its bytes first
// and gives them back when it is freed; a reservation past the total is
// refused with one log line naming the file, and the caller takes the path it
// takes for a file it cannot read. Safe on any thread: loader threads decode.
class aMemoryAccount
{
public:
    static constexpr uint64_t kDefaultTotal = uint64_t{1} << 30;

    // Reserves bytes, or logs "<caller> <file>: <what> of N bytes refused..." and
    // answers false. Nothing is reserved on a refusal. The first 200 refusals
    // are logged, then one line says the rest are left out.
    static bool Reserve(uint64_t bytes, const std::wstring& file, const wchar_t* what, const wchar_t* caller);
    // Reserves without a log line; for callers that say why themselves.
    static bool TryReserve(uint64_t bytes);
    static void Release(uint64_t bytes);

    static uint64_t GetTotal();
    static uint64_t GetUsed();
    // The most that was held at once since the last ResetPeak.
    static uint64_t GetPeak();
    static void ResetPeak();
    // Tests lower it to show a refusal at a small scale; a lower total refuses
    // only new reservations. Refusals are logged afresh.
    static void SetTotal(uint64_t bytes);
};

// Bytes held against the account for as long as the charge lives; moves, never copies.
class aMemoryCharge
{
public:
    aMemoryCharge() = default;
    ~aMemoryCharge() { Clear(); }
    aMemoryCharge(aMemoryCharge&& other) noexcept : m_bytes(other.m_bytes) { other.m_bytes = 0; }
    aMemoryCharge& operator=(aMemoryCharge&& other) noexcept;
    aMemoryCharge(const aMemoryCharge&) = delete;
    aMemoryCharge& operator=(const aMemoryCharge&) = delete;

    // Adds bytes to the charge (see aMemoryAccount::Reserve); false leaves it as it was.
    bool Grow(uint64_t bytes, const std::wstring& file, const wchar_t* what, const wchar_t* caller);
    bool TryGrow(uint64_t bytes);
    // Grows the charge to at least bytes, a step of 1 MiB at a time, for what is
    // counted as it is built; false as Grow. See CoverInSteps.
    bool Cover(uint64_t bytes, const std::wstring& file, const wchar_t* what, const wchar_t* caller);
    // Grows the charge to at least bytes a step at a time, so that most changes
    // ask the account nothing; a step the account cannot take falls back to the
    // bytes themselves (what fits is never refused for its step), and only
    // that is refused with a line. what() names the value for that line: made
    // only when the step did not do.
    template <class What>
    bool CoverInSteps(uint64_t bytes, uint64_t step, const std::wstring& file, const What& what,
                      const wchar_t* caller)
    {
        if (bytes <= m_bytes)
            return true;
        const uint64_t more = bytes - m_bytes;
        return (more < step && TryGrow(step)) || Grow(more, file, what().c_str(), caller);
    }
    // Gives back what the charge holds past a step over bytes, once it holds
    // two steps more (a value that changes around a step boundary asks nothing).
    void TrimTo(uint64_t bytes, uint64_t step);
    // Gives back part of the charge (at most all of it).
    void Shrink(uint64_t bytes);
    void Clear();
    uint64_t GetBytes() const { return m_bytes; }

private:
    uint64_t m_bytes = 0;
};

} // namespace vorn
