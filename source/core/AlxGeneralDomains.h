#pragma once

#include "core/AlxDomain.h"

/*  Generic domains and the general domain set that the module container owns.

    Every one is an index domain that accepts any float; value k has id k, index k and position
    k/n in single precision. Module domains derive from the range, unit-scale, percentage and
    harmonic classes and override their names.
*/

/** One value: "null", number 0. The domain of every command parameter and of the broadcast parameter. */
class AlxNullDomain : public AlxRealDomain
{
public:
    explicit AlxNullDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** 63 values: 1/32 .. 1/2, then 1 .. 32; default 1. */
class AlxHarmonicDomain : public AlxRealDomain
{
public:
    explicit AlxHarmonicDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** 101 values 0 % .. 100 %, numbers 0 .. 1; default 0 %. */
class AlxPercentageDomain : public AlxRealDomain
{
public:
    explicit AlxPercentageDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
    int getKind() const override;
};

/** "Off" / "On". */
class AlxOnOffSwitchDomain : public AlxRealDomain
{
public:
    explicit AlxOnOffSwitchDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
    int getKind() const override;
};

/** "None", "LFO1", "LFO2": the number is the LFO that modulates (0 = none). */
class AlxModulationSourceDomain : public AlxRealDomain
{
public:
    explicit AlxModulationSourceDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** count = int((max - min) / step + 0.5) + 1 values, number i * step + min, text "%1.2f". */
class AlxRangeDomain : public AlxRealDomain
{
public:
    AlxRangeDomain (AlxDomainSet* owner, double minimum, double maximum, double step, double defaultNumber);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
    int getKind() const override;

protected:
    juce::String generatedName, generatedLongName, generatedDescription;
};

/** Range 0..1 step 0.01, default 0.00. */
class AlxUnitScaleDomain : public AlxRangeDomain
{
public:
    explicit AlxUnitScaleDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** Range 0..1 step 0.01, default 1.00. */
class AlxProbabilityDomain : public AlxUnitScaleDomain
{
public:
    explicit AlxProbabilityDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** Range -1..1 step 0.02, default 0.00. */
class AlxSUnitScaleDomain : public AlxRangeDomain
{
public:
    explicit AlxSUnitScaleDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

//==============================================================================
/** The shared domains, in this fixed order (users take them by position). */
class AlxGeneralDomainSet : public AlxDomainSet
{
public:
    enum Position
    {
        nullDomain = 0,
        harmonic = 1,
        unitScale = 2,
        signedUnitScale = 3,
        percentage = 4,
        probability = 5,
        onOff = 6,
        modulationSource = 7
    };

    AlxGeneralDomainSet();
    ~AlxGeneralDomainSet() override = default;
};
