#pragma once

#include "core/AlxDomain.h"

/*  The trigger's domains: how long each note lasts, how loud it is and how often it is played.

    Gate numbers are fractions of the step interval (0 .. 4), velocity numbers fractions of full
    velocity (0.01 .. 1), interval numbers the distance between two triggers in quarter notes
    (0 = no triggers). Value i of each list has id i and index i; ids are what a state stores.
*/

/** 161 values 0 % .. 99 % in steps of 1, then 100 % .. 400 % in steps of 5; rotary; default 90 %. */
class AlxTriggerGateDomain : public AlxRealDomain
{
public:
    explicit AlxTriggerGateDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
    int getKind() const override;
};

/** 100 values "1" .. "100" (numbers 0.01 .. 1.00); rotary; default "100". */
class AlxTriggerVelocityDomain : public AlxRealDomain
{
public:
    explicit AlxTriggerVelocityDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
    int getKind() const override;
};

/** 13 values "Off", "2", "1", "1/2", "1/4" .. "1/64" (with triplets); combo; default "1/4". */
class AlxTriggerIntervalDomain : public AlxRealDomain
{
public:
    explicit AlxTriggerIntervalDomain (AlxDomainSet* owner);
    juce::String getName() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
};

//==============================================================================
/** Domains 0 gate, 1 velocity, 2 interval. */
class AlxTriggerDomainSet : public AlxDomainSet
{
public:
    enum Position
    {
        gate = 0,
        velocity = 1,
        interval = 2
    };

    AlxTriggerDomainSet();

    virtual AlxTriggerGateDomain* getGateDomain() const;
    virtual AlxTriggerVelocityDomain* getVelocityDomain() const;
    virtual AlxTriggerIntervalDomain* getIntervalDomain() const;
};
