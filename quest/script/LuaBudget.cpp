#include "quest/script/LuaBudget.h"

#include "engine/core/ILog.h"
#include "engine/core/aMemoryAccount.h"
#include "engine/core/fs/WholeFileCap.h"
#include "quest/script/LuaBind.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>
#include <new>
#include <thread>

#if defined(__x86_64__)
#include <cpuid.h>
#include <x86intrin.h>
#endif

namespace qe
{

namespace
{

// The frame's account is kept in this thread's processor time: a busy machine
// that keeps the thread waiting, or a disk that is slow, does not inflate it.
// The read is a system call (over a microsecond on a virtual machine), so it is
// made only when the tick below has moved, or as work is charged or checked.
double PThreadSeconds()
{
#if defined(CLOCK_THREAD_CPUTIME_ID)
    timespec now{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now) == 0)
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Seconds a count of the processor's time-stamp counter, where it runs at one
// rate whatever the cores do; 0 for none (the steady clock is read instead).
// Set as the tick starts, before any call is timed.
double g_stampSeconds = 0.0;

double PMeasureStampSeconds()
{
#if defined(__x86_64__)
    unsigned a = 0;
    unsigned b = 0;
    unsigned c = 0;
    unsigned d = 0;
    if (__get_cpuid(0x80000007, &a, &b, &c, &d) == 0 || (d & (1u << 8)) == 0)
        return 0.0;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    const uint64_t first = __rdtsc();
    Clock::time_point now = start;
    while (now - start < std::chrono::milliseconds(2))
        now = Clock::now();
    const uint64_t last = __rdtsc();
    return last > first ? std::chrono::duration<double>(now - start).count() / static_cast<double>(last - first)
                        : 0.0;
#else
    return 0.0;
#endif
}

// The clock's time, read at each outermost call's start and end: the counter
// costs about 15 ns a read, the steady clock about 35.
double PWallSeconds()
{
#if defined(__x86_64__)
    if (g_stampSeconds > 0.0)
        return static_cast<double>(__rdtsc()) * g_stampSeconds;
#endif
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// A coarse clock that costs a load to read: a thread of its own moves it about
// once a millisecond while a script runs anywhere (more slowly otherwise, so
// that an idle game does not wake each millisecond).
std::atomic<uint32_t> g_tick{0};
// Whether scripts run, for the tick's pace: each thread that runs them marks a
// slot of its own with plain stores, as a locked add on a shared count cost a
// short call a third of its time. Threads past the slots share a count.
constexpr int kRunSlots = 16;
struct alignas(64) PRunSlot
{
    std::atomic<bool> taken{false};
    std::atomic<bool> running{false};
};
PRunSlot g_runSlots[kRunSlots];
std::atomic<int> g_slotlessRunning{0};

bool PScriptsRunning()
{
    for (const PRunSlot& slot : g_runSlots)
        if (slot.running.load(std::memory_order_relaxed))
            return true;
    return g_slotlessRunning.load(std::memory_order_relaxed) > 0;
}

// Gives the thread's slot back as the thread ends.
struct PRunSlotRelease
{
    PRunSlot* slot = nullptr;
    ~PRunSlotRelease()
    {
        if (slot != nullptr)
        {
            slot->running.store(false, std::memory_order_relaxed);
            slot->taken.store(false, std::memory_order_release);
        }
    }
};

PRunSlot* PTakeRunSlot()
{
    for (PRunSlot& slot : g_runSlots)
    {
        bool free = false;
        if (slot.taken.compare_exchange_strong(free, true, std::memory_order_acquire))
        {
            static thread_local PRunSlotRelease release;
            release.slot = &slot;
            return &slot;
        }
    }
    return nullptr;
}
constexpr auto kTickRunning = std::chrono::milliseconds(1);
constexpr auto kTickIdle = std::chrono::milliseconds(20);
// A count hook step that took this long by the clock may have run instructions
// of long work in C (a compare of long strings); it did when it also took this
// much of the thread's processor time (a thread that waited for its core did
// not): the hook then runs after each instruction.
constexpr double kSlowStepSeconds = 0.002;
// A call that took less than this by the clock is charged the clock's time
// when no tick moved in it; a longer one reads the thread's processor time.
constexpr double kShortCallSeconds = 0.0002;
// Work charged before it runs for more than this asks the frame's clock first.
constexpr double kAskedChargeSeconds = 0.0005;

void PStartTicker()
{
    static const bool started = []
    {
        g_stampSeconds = PMeasureStampSeconds();
        std::thread(
            []
            {
                for (;;)
                {
                    std::this_thread::sleep_for(PScriptsRunning() ? kTickRunning : kTickIdle);
                    g_tick.fetch_add(1, std::memory_order_relaxed);
                }
            })
            .detach();
        return true;
    }();
    (void)started;
}

enum class PStop
{
    None,
    Time
};

// The outermost call under way in this thread: one record, so that engine work
// a call sets going (LuaEngineWorkScope) puts it aside and back whole.
struct PCall
{
    // Calls into any state under way (0: none).
    int depth = 0;
    // Which outermost call of the thread it is.
    uint64_t number = 0;
    // Its start in processor time: the last read of the clock when that was
    // in the tick under way, so that a short call reads nothing; that read may
    // be the engine's work before the call, so the call's start by the clock
    // bounds what it is charged, and the tick it began in.
    double cpuStart = 0.0;
    double wallStart = 0.0;
    uint32_t startTick = 0;
    uint32_t seenTick = 0;
    // What it may spend.
    double allowed = 0.0;
    PStop stop = PStop::None;
    // The state whose own work met the stop: the states that called into it
    // (a store's event, a chapter's start) are stopped with it, not for it.
    const void* stopOwner = nullptr;
    // What it spent in entries into other states: their own work, not its.
    double nested = 0.0;
};

// What the calls into scripts cost in this thread's current frame.
struct PFrame
{
    uint64_t number = 0;
    double limit = kScriptSecondsPerFrame;
    double spent = 0.0;
    // Where nobody starts frames (tools, tests), each outermost call is a frame of its own.
    bool framed = false;
    PCall call;
    uint64_t calls = 0;
    // This thread's mark that it runs scripts (null: it shares the count).
    PRunSlot* runSlot = nullptr;
    bool runSlotAsked = false;
    // The thread's processor time when last read, and the tick it was read in
    // (none yet: negative).
    double lastCpu = 0.0;
    int64_t readTick = -1;
    // The clock's time at that read.
    double readWall = 0.0;
    // What the last outermost call was charged.
    double lastCharge = 0.0;
    // The state whose own work took the most of this frame, and how much; and
    // whether a state was already found to have spent it (the frame is its).
    const void* topBudget = nullptr;
    double topSeconds = 0.0;
    uint64_t blamedNumber = ~uint64_t{0};
    // Every outermost call's charge, added up: what the calls inside a piece
    // of engine work cost.
    double charged = 0.0;
    // How much slower than charged the work charged before it ran has run in
    // this thread of late (1: as measured on a quiet machine), and the charge
    // whose run is measured at the next read of the thread's time.
    double rate = 1.0;
    double measuredCharge = 0.0;
    double measuredFrom = 0.0;
    // Engine work set aside (a LuaEngineWorkScope): whether one is open, and
    // how many this frame (where nobody starts frames: this outermost call) has had.
    bool workOpen = false;
    int works = 0;
    // Inside that work: what calls of the states whose call was set aside
    // charged. Their own work (a state's OnSerialize in a save it asked for)
    // is that call's, not the frame's others'.
    double workOwn = 0.0;
};

thread_local PFrame t_frame;

// Work in C is charged at rates measured on a quiet machine; on a busy one
// (memory shared with other processes) it may run several times as long, and
// the last charge a frame admits would end far past it. What a charge of at
// least kMeasuredChargeSeconds took is measured at the next read of the
// thread's time, and later charges are asked of the frame at that rate: at
// once when it grows, a quarter of the way when it falls, and half the way
// back to the quiet rate at each new frame (a load that has passed is soon
// forgotten; one that stays is measured again).
constexpr double kMeasuredChargeSeconds = 0.004;
constexpr double kMostRate = 8.0;

void PMeasureRate()
{
    const double took = t_frame.lastCpu - t_frame.measuredFrom;
    const double rate = std::min(std::max(took / t_frame.measuredCharge, 1.0), kMostRate);
    t_frame.rate = rate >= t_frame.rate ? rate : t_frame.rate + (rate - t_frame.rate) / 4;
    t_frame.measuredCharge = 0.0;
}

double PReadCpu()
{
    t_frame.readTick = g_tick.load(std::memory_order_relaxed);
    t_frame.readWall = PWallSeconds();
    t_frame.lastCpu = PThreadSeconds();
    if (t_frame.measuredCharge > 0.0)
        PMeasureRate();
    return t_frame.lastCpu;
}

// Work of seconds at the quiet machine's rates is about to run: measured
// as it ends where it is long enough to tell.
void PMeasureCharge(const double seconds)
{
    if (seconds >= kMeasuredChargeSeconds)
    {
        t_frame.measuredCharge = seconds;
        t_frame.measuredFrom = t_frame.lastCpu;
    }
}

// On a loaded machine the ticking thread may wait for a core for many
// milliseconds, and a check gated on the tick would let work run on that long:
// where the clock shows this much since the thread was last read, the count
// hook reads it whether or not the tick moved (a counter read, every
// kScriptHookStep instructions or every kStarvedCheckRuns runs of the hook).
constexpr double kStarvedTickSeconds = 0.002;
constexpr int kStarvedCheckRuns = 256;

bool PTickStarved()
{
    return PWallSeconds() - t_frame.readWall > kStarvedTickSeconds;
}

// The thread's processor time as of the last read, made again only once the
// tick has moved since.
double PTickCpu()
{
    if (static_cast<int64_t>(g_tick.load(std::memory_order_relaxed)) != t_frame.readTick)
        return PReadCpu();
    return t_frame.lastCpu;
}

// The outermost call's time by the clock; none known (a counter read on another
// core that ran behind): as long as its processor time.
double PCallWallSeconds()
{
    const double wall = PWallSeconds() - t_frame.call.wallStart;
    return wall >= 0.0 ? wall : 1e300;
}

// The processor time the outermost call under way has taken: never more than
// its time by the clock, so the engine's work before it is not its own.
double PCallSeconds()
{
    return std::min(PReadCpu() - t_frame.call.cpuStart, PCallWallSeconds());
}

// The tick has moved: reads the processor time.
bool PCheckFrame()
{
    if (PCallSeconds() > t_frame.call.allowed)
        t_frame.call.stop = PStop::Time;
    return t_frame.call.stop != PStop::None;
}

// True when the running call has used the frame up.
inline bool PFrameOver()
{
    if (t_frame.call.depth == 0)
        return false;
    if (t_frame.call.stop != PStop::None)
        return true;
    const uint32_t tick = g_tick.load(std::memory_order_relaxed);
    if (tick == t_frame.call.seenTick)
        return false;
    t_frame.call.seenTick = tick;
    return PCheckFrame();
}

void PEnterFrame()
{
    if (t_frame.call.depth++ > 0)
        return;
    PStartTicker();
    if (!t_frame.runSlotAsked)
    {
        t_frame.runSlotAsked = true;
        t_frame.runSlot = PTakeRunSlot();
    }
    if (t_frame.runSlot != nullptr)
        t_frame.runSlot->running.store(true, std::memory_order_relaxed);
    else
        g_slotlessRunning.fetch_add(1, std::memory_order_relaxed);
    if (!t_frame.framed)
    {
        t_frame.spent = 0.0;
        if (!t_frame.workOpen)
            t_frame.works = 0;
    }
    t_frame.call.number = ++t_frame.calls;
    t_frame.call.wallStart = PWallSeconds();
    t_frame.call.cpuStart = PTickCpu();
    t_frame.call.seenTick = static_cast<uint32_t>(t_frame.readTick);
    t_frame.call.startTick = t_frame.call.seenTick;
    t_frame.call.nested = 0.0;
    // Past the account, every later call of the frame shares one part more: a
    // part each would let a frame of many hooks run for ever.
    const double part = t_frame.limit * kScriptFramePartAfterSpent;
    t_frame.call.allowed = std::min(std::max(t_frame.limit - t_frame.spent, part), t_frame.limit + part - t_frame.spent);
    t_frame.call.stop = t_frame.call.allowed > 0.0 ? PStop::None : PStop::Time;
    t_frame.call.stopOwner = nullptr;
}

// What the outermost call under way is charged so far. A short call within
// one tick is charged its time by the clock, as the thread was not read:
// charging such calls nothing let calls that end before the tick moves (calls
// in step with the engine's work between them) spend frames uncounted. Any
// other call reads the thread.
double PCallCharge()
{
    const double wall = PCallWallSeconds();
    if (wall < kShortCallSeconds && g_tick.load(std::memory_order_relaxed) == t_frame.call.startTick)
        return wall;
    return std::min(PReadCpu() - t_frame.call.cpuStart, wall);
}

void PLeaveFrame()
{
    if (--t_frame.call.depth > 0)
        return;
    if (t_frame.runSlot != nullptr)
        t_frame.runSlot->running.store(false, std::memory_order_relaxed);
    else
        g_slotlessRunning.fetch_sub(1, std::memory_order_relaxed);
    t_frame.lastCharge = PCallCharge();
    // The engine's work after the call is no part of its last charge's run.
    t_frame.measuredCharge = 0.0;
    // The call that spent the frame is stopped at a check; on a loaded machine
    // it may run on past the limit before the check comes. That overshoot is
    // its own: it must not eat the part the frame's later calls share.
    const bool crossed = t_frame.spent < t_frame.limit;
    t_frame.spent += t_frame.lastCharge;
    t_frame.charged += t_frame.lastCharge;
    if (crossed && t_frame.spent > t_frame.limit)
        t_frame.spent = t_frame.limit;
    t_frame.call.stop = PStop::None;
    t_frame.call.stopOwner = nullptr;
}

// One per state made by LuaNewState: the allocator's user data, so every
// thread of the state finds it.
struct PBudget
{
    size_t inUse = 0;
    // What the state holds against the game's one memory account, in steps of
    // kAccountStep so that most allocations touch only the state's own count.
    size_t charged = 0;
    // The account refused an allocation of this entry (not the state's own budget).
    bool accountRefused = false;
    // The frame of the last collection after such a refusal.
    uint64_t collectedFrame = ~uint64_t{0};
    int depth = 0;   // engine entries under way
    int guarded = 0; // protected calls of the engine under way
    double instructions = 0.0;
    bool exhausted = false;
    PStop stop = PStop::None;
    // Stopped by the frame's time with at least a part of the frame its own:
    // its own work met the bound, not the hooks before it.
    bool blamed = false;
    // Entered inside another state's call: that call's processor seconds then.
    // What was left of the frame at its entry is all this entry had.
    double entrySeconds = 0.0;
    // The outermost call it was entered in.
    uint64_t entryCall = 0;
    // The frame in which its own work met the frame's bound: the rest of that
    // frame is the other states' (their hooks at a restore, say).
    uint64_t blamedFrame = ~uint64_t{0};
    // Still full after a collection that followed a refusal: nothing more runs.
    bool ended = false;
    // The tick when the count hook last ran, and its runs at each instruction in that tick.
    uint32_t hookTick = 0;
    // The clock's time when the hook last ran at its step: where the step under
    // way began.
    double hookWall = 0.0;
    int runsInTick = 0;
    // The frames, among the last kScriptRetireFrames of the game, in which a
    // hook of this name was stopped by its own work (the newest last). Frames
    // it was not called in count as frames too: a handler the script fires
    // every other frame is as costly as a hook called in each.
    struct Stops
    {
        uint64_t frames[kScriptStopsToRetire] = {};
        // For a family: the name stopped in each of those frames.
        std::string names[kScriptStopsToRetire];
        int count = 0;
        bool retired = false;
    };
    std::map<std::string, Stops> stops;
    // The same by family of the names the engine makes up from data
    // ("OnChapterStoreEvent_" and a store key): a script that spreads its work
    // over names it invents gives each a fresh start, the family none.
    std::map<std::string, Stops> families;
    // What the state's own work (entries into other states left out) and each
    // of its hook names' outermost calls have cost in this frame (secondsFrame),
    // so that a frame spent by many short calls, none of them stopped, is laid
    // at the door of the state whose own work spent it, and of its costliest
    // name. Names made up from data are many: past kFrameNames only the
    // costliest is kept.
    double frameOwn = 0.0;
    std::map<std::string, double> frameSeconds;
    std::string mostName;
    double mostSeconds = 0.0;
    uint64_t secondsFrame = ~uint64_t{0};
    // Inside another state's call: what that call had spent in entries into
    // other states as this entry began.
    double nestedAtEntry = 0.0;
    // Its own hooks' calls inside engine work its open entry's call set going
    // (its OnSerialize in a save): left out of every entry's time, and given
    // back to it as its own work when that entry ends.
    double workCredit = 0.0;
    // The global the engine looked up last and the function it found, so that
    // the call that follows can name it.
    std::string lookedUp;
    const void* lookedUpFunction = nullptr;
    // Chunk name to the file's path (one entry per file the state compiled).
    std::map<std::string, std::string> chunkPaths;
};

constexpr size_t kAccountStep = size_t{64} << 10;
constexpr size_t kFrameNames = 256;

// The state's own seconds of the frame start again at a new frame.
void PFrameSecondsNow(PBudget& budget)
{
    if (budget.secondsFrame == t_frame.number)
        return;
    budget.secondsFrame = t_frame.number;
    budget.frameOwn = 0.0;
    budget.frameSeconds.clear();
    budget.mostName.clear();
    budget.mostSeconds = 0.0;
}

// Adds the state's own work to the frame; the state that took the most is kept.
void PAddOwnSeconds(PBudget& budget, const double seconds)
{
    if (!t_frame.framed)
        return;
    PFrameSecondsNow(budget);
    budget.frameOwn += std::max(seconds, 0.0);
    if (budget.frameOwn > t_frame.topSeconds)
    {
        t_frame.topSeconds = budget.frameOwn;
        t_frame.topBudget = &budget;
    }
}

// The state's own work met the frame's bound: the rest of the frame is the others'.
void PBlameFrame(PBudget& budget)
{
    budget.blamedFrame = t_frame.number;
    t_frame.blamedNumber = t_frame.number;
}

size_t PRoundToStep(const size_t bytes)
{
    return (bytes + kAccountStep - 1) / kAccountStep * kAccountStep;
}

// Gives back what the state no longer holds, keeping a step in hand so that a
// state that allocates and frees around a boundary does not charge each time.
void PReleaseCharge(PBudget& budget)
{
    const size_t keep = PRoundToStep(budget.inUse) + kAccountStep;
    if (budget.charged > keep + kAccountStep)
    {
        vorn::aMemoryAccount::Release(budget.charged - keep);
        budget.charged = keep;
    }
}

bool PPayFresh(PBudget& budget, size_t bytes);

void* PAllocate(void* ud, void* block, size_t oldSize, size_t newSize)
{
    auto* const budget = static_cast<PBudget*>(ud);
    if (newSize == 0)
    {
        std::free(block);
        budget->inUse -= oldSize;
        PReleaseCharge(*budget);
        return nullptr;
    }
    if (newSize > oldSize)
    {
        // Outside a protected call a refusal would reach the panic: the engine's
        // own work there may use the reserve.
        const size_t limit =
            budget->guarded > 0 ? kScriptMemoryBudget : kScriptMemoryBudget + kScriptMemoryReserve;
        const size_t growth = newSize - oldSize;
        if (budget->inUse > limit || growth > limit - budget->inUse)
            return nullptr;
        // Every path to a large block passes here (a string made by any library
        // function or the machine, a table's part, the compiler's arrays).
        if (newSize >= kScriptFreshBlockBytes && budget->depth > 0 && budget->guarded > 0 &&
            !PPayFresh(*budget, newSize))
            return nullptr;
        // Every state counts against the game's one total as well. Outside a
        // protected call the engine's own small work goes on uncharged, as above.
        const size_t after = budget->inUse + growth;
        if (after > budget->charged)
        {
            const size_t wanted = PRoundToStep(after);
            if (vorn::aMemoryAccount::TryReserve(wanted - budget->charged))
                budget->charged = wanted;
            else if (budget->guarded > 0)
            {
                budget->accountRefused = true;
                return nullptr;
            }
        }
        if (budget->depth > 0)
        {
            budget->instructions +=
                static_cast<double>(growth) * (kScriptAllocatedByteSeconds / kScriptSecondsPerInstruction);
            // The count hook may be hundreds of library calls away: the allocation
            // that passes the budget is refused, and the error it meets is the
            // budget's (later ones build the error's text as it unwinds).
            if (budget->guarded > 0 && !budget->exhausted &&
                budget->instructions > static_cast<double>(kScriptInstructionBudget))
            {
                budget->exhausted = true;
                return nullptr;
            }
        }
    }
    void* const moved = std::realloc(block, newSize);
    if (moved == nullptr)
        // Lua takes a shrink as done; the old block still holds the bytes.
        return newSize <= oldSize ? block : nullptr;
    budget->inUse = budget->inUse - oldSize + newSize;
    if (newSize < oldSize)
        PReleaseCharge(*budget);
    return moved;
}

PBudget* PGet(lua_State* L)
{
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == &PAllocate ? static_cast<PBudget*>(ud) : nullptr;
}

std::string PBudgetText(const PBudget& budget)
{
    return budget.stop == PStop::Time ? "the script ran past its budget of " +
                                            vorn::FormatString("%g", t_frame.limit) + " seconds a frame"
                                      : "the script ran past its budget of " +
                                            std::to_string(kScriptInstructionBudget) + " instructions a call";
}

// True when the entry had at least a part of the frame for its own work.
bool PHadAPart(const PBudget& budget)
{
    // Called again in engine work its entry's call set going (its OnSerialize
    // in a save): that call of its own began with the state.
    const double entry = budget.entryCall == t_frame.call.number ? budget.entrySeconds : 0.0;
    return t_frame.call.allowed - entry >= t_frame.limit * kScriptFramePartAfterSpent;
}

bool POverBudget(PBudget& budget)
{
    if (budget.instructions > static_cast<double>(kScriptInstructionBudget))
        return true;
    if (budget.stop == PStop::None && PFrameOver())
    {
        budget.stop = t_frame.call.stop;
        // The first state to meet the stop with a part of its own owns it; a
        // state that called into the owner is stopped for the owner's work.
        if (t_frame.call.stopOwner == nullptr && PHadAPart(budget))
            t_frame.call.stopOwner = &budget;
        budget.blamed = t_frame.call.stopOwner == &budget;
        if (budget.blamed && budget.stop == PStop::Time && t_frame.framed)
            PBlameFrame(budget);
    }
    return budget.stop != PStop::None;
}

// A block of kScriptFreshBlockBytes or more is about to be made or grown to
// bytes: where it moves (the sanitizer's realloc always moves it) each of its
// pages is new, first touched as it is filled, at the fresh rate, which the
// frame must be able to pay before they are asked for. Refused, the call
// meets the budget's stop (its memory error is told as that), and the block
// is not made. Frame time alone, as the compiler's and string.rep's blocks
// always were: the largest string allowed costs more than a call's
// instructions, and the frame's clock counts the work once, however often it
// is asked about.
bool PPayFresh(PBudget& budget, const size_t bytes)
{
    if (budget.exhausted)
        return false;
    const double seconds = static_cast<double>(bytes) * kScriptFreshByteSeconds;
    if (budget.stop == PStop::None && t_frame.call.depth > 0 &&
        PCallSeconds() + seconds * t_frame.rate > t_frame.call.allowed)
    {
        budget.stop = PStop::Time;
        budget.blamed = PHadAPart(budget);
        if (budget.blamed && t_frame.framed)
            PBlameFrame(budget);
    }
    if (budget.stop == PStop::None && !POverBudget(budget))
        return true;
    budget.exhausted = true;
    return false;
}

// The same at a coarse point of long work in C (every few thousand tokens of
// a compile): the clock is read whether or not the tick has moved, as on a
// loaded machine the ticking thread may wait for a core for many milliseconds.
bool POverBudgetNow(PBudget& budget)
{
    if (budget.stop == PStop::None && t_frame.call.depth > 0 && t_frame.call.stop == PStop::None)
    {
        t_frame.call.seenTick = g_tick.load(std::memory_order_relaxed);
        PCheckFrame();
    }
    return POverBudget(budget);
}

// Raises the budget error at the function running at level.
[[noreturn]] void PRaiseBudget(lua_State* L, PBudget& budget, int level, const char* doing)
{
    budget.exhausted = true;
    std::string text = PBudgetText(budget);
    if (doing != nullptr)
        text += std::string(" (") + doing + ")";
    // Work the machine itself does (ordering strings, growing a table) is
    // charged with no call of C between it and the script: the line is the
    // running function's own, not its caller's.
    lua_Debug running;
    if (level == 1 && lua_getstack(L, 0, &running) != 0 && lua_getinfo(L, "S", &running) != 0 &&
        running.what != nullptr && running.what[0] != 'C')
        level = 0;
    luaL_where(L, level);
    lua_pushstring(L, text.c_str());
    lua_concat(L, 2);
    lua_error(L);
    std::abort(); // lua_error does not return
}

void PCountHook(lua_State* L, lua_Debug*)
{
    PBudget* const budget = PGet(L);
    if (budget == nullptr || budget->depth == 0)
        return;
    const int step = lua_gethookcount(L);
    budget->instructions += step;
    // One instruction may be long work in C (comparing long strings): where a
    // step took ticks, the hook runs after each instruction until a tick holds
    // a step's worth of them again.
    const uint32_t tick = g_tick.load(std::memory_order_relaxed);
    bool starved = false;
    if (step > 1)
    {
        const double now = PWallSeconds();
        starved = tick == t_frame.call.seenTick && now - t_frame.readWall > kStarvedTickSeconds;
        if (now - budget->hookWall >= kSlowStepSeconds)
        {
            // The step's own processor time is at least what the thread took
            // since the clock was last read, less the clock's time from that
            // read to the step's start: the work before the step is never
            // counted as its own, so a step that waited is not taken for one
            // that worked. The first step of a call is measured from the
            // call's start: a second step of long work would double what
            // passes the frame.
            const double readWall = t_frame.readWall;
            const double readCpu = t_frame.lastCpu;
            const double own = PReadCpu() - readCpu - std::max(budget->hookWall - readWall, 0.0);
            if (own >= kSlowStepSeconds)
                lua_sethook(L, &PCountHook, LUA_MASKCOUNT, 1);
        }
        budget->hookWall = now;
    }
    else if (tick == budget->hookTick)
    {
        if (++budget->runsInTick % kStarvedCheckRuns == 0)
            starved = tick == t_frame.call.seenTick && PTickStarved();
    }
    else
    {
        if (budget->runsInTick >= kScriptHookStep)
        {
            lua_sethook(L, &PCountHook, LUA_MASKCOUNT, kScriptHookStep);
            budget->hookWall = PWallSeconds();
        }
        budget->runsInTick = 0;
    }
    budget->hookTick = tick;
    if (budget->exhausted || (starved ? POverBudgetNow(*budget) : POverBudget(*budget)))
        PRaiseBudget(L, *budget, 0, nullptr);
}

// Marks a protected call of the engine: inside it a refused allocation is an
// error the call catches.
class PGuarded
{
public:
    explicit PGuarded(lua_State* L) : PGuarded(PGet(L)) {}
    explicit PGuarded(PBudget* budget) : m_budget(budget)
    {
        if (m_budget != nullptr)
            ++m_budget->guarded;
    }
    ~PGuarded()
    {
        if (m_budget != nullptr)
            --m_budget->guarded;
    }
    PGuarded(const PGuarded&) = delete;
    PGuarded& operator=(const PGuarded&) = delete;

private:
    PBudget* m_budget;
};

// A table about to be rebuilt in one step (a key added to its full hash part,
// by the machine, rawset or the engine): the walk and the move of its slots
// are charged before they run, so a rebuild the frame cannot pay is refused
// with the table as it was. The engine's own work outside a protected call
// goes on, as its allocations do.
int PChargeRehash(lua_State* L, size_t slots, size_t)
{
    const PBudget* const budget = PGet(L);
    if (budget == nullptr || budget->depth == 0 || budget->guarded == 0)
        return 0;
    LuaChargeSeconds(L, LuaRehashSeconds(static_cast<double>(slots)), "growing a table");
    return 0;
}

// One instruction that orders two long strings, joins a long result or walks
// a table for its length key by key (see LUA_WORKBYTES): a thousand of them
// run between two runs of the count hook, so each is charged as it comes,
// held or not, and refused as a rebuild is.
int PChargeBytes(lua_State* L, size_t amount, size_t kind)
{
    const PBudget* const budget = PGet(L);
    if (budget == nullptr || budget->depth == 0 || budget->guarded == 0)
        return 0;
    static constexpr struct
    {
        double seconds;
        const char* doing;
    } kKinds[] = {
        {kScriptComparedByteSeconds, "ordering strings"},
        {kScriptAllocatedByteSeconds, "joining strings"},
        {kScriptSecondsPerInstruction, "a table's length"},
    };
    const auto& charged = kKinds[kind < 3 ? kind : 2];
    LuaChargeSeconds(L, static_cast<double>(amount) * charged.seconds, charged.doing);
    return 0;
}

int PPanic(lua_State* L)
{
    const std::string text = "qe::LuaPanic(). A script error outside every protected call: " + LuaErrorText(L, -1);
    vorn::LogLine(text);
    throw LuaPanicError(text);
}

} // namespace

namespace
{

// The compiler's comparisons of names with locals, charged as they grow; told
// nothing, the compile goes on and is checked against the frame.
int PChargeParse(lua_State* L, size_t lookups, size_t)
{
    // Its arrays' large blocks are charged by the allocator, as every state's are.
    if (lookups == 0)
    {
        PBudget* const budget = PGet(L);
        if (budget != nullptr && budget->depth > 0 && (budget->exhausted || POverBudgetNow(*budget)))
            PRaiseBudget(L, *budget, 1, "compiling a chunk");
        return 0;
    }
    LuaChargeSeconds(L, static_cast<double>(lookups) * kScriptComparedLocalSeconds, "compiling a chunk",
                     LuaWork::Engine);
    return 0;
}

// next walks a long run of empty slots in one call: the frame is checked
// as it goes (its slots count toward the instructions as it ends).
int PCheckWalk(lua_State* L, size_t, size_t)
{
    PBudget* const budget = PGet(L);
    if (budget != nullptr && budget->depth > 0 && budget->guarded > 0 &&
        (budget->exhausted || POverBudgetNow(*budget)))
        PRaiseBudget(L, *budget, 1, "next");
    return 0;
}

} // namespace

lua_State* LuaNewState()
{
    auto* const budget = new PBudget();
    lua_State* const L = lua_newstate(&PAllocate, budget);
    if (L == nullptr)
    {
        delete budget;
        return nullptr;
    }
    lua_atpanic(L, &PPanic);
    lua_setworkhook(L, LUA_WORKREHASH, &PChargeRehash);
    lua_setworkhook(L, LUA_WORKPARSE, &PChargeParse);
    lua_setworkhook(L, LUA_WORKWALK, &PCheckWalk);
    lua_setworkhook(L, LUA_WORKBYTES, &PChargeBytes);
    // Every coroutine copies the hook of the thread that makes it.
    lua_sethook(L, &PCountHook, LUA_MASKCOUNT, kScriptHookStep);
    return L;
}

void LuaCloseState(lua_State* L)
{
    if (L == nullptr)
        return;
    PBudget* const budget = PGet(L);
    lua_close(L);
    if (budget != nullptr)
        vorn::aMemoryAccount::Release(budget->charged);
    delete budget;
}

size_t LuaMemoryInUse(lua_State* L)
{
    const PBudget* const budget = PGet(L);
    return budget != nullptr ? budget->inUse : 0;
}

namespace
{

// An entry of the engine into the state (see LuaBudgetScope).
void PBeginEntry(PBudget* budget)
{
    if (budget == nullptr)
        return;
    PEnterFrame();
    if (budget->depth++ > 0)
        return;
    // Inside another state's call (a store's event, a chapter's start): its
    // work so far is not this entry's.
    budget->entrySeconds = t_frame.call.depth > 1 ? PCallSeconds() : 0.0;
    budget->entryCall = t_frame.call.number;
    budget->nestedAtEntry = t_frame.call.nested;
    budget->instructions = 0.0;
    budget->exhausted = false;
    budget->accountRefused = false;
    budget->stop = PStop::None;
    budget->blamed = false;
    budget->hookTick = t_frame.call.seenTick;
    // Entered inside another call, its first step starts now, not with that call.
    budget->hookWall = t_frame.call.depth > 1 ? PWallSeconds() : t_frame.call.wallStart;
}

void PEndEntry(PBudget* budget)
{
    if (budget == nullptr)
        return;
    const double credit = budget->depth == 1 ? budget->workCredit : 0.0;
    if (budget->depth == 1)
        budget->workCredit = 0.0;
    if (budget->depth == 1 && t_frame.call.depth > 1)
    {
        // An entry inside another state's call: its own work is its, not the caller's.
        const double seconds = PCallSeconds() - budget->entrySeconds;
        PAddOwnSeconds(*budget, seconds - (t_frame.call.nested - budget->nestedAtEntry) + credit);
        t_frame.call.nested = budget->nestedAtEntry + seconds;
    }
    --budget->depth;
    PLeaveFrame();
    if (budget->depth == 0 && t_frame.call.depth == 0)
        PAddOwnSeconds(*budget, t_frame.lastCharge - t_frame.call.nested + credit);
    else if (t_frame.call.depth == 0 && t_frame.workOpen)
    {
        // An outermost call inside engine work into a state the set-aside call
        // has open: the set-aside call's time, and this state's own work (not
        // the work of the state that happened to ask, when another did).
        t_frame.workOwn += t_frame.lastCharge;
        budget->workCredit += t_frame.lastCharge;
    }
}

// The same for a scope whose state's budget is already known.
class PEntry
{
public:
    explicit PEntry(PBudget* budget) : m_budget(budget) { PBeginEntry(budget); }
    ~PEntry() { PEndEntry(m_budget); }
    PEntry(const PEntry&) = delete;
    PEntry& operator=(const PEntry&) = delete;

private:
    PBudget* m_budget;
};

} // namespace

LuaBudgetScope::LuaBudgetScope(lua_State* L) : m_budget(PGet(L))
{
    PBeginEntry(static_cast<PBudget*>(m_budget));
}

LuaBudgetScope::~LuaBudgetScope()
{
    PEndEntry(static_cast<PBudget*>(m_budget));
}

void LuaStartFrame(double seconds)
{
    // Bytes read to count a file's lines serve a load of the call that read
    // them: one that did not come (refused, failed) must not meet them later.
    vorn::aFileSystem::ForgetKeptFiles();
    ++t_frame.number;
    t_frame.framed = true;
    t_frame.limit = seconds;
    t_frame.spent = 0.0;
    t_frame.rate = 1.0 + (t_frame.rate - 1.0) / 2;
    t_frame.topBudget = nullptr;
    t_frame.topSeconds = 0.0;
    t_frame.works = 0;
}

void LuaEndFrames()
{
    LuaStartFrame();
    t_frame.framed = false;
}

double LuaFrameSecondsLeft()
{
    if (!t_frame.framed)
        return kScriptSecondsPerFrame;
    const double part = t_frame.limit * kScriptFramePartAfterSpent;
    return std::max(std::min(std::max(t_frame.limit - t_frame.spent, part), t_frame.limit + part - t_frame.spent), 0.0);
}

void LuaChargeFrame(const double seconds)
{
    if (t_frame.framed && seconds > 0.0)
        t_frame.spent += seconds;
}

namespace
{

// The outermost call a LuaEngineWorkScope set aside, and where the clocks
// stood when it did.
struct PSetAside
{
    PCall call;
    // The call's charge before the work, counted to the frame meanwhile.
    double soFar = 0.0;
    double cpuAt = 0.0;
    double wallAt = 0.0;
    // The calls' charges so far, to tell what the work's own calls cost.
    double charged = 0.0;
};

void PMarkRunning(const bool running)
{
    if (t_frame.runSlot != nullptr)
        t_frame.runSlot->running.store(running, std::memory_order_relaxed);
    else
        g_slotlessRunning.fetch_add(running ? 1 : -1, std::memory_order_relaxed);
}

} // namespace

LuaEngineWorkScope::LuaEngineWorkScope()
{
    // Work inside such work (a save asked for by a hook the restore calls), and
    // work past the frame's first, is charged to the call that asks, as any
    // call's work is: a hook that saves or restores again and again is
    // stopped by the frame's bound, not run on for nobody's account.
    if (t_frame.call.depth == 0 || t_frame.workOpen || t_frame.works >= kScriptEngineWorksPerFrame)
        return;
    auto* const call = new (std::nothrow) PSetAside;
    if (call == nullptr)
        return;
    m_call = call;
    // The hooks the work calls see the frame as spent by the call so far.
    call->soFar = PCallCharge();
    if (t_frame.framed)
        t_frame.spent += call->soFar;
    call->call = t_frame.call;
    call->cpuAt = PReadCpu();
    call->wallAt = PWallSeconds();
    call->charged = t_frame.charged;
    t_frame.workOpen = true;
    t_frame.workOwn = 0.0;
    ++t_frame.works;
    t_frame.call = PCall{};
    PMarkRunning(false);
}

LuaEngineWorkScope::~LuaEngineWorkScope()
{
    auto* const call = static_cast<PSetAside*>(m_call);
    if (call == nullptr)
        return;
    const double cpu = PReadCpu() - call->cpuAt;
    const double wall = PWallSeconds() - call->wallAt;
    // What the call's own states ran inside the work is its own work: it is
    // charged again at the call's end, with the rest of the call.
    const double own = t_frame.workOwn;
    // The call's own charge at its end counts what it had before the work.
    if (t_frame.framed)
        t_frame.spent = std::max(t_frame.spent - call->soFar - own, 0.0);
    t_frame.call = call->call;
    // The call's clocks leave the work out, but for its own states' part of it.
    t_frame.call.cpuStart += std::max(cpu - own, 0.0);
    t_frame.call.wallStart += std::max(wall - own, 0.0);
    // Its states' own parts are each theirs (given back at their entries'
    // ends), not the work of whichever entry is open now.
    t_frame.call.nested += own;
    // What the others' calls in the work cost is the frame's: the call goes
    // on with what they left of its share, or the two would have the frame twice.
    t_frame.call.allowed -= std::max(t_frame.charged - call->charged - own, 0.0);
    t_frame.workOpen = false;
    t_frame.workOwn = 0.0;
    PMarkRunning(true);
    delete call;
}

namespace
{

// Keeps the costly frames among the game's last kScriptRetireFrames (costly
// calls far apart never add up) and adds this one when costly; calls of one
// frame make one frame.
void PNoteStop(PBudget::Stops& stops, const uint64_t frame, const bool costly, const std::string& name)
{
    int kept = 0;
    for (int i = 0; i < stops.count; ++i)
        if (frame - stops.frames[i] < static_cast<uint64_t>(kScriptRetireFrames))
        {
            stops.frames[kept] = stops.frames[i];
            stops.names[kept].swap(stops.names[i]);
            ++kept;
        }
    stops.count = kept;
    if (!costly || (stops.count > 0 && stops.frames[stops.count - 1] == frame))
        return;
    if (stops.count == kScriptStopsToRetire)
    {
        for (int i = 1; i < stops.count; ++i)
        {
            stops.frames[i - 1] = stops.frames[i];
            stops.names[i - 1].swap(stops.names[i]);
        }
        --stops.count;
    }
    stops.frames[stops.count] = frame;
    stops.names[stops.count] = name;
    ++stops.count;
}

// A family is retired for the costly frames of several of its names: one name
// costly frame after frame retires that name alone, and its siblings (an
// honest handler of another key) go on.
bool PFamilyRetires(const PBudget::Stops& stops)
{
    if (stops.count < kScriptStopsToRetire)
        return false;
    for (int i = 1; i < stops.count; ++i)
        if (stops.names[i] != stops.names[0])
            return true;
    return false;
}

} // namespace

std::string LuaHookFamily(const std::string& key)
{
    // The names the engine makes up are a fixed name, '_' and a part from data;
    // fixed hook names hold no '_'.
    const size_t mark = key.find('_');
    return mark == std::string::npos || mark == 0 ? std::string() : key.substr(0, mark + 1);
}

namespace
{

// Notes a hook's call (a costly frame or not); true when the name or its family
// is now called no more.
bool PNoteHookEnd(PBudget* const budget, const std::string& key, const bool costly)
{
    const uint64_t frame = t_frame.number;
    bool retires = false;
    const std::string family = LuaHookFamily(key);
    if (!family.empty())
    {
        const auto found = budget->families.find(family);
        if (found != budget->families.end() || costly)
        {
            PBudget::Stops& stops = found != budget->families.end() ? found->second : budget->families[family];
            if (!stops.retired)
            {
                PNoteStop(stops, frame, costly, key);
                stops.retired = PFamilyRetires(stops);
                retires = stops.retired;
                if (stops.count == 0)
                    budget->families.erase(family);
            }
        }
    }
    const auto found = budget->stops.find(key);
    if (found == budget->stops.end() && !costly)
        return retires;
    PBudget::Stops& stops = found != budget->stops.end() ? found->second : budget->stops[key];
    if (stops.retired)
        return retires;
    PNoteStop(stops, frame, costly, std::string());
    if (stops.count == 0)
    {
        budget->stops.erase(key);
        return retires;
    }
    stops.retired = stops.count >= kScriptStopsToRetire;
    return retires || stops.retired;
}

} // namespace

bool LuaNoteHookEnd(lua_State* L, const std::string& key, bool stopped)
{
    PBudget* const budget = PGet(L);
    if (budget == nullptr)
        return false;
    // Stopped by a frame the hooks before it had spent: not its own cost.
    return PNoteHookEnd(budget, key, stopped && !(budget->stop == PStop::Time && !budget->blamed));
}

std::string LuaNoteHookTime(lua_State* L, const std::string& key, bool stopped, bool* retired)
{
    *retired = false;
    PBudget* const budget = PGet(L);
    // A call inside another state's call is that call's work; where nobody
    // starts frames each call is a frame of its own, bounded as it runs.
    if (budget == nullptr || !t_frame.framed || t_frame.call.depth != 1 || budget->depth != 1)
        return std::string();
    PFrameSecondsNow(*budget);
    const double charge = PCallCharge();
    const double own = std::max(charge - t_frame.call.nested + budget->workCredit, 0.0);
    if (!key.empty())
    {
        auto found = budget->frameSeconds.find(key);
        if (found == budget->frameSeconds.end() && budget->frameSeconds.size() < kFrameNames)
            found = budget->frameSeconds.emplace(key, 0.0).first;
        const double seconds = found != budget->frameSeconds.end() ? (found->second += own) : own;
        if (seconds > budget->mostSeconds)
        {
            budget->mostSeconds = seconds;
            budget->mostName = key;
        }
    }
    // Told once a frame: a state that spent the frame runs nothing more in it,
    // and a frame a state was stopped for is that state's. A stop is told as such.
    if (stopped || budget->mostName.empty() || budget->blamedFrame == t_frame.number ||
        t_frame.blamedNumber == t_frame.number || t_frame.spent + charge < t_frame.limit)
        return std::string();
    // Only the state whose own work took the most of the frame, with at least
    // a part of it, spent it: not an honest state that shared a frame another
    // spent, nor the caller of the state that did the work.
    const double stateOwn = budget->frameOwn + own;
    if (stateOwn < t_frame.limit * kScriptFramePartAfterSpent ||
        (t_frame.topBudget != budget && stateOwn < t_frame.topSeconds))
        return std::string();
    PBlameFrame(*budget);
    *retired = PNoteHookEnd(budget, budget->mostName, true);
    return budget->mostName;
}

bool LuaHookRetired(lua_State* L, const std::string& key)
{
    const PBudget* const budget = PGet(L);
    // Asked at each hook's look-up and call: a state no budget ever stopped asks nothing more.
    if (budget == nullptr || (budget->stops.empty() && budget->families.empty()))
        return false;
    const auto found = budget->stops.find(key);
    if (found != budget->stops.end() && found->second.retired)
        return true;
    return LuaHookFamilyRetired(L, key);
}

bool LuaHookFamilyRetired(lua_State* L, const std::string& key)
{
    const PBudget* const budget = PGet(L);
    const std::string family = LuaHookFamily(key);
    if (budget == nullptr || family.empty())
        return false;
    const auto found = budget->families.find(family);
    return found != budget->families.end() && found->second.retired;
}

bool LuaStoppedByBudget(lua_State* L)
{
    const PBudget* const budget = PGet(L);
    return budget != nullptr && budget->exhausted;
}

bool LuaLastCallStopped(lua_State* L)
{
    const PBudget* const budget = PGet(L);
    return budget != nullptr && (budget->exhausted || budget->ended);
}

bool LuaStateSpentFrame(lua_State* L)
{
    const PBudget* const budget = PGet(L);
    return budget != nullptr && t_frame.framed && budget->blamedFrame == t_frame.number;
}

void LuaEndState(lua_State* L)
{
    if (PBudget* const budget = PGet(L))
        budget->ended = true;
}

bool LuaStateEnded(lua_State* L)
{
    const PBudget* const budget = PGet(L);
    return budget != nullptr && budget->ended;
}

bool LuaRefusedByAccount(lua_State* L)
{
    const PBudget* const budget = PGet(L);
    return budget != nullptr && budget->accountRefused;
}

static int PCollect(lua_State* L)
{
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

bool LuaCollectAfterRefusal(lua_State* L)
{
    PBudget* const budget = PGet(L);
    if (budget == nullptr)
        return false;
    // What frees the account may be any state's, or a room unloaded: a state's
    // own garbage is looked for once a frame, so a script that frees its
    // values still gets its next allocation within a frame. Where nobody starts
    // frames each call is one of its own: the frame's number stands still there.
    if (budget->accountRefused && t_frame.framed)
    {
        if (budget->collectedFrame == t_frame.number)
            return false;
        budget->collectedFrame = t_frame.number;
    }
    // Unguarded: the collection's own small work must not meet the full
    // account it answers, or no garbage would ever be given back.
    const LuaBudgetScope scope(L);
    const int status = lua_cpcall(L, &PCollect, nullptr);
    if (status == 0)
        return true;
    vorn::LogLine(LuaDescribeFailure(L, status, LuaErrorText(L, -1), "collectgarbage", std::string()));
    lua_pop(L, 1);
    return false;
}

int LuaLoadChunk(lua_State* L, const char* text, size_t size, const char* chunk)
{
    // The parser catches its own errors: a refusal there is safe, and a room's
    // script of large constants would otherwise be kept outside the account.
    PBudget* const budget = PGet(L);
    if (budget != nullptr)
        budget->accountRefused = false;
    PGuarded guarded(budget);
    const int status = luaL_loadbuffer(L, text, size, chunk);
    // One of its arrays' blocks refused as the frame's stop is told as that
    // stop, not as a memory error.
    if (status == LUA_ERRMEM && budget != nullptr && budget->exhausted && !budget->accountRefused)
    {
        lua_pop(L, 1);
        lua_pushstring(L, (PBudgetText(*budget) + " (compiling a chunk)").c_str());
        return LUA_ERRRUN;
    }
    return status;
}

bool LuaBudgetExhausted(lua_State* L)
{
    const PBudget* const budget = PGet(L);
    return budget != nullptr && budget->depth > 0 && budget->exhausted;
}

void LuaChargeSeconds(lua_State* L, double seconds, const char* doing, LuaWork work)
{
    PBudget* const budget = PGet(L);
    if (budget == nullptr || budget->depth == 0)
        return;
    // The tick stands, yet the clock shows the ticking thread waited for its
    // core: the thread is read as the count hook reads it, or a loop of engine
    // calls (a few instructions each) would run on until the hook came.
    const bool starved = t_frame.call.depth > 0 && g_tick.load(std::memory_order_relaxed) == t_frame.call.seenTick &&
                         PTickStarved();
    // Nothing charged (each engine call asks so as it returns): while no stop
    // is pending and the tick stands, the frame's answer is as it was.
    if (seconds == 0.0 && !starved && !budget->exhausted && budget->stop == PStop::None && t_frame.call.depth > 0 &&
        t_frame.call.stop == PStop::None && g_tick.load(std::memory_order_relaxed) == t_frame.call.seenTick &&
        budget->instructions <= static_cast<double>(kScriptInstructionBudget))
        return;
    if (work == LuaWork::Script)
        budget->instructions += seconds * (1.0 / kScriptSecondsPerInstruction);
    // Work past the call's own budget is refused as that, whatever the frame has left.
    if (budget->instructions > static_cast<double>(kScriptInstructionBudget))
        PRaiseBudget(L, *budget, 1, doing);
    if (!budget->exhausted && budget->stop == PStop::None && seconds > kAskedChargeSeconds && t_frame.call.depth > 0 &&
        PCallSeconds() + seconds * t_frame.rate > t_frame.call.allowed)
    {
        // Refused before it starts: the frame could not pay for it.
        budget->stop = PStop::Time;
        budget->blamed = PHadAPart(*budget);
        if (budget->blamed && t_frame.framed)
            PBlameFrame(*budget);
    }
    if (budget->exhausted || (starved ? POverBudgetNow(*budget) : POverBudget(*budget)))
        PRaiseBudget(L, *budget, 1, doing);
    if (seconds > kAskedChargeSeconds && t_frame.call.depth > 0)
        PMeasureCharge(seconds);
}

double LuaRehashSeconds(const double slots)
{
    const double doublings = slots > kScriptRehashCachedSlots ? std::log2(slots / kScriptRehashCachedSlots) : 0.0;
    const double perSlot = std::min(kScriptRehashedSlotSecondsMost,
                                    kScriptRehashedSlotSeconds + doublings * kScriptRehashedSlotSecondsPerDoubling);
    return slots * perSlot;
}

void LuaChargeArgument(lua_State* L, const size_t bytes)
{
    // A short one costs less than asking about it.
    if (bytes >= 4096)
        LuaChargeSeconds(L, static_cast<double>(bytes) * kScriptArgumentByteSeconds, "an engine call's argument",
                         LuaWork::Engine);
}

void LuaChargeCompile(lua_State* L, size_t bytes, LuaWork work)
{
    // A short chunk costs less than asking about it.
    if (bytes >= 256)
        LuaChargeSeconds(L, static_cast<double>(bytes) * kScriptCompiledByteSeconds, "compiling a chunk", work);
}

void LuaNoteLookUp(lua_State* L, const char* name)
{
    if (PBudget* const budget = PGet(L))
    {
        budget->lookedUp = name;
        budget->lookedUpFunction = lua_topointer(L, -1);
    }
}

std::string LuaTakeLookUp(lua_State* L, int functionIndex)
{
    PBudget* const budget = PGet(L);
    if (budget == nullptr)
        return std::string();
    std::string name;
    if (budget->lookedUpFunction != nullptr && budget->lookedUpFunction == lua_topointer(L, functionIndex))
        name.swap(budget->lookedUp);
    budget->lookedUp.clear();
    budget->lookedUpFunction = nullptr;
    return name;
}

void LuaNoteChunkPath(lua_State* L, const std::string& chunk, const std::string& path)
{
    if (PBudget* const budget = PGet(L))
        budget->chunkPaths[chunk] = path;
}

std::string LuaChunkPath(lua_State* L, const std::string& chunk)
{
    const PBudget* const budget = PGet(L);
    if (budget == nullptr)
        return std::string();
    const auto found = budget->chunkPaths.find(chunk);
    return found != budget->chunkPaths.end() ? found->second : std::string();
}

int LuaBudgetedCall(lua_State* L, int nargs, int nresults, bool* refused)
{
    PBudget* const budget = PGet(L);
    const PEntry entry(budget);
    if (refused != nullptr)
        *refused = false;
    const bool blamed = budget != nullptr && t_frame.framed && budget->blamedFrame == t_frame.number;
    // Called from a state the frame has already stopped: it would be stopped
    // at its first step, for none of its own work.
    const bool spent = t_frame.call.depth > 1 && t_frame.call.stop != PStop::None;
    if (blamed || spent || (budget != nullptr && (budget->exhausted || budget->ended)))
    {
        // An outer call of this entry has run out, or the state for good, or
        // the state spent this frame itself: nothing more runs.
        if (refused != nullptr)
            *refused = true;
        lua_pop(L, nargs + 1);
        lua_pushliteral(L, "the script's budget for this call is used up");
        return LUA_ERRRUN;
    }
    const PGuarded guarded(budget);
    return lua_pcall(L, nargs, nresults, 0);
}

int LuaBudgetedCall(lua_State* L, int nargs, int nresults)
{
    return LuaBudgetedCall(L, nargs, nresults, nullptr);
}

bool LuaRunProtected(lua_State* L, lua_CFunction fn, void* data, const char* what)
{
    LuaBudgetScope scope(L);
    int status = 0;
    {
        PGuarded guarded(L);
        status = lua_cpcall(L, fn, data);
    }
    if (status == 0)
        return true;
    vorn::LogLine(LuaDescribeFailure(L, status, LuaErrorText(L, -1), what, std::string()));
    lua_pop(L, 1);
    return false;
}

std::string LuaDescribeFailure(lua_State* L, int status, const std::string& errorText, const char* what,
                               const std::string& where)
{
    const PBudget* const budget = PGet(L);
    const bool overTime = budget != nullptr && budget->exhausted;
    const bool overMemory = status == LUA_ERRMEM && budget != nullptr && !overTime;
    if (!overMemory && !overTime)
        return errorText;
    std::string line = "qe::LuaProtectedCall(). Script";
    if (!where.empty())
    {
        // A chunk named after its file shows as [string "name"].
        const std::string prefix = "[string \"";
        const bool named = where.size() > prefix.size() + 2 && where.compare(0, prefix.size(), prefix) == 0 &&
                           where.compare(where.size() - 2, 2, "\"]") == 0;
        line += " " + vorn::QuoteString(named ? where.substr(prefix.size(), where.size() - prefix.size() - 2) : where);
    }
    if (what != nullptr && *what != '\0')
        line += std::string(" stopped in ") + vorn::QuoteString(what);
    else
        line += " stopped";
    if (overMemory && budget->accountRefused)
        return line + ": not enough memory: the game's memory for data (" +
               std::to_string(vorn::aMemoryAccount::GetTotal() >> 20) + " MiB) is full";
    if (overMemory)
        return line + ": not enough memory: a script state holds at most " +
               std::to_string(kScriptMemoryBudget >> 20) + " MB";
    // A refused allocation says only "not enough memory".
    return line + ": " + (status == LUA_ERRMEM ? PBudgetText(*budget) : errorText);
}

} // namespace qe
