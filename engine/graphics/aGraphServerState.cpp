// The graphics server's draw state, clip region, fonts, cursor, screenshots
// and capability report.
#include "engine/core/IApplication.h"
#include "engine/core/ILog.h"
#include "engine/core/ITime.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/aGraphServer.h"
#include "engine/graphics/GraphServerLog.h"
#include "engine/graphics/resources/aResManager.h"
#include "platform/clock/Clock.h"
#include "platform/gfx/BmpWriter.h"

#include <iterator>
#include <vector>

namespace vorn
{

using platform::gfx::Blend;
using platform::gfx::CompareFunc;
using platform::gfx::RenderState;
using platform::gfx::Result;
using platform::gfx::StencilOp;
using platform::gfx::TextureArg;
using platform::gfx::TextureOp;
using platform::gfx::TextureStageState;

namespace
{

// One row of kBlends. Its index in the table is the blend-mode value: StringToBlendMode returns
// that index, and SetDrawMode looks the factors up by it.
struct PBlend
{
    // Compared without regard to case, so "Additive" and "ADDITIVE" both give 1.
    const char* keyword;
    Blend source;
    Blend destination;
};

// By blend mode; "stencil" has states of its own besides these.
const PBlend kBlends[] = {
    {"normal", Blend::SrcAlpha, Blend::InvSrcAlpha}, {"additive", Blend::SrcAlpha, Blend::One},
    {"multiply", Blend::Zero, Blend::SrcColor},      {"stencil", Blend::Zero, Blend::One},
    {"sub", Blend::Zero, Blend::InvSrcAlpha},        {"and", Blend::Zero, Blend::SrcAlpha},
};

// One row of kColorOps. It holds the two colour arguments and the operation of the first texture
// stage, indexed by the colour operation of the draw-mode word.
struct PColorOp
{
    TextureArg arg1;
    TextureArg arg2;
    TextureOp op;
};

// By colour operation of the draw-mode word.
const PColorOp kColorOps[] = {
    {TextureArg::Diffuse, TextureArg::Texture, TextureOp::Modulate},
    {TextureArg::Texture, TextureArg::Diffuse, TextureOp::Add},
    {TextureArg::Texture, TextureArg::Diffuse, TextureOp::Subtract},
    {TextureArg::Diffuse, TextureArg::Texture, TextureOp::Subtract},
    {TextureArg::Diffuse, TextureArg::Texture, TextureOp::SelectArg1},
};

// Gives the words used by every yes/no line of the adapter report.
const char* PYesNo(bool value) { return value ? "yes" : "no"; }

// The italic byte becomes true for any non-zero value, so 1 and 255 give the same font.
platform::gfx::FontDesc PFontDesc(const LogFont& font)
{
    platform::gfx::FontDesc desc;
    desc.height = font.height;
    desc.width = font.width;
    desc.weight = font.weight;
    desc.italic = font.italic != 0;
    desc.charSet = font.charSet;
    desc.faceName = font.faceName;
    return desc;
}

} // namespace

// ---- Draw state ------------------------------------------------------------------

void aGraphServer::SetDrawMode(DrawMode mode, bool skipWhenUnchanged)
{
    // The comparisons below are made against the previous mode. So even without the skip, only the
    // parts of the state that differ are sent to the device.
    if (skipWhenUnchanged && mode == m_drawMode)
        return;
    platform::gfx::IDevice* const device = m_device.get();
    // With no device the mode is only recorded.
    if (device == nullptr)
    {
        m_drawMode = mode;
        return;
    }

    // A colour operation at or past the table's end leaves the stage states as they were, but the
    // mode is still recorded below.
    const uint32_t colorOp = GetColorOpMode(mode);
    if (colorOp != GetColorOpMode(m_drawMode) && colorOp < std::size(kColorOps))
    {
        const PColorOp& entry = kColorOps[colorOp];
        device->SetTextureStageState(TextureStageState::ColorArg1, entry.arg1);
        device->SetTextureStageState(TextureStageState::ColorArg2, entry.arg2);
        device->SetTextureStageState(TextureStageState::ColorOp, entry.op);
    }

    const uint32_t blend = GetBlendMode(mode);
    if (blend != GetBlendMode(m_drawMode))
    {
        // Stencil mode draws the mask. Colour is blended away with Zero/One, and the alpha test
        // decides which pixels replace the stencil value with 1.
        if (blend == BLEND_STENCIL)
        {
            // Every pixel whose alpha reaches the reference writes 1 into the
            // stencil buffer and no colour.
            device->SetRenderState(RenderState::StencilEnable, 1u);
            device->SetRenderState(RenderState::StencilFunc, CompareFunc::Always);
            device->SetRenderState(RenderState::StencilRef, 1u);
            device->SetRenderState(RenderState::StencilMask, 255u);
            device->SetRenderState(RenderState::StencilWriteMask, 255u);
            device->SetRenderState(RenderState::StencilZFail, StencilOp::Keep);
            device->SetRenderState(RenderState::StencilFail, StencilOp::Keep);
            device->SetRenderState(RenderState::StencilPass, StencilOp::Replace);
            device->SetRenderState(RenderState::SrcBlend, Blend::Zero);
            device->SetRenderState(RenderState::DestBlend, Blend::One);
            device->SetRenderState(RenderState::AlphaTestEnable, 1u);
            // The reference is read now. SetStencilAlphaRef must therefore come before the switch
            // into stencil mode; a later change waits for the next entry.
            device->SetRenderState(RenderState::AlphaRef, static_cast<uint32_t>(m_stencilAlphaRef));
            device->SetRenderState(RenderState::AlphaFunc, CompareFunc::GreaterEqual);
        }
        else if (blend < std::size(kBlends))
        {
            device->SetRenderState(RenderState::SrcBlend, kBlends[blend].source);
            device->SetRenderState(RenderState::DestBlend, kBlends[blend].destination);
        }
        // This runs after the new mode's states when leaving stencil mode. The alpha test goes
        // off, stencil writes stop, and the compare function becomes m_stencilFuncAfter, so later
        // draws with the test on keep only pixels where the mask wrote 1. The stencil buffer stays
        // enabled when SetStencilTest(true) was called first.
        if (GetBlendMode(m_drawMode) == BLEND_STENCIL)
        {
            device->SetRenderState(RenderState::AlphaTestEnable, 0u);
            device->SetRenderState(RenderState::StencilPass, StencilOp::Keep);
            device->SetRenderState(RenderState::StencilFunc, static_cast<uint32_t>(m_stencilFuncAfter));
            if (!m_stencilTest)
                device->SetRenderState(RenderState::StencilEnable, 0u);
        }
    }
    // The mode is stored last, so the comparisons above always see the previous one.
    m_drawMode = mode;
}

// The linear search returns the first matching row. For example, "Multiply" sets value to 2.
bool aGraphServer::StringToBlendMode(const std::string& keyword, uint32_t& value)
{
    for (uint32_t i = 0; i < std::size(kBlends); ++i)
    {
        if (EqualNoCase(keyword, kBlends[i].keyword))
        {
            value = i;
            return true;
        }
    }
    return false;
}

// The render state is sent only on a change and with a device. The flag is stored either way, and
// leaving stencil draw mode reads it to decide whether stencil stays enabled.
void aGraphServer::SetStencilTest(bool on)
{
    if (on != m_stencilTest && m_device != nullptr)
        m_device->SetRenderState(RenderState::StencilEnable, on ? 1u : 0u);
    m_stencilTest = on;
}

// The region is stored before the device check, so GetClipRegion returns what was asked for even
// when no device exists or the viewport call fails.
void aGraphServer::SetClipRegion(const Rect& rect)
{
    m_clipRegion = rect;
    if (m_device == nullptr)
        return;
    // Clipping is done with the viewport. Its depth range is always 0 to 1.
    platform::gfx::Viewport viewport;
    viewport.x = rect.x;
    viewport.y = rect.y;
    viewport.width = rect.w;
    viewport.height = rect.h;
    viewport.minZ = 0.0f;
    viewport.maxZ = 1.0f;
    const Result result = m_device->SetViewport(viewport);
    if (platform::gfx::Failed(result))
        LogLine(WithResultName("aGraphServer. Error set clipping region.", result));
}

// ---- Fonts -------------------------------------------------------------------------

void aGraphServer::createFont(const std::string& name, const LogFont& font, FontSlot* slot)
{
    // For a duplicate name the first record is kept and the new slot is left untouched.
    if (m_fonts.count(name) != 0)
    {
        LogLine("aGraphServer. Font with name '" + name + "' already exists");
        return;
    }
    // operator[] inserts a default record under the new name.
    PFontRecord& record = m_fonts[name];
    record.font = font;
    // Longer face names are cut, so a 40-character name keeps its first 31 characters.
    if (record.font.faceName.size() > 31)
        record.font.faceName.resize(31);
    record.slot = slot;
    // The record stays in the map even when creation fails, so the font can be made again later.
    PCreateFontObject(name, record, false);
}

// This does nothing without a slot or without a device. On failure the caller's slot is emptied,
// so it never holds a stale font; afterReset changes only the wording of the log line.
void aGraphServer::PCreateFontObject(const std::string& name, PFontRecord& record, bool afterReset)
{
    if (record.slot == nullptr || m_device == nullptr)
        return;
    const Result result = m_device->CreateFont(PFontDesc(record.font), *record.slot);
    if (platform::gfx::Succeeded(result))
        return;
    record.slot->reset();
    LogLine(WithResultName("aGraphServer. Font '" + name + (afterReset ? "' creation failed" : "' creation failed "),
                        result));
}

void aGraphServer::deleteFont(const std::string& name)
{
    // Only names made by createFont are known here.
    const auto found = m_fonts.find(name);
    if (found == m_fonts.end())
    {
        LogLine("aGraphServer::deleteFont. Font '" + name + "' not exists");
        return;
    }
    // The caller's slot is emptied before the record goes, since the server no longer tracks that
    // font.
    if (found->second.slot != nullptr)
        found->second.slot->reset();
    m_fonts.erase(found);
}

// ---- Cursor ------------------------------------------------------------------------

void aGraphServer::SetCursor(const std::string& name, const std::string& group)
{
    m_cursorName = name;
    aResManager* const resources = aResManager::GetInstance();
    // Without a resource manager the name is treated as not found.
    const aCursor* const cursor = resources != nullptr ? resources->GetCursor(name, group, false) : nullptr;
    if (cursor == nullptr)
    {
        // The program carries no cursors of its own to look in.
        LogLine(FormatString("Error! Cursor '%s' not found!", name.c_str()));
        return;
    }
    // The cursor set is copied, so later changes to the manager's copy do not reach it.
    m_cursor = *cursor;
    PSendSetCursor();
}

// The flag is stored before the application is asked to refresh. Nothing is refreshed when no
// application instance exists.
void aGraphServer::ShowCursor(bool on)
{
    m_cursorShown = on;
    PSendSetCursor();
}

// Same order as ShowCursor: flag first, then the refresh.
void aGraphServer::SetAlternateCursor(bool on)
{
    m_alternateCursor = on;
    PSendSetCursor();
}

void aGraphServer::GetCursorHandle(CursorHandle& out) const
{
    // Chooses between the two handles held by the current cursor set.
    out = m_alternateCursor ? m_cursor.GetAlternate() : m_cursor.GetNormal();
}

void aGraphServer::PSendSetCursor() const
{
    if (IApplication* const application = IApplication::GetInstance())
        application->RefreshCursor();
}

// ---- Screenshots ---------------------------------------------------------------------

void aGraphServer::SaveScreenshot(const aFileSystem::aPath& folder)
{
    // The folder is created when it is missing; the outcome of that call is not checked.
    if (!aFileSystem::FolderExists(folder))
        aFileSystem::CreateFolder(folder);

    // The engine's time service is used when there is one, else the platform's local clock.
    aDate date;
    if (ITime* const time = ITime::GetInstance())
    {
        time->GetLocalDate(date);
    }
    else
    {
        platform::LocalDateFields fields;
        platform::LocalDate(fields);
        date.year = fields.year;
        date.month = fields.month;
        date.day = fields.day;
        date.hour = fields.hour;
        date.minute = fields.minute;
        date.second = fields.second;
    }
    // The name has one-second resolution, so two shots in the same second get the same file name.
    const aFileSystem::aPath file(folder.Combine(FormatStringW(L"Shot %04d.%02d.%02d %02d-%02d-%02d.bmp",
                                                               date.year, date.month, date.day, date.hour,
                                                               date.minute, date.second)));
    // The path is resolved through the file-system core into a real name that is used both for
    // writing and for the log. It stays empty when no core exists.
    std::wstring realPath;
    if (const aFileSystem::aFSCore* const fs = aFileSystem::aFSCore::GetInstance())
        realPath = aFileSystem::aFileSysWin32Plugin::ToRealName(fs->ResolvePath(file, true));

    // The game's own frame at game size: in wide full screen the off-screen
    // target, else the back buffer.
    Result result = Result::InvalidCall;
    if (m_device != nullptr)
    {
        platform::gfx::ITexture* const source = IsWideFullscreen() ? m_wideTarget.get() : nullptr;
        // The area is read from the top-left corner at game size, even when the back buffer is
        // larger.
        const platform::gfx::LockArea area{0, 0, m_gameWidth, m_gameHeight};
        std::vector<uint32_t> pixels;
        // Pixels are read as 32-bit values and written as a 24-bit BMP with a row stride of the
        // game width in pixels.
        result = m_device->ReadPixels(source, area, pixels);
        if (platform::gfx::Succeeded(result))
            result = platform::gfx::SaveBmp24(realPath, pixels.data(), m_gameWidth, m_gameHeight, m_gameWidth);
    }
    // Without a device the result stays InvalidCall, so a failure line is logged; the result code
    // is written in hexadecimal.
    if (platform::gfx::Succeeded(result))
        LogLineW(L"Screenshot saved: \"" + realPath + L"\"");
    else
        LogLine("Screenshot save failed: \"" + WStringToString(realPath) + "\" (" +
                UIntToString(static_cast<uint32_t>(result), 16) + ")");
}

// ---- Capability report -------------------------------------------------------------

void aGraphServer::WriteAdapterReport(const platform::gfx::Caps& caps)
{
    // Written to the log file only, framed by blank lines.
    LogFileOnly("");
    LogFileOnly("----------------- Adapter capabilities --------------------------");
    LogFileOnly(std::string("        Can render windowed: ") + PYesNo(caps.canRenderWindowed));
    LogFileOnly(std::string("        Can manage resource: ") + PYesNo(caps.canManageResource));
    LogFileOnly(std::string("           Dynamic textures: ") + PYesNo(caps.dynamicTextures));
    LogFileOnly(std::string("      No 2D During 3D Scene: ") + PYesNo(caps.no2DDuring3DScene));
    // Lists each supported presentation interval on one line. When none is supported, only the
    // label is written.
    std::string intervals = "     Presentation intervals: ";
    if (caps.intervalImmediate)
        intervals += "imm ";
    if (caps.intervalOne)
        intervals += "1 ";
    if (caps.intervalTwo)
        intervals += "2 ";
    if (caps.intervalThree)
        intervals += "3 ";
    if (caps.intervalFour)
        intervals += "4";
    LogFileOnly(intervals);
    LogFileOnly(std::string("  Separate texture memories: ") + PYesNo(caps.separateTextureMemories));
    LogFileOnly(std::string("  Texture non local vid mem: ") + PYesNo(caps.textureNonLocalVidMem));
    LogFileOnly(std::string("      Texture system memory: ") + PYesNo(caps.textureSystemMemory));
    LogFileOnly(std::string("       Texture video memory: ") + PYesNo(caps.textureVideoMemory));
    LogFileOnly(std::string("      Source blend SRCALPHA: ") + PYesNo(caps.srcBlendSrcAlpha));
    LogFileOnly(std::string("     Dest blend INVSRCALPHA: ") + PYesNo(caps.destBlendInvSrcAlpha));
    LogFileOnly(std::string("             Dest blend ONE: ") + PYesNo(caps.destBlendOne));
    // The sizes are cast to int to match the %i conversions.
    LogFileOnly(FormatString("           Max texture size: %ix%i", static_cast<int>(caps.maxTextureWidth),
                             static_cast<int>(caps.maxTextureHeight)));
    LogFileOnly("   Max texture aspect ratio: " + UIntToString(caps.maxTextureAspectRatio));
    LogFileOnly(std::string("                 Power of 2: ") + PYesNo(caps.texturePow2));
    LogFileOnly(std::string("                Square only: ") + PYesNo(caps.textureSquareOnly));
    LogFileOnly(std::string("               Alpha pixels: ") + PYesNo(caps.textureAlpha));
    LogFileOnly("        Max primitive count: " + UIntToString(caps.maxPrimitiveCount));
    LogFileOnly("-----------------------------------------------------------------");
    LogFileOnly("");
}

} // namespace vorn
