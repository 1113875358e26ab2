/*
 * Builds and owns the registry's parts: the two maps, the program id sequence counting 0, 1, 2 …,
 * the global one counting -1, -2 …, the general domain set, the broadcast parameter set and the
 * cached drawables. The root module, filter and host link are only pointed at and are never
 * deleted here. The broadcast parameter is made on a domain of the general domain set, which is
 * why the destructor drops that set last.
 */
#include "core/AlxModuleContainer.h"

#include "core/AlxModule.h"
#include "core/AlxHostLink.h"

AlxModuleContainer::AlxModuleContainer()
    : parameterMap (std::make_unique<AlxParameterMap>()),
      moduleMap (std::make_unique<AlxModuleMap>()),
      programParameterIds (std::make_unique<AlxParameterIdSequence> (0, 1)),
      globalParameterIds (std::make_unique<AlxParameterIdSequence> (-1, -1)),
      generalDomainSet (std::make_unique<AlxGeneralDomainSet>()),
      broadcastParameters (std::make_unique<AlxParameterSet>()),
      cachedDrawables (std::make_unique<AlxCachedDrawables>())
{
    // Index 0 and id 0; the set owns the parameter and deletes it along with itself.
    broadcastParameters->addParameter (new AlxRealParameter (broadcastParameters.get(), 0, 0,
                                                             generalDomainSet->getDomain (AlxGeneralDomainSet::nullDomain),
                                                             {}, {}, {}));
    // Without the index table, getParameterByIndex (0) on this set would find nothing.
    broadcastParameters->buildIndex();
}

AlxModuleContainer::~AlxModuleContainer()
{
    // The maps only point at parameters and modules; the broadcast parameter lives on a domain of
    // the general set, so it goes first.
    parameterMap.reset();
    // cachedDrawables is not reset here; the member destructors, which run after this body,
    // release it.
    moduleMap.reset();
    programParameterIds.reset();
    globalParameterIds.reset();
    broadcastParameters.reset();
    generalDomainSet.reset();
}

AlxParameterMap* AlxModuleContainer::getParameterMap() const { return parameterMap.get(); }
AlxModuleMap* AlxModuleContainer::getModuleMap() const { return moduleMap.get(); }
AlxModule* AlxModuleContainer::getRootModule() const { return rootModule; }
AlxModule* AlxModuleContainer::findModule (int id) const { return moduleMap->getModule (id); }
void AlxModuleContainer::setRootModule (AlxModule* module) { rootModule = module; }
AlxParameterIdSequence* AlxModuleContainer::getProgramParameterIds() const { return programParameterIds.get(); }
AlxParameterIdSequence* AlxModuleContainer::getGlobalParameterIds() const { return globalParameterIds.get(); }
void AlxModuleContainer::setFilter (AlxFilter* newFilter) { filter = newFilter; }
AlxFilter* AlxModuleContainer::getFilter() const { return filter; }
void AlxModuleContainer::setHostLink (AlxHostLink* link) { hostLink = link; }
AlxHostLink* AlxModuleContainer::getHostLink() const { return hostLink; }
AlxGeneralDomainSet* AlxModuleContainer::getGeneralDomainSet() const { return generalDomainSet.get(); }

AlxCachedDrawables* AlxModuleContainer::getCachedDrawables() const { return cachedDrawables.get(); }

AlxParameterSet* AlxModuleContainer::getBroadcastParameterSet() const { return broadcastParameters.get(); }

AlxParameter* AlxModuleContainer::getBroadcastParameter() const
{
    // front() relies on the constructor having added the one broadcast parameter.
    return broadcastParameters->getParameters().front();
}

juce::CriticalSection& AlxModuleContainer::getCallbackLock() const
{
    // The choice is made on each call, so a lock taken before setHostLink and one taken after it
    // can be different objects.
    if (hostLink != nullptr)
        return hostLink->getHostCallbackLock();

    return ownCallbackLock;
}
