// The running side of aParticleSystem: emission, motion, collisions, force
// zones, spawn masks and drawing.
#include "engine/media/effects/aParticleSystem.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aRandom.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/media/effects/ParticleSharedState.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/ResultNames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vorn
{

using platform::gfx::Failed;
using platform::gfx::TexturedVertex;

namespace
{

// Float forms of pi, 2 pi and pi/2, used for the relative spread, angle wrapping and the quarter
// turn.
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHalfPi = 1.5707964f;

// A uniform draw between the range's min and max.
float Random(const FloatRange& range)
{
    return RandomFloat(range.min, range.max);
}

// Truncation toward zero that saturates (NaN gives 0) instead of being undefined.
int64_t Truncate(double value)
{
    // Only NaN compares unequal to itself.
    if (!(value == value))
        return 0;
    // 9e18 is below the int64 maximum of about 9.22e18, so the casts are defined. Truncate(1e20)
    // gives 9000000000000000000, and Truncate(-2.7) gives -2.
    constexpr double limit = 9.0e18;
    if (value >= limit)
        return int64_t(limit);
    if (value <= -limit)
        return -int64_t(limit);
    return int64_t(value);
}

aFColor Lerp(const aFColor& a, const aFColor& b, float f)
{
    return aFColor(a.r + (b.r - a.r) * f, a.g + (b.g - a.g) * f, a.b + (b.b - a.b) * f,
                   a.a + (b.a - a.a) * f);
}

float Lerp(float a, float b, float f)
{
    return a + (b - a) * f;
}

// A strength that is not positive, including NaN, gives no force. The y part is negated, so angle
// pi/2 with strength 3 gives (0, -3).
aVector2 Polar(float angle, float strength)
{
    if (!(strength > 0.0f))
        return aVector2();
    return aVector2(strength * std::cos(angle), -strength * std::sin(angle));
}

} // namespace

// Takes the first segment up to times[1] and the second after it, then interpolates linearly; a t
// outside the knots extrapolates from the nearer segment. With times 0, 0.5, 1 and values 2, 4, 0,
// t 0.75 gives 2.
template <class T> T Math::aFastLinearInterpolator3<T>::Get(const float t) const
{
    const int i = t <= times[1] ? 0 : 1;
    return Lerp(values[i], values[i + 1], (t - times[i]) / (times[i + 1] - times[i]));
}

// Get is defined in this file, so the float and colour forms are instantiated here for other files
// to link against.
template struct Math::aFastLinearInterpolator3<float>;
template struct Math::aFastLinearInterpolator3<aFColor>;

// ---- Force zones

void ParticleForceZone::Update(const float step)
{
    // Equal ends give a constant force, set again at every step.
    if (angleFrom == angleTo && strengthFrom == strengthTo)
    {
        force = Polar(angleFrom, strengthFrom);
        return;
    }
    // Without a period, the force is drawn afresh at every step.
    if (periodMin == 0.0f && periodMax == 0.0f)
    {
        const float strength = RandomFloat(strengthFrom, strengthTo);
        force = Polar(RandomFloat(angleFrom, angleTo), strength);
        return;
    }
    // A negative timer starts a cycle: a period is drawn, and both curves go from the From value
    // to a peak and back. With bit 0 of flags set, the peak is drawn between From and To;
    // otherwise it is To.
    if (timer < 0.0f)
    {
        timer = 0.0f;
        period = RandomFloat(periodMin, periodMax);
        float anglePeak = angleTo, strengthPeak = strengthTo;
        if ((flags & 1) != 0)
        {
            anglePeak = RandomFloat(angleFrom, angleTo);
            strengthPeak = RandomFloat(strengthFrom, strengthTo);
        }
        angleCurve.values[0] = angleFrom;
        angleCurve.values[1] = anglePeak;
        angleCurve.values[2] = angleFrom;
        strengthCurve.values[0] = strengthFrom;
        strengthCurve.values[1] = strengthPeak;
        strengthCurve.values[2] = strengthFrom;
    }
    else
        timer += step;
    // u is the share of the period that has elapsed. Once the period is over, u stays 1, which
    // reads the curves' last value (From), and timer -1 makes the next call start a new cycle.
    float u = 1.0f;
    if (timer < period)
        u = timer / period;
    else
        timer = -1.0f;
    force = Polar(angleCurve.Get(u), strengthCurve.Get(u));
}

// ---- Playing

void aParticleSystem::Play(const bool prewarm)
{
    // Outside frames, Play together with any burst it makes counts as one frame of work.
    const particles::WorkScope work;
    // A refusal holds for the play it met: played again, the account is asked again.
    m_refused = false;
    const ParticleSettings& s = m_settings;
    // PStep counts the start delay down. Stop sets the timer negative, which Update treats as not
    // playing.
    m_startTimer = s.startDelay;
    // A negative bound means endless emission with no repeat: -1 fails PStep's life test, which
    // needs more than 0, and its repeat test, which needs at least 0.
    if (s.emitterLife.min >= 0.0f && s.emitterLife.max >= 0.0f)
    {
        m_drawnLife = Random(s.emitterLife);
        m_drawnRepeat = Random(s.emitterRepeat);
    }
    else
    {
        m_drawnLife = -1.0f;
        m_drawnRepeat = -1.0f;
    }
    m_drawnRate = Random(s.emitPerSec);
    m_burstLeft = 0;
    m_prewarming = false;
    m_lastWorked = particles::Frame();
    // A life of 0 means a burst: the drawn rate is made at once rather than per second. A rate of
    // 500 with maxParticles 200 makes 200. Whatever the frame's work cannot pay for stays in
    // m_burstLeft for PAdvance to finish.
    if (m_drawnLife == 0.0f)
    {
        // More than the limit never lives at once: the rest waits only up to it.
        const int64_t burst = std::min<int64_t>(Truncate(m_drawnRate), std::min(s.maxParticles, kMaxParticles));
        m_burstLeft = PEmit(burst);
    }
    else if (!m_emitting)
    {
        // The clock of the emitter's life starts only when emission was not already under way.
        m_emitting = true;
        m_emissionStart = m_time;
    }
    // Emission is counted from now, and a finishing system emits again.
    m_lastEmission = m_time;
    m_finishing = false;

    if (!prewarm)
        return;
    // A prewarm skips the start delay.
    m_startTimer = 0.0f;
    // Nothing would move: without steps or with a frozen time scale.
    if (s.fps == 0 || !(s.updateMultiply > 0.0f))
        return;
    // When a step would emit less than one particle, it is lengthened by one emission interval, so
    // each prewarm step emits at least one. At 30 fps and rate 10 the step becomes 1/30 + 1/10,
    // about 0.133 s, or about 1.33 particles per step.
    float h = 1.0f / float(s.fps);
    // A rate of 0 would make the step endless.
    if (m_drawnRate > 0.0f && m_drawnRate * h < 1.0f)
        h += 1.0f / m_drawnRate;
    m_prewarming = true;
    m_prewarmStep = h;
    // The peak is tracked from the live count the prewarm starts with.
    m_prewarmMost = m_liveCount;
    m_prewarmRose = false;
    m_prewarmStill = 0;
    PPrewarm();
}

void aParticleSystem::PPrewarm()
{
    const ParticleSettings& s = m_settings;
    const float h = m_prewarmStep;
    // Runs until the live count has not passed its peak for two steps in a row after rising, or
    // for three steps if it never rose. The counters are members, so a later Update resumes where
    // a wait stopped the loop.
    while (m_prewarmStill < (m_prewarmRose ? 2u : 3u))
    {
        // A step moves every live particle and makes what the step emits: one
        // the frame cannot pay for whole waits for the next frame, so that the
        // prewarm ends as steady as one of a frame of its own would. A step
        // makes no more than the limit keeps alive, and never asks for more than
        // a frame has: else it would wait for good, and the systems after it too.
        const double emitted = std::min(std::max(0.0, double(m_drawnRate) * double(h)),
                                        double(std::min(s.maxParticles, kMaxParticles)));
        // A step costs the live particles it moves plus those it emits, plus one. The cap lets a
        // fresh frame always pay for it. With 900 live, rate 3000 and 20 fps, the need is 900 +
        // 150 + 1 = 1051.
        const uint64_t need =
            std::min(uint64_t{m_liveCount} + static_cast<uint64_t>(emitted) + 1, particles::kWorkPerFrame);
        if (particles::WorkLeft(m_lastWorked) < need)
        {
            particles::Waits(m_lastWorked, need);
            return;
        }
        // PAdvance multiplies by updateMultiply, so dividing here makes the accumulator gain
        // exactly h.
        PAdvance(h / s.updateMultiply);
        if (m_liveCount > m_prewarmMost)
        {
            m_prewarmMost = m_liveCount;
            m_prewarmRose = true;
            m_prewarmStill = 0;
        }
        else
            ++m_prewarmStill;
    }
    m_prewarming = false;
}

void aParticleSystem::PlayAt(const aVector2& position, const bool prewarm)
{
    // Previous and current positions are equal, so a relative spread's first emission gets the
    // offset atan2(0, 0) + pi = pi.
    m_position = position;
    m_previousPosition = position;
    for (ParticleCollisionLine& line : m_lines)
        line.Place(position);
    for (ParticleForceZone& zone : m_zones)
        zone.position = zone.offset + position;
    Play(prewarm);
}

void aParticleSystem::Stop()
{
    // The clock and the accumulator restart from zero, and a startTimer of -1 keeps Update idle
    // until the next Play.
    PRetireLive();
    m_burstLeft = 0;
    m_emitting = false;
    m_finishing = false;
    m_accumulator = 0.0f;
    m_time = 0.0f;
    m_startTimer = -1.0f;
}

// Live particles carry on. m_finishing keeps PStep from restarting emission through the repeat.
void aParticleSystem::StopEmission()
{
    m_emitting = false;
    m_burstLeft = 0;
    m_finishing = true;
}

// Unlike MoveTo, this leaves live particles, zones and lines where they are; only new emission and
// the relative spread see the move.
void aParticleSystem::SetEmitterPosition(const aVector2& position)
{
    m_previousPosition = m_position;
    m_position = position;
}

void aParticleSystem::MoveTo(const aVector2& position)
{
    const aVector2 d = position - m_position;
    // Corners shift too, so a particle drawn before its next step already shows at the new place.
    for (Particle* p = m_live; p != nullptr; p = p->next)
    {
        p->position += d;
        p->origin += d;
        for (aVector2& corner : p->corners)
            corner += d;
    }
    for (ParticleForceZone& zone : m_zones)
        zone.position += d;
    for (ParticleCollisionLine& line : m_lines)
    {
        // The relative ends stay; the absolute ones move with the emitter.
        line.Place(line.absoluteStart - line.start + d);
    }
    m_previousPosition = m_position;
    m_position = position;
}

// ---- Masks

void aParticleSystem::SetEmitMask(const aMask::BitSet* mask, const int32_t width, const aVector2* origin)
{
    // The mask is kept by pointer, not copied, and origin is read at every test, so both are used
    // for as long as this mask is set. Width is the number of bits per row. A null or empty mask
    // turns masking off.
    m_maskBits.clear();
    m_maskBitCount = 0;
    m_externalMask = nullptr;
    m_maskOrigin = nullptr;
    if (mask == nullptr || mask->empty())
        return;
    m_externalMask = mask;
    m_maskWidth = width;
    m_maskOrigin = origin;
}

// Builds a mask of its own, one bit per pixel in row order, set where the pixel's top eight bits
// are nonzero. A 10 by 10 image needs 100 bits, held in two 64-bit words. A null image turns
// masking off.
void aParticleSystem::SetEmitMaskFromImage(const aImage* image, const aVector2* origin)
{
    m_maskBits.clear();
    m_maskBitCount = 0;
    m_externalMask = nullptr;
    m_maskOrigin = nullptr;
    if (image == nullptr)
        return;
    m_maskOrigin = origin;
    const int32_t width = image->GetWidth();
    const int32_t height = image->GetHeight();
    m_maskWidth = width;
    m_maskBitCount = size_t(width) * size_t(height);
    m_maskBits.assign((m_maskBitCount + 63) / 64, 0);
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            if ((image->GetPixel(x, y) >> 24) != 0)
            {
                const size_t bit = size_t(x) + size_t(y) * size_t(width);
                // Bit b lives in word b / 64, at position b % 64.
                m_maskBits[bit >> 6] |= uint64_t(1) << (bit & 63);
            }
        }
    }
}

