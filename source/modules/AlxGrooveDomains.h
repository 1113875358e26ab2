#pragma once

#include "core/AlxGeneralDomains.h"

/*  The groove's domains: which beats of the bar are bent, how far and how wide.

    Pattern numbers are bit masks of beats 1 to 4 of the bar (bit 0 = beat 1); amount numbers
    are signed fractions (-1 .. 1) and width numbers fractions (0 .. 1) of half a quarter note.
*/

/** 10 values "Off", "Beat 1" .. "All beats"; combo; default "Off". */
class AlxGroovePatternDomain : public AlxRealDomain
{
public:
    explicit AlxGroovePatternDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** 101 values -1.00 .. 1.00 in steps of 0.02; rotary; default 0.00. */
class AlxGrooveAmountDomain : public AlxSUnitScaleDomain
{
public:
    explicit AlxGrooveAmountDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** 101 values 0.00 .. 1.00 in steps of 0.01; rotary; default 1.00 (the last). */
class AlxGrooveWidthDomain : public AlxUnitScaleDomain
{
public:
    explicit AlxGrooveWidthDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

//==============================================================================
/** Domains 0 pattern, 1 amount, 2 width. */
class AlxGrooveDomainSet : public AlxDomainSet
{
public:
    enum Position
    {
        pattern = 0,
        amount = 1,
        width = 2
    };

    AlxGrooveDomainSet();

    virtual AlxGroovePatternDomain* getPatternDomain() const;
    virtual AlxGrooveAmountDomain* getAmountDomain() const;
    virtual AlxGrooveWidthDomain* getWidthDomain() const;
};
