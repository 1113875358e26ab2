#include "modules/AlxMidiInputModule.h"

#include "modules/AlxMidiInputDeviceManager.h"
#include "modules/AlxMidiInputDomains.h"
#include "modules/AlxMidiInputGroupModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"
#include "core/AlxUtilities.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** MIDI system messages: status bytes 0xF0 to 0xFF (meta events included). */
constexpr juce::uint8 firstSystemStatus = 0xf0;
constexpr juce::uint8 songPositionPointer = 0xf2;
constexpr juce::uint8 timingClock = 0xf8;
constexpr juce::uint8 start = 0xfa;
constexpr juce::uint8 continuePlaying = 0xfb;
constexpr juce::uint8 stop = 0xfc;

constexpr int clockTicksPerQuarter = 24;
constexpr int clockTicksPerSixteenth = 6;

/** Samples per quarter note, or 0 when the rate or the tempo cannot give one. */
double samplesPerQuarter (double sampleRate, double bpm) noexcept
{
    const double result = sampleRate / (bpm / 60.0);
    return std::isfinite (result) && result > 0.0 ? result : 0.0;
}

/** floor(x) as a sample position that stays within what the song position can hold. */
double floorToSamplePosition (double x) noexcept
{
    constexpr double limit = (double) std::numeric_limits<int>::max();
    return juce::jlimit (-limit, limit, std::floor (x));
}
} // namespace

//==============================================================================
AlxMidiInputModule::AlxMidiInputModule (AlxModuleContainer* c, int idToUse)
    : AlxModule (c, idToUse, {}), trackRenderer (std::make_unique<AlxNoMidiTracks>())
{
}

AlxMidiInputModule::~AlxMidiInputModule()
{
    disconnect();

    if (isInitialised())
    {
        removeParameterSink (this, false);

        if (deviceManager != nullptr)
            deviceManager->removeInputCallback (deviceCollector.get());
    }

    deviceCollector.reset();
}

//==============================================================================
void AlxMidiInputModule::initialise()
{
    initialiseModule ([this]
                      {
                          registerInModuleMap();

                          addPin (new AlxMidiPin (true, false));
                          addPin (new AlxMidiKeyboardPin (false, true));
                          addPin (new AlxMidiPin (false, true));

                          auto* group = getMidiInputGroupModule();
                          jassert (group != nullptr);
                          domains = group->getDomainSet();
                          deviceManager = group->getDeviceManager();

                          sourceParameter = addGlobalParameter (domains->getDeviceDomain(), {});
                          channelParameter = addGlobalParameter (domains->getChannelDomain(), {});
                          trackParameter = addGlobalParameter (domains->getTrackDomain(), {});

                          // Reset once now so that a device sending before the first prepare finds
                          // a usable collector.
                          deviceCollector = std::make_unique<juce::MidiMessageCollector>();
                          deviceCollector->reset (collectorSampleRate);
                          collectorGeneration = deviceManager->getSelectionGeneration();
                          deviceManager->addInputCallback (deviceCollector.get());

                          lastSongPosition = 0;
                      });
}

void AlxMidiInputModule::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    clockCount = 0;

    if (sampleRate > 0.0)
        collectorSampleRate = sampleRate;

    if (deviceCollector != nullptr)
        deviceCollector->reset (collectorSampleRate);

    scratch.ensureSize ((size_t) reservedEventBytes);
    lastVelocity.store (0.0f);
    clearOutputs();
    routingKnown = false;
    routingRead.forget();
    collectorEmptied = false;

    AlxModule::prepareToPlay (sampleRate, maximumBlockSize);
}

bool AlxMidiInputModule::handleMessage (void* sender, int kind, int ticks)
{
    // The next block notices a new source, channel or track itself (followRouting), so that a
    // resent value never rewinds the song and nothing depends on when this runs.
    if (isOwnParameter (sender))
        return true;

    return AlxModule::handleMessage (sender, kind, ticks);
}

void AlxMidiInputModule::handlePendingReset()
{
    if (isResetPending())
        clearOutputs();

    AlxModule::handlePendingReset();
}

