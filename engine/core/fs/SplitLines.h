#pragma once

#include <cstdint>

namespace vorn::aFileSystem
{

// Calls emit(first, last) for each line of [first, last), in order. A line ends
// at CR, LF or CR LF (one break); LF CR are two breaks. Empty lines are passed
// on only when skipEmpty is false, and a break at the very end adds no empty
// line. Shared by the narrow and the wide text files.
template <class Char, class Emit>
void SplitLines(const Char* first, const Char* last, bool skipEmpty, Emit&& emit)
{
    const Char* p = first;
    while (p < last)
    {
        const Char* const begin = p;
        while (p < last && *p != Char('\r') && *p != Char('\n'))
            ++p;
        if (p > begin || !skipEmpty)
            emit(begin, p);
        if (p == last)
            break;
        const bool cr = *p == Char('\r');
        ++p;
        if (cr && p < last && *p == Char('\n'))
            ++p;
    }
}

// What count lines of chars characters in all take in memory as strings in a
// deque: each string, its slot, and its characters (short ones fit inside the
// string, so this is an upper bound).
template <class String> uint64_t LinesMemoryBytes(uint64_t count, uint64_t chars)
{
    return count * (sizeof(String) + sizeof(void*)) + chars * sizeof(typename String::value_type);
}

} // namespace vorn::aFileSystem
