/*
 * Tests the MIDI input device manager on the fake device layer. It checks that registered
 * callbacks get only the selected open input's messages, that open and close attempts broadcast
 * changes, and that selection is by exact name with a generation counter. It also checks saving
 * and restoring the open list as XML, and that closing stops delivery from a device thread. The
 * fixture hands the layer to the manager but keeps a raw pointer to drive sends and count ports.
 * broadcasts() pumps the message loop before reading, so notifications posted for the message
 * thread are counted.
 */
#include "modules/AlxMidiInputDeviceManager.h"
#include "support/AlxTestSupport.h"
#include "modules/AlxMidiInputFakeDevices.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
// Each callback adds one; the fixture reads the total and resets it to zero through broadcasts().
struct CountingChangeListener : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

// Wraps the out-parameter call so an expectation can compare the list directly, in the order the
// manager reports it.
juce::StringArray openNames (const AlxMidiInputDeviceManager& manager)
{
    juce::StringArray names;
    manager.getOpenDeviceNames (names);
    return names;
}

// Compares messages by their raw bytes alone, so the time stamps the fake layer adds do not affect
// equality.
std::vector<juce::uint8> bytesOf (const juce::MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}
} // namespace

//==============================================================================
/** A manager on the fake device layer with devices "A", "B" and "C" present, the recording
    callback registered and a listener counting the change broadcasts.
*/
class AlxMidiInputDeviceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The pointer does not own the layer; it stays valid until TearDown resets the manager,
        // which takes ownership below.
        auto layer = std::make_unique<alxtest::FakeMidiInputBackend>();
        devices = layer.get();
        devices->addDevice ("A");
        devices->addDevice ("B");
        devices->addDevice ("C");
        // "C" is listed but openDevice returns null for it, so opening it is a failed attempt.
        devices->refuseToOpen ("C");

        manager = std::make_unique<AlxMidiInputDeviceManager> (std::move (layer));
        manager->addInputCallback (&callback);
        manager->addChangeListener (&changes);
    }

    void TearDown() override
    {
        // The listener is removed before the manager is destroyed, and messages are pumped
        // afterwards so nothing posted earlier arrives at a later test.
        manager->removeChangeListener (&changes);
        manager.reset();
        alxtest::pumpMessages();
    }

    // Pumping first delivers queued change messages; zeroing afterwards makes each call count only
    // what happened since the previous call.
    int broadcasts()
    {
        alxtest::pumpMessages();
        const int n = changes.count;
        changes.count = 0;
        return n;
    }

    alxtest::FakeMidiInputBackend* devices = nullptr;
    std::unique_ptr<AlxMidiInputDeviceManager> manager;
    alxtest::RecordingMidiInputCallback callback;
    CountingChangeListener changes;
};

TEST_F (AlxMidiInputDeviceManagerTest, PassesOnlyTheSelectedInputsMessagesAndDropsActiveSensing)
{
    manager->setDeviceOpen ("A", true);
    manager->setDeviceOpen ("B", true);
    manager->selectInput ("B");

    // true means A's port exists and is started, so the message reached the manager and its
    // absence from the recording is the manager's filtering.
    EXPECT_TRUE (devices->send ("A", juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100)));
    devices->send ("B", juce::MidiMessage::noteOn (2, 61, (juce::uint8) 90));
    devices->send ("B", juce::MidiMessage (0xfe));
    devices->send ("B", juce::MidiMessage::midiClock());
    devices->send ("B", juce::MidiMessage::midiStart());
    devices->send ("B", juce::MidiMessage::songPositionPointer (16));

    const auto received = callback.messages();
    // Of B's five messages only the 0xfe active-sensing byte is dropped; the channel 2 note-on has
    // status 0x91, and song position 16 is 16, 0 as low and high seven bits.
    ASSERT_EQ (received.size(), 4u);
    EXPECT_EQ (bytesOf (received[0]), (std::vector<juce::uint8> { 0x91, 61, 90 }));
    EXPECT_EQ (bytesOf (received[1]), (std::vector<juce::uint8> { 0xf8 }));
    EXPECT_EQ (bytesOf (received[2]), (std::vector<juce::uint8> { 0xfa }));
    EXPECT_EQ (bytesOf (received[3]), (std::vector<juce::uint8> { 0xf2, 16, 0 }));

    // A removed callback hears nothing more.
    manager->removeInputCallback (&callback);
    // The clock is sent after removal, and the count must stay at the four recorded before.
    devices->send ("B", juce::MidiMessage::midiClock());
    EXPECT_EQ (callback.size(), 4);
}

