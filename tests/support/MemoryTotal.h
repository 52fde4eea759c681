#pragma once

#include "engine/core/aMemoryAccount.h"

#include <cstdint>

namespace vorn::test
{

// While it lives, the memory account's total is bytes more than what it holds
// now, so that a test shows a refusal at a small scale.
class MemoryTotal
{
public:
    explicit MemoryTotal(uint64_t bytes) : m_previous(aMemoryAccount::GetTotal())
    {
        aMemoryAccount::SetTotal(aMemoryAccount::GetUsed() + bytes);
        aMemoryAccount::ResetPeak();
    }
    ~MemoryTotal() { aMemoryAccount::SetTotal(m_previous); }
    MemoryTotal(const MemoryTotal&) = delete;
    MemoryTotal& operator=(const MemoryTotal&) = delete;

    // What the account held at most since this began, past what it held then.
    uint64_t PeakGrowth() const { return aMemoryAccount::GetPeak() - m_base; }

private:
    uint64_t m_previous;
    uint64_t m_base = aMemoryAccount::GetUsed();
};

} // namespace vorn::test
