/*
 * Keeps one LFO module's two engines in step with the eight parameters of its current program. On
 * the message thread, each parameter message goes through handleMessage to applyToEngine, which
 * takes the callback, parameter and engine locks and hands one setting to the engine. On the audio
 * thread, the group calls prepareBlock at each block start; it reads the parameters without locks
 * only when the change count says one moved, gives only the changed numbers to the block engine,
 * then sets the time signature. Both engines are built in initialise, and both paths return early
 * while their engine is null.
 */
#include "modules/AlxLFOModule.h"

#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace
{
/** The number of a parameter's value, or fallback when it has none. */
double numberOf (const AlxParameter* parameter, double fallback)
{
    // parameter must not be null; a parameter without a value leaves the engine's current setting
    // in place through the fallback.
    if (auto* value = parameter->getValue())
        return value->getNumber();

    return fallback;
}
} // namespace

//==============================================================================
AlxLFOModule::AlxLFOModule (AlxModuleContainer* c, AlxLFOGroupModule* groupToUse, int idToUse, const juce::String& nameToUse)
    : AlxModule (c, idToUse, nameToUse), group (groupToUse)
{
}

AlxLFOModule::~AlxLFOModule()
{
    // Only initialise adds the module as a sink of its parameters, so only an initialised module
    // has one to remove.
    if (isInitialised())
        removeParameterSink (this, false);

    engine.reset();
    blockEngine.reset();
}

void AlxLFOModule::initialise()
{
    AlxModule::initialise();
    registerInModuleMap();

    // Both engines draw the same noise.
    const auto seed = (juce::int64) std::clock();
    // One clock seed for both engines, so the message thread's engine and the audio thread's
    // engine draw the same noise.
    engine = std::make_unique<AlxLFO> (seed);
    blockEngine = std::make_unique<AlxLFO> (seed);
    // NaN compares unequal to every number, so the first takeBlockParameters sends every parameter
    // that has a value.
    std::fill (std::begin (blockNumbers), std::end (blockNumbers), std::numeric_limits<double>::quiet_NaN());

    // In index order, so that the ids follow it.
    auto* domains = group->getDomainSet();
    // Order matters: ids are assigned in call order and must match the ParameterIndex values 0..7.
    addProgramParameter (domains->getWaveformDomain(), {});
    addProgramParameter (domains->getFrequencyDomain(), {});
    addProgramParameter (domains->getFrequencyUnitDomain(), {});
    addProgramParameter (domains->getLevelDomain(), {});
    addProgramParameter (domains->getPhaseDomain(), {});
    addProgramParameter (domains->getDCOffsetDomain(), {});
    addProgramParameter (domains->getPulseWidthDomain(), {});
    addProgramParameter (domains->getDeviationDomain(), {});

    // With the name "L1", "Shape" is shown as "L1/Shape" in every program set.
    const auto prefix = getName() + "/";

    for (auto* set : getProgramParameterSets())
        for (auto* parameter : set->getParameters())
            parameter->setPrefix (prefix);

    selectProgram (0);
    addParameterSink (this, false);

    // The engine starts from its own construction values; take the parameters' values now rather
    // than when their first messages arrive.
    for (int i = 0; i < numParameters; ++i)
        applyToEngine (i);
}

bool AlxLFOModule::handleMessage (void* sender, int kind, int ticks)
{
    for (int i = 0; i < numParameters; ++i)
    {
        // Matched by pointer against the current program's parameters only; a message from a
        // parameter of another program goes to the base.
        if (auto* parameter = getCurrentParameter (i); parameter != nullptr && sender == static_cast<void*> (parameter))
        {
            applyToEngine (i);
            return true;
        }
    }

    return AlxModule::handleMessage (sender, kind, ticks);
}

void AlxLFOModule::applyToEngine (int index)
{
    auto* parameter = getCurrentParameter (index);

    // A missing parameter or an engine not yet built is skipped without taking any lock.
    if (parameter == nullptr || engine == nullptr)
        return;

    const juce::ScopedLock callbackLock (container->getCallbackLock());

    // setFrequency takes frequency and unit together, so a change to either reads both;
    // frequency's lock is taken before unit's.
    if (index == frequencyParameter || index == frequencyUnitParameter)
    {
        auto* frequency = getFrequencyParameter();
        auto* unit = getFrequencyUnitParameter();

        const juce::ScopedLock frequencyLock (frequency->getLock());
        const juce::ScopedLock unitLock (unit->getLock());
        const juce::ScopedLock engineLock (engine->getLock());
        // A frequency or unit without a value keeps the engine's current one.
        engine->setFrequency (numberOf (frequency, engine->getFrequency()),
                              (int) numberOf (unit, engine->getFrequencyUnit()));
        return;
    }

    const juce::ScopedLock parameterLock (parameter->getLock());
    const juce::ScopedLock engineLock (engine->getLock());

    switch (index)
    {
        case waveformParameter:   engine->setWaveform ((int) numberOf (parameter, engine->getWaveform())); break;
        case levelParameter:      engine->setLevel (numberOf (parameter, engine->getLevel())); break;
        case phaseParameter:      engine->setPhase (numberOf (parameter, engine->getPhase())); break;
        case dcOffsetParameter:   engine->setDCOffset (numberOf (parameter, engine->getDCOffset())); break;
        case pulseWidthParameter: engine->setPulseWidth (numberOf (parameter, engine->getPulseWidth())); break;
        case deviationParameter:  engine->setDeviation (numberOf (parameter, engine->getDeviation())); break;
        default:                  break;
    }
}

