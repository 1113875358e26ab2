/*
 * Tests the standalone application: the menu bar's three menus, what each item does, and a full
 * application whose settings live in a temporary folder. AlxAppMenu::menuItemSelected is driven
 * directly with a recording Actions object and with command sinks on three modules, to see which
 * module receives which message kind and which window actions follow. The StandaloneTest fixture
 * starts and stops AlxStandaloneApp and puts recording UI services into the window and editor, so
 * the test can answer dialogs, file requests and quits. TearDown puts back the framework's wrapper
 * type, the application factory and the desktop scale. Other tests cover storing state on exit,
 * close or a delay, restoring defaults, audio settings, the renderer choice, the warning shown
 * without an audio device, the file dialogs' start folder and the quit signal handlers.
 */
#include "core/AlxModuleId.h"
#include "modules/AlxTransportModule.h"
#include "plugin/AlxProgramModule.h"
#include "support/AlxGuiTestSupport.h"
#include "ui/AlxAppMenu.h"
#include "ui/AlxHeaderPanel.h"
#include "ui/AlxQuitSignals.h"
#include "ui/AlxStandaloneApp.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace alxtest;

namespace
{
/** Records what the menu asks of the window. */
struct RecordingActions : public AlxAppMenu::Actions
{
    // Each override only appends a fixed word to calls, so a test can compare the whole order of
    // window requests as one list.
    void exitApplication() override { calls.add ("exit"); }
    void showAudioSettings() override { calls.add ("audio"); }
    void resetToDefaults() override { calls.add ("reset"); }

    // Records the index and returns rendererRefreshes; the final case of the item test shows that
    // a false return leaves out the refresh call.
    bool chooseRenderer (int index) override
    {
        calls.add ("renderer " + juce::String (index));
        return rendererRefreshes;
    }

    void refreshMenuBar() override { calls.add ("refresh"); }

    juce::StringArray calls;
    // True by default, so most expected strings end with a refresh.
    bool rendererRefreshes = true;
};

/** A processor that is not ours. */
struct ForeignProcessor : public juce::AudioProcessor
{
    // Every override is an empty minimum that makes the class concrete; only its type matters,
    // which is not AlxFilter.
    const juce::String getName() const override { return "foreign"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** An audio device that opens and claims to play, and never calls back. */
struct SilentDevice : public juce::AudioIODevice
{
    // Device name and type name are both Silent, the type name that setCurrentAudioDeviceType uses
    // below.
    SilentDevice() : juce::AudioIODevice ("Silent", "Silent") {}

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 512 }; }
    int getDefaultBufferSize() override { return 512; }

    // Only records the requested outputs and marks the device open; inputs, sample rate and buffer
    // size are ignored, and the call always succeeds.
    juce::String open (const juce::BigInteger&, const juce::BigInteger& outputs, double, int) override
    {
        activeOutputs = outputs;
        opened = true;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // Keeps no callback; only the playing flag changes, so no audio is ever processed.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 512; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    juce::BigInteger activeOutputs;
    bool opened = false, playing = false;
};

struct SilentDeviceType : public juce::AudioIODeviceType
{
    SilentDeviceType() : juce::AudioIODeviceType ("Silent") {}

    void scanForDevices() override {}
    // A single output device and no inputs.
    juce::StringArray getDeviceNames (bool wantInputNames) const override { return wantInputNames ? juce::StringArray() : juce::StringArray ("Silent"); }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    // Any non-null device is at index 0, the only device there is.
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }
    // Each call returns a new device that the caller owns, as AudioIODeviceType::createDevice
    // requires.
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new SilentDevice(); }
};

// Flattens a menu into (id, text) pairs in menu order, writing each separator as (0, "-"), so a
// whole menu can be checked with one EXPECT_EQ.
std::vector<std::tuple<int, juce::String>> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<std::tuple<int, juce::String>> items;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        items.emplace_back (it.getItem().isSeparator ? 0 : it.getItem().itemID, it.getItem().isSeparator ? "-" : it.getItem().text);

    return items;
}

