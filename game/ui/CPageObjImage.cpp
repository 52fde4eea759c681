/*
 * Lays out and draws a centred journal picture. Create reads the keys and takes the width and
 * reserved height from the shared layout list when it has an entry, or else measures the picture
 * by loading and releasing it. Show and Hide load and free the picture, and Draw places it with
 * the stored offset and heights.
 */
#include "game/ui/CPageObjImage.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aOptionsFile.h"
#include "engine/graphics/pictures/aImage.h"
#include "game/ui/LayoutFile.h"

#include <algorithm>

namespace
{

// Clamped to 16 bits for DrawAtPoint, so a far-off coordinate pins at the limit instead of
// wrapping.
int16_t PScreen16(int64_t value)
{
    return static_cast<int16_t>(std::clamp<int64_t>(value, INT16_MIN, INT16_MAX));
}

// "Size": the width, blanks, then the reserved height.
void PReadSize(const std::string& text, int32_t& width, int32_t& height)
{
    // The height is read from the first blank after the first word, so a text with a single word
    // gives height 0.
    width = vorn::StrToInt(text);
    size_t at = text.find_first_not_of(" \t");
    at = at == std::string::npos ? text.size() : text.find_first_of(" \t", at);
    height = at == std::string::npos ? 0 : vorn::StrToInt(text.substr(at));
}

} // namespace

CPageObjImage::CPageObjImage() = default;

CPageObjImage::CPageObjImage(const CPageObjImage& other)
    : CPageContent(other), m_offsetX(other.m_offsetX), m_reservedHeight(other.m_reservedHeight),
      m_explicitHeight(other.m_explicitHeight), m_width(other.m_width), m_indentTop(other.m_indentTop),
      m_indentBottom(other.m_indentBottom), m_imageName(other.m_imageName), m_folder(other.m_folder)
{
}

CPageObjImage::~CPageObjImage() = default;

void CPageObjImage::Load(const aOptionsFile& ini)
{
    m_imageName = ini.GetKeyDefault("Image", m_imageName);
    m_indentTop = ini.GetInt("IndentTop", m_indentTop);
    m_indentBottom = ini.GetInt("IndentBottom", m_indentBottom);
    m_explicitHeight = ini.GetInt("Height", m_explicitHeight);
}

bool CPageObjImage::Create(int32_t width, int32_t /*height*/, aOptionsFile& record,
                           const aPath& journalFolder)
{
    // Set before Load and Show, because Show loads the picture from this folder.
    m_folder = journalFolder.Combine(aPath(L"Images"));
    Load(record);
    LayoutFile& layouts = LayoutFile::Shared();
    // The shared list is loaded only while it is empty and not refused; with no list file every
    // picture is measured by loading it.
    if (layouts.IsEmpty() && !layouts.IsRefused())
    {
        const aPath list = m_folder.Combine(aPath(L"layout.list"));
        if (vorn::aFileSystem::FileExists(list))
            layouts.Load(list);
    }
    if (layouts.SetCurrentLayout(m_imageName))
        PReadSize(layouts.GetValueFromCurrentLayout("Size"), m_width, m_reservedHeight);
    else
    {
        // Show loads only when no picture is held and Hide releases it, so the measured picture is
        // not kept.
        Show();
        m_width = m_image != nullptr ? m_image->GetWidth() : 0;
        m_reservedHeight = m_image != nullptr ? m_image->GetHeight() : 0;
        Hide();
        vorn::LogLine("CPageObjImage::Create(). Error find layout data for object \"" + m_imageName + "\".");
    }
    // A positive Height replaces either measured height; the default of -1, or 0, keeps it.
    if (m_explicitHeight > 0)
        m_reservedHeight = m_explicitHeight;
    // Centred by halves: a 300-wide page and a 120-wide picture give 150 - 60 = 90. A picture of
    // no width sits at the left edge.
    m_offsetX = m_width < 1 ? 0 : width / 2 - m_width / 2;
    return true;
}

void CPageObjImage::SetHeight(int32_t height)
{
    m_reservedHeight = height;
    m_indentTop = 0;
    m_indentBottom = 0;
}

int32_t CPageObjImage::GetHeight() const
{
    // Summed in 64 bits and saturated, so large indents cannot overflow.
    return SaturatedInt32(static_cast<int64_t>(m_indentTop) + m_reservedHeight + m_indentBottom);
}

void CPageObjImage::Show()
{
    if (m_image == nullptr)
        m_image.reset(vorn::aImage::LoadImageByName(m_folder, m_imageName));
}

bool CPageObjImage::GetShowPicture(std::string& name, aPath& folder) const
{
    // An already loaded picture needs no payment.
    if (m_image != nullptr)
        return false;
    name = m_imageName;
    folder = m_folder;
    return true;
}

void CPageObjImage::Hide()
{
    m_image.reset();
}

void CPageObjImage::Draw(float x, float y, int32_t /*pageWidth*/) const
{
    if (m_image == nullptr)
        return;
    const int64_t left = SaturatedInt32(static_cast<double>(m_offsetX) + x);
    const int64_t top = SaturatedInt32(static_cast<double>(y));
    const int64_t pictureHeight = m_image->GetHeight();
    int64_t drawTop = top + m_indentTop;
    // A picture that does not fill the reserved height is centred in it and the top indent is
    // ignored; for example, reserved 100 and picture 60 give top + 20. With an explicit height, or
    // an exact fit, it is drawn below the indent.
    if (pictureHeight != m_reservedHeight && m_explicitHeight <= 0)
        drawTop = top + m_reservedHeight / 2 - pictureHeight / 2;
    m_image->DrawAtPoint(PScreen16(left), PScreen16(drawTop));
}
