#include "modules/AlxArpModule.h"

#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"

#include <array>

namespace
{
constexpr int numMaskBits = 16;

/** The notes of a set in ascending order. */
struct HeldNotes
{
    explicit HeldNotes (const AlxNoteSet& set)
    {
        set.forEach ([this] (int note) { notes[(size_t) count++] = note; });
    }

    std::array<int, AlxNoteSet::numNotes> notes {};
    int count = 0;
};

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
    return modulatedValue (doublingParameter, position, modulated);
}

AlxValue* AlxArpModule::getModulatedArpeggio (double position, bool* modulated) const
{
    return modulatedValue (arpeggioParameter, position, modulated);
}

double AlxArpModule::modulatedNumber (int parameterIndex, double position, double fallback) const
{
    return modulation.numberAt (*this, getLFOGroupModule(), parameterIndex, position, fallback);
}

void AlxArpModule::prepareBlock()
{
    modulation.prepareBlock (*this);
}

//==============================================================================
void AlxArpModule::applyArpeggio (const AlxNoteSet& in, AlxNoteSet& out, double position) const
{
    // 1. The chord places: held notes in ascending order (read before out is cleared).
    const HeldNotes chord (in);

    // 2. Nothing left over from the previous trigger.
    out.clear();

    if (chord.count == 0)
        return;

    // 3. The note mask in use at this position.
    const int mask = (int) modulatedNumber (arpeggioParameter, position, 0.0);

    // 4. Mark the places; a bit beyond the chord wraps around it.
    std::array<bool, numMaskBits> marked {};

    for (int j = 0; j < numMaskBits; ++j)
        if ((mask >> j) & 1)
            marked[(size_t) (j % chord.count)] = true;

    // 5. Play the marked places in ascending order.
    for (int i = 0; i < chord.count && i < numMaskBits; ++i)
        if (marked[(size_t) i])
            out.add (chord.notes[(size_t) i]);
}

void AlxArpModule::applyDoubling (const AlxNoteSet& in, AlxNoteSet& out, double position) const
{
    // 1. The held notes in ascending order (read before out is cleared).
    const HeldNotes chord (in);

    // 2. Nothing left over from the previous trigger.
    out.clear();

    if (chord.count == 0)
        return;

    // 3. The doubling flags in use at this position.
    const int flags = (int) modulatedNumber (doublingParameter, position, 0.0);

    // 4. Each note, then its doublings; a note produced twice is simply on, one outside
    //    0..127 is dropped.
    for (int i = 0; i < chord.count; ++i)
    {
        const int n = chord.notes[(size_t) i];
        out.add (n);

        if ((flags & AlxArpDoublingDomain::octaveBelow) != 0)
            out.add (n - 12);

        if ((flags & AlxArpDoublingDomain::fourthBelow) != 0)
            out.add (n - 5);

        if ((flags & AlxArpDoublingDomain::fifthAbove) != 0)
            out.add (n + 7);
    }
}

//==============================================================================
AlxTransportModule* AlxArpModule::getTransportModule() const
{
    return neighbour<AlxTransportModule> (AlxModuleId::transport);
}

AlxLFOGroupModule* AlxArpModule::getLFOGroupModule() const
{
    return neighbour<AlxLFOGroupModule> (AlxModuleId::lfoGroup);
}

AlxValue* AlxArpModule::modulatedValue (int parameterIndex, double position, bool* modulated) const
{
    return modulation.valueAt (*this, getLFOGroupModule(), parameterIndex, position, modulated);
}
