/*
 * Builds the content of the MIDI settings dialog: a tick-box list of input devices beside one of
 * output devices, each with a caption above it. Each list is its own ListBoxModel over a copy of
 * the device names taken when it is made. On every paint it asks the manager whether each device
 * is open, and a click toggles the device through setDeviceOpen. The selector listens to both
 * managers, and any change broadcast makes both lists update and repaint, so the tick boxes follow
 * the managers.
 */
#include "ui/AlxMidiDeviceSelector.h"

#include "core/AlxUtilities.h"
#include "modules/AlxMidiInputDeviceManager.h"
#include "modules/AlxMidiOutputDeviceManager.h"
#include "ui/AlxPanel.h"
#include "ui/AlxWidgets.h"

namespace
{
// Keeps the devices' order, one name per device; an empty array gives no names, and the list then
// paints its empty text instead of rows.
juce::StringArray namesOf (const juce::Array<juce::MidiDeviceInfo>& devices)
{
    juce::StringArray names;

    for (const auto& device : devices)
        names.add (device.name);

    return names;
}
} // namespace

//==============================================================================
AlxMidiDeviceListBox::AlxMidiDeviceListBox (const juce::String& listName, const juce::StringArray& names,
                                            const juce::String& emptyTextToUse)
    : juce::ListBox (listName, nullptr),
      deviceNames (names),
      emptyText (emptyTextToUse)
{
    // Set here rather than in the base initializer: ListBox is built before the ListBoxModel base,
    // so that base does not exist yet when ListBox's constructor runs.
    setModel (this);
    setOutlineThickness (1);
    setRowHeight (rowHeight);
}

AlxMidiDeviceListBox::~AlxMidiDeviceListBox()
{
    // Runs again after the derived destructors have already detached; the null check in
    // detachModel makes the second call do nothing.
    detachModel();
}

void AlxMidiDeviceListBox::detachModel()
{
    if (getModel() != nullptr)
        setModel (nullptr);
}

void AlxMidiDeviceListBox::toggleDevice (int row)
{
    // Rows outside 0 to size − 1 are ignored, so a stray index never reads past the names.
    if (row < 0 || row >= deviceNames.size())
        return;

    const auto name = deviceNames[row];
    // Without a manager isDeviceOpen is false, so this asks to open, and the derived setDeviceOpen
    // then does nothing.
    setDeviceOpen (name, ! isDeviceOpen (name));
}

int AlxMidiDeviceListBox::getNumRows()
{
    // Fixed by the name copy; updateContent repaints the open state but never adds or removes
    // rows.
    return deviceNames.size();
}

void AlxMidiDeviceListBox::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool rowIsSelected)
{
    if (row < 0 || row >= deviceNames.size())
        return;

    auto& lf = getLookAndFeel();

    if (rowIsSelected)
        g.fillAll (findColour (juce::ComboBox::textColourId, false).withMultipliedAlpha (0.4f));

    const auto name = deviceNames[row];
    const bool open = isDeviceOpen (name);
    // With rowHeight 21: x = 26 and tickW = 21 − 21/4 = 16, so the tick box spans x 10 to 26 and y
    // 2 to 18.
    const int x = getTickBoxRight();
    const int tickW = height - height / 4;

    lf.drawTickBox (g, *this, (float) (x - tickW), (float) ((height - tickW) / 2), (float) tickW, (float) tickW,
                    open, true, true, false);

    g.setFont (lf.getPopupMenuFont());
    // Closed devices are drawn at 60% opacity, so open ones stand out even without looking at the
    // tick.
    g.setColour (lf.findColour (juce::ComboBox::textColourId).withAlpha (open ? 1.0f : 0.6f));
    // The name starts at the tick box's right edge and keeps a 2-pixel margin on the right.
    g.drawText (name, x, 0, width - x - 2, height, juce::Justification::centredLeft, true);
}

void AlxMidiDeviceListBox::listBoxItemClicked (int row, const juce::MouseEvent& e)
{
    selectRow (row);

    // A click right of the tick box only selects the row; a double click anywhere toggles it.
    if (e.x < getTickBoxRight())
        toggleDevice (row);
}

void AlxMidiDeviceListBox::listBoxItemDoubleClicked (int row, const juce::MouseEvent&)
{
    toggleDevice (row);
}

void AlxMidiDeviceListBox::paintOverChildren (juce::Graphics& g)
{
    juce::ListBox::paintOverChildren (g);

    if (deviceNames.isEmpty())
    {
        g.setColour (juce::Colour (0xff808080));
        g.setFont (getLookAndFeel().getPopupMenuFont());
        // Grey text, centred in the upper half of the list.
        g.drawText (emptyText, 0, 0, getWidth(), getHeight() / 2, juce::Justification::centred, true);
    }
}

//==============================================================================
MidiInputListBox::MidiInputListBox (const juce::String& listName, AlxMidiInputDeviceManager* manager)
    : AlxMidiDeviceListBox (listName, manager != nullptr ? namesOf (manager->getAvailableDevices()) : juce::StringArray(),
                            "(no midi inputs available)"),
      deviceManager (manager)
{
}

