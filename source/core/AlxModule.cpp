/*
 * Builds and runs one module of the plug-in: its global parameter set, one parameter set per
 * program, and a runtime set whose only parameter, at index 0, is the command parameter, plus a
 * link set aimed at the selected program's set and, when a child is selected, links to that
 * child's sets. The constructor makes the sets and the property set. initialiseModule then hooks
 * the module to the broadcast parameter set, runs the subclass's work, selects program 0,
 * registers the parameters in the container's map and makes the module a sink of its own
 * parameters. State travels as "mod" XML trees ("ext", "glob", "pgms"/"pgm", "cm" for children),
 * wrapped in "fxb" or "fxp" chunks for the host and for files. Most operations recurse into the
 * child modules. A reset arrives as a broadcast message, sets a pending flag, and the next
 * processed block clears it.
 */
#include "core/AlxModule.h"

#include "core/AlxChangeCount.h"
#include "core/AlxDiagnostics.h"
#include "core/AlxPresetFile.h"
#include "core/AlxStateChunk.h"
#include "core/AlxModuleState.h"

// Returns the first child that is not a text node, or null when the element has no children or
// only text.
const juce::XmlElement* alxFirstElementChild (const juce::XmlElement& parent)
{
    for (auto* child : parent.getChildIterator())
        if (! child->isTextElement())
            return child;

    return nullptr;
}

// Returns the first child whose tag matches per alxTagIsIgnoringCase, or null; later children with
// the same tag are never seen by callers.
const juce::XmlElement* alxFirstChildIgnoringCase (const juce::XmlElement& parent, const char* tag)
{
    for (auto* child : parent.getChildIterator())
        if (alxTagIsIgnoringCase (*child, tag))
            return child;

    return nullptr;
}

//==============================================================================
AlxModule::AlxModule (AlxModuleContainer* containerToUse, int idToUse, const juce::String& nameToUse)
    : container (containerToUse), id (idToUse), name (nameToUse)
{
    // The container is dereferenced here, so a module must be built with a non-null container.
    createParameterSets();
    properties = std::make_unique<AlxPropertySet>();
}

// The sink is removed only when initialised, because only initialise added it.
AlxModule::~AlxModule()
{
    if (initialised && container != nullptr)
        container->getBroadcastParameterSet()->removeSink (this);

    deleteParameterSets();
    deleteChildModules();

    // The module owns its pins and deletes them; keptPins is not touched here.
    for (auto* pin : pins)
        delete pin;
    pins.clear();

    properties.reset();
    domainSet.reset();
}

void AlxModule::createParameterSets()
{
    // Program sets are numPrograms in number and stay in this order, so a program index is a
    // position in programParameterSets.
    globalParameters = new AlxParameterSet();

    programParameterSets.reserve (numPrograms);
    for (int i = 0; i < numPrograms; ++i)
        programParameterSets.push_back (new AlxParameterSet());

    runtimeParameters = new AlxParameterSet();

    auto* nullDomain = container->getGeneralDomainSet()->getDomain (AlxGeneralDomainSet::nullDomain);
    // The command parameter takes id -1, and AlxParameterMap counts only ids 0 and above toward
    // the host's count.
    runtimeParameters->addParameter (new AlxRealParameter (runtimeParameters, 0, -1, nullDomain, {}, {}, {}));
    runtimeParameters->buildIndex();
}

void AlxModule::deleteParameterSets()
{
    // The link sets are constructed on and retargeted to the program and child sets, so they are
    // deleted before the sets they point at.
    delete selectedChildProgramParameters;
    selectedChildProgramParameters = nullptr;
    delete selectedChildGlobalParameters;
    selectedChildGlobalParameters = nullptr;
    delete currentProgramParameters;
    currentProgramParameters = nullptr;

    delete globalParameters;
    globalParameters = nullptr;

    for (auto* set : programParameterSets)
        delete set;
    programParameterSets.clear();

    delete runtimeParameters;
    runtimeParameters = nullptr;
}

void AlxModule::deleteChildModules()
{
    // Children are deleted last-added first.
    while (! childModules.empty())
    {
        delete childModules.back();
        childModules.pop_back();
    }
}

