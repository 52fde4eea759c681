#pragma once

#include "engine/core/aColor.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/aVector2.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/aResource.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vorn
{

namespace Math
{

// A piecewise-linear curve through three knots t0 < t1 < t2 (times owned
// elsewhere); asked only below t2, extrapolated before t0.
template <class T> struct aFastLinearInterpolator3
{
    const float* times = nullptr;
    T values[3]{};

    T Get(float t) const;
};

} // namespace Math

struct FloatRange
{
    float min = 0.0f;
    float max = 0.0f;
};

// One record of "collision_data".
struct ParticleCollisionLine
{
    enum Kind : int32_t
    {
        BOUNCE = 0,
        KILL = 1,
        STOP = 2,
        FADE = 3,
    };

    aVector2 point;  // the absolute start
    aVector2 normal; // (dy, -dx) / length; (0, 1) for a line of length 0
    int32_t kind = BOUNCE;
    float bounce = 0.0f;
    float fadeTime = 0.0f;
    aVector2 absoluteStart;
    aVector2 absoluteEnd;
    aVector2 start; // relative to the emitter, as read
    aVector2 end;

    // The absolute ends at the emitter position, with the normal and point.
    void Place(const aVector2& emitter);
};

// One record of "forces_data".
struct ParticleForceZone
{
    aVector2 position; // top-left, screen coordinates
    aVector2 size;
    aVector2 force;  // recomputed every step
    aVector2 offset; // top-left relative to the emitter, as read
    float angleFrom = 0.0f;
    float angleTo = 0.0f;
    float strengthFrom = 0.0f;
    float strengthTo = 0.0f;
    float periodMin = 0.0f;
    float periodMax = 0.0f;
    int32_t flags = 0; // bit 0: the pulse peaks at random between from and to
    float timer = -1.0f;
    float period = 0.0f;
    Math::aFastLinearInterpolator3<float> angleCurve;
    Math::aFastLinearInterpolator3<float> strengthCurve;
    float knots[3] = {0.0f, 0.5f, 1.0f};

    ParticleForceZone();
    ParticleForceZone(const ParticleForceZone& other);
    ParticleForceZone& operator=(const ParticleForceZone& other);

    void Update(float step);
    bool Contains(const aVector2& p) const
    {
        return position.x <= p.x && p.x < position.x + size.x && position.y <= p.y &&
               p.y < position.y + size.y;
    }
};

// Everything a ".psys" file sets, with its defaults.
struct ParticleSettings
{
    enum EmitterType : int32_t
    {
        EMITTER_RING = 0,
        EMITTER_RECT = 1,
        EMITTER_LINE = 2,
    };

    float version = 1.0f;
    uint32_t maxParticles = 100; // at most kMaxParticles live
    uint32_t fps = 0;            // 0: the system never advances
    int32_t emitterType = EMITTER_RING;
    FloatRange emitterLife{10.0f, 10.0f}; // 0: one burst; a negative bound: endless
    aVector2 emitterSize;
    float emitterAngle = 0.0f;
    FloatRange emitPerSec{1.0f, 1.0f};
    uint32_t blendMode = 0; // the draw-mode word
    FloatRange spread{0.0f, 6.2831855f};
    bool spreadRelative = false;
    bool spinByDir = false;
    FloatRange particleLife{2.0f, 3.0f};
    FloatRange gravity;
    FloatRange wind;
    FloatRange radialAcc;
    FloatRange tangentialAcc;
    FloatRange velocity{30.0f, 50.0f};
    float spin[3] = {0.0f, 0.0f, 0.0f}; // min, max, probability of the other way
    aVector2 sizeMin{32.0f, 32.0f};     // only x is used
    aVector2 sizeMid{32.0f, 32.0f};
    aVector2 sizeMax{32.0f, 32.0f};
    float sizeVar = 0.0f;
    aFColor colors[3] = {{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 0.0f}};
    float colorVar = 0.0f;
    float alphaVar = 0.0f;
    std::string texture;
    bool loop = false;
    bool killOffScreen = false;
    aVector2 rotCenter{0.5f, 0.5f};
    FloatRange emitterRepeat{10.0f, 10.0f}; // a negative drawn value: no repeat
    uint8_t defFlip = 0;
    uint8_t randFlip = 0;
    float startDelay = 0.0f;
    float updateMultiply = 1.0f; // 0 or less freezes the system
    bool oldColorRandom = false;
    std::string name;
    float forceKoefVar = 0.0f;
};

// A 2-D particle emitter: textured, coloured, spinning quads thrown out of an
// emitter shape, flying under accelerations, force zones and collision lines,
// fading through three colours and sizes. A resource ("psys" files, or one
// section of a particles group); each user plays its own copy.
//
// Threads: construction, reading and destruction may run on loader threads;
// everything else (playing, updating, drawing, moving) on the main thread,
// which alone draws random numbers. All systems share one vertex and one index
// buffer, made on the main thread at the first draw and released with the last
// system.
class aParticleSystem : public aResource
{
    VORN_FACTORY_CLASS(aParticleSystem, aResource, "ParticleSystem")

public:
    static constexpr uint32_t kMaxParticles = 2000;
    // Steps one Update may run; the rest of a longer time is dropped (a time
    // scale or rate from a damaged file would otherwise never return).
    static constexpr uint32_t kMaxStepsPerUpdate = 10000;

    // Particle flags.
    enum ParticleFlag : uint8_t
    {
        TURN_BY_DIRECTION = 1,
        MIRROR_X = 4,
        MIRROR_Y = 8,
        QUARTER_TURN = 16,
        FROZEN = 32,
    };

    struct Particle
    {
        float life = 0.0f;
        float age = 0.0f;
        float ageStep = 0.0f;
        float frozenAge = 0.0f;
        float forceCoefficient = 1.0f;
        aVector2 origin;
        aVector2 direction;
        float wind = 0.0f;
        float gravity = 0.0f;
        float tangential = 0.0f;
        float radial = 0.0f;
        float angle = 0.0f;
        float spin = 0.0f;
        aVector2 velocity;
        aVector2 position;
        Math::aFastLinearInterpolator3<float> size;
        Math::aFastLinearInterpolator3<aFColor> colour;
        uint32_t argb = 0;
        aVector2 corners[4]; // top-left, top-right, bottom-left, bottom-right
        uint8_t flags = 0;
        Particle* next = nullptr;
    };

    aParticleSystem();
    aParticleSystem(const aParticleSystem& other);
    // Settings (but the version and name), sprite, lines and zones; live
    // particles go to the free list; the running state stays.
    aParticleSystem& operator=(const aParticleSystem& other);
    ~aParticleSystem() override;

    const wchar_t* GetExtensions() const override;
    uint64_t GetHeldBytes() const override;
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override;
    // The most particles the settings let it keep live at once.
    uint32_t GetParticleCapacity() const;
    // The same, for the keys of one ini section read over the defaults.
    static uint32_t ReadParticleCapacity(const aFileSystem::aOptionsFile::KeyList& keys);
    // An owner that charged the memory account for this many particles up front;
    // past them, each particle made is charged as it is made, and once one is
    // refused (a line naming file) the system makes no more.
    void SetChargedParticles(uint32_t count, const std::wstring& file);
    uint32_t GetChargedParticles() const { return m_chargedByOwner; }
    // Queues the particle texture first.
    bool OnAddToTask(const aFileSystem::aPath& file, const aFileSystem::aPath* fallback,
                     const std::string& group, bool* sequential) override;
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* properties,
              void* context) override;

    // Every setting back to its default; lines, zones and particles released.
    void ResetSettings();
    // The lines of a ".psys" file: "key value", keys in any order and case, the
    // first of a repeated key winning. The texture is looked up in group, then
    // in "~Particles~".
    void ReadSettings(const aFileSystem::AnsiFile& file, const std::string& group);
    // The keys of one ini section, with the same meanings, over the settings
    // as they stand (the file reader above resets them first).
    void ReadSettings(const aFileSystem::aOptionsFile::KeyList& keys, const std::string& group);

    // ---- Playing (main thread)
    void Play(bool prewarm);
    void PlayAt(const aVector2& position, bool prewarm);
    void Update(float seconds);
    void Render();
    // Everything ends at once.
    void Stop();
    // No more particles and no repeats; live ones run out.
    void StopEmission();
    // Only the emitter moves.
    void SetEmitterPosition(const aVector2& position);
    // The emitter and everything already emitted move.
    void MoveTo(const aVector2& position);
    void SetAlpha(float alpha) { m_alpha = alpha; }
    // Spawns only where the caller's mask (bit x + y * width, 64 to a word) is
    // set, its top-left pixel at *origin; both stay the caller's and must live
    // while the system may spawn. Null or empty: no mask.
    void SetEmitMask(const aMask::BitSet* mask, int32_t width, const aVector2* origin);
    // Spawns only where the image is not transparent (copied now); origin stays the caller's.
    void SetEmitMaskFromImage(const aImage* image, const aVector2* origin);

    // ---- What users read
    const ParticleSettings& GetSettings() const { return m_settings; }
    ParticleSettings& EditSettings() { return m_settings; }
    const std::string& GetName() const { return m_settings.name; }
    uint32_t GetLiveCount() const { return m_liveCount; }
    // Also while a burst's rest waits for the frames' particle work.
    bool IsEmitting() const { return m_emitting || m_burstLeft > 0; }
    bool IsRunning() const { return m_startTimer >= 0.0f; }
    const aVector2& GetEmitterSize() const { return m_settings.emitterSize; }
    const aVector2& GetEmitterPosition() const { return m_position; }
    const Particle* GetParticles() const { return m_live; }
    // The live list, for owners that rescale what is in flight.
    Particle* EditParticles() { return m_live; }
    const std::vector<ParticleCollisionLine>& GetCollisionLines() const { return m_lines; }
    const std::vector<ParticleForceZone>& GetForceZones() const { return m_zones; }
    const Sprite& GetSprite() const { return m_sprite; }
    // Takes a copy of the sprite and recomputes the texture coordinates.
    void SetSprite(const Sprite& sprite);
    // Set 0 plain, 1 mirrored left-right, 2 top-bottom, 3 both; corners in order.
    const aVector2* GetTexCoords(uint32_t set) const { return m_texCoords[set & 3]; }
    float GetAspectRatio() const { return m_aspect; }
    float GetTime() const { return m_time; }

    // The shared draw state: systems alive and whether the buffers exist.
    static uint32_t GetSharedReferenceCount();
    static bool HasSharedBuffers();
    // Sine and cosine from the 4096-entry table.
    static void FastSinCos(float angle, float& sine, float& cosine);

private:
    using PKeyMap = std::map<std::string, std::string, LessNoCaseCompare>;

    void PReadKeys(const PKeyMap& keys, const std::string& group);
    void PApplySprite();
    void PFreeParticles();
    // Every live particle to the free list.
    void PRetireLive();
    void PStep(float s);
    // Update's stepping, and the prewarm's steps as far as the frame's work pays.
    void PAdvance(float seconds);
    void PPrewarm();
    // Makes up to count particles; answers how many the frame's particle work
    // could not pay for (0 when the count, the limit or the account ended it).
    int64_t PEmit(int64_t count);
    // Born again in place: a new life, sizes and colours; linked at the head.
    void PSpawn(Particle* recycled);
    // A new particle p (recycled null) with the emitter angle's cosine and sine and
    // the angle offset; false when the mask refused every placement.
    bool PSpawn(Particle* recycled, Particle& p, float c, float sn, float offset);
    void PPlace(Particle& p, float c, float sn) const;
    bool PPassesMask(const aVector2& position) const;
    void PMove(Particle& p, float s) const;
    void PCorners(Particle& p) const;
    bool POffScreen(const Particle& p) const;
    float PStepLength() const { return m_settings.fps != 0 ? 1.0f / float(m_settings.fps) : 0.0f; }

    ParticleSettings m_settings;
    Particle* m_live = nullptr;
    Particle* m_free = nullptr;
    std::vector<ParticleCollisionLine> m_lines;
    std::vector<ParticleForceZone> m_zones;
    float m_time = 0.0f;
    float m_lastEmission = 0.0f;
    float m_emissionStart = 0.0f;
    float m_accumulator = 0.0f;
    uint32_t m_liveCount = 0;
    bool m_emitting = false;
    aVector2 m_previousPosition;
    float m_alpha = 1.0f;
    aVector2 m_texCoords[4][4];
    Sprite m_sprite;
    float m_knots[3] = {0.0f, 0.5f, 1.0f};
    aMask::BitSet m_maskBits;
    size_t m_maskBitCount = 0;
    const aMask::BitSet* m_externalMask = nullptr;
    const aVector2* m_maskOrigin = nullptr;
    int32_t m_maskWidth = 0;
    float m_drawnLife = 0.0f;
    float m_drawnRepeat = 0.0f;
    float m_drawnRate = 0.0f;
    float m_screen[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // x, y, width, height
    bool m_finishing = false;
    aVector2 m_position;
    float m_startTimer = -1.0f;
    float m_aspect = 1.0f;
    bool m_stepsDropped = false; // logged once
    bool m_workDropped = false;  // logged once
    int64_t m_burstLeft = 0;     // a burst's particles the frame's work could not pay for yet
    // A prewarm the frame's work could not pay for whole goes on in the next
    // frames, the system not drawn until it is done: its step, the most live
    // particles it met, whether they rose, and the steps since they last did.
    bool m_prewarming = false;
    float m_prewarmStep = 0.0f;
    uint32_t m_prewarmMost = 0;
    bool m_prewarmRose = false;
    uint32_t m_prewarmStill = 0;
    uint64_t m_lastWorked = 0;   // the last frame this system made or moved particles in
    uint32_t m_made = 0;            // particles allocated, live and free
    uint32_t m_chargedByOwner = 0;  // of them, those an owner charged for
    aMemoryCharge m_madeCharge;     // the rest
    bool m_refused = false;         // the account refused one: no more are made
    std::wstring m_file;            // named when one is refused
};

// Queues a particle texture unless the manager holds it in group or in
// "~Particles~": from the folder of file in group, and when that fails and
// fallback is another folder, from fallback in "~Particles~".
void QueueParticleTexture(const aFileSystem::aPath& file, const aFileSystem::aPath* fallback,
                          const std::string& group, const std::string& name);

} // namespace vorn
