/*
 * Tests the MIDI device selector against input and output device managers built on fake backends.
 * The checks cover its layout, how clicks and double clicks on a row toggle a device through the
 * matching manager, how open and closed rows are painted, what an empty list shows, and that a
 * destroyed selector gets no more broadcasts. Before each test the fixture builds both managers
 * from two name lists, and makeSelector gives each selector a fresh 570 x 350 size. Tests call the
 * list boxes' callbacks directly and pump the message loop, so queued change messages reach the
 * selector before anything is checked.
 */
#include "modules/AlxMidiInputDeviceManager.h"
#include "modules/AlxMidiInputFakeDevices.h"
#include "modules/AlxMidiOutputDeviceManager.h"
#include "modules/AlxMidiOutputFakeDevices.h"
#include "support/AlxGuiTestSupport.h"
#include "ui/AlxLookAndFeel.h"
#include "ui/AlxMidiDeviceSelector.h"
#include "ui/AlxWidgets.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace
{
/** Both device managers on fake layers, and the editor's look and feel installed. */
class MidiDeviceSelectorTest : public ::testing::Test
{
protected:
    // The defaults give two inputs and two outputs, and NoDevicesTest passes two empty lists
    // instead. The row indices used below follow this order, so row 0 of the inputs is "Keys A".
    explicit MidiDeviceSelectorTest (std::initializer_list<const char*> inputNames = { "Keys A", "Pads B" },
                                     std::initializer_list<const char*> outputNames = { "Synth X", "Drums Y" })
    {
        // Every device is added while the fixture still holds the layers, because after the
        // std::move below these unique_ptrs are empty.
        auto inputLayer = std::make_unique<FakeMidiInputBackend>();
        auto outputLayer = std::make_unique<FakeMidiOutputBackend>();

        for (auto* name : inputNames)
            inputLayer->addDevice (name);

        for (auto* name : outputNames)
            outputLayer->addDevice (name);

        inputs = std::make_unique<AlxMidiInputDeviceManager> (std::move (inputLayer));
        outputs = std::make_unique<AlxMidiOutputDeviceManager> (std::move (outputLayer));
    }

    // TearDown runs before the members are destroyed, so any change message still queued from the
    // test is delivered while the managers and the look and feel still exist.
    void TearDown() override { pumpMessages(); }

    std::unique_ptr<AlxMidiDeviceSelectorComponent> makeSelector()
    {
        // The selector only gets raw pointers, and the fixture keeps ownership of both managers.
        auto selector = std::make_unique<AlxMidiDeviceSelectorComponent> (inputs.get(), outputs.get());
        // The list and caption bounds expected in the layout test are measured at this size.
        selector->setSize (570, 350);
        return selector;
    }

    /** A click (or double click) at x in row 0's coordinates of list. */
    static juce::MouseEvent clickAt (juce::ListBox& list, float x, int clicks = 1)
    {
        const auto now = juce::Time::getCurrentTime();
        // The position and the mouse-down position are both (x, 5), which is inside a 21-pixel
        // row, so only x decides between the tick box and the name. Both the event component and
        // the originator are the list, and mouseWasDragged is false.
        return { juce::Desktop::getInstance().getMainMouseSource(), { x, 5.0f }, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &list, &list, now, { x, 5.0f }, now, clicks, false };
    }

    // Declared first, so it is constructed before both managers and destroyed after them.
    AlxSharedLookAndFeel lookAndFeel;
    std::unique_ptr<AlxMidiInputDeviceManager> inputs;
    std::unique_ptr<AlxMidiOutputDeviceManager> outputs;
};

/** Counts the change broadcasts of a manager. */
struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++changes; }
    int changes = 0;
};

/** A selector that counts its refreshes. */
struct CountingSelector : public AlxMidiDeviceSelectorComponent
{
    using AlxMidiDeviceSelectorComponent::AlxMidiDeviceSelectorComponent;

    void changeListenerCallback (juce::ChangeBroadcaster* source) override
    {
        // The counter goes up before the call is forwarded, so the base class still refreshes on
        // every broadcast.
        ++refreshes;
        AlxMidiDeviceSelectorComponent::changeListenerCallback (source);
    }

    int refreshes = 0;
};

struct NoDevicesTest : public MidiDeviceSelectorTest
{
    // Both backends start with no devices at all.
    NoDevicesTest() : MidiDeviceSelectorTest ({}, {}) {}
};
} // namespace

