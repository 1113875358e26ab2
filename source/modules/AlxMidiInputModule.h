#pragma once

#include "core/AlxChangeCount.h"
#include "core/AlxModule.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

class AlxMidiInputDeviceManager;
class AlxMidiInputDomainSet;
class AlxMidiInputGroupModule;
class AlxTransportModule;

//==============================================================================
/** Renders the events of one built-in MIDI track that fall into a block (audio thread, callback
    lock held). The MIDI file sequencer provides the real one; until it is plugged in, the MIDI
    input module holds an AlxNoMidiTracks, so the "Track" source is silent.
*/
class AlxMidiTrackRenderer
{
public:
    virtual ~AlxMidiTrackRenderer() = default;

    /** Audio thread. Adds to out the events of track trackIndex of file fileIndex that lie in the
        block starting at ppqPosition and lasting numSamples samples.
    */
    virtual void renderTrack (int fileIndex, int trackIndex, double ppqPosition, int numSamples,
                              double samplesPerQuarter, int quartersPerBar, juce::MidiBuffer& out) = 0;
};

/** The placeholder renderer: no tracks, renders nothing. */
class AlxNoMidiTracks final : public AlxMidiTrackRenderer
{
public:
    void renderTrack (int, int, double, int, double, int, juce::MidiBuffer&) override {}
};

