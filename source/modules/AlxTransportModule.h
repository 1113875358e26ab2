#pragma once

#include "core/AlxChangeCount.h"
#include "core/AlxModule.h"
#include "modules/AlxTransportDomains.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>

/*  Module 2000: the musical clock.

    Keeps tempo, time signature and the song position in quarter notes (with its zero-based bar
    and beat), and the transport state Stopped / Armed / Playing. Once per block it takes the
    position from the host's play head, or, where the host gives none, derives it from the
    internal sample counter. Start, stop and rewind arrive as command messages on the state
    parameter and act on the message thread.

    Two views of the state. The rolling state is what the audio thread plays and what every
    transition starts from; it lives in the audio thread's own members. The state parameter
    shows it: the message thread brings the parameter along when a notice of a change arrives,
    and on every tick. The host's starts and stops, and MIDI Start, Continue and Stop, take
    effect in the block that carries them (a stop resets the modules in that block); commands
    from the editor act on the rolling state when they are delivered. So a notice that comes
    late, or is lost in a full queue, only makes the display late: what plays, and which state
    follows, never depends on it, and an offline render plays exactly what real time plays. A
    value set on the state parameter from outside is taken over as the rolling state.

    Tempo and time signature set on their parameters from outside (an edit, the host's
    automation) take effect, with the counter at 0, from the first block that starts after the
    change: that block takes them, unless the value's notice was delivered before it and took
    them there. A state load takes them with the load, since it resends values that may not have
    changed. The notice of a value already taken, however late, only refreshes the displays.

    Pins: none.

    Parameters
        global 0   tempo                       (AlxBpmDomain, 20..999)
        global 1   time-signature numerator    (AlxTimeSigNumeratorDomain, 1..99)
        global 2   time-signature denominator  (AlxTimeSigDenominatorDomain, 1..16)
        runtime 0  command parameter (module base)
        runtime 1  transport state, id -1      (AlxTransportStateDomain; never saved)

    Messages it posts
        through the state parameter:  arm-or-start 0x1706, start 0x1806, rewind 0x1906,
                                      stop 0x1A06 (commands to itself), bar 0x1E01,
                                      beat 0x1F01, tick 0x2507 every 500 ms
        through the broadcast parameter: reset 0x1C06 (on start, rewind and stop)

    The stored position
        positionInfo, samplePosition and sampleRate are read directly on the audio thread by
        the root, trigger, groove and MIDI input modules. Every writer holds the processor's
        callback lock: the audio thread (block update, prepareToPlay, the root advancing the
        counter, the MIDI input module positioning the song) and this module's message-thread
        handlers. Other threads read through getPositionInfo (which takes that lock) or the
        time-signature getters (lock-free).
*/
class AlxTransportModule : public AlxModule, public juce::Timer
{
public:
    enum GlobalParameterIndex
    {
        bpmParameterIndex = 0,
        timeSigNumeratorParameterIndex = 1,
        timeSigDenominatorParameterIndex = 2
    };

    enum RuntimeParameterIndex
    {
        stateParameterIndex = 1
    };

    /** The framework's CurrentPositionInfo (not its newer optional-field PositionInfo). */
    using PositionInfo = juce::AudioPlayHead::CurrentPositionInfo;

    /** Creating thread. */
    explicit AlxTransportModule (AlxModuleContainer* container);

    /** Message thread: stops the timer and leaves the parameters' sink lists. */
    ~AlxTransportModule() override;

    //==============================================================================
    /** Creating thread: domains, parameters, state Armed, tempo 90 and 4/4, the 500 ms timer. */
    void initialise() override;

    /** Host's thread, outside blocks: takes the rate, zeroes the counter and runs one block
        update (and clears a pending reset).
    */
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;

    /** Audio thread: updatePosition. */
    void renderBlock (int numSamples) override;

    /** Audio thread: the block update, fetchPositionInfo then storePositionInfo. Run again in
        the same block it finds nothing new and changes nothing, so a module that runs before
        the transport may run it to read the block's own position.
    */
    void updatePosition();