//==============================================================================
TEST_F (MidiDeviceSelectorTest, ListsAndCaptionsSitSideBySideWithTheDevicesPresentNow)
{
    auto selector = makeSelector();
    auto& in = selector->getInputList();
    auto& out = selector->getOutputList();

    EXPECT_EQ (in.getName(), "midi");
    EXPECT_EQ (out.getName(), "midiout");
    // The two lists are each 250 wide, with a 12-pixel gap between x 280 and x 292.
    EXPECT_EQ (in.getBounds(), juce::Rectangle<int> (30, 50, 250, 273));
    EXPECT_EQ (out.getBounds(), juce::Rectangle<int> (292, 50, 250, 273));
    EXPECT_EQ (in.getRowHeight(), 21);
    EXPECT_EQ (in.getOutlineThickness(), 1);
    EXPECT_EQ (in.getDeviceNames(), juce::StringArray ("Keys A", "Pads B"));
    EXPECT_EQ (out.getDeviceNames(), juce::StringArray ("Synth X", "Drums Y"));
    EXPECT_EQ (in.getNumRows(), 2);

    struct Caption
    {
        AlxLabel& label;
        const char* name;
        const char* text;
        juce::Component& list;
    };

    // The caption texts end in two spaces, and the check compares them exactly.
    for (const auto& c : { Caption { selector->getInputLabel(), "lm", "ACTIVE MIDI INPUTS  ", in },
                           Caption { selector->getOutputLabel(), "lmout", "ACTIVE MIDI OUTPUTS  ", out } })
    {
        EXPECT_EQ (c.label.getName(), c.name);
        EXPECT_EQ (c.label.getText(), c.text);
        EXPECT_EQ (c.label.getAttachedComponent(), &c.list) << c.name;
        EXPECT_EQ (c.label.getBottom(), c.list.getY()) << c.name << ": right above its list";
        EXPECT_EQ (c.label.getX(), c.list.getX()) << c.name;
        EXPECT_EQ (c.label.getWidth(), c.list.getWidth()) << c.name;
    }
}

TEST_F (MidiDeviceSelectorTest, AClickOnTheTickBoxOrADoubleClickTogglesTheDevice)
{
    struct Case
    {
        const char* what;
        int row;
        float x;
        int clicks;
        bool open; // "Keys A" afterwards
        int selectedRow;
    };

    // The tick box covers x 10 to 25, so x 25 is its last pixel and x 26 is the first pixel of the
    // name. A double click opens the device and leaves nothing selected. Row 5 is beyond the two
    // rows and changes nothing.
    const Case cases[] = {
        { "click at x 25: the tick box", 0, 25.0f, 1, true, 0 },
        { "click at x 26: the name, only selects", 0, 26.0f, 1, false, 0 },
        { "double click on the name", 0, 150.0f, 2, true, -1 },
        { "a row that does not exist", 5, 10.0f, 1, false, -1 },
    };

    for (const auto& c : cases)
    {
        // Each case starts from all devices closed and a new selector, so neither an open device
        // nor a selection carries over from the previous case.
        inputs->closeAllDevices();
        auto selector = makeSelector();
        auto& list = selector->getInputList();

        if (c.clicks == 2)
            list.listBoxItemDoubleClicked (c.row, clickAt (list, c.x, 2));
        else
            list.listBoxItemClicked (c.row, clickAt (list, c.x));

        EXPECT_EQ (inputs->isDeviceOpen ("Keys A"), c.open) << c.what;
        EXPECT_FALSE (inputs->isDeviceOpen ("Pads B")) << c.what;
        EXPECT_EQ (list.getSelectedRow(), c.selectedRow) << c.what;
    }

    // The output list toggles through its own manager.
    auto selector = makeSelector();
    // Row 1 of the outputs is "Drums Y", and x 12 falls inside its tick box.
    selector->getOutputList().listBoxItemClicked (1, clickAt (selector->getOutputList(), 12.0f));
    EXPECT_TRUE (outputs->isDeviceOpen ("Drums Y"));
    EXPECT_FALSE (inputs->isDeviceOpen ("Pads B"));
}

TEST_F (MidiDeviceSelectorTest, TogglingTwiceRestoresTheStateWithTwoBroadcastsAndTwoRefreshes)
{
    CountingSelector selector (inputs.get(), outputs.get());
    ChangeCounter counter;
    // The counter listens to the output manager only, which is the one the toggles below go
    // through.
    outputs->addChangeListener (&counter);

    selector.getOutputList().toggleDevice (0);
    // The loop is pumped after each toggle, so the first change is handled before the second one
    // starts.
    pumpMessages();
    EXPECT_TRUE (outputs->isDeviceOpen ("Synth X"));

    selector.getOutputList().toggleDevice (0);
    pumpMessages();
    EXPECT_FALSE (outputs->isDeviceOpen ("Synth X"));

    EXPECT_EQ (counter.changes, 2);
    EXPECT_EQ (selector.refreshes, 2);
    // The counter is local and is destroyed before the fixture's manager, so it has to unregister
    // here.
    outputs->removeChangeListener (&counter);
}