//==============================================================================
void AlxModule::messageReceived (void* sender, int kind, int ticks)
{
    // Forwards to the virtual handleMessage; whether it handled the message is dropped.
    handleMessage (sender, kind, ticks);
}

AlxModuleContainer* AlxModule::getContainer() const { return container; }
int AlxModule::getId() const { return id; }
void AlxModule::setId (int newId) { id = newId; }
juce::String AlxModule::getName() const { return name; }

void AlxModule::initialise()
{
    container->getBroadcastParameterSet()->addSink (this);
    // The flag lets the destructor know the broadcast sink must be removed.
    setInitialised (true);
}

void AlxModule::initialiseModule (const std::function<void()>& ownWork)
{
    // Qualified call: always the base hook, whatever a subclass overrides initialise with.
    AlxModule::initialise();

    // The subclass work runs before a program is selected and before registration, so parameters
    // and children it adds are covered by the steps below.
    if (ownWork)
        ownWork();

    selectProgram (0);
    // Must follow selectProgram: registerParameters reads the current program link set, which
    // selectProgram creates.
    registerParameters (container->getParameterMap());
    addParameterSink (this, false);
}

void AlxModule::registerInModuleMap()
{
    container->getModuleMap()->addModule (this, id);
}

// Needs at least one program set. The index is the first set's size, so every program set must
// hold the same number of parameters. The factory runs once per set with the same index and one
// id, so the parameter map, which keeps the first registration of an id, counts it once.
AlxParameter* AlxModule::addProgramParameter (const std::function<AlxParameter* (AlxParameterSet*, int, int)>& factory)
{
    const int index = programParameterSets.front()->size();
    const int parameterId = container->getProgramParameterIds()->take();

    for (auto* set : programParameterSets)
    {
        set->addParameter (factory (set, index, parameterId));
        set->buildIndex();
    }

    // The returned parameter is program 0's; the others are reached through their own sets.
    return programParameterSets.front()->getParameterByIndex (index);
}

AlxParameter* AlxModule::addGlobalParameter (const std::function<AlxParameter* (AlxParameterSet*, int, int)>& factory)
{
    // Global ids come from a pool separate from the program ids.
    const int index = globalParameters->size();
    auto* parameter = globalParameters->addParameter (factory (globalParameters, index, container->getGlobalParameterIds()->take()));
    globalParameters->buildIndex();
    return parameter;
}

AlxParameter* AlxModule::addProgramParameter (AlxDomain* domain, const juce::String& shortName,
                                              const juce::String& longName, const juce::String& helpText)
{
    // The lambda copies the strings, so each program set's parameter gets its own names.
    return addProgramParameter ([=] (AlxParameterSet* set, int index, int parameterId)
                                { return new AlxRealParameter (set, index, parameterId, domain, shortName, longName, helpText); });
}

AlxParameter* AlxModule::addGlobalParameter (AlxDomain* domain, const juce::String& shortName,
                                             const juce::String& longName, const juce::String& helpText)
{
    return addGlobalParameter ([=] (AlxParameterSet* set, int index, int parameterId)
                               { return new AlxRealParameter (set, index, parameterId, domain, shortName, longName, helpText); });
}

void AlxModule::addModulatedProgramParameter (AlxDomain* domain, const juce::String& partnerName)
{
    // The pair takes index and index + 1 in every program set: the value and then its modulation
    // source; the index is read before either add.
    const int index = programParameterSets.front()->size();
    auto* modulationSource = container->getGeneralDomainSet()->getDomain (AlxGeneralDomainSet::modulationSource);

    addProgramParameter (domain, {});
    addProgramParameter (modulationSource, partnerName);

    // The link is made per program set, so each program's value parameter points at that program's
    // own modulation parameter.
    for (auto* set : programParameterSets)
        set->getParameterByIndex (index)->setModulationParameter (set->getParameterByIndex (index + 1));
}

AlxParameterSet* AlxModule::getGlobalParameterSet() const { return globalParameters; }
const std::vector<AlxParameterSet*>& AlxModule::getProgramParameterSets() const { return programParameterSets; }

