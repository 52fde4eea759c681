#pragma once

#include "engine/core/TextUtils.h"
#include "engine/core/aEventSender.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/aSingleton.h"
#include "engine/core/fs/aPath.h"
#include "engine/graphics/resources/aResource.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

namespace vorn
{

class aCursor;
class aFont;
class aImage;
class aMask;
class aParticleSystem;
class aParticlesGroup;
class aSound;
class aStringResource;
class Sprite;
class Subtitles;
class aTheoraVideo;

// How LoadTasks loads the queue.
enum LOAD_MODE : int32_t
{
    LOAD_MODE_AT_ONCE = 0,    // returns when everything is loaded
    LOAD_MODE_BACKGROUND = 1, // returns at once; workers leave one processor to the game
    LOAD_MODE_SCREEN = 2,     // returns at once; a loading screen, every processor loads
};

// The event codes the manager sends; the data is null except for one loaded resource.
enum ResManagerEvent : int32_t
{
    RESMAN_EVENT_STARTED = 0,  // on the thread that called LoadTasks, before any worker starts
    RESMAN_EVENT_LOADED = 1,   // data: the aResource; on the thread that loaded it
    RESMAN_EVENT_BROKEN = 2,   // on the thread that called BreakLoading, after the workers stopped
    RESMAN_EVENT_FINISHED = 3, // on the thread that finished the load; never after a break
};

// One queued file.
struct ResourceLoadTask
{
    std::string name;  // the file name without its last extension, narrowed
    std::string group; // may be empty
    std::string type;
    std::wstring file; // with extension, relative to folder
    aFileSystem::aPath folder;
    void* context = nullptr;
    std::shared_ptr<aResource> resource; // made when the file is queued
    float size = 0.0f;                   // kilobytes
    float weight = 0.0f;                 // size / speed of the extension
    bool sequential = false;             // waits until every earlier task has been loaded
    bool taken = false;                  // a loader holds it
    bool cancelled = false;              // its group went while a loader held it: the result is dropped
    aMemoryCharge charge;                // what the queued task takes, against the memory account
    uint64_t sizedDecodedBytes = UINT64_MAX; // the least its decoding was sized at (see aResource)
    uint64_t fileBytes = UINT64_MAX;         // the file's bytes when queued, its reading charged by
    bool sizedAtLoad = false;                // its share of a decoding total is taken as it loads
};

// Where content enters the engine. Files are queued as typed tasks, loaded at
// once, on worker threads or in main-thread time slices, and kept in a map
// group -> type -> name. Groups and types match exactly, names ignoring case; a
// name "group:name" (split at the first ":") overrides the group argument.
//
// One mutex guards the queue, the progress, the maps and the caches. Loads and
// events run outside it, so Load and the receivers of event 1 (on worker threads)
// may call back into the manager.
class aResManager : public aSingleton<aResManager>, public Utils::aEventSender<aResManager>
{
public:
    aResManager();
    ~aResManager();
    aResManager(const aResManager&) = delete;
    aResManager& operator=(const aResManager&) = delete;

    // Lookup and registration.

    // Null when absent (logged "not found!" when log is set). The map keeps the
    // object; a caller that keeps it beyond its entry takes a shared pointer.
    aResource* GetResource(const std::string& name, const std::string& group, const std::string& type,
                           bool log);
    // Under the resource's own type name; an existing name (ignoring case) keeps its object.
    // Each entry (and each queued task) counts against the memory account; past
    // it the resource is refused with a log line naming it.
    void AddResource(const std::string& name, const std::string& group, const std::shared_ptr<aResource>& resource);
    // The name is taken as it is (no "group:" split).
    bool DeleteOneResource(const std::string& name, const std::string& group, const std::string& type, bool log);
    void DeleteGroup(const std::string& group);
    // Drops the group's queued tasks that no loader has taken; answers how many.
    // What a loader already holds is dropped when it ends.
    size_t CancelGroupTasks(const std::string& group);
    // Drops the queued tasks whose decoding (aResource::GetDecodedBytes), summed
    // in queue order, passes most, each named in the log with what it was
    // refused for: a load spread over frames that cannot be refused frame by
    // frame is bounded as a whole. Answers how many. Reads the headers.
    // The total then stays: each file queued after it, until EndDecodingTotal,
    // is sized and refused the same way when it would pass what is left, so a
    // file queued once the load has begun cannot pass it unsized.
    size_t RefuseQueuedDecodingPast(uint64_t most, const std::wstring& doing);
    void EndDecodingTotal();

    // As GetResource, sharing the object: a holder keeps it after its group is deleted.
    std::shared_ptr<aResource> GetSharedResource(const std::string& name, const std::string& group,
                                                 const std::string& type, bool log);

