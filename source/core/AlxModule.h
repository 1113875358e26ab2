#pragma once

#include "core/AlxBlockPrefetch.h"
#include "core/AlxCables.h"
#include "core/AlxModuleArena.h"
#include "core/AlxModuleContainer.h"

#include <atomic>
#include <functional>
#include <mutex>

/*  The base of every processing unit: root, program, transport, trigger, groove, arpeggiator,
    LFO group and LFOs, MIDI input and output groups and members, synthesiser, help.

    A module owns one global parameter set, exactly 128 program sets and one runtime set (whose
    parameter 0 is the command parameter, id -1, on the null domain), link sets onto the current
    program and the selected child, its children, its pins, its property set and optionally its
    domain set (deleted after the parameter sets, so no parameter outlives its domain).

    Every subclass's initialise follows one pattern (see initialiseModule):
        1. add itself as a sink of the broadcast set, mark itself initialised;
        2. its own work: pins, module-map entry, domains, parameters, children;
        3. selectProgram (0);
        4. registerParameters (the container's parameter map);
        5. addParameterSink (this, false).

    Block path (audio thread, callback lock held): processBlock = renderBlock + handlePendingReset.
    Messages (message thread): handleMessage; reset kinds from the broadcast parameter set
    resetPending under the callback lock.

    State: the module tree as XML: "mod" ("i", root: "n", "v") > "ext" > element; "glob" > "ps",
    "prs"; "pgms" > "pgm" ("i") > "ps"; "cm" > "mod" ...
*/
class AlxModule : public AlxMessageSink
{
public:
    static constexpr int numPrograms = 128;

    AlxModule (AlxModuleContainer* container, int id, const juce::String& name);
    ~AlxModule() override;

    /** Modules live side by side (AlxModuleArena). */
    static void* operator new (std::size_t size) { return AlxModuleArena::allocate (size); }
    static void operator delete (void* module) noexcept { AlxModuleArena::release (module); }

    //==============================================================================
    /** Message thread. */
    void messageReceived (void* sender, int kind, int ticks) override;

    virtual AlxModuleContainer* getContainer() const;
    virtual int getId() const;
    virtual void setId (int newId);
    virtual juce::String getName() const;

    /** Host's creating thread. The base adds the broadcast sink and marks the module initialised. */
    virtual void initialise();

    virtual AlxParameterSet* getGlobalParameterSet() const;
    virtual const std::vector<AlxParameterSet*>& getProgramParameterSets() const;

    /** Retargets the current-program links, resends their values, selects the children. */
    virtual void selectProgram (int index);
    virtual int getProgramIndex() const;
    virtual AlxLinkParameterSet* getCurrentProgramParameterSet() const;

    /** Any thread: the current-program link at a parameter index, or null. */
    AlxParameter* getCurrentProgramParameter (int index) const;
    virtual void programSelected();

    //==============================================================================
    // State XML
    virtual std::unique_ptr<juce::XmlElement> createStateXml (bool currentProgramOnly, int programIndex) const;
    virtual void applyStateXml (const juce::XmlElement& mod, bool currentProgramOnly, int programIndex, bool notify);
    virtual std::unique_ptr<juce::XmlElement> createGlobalsXml() const;
    virtual void applyGlobalsXml (const juce::XmlElement& glob, bool notify);
    virtual std::unique_ptr<juce::XmlElement> createProgramsXml() const;
    virtual std::unique_ptr<juce::XmlElement> createProgramXml (int index) const;
    virtual void applyProgramsXml (const juce::XmlElement& pgms, bool notify);
    virtual void applyProgramXml (int index, const juce::XmlElement& pgm, bool notify);
    virtual void applyIndexedProgramXml (const juce::XmlElement& pgm, bool notify);
    virtual std::unique_ptr<juce::XmlElement> createExtensionXml (bool currentProgramOnly, int programIndex) const;
    virtual void applyExtensionXml (const juce::XmlElement& ext, bool currentProgramOnly, int programIndex, bool notify);

    //==============================================================================
    // Tree walks
    virtual void notifyParameterValues();
    virtual void notifyStateRestored();
    virtual void notifyDomainsChanged();
    virtual void addParameterSink (AlxMessageSink* sink, bool skipRuntime);
    virtual void removeParameterSink (AlxMessageSink* sink, bool skipRuntime);
    virtual void setSuspended (bool shouldBeSuspended);

    //==============================================================================
    // Processing
    virtual void prepareToPlay (double sampleRate, int maximumBlockSize);
    virtual void releaseResources();

