#include "core/AlxModuleId.h"
#include "modules/AlxMidiOutputGroupModule.h"
#include "modules/AlxMidiOutputModule.h"
#include "modules/AlxTriggerModule.h"
#include "plugin/AlxFilter.h"
#include "AlxHostedFilter.h"
#include "AlxSongSupport.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

/*  What a song sounds like must not depend on when the message thread runs: a host that exports
    faster than real time, with its message thread busy, gets exactly what real time plays.
*/
namespace
{
using alxtest::SongPlayHead;
using Event = alxtest::SongEvent;

struct Render
{
    std::vector<Event> midi;
    std::vector<float> audio; // the left channel
};

enum class Delivery
{
    pacedLikeRealTime, // the message thread delivers after every block
    stalled            // it never gets to run during the song
};

/** A fresh plug-in, a chord held from the song's start, the host playing from position 0. */
Render renderSong (Delivery delivery, const char* destination, double seconds)
{
    Render result;

    // Loaded as the VST 2 wrapper loads it, so that "VST host" is among the destinations.
    auto filter = alxtest::makeFilterAsVstWrapperDoes();
    auto* container = filter->getModuleContainer();

    auto* outputs = dynamic_cast<AlxMidiOutputGroupModule*> (container->findModule (AlxModuleId::midiOutputGroup));
    alxtest::setByText (outputs->getOutput (0)->getDestinationParameter(), destination);

    auto* trigger = dynamic_cast<AlxTriggerModule*> (container->findModule (AlxModuleId::trigger));
    alxtest::setByText (trigger->getIntervalParameter(), "1/16");

    if (delivery == Delivery::pacedLikeRealTime)
        alxtest::pumpMessages();

    constexpr int blockSize = 512;
    SongPlayHead playHead;
    alxtest::prepareToPlayWith (*filter, playHead, blockSize);

    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;
    const int numBlocks = (int) (seconds * playHead.sampleRate / blockSize);

    for (int b = 0; b < numBlocks; ++b)
    {
        audio.clear();
        midi.clear();

        if (b == 0)
            for (int note : { 60, 64, 67 })
                midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0);

        {
            const juce::ScopedLock sl (filter->getCallbackLock());
            filter->processBlock (audio, midi);
        }

        for (const auto m : midi)
            result.midi.push_back ({ b, m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });

        result.audio.insert (result.audio.end(), audio.getReadPointer (0), audio.getReadPointer (0) + blockSize);
        playHead.sample += blockSize;

        // Real time lets the message thread run about every 50 ms.
        if (delivery == Delivery::pacedLikeRealTime && b % 4 == 0)
            alxtest::pumpMessages();
    }

    filter->releaseResources();
    filter.reset();
    alxtest::pumpMessages();
    return result;
}
} // namespace

TEST (AlxOfflineRender, TheFirstGridPointAtTheHostsStartSounds)
{
    const auto song = renderSong (Delivery::stalled, "VST host", 1.0);

    ASSERT_FALSE (song.midi.empty());
    const auto& first = song.midi.front();
    EXPECT_EQ (first.block, 0);
    EXPECT_EQ (first.position, 0);
    EXPECT_TRUE (juce::MidiMessage (first.bytes.data(), (int) first.bytes.size()).isNoteOn());
}

TEST (AlxOfflineRender, TheMidiOfASongIsTheSameWhetherTheMessageThreadKeepsUpOrNot)
{
    const auto paced = renderSong (Delivery::pacedLikeRealTime, "VST host", 30.0);
    const auto stalled = renderSong (Delivery::stalled, "VST host", 30.0);

    // 1/16 steps at 120 bpm for 30 s: 240 chords of three notes, on and off.
    EXPECT_GE (paced.midi.size(), 1400u);
    ASSERT_EQ (paced.midi.size(), stalled.midi.size());

    for (size_t i = 0; i < paced.midi.size(); ++i)
        ASSERT_EQ (paced.midi[i], stalled.midi[i]) << "event " << i << " in block " << paced.midi[i].block;
}

TEST (AlxOfflineRender, TheSynthesisersAudioIsTheSameWhetherTheMessageThreadKeepsUpOrNot)
{
    const auto paced = renderSong (Delivery::pacedLikeRealTime, "Built-in synth", 5.0);
    const auto stalled = renderSong (Delivery::stalled, "Built-in synth", 5.0);

    ASSERT_EQ (paced.audio.size(), stalled.audio.size());

    float loudest = 0.0f;

    for (size_t i = 0; i < paced.audio.size(); ++i)
    {
        ASSERT_EQ (paced.audio[i], stalled.audio[i]) << "sample " << i;
        loudest = std::max (loudest, std::abs (paced.audio[i]));
    }

    EXPECT_GT (loudest, 0.01f);
}
