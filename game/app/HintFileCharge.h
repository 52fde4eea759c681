#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aOptionsFile.h"

#include <cstdint>
#include <string>
#include <utility>

// What a hint file's records hold against the game's memory account for as
// long as the chapter keeps them: as much as the file's document held as read
// (its bytes and 192 bytes a section or key, more than the records made from
// them) and, for files whose values are lists of names, a text's size for each
// name a value may list, taken before any record is made. A copy holds as much again;
// Refused() tells a copy the account did not take, which its owner leaves empty.
class HintFileCharge
{
public:
    HintFileCharge() = default;
    HintFileCharge(const HintFileCharge& other) : m_refused(!m_charge.TryGrow(other.m_charge.GetBytes())) {}
    HintFileCharge(HintFileCharge&&) noexcept = default;
    HintFileCharge& operator=(HintFileCharge&&) noexcept = default;
    HintFileCharge& operator=(const HintFileCharge& other)
    {
        if (this != &other)
        {
            HintFileCharge copy(other);
            std::swap(m_charge, copy.m_charge);
            m_refused = copy.m_refused;
        }
        return *this;
    }

    // Holds what the read document holds; false, with a line naming the file,
    // when the account refuses it.
    bool HoldAsRead(const vorn::aFileSystem::aOptionsFile& ini, const std::wstring& file, const wchar_t* caller,
                    const bool namesListed)
    {
        Clear();
        uint64_t bytes = ini.GetChargedBytes();
        if (namesListed)
            for (const vorn::aFileSystem::aOptionsFile::Section& section : ini.GetSections())
                for (const vorn::aFileSystem::aOptionsFile::Key& key : section.GetKeys())
                {
                    // Names are split at commas and blanks.
                    uint64_t names = 1;
                    for (const char ch : key.value)
                        names += ch == ',' || ch == ' ' ? 1 : 0;
                    bytes += names * sizeof(std::string);
                }
        return m_charge.Grow(bytes, file, L"a hint file's records", caller);
    }
    bool Refused() const { return m_refused; }
    void Clear()
    {
        m_charge.Clear();
        m_refused = false;
    }

private:
    vorn::aMemoryCharge m_charge;
    bool m_refused = false;
};
