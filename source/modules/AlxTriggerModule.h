#pragma once

#include "core/AlxModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxNoteSet.h"
#include "modules/AlxTriggerDomains.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <limits>
#include <vector>

class AlxArpModule;
class AlxGrooveModule;
class AlxMidiInputGroupModule;
class AlxMidiInputModule;
class AlxTransportModule;

/*  Module 4000: the pulse of the pattern generator. In every block in which the transport plays
    it lays a grid of the step interval over the groove's bent time and plays the held chord on
    each grid point.

        block start/end ──► groove ──► grooved range ──► grid points of the step interval
                                                              │ for each trigger
                                                              ▼
        held keys (pin 0) ──► arpeggiator: note mask ──► doubling ──► note-on + note-off pairs
                                                                      on channel 1 (pin 2)

    Step interval, velocity and gate are read at each trigger's grooved position, each through
    its modulation partner ("Mod-Step", "Mod-Velocity", "Mod-Gate"): while a partner names an
    LFO, the LFO's output chooses the value (modulation replaces). A note-off beyond the block
    stays in the output with its larger position; the MIDI output module carries it into later
    blocks. After a block with triggers the transport's state parameter posts triggerStep.

    Every parameter the block needs (its own, the groove's, the arpeggiator's and both LFOs') is
    read once at the block's start, without locks; the block then works from those snapshots,
    so it neither waits for the message thread nor depends on when it delivers.

    The root runs the trigger once per block, after the transport and before the MIDI output
    module; the groove, arpeggiator and LFO group are never run themselves, the trigger asks them.
*/
class AlxTriggerModule : public AlxModule
{
public:
    /** Pins, created in this order; the root plugs its cables into them. */
    enum PinIndex
    {
        keyboardPinIndex = 0,  // in   AlxMidiKeyboardPin  held keys from the MIDI input module
        midiInputPinIndex = 1, // in   AlxMidiPin          the MIDI input module's block (not read)
        midiOutputPinIndex = 2 // out  AlxMidiPin          the generated notes, for the MIDI output
    };

    /** Per-program parameters, the same in each of the 128 program sets (host ids 0 .. 5). */
    enum ParameterIndex
    {
        intervalParameter = 0,           // "Step", interval domain; partner 1
        intervalModulationParameter = 1, // "Mod-Step", modulation source
        velocityParameter = 2,           // "Velocity", velocity domain; partner 3
        velocityModulationParameter = 3, // "Mod-Velocity", modulation source
        gateParameter = 4,               // "Gate", gate domain; partner 5
        gateModulationParameter = 5,     // "Mod-Gate", modulation source
        numParameters = 6
    };

    /** Grid points are searched in windows of this many quarter notes (1/128 of a quarter note). */
    static constexpr double scanStep = 0.0078125;

    /** The longest time after a trigger, in seconds, in which a key pressed late still sounds. */
    static constexpr double lateKeyWindowSeconds = 0.25;

    /** Capacity reserved for one block's trigger times, and bytes for the output's events. */
    static constexpr int reservedTriggers = 1024;
    static constexpr int reservedEventBytes = 32768;

    /** Creating thread. Id 4000, empty name; initialise builds everything. */
    explicit AlxTriggerModule (AlxModuleContainer* container);

    /** Message thread. Leaves its parameters' sink lists; the base deletes the parameter sets,
        then the domain set.
    */
    ~AlxTriggerModule() override;

    /** Creating thread: pins, module map, domains, six parameter ids taken in index order with
        the parameters of all 128 programs and their partners, program 0, parameter map, sink.
    */
    void initialise() override;

    /** Message thread, callback lock held (the root's wiring): listens to the held keys of the
        keyboard pin's cable from now on, or to none.
    */
    void connect() override;
    void disconnect() override;

    /** Host's thread, outside blocks: forgets the latest trigger and reserves the output's
        capacity. Does not mark the module prepared (it has no children).
    */
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;

    /** Audio thread, callback lock held:
        clearOutput -> held keys -> transport rolling? -> snapshots -> input velocity ->
        generateTriggers.
    */
    void renderBlock (int numSamples) override;

    /** Audio thread, after a block of this module: true when its next block would do nothing
        while the transport does not roll and no parameter, link or list changed (the output it
        left is empty).
    */
    bool isQuietWhileNotRolling() const;

    //==============================================================================
    /** Any thread. */
    virtual AlxTriggerDomainSet* getDomainSet() const;

    /** Any thread: parameters of the current program's link set. */
    virtual AlxParameter* getGateParameter() const;
    virtual AlxParameter* getVelocityParameter() const;
    virtual AlxParameter* getIntervalParameter() const;

    /** Audio thread (blocks) or message thread (status views): the value in use at a position in
        quarter notes, the LFO's choice while the partner names one (*modulated true) or else the
        parameter's own value (*modulated false). modulated may be null. The musical quantity is
        the value's number. On the message thread it takes the parameter's lock, its partner's and
        the LFO engine's; on the audio thread it reads the block's snapshot.
    */
    virtual AlxValue* getModulatedInterval (double position, bool* modulated) const;
    virtual AlxValue* getModulatedVelocity (double position, bool* modulated) const;
    virtual AlxValue* getModulatedGate (double position, bool* modulated) const;

    /** Any thread: the pins, null before initialise. */
    virtual AlxMidiKeyboardPin* getKeyboardPin() const;
    virtual AlxMidiPin* getMidiInputPin() const;
    virtual AlxMidiPin* getMidiOutputPin() const;

