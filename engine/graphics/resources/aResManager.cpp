/*
 * Keeps loaded resources in a map of group, then type name, then name, each entry a shared pointer
 * guarded by m_mutex, and a queue of load tasks (m_tasks) that AddOneResourceToTask and
 * AddDirToTask fill while no load runs. LoadTasks drains the queue either on worker threads
 * (PLoadThreadProc) or in timed slices on the caller's thread (PLoadSlice, driven by UpdateLoad),
 * and each path takes a task with PTakeTask, loads it in PLoadTask without the lock, then adds the
 * result under the lock. Every entry is charged to m_groupsCharge and every queued task to its own
 * charge. An optional decoding total, started by RefuseQueuedDecodingPast and ended by
 * EndDecodingTotal, caps the decoded bytes that queued and loading files may add up to.
 * PFinishLoading joins the workers and clears m_loading, which until then refuses queuing and mode
 * changes.
 */
#include "engine/graphics/resources/aResManager.h"

#include "engine/core/ILog.h"
#include "engine/core/TextUtils.h"
#include "engine/core/aStopwatch.h"
#include "engine/core/fs/AnsiFile.h"
#include "engine/core/fs/WholeFileCap.h"
#include "engine/core/fs/aFSCore.h"
#include "engine/core/fs/aFileSystem.h"
#include "engine/core/fs/aFileSysWin32Plugin.h"
#include "engine/graphics/aFont.h"
#include "engine/graphics/pictures/Sprite.h"
#include "engine/graphics/pictures/aImage.h"
#include "engine/graphics/pictures/aMask.h"
#include "engine/graphics/resources/ResourcePropertiesParser.h"
#include "engine/graphics/resources/aCursor.h"
#include "engine/graphics/resources/aStringResource.h"
#include "platform/crash/CrashHandler.h"
#include "platform/sysinfo/SystemInfo.h"

#include <algorithm>
#include <cwchar>
#include <functional>
#include <iterator>
#include <new>
#include <unordered_set>
#include <utility>

namespace vorn
{

using aFileSystem::aPath;

namespace
{

// Appended to a method name, so the logged line reads like "vorn::aResManager::LoadTasks().
// Illegal operation while loading process!".
const char kIllegalWhileLoading[] = "(). Illegal operation while loading process!";

// The key of a message: "group:name", or the name alone in the empty group.
std::string PQuotedKey(const std::string& name, const std::string& group)
{
    // For example, name "title" in group "menu" becomes the quoted text menu:title, and in the
    // empty group just the quoted text title.
    return QuoteString(group.empty() ? name : group + ":" + name);
}

// The task this thread is loading: what its load registers on its own is
// dropped with it when its group is cancelled.
thread_local const ResourceLoadTask* t_loadingTask = nullptr;

} // namespace

aResManager::aResManager() = default;

// m_destroying is set first so that a worker still inside PLoadTask sends no loaded event. Workers
// are stopped and joined before any map is cleared, since they touch m_tasks and m_groups.
aResManager::~aResManager()
{
    m_destroying = true;
    if (m_loading)
    {
        PStopLoaders();
        PFinishLoading();
    }
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_properties.clear();
    m_masks.clear();
    m_tasks.clear();
    m_queuedKeys.clear();
    // Stored as 0 so that anything polling the count sees an empty queue.
    m_taskCount.store(0);
    m_groups.clear();
    m_groupsCharge.Clear();
    // Bumped so a reader comparing the counter sees that the strings have changed.
    m_stringsChanges.fetch_add(1, std::memory_order_acq_rel);
}

aResource* aResManager::GetResource(const std::string& name, const std::string& group,
                                    const std::string& type, const bool log)
{
    // The raw pointer stays valid only while something owns the object; the map holds one share
    // until the entry or its group is deleted.
    return GetSharedResource(name, group, type, log).get();
}

std::shared_ptr<aResource> aResManager::GetSharedResource(const std::string& name, const std::string& group,
                                                          const std::string& type, const bool log)
{
    // A colon in name overrides group: "menu:title" looks for "title" in group "menu" whatever
    // group says. Only the first colon splits, so "a:b:c" is name "b:c" in group "a".
    std::string lookupName = name;
    std::string lookupGroup = group;
    const size_t colon = name.find(':');
    if (colon != std::string::npos)
    {
        lookupGroup = name.substr(0, colon);
        lookupName = name.substr(colon + 1);
    }

    {
        // The copy returned here keeps the object alive even if its group is deleted once the lock
        // is released.
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto groupIt = m_groups.find(lookupGroup);
        if (groupIt != m_groups.end())
        {
            const auto typeIt = groupIt->second.find(type);
            if (typeIt != groupIt->second.end())
            {
                const auto nameIt = typeIt->second.find(lookupName);
                if (nameIt != typeIt->second.end())
                    return nameIt->second;
            }
        }
    }
    if (log)
        LogLine("vorn::aResManager::GetResource(). " + type + " resource " +
                PQuotedKey(lookupName, lookupGroup) + " not found!");
    return nullptr;
}

void aResManager::AddResource(const std::string& name, const std::string& group,
                              const std::shared_ptr<aResource>& resource)
{
    // A null resource is ignored without a log line.
    if (!resource)
        return;
    const std::lock_guard<std::mutex> lock(m_mutex);
    // A resource that a load adds for its own group after that group was cancelled is dropped, so
    // it does not outlive the cancel. Adds for other groups still go in.
    if (t_loadingTask != nullptr && t_loadingTask->cancelled && t_loadingTask->group == group)
        return;
    // The "group:name" text only names the entry in the charge's messages.
    PAddEntry(group, name, resource, StringToWString(group + ":" + name));
}

uint64_t aResManager::PEntryBytes(const std::string& group, const std::string& name)
{
    // The object, its map entry and the group's share of its maps; what a
    // resource loads (pixels, sound, a whole file) is charged where it is made.
    constexpr uint64_t kEntryBytes = 512;
    // For example, group "ui" and name "button" are charged 512 + 2 + 6 = 520 bytes;
    // DeleteOneResource and DeleteGroup give back the same amount by the same sums.
    return kEntryBytes + group.size() + name.size();
}

bool aResManager::PAddEntry(const std::string& group, const std::string& name,
                            const std::shared_ptr<aResource>& resource, const std::wstring& file)
{
    const uint64_t bytes = PEntryBytes(group, name);
    // A refused charge refuses the entry, and the caller sees false.
    if (!m_groupsCharge.Grow(bytes, file, L"a resource", L"vorn::aResManager::AddResource()."))
        return false;
    // emplace keeps an existing entry of the same type and name: the old object stays, the charge
    // just taken is given back, and the call still returns true. The string counter moves only
    // when a string is really added.
    if (!m_groups[group][resource->GetTypeName()].emplace(name, resource).second)
        m_groupsCharge.Shrink(bytes);
    else if (resource->GetTypeName() == aStringResource::ClassTypeName())
        m_stringsChanges.fetch_add(1, std::memory_order_acq_rel);
    return true;
}

std::string aResManager::PTaskKey(const std::string& name, const std::string& group, const std::string& type)
{
    // Sized parts: a name or group may hold any byte.
    return std::to_string(type.size()) + ':' + type + std::to_string(group.size()) + ':' + group + name;
}

// m_queuedKeys counts the queued tasks per key; this drops one and erases the key at zero. Every
// caller holds m_mutex.
void aResManager::PForgetTaskKey(const ResourceLoadTask& task)
{
    const auto key = m_queuedKeys.find(PTaskKey(task.name, task.group, task.type));
    if (key != m_queuedKeys.end() && --key->second == 0)
        m_queuedKeys.erase(key);
}

// Unlike GetSharedResource, the name here is not split at a colon; group must be given apart.
bool aResManager::DeleteOneResource(const std::string& name, const std::string& group,
                                    const std::string& type, const bool log)
{
    // The object may die here; its destructor runs without the lock.
    std::shared_ptr<aResource> removed;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto groupIt = m_groups.find(group);
        if (groupIt != m_groups.end())
        {
            const auto typeIt = groupIt->second.find(type);
            if (typeIt != groupIt->second.end())
            {
                const auto nameIt = typeIt->second.find(name);
                if (nameIt != typeIt->second.end())
                {
                    removed = std::move(nameIt->second);
                    // Given back by the map's own key, so the bytes match what PAddEntry charged
                    // for it.
                    m_groupsCharge.Shrink(PEntryBytes(group, nameIt->first));
                    typeIt->second.erase(nameIt);
                    if (type == aStringResource::ClassTypeName())
                        m_stringsChanges.fetch_add(1, std::memory_order_acq_rel);
                }
            }
        }
    }
    if (!removed && log)
        LogLine("vorn::aResManager::DeleteOneResource(). " + type + " resource " + PQuotedKey(name, group) +
                " not exist!");
    return removed != nullptr;
}

