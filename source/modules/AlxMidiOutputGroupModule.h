#pragma once

#include "core/AlxModule.h"
#include "modules/AlxMidiOutputDeviceManager.h"
#include "modules/AlxMidiOutputDomains.h"

class AlxMidiOutputModule;

/*  MIDI output group (module 3100): owns the domains of the output's parameters, the output
    device manager and one member, the AlxMidiOutputModule (310100). No parameters, no pins.

    State: in a bank state the group's "ext" holds the list of open output devices
    ("midiOutputDeviceManager" > "midiOutput" name=...); program states carry none. The list is
    applied before the member's parameters, so the destination finds a restored device by its
    text.
*/
class AlxMidiOutputGroupModule : public AlxModule
{
public:
    /** What the group runs on; the defaults are the product's. */
    struct Setup
    {
        /** The device layer; null uses the system's MIDI output devices. */
        std::unique_ptr<AlxMidiOutputBackend> backend;

        /** The plug-in wrapper the product runs in: it decides whether the destination list
            offers the host entry ("VST host").
        */
        juce::AudioProcessor::WrapperType wrapperType = juce::PluginHostType::getPluginLoadedAs();
    };

    explicit AlxMidiOutputGroupModule (AlxModuleContainer* container);
    AlxMidiOutputGroupModule (AlxModuleContainer* container, Setup setup);

    /** Message thread. Closes every device, then deletes the member, then the domains. */
    ~AlxMidiOutputGroupModule() override;

    /** Creating thread. Domains, device manager (no device open), then the member. */
    void initialise() override;

    virtual AlxMidiOutputDomainSet* getDomainSet() const;
    virtual AlxMidiOutputDeviceManager* getDeviceManager() const;

    /** The member at index (0 is the only one); null outside the children. */
    virtual AlxMidiOutputModule* getOutput (int index) const;

    /** Message thread (after the MIDI device dialog), or the host's thread during a state load.
        Rebuilds the destination list from the open devices.
    */
    virtual void updateDeviceDomain();

    /** Host's thread. Bank states only: the open devices. */
    std::unique_ptr<juce::XmlElement> createExtensionXml (bool currentProgramOnly, int programIndex) const override;

    /** Host's thread, the processor suspended. Bank states only: closes every device, opens the
        listed ones, then rebuilds the destination list.
    */
    void applyExtensionXml (const juce::XmlElement& ext, bool currentProgramOnly, int programIndex, bool notify) override;

    void prepareToPlay (double sampleRate, int maximumBlockSize) override;

private:
    Setup setup;
    AlxMidiOutputDomainSet* domains = nullptr;
    std::unique_ptr<AlxMidiOutputDeviceManager> deviceManager;

    JUCE_DECLARE_NON_COPYABLE (AlxMidiOutputGroupModule)
};
