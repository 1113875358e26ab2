#include "modules/AlxTransportModule.h"

#include "core/AlxModuleId.h"

#include "core/AlxHostLink.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <limits>

namespace
{
constexpr int tickPeriodMs = 500;

/** floor() results can be far outside int (a host position of 1e300, or NaN): clamp instead of
    converting out of range.
*/
int toIntSaturating (double x) noexcept
{
    if (std::isnan (x))
        return 0;

    if (x <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    if (x >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    return (int) x;
}

/** Every field, timeInSeconds included (the framework's comparison leaves it out). */
bool isSamePosition (const juce::AudioPlayHead::CurrentPositionInfo& a, const juce::AudioPlayHead::CurrentPositionInfo& b) noexcept
{
    return a == b && a.timeInSeconds == b.timeInSeconds;
}

/** A negative tempo, or one that is not a finite number, becomes 120; a tempo of exactly 0 stays
    (time stands still: nothing plays). A time-signature part of 0 or less has no bar length and
    becomes 4. Every other value of the host's is kept, however slow, fast or odd: the pattern
    follows the host's own clock, and the readers bound their work per block themselves.
*/
void replaceUnusableHostValues (juce::AudioPlayHead::CurrentPositionInfo& info) noexcept
{
    if (! std::isfinite (info.bpm) || info.bpm < 0.0)
        info.bpm = 120.0;

    if (info.timeSigNumerator <= 0)
        info.timeSigNumerator = 4;

    if (info.timeSigDenominator <= 0)
        info.timeSigDenominator = 4;
}
} // namespace

//==============================================================================
AlxTransportModule::AlxTransportModule (AlxModuleContainer* c)
    : AlxModule (c, AlxModuleId::transport, {}),
      inPluginTestHost (juce::PluginHostType().isJUCEPluginHost())
{
}

AlxTransportModule::~AlxTransportModule()
{
    stopTimer();

    if (isInitialised())
        removeParameterSink (this, false);
}

//==============================================================================
void AlxTransportModule::initialise()
{
    initialiseModule ([this]
                      {
                          registerInModuleMap();
                          domains = setDomainSet (new AlxTransportDomainSet());

                          bpmParameter = addGlobalParameter (domains->getBpmDomain(), {});
                          timeSigNumeratorParameter = addGlobalParameter (domains->getTimeSigNumeratorDomain(), {});
                          timeSigDenominatorParameter = addGlobalParameter (domains->getTimeSigDenominatorDomain(), {});

                          auto* runtime = getRuntimeParameterSet();
                          stateParameter = runtime->addParameter (new AlxRealParameter (runtime, stateParameterIndex, -1,
                                                                                        domains->getTransportStateDomain(),
                                                                                        {}, {}, {}));
                          runtime->buildIndex();

                          stateParameter->setValue (domains->getTransportStateDomain()->armed, 0, false, true);
                          resetStoredPosition();

                          // The position's tempo 90 holds until the parameters change or are resent.
                          bpmTaken = bpmParameter->getFloatValueWithoutLock();
                          timeSigNumeratorTaken = timeSigNumeratorParameter->getFloatValueWithoutLock();
                          timeSigDenominatorTaken = timeSigDenominatorParameter->getFloatValueWithoutLock();
                      });

    startTimer (tickPeriodMs);
}

void AlxTransportModule::resetStoredPosition()
{
    positionInfo = PositionInfo {};
    positionInfo.frameRate = {};
    positionInfo.bpm = 90.0;
    positionInfo.timeSigNumerator = 4;
    positionInfo.timeSigDenominator = 4;
    positionInfo.isPlaying = false;

    timeSigNumerator.store (4);
    timeSigDenominator.store (4);

    bar = -1;
    beat = -1;
    hostSynced = false;
    samplePosition = 0.0;
}

void AlxTransportModule::prepareToPlay (double newSampleRate, int)
{
    const juce::ScopedLock callbackLock (container->getCallbackLock());

    sampleRate = newSampleRate;
    samplePosition = 0.0;
    hostLink = container->getHostLink(); // set before the modules are made; kept for the blocks

    // One block update, so that the host's position is stored at once; it also clears a
    // pending reset.
    AlxModule::processBlock (0);
}

//==============================================================================
void AlxTransportModule::renderBlock (int)
{
    updatePosition();
}

void AlxTransportModule::updatePosition()
{
    takeTimingEdits();

    PositionInfo info = defaultPositionInfo;
    fetchPositionInfo (info);
    storePositionInfo (info);
}

void AlxTransportModule::takeTimingEdits()
{
    std::uint64_t count = 0;

    if (! timingRead.needsReading (count))
        return;

    takeTimingValues (false);
    timingRead.taken (count);
}

void AlxTransportModule::takeTimingValues (bool all)
{
    if (bpmParameter == nullptr || timeSigNumeratorParameter == nullptr || timeSigDenominatorParameter == nullptr)
        return;

    const float bpm = bpmParameter->getFloatValueWithoutLock();
    const float numerator = timeSigNumeratorParameter->getFloatValueWithoutLock();
    const float denominator = timeSigDenominatorParameter->getFloatValueWithoutLock();

    if (! all && bpm == bpmTaken && numerator == timeSigNumeratorTaken && denominator == timeSigDenominatorTaken)
        return;

    if (all || bpm != bpmTaken)
        setBpm (bpm);

    if (all || numerator != timeSigNumeratorTaken)
        setTimeSigNumerator ((int) numerator);

    if (all || denominator != timeSigDenominatorTaken)
        setTimeSigDenominator ((int) denominator);

    bpmTaken = bpm;
    timeSigNumeratorTaken = numerator;
    timeSigDenominatorTaken = denominator;
    samplePosition = 0.0;
}

int AlxTransportModule::getRollingState() const noexcept
{
    if (stateParameter == nullptr || domains == nullptr)
        return armedState;

    const auto count = AlxChangeCount::now();

    if (count == stateSeenAt.load (std::memory_order_acquire))
        return rollingState.load (std::memory_order_acquire);

    // A value that the transport has not taken into account was set from outside: it is the state.
    auto* shown = stateParameter->getValueWithoutLock();

    if (shown != stateValueSeen.load (std::memory_order_acquire))
        return stateOf (shown);

    stateSeenAt.store (count, std::memory_order_release);
    return rollingState.load (std::memory_order_acquire);
}

void AlxTransportModule::setRollingState (int state) noexcept
{
    if (stateParameter != nullptr)
        stateValueSeen.store (stateParameter->getValueWithoutLock(), std::memory_order_release);

    rollingState.store (state, std::memory_order_release);
}

int AlxTransportModule::stateOf (const AlxValue* value) const noexcept
{
    auto* states = domains->getTransportStateDomain();
    return value == states->playing ? playingState : value == states->stopped ? stoppedState : armedState;
}

AlxValue* AlxTransportModule::valueOf (int state) const noexcept
{
    auto* states = domains->getTransportStateDomain();
    return state == playingState ? states->playing : state == stoppedState ? states->stopped : states->armed;
}

int AlxTransportModule::afterCommand (int state, int code) noexcept
{
    using namespace AlxMessageKind;

    switch (code)
    {
        case event (transportArmOrStart):
        case event (transportStart):
            return state == stoppedState ? armedState : playingState;

        case event (transportStop):
            return state == playingState ? armedState : stoppedState;

        default: // rewind changes no state
            return state;
    }
}

void AlxTransportModule::fetchPositionInfo (PositionInfo& info)
{
    if (readHostPosition (info))
    {
        hostSynced = true;
        replaceUnusableHostValues (info);

        bool changed = false, hostPlaying = false;
        followHostPlayState (info, changed, hostPlaying);

        // While the host stands still, a playing transport runs on its own clock at the host's tempo.
        if (! changed && ! hostPlaying && isRolling())
            info.ppqPosition = getInternalPpqPosition (info.bpm);

        return;
    }

    hostSynced = false;
    info = positionInfo;
    info.isPlaying = isRolling();
    info.ppqPosition = getInternalPpqPosition (info.bpm);
}

bool AlxTransportModule::readHostPosition (PositionInfo& info) const
{
    if (isPlayHeadIgnored())
        return false;

    auto* playHead = getHostPlayHead();

    if (playHead == nullptr)
        return false;

    const auto position = playHead->getPosition();

    if (! position.hasValue())
        return false;

    // Unreported fields keep their defaults: tempo 120, 4/4, position 0.
    info = defaultPositionInfo;

    if (const auto signature = position->getTimeSignature())
    {
        info.timeSigNumerator = signature->numerator;
        info.timeSigDenominator = signature->denominator;
    }

    if (const auto loop = position->getLoopPoints())
    {
        info.ppqLoopStart = loop->ppqStart;
        info.ppqLoopEnd = loop->ppqEnd;
    }

    if (const auto frameRate = position->getFrameRate())
        info.frameRate = *frameRate;

    if (const auto seconds = position->getTimeInSeconds())
        info.timeInSeconds = *seconds;

    if (const auto lastBarStart = position->getPpqPositionOfLastBarStart())
        info.ppqPositionOfLastBarStart = *lastBarStart;

    if (const auto ppq = position->getPpqPosition())
        info.ppqPosition = *ppq;

    if (const auto origin = position->getEditOriginTime())
        info.editOriginTime = *origin;

    if (const auto bpm = position->getBpm())
        info.bpm = *bpm;

    if (const auto samples = position->getTimeInSamples())
        info.timeInSamples = *samples;

    info.isPlaying = position->getIsPlaying();
    info.isRecording = position->getIsRecording();
    info.isLooping = position->getIsLooping();
    return true;
}

juce::AudioPlayHead* AlxTransportModule::getHostPlayHead() const
{
    if (auto* host = hostLink != nullptr ? hostLink : container->getHostLink())
        return host->getHostPlayHead();

    return detachedPlayHead.load();
}

bool AlxTransportModule::isPlayHeadIgnored() const
{
    // The framework's own plug-in test host is ignored, except when it is the standalone wrapper.
    if (! inPluginTestHost)
        return false;

    auto* host = container->getHostLink();
    return host == nullptr || ! host->isStandaloneWrapper();
}

double AlxTransportModule::getInternalPpqPosition (double bpm) const
{
    if (! (sampleRate > 0.0))
        return 0.0;

    return samplePosition / sampleRate * (bpm / 60.0);
}

void AlxTransportModule::followHostPlayState (const PositionInfo& info, bool& changed, bool& hostPlaying)
{
    const bool was = positionInfo.isPlaying || positionInfo.isRecording;
    const bool now = info.isPlaying || info.isRecording;

    hostPlaying = now;
    changed = now != was;

    // A stopped transport ignores the host.
    const int state = getRollingState();

    if (! changed || state == stoppedState)
        return;

    // The host's start and stop take effect in this block.
    if (now)
    {
        if (state == armedState)
        {
            samplePosition = 0.0;
            applyNow (AlxMessageKind::event (AlxMessageKind::transportArmOrStart));
        }
    }
    else if (state == playingState)
    {
        applyNow (AlxMessageKind::event (AlxMessageKind::transportStop));
    }
}

void AlxTransportModule::armOrStartNow()
{
    applyNow (AlxMessageKind::event (AlxMessageKind::transportArmOrStart));
}

void AlxTransportModule::stopNow()
{
    applyNow (AlxMessageKind::event (AlxMessageKind::transportStop));
}

void AlxTransportModule::applyNow (int code)
{
    const int before = getRollingState();
    const int after = afterCommand (before, code);

    if (code == AlxMessageKind::event (AlxMessageKind::transportStop))
        resetModulesNow();

    setRollingState (after);

    // The display follows when the message thread gets to it (or at the next tick).
    if (after != before && stateParameter != nullptr)
        stateParameter->postMessage (AlxMessageKind::valueChanged | AlxChangeSource::processing);
}

void AlxTransportModule::rewindNow (const AlxModule* caller)
{
    if (getRollingState() == playingState)
        samplePosition = 0.0;

    resetModulesNow (caller);
}

void AlxTransportModule::resetModulesNow (const AlxModule* except)
{
    // What the reset broadcast does when it is delivered, for every module of the container.
    container->getModuleMap()->forEachModule ([except] (AlxModule& module)
                                              {
                                                  if (&module != except)
                                                      module.setResetPending (true);
                                              });
}

void AlxTransportModule::storePositionInfo (const PositionInfo& info)
{
    if (isSamePosition (info, positionInfo))
        return;

    const int oldBar = bar;
    const int oldBeat = beat;
    const double oldBpm = positionInfo.bpm;
    const int oldNumerator = positionInfo.timeSigNumerator;
    const int oldDenominator = positionInfo.timeSigDenominator;

    positionInfo = info;
    timeSigNumerator.store (info.timeSigNumerator);
    timeSigDenominator.store (info.timeSigDenominator);
    updateBarAndBeat();

    if (! (info.bpm == oldBpm)) // NaN counts as a change
        offerToParameter (bpmParameter, info.bpm);

    if (info.timeSigNumerator != oldNumerator)
        offerToParameter (timeSigNumeratorParameter, (double) info.timeSigNumerator);

    if (info.timeSigDenominator != oldDenominator)
        offerToParameter (timeSigDenominatorParameter, (double) info.timeSigDenominator);

    if (stateParameter == nullptr)
        return;

    if (bar != oldBar)
        stateParameter->postMessage (AlxMessageKind::barChanged);

    if (beat != oldBeat)
        stateParameter->postMessage (AlxMessageKind::beatChanged);
}

void AlxTransportModule::updateBarAndBeat()
{
    const double beatLength = 4.0 / positionInfo.timeSigDenominator;
    const double barLength = positionInfo.timeSigNumerator * beatLength;
    const double barNumber = std::floor (positionInfo.ppqPosition / barLength);

    bar = toIntSaturating (barNumber);
    beat = toIntSaturating (std::floor ((positionInfo.ppqPosition - barNumber * barLength) / beatLength));
}

void AlxTransportModule::offerToParameter (AlxParameter* parameter, double hostValue)
{
    if (parameter == nullptr)
        return;

    // A value the parameter would refuse stays in the position only: a refusal would come back
    // as a message that resets the position, block after block.
    if (! (std::abs (hostValue) <= (double) std::numeric_limits<float>::max()))
        return;

    const auto x = (float) hostValue;
    const juce::ScopedLock parameterLock (parameter->getLock());

    if (! parameter->getDomain()->isValidNumber (x))
        return;

    parameter->setFloatValue (x, AlxChangeSource::processing, false, true);

    // The host's value is in the position already: the next block must not take it as an edit.
    if (parameter == bpmParameter)
        bpmTaken = x;
    else if (parameter == timeSigNumeratorParameter)
        timeSigNumeratorTaken = x;
    else
        timeSigDenominatorTaken = x;
}

void AlxTransportModule::getPositionInfo (PositionInfo& info, int& barToUse, int& beatToUse, bool& hostSyncedToUse) const
{
    const juce::ScopedLock callbackLock (container->getCallbackLock());

    info = positionInfo;
    barToUse = bar;
    beatToUse = beat;
    hostSyncedToUse = hostSynced;
}

//==============================================================================
bool AlxTransportModule::handleMessage (void* sender, int kind, int ticks)
{
    using namespace AlxMessageKind;

    if (stateParameter != nullptr && sender == static_cast<void*> (stateParameter))
    {
        if (handleCommand (kind))
            return true;

        // The audio thread's notice that the state moved in a block.
        if (kind == (valueChanged | AlxChangeSource::processing))
        {
            showRollingState();
            return true;
        }
    }

    // Only value messages carry a new tempo or signature; a gesture or wheel-target notice from
    // the same parameter must not rewind the internal clock.
    if (event (kind) == event (valueChanged))
    {
        for (auto* parameter : { bpmParameter, timeSigNumeratorParameter, timeSigDenominatorParameter })
        {
            if (parameter != nullptr && sender == static_cast<void*> (parameter))
            {
                handleTimingChange (kind);
                return true;
            }
        }
    }

    return AlxModule::handleMessage (sender, kind, ticks);
}

bool AlxTransportModule::handleCommand (int kind)
{
    using namespace AlxMessageKind;
    const int code = event (kind);

    if (code != event (transportArmOrStart) && code != event (transportStart)
        && code != event (transportRewind) && code != event (transportStop))
        return false;

    if (code != event (transportArmOrStart))
        postReset();

    {
        // The rolling state and the sample counter belong to the audio thread, which works
        // under the callback lock: the command acts on the state it left.
        const juce::ScopedLock callbackLock (container->getCallbackLock());
        const int current = getRollingState();

        if ((code == event (transportStart) && current != stoppedState) || (code == event (transportRewind) && current == playingState))
            samplePosition = 0.0;

        setRollingState (afterCommand (current, code));
    }

    showRollingState();
    return true;
}

void AlxTransportModule::showRollingState()
{
    if (stateParameter == nullptr || domains == nullptr)
        return;

    // Most ticks find the display right: they leave the callback lock alone.
    if (stateParameter->getValueWithoutLock() == valueOf (getRollingState()))
        return;

    bool changed = false;

    {
        const juce::ScopedLock callbackLock (container->getCallbackLock());
        auto* value = valueOf (getRollingState());
        changed = stateParameter->getValueWithoutLock() != value;

        if (changed)
            stateParameter->setValue (value, 0, false, false);

        setRollingState (stateOf (value));
    }

    // An unchanged value posts nothing, a changed one a value-changed message with the internal
    // source, as setting it with notification would.
    if (changed)
        stateParameter->postMessage (AlxMessageKind::valueChanged | AlxChangeSource::internal);
}

void AlxTransportModule::handleTimingChange (int kind)
{
    // A value taken from the host while processing is in the position already. Another one is
    // taken here unless a block has taken it already: either way it is in effect from the first
    // block after the change, so the notice moves the clock at no moment of its own. It always
    // refreshes the displays.
    if (AlxMessageKind::source (kind) != AlxChangeSource::processing)
    {
        const juce::ScopedLock callbackLock (container->getCallbackLock());
        takeTimingValues (false);
    }

    stateParameter->postMessage (AlxMessageKind::beatChanged);
}

void AlxTransportModule::notifyParameterValues()
{
    // A load may leave the values as they were: they are taken here, not from their notices.
    {
        const juce::ScopedLock callbackLock (container->getCallbackLock());
        takeTimingValues (true);
    }

    AlxModule::notifyParameterValues();
}

void AlxTransportModule::timerCallback()
{
    // A notice lost in a full queue leaves the display behind until here.
    showRollingState();

    if (stateParameter != nullptr)
        stateParameter->postMessage (AlxMessageKind::transportTick);
}

//==============================================================================
AlxTransportDomainSet* AlxTransportModule::getDomainSet() const { return domains; }
AlxParameter* AlxTransportModule::getBpmParameter() const { return bpmParameter; }
AlxParameter* AlxTransportModule::getTimeSigNumeratorParameter() const { return timeSigNumeratorParameter; }
AlxParameter* AlxTransportModule::getTimeSigDenominatorParameter() const { return timeSigDenominatorParameter; }
AlxParameter* AlxTransportModule::getStateParameter() const { return stateParameter; }

AlxValue* AlxTransportModule::getStateValue() const
{
    return stateParameter != nullptr ? stateParameter->getValue() : nullptr;
}

bool AlxTransportModule::isPlaying() const
{
    return domains != nullptr && getStateValue() == domains->getTransportStateDomain()->playing;
}

bool AlxTransportModule::isArmed() const
{
    return domains != nullptr && getStateValue() == domains->getTransportStateDomain()->armed;
}

bool AlxTransportModule::isStopped() const
{
    return domains != nullptr && getStateValue() == domains->getTransportStateDomain()->stopped;
}

void AlxTransportModule::setBpm (float bpm)
{
    positionInfo.bpm = (double) bpm;
}

void AlxTransportModule::setTimeSigNumerator (int numerator)
{
    positionInfo.timeSigNumerator = numerator;
    timeSigNumerator.store (numerator);
}

int AlxTransportModule::getTimeSigNumerator() const
{
    return timeSigNumerator.load();
}

void AlxTransportModule::setTimeSigDenominator (int denominator)
{
    positionInfo.timeSigDenominator = denominator;
    timeSigDenominator.store (denominator);
}

int AlxTransportModule::getTimeSigDenominator() const
{
    return timeSigDenominator.load();
}

//==============================================================================
void AlxTransportModule::postArmOrStart()
{
    if (stateParameter != nullptr)
        stateParameter->postMessage (AlxMessageKind::transportArmOrStart);
}

void AlxTransportModule::postStart()
{
    if (stateParameter != nullptr)
        stateParameter->postMessage (AlxMessageKind::transportStart);
}

void AlxTransportModule::postRewind()
{
    if (stateParameter != nullptr)
        stateParameter->postMessage (AlxMessageKind::transportRewind);
}

void AlxTransportModule::postStop (bool twice)
{
    if (stateParameter == nullptr)
        return;

    stateParameter->postMessage (AlxMessageKind::transportStop);

    if (twice)
        stateParameter->postMessage (AlxMessageKind::transportStop);
}

void AlxTransportModule::postReset()
{
    container->getBroadcastParameter()->postMessage (AlxMessageKind::reset);
}

void AlxTransportModule::setDetachedPlayHead (juce::AudioPlayHead* playHead)
{
    detachedPlayHead.store (playHead);
}
