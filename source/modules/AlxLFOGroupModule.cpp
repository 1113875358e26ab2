/*
 * Owns the two LFO modules, the shared LFO domain set and the global selected-LFO parameter, and
 * switches the selected child when that parameter sends a message. It turns LFO output into
 * modulated parameter values in two ways. The locked path goes getModulatedValue, then
 * getModulationLevel: it takes the parameter, partner and engine locks and pushes the transport's
 * time signature into the engine first. The block path (prepareBlock, takeSnapshot, takeNumbers,
 * blockValueOf, blockNumberOf) reads without locks and uses the engine pointers cached in
 * initialise. Both paths map an output of 0..1 to one of the domain's values through levelIndex.
 */
#include "modules/AlxLFOGroupModule.h"

#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"

#include <cmath>

// All setup happens in initialise.
AlxLFOGroupModule::AlxLFOGroupModule (AlxModuleContainer* c) : AlxModule (c, AlxModuleId::lfoGroup, {}) {}

AlxLFOGroupModule::~AlxLFOGroupModule()
{
    // The sink is only removed when initialise ran, since the last step of initialise is what adds
    // it.
    if (isInitialised())
        removeParameterSink (this, false);
}

void AlxLFOGroupModule::initialise()
{
    AlxModule::initialise();
    registerInModuleMap();

    // The domain set is handed to the module, and the returned pointer is kept so that
    // getDomainSet can give out the typed set.
    domainSet = setDomainSet (new AlxLFODomainSet());
    // The selected-LFO parameter sits in the global set, so it is shared by every program rather
    // than stored per program.
    addGlobalParameter (domainSet->getSelectedLFODomain(), {});

    for (int k = 1; k <= numLfos; ++k)
    {
        // Member ids are 0-based (k - 1), while the names are "L1" and "L2".
        auto lfo = std::make_unique<AlxLFOModule> (container, this, AlxModuleId::member (AlxModuleId::lfoGroup, k - 1),
                                                   "L" + juce::String (k));
        // Each child is initialised before its block engine pointer is cached; blockEngines is
        // later read without any lock by getBlockEngine. Ownership passes to addChild only after
        // that.
        lfo->initialise();
        blockEngines[k - 1] = lfo->getBlockEngine();
        addChild (lfo.release());
    }

    // Starts on the first program and on LFO1, which matches the selected-LFO domain's default.
    selectProgram (0);
    selectChild (0);
    registerParameters (container->getParameterMap());
    // With followSelected false the group listens to its own sets, its runtime set and every
    // child's parameters, so handleMessage sees changes to the selected-LFO parameter.
    addParameterSink (this, false);
}

//==============================================================================
void AlxLFOGroupModule::addParameterSink (AlxMessageSink* sink, bool followSelected)
{
    getGlobalParameterSet()->addSink (sink);

    if (auto* current = getCurrentProgramParameterSet())
        current->addSink (sink);

    // A following sink is attached only to the selected child's global and program sets. It gets
    // neither the runtime set nor the other child, and it returns before them.
    if (followSelected)
    {
        if (auto* globals = getSelectedChildGlobalParameters())
            globals->addSink (sink);

        if (auto* programs = getSelectedChildProgramParameters())
            programs->addSink (sink);

        return;
    }

    getRuntimeParameterSet()->addSink (sink);

    for (auto* child : getChildModules())
        child->addParameterSink (sink, false);
}

// Detaches in the reverse order of addParameterSink. The caller has to pass the same
// followSelected, and for a following sink the same child must still be selected, or the sink
// stays on the sets it was added to.
void AlxLFOGroupModule::removeParameterSink (AlxMessageSink* sink, bool followSelected)
{
    if (followSelected)
    {
        if (auto* programs = getSelectedChildProgramParameters())
            programs->removeSink (sink);

        if (auto* globals = getSelectedChildGlobalParameters())
            globals->removeSink (sink);
    }
    else
    {
        for (auto* child : getChildModules())
            child->removeParameterSink (sink, false);

        getRuntimeParameterSet()->removeSink (sink);
    }

    if (auto* current = getCurrentProgramParameterSet())
        current->removeSink (sink);

    getGlobalParameterSet()->removeSink (sink);
}

