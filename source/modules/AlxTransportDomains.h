#pragma once

#include "core/AlxDomain.h"

/*  The transport's domains.

    Tempo and time signature are continuous: one placeholder value whose number is the default,
    and any float that passes the domain's range test. The time-unit domain is a plain list that
    the LFO's frequency-unit domain builds on. The state domain holds Stopped, Armed and Playing,
    which all carry the number 0 and are told apart by identity only.
*/

//==============================================================================
/** A continuous domain: one placeholder value, any number in [minimum, maximum] is valid. */
class AlxTransportNumberDomain : public AlxRealDomain
{
public:
    AlxTransportNumberDomain (AlxDomainSet* owner, const juce::String& placeholderText,
                              double defaultNumber, float minimum, float maximum);

    bool hasIndexValues() const override;
    bool hasDisplayValues() const override;
    int getKind() const override;
    bool isValidNumber (float x) const override;

private:
    float minimum, maximum;
};

/** Tempo in beats per minute, 20 to 999; placeholder "120.00". */
class AlxBpmDomain : public AlxTransportNumberDomain
{
public:
    explicit AlxBpmDomain (AlxDomainSet* owner);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** Beats per bar, 1 to 99; placeholder "4". */
class AlxTimeSigNumeratorDomain : public AlxTransportNumberDomain
{
public:
    explicit AlxTimeSigNumeratorDomain (AlxDomainSet* owner);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

/** The note value of one beat, 1 to 16; placeholder "4". */
class AlxTimeSigDenominatorDomain : public AlxTransportNumberDomain
{
public:
    explicit AlxTimeSigDenominatorDomain (AlxDomainSet* owner);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

//==============================================================================
/** "Bar" (0), "Beat" (1), "1/4" (2); default "Bar". Base of the LFO's frequency-unit domain. */
class AlxTimeUnitDomain : public AlxRealDomain
{
public:
    explicit AlxTimeUnitDomain (AlxDomainSet* owner);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

//==============================================================================
/** "Stopped", "Armed", "Playing"; default "Stopped". Compare a state with the three members,
    never by number or text.
*/
class AlxTransportStateDomain : public AlxRealDomain
{
public:
    explicit AlxTransportStateDomain (AlxDomainSet* owner);

    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;

    AlxValue* stopped = nullptr;
    AlxValue* armed = nullptr;
    AlxValue* playing = nullptr;
};

//==============================================================================
/** The transport's domains, in this fixed order. */
class AlxTransportDomainSet : public AlxDomainSet
{
public:
    enum Position
    {
        bpm = 0,
        timeSigNumerator = 1,
        timeSigDenominator = 2,
        timeUnit = 3,
        transportState = 4
    };

    AlxTransportDomainSet();

    AlxBpmDomain* getBpmDomain() const;
    AlxTimeSigNumeratorDomain* getTimeSigNumeratorDomain() const;
    AlxTimeSigDenominatorDomain* getTimeSigDenominatorDomain() const;
    AlxTimeUnitDomain* getTimeUnitDomain() const;
    AlxTransportStateDomain* getTransportStateDomain() const;
};
