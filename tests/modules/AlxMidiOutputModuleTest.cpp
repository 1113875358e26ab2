#include "modules/AlxMidiOutputDeviceManager.h"
#include "modules/AlxMidiOutputGroupModule.h"
#include "modules/AlxMidiOutputModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"
#include "support/AlxTestSupport.h"
#include "modules/AlxMidiOutputFakeDevices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <vector>

namespace
{
using Bytes = std::vector<juce::uint8>;

struct Event
{
    int position;
    Bytes bytes;

    bool operator== (const Event& other) const { return position == other.position && bytes == other.bytes; }
};

std::ostream& operator<< (std::ostream& os, const Event& e)
{
    os << "@" << e.position << ":";

    for (auto b : e.bytes)
        os << " " << std::hex << (int) b << std::dec;

    return os;
}

std::vector<Event> eventsOf (const juce::MidiBuffer& buffer)
{
    std::vector<Event> events;

    for (const auto m : buffer)
        events.push_back ({ m.samplePosition, Bytes (m.data, m.data + m.numBytes) });

    return events;
}

Event noteOn (int position, int channelIndex, int note) { return { position, { (juce::uint8) (0x90 | channelIndex), (juce::uint8) note, 100 } }; }
Event noteOff (int position, int channelIndex, int note) { return { position, { (juce::uint8) (0x80 | channelIndex), (juce::uint8) note, 0 } }; }
Event clock (int position) { return { position, { 0xf8 } }; }

/** The sixteen All Notes Off of a change or a reset, as they leave on the routing channel. */
std::vector<Event> allNotesOffOn (int channelIndex)
{
    return std::vector<Event> (16, Event { 0, { (juce::uint8) (0xb0 | channelIndex), 123, 0 } });
}

//==============================================================================
/** A bare container with the output group (and optionally a transport before it), cables in
    the three pins and a fake device layer with the devices "Desk" and "Rack".
*/
struct OutputRig
{
    explicit OutputRig (bool withTransport = false)
    {
        backend->addDevice ("Desk");
        backend->addDevice ("Rack");

        if (withTransport)
        {
            transport = std::make_unique<AlxTransportModule> (&container);
            transport->initialise();
        }

        group = std::make_unique<AlxMidiOutputGroupModule> (&container, AlxMidiOutputGroupModule::Setup { std::move (ownedBackend), juce::AudioProcessor::wrapperType_VST });
        group->initialise();
        output = group->getOutput (0);

        output->getPins()[AlxMidiOutputModule::inputPin]->connect (&inputCable);
        output->getPins()[AlxMidiOutputModule::hostPin]->connect (&hostCable);
        output->getPins()[AlxMidiOutputModule::synthPin]->connect (&synthCable);
    }

    ~OutputRig()
    {
        alxtest::pumpMessages();
        group.reset();
        transport.reset();
    }

    void prepare() { group->prepareToPlay (44100.0, blockSize); }

    void openDevice (const juce::String& name)
    {
        group->getDeviceManager()->setDeviceOpen (name, true);
        group->updateDeviceDomain();
        alxtest::pumpMessages();
    }

    void selectDestination (const juce::String& text)
    {
        auto* p = output->getDestinationParameter();
        const juce::ScopedLock sl (p->getLock());
        auto* v = p->getDomain()->findByText (text);
        ASSERT_NE (v, nullptr) << text;
        p->setValue (v, AlxChangeSource::userInterface, false, true);
    }

    void selectChannel (int channelIndex)
    {
        auto* p = output->getChannelParameter();
        const juce::ScopedLock sl (p->getLock());
        p->setValue (p->getDomain()->getValueAt (channelIndex), AlxChangeSource::userInterface, false, true);
    }

    /** One block: the trigger's events in, the host's own MIDI already in the host buffer. */
    void runBlock (const std::vector<Event>& in = {}, int numSamples = blockSize)
    {
        inputCable.getObject()->clear();

        for (auto& e : in)
            inputCable.getObject()->addEvent (e.bytes.data(), (int) e.bytes.size(), e.position);

        // What the host delivered is never passed on.
        const juce::uint8 hostNote[] = { 0x90, 40, 90 };
        hostCable.getObject()->addEvent (hostNote, 3, 0);

        output->processBlock (numSamples);
    }

    std::vector<Event> host() const { return eventsOf (*hostCable.getObject()); }
    std::vector<Event> synth() const { return eventsOf (*synthCable.getObject()); }