void AlxModule::selectProgram (int index)
{
    // A repeated index, an empty program list or an index out of range changes nothing, and no
    // values are resent.
    if (index == programIndex || programParameterSets.empty() || index < 0 || index >= (int) programParameterSets.size())
        return;

    programIndex = index;

    if (currentProgramParameters != nullptr)
        currentProgramParameters->retarget (programParameterSets[(size_t) index]);
    else
        currentProgramParameters = new AlxLinkParameterSet (programParameterSets[(size_t) index]);

    // Resending makes the sinks of the link set see the new program's values.
    currentProgramParameters->resendValues();

    // Children get the same index; a child with fewer programs ignores an index beyond its range.
    for (auto* child : childModules)
        child->selectProgram (index);

    programSelected();
}

int AlxModule::getProgramIndex() const { return programIndex; }
AlxLinkParameterSet* AlxModule::getCurrentProgramParameterSet() const { return currentProgramParameters; }

AlxParameter* AlxModule::getCurrentProgramParameter (int index) const
{
    // Null until a program has been selected.
    return currentProgramParameters != nullptr ? currentProgramParameters->getParameterByIndex (index) : nullptr;
}
void AlxModule::programSelected() {}

//==============================================================================
std::unique_ptr<juce::XmlElement> AlxModule::createStateXml (bool currentProgramOnly, int index) const
{
    // Example: a module with id 3, no type name and only global parameters gives <mod
    // i="3"><glob><ps .../></glob></mod>, with no "n", "v", "ext", "pgms" or "cm".
    auto mod = std::make_unique<juce::XmlElement> ("mod");
    mod->setAttribute ("i", id);

    if (const auto typeName = getTypeName(); typeName.isNotEmpty())
        mod->setAttribute ("n", typeName);

    if (const auto version = getVersionText(); version.isNotEmpty())
        mod->setAttribute ("v", version);

    if (auto extension = createExtensionXml (currentProgramOnly, index))
    {
        auto* ext = mod->createNewChildElement ("ext");
        ext->addChildElement (extension.release());
    }

    auto addIfNotEmpty = [&mod] (std::unique_ptr<juce::XmlElement> e)
    {
        // Containers without child elements are dropped, so an empty "glob" or "pgms" never
        // appears.
        if (e != nullptr && e->getNumChildElements() > 0)
            mod->addChildElement (e.release());
    };

    if (currentProgramOnly)
    {
        addIfNotEmpty (createProgramXml (index));
    }
    else
    {
        addIfNotEmpty (createGlobalsXml());
        addIfNotEmpty (createProgramsXml());
    }

    if (! childModules.empty())
    {
        auto* cm = mod->createNewChildElement ("cm");

        // Every child is written, even one whose "mod" holds only its attributes.
        for (auto* child : childModules)
            cm->addChildElement (child->createStateXml (currentProgramOnly, index).release());
    }

    return mod;
}

void AlxModule::applyStateXml (const juce::XmlElement& mod, bool currentProgramOnly, int index, bool notify)
{
    // Tags are matched ignoring case, and only the first element of each tag is applied.
    if (auto* ext = alxFirstChildIgnoringCase (mod, "ext"))
        applyExtensionXml (*ext, currentProgramOnly, index, notify);

    if (currentProgramOnly)
    {
        if (auto* pgm = alxFirstChildIgnoringCase (mod, "pgm"))
            applyProgramXml (index, *pgm, notify);
    }
    else
    {
        if (auto* glob = alxFirstChildIgnoringCase (mod, "glob"))
            applyGlobalsXml (*glob, notify);

        if (auto* pgms = alxFirstChildIgnoringCase (mod, "pgms"))
            applyProgramsXml (*pgms, notify);
    }

    if (auto* cm = alxFirstChildIgnoringCase (mod, "cm"))
    {
        for (auto* child : cm->getChildIterator())
        {
            if (! alxTagIsIgnoringCase (*child, "mod"))
                continue;

            // Children are found through the container by their "i" attribute, not by position
            // among this module's children; an element whose id finds no module is skipped.
            if (auto* module = container->findModule (child->getIntAttribute ("i", -99999)))
                module->applyStateXml (*child, currentProgramOnly, index, notify);
        }
    }
}

