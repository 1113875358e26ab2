/*
 * Tests the MIDI input module inside its group. It checks which source replaces the host block
 * (not connected, host, track or an opened device), the channel filter, keys held on the keyboard
 * cable and the block's copy on the output pin. It also checks song position, start, continue,
 * stop and clock driving the transport, the last velocity, the reset after a parameter change, the
 * queueing of device MIDI and the open devices in the bank state. The fixture builds program,
 * transport and group on one container and wires the input's pins to cables of its own. block()
 * fills the host cable, runs processBlock and reads the same cable back, since the module rewrites
 * that buffer in place. settle() pumps messages and clears both sinks, so each expectation sees
 * only what followed it.
 */
#include "modules/AlxMidiInputDeviceManager.h"
#include "modules/AlxMidiInputGroupModule.h"
#include "modules/AlxMidiInputModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"
#include "plugin/AlxProgramModule.h"
#include "support/AlxTestSupport.h"
#include "modules/AlxMidiInputFakeDevices.h"

#include "support/AlxMidiTestEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace
{
// Events at a position past this are outside the block, which some cases rely on.
constexpr int blockSize = 512;

using Event = alxtest::MidiEvent;
using alxtest::eventsOf;

void fill (juce::MidiBuffer& buffer, const std::vector<Event>& events)
{
    // Cleared first so each block carries only the events given for it.
    buffer.clear();

    for (auto& e : events)
        buffer.addEvent (e.bytes.data(), (int) e.bytes.size(), e.position);
}

// Standard MIDI status bytes: note-on on channel 1 (0x90) and channel 3 (0x92), timing clock, a
// short system exclusive, start, continue and stop.
const std::vector<juce::uint8> noteOnCh1 { 0x90, 60, 100 };
const std::vector<juce::uint8> noteOnCh3 { 0x92, 62, 80 };
const std::vector<juce::uint8> clockTick { 0xf8 };
const std::vector<juce::uint8> sysex { 0xf0, 0x7d, 0x01, 0xf7 };
const std::vector<juce::uint8> startMessage { 0xfa };
const std::vector<juce::uint8> continueMessage { 0xfb };
const std::vector<juce::uint8> stopMessage { 0xfc };

std::vector<juce::uint8> songPosition (int sixteenths)
{
    // The pointer carries a 14-bit count of sixteenth notes, low seven bits first: 16 gives 0xf2,
    // 16, 0 and 200 gives 0xf2, 72, 1.
    return { 0xf2, (juce::uint8) (sixteenths & 0x7f), (juce::uint8) ((sixteenths >> 7) & 0x7f) };
}

/** Records what the "Track" source asks for and plays one note on channel 5 at offset 3. */
struct RecordingTrackRenderer : public AlxMidiTrackRenderer
{
    void renderTrack (int fileIndex, int trackIndex, double ppqPosition, int numSamples,
                      double samplesPerQuarter, int quartersPerBar, juce::MidiBuffer& out) override
    {
        calls.push_back ({ fileIndex, trackIndex, ppqPosition, numSamples, samplesPerQuarter, quartersPerBar });
        // Channel 5 note 64 at sample 3 appears in the block as 0x94, 64, 127, as the track test
        // expects.
        out.addEvent (juce::MidiMessage::noteOn (5, 64, (juce::uint8) 127), 3);
    }

    struct Call
    {
        int fileIndex, trackIndex;
        double ppqPosition;
        int numSamples;
        double samplesPerQuarter;
        int quartersPerBar;
    };

    std::vector<Call> calls;
};

class FakePlayHead : public juce::AudioPlayHead
{
public:
    // Always reports playing at 120 bpm at quarter note 8, so a transport following it has a host
    // play head.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo p;
        p.setBpm (120.0);
        p.setPpqPosition (8.0);
        p.setIsPlaying (true);
        return p;
    }
};
} // namespace

