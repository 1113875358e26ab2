#include "core/AlxMaps.h"

//==============================================================================
AlxParameter* AlxParameterMap::getParameter (int id) const
{
    const auto it = parameters.find (id);
    return it != parameters.end() ? it->second : nullptr;
}

int AlxParameterMap::getNumParameters() const
{
    return count;
}

int AlxParameterMap::getNumEntries() const
{
    return (int) parameters.size();
}

void AlxParameterMap::addParameters (AlxParameterSet* set)
{
    if (set == nullptr)
        return;

    for (auto* p : set->getParameters())
    {
        const int id = p->getId();

        // The first registration of an id stays; every program set shares the same ids, so only
        // a new id may add to the host's parameter count.
        if (parameters.emplace (id, p).second && id >= 0)
            ++count;
    }

    for (auto* s : set->getSubSets())
        addParameters (s);
}

//==============================================================================
AlxModule* AlxModuleMap::getModule (int id) const
{
    const auto it = modules.find (id);
    return it != modules.end() ? it->second : nullptr;
}

int AlxModuleMap::getNumModules() const
{
    return (int) modules.size();
}

void AlxModuleMap::addModule (AlxModule* module, int id)
{
    modules.emplace (id, module);
}

//==============================================================================
std::unique_ptr<juce::XmlElement> AlxPropertySet::createXml (bool includeTemporary) const
{
    auto e = std::make_unique<juce::XmlElement> ("prs");

    const juce::ScopedLock sl (getLock());

    // juce::PropertySet only hands out its pairs through a non-const accessor; they are only read.
    const auto& pairs = const_cast<AlxPropertySet*> (this)->getAllProperties();
    const auto& keys = pairs.getAllKeys();
    const auto& values = pairs.getAllValues();

    for (int i = 0; i < keys.size(); ++i)
    {
        const auto& key = keys[i];

        if (! includeTemporary && key.startsWith ("$tmp/"))
            continue;

        // An attribute with such a name could never be read back: the whole document would fail.
        if (! juce::XmlElement::isValidXmlName (key))
            continue;

        e->setAttribute (key, values[i]);
    }

    return e;
}

void AlxPropertySet::applyXml (const juce::XmlElement& element)
{
    for (int i = 0; i < element.getNumAttributes(); ++i)
        setValue (element.getAttributeName (i), element.getAttributeValue (i));
}
