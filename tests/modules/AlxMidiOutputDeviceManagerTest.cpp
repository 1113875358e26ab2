/*
 * Tests the MIDI output domains, the device manager and the group module, all over a fake backend
 * that lets them name devices, refuse opens and count opens, closes and sent messages per device.
 * The domain set builds the destination list from fixed entries followed by open device names,
 * plus a sixteen-entry channel list. The manager opens and closes devices by name, keeps them in
 * opening order, broadcasts change messages and writes and reads that list as XML. The group
 * module links the manager to the destination list and parameter, and restores devices from bank
 * state before the destination. Tests deliver pending messages with alxtest::pumpMessages before
 * checking anything that arrives asynchronously.
 */
#include "modules/AlxMidiOutputDeviceManager.h"
#include "modules/AlxMidiOutputDomains.h"
#include "modules/AlxMidiOutputGroupModule.h"
#include "modules/AlxMidiOutputModule.h"
#include "support/AlxTestSupport.h"
#include "modules/AlxMidiOutputFakeDevices.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// Counts change callbacks; the tests read and reset the count, so each check sees only the
// broadcasts since the previous one.
struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Returns the names in the manager's own order, so a comparison checks opening order as well as
// membership.
juce::StringArray openNames (const AlxMidiOutputDeviceManager& manager)
{
    juce::StringArray names;
    manager.getOpenDeviceNames (names);
    return names;
}

juce::StringArray listTexts (const AlxDomain& domain)
{
    juce::StringArray texts;

    for (auto* v : domain.getValues())
        texts.add (v->getText());

    return texts;
}

// Devices are added in the order given; callers take a raw pointer to the backend before moving
// ownership into a manager, so they can still read its records.
std::unique_ptr<alxtest::FakeMidiOutputBackend> fakeDevices (std::initializer_list<const char*> names)
{
    auto backend = std::make_unique<alxtest::FakeMidiOutputBackend>();

    for (auto* name : names)
        backend->addDevice (name);

    return backend;
}

// The result is null for malformed text, and callers dereference it, so every literal passed here
// must be well-formed.
std::unique_ptr<juce::XmlElement> parse (const char* xml)
{
    return juce::parseXML (juce::String (xml));
}

/** A group over the fake devices "Desk", "Rack" and "Pad" in a bare container. */
struct GroupRig
{
    // Adds the devices through the raw pointer before ownership moves into the Setup; the VST
    // wrapper gives the device list a host entry at index 2, so devices start at index 3.
    GroupRig()
    {
        for (auto* name : { "Desk", "Rack", "Pad" })
            backend->addDevice (name);

        group = std::make_unique<AlxMidiOutputGroupModule> (&container, AlxMidiOutputGroupModule::Setup { std::move (ownedBackend), juce::AudioProcessor::wrapperType_VST });
        group->initialise();
    }

    // Delivers messages still pending from the test while the group exists, then destroys it.
    ~GroupRig()
    {
        alxtest::pumpMessages();
        group.reset();
    }

    AlxMidiOutputDeviceManager& manager() { return *group->getDeviceManager(); }
    // Domain 0 of the set is the device domain, as the first domain test shows.
    AlxDomain& deviceDomain() { return *group->getDomainSet()->getDomain (0); }

    // Declared before backend so that backend is initialised from this pointer before the
    // constructor moves it away; backend then still points at the fake for reading records.
    std::unique_ptr<alxtest::FakeMidiOutputBackend> ownedBackend = std::make_unique<alxtest::FakeMidiOutputBackend>();
    alxtest::FakeMidiOutputBackend* backend = ownedBackend.get();
    AlxModuleContainer container;
    std::unique_ptr<AlxMidiOutputGroupModule> group;
};
} // namespace

