#include "modules/AlxTriggerModule.h"

#include "modules/AlxArpModule.h"
#include "modules/AlxGrooveModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxMidiInputGroupModule.h"
#include "modules/AlxMidiInputModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"
#include "core/AlxUtilities.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
/** double -> int, truncating towards 0, saturating at the int range; NaN gives 0. */
int saturatingInt (double x) noexcept
{
    if (std::isnan (x))
        return 0;

    if (x >= (double) std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();

    if (x <= (double) std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();

    return (int) x;
}

/** The latest note-off position written. The MIDI output module counts pending positions down
    block by block and drops what lies too far ahead to be counted down; a note-off placed here
    still arrives (very late) instead of being lost.
*/
constexpr juce::int64 latestNoteOffPosition = std::numeric_limits<int>::max() / 2;

/** The most windows one block scans: 512 quarter notes, half a minute at the fastest tempo. */
constexpr juce::int64 maxWindowsPerBlock = 65536;

/** Relative difference within which two positions, or a product and a whole sample, count as
    equal: far above the rounding errors of a double's arithmetic (about 1e-16), far below a
    sample.
*/
constexpr double roundingTolerance = 1.0e-12;

/** The sample of a position on the transport's sample time line: floor (position * samples per
    quarter note), where a product that falls short of a whole sample by no more than rounding
    error counts as that sample. Block starts, note-ons and note-offs all go through here, so a
    grid point that lies on a sample is placed on it, whatever the rounding of its factors.
*/
double sampleAt (double position, double samplesPerBeat) noexcept
{
    const double x = position * samplesPerBeat;
    return std::floor (x + std::abs (x) * roundingTolerance);
}

/** The first index of x's grid at or after position: ceil (position / x). */
double firstGridIndex (double position, double x) noexcept
{
    return std::ceil (position / x);
}

/** The grid point of interval x in the window [a, c) that also lies before end, if any.

    Window k claims the grid indices ceil (a_k / x) .. ceil (a_k+1 / x) - 1. As the end of one
    window is bit for bit the start of the next, consecutive windows (and a block that starts
    where the previous one ended) split the indices without gap or overlap.
*/
bool findGridPoint (double a, double c, double end, double x, double& gridPoint) noexcept
{
    if (! (x > 0.0) || ! std::isfinite (x)) // "Off": no grid
        return false;

    const double first = firstGridIndex (a, x);
    const double limit = std::min (firstGridIndex (c, x), firstGridIndex (end, x));

    if (! (first < limit))
        return false;

    gridPoint = first * x;
    return true;
}
} // namespace

//==============================================================================
AlxTriggerModule::AlxTriggerModule (AlxModuleContainer* c) : AlxModule (c, AlxModuleId::trigger, {})
{
    triggerTimes.reserve ((size_t) reservedTriggers);
    triggerIntervals.reserve ((size_t) reservedTriggers);
}

AlxTriggerModule::~AlxTriggerModule()
{
    // The base deletes the parameter sets, then the domain set.
    if (isInitialised())
        removeParameterSink (this, false);
}

void AlxTriggerModule::connect()
{
    auto* keyboardPin = getKeyboardPin();
    heldNotes.listenTo (keyboardPin != nullptr ? keyboardPin->getFirstObject() : nullptr);
    AlxModule::connect();
}

void AlxTriggerModule::disconnect()
{
    heldNotes.listenTo (nullptr);
    AlxModule::disconnect();
}

void AlxTriggerModule::initialise()
{
    initialiseModule ([this]
                      {
                          addPin (new AlxMidiKeyboardPin (true, false));
                          addPin (new AlxMidiPin (true, false));
                          addPin (new AlxMidiPin (false, true));

                          notesEmitted = false;
                          lastNoteOnSample = 0.0;
                          lastNoteLength = 0;
                          lastTriggerBeat.store (0.0);
                          lastTriggerVelocity = 0.0f;
                          registerInModuleMap();

                          domainSet = setDomainSet (new AlxTriggerDomainSet());

                          addModulatedProgramParameter (domainSet->getIntervalDomain(), "Mod-Step");
                          addModulatedProgramParameter (domainSet->getVelocityDomain(), "Mod-Velocity");
                          addModulatedProgramParameter (domainSet->getGateDomain(), "Mod-Gate");
                      });
}

void AlxTriggerModule::prepareToPlay (double, int)
{
    notesEmitted = false;
    lastNoteOnSample = 0.0;
    lastNoteLength = 0;
    lastTriggerBeat.store (0.0);
    lastTriggerVelocity = 0.0f;
    lastBlockEndPosition = std::numeric_limits<double>::quiet_NaN();

    // Find the neighbours now, so that no block has to search for them.
    getTransportModule();
    getLFOGroupModule();
    getGrooveModule();
    getArpModule();
    getMidiInputGroupModule();

    if (auto* pin = getMidiOutputPin())
        if (auto* out = pin->getFirstObject())
            out->ensureSize ((size_t) reservedEventBytes);
}

//==============================================================================
void AlxTriggerModule::renderBlock (int numSamples)
{
    // 1. Every block starts with an empty trigger output.
    auto* outputPin = getMidiOutputPin();
    auto* out = outputPin != nullptr ? outputPin->getFirstObject() : nullptr;

    if (out == nullptr)
        return;

    out->clear();

    // 2. The held keys.
    auto* keyboardPin = getKeyboardPin();
    auto* heldKeys = keyboardPin != nullptr ? keyboardPin->getFirstObject() : nullptr;

    if (heldKeys == nullptr)
        return;

    // 3. Only while the transport rolls in this block (which follows the host at once).
    auto* transport = getTransportModule();

    if (transport == nullptr || ! transport->isRolling())
        return;

    // 4. Everything the block reads of the parameters, once.
    prepareBlock();

    // 5. How hard the player struck the latest key.
    if (velocitySource == nullptr) // found once: the inputs live as long as the container
        if (auto* group = getMidiInputGroupModule())
            velocitySource = group->getInput (0);

    const float inputVelocity = velocitySource != nullptr ? velocitySource->getLastVelocity() : 0.0f;

    // 6. The block's triggers.
    generateTriggers (*heldKeys, inputVelocity, *out, getBlockStartSample(), numSamples);
}

bool AlxTriggerModule::isQuietWhileNotRolling() const
{
    auto* outputPin = getMidiOutputPin();
    auto* out = outputPin != nullptr ? outputPin->getFirstObject() : nullptr;
    return out != nullptr && out->isEmpty() && ! isResetPending();
}

void AlxTriggerModule::prepareBlock()
{
    if (auto* group = getLFOGroupModule())
        group->prepareBlock();

    if (auto* groove = getGrooveModule())
        groove->prepareBlock();

    if (auto* arp = getArpModule())
        arp->prepareBlock();

    modulation.prepareBlock (*this);
}

void AlxTriggerModule::generateTriggers (const juce::MidiKeyboardState& heldKeys, float inputVelocity,
                                         juce::MidiBuffer& out, double blockStartSample, int numSamples)
{
    auto* transport = getTransportModule();

    if (transport == nullptr)
        return;

    const double samplesPerBeat = getSamplesPerBeat (*transport);

    if (! (samplesPerBeat > 0.0))
        return;

    // 1., 2. The block's range, in grooved time. A host position that differs from where the
    //    last block ended by rounding only continues it exactly, so that every grid point at the
    //    seam falls into one block, not two or none.
    double startPosition = transport->positionInfo.ppqPosition;

    if (std::abs (startPosition - lastBlockEndPosition) <= std::abs (startPosition) * roundingTolerance)
        startPosition = lastBlockEndPosition;

    const double endPosition = startPosition + numSamples / samplesPerBeat;
    lastBlockEndPosition = endPosition;
    auto* groove = getGrooveModule();
    const double groovedStart = groove != nullptr ? groove->applyGroove (startPosition) : startPosition;
    const double groovedEnd = groove != nullptr ? groove->applyGroove (endPosition) : endPosition;

    // 3. The block's grooved time spread linearly over its real time (only used when there are
    //    triggers, so the grooved range is not empty); where the groove leaves the block's range
    //    as it is, a grooved position is its own real position, exactly.
    const bool ungrooved = groovedStart == startPosition && groovedEnd == endPosition;
    const double realPerGrooved = (endPosition - startPosition) / (groovedEnd - groovedStart);

    auto sampleOfGrooved = [&] (double grooved)
    {
        const double real = ungrooved ? grooved : startPosition + (grooved - groovedStart) * realPerGrooved;
        return sampleAt (real, samplesPerBeat);
    };

    // 4. The triggers, never more than the storage reserved for them.
    scanTriggerTimes (groovedStart, groovedEnd, triggerTimes, triggerIntervals, (std::size_t) reservedTriggers, maxWindowsPerBlock);

    // 5., 6. Each trigger plays the shaped chord. The held keys do not change within a block.
    const float velocityScale = 0.5f * inputVelocity + 0.5f;
    heldNotes.refresh (heldKeys);
    const auto& keys = heldNotes.onAnyChannel();

    for (size_t i = 0; i < triggerTimes.size(); ++i)
    {
        const double t = triggerTimes[i];
        const double interval = triggerIntervals[i];

        const float velocity = (float) modulatedNumber (velocityParameter, t, 0.0) * velocityScale;
        const double gate = modulatedNumber (gateParameter, t, 0.0);

        // The note-on on its grid point, the note-off gate steps later: both from the whole step
        // index in one expression, so a note at 100 % ends on the very sample on which the next
        // step starts, and rounding never moves a note-on before its grid point.
        const double step = std::round (t / interval);
        const double noteOn = sampleOfGrooved (t);
        const double noteOff = sampleOfGrooved ((step + gate) * interval);

        lastTriggerVelocity = velocity;
        lastNoteLength = saturatingInt (getNoteLength (noteOff - noteOn, gate * interval, samplesPerBeat));
        lastTriggerBeat.store (t);
        lastNoteOnSample = noteOn;

        emitNotes (shapeChord (keys, t), velocity, out, lastNoteOnSample, lastNoteLength, &notesEmitted);
    }

    // 7. A key pressed just after a trigger that found no notes.
    if (! notesEmitted)
        catchUpLateKeys (keys, ! heldNotes.onChannel1().isEmpty(), out, blockStartSample, transport->sampleRate);

    // 8. The status views refresh once per block with triggers.
    if (! triggerTimes.empty())
        if (auto* state = transport->getStateParameter())
            state->postMessage (AlxMessageKind::triggerStep);
}

void AlxTriggerModule::catchUpLateKeys (const AlxNoteSet& heldKeys, bool keyOnChannel1, juce::MidiBuffer& out,
                                        double blockStartSample, double sampleRate)
{
    if (! keyOnChannel1 || ! (sampleRate > 0.0) || ! (lastTriggerVelocity > 0.0f))
        return;

    // Time since the trigger's note-on. Negative after a rewind or a loop back: the trigger then
    // lies ahead in the song and nothing is caught up.
    const double elapsed = blockStartSample - lastNoteOnSample;

    if (! (elapsed >= 0.0 && elapsed / sampleRate <= lateKeyWindowSeconds))
        return;

    // The rest of the trigger's note, from the block's start (or from the trigger itself when it
    // lies in this block).
    const int remaining = saturatingInt (std::trunc ((double) lastNoteLength - elapsed));

    if (remaining <= 0)
        return;

    emitNotes (shapeChord (heldKeys, lastTriggerBeat.load()), lastTriggerVelocity, out,
               std::max (lastNoteOnSample, blockStartSample), remaining, &notesEmitted);
}

void AlxTriggerModule::emitNotes (const AlxNoteSet& chord, float velocity, juce::MidiBuffer& out,
                                  double noteOnSample, int length, bool* emitted)
{
    const int offset = saturatingInt (noteOnSample - getBlockStartSample());
    const int noteOffPosition = (int) juce::jlimit ((juce::int64) std::numeric_limits<int>::min(), latestNoteOffPosition,
                                                    (juce::int64) offset + (juce::int64) length);

    if (length > 0)
    {
        // The bytes of juce::MidiMessage::noteOn (1, note, velocity) and noteOff (1, note, 0),
        // written as they are: no message object per note.
        AlxMidiBufferWriter writer (out);
        const auto velocityByte = juce::MidiMessage::floatValueToMidiByte (velocity);
        auto noteOn = [&] (int note)
        {
            const juce::uint8 bytes[] = { 0x90, (juce::uint8) (note & 127), velocityByte };
            writer.add (bytes, (int) sizeof (bytes), offset);
        };
        auto noteOff = [&] (int note)
        {
            const juce::uint8 bytes[] = { 0x80, (juce::uint8) (note & 127), 0 };
            writer.add (bytes, (int) sizeof (bytes), noteOffPosition);
        };

        // Note by note, each note-on followed by its note-off. Where the note-offs lie after the
        // note-ons, all note-ons first and then all note-offs fill the buffer the same (in time
        // order, each event after those already at its position) with appends only.
        if (noteOffPosition > offset)
        {
            chord.forEach (noteOn);
            chord.forEach (noteOff);
        }
        else
        {
            chord.forEach ([&] (int note) { noteOn (note); noteOff (note); });
        }
    }

    if (emitted != nullptr)
        *emitted = ! chord.isEmpty();
}

//==============================================================================
void AlxTriggerModule::computeTriggerTimes (double fromPosition, double toPosition,
                                            std::vector<double>& times, std::vector<double>& intervals) const
{
    scanTriggerTimes (fromPosition, toPosition, times, intervals, std::numeric_limits<std::size_t>::max(),
                      std::numeric_limits<juce::int64>::max());
}

void AlxTriggerModule::scanTriggerTimes (double fromPosition, double toPosition, std::vector<double>& times,
                                         std::vector<double>& intervals, std::size_t maxTriggers, juce::int64 maxWindows) const
{
    times.clear();
    intervals.clear();

    if (! std::isfinite (fromPosition) || ! std::isfinite (toPosition))
        return;

    // The interval at a window's end is the one at the next window's start.
    double atStart = fromPosition < toPosition ? intervalAt (fromPosition) : 0.0;

    for (juce::int64 k = 0; k < maxWindows && times.size() < maxTriggers; ++k)
    {
        const double a = fromPosition + (double) k * scanStep;

        if (! (a < toPosition))
            break;

        const double c = fromPosition + (double) (k + 1) * scanStep;
        const double atEnd = intervalAt (c);
        double gridPoint = 0.0;

        if (findGridPoint (a, c, toPosition, atStart, gridPoint))
        {
            times.push_back (gridPoint);
            intervals.push_back (atStart);
        }
        else if (atEnd != atStart && findGridPoint (a, c, toPosition, atEnd, gridPoint))
        {
            times.push_back (gridPoint);
            intervals.push_back (atEnd);
        }

        atStart = atEnd;
    }
}

double AlxTriggerModule::getLastTriggerPosition() const
{
    return lastTriggerBeat.load();
}

//==============================================================================
AlxTriggerDomainSet* AlxTriggerModule::getDomainSet() const { return domainSet; }

AlxParameter* AlxTriggerModule::getGateParameter() const
{
    auto* set = getCurrentProgramParameterSet();
    return set != nullptr ? set->getParameterByIndex (gateParameter) : nullptr;
}

AlxParameter* AlxTriggerModule::getVelocityParameter() const
{
    auto* set = getCurrentProgramParameterSet();
    return set != nullptr ? set->getParameterByIndex (velocityParameter) : nullptr;
}

AlxParameter* AlxTriggerModule::getIntervalParameter() const
{
    auto* set = getCurrentProgramParameterSet();
    return set != nullptr ? set->getParameterByIndex (intervalParameter) : nullptr;
}

AlxValue* AlxTriggerModule::getModulatedInterval (double position, bool* modulated) const
{
    return modulatedValue (intervalParameter, position, modulated);
}

AlxValue* AlxTriggerModule::getModulatedVelocity (double position, bool* modulated) const
{
    return modulatedValue (velocityParameter, position, modulated);
}

AlxValue* AlxTriggerModule::getModulatedGate (double position, bool* modulated) const
{
    return modulatedValue (gateParameter, position, modulated);
}

AlxMidiKeyboardPin* AlxTriggerModule::getKeyboardPin() const
{
    return static_cast<AlxMidiKeyboardPin*> (getPinAt (keyboardPinIndex));
}

AlxMidiPin* AlxTriggerModule::getMidiInputPin() const
{
    return static_cast<AlxMidiPin*> (getPinAt (midiInputPinIndex));
}

AlxMidiPin* AlxTriggerModule::getMidiOutputPin() const
{
    return static_cast<AlxMidiPin*> (getPinAt (midiOutputPinIndex));
}

AlxTransportModule* AlxTriggerModule::getTransportModule() const
{
    return neighbour<AlxTransportModule> (AlxModuleId::transport);
}

AlxLFOGroupModule* AlxTriggerModule::getLFOGroupModule() const
{
    return neighbour<AlxLFOGroupModule> (AlxModuleId::lfoGroup);
}

AlxGrooveModule* AlxTriggerModule::getGrooveModule() const
{
    return neighbour<AlxGrooveModule> (AlxModuleId::groove);
}

AlxArpModule* AlxTriggerModule::getArpModule() const
{
    return neighbour<AlxArpModule> (AlxModuleId::arpeggiator);
}

AlxMidiInputGroupModule* AlxTriggerModule::getMidiInputGroupModule() const
{
    return neighbour<AlxMidiInputGroupModule> (AlxModuleId::midiInputGroup);
}

//==============================================================================
AlxValue* AlxTriggerModule::modulatedValue (int parameterIndex, double position, bool* modulated) const
{
    return modulation.valueAt (*this, getLFOGroupModule(), parameterIndex, position, modulated);
}

double AlxTriggerModule::modulatedNumber (int parameterIndex, double position, double fallback) const
{
    return modulation.numberAt (*this, getLFOGroupModule(), parameterIndex, position, fallback);
}

double AlxTriggerModule::intervalAt (double position) const
{
    return modulatedNumber (intervalParameter, position, 0.0);
}

double AlxTriggerModule::getNoteLength (double samples, double groovedLength, double samplesPerBeat)
{
    // The block's rate of grooved time stands for the whole note. Where the groove holds time
    // nearly still in the block (a zone whose shift equals its half-width) that rate is huge and
    // the note would last for hours. The groove moves no position by more than half a quarter
    // note, so any grooved length passes in at most one quarter note more of real time.
    return std::min (samples, (groovedLength + 1.0) * samplesPerBeat);
}

double AlxTriggerModule::getSamplesPerBeat (const AlxTransportModule& transport) const
{
    const double samplesPerBeat = transport.sampleRate / (transport.positionInfo.bpm / 60.0);
    return std::isfinite (samplesPerBeat) && samplesPerBeat > 0.0 ? samplesPerBeat : 0.0;
}

double AlxTriggerModule::getBlockStartSample() const
{
    auto* transport = getTransportModule();

    if (transport == nullptr)
        return 0.0;

    return sampleAt (transport->positionInfo.ppqPosition, getSamplesPerBeat (*transport));
}

AlxNoteSet AlxTriggerModule::shapeChord (const AlxNoteSet& keys, double position) const
{
    auto* arp = getArpModule();

    if (arp == nullptr)
        return keys;

    AlxNoteSet masked, doubled;
    arp->applyArpeggio (keys, masked, position);
    arp->applyDoubling (masked, doubled, position);
    return doubled;
}
