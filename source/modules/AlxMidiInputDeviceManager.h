#pragma once

#include "modules/AlxMidiInputDevices.h"

#include <atomic>
#include <memory>
#include <vector>

/*  Opens and closes MIDI input devices by name, keeps every open one started, and passes the
    messages of exactly one of them, the selected input, to the registered callbacks (the MIDI
    input module's collector). Active Sensing (0xFE) is dropped; everything else passes.

        device threads --> handleIncomingMidiMessage --[selected input only]--> inputCallbacks
        message thread --> setDeviceOpen / applyXml / closeAllDevices  (changes the open list)
        audio thread   --> selectInputWithoutWaiting (follows the source parameter)

    Locks: deviceLock guards the open list and the selection; inputCallbackLock is held while a
    message is handed to the callbacks and while a callback is removed. Neither is ever taken while
    the other is held, and no other lock of the system is taken under either.

    Closing guarantee: when setDeviceOpen (name, false) returns, no message of that device reaches
    the callbacks any more, and getSelectionGeneration has moved on, so a reader of the callbacks'
    queue can drop whatever the device left in it.

    Ownership: the manager alone owns the open ports and deletes them on the message thread (or
    the thread that deletes the manager), never while holding a lock.

    Bank state: "midiInputDeviceManager" > one "midiInput" per open device, attribute "name".
    Broadcasts a change (asynchronously) after every open or close attempt that was not a no-op.
*/
class AlxMidiInputDeviceManager : public juce::ChangeBroadcaster,
                                  private AlxMidiInputPortListener
{
public:
    /** Creating thread. A null backend uses the framework's MIDI inputs. */
    explicit AlxMidiInputDeviceManager (std::unique_ptr<AlxMidiInputBackend> backend = {});

    /** Message thread. Selects no input, stops every open input from the last to the first, then
        closes them.
    */
    ~AlxMidiInputDeviceManager() override;

    //==============================================================================
    /** Host's state thread or message thread. "midiInputDeviceManager" with one "midiInput"
        (attribute "name") per open input, in opening order.
    */
    virtual std::unique_ptr<juce::XmlElement> createXml() const;

    /** Host's state thread (processing suspended) or message thread. Closes every input, then
        opens those listed by an element tagged "midiInputDeviceManager" (tags compared ignoring
        case, the attribute name "name" exactly). Null, or another tag, just closes everything.
    */
    virtual void applyXml (const juce::XmlElement* element);

    /** Message thread. Opens the first present device with that name, or closes every open input
        with that name (the last opened first). No change, no broadcast.
    */
    virtual void setDeviceOpen (const juce::String& name, bool open);

    /** Any thread. Whether an open input has that name. */
    virtual bool isDeviceOpen (const juce::String& name) const;

    /** Any thread but a device thread (in this system the creating thread). Appends the
        callback, once.
    */
    virtual void addInputCallback (juce::MidiInputCallback* callback);

    /** Any thread but a device thread. Once this returns the callback is not called any more. */
    virtual void removeInputCallback (juce::MidiInputCallback* callback);

    /** Any thread. The names of the open inputs, in opening order. */
    virtual void getOpenDeviceNames (juce::StringArray& names) const;

    /** Message thread. Closes every open input, the last opened first. */
    virtual void closeAllDevices();

    /** Message thread. The present devices (the MIDI device dialog lists them). */
    virtual juce::Array<juce::MidiDeviceInfo> getAvailableDevices() const;

    /** Any thread but a device thread. Selects the last opened input with that name; an empty or
        unknown name selects none.
    */
    virtual void selectInput (const juce::String& name);

    /** Any thread. The name of the selected input, empty when none is selected. */
    virtual juce::String getSelectedInputName() const;

    /** Audio thread. Selects the input with that name unless the selected input already has it.
        Never waits: while another thread holds the device lock the selection stays as it is for
        this block.
    */
    void selectInputWithoutWaiting (const juce::String& name);

    /** Any thread. Moves on whenever the selection changes; after a close it moves on only once no
        message of the closed input can reach the callbacks any more.
    */
    juce::uint32 getSelectionGeneration() const noexcept { return selectionGeneration.load(); }

    /** Any thread. Whether an input is selected, whose messages reach the callbacks. */
    bool hasSelectedInput() const noexcept { return deliveredInput.load() != nullptr; }

    /** The device layer in use. */
    AlxMidiInputBackend& getBackend() const noexcept { return *backend; }

private:
    /** A device's thread. */
    void handleIncomingMidiMessage (AlxMidiInputPort* source, const juce::MidiMessage& message) override;

    /** deviceLock held. The last open input with that name, or null. */
    AlxMidiInputPort* findOpenInput (const juce::String& name) const;

    /** deviceLock held. Returns whether the selection changed. */
    bool setSelectedInput (AlxMidiInputPort* port);

    /** No lock held. Waits for a delivery in progress on a device thread to finish. */
    void waitForDelivery() const;

    std::unique_ptr<AlxMidiInputBackend> backend;
    std::vector<std::unique_ptr<AlxMidiInputPort>> inputs;
    std::vector<juce::MidiInputCallback*> inputCallbacks;
    mutable juce::CriticalSection inputCallbackLock;
    mutable juce::CriticalSection deviceLock;
    AlxMidiInputPort* selectedInput = nullptr;

    /** The selection as the device threads see it (they never take deviceLock). */
    std::atomic<AlxMidiInputPort*> deliveredInput { nullptr };
    std::atomic<juce::uint32> selectionGeneration { 0 };

    JUCE_DECLARE_NON_COPYABLE (AlxMidiInputDeviceManager)
};