/** The application as the standalone target runs it, with its settings in a folder of the test
    and recording services in the window and the editor. The framework's wrapper type is put
    back afterwards.
*/
class StandaloneTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saved so TearDown can put it back after the application has run.
        previousWrapperType = juce::PluginHostType::jucePlugInClientCurrentWrapperType;

        // An application object expects to be the process's application.
        previousCreateInstance = juce::JUCEApplicationBase::createInstance;
        juce::JUCEApplicationBase::createInstance = [] () -> juce::JUCEApplicationBase* { return nullptr; };
        // A fresh path, created as a folder, holds the settings file, so each test starts with no
        // stored state.
        folder = juce::File::createTempFile ("standalone");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        // The application shuts down before its settings folder is deleted.
        stop();
        folder.deleteRecursively();
        juce::PluginHostType::jucePlugInClientCurrentWrapperType = previousWrapperType;
        juce::JUCEApplicationBase::createInstance = previousCreateInstance;
        // Returns the desktop to scale 1 for the tests that follow.
        juce::Desktop::getInstance().setGlobalScaleFactor (1.0f);
    }

    void start()
    {
        auto options = AlxStandaloneApp::defaultSettingsOptions();
        options.folderName = folder.getFullPathName();

        app = std::make_unique<AlxStandaloneApp> (options);
        app->initialise ({});
        // Messages are pumped after initialise, and only then are the window's services replaced;
        // an editor that is not an AlxEditor keeps the services it has.
        pumpMessages();

        auto* window = app->getWindow();
        ASSERT_NE (window, nullptr);
        window->setUiServices (std::make_unique<RecordingUiServices>());

        if (auto* editor = dynamic_cast<AlxEditor*> (window->getEditor()))
            editor->setUiServices (std::make_unique<RecordingUiServices>());
    }

    void stop()
    {
        // Does nothing when nothing has started, so TearDown can call it after a test that already
        // stopped the application.
        if (app != nullptr)
        {
            app->shutdown();
            app.reset();
            // Pending messages are delivered after the application is gone, so a second start in
            // the same test finds no remains of the first.
            pumpMessages();
        }
    }

    AlxAppWindow& window() { return *app->getWindow(); }
    // A reference dynamic_cast throws std::bad_cast if the services are not the recording ones
    // start installed.
    RecordingUiServices& windowServices() { return dynamic_cast<RecordingUiServices&> (window().getUiServices()); }
    RecordingUiServices& editorServices() { return dynamic_cast<RecordingUiServices&> (dynamic_cast<AlxEditor*> (window().getEditor())->getUiServices()); }

    AlxFilter& filter() { return *dynamic_cast<AlxFilter*> (window().getAudioProcessor()); }
    AlxProgramModule& program() { return *filter().getModuleContainer()->getProgramModule(); }

    // Null when the editor is not of the expected type or its header slot holds no header panel.
    AlxHeaderPanel* header()
    {
        auto* editor = dynamic_cast<AlxQuorvantineEditor*> (window().getEditor());
        return editor != nullptr ? dynamic_cast<AlxHeaderPanel*> (editor->getPanel (AlxQuorvantineEditor::headerSlot)) : nullptr;
    }

    // Reads the stored filter state from the settings; it is empty when nothing has been stored.
    juce::String storedState() { return app->getSettings()->getValue ("filterState"); }

    juce::AudioProcessor::WrapperType previousWrapperType {};
    juce::JUCEApplicationBase::CreateInstanceFunction previousCreateInstance = nullptr;
    juce::File folder;
    std::unique_ptr<AlxStandaloneApp> app;
};
} // namespace