bool aParticleSystem::PPassesMask(const aVector2& position) const
{
    const aVector2 origin = m_maskOrigin != nullptr ? *m_maskOrigin : aVector2();
    // Adding 0.5 before truncating rounds points at or right of the origin to the nearest pixel;
    // an offset of -0.4 also lands on 0.
    const int64_t x = Truncate(double(position.x - origin.x + 0.5f));
    const int64_t y = Truncate(double(position.y - origin.y + 0.5f));
    if (x < 0 || y < 0)
        return false;
    // A mask of its own wins over an external one. The external count is whole words, so padding
    // bits in the last word are read as they stand.
    const bool own = m_maskBitCount != 0;
    const aMask::BitSet& bits = own ? m_maskBits : *m_externalMask;
    const uint64_t count = own ? m_maskBitCount : uint64_t(bits.size()) * 64u;
    // A point right of the mask reads the next row, as the mask is one run of bits.
    const double bit = double(x) + double(y) * double(m_maskWidth);
    // Tested in double first, so coordinates too large for the integer product are turned away
    // before it is formed.
    if (bit >= double(count))
        return false;
    // Width 10 and point (3, 2) give bit 23, in word 0.
    const uint64_t index = uint64_t(x) + uint64_t(y) * uint64_t(int64_t(m_maskWidth));
    if (index >= count)
        return false;
    return ((bits[index >> 6] >> (index & 63)) & 1u) != 0;
}

