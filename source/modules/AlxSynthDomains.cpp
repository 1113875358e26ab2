/*
 * Builds the synthesiser's one gain domain, whose index 0 is "-oo dB" with number 0 and whose
 * indices 1 to 77 run from -38.0 dB to 0.0 dB in 0.5 dB steps, each carrying its linear gain as
 * the number.
 */
#include "modules/AlxSynthDomains.h"

#include <cmath>

AlxGainDomain::AlxGainDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    addValue (new AlxValue (this, 0.0f, 0.0, "-oo dB", {}, {}));

    for (int k = 1; k < numValues; ++k)
    {
        const double decibels = decibelsOfIndex (k);
        // Index 69 gives -38.0 + 0.5 * 68 = -4.0 dB and the number 10^(-0.2), about 0.631.
        auto* value = addValue (new AlxValue (this, 0.0f, std::pow (10.0, decibels / 20.0), {}, {}, {}));

        // A new domain has no sinks: the notification goes nowhere.
        value->setTextFromNumber (decibels, 0, "%3.1f dB", true);
    }

    finishList();
    setDefaultValue (getValueAt (defaultIndex));
}

double AlxGainDomain::decibelsOfIndex (int index) noexcept
{
    return -38.0 + 0.5 * (index - 1);
}

juce::String AlxGainDomain::getName() const { return "Gain"; }
juce::String AlxGainDomain::getLongName() const { return "Synth Gain"; }
juce::String AlxGainDomain::getDescription() const { return "Output volume level of built-in test synth"; }
int AlxGainDomain::getKind() const { return AlxDomainKind::rotary; }

//==============================================================================
AlxSynthDomainSet::AlxSynthDomainSet()
{
    addDomain<AlxGainDomain>();
}

AlxGainDomain* AlxSynthDomainSet::getGainDomain() const
{
    // The cast holds because the constructor adds the AlxGainDomain first, at position gain.
    return static_cast<AlxGainDomain*> (getDomain (gain));
}