void AlxMidiInputModule::renderBlock (int numSamples)
{
    auto* buffer = getHostMidiPin()->getFirstObject();

    if (buffer == nullptr)
    {
        jassertfalse; // the root wires every pin before it processes
        return;
    }

    followRouting();
    readSource (*buffer, numSamples);
    handleSyncMessages (*buffer, numSamples);
    copyToMidiOutput (*buffer, numSamples);
    updateKeyboard (*buffer, numSamples);
}

AlxMidiInputModule::Quiet AlxMidiInputModule::getQuiet() const
{
    if (! routingKnown || ! routingRead.isCurrent() || isResetPending())
        return Quiet::never;

    // Whatever this block passed on must be taken back by the next one.
    auto* out = getMidiOutputPin()->getFirstObject();

    if (out == nullptr || ! out->isEmpty() || getKeyboardPin()->getFirstObject() == nullptr)
        return Quiet::never;

    // A device left selected keeps delivering, and each block empties it.
    if (deviceCollector != nullptr && (deviceManager->hasSelectedInput() || ! collectorEmptied))
        return Quiet::never;

    switch (sourceKind)
    {
        case SourceKind::host:
        case SourceKind::notConnected: return Quiet::withoutHostMidi;
        case SourceKind::track:        return Quiet::whileNotRolling;
        case SourceKind::device:       return Quiet::never;
    }

    return Quiet::never;
}

void AlxMidiInputModule::connect()
{
    auto* keyboard = getKeyboardPin()->getFirstObject();

    if (listenedKeyboard != keyboard)
    {
        if (listenedKeyboard != nullptr)
            listenedKeyboard->removeListener (this);

        listenedKeyboard = keyboard;

        if (listenedKeyboard != nullptr)
            listenedKeyboard->addListener (this);
    }

    setConnected (true);
}

void AlxMidiInputModule::disconnect()
{
    if (! isConnected())
        return;

    if (listenedKeyboard != nullptr)
        listenedKeyboard->removeListener (this);

    listenedKeyboard = nullptr;
    setConnected (false);
}

//==============================================================================
AlxParameter* AlxMidiInputModule::getSourceParameter() const { return sourceParameter; }
AlxParameter* AlxMidiInputModule::getTrackParameter() const { return trackParameter; }
AlxParameter* AlxMidiInputModule::getChannelParameter() const { return channelParameter; }

AlxMidiPin* AlxMidiInputModule::getHostMidiPin() const
{
    return static_cast<AlxMidiPin*> (getPinAt (hostMidiPinIndex));
}

AlxMidiKeyboardPin* AlxMidiInputModule::getKeyboardPin() const
{
    return static_cast<AlxMidiKeyboardPin*> (getPinAt (keyboardPinIndex));
}

AlxMidiPin* AlxMidiInputModule::getMidiOutputPin() const
{
    return static_cast<AlxMidiPin*> (getPinAt (midiOutputPinIndex));
}

float AlxMidiInputModule::getLastVelocity() const
{
    return lastVelocity.load();
}

void AlxMidiInputModule::setTrackRenderer (std::unique_ptr<AlxMidiTrackRenderer> renderer)
{
    trackRenderer = renderer != nullptr ? std::move (renderer) : std::make_unique<AlxNoMidiTracks>();
}

AlxTransportModule* AlxMidiInputModule::getTransportModule() const
{
    return neighbour<AlxTransportModule> (AlxModuleId::transport);
}

AlxMidiInputGroupModule* AlxMidiInputModule::getMidiInputGroupModule() const
{
    return neighbour<AlxMidiInputGroupModule> (AlxModuleId::midiInputGroup);
}