// ---- Simulation

void aParticleSystem::Update(const float seconds)
{
    // A negative timer, as Stop leaves it, means nothing runs.
    if (m_startTimer < 0.0f)
        return;
    if (m_prewarming)
    {
        // The time that passes while it warms is dropped: the prewarm stands for it.
        const particles::WorkScope work;
        PPrewarm();
        return;
    }
    PAdvance(seconds);
}

void aParticleSystem::PAdvance(const float seconds)
{
    const ParticleSettings& s = m_settings;
    // Outside frames this call is its own frame; inside Update's prewarm scope it nests and shares
    // that budget.
    const particles::WorkScope work;
    // A burst is made whole whatever the steps; its rest comes first.
    if (m_burstLeft > 0)
        m_burstLeft = PEmit(m_burstLeft);
    // A multiplier that is zero, negative or NaN freezes the system and keeps the accumulated
    // time.
    if (!(s.updateMultiply > 0.0f))
        return;
    // With no steps per second the time cannot be spent, so it is discarded.
    if (s.fps == 0)
    {
        m_accumulator = 0.0f;
        return;
    }
    // Time advances in fixed steps. At 50 fps, 0.05 s with multiplier 1 runs two steps and leaves
    // about 0.01 s in the accumulator.
    const float step = 1.0f / float(s.fps);
    m_accumulator += seconds * s.updateMultiply;
    uint32_t steps = 0;
    while (m_accumulator >= step)
    {
        if (++steps > kMaxStepsPerUpdate)
        {
            // The line is logged once per system, since m_stepsDropped is not cleared here.
            if (!m_stepsDropped)
                LogLine("vorn::aParticleSystem::Update(). System '" + s.name + "' asked for more than " +
                        std::to_string(kMaxStepsPerUpdate) +
                        " steps at once; the rest of the time is dropped");
            m_stepsDropped = true;
            m_accumulator = 0.0f;
            break;
        }
        // A step moves every live particle: one the frame's work cannot pay for waits,
        // its time dropped as above.
        const uint64_t left = particles::WorkLeft(m_lastWorked);
        // A step needs one unit of work per live particle. An empty system still waits when no
        // work is left, since its step may emit.
        if (left == 0 || left < m_liveCount)
        {
            particles::Waits(m_lastWorked, std::max<uint64_t>(m_liveCount, 1));
            if (!m_workDropped)
                LogLine("vorn::aParticleSystem::Update(). System '" + s.name + "' \"" +
                        WStringToString(m_file) + "\" waits: the frame's particle work (" +
                        std::to_string(particles::kWorkPerFrame) +
                        " particles made or moved) is spent; the rest of its time is dropped");
            m_workDropped = true;
            m_accumulator = 0.0f;
            break;
        }
        // Work is charged before the step. lastWorked records this frame, which WorkLeft and Waits
        // use to rank the system in the next one.
        particles::SpendWork(m_liveCount, m_lastWorked);
        m_lastWorked = particles::Frame();
        m_time += step;
        PStep(step);
        m_accumulator -= step;
    }
}