    // Typed lookups: null when absent or of another class.
    template <class T>
    T* GetTyped(const std::string& name, const std::string& group, const bool log)
    {
        return dynamic_cast<T*>(GetResource(name, group, T::ClassTypeName(), log));
    }
    template <class T>
    std::shared_ptr<T> GetTypedShared(const std::string& name, const std::string& group, const bool log)
    {
        return std::dynamic_pointer_cast<T>(GetSharedResource(name, group, T::ClassTypeName(), log));
    }
    aCursor* GetCursor(const std::string& name, const std::string& group, bool log);
    aStringResource* GetString(const std::string& name, const std::string& group, bool log);
    aImage* GetImage(const std::string& name, const std::string& group, bool log);
    aFont* GetFont(const std::string& name, const std::string& group, bool log);
    Sprite* GetSprite(const std::string& name, const std::string& group, bool log);
    aMask* GetMask(const std::string& name, const std::string& group, bool log);
    // Defined by the media library; queue sounds with AddOneResourceToTask<aSound>
    // and AddDirToTask<aSound> (engine/media/sound/aSound.h), the context being
    // the main channel group's name.
    aSound* GetSound(const std::string& name, const std::string& group, bool log);
    // Particles: defined by the media library.
    aParticleSystem* GetParticleSystem(const std::string& name, const std::string& group, bool log);
    aParticlesGroup* GetParticlesGroup(const std::string& name, const std::string& group, bool log);
    // The "String" resources of group whose names begin with prefix (case aside; a
    // "group:" before the prefix names the group, as for GetString), each with the
    // rest of its name. One look-up and the matching names: not one look-up for each
    // name a caller might make up.
    std::vector<std::pair<std::string, std::shared_ptr<const aStringResource>>>
    GetStringsStartingWith(const std::string& prefix, const std::string& group);
    // The text of a "String" resource; a shared empty text (valid for the whole run) when absent.
    const std::wstring& GetStringText(const std::string& name, const std::string& group, bool log);
    // The text shown for a string id: its non-empty text in group, else (when
    // alsoGlobal) in the global group, else "@" and the id, so a missing string
    // shows on screen. A missing id is logged once.
    std::wstring GetTextOrId(const std::string& name, const std::string& group, bool alsoGlobal);
    // Logs, once per id, that no text was found for it.
    void ReportMissingText(const std::string& name, const std::string& group);
    // The bytes of the keys kept to log each missing id once.
    size_t GetMissingTextsKeptBytes();
    // Videos and subtitles: defined in the media library.
    aTheoraVideo* GetTheoraVideo(const std::string& name, const std::string& group, bool log);
    Subtitles* GetSubtitles(const std::string& name, const std::string& group, bool log);

    // Queuing; refused while a load runs.

    // file may lack its extension: the type's extensions are then tried in their
    // order. True also when the same task is queued already.
    bool AddOneResourceToTask(const aFileSystem::aPath& folder, const std::wstring& file, const std::string& type,
                              const std::string& group, const aFileSystem::aPath* fallback, void* context,
                              bool logExists, bool logMissing);
    // Every file of the folder with one of the type's extensions. True when the folder exists.
    bool AddDirToTask(const aFileSystem::aPath& folder, const std::string& type, const std::string& group,
                      const aFileSystem::aPath* fallback, void* context, bool logExists, bool logMissing);

    template <class T>
    bool AddDirToTask(const aFileSystem::aPath& folder, const std::string& group, const aFileSystem::aPath* fallback,
                      void* const context, const bool logExists, const bool logMissing)
    {
        return AddDirToTask(folder, T::ClassTypeName(), group, fallback, context, logExists, logMissing);
    }
    template <class T>
    bool AddOneResourceToTask(const aFileSystem::aPath& folder, const std::wstring& file, const std::string& group,
                              const aFileSystem::aPath* fallback, void* const context, const bool logExists,
                              const bool logMissing)
    {
        return AddOneResourceToTask(folder, file, T::ClassTypeName(), group, fallback, context, logExists,
                                    logMissing);
    }
    // A narrow file name is widened byte by byte.
    template <class T>
    bool AddOneResourceToTask(const aFileSystem::aPath& folder, const std::string& file, const std::string& group,
                              const aFileSystem::aPath* fallback, void* const context, const bool logExists,
                              const bool logMissing)
    {
        return AddOneResourceToTask(folder, StringToWString(file), T::ClassTypeName(), group, fallback, context,
                                    logExists, logMissing);
    }
    bool AddImageToTask(const aFileSystem::aPath& folder, const std::wstring& file, const std::string& group,
                        const aFileSystem::aPath* fallback, void* context, bool logExists, bool logMissing);
    bool AddSpriteToTask(const aFileSystem::aPath& folder, const std::wstring& file, const std::string& group,
                         const aFileSystem::aPath* fallback, void* context, bool logExists, bool logMissing);
    // Particles: defined by the media library.
    bool AddParticleSystemDirToTask(const aFileSystem::aPath& folder, const std::string& group,
                                    const aFileSystem::aPath* fallback, void* context, bool logExists,
                                    bool logMissing);
    bool AddParticlesGroupDirToTask(const aFileSystem::aPath& folder, const std::string& group,
                                    const aFileSystem::aPath* fallback, void* context, bool logExists,
                                    bool logMissing);
    bool AddParticlesGroupToTask(const aFileSystem::aPath& folder, const std::string& file,
                                 const std::string& group, const aFileSystem::aPath* fallback, void* context,
                                 bool logExists, bool logMissing);
    // Defined in the media library; the other video and subtitle forms are the
    // templates above with aTheoraVideo and Subtitles.
    bool AddTheoraVideoToTask(const aFileSystem::aPath& folder, const std::string& file, const std::string& group,
                              const aFileSystem::aPath* fallback, void* context, bool logExists, bool logMissing);
    bool AddStringDirToTask(const aFileSystem::aPath& folder, const std::string& group,
                            const aFileSystem::aPath* fallback, void* context, bool logExists, bool logMissing);

