#pragma once

#include "core/AlxDomain.h"

#include <juce_audio_processors/juce_audio_processors.h>

/*  The domains of the MIDI output's two parameters.

    AlxMidiOutputDomainSet
        0  AlxMidiToDeviceDomain    destination: "Not connected", "Built-in synth", ["VST host"],
                                    then one entry per open output device; stored by text;
                                    command "Configure..." (posts showMidiSettings)
        1  AlxMidiToChannelDomain   output channel "1" .. "16"; stored by id 0 .. 15

    Whether the destination list offers the host entry is decided once, from the plug-in wrapper
    the product runs in, when the domain is built, so that the list and its index getters always
    agree.
*/

/** Any thread. True for the VST and VST 3 wrappers: there the host takes our MIDI output. */
bool alxMidiOutputHasHostEntry (juce::AudioProcessor::WrapperType wrapperType);

//==============================================================================
class AlxMidiToDeviceValue : public AlxValue
{
public:
    using AlxValue::AlxValue;
};

/** The destination list: a display domain, rebuilt whenever the set of open devices may have
    changed. Its value positions are i / n for n values.
*/
class AlxMidiToDeviceDomain : public AlxRealDomain
{
public:
    /** wrapperType: the plug-in wrapper the product runs in (see alxMidiOutputHasHostEntry). */
    AlxMidiToDeviceDomain (AlxDomainSet* owner, juce::AudioProcessor::WrapperType wrapperType);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
    bool hasIndexValues() const override;
    bool hasDisplayValues() const override;

    /** Message thread (or the host's thread during a state load). Rebuilds the list under the
        domain's lock: the fixed entries, then one entry per name in order; default
        "Built-in synth"; then posts domainListChanged so that the parameters on the domain find
        their values again by text.
    */
    virtual void setDeviceNames (const juce::StringArray& names);

    /** Any thread. Fixed positions of the list. */
    virtual int getFirstDeviceIndex() const;
    virtual int getNotConnectedIndex() const;
    virtual int getHostIndex() const; // -1 when there is no host entry
    virtual int getSynthIndex() const;

    bool hasHostEntry() const noexcept { return hostEntry; }

private:
    const bool hostEntry;
};

//==============================================================================
class AlxMidiToChannelValue : public AlxValue
{
public:
    using AlxValue::AlxValue;
};

/** Sixteen values "1" .. "16"; value index i is MIDI channel i + 1. Default "1". */
class AlxMidiToChannelDomain : public AlxRealDomain
{
public:
    explicit AlxMidiToChannelDomain (AlxDomainSet* owner);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

//==============================================================================
class AlxMidiOutputDomainSet : public AlxDomainSet
{
public:
    enum DomainIndex
    {
        deviceDomainIndex = 0,
        channelDomainIndex = 1
    };

    explicit AlxMidiOutputDomainSet (juce::AudioProcessor::WrapperType wrapperType = juce::PluginHostType::getPluginLoadedAs());
};