void aParticleSystem::PStep(const float s)
{
    const ParticleSettings& settings = m_settings;
    // before trails p, so that a dead particle can be unlinked from the singly linked list.
    Particle* before = nullptr;
    Particle* p = m_live;
    while (p != nullptr)
    {
        Particle* const next = p->next;
        const bool off = settings.killOffScreen && POffScreen(*p);
        // A particle dies when its next step would take its age to 1 or beyond, or when it is off
        // screen with killOffScreen set.
        if (p->age + p->ageStep >= 1.0f || off)
        {
            if (before != nullptr)
                before->next = next;
            else
                m_live = next;
            // A rebirth leaves the live count unchanged. A freed particle goes onto the free list
            // for PEmit to reuse.
            if (settings.loop && !off && (p->flags & FROZEN) == 0)
            {
                // Born again where it is, at the head: it now stands before next.
                PSpawn(p);
                // If p was the head, it is the head again and now precedes next. Otherwise it went
                // to the very front, and before is still next's predecessor.
                if (before == nullptr)
                    before = p;
            }
            else
            {
                p->next = m_free;
                m_free = p;
                --m_liveCount;
            }
        }
        else
        {
            // Reborn particles are not moved in this step.
            PMove(*p, s);
            before = p;
        }
        p = next;
    }

    // Nothing is emitted during the delay. When the delay runs out, emission time counts from this
    // step.
    if (m_startTimer > 0.0f)
    {
        m_startTimer -= s;
        if (m_startTimer <= 0.0f)
        {
            m_emissionStart = m_time;
            m_lastEmission = m_time;
            m_startTimer = 0.0f;
        }
    }
    else
    {
        const float elapsed = m_time - m_emissionStart;
        if (m_emitting)
        {
            // A zero rate keeps lastEmission current, so no backlog builds up.
            if (m_drawnRate == 0.0f)
                m_lastEmission = m_time;
            else
            {
                // Only whole particles are emitted, and lastEmission advances by exactly their
                // interval, which keeps the fraction. At rate 25 and 60 fps, two steps emit
                // nothing; the third sees 0.05 s, or 1.25 particles, emits one and keeps 0.01 s.
                // The count PEmit leaves unmade for lack of work is not carried over.
                const int64_t n = Truncate(double((m_time - m_lastEmission) * m_drawnRate));
                m_lastEmission += float(n) / m_drawnRate;
                PEmit(n);
            }
            // A positive drawn life ends emission once that much time has passed since emission
            // started.
            if (m_drawnLife > 0.0f && elapsed >= m_drawnLife)
                m_emitting = false;
        }
        else if (!m_finishing && m_drawnRepeat >= 0.0f && m_time - m_lastEmission >= m_drawnRepeat)
        {
            // A repeat within a prewarm's steps is part of it.
            const bool warming = m_prewarming;
            // Play sets the start delay again; setting it to 0 lets the repeat emit at once.
            Play(false);
            m_prewarming = warming;
            m_startTimer = 0.0f;
        }
    }

    // previousPosition catches up at each step, so a relative spread sees the emitter's motion
    // since the last step.
    m_previousPosition = m_position;
    for (ParticleForceZone& zone : m_zones)
        zone.Update(s);
}

