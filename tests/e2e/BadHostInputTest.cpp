// What a careless or hostile host may send, through the built .so: malformed events and
// impossible transport values. Nothing crashes, the sanitizers stay quiet, every block returns
// in time with finite audio, and well-formed events still play.

#include "AlxLoadedPlugin.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <set>
#include <sstream>
#include <string>

using alx::testhost::MidiEvent;
using alx::testhost::PluginHost;
using alx::testhost::ProcessResult;
using alx::testhost::RawEventList;
namespace vst2 = alx::testhost::vst2;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 512;
constexpr double bpm = 120.0;
constexpr double quartersPerBlock = blockSize / (sampleRate * 60.0 / bpm);

// Far beyond the 11.6 ms of audio a block holds, even under ThreadSanitizer: this catches a block
// whose work the host's values have made unbounded, not a slow one.
constexpr std::chrono::milliseconds blockWatchdog { 1000 };

class BadHostInput : public AlxLoadedPluginTest
{
protected:
    BadHostInput() : AlxLoadedPluginTest (sampleRate, blockSize, bpm) {}

    /** One block, timed; its audio must be finite. inTime is cleared when the block overran. */
    ProcessResult timedBlock (const std::function<ProcessResult()>& run, const std::string& what, bool* inTime = nullptr)
    {
        const auto start = std::chrono::steady_clock::now();
        auto result = run();
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - start);

        EXPECT_LT (elapsed.count(), blockWatchdog.count()) << what << ": the block took " << elapsed.count() << " ms";

        if (inTime != nullptr)
            *inTime = elapsed < blockWatchdog;

        for (auto& channel : result.audio)
            for (float s : channel)
                if (! std::isfinite (s))
                {
                    ADD_FAILURE() << what << ": a sample is " << s;
                    return result;
                }

        return result;
    }

};

bool hasNoteOn (const ProcessResult& result, int key)
{
    for (auto& e : result.midiOut)
        if (e.bytes.size() == 3 && (e.bytes[0] & 0xf0) == 0x90 && e.bytes[1] == key && e.bytes[2] > 0)
            return true;

    return false;
}

vst2::VstTimeInfo playingAt (double ppq)
{
    vst2::VstTimeInfo info {};
    info.samplePos = ppq * sampleRate * 60.0 / bpm;
    info.sampleRate = sampleRate;
    info.ppqPos = ppq;
    info.tempo = bpm;
    info.timeSigNumerator = 4;
    info.timeSigDenominator = 4;
    info.flags = vst2::kVstTempoValid | vst2::kVstPpqPosValid | vst2::kVstTimeSigValid | vst2::kVstTransportPlaying;
    return info;
}
} // namespace

