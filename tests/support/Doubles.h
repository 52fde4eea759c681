#pragma once

// The engine services the game provides (clock, preferences, message boxes),
// as tests stand them in. Each becomes the service for its lifetime.

#include "engine/core/IMsgBox.h"
#include "engine/core/IPreferences.h"
#include "engine/core/ITime.h"

#include <atomic>
#include <string>
#include <utility>
#include <vector>

namespace vorn::test
{

// A clock and a calendar set by hand. The time is atomic: the resource
// manager's workers read the clock while a test moves it.
class ManualClock : public ITime
{
public:
    explicit ManualClock(const double start = 1000.0) : m_now(start) {}

    double GetMilliseconds() override { return m_now.load(); }
    void GetLocalDate(aDate& out) override { out = date; }

    void Set(const double ms) { m_now.store(ms); }
    void Advance(const double ms) { m_now.store(m_now.load() + ms); }

    aDate date;

private:
    std::atomic<double> m_now;
};

// Settings a test sets field by field.
class TestPreferences : public IPreferences
{
public:
    void GetAppName(std::wstring& out) const override { out = appName; }
    void GetCompanyName(std::wstring& out) const override { out = companyName; }
    std::pair<int32_t, int32_t> GetScreenSize() const override { return screenSize; }
    void GetAppTitle(std::wstring& out) const override { out = title; }
    bool GetFullScreen() const override { return fullScreen; }
    void SetFullScreen(const bool on) override { fullScreen = on; }
    const std::string& GetLanguage() const override { return language; }
    bool GetShowFPS() const override { return false; }
    bool GetSplashScrEnabled() const override { return false; }
    bool GetFastStart() const override { return false; }
    bool Load(const aFileSystem::aPath&) override { return true; }

    std::wstring appName = L"Test";
    std::wstring companyName = L"Maker";
    std::wstring title = L"Test Title";
    std::pair<int32_t, int32_t> screenSize{1024, 768};
    bool fullScreen = false;
    std::string language = "en";
};

// Keeps every box instead of showing it.
class RecordingMsgBox : public IMsgBox
{
public:
    int Show(const std::wstring& text, const int kind) override
    {
        shown.emplace_back(text, kind);
        return 0;
    }

    std::vector<std::pair<std::wstring, int>> shown;
};

} // namespace vorn::test