//==============================================================================
TEST (AlxMidiToDeviceDomain, ListsTheFixedEntriesThenTheOpenDevices)
{
    for (bool withHost : { true, false })
    {
        SCOPED_TRACE (withHost ? "as a VST plug-in" : "standalone");
        AlxMidiOutputDomainSet set (withHost ? juce::AudioProcessor::wrapperType_VST : juce::AudioProcessor::wrapperType_Standalone);
        // The cast gives access to the device-specific index accessors that the base domain lacks.
        auto& domain = *static_cast<AlxMidiToDeviceDomain*> (set.getDomain (0));

        EXPECT_EQ (domain.getName(), "Midi Out");
        EXPECT_EQ (domain.getLongName(), "Midi Output Device");
        EXPECT_EQ (domain.getDescription(), "Midi device we send our output to");
        EXPECT_FALSE (domain.hasIndexValues());
        EXPECT_TRUE (domain.hasDisplayValues());
        EXPECT_EQ (domain.getKind(), AlxDomainKind::combo);
        ASSERT_EQ (domain.getCommands().size(), 1u);
        EXPECT_EQ (domain.getCommands()[0]->text, "Configure...");
        EXPECT_EQ (domain.getCommands()[0]->id, 10);

        // Device names go after the fixed entries, never before them.
        domain.setDeviceNames ({ "Desk", "Rack" });

        // With a host the list is 5 entries: host at 2, first device at 3; without one, 4 entries
        // with the first device at 2.
        const juce::StringArray expected = withHost ? juce::StringArray { "Not connected", "Built-in synth", "VST host", "Desk", "Rack" }
                                                    : juce::StringArray { "Not connected", "Built-in synth", "Desk", "Rack" };
        EXPECT_EQ (listTexts (domain), expected);
        EXPECT_EQ (domain.getNotConnectedIndex(), 0);
        EXPECT_EQ (domain.getSynthIndex(), 1);
        EXPECT_EQ (domain.getHostIndex(), withHost ? 2 : -1);
        EXPECT_EQ (domain.getFirstDeviceIndex(), withHost ? 3 : 2);
        EXPECT_EQ (domain.getDefaultValue()->getText(), "Built-in synth");

        const int n = domain.getNumValues();

        // Every entry's id and index equal its list position, which is how stored values map back
        // to entries.
        for (int i = 0; i < n; ++i)
        {
            auto* v = domain.getValueAt (i);
            EXPECT_EQ (v->getId(), i);
            EXPECT_EQ (v->getIndex(), i);
            EXPECT_EQ (v->getListText(), v->getText());
            EXPECT_EQ (v->getNumber(), 0.0);
        }

        // Positions are index over count: with the host, the last of 5 entries sits at 4/5 = 0.8;
        // standalone, 3/4 = 0.75.
        EXPECT_FLOAT_EQ (domain.getValueAt (n - 1)->getPosition(), (float) (n - 1) / (float) n);
        EXPECT_EQ (domain.getValueAt (0)->getDescription(), "Not connected");
        EXPECT_EQ (domain.getValueAt (1)->getDescription(), "Connected to internal synth");
        EXPECT_EQ (domain.getValueAt (n - 1)->getDescription(), "Rack");

        if (withHost)
        {
            EXPECT_EQ (domain.getValueAt (2)->getDescription(), "Connected to host application hosting VST plug-in");
        }
    }
}

TEST (AlxMidiToDeviceDomain, OffersTheHostEntryOnlyInsideAVstHost)
{
    // Only VST and VST3 get the host entry; with no devices set the list holds just the fixed
    // entries, 3 or 2.
    const std::pair<juce::AudioProcessor::WrapperType, bool> cases[] = {
        { juce::AudioProcessor::wrapperType_VST, true },
        { juce::AudioProcessor::wrapperType_VST3, true },
        { juce::AudioProcessor::wrapperType_AudioUnit, false },
        { juce::AudioProcessor::wrapperType_Standalone, false },
        { juce::AudioProcessor::wrapperType_Undefined, false },
    };

    for (auto& [wrapper, expected] : cases)
    {
        EXPECT_EQ (alxMidiOutputHasHostEntry (wrapper), expected) << (int) wrapper;
        EXPECT_EQ (AlxMidiOutputDomainSet (wrapper).getDomain (0)->getNumValues(), expected ? 3 : 2) << (int) wrapper;
    }

    // By default the set follows the wrapper that created the plug-in.
    const auto saved = juce::PluginHostType::jucePlugInClientCurrentWrapperType;
    // Overwrites a process-wide static; the checks in between use EXPECT rather than ASSERT, so
    // the restore below still runs when one fails.
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = juce::AudioProcessor::wrapperType_VST;
    EXPECT_EQ (AlxMidiOutputDomainSet().getDomain (0)->getValueAt (2)->getText(), "VST host");
    juce::PluginHostType::jucePlugInClientCurrentWrapperType = saved;
}