    /** Message thread: commands from the state parameter, value changes of the tempo and
        time-signature parameters; everything else goes to the base (reset broadcast).
    */
    bool handleMessage (void* sender, int kind, int ticks) override;

    /** Thread of a state load, after the values are loaded: the tempo and time signature take
        effect at once with the counter at 0 (under the callback lock), then every value is resent.
    */
    void notifyParameterValues() override;

    /** Message thread: shows the rolling state on the state parameter, then posts the tick
        through it.
    */
    void timerCallback() override;

    //==============================================================================
    /** Any thread. */
    virtual AlxTransportDomainSet* getDomainSet() const;
    virtual AlxParameter* getBpmParameter() const;
    virtual AlxParameter* getTimeSigNumeratorParameter() const;
    virtual AlxParameter* getTimeSigDenominatorParameter() const;
    virtual AlxParameter* getStateParameter() const;

    /** Audio thread: the block's position, from the host's play head when it gives one (and
        follows its play state), else from the internal sample counter.
    */
    virtual void fetchPositionInfo (PositionInfo& info);

    /** Audio thread: stores info with its bar and beat; hands changed tempo and time signature
        to the parameters and posts bar and beat messages, all only when something changed.
    */
    virtual void storePositionInfo (const PositionInfo& info);

    /** Any thread (takes the callback lock): copies the stored position out. */
    virtual void getPositionInfo (PositionInfo& info, int& bar, int& beat, bool& hostSynced) const;

    /** Audio thread: compares the host's play state with the stored one and acts on a change
        at once (Armed host start: counter to 0 and arm-or-start; Playing host stop: stop).
    */
    virtual void followHostPlayState (const PositionInfo& info, bool& changed, bool& hostPlaying);

    /** Any thread: the state parameter's value (what the editor shows) is the domain's
        playing / armed / stopped value.
    */
    virtual bool isPlaying() const;
    virtual bool isArmed() const;
    virtual bool isStopped() const;

    /** Audio thread (callback lock held), lock-free: the rolling state (see above) is Playing /
        Stopped. The audio thread decides with these.
    */
    bool isRolling() const noexcept { return getRollingState() == playingState; }
    bool isRollingStopped() const noexcept { return getRollingState() == stoppedState; }

    /** Callback lock held: store into the position. The getters are lock-free. */
    virtual void setBpm (float bpm);
    virtual void setTimeSigNumerator (int numerator);
    virtual int getTimeSigNumerator() const;
    virtual void setTimeSigDenominator (int denominator);
    virtual int getTimeSigDenominator() const;

    /** Any thread: the commands, acted on when delivered on the message thread (from the state
        they find there: a host's or MIDI start or stop taken meanwhile counts).
    */
    virtual void postArmOrStart();
    virtual void postStart();
    virtual void postRewind();

    /** Any thread: posts stop, and a second one when twice is true. */
    virtual void postStop (bool twice);

    /** Any thread: posts the reset broadcast to every module. */
    virtual void postReset();

    /** Audio thread: what the arm-or-start and stop commands do, at once and without a message
        (MIDI Start and Continue, MIDI Stop): the rolling state moves as the command table says,
        a stop resets every module after its next block, and a notice brings the state
        parameter along later.
    */
    void armOrStartNow();
    void stopNow();

    /** Audio thread: what the rewind command does, at once and without a message: a rolling
        transport goes back to position 0, and every module but the caller (which does its own
        part) handles a reset after its next block. The MIDI input and output modules call it
        when their routing changed.
    */
    void rewindNow (const AlxModule* caller);

    /** Audio thread, first in every block, before any module reads or sets the position (the
        block update runs it too): a tempo or time-signature value set on its parameter since the
        last block is taken, with the counter at 0.
    */
    void takeTimingEdits();

    //==============================================================================
    /** Message thread: the play head consulted while no processor is attached (tests and tools);
        a processor's own play head always comes first. Null for none.
    */
    void setDetachedPlayHead (juce::AudioPlayHead* playHead);

    //==============================================================================
    // The stored position, read directly on the audio thread (callback lock held). positionInfo
    // is written only by this module's own operations (the time-signature getters mirror it);
    // samplePosition may also be written by the root and the MIDI input module, under the lock.

