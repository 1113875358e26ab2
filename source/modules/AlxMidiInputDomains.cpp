/*
 * Builds the value lists of the MIDI input parameters. The source list is rebuilt on demand with
 * fixed entries first: the host entry appears only under VST or Audio Unit wrappers, and the open
 * devices follow it, so device positions shift by one between hosted and other builds. The channel
 * list is built once. The track list is rebuilt from names and falls back to a placeholder when
 * there are none. Each rebuild changes the values under the domain's lock and posts the
 * list-changed message after releasing it.
 */
#include "modules/AlxMidiInputDomains.h"

juce::String alxMidiInputHostEntryText (juce::AudioProcessor::WrapperType wrapperType)
{
    switch (wrapperType)
    {
        case juce::AudioProcessor::wrapperType_VST:
        case juce::AudioProcessor::wrapperType_VST3:
            return "VST host";

        case juce::AudioProcessor::wrapperType_AudioUnit:
        case juce::AudioProcessor::wrapperType_AudioUnitv3:
            return "AU host";

        case juce::AudioProcessor::wrapperType_Undefined:
        case juce::AudioProcessor::wrapperType_AAX:
        case juce::AudioProcessor::wrapperType_Standalone:
        case juce::AudioProcessor::wrapperType_Unity:
        case juce::AudioProcessor::wrapperType_LV2:
        // Every wrapper not named above, including any added later, gets no host entry.
        default:
            return {};
    }
}

//==============================================================================
AlxMidiFromDeviceDomain::AlxMidiFromDeviceDomain (AlxDomainSet* owner, juce::AudioProcessor::WrapperType wrapperType)
    : AlxRealDomain (owner), hostEntryText (alxMidiInputHostEntryText (wrapperType))
{
    // Calling this in the constructor gives the list its fixed entries before any device is known,
    // and it also posts a list change.
    setDeviceNames ({});
    addCommand (new AlxDomainCommand ("Configure..."));
}

juce::String AlxMidiFromDeviceDomain::getName() const { return "Midi In"; }
juce::String AlxMidiFromDeviceDomain::getLongName() const { return "Midi Input Device"; }
juce::String AlxMidiFromDeviceDomain::getDescription() const { return "Midi device we receive our input from"; }
bool AlxMidiFromDeviceDomain::hasIndexValues() const { return false; }
bool AlxMidiFromDeviceDomain::hasDisplayValues() const { return true; }

void AlxMidiFromDeviceDomain::setDeviceNames (const juce::StringArray& names)
{
    {
        const juce::ScopedLock sl (getLock());

        // The list is cleared and refilled while the lock is held, so no reader sees it half
        // built.
        clearValues();
        addValue (new AlxMidiFromDeviceValue (this, 0.0f, 0.0, "Not connected", "Not connected", "Not connected"));
        addValue (new AlxMidiFromDeviceValue (this, 0.0f, 0.0, "Track", "Midi track", "Built-in midi input tracks"));

        if (hostEntryText.isNotEmpty())
            addValue (new AlxMidiFromDeviceValue (this, 0.0f, 0.0, hostEntryText, hostEntryText,
                                                  "Connected to host application hosting VST plug-in"));

        for (auto& name : names)
            addValue (new AlxMidiFromDeviceValue (this, 0.0f, 0.0, name, name, name));

        finishList();
        // The default is the "Track" entry, which sits at index 1 in every build.
        setDefaultValue (values[(size_t) getTracksIndex()]);
    }

    // The post is made after the lock is released.
    postFromDomain (AlxMessageKind::domainListChanged);
}

// Under VST 3, for example, the order is "Not connected" 0, "Track" 1, "VST host" 2, and the first
// device 3. Standalone has no host entry, so the first device is at 2.
int AlxMidiFromDeviceDomain::getFirstDeviceIndex() const { return hostEntryText.isNotEmpty() ? 3 : 2; }
int AlxMidiFromDeviceDomain::getNotConnectedIndex() const { return 0; }
int AlxMidiFromDeviceDomain::getTracksIndex() const { return 1; }
int AlxMidiFromDeviceDomain::getHostIndex() const { return hostEntryText.isNotEmpty() ? 2 : -1; }

//==============================================================================
AlxMidiFromChannelDomain::AlxMidiFromChannelDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    addValue (new AlxMidiFromChannelValue (this, 0.0f, 0.0, "All", "All", "Receiving from all channels"));

    // The list holds 17 values: "All" at index 0 and channels 1 to 16 at the matching indexes.
    for (int channel = 1; channel <= 16; ++channel)
        addValue (new AlxMidiFromChannelValue (this, 0.0f, 0.0, juce::String (channel), {}, {}));

    setPositions (0.0f, 1.0f / 17.0f);
    setIds();
    setIndexes();
    setDefaultValue (values.front());
}

juce::String AlxMidiFromChannelDomain::getName() const { return "Channel"; }
juce::String AlxMidiFromChannelDomain::getLongName() const { return "Midi input channel"; }
juce::String AlxMidiFromChannelDomain::getDescription() const { return "Midi channel we are receiving input from"; }

//==============================================================================
AlxMidiFromFileDomain::AlxMidiFromFileDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    setTracks ({}, {});
}

juce::String AlxMidiFromFileDomain::getName() const { return "Track"; }
juce::String AlxMidiFromFileDomain::getLongName() const { return "Midi Input Track"; }
juce::String AlxMidiFromFileDomain::getDescription() const { return "Midi track we receive our input from"; }
bool AlxMidiFromFileDomain::hasIndexValues() const { return false; }
bool AlxMidiFromFileDomain::hasDisplayValues() const { return true; }

void AlxMidiFromFileDomain::setTracks (const juce::StringArray& names, const juce::StringArray& descriptions)
{
    {
        const juce::ScopedLock sl (getLock());

        clearValues();

        for (int i = 0; i < names.size(); ++i)
        {
            const auto& name = names[i];
            // Missing descriptions fall back to the name. For example, names {a, b} with
            // descriptions {x} give descriptions x and b.
            const auto description = i < descriptions.size() ? descriptions[i] : name;
            addValue (new AlxMidiFromFileValue (this, 0.0f, 0.0, name, name, description));
        }

        // The placeholder keeps the list non-empty, so values.front() below always exists.
        if (values.empty())
            addValue (new AlxMidiFromFileValue (this, 0.0f, 0.0, "<none>", "<no tracks>", "<no tracks>"));

        finishList();
        setDefaultValue (values.front());
    }

    postFromDomain (AlxMessageKind::domainListChanged);
}

//==============================================================================
AlxMidiInputDomainSet::AlxMidiInputDomainSet (juce::AudioProcessor::WrapperType wrapperType)
{
    // The order of adding fixes the indexes 0, 1 and 2 that the getters below cast from.
    addDomain<AlxMidiFromDeviceDomain> (wrapperType);
    addDomain<AlxMidiFromChannelDomain>();
    addDomain<AlxMidiFromFileDomain>();
}

AlxMidiFromDeviceDomain* AlxMidiInputDomainSet::getDeviceDomain() const { return static_cast<AlxMidiFromDeviceDomain*> (getDomain (0)); }
AlxMidiFromChannelDomain* AlxMidiInputDomainSet::getChannelDomain() const { return static_cast<AlxMidiFromChannelDomain*> (getDomain (1)); }
AlxMidiFromFileDomain* AlxMidiInputDomainSet::getTrackDomain() const { return static_cast<AlxMidiFromFileDomain*> (getDomain (2)); }