TEST (AlxMidiToChannelDomain, HasSixteenChannelsStoredById)
{
    AlxMidiOutputDomainSet set (juce::AudioProcessor::wrapperType_VST);
    auto& domain = *set.getDomain (1);

    EXPECT_EQ (domain.getName(), "Channel");
    EXPECT_EQ (domain.getLongName(), "Midi output channel");
    EXPECT_EQ (domain.getDescription(), "Midi channel we are sending output to");
    EXPECT_TRUE (domain.hasIndexValues());
    ASSERT_EQ (domain.getNumValues(), 16);
    EXPECT_EQ (domain.getDefaultValue()->getText(), "1");

    // Texts run 1 to 16 while ids run 0 to 15; e.g. channel "16" has id 15 and position 15/16 =
    // 0.9375.
    for (int i = 0; i < 16; ++i)
    {
        auto* v = domain.getValueAt (i);
        EXPECT_EQ (v->getText(), juce::String (i + 1));
        EXPECT_EQ (v->getId(), i);
        EXPECT_EQ (v->getIndex(), i);
        EXPECT_FLOAT_EQ (v->getPosition(), (float) i / 16.0f);
        EXPECT_TRUE (v->getDescription().isEmpty());
    }
}

//==============================================================================
TEST (AlxMidiOutputDeviceManager, OpensAndClosesByNameAndBroadcastsOnlyRealAttempts)
{
    auto devices = fakeDevices ({ "Desk", "Rack", "Broken" });
    auto* backend = devices.get();
    // Broken exists in the backend but refuses to open, unlike Pad, which does not exist at all.
    backend->refuseToOpen ("Broken");

    AlxMidiOutputDeviceManager manager (std::move (devices));
    ChangeCounter changes;
    manager.addChangeListener (&changes);

    // Delivers pending broadcasts, then returns and clears the count so the next call starts from
    // zero.
    auto broadcasts = [&]
    {
        alxtest::pumpMessages();
        const int n = changes.count;
        changes.count = 0;
        return n;
    };

    manager.setDeviceOpen ("Rack", true);
    manager.setDeviceOpen ("Desk", true);
    // The order follows opening, not the backend's order; getDeviceIndex is the position in this
    // open list and matches names case-sensitively.
    EXPECT_EQ (openNames (manager), (juce::StringArray { "Rack", "Desk" }));
    EXPECT_EQ (manager.getDeviceIndex ("Desk"), 1);
    EXPECT_EQ (manager.getDeviceIndex ("desk"), -1);
    // At least one, since two change messages sent before delivery may arrive as a single
    // broadcast.
    EXPECT_GE (broadcasts(), 1);

    // Already in that state: nothing changes and nothing is broadcast.
    manager.setDeviceOpen ("Desk", true);
    manager.setDeviceOpen ("Pad", false);
    EXPECT_EQ (broadcasts(), 0);
    // One open confirms that asking to open an open device never reaches the backend again.
    EXPECT_EQ (backend->record ("Desk")->numOpens, 1);

    // A missing or refusing device is not added, but the attempt is still broadcast.
    manager.setDeviceOpen ("Pad", true);
    EXPECT_EQ (broadcasts(), 1);
    manager.setDeviceOpen ("Broken", true);
    EXPECT_EQ (broadcasts(), 1);
    EXPECT_EQ (openNames (manager), (juce::StringArray { "Rack", "Desk" }));

    // Sending by index; an index outside the list sends nothing.
    const auto note = juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100);
    // Index 1 is Desk in the open list; 2 is past its two entries and -1 is negative, so only Desk
    // receives.
    manager.sendMessage (1, note);
    manager.sendMessage (2, note);
    manager.sendMessage (-1, note);
    EXPECT_EQ (backend->record ("Desk")->numSent(), 1);
    EXPECT_EQ (backend->record ("Rack")->numSent(), 0);

    manager.closeAllDevices();
    EXPECT_TRUE (openNames (manager).isEmpty());
    EXPECT_EQ (backend->record ("Desk")->numCloses, 1);
    EXPECT_EQ (backend->record ("Rack")->numCloses, 1);

    manager.removeChangeListener (&changes);
}

