/*
 * Keeps one process-wide count of reserved bytes against a settable total, plus the highest count
 * reached, all in relaxed atomics so any thread may reserve or release. TryReserve does the
 * counting; Reserve adds a capped refusal log on top of it. aMemoryCharge wraps both to remember
 * what one owner holds and gives it back on Clear, Shrink, move-assignment or destruction. A
 * refused reservation adds nothing to the count.
 */
#include "engine/core/aMemoryAccount.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"

#include <algorithm>

namespace vorn
{

namespace
{

std::atomic<uint64_t> g_total{aMemoryAccount::kDefaultTotal};
std::atomic<uint64_t> g_used{0};
std::atomic<uint64_t> g_peak{0};

constexpr uint64_t kMiB = uint64_t{1} << 20;
constexpr int kMaxRefusalLines = 200;
std::atomic<int> g_refusalsLogged{0};

} // namespace

bool aMemoryAccount::TryReserve(const uint64_t bytes)
{
    uint64_t used = g_used.load(std::memory_order_relaxed);
    do
    {
        const uint64_t total = g_total.load(std::memory_order_relaxed);
        // The test is written as used > total - bytes so the sum cannot overflow; e.g. total 1024,
        // used 1000, bytes 30 gives 1000 > 994, a refusal. Total is reread on each pass, so a
        // retry sees a lowered total.
        if (bytes > total || used > total - bytes)
            return false;
    } while (!g_used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    const uint64_t now = used + bytes;
    uint64_t peak = g_peak.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once the stored peak is at least now, and a
    // larger peak set by another thread is never lowered.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now, std::memory_order_relaxed))
    {
    }
    return true;
}

bool aMemoryAccount::Reserve(const uint64_t bytes, const std::wstring& file, const wchar_t* what,
                             const wchar_t* caller)
{
    if (TryReserve(bytes))
        return true;
    // Data that asks again and again (a script's loop) must not flood the log.
    if (g_refusalsLogged.load(std::memory_order_relaxed) > kMaxRefusalLines)
        return false;
    // The relaxed check above is only an early exit. fetch_add gives each refusal its own index,
    // so indices 0 to 199 are logged and exactly the one with index 200 writes the cut-off line.
    const int logged = g_refusalsLogged.fetch_add(1, std::memory_order_relaxed);
    if (logged == kMaxRefusalLines)
        LogLine("vorn::aMemoryAccount::Reserve(). More refusals are left out of the log");
    if (logged >= kMaxRefusalLines)
        return false;
    LogLineW(std::wstring(caller) + L" " + QuoteStringW(file) + L": " + what + L" of " + std::to_wstring(bytes) +
             L" bytes refused, the game's memory for data (" + std::to_wstring(GetTotal() / kMiB) +
             L" MiB) holds " + std::to_wstring(GetUsed()) + L" bytes");
    return false;
}

void aMemoryAccount::Release(const uint64_t bytes)
{
    g_used.fetch_sub(bytes, std::memory_order_relaxed);
}

uint64_t aMemoryAccount::GetTotal()
{
    return g_total.load(std::memory_order_relaxed);
}

uint64_t aMemoryAccount::GetUsed()
{
    return g_used.load(std::memory_order_relaxed);
}

uint64_t aMemoryAccount::GetPeak()
{
    return g_peak.load(std::memory_order_relaxed);
}

void aMemoryAccount::ResetPeak()
{
    g_peak.store(GetUsed(), std::memory_order_relaxed);
}

void aMemoryAccount::SetTotal(const uint64_t bytes)
{
    g_total.store(bytes, std::memory_order_relaxed);
    // Resetting the counter lets refusals under the new total be logged again.
    g_refusalsLogged.store(0, std::memory_order_relaxed);
}

aMemoryCharge& aMemoryCharge::operator=(aMemoryCharge&& other) noexcept
{
    if (this != &other)
    {
        // This charge's own bytes go back to the account before it takes over the other's; those
        // move across without touching the account.
        Clear();
        m_bytes = other.m_bytes;
        other.m_bytes = 0;
    }
    return *this;
}

bool aMemoryCharge::Grow(const uint64_t bytes, const std::wstring& file, const wchar_t* what,
                         const wchar_t* caller)
{
    if (!aMemoryAccount::Reserve(bytes, file, what, caller))
        return false;
    m_bytes += bytes;
    return true;
}

bool aMemoryCharge::TryGrow(const uint64_t bytes)
{
    if (!aMemoryAccount::TryReserve(bytes))
        return false;
    m_bytes += bytes;
    return true;
}

bool aMemoryCharge::Cover(const uint64_t bytes, const std::wstring& file, const wchar_t* what,
                          const wchar_t* caller)
{
    return CoverInSteps(bytes, kMiB, file, [what] { return std::wstring(what); }, caller);
}

void aMemoryCharge::TrimTo(const uint64_t bytes, const uint64_t step)
{
    // Example: with bytes 10 MiB and step 1 MiB, a held 13 MiB exceeds 12 MiB, so 2 MiB are
    // released, leaving 11 MiB; at 12 MiB or less nothing changes.
    if (m_bytes > bytes + 2 * step)
        Shrink(m_bytes - bytes - step);
}

void aMemoryCharge::Shrink(uint64_t bytes)
{
    // Clamped so the account never gets back more than this charge holds.
    bytes = bytes < m_bytes ? bytes : m_bytes;
    aMemoryAccount::Release(bytes);
    m_bytes -= bytes;
}

void aMemoryCharge::Clear()
{
    aMemoryAccount::Release(m_bytes);
    m_bytes = 0;
}

} // namespace vorn