    // Loading.

    // Refused while a load runs.
    void EnableLoadOnMultiThreads(bool on);
    // A LOAD_MODE. An empty queue does nothing (no event).
    void LoadTasks(int32_t mode);
    // The bytes of the queued files, as their folders and archive directories
    // state them: what a load will read, known before it starts. With a type,
    // only the files of that resource type.
    uint64_t GetQueuedBytes(const std::string& type = std::string());
    // How many tasks are queued: each new one is checked against them all.
    size_t GetQueuedCount();
    // The resources the group holds, of every type.
    size_t GetGroupEntryCount(const std::string& group);
    // Moves on each time a "String" resource is added or taken out (one deleted,
    // a group deleted, everything released): what was laid out from the strings
    // holds while it stays the same.
    uint64_t GetStringsChangeCount() const { return m_stringsChanges.load(std::memory_order_acquire); }
    // The bytes the group's resources hold (aResource::GetHeldBytes), which
    // deleting the group frees.
    uint64_t GetGroupHeldBytes(const std::string& group);
    // The files of the queued tasks of a resource type that their load reads.
    std::vector<aFileSystem::aPath> GetQueuedFiles(const std::string& type);
    // The bytes the queued files' loads make besides reading them (sounds
    // decoded whole, pictures' pixels, masks' rows), as their headers state
    // them: known before the load starts. Those of one resource type, or of
    // all for none. Reads the headers of those files; ask after paying for
    // the queued bytes.
    uint64_t GetQueuedDecodedBytes(const std::string& type = std::string());
    // The decoding of the queued files of a resource type (all for none) priced at
    // perDecodedByte, past what their reading is priced at perReadByte: a
    // picture's pixels are inflated from its bytes, so its load costs the
    // larger of the two, not their sum. Reads the headers as above.
    double GetQueuedDecodingPastReading(const std::string& type, double perDecodedByte, double perReadByte);
    // The properties a load of file reads from its folder (null for none).
    const ResourceProperties* GetFileProperties(const aFileSystem::aPath& file) { return PGetResProperties(file); }
    // Once per frame during a load in modes 1 and 2: true when the load has ended
    // (or none runs), false while it goes on.
    bool UpdateLoad();
    // Stops a load of mode 1 or 2: tasks no loader had taken stay queued for the next LoadTasks.
    void BreakLoading();
    // Loaded weight / total weight, at most 1; 1 when the total is 0.
    float GetLoadingProgress();
    // Set from LoadTasks until the pass has ended (finished or broken); callers
    // poll it each frame, which unlike UpdateLoad logs nothing when no load runs.
    bool IsLoading() const { return m_loading; }

    // The processor count the worker count is based on; null asks the system
    // (std::thread::hardware_concurrency). Tests inject their own.
    void SetProcessorCountSource(std::function<uint32_t()> source);

private:
    // False for a task whose file its load never reads (over its kind's cap, or streamed).
    static bool PReadAtLoad(const ResourceLoadTask& task);
    using PNameMap = std::map<std::string, std::shared_ptr<aResource>, LessNoCaseCompare>;
    using PTypeMap = std::map<std::string, PNameMap>;
    using PGroupMap = std::map<std::string, PTypeMap>;
    using PTaskList = std::list<ResourceLoadTask>;

    struct PResMask
    {
        const wchar_t* text = nullptr;
        std::vector<std::wstring> extensions;
    };
    struct PPathLess
    {
        bool operator()(const aFileSystem::aPath& a, const aFileSystem::aPath& b) const { return a.Less(b); }
    };
    using PFolderProperties = std::map<std::wstring, ResourceProperties>;
    using PPropertiesCache = std::map<aFileSystem::aPath, PFolderProperties, PPathLess>;

