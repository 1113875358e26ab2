#include "core/AlxChangeCount.h"
#include "core/AlxModuleId.h"
#include "modules/AlxMidiInputGroupModule.h"
#include "modules/AlxMidiInputModule.h"
#include "modules/AlxMidiOutputGroupModule.h"
#include "modules/AlxMidiOutputModule.h"
#include "modules/AlxTriggerModule.h"
#include "plugin/AlxFilter.h"
#include "plugin/AlxQuorvantineModule.h"
#include "AlxHostedFilter.h"
#include "AlxSongSupport.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

/*  A block does not run a module that said it has nothing to do while nothing changed. Whatever
    it skips, what plays is what a block that runs every module plays: the same session is played
    twice, once as it comes and once with a change noted before every block (so that every module
    runs in every block), and both must agree to the sample.
*/
namespace
{
using alxtest::SongPlayHead;
using Event = alxtest::SongEvent;

struct Session
{
    std::vector<Event> midi;
    std::vector<float> audio; // both channels, block after block
    juce::int64 quietModuleBlocks = 0;
};

struct Setup
{
    const char* name;
    const char* source;      // nullptr: the factory default's
    const char* destination; // nullptr: the factory default's
};

/** Plays, stops, takes keys and an edit while stopped, plays again from elsewhere, lets go, stops,
    and gets MIDI Start and Stop while stopped.
*/
Session playSession (const Setup& setup, bool everyModuleEveryBlock)
{
    Session result;

    auto filter = alxtest::makeFilterAsVstWrapperDoes(); // so that "VST host" is among the choices
    auto* container = filter->getModuleContainer();
    auto* root = dynamic_cast<AlxQuorvantineModule*> (container->getRootModule());
    auto* trigger = dynamic_cast<AlxTriggerModule*> (container->findModule (AlxModuleId::trigger));

    if (setup.source != nullptr)
    {
        auto* inputs = dynamic_cast<AlxMidiInputGroupModule*> (container->findModule (AlxModuleId::midiInputGroup));
        alxtest::setByText (inputs->getInput (0)->getSourceParameter(), setup.source);
        alxtest::setByText (trigger->getIntervalParameter(), "1/16");
    }

    if (setup.destination != nullptr)
    {
        auto* outputs = dynamic_cast<AlxMidiOutputGroupModule*> (container->findModule (AlxModuleId::midiOutputGroup));
        alxtest::setByText (outputs->getOutput (0)->getDestinationParameter(), setup.destination);
    }

    alxtest::pumpMessages();

    constexpr int blockSize = 512;
    SongPlayHead playHead;
    alxtest::prepareToPlayWith (*filter, playHead, blockSize);

    const auto quietBefore = root->getNumQuietModuleBlocks();
    juce::AudioBuffer<float> audio (2, blockSize);
    juce::MidiBuffer midi;

    for (int b = 0; b < 700; ++b)
    {
        audio.clear();
        midi.clear();

        switch (b)
        {
            case 0:   for (int note : { 60, 64, 67 }) midi.addEvent (juce::MidiMessage::noteOn (1, note, (juce::uint8) 100), 0); break;
            case 120: playHead.playing = false; break;
            case 260: midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90), 17); break;
            case 300: alxtest::setByText (trigger->getIntervalParameter(), "1/8"); break;
            case 340: playHead.playing = true; playHead.sample = 48000 * 30; break;
            case 420: for (int note : { 60, 64, 67, 72 }) midi.addEvent (juce::MidiMessage::noteOff (1, note), 5); break;
            case 470: playHead.playing = false; break;
            case 560: midi.addEvent (juce::MidiMessage::midiStart(), 100); break;
            case 600: midi.addEvent (juce::MidiMessage::midiStop(), 3); break;
            default:  break;
        }

        if (everyModuleEveryBlock)
            AlxChangeCount::advance();

        {
            const juce::ScopedLock sl (filter->getCallbackLock());
            filter->processBlock (audio, midi);
        }

        for (const auto m : midi)
            result.midi.push_back ({ b, m.samplePosition, std::vector<juce::uint8> (m.data, m.data + m.numBytes) });

        for (int channel = 0; channel < audio.getNumChannels(); ++channel)
            result.audio.insert (result.audio.end(), audio.getReadPointer (channel), audio.getReadPointer (channel) + blockSize);

        if (playHead.playing)
            playHead.sample += blockSize;

        if (b % 8 == 0)
            alxtest::pumpMessages (1);
    }

    result.quietModuleBlocks = root->getNumQuietModuleBlocks() - quietBefore;
    filter->releaseResources();
    filter.reset();
    alxtest::pumpMessages();
    return result;
}

const Setup setups[] = {
    { "host keys to the host", "VST host", "VST host" },
    { "host keys to the synthesiser", "VST host", "Built-in synth" },
    { "the factory default: a track into the synthesiser", nullptr, nullptr },
};
} // namespace

TEST (AlxQuietBlocks, WhatPlaysIsWhatABlockThatRunsEveryModulePlays)
{
    for (const auto& setup : setups)
    {
        SCOPED_TRACE (setup.name);
        const auto quiet = playSession (setup, false);
        const auto complete = playSession (setup, true);

        // The quiet stretches were used, and the session made sound or notes.
        EXPECT_GT (quiet.quietModuleBlocks, 200);
        EXPECT_EQ (complete.quietModuleBlocks, 0);
        EXPECT_TRUE (! quiet.midi.empty() || std::any_of (quiet.audio.begin(), quiet.audio.end(), [] (float s) { return std::abs (s) > 0.01f; }));

        ASSERT_EQ (quiet.midi.size(), complete.midi.size());

        for (size_t i = 0; i < quiet.midi.size(); ++i)
            ASSERT_EQ (quiet.midi[i], complete.midi[i]) << "event " << i << " in block " << quiet.midi[i].block;

        ASSERT_EQ (quiet.audio.size(), complete.audio.size());

        for (size_t i = 0; i < quiet.audio.size(); ++i)
            ASSERT_EQ (quiet.audio[i], complete.audio[i]) << "sample " << i << " in block " << i / 1024;
    }
}