    std::vector<Event> sentTo (const juce::String& device) const
    {
        std::vector<Event> events;

        for (auto& bytes : backend->record (device)->sentMessages())
            events.push_back ({ 0, bytes });

        return events;
    }

    static constexpr int blockSize = 256;

    std::unique_ptr<alxtest::FakeMidiOutputBackend> ownedBackend = std::make_unique<alxtest::FakeMidiOutputBackend>();
    alxtest::FakeMidiOutputBackend* backend = ownedBackend.get();
    AlxModuleContainer container;
    std::unique_ptr<AlxTransportModule> transport;
    std::unique_ptr<AlxMidiOutputGroupModule> group;
    AlxMidiOutputModule* output = nullptr;
    AlxMidiCable inputCable { new juce::MidiBuffer(), true };
    AlxMidiCable hostCable { new juce::MidiBuffer(), true };
    AlxMidiCable synthCable { new juce::MidiBuffer(), true };
};
} // namespace

//==============================================================================
TEST (AlxMidiOutputModule, HasThreeMidiPinsAndTwoGlobalParametersOnTheGroupsDomains)
{
    OutputRig rig;
    auto* output = rig.output;

    EXPECT_EQ (rig.container.findModule (AlxModuleId::midiOutputGroup), rig.group.get());
    EXPECT_EQ (rig.container.findModule (AlxModuleId::midiOutput), output);
    EXPECT_EQ (output->getMidiOutputGroupModule(), rig.group.get());
    EXPECT_TRUE (rig.group->getGlobalParameterSet()->getParameters().empty());
    EXPECT_TRUE (rig.group->getPins().empty());

    const auto& pins = output->getPins();
    ASSERT_EQ (pins.size(), 3u);

    const bool inputs[] = { true, false, false };

    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NE (dynamic_cast<AlxMidiPin*> (pins[i]), nullptr) << i;
        EXPECT_EQ (pins[i]->isInput(), inputs[i]) << i;
        EXPECT_EQ (pins[i]->isOutput(), ! inputs[i]) << i;
    }

    // The first two global ids of the container, in this order; labels come from the domains.
    auto* destination = output->getDestinationParameter();
    auto* channel = output->getChannelParameter();
    auto* domains = rig.group->getDomainSet();
    EXPECT_EQ (destination->getId(), -1);
    EXPECT_EQ (channel->getId(), -2);
    EXPECT_EQ (destination->getDomain(), domains->getDomain (0));
    EXPECT_EQ (channel->getDomain(), domains->getDomain (1));
    EXPECT_EQ (destination->getShortName(), "Midi Out");
    EXPECT_EQ (channel->getLongName(), "Midi output channel");
    EXPECT_EQ (rig.container.getParameterMap()->getParameter (-1), destination);
    EXPECT_EQ (rig.container.getParameterMap()->getParameter (-2), channel);
    EXPECT_EQ (destination->getValue()->getText(), "Built-in synth");
    EXPECT_EQ (channel->getValue()->getText(), "1");
}

TEST (AlxMidiOutputModule, RoutesTheBlockToTheChosenDestinationOnTheChosenChannel)
{
    struct Case
    {
        const char* destination;
        bool toHost, toSynth, toDesk;
    };

    const Case cases[] = {
        { "Built-in synth", false, true, false },
        { "VST host", true, false, false },
        { "Not connected", false, false, false },
        { "Desk", false, false, true },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.destination);
        OutputRig rig;
        rig.openDevice ("Desk");
        rig.selectDestination (c.destination);
        rig.selectChannel (2);
        alxtest::pumpMessages();
        rig.prepare();

        // The trigger writes on channel 1; system messages keep their status.
        rig.runBlock ({ clock (0), noteOn (10, 0, 60), noteOff (20, 0, 60) });

        const std::vector<Event> expected = { clock (0), noteOn (10, 2, 60), noteOff (20, 2, 60) };
        EXPECT_EQ (rig.host(), c.toHost ? expected : std::vector<Event>());
        EXPECT_EQ (rig.synth(), c.toSynth ? expected : std::vector<Event>());

        std::vector<Event> deskExpected;

        if (c.toDesk)
            for (auto& e : expected)
                deskExpected.push_back ({ 0, e.bytes });

        EXPECT_EQ (rig.sentTo ("Desk"), deskExpected);
        EXPECT_EQ (rig.sentTo ("Rack").size(), 0u);

        // An empty block clears the host's own MIDI as well.
        rig.runBlock();
        EXPECT_TRUE (rig.host().empty());
        EXPECT_TRUE (rig.synth().empty());
    }
}