TEST_F (AlxMidiInputDeviceManagerTest, BroadcastsEveryOpenOrCloseAttemptThatIsNotANoOp)
{
    struct Step
    {
        const char* name;
        bool open;
        int expectedBroadcasts;
        juce::StringArray expectedOpen;
    };

    // Repeating the current state broadcasts nothing, while a missing or refusing device still
    // broadcasts once although the open list stays the same.
    const Step steps[] = {
        { "A", true, 1, { "A" } },
        { "A", true, 0, { "A" } },        // already open
        { "B", false, 0, { "A" } },       // already closed
        { "Missing", true, 1, { "A" } },  // no such device: nothing opens, still broadcast
        { "C", true, 1, { "A" } },        // the device refuses to open
        { "B", true, 1, { "A", "B" } },
        { "A", false, 1, { "B" } },
    };

    for (auto& step : steps)
    {
        SCOPED_TRACE (juce::String (step.name) + (step.open ? " open" : " close"));
        manager->setDeviceOpen (step.name, step.open);
        EXPECT_EQ (broadcasts(), step.expectedBroadcasts);
        EXPECT_EQ (openNames (*manager), step.expectedOpen);
    }

    // After the last step only B is open, so exactly one fake port is left.
    EXPECT_EQ (devices->getNumOpenPorts(), 1);
}

TEST_F (AlxMidiInputDeviceManagerTest, SelectsByExactNameAndClosingTheSelectedInputSelectsNone)
{
    manager->setDeviceOpen ("A", true);
    manager->setDeviceOpen ("B", true);

    // The generation is only compared for change, never for a particular value.
    const auto g0 = manager->getSelectionGeneration();

    // An empty name, a name differing only in case and an absent name all leave nothing selected.
    for (auto* unknown : { "", "b", "Missing" })
    {
        manager->selectInput (unknown);
        EXPECT_EQ (manager->getSelectedInputName(), juce::String()) << unknown;
    }

    EXPECT_EQ (manager->getSelectionGeneration(), g0) << "selecting none while none is selected changes nothing";

    manager->selectInput ("A");
    EXPECT_EQ (manager->getSelectedInputName(), "A");
    const auto g1 = manager->getSelectionGeneration();
    EXPECT_NE (g1, g0);

    // The no-wait variant is held to the same rule: reselecting the current input keeps the
    // generation.
    manager->selectInputWithoutWaiting ("A");
    EXPECT_EQ (manager->getSelectionGeneration(), g1) << "the same input again is no change";

    manager->selectInputWithoutWaiting ("B");
    EXPECT_EQ (manager->getSelectedInputName(), "B");
    const auto g2 = manager->getSelectionGeneration();
    EXPECT_NE (g2, g1);

    manager->setDeviceOpen ("A", false);
    EXPECT_EQ (manager->getSelectedInputName(), "B") << "closing another input keeps the selection";
    EXPECT_EQ (manager->getSelectionGeneration(), g2);

    // Closing the selected input clears the selection and counts as a selection change.
    manager->setDeviceOpen ("B", false);
    EXPECT_EQ (manager->getSelectedInputName(), juce::String());
    EXPECT_NE (manager->getSelectionGeneration(), g2);

    // Re-opened, the input is not selected again by itself.
    manager->setDeviceOpen ("B", true);
    devices->send ("B", juce::MidiMessage::midiClock());
    EXPECT_EQ (callback.size(), 0);
}

