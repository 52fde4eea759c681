#pragma once

#include "engine/core/ITime.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aEventReceiver.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/graphics/resources/aResManager.h"
#include "engine/graphics/resources/aResource.h"
#include "tests/support/Doubles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vorn::test
{

// One thing that happened during a load: "start:a", "end:a", "event:0", "event:1:a"...
struct LoadRecord
{
    std::string what;
    std::thread::id thread;
};

// What the fake loads do and what they and the manager's events saw, in one
// order. Loads of a gated name wait until the test releases it.
class LoadProbe
{
public:
    LoadProbe() { s_current = this; }
    ~LoadProbe() { s_current = nullptr; }
    LoadProbe(const LoadProbe&) = delete;
    LoadProbe& operator=(const LoadProbe&) = delete;

    static LoadProbe* Current() { return s_current; }

    void Gate(const std::string& name)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_gated.insert(name);
    }
    void Release(const std::string& name)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_gated.erase(name);
        }
        m_changed.notify_all();
    }

    void Note(const std::string& what)
    {
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            m_records.push_back({what, std::this_thread::get_id()});
        }
        m_changed.notify_all();
    }

    // The body of every fake load: false for names beginning with "fail"; for
    // names beginning with "nomem" the allocation fails.
    bool Load(const std::string& name)
    {
        if (name.compare(0, 5, "nomem") == 0)
            throw std::bad_alloc();
        Note("start:" + name);
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            ++m_running;
            m_changed.notify_all();
            m_changed.wait(lock, [&] { return m_gated.count(name) == 0; });
            --m_running;
        }
        if (clock != nullptr)
            clock->Advance(msPerLoad);
        Note("end:" + name);
        return name.compare(0, 4, "fail") != 0;
    }

    // Waits until the records satisfy the predicate; false after a long guard
    // against a hang (a failure, never a timing measurement).
    bool WaitFor(const std::function<bool(const std::vector<LoadRecord>&, int running)>& predicate)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(30), [&] { return predicate(m_records, m_running); });
    }

    std::vector<LoadRecord> Records()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_records;
    }
    // The records' texts, without the thread.
    std::vector<std::string> Texts()
    {
        std::vector<std::string> out;
        for (const LoadRecord& record : Records())
            out.push_back(record.what);
        return out;
    }
    int Running()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        return m_running;
    }

    ManualClock* clock = nullptr;
    double msPerLoad = 0.0;

private:
    static inline LoadProbe* s_current = nullptr;

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::set<std::string> m_gated;
    std::vector<LoadRecord> m_records;
    int m_running = 0;
};

// A cheap type for the manager's tests: "tres" files weigh their kilobytes,
// "tdat" files fall to the base speed. A file whose name begins with "seq" waits
// for every earlier task, one beginning with "refuse" is refused, and one named
// "remover" deletes "zgone.tres" beside it when queued. One beginning with
// "sheet" registers "<name>_part" in its group while it loads, as a sprite sheet does.
class TestRes : public aResource
{
    VORN_FACTORY_CLASS(TestRes, aResource, "TestRes")

public:
    const wchar_t* GetExtensions() const override { return L"tres|tdat"; }
    uint64_t GetHeldBytes() const override { return 0; }
    // Each byte of the file decodes to a kilobyte.
    uint64_t GetDecodedBytes(const aFileSystem::aPath& file, const ResourceProperties*) const override
    {
        uint32_t size = 0;
        return aFileSystem::GetFileSizeByPath(file, size) ? uint64_t{size} * 1024 : 0;
    }
    uint32_t GetAvgCreationSpeed(const std::wstring& extension) const override
    {
        return extension == L"tres" ? 1 : aResource::GetAvgCreationSpeed(extension);
    }
    bool OnAddToTask(const aFileSystem::aPath& file, const aFileSystem::aPath*, const std::string&,
                     bool* const sequential) override
    {
        const std::wstring name = file.GetBaseName();
        if (name.compare(0, 3, L"seq") == 0)
            *sequential = true;
        if (name == L"remover")
            aFileSystem::DeleteFile(aFileSystem::aPath(aFileSystem::aPath(file.GetFolder()).Combine(L"zgone.tres")));
        return name.compare(0, 6, L"refuse") != 0;
    }
    bool Load(const aFileSystem::aPath& file, const std::string& group, const ResourceProperties* const properties,
              void* const context) override
    {
        fileName = file.GetFileName();
        loadedGroup = group;
        hadProperties = properties != nullptr;
        if (properties != nullptr)
            this->properties = *properties;
        this->context = context;
        LoadProbe* const probe = LoadProbe::Current();
        const std::string name = WStringToString(file.GetBaseName());
        const bool loaded = probe == nullptr || probe->Load(name);
        if (name.compare(0, 5, "sheet") == 0)
            aResManager::GetInstance()->AddResource(name + "_part", group, std::make_shared<TestRes>());
        return loaded;
    }

    std::wstring fileName;
    std::string loadedGroup;
    bool hadProperties = false;
    ResourceProperties properties;
    void* context = nullptr;
};

// Writes the manager's events into the probe. A loaded resource is looked up
// again from inside the handler, on the loader's thread.
class EventRecorder : public Utils::aEventReceiver
{
public:
    explicit EventRecorder(aResManager& manager)
    {
        Utils::aEventSender<aResManager>::Connect(&manager, this, &EventRecorder::OnEvent);
    }
    ~EventRecorder() override { ReleaseConnectionList(); }

    int OnEvent(aResManager* const sender, const int32_t code, void* const data)
    {
        std::string what = "event:" + std::to_string(code);
        if (code == RESMAN_EVENT_LOADED)
        {
            const std::string name = WStringToString(static_cast<TestRes*>(data)->fileName);
            const std::string baseName = name.substr(0, name.rfind('.'));
            what += ":" + baseName;
            if (sender->GetResource(baseName, static_cast<TestRes*>(data)->loadedGroup, "TestRes", false) != data)
                what += ":unregistered";
        }
        if (LoadProbe* const probe = LoadProbe::Current())
            probe->Note(what);
        if (onEvent)
            onEvent(code);
        return 0;
    }

    std::function<void(int32_t)> onEvent;
};

} // namespace vorn::test
