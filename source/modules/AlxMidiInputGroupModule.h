#pragma once

#include "core/AlxModule.h"
#include "modules/AlxMidiInputDevices.h"
#include "modules/AlxMidiInputDomains.h"

class AlxMidiInputDeviceManager;
class AlxMidiInputModule;

/*  MIDI input group (module 3000): owns the domains of the input's parameters, the input device
    manager and one member, the AlxMidiInputModule (300100). No parameters, no pins.

    State: in a bank state the group's "ext" holds the list of open input devices
    ("midiInputDeviceManager" > "midiInput" name=...); program states carry none. The list is
    applied before the member's parameters, so the source finds a restored device by its text.
*/
class AlxMidiInputGroupModule : public AlxModule
{
public:
    /** What the group runs on; the defaults are the product's. */
    struct Setup
    {
        /** The device layer; null uses the system's MIDI input devices. */
        std::unique_ptr<AlxMidiInputBackend> backend;

        /** The plug-in wrapper the product runs in: it decides whether the source list offers
            the host entry ("VST host").
        */
        juce::AudioProcessor::WrapperType wrapperType = juce::PluginHostType::getPluginLoadedAs();
    };

    /** Creating thread. */
    explicit AlxMidiInputGroupModule (AlxModuleContainer* container);
    AlxMidiInputGroupModule (AlxModuleContainer* container, Setup setup);

    /** Message thread. Deletes the member first, then closes every device, then (in the base)
        the domains.
    */
    ~AlxMidiInputGroupModule() override;

    /** Creating thread. Domains, device manager (no device open), then the member. */
    void initialise() override;

    /** Any thread. */
    virtual AlxMidiInputDomainSet* getDomainSet() const;

    /** Any thread. The manager of the input devices (the MIDI settings dialog opens and closes
        devices through it).
    */
    virtual AlxMidiInputDeviceManager* getDeviceManager() const;

    /** Any thread. The member at index (0 is the only one). */
    virtual AlxMidiInputModule* getInput (int index) const;

    /** Message thread (after the MIDI settings dialog), or the host's thread during a state load.
        Rebuilds the source list from the open devices.
    */
    void updateDeviceDomain();

    /** Host's thread. Bank states only: the open devices. */
    std::unique_ptr<juce::XmlElement> createExtensionXml (bool currentProgramOnly, int programIndex) const override;

    /** Host's thread, the processor suspended. Bank states only: closes every device, opens the
        listed ones, then rebuilds the source list.
    */
    void applyExtensionXml (const juce::XmlElement& ext, bool currentProgramOnly, int programIndex, bool notify) override;

private:
    Setup setup;
    AlxMidiInputDomainSet* domains = nullptr;
    std::unique_ptr<AlxMidiInputDeviceManager> deviceManager;

    JUCE_DECLARE_NON_COPYABLE (AlxMidiInputGroupModule)
};
