/*
 * Provides the production device layer. The device list comes straight from juce::MidiInput, and
 * opening wraps a juce::MidiInput in a port that hands each message to the manager's listener,
 * with the port itself as the source. The port registers itself as the device's callback, so it
 * must outlive the device.
 */
#include "modules/AlxMidiInputDevices.h"

namespace
{
/** A juce::MidiInput that forwards its messages to our listener. */
class AlxJuceMidiInputPort final : public AlxMidiInputPort,
                                   private juce::MidiInputCallback
{
public:
    explicit AlxJuceMidiInputPort (AlxMidiInputPortListener* listenerToUse) : listener (listenerToUse) {}

    // The device is reset before the listener pointer and the rest of the port are destroyed.
    ~AlxJuceMidiInputPort() override
    {
        // Deleting the device stops its delivery before this object goes away.
        input.reset();
    }

    bool open (const juce::String& identifier)
    {
        input = juce::MidiInput::openDevice (identifier, this);
        return input != nullptr;
    }

    // Each accessor dereferences input. openDevice returns only ports whose open succeeded, so
    // input is non-null in every port it returns.
    juce::String getName() const override { return input->getName(); }
    void start() override { input->start(); }
    void stop() override { input->stop(); }
    juce::MidiInput* getMidiInput() const override { return input.get(); }

private:
    void handleIncomingMidiMessage (juce::MidiInput*, const juce::MidiMessage& message) override
    {
        listener->handleIncomingMidiMessage (this, message);
    }

    AlxMidiInputPortListener* const listener;
    std::unique_ptr<juce::MidiInput> input;
};

class AlxJuceMidiInputBackend final : public AlxMidiInputBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override
    {
        return juce::MidiInput::getAvailableDevices();
    }

    std::unique_ptr<AlxMidiInputPort> openDevice (const juce::String& identifier, AlxMidiInputPortListener* listener) override
    {
        auto port = std::make_unique<AlxJuceMidiInputPort> (listener);

        // A failed open returns null, and the port is deleted when it goes out of scope.
        if (! port->open (identifier))
            return {};

        return port;
    }
};
} // namespace

std::unique_ptr<AlxMidiInputBackend> alxCreateJuceMidiInputBackend()
{
    return std::make_unique<AlxJuceMidiInputBackend>();
}
