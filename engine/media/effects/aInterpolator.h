#pragma once

#include "engine/core/aVector2.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn::Math
{

// Easing of one segment, from its key to the next.
enum InterpolatorMode : int32_t
{
    INTERP_STEP = 0,
    INTERP_LINEAR = 1,
    INTERP_EXP_IN = 2,
    INTERP_EXP_OUT = 3,
    INTERP_SMOOTH = 4,
    INTERP_SPLINE = 5,
    INTERP_SQUARE = 6,   // p pulses per segment
    INTERP_TRIANGLE = 7, // p pulses per segment
    INTERP_SINE = 8,     // p periods per segment
    INTERP_SAW = 9,      // p teeth per segment
    INTERP_DEFAULT = 10, // AddKey only: the default mode
    INTERP_MODE_COUNT = 10,
};

template <class T> struct InterpolatorKey
{
    float time = 0.0f;
    T value{};
    int32_t mode = INTERP_LINEAR;
    float parameter = 0.0f; // modes 6 to 9
};

// A key-frame curve over time for floats or vectors: keys (time, value, easing
// mode, parameter), sorted lazily by time, evaluated by the easing of the
// segment that holds the time. SetRange comes first; keys may then be added in
// any order. Before the first key the first segment extrapolates; after the
// last key the last segment does. A segment of zero length answers its end
// value.
template <class T, int Tag = 0> class aInterpolator
{
public:
    using Key = InterpolatorKey<T>;

    aInterpolator() = default;
    aInterpolator(const aInterpolator&) = default;
    aInterpolator& operator=(const aInterpolator&) = default;
    virtual ~aInterpolator() = default;

    void SetDefaultMode(int32_t mode) { m_defaultMode = mode; }
    int32_t GetDefaultMode() const { return m_defaultMode; }

    // Appends the keys (0, from) and (1, to) in the default mode and takes them
    // as the sorted list as they stand.
    void SetRange(const T& from, const T& to, float parameter)
    {
        m_keys.push_back(Key{0.0f, from, m_defaultMode, parameter});
        m_keys.push_back(Key{1.0f, to, m_defaultMode, parameter});
        m_sorted = m_keys;
        m_sortNeeded = false;
        m_tangentsNeeded = true;
    }

    // Mode INTERP_DEFAULT takes the default mode.
    void AddKey(float time, const T& value, int32_t mode, float parameter)
    {
        m_keys.push_back(Key{time, value, mode == INTERP_DEFAULT ? m_defaultMode : mode, parameter});
        m_sortNeeded = true;
        m_tangentsNeeded = true;
    }

    T GetValue(float t)
    {
        if (m_sortNeeded)
        {
            m_sorted = m_keys;
            std::sort(m_sorted.begin(), m_sorted.end(),
                      [](const Key& a, const Key& b) { return a.time < b.time; });
            m_sortNeeded = false;
        }
        const size_t count = m_sorted.size();
        if (count == 0)
            return T{};
        if (count == 1)
            return m_sorted[0].value;
        size_t i = 0;
        while (i + 2 < count && !(t <= m_sorted[i + 1].time))
            ++i;
        const float span = m_sorted[i + 1].time - m_sorted[i].time;
        if (span == 0.0f)
            return m_sorted[i + 1].value;
        return Segment(i, (t - m_sorted[i].time) / span);
    }

    // Keys in the order added. A user that edits them (the value at time 0,
    // say) calls Changed afterwards.
    std::vector<Key>& EditKeys() { return m_keys; }
    const std::vector<Key>& GetKeys() const { return m_keys; }
    void Changed()
    {
        m_sortNeeded = true;
        m_tangentsNeeded = true;
    }

    // The easing of the segment from sorted key i to i + 1 at u (u may lie
    // outside 0..1).
    T Segment(size_t i, float u)
    {
        const Key& key = m_sorted[i];
        const T& a = key.value;
        const T& b = m_sorted[i + 1].value;
        const float p = key.parameter;
        switch (key.mode)
        {
        case INTERP_STEP:
        default:
            return a;
        case INTERP_LINEAR:
            return a + (b - a) * u;
        case INTERP_EXP_IN:
        {
            static const float k = 1.0f / (float(std::exp(1.0)) - 1.0f);
            return a + (b - a) * ((std::exp(u) - 1.0f) * k);
        }
        case INTERP_EXP_OUT:
        {
            static const float k = 1.0f / (float(std::exp(1.0)) - 1.0f);
            return b - (b - a) * ((std::exp(1.0f - u) - 1.0f) * k);
        }
        case INTERP_SMOOTH:
            return a * Hermite0(u) + b * Hermite1(u);
        case INTERP_SPLINE:
        {
            // Both tangent terms use key i's tangent and carry an extra factor u;
            // curves authored against this shape rely on it.
            const T m = Tangent(i);
            return a * Hermite0(u) + b * Hermite1(u) + m * (u * (u * u * u - 2.0f * u * u + u)) +
                   m * (u * (u * u * u - u * u));
        }
        case INTERP_SQUARE:
        {
            const float w = 1.0f / p;
            return std::fmod(u, w) <= w / 2.0f ? a : b;
        }
        case INTERP_TRIANGLE:
        {
            const float w = 1.0f / p;
            const float f = std::fmod(u, w) / w;
            return a + (b - a) * (2.0f * (f > 0.5f ? 1.0f - f : f));
        }
        case INTERP_SINE:
            return a + (b - a) * (0.5f * std::sin(p * 2.0f * kPi * u - kHalfPi) + 0.5f);
        case INTERP_SAW:
        {
            const float w = 1.0f / p;
            return a + (b - a) * (std::fmod(u, w) / w);
        }
        }
    }

private:
    static constexpr float kPi = 3.1415927f;
    static constexpr float kHalfPi = 1.5707964f;

    static float Hermite0(float u) { return 2.0f * u * u * u - 3.0f * u * u + 1.0f; }
    static float Hermite1(float u) { return 3.0f * u * u - 2.0f * u * u * u; }

    const T& Tangent(size_t i)
    {
        if (m_tangentsNeeded)
        {
            const size_t n = m_sorted.size();
            m_tangents.assign(n, T{});
            for (size_t k = 0; k < n && n > 1; ++k)
            {
                const size_t before = k == 0 ? 0 : k - 1;
                const size_t after = k + 1 == n ? n - 1 : k + 1;
                m_tangents[k] = (m_sorted[after].value - m_sorted[before].value) * 0.5f;
            }
            m_tangentsNeeded = false;
        }
        return m_tangents[i];
    }

    int32_t m_defaultMode = INTERP_LINEAR;
    std::vector<Key> m_keys;
    std::vector<Key> m_sorted;
    bool m_sortNeeded = false;
    std::vector<T> m_tangents;
    bool m_tangentsNeeded = true;
};

using aFloatInterpolator = aInterpolator<float, 0>;
using aVectorInterpolator = aInterpolator<aVector2, 0>;

} // namespace vorn::Math