//==============================================================================
/** The program module, the transport (stopped timer, 48 kHz) and the MIDI input group on a bare
    container, in the root's creation order, with the input's three pins wired to cables of the
    test's own. Devices "Keys" and "Pads" are present on the fake device layer; the group believes
    it runs as a VST 2 plug-in. The tempo is 120 bpm: 24000 samples per quarter note.
*/
class AlxMidiInput : public ::testing::Test
{
protected:
    void SetUp() override
    {
        program = std::make_unique<AlxProgramModule> (&container);
        program->initialise();

        transport = std::make_unique<AlxTransportModule> (&container);
        transport->initialise();
        // With the transport's timer stopped, its state changes come only from the blocks and from
        // pumping in the test.
        transport->stopTimer();

        auto layer = std::make_unique<alxtest::FakeMidiInputBackend>();
        // The layer moves into the group; this pointer stays valid while the group exists.
        devices = layer.get();
        devices->addDevice ("Keys");
        devices->addDevice ("Pads");

        AlxMidiInputGroupModule::Setup setup;
        setup.backend = std::move (layer);
        setup.wrapperType = juce::AudioProcessor::wrapperType_VST;
        group = std::make_unique<AlxMidiInputGroupModule> (&container, std::move (setup));
        group->initialise();

        input = group->getInput (0);
        input->getHostMidiPin()->connect (&hostCable);
        input->getKeyboardPin()->connect (&keyboardCable);
        input->getMidiOutputPin()->connect (&outputCable);
        input->connect();

        // At 120 bpm and 48 kHz a quarter note is 48000 × 60 / 120 = 24000 samples, the figure the
        // expectations below use.
        transport->prepareToPlay (48000.0, blockSize);
        transport->setBpm (120.0f);
        group->prepareToPlay (48000.0, blockSize);

        transport->getStateParameter()->addSink (&stateSink);
        container.getBroadcastParameter()->addSink (&broadcastSink);
        // Clears whatever setup posted, so the sinks start empty.
        settle();
    }

    void TearDown() override
    {
        // Sinks come off and the input disconnects before the modules go, in reverse order of
        // creation.
        container.getBroadcastParameter()->removeSink (&broadcastSink);
        transport->getStateParameter()->removeSink (&stateSink);
        input->disconnect();
        group.reset();
        transport.reset();
        program.reset();
        alxtest::pumpMessages();
    }

    void settle()
    {
        alxtest::pumpMessages();
        stateSink.received.clear();
        broadcastSink.received.clear();
    }

    AlxMidiInputDeviceManager& manager() const { return *group->getDeviceManager(); }
    AlxMidiFromDeviceDomain* sources() const { return group->getDomainSet()->getDeviceDomain(); }
    AlxTransportStateDomain* states() const { return transport->getDomainSet()->getTransportStateDomain(); }

    /** Without notification: the value changes, nothing is posted. */
    static void choose (AlxParameter* parameter, const juce::String& text)
    {
        // An ASSERT in a void helper returns from the helper only; the calling test carries on.
        auto* value = parameter->getDomain()->findByText (text);
        ASSERT_NE (value, nullptr) << text;
        parameter->setValue (value, AlxChangeSource::userInterface, false, false);
    }

    // Change source 0 and no notification: the transport sees the new state without a message.
    void setState (AlxValue* state) { transport->getStateParameter()->setValue (state, 0, false, false); }

    /** Runs one block of the input module over these host events; returns the rewritten block. */
    std::vector<Event> block (const std::vector<Event>& hostEvents = {}, int numSamples = blockSize)
    {
        fill (*hostCable.getObject(), hostEvents);
        input->processBlock (numSamples);
        return eventsOf (*hostCable.getObject());
    }

    // Reads the keyboard state the module writes through its keyboard pin.
    bool held (int channel, int note) const { return keyboardCable.getObject()->isNoteOn (channel, note); }

    int count (const alxtest::RecordingSink& sink, int kind) const
    {
        int n = 0;

        for (auto& r : sink.received)
            n += r.kind == kind ? 1 : 0;

        return n;
    }

    /** Opens the devices and rebuilds the source list, as the settings dialog and the panel do. */
    void openDevices (const juce::StringArray& names)
    {
        for (auto& n : names)
            manager().setDeviceOpen (n, true);

        // Rebuilding the source list makes the opened devices choosable: with the VST host at 2,
        // "Keys" is 3 and "Pads" is 4.
        group->updateDeviceDomain();
        settle();
    }

