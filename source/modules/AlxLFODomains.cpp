/*
 * Gives each LFO domain its name, long name and description, builds the waveform and selected-LFO
 * list domains from constant tables, and registers all nine domains in one fixed order. Each list
 * value gets a number equal to its table index, so a waveform value's number is the engine's
 * waveform index and a selected-LFO value's number is the LFO index. The typed getters of the
 * domain set fetch a domain by its Position and cast it, so they depend on the registration order
 * in the constructor.
 */
#include "modules/AlxLFODomains.h"

namespace
{
// Three display strings for each list entry: the short text, the text shown in lists and the
// description, passed to AlxValue in that order.
struct NamedEntry
{
    const char* text;
    const char* listText;
    const char* description;
};

// The index is the waveform number of the engine.
constexpr NamedEntry waveformEntries[] = {
    { "Saw Up", "Sawtooth up", "Sawtooth waveform, uphill" },
    { "Saw Dn", "Sawtooth down", "Sawtooth waveform, downhill" },
    { "Tria", "Triangle", "Triangle waveform" },
    { "Sin", "Sine", "Sine waveform" },
    { "Square", "Square", "Square waveform" },
    { "Flat", "Flat", "Flat waveform" },
};

// Index 0 is the first LFO and index 1 the second; the group module passes the chosen value's
// number straight to selectChild.
constexpr NamedEntry selectedLfoEntries[] = {
    { "LFO1", "LFO1", "LFO1 Selected" },
    { "LFO2", "LFO2", "LFO2 Selected" },
};
} // namespace

//==============================================================================
AlxDeviationDomain::AlxDeviationDomain (AlxDomainSet* owner) : AlxPercentageDomain (owner) {}

juce::String AlxDeviationDomain::getName() const { return "Noise"; }
juce::String AlxDeviationDomain::getLongName() const { return "Noise"; }
juce::String AlxDeviationDomain::getDescription() const { return "Deviation from the reference value"; }

//==============================================================================
AlxPhaseDomain::AlxPhaseDomain (AlxDomainSet* owner) : AlxUnitScaleDomain (owner) {}

juce::String AlxPhaseDomain::getName() const { return "Phase"; }
juce::String AlxPhaseDomain::getLongName() const { return "Phase"; }
juce::String AlxPhaseDomain::getDescription() const { return "LFO time offset in wavelengths (0.0=none, 1.0=max)"; }

//==============================================================================
AlxLevelDomain::AlxLevelDomain (AlxDomainSet* owner) : AlxRangeDomain (owner, 0.0, 2.0, 0.01, 2.0)
{
    // getNumValues() - 1 picks the last value, so the default is the top of the range (2.00 in the
    // 201-value scale).
    setDefaultValue (getValueAt (getNumValues() - 1));
}

juce::String AlxLevelDomain::getName() const { return "Level"; }
juce::String AlxLevelDomain::getLongName() const { return "Level"; }
juce::String AlxLevelDomain::getDescription() const { return "LFO amplitude level (0.0=min, 1.0=clipping level; 2.0=max)"; }

//==============================================================================
AlxPulseWidthDomain::AlxPulseWidthDomain (AlxDomainSet* owner) : AlxUnitScaleDomain (owner)
{
    // Index 50 of the 101 values 0.00 .. 1.00 is 0.50, half the cycle.
    setDefaultValue (getValueAt (50));
}

juce::String AlxPulseWidthDomain::getName() const { return "Pulse width"; }
juce::String AlxPulseWidthDomain::getLongName() const { return "Pulse width"; }

juce::String AlxPulseWidthDomain::getDescription() const
{
    return "LFO pulse width of square waveform, in wavelengths (0.0=none, 1.0=max)";
}

//==============================================================================
AlxDCOffsetDomain::AlxDCOffsetDomain (AlxDomainSet* owner) : AlxSUnitScaleDomain (owner)
{
    // Index 50 of the 101 values -1.00 .. 1.00 in steps of 0.02 is -1 + 50 * 0.02 = 0.00, no
    // offset.
    setDefaultValue (getValueAt (50));
}

juce::String AlxDCOffsetDomain::getName() const { return "DC Offset"; }
juce::String AlxDCOffsetDomain::getLongName() const { return "DC Offset"; }

juce::String AlxDCOffsetDomain::getDescription() const
{
    return "Constant level added to the LFO signal (-1.0=min, 0.0=none, 1.0=max)";
}

//==============================================================================
AlxFrequencyDomain::AlxFrequencyDomain (AlxDomainSet* owner) : AlxHarmonicDomain (owner) {}

juce::String AlxFrequencyDomain::getName() const { return "Frequency"; }
juce::String AlxFrequencyDomain::getLongName() const { return "Frequency"; }