// Counts entries of every type; an unknown group gives 0.
size_t aResManager::GetGroupEntryCount(const std::string& group)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_groups.find(group);
    size_t count = 0;
    if (it != m_groups.end())
        for (const auto& [type, names] : it->second)
            count += names.size();
    return count;
}

uint64_t aResManager::GetGroupHeldBytes(const std::string& group)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_groups.find(group);
    uint64_t held = 0;
    // A picture's bytes once, however many of its sprites the group holds.
    std::unordered_set<const void*> owners;
    if (it != m_groups.end())
        for (const auto& [type, names] : it->second)
            for (const auto& [name, resource] : names)
            {
                const void* const owner = resource->GetHeldBytesOwner();
                // A resource with no owner is always counted; one with an owner is counted only
                // the first time that owner is seen.
                if (owner == nullptr || owners.insert(owner).second)
                    held += resource->GetHeldBytes();
            }
    return held;
}

// The group's string-table names go with it. Its queued tasks are not touched; CancelGroupTasks
// drops those.
void aResManager::DeleteGroup(const std::string& group)
{
    PTypeMap removed;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_groups.find(group);
        if (it == m_groups.end())
            return;
        // Moved out under the lock so that the objects' destructors run when removed goes out of
        // scope after the lock is released.
        removed = std::move(it->second);
        m_groups.erase(it);
        m_stringTables.erase(group);
        for (const auto& [type, names] : removed)
            for (const auto& [name, resource] : names)
                m_groupsCharge.Shrink(PEntryBytes(group, name));
        const auto strings = removed.find(aStringResource::ClassTypeName());
        if (strings != removed.end() && !strings->second.empty())
            m_stringsChanges.fetch_add(1, std::memory_order_acq_rel);
    }
}

// A taken task cannot be removed, since its loader holds its iterator, so it is only flagged:
// PLoadTask then refuses its result and AddResource drops what it adds. Untaken tasks are moved
// into a local list, which frees them after the lock. The count returned covers only those
// removed, not the flagged ones.
size_t aResManager::CancelGroupTasks(const std::string& group)
{
    PTaskList cancelled;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_tasks.begin(); it != m_tasks.end();)
        {
            // Taken before the splice: afterwards it would walk the local list instead of m_tasks.
            const auto next = std::next(it);
            if (it->group == group && it->taken)
                it->cancelled = true;
            else if (it->group == group)
            {
                // A running load's progress counts them as done.
                m_loadedWeight += it->weight;
                PForgetTaskKey(*it);
                cancelled.splice(cancelled.end(), m_tasks, it);
            }
            it = next;
        }
        // Workers and UpdateLoad read the count without the lock to tell when the queue has run
        // dry.
        m_taskCount.store(m_tasks.size(), std::memory_order_release);
    }
    // A sequential task may be first now, or the queue has run dry.
    m_taskDone.notify_all();
    return cancelled.size();
}