    AlxModuleContainer container;
    AlxMidiCable hostCable { new juce::MidiBuffer(), true };
    AlxMidiKeyboardCable keyboardCable { new juce::MidiKeyboardState(), true };
    AlxMidiCable outputCable { new juce::MidiBuffer(), true };

    std::unique_ptr<AlxProgramModule> program;
    std::unique_ptr<AlxTransportModule> transport;
    std::unique_ptr<AlxMidiInputGroupModule> group;
    AlxMidiInputModule* input = nullptr;
    alxtest::FakeMidiInputBackend* devices = nullptr;

    alxtest::RecordingSink stateSink, broadcastSink;
};

//==============================================================================
TEST_F (AlxMidiInput, TakesItsPlaceInTheModuleTreeWithItsPinsAndParameters)
{
    EXPECT_EQ (container.findModule (AlxModuleId::midiInputGroup), group.get());
    EXPECT_EQ (container.findModule (AlxModuleId::midiInput), input);
    // The fixed module id under which the container finds the input.
    EXPECT_EQ (input->getId(), 300100);

    auto* map = container.getParameterMap();
    // The source, channel and track parameters are global under ids -5, -6 and -7, while the group
    // itself holds no global parameter.
    EXPECT_EQ (map->getParameter (-5), input->getSourceParameter());
    EXPECT_EQ (map->getParameter (-6), input->getChannelParameter());
    EXPECT_EQ (map->getParameter (-7), input->getTrackParameter());
    EXPECT_EQ (input->getGlobalParameterSet()->getParameterByIndex (AlxMidiInputModule::sourceParameterIndex), input->getSourceParameter());
    EXPECT_EQ (input->getGlobalParameterSet()->getParameterByIndex (AlxMidiInputModule::trackParameterIndex), input->getTrackParameter());
    EXPECT_EQ (group->getGlobalParameterSet()->size(), 0);

    EXPECT_EQ (input->getSourceParameter()->getDisplayName(), "Midi In");
    EXPECT_EQ (input->getSourceParameter()->getValue()->getText(), "Track");
    EXPECT_EQ (input->getChannelParameter()->getValue()->getText(), "All");

    ASSERT_EQ (input->getPins().size(), 3u);
    EXPECT_TRUE (input->getHostMidiPin()->isInput());
    EXPECT_TRUE (input->getKeyboardPin()->isOutput());
    EXPECT_TRUE (input->getMidiOutputPin()->isOutput());
}

TEST_F (AlxMidiInput, ReplacesTheHostBlockWithTheChosenSourceAndFiltersByChannel)
{
    // The last event lies at 600, past the 512-sample block.
    const std::vector<Event> hostBlock { { noteOnCh1, 0 }, { noteOnCh3, 10 }, { clockTick, 20 }, { sysex, 30 }, { noteOnCh3, 600 } };

    struct Case
    {
        const char* source;
        const char* channel;
        std::vector<Event> expectedBlock;
        bool holdsCh1, holdsCh3;
    };

    // "Not connected" empties the block, and the host source with "All" passes it unchanged. A
    // channel filter drops only notes of other channels and keeps clock and sysex, which have no
    // channel.
    const Case cases[] = {
        { "Not connected", "All", {}, false, false },
        { "Not connected", "3", {}, false, false },
        { "VST host", "All", hostBlock, true, true },
        { "VST host", "3", { { noteOnCh3, 10 }, { clockTick, 20 }, { sysex, 30 } }, false, true },
        { "VST host", "1", { { noteOnCh1, 0 }, { clockTick, 20 }, { sysex, 30 } }, true, false },
        { "Track", "All", {}, false, false }, // the transport is Armed: the track is silent
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.source) + ", channel " + c.channel);
        choose (input->getSourceParameter(), c.source);
        choose (input->getChannelParameter(), c.channel);
        // Cleared so the held-key checks see only this case's block.
        keyboardCable.clear();

        EXPECT_EQ (block (hostBlock), c.expectedBlock);
        EXPECT_EQ (held (1, 60), c.holdsCh1);
        EXPECT_EQ (held (3, 62), c.holdsCh3);

        // The MIDI output pin gets the block's events before its end.
        auto expectedCopy = c.expectedBlock;
        // The output pin gets only events before the block size, so the event at 600 stays in the
        // host block but is not copied.
        expectedCopy.erase (std::remove_if (expectedCopy.begin(), expectedCopy.end(), [] (const Event& e) { return e.position >= blockSize; }),
                            expectedCopy.end());
        EXPECT_EQ (eventsOf (*outputCable.getObject()), expectedCopy);
    }
}