void AlxLFOModule::prepareBlock (int numerator, int denominator)
{
    if (blockEngine == nullptr)
        return;

    // 1., 2. The parameters, when one changed since they were last taken.
    std::uint64_t count = 0;

    // needsReading fills count, and taken records it only after the numbers are read.
    if (parametersRead.needsReading (count))
    {
        takeBlockParameters();
        parametersRead.taken (count);
    }

    // 3. The time signature the pattern runs in.
    blockEngine->setTimeSignature (numerator, denominator, false);
}

void AlxLFOModule::takeBlockParameters()
{
    // 1. The numbers in use now, read without waiting for any lock.
    double now[numParameters];

    for (int i = 0; i < numParameters; ++i)
    {
        auto* parameter = getCurrentParameter (i);
        auto* value = parameter != nullptr ? parameter->getValueWithoutLock() : nullptr;
        // A parameter without a value repeats the last taken number, so it compares equal and is
        // not sent again; if never taken it stays NaN.
        now[i] = value != nullptr ? value->getNumber() : blockNumbers[i];
    }

    // 2. Only what changed reaches the engine (a NaN number means "never taken").
    const auto changed = [&] (int i) { return ! std::isnan (now[i]) && ! (now[i] == blockNumbers[i]); };
    auto& e = *blockEngine;

    // Either change resends both; a side still NaN keeps the engine's own value, e.g. a new unit
    // with a never-valued frequency leaves the frequency as it was.
    if (changed (frequencyParameter) || changed (frequencyUnitParameter))
        e.setFrequency (std::isnan (now[frequencyParameter]) ? e.getFrequency() : now[frequencyParameter],
                        std::isnan (now[frequencyUnitParameter]) ? e.getFrequencyUnit() : (int) now[frequencyUnitParameter]);

    // The number is truncated to an int for the waveform.
    if (changed (waveformParameter))      e.setWaveform ((int) now[waveformParameter]);
    if (changed (levelParameter))         e.setLevel (now[levelParameter]);
    if (changed (phaseParameter))         e.setPhase (now[phaseParameter]);
    if (changed (dcOffsetParameter))      e.setDCOffset (now[dcOffsetParameter]);
    if (changed (pulseWidthParameter))    e.setPulseWidth (now[pulseWidthParameter]);
    if (changed (deviationParameter))     e.setDeviation (now[deviationParameter]);

    // Recorded after the comparisons, so the next block compares against what the block engine now
    // holds.
    std::copy (std::begin (now), std::end (now), std::begin (blockNumbers));
}

//==============================================================================
AlxParameter* AlxLFOModule::getCurrentParameter (int index) const
{
    auto* set = getCurrentProgramParameterSet();
    // Null when there is no current program set or no parameter at that index.
    return set != nullptr ? set->getParameterByIndex (index) : nullptr;
}

AlxParameter* AlxLFOModule::getWaveformParameter() const { return getCurrentParameter (waveformParameter); }
AlxParameter* AlxLFOModule::getFrequencyParameter() const { return getCurrentParameter (frequencyParameter); }
AlxParameter* AlxLFOModule::getFrequencyUnitParameter() const { return getCurrentParameter (frequencyUnitParameter); }
AlxParameter* AlxLFOModule::getLevelParameter() const { return getCurrentParameter (levelParameter); }
AlxParameter* AlxLFOModule::getPhaseParameter() const { return getCurrentParameter (phaseParameter); }
AlxParameter* AlxLFOModule::getDCOffsetParameter() const { return getCurrentParameter (dcOffsetParameter); }
AlxParameter* AlxLFOModule::getPulseWidthParameter() const { return getCurrentParameter (pulseWidthParameter); }
AlxParameter* AlxLFOModule::getDeviationParameter() const { return getCurrentParameter (deviationParameter); }

AlxLFOGroupModule* AlxLFOModule::getLFOGroupModule() const { return group; }

AlxTransportModule* AlxLFOModule::getTransportModule() const
{
    // The container's transport module, found by its id.
    return neighbour<AlxTransportModule> (AlxModuleId::transport);
}

AlxLFO* AlxLFOModule::getEngine() const { return engine.get(); }
