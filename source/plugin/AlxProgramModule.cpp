/*
 * Keeps the current program and the bank's names as one global parameter whose domain holds one
 * value per program, each value's text being that program's name. The domain set is made in
 * initialise, and the methods that reach the domain check for it first, returning nothing until it
 * exists. Host selections go through setCurrentProgram, which re-selects the tree at once under
 * the container's callback lock. Other selections arrive in handleMessage as the parameter's own
 * message, are re-selected there, and the host's display is updated after that lock is released.
 * Names are renamed, saved and restored under the domain's lock; the index is read without it.
 */
#include "plugin/AlxProgramModule.h"

#include "plugin/AlxFilter.h"
#include "core/AlxModuleContainer.h"
#include "core/AlxModuleId.h"

AlxProgramDomain::AlxProgramDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
{
    // One value per program, each named "Untitled <i>" until a bank, restore or rename rewrites
    // its text; the position in the list is the program index.
    for (int i = 0; i < AlxModule::numPrograms; ++i)
        addValue (new AlxProgramValue (this, 0.0f, 0.0, "Untitled " + juce::String (i), {}, {}));

    finishList();
    // The first value, program 0, is the default.
    setDefaultValue (values.front());
}

juce::String AlxProgramDomain::getName() const { return "Preset"; }
juce::String AlxProgramDomain::getLongName() const { return "Preset"; }
juce::String AlxProgramDomain::getDescription() const { return "Current preset program selected within this bank"; }

AlxProgramDomainSet::AlxProgramDomainSet()
{
    addDomain<AlxProgramDomain>();
}

AlxProgramDomain* AlxProgramDomainSet::getProgramDomain() const
{
    // The set holds only the domain added in its constructor, so index 0 is that domain and the
    // static cast holds.
    return static_cast<AlxProgramDomain*> (getDomain (0));
}

//==============================================================================
AlxProgramModule::AlxProgramModule (AlxModuleContainer* c) : AlxModule (c, AlxModuleId::program, {}) {}

AlxProgramModule::~AlxProgramModule()
{
    if (isInitialised())
        removeParameterSink (this, false);
}

void AlxProgramModule::initialise()
{
    // The parameter added here is global index 0, which getProgramParameter reads back.
    initialiseModule ([this]
                      {
                          registerInModuleMap();
                          domains = setDomainSet (new AlxProgramDomainSet());
                          addGlobalParameter (domains->getProgramDomain(), {});
                      });
}

AlxProgramDomainSet* AlxProgramModule::getProgramDomainSet() const { return domains; }

AlxParameter* AlxProgramModule::getProgramParameter() const
{
    return getGlobalParameterSet()->getParameterByIndex (0);
}

AlxValue* AlxProgramModule::getCurrentProgramValue() const
{
    auto* p = getProgramParameter();
    return p != nullptr ? p->getValue() : nullptr;
}

int AlxProgramModule::getProgramIndex() const
{
    // The list of programs never changes (only their names do): read without the lock, which a
    // save may hold while it writes the names.
    auto* p = getProgramParameter();
    auto* value = p != nullptr ? p->getValueWithoutLock() : nullptr;
    // Before initialise, with no parameter or value, the index reads as program 0.
    return value != nullptr ? value->getIndex() : 0;
}

int AlxProgramModule::getNumPrograms() const
{
    return domains != nullptr ? domains->getProgramDomain()->getNumValues() : 0;
}

void AlxProgramModule::setCurrentProgram (int index, int source)
{
    auto* parameter = getProgramParameter();

    // Out-of-range indices such as -1 or getNumPrograms() are dropped before any lock is taken;
    // before initialise getNumPrograms is 0, so every index is dropped.
    if (parameter == nullptr || index < 0 || index >= getNumPrograms())
        return;

    const juce::ScopedLock callbackLock (container->getCallbackLock());
    parameter->setValue (domains->getProgramDomain()->getValueAt (index), source, false, true);

    // Only the low byte names the source. With the host as source the tree is re-selected here,
    // and handleMessage passes the host's message on, so the selection happens once.
    if ((source & 0xff) == AlxChangeSource::host)
        if (auto* root = container->getRootModule())
            root->selectProgram (index);
}