TEST_F (AlxMidiInput, PlaysTheChosenTrackOnlyWhilePlayingWithoutTheChannelFilter)
{
    auto renderer = std::make_unique<RecordingTrackRenderer>();
    auto* tracks = renderer.get();
    input->setTrackRenderer (std::move (renderer));

    // Settled so the track list's change messages are handled before the track is chosen.
    group->getDomainSet()->getTrackDomain()->setTracks ({ "One", "Two" }, {});
    settle();
    choose (input->getSourceParameter(), "Track");
    choose (input->getTrackParameter(), "Two");
    choose (input->getChannelParameter(), "1");

    // The track is read for the block's own position: 2.5 quarter notes on the internal clock.
    transport->positionInfo.bpm = 120.0;
    // 60000 samples at 24000 per quarter is the 2.5 expected below; a 7/8 bar is 3.5 quarters and
    // is expected as the whole number 3.
    transport->positionInfo.timeSigNumerator = 7;
    transport->positionInfo.timeSigDenominator = 8;
    transport->samplePosition = 60000.0;

    // While armed the track renders nothing and the host's note is replaced as well.
    EXPECT_TRUE (block ({ { noteOnCh1, 0 } }).empty()) << "Armed";
    EXPECT_TRUE (tracks->calls.empty());

    setState (states()->playing);
    const auto played = block ({ { noteOnCh1, 0 } });

    // The channel filter is set to 1, yet the track's channel 5 note passes: the filter does not
    // apply to a track.
    EXPECT_EQ (played, (std::vector<Event> { { { 0x94, 64, 127 }, 3 } }));
    EXPECT_TRUE (held (5, 64));
    EXPECT_FALSE (held (1, 60));

    ASSERT_EQ (tracks->calls.size(), 1u);
    const auto& call = tracks->calls[0];
    // The expected file and track indices for "Two", the second loaded track.
    EXPECT_EQ (call.fileIndex, 1);
    EXPECT_EQ (call.trackIndex, 0);
    EXPECT_EQ (call.ppqPosition, 2.5);
    EXPECT_EQ (call.numSamples, blockSize);
    EXPECT_EQ (call.samplesPerQuarter, 24000.0);
    EXPECT_EQ (call.quartersPerBar, 3);

    // A zero-sample block must not call the renderer at all.
    block ({}, 0);
    EXPECT_EQ (tracks->calls.size(), 1u) << "an empty block renders nothing";
}

