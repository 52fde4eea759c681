#include "engine/media/video/aTheoraStream.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/aFileSystem.h"

#include <ogg/ogg.h>
#include <theora/theora.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vorn
{

using aFileSystem::aPath;

namespace
{

constexpr uint32_t kPieceSize = 4096;
// Larger pictures are refused before the decoder allocates its frames.
constexpr uint32_t kMaxSide = 8192;
constexpr uint64_t kMaxArea = uint64_t(8192) * 4096;
// Each frame is decoded in one library call that works by the coded frame's
// pixels (0.2 s for the largest keyframe, more on a loaded machine): one step decodes at most this many
// pixels' worth of frames, and what its clock reached beyond them follows in later steps.
constexpr uint64_t kMaxPixelsPerAdvance = kMaxArea / 4;
// What the decoder allocates for its reference frames and tables, at most, for a
// coded frame of this many pixels (its sides padded): measured 18.5, 12.1 and
// 10.3 bytes a pixel for sides of 256, 512 and 1024 (a fixed part and 9.7 a pixel).
constexpr uint64_t kDecoderBytesPerPixel = 10;
constexpr uint32_t kDecoderPadding = 32;
constexpr uint64_t kDecoderFixedBytes = uint64_t{1} << 20;

const char kHeadersLog[] = "aTheoraStream::ParseHeaders() - ";

// BT.601 video range in 8.8 fixed point, and the clamp of their sums.
struct PConversionTables
{
    int y[256];
    int vToRed[256];
    int vToGreen[256];
    int uToGreen[256];
    int uToBlue[256];
    uint8_t clampStore[1024]; // index -384 .. 639
    const uint8_t* clamp;     // clampStore + 384
    // The same clamp already in place as red, green and blue of a pixel.
    uint32_t redStore[1024], greenStore[1024], blueStore[1024];
    const uint32_t* red;
    const uint32_t* green;
    const uint32_t* blue;

    PConversionTables()
    {
        for (int i = 0; i < 256; ++i)
        {
            // Shifts of negative values are arithmetic here, as the tables expect.
            y[i] = (298 * (i - 16)) >> 8;
            vToRed[i] = (409 * (i - 128) + 128) >> 8;
            vToGreen[i] = (208 * (i - 128) + 128) >> 8;
            uToGreen[i] = (100 * (i - 128) + 128) >> 8;
            uToBlue[i] = (516 * (i - 128) + 128) >> 8;
        }
        for (int i = 0; i < 1024; ++i)
        {
            clampStore[i] = uint8_t(std::clamp(i - 384, 0, 255));
            redStore[i] = uint32_t(clampStore[i]) << 16;
            greenStore[i] = uint32_t(clampStore[i]) << 8;
            blueStore[i] = clampStore[i];
        }
        clamp = clampStore + 384;
        red = redStore + 384;
        green = greenStore + 384;
        blue = blueStore + 384;
    }
};

const PConversionTables& PTables()
{
    static const PConversionTables tables;
    return tables;
}

int PLayoutFromText(const std::string& text)
{
    const std::string upper = ToUpper(text);
    if (upper == "HRGBA")
        return aTheoraStream::ALPHA_HRGBA;
    if (upper == "VRGBA")
        return aTheoraStream::ALPHA_VRGBA;
    return aTheoraStream::ALPHA_NONE;
}

} // namespace

struct aTheoraStream::PDecoder
{
    ogg_sync_state sync;
    ogg_stream_state stream;
    ogg_page page;
    ogg_packet packet;
    theora_info info;
    theora_comment comment;
    theora_state state;
    yuv_buffer yuv;
    bool haveStream = false;
    bool haveDecoder = false;
    aMemoryCharge charge; // what the decoder allocates for its frames and tables

    PDecoder()
    {
        std::memset(&stream, 0, sizeof stream);
        std::memset(&page, 0, sizeof page);
        std::memset(&packet, 0, sizeof packet);
        std::memset(&state, 0, sizeof state);
        std::memset(&yuv, 0, sizeof yuv);
        ogg_sync_init(&sync);
        theora_info_init(&info);
        theora_comment_init(&comment);
    }

    ~PDecoder()
    {
        if (haveDecoder)
            theora_clear(&state);
        if (haveStream)
            ogg_stream_clear(&stream);
        theora_comment_clear(&comment);
        theora_info_clear(&info);
        ogg_sync_clear(&sync);
    }

    // After a packet that was no Theora header: fresh records for the next try.
    void ResetHeaderRecords()
    {
        theora_comment_clear(&comment);
        theora_info_clear(&info);
        theora_info_init(&info);
        theora_comment_init(&comment);
    }
};

aTheoraStream::aTheoraStream()
{
    PTables();
    PReset();
}

aTheoraStream::~aTheoraStream()
{
    PRelease();
}

void aTheoraStream::PReset()
{
    m_position = 0;
    m_frame = 0;
    m_previousFrame = -1;
    m_frameTime = 0.0f;
    m_framesShown = 0;
    m_accumulator = 0.0f;
    m_frameDuration = 0.0f;
    m_loop = false;
    m_frameChanged = false;
    m_state = STATE_RESET;
    m_decoder.reset();
}

void aTheoraStream::PFreeDecoder()
{
    m_decoder.reset();
}

void aTheoraStream::PRelease()
{
    PFreeDecoder();
    if (m_file != nullptr)
        aFileSystem::CloseFile(m_file);
    m_file = nullptr;
}

bool aTheoraStream::Open(const aPath& path, const bool loop, const std::string& layout)
{
    Close();
    // A stream left at STATE_RESET holds nothing open, but be sure.
    PRelease();
    m_layout = PLayoutFromText(layout);
    PReset();
    m_skeleton = aSkeletonInfo();

    if (!aFileSystem::FileExists(path))
        return false;
    m_path = path;
    if (!aFileSystem::OpenFileRead(path, m_file, 1, 1))
    {
        m_file = nullptr;
        return false;
    }
    if (!PParseHeaders())
    {
        PRelease();
        return false;
    }
    m_state = STATE_PLAYING;
    m_loop = loop;
    m_frameDuration = float(m_decoder->info.fps_denominator) / float(m_decoder->info.fps_numerator);
    PDecodeNext();
    return true;
}

bool aTheoraStream::Reopen(const aTheoraStream& other)
{
    Close();
    PRelease();
    PReset();
    m_skeleton = aSkeletonInfo();
    m_layout = other.m_layout;

    bool opened = false;
    const bool otherOpen = other.m_state != STATE_CLOSED && other.m_state != STATE_RESET;
    if (otherOpen && !other.m_path.IsEmpty())
    {
        m_path = other.m_path;
        if (aFileSystem::OpenFileRead(m_path, m_file, 1, 1))
        {
            opened = PParseHeaders();
            if (opened)
            {
                m_state = STATE_PLAYING;
                PDecodeNext();
            }
        }
        if (!opened)
            PRelease();
    }
    m_frameDuration = other.m_frameDuration;
    m_loop = other.m_loop;
    if (opened || !otherOpen)
        m_state = other.m_state;
    return opened;
}

void aTheoraStream::Close()
{
    if (m_state == STATE_CLOSED || m_state == STATE_RESET)
        return;
    m_state = STATE_CLOSED;
    PRelease();
}

int aTheoraStream::PReadPiece()
{
    char* const buffer = ogg_sync_buffer(&m_decoder->sync, long(kPieceSize));
    if (buffer == nullptr || m_file == nullptr)
        return -1;
    const uint32_t before = m_position;
    if (!aFileSystem::ReadFile(m_file, buffer, kPieceSize, m_position))
        return -1;
    const uint32_t read = m_position - before;
    ogg_sync_wrote(&m_decoder->sync, long(read));
    return int(read);
}

long aTheoraStream::PReadPage()
{
    for (;;)
    {
        const long result = ogg_sync_pageseek(&m_decoder->sync, &m_decoder->page);
        if (result > 0)
            return result;
        // Negative: bytes skipped while looking for a page.
        if (result == 0 && PReadPiece() <= 0)
            return -1;
    }
}

bool aTheoraStream::PParseHeaders()
{
    m_decoder = std::make_unique<PDecoder>();
    PDecoder& d = *m_decoder;
    int headers = 0;

    // Beginning pages: the first one that libtheora takes starts the Theora
    // stream; the others (the Skeleton's among them) go to the Skeleton reader.
    bool beginning = true;
    while (beginning)
    {
        if (PReadPiece() <= 0)
            return false;
        while (ogg_sync_pageout(&d.sync, &d.page) > 0)
        {
            if (ogg_page_bos(&d.page) == 0)
            {
                if (d.haveStream && ogg_page_serialno(&d.page) == d.stream.serialno)
                    ogg_stream_pagein(&d.stream, &d.page);
                beginning = false;
                break;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&d.page));
            ogg_stream_pagein(&test, &d.page);
            const bool gotPacket = ogg_stream_packetout(&test, &d.packet) == 1;
            if (gotPacket && !d.haveStream && theora_decode_header(&d.info, &d.comment, &d.packet) >= 0)
            {
                std::memcpy(&d.stream, &test, sizeof test);
                d.haveStream = true;
                headers = 1;
                beginning = false;
                break;
            }
            if (!d.haveStream)
                d.ResetHeaderRecords();
            if (gotPacket)
                ReadSkeletonBody(d.packet.packet, size_t(std::max(d.packet.bytes, 0L)), m_skeleton);
            ogg_stream_clear(&test);
        }
    }

    while (headers < 3)
    {
        if (d.haveStream)
        {
            const int result = ogg_stream_packetout(&d.stream, &d.packet);
            if (result < 0)
            {
                LogLine(std::string(kHeadersLog) +
                        "Error parsing Theora stream headers; corrupt stream? (nothing read?)");
                return false;
            }
            if (result > 0)
            {
                if (theora_decode_header(&d.info, &d.comment, &d.packet) < 0)
                {
                    LogLine(std::string(kHeadersLog) +
                            "Error parsing Theora stream headers; corrupt stream?  (failed to decode)");
                    return false;
                }
                ++headers;
                continue;
            }
        }
        if (PReadPage() < 0)
        {
            LogLine(std::string(kHeadersLog) + "End of file while searching for codec headers.");
            return false;
        }
        ReadSkeletonBody(d.page.body, size_t(std::max(d.page.body_len, 0L)), m_skeleton);
        if (d.haveStream && ogg_page_serialno(&d.page) == d.stream.serialno)
            ogg_stream_pagein(&d.stream, &d.page);
    }

    const theora_info& info = d.info;
    const uint64_t area = uint64_t(info.width) * info.height;
    if (info.width == 0 || info.height == 0 || info.width > kMaxSide || info.height > kMaxSide ||
        area > kMaxArea || info.frame_width == 0 || info.frame_height == 0 || info.fps_numerator == 0 ||
        info.fps_denominator == 0 || uint64_t(info.offset_x) + info.frame_width > info.width ||
        uint64_t(info.offset_y) + info.frame_height > info.height)
    {
        LogLine(std::string(kHeadersLog) + "Unsupported Theora picture " + UIntToString(info.width) + "x" +
                UIntToString(info.height) + ".");
        return false;
    }
    // A header of a few bytes makes the decoder allocate its reference frames and
    // its tables, many times the picture: held before they are made.
    const uint64_t decoderBytes =
        uint64_t(info.width + kDecoderPadding) * (info.height + kDecoderPadding) * kDecoderBytesPerPixel +
        kDecoderFixedBytes;
    if (!d.charge.Grow(decoderBytes, m_path.GetText(), L"a video decoder's frames", L"vorn::aTheoraStream::Open()."))
        return false;
    if (theora_decode_init(&d.state, &d.info) != 0)
    {
        LogLine(std::string(kHeadersLog) +
                "Error parsing Theora stream headers; corrupt stream?  (failed to decode)");
        return false;
    }
    d.haveDecoder = true;
    return true;
}

