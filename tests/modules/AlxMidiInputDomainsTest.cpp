/*
 * Tests the domains of the MIDI input domain set. The source list has entries whose presence
 * depends on the plug-in wrapper type, carries names and a "Configure..." command, and keeps a
 * parameter on its device when the device list is rebuilt. Also tested are the seventeen-entry
 * channel filter and the track list with its placeholder. entriesOf and expectEntries compare each
 * value's text, list text and description in order.
 */
#include "core/AlxParameter.h"
#include "modules/AlxMidiInputDomains.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// The three texts of one domain value, compared field by field.
struct Entry
{
    juce::String text, listText, description;
};

std::vector<Entry> entriesOf (const AlxDomain& domain)
{
    std::vector<Entry> entries;

    for (auto* v : domain.getValues())
        entries.push_back ({ v->getText(), v->getListText(), v->getDescription() });

    return entries;
}

void expectEntries (const AlxDomain& domain, const std::vector<Entry>& expected)
{
    const auto actual = entriesOf (domain);
    // ASSERT stops the test before indexing past the shorter list; the trace names the failing
    // entry.
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("entry " + juce::String ((int) i));
        EXPECT_EQ (actual[i].text, expected[i].text);
        EXPECT_EQ (actual[i].listText, expected[i].listText);
        EXPECT_EQ (actual[i].description, expected[i].description);
    }
}
} // namespace

//==============================================================================
TEST (AlxMidiInputDomains, SourceListOffersTheHostOnlyToAPlugIn)
{
    // hostIndex -1 means no host entry. A plug-in wrapper puts the host at index 2 and the devices
    // from 3; standalone and undefined put the devices from 2.
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        const char* hostText; // null: no host entry
        int hostIndex, firstDeviceIndex;
    };

    // VST3 shows the same "VST host" text as VST 2.
    const Case cases[] = {
        { juce::AudioProcessor::wrapperType_VST, "VST host", 2, 3 },
        { juce::AudioProcessor::wrapperType_VST3, "VST host", 2, 3 },
        { juce::AudioProcessor::wrapperType_AudioUnit, "AU host", 2, 3 },
        { juce::AudioProcessor::wrapperType_Standalone, nullptr, -1, 2 },
        { juce::AudioProcessor::wrapperType_Undefined, nullptr, -1, 2 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE ((int) c.wrapper);
        AlxMidiInputDomainSet set (c.wrapper);
        auto* domain = set.getDeviceDomain();

        domain->setDeviceNames ({ "Keys", "Pads" });

        std::vector<Entry> expected { { "Not connected", "Not connected", "Not connected" },
                                      { "Track", "Midi track", "Built-in midi input tracks" } };

        if (c.hostText != nullptr)
            expected.push_back ({ c.hostText, c.hostText, "Connected to host application hosting VST plug-in" });

        expected.push_back ({ "Keys", "Keys", "Keys" });
        expected.push_back ({ "Pads", "Pads", "Pads" });
        expectEntries (*domain, expected);

        EXPECT_EQ (domain->getNotConnectedIndex(), 0);
        EXPECT_EQ (domain->getTracksIndex(), 1);
        EXPECT_EQ (domain->getHostIndex(), c.hostIndex);
        EXPECT_EQ (domain->getFirstDeviceIndex(), c.firstDeviceIndex);
        EXPECT_EQ (domain->getValueAt (c.firstDeviceIndex)->getText(), "Keys");
        EXPECT_EQ (domain->getDefaultValue()->getText(), "Track");

        // Positions spread evenly over the list: with five values in the VST case, "Pads" at index
        // 4 sits at 4/5 = 0.8.
        const auto n = (float) domain->getNumValues();

        for (int i = 0; i < domain->getNumValues(); ++i)
        {
            // Index and id both equal the value's place in the list for every value.
            EXPECT_EQ (domain->getValueAt (i)->getIndex(), i);
            EXPECT_EQ (domain->getValueAt (i)->getId(), i);
            EXPECT_NEAR (domain->getValueAt (i)->getPosition(), (float) i / n, 1.0e-6f);
        }
    }
}

TEST (AlxMidiInputDomains, SourceDomainIsADisplayListWithTheConfigureCommand)
{
    AlxMidiInputDomainSet set (juce::AudioProcessor::wrapperType_VST);
    auto* domain = set.getDeviceDomain();

    EXPECT_EQ (domain->getName(), "Midi In");
    EXPECT_EQ (domain->getLongName(), "Midi Input Device");
    EXPECT_EQ (domain->getDescription(), "Midi device we receive our input from");
    EXPECT_FALSE (domain->hasIndexValues());
    EXPECT_TRUE (domain->hasDisplayValues());
    EXPECT_EQ (domain->getKind(), AlxDomainKind::combo);
    // Without device names the VST list holds "Not connected", "Track" and the host entry only.
    EXPECT_EQ (domain->getNumValues(), 3);

    ASSERT_EQ (domain->getCommands().size(), 1u);
    EXPECT_EQ (domain->getCommands()[0]->text, "Configure...");

    alxtest::RecordingSink sink;
    domain->addSink (&sink);
    // The command reaches the sink only after pumping, as a showMidiSettings message.
    domain->postCommand (domain->getCommands()[0]);
    alxtest::pumpMessages();
    domain->removeSink (&sink);
    EXPECT_EQ (sink.kinds(), std::vector<int> { AlxMessageKind::showMidiSettings });
}