TEST_F (AlxMidiInput, SongPositionStartContinueAndStopDriveTheTransport)
{
    struct Case
    {
        const char* name;
        // Member pointers name the transport states, so the table can be built before a domain
        // exists.
        AlxValue* AlxTransportStateDomain::*stateBefore;
        std::vector<Event> events;
        double expectedSamplePosition;
        int expectedClockCount;
        AlxValue* AlxTransportStateDomain::*stateAfter;
    };

    // A position no MIDI message sets; an expectation equal to it means the position was left
    // alone.
    constexpr double untouched = 1234.0;

    // A sixteenth is six clocks and a quarter of a quarter note: pointer 16 is 4 quarters, 96000
    // samples and 96 clocks, and pointer 4 is 24000 and 24. The second case leans on the pointer
    // left by the first. Stop moves playing to armed and armed to stopped. A stopped transport
    // ignores everything, an event at the block's end is handled, one past it ends the scan, and a
    // two-byte pointer is ignored.
    const Case cases[] = {
        { "pointer then start", &AlxTransportStateDomain::armed, { { songPosition (16), 0 }, { startMessage, 1 } }, 96000.0, 96, &AlxTransportStateDomain::playing },
        { "start re-applies the last pointer", &AlxTransportStateDomain::armed, { { startMessage, 0 } }, 96000.0, 96, &AlxTransportStateDomain::playing },
        { "pointer 0 then start", &AlxTransportStateDomain::armed, { { songPosition (0), 0 }, { startMessage, 0 } }, 0.0, 0, &AlxTransportStateDomain::playing },
        { "continue keeps the position", &AlxTransportStateDomain::armed, { { continueMessage, 0 } }, untouched, 0, &AlxTransportStateDomain::playing },
        { "start while playing", &AlxTransportStateDomain::playing, { { songPosition (4), 0 }, { startMessage, 0 } }, 24000.0, 24, &AlxTransportStateDomain::playing },
        { "stop while playing", &AlxTransportStateDomain::playing, { { stopMessage, 0 } }, untouched, 0, &AlxTransportStateDomain::armed },
        { "stop while armed", &AlxTransportStateDomain::armed, { { stopMessage, 0 } }, untouched, 0, &AlxTransportStateDomain::stopped },
        { "a stopped transport ignores everything", &AlxTransportStateDomain::stopped,
          { { songPosition (16), 0 }, { startMessage, 0 }, { continueMessage, 0 }, { clockTick, 0 }, { clockTick, 0 }, { clockTick, 0 }, { clockTick, 0 }, { clockTick, 0 }, { clockTick, 0 } },
          untouched, 0, &AlxTransportStateDomain::stopped },
        { "an event at the block's end is handled", &AlxTransportStateDomain::armed, { { continueMessage, blockSize } }, untouched, 0, &AlxTransportStateDomain::playing },
        { "an event after the block's end ends the scan", &AlxTransportStateDomain::armed, { { continueMessage, blockSize + 1 } }, untouched, 0, &AlxTransportStateDomain::armed },
        { "a short pointer is ignored", &AlxTransportStateDomain::armed, { { { 0xf2, 16 }, 0 } }, untouched, 0, &AlxTransportStateDomain::armed },
    };

    choose (input->getSourceParameter(), "VST host");

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        setState (states()->*c.stateBefore);
        transport->samplePosition = untouched;
        // Position and clock count are reset per case, but the last pointer carries over from the
        // case before.
        input->setClockCount (0);

        block (c.events);
        EXPECT_EQ (transport->samplePosition, c.expectedSamplePosition);
        EXPECT_EQ (input->getClockCount(), c.expectedClockCount);

        // In the block that carries them, whether or not the message thread runs.
        EXPECT_EQ (transport->isRolling(), states()->*c.stateAfter == states()->playing);
        EXPECT_EQ (transport->isRollingStopped(), states()->*c.stateAfter == states()->stopped);

        settle();
        EXPECT_EQ (transport->getStateParameter()->getValue(), states()->*c.stateAfter);
    }
}

TEST_F (AlxMidiInput, EverySixthClockRealignsTheSongPositionUnlessTheHostLeads)
{
    choose (input->getSourceParameter(), "VST host");
    setState (states()->playing);
    transport->samplePosition = 0.0;

    const std::vector<Event> fiveClocks (5, Event { clockTick, 0 });
    block (fiveClocks);
    // Five clocks are counted but do not move the position.
    EXPECT_EQ (transport->samplePosition, 0.0);
    EXPECT_EQ (input->getClockCount(), 5);

    block ({ { clockTick, 0 } });
    // The sixth clock realigns: one sixteenth is 24000 / 4 = 6000 samples.
    EXPECT_EQ (transport->samplePosition, 6000.0) << "6 ticks = 1/4 quarter note at 24000 samples per quarter";

    // A song position re-seeds the count: 16 sixteenths = 96 ticks, then 6 more.
    block ({ { songPosition (16), 0 } });
    EXPECT_EQ (input->getClockCount(), 96);
    block (std::vector<Event> (6, Event { clockTick, 0 }));
    // 96 + 6 = 102 clocks is 17 sixteenths, 17 × 6000 = 102000 samples.
    EXPECT_EQ (transport->samplePosition, 102000.0);

    // Following the host's play head, the ticks are only counted.
    FakePlayHead playHead;
    transport->setDetachedPlayHead (&playHead);
    // One transport block lets it take the play head's position before the clocks arrive.
    transport->processBlock (blockSize);
    transport->samplePosition = 777.0;

    block (std::vector<Event> (6, Event { clockTick, 0 }));
    // The clocks are still counted, 102 + 6 = 108, but the position set by the test stays.
    EXPECT_EQ (input->getClockCount(), 108);
    EXPECT_EQ (transport->samplePosition, 777.0);

    transport->setDetachedPlayHead (nullptr);
}