std::unique_ptr<juce::XmlElement> AlxModule::createGlobalsXml() const
{
    auto glob = std::make_unique<juce::XmlElement> ("glob");

    if (globalParameters->size() > 0)
        glob->addChildElement (globalParameters->createXml().release());

    // Properties are saved without the "$tmp/" keys.
    if (properties->getAllProperties().size() > 0)
        glob->addChildElement (properties->createXml (false).release());

    return glob;
}

void AlxModule::applyGlobalsXml (const juce::XmlElement& glob, bool notify)
{
    if (auto* ps = alxFirstChildIgnoringCase (glob, "ps"))
        globalParameters->applyXml (*ps, notify);

    if (auto* prs = alxFirstChildIgnoringCase (glob, "prs"))
        properties->applyXml (*prs);
}

std::unique_ptr<juce::XmlElement> AlxModule::createProgramsXml() const
{
    auto pgms = std::make_unique<juce::XmlElement> ("pgms");

    // Only programs with parameters go in, each tagged with its index, so applyProgramsXml can put
    // them back into the right slots.
    for (int i = 0; i < (int) programParameterSets.size(); ++i)
    {
        auto pgm = createProgramXml (i);

        if (pgm->getNumChildElements() > 0)
            pgms->addChildElement (pgm.release());
    }

    return pgms;
}

std::unique_ptr<juce::XmlElement> AlxModule::createProgramXml (int index) const
{
    auto pgm = std::make_unique<juce::XmlElement> ("pgm");
    pgm->setAttribute ("i", index);

    // An index out of range yields a "pgm" with just the "i" attribute and no children, which
    // callers drop as empty.
    if (index >= 0 && index < (int) programParameterSets.size())
    {
        auto* set = programParameterSets[(size_t) index];

        if (set->size() > 0)
            pgm->addChildElement (set->createXml().release());
    }

    return pgm;
}

void AlxModule::applyProgramsXml (const juce::XmlElement& pgms, bool notify)
{
    // Children other than "pgm" are ignored.
    for (auto* pgm : pgms.getChildIterator())
        if (alxTagIsIgnoringCase (*pgm, "pgm"))
            applyIndexedProgramXml (*pgm, notify);
}

// The slot is the index argument; the element's own "i" is not read here, so a single program can
// be applied into any slot.
void AlxModule::applyProgramXml (int index, const juce::XmlElement& pgm, bool notify)
{
    if (index < 0 || index >= (int) programParameterSets.size())
        return;

    if (auto* ps = alxFirstChildIgnoringCase (pgm, "ps"))
        programParameterSets[(size_t) index]->applyXml (*ps, notify);
}

void AlxModule::applyIndexedProgramXml (const juce::XmlElement& pgm, bool notify)
{
    // An element without "i" is skipped silently; one with an index out of range is logged and
    // skipped.
    if (! pgm.hasAttribute ("i"))
        return;

    const int index = pgm.getIntAttribute ("i", -99999);

    if (index < 0 || index >= (int) programParameterSets.size())
    {
        alxLog ("program index out of range i=" + juce::String (index));
        return;
    }

    applyProgramXml (index, pgm, notify);
}

// Default hooks: no extension element is written and an "ext" element is ignored.
std::unique_ptr<juce::XmlElement> AlxModule::createExtensionXml (bool, int) const { return {}; }
void AlxModule::applyExtensionXml (const juce::XmlElement&, bool, int, bool) {}

//==============================================================================
void AlxModule::notifyParameterValues()
{
    // Only the global set and the selected program are resent, the runtime set is not, then each
    // child does the same.
    globalParameters->resendValues();

    if (currentProgramParameters != nullptr)
        currentProgramParameters->resendValues();

    for (auto* child : childModules)
        child->notifyParameterValues();
}

void AlxModule::notifyStateRestored()
{
    for (auto* child : childModules)
        child->notifyStateRestored();
}

