#pragma once

#include "core/AlxDomain.h"

#include <juce_audio_processors/juce_audio_processors.h>

/*  The domains of the MIDI input module's global parameters:

        0  AlxMidiFromDeviceDomain   source: "Not connected", "Track", the host entry (plug-in
                                     builds), then the open input devices; command "Configure..."
        1  AlxMidiFromChannelDomain  channel filter: "All", "1" .. "16"
        2  AlxMidiFromFileDomain     built-in track: one value per loaded MIDI file

    The source and track lists are display domains (rebuilt at run time, saved by text); the
    channel list is an index domain. A rebuild happens under the domain's lock and ends with the
    list-changed post (0x0704), after which each parameter finds its value again by text.
*/

/** The text of the host entry of the source list for a plug-in wrapper: "VST host" under VST and
    VST 3, "AU host" under Audio Unit, empty where the plug-in is not hosted (standalone).
*/
juce::String alxMidiInputHostEntryText (juce::AudioProcessor::WrapperType wrapperType);

//==============================================================================
class AlxMidiFromDeviceValue : public AlxValue
{
public:
    using AlxValue::AlxValue;
};

class AlxMidiFromChannelValue : public AlxValue
{
public:
    using AlxValue::AlxValue;
};

class AlxMidiFromFileValue : public AlxValue
{
public:
    using AlxValue::AlxValue;
};

//==============================================================================
/** "Midi In": where the MIDI input module takes its MIDI from. */
class AlxMidiFromDeviceDomain : public AlxRealDomain
{
public:
    /** The host entry is listed when the wrapper type is a plug-in wrapper (see
        alxMidiInputHostEntryText); the type is fixed for the life of the domain so that the list
        and the index getters always agree.
    */
    AlxMidiFromDeviceDomain (AlxDomainSet* owner, juce::AudioProcessor::WrapperType wrapperType);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
    bool hasIndexValues() const override;
    bool hasDisplayValues() const override;

    /** Message thread or host's state thread. Rebuilds the list with these devices after the
        fixed entries, under the domain's lock, then posts 0x0704.
    */
    virtual void setDeviceNames (const juce::StringArray& names);

    /** Any thread. The index of the first device: 3 with the host entry, else 2. */
    virtual int getFirstDeviceIndex() const;

    /** Any thread. 0. */
    virtual int getNotConnectedIndex() const;

    /** Any thread. 1. */
    virtual int getTracksIndex() const;

    /** Any thread. 2 with the host entry, else -1. */
    virtual int getHostIndex() const;

private:
    const juce::String hostEntryText;
};

//==============================================================================
/** "Channel": the channel filter; index 0 lets every channel through, index k keeps channel k. */
class AlxMidiFromChannelDomain : public AlxRealDomain
{
public:
    explicit AlxMidiFromChannelDomain (AlxDomainSet* owner);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

//==============================================================================
/** "Track": the built-in MIDI tracks; value k plays the k-th loaded MIDI file. */
class AlxMidiFromFileDomain : public AlxRealDomain
{
public:
    explicit AlxMidiFromFileDomain (AlxDomainSet* owner);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
    bool hasIndexValues() const override;
    bool hasDisplayValues() const override;

    /** Creating thread (the root's loading of the built-in files). Rebuilds the list, under the
        domain's lock, with one value per name (description i, or the name when there is none);
        an empty list gives the single value "<none>". Then posts 0x0704.
    */
    virtual void setTracks (const juce::StringArray& names, const juce::StringArray& descriptions);
};

//==============================================================================
class AlxMidiInputDomainSet : public AlxDomainSet
{
public:
    explicit AlxMidiInputDomainSet (juce::AudioProcessor::WrapperType wrapperType);

    AlxMidiFromDeviceDomain* getDeviceDomain() const;
    AlxMidiFromChannelDomain* getChannelDomain() const;
    AlxMidiFromFileDomain* getTrackDomain() const;
};
