/*
 * Builds the value lists behind the MIDI output's two parameters and puts them in a set whose
 * order fixes their indices. setDeviceNames rebuilds the destination list from scratch: fixed
 * entries first, then open device names. The index getters depend only on hostEntry, so they stay
 * valid across rebuilds. The channel list is built once.
 */
#include "modules/AlxMidiOutputDomains.h"

bool alxMidiOutputHasHostEntry (juce::AudioProcessor::WrapperType wrapperType)
{
    // Only these two wrappers get the host entry; every other wrapper type gets a list without it.
    return wrapperType == juce::AudioProcessor::wrapperType_VST || wrapperType == juce::AudioProcessor::wrapperType_VST3;
}

//==============================================================================
AlxMidiToDeviceDomain::AlxMidiToDeviceDomain (AlxDomainSet* owner, juce::AudioProcessor::WrapperType wrapperType)
    : AlxRealDomain (owner), hostEntry (alxMidiOutputHasHostEntry (wrapperType))
{
    addCommand (new AlxDomainCommand ("Configure..."));
    // Building from an empty name list gives the domain its fixed entries and its default before
    // any device is open.
    setDeviceNames ({});
}

juce::String AlxMidiToDeviceDomain::getName() const { return "Midi Out"; }
juce::String AlxMidiToDeviceDomain::getLongName() const { return "Midi Output Device"; }
juce::String AlxMidiToDeviceDomain::getDescription() const { return "Midi device we send our output to"; }
bool AlxMidiToDeviceDomain::hasIndexValues() const { return false; }
bool AlxMidiToDeviceDomain::hasDisplayValues() const { return true; }

void AlxMidiToDeviceDomain::setDeviceNames (const juce::StringArray& names)
{
    {
        // The rebuild runs under the domain's lock, so any reader holding that lock sees either
        // the old list or the new one; the broadcast below is posted only after the lock is
        // released.
        const juce::ScopedLock sl (getLock());

        clearValues();

        addValue (new AlxMidiToDeviceValue (this, 0.0f, 0.0, "Not connected", "Not connected", "Not connected"));
        addValue (new AlxMidiToDeviceValue (this, 0.0f, 0.0, "Built-in synth", "Built-in synth", "Connected to internal synth"));

        // With the host entry the order is Not connected 0, Built-in synth 1, VST host 2, devices
        // from 3; without it, devices start at 2, as the getters below return.
        if (hostEntry)
            addValue (new AlxMidiToDeviceValue (this, 0.0f, 0.0, "VST host", "VST host",
                                                "Connected to host application hosting VST plug-in"));

        for (auto& name : names)
            addValue (new AlxMidiToDeviceValue (this, 0.0f, 0.0, name, name, name));

        finishList();
        setDefaultValue (getValueAt (getSynthIndex()));
    }

    postFromDomain (AlxMessageKind::domainListChanged);
}

int AlxMidiToDeviceDomain::getFirstDeviceIndex() const { return hostEntry ? 3 : 2; }
int AlxMidiToDeviceDomain::getNotConnectedIndex() const { return 0; }
int AlxMidiToDeviceDomain::getHostIndex() const { return hostEntry ? 2 : -1; }
int AlxMidiToDeviceDomain::getSynthIndex() const { return 1; }

//==============================================================================
AlxMidiToChannelDomain::AlxMidiToChannelDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    for (int i = 0; i < 16; ++i)
        addValue (new AlxMidiToChannelValue (this, 0.0f, 0.0, juce::String (i + 1), {}, {}));

    setPositions (0.0f, 1.0f / 16.0f);
    setIds();
    setIndexes();
    // Index 0, shown as "1", is the default, i.e. MIDI channel 1.
    setDefaultValue (getValueAt (0));
}

juce::String AlxMidiToChannelDomain::getName() const { return "Channel"; }
juce::String AlxMidiToChannelDomain::getLongName() const { return "Midi output channel"; }
juce::String AlxMidiToChannelDomain::getDescription() const { return "Midi channel we are sending output to"; }

//==============================================================================
AlxMidiOutputDomainSet::AlxMidiOutputDomainSet (juce::AudioProcessor::WrapperType wrapperType)
{
    // Added in DomainIndex order, so the device domain is 0 and the channel domain 1.
    addDomain<AlxMidiToDeviceDomain> (wrapperType);
    addDomain<AlxMidiToChannelDomain>();
}
