#pragma once

#include "core/AlxChangeCount.h"
#include "core/AlxModule.h"
#include "modules/AlxLFODomains.h"
#include "modules/AlxLFOModule.h"

class AlxTransportModule;

/** What the pattern needs of one modulated parameter during a block, read once at its start:
    the parameter's own value and the LFO that its "Mod-" partner names.
*/
struct AlxModulatedSnapshot
{
    AlxDomain* domain = nullptr; // the parameter's domain; null: no parameter
    AlxValue* value = nullptr;   // the parameter's own value
    int source = 0;              // the partner's choice: 0 "None" (or no partner), 1 "LFO1", 2 "LFO2"
};

/** The numbers of a modulated parameter's snapshot, so that a block reads no value object: the
    own value's number and, while an LFO modulates it, the numbers of all the domain's values in
    their order (levels, when there are at most maxLevels of them).
*/
struct AlxModulatedNumbers
{
    static constexpr int maxLevels = 256;

    double number = 0.0; // the own value's; valid when the snapshot has a value
    int numLevels = -1;  // -1: levels not copied (no modulation, or a larger domain)
};

/*  Module 7000 (empty name): the two LFOs, the domains they share, and which LFO the editor
    shows. It is also the one place where modulation is resolved.

        trigger / groove / arpeggiator ──► getModulatedValue (parameter, position)
                                               │ partner "None" or none: the parameter's own value
                                               │ partner "LFO1" / "LFO2":
                                               ▼
                                   getModulationLevel ──► engine of L1 / L2 at the position,
                                               │          for the transport's time signature
                                               ▼
                          value k - 1 of the parameter's own domain, k = ceil (n * level)
                          (value 0 when k = 0): the output range cut into n equal slices

    Modulation replaces the parameter's value, it does not add to it. Which LFO is selected for
    the editor changes no modulation.

    Two paths give the same answer. The message thread (status views) asks with a parameter and
    takes its locks. The audio thread reads everything once at the start of a block
    (prepareBlock, takeSnapshot) and then looks up values from those snapshots and the LFOs'
    block engines without any lock.

    Children: "L1" (700100), then "L2" (700101). No pins, no block work, no per-program
    parameters of its own. The selected-child link sets point at the selected LFO's global set
    and current-program set; the LFO panel edits the selected LFO through them.
*/
class AlxLFOGroupModule : public AlxModule
{
public:
    /** Global parameters. */
    enum GlobalParameterIndex
    {
        selectedLfoParameter = 0 // "LFO", AlxSelectedLFODomain (radio); which LFO the editor shows
    };

    static constexpr int numLfos = 2;

    /** Creating thread. Id 7000, empty name; initialise builds everything. */
    explicit AlxLFOGroupModule (AlxModuleContainer* container);

    /** Message thread. Leaves the LFOs' and its own parameters, then the base deletes the
        parameter sets, the LFOs and last the domain set.
    */
    ~AlxLFOGroupModule() override;

    /** Creating thread: broadcast sink, module map, domains, the selected-LFO parameter (one
        global id), "L1" and "L2" (each initialised, then appended), program 0, child 0, the
        parameter map (its own sets, then the LFOs'), and itself as sink (followSelected false).
    */
    void initialise() override;

    /** Message thread, like the base, except for what the flag means here.

        followSelected true: the sink hears the group's global and current-program parameters
        and, through the selected-child link sets, whichever LFO is selected at the time (the
        editor's focus controller). The LFOs themselves and the runtime set are left alone; so
        the flag also skips the runtime set, as skipRuntime does in the base.

        followSelected false: the group's global, current-program and runtime parameters, and
        every parameter of both LFOs through their own addParameterSink (sink, false).
    */
    void addParameterSink (AlxMessageSink* sink, bool followSelected) override;

    /** Message thread: the mirror of addParameterSink; pass the same flag. */
    void removeParameterSink (AlxMessageSink* sink, bool followSelected) override;

    /** Message thread: a message of the selected-LFO parameter points the selected-child link
        sets at that LFO (under the callback lock and the parameter's lock); others go to the base.
    */
    bool handleMessage (void* sender, int kind, int ticks) override;

