/*
 * Loads, creates, draws and reads engine pictures, in which every aImage is a handle on a
 * reference-counted aImageData record that its copies share. Every live record sits in one
 * mutex-guarded set, so ForEach can walk them all to release and reload their textures. A load
 * reads the file into memory and checks its size budgets. It then detaches from a record that
 * already holds a texture, reads the Format16/Format32 properties and hands the bytes to
 * LoadTexture, which decodes them through PTextureTarget into a device texture and charges the
 * pixels to the record's memory account. Drawing goes through the graphics server's sprite object,
 * and pixel reads and Lock work on the main texture.
 */
#include "engine/graphics/pictures/aImage.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aMemFile.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/pictures/ImageDecode.h"
#include "platform/gfx/PixelFormat.h"
#include "platform/gfx/ResultNames.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_set>

namespace vorn
{

namespace
{

using platform::gfx::Format;
using platform::gfx::ITexture;
using platform::gfx::Result;

// The same '|'-separated list serves GetExtensions, Extensions and the ListFiles filter in
// FindImageByName.
const wchar_t kImageExtensions[] = L"png|jng|jpg|bmp|tga|dds";

// Every live record, so that textures can be released and reloaded together.
// Never destroyed: images held by other statics may outlive it otherwise.
struct PImageDataList
{
    std::mutex lock;
    // A set: releasing one of thousands of pictures must not walk them all.
    std::unordered_set<aImageData*> records;
};

PImageDataList& PList()
{
    // A function-local static is initialised once, even when several threads reach it together.
    static PImageDataList* const list = new PImageDataList;
    return *list;
}

aImageData* PNewRecord()
{
    // The header gives a new record refCount 1, so the caller holds its only reference.
    aImageData* const record = new aImageData;
    PImageDataList& list = PList();
    const std::lock_guard<std::mutex> guard(list.lock);
    list.records.insert(record);
    return record;
}

void PShareRecord(aImageData* record)
{
    const std::lock_guard<std::mutex> guard(PList().lock);
    // Counts change under the same lock that PReleaseRecord and ForEach take, so a count change
    // never overlaps an erase or a walk.
    ++record->refCount;
}

void PReleaseRecord(aImageData* record)
{
    if (record == nullptr)
        return;
    PImageDataList& list = PList();
    {
        const std::lock_guard<std::mutex> guard(list.lock);
        // Only the release that brings the count to zero erases and deletes, and ForEach cannot
        // reach the record once it is erased.
        if (--record->refCount != 0)
            return;
        list.records.erase(record);
    }
    // The textures go outside the lock.
    delete record;
}

struct PFormatName
{
    const char* name;
    Format format;
};

// Names are matched exactly and case-sensitively against Format16/Format32 property values, so
// "dxt5" is rejected.
const PFormatName kTextureFormatNames[] = {
    {"1555", Format::A1R5G5B5}, {"4444", Format::A4R4G4B4}, {"0565", Format::R5G6B5},
    {"8888", Format::A8R8G8B8}, {"0888", Format::R8G8B8},   {"DXT1", Format::DXT1},
    {"DXT2", Format::DXT2},     {"DXT3", Format::DXT3},     {"DXT4", Format::DXT4},
    {"DXT5", Format::DXT5},
};

bool PFormatByName(const std::string& name, Format& out)
{
    for (const PFormatName& entry : kTextureFormatNames)
    {
        if (name == entry.name)
        {
            out = entry.format;
            return true;
        }
    }
    return false;
}

// The format the record asks for in the server's colour depth.
Format PRequestedFormat(const aImageData& data)
{
    const aGraphServer* const server = aGraphServer::GetServer();
    // Without a server the 32-bit format is taken.
    return server == nullptr || server->IsColor32() ? data.format32 : data.format16;
}

// The pixels a texture keeps on this side of the device, against the account.
bool PCharge(aMemoryCharge& charge, const uint32_t width, const uint32_t height, const std::wstring& file)
{
    // The product is formed in 64 bits: 65536 x 65536 x 4 is 2^34 bytes, which would wrap in 32
    // bits. Four bytes are charged per pixel whatever the texture's format.
    return charge.Grow(uint64_t{width} * height * 4, file, L"a picture's pixels", L"vorn::aImageData::LoadTexture().");
}

// A new texture that the decoder writes into. Textures kept as decoded
// (A8R8G8B8, and the block formats the device keeps that way) take the pixels
// in place; the others are packed from a staging copy when decoding ends.
class PTextureTarget : public IPictureTarget
{
public:
    PTextureTarget(platform::gfx::IDevice& device, Format format, aMemoryCharge& charge, const std::wstring& file)
        : m_device(device), m_format(format), m_charge(charge), m_file(file)
    {
    }

