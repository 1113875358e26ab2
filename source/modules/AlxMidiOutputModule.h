#pragma once

#include "core/AlxChangeCount.h"
#include "core/AlxModule.h"
#include "modules/AlxPendingMidi.h"

#include <limits>

class AlxMidiOutputGroupModule;
class AlxTransportModule;

/*  MIDI output (module 310100, member 0 of the MIDI output group).

        pin 0  in   AlxMidiPin  the trigger's notes for this block (note-offs may lie beyond it)
        pin 1  out  AlxMidiPin  the host's MIDI buffer of the block
        pin 2  out  AlxMidiPin  the synthesiser's MIDI input

    Global parameters (domains of the group's AlxMidiOutputDomainSet):
        0  destination   AlxMidiToDeviceDomain   stored by text
        1  channel       AlxMidiToChannelDomain  stored by id (0 .. 15 = channel 1 .. 16)

    Per block: events beyond the block wait in pendingEvents for later blocks; the events due
    now are put on the chosen channel and handed to one destination (nowhere, the synthesiser,
    the host or an open device). A change of destination or channel sends All Notes Off to the
    previous destination, and so does every reset of the transport.
*/
class AlxMidiOutputModule : public AlxModule
{
public:
    enum PinIndex
    {
        inputPin = 0,
        hostPin = 1,
        synthPin = 2
    };

    enum GlobalParameterIndex
    {
        destinationParameterIndex = 0,
        channelParameterIndex = 1
    };

    /** The capacity, in bytes, that each event buffer reserves on prepareToPlay, and the number
        of waiting events reserved.
    */
    static constexpr int reservedEventBytes = 32768;
    static constexpr int reservedPendingEvents = 8192;

    explicit AlxMidiOutputModule (AlxModuleContainer* container);
    ~AlxMidiOutputModule() override;

    /** Creating thread. Pins, parameters (two global ids), then the usual initialise steps. The
        group must be in the module map already.
    */
    void initialise() override;

    virtual AlxParameter* getDestinationParameter() const;
    virtual AlxParameter* getChannelParameter() const;

    /** The transport (module 2000), or null when there is none. */
    virtual AlxTransportModule* getTransportModule() const;

    /** The group (module 3100). */
    virtual AlxMidiOutputGroupModule* getMidiOutputGroupModule() const;

    /** Host's thread, outside blocks. Forgets the previous routing and the pending events and
        reserves the event buffers.
    */
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;

    /** Message thread. Messages of the destination and channel parameters need no action (the
        audio thread notices a new routing itself); everything else goes to the base (the reset
        broadcast).
    */
    bool handleMessage (void* sender, int kind, int ticks) override;

    /** Audio thread: takes the input, keeps what lies beyond the block, replaces the block by
        All Notes Off after a reset, then routes it. Needs a cable on each pin.
    */
    void renderBlock (int numSamples) override;

    /** Audio thread, after renderBlock: after a routing change, keeps a reset pending for the
        next block.
    */
    void handlePendingReset() override;

    /** Audio thread, after a block of this module: true when its next block would do nothing
        if its input, the host's MIDI and the synthesiser's MIDI are empty and no parameter, link
        or list changed: nothing waits for a later block, no reset is due and the routing is known.
    */
    bool isQuietWithoutEvents() const;

    /** Audio thread. Empties host and synth, notices a routing change (then the block becomes
        All Notes Off for the previous routing and the transport rewinds at once), puts the block
        on the routing channel and hands it to the destination.
    */
    void routeBlock (juce::MidiBuffer& block, juce::MidiBuffer& host, juce::MidiBuffer& synth, int numSamples);

    /** Audio thread. Sends the events up to numSamples to the open device called name at once;
        nothing when no such device is open.
    */
    void sendToDevice (const juce::String& deviceName, const juce::MidiBuffer& events, int numSamples);

private:
    /** lastRoutingKnown from the last routing's indexes and name. */
    void noteWhetherRoutingKnown();

    void collectInput (const juce::MidiBuffer& input, int numSamples);
    void takeDueEvents (int numSamples);
    void writeOnChannel (const juce::MidiBuffer& block, int channelIndex, juce::MidiBuffer& out);
    void forgetRouting();

    bool resetAfterThisBlock = false;
    int lastDestinationIndex = -1;
    int lastChannelIndex = -1;
    juce::String lastDestinationName;
    bool lastRoutingKnown = false; // both indexes and the name are set (noteWhetherRoutingKnown)
    juce::String nameRead;         // audio thread: the name read in a block, or the previous one,
                                   // kept in the module so that no string is made per block

    // The destination list's fixed entries, read with the routing.
    struct Destinations
    {
        int notConnected = -1, host = -1, synth = -1, firstDevice = std::numeric_limits<int>::max();
    };

    Destinations destinations;
    AlxSnapshotAge routingRead; // when the routing above was last read completely
    AlxPendingMidi pendingEvents;

    // Scratch buffers of the block path, reused so that a block allocates nothing.
    juce::MidiBuffer dueEvents, outputEvents;

    JUCE_DECLARE_NON_COPYABLE (AlxMidiOutputModule)
};
