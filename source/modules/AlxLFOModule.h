#pragma once

#include "core/AlxChangeCount.h"
#include "core/AlxModule.h"
#include "modules/AlxLFO.h"

class AlxLFOGroupModule;
class AlxTransportModule;

/*  Modules 700100 "L1" and 700101 "L2": one low-frequency oscillator each, owned by the LFO
    group (module 7000), whose domain set they use.

        current-program parameters ──► handleMessage ──► AlxLFO engine ◄── status views, lookups
        (8, "L1/Shape" ...)    │         (message thread)                  on the message thread
                               └───────► prepareBlock ──► block engine ◄── the pattern's lookups
                                         (audio thread)                    (audio thread)

    No pins and no block work of its own. Two engines with the same noise follow the parameters
    of the current program. The engine follows them through the parameters' messages (every
    kind), which also arrive after a program change, a state load or a host change; each message
    applies the value under the callback lock, the parameter's lock (frequency's before unit's)
    and the engine's lock. The block engine belongs to the audio thread: at the start of every
    block the LFO group has it read the parameters (without locks) and the time signature, so
    what the pattern plays never depends on when the message thread delivers.
*/
class AlxLFOModule : public AlxModule
{
public:
    /** Per-program parameters, the same in each of the 128 program sets, each on the group's
        domain named after it; display names are prefixed with the module name and a slash.
    */
    enum ParameterIndex
    {
        waveformParameter = 0,      // "Shape"       -> AlxLFO::setWaveform
        frequencyParameter = 1,     // "Frequency"   -> AlxLFO::setFrequency (with the unit)
        frequencyUnitParameter = 2, // "Per"         -> AlxLFO::setFrequency (with the frequency)
        levelParameter = 3,         // "Level"       -> AlxLFO::setLevel
        phaseParameter = 4,         // "Phase"       -> AlxLFO::setPhase
        dcOffsetParameter = 5,      // "DC Offset"   -> AlxLFO::setDCOffset
        pulseWidthParameter = 6,    // "Pulse width" -> AlxLFO::setPulseWidth
        deviationParameter = 7,     // "Noise"       -> AlxLFO::setDeviation
        numParameters = 8
    };

    /** Creating thread (the group's initialise). group owns the domains and becomes the parent. */
    AlxLFOModule (AlxModuleContainer* container, AlxLFOGroupModule* group, int id, const juce::String& name);

    /** Message thread. Removes itself as a sink of its parameters and deletes the engine. */
    ~AlxLFOModule() override;

    /** Creating thread: broadcast sink, module map, engine, eight ids in index order with the
        parameters of all 128 programs, program 0, sink of its own parameters, and finally the
        engine takes the current program's values once. Does not enter the parameter map: the
        group registers its children's parameters.
    */
    void initialise() override;

    /** Message thread: a message of one of the eight current-program parameters updates the
        engine; everything else goes to the base.
    */
    bool handleMessage (void* sender, int kind, int ticks) override;

    //==============================================================================
    /** Any thread: the parameters of the current program's link set. */
    virtual AlxParameter* getWaveformParameter() const;
    virtual AlxParameter* getFrequencyParameter() const;
    virtual AlxParameter* getFrequencyUnitParameter() const;
    virtual AlxParameter* getLevelParameter() const;
    virtual AlxParameter* getPhaseParameter() const;
    virtual AlxParameter* getDCOffsetParameter() const;
    virtual AlxParameter* getPulseWidthParameter() const;
    virtual AlxParameter* getDeviationParameter() const;

    /** Any thread. */
    virtual AlxLFOGroupModule* getLFOGroupModule() const;

    /** Any thread: module 2000 of the container, or null when there is none. */
    virtual AlxTransportModule* getTransportModule() const;

    /** Any thread: the engine (null before initialise). Hold its getLock() while using it. */
    virtual AlxLFO* getEngine() const;

    /** Audio thread, at the start of a block (through the LFO group): brings the block engine up
        to date with the current program's parameters and the time signature. Reads the parameters
        without locks, only when a parameter changed since the last read, and rebuilds the table
        only when something changed; allocates nothing.
    */
    void prepareBlock (int numerator, int denominator);

    /** Audio thread: the engine the pattern reads during a block (null before initialise). */
    const AlxLFO* getBlockEngine() const noexcept { return blockEngine.get(); }

private:
    /** The current-program parameter at index, or null. */
    AlxParameter* getCurrentParameter (int index) const;

    /** Audio thread, from prepareBlock: the current program's numbers, without locks; what changed
        reaches the block engine.
    */
    void takeBlockParameters();

    /** Message or creating thread: takes the locks and gives one setting to the engine. */
    void applyToEngine (int index);

    AlxLFOGroupModule* group = nullptr;
    std::unique_ptr<AlxLFO> engine;

    // The audio thread's engine and the numbers it last took (NaN: never taken), and when.
    std::unique_ptr<AlxLFO> blockEngine;
    double blockNumbers[numParameters];
    AlxSnapshotAge parametersRead;

    JUCE_DECLARE_NON_COPYABLE (AlxLFOModule)
};