bool aTheoraStream::PDecodePacket()
{
    PDecoder& d = *m_decoder;
    if (ogg_stream_packetout(&d.stream, &d.packet) <= 0)
        return false;
    theora_decode_packetin(&d.state, &d.packet);
    const int64_t frame = theora_granule_frame(&d.state, d.state.granulepos);
    const double time = theora_granule_time(&d.state, d.state.granulepos);
    if (time < 0.0)
        return false;
    m_frame = int(std::clamp<int64_t>(frame, INT_MIN, INT_MAX));
    m_frameTime = float(time);
    // The frames whose time is up, whole: the granule time is a whole number
    // of frame durations, rounding only hides the division's error.
    const double shown = time * double(d.info.fps_numerator) / double(d.info.fps_denominator);
    m_framesShown = int64_t(std::llround(std::min(shown, double(INT32_MAX))));
    return true;
}

bool aTheoraStream::PDecodeNext()
{
    if (m_state != STATE_PLAYING || m_decoder == nullptr || !m_decoder->haveDecoder)
        return false;
    PDecoder& d = *m_decoder;
    while (!PDecodePacket())
    {
        if (PReadPage() < 0)
        {
            m_state = m_loop ? STATE_ENDED_LOOP : STATE_ENDED;
            return false;
        }
        if (ogg_page_serialno(&d.page) == d.stream.serialno)
            ogg_stream_pagein(&d.stream, &d.page);
    }
    m_frameChanged = m_frame != m_previousFrame;
    m_previousFrame = m_frame;
    return true;
}

