// Cost of the pattern engine and the built-in synthesiser per 512-sample block at 48 kHz, through
// the built VST 2 plug-in as a host drives it (only the time inside the plug-in's effProcessEvents
// and processReplacing calls is counted):
//
//   patternBlockMean      a held four-note chord from the host, "1/32" steps, "Oct+5+4" doubling,
//                         velocity, gate and doubling modulated by the LFOs, the notes sent to the
//                         host (the synthesiser silent): the mean cost of a block. Target: 5 us.
//   patternStepBlock      the same, only the blocks in which a step fires. Target: 20 us.
//   synthBlock16Voices    sixteen notes sounding on the built-in synthesiser (the chord doubled,
//                         one long step), between steps. Target: 25 us.
//
// Counter budget_percent: the share of the block's real-time duration (10.7 ms).
// Run a Release build for figures: build/release/bench/alx_host_block_bench --benchmark_filter=pattern\|synth

#include "alx/testhost/PluginHost.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#ifndef ALX_PLUGIN_SO_PATH
 #error "ALX_PLUGIN_SO_PATH must be defined as the path of the built VST 2 plug-in"
#endif

namespace
{
using alx::testhost::MidiEvent;
using alx::testhost::PluginHost;
using alx::testhost::ProcessResult;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double tempo = 120.0;
constexpr double quartersPerBlock = blockSize / sampleRate * tempo / 60.0;
constexpr double blockSeconds = blockSize / sampleRate;

/** The plug-in in the test host, its transport playing on from the song's start. */
class PatternRig
{
public:
    enum class Destination
    {
        host,
        builtInSynth
    };

    explicit PatternRig (Destination destination)
    {
        if (! host.load (ALX_PLUGIN_SO_PATH))
        {
            error = host.getLastError();
            return;
        }

        host.open();
        host.prepare (sampleRate, blockSize);

        // The held keys come from the host; the notes go to the host or to the synthesiser.
        replaceInBank ("<pv i=\"0\" v=\"Track\"/>", "<pv i=\"0\" v=\"VST host\"/>");

        if (destination == Destination::host)
            replaceInBank ("<pv i=\"0\" v=\"Built-in synth\"/>", "<pv i=\"0\" v=\"VST host\"/>");
    }

    ~PatternRig()
    {
        if (host.hasEffect())
            host.release();

        host.unload();
    }

    /** Chooses the value with this text for the host parameter with this name. */
    void choose (const std::string& name, const std::string& text)
    {
        for (int index = 0; index < host.getNumParams(); ++index)
        {
            if (host.getParameterName (index) != name)
                continue;

            for (int step = 0; step <= 1000; ++step)
            {
                host.setParameter (index, (float) step / 1000.0f);

                if (host.getParameterDisplay (index) == text)
                    return;
            }

            error = "parameter " + name + " has no value " + text;
            return;
        }

        error = "no parameter " + name;
    }