TEST_F (AlxMidiInput, ClockCountAfterASongPositionIsSixTicksPerSixteenth)
{
    // 130 bpm at 44.1 kHz: samples per quarter note is not a whole number.
    transport->prepareToPlay (44100.0, blockSize);
    transport->positionInfo.bpm = 130.0;
    choose (input->getSourceParameter(), "VST host");
    setState (states()->armed);

    block ({ { songPosition (16), 0 } });

    // 44100 × 60 / 130 ≈ 20353.85 samples per quarter; four quarters ≈ 81415.38, expected floored
    // to 81415.
    const double spq = 44100.0 / (130.0 / 60.0);
    EXPECT_EQ (transport->samplePosition, std::floor (spq * 4.0));
    EXPECT_EQ (input->getClockCount(), 96);
    EXPECT_EQ (input->getLastSongPosition(), 16);
}

TEST_F (AlxMidiInput, RemembersTheVelocityOfTheLastNoteOn)
{
    choose (input->getSourceParameter(), "VST host");

    block ({ { { 0x90, 60, 100 }, 0 } });
    // Velocity is kept as a fraction of 127.
    EXPECT_FLOAT_EQ (input->getLastVelocity(), 100.0f / 127.0f);

    block ({ { { 0x90, 60, 0 }, 0 } });
    // A note-on with velocity 0 releases the key and leaves the remembered velocity alone.
    EXPECT_FLOAT_EQ (input->getLastVelocity(), 100.0f / 127.0f) << "velocity 0 is a note-off";
    EXPECT_FALSE (held (1, 60));

    input->prepareToPlay (48000.0, blockSize);
    // Preparing the module again clears the remembered velocity.
    EXPECT_EQ (input->getLastVelocity(), 0.0f);
}

TEST_F (AlxMidiInput, ANewSourceChannelOrTrackReleasesTheKeysAndRewindsInTheNextBlock)
{
    struct Case
    {
        int parameterIndex;
        const char* to;
        const char* back;
    };

    // Each change and its way back are both changes.
    const Case cases[] = {
        { AlxMidiInputModule::channelParameterIndex, "1", "All" },
        { AlxMidiInputModule::sourceParameterIndex, "Keys", "VST host" },
    };

    // "Keys" must be open and in the source list before it can be chosen.
    openDevices ({ "Keys" });
    choose (input->getSourceParameter(), "VST host");
    choose (input->getChannelParameter(), "All");
    block();

    for (auto& c : cases)
    {
        for (auto* text : { c.to, c.back })
        {
            SCOPED_TRACE (text);
            setState (states()->playing);
            // Each change's reset is handled in the following block, so this one finishes the
            // previous round before the key is pressed.
            block(); // lets a reset of the previous round pass
            // The key is written straight into the keyboard state, so it is held whichever source
            // is chosen.
            keyboardCable.getObject()->noteOn (1, 60, 0.8f); // a key held, whatever the source
            transport->samplePosition = 5000.0;
            // Cleared so the check below sees a reset caused by this change alone.
            transport->setResetPending (false);
            ASSERT_TRUE (held (1, 60));
            ASSERT_GT (input->getLastVelocity(), 0.0f);

            // No message is needed, and none is delivered: the block sees the new value.
            choose (input->getGlobalParameterSet()->getParameterByIndex (c.parameterIndex), text);
            // The value was set without a message, so this block alone must notice the change and
            // act on it.
            block();

            EXPECT_FALSE (held (1, 60));
            EXPECT_EQ (input->getLastVelocity(), 0.0f);
            // The position returns to 0 because the transport is playing.
            EXPECT_EQ (transport->samplePosition, 0.0) << "a playing transport goes back to 0";
            EXPECT_TRUE (transport->isResetPending()) << "every other module handles a reset after its next block";
        }
    }
}

