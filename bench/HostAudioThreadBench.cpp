// The host's audio thread through the built VST 2 plug-in, 64-sample blocks at 48 kHz:
//
// hostBlocksDuringBankSaves: blocks paced in real time on an audio thread while another thread
//   makes 40 bank saves (effGetChunk); then as long a time without saves. Reports the median and
//   the largest of the longest block seen during each save, against the same windows without.
//
// hostAutomationOnAudioThread: before every block the audio thread sets and reads every host
//   parameter, then sends a few notes and processes. Reports per block the heap allocations, the
//   system calls (calls of the C library's system-call wrappers), the waits (times the thread
//   blocked inside the plug-in: voluntary context switches) and the mutex locks that the plug-in
//   made on the audio thread. A host of its own here, so that nothing the host does is counted.
//   With the argument 1, another thread (a host's user-interface thread) loads the current
//   program's chunk again and again meanwhile: every parameter set under its lock and announced.
//
// ALX_BENCH_PLUGIN, when set, names another .so to measure (an older build, for comparison).

#include "AlxBenchPlugin.h"
#include "alx/testhost/PluginHost.h"
#include "support/AlxAllocationCounter.h"

#include <benchmark/benchmark.h>

#include <dlfcn.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

//==============================================================================
// Counting what the audio thread asks of the system: the C library's wrappers that the plug-in
// (and the framework inside it) reach are replaced here and counted while the thread counts.
namespace
{
thread_local bool countingCalls = false;
std::atomic<long long> systemCalls { 0 }, locks { 0 };

void countSystemCall()
{
    if (countingCalls)
        systemCalls.fetch_add (1, std::memory_order_relaxed);
}

/** The C library's own function, found on first use (no guarded static: a guard may lock). */
template <typename Function>
Function next (Function& cached, const char* name)
{
    if (cached == nullptr)
        cached = reinterpret_cast<Function> (dlsym (RTLD_NEXT, name));

    return cached;
}
} // namespace