TEST_F (AlxMidiInputDeviceManagerTest, SavesTheOpenInputsInOpeningOrderAndRestoresThePresentOnes)
{
    manager->setDeviceOpen ("B", true);
    manager->setDeviceOpen ("A", true);

    auto xml = manager->createXml();
    // The saved list follows opening order, B before A, not name order.
    EXPECT_EQ (xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
               "<midiInputDeviceManager><midiInput name=\"B\"/><midiInput name=\"A\"/></midiInputDeviceManager>");

    manager->closeAllDevices();
    EXPECT_TRUE (openNames (*manager).isEmpty());
    EXPECT_EQ (devices->getNumOpenPorts(), 0);

    // Restoring reopens the saved devices in the saved order after every port was closed.
    manager->applyXml (xml.get());
    EXPECT_EQ (openNames (*manager), (juce::StringArray { "B", "A" }));

    manager->closeAllDevices();
    EXPECT_EQ (manager->createXml()->getNumChildElements(), 0);
}

TEST_F (AlxMidiInputDeviceManagerTest, AppliesTheDeviceListWithCaseFreeTagsAndAnExactAttributeName)
{
    struct Case
    {
        const char* xml; // empty: a null element
        juce::StringArray expectedOpen;
    };

    // Tag names match regardless of case while the attribute must be exactly "name". Absent
    // devices and foreign child tags are skipped, and a wrong root or a null element opens
    // nothing.
    const Case cases[] = {
        { "<MIDIINPUTDEVICEMANAGER><MIDIINPUT name=\"A\"/></MIDIINPUTDEVICEMANAGER>", { "A" } },
        { "<midiInputDeviceManager><midiInput Name=\"A\"/></midiInputDeviceManager>", {} },
        { "<midiInputDeviceManager><midiInput name=\"Gone\"/><midiInput name=\"B\"/></midiInputDeviceManager>", { "B" } },
        { "<midiInputDeviceManager><other name=\"A\"/><midiInput name=\"B\"/></midiInputDeviceManager>", { "B" } },
        { "<midiOutputDeviceManager><midiInput name=\"A\"/></midiOutputDeviceManager>", {} },
        { "", {} },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.xml);

        // Something open beforehand, so that every case shows that applying closes it.
        manager->setDeviceOpen ("C", true);
        manager->setDeviceOpen ("A", true);
        manager->setDeviceOpen ("B", true);

        // An empty case string yields a null element to cover applyXml with null.
        const auto element = juce::String (c.xml).isEmpty() ? nullptr : juce::parseXML (c.xml);
        manager->applyXml (element.get());

        EXPECT_EQ (openNames (*manager), c.expectedOpen);
        // The port count equals the expected list size, so devices opened before applying were
        // really closed.
        EXPECT_EQ (devices->getNumOpenPorts(), c.expectedOpen.size());
    }
}

TEST_F (AlxMidiInputDeviceManagerTest, NothingFromAClosedInputReachesTheCallbacksAfterClosingReturns)
{
    std::atomic<bool> running { true };

    // Sends clock to B without pause until running is cleared; send returns false while B is
    // closed, so the loop keeps spinning between rounds.
    std::thread deviceThread ([&]
                              {
                                  while (running.load())
                                      devices->send ("B", juce::MidiMessage::midiClock());
                              });

    for (int round = 0; round < 50; ++round)
    {
        manager->setDeviceOpen ("B", true);
        manager->selectInput ("B");

        // Let some messages through, then close while the device keeps sending.
        const int before = callback.size();
        const auto deadline = juce::Time::getMillisecondCounter() + 5000;

        // Waits for ten messages past the count at the start of the round, giving up after five
        // seconds, so the close happens mid-stream.
        while (callback.size() < before + 10 && juce::Time::getMillisecondCounter() < deadline)
            std::this_thread::yield();

        manager->setDeviceOpen ("B", false);
        const int atClose = callback.size();

        // Yields give a delivery that outlived setDeviceOpen time to show up in the count.
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();

        if (callback.size() != atClose)
        {
            ADD_FAILURE() << "a message arrived after closing, round " << round;
            break;
        }
    }

    // The sending thread is stopped and joined before TearDown destroys the manager and the layer
    // it sends through.
    running.store (false);
    deviceThread.join();
}