TEST (AlxMidiOutputDeviceManager, WritesAndReadsTheOpenDevicesInOpeningOrder)
{
    AlxMidiOutputDeviceManager writer (fakeDevices ({ "Desk", "Rack" }));
    // With nothing open the root element is written with no children.
    EXPECT_EQ (writer.createXml()->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<midiOutputDeviceManager/>");

    writer.setDeviceOpen ("Rack", true);
    writer.setDeviceOpen ("Desk", true);
    auto xml = writer.createXml();
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<midiOutputDeviceManager><midiOutput name=\"Rack\"/><midiOutput name=\"Desk\"/></midiOutputDeviceManager>");
    writer.closeAllDevices();

    struct Case
    {
        const char* xml;
        juce::StringArray expected;
    };

    // Root and child tags match case-insensitively and other children are skipped; a device
    // missing from the backend is skipped; the attribute name must be exactly "name"; a different
    // root opens nothing.
    const Case cases[] = {
        { "<midiOutputDeviceManager><midiOutput name=\"Rack\"/><midiOutput name=\"Desk\"/></midiOutputDeviceManager>", { "Rack", "Desk" } },
        { "<MIDIOUTPUTDEVICEMANAGER><MidiOutput name=\"Desk\"/><other name=\"Rack\"/></MIDIOUTPUTDEVICEMANAGER>", { "Desk" } },
        { "<midiOutputDeviceManager><midiOutput name=\"Gone\"/><midiOutput name=\"Rack\"/></midiOutputDeviceManager>", { "Rack" } },
        { "<midiOutputDeviceManager><midiOutput Name=\"Desk\"/></midiOutputDeviceManager>", {} },
        { "<midiInputDeviceManager><midiOutput name=\"Desk\"/></midiInputDeviceManager>", {} },
    };

    AlxMidiOutputDeviceManager reader (fakeDevices ({ "Desk", "Rack" }));

    for (auto& c : cases)
    {
        // Whatever was open before is closed first.
        reader.setDeviceOpen ("Desk", true);
        reader.applyXml (parse (c.xml).get());
        EXPECT_EQ (openNames (reader), c.expected) << c.xml;
    }

    reader.setDeviceOpen ("Desk", true);
    // A null element closes every device and opens none.
    reader.applyXml (nullptr);
    EXPECT_TRUE (openNames (reader).isEmpty());
}

//==============================================================================
TEST (AlxMidiOutputGroupModule, ABankStateRestoresTheDevicesBeforeTheDestination)
{
    GroupRig rig;
    auto* destination = rig.group->getOutput (0)->getDestinationParameter();

    // Saved with Rack open and chosen.
    rig.manager().setDeviceOpen ("Rack", true);
    // The device list must include Rack before findByText can find it.
    rig.group->updateDeviceDomain();
    {
        // The parameter's lock is held across setValue, as in every selection in these tests.
        const juce::ScopedLock sl (destination->getLock());
        destination->setValue (rig.deviceDomain().findByText ("Rack"), AlxChangeSource::userInterface, false, false);
    }

    // With the first argument false a bank state is written, and it carries the devices; the
    // extension for a program state (true) is null.
    auto saved = rig.group->createStateXml (false, 0);
    EXPECT_EQ (rig.group->createExtensionXml (true, 0), nullptr);

    // Loaded where Desk is open: Desk closes, Rack opens, and the destination finds it by text
    // at its new place in the list.
    rig.manager().closeAllDevices();
    rig.manager().setDeviceOpen ("Desk", true);
    rig.manager().setDeviceOpen ("Pad", true);
    rig.group->updateDeviceDomain();
    alxtest::pumpMessages();

    // The devices are restored first, so when the destination looks up "Rack" by text the list
    // already holds it at index 3, after Not connected, Built-in synth and VST host.
    rig.group->applyStateXml (*saved, false, 0, false);
    EXPECT_EQ (openNames (rig.manager()), (juce::StringArray { "Rack" }));
    EXPECT_EQ (listTexts (rig.deviceDomain()), (juce::StringArray { "Not connected", "Built-in synth", "VST host", "Rack" }));
    EXPECT_EQ (destination->getValue()->getText(), "Rack");
    EXPECT_EQ (destination->getValueIndex(), 3);

    // A program state carries no devices and leaves them open.
    rig.group->applyExtensionXml (*parse ("<ext><midiOutputDeviceManager/></ext>"), true, 0, false);
    EXPECT_EQ (openNames (rig.manager()), (juce::StringArray { "Rack" }));
}

TEST (AlxMidiOutputGroupModule, ABankListingAMissingDeviceOpensOnlyThePresentOne)
{
    GroupRig rig;

    // Gone is not in the backend and is skipped; only Pad opens.
    rig.group->applyExtensionXml (*parse ("<ext><midiOutputDeviceManager><midiOutput name=\"Gone\"/>"
                                          "<midiOutput name=\"Pad\"/></midiOutputDeviceManager></ext>"),
                                  false, 0, false);
    EXPECT_EQ (openNames (rig.manager()), (juce::StringArray { "Pad" }));
    EXPECT_EQ (listTexts (rig.deviceDomain()), (juce::StringArray { "Not connected", "Built-in synth", "VST host", "Pad" }));

    // An "ext" without a child, or with another one, closes every device.
    for (auto* ext : { "<ext/>", "<ext><somethingElse/></ext>" })
    {
        rig.manager().setDeviceOpen ("Desk", true);
        rig.group->applyExtensionXml (*parse (ext), false, 0, false);
        EXPECT_TRUE (openNames (rig.manager()).isEmpty()) << ext;
        // Three entries means only the fixed ones remain, host entry included.
        EXPECT_EQ (rig.deviceDomain().getNumValues(), 3) << ext;
    }
}

