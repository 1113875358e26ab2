/*
 * Owns the MIDI input domain set, the device manager and one child MIDI input module, and keeps
 * the source list in step with the devices that saved state opens. Everything is created inside
 * initialise, so until then the manager is null and the state and domain-update calls return
 * early. Teardown runs in reverse order: the child first, then the manager.
 */
#include "modules/AlxMidiInputGroupModule.h"

#include "modules/AlxMidiInputDeviceManager.h"
#include "modules/AlxMidiInputModule.h"
#include "core/AlxModuleId.h"

AlxMidiInputGroupModule::AlxMidiInputGroupModule (AlxModuleContainer* c) : AlxMidiInputGroupModule (c, Setup {}) {}

AlxMidiInputGroupModule::AlxMidiInputGroupModule (AlxModuleContainer* c, Setup setupToUse)
    : AlxModule (c, AlxModuleId::midiInputGroup, {}), setup (std::move (setupToUse))
{
}

AlxMidiInputGroupModule::~AlxMidiInputGroupModule()
{
    // The sink is removed only if initialisation registered it.
    if (isInitialised())
        removeParameterSink (this, false);

    // The member unregisters its collector from the device manager and its parameters from the
    // domains, so it goes first; the base deletes the domains after everything else.
    deleteChildModules();
    deviceManager.reset();
}

void AlxMidiInputGroupModule::initialise()
{
    initialiseModule ([this]
                      {
                          registerInModuleMap();

                          domains = setDomainSet (new AlxMidiInputDomainSet (setup.wrapperType));
                          // The backend is moved out of setup here, so a second creation would get
                          // a null backend and fall back to the framework's layer.
                          deviceManager = std::make_unique<AlxMidiInputDeviceManager> (std::move (setup.backend));

                          auto* input = addChild (new AlxMidiInputModule (container, AlxModuleId::member (AlxModuleId::midiInputGroup, 0)));
                          input->initialise();
                      });
}

AlxMidiInputDomainSet* AlxMidiInputGroupModule::getDomainSet() const { return domains; }
AlxMidiInputDeviceManager* AlxMidiInputGroupModule::getDeviceManager() const { return deviceManager.get(); }

AlxMidiInputModule* AlxMidiInputGroupModule::getInput (int index) const
{
    const auto& children = getChildModules();
    jassert (index >= 0 && index < (int) children.size());
    // An out-of-range index asserts in debug builds and returns null in release builds.
    return index >= 0 && index < (int) children.size() ? static_cast<AlxMidiInputModule*> (children[(size_t) index]) : nullptr;
}

void AlxMidiInputGroupModule::updateDeviceDomain()
{
    if (deviceManager == nullptr)
        return;

    juce::StringArray names;
    deviceManager->getOpenDeviceNames (names);
    // The source list is rebuilt from the names that are actually open, so a saved device that is
    // absent does not appear.
    domains->getDeviceDomain()->setDeviceNames (names);
}

std::unique_ptr<juce::XmlElement> AlxMidiInputGroupModule::createExtensionXml (bool currentProgramOnly, int) const
{
    // Device state is saved only with the whole state, never with a single program.
    if (currentProgramOnly || deviceManager == nullptr)
        return {};

    return deviceManager->createXml();
}

void AlxMidiInputGroupModule::applyExtensionXml (const juce::XmlElement& ext, bool currentProgramOnly, int, bool)
{
    if (currentProgramOnly || deviceManager == nullptr)
        return;

    // When the extension has no child element, applyXml receives null and closes every device.
    deviceManager->applyXml (alxFirstElementChild (ext));
    updateDeviceDomain();
}