    /** Audio thread: renderBlock, then handlePendingReset. */
    virtual void processBlock (int numSamples);

    /** Audio thread: handleHostBlock. */
    virtual void processHostBlock (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, juce::MidiBuffer& midi);

    /** Message thread, once the module is prepared: adds the module (objectBytes long, the
        sizeof of its type) and its pins to list, for the root to ask for at the start of a block.
    */
    void addBlockData (AlxBlockPrefetch::Ranges& list, std::size_t objectBytes) const noexcept;

    virtual const std::vector<AlxModule*>& getChildModules() const;
    virtual int getSelectedChildIndex() const;
    virtual void selectChild (int index);
    virtual AlxModule* getSelectedChild() const;
    virtual AlxLinkParameterSet* getSelectedChildGlobalParameters() const;
    virtual AlxLinkParameterSet* getSelectedChildProgramParameters() const;
    virtual AlxGeneralDomainSet* getGeneralDomainSet() const;
    virtual const std::vector<AlxPinBase*>& getPins() const;

    /** Any thread: the pin at index, or null (the block path's way to its pins). */
    AlxPinBase* getPinAt (int index) const noexcept
    {
        if (index >= 0 && index < numKeptPins)
            return keptPins[index];

        return index >= 0 && index < (int) pins.size() ? pins[(size_t) index] : nullptr;
    }
    virtual bool isInitialised() const;
    virtual void setInitialised (bool shouldBeInitialised);
    virtual AlxParameterSet* getRuntimeParameterSet() const;
    virtual void clearInputs();
    virtual void clearOutputs();

    //==============================================================================
    // State entry points (host's calling thread; the processor suspends around loads)
    virtual void setBankState (const void* data, int size);
    virtual void getBankState (juce::MemoryBlock& destination) const;
    virtual void setProgramState (int programIndex, const void* data, int size);
    virtual void getProgramState (int programIndex, juce::MemoryBlock& destination) const;
    virtual bool saveBankFile (const juce::File& file) const;
    virtual bool loadBankFile (const juce::File& file);
    virtual bool saveProgramFile (int programIndex, const juce::File& file) const;
    virtual bool loadProgramFile (int programIndex, const juce::File& file);
    virtual void loadFactoryBank();
    virtual juce::String getProgramName (int index) const;
    virtual juce::String getTypeName() const;

    struct Version
    {
        int major = 0, minor = 0;
        juce::String build;
    };

    virtual Version getVersion() const;
    virtual juce::String getVersionText() const;
    virtual void setVersion (int major, int minor, const juce::String& build);
    virtual juce::int32 getTypeCode() const;
    virtual AlxParameter* getCommandParameter() const;
    virtual AlxPropertySet* getProperties() const;

    /** The document to apply (the same one or a converted one), or null to reject it. */
    virtual std::shared_ptr<juce::XmlElement> checkStateXml (std::shared_ptr<juce::XmlElement> document, const juce::String& expectedTag) const;

    virtual bool isResetPending() const;
    virtual void setResetPending (bool pending);
    virtual void connect();
    virtual void disconnect();
    virtual bool isConnected() const;
    virtual void setConnected (bool shouldBeConnected);
    virtual bool isPrepared() const;
    virtual void setPrepared (bool shouldBePrepared);

    /** Message thread. True when handled; subclasses fall back to the base. */
    virtual bool handleMessage (void* sender, int kind, int ticks);

    /** Audio thread: clears resetPending. */
    virtual void handlePendingReset();

    /** Audio thread: the module's own work per block. */
    virtual void renderBlock (int numSamples);

    /** Audio thread: clears the outputs, then processBlock (samples of the output buffer). */
    virtual void handleHostBlock (juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output, juce::MidiBuffer& midi);

    //==============================================================================
    /** Adds the global set and the current-program link set to the map, then the children's. */
    void registerParameters (AlxParameterMap* map);
    void createParameterSets();
    void deleteParameterSets();
    void deleteChildModules();

protected:
    /** Step 1, then the subclass's own work, then steps 3..5 of the initialise pattern. */
    void initialiseModule (const std::function<void()>& ownWork);

    /** Takes ownership; deleted after the parameter sets. */
    template <typename DomainSetType>
    DomainSetType* setDomainSet (DomainSetType* set)
    {
        domainSet.reset (set);
        return set;
    }

    AlxDomainSet* getDomainSet() const { return domainSet.get(); }

    /** Takes ownership of a child, appended in creation order. */
    template <typename ModuleType>
    ModuleType* addChild (ModuleType* child)
    {
        childModules.push_back (child);
        return child;
    }

