#pragma once

#include "core/AlxDomain.h"

/*  The synthesiser's one domain: its output level in decibels.

    78 index values on a rotary control: "-oo dB" (number 0), then -38.0 dB to 0.0 dB in steps of
    0.5 dB, each with the linear gain 10^(dB / 20) as its number. Default -4.0 dB.
*/

/** 78 values "-oo dB", "-38.0 dB" .. "0.0 dB"; rotary; default "-4.0 dB" (index 69). */
class AlxGainDomain : public AlxRealDomain
{
public:
    static constexpr int numValues = 78;
    static constexpr int defaultIndex = 69;

    explicit AlxGainDomain (AlxDomainSet* owner);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
    int getKind() const override;

    /** The level in decibels of value index (1 .. 77): -38.0 + 0.5 * (index - 1). */
    static double decibelsOfIndex (int index) noexcept;
};

//==============================================================================
/** Domain 0 gain. */
class AlxSynthDomainSet : public AlxDomainSet
{
public:
    enum Position
    {
        gain = 0
    };

    AlxSynthDomainSet();

    virtual AlxGainDomain* getGainDomain() const;
};
