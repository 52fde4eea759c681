/*
 * Loads sprites as resources and draws them as rectangles of a shared image. An image file queues
 * its image and, once that is loaded, becomes one sprite covering the whole picture. A sheet file
 * queues the image of its base name, then parses its lines with the sheet parser and registers a
 * new Sprite per line with the resource manager, while the sheet itself answers false. OnAddToTask
 * has to run before Load: it queues the image and marks the task sequential, so the image is
 * loaded by the time Load looks it up by base name in the same group. Drawing and pixel reads map
 * sprite coordinates onto the image through m_rect.
 */
#include "engine/graphics/pictures/Sprite.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/pictures/SpriteSheetParser.h"
#include "engine/graphics/resources/aResManager.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace vorn
{

using aFileSystem::aPath;

namespace
{

// Compared with aPath extension strings, and used to build the sheet name that sits beside an
// image from the image's base name.
const wchar_t kSheetExtension[] = L"sprites";

} // namespace

Sprite::Sprite() = default;

Sprite::Sprite(const aImage& image, const Rect& rect) : m_image(image), m_rect(rect) {}

Sprite::Sprite(const Sprite& other) = default;

Sprite& Sprite::operator=(const Sprite& other) = default;

Sprite::~Sprite() = default;

uint64_t Sprite::GetHeldBytes() const
{
    return m_image.GetHeldBytes();
}

const wchar_t* Sprite::GetExtensions() const
{
    // Built once, on the first call made on any Sprite, from that object's image extensions; every
    // later call returns the same text.
    static const std::wstring extensions = std::wstring(kSheetExtension) + L"|" + m_image.GetExtensions();
    return extensions.c_str();
}

uint32_t Sprite::GetAvgCreationSpeed(const std::wstring& extension) const
{
    if (extension == kSheetExtension)
        return 800;
    return m_image.GetAvgCreationSpeed(extension);
}

bool Sprite::OnAddToTask(const aPath& file, const aPath*, const std::string& group, bool* const sequential)
{
    aResManager* const manager = aResManager::GetInstance();
    if (manager == nullptr)
        return false;

    const bool sheet = file.GetExtensionString() == kSheetExtension;
    const aPath folder(file.GetFolder());
    // A sheet's image is queued under the sheet's base name, for example "hero" for hero.sprites;
    // an image file is queued under its own full file name.
    const std::wstring imageName = sheet ? file.GetBaseName() : file.GetFileName();
    const bool queued = manager->AddImageToTask(folder, imageName, group, nullptr, nullptr, false, true);

    // The image stays queued even here; hero.png answers false when hero.sprites lies beside it,
    // so its sprites come only from the sheet's lines.
    if (!sheet && aFileSystem::FileExists(aPath(folder.Combine(file.GetBaseName() + L"." + kSheetExtension))))
        return false;
    // The image task comes first; waiting for every earlier task makes it loaded by then.
    if (sequential != nullptr)
        *sequential = true;
    return queued;
}

bool Sprite::Load(const aPath& file, const std::string& group, const ResourceProperties*, void*)
{
    aResManager* const manager = aResManager::GetInstance();
    if (manager == nullptr)
        return false;
    // Shared under the manager's lock: the main thread may delete the group
    // while a worker reads the sheet.
    const std::shared_ptr<const aImage> image =
        manager->GetTypedShared<aImage>(WStringToString(file.GetBaseName()), group, true);

    // An image file: the sprite takes a copy of the image and covers all of it, so a 64x32 picture
    // gives the rect 0,0,64,32.
    if (file.GetExtensionString() != kSheetExtension)
    {
        if (image == nullptr)
            return false;
        m_image = *image;
        m_rect = Rect(0, 0, image->GetWidth(), image->GetHeight());
        return true;
    }

    // A sheet whose image is not in the group, or whose lines cannot be read, registers nothing.
    if (image == nullptr)
        return false;
    aFileSystem::AnsiFile lines;
    if (!lines.Load(file, true))
        return false;

    std::vector<SpriteSheetEntry> entries;
    std::vector<SpriteSheetProblem> problems;
    ParseSpriteSheetLines(lines.GetLines(), entries, problems);
    // Problem line numbers are the parser's, counted from 0 among the non-empty lines.
    const std::wstring prefix = L"Error in file: " + file.GetText() + L", line: ";
    for (const SpriteSheetProblem& problem : problems)
        LogLineW(prefix + IntToWString(problem.line) + L" - " + DescribeSpriteSheetProblem(problem));
    // Each entry becomes a new Sprite with a copy of the image and its own rect, registered under
    // the line's name in the same group.
    for (const SpriteSheetEntry& entry : entries)
        manager->AddResource(entry.name, group, std::make_shared<Sprite>(*image, entry.rect));
    // The sheet itself holds no picture; its sprites are registered.
    return false;
}

void Sprite::Draw(const aVector2* const position, const aColor colour, const aVector2* const scale, uint32_t,
                  const float angle, const aVector2* const centre, const uint8_t flip) const
{
    if (position == nullptr)
        return;
    m_image.Draw(position->x, position->y, &m_rect, colour.argb, scale, angle, centre, flip);
}

void Sprite::DrawPart(const Rect& part, const aVector2* const position, const aColor colour,
                      const aVector2* const scale, uint32_t, const float angle, const aVector2* const centre,
                      const uint8_t flip) const
{
    if (position == nullptr)
        return;
    // Cuts the part at the sprite's edges: with m_rect.w 32, part.x 20 and part.w 20, width is
    // min(20, 12) = 12; with part.x 40 it is max(0, -8) = 0.
    const int32_t width = std::min<int32_t>(part.w, std::max<int32_t>(0, m_rect.w - part.x));
    const int32_t height = std::min<int32_t>(part.h, std::max<int32_t>(0, m_rect.h - part.y));
    const Rect source(static_cast<int16_t>(m_rect.x + part.x), static_cast<int16_t>(m_rect.y + part.y),
                      static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    m_image.Draw(position->x, position->y, &source, colour.argb, scale, angle, centre, flip);
}

uint32_t Sprite::GetPixel(const int32_t x, const int32_t y, const uint8_t flip) const
{
    // In 64 bits: coordinates near the ends of the range must not wrap into the picture.
    int64_t px = x;
    int64_t py = y;
    // Mirrors inside the sprite before offsetting: with m_rect.w 32 and FLIP_HORZ, x 0 reads
    // column 31 of the sprite, then m_rect.x is added.
    if ((flip & FLIP_HORZ) != 0)
        px = int64_t(m_rect.w) - 1 - px;
    if ((flip & FLIP_VERT) != 0)
        py = int64_t(m_rect.h) - 1 - py;
    px += m_rect.x;
    py += m_rect.y;
    // Negative results, such as x = -1 without flip on a sprite at the image's left edge, read as
    // 0, and values past INT32_MAX cannot be passed on as int32_t.
    if (px < 0 || py < 0 || px > INT32_MAX || py > INT32_MAX)
        return 0;
    return m_image.GetPixel(static_cast<int32_t>(px), static_cast<int32_t>(py), FLIP_NONE);
}

bool FindAndAddSpriteToTask(const aPath& folder, const std::string& name, const std::string& group,
                            const aPath* const fallback, void* const context, const bool logExists,
                            const bool logMissing)
{
    aResManager* const manager = aResManager::GetInstance();
    if (manager == nullptr)
        return false;
    // A file named directly for the sprite wins over any sheet.
    if (manager->AddOneResourceToTask<Sprite>(folder, name, group, fallback, context, logExists, logMissing))
        return true;

    // Each sheet is read line by line with the parser's own name rule. On the first match the
    // whole sheet is queued, and its load registers this sprite along with the others. That
    // queueing result is returned and no further sheets are tried.
    std::vector<std::wstring> sheets;
    aFileSystem::ListFiles(folder, sheets, kSheetExtension);
    for (const std::wstring& sheet : sheets)
    {
        aFileSystem::AnsiFile lines;
        if (!lines.Load(aPath(folder.Combine(sheet)), true))
            continue;
        for (const std::string& line : lines.GetLines())
        {
            if (SpriteSheetLineName(line) == name)
                return manager->AddOneResourceToTask<Sprite>(folder, sheet, group, fallback, context,
                                                             logExists, logMissing);
        }
    }
    return false;
}

} // namespace vorn