#define ALX_COUNTED_CALL(returnType, name, params, args)       \
    extern "C" returnType name params                           \
    {                                                           \
        static returnType (*real) params;                       \
        countSystemCall();                                      \
        return next (real, #name) args;                         \
    }

ALX_COUNTED_CALL (ssize_t, write, (int fd, const void* buffer, size_t size), (fd, buffer, size))
ALX_COUNTED_CALL (ssize_t, read, (int fd, void* buffer, size_t size), (fd, buffer, size))
ALX_COUNTED_CALL (ssize_t, writev, (int fd, const struct iovec* v, int n), (fd, v, n))
ALX_COUNTED_CALL (ssize_t, send, (int fd, const void* buffer, size_t size, int flags), (fd, buffer, size, flags))
ALX_COUNTED_CALL (ssize_t, sendmsg, (int fd, const struct msghdr* m, int flags), (fd, m, flags))
ALX_COUNTED_CALL (ssize_t, recv, (int fd, void* buffer, size_t size, int flags), (fd, buffer, size, flags))
ALX_COUNTED_CALL (int, poll, (struct pollfd* fds, nfds_t n, int timeout), (fds, n, timeout))
ALX_COUNTED_CALL (int, nanosleep, (const struct timespec* t, struct timespec* rest), (t, rest))
ALX_COUNTED_CALL (int, usleep, (useconds_t t), (t))
ALX_COUNTED_CALL (int, sched_yield, (), ())
ALX_COUNTED_CALL (int, close, (int fd), (fd))
ALX_COUNTED_CALL (int, pthread_cond_signal, (pthread_cond_t* c), (c))
ALX_COUNTED_CALL (int, pthread_cond_broadcast, (pthread_cond_t* c), (c))
ALX_COUNTED_CALL (int, pthread_cond_wait, (pthread_cond_t* c, pthread_mutex_t* m), (c, m))
ALX_COUNTED_CALL (int, pthread_cond_timedwait, (pthread_cond_t* c, pthread_mutex_t* m, const struct timespec* t), (c, m, t))

extern "C" long syscall (long number, ...)
{
    static long (*real) (long, ...);
    va_list args;
    va_start (args, number);
    long a[6];

    for (auto& x : a)
        x = va_arg (args, long);

    va_end (args);
    countSystemCall();
    return next (real, "syscall") (number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

extern "C" int pthread_mutex_lock (pthread_mutex_t* m)
{
    static int (*real) (pthread_mutex_t*);

    if (countingCalls)
        locks.fetch_add (1, std::memory_order_relaxed);

    return next (real, "pthread_mutex_lock") (m);
}

extern "C" int pthread_mutex_trylock (pthread_mutex_t* m)
{
    static int (*real) (pthread_mutex_t*);

    if (countingCalls)
        locks.fetch_add (1, std::memory_order_relaxed);

    return next (real, "pthread_mutex_trylock") (m);
}

namespace
{
using alx::testhost::PluginHost;
namespace vst2 = alx::testhost::vst2;
using alx::bench::pluginPath;
using Clock = std::chrono::steady_clock;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr double bpm = 120.0;
constexpr int numSaves = 40;

double milliseconds (Clock::duration d) { return std::chrono::duration<double, std::milli> (d).count(); }

double median (std::vector<double> values)
{
    if (values.empty())
        return 0.0;

    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

//==============================================================================
struct Block
{
    Clock::time_point start, end;
};

/** The longest block that overlaps each window [first, second). */
std::vector<double> longestBlocksIn (const std::vector<Block>& blocks, const std::vector<std::pair<Clock::time_point, Clock::time_point>>& windows)
{
    std::vector<double> longest;

    for (auto& w : windows)
    {
        double most = 0.0;

        for (auto& b : blocks)
            if (b.start < w.second && b.end > w.first)
                most = std::max (most, milliseconds (b.end - b.start));

        longest.push_back (most);
    }

    return longest;
}

void hostBlocksDuringBankSaves (benchmark::State& state)
{
    PluginHost host;

    if (! host.load (pluginPath()))
    {
        state.SkipWithError (host.getLastError().c_str());
        return;
    }

    host.open();
    host.prepare (sampleRate, blockSize);

    for (auto _ : state)
    {
        std::atomic<bool> stop { false };
        std::vector<Block> blocks;
        blocks.reserve (1 << 20);

        // The audio thread: one block every 64 samples of real time, the transport playing.
        std::thread audio ([&]
                           {
                               const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
                               auto due = Clock::now();
                               double ppq = 0.0;

                               while (! stop)
                               {
                                   std::this_thread::sleep_until (due);
                                   host.setTransport (bpm, ppq, true, ppq * sampleRate * 60.0 / bpm);
                                   const auto start = Clock::now();
                                   auto result = host.process (blockSize);
                                   blocks.push_back ({ start, Clock::now() });
                                   benchmark::DoNotOptimize (result);
                                   ppq += blockSize / sampleRate * bpm / 60.0;
                                   due += period;
                               }
                           });

        std::this_thread::sleep_for (std::chrono::milliseconds (500)); // settle

        // 40 bank saves with a little time between them, then the same windows without saves.
        std::vector<std::pair<Clock::time_point, Clock::time_point>> saving, quiet;
        std::vector<double> saveTimes;
        const auto savesBegin = Clock::now();

        for (int i = 0; i < numSaves; ++i)
        {
            const auto start = Clock::now();
            auto chunk = host.getChunk (false);
            const auto end = Clock::now();
            benchmark::DoNotOptimize (chunk);
            saving.push_back ({ start, end });
            saveTimes.push_back (milliseconds (end - start));
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }

        const auto quietBegin = Clock::now();

        for (auto& w : saving)
            quiet.push_back ({ quietBegin + (w.first - savesBegin), quietBegin + (w.second - savesBegin) });

        std::this_thread::sleep_until (quiet.back().second + std::chrono::milliseconds (20));
        stop = true;
        audio.join();

        const auto duringSaves = longestBlocksIn (blocks, saving);
        const auto withoutSaves = longestBlocksIn (blocks, quiet);

        state.counters["save_ms_median"] = median (saveTimes);
        state.counters["longest_block_saving_ms_median"] = median (duringSaves);
        state.counters["longest_block_saving_ms_max"] = *std::max_element (duringSaves.begin(), duringSaves.end());
        state.counters["longest_block_quiet_ms_median"] = median (withoutSaves);
        state.counters["longest_block_quiet_ms_max"] = *std::max_element (withoutSaves.begin(), withoutSaves.end());
    }

    host.release();
    host.unload();
}

//==============================================================================
/** A host of the smallest kind: a playing transport, MIDI output taken and dropped. */
vst2::VstTimeInfo timeInfo {};

vst2::VstIntPtr rawHostCallback (vst2::AEffect*, vst2::VstInt32 opcode, vst2::VstInt32, vst2::VstIntPtr, void*, float)
{
    switch (opcode)
    {
        case vst2::audioMasterVersion:       return 2400;
        case vst2::audioMasterGetTime:       return (vst2::VstIntPtr) &timeInfo;
        case vst2::audioMasterProcessEvents: return 1;
        default:                             return 0;
    }
}

void hostAutomationOnAudioThread (benchmark::State& state)
{
    auto* library = dlopen (pluginPath(), RTLD_NOW | RTLD_LOCAL);
    auto entry = library != nullptr ? (vst2::AEffect* (*) (vst2::audioMasterCallback)) dlsym (library, "VSTPluginMain") : nullptr;
    auto* effect = entry != nullptr ? entry (&rawHostCallback) : nullptr;

    if (effect == nullptr)
    {
        state.SkipWithError ("the plug-in could not be loaded");
        return;
    }

    auto dispatch = [effect] (vst2::VstInt32 opcode, vst2::VstInt32 index, vst2::VstIntPtr value, void* ptr, float opt)
    { return effect->dispatcher (effect, opcode, index, value, ptr, opt); };

    dispatch (vst2::effOpen, 0, 0, nullptr, 0.0f);
    dispatch (vst2::effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    dispatch (vst2::effSetBlockSize, 0, blockSize, nullptr, 0.0f);
    dispatch (vst2::effMainsChanged, 0, 1, nullptr, 0.0f);
    dispatch (vst2::effStartProcess, 0, 0, nullptr, 0.0f);

    std::vector<float> left (blockSize), right (blockSize);
    float* outputs[] = { left.data(), right.data() };
    float* inputs[] = { left.data(), right.data() };

    // A chord struck and let go in every block.
    vst2::VstMidiEvent notes[4] {};
    const unsigned char bytes[4][3] = { { 0x90, 60, 100 }, { 0x90, 64, 100 }, { 0x80, 60, 0 }, { 0x80, 64, 0 } };

    for (int i = 0; i < 4; ++i)
    {
        notes[i].type = vst2::kVstMidiType;
        notes[i].byteSize = (vst2::VstInt32) sizeof (vst2::VstMidiEvent);
        notes[i].deltaFrames = i < 2 ? 0 : blockSize / 2;

        for (int k = 0; k < 3; ++k)
            notes[i].midiData[k] = (char) bytes[i][k];
    }

    struct
    {
        vst2::VstEvents list;
        vst2::VstEvent* more[2];
    } events {};

    events.list.numEvents = 4;

    // The list's pointers run on past its declared array into the room after it.
    auto** slots = reinterpret_cast<vst2::VstEvent**> (reinterpret_cast<char*> (&events) + offsetof (vst2::VstEvents, events));

    for (int i = 0; i < 4; ++i)
        slots[i] = reinterpret_cast<vst2::VstEvent*> (&notes[i]);

    const int numParameters = effect->numParams;
    long long blocksCounted = 0, allocations = 0, waits = 0;

    systemCalls = 0;
    locks = 0;
    std::vector<char> programChunk;

    if (state.range (0) != 0)
    {
        void* data = nullptr;
        const auto size = dispatch (vst2::effGetChunk, 1, 0, &data, 0.0f);

        if (data != nullptr && size > 0)
            programChunk.assign (static_cast<char*> (data), static_cast<char*> (data) + size);
    }

    std::atomic<bool> stopLoads { false };
    std::atomic<long long> loads { 0 };
    std::thread loader;

    if (! programChunk.empty())
        loader = std::thread ([&]
                              {
                                  while (! stopLoads.load())
                                  {
                                      auto copy = programChunk;
                                      dispatch (vst2::effSetChunk, 1, (vst2::VstIntPtr) copy.size(), copy.data(), 0.0f);
                                      loads.fetch_add (1);
                                  }
                              });

    // One audio thread, as a host has: first the warm-up (first uses, the transport starting;
    // a library loaded at run time also sets up its thread-local storage on a thread's first
    // call), then the counted blocks.
    auto runBlocks = [&] (int count, bool counted)
    {
        std::unique_ptr<alxtest::AllocationCounter> counter;

        if (counted)
            counter = std::make_unique<alxtest::AllocationCounter> (alxtest::AllocationCounter::maxStacks);

        const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> (blockSize / sampleRate));
        auto due = Clock::now();

        for (int b = 0; b < count; ++b)
        {
            std::this_thread::sleep_until (due);
            due += period;
            rusage before {};
            getrusage (RUSAGE_THREAD, &before);
            countingCalls = counted;

            timeInfo.flags = vst2::kVstTempoValid | vst2::kVstPpqPosValid | vst2::kVstTimeSigValid | vst2::kVstTransportPlaying;
            timeInfo.sampleRate = sampleRate;
            timeInfo.tempo = bpm;
            timeInfo.timeSigNumerator = timeInfo.timeSigDenominator = 4;
            timeInfo.ppqPos = (double) b * blockSize / sampleRate * bpm / 60.0;
            timeInfo.samplePos = (double) b * blockSize;

            // Every parameter automated, before the block, on this thread.
            for (int i = 0; i < numParameters; ++i)
            {
                const float value = (float) ((b + i) % 17) / 16.0f;
                effect->setParameter (effect, i, value);
                benchmark::DoNotOptimize (effect->getParameter (effect, i));
            }

            dispatch (vst2::effProcessEvents, 0, 0, &events.list, 0.0f);
            effect->processReplacing (effect, inputs, outputs, blockSize);

            // Times the thread gave up the processor inside the plug-in: waits for a lock.
            countingCalls = false;
            rusage after {};
            getrusage (RUSAGE_THREAD, &after);
            waits += counted ? after.ru_nvcsw - before.ru_nvcsw : 0;
        }

        if (counter != nullptr)
        {
            allocations += counter->getCount();

            if (const auto report = counter->stop(); report.count > 0)
                std::fprintf (stderr, "allocations on the audio thread: %s\n", report.describe (12).c_str());

            blocksCounted += count;
        }
    };

    std::thread audio ([&]
                       {
                           runBlocks (1000, false);

                           for (auto _ : state)
                               runBlocks (1500, true);
                       });
    audio.join();
    stopLoads = true;

    if (loader.joinable())
        loader.join();

    const double perBlock = blocksCounted > 0 ? 1.0 / (double) blocksCounted : 0.0;
    state.counters["parameters"] = numParameters;
    state.counters["allocations_per_block"] = (double) allocations * perBlock;
    state.counters["system_calls_per_block"] = (double) systemCalls.load() * perBlock;
    state.counters["waits_per_block"] = (double) waits * perBlock;
    state.counters["locks_per_block"] = (double) locks.load() * perBlock;
    state.counters["program_loads"] = (double) loads.load();

    dispatch (vst2::effStopProcess, 0, 0, nullptr, 0.0f);
    dispatch (vst2::effMainsChanged, 0, 0, nullptr, 0.0f);
    dispatch (vst2::effClose, 0, 0, nullptr, 0.0f);
    dlclose (library);
}
} // namespace

BENCHMARK (hostBlocksDuringBankSaves)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
BENCHMARK (hostAutomationOnAudioThread)->Arg (0)->Arg (1)->Iterations (1)->Unit (benchmark::kMillisecond)->UseRealTime();