juce::String AlxProgramModule::getProgramName (int index) const
{
    if (domains == nullptr)
        return {};

    auto* domain = domains->getProgramDomain();
    // The text is copied while the lock is held, so a concurrent restore or rename cannot change
    // it mid-read.
    const juce::ScopedLock sl (domain->getLock());

    auto* value = domain->getValueAt (index);
    return value != nullptr ? value->getText() : juce::String();
}

void AlxProgramModule::renameProgram (int index, const juce::String& newName, int kind)
{
    if (domains == nullptr)
        return;

    // The renaming's notice is posted after the lock is released.
    auto* domain = domains->getProgramDomain();
    const AlxScopedParameterLock sl (domain->getLock());

    // An index outside the bank finds no value and renames nothing.
    if (auto* value = domain->getValueAt (index))
        value->setText (newName, kind, true);
}

void AlxProgramModule::notifyDomainsChanged()
{
    if (auto* p = getProgramParameter())
        p->postValueTextsChanged (0);

    AlxModule::notifyDomainsChanged();
}

bool AlxProgramModule::handleMessage (void* sender, int kind, int ticks)
{
    auto* parameter = getProgramParameter();

    // Only the program parameter's own messages from a source other than the host are handled
    // here; all other messages go to the base class.
    if (parameter != nullptr && sender == static_cast<void*> (parameter) && AlxMessageKind::source (kind) != AlxChangeSource::host)
    {
        {
            const juce::ScopedLock callbackLock (container->getCallbackLock());

            if (auto* root = container->getRootModule())
                root->selectProgram (parameter->getValueIndex());
        }

        // Tell the host outside the lock: it may take locks of its own. Only the program and
        // the names changed; the default details would also mark the latency as changed, which
        // makes some hosts re-query the plug-in's I/O on every program change.
        if (auto* filter = container->getFilter())
            filter->updateHostDisplay (juce::AudioProcessorListener::ChangeDetails {}.withProgramChanged (true).withParameterInfoChanged (true));

        return true;
    }

    return AlxModule::handleMessage (sender, kind, ticks);
}

std::unique_ptr<juce::XmlElement> AlxProgramModule::createExtensionXml (bool currentProgramOnly, int index) const
{
    if (domains == nullptr)
        return {};

    auto* domain = domains->getProgramDomain();
    const juce::ScopedLock sl (domain->getLock());

    // One program gives the value at index, or null outside the bank; otherwise the whole domain
    // with every name is written.
    if (currentProgramOnly)
    {
        auto* value = domain->getValueAt (index);
        return value != nullptr ? value->createXml() : nullptr;
    }

    return domain->createXml();
}

void AlxProgramModule::applyExtensionXml (const juce::XmlElement& ext, bool currentProgramOnly, int index, bool notify)
{
    if (domains == nullptr)
        return;

    auto* first = ext.getFirstChildElement();

    // An extension with no child has nothing to restore.
    if (first == nullptr)
        return;

    auto* domain = domains->getProgramDomain();
    const juce::ScopedLock sl (domain->getLock());

    // A "val" child restores one name only when currentProgramOnly is set; a "dom" child restores
    // the whole bank either way; any other first child, or "val" for a bank, is ignored.
    if (currentProgramOnly && first->getTagName() == "val")
    {
        if (auto* value = domain->getValueAt (index))
            value->restoreFromXml (first, notify);
    }
    else if (first->getTagName() == "dom")
    {
        domain->restoreFromXml (first, notify);
    }
}

juce::String AlxProgramModule::getLastUsedFileKey (bool bank)
{
    return juce::String ("lastUsedFileNameWin") + (bank ? "fxb" : "fxp");
}

juce::String AlxProgramModule::getLastUsedFile (bool bank) const
{
    return getProperties()->getValue (getLastUsedFileKey (bank));
}

void AlxProgramModule::setLastUsedFile (bool bank, const juce::String& path)
{
    getProperties()->setValue (getLastUsedFileKey (bank), path);
}

//==============================================================================
// The container declares this lookup; the program module's own layer answers it.
AlxProgramModule* AlxModuleContainer::getProgramModule() const
{
    // Null when no module has the program id or the one found is not a program module.
    return dynamic_cast<AlxProgramModule*> (findModule (AlxModuleId::program));
}
