/*
 * Builds the eight general domains and their value lists. Each constructor appends values with
 * addValue, calls finishList to spread positions and set ids and indexes, then picks the default.
 * makeNumberValue stores one number but formats its text from another, so a value's text can
 * differ from its number. The range constructor derives its count from minimum, maximum and step,
 * and the unit-scale and probability subclasses only change names or the default after it has run.
 */
#include "core/AlxGeneralDomains.h"

#include "core/AlxDiagnostics.h"

#include <cmath>

namespace
{
/** A value whose text is formatted from a number (kind 0, notify set: a new domain has no sinks). */
AlxValue* makeNumberValue (AlxDomain* domain, double number, const char* format, double textNumber)
{
    // Position 0 is a placeholder until finishList spreads the positions. The texts start empty
    // and are filled by setTextFromNumber.
    auto* v = new AlxValue (domain, 0.0f, number, {}, {}, {});
    // textNumber can differ from number: the harmonic value 1/4 stores 0.25 but formats 4 with
    // "1/%1.0f", giving "1/4".
    v->setTextFromNumber (textNumber, 0, format, true);
    return v;
}

/** Texts of names are formatted as into a buffer of 256 bytes. */
constexpr size_t nameBufferSize = 256;

juce::String formatRangeName (const char* prefix, double minimum, double maximum)
{
    // Example: prefix "Range ", minimum -1 and maximum 1 give "Range -1.00..1.00".
    const auto name = juce::String (prefix) + alxFormatNumber ("%1.2f", minimum, nameBufferSize) + ".."
                      + alxFormatNumber ("%1.2f", maximum, nameBufferSize);
    // Cut to 255 characters, which leaves the terminator's byte of the 256-byte buffer.
    return name.substring (0, (int) nameBufferSize - 1);
}
} // namespace

//==============================================================================
AlxNullDomain::AlxNullDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    auto* v = addValue (new AlxValue (this, 0.0f, 0.0, "null", {}, {}));
    finishList();
    setDefaultValue (v);
}

juce::String AlxNullDomain::getName() const
{
    return "null";
}

juce::String AlxNullDomain::getLongName() const
{
    return "null";
}

juce::String AlxNullDomain::getDescription() const
{
    return {};
}

//==============================================================================
AlxHarmonicDomain::AlxHarmonicDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // Fractions 1/32 .. 1/2, then the multiples 1 .. 32.
    for (int n = 32; n >= 2; --n)
        addValue (makeNumberValue (this, 1.0 / n, "1/%1.0f", (double) n));

    // The first loop gives 31 fractions (n = 32 down to 2), and these give 32 multiples, 63 values
    // in all.
    for (int n = 1; n <= 32; ++n)
        addValue (makeNumberValue (this, (double) n, "%1.0f", (double) n));

    finishList();
    // Index 31 is the first multiple, number 1, because the fractions take indexes 0 to 30.
    setDefaultValue (getValueAt (31));
}

juce::String AlxHarmonicDomain::getName() const
{
    return "Harmonic";
}

juce::String AlxHarmonicDomain::getLongName() const
{
    return "Harmonic";
}

juce::String AlxHarmonicDomain::getDescription() const
{
    return "Harmonic number";
}

//==============================================================================
AlxPercentageDomain::AlxPercentageDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // a = 25 gives number 0.25 and text "25 %". The doubled percent sign in the format prints a
    // single one.
    for (int a = 0; a <= 100; ++a)
        addValue (makeNumberValue (this, a / 100.0, "%1.0f %%", (double) a));

    finishList();
    setDefaultValue (getValueAt (0));
}

juce::String AlxPercentageDomain::getName() const
{
    return "%";
}

juce::String AlxPercentageDomain::getLongName() const
{
    return "Percentage";
}

juce::String AlxPercentageDomain::getDescription() const
{
    return "Percentage range from 0..100%";
}

int AlxPercentageDomain::getKind() const
{
    return AlxDomainKind::rotary;
}

//==============================================================================
AlxOnOffSwitchDomain::AlxOnOffSwitchDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // Both values pass position 0 and get their positions from finishList. Off has number 0 and On
    // has number 1.
    auto* off = addValue (new AlxValue (this, 0.0f, 0.0, "Off", "Off", "Switched off"));
    addValue (new AlxValue (this, 0.0f, 1.0, "On", "On", "Switched on"));
    finishList();
    setDefaultValue (off);
}

juce::String AlxOnOffSwitchDomain::getName() const
{
    return "On/Off";
}

juce::String AlxOnOffSwitchDomain::getLongName() const
{
    return "On/Off switch";
}

juce::String AlxOnOffSwitchDomain::getDescription() const
{
    return "On/Off switch";
}

int AlxOnOffSwitchDomain::getKind() const
{
    return AlxDomainKind::toggle;
}

//==============================================================================
AlxModulationSourceDomain::AlxModulationSourceDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // The number is the LFO's index, so a value's number 1 or 2 selects LFO1 or LFO2.
    auto* none = addValue (new AlxValue (this, 0.0f, 0.0, "None", "None", "No modulation"));
    addValue (new AlxValue (this, 0.0f, 1.0, "LFO1", "LFO1", "Modulated by LFO 1"));
    addValue (new AlxValue (this, 0.0f, 2.0, "LFO2", "LFO2", "Modulated by LFO 2"));
    finishList();
    setDefaultValue (none);
}

