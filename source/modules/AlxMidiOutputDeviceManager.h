#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>
#include <vector>

/*  MIDI output devices.

    The device layer is a small interface of ours, so that the manager runs the same way over the
    system's MIDI outputs (JUCE's juce::MidiOutput; the ALSA sequencer on Linux) and over a fake
    in tests:

        AlxMidiOutputBackend    lists the present devices, opens one by its identifier
        AlxMidiOutputPort       one open device: sends a message at once

    AlxMidiOutputDeviceManager keeps the open devices in opening order under the names by which
    they were opened, sends to them, and writes and reads the list of open devices in the bank
    state:
        "midiOutputDeviceManager" > "midiOutput" name="<device name>" (one per open device)

    Ownership and threads: only the manager owns an open port. The audio thread never holds one:
    it looks a device up and sends through the manager under deviceLock. A port is closed
    (destroyed) inside deviceLock on the thread that closes it, so once setDeviceOpen (name,
    false) returns nothing more reaches that device. No other lock of the system is taken while
    deviceLock is held.
*/

//==============================================================================
/** One open output device. Closed when destroyed. */
class AlxMidiOutputPort
{
public:
    virtual ~AlxMidiOutputPort() = default;

    /** Audio thread (under the manager's deviceLock). Sends the message immediately. */
    virtual void sendMessageNow (const juce::MidiMessage& message) = 0;
};

/** The system's MIDI outputs, or a stand-in. */
class AlxMidiOutputBackend
{
public:
    virtual ~AlxMidiOutputBackend() = default;

    /** Message thread. The present devices, as the system names them, in the system's order. */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() = 0;

    /** Message thread. Opens a device; null when it cannot be opened. */
    virtual std::unique_ptr<AlxMidiOutputPort> openDevice (const juce::String& identifier) = 0;
};

/** JUCE's MIDI outputs. Messages go out through sendMessageNow; the device's own background
    sending thread is never started.
*/
class AlxJuceMidiOutputBackend : public AlxMidiOutputBackend
{
public:
    juce::Array<juce::MidiDeviceInfo> getAvailableDevices() override;
    std::unique_ptr<AlxMidiOutputPort> openDevice (const juce::String& identifier) override;
};

//==============================================================================
class AlxMidiOutputDeviceManager : public juce::ChangeBroadcaster
{
public:
    /** backend: the device layer; null uses JUCE's MIDI outputs. */
    explicit AlxMidiOutputDeviceManager (std::unique_ptr<AlxMidiOutputBackend> backend = nullptr);

    /** Message thread. Closes every open device (no change broadcast). */
    ~AlxMidiOutputDeviceManager() override;

    //==============================================================================
    // State (host's thread during state saves and loads, the processor suspended)

    /** "midiOutputDeviceManager" with one "midiOutput" child per open device, in opening order. */
    virtual std::unique_ptr<juce::XmlElement> createXml() const;

    /** Closes every device, then opens the devices that a "midiOutputDeviceManager" element
        (tag compared ignoring case) lists by "midiOutput" children (ignoring case) and their
        "name" attributes. Null or another tag: every device stays closed.
    */
    virtual void applyXml (const juce::XmlElement* element);

    //==============================================================================
    // Devices

    /** Any thread. The position of the first open device opened under name, or -1. */
    virtual int getDeviceIndex (const juce::String& name) const;

    /** Message thread, or the host's thread during a state load. Opens the first present device
        called name, or closes the device open under name. Nothing changes, and nothing is
        broadcast, when the device already is in that state; otherwise a change message follows,
        also when no device could be opened.
    */
    virtual void setDeviceOpen (const juce::String& name, bool open);

    /** Any thread. */
    virtual bool isDeviceOpen (const juce::String& name) const;

    /** Audio thread. Sends the message at once to the open device at index; nothing when the
        index is out of range.
    */
    virtual void sendMessage (int index, const juce::MidiMessage& message);

    /** Any thread. Replaces names by the names of the open devices, in opening order. */
    virtual void getOpenDeviceNames (juce::StringArray& names) const;

    /** Message thread, or the host's thread during a state load. Closes the open devices from
        the last opened to the first.
    */
    virtual void closeAllDevices();

    /** Message thread. The present devices (the MIDI device dialog lists them). */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() const;

    /** The lock around the device list and every send. Hold it across a getDeviceIndex and the
        sendMessage calls that use the index, so that a device closed meanwhile cannot move
        another one into that place. Take no other lock while holding it.
    */
    juce::CriticalSection& getDeviceLock() const noexcept { return deviceLock; }

private:
    std::unique_ptr<AlxMidiOutputBackend> backend;
    std::vector<std::unique_ptr<AlxMidiOutputPort>> outputs;
    juce::StringArray deviceNames;
    mutable juce::CriticalSection deviceLock;

    JUCE_DECLARE_NON_COPYABLE (AlxMidiOutputDeviceManager)
};
