/*
 * Plays a video over the base splash, sharing one loaded video among all splashes of the same
 * file. A map counts the holders of each video: PHold adds one and PRelease removes one, stopping
 * the video and, for the last holder, deleting the resource from the group. Playback begins at the
 * first Update, not in Load, so the video starts together with the splash clock.
 */
#include "game/ui/CSplashVideo.h"

#include "engine/graphics/resources/aResManager.h"
#include "engine/media/video/aTheoraVideo.h"

#include <map>

const char* const CSplashVideo::kGroup = "CSplashVideo";

namespace
{

// How many splashes hold each loaded video. Main thread only.
std::map<const vorn::aTheoraVideo*, int>& PHolders()
{
    // The counts stay right only while every hold and release goes through PHold and PRelease.
    static std::map<const vorn::aTheoraVideo*, int> holders;
    return holders;
}

std::string PBaseName(const std::string& file)
{
    // rfind takes the last dot, so "intro.v1.ogv" gives "intro.v1"; a name without a dot stays
    // whole.
    const size_t dot = file.rfind('.');
    return dot == std::string::npos ? file : file.substr(0, dot);
}

} // namespace

CSplashVideo::CSplashVideo(const CSplashVideo& other)
    : CSplashBase(other), m_videoName(other.m_videoName), m_notStarted(true)
{
    // The copy counts as one more holder and has not started, so it calls Play again at its own
    // first Update.
    PHold(other.m_video);
}

CSplashVideo::~CSplashVideo()
{
    PRelease();
}

void CSplashVideo::PHold(vorn::aTheoraVideo* video)
{
    m_video = video;
    if (m_video != nullptr)
        ++PHolders()[m_video];
}

void CSplashVideo::PRelease()
{
    if (m_video == nullptr)
        return;
    auto& holders = PHolders();
    const auto held = holders.find(m_video);
    // A video missing from the map is treated as held by no one else.
    const bool last = held == holders.end() || --held->second <= 0;
    // The video is stopped when this splash started it, or when no other splash holds it.
    if (!m_notStarted || last)
        m_video->Stop();
    if (last)
    {
        if (held != holders.end())
            holders.erase(held);
        if (vorn::aResManager* const resources = vorn::aResManager::GetInstance())
            resources->DeleteOneResource(m_videoName, kGroup, vorn::aTheoraVideo::ClassTypeName(), false);
    }
    m_video = nullptr;
}

bool CSplashVideo::Load(const vorn::aFileSystem::aOptionsFile& ini, const vorn::aFileSystem::aPath& folder)
{
    if (!CSplashBase::Load(ini, folder))
        return false;
    // A reload first gives up the video of any earlier Load.
    PRelease();
    m_notStarted = true;
    vorn::aResManager* const resources = vorn::aResManager::GetInstance();
    if (resources == nullptr || m_resourceName.empty())
        return true;
    // A second splash of the same file finds the first one's resource: the
    // queueing is refused and the look-up shares it.
    resources->AddTheoraVideoToTask(folder, m_resourceName, kGroup, nullptr, nullptr, false, true);
    resources->LoadTasks(vorn::LOAD_MODE_AT_ONCE);
    m_videoName = PBaseName(m_resourceName);
    PHold(resources->GetTheoraVideo(m_videoName, kGroup, true));
    return true;
}

bool CSplashVideo::Update(float dt)
{
    if (m_video != nullptr)
    {
        if (m_notStarted)
        {
            m_video->Play(false, "");
            m_notStarted = false;
        }
        // PSeconds keeps NaN and negative steps out of the video's clock.
        m_video->Update(PSeconds(dt));
    }
    return CSplashBase::Update(dt);
}

void CSplashVideo::Draw()
{
    CSplashBase::Draw();
    if (m_video == nullptr)
        return;
    vorn::aVector2 position;
    vorn::aVector2 scale;
    if (PPlace(float(m_video->GetWidth()), float(m_video->GetHeight()), position, scale))
        m_video->Draw(position, PContentColour(), nullptr, &scale);
}