//==============================================================================
TEST (PluginEntryPoints, TheLibraryExportsOnlyVSTPluginMainAndMainAsOneFunction)
{
    FILE* pipe = popen ((std::string (ALX_NM_PATH) + " -D --defined-only '" + ALX_PLUGIN_SO_PATH + "'").c_str(), "r");
    ASSERT_NE (pipe, nullptr);

    std::set<std::string> names;
    std::set<std::string> addresses;
    char line[1024];

    while (fgets (line, sizeof (line), pipe) != nullptr)
    {
        std::istringstream fields (line);
        std::string address, kind, name;
        fields >> address >> kind >> name;

        // A local symbol (lower-case kind) is not exported: the linker lists the plug-in's own
        // per-thread variables for its relocations, bound to nothing outside the library.
        if (kind.size() == 1 && std::islower ((unsigned char) kind[0]))
            continue;

        names.insert (name);
        addresses.insert (address);
    }

    EXPECT_EQ (pclose (pipe), 0);
    EXPECT_EQ (names, (std::set<std::string> { "VSTPluginMain", "main" }));
    EXPECT_EQ (addresses.size(), 1u) << "main is the same function as VSTPluginMain";

    auto* library = dlopen (ALX_PLUGIN_SO_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE (library, nullptr);
    EXPECT_EQ (dlsym (library, "main"), dlsym (library, "VSTPluginMain"));
    dlclose (library);
}

//==============================================================================
TEST_F (BadHostInput, MalformedEventsAreDroppedAndTheWellFormedOnesAroundThemPlay)
{
    replaceInBank ("<pv i=\"0\" v=\"Track\"/>", "<pv i=\"0\" v=\"VST host\"/>");
    replaceInBank ("<pv i=\"0\" v=\"Built-in synth\"/>", "<pv i=\"0\" v=\"VST host\"/>");

    char shortDump[] = { (char) 0xf0, 0x7e, (char) 0xf7 };

    RawEventList hostile;
    hostile.addSysEx (nullptr, 0);                               // the empty SysEx
    hostile.addSysEx (nullptr, 3);
    hostile.addSysEx (shortDump, 1 << 30);                       // a size far past its data
    hostile.addSysEx (shortDump, -3);
    hostile.addNull();
    hostile.addOfType (2);                                       // an unknown type
    hostile.addMidi ({ 0x90, 60, 100 });                         // the one good note
    hostile.addSysEx (shortDump, 3);                             // and a good SysEx
    hostile.addNull();

    RawEventList miscounted;
    miscounted.addSysEx (nullptr, 0);

    bool played = false;

    for (int b = 0; b < 200 && ! played; ++b)
    {
        host.setTimeInfo (playingAt (b * quartersPerBlock));

        auto result = timedBlock ([&]
                                  {
                                      if (b == 0)
                                          return host.processWithRawEvents (blockSize, hostile.get());

                                      // Lists no host should send: none at all, and negative counts.
                                      switch (b % 3)
                                      {
                                          case 0:  return host.processWithRawEvents (blockSize, nullptr);
                                          case 1:  return host.processWithRawEvents (blockSize, miscounted.get (-5));
                                          default: return host.processWithRawEvents (blockSize, miscounted.get (INT_MIN));
                                      }
                                  },
                                  "block " + std::to_string (b));

        played = hasNoteOn (result, 60);
    }

    EXPECT_TRUE (played) << "the well-formed note among the malformed ones is played";
}

TEST_F (BadHostInput, MidiEventsPlayWhateverTheirByteSizeSays)
{
    replaceInBank ("<pv i=\"0\" v=\"Track\"/>", "<pv i=\"0\" v=\"VST host\"/>");
    replaceInBank ("<pv i=\"0\" v=\"Built-in synth\"/>", "<pv i=\"0\" v=\"VST host\"/>");

    // Hosts fill byteSize inconsistently; the layout of a MIDI event is fixed all the same.
    const std::vector<int> byteSizes { 0, -1, 8, 24, 32, 40, INT_MAX, INT_MIN };
    std::set<int> keys;
    RawEventList held;

    for (size_t k = 0; k < byteSizes.size(); ++k)
    {
        const int key = 60 + (int) k;
        held.addMidi ({ 0x90, (std::uint8_t) key, 100 }, 0, byteSizes[k]);
        keys.insert (key);
    }

    std::set<int> heard;

    for (int b = 0; b < 200 && heard != keys; ++b)
    {
        host.setTimeInfo (playingAt (b * quartersPerBlock));

        const auto result = timedBlock ([&] { return host.processWithRawEvents (blockSize, b == 0 ? held.get() : nullptr); },
                                        "block " + std::to_string (b));

        for (int key : keys)
            if (hasNoteOn (result, key))
                heard.insert (key);
    }

    EXPECT_EQ (heard, keys) << "every held key is played, whatever its event's byteSize";
}

TEST_F (BadHostInput, ImpossibleTransportValuesNeverCrashStallOrMakeAudioThatIsNotANumber)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* what;
        std::function<void (vst2::VstTimeInfo&)> spoil;
    };

    const Case cases[] = {
        { "tempo 0", [] (auto& t) { t.tempo = 0.0; } },
        { "tempo NaN", [&] (auto& t) { t.tempo = nan; } },
        { "tempo 1e9", [] (auto& t) { t.tempo = 1.0e9; } },
        { "tempo -1", [] (auto& t) { t.tempo = -1.0; } },
        { "time signature 0/0", [] (auto& t) { t.timeSigNumerator = 0; t.timeSigDenominator = 0; } },
        { "time signature INT_MAX/4", [] (auto& t) { t.timeSigNumerator = INT_MAX; t.timeSigDenominator = 4; } },
        { "ppq position NaN", [&] (auto& t) { t.ppqPos = nan; } },
        { "ppq position 1e300", [] (auto& t) { t.ppqPos = 1.0e300; } },
    };

    const std::vector<MidiEvent> chord = { { 0, { 0x90, 60, 100 } }, { 0, { 0x90, 64, 100 } }, { 0, { 0x90, 67, 100 } } };

    auto playEveryCase = [&] (const std::string& source)
    {
        for (const auto& c : cases)
        {
            bool inTime = true;

            // (One block over its time is enough to know; the rest of the case is skipped.)
            for (int b = 0; b < 24 && inTime; ++b)
            {
                auto info = playingAt (b * quartersPerBlock);
                c.spoil (info);
                host.setTimeInfo (info);
                timedBlock ([&] { return host.process (blockSize, b == 0 ? chord : std::vector<MidiEvent> {}); },
                            source + ", " + c.what + ", block " + std::to_string (b), &inTime);
            }

            // Back to a sane host between the cases.
            for (int b = 0; b < 4; ++b)
            {
                host.setTransport (bpm, 0.0, false);
                timedBlock ([&] { return host.process (blockSize); }, source + ", " + c.what + ", then stopped");
            }
        }
    };

    // The held notes from a built-in track (which reads the host's bars), then from the host.
    playEveryCase ("Track");
    replaceInBank ("<pv i=\"0\" v=\"Track\"/>", "<pv i=\"0\" v=\"VST host\"/>");
    playEveryCase ("VST host");
}