TEST (AlxMidiOutputModule, KeepsEventsBeyondTheBlockForLaterBlocks)
{
    OutputRig rig;
    rig.prepare();
    const int n = OutputRig::blockSize;
    const int latest = std::numeric_limits<int>::max();

    rig.runBlock ({ noteOn (0, 0, 60),
                    noteOff (n, 0, 60),
                    noteOn (n + 100, 0, 62),
                    noteOff (3 * n + 5, 0, 62),
                    noteOn (-1, 0, 70),              // late: dropped
                    noteOn (latest - n, 0, 71) });   // beyond what can be carried: dropped

    EXPECT_EQ (rig.synth(), (std::vector<Event> { noteOn (0, 0, 60) }));

    // A pending note-off at 0 goes out before a new note at the same position.
    rig.runBlock ({ noteOn (0, 0, 64) });
    EXPECT_EQ (rig.synth(), (std::vector<Event> { noteOff (0, 0, 60), noteOn (0, 0, 64), noteOn (100, 0, 62) }));

    rig.runBlock();
    EXPECT_TRUE (rig.synth().empty());

    rig.runBlock();
    EXPECT_EQ (rig.synth(), (std::vector<Event> { noteOff (5, 0, 62) }));

    // Nothing else was kept, and a new prepare forgets what waits.
    rig.runBlock ({ noteOff (n + 1, 0, 64) });
    EXPECT_TRUE (rig.synth().empty());
    rig.group->releaseResources();
    rig.prepare();
    rig.runBlock();
    EXPECT_TRUE (rig.synth().empty());
}

TEST (AlxMidiOutputModule, ADestinationChangeSendsAllNotesOffToThePreviousDestinationThenRewinds)
{
    OutputRig rig (true);
    rig.prepare();

    alxtest::RecordingSink transportCommands;
    rig.transport->getStateParameter()->addSink (&transportCommands);

    rig.runBlock ({ noteOn (0, 0, 60), noteOff (2 * OutputRig::blockSize + 7, 0, 60) });
    EXPECT_EQ (rig.synth(), (std::vector<Event> { noteOn (0, 0, 60) }));

    rig.selectDestination ("VST host");

    // The change block: All Notes Off on the old channel to the old destination; its own notes
    // are dropped, the waiting note-off is kept. The song rewinds at once: the other modules
    // reset after their next block, this one starts the next block with its reset.
    rig.runBlock ({ noteOn (3, 0, 61) });
    EXPECT_EQ (rig.synth(), allNotesOffOn (0));
    EXPECT_TRUE (rig.host().empty());
    EXPECT_TRUE (rig.output->isResetPending());
    EXPECT_TRUE (rig.transport->isResetPending());

    // The reset: All Notes Off to the new destination, in place of the block (the waiting
    // note-off included, which it covers).
    rig.runBlock ({ noteOn (4, 0, 62) });
    EXPECT_EQ (rig.host(), allNotesOffOn (0));
    EXPECT_TRUE (rig.synth().empty());
    EXPECT_FALSE (rig.output->isResetPending());

    rig.runBlock ({ noteOn (5, 0, 63) });
    EXPECT_EQ (rig.host(), (std::vector<Event> { noteOn (5, 0, 63) }));

    // None of it needed the message thread: no command was posted, and delivering what is
    // queued changes nothing more.
    alxtest::pumpMessages (8);
    const auto kinds = transportCommands.kinds();
    EXPECT_EQ (std::count (kinds.begin(), kinds.end(), (int) AlxMessageKind::transportRewind), 0);
    EXPECT_FALSE (rig.output->isResetPending());

    rig.runBlock ({ noteOn (6, 0, 64) });
    EXPECT_EQ (rig.host(), (std::vector<Event> { noteOn (6, 0, 64) }));

    rig.transport->getStateParameter()->removeSink (&transportCommands);
}

TEST (AlxMidiOutputModule, AChannelChangeSendsAllNotesOffOnTheOldChannel)
{
    OutputRig rig;
    rig.prepare();
    rig.runBlock ({ noteOn (0, 0, 60) });
    EXPECT_EQ (rig.synth(), (std::vector<Event> { noteOn (0, 0, 60) }));

    rig.selectChannel (9);
    rig.runBlock ({ noteOn (1, 0, 61) });
    EXPECT_EQ (rig.synth(), allNotesOffOn (0));

    // The rewind's reset: All Notes Off on the new channel.
    rig.runBlock ({ noteOn (2, 0, 62) });
    EXPECT_EQ (rig.synth(), allNotesOffOn (9));

    rig.runBlock ({ noteOn (2, 0, 62), clock (3) });
    EXPECT_EQ (rig.synth(), (std::vector<Event> { noteOn (2, 9, 62), clock (3) }));
}