// Copies the matching tasks under the lock, then sizes them after it, because sizing reads files
// and PGetResProperties takes m_mutex itself. readBytes is the file's size in bytes when
// PReadAtLoad says it is read whole, else 0. With headOnly, a task whose first bytes do not tell
// its size is marked unknown and left out of what PNoteSized records.
std::vector<aResManager::PSizedTask> aResManager::PSizeQueued(const std::string& type, const bool untakenOnly,
                                                               const bool headOnly)
{
    std::vector<PSizedTask> queued;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (const ResourceLoadTask& task : m_tasks)
            if ((!untakenOnly || !task.taken) && (type.empty() || task.type == type))
                queued.push_back({task.resource, aPath(task.folder.Combine(task.file)), 0,
                                  PReadAtLoad(task) ? static_cast<double>(task.size) * 1024.0 : 0.0});
    }
    std::unordered_map<const aResource*, uint64_t> sized;
    {
        const aFileSystem::aChapterFiles files;
        for (PSizedTask& task : queued)
        {
            const ResourceProperties* const properties = PGetResProperties(task.path);
            if (!headOnly)
                task.decoded = task.resource->GetDecodedBytes(task.path, properties);
            else if (!task.resource->GetDecodedBytesFromHead(task.path, properties, task.decoded))
            {
                task.known = false;
                continue;
            }
            sized[task.resource.get()] = task.decoded;
        }
    }
    PNoteSized(sized);
    return queued;
}

// Tasks are admitted in queue order while they fit, so a refused large file does not stop a later
// smaller one from fitting.
size_t aResManager::RefuseQueuedDecodingPast(const uint64_t most, const std::wstring& doing)
{
    // Learnt in the one frame that starts the load: no more of a file than its
    // first bytes is read here, what they do not tell is sized as it loads.
    std::unordered_set<const aResource*> refused;
    std::unordered_set<const aResource*> atLoad;
    uint64_t total = 0;
    for (const PSizedTask& task : PSizeQueued(std::string(), true, true))
    {
        if (!task.known)
        {
            atLoad.insert(task.resource.get());
            continue;
        }
        // The room left, without underflow: with most 100 and total 60 the room is 40, so a task
        // of 50 is refused and a later one of 30 is admitted, making total 90.
        if (task.decoded > most - std::min(total, most))
        {
            refused.insert(task.resource.get());
            LogLineW(doing + L" " + task.path.GetText() + L" refused: its " + std::to_wstring(task.decoded) +
                     L" decoded bytes would take the load past the " + std::to_wstring(most) +
                     L" it may decode in all.");
            continue;
        }
        total += task.decoded;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set even when nothing is refused: files queued later (AddOneResourceToTask) and sizes
        // learnt during the load (PReserveDecoding) are counted against the same total, starting
        // from what was admitted here.
        m_decodingTotalOn = true;
        m_decodingTotalMost = most;
        m_decodingTotalUsed = total;
        m_decodingTotalDoing = doing;
        // These tasks get a reserve callback in PLoadTask, so their size is charged to the total
        // as they decode.
        if (!atLoad.empty())
            for (ResourceLoadTask& task : m_tasks)
                if (!task.taken && atLoad.count(task.resource.get()) != 0)
                    task.sizedAtLoad = true;
    }
    if (refused.empty())
        return 0;
    // A second pass, since tasks may have been taken since the sizing; only untaken ones are
    // dropped. Their weight is counted as loaded so that the progress still reaches 1.
    PTaskList dropped;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_tasks.begin(); it != m_tasks.end();)
        {
            const auto next = std::next(it);
            if (!it->taken && refused.count(it->resource.get()) != 0)
            {
                m_loadedWeight += it->weight;
                PForgetTaskKey(*it);
                dropped.splice(dropped.end(), m_tasks, it);
            }
            it = next;
        }
        m_taskCount.store(m_tasks.size(), std::memory_order_release);
    }
    m_taskDone.notify_all();
    return dropped.size();
}

// Keeps the smaller of the size a task already has and the one just learnt, matched by resource
// pointer. Taken tasks are skipped, as their loader reads the field without the lock.
void aResManager::PNoteSized(const std::unordered_map<const aResource*, uint64_t>& sized)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    for (ResourceLoadTask& task : m_tasks)
    {
        if (task.taken)
            continue;
        const auto found = sized.find(task.resource.get());
        if (found != sized.end())
            task.sizedDecodedBytes = std::min(task.sizedDecodedBytes, found->second);
    }
}

// Called by a resource during its load through the callback PLoadTask gives it. With the total off
// everything passes. For example, with most 100 and 90 used, a request of 20 finds room for 10 and
// is refused, leaving used at 90; the refusal is logged after the lock is released.
bool aResManager::PReserveDecoding(const uint64_t decoded, const aPath& path)
{
    std::wstring doing;
    uint64_t most = 0;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_decodingTotalOn)
            return true;
        most = m_decodingTotalMost;
        if (decoded <= most - std::min(m_decodingTotalUsed, most))
        {
            m_decodingTotalUsed += decoded;
            return true;
        }
        doing = m_decodingTotalDoing;
    }
    LogLineW(doing + L" " + path.GetText() + L" refused: its " + std::to_wstring(decoded) +
             L" decoded bytes would take the load past the " + std::to_wstring(most) + L" it may decode in all.");
    return false;
}

// The limit and the message text stay as they are but are unused until the next
// RefuseQueuedDecodingPast.
void aResManager::EndDecodingTotal()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_decodingTotalOn = false;
    m_decodingTotalUsed = 0;
}

// Checks a file being queued against the total without reserving anything: AddOneResourceToTask
// adds decoded to the used bytes only once the task is really queued. sized says the first bytes
// told the size; atLoad says they did not, so it is reserved during the load. False only for a
// sized file that does not fit.
bool aResManager::PSizeAgainstDecodingTotal(const aResource& resource, const aPath& path, uint64_t& decoded,
                                            bool& sized, bool& atLoad)
{
    decoded = 0;
    sized = false;
    atLoad = false;
    uint64_t most = 0;
    uint64_t used = 0;
    std::wstring doing;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_decodingTotalOn)
            return true;
        most = m_decodingTotalMost;
        used = m_decodingTotalUsed;
        doing = m_decodingTotalDoing;
    }
    {
        // Outside the lock: the properties are read under it.
        // As at the total's start: no more than its first bytes, the rest as it loads.
        const aFileSystem::aChapterFiles files;
        if (!resource.GetDecodedBytesFromHead(path, PGetResProperties(path), decoded))
        {
            decoded = 0;
            atLoad = true;
            return true;
        }
    }
    sized = true;
    if (decoded <= most - std::min(used, most))
        return true;
    LogLineW(doing + L" " + path.GetText() + L" refused: its " + std::to_wstring(decoded) +
             L" decoded bytes would take the load past the " + std::to_wstring(most) + L" it may decode in all.");
    return false;
}

