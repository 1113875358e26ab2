#include "modules/AlxMidiOutputModule.h"

#include "modules/AlxMidiOutputDeviceManager.h"
#include "modules/AlxMidiOutputDomains.h"
#include "modules/AlxMidiOutputGroupModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"
#include "core/AlxUtilities.h"

#include <algorithm>
#include <limits>

namespace
{
constexpr int latestPosition = std::numeric_limits<int>::max();
} // namespace

//==============================================================================
AlxMidiOutputModule::AlxMidiOutputModule (AlxModuleContainer* c) : AlxModule (c, AlxModuleId::midiOutput, {}) {}

AlxMidiOutputModule::~AlxMidiOutputModule()
{
    if (isInitialised())
        removeParameterSink (this, false);
}

void AlxMidiOutputModule::initialise()
{
    initialiseModule ([this]
                      {
                          addPin (new AlxMidiPin (true, false));
                          addPin (new AlxMidiPin (false, true));
                          addPin (new AlxMidiPin (false, true));
                          registerInModuleMap();

                          auto* domains = getMidiOutputGroupModule()->getDomainSet();
                          addGlobalParameter (domains->getDomain (AlxMidiOutputDomainSet::deviceDomainIndex), {});
                          addGlobalParameter (domains->getDomain (AlxMidiOutputDomainSet::channelDomainIndex), {});
                          forgetRouting();
                      });
}

AlxParameter* AlxMidiOutputModule::getDestinationParameter() const
{
    return getGlobalParameterSet()->getParameterByIndex (destinationParameterIndex);
}

AlxParameter* AlxMidiOutputModule::getChannelParameter() const
{
    return getGlobalParameterSet()->getParameterByIndex (channelParameterIndex);
}

AlxTransportModule* AlxMidiOutputModule::getTransportModule() const
{
    return neighbour<AlxTransportModule> (AlxModuleId::transport);
}

AlxMidiOutputGroupModule* AlxMidiOutputModule::getMidiOutputGroupModule() const
{
    return neighbour<AlxMidiOutputGroupModule> (AlxModuleId::midiOutputGroup);
}

void AlxMidiOutputModule::forgetRouting()
{
    lastDestinationIndex = -1;
    lastChannelIndex = -1;
    lastDestinationName = {};
    noteWhetherRoutingKnown();
    routingRead.forget();
}

//==============================================================================
void AlxMidiOutputModule::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    forgetRouting();
    resetAfterThisBlock = false;
    clearOutputs();
    pendingEvents.clear();
    pendingEvents.reserve ((std::size_t) reservedPendingEvents, reservedEventBytes);

    for (auto* buffer : { &dueEvents, &outputEvents })
        buffer->ensureSize ((size_t) reservedEventBytes);

    AlxModule::prepareToPlay (sampleRate, maximumBlockSize);
}

bool AlxMidiOutputModule::handleMessage (void* sender, int kind, int ticks)
{
    // A new destination or channel is noticed by the next block itself (routeBlock), which
    // turns it into All Notes Off and a rewind at once; messages of the two parameters need no
    // action here, so that a resent value never stops the song.
    if (sender == static_cast<void*> (getDestinationParameter()) || sender == static_cast<void*> (getChannelParameter()))
        return true;

    return AlxModule::handleMessage (sender, kind, ticks);
}

void AlxMidiOutputModule::handlePendingReset()
{
    AlxModule::handlePendingReset();

    if (resetAfterThisBlock)
    {
        resetAfterThisBlock = false;
        setResetPending (true);
    }
}

//==============================================================================
void AlxMidiOutputModule::renderBlock (int numSamples)
{
    auto* input = static_cast<AlxMidiPin*> (getPinAt (inputPin))->getFirstObject();
    auto* host = static_cast<AlxMidiPin*> (getPinAt (hostPin))->getFirstObject();
    auto* synth = static_cast<AlxMidiPin*> (getPinAt (synthPin))->getFirstObject();

    if (input == nullptr || host == nullptr || synth == nullptr)
        return;

    const int n = juce::jmax (0, numSamples);

    collectInput (*input, n);
    takeDueEvents (n);

    if (isResetPending())
    {
        dueEvents.clear();
        alxAllNotesOffAllChannels (dueEvents);
        setResetPending (false);
    }

    routeBlock (dueEvents, *host, *synth, n);
}

void AlxMidiOutputModule::noteWhetherRoutingKnown()
{
    lastRoutingKnown = lastDestinationIndex >= 0 && lastChannelIndex >= 0 && lastDestinationName.isNotEmpty();
}

bool AlxMidiOutputModule::isQuietWithoutEvents() const
{
    return pendingEvents.isEmpty() && ! resetAfterThisBlock && ! isResetPending()
           && lastRoutingKnown
           && routingRead.isCurrent();
}

void AlxMidiOutputModule::collectInput (const juce::MidiBuffer& input, int numSamples)
{
    // Events before the block are late and dropped; positions so far ahead that moving them
    // block by block could not be represented are dropped too.
    for (const auto metadata : input)
        if (metadata.samplePosition >= 0 && metadata.samplePosition < latestPosition - numSamples)
            pendingEvents.add (metadata.data, metadata.numBytes, metadata.samplePosition);
}

void AlxMidiOutputModule::takeDueEvents (int numSamples)
{
    pendingEvents.takeDue (numSamples, dueEvents);
}