//==============================================================================
TEST (AlxAppMenu, ListsItsThreeMenus)
{
    EXPECT_EQ (AlxAppMenu::getMenuBarNames(), juce::StringArray ({ "File", "Settings", "Help" }));

    using Items = std::vector<std::tuple<int, juce::String>>;

    // Separators appear as (0, "-"); the ids group by hundreds, 1xx under File, 2xx under Settings
    // and 3xx under Help.
    EXPECT_EQ (itemsOf (AlxAppMenu::getMenuForIndex (0)),
               (Items { { 110, "Load Preset Bank..." }, { 111, "Load Preset..." }, { 0, "-" }, { 120, "Save Preset Bank As..." },
                        { 121, "Save Preset As..." }, { 0, "-" }, { 125, "Rename Preset..." }, { 0, "-" }, { 130, "Exit" } }));
    EXPECT_EQ (itemsOf (AlxAppMenu::getMenuForIndex (1)),
               (Items { { 210, "Audio Settings..." }, { 220, "Midi Settings..." }, { 0, "-" }, { 230, "Restore Defaults" } }));
    EXPECT_EQ (itemsOf (AlxAppMenu::getMenuForIndex (2)),
               (Items { { 310, "Help..." }, { 0, "-" }, { 320, "Product home" }, { 330, "Online manual" }, { 340, "Latest updates" },
                        { 0, "-" }, { 360, "About..." } }));

    // An index outside 0..2 gives an empty menu.
    for (const int index : { 3, -1, 99 })
        EXPECT_EQ (AlxAppMenu::getMenuForIndex (index).getNumItems(), 0) << index;
}

TEST (AlxAppMenu, EachItemPostsItsKindOnTheRightModuleOrAsksTheWindow)
{
    auto filter = makeQuorvantineFilter();
    auto* container = filter->getModuleContainer();

    const std::pair<int, const char*> modules[] = { { AlxModuleId::program, "program" }, { AlxModuleId::midiInputGroup, "midi" },
                                                    { AlxModuleId::help, "help" } };
    std::vector<std::unique_ptr<RecordingSink>> sinks;

    // A recording sink on each module's command parameter sees every message kind posted to it.
    for (auto& [id, name] : modules)
    {
        sinks.push_back (std::make_unique<RecordingSink>());
        container->findModule (id)->getCommandParameter()->addSink (sinks.back().get());
    }

    struct Case
    {
        int id;
        juce::String expected; // "module kind" of the post, or the window's calls
    };

    // Each expected string lists the posts as the module name and the kind in hex, then the
    // Actions calls in order. Every id ends with a refresh, even ids no menu item has, such as 112
    // and 5000. Ids 5001 and 5009 choose renderers 0 and 8, while 5000 and 5010 choose none.
    const Case cases[] = {
        { 110, "program 1006|refresh" }, { 111, "program e06|refresh" }, { 120, "program f06|refresh" },
        { 121, "program d06|refresh" }, { 125, "program 1106|refresh" }, { 130, "exit|refresh" },
        { 210, "audio|refresh" }, { 220, "midi a06|refresh" }, { 230, "reset|refresh" },
        { 310, "help c06|refresh" }, { 320, "help 1306|refresh" }, { 330, "help 1406|refresh" },
        { 340, "help 1506|refresh" }, { 350, "help 1606|refresh" }, { 360, "help b06|refresh" },
        { 112, "refresh" }, { 5000, "refresh" }, { 5010, "refresh" },
        { 5001, "renderer 0|refresh" }, { 5009, "renderer 8|refresh" },
    };

    for (const auto& c : cases)
    {
        RecordingActions actions;
        AlxAppMenu::menuItemSelected (c.id, filter.get(), actions);
        // Messages are pumped so that what menuItemSelected posted reaches the sinks before they
        // are read.
        pumpMessages (1);

        juce::StringArray what;

        for (size_t m = 0; m < sinks.size(); ++m)
        {
            for (auto kind : sinks[m]->kinds())
                what.add (juce::String (modules[m].second) + " " + juce::String::toHexString (kind));

            // Cleared in each case, so every case sees only its own posts.
            sinks[m]->received.clear();
        }

        what.addArray (actions.calls);
        EXPECT_EQ (what.joinIntoString ("|"), c.expected) << c.id;
    }

    // A renderer that attached OpenGL asks for no refresh.
    RecordingActions attaching;
    attaching.rendererRefreshes = false;
    // Id 5002 chooses renderer 1, and because the choice returns false no refresh call follows.
    AlxAppMenu::menuItemSelected (5002, filter.get(), attaching);
    EXPECT_EQ (attaching.calls, juce::StringArray ("renderer 1"));

    // The sinks are removed before the vector destroys them, so the command parameters keep no
    // pointer to them.
    for (size_t m = 0; m < sinks.size(); ++m)
        container->findModule (modules[m].first)->getCommandParameter()->removeSink (sinks[m].get());
}