TEST (AlxMidiOutputModule, AResetReplacesTheBlockWithAllNotesOffAndKeepsWhatWaits)
{
    OutputRig rig;
    rig.selectChannel (4);
    alxtest::pumpMessages();
    rig.prepare();
    rig.runBlock ({ noteOn (0, 0, 60), noteOff (2 * OutputRig::blockSize + 9, 0, 60) });

    rig.container.getBroadcastParameter()->postMessage (AlxMessageKind::reset);
    alxtest::pumpMessages();
    ASSERT_TRUE (rig.output->isResetPending());

    rig.runBlock ({ noteOn (1, 0, 61) });
    EXPECT_EQ (rig.synth(), allNotesOffOn (4));
    EXPECT_FALSE (rig.output->isResetPending());

    rig.runBlock();
    EXPECT_EQ (rig.synth(), (std::vector<Event> { noteOff (9, 4, 60) }));
}

TEST (AlxMidiOutputModule, OnlyNewValuesOfItsParametersRewindTheTransport)
{
    OutputRig rig (true);
    rig.prepare();
    rig.runBlock();
    rig.transport->setResetPending (false);

    // Messages without a new value: a click that makes the combo the wheel target, a gesture,
    // the enabled flag, a value resent after a state load. Nothing rewinds.
    for (auto* p : { rig.output->getDestinationParameter(), rig.output->getChannelParameter() })
    {
        p->postWheelTargetChanged();
        p->postGestureChanged (AlxChangeSource::userInterface);
        p->postEnabledChanged (AlxChangeSource::internal);
        p->postValueChanged (AlxChangeSource::internal);
    }

    alxtest::pumpMessages (8);
    rig.runBlock();
    EXPECT_FALSE (rig.output->isResetPending());
    EXPECT_FALSE (rig.transport->isResetPending());

    // A new value does, in the next block, without the message thread.
    rig.selectChannel (3);
    rig.runBlock();
    EXPECT_TRUE (rig.output->isResetPending());
    EXPECT_TRUE (rig.transport->isResetPending());
}

TEST (AlxMidiOutputModule, SendsToAnOpenDeviceAndNothingOnceItIsClosed)
{
    OutputRig rig;
    rig.openDevice ("Desk");
    rig.openDevice ("Rack");
    rig.selectDestination ("Rack");
    alxtest::pumpMessages();
    rig.prepare();

    rig.runBlock ({ noteOn (0, 0, 60), clock (5), noteOff (OutputRig::blockSize, 0, 60) });
    EXPECT_EQ (rig.sentTo ("Rack"), (std::vector<Event> { { 0, noteOn (0, 0, 60).bytes }, { 0, clock (5).bytes } }));
    EXPECT_TRUE (rig.host().empty());
    EXPECT_TRUE (rig.synth().empty());

    // Closing another device moves Rack to a new index; it is found again by its name.
    rig.group->getDeviceManager()->setDeviceOpen ("Desk", false);
    rig.runBlock();
    EXPECT_EQ (rig.sentTo ("Rack").size(), 3u);
    EXPECT_EQ (rig.sentTo ("Desk").size(), 0u);

    // Closed: nothing more reaches it, even before the list is rebuilt.
    rig.group->getDeviceManager()->setDeviceOpen ("Rack", false);
    rig.runBlock ({ noteOn (0, 0, 64) });
    EXPECT_EQ (rig.sentTo ("Rack").size(), 3u);
    EXPECT_TRUE (rig.host().empty());
    EXPECT_TRUE (rig.synth().empty());

    // Once the list is rebuilt the destination falls back to the synthesiser (a routing change:
    // All Notes Off to the device that is gone, then to the synthesiser).
    rig.group->updateDeviceDomain();
    alxtest::pumpMessages();
    EXPECT_EQ (rig.output->getDestinationParameter()->getValue()->getText(), "Built-in synth");
    rig.runBlock();
    rig.runBlock();
    rig.runBlock ({ noteOn (0, 0, 65) });
    EXPECT_EQ (rig.synth(), (std::vector<Event> { noteOn (0, 0, 65) }));
}
