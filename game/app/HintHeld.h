#pragma once

#include "engine/core/aMemoryAccount.h"
#include "engine/core/TextUtils.h"

#include <cstdint>
#include <string>
#include <vector>

// What the hint files' records hold, counted as they are read and charged to the
// memory account: a file of short names and lists makes records many times its
// own size, and the file's own charge ends once it is read.
namespace HintHeld
{

// A node of a map or set beside its value, with the allocator's own header.
constexpr uint64_t kNodeBytes = 48;

// A string's object and what it keeps on the heap.
inline uint64_t Of(const std::string& text)
{
    return sizeof(std::string) + (text.capacity() > 15 ? text.capacity() + 1 : 0);
}

// A vector's room, without what its elements keep on the heap.
template <class T>
uint64_t Room(const std::vector<T>& values)
{
    return values.capacity() * sizeof(T);
}

// Empties a container and gives its room back: a part cleared because the
// account could not hold it holds nothing afterwards.
template <class T>
void Free(T& values)
{
    T().swap(values);
}

// What splitting a list of that many bytes may make at most, the tokens and
// their copies in a record together: charged before the list is split.
inline uint64_t ListBytes(size_t bytes)
{
    return 2 * ((uint64_t{bytes} / 2 + 1) * (sizeof(std::string) + 1) + bytes);
}

// Grows the charge to held bytes a step at a time; false, with a line naming the
// file, when the account cannot hold them.
inline bool Cover(vorn::aMemoryCharge& charge, uint64_t held, const std::wstring& file, const wchar_t* caller)
{
    return charge.CoverInSteps(held, uint64_t{1} << 20, file, [] { return std::wstring(L"the hint records"); },
                               caller);
}

inline bool Cover(vorn::aMemoryCharge& charge, uint64_t held, const std::string& file, const wchar_t* caller)
{
    return held <= charge.GetBytes() || Cover(charge, held, vorn::StringToWString(file), caller);
}

} // namespace HintHeld
