/*
 * Builds the trigger's three value lists (gate, velocity and step interval), each filled in index
 * order and given its default by index. Gate and velocity values take their text from a whole
 * percentage run through a format, while interval values take fixed texts and tooltips from a
 * table. The set adds the domains in the order of its Position enum, and its typed getters depend
 * on that order.
 */
#include "modules/AlxTriggerDomains.h"

namespace
{
/** A value whose text is formatted from a number (a new domain has no sinks to notify). */
AlxValue* makeNumberValue (AlxDomain* domain, double number, const char* format, double textNumber)
{
    // number is what the value stands for and textNumber only what its text shows: gate value 0.9
    // is labelled from 90.
    auto* v = new AlxValue (domain, 0.0f, number, {}, {}, {});
    v->setTextFromNumber (textNumber, 0, format, true);
    return v;
}

// One interval value: its list text, its length in quarter notes (the value's number) and its
// tooltip.
struct IntervalEntry
{
    const char* text;
    double quarterNotes;
    const char* description;
};

// Texts are also the list texts; the descriptions are the tooltips, spacing included.
const IntervalEntry intervalEntries[] = {
    { "Off", 0.0, "Triggering is disabled (infinite interval)" },
    { "2", 8.0, "Once every 2 whole notes (8 quarter notes)" },
    { "1", 4.0, "Once every whole note  (4 quarter notes)" },
    { "1/2", 2.0, "Once every 1/2 note  (2 quarter notes)" },
    { "1/4", 1.0, "Once every quarter note " },
    { "1/4T", 2.0 / 3.0, "Once every 1/4 note triplet" },
    { "1/8", 0.5, "Once every 1/8 note" },
    { "1/8T", 1.0 / 3.0, "Once every 1/8 note triplet" },
    { "1/16", 0.25, "Once every 1/16 note " },
    { "1/16T", 1.0 / 6.0, "Once every 1/16 note triplet" },
    { "1/32", 0.125, "Once every 1/32 note " },
    { "1/32T", 1.0 / 12.0, "Once every 1/32 note triplet" },
    { "1/64", 0.0625, "Once every 1/64 note" },
};

// Index 90 lies in the gate's first run of 1 % steps, so the default is number 0.9, shown as 90 %.
constexpr int defaultGateIndex = 90;
// Index 4 of intervalEntries is "1/4", one quarter note.
constexpr int defaultIntervalIndex = 4;
} // namespace

//==============================================================================
AlxTriggerGateDomain::AlxTriggerGateDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // Indices 0..99 hold 0..99 %, so here index equals percentage.
    for (int p = 0; p < 100; ++p)
        addValue (makeNumberValue (this, p / 100.0, "%1.0f %%", (double) p));

    // From 100 % the step is 5, giving (400 - 100) / 5 + 1 = 61 values at indices 100..160; from
    // here index and percentage differ, e.g. index 101 is 105 %.
    for (int p = 100; p <= 400; p += 5)
        addValue (makeNumberValue (this, p / 100.0, "%1.0f %%", (double) p));

    finishList();
    setDefaultValue (getValueAt (defaultGateIndex));
}

juce::String AlxTriggerGateDomain::getName() const { return "Gate"; }
juce::String AlxTriggerGateDomain::getLongName() const { return "Trigger gate"; }

juce::String AlxTriggerGateDomain::getDescription() const
{
    return "Trigger gate controls note duration:\n"
           "0%=min; 100%=equal to trigger interval; >100%=note is extended after trigger interval";
}

int AlxTriggerGateDomain::getKind() const { return AlxDomainKind::rotary; }

//==============================================================================
AlxTriggerVelocityDomain::AlxTriggerVelocityDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    for (int p = 1; p <= 100; ++p)
        addValue (makeNumberValue (this, p / 100.0, "%1.0f", (double) p));

    finishList();
    // The last of the 100 values: number 1.0, text "100".
    setDefaultValue (getValueAt (getNumValues() - 1));
}

juce::String AlxTriggerVelocityDomain::getName() const { return "Velocity"; }
juce::String AlxTriggerVelocityDomain::getLongName() const { return "Trigger velocity"; }
juce::String AlxTriggerVelocityDomain::getDescription() const { return "Velocity applied to triggered notes"; }
int AlxTriggerVelocityDomain::getKind() const { return AlxDomainKind::rotary; }

//==============================================================================
AlxTriggerIntervalDomain::AlxTriggerIntervalDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // A triplet fits three notes where two plain ones go, so "1/4T" is 2 / 3 of a quarter note.
    // "Off" has number 0, which findGridPoint treats as no grid.
    for (const auto& e : intervalEntries)
        addValue (new AlxValue (this, 0.0f, e.quarterNotes, e.text, e.text, e.description));

    finishList();
    setDefaultValue (getValueAt (defaultIntervalIndex));
}

juce::String AlxTriggerIntervalDomain::getName() const { return "Step"; }
juce::String AlxTriggerIntervalDomain::getLongName() const { return "Trigger step interval"; }

juce::String AlxTriggerIntervalDomain::getDescription() const
{
    return "Trigger interval is the time between two successively triggered notes";
}

//==============================================================================
AlxTriggerDomainSet::AlxTriggerDomainSet()
{
    // The getters below cast getDomain (gate / velocity / interval) by positions 0, 1, 2 with no
    // check, so these calls must stay in this order.
    addDomain<AlxTriggerGateDomain>();
    addDomain<AlxTriggerVelocityDomain>();
    addDomain<AlxTriggerIntervalDomain>();
}

AlxTriggerGateDomain* AlxTriggerDomainSet::getGateDomain() const
{
    return static_cast<AlxTriggerGateDomain*> (getDomain (gate));
}

AlxTriggerVelocityDomain* AlxTriggerDomainSet::getVelocityDomain() const
{
    return static_cast<AlxTriggerVelocityDomain*> (getDomain (velocity));
}

AlxTriggerIntervalDomain* AlxTriggerDomainSet::getIntervalDomain() const
{
    return static_cast<AlxTriggerIntervalDomain*> (getDomain (interval));
}