TEST (AlxMidiOutputGroupModule, TheDestinationFollowsItsTextOrFallsBackToTheSynthesiser)
{
    GroupRig rig;
    auto* destination = rig.group->getOutput (0)->getDestinationParameter();
    // Selects by list text under the parameter's lock, as a user choice.
    auto select = [&] (const char* text)
    {
        const juce::ScopedLock sl (destination->getLock());
        destination->setValue (rig.deviceDomain().findByText (text), AlxChangeSource::userInterface, false, false);
    };

    rig.manager().setDeviceOpen ("Desk", true);
    rig.manager().setDeviceOpen ("Rack", true);
    rig.group->updateDeviceDomain();
    alxtest::pumpMessages();
    select ("Rack");
    // Desk sits at 3 and Rack at 4, after the three fixed entries.
    EXPECT_EQ (destination->getValueIndex(), 4);

    rig.manager().setDeviceOpen ("Desk", false);
    rig.group->updateDeviceDomain();

    // Until the list message arrives the old index stands; beyond the list it reads the default.
    EXPECT_EQ (destination->getValue()->getText(), "Built-in synth");
    // Once the list message is delivered, the destination finds Rack by its text at its new index
    // 3.
    alxtest::pumpMessages();
    EXPECT_EQ (destination->getValue()->getText(), "Rack");
    EXPECT_EQ (destination->getValueIndex(), 3);

    rig.manager().setDeviceOpen ("Rack", false);
    rig.group->updateDeviceDomain();
    alxtest::pumpMessages();
    // With Rack gone there is no matching text, so the destination falls back to the synthesiser
    // default.
    EXPECT_EQ (destination->getValue()->getText(), "Built-in synth");
}

TEST (AlxMidiOutputGroupModule, ABlockNeverSendsToAnotherDeviceNorClosesOneWhileDevicesCloseAndOpen)
{
    GroupRig rig;
    auto* output = rig.group->getOutput (0);

    // 200 controller events at sample offsets 0 to 199, with values wrapping at 128.
    juce::MidiBuffer events;

    for (int i = 0; i < 200; ++i)
        events.addEvent (juce::MidiMessage::controllerEvent (1, 1, i % 128), i);

    std::atomic<bool> stop { false };
    // Sends the same buffer to Rack by name repeatedly while the main thread reorders and closes
    // devices.
    std::thread audio ([&]
                       {
                           while (! stop.load())
                               output->sendToDevice ("Rack", events, 256);
                       });

    auto rack = rig.backend->record ("Rack");

    // Rack sits between Desk and Pad; closing Desk moves Pad into Rack's old place. Go on until
    // Rack has received a good number of blocks meanwhile.
    for (int i = 0; i < 200 || (rack->numSent() < 20 * events.getNumEvents() && i < 200000); ++i)
    {
        // Runs at least 200 rounds and stops once Rack has received 20 × 200 = 4000 messages, or
        // at 200000 rounds; each round reopens all three in order and closes Desk, so Pad moves
        // into Rack's old position.
        rig.manager().closeAllDevices();

        for (auto* name : { "Desk", "Rack", "Pad" })
            rig.manager().setDeviceOpen (name, true);

        rig.manager().setDeviceOpen ("Desk", false);

        // Every 40th round closes Rack and waits 1 ms; an unchanged count shows the audio thread
        // sent nothing to it after the close returned.
        if (i % 40 == 0)
        {
            rig.manager().setDeviceOpen ("Rack", false);
            const int sentWhenClosed = rig.backend->record ("Rack")->numSent();
            juce::Thread::sleep (1);
            EXPECT_EQ (rig.backend->record ("Rack")->numSent(), sentWhenClosed);
        }
    }

    // The audio thread is stopped and joined before the counts are read, so they no longer change.
    stop = true;
    audio.join();

    // Desk and Pad never receive, even though Pad takes the index Rack had before Desk closed.
    EXPECT_EQ (rig.backend->record ("Desk")->numSent(), 0);
    EXPECT_EQ (rig.backend->record ("Pad")->numSent(), 0);
    EXPECT_GT (rig.backend->record ("Rack")->numSent(), 0);

    rig.manager().closeAllDevices();

    // Every close was recorded on the test's main thread; none ran on the audio thread.
    for (auto* name : { "Desk", "Rack", "Pad" })
        for (auto& thread : rig.backend->record (name)->closingThreads)
            EXPECT_EQ (thread, std::this_thread::get_id()) << name;
}