TEST (AlxMidiInputDomains, ASourceParameterFollowsItsDeviceThroughARebuildOrFallsBackToTrack)
{
    AlxMidiInputDomainSet set (juce::AudioProcessor::wrapperType_VST);
    auto* domain = set.getDeviceDomain();
    domain->setDeviceNames ({ "Keys", "Pads" });

    AlxParameterSet parameters;
    // The id -5 is the one under which the module test finds the source parameter.
    auto* source = parameters.addParameter (new AlxRealParameter (&parameters, 0, -5, domain, {}, {}, {}));
    parameters.buildIndex();
    // Pending messages from building are delivered before the sink is attached, so the sink
    // records only the rebuild.
    alxtest::pumpMessages();

    source->setValue (domain->findByText ("Pads"), AlxChangeSource::userInterface, false, false);
    // With the VST host entry at 2, "Keys" is 3 and "Pads" is 4.
    ASSERT_EQ (source->getValueIndex(), 4);

    alxtest::RecordingSink sink;
    source->addSink (&sink);

    // Dropping "Keys" moves "Pads" from index 4 to 3; the parameter keeps its device and reports a
    // domain-sourced value change before the list change.
    domain->setDeviceNames ({ "Pads" });
    alxtest::pumpMessages();
    EXPECT_EQ (source->getValue()->getText(), "Pads");
    EXPECT_EQ (source->getValueIndex(), 3);
    EXPECT_EQ (sink.kinds(), (std::vector<int> { AlxMessageKind::valueChanged | AlxChangeSource::domain, AlxMessageKind::domainListChanged }));

    // With no devices left the parameter falls back to the default, "Track".
    domain->setDeviceNames ({});
    alxtest::pumpMessages();
    EXPECT_EQ (source->getValue()->getText(), "Track");

    source->removeSink (&sink);
}

TEST (AlxMidiInputDomains, ChannelFilterListsAllThenTheSixteenChannels)
{
    AlxMidiInputDomainSet set (juce::AudioProcessor::wrapperType_VST);
    auto* domain = set.getChannelDomain();

    EXPECT_EQ (domain->getName(), "Channel");
    EXPECT_EQ (domain->getLongName(), "Midi input channel");
    EXPECT_EQ (domain->getDescription(), "Midi channel we are receiving input from");
    EXPECT_TRUE (domain->hasIndexValues());
    // "All" followed by the channels 1 to 16.
    ASSERT_EQ (domain->getNumValues(), 17);

    EXPECT_EQ (domain->getValueAt (0)->getText(), "All");
    EXPECT_EQ (domain->getValueAt (0)->getListText(), "All");
    EXPECT_EQ (domain->getValueAt (0)->getDescription(), "Receiving from all channels");
    EXPECT_EQ (domain->getValueAt (10)->getText(), "10");
    // Numbered channels carry no description, only "All" has one.
    EXPECT_EQ (domain->getValueAt (10)->getDescription(), "");
    EXPECT_EQ (domain->getDefaultValue(), domain->getValueAt (0));

    float position = 0.0f;

    for (int i = 0; i < 17; ++i)
    {
        EXPECT_EQ (domain->getValueAt (i)->getId(), i);
        EXPECT_EQ (domain->getValueAt (i)->getIndex(), i);
        // Compared exactly with a running float sum that grows by 1/17 per value, starting at 0.
        EXPECT_EQ (domain->getValueAt (i)->getPosition(), position);
        position += 1.0f / 17.0f;
    }
}

TEST (AlxMidiInputDomains, TrackListHoldsTheLoadedTracksOrASingleNone)
{
    AlxMidiInputDomainSet set (juce::AudioProcessor::wrapperType_VST);
    auto* domain = set.getTrackDomain();

    EXPECT_EQ (domain->getName(), "Track");
    EXPECT_EQ (domain->getLongName(), "Midi Input Track");
    EXPECT_EQ (domain->getDescription(), "Midi track we receive our input from");
    EXPECT_TRUE (domain->hasDisplayValues());
    EXPECT_FALSE (domain->hasIndexValues());
    EXPECT_TRUE (domain->getCommands().empty());

    // With no tracks loaded the list holds one placeholder whose list text and description differ
    // from its text.
    expectEntries (*domain, { { "<none>", "<no tracks>", "<no tracks>" } });

    domain->setTracks ({ "Chords", "Bass" }, { "Chord sequence", "Bass line" });
    expectEntries (*domain, { { "Chords", "Chords", "Chord sequence" }, { "Bass", "Bass", "Bass line" } });
    // The first loaded track is the default.
    EXPECT_EQ (domain->getDefaultValue()->getText(), "Chords");

    domain->setTracks ({ "Chords", "Bass" }, { "Chord sequence" });
    // A track without a description uses its name as its description.
    expectEntries (*domain, { { "Chords", "Chords", "Chord sequence" }, { "Bass", "Bass", "Bass" } });

    domain->setTracks ({}, {});
    expectEntries (*domain, { { "<none>", "<no tracks>", "<no tracks>" } });
}
