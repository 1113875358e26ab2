#pragma once

#include "core/AlxCachedDrawables.h"
#include "core/AlxGeneralDomains.h"
#include "core/AlxMaps.h"

class AlxFilter;
class AlxHostLink;
class AlxModule;
class AlxProgramModule;

/*  The registry every module and panel reaches: the parameter and module maps, the id
    sequences, the general domain set, the broadcast parameter through which a reset reaches
    every module, and the link back to the processor. Filled while the modules initialise and
    only read afterwards.
*/

/** Hands out parameter ids: returns next, then adds step. */
class AlxParameterIdSequence
{
public:
    AlxParameterIdSequence (int firstId, int stepToUse) : first (firstId), step (stepToUse), next (firstId) {}

    int take() noexcept
    {
        const int id = next;
        next += step;
        return id;
    }

    int peek() const noexcept { return next; }
    int getFirst() const noexcept { return first; }

private:
    int first, step, next;
};

//==============================================================================
class AlxModuleContainer
{
public:
    /** Creates the maps, the sequences {0, +1} and {-1, -1}, the general domain set and the
        broadcast parameter (index 0, id 0, null domain; never in the map, never saved).
    */
    AlxModuleContainer();
    virtual ~AlxModuleContainer();

    virtual AlxParameterMap* getParameterMap() const;
    virtual AlxModuleMap* getModuleMap() const;
    virtual AlxModule* getRootModule() const;

    /** The module registered under id, or null. */
    virtual AlxModule* findModule (int id) const;
    virtual void setRootModule (AlxModule* module);
    virtual AlxParameterIdSequence* getProgramParameterIds() const;
    virtual AlxParameterIdSequence* getGlobalParameterIds() const;
    /** The processor, kept for the user interface; the module tree itself reaches the processor
        only through the host link.
    */
    virtual void setFilter (AlxFilter* newFilter);
    virtual AlxFilter* getFilter() const;

    /** What the modules need of the processor (callback lock, play head); null without one. */
    virtual void setHostLink (AlxHostLink* link);
    virtual AlxHostLink* getHostLink() const;
    virtual AlxGeneralDomainSet* getGeneralDomainSet() const;

    /** Module 1000 when it is a program module, else null (defined by the program module). */
    virtual AlxProgramModule* getProgramModule() const;
    virtual AlxParameterSet* getBroadcastParameterSet() const;
    virtual AlxParameter* getBroadcastParameter() const;

    /** The processor's callback lock, or a lock of the container's own when no processor is
        attached (modules under test). Take it before a parameter's lock.
    */
    virtual juce::CriticalSection& getCallbackLock() const;

    /** The drawables kept for the container's lifetime (the help pages), shared by every editor
        of the processor.
    */
    virtual AlxCachedDrawables* getCachedDrawables() const;

private:
    std::unique_ptr<AlxParameterMap> parameterMap;
    std::unique_ptr<AlxModuleMap> moduleMap;
    AlxModule* rootModule = nullptr;
    std::unique_ptr<AlxParameterIdSequence> programParameterIds;
    std::unique_ptr<AlxParameterIdSequence> globalParameterIds;
    AlxFilter* filter = nullptr;
    AlxHostLink* hostLink = nullptr;
    std::unique_ptr<AlxGeneralDomainSet> generalDomainSet;
    std::unique_ptr<AlxParameterSet> broadcastParameters;
    mutable juce::CriticalSection ownCallbackLock;
    std::unique_ptr<AlxCachedDrawables> cachedDrawables;

    JUCE_DECLARE_NON_COPYABLE (AlxModuleContainer)
};
