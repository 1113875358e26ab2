#pragma once

#include "core/AlxModule.h"
#include "modules/AlxArpDomains.h"

#include <juce_audio_basics/juce_audio_basics.h>

class AlxTransportModule;
class AlxLFOGroupModule;

/*  Module 6000: shapes the chord that each trigger plays.

        held keys ──► applyArpeggio ──► chord places chosen ──► applyDoubling ──► notes to play
                      (note mask)                               (octave below, fifth above,
                                                                 fourth below)

    Chord places are the held notes in ascending order, on any channel; mask bit j selects place
    (j modulo the number of places), bits 0 to 15 only, so a bit beyond the chord wraps around
    it. Doublings outside 0..127 are dropped. Every note goes out on channel 1 with velocity 1.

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
        parameter's own value (*modulated false). modulated may be null. Takes the parameter's
        lock, its partner's and the LFO engine's, in that order.
    */
    virtual AlxValue* getModulatedDoubling (double position, bool* modulated) const;
    virtual AlxValue* getModulatedArpeggio (double position, bool* modulated) const;

    /** Audio thread, in the trigger's block (callback lock held): out gets the notes of in that
        the note mask at position selects, on channel 1 with velocity 1. Whatever out held before
        is switched off; in and out may be the same state. position (quarter notes) only chooses
        when the LFO is read. Allocates nothing beyond the keyboard state's own event record.
    */
    virtual void applyArpeggio (const juce::MidiKeyboardState& in, juce::MidiKeyboardState& out, double position) const;

    /** Audio thread, as applyArpeggio: out gets every note of in, and for each (in this order)
        the octave below, the fourth below and the fifth above as the doubling at position asks.
    */
    virtual void applyDoubling (const juce::MidiKeyboardState& in, juce::MidiKeyboardState& out, double position) const;

    /** Any thread: module 2000 or 7000 of the container, or null when there is none. */
    virtual AlxTransportModule* getTransportModule() const;
    virtual AlxLFOGroupModule* getLFOGroupModule() const;

private:
    /** The one place that asks the LFO group for a modulated value. */
    AlxValue* modulatedValue (AlxParameter* parameter, double position, bool* modulated) const;

    AlxArpDomainSet* domainSet = nullptr;

    JUCE_DECLARE_NON_COPYABLE (AlxArpModule)
};