    /** Strikes the chord and lets the transport start (the plug-in's message thread follows the
        host's start), then plays on for the given number of blocks.
    */
    void start (const std::vector<int>& chord, int blocks)
    {
        std::vector<MidiEvent> noteOns;

        for (int key : chord)
            noteOns.push_back ({ 0, { 0x90, (std::uint8_t) key, 100 } });

        for (int b = 0; b < blocks; ++b)
        {
            block (b == 0 ? noteOns : std::vector<MidiEvent> {});

            if (b < 40)
                std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    }

    /** One block; seconds receives the time spent inside the plug-in. */
    ProcessResult block (const std::vector<MidiEvent>& in = {}, double* seconds = nullptr)
    {
        host.setTransport (tempo, ppq, true, samplePosition);
        auto result = host.process (blockSize, in);

        if (seconds != nullptr)
            *seconds = result.pluginSeconds;

        ppq += quartersPerBlock;
        samplePosition += blockSize;
        return result;
    }

    static bool hasNoteOn (const ProcessResult& result)
    {
        for (auto& e : result.midiOut)
            if (e.bytes.size() == 3 && (e.bytes[0] & 0xf0) == 0x90 && e.bytes[2] > 0)
                return true;

        return false;
    }

    static double rms (const ProcessResult& result)
    {
        double sum = 0.0;
        size_t count = 0;

        for (auto& channel : result.audio)
            for (float s : channel)
            {
                sum += (double) s * s;
                ++count;
            }

        return count > 0 ? std::sqrt (sum / (double) count) : 0.0;
    }

    std::string error;

private:
    void replaceInBank (const std::string& from, const std::string& to)
    {
        if (! host.replaceInBank (from, to))
        {
            error = "the bank has no " + from;
            return;
        }

        // Changing the source or destination rewinds the transport on the message thread.
        for (int i = 0; i < 10; ++i)
        {
            host.setTransport (tempo, 0.0, false);
            host.process (blockSize);
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    }

    PluginHost host;
    double ppq = 0.0;
    double samplePosition = 0.0;
};

const std::vector<int> fourNotes = { 60, 61, 62, 63 }; // doubled "Oct+5+4": sixteen different notes

/** The pattern set-up of the first two benchmarks. */
void setUpBusyPattern (PatternRig& rig)
{
    rig.choose ("Step", "1/32");
    rig.choose ("Doubling", "Oct+5+4");
    rig.choose ("Mod-Velocity", "LFO1");
    rig.choose ("Mod-Gate", "LFO2");
    rig.choose ("Mod-Doubling", "LFO1");
    rig.start (fourNotes, 200);
}

void reportBudget (benchmark::State& state, double seconds, double blocks)
{
    state.counters["budget_percent"] = blocks > 0 ? 100.0 * seconds / blocks / blockSeconds : 0.0;
}

//==============================================================================
void patternBlockMean (benchmark::State& state)
{
    PatternRig rig (PatternRig::Destination::host);
    setUpBusyPattern (rig);

    if (! rig.error.empty())
    {
        state.SkipWithError (rig.error.c_str());
        return;
    }

    double total = 0.0, steps = 0.0;

    for (auto _ : state)
    {
        double seconds = 0.0;
        const auto result = rig.block ({}, &seconds);
        state.SetIterationTime (seconds);
        total += seconds;
        steps += PatternRig::hasNoteOn (result) ? 1.0 : 0.0;
    }

    state.counters["steps_per_block"] = steps / (double) state.iterations();
    reportBudget (state, total, (double) state.iterations());
}

void patternStepBlock (benchmark::State& state)
{
    PatternRig rig (PatternRig::Destination::host);
    setUpBusyPattern (rig);

    if (! rig.error.empty())
    {
        state.SkipWithError (rig.error.c_str());
        return;
    }

    double total = 0.0;

    for (auto _ : state)
    {
        // Blocks without a step play on untimed; a step comes every 5.9 blocks.
        for (int tries = 0; tries < 64; ++tries)
        {
            double seconds = 0.0;

            if (PatternRig::hasNoteOn (rig.block ({}, &seconds)))
            {
                state.SetIterationTime (seconds);
                total += seconds;
                break;
            }
        }
    }

    reportBudget (state, total, (double) state.iterations());
}

void synthBlock16Voices (benchmark::State& state)
{
    PatternRig rig (PatternRig::Destination::builtInSynth);

    // One step every two whole notes (four seconds), each note held for the whole step.
    rig.choose ("Step", "2");
    rig.choose ("Gate", "100 %");
    rig.choose ("Doubling", "Oct+5+4");
    rig.start (fourNotes, 1);

    if (! rig.error.empty())
    {
        state.SkipWithError (rig.error.c_str());
        return;
    }

    // Up to the block in which the sixteen notes start (at the latest with the second step).
    bool sounding = false;

    for (int b = 0; b < 1000 && ! sounding; ++b)
    {
        sounding = PatternRig::rms (rig.block()) > 0.01;

        if (b < 40)
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }

    if (! sounding)
    {
        state.SkipWithError ("the synthesiser never sounded");
        return;
    }

    double total = 0.0;

    for (auto _ : state)
    {
        double seconds = 0.0;
        rig.block ({}, &seconds);
        state.SetIterationTime (seconds);
        total += seconds;
    }

    reportBudget (state, total, (double) state.iterations());
}
} // namespace

BENCHMARK (patternBlockMean)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (20000);
BENCHMARK (patternStepBlock)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (3000);
// 300 blocks (3.2 s) fit between two steps: the sixteen notes sound throughout.
BENCHMARK (synthBlock16Voices)->UseManualTime()->Unit (benchmark::kMicrosecond)->Iterations (300)->Repetitions (5);
