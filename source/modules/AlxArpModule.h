#pragma once

#include "core/AlxModule.h"
#include "modules/AlxArpDomains.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxNoteSet.h"

#include <juce_audio_basics/juce_audio_basics.h>

class AlxTransportModule;

/*  Module 6000: shapes the chord that each trigger plays.

        held keys ──► applyArpeggio ──► chord places chosen ──► applyDoubling ──► notes to play
                      (note mask)                               (octave below, fifth above,
                                                                 fourth below)

    Chord places are the held notes in ascending order, on any channel; mask bit j selects place
    (j modulo the number of places), bits 0 to 15 only, so a bit beyond the chord wraps around
    it. Doublings outside 0..127 are dropped. The trigger plays every note on channel 1.

    No pins, no block work: the trigger calls the two transforms for every trigger. Doubling and
    note mask are per-program parameters, each with a modulation partner ("Mod-...") on the
    modulation source domain; while a partner names an LFO, the LFO's output chooses the value
    (modulation replaces). Modulating the note mask turns the repeated chord into an arpeggio.
*/
class AlxArpModule : public AlxModule
{
public:
    /** Per-program parameters, the same in each of the 128 program sets. */
    enum ParameterIndex
    {
        doublingParameter = 0,           // "Doubling", doubling domain; partner 1
        doublingModulationParameter = 1, // "Mod-Doubling", modulation source
        arpeggioParameter = 2,           // "Arp mask", arpeggio note mask domain; partner 3
        arpeggioModulationParameter = 3, // "Mod-Arp", modulation source
        numParameters = 4
    };

    /** Creating thread. Id 6000, empty name; initialise builds everything. */
    explicit AlxArpModule (AlxModuleContainer* container);
    ~AlxArpModule() override;

    /** Creating thread: domains, then four parameter ids taken in index order, partners set. */
    void initialise() override;

    //==============================================================================
    /** Any thread. */
    virtual AlxArpDomainSet* getDomainSet() const;

    /** Any thread: parameters of the current program's link set. */
    virtual AlxParameter* getDoublingParameter() const;
    virtual AlxParameter* getArpeggioParameter() const;
    virtual AlxParameter* getDoublingModulationParameter() const;
    virtual AlxParameter* getArpeggioModulationParameter() const;

    /** Audio thread (trigger) or message thread (status view): the value in use at a position in
        quarter notes, the LFO's choice while the partner names one (*modulated true) or else the
        parameter's own value (*modulated false). modulated may be null. On the message thread it
        takes the parameter's lock, its partner's and the LFO engine's, in that order; on the
        audio thread it reads what prepareBlock took, without locks.
    */
    virtual AlxValue* getModulatedDoubling (double position, bool* modulated) const;
    virtual AlxValue* getModulatedArpeggio (double position, bool* modulated) const;

    /** Audio thread, at the start of the trigger's block: takes the two modulated parameters'
        values and partners for the block (without locks).
    */
    virtual void prepareBlock();

    /** Audio thread, in the trigger's block (callback lock held): out becomes the notes of in that
        the note mask at position selects; in and out may be the same set. position (quarter
        notes) only chooses when the LFO is read. Allocates nothing.
    */
    virtual void applyArpeggio (const AlxNoteSet& in, AlxNoteSet& out, double position) const;

    /** Audio thread, as applyArpeggio: out becomes every note of in and, for each, the octave
        below, the fourth below and the fifth above as the doubling at position asks.
    */
    virtual void applyDoubling (const AlxNoteSet& in, AlxNoteSet& out, double position) const;

    /** Any thread: module 2000 or 7000 of the container, or null when there is none. */
    virtual AlxTransportModule* getTransportModule() const;
    virtual AlxLFOGroupModule* getLFOGroupModule() const;

private:
    /** The one place that asks the LFO group for a modulated value (the block's snapshot on the
        audio thread, the locked lookup elsewhere).
    */
    AlxValue* modulatedValue (int parameterIndex, double position, bool* modulated) const;

    /** The number of modulatedValue (fallback without a value); reads no value object in a block. */
    double modulatedNumber (int parameterIndex, double position, double fallback) const;

    AlxArpDomainSet* domainSet = nullptr;

    // The doubling and note mask, and the block's view of them.
    AlxBlockModulation<2> modulation;

    JUCE_DECLARE_NON_COPYABLE (AlxArpModule)
};
