#pragma once

#include "modules/AlxMidiInputDeviceManager.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace alxtest
{
/** A MIDI input device layer whose devices are named in the test. The list and opening are used
    on the message thread; send may be called from any thread and behaves like a device thread: a
    port delivers only while started, and a port being deleted waits for a delivery in progress.
*/
class FakeMidiInputBackend : public AlxMidiInputBackend
{
public:
    ~FakeMidiInputBackend() override
    {
        // The manager deletes its ports before its layer.
        jassert (ports.empty());
    }

    /** A present device; its identifier is "id:" + name unless given. */
    void addDevice (const juce::String& name, const juce::String& identifier = {})
    {
        devices.add ({ name, identifier.isNotEmpty() ? identifier : "id:" + name });
    }

    /** The device is listed but cannot be opened. */
    void refuseToOpen (const juce::String& name) { refused.add (name); }

    /** Any thread. Delivers message from the last opened port of that device, as its device thread
        would; a zero time stamp becomes the current time (as the framework's devices stamp
        theirs). Returns false when no started port of that name exists.
    */
    bool send (const juce::String& name, juce::MidiMessage message)
    {
        if (message.getTimeStamp() == 0.0)
            message.setTimeStamp (juce::Time::getMillisecondCounterHiRes() * 0.001);

        const juce::ScopedLock sl (lock);

        for (auto it = ports.rbegin(); it != ports.rend(); ++it)
        {
            auto* port = *it;

            if (port->deviceName == name)
            {
                if (! port->started.load())
                    return false;

                port->listener->handleIncomingMidiMessage (port, message);
                return true;
            }
        }

        return false;
    }

    int getNumOpenPorts() const
    {
        const juce::ScopedLock sl (lock);
        return (int) ports.size();
    }

    int getNumOpens() const { return numOpens.load(); }

    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override { return devices; }

    std::unique_ptr<AlxMidiInputPort> openDevice (const juce::String& identifier, AlxMidiInputPortListener* listener) override
    {
        for (auto& d : devices)
        {
            if (d.identifier == identifier && ! refused.contains (d.name))
            {
                ++numOpens;
                return std::make_unique<Port> (*this, d.name, listener);
            }
        }

        return nullptr;
    }

private:
    struct Port : public AlxMidiInputPort
    {
        Port (FakeMidiInputBackend& ownerToUse, const juce::String& nameToUse, AlxMidiInputPortListener* listenerToUse)
            : owner (ownerToUse), deviceName (nameToUse), listener (listenerToUse)
        {
            const juce::ScopedLock sl (owner.lock);
            owner.ports.push_back (this);
        }

        ~Port() override
        {
            const juce::ScopedLock sl (owner.lock);
            owner.ports.erase (std::find (owner.ports.begin(), owner.ports.end(), this));
        }

        juce::String getName() const override { return deviceName; }
        void start() override { started.store (true); }
        void stop() override { started.store (false); }

        FakeMidiInputBackend& owner;
        const juce::String deviceName;
        AlxMidiInputPortListener* const listener;
        std::atomic<bool> started { false };
    };

    juce::Array<juce::MidiDeviceInfo> devices;
    juce::StringArray refused;
    juce::CriticalSection lock;
    std::vector<Port*> ports;
    std::atomic<int> numOpens { 0 };
};

/** A callback that records what reaches it (any thread). */
class RecordingMidiInputCallback : public juce::MidiInputCallback
{
public:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        const juce::ScopedLock sl (lock);
        received.push_back (message);
    }

    std::vector<juce::MidiMessage> messages() const
    {
        const juce::ScopedLock sl (lock);
        return received;
    }

    int size() const
    {
        const juce::ScopedLock sl (lock);
        return (int) received.size();
    }

private:
    mutable juce::CriticalSection lock;
    std::vector<juce::MidiMessage> received;
};
} // namespace alxtest
