/*
 * Owns the MIDI output's domains, device manager and single member module, and carries the
 * open-device list in bank states. initialise builds them in dependency order. updateDeviceDomain
 * copies the manager's open names into the destination list. The extension XML methods touch
 * devices only for whole-bank states.
 */
#include "modules/AlxMidiOutputGroupModule.h"

#include "modules/AlxMidiOutputDeviceManager.h"
#include "modules/AlxMidiOutputModule.h"
#include "core/AlxModuleId.h"

AlxMidiOutputGroupModule::AlxMidiOutputGroupModule (AlxModuleContainer* c) : AlxMidiOutputGroupModule (c, Setup {}) {}

AlxMidiOutputGroupModule::AlxMidiOutputGroupModule (AlxModuleContainer* c, Setup setupToUse)
    : AlxModule (c, AlxModuleId::midiOutputGroup, {}), setup (std::move (setupToUse))
{
}

AlxMidiOutputGroupModule::~AlxMidiOutputGroupModule()
{
    // Only initialise registers the sink, so an uninitialised group has nothing to remove.
    if (isInitialised())
        removeParameterSink (this, false);

    // The devices close first; the base then deletes the parameter sets and the member, and
    // the domains last, so no parameter outlives its domain.
    deviceManager.reset();
}

void AlxMidiOutputGroupModule::initialise()
{
    AlxModule::initialise();
    registerInModuleMap();

    domains = setDomainSet (new AlxMidiOutputDomainSet (setup.wrapperType));
    deviceManager = std::make_unique<AlxMidiOutputDeviceManager> (std::move (setup.backend));

    // The member is created after the domains because its own initialise reads the group's domain
    // set for its parameters.
    auto* output = new AlxMidiOutputModule (container);
    output->initialise();
    addChild (output);

    selectProgram (0);
    addParameterSink (this, false);
}

AlxMidiOutputDomainSet* AlxMidiOutputGroupModule::getDomainSet() const { return domains; }
AlxMidiOutputDeviceManager* AlxMidiOutputGroupModule::getDeviceManager() const { return deviceManager.get(); }

AlxMidiOutputModule* AlxMidiOutputGroupModule::getOutput (int index) const
{
    const auto& children = getChildModules();
    jassert (index >= 0 && index < (int) children.size());

    // A debug build stops at the assertion above; a release build returns null instead.
    if (index < 0 || index >= (int) children.size())
        return nullptr;

    return static_cast<AlxMidiOutputModule*> (children[(size_t) index]);
}

void AlxMidiOutputGroupModule::updateDeviceDomain()
{
    juce::StringArray names;
    deviceManager->getOpenDeviceNames (names);

    auto* deviceDomain = static_cast<AlxMidiToDeviceDomain*> (domains->getDomain (AlxMidiOutputDomainSet::deviceDomainIndex));
    // Names arrive in opening order, so the i-th open device lands at list index
    // getFirstDeviceIndex() + i.
    deviceDomain->setDeviceNames (names);
}

std::unique_ptr<juce::XmlElement> AlxMidiOutputGroupModule::createExtensionXml (bool currentProgramOnly, int) const
{
    // Program states, and a group that is not yet initialised, write no extension.
    if (currentProgramOnly || deviceManager == nullptr)
        return {};

    return deviceManager->createXml();
}

void AlxMidiOutputGroupModule::applyExtensionXml (const juce::XmlElement& ext, bool currentProgramOnly, int, bool)
{
    if (currentProgramOnly || deviceManager == nullptr)
        return;

    deviceManager->applyXml (alxFirstElementChild (ext));
    // Rebuilding here lets the member's destination, restored afterwards, find a reopened device
    // by its text.
    updateDeviceDomain();
}

void AlxMidiOutputGroupModule::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    AlxModule::prepareToPlay (sampleRate, maximumBlockSize);
}