//==============================================================================
/*  MIDI input (module 300100, member 0 of the MIDI input group): where the held notes come from.

        pin 0  in   AlxMidiPin          the host's MIDI block, rewritten in place with the source
        pin 1  out  AlxMidiKeyboardPin  the held keys (juce::MidiKeyboardState), read by the trigger
        pin 2  out  AlxMidiPin          a copy of the block (events 0 <= t < numSamples)

    Global parameters (domains of the group's AlxMidiInputDomainSet):
        0  source    AlxMidiFromDeviceDomain   "Not connected", "Track", host, devices (by text)
        1  channel   AlxMidiFromChannelDomain  "All", "1" .. "16" (by id)
        2  track     AlxMidiFromFileDomain     the built-in track (by text)

    Per block: readSource -> handleSyncMessages -> copy to pin 2 -> keyboard state.
    MIDI Song Position Pointer, Start, Continue, Stop and Timing Clock drive the transport; a
    stopped transport ignores them. A new value of any of the three parameters releases the held
    keys and rewinds the transport; a reset releases them after the next block.

    Device MIDI arrives on the device thread in deviceCollector and is taken out per block; what a
    device sends while another source is chosen is dropped, never replayed later.
*/
class AlxMidiInputModule : public AlxModule,
                           private juce::MidiKeyboardState::Listener
{
public:
    enum PinIndex
    {
        hostMidiPinIndex = 0,
        keyboardPinIndex = 1,
        midiOutputPinIndex = 2
    };

    enum GlobalParameterIndex
    {
        sourceParameterIndex = 0,
        channelParameterIndex = 1,
        trackParameterIndex = 2
    };

    /** The capacity, in bytes, that the scratch buffer reserves on prepareToPlay. */
    static constexpr int reservedEventBytes = 32768;

    /** Creating thread. id: 300100 + the member's index. */
    AlxMidiInputModule (AlxModuleContainer* container, int id);

    /** Message thread. Leaves the keyboard state, the parameters' sink lists and the device
        manager (after which no device message reaches the collector), then deletes the collector.
    */
    ~AlxMidiInputModule() override;

    //==============================================================================
    /** Creating thread. The group must be in the module map with its domains and device manager:
        pins, the three global parameters, then the collector, registered with the device manager.
    */
    void initialise() override;

    /** Host's thread, outside blocks. Zeroes the clock count and the last velocity, resets the
        collector with the rate, releases the held keys and reserves the scratch buffer. The last
        song position stays.
    */
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;

    /** Message thread. Messages of the source, channel and track parameters need no action (the
        audio thread notices a new routing itself); everything else goes to the base (reset).
    */
    bool handleMessage (void* sender, int kind, int ticks) override;

    /** Audio thread, after renderBlock: with a reset pending, releases the held keys. */
    void handlePendingReset() override;

    /** Audio thread. followRouting, readSource, handleSyncMessages, copy to the MIDI output pin,
        update the keyboard state. Without a host MIDI buffer on pin 0 the block does nothing.
    */
    void renderBlock (int numSamples) override;

    /** Host's thread, after the root wired the pins: listens to the keyboard state on pin 1. */
    void connect() override;

    /** Host's thread, before the root unwires the pins: stops listening. */
    void disconnect() override;

    //==============================================================================
    /** Any thread. */
    virtual AlxParameter* getSourceParameter() const;
    virtual AlxParameter* getTrackParameter() const;
    virtual AlxParameter* getChannelParameter() const;
    virtual AlxMidiPin* getHostMidiPin() const;
    virtual AlxMidiKeyboardPin* getKeyboardPin() const;
    virtual AlxMidiPin* getMidiOutputPin() const;

    /** Audio thread (the trigger), any thread. The velocity 0..1 of the last note-on seen. */
    virtual float getLastVelocity() const;

    /** What the next block of this module would do if no parameter, link or list changed
        before it (the change count stands), as its last block left it.
    */
    enum class Quiet
    {
        never,           // something may happen: a device delivers, MIDI was passed on, ...
        withoutHostMidi, // nothing, when the host sends no MIDI in the block
        whileNotRolling  // a track: nothing but the transport's position update, when the host
                         // sends no MIDI and the transport does not roll after that update
    };

    /** Audio thread, after a block of this module. */
    Quiet getQuiet() const;

    /** Audio thread. Lets the block's system messages up to numSamples (inclusive) drive the
        transport in this block (Start and Continue arm-or-start it, Stop stops it, at once); an
        event after numSamples ends the scan.
    */
    virtual void handleSyncMessages (juce::MidiBuffer& buffer, int numSamples);

    /** Audio thread. Moves the song to sixteenths (a negative value: the last one received) and
        sets the clock count to that position (sixteenths * 6 ticks).
    */
    virtual void setSongPosition (int sixteenths);

    /** Audio thread. Counts one clock tick; every sixth re-aligns the song position unless the
        transport follows the host.
    */
    virtual void handleMidiClock();

    /** Audio thread. */
    virtual void setClockCount (int count);

    /** Audio thread. Replaces the buffer's content with the chosen source, channel-filtered for
        the host and devices; a track is read for the block's own position.
    */
    virtual void readSource (juce::MidiBuffer& buffer, int numSamples);

    /** Audio thread, at the start of a block: reads source, channel and track without waiting
        (a list being rebuilt keeps last block's choice), unless no parameter changed since they
        were last read completely. When one of them changed since the last block, releases the
        held keys, zeroes the last velocity and rewinds the transport, at once. The first block
        after prepareToPlay only takes them.
    */
    void followRouting();

    /** Any thread. Module 2000, or null when there is none. */
    virtual AlxTransportModule* getTransportModule() const;

    /** Any thread. Module 3000. */
    virtual AlxMidiInputGroupModule* getMidiInputGroupModule() const;

    //==============================================================================
    /** Any thread. The renderer of the "Track" source (AlxNoMidiTracks until one is set). */
    AlxMidiTrackRenderer& getTrackRenderer() const noexcept { return *trackRenderer; }

    /** Creating thread, before processing starts. Null restores the placeholder. */
    void setTrackRenderer (std::unique_ptr<AlxMidiTrackRenderer> renderer);

    /** Audio thread (tests, status). */
    int getLastSongPosition() const noexcept { return lastSongPosition; }
    int getClockCount() const noexcept { return clockCount; }

    /** Any thread. Receives the selected device's messages; null before initialise. */
    juce::MidiMessageCollector* getDeviceCollector() const noexcept { return deviceCollector.get(); }

private:
    /** Audio thread, from the keyboard state. */
    void handleNoteOn (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;
    void handleNoteOff (juce::MidiKeyboardState* source, int midiChannel, int midiNoteNumber, float velocity) override;

    void readTrack (juce::MidiBuffer& buffer, int numSamples);
    void readDevice (juce::MidiBuffer& buffer, int numSamples, int channel, const juce::String& deviceName);
    void discardDeviceMidi();
    void copyToMidiOutput (const juce::MidiBuffer& buffer, int numSamples);
    void updateKeyboard (juce::MidiBuffer& buffer, int numSamples);
    bool isOwnParameter (void* sender) const;

    std::unique_ptr<juce::MidiMessageCollector> deviceCollector;
    std::atomic<float> lastVelocity { 0.0f };
    std::unique_ptr<AlxMidiTrackRenderer> trackRenderer;
    int lastSongPosition = 0;
    int clockCount = 0;

    AlxMidiInputDomainSet* domains = nullptr;
    AlxMidiInputDeviceManager* deviceManager = nullptr;
    AlxParameter* sourceParameter = nullptr;
    AlxParameter* channelParameter = nullptr;
    AlxParameter* trackParameter = nullptr;
    juce::MidiKeyboardState* listenedKeyboard = nullptr;

    /** The rate the collector was last reset with, and the device selection it was reset for. */
    double collectorSampleRate = 44100.0;
    juce::uint32 collectorGeneration = 0;

    /** Audio thread: the collector was emptied while no input was selected, so none can have
        delivered since.
    */
    bool collectorEmptied = false;

    /** A channel filter's input, reused every block. */
    juce::MidiBuffer scratch;

    /** The source (its index and, for a device, its name), channel and track of the last block. */
    struct Routing
    {
        int source = -1;
        juce::String deviceName;
        int channel = 0;
        int track = 0;

        bool operator== (const Routing& other) const
        {
            return source == other.source && deviceName == other.deviceName && channel == other.channel && track == other.track;
        }
    };

    /** What the source of the routing is, found when the routing is read. */
    enum class SourceKind
    {
        notConnected,
        track,
        host,
        device
    };

    SourceKind kindOf (int source) const;

    Routing routing;
    SourceKind sourceKind = SourceKind::notConnected;
    bool routingKnown = false;
    AlxSnapshotAge routingRead;

    JUCE_DECLARE_NON_COPYABLE (AlxMidiInputModule)
};
