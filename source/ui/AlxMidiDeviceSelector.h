#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class AlxLabel;
class AlxMidiInputDeviceManager;
class AlxMidiOutputDeviceManager;

/*  The content of the "Midi Settings" dialog: the present MIDI input and output devices side by
    side, each row with a tick box showing whether the device is open.

        "ACTIVE MIDI INPUTS  "         "ACTIVE MIDI OUTPUTS  "
        MidiInputListBox "midi"        MidiOutputListBox "midiout"
        [x] device name                [ ] device name

    A click on a row's tick box (x < row height + 5) or a double click anywhere on the row opens
    or closes the device at once through its manager; the managers' change broadcasts refresh
    both lists, so the tick boxes follow. The device names are read once, when the lists are made
    (a device plugged in meanwhile shows the next time the dialog opens). What the modules offer
    as MIDI sources and destinations changes only when the dialog has closed (the Midi panel
    rebuilds both lists then).

    Threads: message thread only.
*/

//==============================================================================
/** One list of device names with tick boxes; its own model. The twins below say which manager
    opens and closes the devices.
*/
class AlxMidiDeviceListBox : public juce::ListBox, private juce::ListBoxModel
{
public:
    static constexpr int rowHeight = 21;

    /** Message thread. deviceNames: the devices present now, one row each, in the system's order. */
    AlxMidiDeviceListBox (const juce::String& listName, const juce::StringArray& deviceNames,
                          const juce::String& emptyText);

    /** Detaches the model before the list goes. */
    ~AlxMidiDeviceListBox() override;

    //==============================================================================
    /** Message thread. Whether the device called name is open (false without a manager). */
    virtual bool isDeviceOpen (const juce::String& name) const = 0;

    /** Message thread. Opens or closes the device called name through the manager. */
    virtual void setDeviceOpen (const juce::String& name, bool open) = 0;

    /** Message thread. Opens a closed or closes an open device of row; nothing for a row that does
        not exist.
    */
    void toggleDevice (int row);

    const juce::StringArray& getDeviceNames() const noexcept { return deviceNames; }

    /** The x left of which a click toggles the row's device (the tick box's right edge). */
    int getTickBoxRight() const { return getRowHeight() + 5; }

    //==============================================================================
    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& e) override;
    void listBoxItemDoubleClicked (int row, const juce::MouseEvent& e) override;

    /** The list's outline, then, while it has no rows, the empty-list text in its upper half
        (over the children: the list's opaque viewport would hide anything painted under it).
    */
    void paintOverChildren (juce::Graphics& g) override;

protected:
    /** Message thread: the derived lists call it first in their destructors. */
    void detachModel();

private:
    juce::StringArray deviceNames;
    juce::String emptyText;

    JUCE_DECLARE_NON_COPYABLE (AlxMidiDeviceListBox)
};

//==============================================================================
/** The MIDI input devices ("(no midi inputs available)" when there is none). */
class MidiInputListBox : public AlxMidiDeviceListBox
{
public:
    /** Message thread. The rows are the names of manager's present devices (none without one). */
    MidiInputListBox (const juce::String& listName, AlxMidiInputDeviceManager* manager);
    ~MidiInputListBox() override;

    bool isDeviceOpen (const juce::String& name) const override;
    void setDeviceOpen (const juce::String& name, bool open) override;

private:
    AlxMidiInputDeviceManager* deviceManager = nullptr;
};

//==============================================================================
/** The MIDI output devices ("(no midi outputs available)" when there is none). */
class MidiOutputListBox : public AlxMidiDeviceListBox
{
public:
    MidiOutputListBox (const juce::String& listName, AlxMidiOutputDeviceManager* manager);
    ~MidiOutputListBox() override;

    bool isDeviceOpen (const juce::String& name) const override;
    void setDeviceOpen (const juce::String& name, bool open) override;

private:
    AlxMidiOutputDeviceManager* deviceManager = nullptr;
};

//==============================================================================
class AlxMidiDeviceSelectorComponent : public juce::Component,
                                       private juce::ComboBox::Listener,
                                       private juce::Button::Listener,
                                       private juce::ChangeListener
{
public:
    /** The dialog's content size. */
    static constexpr int defaultWidth = 570;
    static constexpr int defaultHeight = 350;

    /** Message thread. Builds both lists and their captions and listens to both managers (either
        may be null: its list is empty).
    */
    AlxMidiDeviceSelectorComponent (AlxMidiInputDeviceManager* inputManager, AlxMidiOutputDeviceManager* outputManager);

    /** Message thread. Stops listening to the managers, then deletes the captions and lists. */
    ~AlxMidiDeviceSelectorComponent() override;

    MidiInputListBox& getInputList() const { return *inputListBox; }
    MidiOutputListBox& getOutputList() const { return *outputListBox; }
    AlxLabel& getInputLabel() const { return *inputLabel; }
    AlxLabel& getOutputLabel() const { return *outputLabel; }

    //==============================================================================
    /** The striped background with a rounded, lightened frame. */
    void paint (juce::Graphics& g) override;

    /** The input list at (30, 50, 250, 273), the output list 12 pixels right of it. */
    void resized() override;

    /** Message thread: a manager opened or closed a device; both lists show it. */
    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

private:
    void comboBoxChanged (juce::ComboBox*) override {}
    void buttonClicked (juce::Button*) override {}

    void refreshLists();

    AlxMidiInputDeviceManager* inputDeviceManager = nullptr;
    AlxMidiOutputDeviceManager* outputDeviceManager = nullptr;
    std::unique_ptr<MidiInputListBox> inputListBox;
    std::unique_ptr<MidiOutputListBox> outputListBox;
    std::unique_ptr<AlxLabel> inputLabel;
    std::unique_ptr<AlxLabel> outputLabel;

    JUCE_DECLARE_NON_COPYABLE (AlxMidiDeviceSelectorComponent)
};