bool aTheoraStream::NextFrame()
{
    if (m_state != STATE_PLAYING)
        return false;
    if (PDecodeNext())
        return true;
    HandleEnd();
    return false;
}

float aTheoraStream::Advance(const float seconds, const int64_t soundMs)
{
    if (m_state != STATE_PLAYING)
        return 0.0f;
    const float before = m_frameTime;
    const uint64_t area = uint64_t(m_decoder->info.width) * m_decoder->info.height;
    const int most = int(std::max<uint64_t>(1, kMaxPixelsPerAdvance / std::max<uint64_t>(area, 1)));
    if (soundMs < 0)
    {
        m_accumulator += seconds;
        int decoded = 0;
        while (m_accumulator >= m_frameDuration && decoded < most && PDecodeNext())
        {
            m_accumulator -= m_frameDuration;
            ++decoded;
        }
        // Time past the bound's frames is not kept: a claimed rate the decoding
        // cannot follow plays slower rather than owing ever more.
        if (decoded == most)
            m_accumulator = std::min(m_accumulator, m_frameDuration);
        return m_frameTime - before;
    }

    // The own clock starts afresh when the track ends: time it held from before
    // the track played would move the picture a frame on at once.
    m_accumulator = 0.0f;
    // Counted in whole frames: times in seconds would now and then put a sound
    // exactly one frame ahead a hair short of it, and a frame would be held.
    // Both factors are below 2^32, so the product fits.
    const PDecoder& d = *m_decoder;
    const uint64_t ms = uint64_t(std::min<int64_t>(soundMs, UINT32_MAX));
    const uint64_t reached = ms * d.info.fps_numerator / (uint64_t(1000) * d.info.fps_denominator);
    const int64_t behind = int64_t(reached) - m_framesShown;
    // A picture ahead of the sound asks for nothing.
    const int frames = behind >= 1 ? int(std::min<int64_t>(behind, INT_MAX)) : 0;
    int decoded = 0;
    if (frames >= 1)
    {
        // One frame fewer than the sound is ahead: the next update catches the rest.
        do
        {
            if (!PDecodeNext())
                break;
            ++decoded;
        } while (frames - decoded > 1 && decoded < most);
    }
    return float(decoded) * m_frameDuration;
}