    /** The position stored by the last block, or changed since by setBpm and the time-signature
        setters. Fields used: bpm, timeSigNumerator, timeSigDenominator, ppqPosition, isPlaying,
        isRecording; the others are carried through.
    */
    PositionInfo positionInfo;

    // Tempo 120, 4/4, everything else at its default: copied from here, a block reads no
    // constants from elsewhere in the plug-in to build it.
    const PositionInfo defaultPositionInfo {};

    /** Internal song position in samples: zeroed by start and rewind, by the host starting while
        Armed, by tempo and time-signature changes and by prepareToPlay; advanced by the root
        after every processed block; set by the MIDI input module from song position and clock.
    */
    double samplePosition = 0.0;

    /** The rate of the last prepareToPlay (44100 before the first one). */
    double sampleRate = 44100.0;

private:
    void resetStoredPosition();
    juce::AudioPlayHead* getHostPlayHead() const;
    bool isPlayHeadIgnored() const;
    bool readHostPosition (PositionInfo& info) const;
    double getInternalPpqPosition (double bpm) const;
    void updateBarAndBeat();
    void offerToParameter (AlxParameter* parameter, double hostValue);
    bool handleCommand (int kind);
    void handleTimingChange (int kind);

    /** Callback lock held: the tempo and time-signature parameters' values that differ from
        the ones taken last (all of them when all is true) go into the position, with the counter
        at 0 when any did.
    */
    void takeTimingValues (bool all);
    AlxValue* getStateValue() const;

    enum RollingState
    {
        stoppedState = 0,
        armedState = 1,
        playingState = 2
    };

    /** Audio thread: every module of the container but except handles a reset after its next
        block.
    */
    void resetModulesNow (const AlxModule* except = nullptr);

    /** The rolling state (a value set on the state parameter from outside counts at once). */
    int getRollingState() const noexcept;

    /** Callback lock held: the rolling state becomes state; the parameter's value is taken
        into account.
    */
    void setRollingState (int state) noexcept;

    /** Audio thread: a command's transition at once (stop also resets every module), with a
        notice for the display when the state changed.
    */
    void applyNow (int code);

    /** Message thread: the state parameter shows the rolling state (announced when it changed). */
    void showRollingState();

    /** The rolling-state number of a state domain value, and back. */
    int stateOf (const AlxValue* value) const noexcept;
    AlxValue* valueOf (int state) const noexcept;

    /** The state that a command (its event byte) leads to from state: the command table. */
    static int afterCommand (int state, int code) noexcept;

    // The audio thread's own state, and the state parameter's value it has taken into account
    // (both written under the callback lock).
    std::atomic<int> rollingState { armedState };
    std::atomic<AlxValue*> stateValueSeen { nullptr };

    // The change count at which the state parameter's value was last found to be the one taken
    // into account: until the count moves, it still is, and the parameter need not be read.
    mutable std::atomic<std::uint64_t> stateSeenAt { AlxChangeCount::never };

    AlxTransportDomainSet* domains = nullptr;
    AlxParameter* bpmParameter = nullptr;
    AlxParameter* timeSigNumeratorParameter = nullptr;
    AlxParameter* timeSigDenominatorParameter = nullptr;
    AlxParameter* stateParameter = nullptr;

    // The parameters' tempo and time signature in effect (callback lock held), and the change
    // count at which the audio thread last compared them.
    float bpmTaken = 0.0f;
    float timeSigNumeratorTaken = 0.0f;
    float timeSigDenominatorTaken = 0.0f;
    AlxSnapshotAge timingRead;

    int bar = -1;
    int beat = -1;
    bool hostSynced = false;

    // Mirrors of the stored time signature for lock-free readers on any thread.
    std::atomic<int> timeSigNumerator { 4 };
    std::atomic<int> timeSigDenominator { 4 };

    std::atomic<juce::AudioPlayHead*> detachedPlayHead { nullptr };
    AlxHostLink* hostLink = nullptr; // the container's, from prepareToPlay on
    const bool inPluginTestHost;

    JUCE_DECLARE_NON_COPYABLE (AlxTransportModule)
};