    /** Audio thread (blocks) or message thread (the LFO view, with vectors of its own): empties
        both vectors, then appends, in order, each trigger position in [fromPosition,
        toPosition) and the interval that produced it.

        The range is cut into windows [from + k * scanStep, from + (k + 1) * scanStep) that tile
        it exactly. A window holds a trigger when it holds a grid point (a whole multiple of the
        interval, counted from 0) of the interval at its start, or else of a different interval
        at its end. Touches nothing but the vectors and the locked modulated getter.
    */
    virtual void computeTriggerTimes (double fromPosition, double toPosition,
                                      std::vector<double>& times, std::vector<double>& intervals) const;

    /** Any thread: the grooved position of the latest trigger (0 before the first). */
    virtual double getLastTriggerPosition() const;

    /** Audio thread, from renderBlock: the block's triggers into out, then the late-key
        catch-up, then triggerStep when the block had triggers. blockStartSample is the block's
        start on the transport's sample time line. At most reservedTriggers triggers are played
        in one block.
    */
    virtual void generateTriggers (const juce::MidiKeyboardState& heldKeys, float inputVelocity,
                                   juce::MidiBuffer& out, double blockStartSample, int numSamples);

    /** Audio thread: for every note of chord, ascending, a note-on on channel 1 at
        noteOnSample's offset in the current block and its note-off length samples later (never
        beyond half the int range), both only when length > 0. *emitted (may be null) tells
        whether chord held any note.
    */
    virtual void emitNotes (const AlxNoteSet& chord, float velocity, juce::MidiBuffer& out,
                            double noteOnSample, int length, bool* emitted);

    /** Audio thread, at the start of a block in which the transport rolls: the LFOs', groove's,
        arpeggiator's and this module's parameters for the block.
    */
    virtual void prepareBlock();

    /** Any thread: modules 2000, 7000, 5000, 6000 and 3000 of the container, or null. */
    virtual AlxTransportModule* getTransportModule() const;
    virtual AlxLFOGroupModule* getLFOGroupModule() const;
    virtual AlxGrooveModule* getGrooveModule() const;
    virtual AlxArpModule* getArpModule() const;
    virtual AlxMidiInputGroupModule* getMidiInputGroupModule() const;

    //==============================================================================
    /** Audio thread (and tests): whether the latest trigger's chord held any note; while it did
        not, a key pressed soon after is caught up.
    */
    bool haveNotesBeenEmitted() const noexcept { return notesEmitted; }

private:
    /** The one place that asks the LFO group for a modulated value (the block's snapshot on the
        audio thread, the locked lookup elsewhere).
    */
    AlxValue* modulatedValue (int parameterIndex, double position, bool* modulated) const;

    /** The number of modulatedValue (fallback without a value); reads no value object in a block. */
    double modulatedNumber (int parameterIndex, double position, double fallback) const;

    /** computeTriggerTimes with at most maxTriggers triggers and at most maxWindows windows. */
    void scanTriggerTimes (double fromPosition, double toPosition, std::vector<double>& times,
                           std::vector<double>& intervals, std::size_t maxTriggers, juce::int64 maxWindows) const;

    /** The number of the interval in use at position, 0 when there is none. */
    double intervalAt (double position) const;

    /** Note length in samples, from note-on to note-off at the block's rate of grooved time, of
        a note groovedLength grooved quarter notes long: never longer than the groove's largest
        shift allows.
    */
    static double getNoteLength (double samples, double groovedLength, double samplesPerBeat);

    /** The transport's samples per quarter note, or 0 when tempo or rate are unusable. */
    double getSamplesPerBeat (const AlxTransportModule& transport) const;

    /** The current block's start on the transport's sample time line: floor (samples per quarter
        note * position in quarter notes), a product short of a whole sample by rounding error
        counting as that sample.
    */
    double getBlockStartSample() const;

    /** The notes that the arpeggiator makes of keys at position. */
    AlxNoteSet shapeChord (const AlxNoteSet& keys, double position) const;

    /** Late-key catch-up: a key pressed after a trigger that found no notes sounds for the rest of
        that trigger's note, at once, when the trigger lies at most lateKeyWindowSeconds back.
    */
    void catchUpLateKeys (const AlxNoteSet& heldKeys, bool keyOnChannel1, juce::MidiBuffer& out,
                          double blockStartSample, double sampleRate);

    AlxTriggerDomainSet* domainSet = nullptr;

    // What the latest trigger left behind (audio thread; the position is also read elsewhere).
    bool notesEmitted = false;
    double lastNoteOnSample = 0.0;
    juce::int32 lastNoteLength = 0;
    std::atomic<double> lastTriggerBeat { 0.0 };
    float lastTriggerVelocity = 0.0f;

    // Where the last block with the transport rolling ended, in quarter notes (audio thread).
    double lastBlockEndPosition = std::numeric_limits<double>::quiet_NaN();

    // Scratch of the block path, reused so that a block allocates nothing.
    std::vector<double> triggerTimes, triggerIntervals;
    AlxHeldKeys heldNotes; // the keyboard pin's notes, read again after a key changed

    // The step interval, velocity and gate, and the block's view of them.
    AlxMidiInputModule* velocitySource = nullptr; // the input whose last velocity scales the triggers
    AlxBlockModulation<3> modulation;

    JUCE_DECLARE_NON_COPYABLE (AlxTriggerModule)
};