bool AlxLFOGroupModule::handleMessage (void* sender, int kind, int ticks)
{
    // Only the selected-LFO parameter is handled here; every other sender goes to
    // AlxModule::handleMessage.
    auto* parameter = getSelectedLfoParameter();

    if (parameter != nullptr && sender == static_cast<void*> (parameter))
    {
        // Declared before the two locks so that it is destroyed after both are released.
        const AlxPostsAfterUnlock posts; // made after both locks are released
        // Callback lock first, then the parameter's lock, which is the order the engine's lock
        // rules expect.
        const juce::ScopedLock callbackLock (container->getCallbackLock());
        const juce::ScopedLock parameterLock (parameter->getLock());

        // The value's number is 0 or 1, which is the child index. A missing value leaves the
        // selection unchanged, yet the message still counts as handled.
        if (auto* value = parameter->getValue())
            selectChild ((int) value->getNumber());

        return true;
    }

    return AlxModule::handleMessage (sender, kind, ticks);
}

//==============================================================================
AlxLFODomainSet* AlxLFOGroupModule::getDomainSet() const { return domainSet; }

AlxLFOModule* AlxLFOGroupModule::getLfo (int index) const
{
    // Returns nullptr outside 0 .. children - 1. The static_cast relies on initialise adding only
    // AlxLFOModule children.
    const auto& children = getChildModules();
    return index >= 0 && index < (int) children.size() ? static_cast<AlxLFOModule*> (children[(size_t) index]) : nullptr;
}

AlxLFOModule* AlxLFOGroupModule::getSelectedLfo() const { return getLfo (getSelectedChildIndex()); }

AlxParameter* AlxLFOGroupModule::getSelectedLfoParameter() const
{
    return getGlobalParameterSet()->getParameterByIndex (selectedLfoParameter);
}

AlxParameter* AlxLFOGroupModule::getSelectedLfoProgramParameter (int index) const
{
    auto* set = getSelectedChildProgramParameters();
    // nullptr when there is no selected child's program set.
    return set != nullptr ? set->getParameterByIndex (index) : nullptr;
}

// These getters follow the selection: after selectChild they return the other LFO's parameters.
AlxParameter* AlxLFOGroupModule::getWaveformParameter() const { return getSelectedLfoProgramParameter (AlxLFOModule::waveformParameter); }
AlxParameter* AlxLFOGroupModule::getFrequencyParameter() const { return getSelectedLfoProgramParameter (AlxLFOModule::frequencyParameter); }

AlxParameter* AlxLFOGroupModule::getFrequencyUnitParameter() const
{
    return getSelectedLfoProgramParameter (AlxLFOModule::frequencyUnitParameter);
}

AlxParameter* AlxLFOGroupModule::getLevelParameter() const { return getSelectedLfoProgramParameter (AlxLFOModule::levelParameter); }
AlxParameter* AlxLFOGroupModule::getPhaseParameter() const { return getSelectedLfoProgramParameter (AlxLFOModule::phaseParameter); }
AlxParameter* AlxLFOGroupModule::getDCOffsetParameter() const { return getSelectedLfoProgramParameter (AlxLFOModule::dcOffsetParameter); }
AlxParameter* AlxLFOGroupModule::getPulseWidthParameter() const { return getSelectedLfoProgramParameter (AlxLFOModule::pulseWidthParameter); }
AlxParameter* AlxLFOGroupModule::getDeviationParameter() const { return getSelectedLfoProgramParameter (AlxLFOModule::deviationParameter); }

//==============================================================================
AlxValue* AlxLFOGroupModule::modulatedValueOf (const AlxLFOGroupModule* group, AlxParameter* parameter, double position, bool* modulated)
{
    // A local stands in when the caller passes no flag, so the flag is always cleared and can be
    // written without checks.
    bool unused = false;
    bool& isModulated = modulated != nullptr ? *modulated : unused;
    isModulated = false;

    if (parameter == nullptr)
        return nullptr;

    if (group != nullptr)
        return group->getModulatedValue (parameter, position, &isModulated);

    // Without a group there is no modulation, so the parameter's own value is read under its lock.
    const juce::ScopedLock sl (parameter->getLock());
    return parameter->getValue();
}

