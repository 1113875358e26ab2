#pragma once

#include "core/AlxDomain.h"

#include <vector>

/*  The arpeggiator's domains.

    Doubling numbers are sets of flags (64 octave below, 32 fifth above, 16 fourth below);
    arpeggio numbers are masks of chord places (bit 0 = the lowest held note). The voicing domain
    is kept for its stored table of offsets; no parameter is on it.
*/

/** A chord voicing: seven semitone offsets, one per chord place. Its number is 0. */
class AlxArpVoicingValue : public AlxValue
{
public:
    AlxArpVoicingValue (AlxDomain* domain, const juce::String& text, const juce::String& listText,
                        const juce::String& description, std::vector<int> offsets);

    virtual const std::vector<int>& getOffsets() const;

private:
    std::vector<int> offsets;
};

/** 12 voicings "Root" .. "Open++"; combo; default "Root". */
class AlxArpVoicingDomain : public AlxRealDomain
{
public:
    explicit AlxArpVoicingDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** 8 values "None" .. "Oct+5+4"; combo; default "None". */
class AlxArpDoublingDomain : public AlxRealDomain
{
public:
    enum Flags
    {
        octaveBelow = 64,
        fifthAbove = 32,
        fourthBelow = 16
    };

    explicit AlxArpDoublingDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** 17 masks "None", "1" .. "1+2+3+4", "All"; combo; default "All" (the last). */
class AlxArpArpeggioDomain : public AlxRealDomain
{
public:
    explicit AlxArpArpeggioDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

//==============================================================================
/** Domains 0 voicing, 1 doubling, 2 arpeggio note mask. */
class AlxArpDomainSet : public AlxDomainSet
{
public:
    enum Position
    {
        voicing = 0,
        doubling = 1,
        arpeggio = 2
    };

    AlxArpDomainSet();

    virtual AlxArpVoicingDomain* getVoicingDomain() const;
    virtual AlxArpDoublingDomain* getDoublingDomain() const;
    virtual AlxArpArpeggioDomain* getArpeggioDomain() const;
};