juce::String AlxFrequencyDomain::getDescription() const
{
    return "LFO frequency in wavelengths (LFO cycles) per time unit.\n"
           "Examples: 1 cycle per bar, 1/2 cycle per beat, 2 cycles every 1/4th note, ...";
}

//==============================================================================
AlxFrequencyUnitDomain::AlxFrequencyUnitDomain (AlxDomainSet* owner) : AlxTimeUnitDomain (owner) {}

juce::String AlxFrequencyUnitDomain::getName() const { return "Per"; }
juce::String AlxFrequencyUnitDomain::getLongName() const { return "Per frequency unit"; }
juce::String AlxFrequencyUnitDomain::getDescription() const { return "Time unit for frequency, as bar-, beat-, or note-duration"; }

//==============================================================================
AlxWaveformDomain::AlxWaveformDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    double number = 0.0;

    // number counts up from 0, so each value's number matches its entry's index and the engine's
    // waveform enum (sawUp 0 .. flat 5); reordering the table changes which waveform a stored
    // number selects.
    for (const auto& e : waveformEntries)
        addValue (new AlxValue (this, 0.0f, number++, e.text, e.listText, e.description));

    finishList();
    // The default is looked up only after finishList, once all six values are in place; index 0 is
    // "Saw Up".
    setDefaultValue (getValueAt (0));
}

juce::String AlxWaveformDomain::getName() const { return "Shape"; }
juce::String AlxWaveformDomain::getLongName() const { return "Waveform shape"; }
juce::String AlxWaveformDomain::getDescription() const { return "LFO waveform shape"; }

//==============================================================================
AlxSelectedLFODomain::AlxSelectedLFODomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    double number = 0.0;

    // Same numbering as the waveform list: "LFO1" gets number 0 and "LFO2" number 1.
    for (const auto& e : selectedLfoEntries)
        addValue (new AlxValue (this, 0.0f, number++, e.text, e.listText, e.description));

    finishList();
    setDefaultValue (getValueAt (0));
}

juce::String AlxSelectedLFODomain::getName() const { return "LFO"; }
juce::String AlxSelectedLFODomain::getLongName() const { return "Selected LFO"; }
juce::String AlxSelectedLFODomain::getDescription() const { return "LFO selected for editing"; }
// Shown as radio buttons, unlike the waveform and frequency unit lists.
int AlxSelectedLFODomain::getKind() const { return AlxDomainKind::radio; }

//==============================================================================
AlxLFODomainSet::AlxLFODomainSet()
{
    // The order of these calls must match the Position enum (deviation 0 .. selectedLfo 8): the
    // getters below fetch by position and static_cast without checking the type, so a reordered or
    // inserted domain would be returned as the wrong class.
    addDomain<AlxDeviationDomain>();
    addDomain<AlxPhaseDomain>();
    addDomain<AlxLevelDomain>();
    addDomain<AlxPulseWidthDomain>();
    addDomain<AlxDCOffsetDomain>();
    addDomain<AlxFrequencyDomain>();
    addDomain<AlxFrequencyUnitDomain>();
    addDomain<AlxWaveformDomain>();
    addDomain<AlxSelectedLFODomain>();
}

// Each getter is a cast of getDomain at its Position, and it is valid only while the constructor's
// order holds.
AlxDeviationDomain* AlxLFODomainSet::getDeviationDomain() const { return static_cast<AlxDeviationDomain*> (getDomain (deviation)); }
AlxPhaseDomain* AlxLFODomainSet::getPhaseDomain() const { return static_cast<AlxPhaseDomain*> (getDomain (phase)); }
AlxLevelDomain* AlxLFODomainSet::getLevelDomain() const { return static_cast<AlxLevelDomain*> (getDomain (level)); }
AlxPulseWidthDomain* AlxLFODomainSet::getPulseWidthDomain() const { return static_cast<AlxPulseWidthDomain*> (getDomain (pulseWidth)); }
AlxDCOffsetDomain* AlxLFODomainSet::getDCOffsetDomain() const { return static_cast<AlxDCOffsetDomain*> (getDomain (dcOffset)); }
AlxFrequencyDomain* AlxLFODomainSet::getFrequencyDomain() const { return static_cast<AlxFrequencyDomain*> (getDomain (frequency)); }

AlxFrequencyUnitDomain* AlxLFODomainSet::getFrequencyUnitDomain() const
{
    return static_cast<AlxFrequencyUnitDomain*> (getDomain (frequencyUnit));
}

AlxWaveformDomain* AlxLFODomainSet::getWaveformDomain() const { return static_cast<AlxWaveformDomain*> (getDomain (waveform)); }

AlxSelectedLFODomain* AlxLFODomainSet::getSelectedLFODomain() const
{
    return static_cast<AlxSelectedLFODomain*> (getDomain (selectedLfo));
}