bool aTheoraStream::HandleEnd()
{
    if (m_state == STATE_ENDED)
        Close();
    else if (m_state == STATE_ENDED_LOOP)
        return Rewind();
    return true;
}

bool aTheoraStream::Rewind()
{
    if (m_file == nullptr)
        return false;
    PFreeDecoder();
    m_position = 0;
    m_frameTime = 0.0f;
    m_framesShown = 0;
    m_frame = 0;
    // The step that found the end shows the first frame again: it takes a
    // frame's time. Kept whole, the last frame of the next pass that runs on
    // this clock would be decoded and passed in one step.
    m_accumulator = std::max(0.0f, m_accumulator - m_frameDuration);
    if (!PParseHeaders())
    {
        PFreeDecoder();
        return false;
    }
    m_state = STATE_PLAYING;
    ++m_rewinds;
    // The first frame is up at once, as after Open: otherwise the next step
    // decodes frame 0 again, holding it twice and counting it as a step.
    PDecodeNext();
    return true;
}

void aTheoraStream::SetPause(const bool pause)
{
    if (pause)
    {
        if (IsPlaying())
            m_state = STATE_PAUSED;
    }
    else if (m_state == STATE_PAUSED)
    {
        m_state = STATE_PLAYING;
    }
}

bool aTheoraStream::IsPlaying() const
{
    return m_state == STATE_PLAYING || m_state == STATE_ENDED || m_state == STATE_ENDED_LOOP;
}

uint32_t aTheoraStream::GetWidth() const
{
    if (m_decoder == nullptr || !m_decoder->haveDecoder)
        return 0;
    const uint32_t width = m_decoder->info.frame_width;
    return m_layout == ALPHA_HRGBA ? width / 2 : width;
}