aCursor* aResManager::GetCursor(const std::string& name, const std::string& group, const bool log)
{
    return GetTyped<aCursor>(name, group, log);
}

aImage* aResManager::GetImage(const std::string& name, const std::string& group, const bool log)
{
    // Looked up by the type name "Image" and cast, so an entry of that name that is not an aImage
    // gives null.
    return dynamic_cast<aImage*>(GetResource(name, group, "Image", log));
}

aFont* aResManager::GetFont(const std::string& name, const std::string& group, const bool log)
{
    return GetTyped<aFont>(name, group, log);
}

Sprite* aResManager::GetSprite(const std::string& name, const std::string& group, const bool log)
{
    return GetTyped<Sprite>(name, group, log);
}

aMask* aResManager::GetMask(const std::string& name, const std::string& group, const bool log)
{
    return GetTyped<aMask>(name, group, log);
}

bool aResManager::AddSpriteToTask(const aFileSystem::aPath& folder, const std::wstring& file,
                                  const std::string& group, const aFileSystem::aPath* fallback,
                                  void* const context, const bool logExists, const bool logMissing)
{
    return AddOneResourceToTask<Sprite>(folder, file, group, fallback, context, logExists, logMissing);
}

bool aResManager::AddImageToTask(const aFileSystem::aPath& folder, const std::wstring& file,
                                 const std::string& group, const aFileSystem::aPath* fallback,
                                 void* const context, const bool logExists, const bool logMissing)
{
    // The type is passed by its name "Image" rather than by a class.
    return AddOneResourceToTask(folder, file, "Image", group, fallback, context, logExists, logMissing);
}

aStringResource* aResManager::GetString(const std::string& name, const std::string& group, const bool log)
{
    return GetTyped<aStringResource>(name, group, log);
}

std::vector<std::pair<std::string, std::shared_ptr<const aStringResource>>>
aResManager::GetStringsStartingWith(const std::string& prefix, const std::string& group)
{
    // The prefix is split at its first colon as in GetSharedResource: "menu:item." searches group
    // "menu" for names beginning with "item.".
    std::string lookupPrefix = prefix;
    std::string lookupGroup = group;
    const size_t colon = prefix.find(':');
    if (colon != std::string::npos)
    {
        lookupGroup = prefix.substr(0, colon);
        lookupPrefix = prefix.substr(colon + 1);
    }
    std::vector<std::pair<std::string, std::shared_ptr<const aStringResource>>> found;
    const std::lock_guard<std::mutex> lock(m_mutex);
    const auto groupIt = m_groups.find(lookupGroup);
    if (groupIt == m_groups.end())
        return found;
    const auto typeIt = groupIt->second.find(aStringResource::ClassTypeName());
    if (typeIt == groupIt->second.end())
        return found;
    // Names that begin with the prefix, case aside, sort together from its place on.
    for (auto it = typeIt->second.lower_bound(lookupPrefix); it != typeIt->second.end(); ++it)
    {
        const std::string& name = it->first;
        // The walk ends at the first name that does not begin with the prefix, case aside. For
        // example, with prefix "item." and names "item.open", "item.quit", "label", it yields
        // ("open", …) and ("quit", …) and stops at "label".
        if (name.size() < lookupPrefix.size() || !EqualNoCase(name.substr(0, lookupPrefix.size()), lookupPrefix))
            break;
        // Entries of this type that are not aStringResource objects are skipped. The shared
        // pointers returned keep the strings alive after a group delete.
        if (auto text = std::dynamic_pointer_cast<const aStringResource>(it->second))
            found.emplace_back(name.substr(lookupPrefix.size()), std::move(text));
    }
    return found;
}

const std::wstring& aResManager::GetStringText(const std::string& name, const std::string& group,
                                               const bool log)
{
    // The reference returned points into the string resource, so it is valid only while that
    // object lives; a missing string gives this static empty text.
    static const std::wstring empty;
    const aStringResource* const text = GetString(name, group, log);
    return text != nullptr ? text->GetText() : empty;
}

std::wstring aResManager::GetTextOrId(const std::string& name, const std::string& group,
                                      const bool alsoGlobal)
{
    const aStringResource* text = GetString(name, group, false);
    // An empty text counts as missing, so the global group is tried when a group's text is empty
    // as well as when it is absent.
    if ((text == nullptr || text->GetText().empty()) && alsoGlobal && !group.empty())
        text = GetString(name, std::string(), false);
    if (text != nullptr && !text->GetText().empty())
        return text->GetText();
    ReportMissingText(name, group);
    // For example, a missing "title" gives "@title", and ReportMissingText logs it once.
    return L"@" + StringToWString(name);
}

std::string aResManager::PMissingTextKey(const std::string& name, const std::string& group)
{
    // Ids may be as long as a script's strings: keep a short head of each and
    // tell apart those sharing it by the whole key's hash.
    std::string whole = group;
    whole += '\n';
    whole += name;
    const size_t hash = std::hash<std::string>()(whole);
    std::string key = group.substr(0, kMissingTextHead);
    key += '\n';
    key += name.substr(0, kMissingTextHead);
    key += '\n';
    key += std::to_string(hash);
    return key;
}

size_t aResManager::GetMissingTextsKeptBytes()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    size_t bytes = 0;
    for (const std::string& key : m_missingTexts)
        bytes += key.size();
    return bytes;
}

// Each distinct key is logged once. When the set reaches kMaxMissingTexts no more keys are kept:
// the first new key after that logs a single "too many" line and later ones log nothing.
void aResManager::ReportMissingText(const std::string& name, const std::string& group)
{
    bool full = false;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const std::string key = PMissingTextKey(name, group);
        // A script that makes up ids in a loop would grow the set and the log without end.
        if (m_missingTexts.size() >= kMaxMissingTexts)
        {
            // A key already in the set at the cap was logged before, so nothing more is logged.
            if (m_missingTextsFull || m_missingTexts.count(key) != 0)
                return;
            m_missingTextsFull = full = true;
        }
        else if (!m_missingTexts.insert(key).second)
            return;
    }
    if (full)
    {
        LogLine("vorn::aResManager::GetTextOrId(). Too many strings not found: no more are logged.");
        return;
    }
    // Read under a second lock because the first was released; these are the names AddDirToTask
    // recorded for the group, at most eight.
    std::wstring tables;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_stringTables.find(group);
        if (found != m_stringTables.end())
            for (const std::wstring& table : found->second)
                tables += (tables.empty() ? L"" : L", ") + QuoteStringW(table);
    }
    LogLineW(L"vorn::aResManager::GetTextOrId(). String " + StringToWString(PQuotedKey(name, group)) +
             L" not found! " +
             (tables.empty() ? L"No string table was queued for " +
                                   (group.empty() ? std::wstring(L"the global strings")
                                                  : QuoteStringW(StringToWString(group))) +
                                   L"."
                             : L"Looked in " + tables + L"."));
}

