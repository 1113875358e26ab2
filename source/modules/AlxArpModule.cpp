#include "modules/AlxArpModule.h"

#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"

#include <array>

namespace
{
constexpr int outputChannel = 1;
constexpr int numNotes = 128;
constexpr int numMaskBits = 16;

/** The notes held in a keyboard state on any channel, in ascending order. */
struct HeldNotes
{
    explicit HeldNotes (const juce::MidiKeyboardState& state)
    {
        for (int n = 0; n < numNotes; ++n)
            if (state.isNoteOnForChannels (0xffff, n))
                notes[(size_t) count++] = n;
    }

    std::array<int, numNotes> notes {};
    int count = 0;
};

void switchOn (juce::MidiKeyboardState& out, int note)
{
    // The keyboard state asserts on notes outside 0..127 before it ignores them.
    if (juce::isPositiveAndBelow (note, numNotes))
        out.noteOn (outputChannel, note, 1.0f);
}

} // namespace

//==============================================================================
AlxArpModule::AlxArpModule (AlxModuleContainer* c) : AlxModule (c, AlxModuleId::arpeggiator, {})
{
}

AlxArpModule::~AlxArpModule()
{
    // The base deletes the parameter sets, then the domain set.
    if (isInitialised())
        removeParameterSink (this, false);
}

void AlxArpModule::initialise()
{
    initialiseModule ([this]
                      {
                          registerInModuleMap();
                          domainSet = setDomainSet (new AlxArpDomainSet());

                          addModulatedProgramParameter (domainSet->getDoublingDomain(), "Mod-Doubling");
                          addModulatedProgramParameter (domainSet->getArpeggioDomain(), "Mod-Arp");
                      });
}

//==============================================================================
AlxArpDomainSet* AlxArpModule::getDomainSet() const { return domainSet; }

AlxParameter* AlxArpModule::getDoublingParameter() const { return getCurrentProgramParameter (doublingParameter); }
AlxParameter* AlxArpModule::getArpeggioParameter() const { return getCurrentProgramParameter (arpeggioParameter); }
AlxParameter* AlxArpModule::getDoublingModulationParameter() const { return getCurrentProgramParameter (doublingModulationParameter); }
AlxParameter* AlxArpModule::getArpeggioModulationParameter() const { return getCurrentProgramParameter (arpeggioModulationParameter); }

AlxValue* AlxArpModule::getModulatedDoubling (double position, bool* modulated) const
{
    return modulatedValue (getDoublingParameter(), position, modulated);
}

AlxValue* AlxArpModule::getModulatedArpeggio (double position, bool* modulated) const
{
    return modulatedValue (getArpeggioParameter(), position, modulated);
}

//==============================================================================
void AlxArpModule::applyArpeggio (const juce::MidiKeyboardState& in, juce::MidiKeyboardState& out, double position) const
{
    // 1. The chord places: held notes in ascending order (read before out is cleared).
    const HeldNotes chord (in);

    // 2. Nothing left over from the previous trigger.
    out.allNotesOff (0);

    if (chord.count == 0)
        return;

    // 3. The note mask in use at this position.
    auto* value = getModulatedArpeggio (position, nullptr);
    const int mask = value != nullptr ? (int) value->getNumber() : 0;

    // 4. Mark the places; a bit beyond the chord wraps around it.
    std::array<bool, numMaskBits> marked {};

    for (int j = 0; j < numMaskBits; ++j)
        if ((mask >> j) & 1)
            marked[(size_t) (j % chord.count)] = true;

    // 5. Play the marked places in ascending order.
    for (int i = 0; i < chord.count && i < numMaskBits; ++i)
        if (marked[(size_t) i])
            switchOn (out, chord.notes[(size_t) i]);
}

void AlxArpModule::applyDoubling (const juce::MidiKeyboardState& in, juce::MidiKeyboardState& out, double position) const
{
    // 1. The held notes in ascending order (read before out is cleared).
    const HeldNotes chord (in);

    // 2. Nothing left over from the previous trigger.
    out.allNotesOff (0);

    if (chord.count == 0)
        return;

    // 3. The doubling flags in use at this position.
    auto* value = getModulatedDoubling (position, nullptr);
    const int flags = value != nullptr ? (int) value->getNumber() : 0;

    // 4. Each note, then its doublings; a note produced twice is simply on.
    for (int i = 0; i < chord.count; ++i)
    {
        const int n = chord.notes[(size_t) i];
        switchOn (out, n);

        if ((flags & AlxArpDoublingDomain::octaveBelow) != 0)
            switchOn (out, n - 12);

        if ((flags & AlxArpDoublingDomain::fourthBelow) != 0)
            switchOn (out, n - 5);

        if ((flags & AlxArpDoublingDomain::fifthAbove) != 0)
            switchOn (out, n + 7);
    }
}

//==============================================================================
AlxTransportModule* AlxArpModule::getTransportModule() const
{
    return dynamic_cast<AlxTransportModule*> (container->findModule (AlxModuleId::transport));
}

AlxLFOGroupModule* AlxArpModule::getLFOGroupModule() const
{
    return dynamic_cast<AlxLFOGroupModule*> (container->findModule (AlxModuleId::lfoGroup));
}

AlxValue* AlxArpModule::modulatedValue (AlxParameter* parameter, double position, bool* modulated) const
{
    return AlxLFOGroupModule::modulatedValueOf (getLFOGroupModule(), parameter, position, modulated);
}