int64_t aParticleSystem::PEmit(const int64_t count)
{
    if (count <= 0)
        return 0;
    const ParticleSettings& s = m_settings;
    // Cosine and sine of the emitter angle, used by rect and line placement; ring emitters keep 1
    // and 0.
    float c = 1.0f, sn = 0.0f;
    if (s.emitterType != ParticleSettings::EMITTER_RING)
        FastSinCos(s.emitterAngle, sn, c);
    float offset = 0.0f;
    // A relative spread points against the emitter's motion, whose angle comes from atan2, plus
    // pi.
    if (s.spreadRelative)
        offset = std::atan2(m_position.y - m_previousPosition.y, m_position.x - m_previousPosition.x) + kPi;
    const uint32_t limit = std::min(s.maxParticles, kMaxParticles);
    // Each particle made costs one unit of the work read here once.
    const uint64_t work = particles::WorkLeft(m_lastWorked);
    int64_t i = 0;
    for (; i < count && m_liveCount < limit; ++i)
    {
        // Out of work: all of it is spent, the remainder is reported to Waits for the next frame,
        // and the unmade count is returned for the caller to carry.
        if (uint64_t(i) >= work)
        {
            particles::SpendWork(work, m_lastWorked);
            if (work != 0)
                m_lastWorked = particles::Frame();
            particles::Waits(m_lastWorked, uint64_t(count - i));
            return count - i;
        }
        // Freed particles are reused before anything new is allocated.
        Particle* p = m_free;
        if (p != nullptr)
            m_free = p->next;
        else
        {
            // Live particles outlive the file hundreds of times its size: each is
            // held before it is made.
            if (m_refused)
                break;
            // Particles up to m_chargedByOwner are already paid for; beyond that, each new one
            // must grow the charge. A refusal stops allocation until the next Play.
            if (m_made >= m_chargedByOwner &&
                !m_madeCharge.Grow(sizeof(Particle), m_file, L"a live particle",
                                   L"vorn::aParticleSystem::PEmit()."))
            {
                m_refused = true;
                break;
            }
            p = new Particle;
            ++m_made;
        }
        // A particle the mask rejects goes back to the free list; it still counts toward count and
        // toward the work spent.
        if (!PSpawn(nullptr, *p, c, sn, offset))
        {
            p->next = m_free;
            m_free = p;
            continue;
        }
        p->next = m_live;
        m_live = p;
        ++m_liveCount;
    }
    // Reaching the live limit ends the loop, and the rest is dropped and reported as 0 left.
    particles::SpendWork(uint64_t(i), m_lastWorked);
    if (i != 0)
        m_lastWorked = particles::Frame();
    return 0;
}

// Rebirth of a looping particle. This form returns before placement, so the emitter angle and
// offset are unused; position, motion, flags and spin carry over.
void aParticleSystem::PSpawn(Particle* p)
{
    PSpawn(p, *p, 1.0f, 0.0f, 0.0f);
}