TEST (AlxAppMenu, WithoutOurProcessorNothingHappensAtAll)
{
    ForeignProcessor foreign;

    // A null processor and a processor of another type both make every id do nothing, not even a
    // refresh.
    for (auto* processor : { static_cast<juce::AudioProcessor*> (nullptr), static_cast<juce::AudioProcessor*> (&foreign) })
    {
        for (const int id : { 110, 130, 210, 230, 360, 5001, 112 })
        {
            RecordingActions actions;
            AlxAppMenu::menuItemSelected (id, processor, actions);
            EXPECT_TRUE (actions.calls.isEmpty()) << id;
        }
    }
}

//==============================================================================
TEST_F (StandaloneTest, TheWindowShowsTheEditorBelowItsMenuBarAndOpensEachMenu)
{
    start();
    auto* editor = window().getEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (window().isOnDesktop());
    EXPECT_TRUE (editor->isShowing());
    EXPECT_TRUE (window().isUsingNativeTitleBar());

    auto* menuBar = dynamic_cast<juce::MenuBarComponent*> (window().getMenuBarComponent());
    ASSERT_NE (menuBar, nullptr);
    EXPECT_EQ (menuBar->getHeight(), AlxAppWindow::menuBarHeight);
    // The content starts right below the menu bar, and the window is exactly the editor's height
    // plus the bar.
    EXPECT_EQ (window().getContentComponent()->getY(), menuBar->getBottom());
    EXPECT_EQ (window().getHeight(), editor->getHeight() + AlxAppWindow::menuBarHeight);
    EXPECT_EQ (window().getContentComponent()->getWidth(), editor->getWidth());

    // Each menu of the bar opens as a real popup menu, then closes.
    for (int index = 0; index < 3; ++index)
    {
        // Checked at once: the popup closes itself when another process (another test on the
        // same display) has the focus.
        menuBar->showMenu (index);

        int shownMenus = 0;

        // Counts showing desktop components other than the window; exactly one, the open popup, is
        // expected.
        for (int i = 0; i < juce::Desktop::getInstance().getNumComponents(); ++i)
            if (auto* c = juce::Desktop::getInstance().getComponent (i); c != nullptr && c->isShowing() && c != &window())
                ++shownMenus;

        EXPECT_EQ (shownMenus, 1) << index;
        // True means a menu was still open and has now been closed.
        EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus()) << index;
        pumpMessages();
    }
}