//==============================================================================
void AlxMidiInputModule::followRouting()
{
    // Nothing to follow while no parameter, link or list changed since the last complete read.
    std::uint64_t count = 0;

    if (! routingRead.needsReading (count))
        return;

    auto* sources = domains->getDeviceDomain();
    Routing now = routing;
    bool complete = true;

    {
        // The list and the chosen value are read together, so a rebuild of the device list on
        // the message thread is never seen half done; while one runs, last block's choice stays.
        const juce::ScopedTryLock sl (sourceParameter->getLock());

        if (sl.isLocked())
        {
            now.source = sourceParameter->getValueIndex();
            now.deviceName = {};

            if (now.source >= sources->getFirstDeviceIndex())
                if (auto* value = sourceParameter->getValue())
                    now.deviceName = value->getText();
        }

        complete = complete && sl.isLocked();
    }

    {
        const juce::ScopedTryLock sl (trackParameter->getLock());

        if (sl.isLocked())
            now.track = trackParameter->getValueIndex();

        complete = complete && sl.isLocked();
    }

    if (auto* value = channelParameter->getValueWithoutLock())
        now.channel = value->getIndex();

    if (routingKnown && ! (now == routing))
    {
        clearOutputs();
        lastVelocity.store (0.0f);

        if (auto* transport = getTransportModule())
            transport->rewindNow (this); // this module's own part of the reset is done above
    }

    routing = now;
    sourceKind = kindOf (now.source);
    routingKnown = true;

    if (complete)
        routingRead.taken (count);
}

void AlxMidiInputModule::readSource (juce::MidiBuffer& buffer, int numSamples)
{
    if (! routingKnown)
        followRouting();

    const int channel = routing.channel;

    if (sourceKind == SourceKind::device)
    {
        readDevice (buffer, numSamples, channel, routing.deviceName);
        return;
    }

    // A device that stays selected while another source is chosen keeps sending: drop it.
    discardDeviceMidi();

    if (sourceKind == SourceKind::track)
    {
        readTrack (buffer, numSamples);
    }
    else if (sourceKind == SourceKind::host)
    {
        if (channel != 0)
        {
            scratch.clear();
            scratch.addEvents (buffer, 0, -1, 0);
            buffer.clear();
            alxCopyChannelEvents (scratch, buffer, channel, numSamples);
        }
    }
    else
    {
        buffer.clear(); // "Not connected"
    }
}

AlxMidiInputModule::SourceKind AlxMidiInputModule::kindOf (int source) const
{
    auto* sources = domains->getDeviceDomain();

    if (source >= sources->getFirstDeviceIndex())
        return SourceKind::device;

    if (source == sources->getTracksIndex())
        return SourceKind::track;

    return source == sources->getHostIndex() ? SourceKind::host : SourceKind::notConnected;
}

void AlxMidiInputModule::readTrack (juce::MidiBuffer& buffer, int numSamples)
{
    buffer.clear();

    auto* transport = getTransportModule();

    if (transport == nullptr || numSamples <= 0)
        return;

    // The transport runs after this module: its block update, run here first, gives this
    // block's own position (and the host's start or stop in it).
    transport->updatePosition();

    if (! transport->isRolling())
        return;

    const auto& info = transport->positionInfo;
    const double spq = samplesPerQuarter (transport->sampleRate, info.bpm);

    if (spq <= 0.0 || info.timeSigDenominator <= 0)
        return;

    const auto quartersPerBar = (juce::int64) info.timeSigNumerator * 4 / info.timeSigDenominator;
    trackRenderer->renderTrack (routing.track, 0, info.ppqPosition, numSamples, spq,
                                (int) std::min (quartersPerBar, (juce::int64) std::numeric_limits<int>::max()), buffer);
}

void AlxMidiInputModule::readDevice (juce::MidiBuffer& buffer, int numSamples, int channel, const juce::String& deviceName)
{
    buffer.clear();

    // The collector cannot hand out an empty block: what is queued waits for the next one.
    if (numSamples <= 0)
        return;

    deviceManager->selectInputWithoutWaiting (deviceName);

    // After the selection changed (here, or by a device closing) whatever is queued may come from
    // the previous input.
    const auto generation = deviceManager->getSelectionGeneration();

    if (generation != collectorGeneration)
    {
        deviceCollector->reset (collectorSampleRate);
        collectorGeneration = generation;
    }

    auto& target = channel != 0 ? scratch : buffer;
    scratch.clear();
    deviceCollector->removeNextBlockOfMessages (target, numSamples);

    // A selection change while the block was taken out: it may hold messages of a closed input.
    if (deviceManager->getSelectionGeneration() != generation)
    {
        target.clear();
        return;
    }

    if (channel != 0)
        alxCopyChannelEvents (scratch, buffer, channel, numSamples);
}

