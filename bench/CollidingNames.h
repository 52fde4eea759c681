#pragma once

// Names a hostile file could hold: each text built from them has one and the
// same std::hash, so a std::unordered_set or map keyed by those texts puts them
// all in one bucket. The hash is the standard library's (GNU) string hash, a
// fixed-seed multiply-and-xor over 8-byte words; each of its steps can be run
// backwards, so a name's last word can be solved for any wanted state. Only
// names of ordinary ini-safe characters are kept.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace vorn::bench
{

class CollidingNames
{
public:
    // True when this library's std::hash is the one modelled here.
    static bool Modelled()
    {
        for (const char* text : {"", "a", "Task_1", "a longer name of many words"})
            if (Hash(text, std::strlen(text)) != std::hash<std::string>()(text))
                return false;
        return true;
    }

    // count names, each such that prefix + name + suffix(i) hashes to the same
    // value for every i; the names differ from each other.
    template <typename Suffix>
    static std::vector<std::string> Make(size_t count, const std::string& prefix, Suffix&& suffix)
    {
        std::vector<std::string> names;
        names.reserve(count);
        const uint64_t target = Hash("target", 6);
        // The prefix ends on a word boundary once padded.
        const std::string pad((8 - prefix.size() % 8) % 8, 'p');
        const std::string head = prefix + pad;
        for (size_t i = 0; i < count; ++i)
        {
            const std::string tail = suffix(i);
            const size_t length = head.size() + 16 + tail.size();
            uint64_t state = kSeed ^ (length * kMul);
            for (size_t at = 0; at < head.size(); at += 8)
                state = (state ^ Word(Load(head.data() + at, 8))) * kMul;
            // The state wanted after the name: the tail and the final mixing run backwards.
            uint64_t wanted = ShiftMix(ShiftMix(target) * kMulInverse);
            const size_t whole = tail.size() & ~size_t(7);
            if (tail.size() != whole)
                wanted = wanted * kMulInverse ^ Load(tail.data() + whole, tail.size() - whole);
            for (size_t at = whole; at > 0; at -= 8)
                wanted = wanted * kMulInverse ^ Word(Load(tail.data() + at - 8, 8));
            const uint64_t needed = wanted * kMulInverse;
            for (uint64_t attempt = 0;; ++attempt)
            {
                char first[8];
                Spell(uint64_t(i) << 24 | attempt, first);
                const uint64_t after = (state ^ Word(Load(first, 8))) * kMul;
                const uint64_t second = UnWord(needed ^ after);
                char bytes[8];
                for (int b = 0; b < 8; ++b)
                    bytes[b] = static_cast<char>(second >> (8 * b));
                if (!Safe(bytes))
                    continue;
                names.push_back(pad + std::string(first, 8) + std::string(bytes, 8));
                break;
            }
        }
        return names;
    }

    static std::vector<std::string> Make(size_t count)
    {
        return Make(count, std::string(), [](size_t) { return std::string(); });
    }

private:
    static constexpr uint64_t kSeed = 0xc70f6907u;
    static constexpr uint64_t kMul = (uint64_t(0xc6a4a793u) << 32) + 0x5bd1e995u;
    static constexpr uint64_t kMulInverse = []
    {
        uint64_t inverse = kMul;
        for (int k = 0; k < 6; ++k)
            inverse *= 2 - kMul * inverse;
        return inverse;
    }();
    static_assert(kMul * kMulInverse == 1, "the multiplier is odd, so it has an inverse");

    static uint64_t ShiftMix(const uint64_t v) { return v ^ (v >> 47); }
    static uint64_t Word(const uint64_t data) { return ShiftMix(data * kMul) * kMul; }
    static uint64_t UnWord(const uint64_t word) { return ShiftMix(word * kMulInverse) * kMulInverse; }
    static uint64_t Load(const char* bytes, const size_t size)
    {
        uint64_t value = 0;
        for (size_t b = size; b > 0; --b)
            value = value << 8 | static_cast<unsigned char>(bytes[b - 1]);
        return value;
    }
    static uint64_t Hash(const char* bytes, const size_t size)
    {
        uint64_t state = kSeed ^ (size * kMul);
        const size_t whole = size & ~size_t(7);
        for (size_t at = 0; at < whole; at += 8)
            state = (state ^ Word(Load(bytes + at, 8))) * kMul;
        if (size != whole)
            state = (state ^ Load(bytes + whole, size - whole)) * kMul;
        return ShiftMix(ShiftMix(state) * kMul);
    }
    // Eight letters and digits spelling a number.
    static void Spell(uint64_t number, char* out)
    {
        static const char kDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        for (int b = 0; b < 8; ++b, number /= 62)
            out[b] = kDigits[number % 62];
    }
    // Printable, and none of what ini, list or log lines treat apart.
    static bool Safe(const char* bytes)
    {
        for (int b = 0; b < 8; ++b)
        {
            const char c = bytes[b];
            if (c <= ' ' || c > '~' || std::strchr("=;#[]\",\\%$'/:", c) != nullptr)
                return false;
        }
        return true;
    }
};

} // namespace vorn::bench