uint32_t aTheoraStream::GetHeight() const
{
    if (m_decoder == nullptr || !m_decoder->haveDecoder)
        return 0;
    const uint32_t height = m_decoder->info.frame_height;
    return m_layout == ALPHA_VRGBA ? height / 2 : height;
}

float aTheoraStream::GetVideoTime() const
{
    if (m_skeleton.versionMajor != 4)
    {
        LogLine("VideoStream::Skeleton::GetVideoTime(). Recreate video with OGG Skeleton 4.0!");
        return 0.0f;
    }
    return m_skeleton.lastSampleEndTime - m_skeleton.firstSampleTime;
}

int aTheoraStream::GetTotalFrames() const
{
    if (m_skeleton.versionMajor != 4)
    {
        LogLine("VideoStream::Skeleton::GetTotalFrames(). Recreate video with OGG Skeleton 4.0!");
        return 0;
    }
    const double frames = (double(m_skeleton.lastSampleEndTime) - m_skeleton.firstSampleTime) *
                          m_skeleton.granuleRateNumerator;
    // NaN and values beyond int become 0 rather than undefined.
    if (!(frames > double(INT_MIN) && frames < double(INT_MAX)))
        return 0;
    return int(frames);
}

namespace
{

struct PPlanes
{
    const uint8_t* y;
    const uint8_t* u;
    const uint8_t* v;
    ptrdiff_t yStride; // bytes from one row to the next below it
    ptrdiff_t uvStride;
};

inline uint32_t PColour(const PConversionTables& t, int luma, int red, int green, int blue)
{
    const int l = t.y[luma];
    return t.red[l + red] | t.green[l - green] | t.blue[l + blue];
}

// One pixel's colour over the alpha byte it has.
inline void PPut(const PConversionTables& t, uint32_t& out, int luma, int red, int green, int blue)
{
    out = (out & 0xFF000000u) | PColour(t, luma, red, green, blue);
}

#if defined(__SSE2__)
// Eight pixels of a row from eight luma samples and four chroma pairs, in
// 16-bit lanes: 298 (y - 16) >> 8 = d + (42 d >> 8) with d = y - 16 exactly,
// and packing with unsigned saturation is the clamp. The same values as the tables.
inline void PConvert8(const uint8_t* y, const int16_t* red, const int16_t* green, const int16_t* blue,
                      uint32_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i d =
        _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(y)), zero),
                      _mm_set1_epi16(16));
    const __m128i l = _mm_add_epi16(d, _mm_srai_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(42)), 8));
    const __m128i r4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(red));
    const __m128i g4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(green));
    const __m128i b4 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(blue));
    const __m128i r = _mm_add_epi16(l, _mm_unpacklo_epi16(r4, r4));
    const __m128i g = _mm_sub_epi16(l, _mm_unpacklo_epi16(g4, g4));
    const __m128i b = _mm_add_epi16(l, _mm_unpacklo_epi16(b4, b4));
    const __m128i blueGreen = _mm_unpacklo_epi8(_mm_packus_epi16(b, b), _mm_packus_epi16(g, g));
    const __m128i redZero = _mm_unpacklo_epi8(_mm_packus_epi16(r, r), zero);
    const __m128i alpha = _mm_set1_epi32(int32_t(0xFF000000u));
    __m128i* const o = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(o, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(o), alpha),
                                     _mm_unpacklo_epi16(blueGreen, redZero)));
    _mm_storeu_si128(o + 1, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(o + 1), alpha),
                                         _mm_unpackhi_epi16(blueGreen, redZero)));
}
#endif

#if defined(__SSE2__)
// (k * d + 128) >> 8 for eight signed 16-bit d, exactly as the tables: each
// (d, 1) lane pair times (k, 128) gives the sum in 32 bits.
inline __m128i PChromaTerm(__m128i d, int16_t k)
{
    const __m128i one = _mm_set1_epi16(1);
    const __m128i factors = _mm_set1_epi32(int32_t(uint32_t(128) << 16 | uint16_t(k)));
    const __m128i low = _mm_srai_epi32(_mm_madd_epi16(_mm_unpacklo_epi16(d, one), factors), 8);
    const __m128i high = _mm_srai_epi32(_mm_madd_epi16(_mm_unpackhi_epi16(d, one), factors), 8);
    return _mm_packs_epi32(low, high);
}

