#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorn
{

namespace aFileSystem
{
class aPath;
}

// A picture decoded from a file: ARGB pixels (alpha in the top byte), top row
// first, width * height of them.
struct DecodedPicture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint32_t> argb;
};

// Pictures larger than this on a side are refused before anything is allocated.
constexpr uint32_t kMaxPictureSide = 16384;
// The memory one picture may take while it is decoded: its pixels, and
// separately the working memory a decoder keeps (libjpeg's coefficients). A
// 4096 x 4096 ARGB picture; the game's largest pictures are 2048 x 1536.
constexpr uint64_t kMaxPictureBytes = uint64_t{64} << 20;

// An empty string when a width x height ARGB picture fits the limits above,
// otherwise the reason for the log, naming the limit.
std::string PictureSizeRefusal(uint64_t width, uint64_t height);

// Decodes PNG, JPEG, BMP, TGA or DDS bytes (recognised by their content, not by
// a file name; JNG goes through aJng2Tga first). False with a short reason for
// the log when the bytes are not a picture it reads. Safe on any thread.
bool DecodePicture(const uint8_t* data, size_t size, DecodedPicture& out, std::string& reason);

// Memory that a decoder fills in place (a texture being made), so that a large
// picture is not written twice.
class IPictureTarget
{
public:
    virtual ~IPictureTarget() = default;
    // Called at most once, when the size is known: the first pixel of the top
    // row and the distance between rows in pixels (at least width). Null
    // refuses the picture. The pixels count only when the decoder succeeds.
    virtual uint32_t* Reserve(uint32_t width, uint32_t height, uint32_t& pitch) = 0;
};

bool DecodePicture(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason);

// A target that fills a DecodedPicture; a failed allocation refuses the picture.
class DecodedPictureTarget : public IPictureTarget
{
public:
    explicit DecodedPictureTarget(DecodedPicture& out) : m_out(out) {}
    uint32_t* Reserve(uint32_t width, uint32_t height, uint32_t& pitch) override;

private:
    DecodedPicture& m_out;
};

// What the image loader reads from a file: DecodePicture, after turning a JNG
// into the TGA it stands for. A JNG the converter refuses gives false with an
// empty reason (the converter has logged the cause).
bool DecodeImageFile(const uint8_t* data, size_t size, DecodedPicture& out, std::string& reason);
bool DecodeImageFile(const uint8_t* data, size_t size, IPictureTarget& target, std::string& reason);

// The sides the image loader would decode from these bytes, as their header
// states them (a JNG's or a PNG's own header; the others stop where a decoder
// asks for its pixels' memory), so that the decoding can be paid for first.
// False for bytes it would refuse before decoding. The bytes may be the first
// of a file of fileBytes (0: they are the whole file); false may then mean
// the header lies further on.
bool StatedImageSize(const uint8_t* data, size_t size, uint32_t& width, uint32_t& height, uint64_t fileBytes = 0);

// What a file's load will decode, sized from its header by sized (given the
// file's first bytes and its whole size; 0 for none). Only the first bytes are
// read; a header past them (a JPEG's after large metadata) has the file read
// whole, the bytes kept for the load so that it reads them once.
using HeaderSizer = uint64_t (*)(const uint8_t* data, size_t size, uint64_t fileBytes);
uint64_t DecodedBytesByHeader(const aFileSystem::aPath& file, const wchar_t* caller, HeaderSizer sized);

} // namespace vorn
