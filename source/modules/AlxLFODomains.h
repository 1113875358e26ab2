#pragma once

#include "core/AlxGeneralDomains.h"
#include "modules/AlxTransportDomains.h"

/*  The domains of the two LFOs, shared by both and owned by the LFO group.

    Numbers carry the engine settings as they are: fractions for deviation, phase, level, pulse
    width and DC offset, cycles per unit for the frequency, the unit index (0 bar, 1 beat,
    2 quarter note), the waveform index, and the selected LFO (0 or 1).
*/

/** 101 values 0 % .. 100 % (numbers 0 .. 1); rotary; default 0 %. */
class AlxDeviationDomain : public AlxPercentageDomain
{
public:
    explicit AlxDeviationDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** 101 values 0.00 .. 1.00 (cycles); rotary; default 0.00. */
class AlxPhaseDomain : public AlxUnitScaleDomain
{
public:
    explicit AlxPhaseDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** 201 values 0.00 .. 2.00; rotary; default 2.00 (the last). */
class AlxLevelDomain : public AlxRangeDomain
{
public:
    explicit AlxLevelDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** 101 values 0.00 .. 1.00 (share of the cycle); rotary; default 0.50. */
class AlxPulseWidthDomain : public AlxUnitScaleDomain
{
public:
    explicit AlxPulseWidthDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** 101 values -1.00 .. 1.00 in steps of 0.02; rotary; default 0.00. */
class AlxDCOffsetDomain : public AlxSUnitScaleDomain
{
public:
    explicit AlxDCOffsetDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** 63 values "1/32" .. "1/2", "1" .. "32" (cycles per unit); combo; default "1". */
class AlxFrequencyDomain : public AlxHarmonicDomain
{
public:
    explicit AlxFrequencyDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** "Bar" (0), "Beat" (1), "1/4" (2); combo; default "Bar". */
class AlxFrequencyUnitDomain : public AlxTimeUnitDomain
{
public:
    explicit AlxFrequencyUnitDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** "Saw Up" (0), "Saw Dn", "Tria", "Sin", "Square", "Flat" (5); combo; default "Saw Up". */
class AlxWaveformDomain : public AlxRealDomain
{
public:
    explicit AlxWaveformDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** "LFO1" (0), "LFO2" (1): which LFO the editor shows; radio; default "LFO1". */
class AlxSelectedLFODomain : public AlxRealDomain
{
public:
    explicit AlxSelectedLFODomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
    int getKind() const override;
};

//==============================================================================
/** The LFO domains in this fixed order. */
class AlxLFODomainSet : public AlxDomainSet
{
public:
    enum Position
    {
        deviation = 0,
        phase = 1,
        level = 2,
        pulseWidth = 3,
        dcOffset = 4,
        frequency = 5,
        frequencyUnit = 6,
        waveform = 7,
        selectedLfo = 8
    };

    AlxLFODomainSet();

    virtual AlxDeviationDomain* getDeviationDomain() const;
    virtual AlxPhaseDomain* getPhaseDomain() const;
    virtual AlxLevelDomain* getLevelDomain() const;
    virtual AlxPulseWidthDomain* getPulseWidthDomain() const;
    virtual AlxDCOffsetDomain* getDCOffsetDomain() const;
    virtual AlxFrequencyDomain* getFrequencyDomain() const;
    virtual AlxFrequencyUnitDomain* getFrequencyUnitDomain() const;
    virtual AlxWaveformDomain* getWaveformDomain() const;
    virtual AlxSelectedLFODomain* getSelectedLFODomain() const;
};
