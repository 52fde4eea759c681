#include "tools/demodata/DemoAudio.h"

#include "engine/core/aRandom.h"
#include "tools/demodata/VorbisWriter.h"
#include "tools/fontbuild/PngFile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn::tools
{
namespace
{

namespace fs = std::filesystem;

constexpr uint32_t kRate = 22050;
constexpr float kTwoPi = 6.2831853f;

using PSamples = std::vector<float>;

size_t PFrames(const float seconds)
{
    return size_t(std::lround(seconds * float(kRate)));
}

// Scales the samples so that the loudest reaches peak.
void PNormalise(PSamples& samples, const float peak)
{
    float loudest = 0.0f;
    for (const float sample : samples)
        loudest = std::max(loudest, std::fabs(sample));
    if (loudest > 0.0f)
        for (float& sample : samples)
            sample *= peak / loudest;
}

// A two-pole resonator: rings at hz with the bandwidth width, about unit gain at its peak.
class PResonator
{
public:
    float Run(const float in, const float hz, const float width)
    {
        const float r = std::exp(-3.14159265f * width / float(kRate));
        const float out = (1.0f - r) * in + 2.0f * r * std::cos(kTwoPi * hz / float(kRate)) * m_y1 - r * r * m_y2;
        m_y2 = m_y1;
        m_y1 = out;
        return out;
    }

private:
    float m_y1 = 0.0f;
    float m_y2 = 0.0f;
};

// Makes a loop of length frames out of a longer run: its extra tail fades into
// the start, so the last sample leads on to the first without a click.
PSamples PCloseLoop(const PSamples& run, const size_t length)
{
    PSamples loop(run.begin(), run.begin() + ptrdiff_t(length));
    const size_t fade = run.size() - length;
    for (size_t i = 0; i < fade; ++i)
    {
        const float w = float(i) / float(fade);
        loop[i] = loop[i] * w + run[length + i] * (1.0f - w);
    }
    return loop;
}

// "arrival": eight soft plucked notes of a pentatonic tune over a low drone,
// each note's tail carried round into the start so that the loop is seamless.
PSamples PArrival()
{
    const float seconds = 16.0f;
    const size_t length = PFrames(seconds);
    PSamples music(length, 0.0f);
    const float notes[][2] = {{0.0f, 220.00f},  {2.0f, 261.63f},  {4.0f, 329.63f},  {6.0f, 293.66f},
                              {8.0f, 220.00f},  {10.0f, 392.00f}, {12.0f, 329.63f}, {13.0f, 293.66f}};
    for (const auto& [start, hz] : notes)
    {
        const size_t first = PFrames(start);
        for (size_t i = 0; i < PFrames(4.0f); ++i)
        {
            const float t = float(i) / float(kRate);
            const float envelope = std::min(t / 0.05f, 1.0f) * std::exp(-t / 0.9f);
            const float phase = kTwoPi * hz * t;
            music[(first + i) % length] +=
                envelope * (std::sin(phase) + 0.3f * std::sin(2.0f * phase) + 0.1f * std::sin(3.0f * phase));
        }
    }
    // Whole hertz repeat exactly over the loop; the swell too.
    for (size_t i = 0; i < length; ++i)
    {
        const float t = float(i) / float(kRate);
        const float swell = 0.6f - 0.4f * std::cos(kTwoPi * t / (seconds / 2.0f));
        music[i] += 0.25f * swell * (std::sin(kTwoPi * 110.0f * t) + 0.5f * std::sin(kTwoPi * 165.0f * t));
    }
    PNormalise(music, 0.3f);
    return music;
}

// Noise from the engine generator, -1 .. 1.
float PNoise()
{
    return RandomFloat(-1.0f, 1.0f);
}

// "wind": low-passed noise whose brightness and strength rise and fall in gusts.
PSamples PWind()
{
    const float seconds = 6.0f;
    const size_t length = PFrames(seconds);
    PSamples run(length + PFrames(0.5f));
    SeedRandom(0x57494E44);
    float low = 0.0f, lower = 0.0f;
    for (size_t i = 0; i < run.size(); ++i)
    {
        const float t = float(i) / float(kRate);
        const float gust = 0.5f + 0.3f * std::sin(kTwoPi * t / seconds) + 0.2f * std::sin(kTwoPi * 3.0f * t / seconds);
        const float k = 0.02f + 0.04f * gust;
        low += k * (PNoise() - low);
        lower += k * (low - lower);
        run[i] = gust * lower;
    }
    PSamples wind = PCloseLoop(run, length);
    PNormalise(wind, 0.35f);
    return wind;
}

// "bird": three quick rising chirps.
PSamples PBird()
{
    PSamples bird(PFrames(0.6f), 0.0f);
    const float chirp = 0.09f;
    for (const float start : {0.0f, 0.16f, 0.38f})
    {
        float phase = 0.0f;
        const size_t first = PFrames(start);
        for (size_t i = 0; i < PFrames(chirp); ++i)
        {
            const float u = float(i) / float(PFrames(chirp));
            phase += kTwoPi * (2800.0f + 1600.0f * u) / float(kRate);
            bird[first + i] += std::sin(3.14159265f * u) * std::sin(phase);
        }
    }
    PNormalise(bird, 0.5f);
    return bird;
}

// "creak": a slowing train of ticks ringing a wooden body.
PSamples PCreak()
{
    PSamples creak(PFrames(0.9f), 0.0f);
    PResonator body, grain;
    float next = 0.0f;
    for (size_t i = 0; i < creak.size(); ++i)
    {
        const float t = float(i) / float(kRate);
        float tick = 0.0f;
        if (t >= next && t < 0.8f)
        {
            tick = 1.0f;
            next = t + 1.0f / (90.0f - 60.0f * t);
        }
        const float envelope = std::min(t / 0.05f, 1.0f) * std::min((0.9f - t) / 0.2f, 1.0f);
        creak[i] = envelope * (body.Run(tick, 620.0f, 60.0f) + 0.6f * grain.Run(tick, 1450.0f, 120.0f));
    }
    PNormalise(creak, 0.5f);
    return creak;
}

// A spoken line: a voiced buzz at pitch hz through three formants that glide
// from vowel to vowel, one syllable after another, with short gaps.
PSamples PVoice(const float seconds, const float hz, const float formantScale, const uint32_t seed)
{
    static const float vowels[][3] = {
        {730.0f, 1090.0f, 2440.0f}, {530.0f, 1840.0f, 2480.0f}, {270.0f, 2290.0f, 3010.0f},
        {570.0f, 840.0f, 2410.0f},  {300.0f, 870.0f, 2240.0f},
    };
    SeedRandom(seed);
    struct PSyllable
    {
        size_t start, end;
        int vowel;
    };
    std::vector<PSyllable> syllables;
    for (float t = 0.05f; t < seconds - 0.25f;)
    {
        const float length = RandomFloat(0.14f, 0.26f);
        syllables.push_back({PFrames(t), PFrames(t + length), int(Random() % 5)});
        t += length + (Random() % 4 == 0 ? RandomFloat(0.1f, 0.16f) : RandomFloat(0.02f, 0.05f));
    }

    PSamples voice(PFrames(seconds), 0.0f);
    PResonator formants[3];
    float current[3] = {vowels[0][0], vowels[0][1], vowels[0][2]};
    float phase = 0.0f, gate = 0.0f;
    size_t at = 0;
    for (size_t i = 0; i < voice.size(); ++i)
    {
        const float t = float(i) / float(kRate);
        while (at < syllables.size() && i >= syllables[at].end)
            ++at;
        const bool open = at < syllables.size() && i >= syllables[at].start;
        gate += ((open ? 1.0f : 0.0f) - gate) * 0.004f;
        const int vowel = syllables[std::min(at, syllables.size() - 1)].vowel;
        for (int f = 0; f < 3; ++f)
            current[f] += (vowels[vowel][f] * formantScale - current[f]) * 0.002f;

        // The pitch falls over the line, with a slight wobble.
        const float pitch = hz * (1.08f - 0.16f * t / seconds) * (1.0f + 0.02f * std::sin(kTwoPi * 5.0f * t));
        phase += kTwoPi * pitch / float(kRate);
        if (phase > kTwoPi)
            phase -= kTwoPi;
        float buzz = 0.0f;
        for (int k = 1; float(k) * pitch < 4000.0f; ++k)
            buzz += std::sin(float(k) * phase) / float(k);
        const float breath = 0.05f * PNoise();
        float sample = 0.0f;
        const float gains[3] = {1.0f, 0.6f, 0.3f};
        for (int f = 0; f < 3; ++f)
            sample += gains[f] * formants[f].Run(buzz + breath, current[f], 80.0f + 40.0f * float(f));
        voice[i] = gate * sample;
    }
    PNormalise(voice, 0.5f);
    return voice;
}

bool PWriteVorbis(const fs::path& file, const PSamples& samples, std::string& error)
{
    const std::vector<uint8_t> bytes = EncodeVorbisMono(kRate, samples);
    if (bytes.empty())
    {
        error = "the Vorbis encoder refuses " + file.string();
        return false;
    }
    return WriteBytes(file, bytes, error);
}

// The wind never stops; the bird and the creak come now and then, somewhere to either side.
const char* const kCourtyard = "[wind]\n"
                               "loop=-1\n"
                               "volume=0.6\n"
                               "[bird]\n"
                               "volume=0.3/0.6\n"
                               "pan=-0.7/0.7\n"
                               "delay=2/5\n"
                               "pause=6/14\n"
                               "[creak]\n"
                               "volume=0.4/0.7\n"
                               "pan=-0.4/0.4\n"
                               "delay=5/9\n"
                               "pause=12/25\n";

} // namespace

bool MakeAudioData(const fs::path& folder, std::string& error)
{
    const fs::path ambients = folder / "Ambients";
    const fs::path voice = folder / "_Locations" / "Village" / "Gatehouse" / "Voice";
    return PWriteVorbis(folder / "Music" / "arrival.ogg", PArrival(), error) &&
           WriteText(ambients / "courtyard.ambient", kCourtyard, error) &&
           PWriteVorbis(ambients / "Sounds" / "wind.ogg", PWind(), error) &&
           PWriteVorbis(ambients / "Sounds" / "bird.ogg", PBird(), error) &&
           PWriteVorbis(ambients / "Sounds" / "creak.ogg", PCreak(), error) &&
           PWriteVorbis(voice / "Arrival_01_Keeper.ogg", PVoice(2.2f, 110.0f, 1.0f, 1), error) &&
           PWriteVorbis(voice / "Arrival_02_Anna.ogg", PVoice(2.0f, 220.0f, 1.17f, 2), error) &&
           PWriteVorbis(voice / "Arrival_03_Keeper.ogg", PVoice(1.8f, 110.0f, 1.0f, 3), error) &&
           PWriteVorbis(voice / "Arrival_04_Keeper.ogg", PVoice(1.8f, 110.0f, 1.0f, 4), error);
}

} // namespace vorn::tools
