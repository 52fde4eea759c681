/*
 * Loads a particle system from a key/value text file, keeps its settings, sprite texture
 * coordinates, collision lines and force zones, and owns its particle nodes. Load reads the file's
 * lines, and ReadSettings splits each line at its first blank into a key map that PReadKeys turns
 * into settings. OnAddToTask looks only at the texture line, so the sprite can be queued ahead of
 * the full load. Particles sit on a live list and a free list: PRetireLive moves live nodes to the
 * free list for reuse, and PFreeParticles deletes both. Both shown constructors add a shared
 * reference, and the destructor releases one.
 */
#include "engine/media/effects/aParticleSystem.h"

#include "engine/core/TextUtils.h"
#include "engine/core/IGraphics.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/media/effects/ParticleSharedState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace vorn
{

using aFileSystem::aPath;

namespace
{

// Fallback group for particle textures, searched after the load group both when queueing a texture
// and when resolving it in PReadKeys.
const char* const kParticlesGroup = "~Particles~";

// "%f %f" and the like: the members a value does not reach keep what they hold.
void ScanPair(const std::string& text, float& a, float& b)
{
    std::sscanf(text.c_str(), "%f %f", &a, &b);
}

void ScanRange(const std::string& text, FloatRange& range)
{
    // For example "0.5 2" gives min 0.5 and max 2, while "0.5" sets only min.
    ScanPair(text, range.min, range.max);
}

void ScanVector(const std::string& text, aVector2& v)
{
    ScanPair(text, v.x, v.y);
}

// The C run-time's decimal conversion of one number.
float Number(const std::string& text)
{
    // Text that does not start with a number converts to 0, so "abc" reads as 0.0f and "1.5x" as
    // 1.5f.
    return float(std::strtod(text.c_str(), nullptr));
}

aFColor ColorFromArgb(uint32_t argb)
{
    // Alpha is the top byte, then red, green and blue, each divided by 255: 0x80FF0000 gives r 1,
    // g 0, b 0 and a 128/255, about 0.502.
    return aFColor(float((argb >> 16) & 0xFF) / 255.0f, float((argb >> 8) & 0xFF) / 255.0f,
                   float(argb & 0xFF) / 255.0f, float(argb >> 24) / 255.0f);
}

// Each "#"-separated piece of text, trimmed.
std::vector<std::string> Records(const std::string& text)
{
    std::vector<std::string> pieces;
    SplitString(text, pieces, "#");
    for (std::string& piece : pieces)
        TrimString(piece);
    return pieces;
}

} // namespace

// ---- Records

void ParticleCollisionLine::Place(const aVector2& emitter)
{
    // Endpoints are stored relative to the emitter, and the normal is (dy, -dx) over the length.
    // Start (0,0), end (10,0) and emitter (5,5) give (5,5) to (15,5), dx 10, dy 0, normal (0,-1).
    // A zero-length line takes (0,1) so nothing divides by zero.
    absoluteStart = start + emitter;
    absoluteEnd = end + emitter;
    point = absoluteStart;
    const float dx = absoluteEnd.x - absoluteStart.x;
    const float dy = absoluteEnd.y - absoluteStart.y;
    const float length = std::sqrt(dx * dx + dy * dy);
    normal = length != 0.0f ? aVector2(dy / length, -dx / length) : aVector2(0.0f, 1.0f);
}

ParticleForceZone::ParticleForceZone()
{
    // Both curves read their times from this object's knots array, so the pointers must be
    // re-aimed whenever a zone is built or copied.
    angleCurve.times = knots;
    strengthCurve.times = knots;
}

// Delegates to the assignment so the copied curves point at this zone's knots rather than at the
// source's.
ParticleForceZone::ParticleForceZone(const ParticleForceZone& other)
{
    *this = other;
}

ParticleForceZone& ParticleForceZone::operator=(const ParticleForceZone& other)
{
    position = other.position;
    size = other.size;
    force = other.force;
    offset = other.offset;
    angleFrom = other.angleFrom;
    angleTo = other.angleTo;
    strengthFrom = other.strengthFrom;
    strengthTo = other.strengthTo;
    periodMin = other.periodMin;
    periodMax = other.periodMax;
    flags = other.flags;
    timer = other.timer;
    period = other.period;
    // The curves point at this zone's own knots.
    std::copy(other.angleCurve.values, other.angleCurve.values + 3, angleCurve.values);
    std::copy(other.strengthCurve.values, other.strengthCurve.values + 3, strengthCurve.values);
    angleCurve.times = knots;
    strengthCurve.times = knots;
    return *this;
}

// ---- Construction

aParticleSystem::aParticleSystem()
{
    particles::AddSharedReference();
    ResetSettings();
}

// ResetSettings runs first so the lists start empty and the screen rectangle is read, then the
// assignment copies the rest. Because the reset leaves default settings and the assignment keeps
// version and name, a copy ends with the default version and name.
aParticleSystem::aParticleSystem(const aParticleSystem& other) : aResource(other), m_file(other.m_file)
{
    particles::AddSharedReference();
    ResetSettings();
    *this = other;
}

aParticleSystem& aParticleSystem::operator=(const aParticleSystem& other)
{
    if (this == &other)
        return *this;
    // The target's own version and name survive the assignment, and every other setting comes from
    // the source.
    const float version = m_settings.version;
    const std::string name = m_settings.name;
    m_settings = other.m_settings;
    m_settings.version = version;
    m_settings.name = name;
    m_sprite = other.m_sprite;
    // Texture coordinates and aspect depend on the sprite, so they are rebuilt right after it
    // changes.
    PApplySprite();
    m_lines = other.m_lines;
    m_zones = other.m_zones;
    // The source's live particles are not copied. The target's own live particles go onto its free
    // list, leaving the count at zero.
    PRetireLive();
    return *this;
}

void aParticleSystem::PRetireLive()
{
    // Each live node is pushed onto the head of the free list, so the nodes are kept for reuse
    // rather than deleted.
    while (m_live != nullptr)
    {
        Particle* const p = m_live;
        m_live = p->next;
        p->next = m_free;
        m_free = p;
    }
    m_liveCount = 0;
    m_prewarming = false;
}

aParticleSystem::~aParticleSystem()
{
    PFreeParticles();
    particles::ReleaseSharedReference();
}

void aParticleSystem::PFreeParticles()
{
    // Deletes every node on both lists, then clears the made count, its memory charge and the
    // refused flag.
    for (Particle* list : {m_live, m_free})
    {
        while (list != nullptr)
        {
            Particle* const next = list->next;
            delete list;
            list = next;
        }
    }
    m_live = nullptr;
    m_free = nullptr;
    m_liveCount = 0;
    m_made = 0;
    m_madeCharge.Clear();
    m_refused = false;
}

uint32_t aParticleSystem::GetParticleCapacity() const
{
    return std::min(m_settings.maxParticles, kMaxParticles);
}

uint32_t aParticleSystem::ReadParticleCapacity(const aFileSystem::aOptionsFile::KeyList& keys)
{
    // Two less-than tests make a case-insensitive equality, so "MAX_PARTICLES" matches. With no
    // such key, the default setting is clamped the same way.
    const LessNoCaseCompare less;
    for (const aFileSystem::aOptionsFile::Key& key : keys)
    {
        // The first of a repeated key wins, as the reader takes it.
        if (!less(key.name, "max_particles") && !less("max_particles", key.name))
            return std::min(uint32_t(StrToInt(key.value)), kMaxParticles);
    }
    return std::min(ParticleSettings().maxParticles, kMaxParticles);
}

void aParticleSystem::SetChargedParticles(const uint32_t count, const std::wstring& file)
{
    m_chargedByOwner = count;
    m_file = file;
    m_refused = false;
    // What the owner now covers needs no charge of its own.
    const uint64_t own = m_made > count ? uint64_t{m_made - count} * sizeof(Particle) : 0;
    if (m_madeCharge.GetBytes() > own)
        m_madeCharge.Shrink(m_madeCharge.GetBytes() - own);
}

void aParticleSystem::ResetSettings()
{
    // Clears every list and setting. Knots become 0, 0.5 and 1, and the emitter goes back to the
    // origin.
    m_lines.clear();
    m_zones.clear();
    PFreeParticles();
    m_settings = ParticleSettings();
    m_knots[0] = 0.0f;
    m_knots[1] = 0.5f;
    m_knots[2] = 1.0f;
    m_sprite = Sprite();
    PApplySprite();
    m_alpha = 1.0f;
    m_emitting = false;
    m_burstLeft = 0;
    m_prewarming = false;
    m_finishing = false;
    m_startTimer = -1.0f;
    m_position = aVector2();
    m_previousPosition = aVector2();
    const IGraphics* const graphics = IGraphics::GetInstance();
    // With no graphics instance, the screen rectangle keeps whatever it held before.
    if (graphics != nullptr)
    {
        const IGraphics::ScreenRect screen = graphics->GetScreenRect();
        m_screen[0] = float(screen.x);
        m_screen[1] = float(screen.y);
        m_screen[2] = float(screen.w);
        m_screen[3] = float(screen.h);
    }
}

// ---- Resource

uint64_t aParticleSystem::GetHeldBytes() const
{
    // Only live particles count, and nodes waiting on the free list are left out.
    return uint64_t{m_liveCount} * sizeof(Particle) + m_lines.size() * sizeof(ParticleCollisionLine) +
           m_zones.size() * sizeof(ParticleForceZone);
}

const wchar_t* aParticleSystem::GetExtensions() const
{
    return L"psys";
}

uint32_t aParticleSystem::GetAvgCreationSpeed(const std::wstring& extension) const
{
    // A fixed speed for this type's own extension, and the base class answers for any other.
    if (extension == L"psys")
        return 3880;
    return aResource::GetAvgCreationSpeed(extension);
}

void QueueParticleTexture(const aPath& file, const aPath* const fallback, const std::string& group,
                          const std::string& name)
{
    aResManager* const manager = aResManager::GetInstance();
    // Nothing is queued without a manager or a name, or when the sprite already exists in the load
    // group or the particle group.
    if (manager == nullptr || name.empty())
        return;
    if (manager->GetSprite(name, group, false) != nullptr ||
        manager->GetSprite(name, kParticlesGroup, false) != nullptr)
        return;
    const aPath folder(file.GetFolder());
    // The fallback folder is searched only when it is given and differs from the file's folder,
    // and a sprite found there goes into the particle group.
    const bool fallbackWanted = fallback != nullptr && !fallback->Equals(folder);
    if (FindAndAddSpriteToTask(folder, name, group, nullptr, nullptr, false, !fallbackWanted))
        return;
    if (fallbackWanted)
        FindAndAddSpriteToTask(*fallback, name, kParticlesGroup, nullptr, nullptr, false, true);
}

bool aParticleSystem::OnAddToTask(const aPath& file, const aPath* const fallback, const std::string& group,
                                  bool* const sequential)
{
    aFileSystem::AnsiFile lines;
    if (!lines.Load(file, true))
        return false;
    const int found = lines.FindLine("texture", 0);
    // A file without a texture line still succeeds, and sequential is set only when the line
    // exists.
    if (found < 0)
        return true;
    if (sequential != nullptr)
        *sequential = true;
    const std::string& line = lines.GetLine(found);
    const size_t blank = line.find_first_of(" \t");
    if (blank == std::string::npos)
        return true;
    // The name is everything after the first blank, trimmed, so a bare "texture" line queues
    // nothing.
    std::string name = line.substr(blank + 1);
    TrimString(name);
    QueueParticleTexture(file, fallback, group, name);
    return true;
}

bool aParticleSystem::Load(const aPath& file, const std::string& group, const ResourceProperties*, void*)
{
    aFileSystem::AnsiFile lines;
    if (!lines.Load(file, true))
        return false;
    ReadSettings(lines, group);
    m_file = file.GetText(true);
    // Backslashes become forward slashes.
    std::replace(m_file.begin(), m_file.end(), L'\\', L'/'); // as other refusals name their file
    return true;
}

// ---- Readers

void aParticleSystem::ReadSettings(const aFileSystem::AnsiFile& file, const std::string& group)
{
    ResetSettings();
    PKeyMap keys;
    for (const std::string& line : file.GetLines())
    {
        // The key is the text before the first space or tab, and the value runs from the next
        // non-blank character to the end of the line. Lines with no value are skipped.
        const size_t blank = line.find_first_of(" \t");
        if (blank == std::string::npos)
            continue;
        const size_t value = line.find_first_not_of(" \t", blank);
        if (value == std::string::npos)
            continue;
        keys.emplace(line.substr(0, blank), line.substr(value));
    }
    PReadKeys(keys, group);
}

// Unlike the file overload, this one does not reset first, so absent keys keep their current
// values and collision lines and zones are appended to those already held.
void aParticleSystem::ReadSettings(const aFileSystem::aOptionsFile::KeyList& list, const std::string& group)
{
    PKeyMap keys;
    for (const aFileSystem::aOptionsFile::Key& key : list)
        keys.emplace(key.name, key.value);
    PReadKeys(keys, group);
}

// Each key is optional, and a missing one leaves its setting untouched. The order matters: version
// comes before rand_flip, def_flip before rand_flip, and emitter_position before the collision and
// force records that are placed relative to it.
void aParticleSystem::PReadKeys(const PKeyMap& keys, const std::string& group)
{
    ParticleSettings& s = m_settings;
    const auto has = [&keys](const char* key, const std::string*& value)
    {
        const auto found = keys.find(key);
        value = found != keys.end() ? &found->second : nullptr;
        return value != nullptr;
    };
    const std::string* v = nullptr;
    if (has("version", v))
        s.version = Number(*v);
    if (has("max_particles", v))
        s.maxParticles = uint32_t(StrToInt(*v));
    if (has("fps", v))
        s.fps = uint32_t(StrToInt(*v));
    if (has("emitter_type", v))
        s.emitterType = StrToInt(*v);
    if (has("emitter_life", v))
        ScanRange(*v, s.emitterLife);
    if (has("emitter_size", v))
        ScanVector(*v, s.emitterSize);
    if (has("emitter_angle", v))
        s.emitterAngle = Number(*v);
    if (has("emit_per_sec", v))
        ScanRange(*v, s.emitPerSec);
    if (has("blend_mode", v))
        s.blendMode = uint32_t(StrToInt(*v));
    if (has("spread", v))
        ScanRange(*v, s.spread);
    if (has("spread_relative", v))
        s.spreadRelative = StrToInt(*v) != 0;
    if (has("spin_by_dir", v))
        s.spinByDir = StrToInt(*v) != 0;
    if (has("particle_life", v))
        ScanRange(*v, s.particleLife);
    if (has("gravity", v))
        ScanRange(*v, s.gravity);
    if (has("wind", v))
        ScanRange(*v, s.wind);
    if (has("radial_acc", v))
        ScanRange(*v, s.radialAcc);
    if (has("tangential_acc", v))
        ScanRange(*v, s.tangentialAcc);
    if (has("velocity", v))
        ScanRange(*v, s.velocity);
    if (has("spin", v))
        std::sscanf(v->c_str(), "%f %f %f", &s.spin[0], &s.spin[1], &s.spin[2]);
    if (has("size_min", v))
        ScanVector(*v, s.sizeMin);
    if (has("size_mid", v))
        ScanVector(*v, s.sizeMid);
    if (has("size_max", v))
        ScanVector(*v, s.sizeMax);
    if (has("size_var", v))
        std::sscanf(v->c_str(), "%f", &s.sizeVar);
    if (has("color", v))
    {
        // What the value does not reach is zero: transparent black, no variation.
        unsigned int argb[3] = {0, 0, 0};
        float colorVar = 0.0f, alphaVar = 0.0f;
        // "FFFFFFFF FF000000" gives opaque white, then opaque black, and a third color of
        // transparent black, with both variations zero.
        std::sscanf(v->c_str(), "%x %x %x %f %f", &argb[0], &argb[1], &argb[2], &colorVar, &alphaVar);
        for (int i = 0; i < 3; ++i)
            s.colors[i] = ColorFromArgb(argb[i]);
        s.colorVar = colorVar;
        s.alphaVar = alphaVar;
    }
    if (has("texture", v))
    {
        s.texture = *v;
        aResManager* const manager = aResManager::GetInstance();
        // Shared under the manager's lock: systems load on a loader thread, and
        // the main thread may delete the group meanwhile.
        std::shared_ptr<const Sprite> found;
        if (manager != nullptr)
        {
            // The load group is searched first, then the particle group. The sprite is copied into
            // m_sprite, and a texture found in neither becomes a default Sprite.
            found = manager->GetTypedShared<Sprite>(s.texture, group, false);
            if (found == nullptr)
                found = manager->GetTypedShared<Sprite>(s.texture, kParticlesGroup, true);
        }
        m_sprite = found != nullptr ? *found : Sprite();
        PApplySprite();
    }
    if (has("loop_ps", v))
        s.loop = StrToInt(*v) != 0;
    if (has("killoffscr", v))
        s.killOffScreen = StrToInt(*v) != 0;
    if (has("rotcenter", v))
        ScanVector(*v, s.rotCenter);
    if (has("emitter_rtime", v))
        std::sscanf(v->c_str(), "%g %g", &s.emitterRepeat.min, &s.emitterRepeat.max);
    if (has("def_flip", v))
    {
        s.defFlip = uint8_t(StrToInt(*v));
        // A value of 1 means MIRROR_X, and any other value is kept as raw flip bits.
        if (s.defFlip == 1)
            s.defFlip = MIRROR_X;
    }
    if (has("rand_flip", v))
    {
        s.randFlip = uint8_t(StrToInt(*v));
        // Only for version 1.0 files does a rand_flip of 1 also add MIRROR_X to the default flip.
        if (s.version == 1.0f && s.randFlip == 1)
            s.defFlip |= MIRROR_X;
    }
    if (has("start_delay", v))
        s.startDelay = Number(*v);
    if (has("update_multiply", v))
        s.updateMultiply = Number(*v);
    if (has("emitter_position", v))
    {
        ScanVector(*v, m_position);
        // Setting the previous position equal to the new one means the emitter shows no movement
        // at the start.
        m_previousPosition = m_position;
    }
    if (has("collision_data", v))
    {
        for (const std::string& record : Records(*v))
        {
            ParticleCollisionLine line;
            // Fields are start x y, end x y, kind, bounce and fade time, and those a record does
            // not reach keep their defaults.
            std::sscanf(record.c_str(), "%f %f %f %f %d %g %g", &line.start.x, &line.start.y, &line.end.x,
                        &line.end.y, &line.kind, &line.bounce, &line.fadeTime);
            line.Place(m_position);
            m_lines.push_back(line);
        }
    }
    if (has("forces_data", v))
    {
        for (const std::string& record : Records(*v))
        {
            ParticleForceZone zone;
            // Fields are offset, size, angle range, strength range, period range and flags. The
            // zone's position is its offset from the emitter.
            std::sscanf(record.c_str(), "%f %f %f %f %g %g %g %g %g %g %d", &zone.offset.x, &zone.offset.y,
                        &zone.size.x, &zone.size.y, &zone.angleFrom, &zone.angleTo, &zone.strengthFrom,
                        &zone.strengthTo, &zone.periodMin, &zone.periodMax, &zone.flags);
            zone.position = zone.offset + m_position;
            m_zones.push_back(zone);
        }
    }
    if (has("oldcolornd", v))
        s.oldColorRandom = StrToInt(*v) != 0;
    if (has("name", v))
        s.name = *v;
    if (has("force_koef_var", v))
        s.forceKoefVar = Number(*v);
}

// ---- Sprite

void aParticleSystem::SetSprite(const Sprite& sprite)
{
    m_sprite = sprite;
    PApplySprite();
}

void aParticleSystem::PApplySprite()
{
    // UVs are the sprite rectangle divided by the texture size, and a texture with no size leaves
    // all four at zero. A rectangle at x 32, width 32 on a 128-wide texture gives l 0.25 and r
    // 0.5.
    const Rect& rect = m_sprite.GetRect();
    const float texWidth = float(m_sprite.GetImage().GetTexWidth());
    const float texHeight = float(m_sprite.GetImage().GetTexHeight());
    float l = 0.0f, t = 0.0f, r = 0.0f, b = 0.0f;
    if (texWidth > 0.0f && texHeight > 0.0f)
    {
        l = float(rect.x) / texWidth;
        t = float(rect.y) / texHeight;
        r = float(rect.x + rect.w) / texWidth;
        b = float(rect.y + rect.h) / texHeight;
    }
    // Corners run top-left, top-right, bottom-left, bottom-right. Row 1 swaps left and right, row
    // 2 swaps top and bottom, and row 3 swaps both.
    const aVector2 sets[4][4] = {
        {{l, t}, {r, t}, {l, b}, {r, b}},
        {{r, t}, {l, t}, {r, b}, {l, b}},
        {{l, b}, {r, b}, {l, t}, {r, t}},
        {{r, b}, {l, b}, {r, t}, {l, t}},
    };
    std::copy(&sets[0][0], &sets[0][0] + 16, &m_texCoords[0][0]);
    const float shorter = float(std::min(rect.w, rect.h));
    const float longer = float(std::max(rect.w, rect.h));
    // A 64 by 32 rectangle gives 0.5, and an empty rectangle gives 1.
    m_aspect = longer > 0.0f ? shorter / longer : 1.0f;
}

// ---- Shared state

uint32_t aParticleSystem::GetSharedReferenceCount()
{
    return particles::SharedReferenceCount();
}

bool aParticleSystem::HasSharedBuffers()
{
    return particles::HasSharedBuffers();
}

void aParticleSystem::FastSinCos(const float angle, float& sine, float& cosine)
{
    // The shared table is filled before SinCos reads from it.
    particles::FillSinTableOnce();
    particles::SinCos(angle, sine, cosine);
}

} // namespace vorn