bool aResManager::AddOneResourceToTask(const aPath& folder, const std::wstring& file, const std::string& type,
                                       const std::string& group, const aPath* const fallback,
                                       void* const context, const bool logExists, const bool logMissing)
{
    // Queuing is refused while a load runs, since the loaders walk m_tasks.
    if (m_loading)
    {
        LogLine(std::string("vorn::aResManager::AddOneResourceToTask") + kIllegalWhileLoading);
        return false;
    }

    const size_t dot = file.rfind(L'.');
    // Only the last extension is cut: "button.png" gives "button" and "a.b.png" gives "a.b".
    const std::wstring baseName = dot == std::wstring::npos ? file : file.substr(0, dot);
    const std::string name = WStringToString(baseName);
    const std::string message =
        "vorn::aResManager::AddOneResourceToTask(). " + type + " resource " + PQuotedKey(name, group);

    // A loaded resource gives false, while one already queued gives true below, since it will come
    // with that task's load.
    if (GetResource(name, group, type, false) != nullptr)
    {
        if (logExists)
            LogLine(message + " already exist!");
        return false;
    }
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (m_queuedKeys.count(PTaskKey(name, group, type)) != 0)
        {
            if (logExists)
                LogLine(message + " already added to task!");
            return true;
        }
    }

    std::wstring found = file;
    uint32_t bytes = 0;
    // With no extension given, each of the type's extensions is tried in the mask's order and the
    // first file that exists wins; bytes receives its size.
    if (dot == std::wstring::npos)
    {
        PResMask mask;
        if (!PGetResMask(type, mask))
            return false;
        bool exists = false;
        for (const std::wstring& extension : mask.extensions)
        {
            found = baseName + L"." + extension;
            if (aFileSystem::GetFileSizeByPath(aPath(folder.Combine(found)), bytes))
            {
                exists = true;
                break;
            }
        }
        if (!exists)
        {
            if (logMissing)
                PLogNoMatchableFile(folder, baseName, type, mask);
            return false;
        }
    }
    else if (!aFileSystem::GetFileSizeByPath(aPath(folder.Combine(file)), bytes))
    {
        if (logMissing)
            LogLineW(L"vorn::aResManager::AddOneResourceToTask(). File not found: " + folder.Combine(file));
        return false;
    }

    // Each task gets its own new object; OnAddToTask may refuse it and may mark it sequential.
    std::shared_ptr<aResource> resource(aResource::Create(type));
    if (!resource)
    {
        LogLine("vorn::aResManager::AddOneResourceToTask(). Unknown resources type: " + type);
        return false;
    }
    const aPath fullPath(folder.Combine(found));
    bool sequential = false;
    if (!resource->OnAddToTask(fullPath, fallback, group, &sequential))
        return false;

    uint64_t decoded = 0;
    bool sizedAtQueue = false;
    bool sizedAtLoad = false;
    if (!PSizeAgainstDecodingTotal(*resource, fullPath, decoded, sizedAtQueue, sizedAtLoad))
        return false;

    // found always has a dot here, either from the caller's file or from the extension joined
    // above.
    const size_t foundDot = found.rfind(L'.');
    const std::wstring extension = ToLowerW(found.substr(foundDot + 1));
    // A type that claims no speed at all would make the progress infinite.
    const uint32_t speed = std::max<uint32_t>(resource->GetAvgCreationSpeed(extension), 1);

    ResourceLoadTask task;
    task.name = name;
    task.group = group;
    task.type = type;
    task.file = found;
    task.folder = folder;
    task.context = context;
    task.resource = std::move(resource);
    // Size in kilobytes: 2048 bytes give 2.0; with a speed of 4 the weight is 0.5, and progress
    // sums these weights.
    task.size = static_cast<float>(bytes) * (1.0f / 1024.0f);
    task.fileBytes = bytes;
    task.weight = task.size / static_cast<float>(speed);
    task.sequential = sequential;
    if (sizedAtQueue)
        task.sizedDecodedBytes = decoded;
    task.sizedAtLoad = sizedAtLoad;
    // The task's own record; its resource is charged when it is loaded.
    constexpr uint64_t kTaskBytes = 512;
    // For example, name "a", group "ui", file "a.png" and a 10-character folder charge 512 + 1 + 2
    // + 4 × 15 = 575 bytes. A refused charge drops the task and its new object.
    if (!task.charge.Grow(
            kTaskBytes + name.size() + group.size() + 4 * (found.size() + folder.GetText().size()),
            fullPath.GetText(true), L"a queued resource", L"vorn::aResManager::AddOneResourceToTask()."))
        return false;

    const std::lock_guard<std::mutex> lock(m_mutex);
    // Counted only now, so a file refused by an earlier check takes nothing from the total.
    if (m_decodingTotalOn)
        m_decodingTotalUsed += decoded;
    // Matched by the decrement in PForgetTaskKey when the task leaves the queue by any path.
    ++m_queuedKeys[PTaskKey(task.name, task.group, task.type)];
    m_tasks.push_back(std::move(task));
    m_taskCount.store(m_tasks.size(), std::memory_order_release);
    return true;
}