TEST_F (MidiDeviceSelectorTest, RowsShowTheTickBoxAndTheNameBrighterWhenOpen)
{
    auto selector = makeSelector();
    auto& list = selector->getInputList();
    // The device is opened after the selector exists, so row 0 is painted as open and row 1 as
    // closed.
    inputs->setDeviceOpen ("Keys A", true);

    /** The brightest pixel of each column range of row painted into an image. */
    const auto paintRow = [&list] (int row)
    {
        // The image is the list's width and row height, and the final false paints the row
        // unselected.
        juce::Image image (juce::Image::ARGB, 250, 21, true);
        {
            juce::Graphics g (image);
            list.paintListBoxItem (row, g, 250, 21, false);
        }
        return image;
    };

    const auto brightest = [] (const juce::Image& image, int x0, int x1)
    {
        // Despite the name, this measures the maximum alpha over columns [x0, x1) in every row of
        // the image.
        int b = 0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = x0; x < x1; ++x)
                b = std::max (b, (int) image.getPixelAt (x, y).getAlpha());

        return b;
    };

    const auto open = paintRow (0), closed = paintRow (1);

    for (const auto& image : { open, closed })
    {
        // Column 9 is skipped, because the tick box outline may cover it.
        EXPECT_EQ (brightest (image, 0, 9), 0) << "nothing left of the tick box (its outline takes a pixel)";
        EXPECT_GT (brightest (image, 10, 26), 0) << "the tick box at x 10, 16 wide";
        EXPECT_GT (brightest (image, 26, 250), 0) << "the name from x 26";
    }

    // The name's text: full alpha when open, 0.6 when closed.
    EXPECT_EQ (brightest (open, 26, 250), 255);
    // Here 153 is 0.6 x 255, and the tolerance allows for rounding.
    EXPECT_NEAR (brightest (closed, 26, 250), 153, 2);

    // A row beyond the list paints nothing.
    EXPECT_EQ (brightest (paintRow (2), 0, 250), 0);
}

TEST_F (NoDevicesTest, EmptyListsHaveNoRowsAndSayNoDeviceIsAvailableInTheirUpperHalf)
{
    auto selector = makeSelector();

    for (auto* list : { static_cast<AlxMidiDeviceListBox*> (&selector->getInputList()),
                        static_cast<AlxMidiDeviceListBox*> (&selector->getOutputList()) })
    {
        // The click and the toggle on row 0 of an empty list must neither open anything nor fail.
        EXPECT_EQ (list->getNumRows(), 0);
        list->listBoxItemClicked (0, clickAt (*list, 10.0f));
        list->toggleDevice (0);

        const auto image = paintToImage (*list);
        int grey = 0, greyBelowHalf = 0;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            for (int x = 0; x < image.getWidth(); ++x)
            {
                const auto c = image.getPixelAt (x, y);

                // A pixel within 8 of 0x80 on every channel counts as part of the grey message
                // text.
                if (std::abs (c.getRed() - 0x80) <= 8 && std::abs (c.getGreen() - 0x80) <= 8 && std::abs (c.getBlue() - 0x80) <= 8)
                {
                    ++grey;
                    // A pixel counts as the lower half once y reaches half the image height, for
                    // example y 10 when the height is 21.
                    greyBelowHalf += y >= image.getHeight() / 2 ? 1 : 0;
                }
            }
        }

        EXPECT_GT (grey, 20) << list->getName() << ": the text is drawn";
        EXPECT_EQ (greyBelowHalf, 0) << list->getName();
    }
}

TEST_F (MidiDeviceSelectorTest, ADeletedSelectorHearsNoMoreBroadcasts)
{
    // The selector is created and destroyed at once, so it must leave no listener registered on
    // either manager.
    makeSelector().reset();

    // Under ASan a listener left behind would be a use after free.
    inputs->setDeviceOpen ("Keys A", true);
    outputs->setDeviceOpen ("Synth X", true);
    // These explicit broadcasts come on top of any that setDeviceOpen sends.
    inputs->sendChangeMessage();
    outputs->sendChangeMessage();
    pumpMessages();
    // The test passes as long as the broadcasts above reach no deleted listener.
    SUCCEED();
}