TEST_F (StandaloneTest, AnEditedPresetNameSurvivesExitAndASecondStart)
{
    start();
    // The fresh settings folder holds no state at first.
    EXPECT_TRUE (storedState().isEmpty());

    // File > Rename Preset... reaches the header's rename dialog.
    window().menuItemSelected (AlxAppMenu::renamePresetItem, 0);
    pumpMessages();
    // The rename goes through the editor's services rather than the window's, and answering the
    // text request sets the name.
    ASSERT_EQ (editorServices().textRequests.size(), 1u);
    editorServices().answerText (juce::String ("Edited in the app"));
    pumpMessages();
    const int index = program().getProgramIndex();
    ASSERT_EQ (program().getProgramName (index), "Edited in the app");

    // File > Load Preset... reaches the header's file flow.
    window().menuItemSelected (AlxAppMenu::loadPresetItem, 0);
    pumpMessages();
    EXPECT_EQ (editorServices().fileRequests.size(), 1u);
    // An empty file answer ends the load flow with nothing loaded.
    editorServices().answerFile ({});

    // Settings > Midi Settings... reaches the MIDI panel's dialog.
    window().menuItemSelected (AlxAppMenu::midiSettingsItem, 1);
    pumpMessages();
    EXPECT_EQ (editorServices().dialogTitles, juce::StringArray ("Midi Settings"));
    EXPECT_TRUE (windowServices().dialogTitles.isEmpty()) << "the window opens no MIDI dialog itself";

    // File > Exit stores the state as the close button does, then quits.
    window().menuItemSelected (AlxAppMenu::exitItem, 0);
    // The quit is only a request recorded by the services, so the application stays up for the
    // state check and for stop.
    EXPECT_EQ (windowServices().quitRequests, 1);
    EXPECT_TRUE (storedState().isNotEmpty());
    stop();

    // The second start reads the settings file that the first start left in the same folder.
    start();
    EXPECT_EQ (program().getProgramIndex(), index);
    EXPECT_EQ (program().getProgramName (index), "Edited in the app");
    ASSERT_NE (header(), nullptr);
    EXPECT_EQ (header()->getPresetSelector()->getComboBox().getText(), "Edited in the app");
}

TEST_F (StandaloneTest, TheCloseButtonStoresTheStateThenQuits)
{
    start();
    program().renameProgram (0, "Closed", AlxMessageKind::valueTextsChanged | AlxChangeSource::userInterface);
    window().closeButtonPressed();
    EXPECT_EQ (windowServices().quitRequests, 1);
    EXPECT_TRUE (storedState().isNotEmpty());
}

TEST_F (StandaloneTest, RestoreDefaultsAsksFirstAndYesBringsBackTheFactoryBank)
{
    start();
    const auto factoryName = program().getProgramName (0);
    program().renameProgram (0, "Mine", AlxMessageKind::valueTextsChanged | AlxChangeSource::userInterface);
    // Closing stores the state, so the restore below has stored state to clear.
    window().closeButtonPressed();
    ASSERT_TRUE (storedState().isNotEmpty());

    window().menuItemSelected (AlxAppMenu::restoreDefaultsItem, 0);
    ASSERT_EQ (windowServices().okCancelBoxes,
               juce::StringArray ("Warning: This will clear all presets and reset midi settings. Are you sure? "));
    EXPECT_EQ (windowServices().okCancelButtons, juce::StringArray ("   Yes   |   No   "));

    // No leaves the programs unchanged.
    windowServices().answerOkCancel (false);
    EXPECT_EQ (program().getProgramName (0), "Mine");

    window().menuItemSelected (AlxAppMenu::restoreDefaultsItem, 0);
    // Yes brings back program 0's factory name, empties the stored state and leaves the window
    // with an editor.
    windowServices().answerOkCancel (true);
    pumpMessages();
    EXPECT_EQ (program().getProgramName (0), factoryName);
    EXPECT_TRUE (storedState().isEmpty());
    EXPECT_NE (window().getEditor(), nullptr);
}

TEST_F (StandaloneTest, AudioSettingsOpenADialogWithTheDeviceSelector)
{
    start();
    window().menuItemSelected (AlxAppMenu::audioSettingsItem, 1);
    ASSERT_EQ (windowServices().dialogs.size(), 1u);
    const auto& request = windowServices().dialogs.front().request;
    EXPECT_EQ (request.title, "Audio Settings");
    EXPECT_NE (dynamic_cast<juce::AudioDeviceSelectorComponent*> (request.content.get()), nullptr);
    EXPECT_EQ (request.content->getBounds().getWidth(), 500);
    EXPECT_EQ (request.background, juce::Colours::darkgrey);
    EXPECT_EQ (request.centreAround, window().getEditor());
    EXPECT_TRUE (request.resizable);
}