MidiInputListBox::~MidiInputListBox()
{
    detachModel();
}

bool MidiInputListBox::isDeviceOpen (const juce::String& name) const
{
    return deviceManager != nullptr && deviceManager->isDeviceOpen (name);
}

void MidiInputListBox::setDeviceOpen (const juce::String& name, bool open)
{
    if (deviceManager != nullptr)
        deviceManager->setDeviceOpen (name, open);
}

//==============================================================================
MidiOutputListBox::MidiOutputListBox (const juce::String& listName, AlxMidiOutputDeviceManager* manager)
    : AlxMidiDeviceListBox (listName, manager != nullptr ? namesOf (manager->getAvailableDevices()) : juce::StringArray(),
                            "(no midi outputs available)"),
      deviceManager (manager)
{
}

MidiOutputListBox::~MidiOutputListBox()
{
    detachModel();
}

bool MidiOutputListBox::isDeviceOpen (const juce::String& name) const
{
    return deviceManager != nullptr && deviceManager->isDeviceOpen (name);
}

void MidiOutputListBox::setDeviceOpen (const juce::String& name, bool open)
{
    if (deviceManager != nullptr)
        deviceManager->setDeviceOpen (name, open);
}

//==============================================================================
AlxMidiDeviceSelectorComponent::AlxMidiDeviceSelectorComponent (AlxMidiInputDeviceManager* inputManager,
                                                                AlxMidiOutputDeviceManager* outputManager)
    : inputDeviceManager (inputManager),
      outputDeviceManager (outputManager)
{
    // Each list reads its names from its manager now; a null manager gives an empty list with the
    // "no midi … available" text.
    inputListBox = std::make_unique<MidiInputListBox> ("midi", inputDeviceManager);
    addAndMakeVisible (inputListBox.get());

    outputListBox = std::make_unique<MidiOutputListBox> ("midiout", outputDeviceManager);
    addAndMakeVisible (outputListBox.get());

    const auto makeCaption = [this] (const char* name, const char* text, juce::Component& list)
    {
        auto caption = std::make_unique<AlxLabel> (name, text);
        caption->setFont (getLookAndFeel().getPopupMenuFont());
        caption->setJustificationType (juce::Justification::top);
        // false puts the caption above the list; the lists start at y 50, which leaves room for
        // it.
        caption->attachToComponent (&list, false);
        return caption;
    };

    inputLabel = makeCaption ("lm", "ACTIVE MIDI INPUTS  ", *inputListBox);
    outputLabel = makeCaption ("lmout", "ACTIVE MIDI OUTPUTS  ", *outputListBox);

    // Listening means that devices opened or closed through the manager also refresh the tick
    // boxes, not only clicks here.
    if (inputDeviceManager != nullptr)
        inputDeviceManager->addChangeListener (this);

    if (outputDeviceManager != nullptr)
        outputDeviceManager->addChangeListener (this);

    refreshLists();
    resized();
}

AlxMidiDeviceSelectorComponent::~AlxMidiDeviceSelectorComponent()
{
    // Listening stops before any member is deleted, so a broadcast cannot reach lists that are
    // being destroyed.
    if (inputDeviceManager != nullptr)
        inputDeviceManager->removeChangeListener (this);

    if (outputDeviceManager != nullptr)
        outputDeviceManager->removeChangeListener (this);

    // The captions go before the lists they are attached to.
    outputLabel.reset();
    inputLabel.reset();
    outputListBox.reset();
    inputListBox.reset();
}

void AlxMidiDeviceSelectorComponent::paint (juce::Graphics& g)
{
    alxPaintScanlines (g, juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ComboBox::backgroundColourId),
                       getWidth(), getHeight());

    g.setColour (AlxPanel::derivePanelColour (findColour (juce::AlertWindow::backgroundColourId)));
    // A panel inset 10 pixels on every side with 6-pixel corners, drawn over the scanline
    // background.
    g.fillRoundedRectangle (10.0f, 10.0f, (float) getWidth() - 20.0f, (float) getHeight() - 20.0f, 6.0f);
}

void AlxMidiDeviceSelectorComponent::resized()
{
    inputListBox->setBounds (30, 50, 250, 273);
    // x = 250 + 42 = 292, which leaves a 12-pixel gap after the input list's right edge at 280.
    outputListBox->setBounds (inputListBox->getWidth() + 42, 50, 250, 273);
    repaint();
}

void AlxMidiDeviceSelectorComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    refreshLists();
    resized();
}

void AlxMidiDeviceSelectorComponent::refreshLists()
{
    // Both are cast to ListBox* so the braced list has a single element type for the loop.
    for (juce::ListBox* list : { static_cast<juce::ListBox*> (inputListBox.get()), static_cast<juce::ListBox*> (outputListBox.get()) })
    {
        list->updateContent();
        list->repaint();
    }
}