bool aResManager::AddDirToTask(const aPath& folder, const std::string& type, const std::string& group,
                               const aPath* const fallback, void* const context, const bool logExists,
                               const bool logMissing)
{
    if (m_loading)
    {
        LogLine(std::string("vorn::aResManager::AddDirToTask") + kIllegalWhileLoading);
        return false;
    }
    // A missing folder is an error, but a type with no extensions queues nothing and counts as
    // success.
    if (!aFileSystem::FolderExists(folder))
    {
        if (logMissing)
            LogLineW(L"vorn::aResManager::AddDirToTask(). Path " + QuoteStringW(aFileSystem::FoundSpelling(folder)) +
                     L" not found!");
        return false;
    }

    PResMask mask;
    if (!PGetResMask(type, mask))
        return false;
    if (mask.text == nullptr || mask.extensions.empty())
        return true;

    // Each file's companions are looked for in the same folder: list it once.
    const aFileSystem::aFileSysWin32Plugin::ListingScope listings;
    std::vector<std::wstring> files;
    aFileSystem::ListFiles(folder, files, mask.text);
    // Recorded for the log line in ReportMissingText, in the listing's order and with forward
    // slashes, before the files are queued.
    if (type == aStringResource::ClassTypeName())
    {
        // Held to a few per group: the line that names them stays short.
        constexpr size_t kNamedTables = 8;
        const std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::wstring>& tables = m_stringTables[group];
        for (const std::wstring& file : files)
            if (tables.size() < kNamedTables)
            {
                std::wstring shown = folder.Combine(file);
                std::replace(shown.begin(), shown.end(), L'\\', L'/');
                tables.push_back(std::move(shown));
            }
    }
    // A file the folder lists but that then cannot be queued is always worth a line.
    for (const std::wstring& file : files)
        AddOneResourceToTask(folder, file, type, group, fallback, context, logExists, true);
    // True even when some files could not be queued; each of those is logged.
    return true;
}

// A picture of the name saved in a format the game does not read is named with
// the formats it does: "can not find" sends its maker looking for a file that is
// there. Other files of the name (a sheet, a font's description) are not pictures.
void aResManager::PLogNoMatchableFile(const aPath& folder, const std::wstring& baseName,
                                      const std::string& type, const PResMask& mask)
{
    static const wchar_t* const kUnreadPictures[] = {L"webp", L"gif", L"jpeg", L"jpe",  L"jfif", L"tif",
                                                     L"tiff", L"psd", L"avif", L"heic", L"ico",  L"svg",
                                                     L"xcf",  L"jxl", L"jp2",  L"exr",  L"pcx",  L"qoi"};
    // Only a type whose extensions include png counts as a picture type; others skip the search
    // and get the plain line.
    const bool pictures =
        std::find(mask.extensions.begin(), mask.extensions.end(), L"png") != mask.extensions.end();
    std::vector<std::wstring> others;
    if (pictures)
        aFileSystem::FindFilesByName(folder, others, baseName, L"");
    for (const std::wstring& other : others)
    {
        const size_t dot = other.rfind(L'.');
        const std::wstring extension = dot == std::wstring::npos ? L"" : ToLowerW(other.substr(dot + 1));
        // The first file of the name with an unread picture extension gives the specific line: for
        // example, "hero.webp" for a type reading "png" and "bmp" names "png, bmp".
        if (std::none_of(std::begin(kUnreadPictures), std::end(kUnreadPictures),
                         [&extension](const wchar_t* unread) { return extension == unread; }))
            continue;
        std::wstring formats;
        for (const std::wstring& known : mask.extensions)
            formats += (formats.empty() ? L"" : L", ") + known;
        LogLineW(L"vorn::aResManager::AddOneResourceToTask(). Error, '" + LogTextToWide(type) +
                 L"' resource " + baseName + L": the picture " + folder.Combine(other) +
                 L" is in a format the game does not read (it reads " + formats + L")");
        return;
    }
    LogLine("vorn::aResManager::AddOneResourceToTask(). Error, can not find matchable file for '" + type +
            "' resource: " + WStringToString(baseName));
}

bool aResManager::AddStringDirToTask(const aPath& folder, const std::string& group,
                                     const aPath* const fallback, void* const context, const bool logExists,
                                     const bool logMissing)
{
    return AddDirToTask<aStringResource>(folder, group, fallback, context, logExists, logMissing);
}

void aResManager::EnableLoadOnMultiThreads(const bool on)
{
    // Ignored during a load; the setting is read by the next LoadTasks.
    if (m_loading)
    {
        LogLine(std::string("vorn::aResManager::EnableLoadOnMultiThreads") + kIllegalWhileLoading);
        return;
    }
    m_multiThreaded = on;
}

// A task counts as read at its load when its stated size fits its kind's whole-file cap, plus 1024
// bytes of slack for the kilobyte float. For example, with a cap of 1,048,576 bytes, a size of
// 1024.5 KB is 1,049,088 bytes, under 1,049,600, so it counts. Videos never count.
bool aResManager::PReadAtLoad(const ResourceLoadTask& task)
{
    // A file over what its kind may be (a string table over the text cap) is
    // refused by its stated size and never read: it costs the load nothing.
    const aPath path(task.folder.Combine(task.file));
    uint64_t cap = aFileSystem::MaxWholeFileSize(path);
    if (dynamic_cast<const aStringResource*>(task.resource.get()) != nullptr)
        cap = std::min<uint64_t>(cap, aFileSystem::MaxTextFileSize());
    // A video is opened to be streamed as it plays, not read at its load.
    if (std::wcscmp(aFileSystem::WholeFileKind(path), L"video") == 0)
        return false;
    return static_cast<double>(task.size) * 1024.0 <= static_cast<double>(cap) + 1024.0;
}

uint64_t aResManager::GetQueuedBytes(const std::string& type)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    double kilobytes = 0.0;
    for (const ResourceLoadTask& task : m_tasks)
        if ((type.empty() || task.type == type) && PReadAtLoad(task))
            kilobytes += task.size;
    // Summed in kilobytes and turned back into bytes, so the total can be off by the float
    // rounding of the sizes.
    return static_cast<uint64_t>(kilobytes * 1024.0);
}

size_t aResManager::GetQueuedCount()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_tasks.size();
}

std::vector<aFileSystem::aPath> aResManager::GetQueuedFiles(const std::string& type)
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<aFileSystem::aPath> files;
    for (const ResourceLoadTask& task : m_tasks)
        if (task.type == type && PReadAtLoad(task))
            files.emplace_back(task.folder.Combine(task.file));
    return files;
}

