#pragma once

#include "core/AlxParameter.h"

#include <juce_data_structures/juce_data_structures.h>

#include <map>

class AlxModule;

/*  The parameter map (parameters by id: a host index is an id), the module map (modules by id)
    and a module's property set. The maps are filled while the modules initialise and only read
    afterwards, without a lock.
*/

//==============================================================================
class AlxParameterMap
{
public:
    AlxParameterMap() = default;
    virtual ~AlxParameterMap() = default;

    /** The parameter registered under id, or null. */
    virtual AlxParameter* getParameter (int id) const;

    /** The number of registered ids 0 and above: the host's parameter count. */
    virtual int getNumParameters() const;

    /** The number of ids in the map, negative ones included. */
    virtual int getNumEntries() const;

    /** Registers each parameter of the set (and its sub-sets) under its id; the first
        registration of an id stays, and the count grows only for a new id 0 or above.
    */
    virtual void addParameters (AlxParameterSet* set);

private:
    std::map<int, AlxParameter*> parameters;
    int count = 0;

    JUCE_DECLARE_NON_COPYABLE (AlxParameterMap)
};

//==============================================================================
class AlxModuleMap
{
public:
    AlxModuleMap() = default;
    virtual ~AlxModuleMap() = default;

    virtual AlxModule* getModule (int id) const;
    virtual int getNumModules() const;

    /** The first registration of an id stays. */
    virtual void addModule (AlxModule* module, int id);

    /** Calls f (module) for every registered module, in id order. Any thread once the modules
        are built; allocates nothing.
    */
    template <typename Function>
    void forEachModule (Function&& f) const
    {
        for (const auto& entry : modules)
            f (*entry.second);
    }

private:
    std::map<int, AlxModule*> modules;

    JUCE_DECLARE_NON_COPYABLE (AlxModuleMap)
};

//==============================================================================
/** A module's named settings, saved with its state as "prs". Keys beginning with "$tmp/" are
    temporary and saved only when asked for.
*/
class AlxPropertySet : public juce::PropertySet
{
public:
    AlxPropertySet() : juce::PropertySet (false) {}
    ~AlxPropertySet() override = default;

    /** "prs" with one attribute per property in key order. Keys that are not valid XML
        attribute names are skipped (they would make the whole document unreadable).
    */
    virtual std::unique_ptr<juce::XmlElement> createXml (bool includeTemporary) const;

    /** Sets each attribute of the element as a property; others stay. */
    virtual void applyXml (const juce::XmlElement& element);
};