void AlxMidiInputModule::discardDeviceMidi()
{
    if (deviceCollector == nullptr)
        return;

    // Only the selected input delivers: with none selected, one emptying is enough until one is.
    const bool delivering = deviceManager->hasSelectedInput();

    if (delivering || ! collectorEmptied)
        deviceCollector->reset (collectorSampleRate);

    collectorEmptied = ! delivering;
}

//==============================================================================
void AlxMidiInputModule::handleSyncMessages (juce::MidiBuffer& buffer, int numSamples)
{
    auto* transport = buffer.isEmpty() ? nullptr : getTransportModule();

    if (transport == nullptr)
        return;

    for (const auto meta : buffer)
    {
        if (meta.samplePosition > numSamples)
            break;

        if (meta.numBytes < 1 || meta.data[0] < firstSystemStatus)
            continue;

        // A stopped transport ignores the outside world (a Stop earlier in the block counts).
        if (transport->isRollingStopped())
            return;

        // Start, Continue and Stop act in this block, as the host's own start and stop do.
        switch (meta.data[0])
        {
            case songPositionPointer:
                if (meta.numBytes >= 3)
                    setSongPosition (meta.data[2] * 128 + meta.data[1]);
                break;

            case start:
                setSongPosition (-1);
                transport->armOrStartNow();
                break;

            case continuePlaying:
                transport->armOrStartNow();
                break;

            case stop:
                transport->stopNow();
                break;

            case timingClock:
                handleMidiClock();
                break;

            default:
                break;
        }
    }
}

void AlxMidiInputModule::setSongPosition (int sixteenths)
{
    if (sixteenths < 0)
        sixteenths = lastSongPosition;
    else
        lastSongPosition = sixteenths;

    if (auto* transport = getTransportModule())
    {
        juce::AudioPlayHead::CurrentPositionInfo info;
        int bar = 0, beat = 0;
        bool hostSynced = false;
        transport->getPositionInfo (info, bar, beat, hostSynced);

        const double spq = samplesPerQuarter (transport->sampleRate, info.bpm);

        if (spq > 0.0)
            transport->samplePosition = floorToSamplePosition (spq * (sixteenths * 0.25));
    }

    setClockCount (sixteenths * clockTicksPerSixteenth);
}

void AlxMidiInputModule::handleMidiClock()
{
    clockCount = clockCount < std::numeric_limits<int>::max() ? clockCount + 1 : 0;

    if (clockCount % clockTicksPerSixteenth != 0)
        return;

    auto* transport = getTransportModule();

    if (transport == nullptr)
        return;

    juce::AudioPlayHead::CurrentPositionInfo info;
    int bar = 0, beat = 0;
    bool hostSynced = false;
    transport->getPositionInfo (info, bar, beat, hostSynced);

    const double spq = samplesPerQuarter (transport->sampleRate, info.bpm);

    if (hostSynced || ! (info.bpm > 0.0) || spq <= 0.0)
        return;

    transport->samplePosition = floorToSamplePosition (clockCount * (spq / clockTicksPerQuarter));
}

void AlxMidiInputModule::setClockCount (int count)
{
    clockCount = count;
}

//==============================================================================
void AlxMidiInputModule::copyToMidiOutput (const juce::MidiBuffer& buffer, int numSamples)
{
    if (auto* out = getMidiOutputPin()->getFirstObject())
    {
        out->clear();
        out->addEvents (buffer, 0, juce::jmax (0, numSamples), 0);
    }
}

void AlxMidiInputModule::updateKeyboard (juce::MidiBuffer& buffer, int numSamples)
{
    // An empty block changes no key (the keyboard injects nothing of its own here).
    if (buffer.isEmpty())
        return;

    if (auto* keyboard = getKeyboardPin()->getFirstObject())
        keyboard->processNextMidiBuffer (buffer, 0, numSamples, false);
}

void AlxMidiInputModule::handleNoteOn (juce::MidiKeyboardState*, int, int, float velocity)
{
    if (velocity > 0.0f)
        lastVelocity.store (velocity);
}

void AlxMidiInputModule::handleNoteOff (juce::MidiKeyboardState*, int, int, float)
{
}

bool AlxMidiInputModule::isOwnParameter (void* sender) const
{
    return sender != nullptr
        && (sender == static_cast<void*> (sourceParameter)
            || sender == static_cast<void*> (channelParameter)
            || sender == static_cast<void*> (trackParameter));
}