uint64_t aResManager::GetQueuedDecodedBytes(const std::string& type)
{
    uint64_t bytes = 0;
    // Sizes every queued task of the type by full decoding, taken ones included; the untaken ones
    // also have their sizes recorded through PNoteSized.
    for (const PSizedTask& task : PSizeQueued(type, false))
        bytes += task.decoded;
    return bytes;
}

double aResManager::GetQueuedDecodingPastReading(const std::string& type, const double perDecodedByte,
                                                 const double perReadByte)
{
    double seconds = 0.0;
    for (const PSizedTask& task : PSizeQueued(type, false))
        seconds += std::max(0.0, static_cast<double>(task.decoded) * perDecodedByte - task.readBytes * perReadByte);
    return seconds;
}

void aResManager::LoadTasks(const int32_t mode)
{
    size_t taskCount = 0;
    float totalWeight = 0.0f;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        taskCount = m_tasks.size();
        for (const ResourceLoadTask& task : m_tasks)
            totalWeight += task.weight;
    }
    // An empty queue returns at once, with no events, even during a load.
    if (taskCount == 0)
        return;
    if (m_loading)
    {
        LogLine(std::string("vorn::aResManager::LoadTasks") + kIllegalWhileLoading);
        return;
    }
    if (mode != LOAD_MODE_AT_ONCE && mode != LOAD_MODE_BACKGROUND && mode != LOAD_MODE_SCREEN)
    {
        LogLine("vorn::aResManager::LoadTasks(). Invalid 'LOAD_MODE' parameter!");
        return;
    }

    m_loading = true;
    m_mode = mode;
    m_break = false;
    m_processors = PProcessorCount();
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_loadedWeight = 0.0f;
        m_totalWeight = totalWeight;
        // Folder properties are read afresh for each load.
        m_properties.clear();
    }

    SendEvent(RESMAN_EVENT_STARTED, nullptr);

    size_t workers = 0;
    // With 0 processors no worker is counted. Otherwise one per processor when multithreaded, else
    // one; background leaves one processor free when there is more than one; never more than the
    // tasks. For example, 8 processors, background and 3 tasks give 7, then 3.
    if (m_processors >= 1)
    {
        workers = m_multiThreaded ? m_processors : 1;
        if (mode == LOAD_MODE_BACKGROUND && workers > 1)
            --workers;
        workers = std::min(workers, taskCount);
    }
    // A background load always has its worker when there is a processor count:
    // the game keeps running on the main thread meanwhile.
    const bool startWorkers = mode == LOAD_MODE_BACKGROUND ? workers >= 1 : workers > 1;
    if (startWorkers)
    {
        m_threads.reserve(workers);
        for (size_t i = 0; i < workers; ++i)
            m_threads.emplace_back(&aResManager::PLoadThreadProc, this);
    }

    // Background and screen loads return here; UpdateLoad runs slices or polls the workers and
    // finishes the load.
    if (mode != LOAD_MODE_AT_ONCE)
        return;

    if (m_threads.empty())
    {
        // An at-once load with no workers runs the whole queue on the caller's thread.
        PLoadThreadProc();
    }
    // With workers, the caller simply waits for them: they end when the queue is empty.
    PFinishLoading();
}

// Returns true when the load is over, or when none was started (after logging). With workers it
// only polls the task count; they leave when the queue is empty and PFinishLoading joins them.
bool aResManager::UpdateLoad()
{
    if (!m_loading)
    {
        LogLine("vorn::aResManager::UpdateLoad(). Error, the loading process has not been initiated!");
        return true;
    }

    bool done = false;
    if (!m_threads.empty())
    {
        std::this_thread::yield();
        done = m_taskCount.load(std::memory_order_acquire) == 0;
    }
    else
    {
        done = PLoadSlice();
    }

    if (done || m_break)
    {
        PFinishLoading();
        return true;
    }
    return false;
}

// An at-once load already blocks its caller until done. Otherwise loaders stop after their current
// task; the tasks not yet taken stay queued, and the next LoadTasks loads them, since it clears
// m_break. The broken event replaces the finished one.
void aResManager::BreakLoading()
{
    if (!m_loading)
        return;
    if (m_mode == LOAD_MODE_AT_ONCE)
    {
        LogLine("vorn::aResManager::BreakLoading(). AtOnce mode can not be interrupted!");
        return;
    }
    PStopLoaders();
    PFinishLoading();
    SendEvent(RESMAN_EVENT_BROKEN, nullptr);
}

float aResManager::GetLoadingProgress()
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    if (m_totalWeight <= 0.0f)
        return 1.0f;
    // Cancelled and refused tasks add their weight too, so the ratio reaches 1. For example,
    // weights 0.5 and 1.5 with the first done give 0.25.
    return std::min(m_loadedWeight / m_totalWeight, 1.0f);
}

void aResManager::SetProcessorCountSource(std::function<uint32_t()> source)
{
    // An empty function restores the platform's count, as PProcessorCount tests it before calling.
    m_processorCount = std::move(source);
}

// Masks are cached per type. A type without extensions is not cached, so its prototype is made
// each time. When two threads build the same mask, emplace keeps the first and both return the
// stored one; for example, "png|bmp" becomes {"png", "bmp"}.
bool aResManager::PGetResMask(const std::string& type, PResMask& out)
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_masks.find(type);
        if (it != m_masks.end())
        {
            out = it->second;
            return true;
        }
    }

    const std::unique_ptr<aResource> prototype(aResource::Create(type));
    if (!prototype)
    {
        LogLine("vorn::aResManager::PGetResMask(). Unknown resources type: " + type);
        return false;
    }
    PResMask mask;
    mask.text = prototype->GetExtensions();
    if (mask.text == nullptr)
    {
        out = PResMask();
        return true;
    }
    SplitStringW(mask.text, mask.extensions, L"|");

    const std::lock_guard<std::mutex> lock(m_mutex);
    out = m_masks.emplace(type, std::move(mask)).first->second;
    return true;
}