AlxValue* AlxLFOGroupModule::getModulatedValue (AlxParameter* parameter, double position, bool* modulated) const
{
    bool isModulated = false;

    if (modulated != nullptr)
        *modulated = false;

    if (parameter == nullptr)
        return nullptr;

    // 4/4 is the fallback, because getTimeSignature leaves the arguments unchanged when there is
    // no transport.
    int numerator = 4, denominator = 4;
    getTimeSignature (numerator, denominator);

    // The level is computed before this method takes the parameter's lock; getModulationLevel
    // takes and releases that lock itself.
    const double level = getModulationLevel (parameter, position, numerator, denominator, &isModulated);

    if (modulated != nullptr)
        *modulated = isModulated;

    const juce::ScopedLock parameterLock (parameter->getLock());

    if (! isModulated)
        return parameter->getValue();

    // The domain's values split the level into equal slices. With 101 values and a level of 0.5
    // this gives index 50.
    return valueForLevel (*parameter->getDomain(), level);
}

// Worked example with n = 101: a level of 0 gives k = 0 and index 0; 0.004 gives ceil (0.404) = 1
// and index 0; 0.5 gives ceil (50.5) = 51 and index 50; 1.0 gives 101 and index 100. Levels
// outside 0..1 are clamped first.
int AlxLFOGroupModule::levelIndex (int n, double level) noexcept
{
    // The output range cut into n equal slices: (i/n, (i+1)/n] selects value i, 0 the first.
    const int k = juce::jlimit (0, n, (int) std::ceil (n * juce::jlimit (0.0, 1.0, level)));
    // k is 0 only for a level of 0 or n of 0; both map to the first value.
    return k > 0 ? k - 1 : 0;
}

AlxValue* AlxLFOGroupModule::valueForLevel (const AlxDomain& domain, double level) noexcept
{
    return domain.getValueAt (levelIndex (domain.getNumValues(), level));
}

// Copies the current number and, for a modulated parameter whose domain has at most maxLevels
// values, every value's number into levels, so that blockNumberOf can map without touching the
// domain. levels must have room for maxLevels entries. numLevels -1 means nothing was copied:
// there is no domain, no modulation source, or too many values.
void AlxLFOGroupModule::takeNumbers (const AlxModulatedSnapshot& snapshot, AlxModulatedNumbers& numbers, double* levels) noexcept
{
    numbers.number = snapshot.value != nullptr ? snapshot.value->getNumber() : 0.0;
    numbers.numLevels = -1;

    if (snapshot.domain == nullptr || snapshot.source < 1)
        return;

    const auto& values = snapshot.domain->getValues();

    if (values.size() > (size_t) AlxModulatedNumbers::maxLevels)
        return;

    for (size_t i = 0; i < values.size(); ++i)
        levels[i] = values[i]->getNumber();

    numbers.numLevels = (int) values.size();
}

double AlxLFOGroupModule::blockNumberOf (const AlxLFOGroupModule* group, const AlxModulatedSnapshot& snapshot,
                                         const AlxModulatedNumbers& numbers, const double* levels, double position,
                                         double fallback) noexcept
{
    // The fallback stands in when the snapshot holds no value.
    const double own = snapshot.value != nullptr ? numbers.number : fallback;

    if (group == nullptr || snapshot.domain == nullptr || snapshot.source < 1)
        return own;

    auto* engine = group->getBlockEngine (snapshot.source - 1);

    if (engine == nullptr)
        return own;

    const double level = engine->getValue (position);

    // A modulated snapshot with numLevels -1 had too many values to copy, so the domain itself is
    // consulted.
    if (numbers.numLevels < 0)
    {
        auto* value = valueForLevel (*snapshot.domain, level);
        return value != nullptr ? value->getNumber() : fallback;
    }

    // valueForLevel on the copied numbers.
    return numbers.numLevels > 0 ? levels[levelIndex (numbers.numLevels, level)] : fallback;
}