    /** Takes ownership of a pin; its index is its position. */
    template <typename PinType>
    PinType* addPin (PinType* pin)
    {
        if (pins.size() < (size_t) numKeptPins)
            keptPins[pins.size()] = pin;

        pins.push_back (pin);
        return pin;
    }

    /** Adds a per-program parameter to all 128 program sets (one id for all), returning the
        parameter of program 0. The factory makes the parameter of one set.
    */
    AlxParameter* addProgramParameter (const std::function<AlxParameter* (AlxParameterSet*, int index, int id)>& factory);

    /** Adds a global parameter with the next global id. */
    AlxParameter* addGlobalParameter (const std::function<AlxParameter* (AlxParameterSet*, int index, int id)>& factory);

    /** Convenience forms of the two above for real parameters on a domain. */
    AlxParameter* addProgramParameter (AlxDomain* domain, const juce::String& shortName,
                                       const juce::String& longName = {}, const juce::String& helpText = {});
    AlxParameter* addGlobalParameter (AlxDomain* domain, const juce::String& shortName,
                                      const juce::String& longName = {}, const juce::String& helpText = {});

    /** Adds a per-program parameter on the domain, then its modulation partner named
        partnerName on the general modulation-source domain ("None", "LFO1", "LFO2"), and links
        the two in every program.
    */
    void addModulatedProgramParameter (AlxDomain* domain, const juce::String& partnerName);

    /** Registers this module in the container's module map under its id. */
    void registerInModuleMap();

    /** Any thread: the container's module with id as a Module, or null. Found once, then kept
        (modules live as long as the container), so that blocks never search the map: after the
        first lookup this is a few plain reads.
    */
    template <typename Module>
    Module* neighbour (int moduleId) const noexcept
    {
        for (const auto& entry : neighbours)
        {
            const int entryId = entry.id.load (std::memory_order_acquire);

            if (entryId == moduleId)
                return static_cast<Module*> (entry.module.load (std::memory_order_relaxed));

            if (entryId == 0)
                break;
        }

        auto* found = dynamic_cast<Module*> (container != nullptr ? container->findModule (moduleId) : nullptr);

        if (found != nullptr)
            rememberNeighbour (moduleId, found);

        return found;
    }

    AlxModuleContainer* container = nullptr;
    int id = 0;
    juce::String name;

private:
    std::unique_ptr<AlxDomainSet> domainSet;
    AlxParameterSet* globalParameters = nullptr;
    AlxLinkParameterSet* currentProgramParameters = nullptr;
    std::vector<AlxParameterSet*> programParameterSets;
    std::vector<AlxModule*> childModules;
    int selectedChildIndex = -1;
    AlxLinkParameterSet* selectedChildGlobalParameters = nullptr;
    AlxLinkParameterSet* selectedChildProgramParameters = nullptr;
    int programIndex = -1;
    std::vector<AlxPinBase*> pins;
    bool initialised = false;

    // The first pins again, in the module itself: a block finds them without a walk to the list.
    static constexpr int numKeptPins = 4;
    AlxPinBase* keptPins[numKeptPins] = {};
    AlxParameterSet* runtimeParameters = nullptr;
    std::unique_ptr<AlxPropertySet> properties;
    juce::String versionText;
    int versionMajor = 0, versionMinor = 0;
    juce::String buildText { "0" };
    std::atomic<bool> resetPending { false };
    bool connected = false;
    bool prepared = false;

    // Neighbours found so far: each entry is written once (module, then id) and never changes.
    struct Neighbour
    {
        std::atomic<int> id { 0 };
        std::atomic<void*> module { nullptr };
    };

    void rememberNeighbour (int moduleId, void* module) const noexcept;

    mutable Neighbour neighbours[8];
    mutable std::mutex neighbourLock; // taken only by the first lookup of each neighbour

    JUCE_DECLARE_NON_COPYABLE (AlxModule)
};

/** Exact and case-free tag tests (JUCE's hasTagName ignores case and asserts in debug builds). */
inline bool alxTagIs (const juce::XmlElement& e, const char* tag) { return e.getTagName() == tag; }
inline bool alxTagIsIgnoringCase (const juce::XmlElement& e, const char* tag) { return e.getTagName().equalsIgnoreCase (tag); }

/** The first child that is an element (not text), or null. */
const juce::XmlElement* alxFirstElementChild (const juce::XmlElement& parent);

/** The first child element whose tag equals tag ignoring case, or null. */
const juce::XmlElement* alxFirstChildIgnoringCase (const juce::XmlElement& parent, const char* tag);
