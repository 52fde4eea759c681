/*
 * Builds the splash list from an options file, one CSplashBase per section created by the
 * section's lowercased name, keeping in file order only those whose own Load succeeds. While
 * showing, Update advances only the front splash and drops it once its Update returns false; after
 * the last one the state becomes finished. Draw likewise shows only the front splash.
 */
#include "game/ui/SplashSequence.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/fs/aOptionsFile.h"
#include "game/ui/CSplashBase.h"

using vorn::aFileSystem::aPath;

namespace
{

// Everything up to and including the last ':' or '\'.
aPath PSettingsFolder(const std::wstring& file)
{
    // Example: "data/branding/settings.ini" gives "data/branding/"; a name with no ':', '\' or '/'
    // gives an empty folder.
    const size_t cut = file.find_last_of(L":\\/");
    return aPath(cut == std::wstring::npos ? std::wstring() : file.substr(0, cut + 1));
}

} // namespace

SplashSequence::~SplashSequence()
{
    Clear();
}

void SplashSequence::Clear()
{
    m_splashes.clear();
}

bool SplashSequence::Load(const aPath& path)
{
    // Reset first, so a failed load leaves the sequence idle and empty.
    m_state = STATE_IDLE;
    Clear();

    const std::wstring file = path.GetText(true);
    vorn::aFileSystem::aOptionsFile ini;
    if (!ini.Load(path))
    {
        vorn::LogFileOnly("Error show splashes - " + vorn::WStringToString(file));
        return false;
    }
    const aPath folder = PSettingsFolder(file);
    for (ini.FirstSection(); !ini.IsSectionEnd(); ini.NextSection())
    {
        const std::string type = vorn::ToLower(ini.GetSectionName());
        std::unique_ptr<CSplashBase> splash(CSplashBase::Create(type));
        if (!splash)
        {
            vorn::LogLine("SplashSequence::Load(). Unknown splash type [" + ini.GetSectionName() + "], skipped.");
            continue;
        }
        // A splash whose own Load fails is dropped without a log here.
        if (splash->Load(ini, folder))
            m_splashes.push_back(std::move(splash));
    }
    if (m_splashes.empty())
        return false;
    m_state = STATE_SHOWING;
    return true;
}

void SplashSequence::Update(float dt)
{
    if (m_state != STATE_SHOWING || m_splashes.empty())
        return;
    // True from the splash means it still shows; false moves on to the next.
    if (m_splashes.front()->Update(dt))
        return;
    m_splashes.pop_front();
    if (m_splashes.empty())
    {
        Clear();
        m_state = STATE_FINISHED;
    }
}

void SplashSequence::Draw()
{
    if (m_state == STATE_SHOWING && !m_splashes.empty())
        m_splashes.front()->Draw();
}