    ~PTextureTarget() override { Finish(false); }

    // The charge comes before the device call, so a refused budget costs no texture. A second
    // Reserve returns null because a texture already exists.
    uint32_t* Reserve(uint32_t width, uint32_t height, uint32_t& pitch) override
    {
        if (m_texture != nullptr || !PCharge(m_charge, width, height, m_file))
            return nullptr;
        m_result = m_device.CreateTexture(platform::gfx::TextureDesc{width, height, m_format}, m_texture);
        if (platform::gfx::Failed(m_result))
            return nullptr;
        m_result = m_texture->Lock(nullptr, false, m_locked);
        if (platform::gfx::Failed(m_result))
        {
            m_texture.reset();
            return nullptr;
        }
        m_isLocked = true;
        if (m_texture->GetFormat() == Format::A8R8G8B8)
        {
            // The lock's pitch is in bytes, and the decoder wants pixels: a pitch of 1024 bytes
            // gives 256.
            pitch = uint32_t(m_locked.pitch) / 4;
            return static_cast<uint32_t*>(m_locked.bits);
        }
        try
        {
            m_staging.resize(size_t(width) * height);
        }
        catch (const std::bad_alloc&)
        {
            // Unlocks and drops the texture; OutOfMemory makes LoadTexture log the failure.
            Finish(false);
            m_result = Result::OutOfMemory;
            return nullptr;
        }
        pitch = width;
        return m_staging.data();
    }

    // Ends the writing; the texture stays only when the picture was decoded.
    void Finish(bool decoded)
    {
        // m_isLocked lets Finish run twice, once from LoadTexture and once from the destructor,
        // while unlocking only once.
        if (m_isLocked)
        {
            // Staging pixels are packed into the texture only on success; a failed decode skips
            // the packing.
            if (decoded && !m_staging.empty())
                PPack();
            m_texture->Unlock();
            m_isLocked = false;
        }
        // Swapping with an empty vector frees the staging capacity, which clear() would keep.
        std::vector<uint32_t>().swap(m_staging);
        if (!decoded)
            m_texture.reset();
    }

    // Ok until the device refuses something.
    Result GetResult() const { return m_result; }
    std::shared_ptr<ITexture>& Texture() { return m_texture; }

private:
    // Converts each ARGB staging pixel with PackPixel. Each row starts at y times the lock's byte
    // pitch, and each pixel advances by the format's bytes per pixel.
    void PPack()
    {
        const uint32_t width = m_texture->GetWidth(), height = m_texture->GetHeight();
        const uint32_t bytes = platform::gfx::BytesPerPixel(m_texture->GetFormat());
        for (uint32_t y = 0; y < height; ++y)
        {
            uint8_t* out = static_cast<uint8_t*>(m_locked.bits) + size_t(y) * size_t(m_locked.pitch);
            const uint32_t* in = m_staging.data() + size_t(y) * width;
            for (uint32_t x = 0; x < width; ++x, out += bytes)
                platform::gfx::PackPixel(m_texture->GetFormat(), in[x], out);
        }
    }