    //==============================================================================
    /** Any thread. */
    virtual AlxLFODomainSet* getDomainSet() const;

    /** Any thread: LFO 0 ("L1") or 1 ("L2"); null for any other index. */
    virtual AlxLFOModule* getLfo (int index) const;

    /** Any thread: the LFO the editor shows. */
    virtual AlxLFOModule* getSelectedLfo() const;

    /** Any thread: global parameter 0. */
    virtual AlxParameter* getSelectedLfoParameter() const;

    /** Any thread: parameters 0..7 of the selected LFO's current program, through the
        selected-child link set (the panel edits these).
    */
    virtual AlxParameter* getWaveformParameter() const;
    virtual AlxParameter* getFrequencyParameter() const;
    virtual AlxParameter* getFrequencyUnitParameter() const;
    virtual AlxParameter* getLevelParameter() const;
    virtual AlxParameter* getPhaseParameter() const;
    virtual AlxParameter* getDCOffsetParameter() const;
    virtual AlxParameter* getPulseWidthParameter() const;
    virtual AlxParameter* getDeviationParameter() const;

    /** Audio thread (trigger, groove and arpeggiator getters, callback lock held) or message
        thread (status views): the value a module uses for parameter at position (quarter notes).
        While the parameter's modulation partner names an LFO, *modulated becomes true and the
        result is the value of the parameter's domain that the LFO's output selects; otherwise
        *modulated is false and the result is the parameter's own value. modulated may be null.
        Reads the transport's time signature (4/4 without a transport). Takes the parameter's
        lock, the partner's and the engine's, in that order. Allocates nothing.
    */
    virtual AlxValue* getModulatedValue (AlxParameter* parameter, double position, bool* modulated) const;

    /** Audio thread: getModulatedValue of the group, or the parameter's own value when there is
        no group; null for a null parameter. modulated may be null.
    */
    static AlxValue* modulatedValueOf (const AlxLFOGroupModule* group, AlxParameter* parameter, double position, bool* modulated);

    /** Same threads: the LFO output (0..1) for parameter at position with the given time
        signature, which the engine takes first (rebuilding its table within its capacity when it
        changed); 0 with *modulated false when the partner is missing or "None". modulated may be
        null. Lock order: parameter, partner, engine.
    */
    virtual double getModulationLevel (AlxParameter* parameter, double position, int numerator, int denominator,
                                       bool* modulated) const;

    /** Any thread: module 2000 of the container, or null when there is none. */
    virtual AlxTransportModule* getTransportModule() const;

    //==============================================================================
    /** Audio thread, at the start of a block (the trigger calls it): both LFOs' block engines take
        their parameters and the transport's time signature. No lock; allocates nothing.
    */
    virtual void prepareBlock();

    /** Audio thread: parameter's state for this block, read without locks (an empty snapshot for
        a null parameter).
    */
    static AlxModulatedSnapshot takeSnapshot (const AlxParameter* parameter) noexcept;

    /** Audio thread: getModulatedValue for a snapshot taken in this block, from the block
        engines, without any lock. A null group gives the snapshot's own value. modulated may be
        null.
    */
    static AlxValue* blockValueOf (const AlxLFOGroupModule* group, const AlxModulatedSnapshot& snapshot,
                                   double position, bool* modulated) noexcept;

    /** Audio thread: the block engine of LFO 0 or 1, kept here so that a block finds it at once;
        null for any other index.
    */
    const AlxLFO* getBlockEngine (int index) const noexcept;

    /** The value of a domain that an LFO output level (0..1) selects: the range cut into n equal
        slices, (i/n, (i+1)/n] selecting value i and 0 the first.
    */
    static AlxValue* valueForLevel (const AlxDomain& domain, double level) noexcept;

    /** The index of the value that level selects among n values (0 when n is 0). */
    static int levelIndex (int n, double level) noexcept;

