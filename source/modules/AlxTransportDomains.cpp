/*
 * Builds the transport's domains and the set that holds them. Tempo and the two time-signature
 * parts are continuous: one placeholder value carries the default number, and any float inside the
 * domain's inclusive range is accepted. Time unit and transport state are fixed lists whose
 * default is their first entry. The set adds all five domains in the order of its Position enum,
 * and each getter casts the domain found at its position back to its concrete type.
 */
#include "modules/AlxTransportDomains.h"

//==============================================================================
AlxTransportNumberDomain::AlxTransportNumberDomain (AlxDomainSet* owner, const juce::String& placeholderText,
                                                    double defaultNumber, float minimumToUse, float maximumToUse)
    : AlxRealDomain (owner), minimum (minimumToUse), maximum (maximumToUse)
{
    // The single value is only a placeholder: its number is the domain's default and its text is
    // what is shown, while every other valid number comes from isValidNumber, not from this list.
    addValue (new AlxValue (this, 0.0f, defaultNumber, placeholderText, {}, {}));
    finishList();
    // values.front() is the placeholder just added, since the constructor adds no other value.
    setDefaultValue (values.front());
}

// With no index or display values, a parameter's number is not tied to a list entry.
bool AlxTransportNumberDomain::hasIndexValues() const { return false; }
bool AlxTransportNumberDomain::hasDisplayValues() const { return false; }
int AlxTransportNumberDomain::getKind() const { return AlxDomainKind::number; }

// Both bounds are inclusive: for tempo, 20 and 999 pass while 19.99 and 999.01 fail.
bool AlxTransportNumberDomain::isValidNumber (float x) const
{
    // NaN fails both comparisons and is refused.
    return x >= minimum && x <= maximum;
}

//==============================================================================
AlxBpmDomain::AlxBpmDomain (AlxDomainSet* owner)
    : AlxTransportNumberDomain (owner, "120.00", 120.0, 20.0f, 999.0f)
{
}

juce::String AlxBpmDomain::getName() const { return "Bpm"; }
juce::String AlxBpmDomain::getLongName() const { return "Beats per minute"; }
juce::String AlxBpmDomain::getDescription() const { return "Tempo in beats per minute"; }

AlxTimeSigNumeratorDomain::AlxTimeSigNumeratorDomain (AlxDomainSet* owner)
    : AlxTransportNumberDomain (owner, "4", 4.0, 1.0f, 99.0f)
{
}

juce::String AlxTimeSigNumeratorDomain::getName() const { return "../4"; }
juce::String AlxTimeSigNumeratorDomain::getLongName() const { return "TS Numerator"; }
juce::String AlxTimeSigNumeratorDomain::getDescription() const { return "Time signature numerator"; }

AlxTimeSigDenominatorDomain::AlxTimeSigDenominatorDomain (AlxDomainSet* owner)
    : AlxTransportNumberDomain (owner, "4", 4.0, 1.0f, 16.0f)
{
}

juce::String AlxTimeSigDenominatorDomain::getName() const { return "4/.."; }
juce::String AlxTimeSigDenominatorDomain::getLongName() const { return "TS Denominator"; }
juce::String AlxTimeSigDenominatorDomain::getDescription() const { return "Time signature denominator"; }

//==============================================================================
AlxTimeUnitDomain::AlxTimeUnitDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // The numbers 0, 1 and 2 follow the list order, which the LFO's frequency-unit domain builds
    // on.
    addValue (new AlxValue (this, 0.0f, 0.0, "Bar", "Bar", "Bar time unit"));
    addValue (new AlxValue (this, 0.0f, 1.0, "Beat", "Beat", "Beat time unit"));
    addValue (new AlxValue (this, 0.0f, 2.0, "1/4", "1/4", "1/4 note duration"));
    finishList();
    setDefaultValue (values.front());
}

juce::String AlxTimeUnitDomain::getName() const { return "Unit"; }
juce::String AlxTimeUnitDomain::getLongName() const { return "Time Unit"; }
juce::String AlxTimeUnitDomain::getDescription() const { return "Time Unit"; }

//==============================================================================
AlxTransportStateDomain::AlxTransportStateDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // All three states carry the number 0, so the returned pointers kept here are the only way to
    // tell them apart.
    stopped = addValue (new AlxValue (this, 0.0f, 0.0, "Stopped", "Stopped", "Transport is stopped"));
    armed = addValue (new AlxValue (this, 0.0f, 0.0, "Armed", "Armed", "Transport is armed"));
    playing = addValue (new AlxValue (this, 0.0f, 0.0, "Playing", "Playing", "Transport is playing"));
    finishList();
    // A transport starts Stopped unless a later call sets another state.
    setDefaultValue (stopped);
}

juce::String AlxTransportStateDomain::getName() const { return "Transport"; }
juce::String AlxTransportStateDomain::getLongName() const { return "Transport state"; }
juce::String AlxTransportStateDomain::getDescription() const { return "Transport state: stopped, armed or playing"; }

//==============================================================================
AlxTransportDomainSet::AlxTransportDomainSet()
{
    // The order of these calls must match the Position enum: each getter below casts whatever
    // domain sits at its position, so reordering or inserting a domain here would hand callers a
    // domain of the wrong type.
    addDomain<AlxBpmDomain>();
    addDomain<AlxTimeSigNumeratorDomain>();
    addDomain<AlxTimeSigDenominatorDomain>();
    addDomain<AlxTimeUnitDomain>();
    addDomain<AlxTransportStateDomain>();
}

AlxBpmDomain* AlxTransportDomainSet::getBpmDomain() const
{
    // The static_cast is unchecked and relies entirely on the order of the constructor's addDomain
    // calls.
    return static_cast<AlxBpmDomain*> (getDomain (bpm));
}

AlxTimeSigNumeratorDomain* AlxTransportDomainSet::getTimeSigNumeratorDomain() const
{
    return static_cast<AlxTimeSigNumeratorDomain*> (getDomain (timeSigNumerator));
}

AlxTimeSigDenominatorDomain* AlxTransportDomainSet::getTimeSigDenominatorDomain() const
{
    return static_cast<AlxTimeSigDenominatorDomain*> (getDomain (timeSigDenominator));
}

AlxTimeUnitDomain* AlxTransportDomainSet::getTimeUnitDomain() const
{
    return static_cast<AlxTimeUnitDomain*> (getDomain (timeUnit));
}

AlxTransportStateDomain* AlxTransportDomainSet::getTransportStateDomain() const
{
    return static_cast<AlxTransportStateDomain*> (getDomain (transportState));
}