TEST_F (AlxMidiInput, MessagesOfItsParametersWithoutANewValueChangeNothing)
{
    // Kinds that carry no new value, posted for all three parameters; none may release keys,
    // rewind or broadcast a reset.
    const int kinds[] = {
        AlxMessageKind::valueChanged | AlxChangeSource::internal, // a value resent after a state load
        AlxMessageKind::valueChanged | AlxChangeSource::domain,
        AlxMessageKind::wheelTargetChanged,
        AlxMessageKind::gestureChanged | AlxChangeSource::internal,
        AlxMessageKind::domainListChanged,
    };

    choose (input->getSourceParameter(), "VST host");
    setState (states()->playing);
    // Holds note 60 on channel 1 and sets a nonzero last velocity for the checks in the loop.
    block ({ { noteOnCh1, 0 } });

    for (int kind : kinds)
    {
        SCOPED_TRACE (juce::String::toHexString (kind));
        // Set in every round so a rewind in that round would show as 0.
        transport->samplePosition = 5000.0;

        for (int index : { AlxMidiInputModule::sourceParameterIndex, AlxMidiInputModule::channelParameterIndex,
                           AlxMidiInputModule::trackParameterIndex })
            input->getGlobalParameterSet()->getParameterByIndex (index)->postMessage (kind);

        alxtest::pumpMessages();
        block();

        EXPECT_TRUE (held (1, 60));
        EXPECT_GT (input->getLastVelocity(), 0.0f);
        EXPECT_EQ (transport->samplePosition, 5000.0);
        EXPECT_EQ (count (broadcastSink, AlxMessageKind::reset), 0);
    }
}

TEST_F (AlxMidiInput, AResetReleasesTheHeldKeysAtTheEndOfTheNextBlock)
{
    choose (input->getSourceParameter(), "VST host");
    block ({ { noteOnCh1, 0 } });

    // The reset reaches the input only as a message, so its pending flag is set after pumping.
    transport->postReset();
    alxtest::pumpMessages();
    EXPECT_TRUE (input->isResetPending());
    EXPECT_TRUE (held (1, 60)) << "not before the next block";

    // The release happens during this block, which also clears the pending flag.
    block();
    EXPECT_FALSE (held (1, 60));
    EXPECT_FALSE (input->isResetPending());

    // Keys still held at the source sound again only with their next note-on.
    block ({ { noteOnCh3, 0 } });
    EXPECT_TRUE (held (3, 62));
    EXPECT_FALSE (held (1, 60));
}

TEST_F (AlxMidiInput, HeldKeysFromADeviceReachTheKeyboardFilteredByChannel)
{
    openDevices ({ "Keys", "Pads" });
    choose (input->getSourceParameter(), "Pads");
    // "Pads" is index 4, after "Keys" at 3.
    EXPECT_EQ (input->getSourceParameter()->getValueIndex(), 4);

    // The block selects the device; the host's own events are replaced.
    EXPECT_TRUE (block ({ { noteOnCh1, 0 } }).empty());
    EXPECT_EQ (manager().getSelectedInputName(), "Pads");

    devices->send ("Keys", juce::MidiMessage::noteOn (2, 40, (juce::uint8) 100));
    devices->send ("Pads", juce::MidiMessage::noteOn (2, 50, (juce::uint8) 100));
    devices->send ("Pads", juce::MidiMessage::noteOn (3, 51, (juce::uint8) 100));
    block();
    // Only the selected device reaches the module, so the note sent to "Keys" is not held.
    EXPECT_FALSE (held (2, 40));
    EXPECT_TRUE (held (2, 50));
    EXPECT_TRUE (held (3, 51));

    choose (input->getChannelParameter(), "3");
    keyboardCable.clear();
    devices->send ("Pads", juce::MidiMessage::noteOn (2, 52, (juce::uint8) 100));
    devices->send ("Pads", juce::MidiMessage::noteOn (3, 53, (juce::uint8) 100));
    devices->send ("Pads", juce::MidiMessage::midiClock());

    std::vector<std::vector<juce::uint8>> received;

    for (auto& e : block())
        received.push_back (e.bytes);

    // With channel 3 chosen, the channel 2 note is dropped while the channel 3 note-on (0x92) and
    // the clock pass, in the order sent.
    EXPECT_EQ (received, (std::vector<std::vector<juce::uint8>> { { 0x92, 53, 100 }, { 0xf8 } }));
    EXPECT_FALSE (held (2, 52));
    EXPECT_TRUE (held (3, 53));
}