    /** Audio thread: the numbers of a snapshot taken in this block. */
    static void takeNumbers (const AlxModulatedSnapshot& snapshot, AlxModulatedNumbers& numbers, double* levels) noexcept;

    /** Audio thread: the number of blockValueOf's value (fallback when it has none), read from
        the numbers taken with the snapshot.
    */
    static double blockNumberOf (const AlxLFOGroupModule* group, const AlxModulatedSnapshot& snapshot,
                                 const AlxModulatedNumbers& numbers, const double* levels, double position,
                                 double fallback) noexcept;

private:
    /** The one place that reads the transport's time signature (4/4 without a transport). */
    void getTimeSignature (int& numerator, int& denominator) const;

    /** Parameter index of the selected LFO's current program, or null. */
    AlxParameter* getSelectedLfoProgramParameter (int index) const;

    AlxLFODomainSet* domainSet = nullptr;

    // The LFOs' block engines (they live as long as the LFOs), and the change count and time
    // signature with which the LFOs last prepared a block.
    const AlxLFO* blockEngines[numLfos] = {};

    struct BlockPrepared
    {
        std::uint64_t count = AlxChangeCount::never;
        int numerator = 0;
        int denominator = 0;
    };

    BlockPrepared blockPrepared;

    JUCE_DECLARE_NON_COPYABLE (AlxLFOGroupModule)
};

//==============================================================================
/** The one place where a module with modulated parameters (made with
    addModulatedProgramParameter: each at an even index, its "Mod-" partner right after it) asks
    for the value in use, and the block's snapshots of them.
*/
template <int numModulated>
class AlxBlockModulation
{
public:
    /** Audio thread, at the start of the trigger's block: every modulated parameter's value and
        partner, read without locks when anything changed since they were last read.
    */
    void prepareBlock (const AlxModule& module) noexcept
    {
        std::uint64_t count = 0;

        if (! age.needsReading (count))
            return;

        for (int k = 0; k < numModulated; ++k)
        {
            snapshots[k] = AlxLFOGroupModule::takeSnapshot (module.getCurrentProgramParameter (2 * k));
            AlxLFOGroupModule::takeNumbers (snapshots[k], numbers[k], levelsOf (k));
        }

        age.taken (count);
    }

    /** The number of the value in use at position (fallback when there is none): on the audio
        thread from the block's snapshot and its numbers, elsewhere through the locked lookup.
    */
    double numberAt (const AlxModule& module, const AlxLFOGroupModule* group, int parameterIndex, double position,
                     double fallback) const
    {
        if (AlxAudioThreadScope::isActive())
            return AlxLFOGroupModule::blockNumberOf (group, snapshots[parameterIndex / 2], numbers[parameterIndex / 2],
                                                     levelsOf (parameterIndex / 2), position, fallback);

        auto* value = AlxLFOGroupModule::modulatedValueOf (group, module.getCurrentProgramParameter (parameterIndex), position, nullptr);
        return value != nullptr ? value->getNumber() : fallback;
    }

    /** The value in use at position: on the audio thread from the block's snapshot, elsewhere
        through the locked lookup. modulated may be null.
    */
    AlxValue* valueAt (const AlxModule& module, const AlxLFOGroupModule* group, int parameterIndex, double position,
                       bool* modulated) const
    {
        if (AlxAudioThreadScope::isActive())
            return AlxLFOGroupModule::blockValueOf (group, snapshots[parameterIndex / 2], position, modulated);

        return AlxLFOGroupModule::modulatedValueOf (group, module.getCurrentProgramParameter (parameterIndex), position, modulated);
    }

private:
    double* levelsOf (int k) const noexcept { return levels.get() + (size_t) k * AlxModulatedNumbers::maxLevels; }

    // What every block reads, together in the module; the levels (read only where an LFO
    // modulates) in a block of their own, so that the module stays small.
    AlxSnapshotAge age;
    AlxModulatedSnapshot snapshots[(size_t) numModulated];
    AlxModulatedNumbers numbers[(size_t) numModulated];
    std::unique_ptr<double[]> levels { new double[(size_t) numModulated * AlxModulatedNumbers::maxLevels] };
};