TEST_F (StandaloneTest, TheRendererChoiceSwitchesBetweenThePeersEnginesAndOpenGL)
{
    start();
    auto* peer = window().getPeer();
    ASSERT_NE (peer, nullptr);
    // Renderer ids start at firstRendererItem, one for each of the peer's engines, and the id just
    // after the last engine turns OpenGL on.
    const int engines = peer->getAvailableRenderingEngines().size();
    ASSERT_GE (engines, 1);

    window().menuItemSelected (AlxAppMenu::firstRendererItem + engines, 0);
    EXPECT_TRUE (window().isUsingOpenGL());

    window().menuItemSelected (AlxAppMenu::firstRendererItem, 0);
    EXPECT_FALSE (window().isUsingOpenGL());
    EXPECT_EQ (peer->getCurrentRenderingEngine(), 0);

    // Off the desktop there is no peer to choose for.
    window().setUsingOpenGL (true);
    // Without a peer the choice changes nothing, so OpenGL stays on; it is turned off afterward so
    // the window ends as it started.
    window().removeFromDesktop();
    window().menuItemSelected (AlxAppMenu::firstRendererItem, 0);
    EXPECT_TRUE (window().isUsingOpenGL());
    window().setUsingOpenGL (false);
}

TEST_F (StandaloneTest, AnEditReachesTheSettingsFileShortlyAfterwardsWithoutClosing)
{
    start();
    const auto settingsFile = app->getSettings()->getFile();

    // The store's own delay passes; the bound only guards against a store that never comes.
    const auto waitForPendingStore = [this]
    {
        // Gives up after 30 seconds, running the message loop in 20 ms steps while a store is
        // pending.
        const auto deadline = juce::Time::getMillisecondCounter() + 30000;

        while (window().isStorePending() && juce::Time::getMillisecondCounter() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        // True only when the pending store finished before the deadline.
        return ! window().isStorePending();
    };

    // Starting up is no edit: what the notices of the start bring is compared and not written.
    ASSERT_TRUE (waitForPendingStore());
    // The file has no filterState entry, so the notices of the start wrote nothing.
    EXPECT_FALSE (settingsFile.loadFileAsString().contains ("filterState"));

    program().renameProgram (0, "Kept", AlxMessageKind::valueTextsChanged | AlxChangeSource::userInterface);
    pumpMessages();
    // On a slow machine the store's delay may already have passed while the notices were delivered.
    EXPECT_TRUE (window().isStorePending() || settingsFile.loadFileAsString().contains ("name=\"filterState\""));
    // Waits for the delayed store to write the edit to the file.
    ASSERT_TRUE (waitForPendingStore());
    EXPECT_TRUE (settingsFile.loadFileAsString().contains ("name=\"filterState\""));

    // Ended without the close button (the window goes, nothing else is stored): the edit is kept.
    stop();
    // stop destroys the application without closeButtonPressed, so only the delayed store can have
    // kept the name.
    start();
    EXPECT_EQ (program().getProgramName (0), "Kept");
}

TEST_F (StandaloneTest, StartingTheTransportWithoutAnAudioDeviceSaysWhereToChooseOne)
{
    start();
    auto& devices = window().getDeviceManager();
    auto* transport = dynamic_cast<AlxTransportModule*> (filter().getModuleContainer()->findModule (AlxModuleId::transport));
    ASSERT_NE (transport, nullptr);

    const juce::String message = "No audio device: The transport runs only while an audio output device is open. "
                                 "Choose one in Settings > Audio Settings...";

    struct Case
    {
        bool deviceOpen;
        int kind;
        juce::StringArray expected;
    };

    // Only the two start kinds warn, and only while no device is open; a stop never warns.
    const Case cases[] = {
        { false, AlxMessageKind::transportStart, juce::StringArray (message) },
        { false, AlxMessageKind::transportArmOrStart, juce::StringArray (message) },
        { false, AlxMessageKind::transportStop, {} },
        { true, AlxMessageKind::transportStart, {} },
        { true, AlxMessageKind::transportArmOrStart, {} },
    };

    // Adds the silent type so a device can be opened without any sound hardware.
    devices.addAudioDeviceType (std::make_unique<SilentDeviceType>());

    for (const auto& c : cases)
    {
        // Choosing the Silent type opens its only device; closing leaves no current device.
        if (c.deviceOpen)
            devices.setCurrentAudioDeviceType ("Silent", true);
        else
            devices.closeAudioDevice();

        ASSERT_EQ (devices.getCurrentAudioDevice() != nullptr, c.deviceOpen);
        windowServices().messageBoxes.clear();
        // The kind is posted on the transport's state parameter, and pumping lets the window check
        // for an open device and show its message box.
        transport->getStateParameter()->postMessage (c.kind);
        pumpMessages();
        EXPECT_EQ (windowServices().messageBoxes, c.expected) << c.deviceOpen << " " << juce::String::toHexString (c.kind);
    }

    // The header's start button is such a start.
    devices.closeAudioDevice();
    windowServices().messageBoxes.clear();
    ASSERT_NE (header(), nullptr);
    // With the device closed, a click on the header's start button must bring the same message.
    header()->getStartButton().triggerClick();
    pumpMessages();
    EXPECT_EQ (windowServices().messageBoxes, juce::StringArray (message));
}

TEST_F (StandaloneTest, ThePresetAndBankDialogsStartInTheHomeFolder)
{
    start();
    const auto home = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    for (const int item : { AlxAppMenu::savePresetItem, AlxAppMenu::saveBankItem, AlxAppMenu::loadPresetItem, AlxAppMenu::loadBankItem })
    {
        window().menuItemSelected (item, 0);
        pumpMessages();
        ASSERT_EQ (editorServices().fileRequests.size(), 1u) << item;
        const auto& request = editorServices().fileRequests.front();
        // Save dialogs suggest a file inside home, so its parent is compared; load dialogs start
        // at home itself.
        EXPECT_EQ (request.forSaving ? request.initialFile.getParentDirectory() : request.initialFile, home) << item;
        editorServices().answerFile ({});
        // Cleared so the next item's request is counted alone.
        editorServices().fileRequests.clear();
    }
}

TEST (AlxQuitSignals, TakesTheQuitSignalsButLeavesOneIgnoredAtStartIgnored)
{
    // As under nohup: the hang-up signal is ignored before the application starts.
    struct sigaction ignore {}, before {};
    // SIG_IGN with an empty mask ignores SIGHUP, and the previous action is kept in before so it
    // can be put back at the end.
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    ASSERT_EQ (sigaction (SIGHUP, &ignore, &before), 0);

    const auto handlerOf = [] (int signal)
    {
        struct sigaction now {};
        // A null new action only reads the current handler and changes nothing.
        sigaction (signal, nullptr, &now);
        return now.sa_handler;
    };

    const auto termBefore = handlerOf (SIGTERM);

    {
        // The handlers apply only while signals is alive; the callback is empty because no signal
        // is sent.
        const AlxQuitSignals signals ([] {});
        EXPECT_EQ (handlerOf (SIGHUP), SIG_IGN) << "a hang-up would end an application started under nohup";
        EXPECT_NE (handlerOf (SIGTERM), termBefore) << "SIGTERM is taken";
        EXPECT_NE (handlerOf (SIGINT), SIG_DFL) << "SIGINT is taken";
    }

    // After signals is destroyed, SIGHUP is still ignored and SIGTERM has its earlier handler
    // again.
    EXPECT_EQ (handlerOf (SIGHUP), SIG_IGN);
    EXPECT_EQ (handlerOf (SIGTERM), termBefore) << "the previous handler is back";
    // Puts back SIGHUP's action from before the test, so the process goes on as it was.
    sigaction (SIGHUP, &before, nullptr);
}
