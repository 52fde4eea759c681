#include "tools/demodata/VorbisWriter.h"

#include "engine/core/ByteOrder.h"
#include "platform/audio/Decoder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace vorn::tools
{
namespace
{

std::vector<float> PSine(const uint32_t rate, const size_t frames, const float hz, const float level)
{
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = level * std::sin(6.2831853f * hz * float(i) / float(rate));
    return samples;
}

float PRms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (const float sample : samples)
        sum += double(sample) * sample;
    return samples.empty() ? 0.0f : float(std::sqrt(sum / double(samples.size())));
}

// The serial numbers of the file's Ogg pages, in order; empty when a page is broken.
std::vector<uint32_t> PPageSerials(const std::vector<uint8_t>& file)
{
    std::vector<uint32_t> serials;
    size_t at = 0;
    while (at < file.size())
    {
        if (file.size() - at < 27 || std::string(file.begin() + ptrdiff_t(at), file.begin() + ptrdiff_t(at) + 4) != "OggS")
            return {};
        serials.push_back(ReadLE32(&file[at + 14]));
        const size_t segments = file[at + 26];
        if (file.size() - at < 27 + segments)
            return {};
        size_t body = 0;
        for (size_t s = 0; s < segments; ++s)
            body += file[at + 27 + s];
        at += 27 + segments + body;
    }
    return serials;
}

// Through the game's own decoder, at the rate asked, with every frame and the tone kept.
TEST(VorbisWriterTest, DecodesToItsLengthRateAndLevel)
{
    const struct
    {
        uint32_t rate;
        size_t frames;
        float hz;
    } cases[] = {
        {22050, 33075, 440.0f},   // one and a half seconds
        {44100, 1000, 1000.0f},   // shorter than one block
        {8000, 16001, 300.0f},    // an odd count at the lowest rate the encoder has
        {48000, 96007, 2000.0f},
    };
    for (const auto& c : cases)
    {
        const std::vector<float> samples = PSine(c.rate, c.frames, c.hz, 0.5f);
        const std::vector<uint8_t> file = EncodeVorbisMono(c.rate, samples);
        ASSERT_FALSE(file.empty()) << c.rate;
        EXPECT_EQ(platform::audio::DetectFormat(file.data(), file.size()), platform::audio::SoundFormat::Vorbis);
        const std::unique_ptr<platform::audio::IDecoder> decoder =
            platform::audio::OpenVorbisDecoder(file.data(), file.size());
        ASSERT_NE(decoder, nullptr) << c.rate;
        EXPECT_EQ(decoder->GetRate(), c.rate);
        EXPECT_EQ(decoder->GetChannels(), 1u);
        EXPECT_EQ(decoder->GetLength(), c.frames) << c.rate;
        std::vector<float> decoded(c.frames + 64);
        decoded.resize(decoder->Read(decoded.data(), uint32_t(decoded.size())));
        EXPECT_EQ(decoded.size(), c.frames) << c.rate;
        EXPECT_NEAR(PRms(decoded), PRms(samples), 0.1f * PRms(samples)) << c.rate;
    }
}

// The same samples give the same bytes; every page carries one fixed serial
// number, whatever the samples, and the comment header holds no tags.
TEST(VorbisWriterTest, IsReproducible)
{
    std::vector<float> noisy = PSine(22050, 30000, 523.25f, 0.4f);
    uint32_t state = 7;
    for (float& sample : noisy)
    {
        state = state * 214013u + 2531011u;
        sample += float((state >> 16) & 0x7FFF) / 32767.0f * 0.2f - 0.1f;
    }
    const std::vector<uint8_t> first = EncodeVorbisMono(22050, noisy);
    EXPECT_EQ(EncodeVorbisMono(22050, noisy), first);
    const std::vector<uint8_t> other = EncodeVorbisMono(22050, PSine(22050, 5000, 200.0f, 0.2f));
    EXPECT_NE(other, first);

    const std::vector<uint32_t> serials = PPageSerials(first);
    ASSERT_GE(serials.size(), 3u);
    for (const uint32_t serial : serials)
        EXPECT_EQ(serial, serials[0]);
    const std::vector<uint32_t> otherSerials = PPageSerials(other);
    ASSERT_FALSE(otherSerials.empty());
    EXPECT_EQ(otherSerials[0], serials[0]);

    // The second page opens with the comment header: type 3, "vorbis", the
    // encoder's vendor text, then the count of tags.
    const size_t second = 27 + first[26] + first[27];
    const size_t comment = second + 27 + first[second + 26];
    ASSERT_LT(comment + 11, first.size());
    EXPECT_EQ(std::string(first.begin() + ptrdiff_t(comment), first.begin() + ptrdiff_t(comment) + 7), "\x03vorbis");
    const size_t vendor = ReadLE32(&first[comment + 7]);
    ASSERT_LT(comment + 11 + vendor + 4, first.size());
    EXPECT_EQ(ReadLE32(&first[comment + 11 + vendor]), 0u) << "no tags";
}

TEST(VorbisWriterTest, RefusesWhatTheEncoderCannotMeet)
{
    const std::vector<float> samples = PSine(22050, 2000, 440.0f, 0.5f);
    EXPECT_TRUE(EncodeVorbisMono(0, samples).empty());
    EXPECT_TRUE(EncodeVorbisMono(1000000, samples).empty());
    EXPECT_TRUE(EncodeVorbisMono(22050, samples, -2.0f).empty());
}

} // namespace
} // namespace vorn::tools