void AlxModule::notifyDomainsChanged()
{
    for (auto* child : childModules)
        child->notifyDomainsChanged();
}

void AlxModule::addParameterSink (AlxMessageSink* sink, bool skipRuntime)
{
    // Runtime parameters are left out when skipRuntime is set; the sink is added to each child
    // with the same flag.
    globalParameters->addSink (sink);

    if (currentProgramParameters != nullptr)
        currentProgramParameters->addSink (sink);

    if (! skipRuntime)
        runtimeParameters->addSink (sink);

    for (auto* child : childModules)
        child->addParameterSink (sink, skipRuntime);
}

void AlxModule::removeParameterSink (AlxMessageSink* sink, bool skipRuntime)
{
    // Removal runs in the reverse order of addParameterSink: children first, globals last.
    for (auto* child : childModules)
        child->removeParameterSink (sink, skipRuntime);

    if (! skipRuntime)
        runtimeParameters->removeSink (sink);

    if (currentProgramParameters != nullptr)
        currentProgramParameters->removeSink (sink);

    globalParameters->removeSink (sink);
}

void AlxModule::setSuspended (bool shouldBeSuspended)
{
    // The base module only passes the flag down to its children.
    for (auto* child : childModules)
        child->setSuspended (shouldBeSuspended);
}

//==============================================================================
void AlxModule::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // A second call is ignored until releaseResources, even with another sample rate or block
    // size.
    if (prepared)
        return;

    for (auto* child : childModules)
        child->prepareToPlay (sampleRate, maximumBlockSize);

    prepared = true;
}

void AlxModule::releaseResources()
{
    if (! prepared)
        return;

    for (auto* child : childModules)
        child->releaseResources();

    prepared = false;
}

void AlxModule::processBlock (int numSamples)
{
    // The pending reset is cleared only after the render, so the block rendered right after a
    // reset request still sees it.
    renderBlock (numSamples);
    handlePendingReset();
}

void AlxModule::processHostBlock (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, juce::MidiBuffer& midi)
{
    handleHostBlock (input, output, midi);
}

void AlxModule::addBlockData (AlxBlockPrefetch::Ranges& list, std::size_t objectBytes) const noexcept
{
    // The caller gives the byte count, so the range can cover more than AlxModule's own fields.
    list.addLines (this, objectBytes);

    // The pins a block reads are the first ones, made with the module (side by side after it in
    // the module arena, so mostly one range with it).
    for (auto* pin : keptPins)
        list.addLines (pin, sizeof (AlxPinBase));
}

const std::vector<AlxModule*>& AlxModule::getChildModules() const { return childModules; }
int AlxModule::getSelectedChildIndex() const { return selectedChildIndex; }

void AlxModule::selectChild (int index)
{
    // A repeated or out-of-range index is ignored.
    if (index == selectedChildIndex || index < 0 || index >= (int) childModules.size())
        return;

    selectedChildIndex = index;
    auto* child = childModules[(size_t) index];

    // The first selection only creates the link; later ones retarget it and resend, so sinks of
    // the link see the new child's values.
    if (selectedChildGlobalParameters != nullptr)
    {
        selectedChildGlobalParameters->retarget (child->getGlobalParameterSet());
        selectedChildGlobalParameters->resendValues();
    }
    else
    {
        selectedChildGlobalParameters = new AlxLinkParameterSet (child->getGlobalParameterSet());
    }

    // The program link is made or moved only when the child has a current program set; otherwise
    // the earlier link is left as it is.
    if (auto* childProgram = child->getCurrentProgramParameterSet())
    {
        if (selectedChildProgramParameters != nullptr)
        {
            selectedChildProgramParameters->retarget (childProgram);
            selectedChildProgramParameters->resendValues();
        }
        else
        {
            selectedChildProgramParameters = new AlxLinkParameterSet (childProgram);
        }
    }
}

AlxModule* AlxModule::getSelectedChild() const
{
    // Null when the selected index is outside the child list.
    return selectedChildIndex >= 0 && selectedChildIndex < (int) childModules.size() ? childModules[(size_t) selectedChildIndex] : nullptr;
}