bool aParticleSystem::PSpawn(Particle* recycled, Particle& p, const float c, const float sn,
                             const float offset)
{
    const ParticleSettings& s = m_settings;
    const float stepLength = PStepLength();

    p.life = Random(s.particleLife);
    // ageStep is the share of life one step uses: a life of 2 s with a 0.02 s step gives 0.01,
    // about 100 steps. Age starts one step below 0, so the PMove at the end brings it to 0. A life
    // of 0 or less gives ageStep 0, and the particle never ages out.
    p.ageStep = p.life > 0.0f ? stepLength / p.life : 0.0f;
    p.age = -p.ageStep;
    // Each particle feels between 1 - forceKoefVar and the whole of a zone's force.
    p.forceCoefficient = RandomFloat(1.0f - s.forceKoefVar, 1.0f);

    if (recycled == nullptr)
    {
        p.radial = Random(s.radialAcc);
        p.tangential = Random(s.tangentialAcc);
        p.wind = Random(s.wind);
        p.gravity = Random(s.gravity);
        // Random flips can only clear a flag that defFlip set. Bits 1, 4 and 2 of randFlip give
        // MIRROR_X, MIRROR_Y and QUARTER_TURN a one-in-two chance of being cleared.
        p.flags = s.defFlip;
        const uint8_t pairs[3][2] = {{1, MIRROR_X}, {4, MIRROR_Y}, {2, QUARTER_TURN}};
        for (const auto& pair : pairs)
        {
            if ((s.randFlip & pair[0]) != 0 && (p.flags & pair[1]) != 0 && (vorn::Random() & 1) == 0)
                p.flags = uint8_t(p.flags & ~pair[1]);
        }
    }

    p.size.times = m_knots;
    p.size.values[0] = s.sizeMin.x;
    p.size.values[1] = s.sizeMid.x;
    p.size.values[2] = s.sizeMax.x;
    // Each knot shrinks by up to sizeVar of itself: sizeVar 0.3 with sizeMid.x 10 gives a middle
    // size between 7 and 10.
    if (s.sizeVar != 0.0f)
    {
        const float start = (1.0f - RandomFloat(0.0f, s.sizeVar)) * s.sizeMin.x;
        const float middle = (1.0f - RandomFloat(0.0f, s.sizeVar)) * s.sizeMid.x;
        const float end = (1.0f - RandomFloat(0.0f, s.sizeVar)) * s.sizeMax.x;
        p.size.values[1] = middle;
        // Looping lives join: only the middle varies.
        if (!s.loop)
        {
            p.size.values[0] = start;
            p.size.values[2] = end;
        }
    }

    aFColor* const colours = p.colour.values;
    p.colour.times = m_knots;
    std::copy(s.colors, s.colors + 3, colours);
    // The old colour randomness pulls the middle colour toward the end one and, unless looping,
    // the start toward the middle, all by one draw in 0..colorVar; alpha is untouched.
    if (s.oldColorRandom)
    {
        const float r = RandomFloat(0.0f, s.colorVar);
        const auto toward = [r](aFColor& from, const aFColor& to)
        {
            from.r += (to.r - from.r) * r;
            from.g += (to.g - from.g) * r;
            from.b += (to.b - from.b) * r;
        };
        toward(colours[1], colours[2]);
        if (!s.loop)
            toward(colours[0], colours[1]);
    }
    else
    {
        colours[1].ScaleAlpha(RandomFloat(1.0f - s.alphaVar, 1.0f));
        colours[1].ScaleRGB(RandomFloat(1.0f - s.colorVar, 1.0f));
    }
    // Looping keeps the end colours as set, so that consecutive lives join.
    if (!s.loop)
    {
        colours[0].ScaleAlpha(RandomFloat(1.0f - s.alphaVar, 1.0f));
        colours[2].ScaleAlpha(RandomFloat(1.0f - s.alphaVar, 1.0f));
        colours[0].ScaleRGB(RandomFloat(1.0f - s.colorVar, 1.0f));
        colours[2].ScaleRGB(RandomFloat(1.0f - s.colorVar, 1.0f));
    }
    p.argb = colours[0].ToColor().argb;
    // The recycled particle goes back to the head of the live list with no placement or move step;
    // PStep's unlinking relies on that head position.
    if (recycled != nullptr)
    {
        recycled->next = m_live;
        m_live = recycled;
        return true;
    }

    // The spread angle plus the relative offset, in radians; velocity points along it at a drawn
    // speed.
    const float angle = Random(s.spread) + offset;
    p.direction = aVector2(std::cos(angle), std::sin(angle));
    p.velocity = p.direction * Random(s.velocity);

    const bool masked = m_maskBitCount != 0 || m_externalMask != nullptr;
    bool placed = false;
    // Masked placement gets five tries; if all fail, false is returned and PEmit frees the
    // particle.
    for (int attempt = 0; attempt < (masked ? 5 : 1) && !placed; ++attempt)
    {
        PPlace(p, c, sn);
        placed = !masked || PPassesMask(p.position);
    }
    if (!placed)
        return false;

    if (s.spinByDir)
        p.flags |= TURN_BY_DIRECTION;
    else
    {
        p.angle = 0.0f;
        p.spin = RandomFloat(s.spin[0], s.spin[1]);
        // spin[2] is the chance of reversing the spin: 0.25 reverses it about one time in four.
        if (s.spin[2] >= RandomFloat(0.0f, 1.0f))
            p.spin = -p.spin;
    }
    // One move step sets the age to 0 and computes the colour, direction and corners before the
    // first draw.
    PMove(p, stepLength);
    return true;
}

void aParticleSystem::PPlace(Particle& p, const float c, const float sn) const
{
    const ParticleSettings& s = m_settings;
    const aVector2& e = m_position;
    switch (s.emitterType)
    {
    // A random point in the rectangle of half-extents emitterSize, turned by the emitter angle.
    // Putting origin at that point makes direction follow the particle's own motion.
    case ParticleSettings::EMITTER_RECT:
    {
        const float rx = RandomFloat(-s.emitterSize.x, s.emitterSize.x);
        const float ry = RandomFloat(-s.emitterSize.y, s.emitterSize.y);
        p.position = aVector2(e.x + (-rx * c + ry * sn), e.y + (-rx * sn - ry * c));
        p.origin = p.position;
        break;
    }
    case ParticleSettings::EMITTER_LINE:
    {
        // A point along the emitter angle, between -emitterSize.x and emitterSize.y from the
        // emitter.
        const float r = RandomFloat(-s.emitterSize.x, s.emitterSize.y);
        p.position = aVector2(e.x + r * c, e.y + r * sn);
        p.origin = p.position;
        break;
    }
    // Other emitters place the particle along its own direction, between emitterSize.x and
    // emitterSize.y from the centre; origin at the emitter keeps the direction radial.
    default:
    {
        const float r = RandomFloat(s.emitterSize.x, s.emitterSize.y);
        p.position = aVector2(e.x + p.direction.x * r, e.y + p.direction.y * r);
        p.origin = e;
        break;
    }
    }
}

