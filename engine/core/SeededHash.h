#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace vorn
{

// A string hash keyed by secrets drawn once a run. Names read from files key
// hashed indexes: with std::hash, whose seed is fixed, a file can hold any
// number of names of one hash (two blocks of the mixing can be solved for any
// wanted state), and every insert then walks them all.
class SeededHash
{
public:
    // folded: ASCII letters hash as lower case, for case-blind lookups.
    static uint64_t Of(const char* bytes, size_t size, bool folded = false)
    {
        const Secrets& s = PSecrets();
        uint64_t h = s.key[0] ^ static_cast<uint64_t>(size);
        size_t at = 0;
        for (; at + 8 <= size; at += 8)
            h = PMix(PWord(bytes + at, 8, folded) ^ s.key[1], h ^ s.key[2]);
        if (at < size)
            h = PMix(PWord(bytes + at, size - at, folded) ^ s.key[3], h ^ s.key[2]);
        return PMix(h ^ s.key[1], static_cast<uint64_t>(size) ^ s.key[3]);
    }
    static uint64_t Of(const std::string& text, bool folded = false) { return Of(text.data(), text.size(), folded); }

    size_t operator()(const std::string& text) const { return static_cast<size_t>(Of(text)); }

private:
    struct Secrets
    {
        uint64_t key[4];
    };
    static const Secrets& PSecrets()
    {
        static const Secrets secrets = []
        {
            std::random_device device;
            Secrets made{};
            for (uint64_t& key : made.key)
                key = (static_cast<uint64_t>(device()) << 32 ^ device()) | 1u;
            return made;
        }();
        return secrets;
    }
    static uint64_t PWord(const char* bytes, const size_t size, const bool folded)
    {
        unsigned char word[8] = {};
        std::memcpy(word, bytes, size);
        if (folded)
            for (unsigned char& c : word)
                if (c >= 'A' && c <= 'Z')
                    c = static_cast<unsigned char>(c - 'A' + 'a');
        uint64_t value = 0;
        for (int i = 7; i >= 0; --i)
            value = value << 8 | word[i];
        return value;
    }
    // The full 128-bit product folded to 64 bits.
    static uint64_t PMix(const uint64_t a, const uint64_t b)
    {
        const uint64_t aLow = a & 0xFFFFFFFFu;
        const uint64_t aHigh = a >> 32;
        const uint64_t bLow = b & 0xFFFFFFFFu;
        const uint64_t bHigh = b >> 32;
        const uint64_t low = aLow * bLow;
        const uint64_t mid1 = aHigh * bLow;
        const uint64_t mid2 = aLow * bHigh;
        const uint64_t high = aHigh * bHigh;
        const uint64_t cross = (low >> 32) + (mid1 & 0xFFFFFFFFu) + (mid2 & 0xFFFFFFFFu);
        const uint64_t resultLow = (cross << 32) | (low & 0xFFFFFFFFu);
        const uint64_t resultHigh = high + (mid1 >> 32) + (mid2 >> 32) + (cross >> 32);
        return resultLow ^ resultHigh;
    }
};

} // namespace vorn