void AlxMidiOutputModule::routeBlock (juce::MidiBuffer& block, juce::MidiBuffer& host, juce::MidiBuffer& synth, int numSamples)
{
    // 1. What the host delivered was read earlier in the block and does not pass through.
    host.clear();
    synth.clear();

    // 2. The current routing. The destination list can be rebuilt on the message thread: it is
    //    read under its lock, but without waiting for it; while it is busy the block keeps the
    //    routing it had. While no parameter changed since the last complete read, it is the
    //    routing of the last block.
    //    (The name is only copied when it is read: a block that keeps the routing reads no text.)
    int destinationIndex = lastDestinationIndex;
    const juce::String* destinationName = &lastDestinationName;
    int channelIndex = lastChannelIndex;
    std::uint64_t count = 0;

    if (routingRead.needsReading (count))
    {
        auto* destination = getDestinationParameter();
        const juce::ScopedTryLock sl (destination->getLock());

        if (sl.isLocked())
        {
            if (auto* value = destination->getValue())
            {
                destinationIndex = destination->getValueIndex();
                nameRead = value->getText();
                destinationName = &nameRead;
            }
        }

        if (auto* channelValue = getChannelParameter()->getValueWithoutLock())
            channelIndex = channelValue->getIndex();

        // Where the list puts its fixed entries; they move only with a change of the list.
        auto* deviceDomain = static_cast<AlxMidiToDeviceDomain*> (getDestinationParameter()->getDomain());
        destinations = { deviceDomain->getNotConnectedIndex(), deviceDomain->getHostIndex(),
                         deviceDomain->getSynthIndex(), deviceDomain->getFirstDeviceIndex() };

        if (sl.isLocked())
            routingRead.taken (count);
    }

    // 3. A change of routing: this block turns into All Notes Off for the previous routing, and
    //    the song rewinds (the reset that follows sends All Notes Off to the new routing).
    if (! lastRoutingKnown)
    {
        lastDestinationIndex = destinationIndex;
        lastChannelIndex = channelIndex;
        lastDestinationName = *destinationName;
        noteWhetherRoutingKnown();
        destinationName = &lastDestinationName;
    }
    else if (destinationIndex != lastDestinationIndex || channelIndex != lastChannelIndex
             || (destinationName != &lastDestinationName && *destinationName != lastDestinationName))
    {
        block.clear();
        alxAllNotesOffAllChannels (block);

        // The previous routing stays this block's (nameRead takes the previous name); the new
        // one is the next block's.
        const juce::String newName = *destinationName;
        nameRead = lastDestinationName;
        lastDestinationName = newName;
        destinationName = &nameRead;
        std::swap (destinationIndex, lastDestinationIndex);
        std::swap (channelIndex, lastChannelIndex);
        noteWhetherRoutingKnown();

        // The rewind resets the other modules now; this one's reset (All Notes Off on the new
        // routing) comes with the next block, as the rewind command's broadcast would bring it.
        if (auto* transport = getTransportModule())
            transport->rewindNow (this);

        resetAfterThisBlock = true;
    }

    if (destinationIndex < 0 || channelIndex < 0)
        return; // no routing read yet

    // From here on destinationIndex, channelIndex and destinationName are the routing of this
    // block (the previous one after a change).

    // 4. Nothing to send.
    if (block.isEmpty())
        return;

    // 5. To the destination, channel messages on the routing channel.
    if (destinationIndex == destinations.host)
    {
        writeOnChannel (block, channelIndex, host);
    }
    else if (destinationIndex == destinations.synth)
    {
        writeOnChannel (block, channelIndex, synth);
    }
    else if (destinationIndex >= destinations.firstDevice)
    {
        outputEvents.clear();
        writeOnChannel (block, channelIndex, outputEvents);
        sendToDevice (*destinationName, outputEvents, numSamples);
    }
}

void AlxMidiOutputModule::writeOnChannel (const juce::MidiBuffer& block, int channelIndex, juce::MidiBuffer& out)
{
    AlxMidiBufferWriter writer (out);

    for (const auto metadata : block)
    {
        const int status = metadata.numBytes > 0 ? metadata.data[0] : 0;

        // System messages (0xf0 .. 0xff) pass unchanged; a channel message is at most 3 bytes.
        if ((status & 0xf0) == 0xf0 || metadata.numBytes > 3 || metadata.numBytes <= 0)
        {
            writer.add (metadata.data, metadata.numBytes, metadata.samplePosition);
            continue;
        }

        juce::uint8 bytes[3] = {};
        std::copy (metadata.data, metadata.data + metadata.numBytes, bytes);
        bytes[0] = (juce::uint8) ((status & 0xf0) | (channelIndex & 0x0f));
        writer.add (bytes, metadata.numBytes, metadata.samplePosition);
    }
}

void AlxMidiOutputModule::sendToDevice (const juce::String& deviceName, const juce::MidiBuffer& events, int numSamples)
{
    auto* group = getMidiOutputGroupModule();

    if (group == nullptr)
        return;

    auto* manager = group->getDeviceManager();

    // One hold of the device lock for the lookup and the sends: a device closed meanwhile can
    // neither receive anything nor shift another device into the index used here.
    const juce::ScopedLock sl (manager->getDeviceLock());
    const int index = manager->getDeviceIndex (deviceName);

    if (index < 0)
        return;

    for (const auto metadata : events)
    {
        if (metadata.samplePosition > numSamples)
            break;

        manager->sendMessage (index, metadata.getMessage());
    }
}