AlxLinkParameterSet* AlxModule::getSelectedChildGlobalParameters() const { return selectedChildGlobalParameters; }
AlxLinkParameterSet* AlxModule::getSelectedChildProgramParameters() const { return selectedChildProgramParameters; }
AlxGeneralDomainSet* AlxModule::getGeneralDomainSet() const { return container->getGeneralDomainSet(); }
const std::vector<AlxPinBase*>& AlxModule::getPins() const { return pins; }
bool AlxModule::isInitialised() const { return initialised; }
void AlxModule::setInitialised (bool shouldBeInitialised) { initialised = shouldBeInitialised; }
AlxParameterSet* AlxModule::getRuntimeParameterSet() const { return runtimeParameters; }

// Only input pins lose their cables; clearOutputs below does the same for outputs.
void AlxModule::clearInputs()
{
    for (auto* pin : pins)
        if (pin->isInput())
            pin->clearCables();
}

void AlxModule::clearOutputs()
{
    for (auto* pin : pins)
        if (pin->isOutput())
            pin->clearCables();
}

//==============================================================================
void AlxModule::setBankState (const void* data, int size)
{
    // The host's chunk path stays silent: whether anything was applied is not reported.
    alxApplyBankState (*this, data, size);
}

// The whole state, globals and all programs, inside "fxb"; the index 0 is not used when
// currentProgramOnly is false.
void AlxModule::getBankState (juce::MemoryBlock& destination) const
{
    juce::XmlElement fxb ("fxb");
    fxb.addChildElement (createStateXml (false, 0).release());
    alxWriteStateChunk (fxb, destination);
}

void AlxModule::setProgramState (int index, const void* data, int size)
{
    alxApplyProgramState (*this, index, data, size);
}

// Only the given program's parameters, plus children and extension, inside "fxp".
void AlxModule::getProgramState (int index, juce::MemoryBlock& destination) const
{
    juce::XmlElement fxp ("fxp");
    fxp.addChildElement (createStateXml (true, index).release());
    alxWriteStateChunk (fxp, destination);
}

bool AlxModule::saveBankFile (const juce::File& file) const
{
    juce::MemoryBlock chunk;
    getBankState (chunk);
    // The file carries the module's type code; the base module's type code is 0.
    return alxWriteBankFile (file, chunk, getTypeCode());
}

bool AlxModule::loadBankFile (const juce::File& file)
{
    // A user's load that applies nothing (unreadable file, wrong magics, a document that does
    // not parse or that the gate rejects) reports failure, so that the editor can say so.
    juce::MemoryBlock chunk;

    return alxReadBankFile (file, chunk)
           && alxApplyBankState (*this, chunk.getData(), (int) chunk.getSize());
}

bool AlxModule::saveProgramFile (int index, const juce::File& file) const
{
    juce::MemoryBlock chunk;
    getProgramState (index, chunk);
    return alxWriteProgramFile (file, chunk, getTypeCode(), getProgramName (index));
}

bool AlxModule::loadProgramFile (int index, const juce::File& file)
{
    juce::MemoryBlock chunk;

    // The state is applied only if the file was read; either failure returns false.
    return alxReadProgramFile (file, chunk)
           && alxApplyProgramState (*this, index, chunk.getData(), (int) chunk.getSize());
}

// Default hooks: no factory bank, empty program and type names.
void AlxModule::loadFactoryBank() {}
juce::String AlxModule::getProgramName (int) const { return {}; }
juce::String AlxModule::getTypeName() const { return {}; }

AlxModule::Version AlxModule::getVersion() const { return { versionMajor, versionMinor, buildText }; }
juce::String AlxModule::getVersionText() const { return versionText; }

// Example: setVersion (2, 5, "17") stores versionText "2.5.17".
void AlxModule::setVersion (int major, int minor, const juce::String& build)
{
    versionMajor = major;
    versionMinor = minor;
    buildText = build;
    versionText = juce::String (major) + "." + juce::String (minor) + "." + build;
}