juce::String AlxModulationSourceDomain::getName() const
{
    return "ModSrc";
}

juce::String AlxModulationSourceDomain::getLongName() const
{
    return "Modulation source";
}

juce::String AlxModulationSourceDomain::getDescription() const
{
    return "Modulation source used to control values of other parameters";
}

//==============================================================================
AlxRangeDomain::AlxRangeDomain (AlxDomainSet* owner, double minimum, double maximum, double step, double defaultNumber)
    : AlxRealDomain (owner)
{
    // Rounded to the nearest count of steps; the cast truncates toward zero. Arguments that give
    // no sensible count (a step of 0 or one pointing away from the maximum, NaN, an absurd length)
    // build the minimum alone rather than an empty list or an overflowing one.
    const double steps = (maximum - minimum) / step + 0.5;

    // Unit scale: (1 - 0) / 0.01 + 0.5 = 100.5, so count is 101. A quotient such as 99.9999 still
    // rounds to 100 steps. Values from -1 up to 0 are allowed because the cast turns them into 0,
    // a count of 1.
    if (std::isfinite (steps) && steps > -1.0 && steps < 1.0e6)
    {
        const int count = (int) steps + 1;

        for (int i = 0; i < count; ++i)
        {
            // Computed from i, not accumulated, so that the middle of a symmetric range is exactly 0.
            const double number = i * step + minimum;
            // For the signed unit scale, i = 1 gives -0.98 and the text "-0.98".
            addValue (makeNumberValue (this, number, "%1.2f", number));
        }
    }
    else
    {
        alxLog ("invalid range min=" + alxFormatNumber ("%g", minimum) + " max=" + alxFormatNumber ("%g", maximum)
                + " step=" + alxFormatNumber ("%g", step));
        // The domain is never empty, so getValueAt (0) below always finds a default.
        addValue (makeNumberValue (this, minimum, "%1.2f", minimum));
    }

    finishList();

    AlxValue* chosen = nullptr;

    // Compares exactly, so defaultNumber must equal some i * step + minimum bit for bit. If
    // several values match, the last one wins. If none matches, for example 0.005 with step 0.01,
    // the first value becomes the default.
    for (auto* v : values)
        if (v->getNumber() == defaultNumber)
            chosen = v;

    setDefaultValue (chosen != nullptr ? chosen : getValueAt (0));

    // Subclasses that override the name getters, like the unit scales, leave these strings unused.
    generatedName = formatRangeName ("", minimum, maximum);
    generatedLongName = formatRangeName ("Range ", minimum, maximum);
    generatedDescription = formatRangeName ("Range from ", minimum, maximum);
}

juce::String AlxRangeDomain::getName() const
{
    return generatedName;
}

juce::String AlxRangeDomain::getLongName() const
{
    return generatedLongName;
}

juce::String AlxRangeDomain::getDescription() const
{
    return generatedDescription;
}

int AlxRangeDomain::getKind() const
{
    return AlxDomainKind::rotary;
}

//==============================================================================
AlxUnitScaleDomain::AlxUnitScaleDomain (AlxDomainSet* owner) : AlxRangeDomain (owner, 0.0, 1.0, 0.01, 0.0)
{
}

juce::String AlxUnitScaleDomain::getName() const
{
    return "0..1";
}

juce::String AlxUnitScaleDomain::getLongName() const
{
    return "Scale 0..1";
}

juce::String AlxUnitScaleDomain::getDescription() const
{
    return "Unit scale from 0.0 to 1.0";
}

//==============================================================================
AlxProbabilityDomain::AlxProbabilityDomain (AlxDomainSet* owner) : AlxUnitScaleDomain (owner)
{
    // Runs after the base constructors have built the 101 values of 0..1. It only moves the
    // default from 0.00 to the last value, 1.00.
    setDefaultValue (getValueAt (getNumValues() - 1));
}

juce::String AlxProbabilityDomain::getName() const
{
    return "Probability";
}

juce::String AlxProbabilityDomain::getLongName() const
{
    return "Probability";
}

juce::String AlxProbabilityDomain::getDescription() const
{
    return "Probability of occurrence";
}

//==============================================================================
AlxSUnitScaleDomain::AlxSUnitScaleDomain (AlxDomainSet* owner) : AlxRangeDomain (owner, -1.0, 1.0, 0.02, 0.0)
{
}

juce::String AlxSUnitScaleDomain::getName() const
{
    return "-1..1";
}

juce::String AlxSUnitScaleDomain::getLongName() const
{
    return "Scale -1..1";
}

juce::String AlxSUnitScaleDomain::getDescription() const
{
    return "Signed unit scale from -1.0 to 1.0";
}

//==============================================================================
AlxGeneralDomainSet::AlxGeneralDomainSet()
{
    // The order must match the Position enum, because users take domains by position. addDomain
    // passes this set as each domain's owner.
    addDomain<AlxNullDomain>();
    addDomain<AlxHarmonicDomain>();
    addDomain<AlxUnitScaleDomain>();
    addDomain<AlxSUnitScaleDomain>();
    addDomain<AlxPercentageDomain>();
    addDomain<AlxProbabilityDomain>();
    addDomain<AlxOnOffSwitchDomain>();
    addDomain<AlxModulationSourceDomain>();
}
