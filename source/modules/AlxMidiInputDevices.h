#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

/*  The MIDI input device layer: the few operations of the operating system's MIDI inputs that the
    device manager uses, behind an interface of our own so that the manager can be driven by a
    fake layer where there are no devices (tests, machines without a MIDI subsystem).

        AlxMidiInputBackend      lists the devices, opens one by identifier
            -> AlxMidiInputPort  one open device: name, start, stop; closed when deleted
                -> AlxMidiInputPortListener::handleIncomingMidiMessage (device thread)

    The production layer (alxCreateJuceMidiInputBackend) wraps juce::MidiInput.
*/

class AlxMidiInputPort;

//==============================================================================
/** Receives the messages of open ports. */
class AlxMidiInputPortListener
{
public:
    virtual ~AlxMidiInputPortListener() = default;

    /** A device's thread: one complete message from source (partial system-exclusive messages
        are never passed on).
    */
    virtual void handleIncomingMidiMessage (AlxMidiInputPort* source, const juce::MidiMessage& message) = 0;
};

//==============================================================================
/** One open input device. Deleting the port closes the device; once the destructor has returned
    the port's listener hears nothing more from it.
*/
class AlxMidiInputPort
{
public:
    virtual ~AlxMidiInputPort() = default;

    /** Any thread. The device name, as the device list reports it. */
    virtual juce::String getName() const = 0;

    /** Message thread. Starts delivering messages to the listener. */
    virtual void start() = 0;

    /** Message thread. Stops delivering messages (one already being delivered may still finish). */
    virtual void stop() = 0;

    /** The framework's device behind the port, or null when there is none (fake ports). */
    virtual juce::MidiInput* getMidiInput() const { return nullptr; }
};

//==============================================================================
/** The devices of the system. */
class AlxMidiInputBackend
{
public:
    virtual ~AlxMidiInputBackend() = default;

    /** Message thread. The input devices present now, in the system's order. */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    /** Message thread. Opens the device with that identifier (not started yet), or returns null. */
    virtual std::unique_ptr<AlxMidiInputPort> openDevice (const juce::String& identifier, AlxMidiInputPortListener* listener) = 0;
};

/** The production layer: juce::MidiInput (the ALSA sequencer on Linux). */
std::unique_ptr<AlxMidiInputBackend> alxCreateJuceMidiInputBackend();