void aParticleSystem::PMove(Particle& p, const float s) const
{
    const ParticleSettings& settings = m_settings;
    // Radial acceleration acts along direction and tangential acceleration across it (direction
    // turned a quarter); wind acts on x and gravity on y. All are scaled by the step.
    const float radial = p.radial * s;
    const float tangential = p.tangential * s;
    p.velocity.x += p.direction.x * radial - p.direction.y * tangential + p.wind * s;
    p.velocity.y += p.direction.y * radial + p.direction.x * tangential + p.gravity * s;

    p.age += p.ageStep;
    // The colour follows the particle's age along its three knots.
    p.argb = p.colour.Get(p.age).ToColor().argb;

    if (!m_zones.empty())
    {
        float fx = 0.0f, fy = 0.0f;
        for (const ParticleForceZone& zone : m_zones)
        {
            if (zone.Contains(p.position))
            {
                fx += zone.force.x * p.forceCoefficient;
                fy += zone.force.y * p.forceCoefficient;
            }
        }
        p.velocity.x += fx * s;
        p.velocity.y += fy * s;
    }

    // Position moves with the velocity just updated.
    p.position.x += p.velocity.x * s;
    p.position.y += p.velocity.y * s;

    // Frozen particles pass through lines. A line acts once the particle is more than 0.001 past
    // it on the side its normal points to.
    if (!m_lines.empty() && (p.flags & FROZEN) == 0)
    {
        for (const ParticleCollisionLine& line : m_lines)
        {
            const float side =
                (p.position.x - line.point.x) * line.normal.x + (p.position.y - line.point.y) * line.normal.y;
            if (!(side > 0.001f))
                continue;
            switch (line.kind)
            {
            case ParticleCollisionLine::BOUNCE:
            {
                // The part of velocity along the normal is removed and given back reversed, scaled
                // by bounce: bounce 1 reflects and 0 slides along the line. Resetting origin makes
                // direction follow the new motion.
                const float along = p.velocity.x * line.normal.x + p.velocity.y * line.normal.y;
                const aVector2 vn(line.normal.x * along, line.normal.y * along);
                p.velocity = aVector2(p.velocity.x - vn.x - vn.x * line.bounce,
                                      p.velocity.y - vn.y - vn.y * line.bounce);
                p.origin = p.position;
                break;
            }
            case ParticleCollisionLine::KILL:
                // Age 1 makes PStep remove the particle at its next step; a looping particle
                // passes the line.
                if (!settings.loop)
                {
                    p.age = 1.0f;
                    return;
                }
                break;
            case ParticleCollisionLine::STOP:
                // Wind and gravity still act on later steps.
                p.velocity = aVector2();
                p.tangential = 0.0f;
                p.radial = 0.0f;
                break;
            case ParticleCollisionLine::FADE:
                // Freezing fixes the size at frozenAge and stops rebirth and any further line
                // tests.
                p.flags |= FROZEN;
                if (line.fadeTime <= 0.0f)
                {
                    p.age = 1.0f;
                    return;
                }
                p.frozenAge = p.age;
                // A fade shorter than the life left takes fadeTime * fps steps. At 50 fps, a 0.5 s
                // fade at age 0.2 gives ageStep 0.799 / 25, about 0.032.
                if (line.fadeTime < p.life * (0.999f - p.age))
                    p.ageStep = (0.999f - p.age) / (line.fadeTime * float(settings.fps));
                break;
            default:
                break;
            }
        }
    }

    // Direction is the unit vector from origin to position; a particle still at its origin keeps
    // its old direction.
    const float dx = p.position.x - p.origin.x;
    const float dy = p.position.y - p.origin.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length != 0.0f)
        p.direction = aVector2(dx / length, dy / length);

    if ((p.flags & TURN_BY_DIRECTION) != 0)
        p.angle = std::atan2(p.direction.y, p.direction.x);
    else
    {
        // Spin is integrated, then wrapped once into -pi..pi.
        p.angle += p.spin * s;
        if (p.angle > kPi)
            p.angle -= kTwoPi;
        else if (p.angle < -kPi)
            p.angle += kTwoPi;
    }

    // Corners are computed only when there is a texture to draw with.
    if (m_sprite.GetImage().HasTexture())
        PCorners(p);
}