TEST_F (AlxMidiInput, DeviceMidiWaitsThroughAnEmptyBlockAndIsDroppedWhenNotTheSource)
{
    openDevices ({ "Keys" });
    choose (input->getSourceParameter(), "Keys");
    block();

    // An empty block leaves the queue for the next one.
    devices->send ("Keys", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100));
    // A zero-sample block leaves the queued message; the next full block delivers it.
    EXPECT_TRUE (block ({}, 0).empty());
    EXPECT_EQ (block().size(), 1u);
    EXPECT_TRUE (held (1, 60));

    // What the device sends while another source is chosen is not replayed later.
    choose (input->getSourceParameter(), "VST host");
    devices->send ("Keys", juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100));
    // Messages sent while another source is chosen are thrown away, not kept for later.
    block();
    choose (input->getSourceParameter(), "Keys");
    EXPECT_TRUE (block().empty());
    EXPECT_FALSE (held (1, 61));

    // Nor is what a device sent before it was closed.
    devices->send ("Keys", juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100));
    // Closing the device drops what it sent before the close.
    manager().setDeviceOpen ("Keys", false);
    EXPECT_TRUE (block().empty());
    EXPECT_FALSE (held (1, 62));
}

TEST_F (AlxMidiInput, MidiClockFromADeviceDrivesTheTransport)
{
    openDevices ({ "Keys" });
    choose (input->getSourceParameter(), "Keys");
    block();

    devices->send ("Keys", juce::MidiMessage::songPositionPointer (8));
    devices->send ("Keys", juce::MidiMessage::midiStart());
    block();

    // Pointer 8 is 2 quarters, 2 × 24000 = 48000 samples.
    EXPECT_EQ (transport->samplePosition, 48000.0);
    settle();
    // The playing state reaches the state parameter only after messages are pumped.
    EXPECT_TRUE (transport->isPlaying());
}

TEST_F (AlxMidiInput, BankStateCarriesTheOpenDevicesAndTheSourceFindsItsDeviceAgain)
{
    openDevices ({ "Keys", "Pads" });
    choose (input->getSourceParameter(), "Pads");

    // The program flag yields no extension at all, so only bank states carry devices.
    EXPECT_EQ (group->createExtensionXml (true, 0), nullptr) << "program states carry no devices";
    const auto bank = group->createStateXml (false, 0);

    manager().closeAllDevices();
    // With the devices closed and the list rebuilt, the source falls back to "Track".
    group->updateDeviceDomain();
    settle();
    EXPECT_EQ (input->getSourceParameter()->getValue()->getText(), "Track");

    // Applying the bank reopens both devices in the saved order and lets the source find "Pads" at
    // index 4 again.
    group->applyStateXml (*bank, false, 0, false);
    juce::StringArray open;
    manager().getOpenDeviceNames (open);
    EXPECT_EQ (open, (juce::StringArray { "Keys", "Pads" }));
    EXPECT_EQ (input->getSourceParameter()->getValue()->getText(), "Pads");
    EXPECT_EQ (input->getSourceParameter()->getValueIndex(), 4);

    // A program state leaves the devices alone; an "ext" without a list closes them all.
    juce::XmlElement ext ("ext");
    // With the program flag the extension is ignored and both devices stay open.
    group->applyExtensionXml (ext, true, 0, false);
    manager().getOpenDeviceNames (open);
    EXPECT_EQ (open.size(), 2);

    // Without it, an extension lacking a device list closes every device, and the source list
    // shrinks back to its three fixed entries.
    group->applyExtensionXml (ext, false, 0, false);
    manager().getOpenDeviceNames (open);
    EXPECT_TRUE (open.isEmpty());
    EXPECT_EQ (sources()->getNumValues(), 3);
}