juce::int32 AlxModule::getTypeCode() const { return 0; }
// The runtime set's index 0 holds the parameter made in createParameterSets.
AlxParameter* AlxModule::getCommandParameter() const { return runtimeParameters->getParameterByIndex (0); }
AlxPropertySet* AlxModule::getProperties() const { return properties.get(); }

std::shared_ptr<juce::XmlElement> AlxModule::checkStateXml (std::shared_ptr<juce::XmlElement> document, const juce::String& expectedTag) const
{
    // The fields are compared whether or not all three were found: a module without a type name
    // takes a state that names none.
    juce::String storedName, storedVersion, kind;
    alxReadStateHeader (document.get(), storedName, storedVersion, kind);

    int major = 0, minor = 0, patch = 0;
    alxParseVersion (storedVersion, major, minor, patch);

    // Only the stored major is compared, so a module at major 2 accepts "1.9.3" and "2.7.0" but
    // rejects "3.0.0"; a mismatch returns an empty pointer.
    if (storedName == getTypeName() && kind == expectedTag && major <= versionMajor)
        return document;

    return {};
}

void AlxModule::rememberNeighbour (int moduleId, void* module) const noexcept
{
    // The mutex keeps writers apart; id 0 marks a free entry.
    const std::lock_guard<std::mutex> sl (neighbourLock);

    for (auto& entry : neighbours)
    {
        const int entryId = entry.id.load (std::memory_order_relaxed);

        // An id already in the table keeps its first module.
        if (entryId == moduleId)
            return;

        if (entryId == 0)
        {
            entry.module.store (module, std::memory_order_relaxed);
            // The id is stored with release after the module, so a reader that loads the id with
            // acquire also sees the module pointer.
            entry.id.store (moduleId, std::memory_order_release);
            return;
        }
    }
    // All entries taken: later lookups of this neighbour search the map.
}

bool AlxModule::isResetPending() const { return resetPending.load(); }
void AlxModule::setResetPending (bool pending)
{
    resetPending.store (pending);

    // A block that skips the modules with nothing to do must not skip a reset.
    if (pending)
        AlxChangeCount::advance();
}

void AlxModule::connect() { setConnected (true); }
void AlxModule::disconnect() { setConnected (false); }
bool AlxModule::isConnected() const { return connected; }
void AlxModule::setConnected (bool shouldBeConnected) { connected = shouldBeConnected; }
bool AlxModule::isPrepared() const { return prepared; }
void AlxModule::setPrepared (bool shouldBePrepared) { prepared = shouldBePrepared; }

bool AlxModule::handleMessage (void* sender, int kind, int)
{
    // Only a reset from the container's broadcast parameter is handled; anything else returns
    // false for the caller.
    auto* broadcast = container->getBroadcastParameter();

    // Only the event byte is compared, so a reset with any change source in the low byte is taken.
    if (sender != static_cast<void*> (broadcast) || AlxMessageKind::event (kind) != AlxMessageKind::event (AlxMessageKind::reset))
        return false;

    const AlxPostsAfterUnlock posts; // made after both locks are released
    const juce::ScopedLock callbackLock (container->getCallbackLock());
    const juce::ScopedLock parameterLock (broadcast->getLock());
    setResetPending (true);
    return true;
}

void AlxModule::handlePendingReset()
{
    // Clearing does not advance the change count; only setting does.
    if (resetPending.load())
        setResetPending (false);
}

void AlxModule::renderBlock (int) {}

void AlxModule::handleHostBlock (juce::AudioBuffer<float>&, juce::AudioBuffer<float>& output, juce::MidiBuffer& midi)
{
    // The input is ignored, and output and MIDI are cleared before the block runs over the
    // output's sample count.
    output.clear();
    midi.clear();
    processBlock (output.getNumSamples());
}

void AlxModule::registerParameters (AlxParameterMap* map)
{
    // The current program is registered through its link set; program sets share their ids, so one
    // program suffices. A null set, before any program is selected, is skipped by addParameters.
    map->addParameters (globalParameters);
    map->addParameters (currentProgramParameters);

    // Children register after their parent, so for an id used twice the parent's parameter stays
    // in the map.
    for (auto* child : childModules)
        child->registerParameters (map);
}