// The red, green and blue offsets of eight chroma pairs, without the table
// reads a compiler turns into one lane at a time.
inline void PChroma8(const uint8_t* u, const uint8_t* v, int16_t* red, int16_t* green, int16_t* blue)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i centre = _mm_set1_epi16(128);
    const __m128i du =
        _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u)), zero), centre);
    const __m128i dv =
        _mm_sub_epi16(_mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)), zero), centre);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(red), PChromaTerm(dv, 409));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(green),
                     _mm_add_epi16(PChromaTerm(du, 100), PChromaTerm(dv, 208)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(blue), PChromaTerm(du, 516));
}
#endif

// One row from the chroma of its row pair, one value per column pair.
void PConvertRow(const PConversionTables& t, const uint8_t* y, const int16_t* red, const int16_t* green,
                 const int16_t* blue, uint32_t* out, uint32_t width)
{
    uint32_t col = 0;
#if defined(__SSE2__)
    for (; col + 8 <= width; col += 8)
        PConvert8(y + col, red + col / 2, green + col / 2, blue + col / 2, out + col);
#endif
    for (; col < width; ++col)
        PPut(t, out[col], y[col], red[col / 2], green[col / 2], blue[col / 2]);
}

// No alpha layout: every pixel's colour, its alpha byte kept. The chroma of
// each row pair is looked up once per column pair and serves both rows.
// yShift moves the luma rows; scratch holds three values per column pair.
void PConvertPlain(const PConversionTables& t, const PPlanes& p, uint32_t x0, uint32_t y0, uint32_t yShift,
                   uint32_t* pixels, size_t pitch, uint32_t width, uint32_t height, std::vector<int16_t>& scratch)
{
    const uint32_t pairs = (width + 1) / 2;
    // Room for the vector code's four-value reads past an odd end.
    scratch.resize(size_t(pairs) * 3 + 4);
    int16_t* const red = scratch.data();
    int16_t* const green = red + pairs;
    int16_t* const blue = green + pairs;
    for (uint32_t row = 0; row < height; row += 2)
    {
        const ptrdiff_t chromaRow = ptrdiff_t((y0 + row) >> 1) * p.uvStride + (x0 >> 1);
        const uint8_t* const u = p.u + chromaRow;
        const uint8_t* const v = p.v + chromaRow;
        uint32_t pair = 0;
#if defined(__SSE2__)
        for (; pair + 8 <= pairs; pair += 8)
            PChroma8(u + pair, v + pair, red + pair, green + pair, blue + pair);
#endif
        for (; pair < pairs; ++pair)
        {
            const int cu = u[pair], cv = v[pair];
            red[pair] = int16_t(t.vToRed[cv]);
            green[pair] = int16_t(t.uToGreen[cu] + t.vToGreen[cv]);
            blue[pair] = int16_t(t.uToBlue[cu]);
        }
        const uint8_t* const y1 = p.y + ptrdiff_t(y0 + yShift + row) * p.yStride + x0;
        PConvertRow(t, y1, red, green, blue, pixels + row * pitch, width);
        if (row + 1 < height)
            PConvertRow(t, y1 + p.yStride, red, green, blue, pixels + (row + 1) * pitch, width);
    }
}

// One output pixel of an alpha layout: alpha is the red value of the alpha
// sample; a transparent pixel keeps its colour bytes.
inline void PAlphaPixel(const PConversionTables& t, uint32_t& out, int luma, int cu, int cv, int alphaLuma,
                        int alphaV)
{
    const uint32_t alpha = t.clamp[t.y[alphaLuma] + t.vToRed[alphaV]];
    if (alpha == 0)
    {
        out &= 0x00FFFFFFu;
        return;
    }
    out = alpha << 24 | PColour(t, luma, t.vToRed[cv], t.uToGreen[cu] + t.vToGreen[cv], t.uToBlue[cu]);
}

void PConvertHorizontal(const PConversionTables& t, const PPlanes& p, uint32_t x0, uint32_t y0, uint32_t* pixels,
                        size_t pitch, uint32_t width, uint32_t height, uint32_t alphaOffset)
{
    for (uint32_t row = 0; row < height; ++row)
    {
        const uint8_t* const y = p.y + ptrdiff_t(y0 + row) * p.yStride + x0;
        const ptrdiff_t chromaRow = ptrdiff_t((y0 + row) >> 1) * p.uvStride + (x0 >> 1);
        const uint8_t* const u = p.u + chromaRow;
        const uint8_t* const v = p.v + chromaRow;
        uint32_t* const d = pixels + row * pitch;
        for (uint32_t col = 0; col < width; ++col)
        {
            const uint32_t alphaCol = col + alphaOffset;
            PAlphaPixel(t, d[col], y[col], u[col >> 1], v[col >> 1], y[alphaCol], v[alphaCol >> 1]);
        }
    }
}