    // False (logged) for a type that is not registered; an empty record when the type gives no text.
    bool PGetResMask(const std::string& type, PResMask& out);
    static void PLogNoMatchableFile(const aFileSystem::aPath& folder, const std::wstring& baseName,
                                    const std::string& type, const PResMask& mask);
    // Null when the file has no properties. The entry stays unchanged until the next load starts.
    const ResourceProperties* PGetResProperties(const aFileSystem::aPath& file);
    // The lock is held by the caller; end() when nothing may be taken.
    PTaskList::iterator PTakeTask();
    void PLoadTask(PTaskList::iterator task);
    void PLoadThreadProc();
    bool PLoadSlice();
    void PFinishLoading();
    // Sets the break flag and wakes loaders that wait for a task.
    void PStopLoaders();
    uint32_t PProcessorCount() const;
    // The lock is held by the caller. Adds the entry unless its name is there
    // already; false (logged) when the memory account refuses it.
    bool PAddEntry(const std::string& group, const std::string& name, const std::shared_ptr<aResource>& resource,
                   const std::wstring& file);
    static uint64_t PEntryBytes(const std::string& group, const std::string& name);
    // A task's name, group and type as one key of m_queuedKeys.
    static std::string PTaskKey(const std::string& name, const std::string& group, const std::string& type);
    // The lock is held by the caller. The task leaves the queue's keys.
    void PForgetTaskKey(const ResourceLoadTask& task);
    // What the file decodes to, when a decoding total runs; false (logged) when it would pass it.
    // atLoad: its first bytes did not tell, its share is taken as it loads.
    bool PSizeAgainstDecodingTotal(const aResource& resource, const aFileSystem::aPath& path, uint64_t& decoded,
                                   bool& sized, bool& atLoad);

    PGroupMap m_groups;
    aMemoryCharge m_groupsCharge; // what m_groups takes, under m_mutex
    std::map<std::string, PResMask> m_masks;
    PTaskList m_tasks;
    // How many tasks of m_tasks have each key: a folder's files are each
    // checked against the queue, which a walk of it made square in the files.
    std::unordered_map<std::string, size_t> m_queuedKeys;
    std::atomic<size_t> m_taskCount{0}; // the queue's length, for waiting without the lock
    std::atomic<uint64_t> m_stringsChanges{0};
    int32_t m_mode = LOAD_MODE_AT_ONCE;
    bool m_multiThreaded = false;
    std::atomic<bool> m_loading{false};
    std::atomic<bool> m_break{false};
    std::atomic<bool> m_destroying{false};
    float m_loadedWeight = 0.0f;
    float m_totalWeight = 0.0f;
    uint32_t m_processors = 0; // as counted when the load started
    PPropertiesCache m_properties;
    std::mutex m_mutex;
    // Keeps what each queued resource's decoding was sized at, for its load.
    void PNoteSized(const std::unordered_map<const aResource*, uint64_t>& sized);
    struct PSizedTask
    {
        std::shared_ptr<aResource> resource;
        aFileSystem::aPath path;
        uint64_t decoded = 0;   // as its header states it
        double readBytes = 0.0; // what its load reads, 0 for a file read later
        bool known = true;      // false: its first bytes did not tell (sized from the head only)
    };
    // The queued tasks of a type (all for none; only those no loader has taken
    // when untakenOnly), each sized: copied under the lock, sized outside it
    // (a header read may be slow), and each size noted for its load.
    // headOnly reads no more of each file than its first bytes.
    std::vector<PSizedTask> PSizeQueued(const std::string& type, bool untakenOnly, bool headOnly = false);
    // A task sized at its load takes its share of the decoding total as its
    // bytes state it; false (logged) past what is left.
    bool PReserveDecoding(uint64_t decoded, const aFileSystem::aPath& path);
    // The decoding total of RefuseQueuedDecodingPast while it runs, under m_mutex.
    bool m_decodingTotalOn = false;
    uint64_t m_decodingTotalMost = 0;
    uint64_t m_decodingTotalUsed = 0;
    std::wstring m_decodingTotalDoing;
    // The string ids already logged as missing, each with its group; past the
    // cap one line says so and no more ids are logged.
    static constexpr size_t kMaxMissingTexts = 1024;
    static constexpr size_t kMissingTextHead = 256;
    static std::string PMissingTextKey(const std::string& name, const std::string& group);
    std::set<std::string> m_missingTexts;
    bool m_missingTextsFull = false;
    // The string tables queued for each group, so a missing string names where it was looked for.
    std::map<std::string, std::vector<std::wstring>> m_stringTables;
    std::condition_variable m_taskDone; // a task ended or the load broke
    std::vector<std::thread> m_threads; // the worker group; empty when none run
    std::function<uint32_t()> m_processorCount;
};

} // namespace vorn