    platform::gfx::IDevice& m_device;
    const Format m_format;
    aMemoryCharge& m_charge;
    // Held by reference, so the caller's string must outlive the target; LoadTexture declares name
    // before target for that reason.
    const std::wstring& m_file;
    Result m_result = Result::Ok;
    std::shared_ptr<ITexture> m_texture;
    platform::gfx::LockedRect m_locked;
    bool m_isLocked = false;
    std::vector<uint32_t> m_staging;
};

void PLogLoadFailed(const aFileSystem::aPath& path, Result result)
{
    LogLineW(L"Texture " + QuoteStringW(path.GetText()) + L" load failed " +
             StringToWString(platform::gfx::ResultName(result)));
}

} // namespace

bool StringToFlipMode(const std::string& word, uint8_t& mode)
{
    // The word's index becomes the mode, so none, vert, horz and full give 0 to 3, matching
    // FlipMode.
    static const char* const kWords[] = {"none", "vert", "horz", "full"};
    for (uint8_t i = 0; i < 4; ++i)
    {
        if (EqualNoCase(word, kWords[i]))
        {
            mode = i;
            return true;
        }
    }
    return false;
}

// ---- The record

void aImageData::LoadTexture(aFileSystem::aMemFile& file, Format wanted16, Format wanted32)
{
    aGraphServer* const server = aGraphServer::GetServer();
    if (server == nullptr)
    {
        LogLine("aImage. Error, aGraphServer object not created!");
        return;
    }
    format16 = wanted16;
    format32 = wanted32;
    path = file.GetPath();
    platform::gfx::IDevice* const device = server->GetDevice();

    // Clearing first keeps a reload from adding to the old charge.
    mainCharge.Clear();
    std::shared_ptr<ITexture> texture;
    // InvalidCall is kept when no device exists or the create branch is refused, so those cases
    // reach the failure log below.
    Result result = Result::InvalidCall;
    uint32_t width = 0, height = 0;
    bool converterRefused = false;
    if (path.IsEmpty())
    {
        // The pixels are charged before the texture is made; a refused charge leaves result at
        // InvalidCall.
        if (device != nullptr && createWidth > 0 && createHeight > 0 &&
            PCharge(mainCharge, uint32_t(createWidth), uint32_t(createHeight), L"(made by the game)"))
        {
            width = uint32_t(createWidth);
            height = uint32_t(createHeight);
            result =
                device->CreateTexture(platform::gfx::TextureDesc{width, height, Format::A8R8G8B8}, texture);
        }
        created = texture != nullptr;
    }
    else if (device != nullptr)
    {
        const std::wstring name = path.GetText();
        // The same choice PRequestedFormat makes, with the server known to exist here.
        PTextureTarget target(*device, server->IsColor32() ? format32 : format16, mainCharge, name);
        std::string reason;
        const bool decoded = DecodeImageFile(file.GetData(), file.GetSize(), target, reason);
        // Packs and unlocks on success; on failure it drops the texture.
        target.Finish(decoded);
        result = target.GetResult();
        if (decoded && target.Texture() != nullptr)
        {
            // The texture must move out before target is destroyed, since the destructor's
            // Finish(false) resets whatever the target still holds.
            texture = std::move(target.Texture());
            width = texture->GetWidth();
            height = texture->GetHeight();
        }
        else if (platform::gfx::Succeeded(result))
        {
            // An empty reason is a JNG the converter refused; it logged why.
            converterRefused = reason.empty();
            // The device was fine but decoding failed, so the result is made a failure here to
            // reach the cleanup below.
            result = Result::InvalidData;
            if (!converterRefused)
                LogLineW(L"vorn::aImageData::LoadTexture(). " + QuoteStringW(path.GetText()) + L": " +
                         StringToWString(reason));
        }
    }
    if (platform::gfx::Failed(result) || texture == nullptr)
    {
        if (!converterRefused)
            PLogLoadFailed(path, platform::gfx::Failed(result) ? result : Result::Fail);
        texture.reset();
        width = height = 0;
        // A failed load holds no charged bytes.
        mainCharge.Clear();
    }

    main.texture = std::move(texture);
    main.width = uint16_t(width);
    main.height = uint16_t(height);
    // The device never enlarges a texture.
    main.texWidth = main.texture != nullptr ? uint16_t(main.texture->GetWidth()) : 0;
    main.texHeight = main.texture != nullptr ? uint16_t(main.texture->GetHeight()) : 0;
}

void aImageData::ReleaseTextures()
{
    // Besides main and its charge, the blurred and grey slots are dropped; effects stay.
    if (path.IsEmpty())
        return;
    main.texture.reset();
    mainCharge.Clear();
    blurred.texture.reset();
    grey.texture.reset();
}

void aImageData::Reload()
{
    if (path.IsEmpty())
        return;
    aFileSystem::aMemFile file;
    // If the file cannot be read, the record stays as it is.
    if (file.Load(path))
        LoadTexture(file, format16, format32);
}

void aImageData::ForEach(const std::function<void(aImageData&)>& f)
{
    PImageDataList& list = PList();
    // f runs under the lock, and std::mutex is not recursive. If f creates, copies or releases an
    // image (which calls PNewRecord, PShareRecord or PReleaseRecord), the thread deadlocks.
    const std::lock_guard<std::mutex> guard(list.lock);
    for (aImageData* const record : list.records)
        f(*record);
}

// ---- The handle

aImage::aImage() : m_data(PNewRecord()), m_current(&m_data->main) {}

// The copy starts on the main slot whatever slot the other handle shows, with m_effect at its
// default of 0.
aImage::aImage(const aImage& other) : aResource(other), m_data(other.m_data), m_current(&other.m_data->main)
{
    PShareRecord(m_data);
}

aImage& aImage::operator=(const aImage& other)
{
    if (this == &other)
        return *this;
    aResource::operator=(other);
    // Sharing the new record before releasing the old one keeps the count above zero when both
    // handles already share a record.
    PShareRecord(other.m_data);
    aImageData* const old = m_data;
    m_data = other.m_data;
    m_current = &m_data->main;
    m_effect = 0;
    PReleaseRecord(old);
    return *this;
}

aImage::~aImage()
{
    PRelease();
}

void aImage::PRelease()
{
    // PReleaseRecord ignores null, so a second release after this is harmless.
    PReleaseRecord(m_data);
    m_data = nullptr;
    m_current = nullptr;
}

void aImage::PDetach()
{
    // Without a main texture the record is kept even when shared, so a following load or create
    // fills it for every copy.
    if (m_data->main.texture == nullptr)
        return;
    PReleaseRecord(m_data);
    m_data = PNewRecord();
    m_current = &m_data->main;
    m_effect = 0;
}

uint64_t aImage::GetHeldBytes() const
{
    if (m_data == nullptr)
        return 0;
    // Main's pixels as charged, the other slots as made.
    uint64_t held = m_data->mainCharge.GetBytes() + m_data->effects.size() * sizeof(uint32_t);
    for (const TextureSlot* slot : {&m_data->blurred, &m_data->grey})
        if (slot->texture != nullptr)
            held += uint64_t{slot->texWidth} * slot->texHeight * 4;
    return held;
}

const wchar_t* aImage::GetExtensions() const
{
    return kImageExtensions;
}

const wchar_t* aImage::Extensions()
{
    return kImageExtensions;
}

uint32_t aImage::GetAvgCreationSpeed(const std::wstring& extension) const
{
    struct PSpeed
    {
        const wchar_t* extension;
        uint32_t speed;
    };
    // Extensions match exactly, so "PNG" falls to the base class's value.
    static const PSpeed kSpeeds[] = {{L"jng", 2150}, {L"jpg", 1560},  {L"png", 2160},
                                     {L"dds", 7800}, {L"bmp", 48000}, {L"tga", 7478}};
    for (const PSpeed& entry : kSpeeds)
    {
        if (extension == entry.extension)
            return entry.speed;
    }
    return aResource::GetAvgCreationSpeed(extension);
}

uint64_t aImage::GetDecodedBytes(const aFileSystem::aPath& file, const ResourceProperties*) const
{
    return PDecodedBytes(file);
}

namespace
{

// 0 when the header states no size. Load calls it with fileBytes 0, and DecodedBytesByHeader takes
// it as a callback.
uint64_t PStatedPixelBytes(const uint8_t* data, size_t size, uint64_t fileBytes)
{
    uint32_t width = 0, height = 0;
    return StatedImageSize(data, size, width, height, fileBytes) ? uint64_t{width} * height * 4 : 0;
}

} // namespace

uint64_t aImage::PDecodedBytes(const aFileSystem::aPath& file)
{
    // A picture of a few kilobytes may decode to 64 MiB: its header says how much.
    return DecodedBytesByHeader(file, L"vorn::aImage::GetDecodedBytes().", &PStatedPixelBytes);
}

bool aImage::Load(const aFileSystem::aPath& file, const std::string&, const ResourceProperties* properties,
                  void*)
{
    aFileSystem::aMemFile memFile;
    // Both budget checks come before PDetach, so a refused load leaves the handle and its record
    // untouched.
    if (!memFile.Load(file) || !PWithinSizedFile(memFile.GetSize(), file))
        return false;
    if (PSized() && !PWithinSized(PStatedPixelBytes(static_cast<const uint8_t*>(memFile.GetData()), memFile.GetSize(), 0),
                      file))
        return false;
    PDetach();

    // Without properties, or with a bad value, the format stays A8R8G8B8, because PFormatByName
    // leaves its output alone on a miss.
    Format format16 = Format::A8R8G8B8;
    Format format32 = Format::A8R8G8B8;
    if (properties != nullptr)
    {
        for (const ResourceProperty& property : *properties)
        {
            const std::string& key = property.first;
            if (key == "Format16" || key == "Format32")
            {
                // The key picks which of the two variables receives the parsed format.
                if (!PFormatByName(property.second, key == "Format16" ? format16 : format32))
                    LogLine("vorn::aImage::Load(). Error in property value: " + key + "=" + property.second);
            }
            else
            {
                LogLine("vorn::aImage::Load(). Unknown property: " + key);
            }
        }
    }

    m_data->LoadTexture(memFile, format16, format32);
    // On a failed texture m_current and m_effect keep their values.
    if (m_data->main.texture != nullptr)
    {
        m_current = &m_data->main;
        m_effect = 0;
    }
    return true;
}

void aImage::Create(uint32_t width, uint32_t height)
{
    PDetach();
    // An empty path sends LoadTexture down its create branch.
    m_data->path.Clear();
    m_data->format16 = Format::A8R8G8B8;
    m_data->format32 = Format::A8R8G8B8;
    // Sizes beyond int32 become 0 and make no texture.
    m_data->createWidth = width <= uint32_t(INT32_MAX) ? int32_t(width) : 0;
    m_data->createHeight = height <= uint32_t(INT32_MAX) ? int32_t(height) : 0;
    m_data->created = false;
    // LoadTexture copies its path from this file, so the create branch depends on an unloaded
    // aMemFile carrying an empty path.
    aFileSystem::aMemFile empty;
    m_data->LoadTexture(empty, Format::A8R8G8B8, Format::A8R8G8B8);
    if (m_data->main.texture != nullptr)
    {
        m_current = &m_data->main;
        m_effect = 0;
    }
}

void aImage::Draw(float x, float y, const Rect* source, uint32_t colour, const aVector2* scale, float angle,
                  const aVector2* centre, uint8_t flip) const
{
    aGraphServer* const server = aGraphServer::GetServer();
    // Both main and the slot drawn need a texture.
    if (server == nullptr || m_data->main.texture == nullptr || m_current->texture == nullptr)
        return;
    platform::gfx::ISprite* const sprite = server->GetSprite();
    if (sprite == nullptr)
        return;

    // A source gives its own origin and size; otherwise the whole current slot from (0, 0) is
    // drawn.
    const int32_t left = source != nullptr ? source->x : 0;
    const int32_t top = source != nullptr ? source->y : 0;
    const uint32_t w = source != nullptr ? source->w : m_current->width;
    const uint32_t h = source != nullptr ? source->h : m_current->height;
    // An empty source draws nothing.
    if (w == 0 || h == 0)
        return;

    float scaleX = scale != nullptr ? scale->x : 1.0f;
    float scaleY = scale != nullptr ? scale->y : 1.0f;
    float cx = centre != nullptr ? centre->x : float(w) / 2.0f;
    float cy = centre != nullptr ? centre->y : float(h) / 2.0f;
    // A mirrored draw keeps the picture where the plain one would be and turns
    // it about the same point.
    if ((flip & FLIP_HORZ) != 0)
    {
        // Trace with w 100, scaleX 2 and x 10: x becomes 210 and scaleX becomes -2, while cx 50
        // becomes -50, so centreX is 2 x -50 = -100.
        x += scaleX * float(w);
        scaleX = -scaleX;
        cx += scaleX >= 0.0f ? float(w) : -float(w);
    }
    if ((flip & FLIP_VERT) != 0)
    {
        y += scaleY * float(h);
        scaleY = -scaleY;
        cy += scaleY >= 0.0f ? float(h) : -float(h);
    }

    platform::gfx::SpriteDraw draw;
    draw.texture = m_current->texture.get();
    draw.useSource = true;
    draw.sourceLeft = left;
    draw.sourceTop = top;
    // Right and bottom lie one past the last pixel: left 10 and w 20 give 30.
    draw.sourceRight = left + int32_t(w);
    draw.sourceBottom = top + int32_t(h);
    draw.scaleX = scaleX;
    draw.scaleY = scaleY;
    // The centre is given in source pixels and is scaled by the scale's size only; the sign stays
    // in scaleX and scaleY.
    draw.centreX = std::fabs(scaleX) * cx;
    draw.centreY = std::fabs(scaleY) * cy;
    draw.rotation = angle;
    draw.x = x;
    draw.y = y;
    draw.color = colour;
    sprite->Draw(draw);
}

void aImage::DrawAtPoint(int16_t x, int16_t y, uint32_t colour, const aVector2* scale, float angle,
                         const aVector2* centre, uint8_t flip) const
{
    Draw(float(x), float(y), nullptr, colour, scale, angle, centre, flip);
}

uint32_t aImage::GetPixel(int32_t x, int32_t y, uint8_t flip) const
{
    // The format tested is the one the record asked for; unpacking below uses the texture's own
    // format.
    const Format format = PRequestedFormat(*m_data);
    if (format == Format::Unknown || x < 0 || y < 0 || x >= m_current->width || y >= m_current->height)
        return 0;
    if ((flip & FLIP_HORZ) != 0)
        x = m_current->width - 1 - x;
    if ((flip & FLIP_VERT) != 0)
        y = m_current->height - 1 - y;
    // Block-compressed and 24-bit textures are not read.
    if (format != Format::A8R8G8B8 && format != Format::R5G6B5 && format != Format::A1R5G5B5 &&
        format != Format::A4R4G4B4)
        return 0;

    ITexture* const texture = m_data->main.texture.get();
    if (texture == nullptr)
        return 0;
    // Only the single pixel is locked, read-only.
    const platform::gfx::LockArea area{uint32_t(x), uint32_t(y), 1, 1};
    platform::gfx::LockedRect locked;
    if (platform::gfx::Failed(texture->Lock(&area, true, locked)))
        return 0;
    const uint32_t argb =
        platform::gfx::UnpackPixel(texture->GetFormat(), static_cast<const uint8_t*>(locked.bits));
    texture->Unlock();
    return argb;
}

bool aImage::Lock(ImageLockInfo& info, const Rect* rect, bool readOnly)
{
    // Decided by the requested format, which depends on the server's colour depth.
    if (PRequestedFormat(*m_data) != Format::A8R8G8B8)
    {
        LogLine("Image format != A8R8G8B8, lock failed!");
        return false;
    }
    const TextureSlot& main = m_data->main;
    const Rect area = rect != nullptr ? *rect : Rect(0, 0, main.width, main.height);
    // Clamped before the conversion so no negative value wraps; a negative origin is still refused
    // below.
    const platform::gfx::LockArea lockArea{uint32_t(std::max<int16_t>(area.x, 0)),
                                           uint32_t(std::max<int16_t>(area.y, 0)), area.w, area.h};
    platform::gfx::LockedRect locked;
    if (main.texture == nullptr || area.x < 0 || area.y < 0 ||
        platform::gfx::Failed(main.texture->Lock(&lockArea, readOnly, locked)))
    {
        LogLine("Image lock failed!");
        return false;
    }
    info.pixels = static_cast<uint32_t*>(locked.bits);
    // Bytes to pixels, as in the decode target.
    info.pitch = uint32_t(locked.pitch) / 4;
    info.rect = area;
    return true;
}

void aImage::Unlock()
{
    // Unlocks main whether or not a Lock succeeded.
    if (m_data->main.texture != nullptr)
        m_data->main.texture->Unlock();
}

uint16_t aImage::GetWidth() const
{
    return m_current->width;
}

uint16_t aImage::GetHeight() const
{
    return m_current->height;
}

uint16_t aImage::GetTexWidth() const
{
    return m_current->texWidth;
}

uint16_t aImage::GetTexHeight() const
{
    return m_current->texHeight;
}

platform::gfx::ITexture* aImage::GetTexture() const
{
    return m_current->texture.get();
}

aFileSystem::aPath aImage::FindImageByName(const aFileSystem::aPath& folder, const std::string& name)
{
    std::vector<std::wstring> files;
    // The order ListFiles returns decides which of, say, tree.png and tree.jpg is taken.
    aFileSystem::ListFiles(folder, files, kImageExtensions);
    const std::wstring wanted = StringToWString(name);
    for (const std::wstring& file : files)
    {
        // Only the last dot is cut, so "a.b.png" compares as "a.b"; a name without a dot compares
        // whole.
        const size_t dot = file.rfind(L'.');
        if (EqualNoCaseW(dot == std::wstring::npos ? file : file.substr(0, dot), wanted))
            return aFileSystem::aPath(folder.Combine(file));
    }
    return aFileSystem::aPath();
}

uint64_t aImage::DecodedBytesByName(const aFileSystem::aPath& folder, const std::string& name)
{
    const aFileSystem::aPath file = FindImageByName(folder, name);
    // 0 when no file matches.
    return file.IsEmpty() ? 0 : PDecodedBytes(file);
}

aImage* aImage::LoadImageByName(const aFileSystem::aPath& folder, const std::string& name)
{
    // The search ends at the first match, loaded or not.
    const aFileSystem::aPath file = FindImageByName(folder, name);
    if (file.IsEmpty())
        return nullptr;
    // The caller owns the returned image. Load fails only for an unreadable or over-budget file,
    // so an image whose texture failed is still returned.
    aImage* const image = new aImage;
    if (image->Load(file, std::string(), nullptr, nullptr))
        return image;
    delete image;
    return nullptr;
}

} // namespace vorn