void PConvertVertical(const PConversionTables& t, const PPlanes& p, uint32_t x0, uint32_t y0, uint32_t yShift,
                      uint32_t* pixels, size_t pitch, uint32_t width, uint32_t height, uint32_t alphaOffset)
{
    for (uint32_t row = 0; row < height; ++row)
    {
        const uint8_t* const y = p.y + ptrdiff_t(y0 + yShift + row) * p.yStride + x0;
        const uint8_t* const ya = y + ptrdiff_t(alphaOffset) * p.yStride;
        const ptrdiff_t chromaRow = ptrdiff_t((y0 + row) >> 1) * p.uvStride + (x0 >> 1);
        const ptrdiff_t alphaChromaRow = ptrdiff_t((y0 + row + alphaOffset) >> 1) * p.uvStride + (x0 >> 1);
        const uint8_t* const u = p.u + chromaRow;
        const uint8_t* const v = p.v + chromaRow;
        const uint8_t* const va = p.v + alphaChromaRow;
        uint32_t* const d = pixels + row * pitch;
        for (uint32_t col = 0; col < width; ++col)
            PAlphaPixel(t, d[col], y[col], u[col >> 1], v[col >> 1], ya[col], va[col >> 1]);
    }
}

} // namespace

bool aTheoraStream::RenderFrame(uint32_t* const pixels, const uint32_t pitch, const uint32_t width,
                                const uint32_t height)
{
    if (!m_frameChanged || m_state == STATE_CLOSED || m_decoder == nullptr || !m_decoder->haveDecoder)
        return false;
    m_frameChanged = false;
    PDecoder& d = *m_decoder;
    if (theora_decode_YUVout(&d.state, &d.yuv) != 0)
    {
        LogLine("aTheoraVideo::RenderFrame() - ERROR theora_decode_YUVout");
        return false;
    }
    if (pixels == nullptr)
        return false;

    const theora_info& info = d.info;
    const yuv_buffer& yuv = d.yuv;
    const uint32_t x0 = info.offset_x & ~1u;
    const uint32_t y0 = info.offset_y & ~1u;
    // With an odd picture row the luma rows start one lower (not for "HRGBA").
    const uint32_t yShift = m_layout != ALPHA_HRGBA ? (info.offset_y & 1u) : 0u;
    const uint32_t pictureWidth = info.frame_width;
    const uint32_t pictureHeight = info.frame_height;
    // The planes must hold the picture; libtheora's always do.
    if (yuv.y == nullptr || yuv.u == nullptr || yuv.v == nullptr || yuv.y_stride == 0 || yuv.uv_stride == 0 ||
        uint64_t(x0) + pictureWidth > uint64_t(yuv.y_width) ||
        uint64_t(y0) + yShift + pictureHeight > uint64_t(yuv.y_height) ||
        (uint64_t(x0) + pictureWidth + 1) / 2 > uint64_t(yuv.uv_width) ||
        (uint64_t(y0) + pictureHeight + 1) / 2 > uint64_t(yuv.uv_height))
    {
        LogLine("aTheoraVideo::RenderFrame() - ERROR theora_decode_YUVout");
        return false;
    }

    const PPlanes planes{yuv.y, yuv.u, yuv.v, ptrdiff_t(yuv.y_stride), ptrdiff_t(yuv.uv_stride)};
    const uint32_t outWidth = std::min(width, GetWidth());
    const uint32_t outHeight = std::min(height, GetHeight());
    const PConversionTables& t = PTables();
    switch (m_layout)
    {
    case ALPHA_HRGBA:
        PConvertHorizontal(t, planes, x0, y0, pixels, pitch, outWidth, outHeight, pictureWidth / 2);
        break;
    case ALPHA_VRGBA:
        PConvertVertical(t, planes, x0, y0, yShift, pixels, pitch, outWidth, outHeight, pictureHeight / 2);
        break;
    default:
        PConvertPlain(t, planes, x0, y0, yShift, pixels, pitch, outWidth, outHeight, m_scratch);
        break;
    }
    return true;
}

} // namespace vorn
