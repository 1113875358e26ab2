// A VST 2 plug-in in the test host with its transport playing on from the song's start at 120 bpm
// and 48 kHz, 512-sample blocks: the rig of the block benchmarks.
#pragma once

#include "alx/testhost/PluginHost.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace alx::bench
{
using alx::testhost::MidiEvent;
using alx::testhost::PluginHost;
using alx::testhost::ProcessResult;

constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;
constexpr double tempo = 120.0;
constexpr double quartersPerBlock = blockSize / sampleRate * tempo / 60.0;
constexpr double blockSeconds = blockSize / sampleRate;

class PatternRig
{
public:
    /** Where the held keys come from and where the notes go. factoryDefault keeps the factory
        bank's first program as it is: the demonstration track into the built-in synthesiser.
    */
    enum class Routing
    {
        hostToHost,          // held keys from the host, notes to the host
        hostToBuiltInSynth,  // held keys from the host, notes to the built-in synthesiser
        factoryDefault
    };

    /** Loads and prepares the plug-in at path; error says what failed. */
    PatternRig (const char* path, Routing routing)
    {
        if (! host.load (path))
        {
            error = host.getLastError();
            return;
        }

        host.open();
        host.prepare (sampleRate, blockSize);

        if (routing != Routing::factoryDefault)
            replaceInBank ("<pv i=\"0\" v=\"Track\"/>", "<pv i=\"0\" v=\"VST host\"/>");

        if (routing == Routing::hostToHost)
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

    /** The busy pattern of the block benchmarks: four keys (60 to 63) held from the start, steps of
        the given length, "Oct+5+4" doubling (sixteen different notes), velocity, gate and doubling
        modulated by the LFOs; plays on for 200 blocks.
    */
    void playBusyPattern (const std::string& step)
    {
        choose ("Step", step);
        choose ("Doubling", "Oct+5+4");
        choose ("Mod-Velocity", "LFO1");
        choose ("Mod-Gate", "LFO2");
        choose ("Mod-Doubling", "LFO1");
        start ({ 60, 61, 62, 63 }, 200);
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
        host.setTransport (tempo, ppq, playing, samplePosition);
        auto result = host.process (blockSize, in);

        if (seconds != nullptr)
            *seconds = result.pluginSeconds;

        if (playing)
        {
            ppq += quartersPerBlock;
            samplePosition += blockSize;
        }

        return result;
    }

    /** The host's transport stops (or plays again) from the next block on. */
    void setPlaying (bool shouldPlay) { playing = shouldPlay; }

    /** The plug-in's whole state as a host stores it (the bank chunk). */
    std::vector<std::uint8_t> getBankChunk() { return host.getChunk (false); }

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
    bool playing = true;
};

//==============================================================================
/** The configurations of the cold-block benchmark:

      emptyPlugin     the empty yardstick plug-in, started as the others are;
      patternFloor    the yardstick built as the pattern floor, the same four keys held from the
                      host: the least a JUCE plug-in does to send the busy pattern's notes;
      hostRouted      held keys from the host, notes to the host, the busy "1/64" pattern;
      synthRouted     the same pattern into the built-in synthesiser;
      factoryDefault  the factory bank's first program (the demonstration track into the
                      synthesiser);
      stopped         the factory default with the host's transport stopped and nothing sounding.
*/
enum class Configuration
{
    emptyPlugin,
    patternFloor,
    hostRouted,
    synthRouted,
    factoryDefault,
    stopped
};

/** The plug-in at path (the yardstick's for emptyPlugin, the floor's for patternFloor) in the
    given configuration, playing;
    its error says what failed, "the plug-in never fell silent" included.
*/
inline std::unique_ptr<PatternRig> startConfiguration (Configuration configuration, const char* path)
{
    using Routing = PatternRig::Routing;

    switch (configuration)
    {
        case Configuration::hostRouted:
        case Configuration::synthRouted:
        {
            auto rig = std::make_unique<PatternRig> (path, configuration == Configuration::hostRouted ? Routing::hostToHost
                                                                                                     : Routing::hostToBuiltInSynth);
            rig->playBusyPattern ("1/64");
            return rig;
        }

        case Configuration::emptyPlugin:
        case Configuration::patternFloor:
        {
            auto rig = std::make_unique<PatternRig> (path, Routing::factoryDefault);

            if (configuration == Configuration::patternFloor)
                rig->start ({ 60, 61, 62, 63 }, 200);
            else
                rig->start ({}, 50);

            return rig;
        }

        case Configuration::factoryDefault:
        case Configuration::stopped:
            break;
    }

    auto rig = std::make_unique<PatternRig> (path, Routing::factoryDefault);
    rig->start ({}, 200);

    if (configuration != Configuration::stopped)
        return rig;

    // Up to the point where the plug-in's message thread has followed the stop and the last note
    // has died away.
    rig->setPlaying (false);
    int silentBlocks = 0;

    for (int b = 0; b < 2000 && silentBlocks < 100; ++b)
    {
        const auto result = rig->block();
        const bool silent = PatternRig::rms (result) < 1.0e-5 && result.midiOut.empty(); // one sample of 1e-4 is silence
        silentBlocks = silent ? silentBlocks + 1 : 0;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    if (silentBlocks < 100)
        rig->error = "the plug-in never fell silent";

    return rig;
}

/** Writes one byte in every cache line of buffer (make it larger than the last-level cache), so
    that nothing a block left in the caches is there for the next.
*/
inline void evictCaches (std::vector<std::uint8_t>& buffer)
{
    for (size_t i = 0; i < buffer.size(); i += 64)
        ++buffer[i];

    asm volatile ("" : : : "memory"); // the writes happen here, not later
}
} // namespace alx::bench