void aParticleSystem::PCorners(Particle& p) const
{
    const ParticleSettings& s = m_settings;
    // A frozen particle keeps the size of the age it froze at.
    const float size = p.size.Get((p.flags & FROZEN) != 0 ? p.frozenAge : p.age);
    float width = size;
    float height = size * m_aspect;
    // For a sprite taller than it is wide, width and height swap, so the aspect follows the
    // sprite's orientation.
    if (m_aspect != 1.0f && m_sprite.GetHeight() > m_sprite.GetWidth())
        std::swap(width, height);
    // rotCenter places the pivot as a fraction of the quad, and mirroring moves it to the other
    // side. Size 10, aspect 1 and pivot (0.5, 0.5) give offsets of 5 each way.
    const float left = width * ((p.flags & MIRROR_X) != 0 ? 1.0f - s.rotCenter.x : s.rotCenter.x);
    const float right = width - left;
    const float top = height * ((p.flags & MIRROR_Y) != 0 ? 1.0f - s.rotCenter.y : s.rotCenter.y);
    const float bottom = height - top;
    // Corners run top-left, top-right, bottom-left, bottom-right, the order the shared index
    // buffer's two triangles per quad use.
    const aVector2 offsets[4] = {{-left, -top}, {right, -top}, {-left, bottom}, {right, bottom}};
    // QUARTER_TURN adds a quarter turn. The table-based SinCos takes the angle in steps of a
    // 4096th of a turn.
    const float t = (p.flags & QUARTER_TURN) != 0 ? kHalfPi - p.angle : -p.angle;
    // With no rotation, the table is skipped.
    if (t == 0.0f)
    {
        for (int i = 0; i < 4; ++i)
            p.corners[i] = aVector2(p.position.x + offsets[i].x, p.position.y + offsets[i].y);
        return;
    }
    float sn = 0.0f, c = 1.0f;
    particles::SinCos(t, sn, c);
    for (int i = 0; i < 4; ++i)
    {
        const float dx = offsets[i].x, dy = offsets[i].y;
        p.corners[i] = aVector2(p.position.x + dx * c + dy * sn, p.position.y - dx * sn + dy * c);
    }
}

bool aParticleSystem::POffScreen(const Particle& p) const
{
    // The box starts 1 by 1 at the first corner and grows to take in the others.
    RectF box(p.corners[0].x, p.corners[0].y, 1.0f, 1.0f);
    for (int i = 1; i < 4; ++i)
        box = box.Union(RectF(p.corners[i].x, p.corners[i].y, 0.0f, 0.0f));
    const float screenRight = m_screen[0] + m_screen[2];
    const float screenBottom = m_screen[1] + m_screen[3];
    // Off screen only when the box lies wholly beyond one edge; just touching an edge counts as
    // off.
    return box.x + box.w <= m_screen[0] || box.y + box.h <= m_screen[1] || screenRight <= box.x ||
           screenBottom <= box.y;
}

// ---- Drawing

void aParticleSystem::Render()
{
    platform::gfx::ITexture* const texture = m_sprite.GetImage().GetTexture();
    // A prewarm still going on is not shown half made.
    if (texture == nullptr || m_liveCount == 0 || m_prewarming)
        return;
    aGraphServer* const server = aGraphServer::GetServer();
    // server is used below without a check: a null server gives a null device, and
    // AcquireDrawBuffers returns no buffers for a null device.
    platform::gfx::IDevice* const device = server != nullptr ? server->GetDevice() : nullptr;
    const particles::DrawBuffers buffers = particles::AcquireDrawBuffers(device);
    if (buffers.vertices == nullptr || buffers.indices == nullptr)
        return;

    // At most kMaxParticles quads are written; any further live particles are not drawn.
    const uint32_t count = std::min(m_liveCount, kMaxParticles);
    TexturedVertex* out = nullptr;
    platform::gfx::Result result = buffers.vertices->Lock(0, count * 4, out);
    if (Failed(result))
    {
        LogLine("aParticleSystem. Vertex buffer lock failed on render " + platform::gfx::ResultName(result));
        return;
    }
    // An m_alpha other than 1 scales each particle's alpha.
    const bool fade = m_alpha != 1.0f;
    uint32_t written = 0;
    for (const Particle* p = m_live; p != nullptr && written < count; p = p->next, ++written)
    {
        aColor colour(p->argb);
        if (fade)
            colour.ScaleAlpha(m_alpha);
        // The texture coordinate set is chosen by the mirror flags: MIRROR_X adds 1 and MIRROR_Y
        // adds 2.
        const aVector2* const uv =
            m_texCoords[((p->flags & MIRROR_X) != 0 ? 1 : 0) + ((p->flags & MIRROR_Y) != 0 ? 2 : 0)];
        for (int i = 0; i < 4; ++i, ++out)
        {
            // Only position, colour and texture coordinates are written; z and rhw were set once
            // when the buffer was made.
            out->x = p->corners[i].x;
            out->y = p->corners[i].y;
            out->color = colour.argb;
            out->u = uv[i].x;
            out->v = uv[i].y;
        }
    }
    buffers.vertices->Unlock();

    // The system's blend mode replaces the current draw mode for this draw, and the saved mode is
    // restored afterwards.
    const DrawMode saved = server->GetDrawMode();
    server->SetDrawMode(m_settings.blendMode, true);
    device->SetVertexFormat(platform::gfx::VertexFormat::Textured);
    device->SetStreamSource(buffers.vertices);
    device->SetIndices(buffers.indices);
    device->SetTexture(texture);
    // Each quad drawn is four vertices and two triangles.
    result = device->DrawIndexedPrimitive(platform::gfx::PrimitiveType::TriangleList, 0, written * 4, 0,
                                          written * 2);
    if (Failed(result))
        LogLine("aParticleSystem. Render error " + platform::gfx::ResultName(result));
    server->SetDrawMode(saved, true);
}

} // namespace vorn
