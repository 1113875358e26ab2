/*
 * Builds the groove's three domains and the set that holds them. The pattern domain is filled from
 * a fixed table in which each value's number is a beat mask; the list is then finished and its
 * first entry, "Off", becomes the default. The amount domain keeps its base scale unchanged, and
 * the width domain only moves its default to the last value. The set adds the domains in the order
 * of its Position enum, which the getters rely on when they cast getDomain's result.
 */
#include "modules/AlxGrooveDomains.h"

namespace
{
struct PatternEntry
{
    const char* text;
    const char* listText;
    const char* description;
    // The beat mask, stored as the value's number; applyGroove reads it back and truncates it to
    // an int before testing bits.
    double mask;
};

// Bit 0 = beat 1 of the bar.
constexpr PatternEntry patternEntries[] = {
    { "Off", "None", "Groove disabled", 0.0 },
    { "Beat 1", "Beat 1", "", 1.0 },
    { "Beat 2", "Beat 2", "", 2.0 },
    { "Beat 3", "Beat 3", "", 4.0 },
    { "Beat 4", "Beat 4", "", 8.0 },
    { "Odd beats", "Odd beats", "", 5.0 },
    { "Even beats", "Even beats", "", 10.0 },
    { "Inner beats", "Inner beats", "", 6.0 },
    { "Outer beats", "Outer beats", "", 9.0 },
    { "All beats", "All beats", "", 15.0 },
};
} // namespace

//==============================================================================
AlxGroovePatternDomain::AlxGroovePatternDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // Values keep table order, so index 0 is "Off" with mask 0, which selects no beat; "Odd beats"
    // carries 5, that is bits 0 and 2, beats 1 and 3.
    for (const auto& e : patternEntries)
        addValue (new AlxValue (this, 0.0f, e.mask, e.text, e.listText, e.description));

    finishList();
    setDefaultValue (getValueAt (0));
}

juce::String AlxGroovePatternDomain::getName() const { return "Beats"; }
juce::String AlxGroovePatternDomain::getLongName() const { return "Groove beat pattern"; }
juce::String AlxGroovePatternDomain::getDescription() const { return "Groove beat pattern"; }

//==============================================================================
AlxGrooveAmountDomain::AlxGrooveAmountDomain (AlxDomainSet* owner) : AlxSUnitScaleDomain (owner)
{
}

juce::String AlxGrooveAmountDomain::getName() const { return "Groove"; }
juce::String AlxGrooveAmountDomain::getLongName() const { return "Groove amount"; }

juce::String AlxGrooveAmountDomain::getDescription() const
{
    return "Amount of delay/speedup near selected beats. Negative values cause the beat to be early, positive values make it late";
}

//==============================================================================
AlxGrooveWidthDomain::AlxGrooveWidthDomain (AlxDomainSet* owner) : AlxUnitScaleDomain (owner)
{
    // The last value of the unit scale is the widest zone, so by default a selected beat bends
    // time up to the half-beat limit that groovePosition allows.
    setDefaultValue (getValueAt (getNumValues() - 1));
}

juce::String AlxGrooveWidthDomain::getName() const { return "Width"; }
juce::String AlxGrooveWidthDomain::getLongName() const { return "Groove width"; }
juce::String AlxGrooveWidthDomain::getDescription() const { return "Width of the zone affected by groove"; }

//==============================================================================
AlxGrooveDomainSet::AlxGrooveDomainSet()
{
    // Insertion order must match pattern, amount and width in Position, because the getters below
    // look each domain up by that index and static_cast it without a check.
    addDomain<AlxGroovePatternDomain>();
    addDomain<AlxGrooveAmountDomain>();
    addDomain<AlxGrooveWidthDomain>();
}

AlxGroovePatternDomain* AlxGrooveDomainSet::getPatternDomain() const
{
    return static_cast<AlxGroovePatternDomain*> (getDomain (pattern));
}

AlxGrooveAmountDomain* AlxGrooveDomainSet::getAmountDomain() const
{
    return static_cast<AlxGrooveAmountDomain*> (getDomain (amount));
}

AlxGrooveWidthDomain* AlxGrooveDomainSet::getWidthDomain() const
{
    return static_cast<AlxGrooveWidthDomain*> (getDomain (width));
}