//==============================================================================
void AlxLFOGroupModule::prepareBlock()
{
    int numerator = 4, denominator = 4;
    getTimeSignature (numerator, denominator);

    // The LFOs take nothing new while no parameter changed and the signature stays.
    const auto count = AlxChangeCount::now();

    if (count == blockPrepared.count && numerator == blockPrepared.numerator && denominator == blockPrepared.denominator)
        return;

    for (int i = 0; i < numLfos; ++i)
        if (auto* lfo = getLfo (i))
            lfo->prepareBlock (numerator, denominator);

    // Recorded only after every LFO has been prepared, so the next call compares against what the
    // LFOs actually received.
    blockPrepared = { count, numerator, denominator };
}

const AlxLFO* AlxLFOGroupModule::getBlockEngine (int index) const noexcept
{
    // No lock is taken: the pointers are fixed in initialise. Indexes outside 0 .. numLfos - 1
    // give nullptr.
    return index >= 0 && index < numLfos ? blockEngines[index] : nullptr;
}

// Reads the parameter and its modulation partner without locks. Fields not set here keep the
// snapshot's defaults, so a parameter without a partner or a partner value stays unmodulated.
AlxModulatedSnapshot AlxLFOGroupModule::takeSnapshot (const AlxParameter* parameter) noexcept
{
    AlxModulatedSnapshot snapshot;

    if (parameter == nullptr)
        return snapshot;

    snapshot.domain = parameter->getDomain();
    snapshot.value = parameter->getValueWithoutLock();

    if (auto* partner = parameter->getModulationParameter())
        if (auto* choice = partner->getValueWithoutLock())
            snapshot.source = choice->getIndex(); // 0 "None", 1 "LFO1", 2 "LFO2"

    return snapshot;
}

// Lock-free counterpart of getModulatedValue. modulated is set only when a block engine is found;
// otherwise the snapshot's own value comes back.
AlxValue* AlxLFOGroupModule::blockValueOf (const AlxLFOGroupModule* group, const AlxModulatedSnapshot& snapshot,
                                           double position, bool* modulated) noexcept
{
    if (modulated != nullptr)
        *modulated = false;

    if (group == nullptr || snapshot.domain == nullptr || snapshot.source < 1)
        return snapshot.value;

    auto* engine = group->getBlockEngine (snapshot.source - 1);

    if (engine == nullptr)
        return snapshot.value;

    if (modulated != nullptr)
        *modulated = true;

    return valueForLevel (*snapshot.domain, engine->getValue (position));
}

// Takes the locks in the order parameter, partner, engine. It returns 0 with modulated false when
// any link is missing or the partner selects "None".
double AlxLFOGroupModule::getModulationLevel (AlxParameter* parameter, double position, int numerator, int denominator,
                                              bool* modulated) const
{
    if (modulated != nullptr)
        *modulated = false;

    if (parameter == nullptr)
        return 0.0;

    const juce::ScopedLock parameterLock (parameter->getLock());
    auto* partner = parameter->getModulationParameter();

    if (partner == nullptr)
        return 0.0;

    const juce::ScopedLock partnerLock (partner->getLock());
    const int source = partner->getValueIndex(); // 0 "None", 1 "LFO1", 2 "LFO2"

    if (source < 1)
        return 0.0;

    auto* lfo = getLfo (source - 1);
    auto* engine = lfo != nullptr ? lfo->getEngine() : nullptr;

    if (engine == nullptr)
        return 0.0;

    const juce::ScopedLock engineLock (engine->getLock());
    // With force false the engine recomputes its period and table only when the signature changed,
    // and that happens before the value is read.
    engine->setTimeSignature (numerator, denominator, false);
    const double result = engine->getValue (position);

    if (modulated != nullptr)
        *modulated = true;

    return result;
}

AlxTransportModule* AlxLFOGroupModule::getTransportModule() const
{
    return neighbour<AlxTransportModule> (AlxModuleId::transport);
}

// Leaves numerator and denominator untouched when no transport module is found, so callers preset
// them.
void AlxLFOGroupModule::getTimeSignature (int& numerator, int& denominator) const
{
    if (auto* transport = getTransportModule())
    {
        numerator = transport->getTimeSigNumerator();
        denominator = transport->getTimeSigDenominator();
    }
}