// Each folder's descript.ion is parsed once per load; a missing or unreadable one still leaves an
// empty entry, so it is not tried again. The pointer returned points into m_properties and stays
// valid until LoadTasks or the destructor clears it.
const ResourceProperties* aResManager::PGetResProperties(const aPath& file)
{
    const aPath folder(file.GetFolder());
    const std::wstring name = file.GetFileName();

    // The whole folder is read under the lock, so that two loaders never parse it twice.
    const std::lock_guard<std::mutex> lock(m_mutex);
    auto folderIt = m_properties.find(folder);
    if (folderIt == m_properties.end())
    {
        folderIt = m_properties.emplace(folder, PFolderProperties()).first;
        const aPath description(folder.Combine(L"descript.ion"));
        aFileSystem::AnsiFile lines;
        if (aFileSystem::FileExists(description) && lines.Load(description, true))
        {
            std::vector<std::string> badLines;
            ParseResourcePropertiesLines(lines.GetLines(), folderIt->second, badLines);
            for (const std::string& line : badLines)
                LogLine("vorn::aResManager::PGetResProperties(). Error in file properties: " + line);
        }
    }
    const auto nameIt = folderIt->second.find(name);
    return nameIt == folderIt->second.end() ? nullptr : &nameIt->second;
}

// The caller holds m_mutex. A sequential task is taken only at the front of the queue, so it waits
// until every earlier task has left it: with [A taken, B sequential, C], C is taken and B waits
// for A to be erased. End means nothing is takeable now.
aResManager::PTaskList::iterator aResManager::PTakeTask()
{
    for (auto it = m_tasks.begin(); it != m_tasks.end(); ++it)
    {
        if (!it->taken && (!it->sequential || it == m_tasks.begin()))
        {
            it->taken = true;
            return it;
        }
    }
    return m_tasks.end();
}

void aResManager::PLoadTask(const PTaskList::iterator task)
{
    // Taken tasks are left alone by every other thread until this one removes it.
    const aPath fullPath(task->folder.Combine(task->file));
    const ResourceProperties* const properties = PGetResProperties(fullPath);
    bool loaded = false;
    // Memory running out while one resource loads refuses that resource; the
    // game goes on without it.
    t_loadingTask = &*task;
    try
    {
        // Every resource is the game's data: what it names stays inside it.
        const aFileSystem::aChapterFiles files;
        // Sizes learnt when queuing or at the decoding total's start, so the resource need not
        // size itself again.
        task->resource->SetSizedDecodedBytes(task->sizedDecodedBytes);
        task->resource->SetSizedFileBytes(task->fileBytes);
        if (task->sizedAtLoad)
            task->resource->SetDecodedReserve(
                [this](const uint64_t decoded, const aPath& path) { return PReserveDecoding(decoded, path); });
        loaded = task->resource->Load(fullPath, task->group, properties, task->context);
    }
    catch (const std::bad_alloc&)
    {
        LogLineW(L"vorn::aResManager::LoadTask(). Not enough memory for " +
                 QuoteStringW(fullPath.GetText(true)) + L": the resource is refused");
    }
    t_loadingTask = nullptr;
    // Cleared so the resource cannot reserve against the total after its load.
    task->resource->SetDecodedReserve(nullptr);
    {
        // Checked and added under one lock: a cancel cannot fall between them.
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Counted whether or not the load succeeded, so progress still reaches 1.
        m_loadedWeight += task->weight;
        loaded = loaded && !task->cancelled;
        if (loaded)
            loaded = PAddEntry(task->group, task->name, task->resource, fullPath.GetText(true));
    }
    if (loaded)
    {
        // No event while the manager is being destroyed.
        if (!m_destroying)
            SendEvent(RESMAN_EVENT_LOADED, task->resource.get());
    }

    // A dropped object dies after the lock is let go.
    std::shared_ptr<aResource> resource;
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        resource = std::move(task->resource);
        PForgetTaskKey(*task);
        // Erasing a list node leaves other loaders' iterators to their own tasks valid.
        m_tasks.erase(task);
        m_taskCount.store(m_tasks.size(), std::memory_order_release);
    }
    // A waiting task may be free to go now, or the queue has run dry.
    m_taskDone.notify_all();
}

void aResManager::PStopLoaders()
{
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Set under the lock so a worker between its check of m_break and its wait cannot miss the
        // notify.
        m_break = true;
    }
    m_taskDone.notify_all();
}

void aResManager::PLoadThreadProc()
{
    // A crash while loading is caught on this thread too, a stack overflow included.
    const platform::ThreadCrashStack crashStack;
    // With one processor in the background, yielding after each task leaves the game's thread time
    // to run.
    const bool yieldEachTask = m_mode == LOAD_MODE_BACKGROUND && m_processors == 1;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_break)
    {
        const PTaskList::iterator task = PTakeTask();
        if (task != m_tasks.end())
        {
            lock.unlock();
            PLoadTask(task);
            if (yieldEachTask)
                std::this_thread::yield();
            lock.lock();
            continue;
        }
        // The loop ends only when the queue is empty, not merely when nothing is takeable.
        if (m_tasks.empty())
            return;
        // Every queued task is taken or waits for earlier ones: sleep until one ends.
        m_taskDone.wait(lock);
    }
}

bool aResManager::PLoadSlice()
{
    // A background slice is 1/50 s and a screen slice 1/25 s; an at-once load never stops on time
    // and runs until the queue is empty.
    const float slice = m_mode == LOAD_MODE_BACKGROUND ? 1.0f / 50.0f : 1.0f / 25.0f;
    aStopwatch stopwatch;
    stopwatch.Start();
    while (!m_break)
    {
        PTaskList::iterator task;
        bool taken = false;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (m_tasks.empty())
                return true;
            task = PTakeTask();
            taken = task != m_tasks.end();
        }
        if (taken)
            PLoadTask(task);
        if (m_mode != LOAD_MODE_AT_ONCE && stopwatch.GetElapsedSeconds() >= slice)
            return false;
    }
    return false;
}

void aResManager::PFinishLoading()
{
    // Joined before anything else, so no worker touches the queue after the load ends.
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    if (!m_break)
        SendEvent(RESMAN_EVENT_FINISHED, nullptr);
    // Cleared last, so queuing stays refused until the workers are joined and the event is sent.
    m_loading = false;
}

uint32_t aResManager::PProcessorCount() const
{
    return m_processorCount ? m_processorCount() : platform::UsableProcessorCount();
}

} // namespace vorn
