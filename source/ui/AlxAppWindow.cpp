#include "ui/AlxAppWindow.h"

#include "core/AlxModuleId.h"
#include "modules/AlxTransportModule.h"
#include "plugin/AlxFilter.h"

#include <limits>

AlxAppWindow::AlxAppWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings,
                            bool takeOwnershipOfSettings, const juce::String& preferredDefaultDeviceName,
                            const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                            const juce::Array<PluginInOuts>& constrainToConfiguration)
    : juce::StandaloneFilterWindow (title, backgroundColour, settings, takeOwnershipOfSettings, preferredDefaultDeviceName,
                                    preferredSetupOptions, constrainToConfiguration),
      uiServices (std::make_unique<AlxJuceUiServices>())
{
    // The framework window fitted itself around the editor with its own title bar and border.
    // The editor leaves while the native title bar and the menu bar take their place, so that
    // they never resize it (every size the editor is given becomes its stored scale), and comes
    // back with the window fitted around it, where the window was last closed.
    std::unique_ptr<juce::Component> content (getContentComponent());
    setContentNonOwned (content.get(), false); // taken over here, so that the next line keeps it
    setContentNonOwned (nullptr, false);

    setUsingNativeTitleBar (true);
    setMenuBar (this, menuBarHeight);

    if (content != nullptr)
        setContentOwned (content.release(), true);

    restorePlace();
    setVisible (true);
    watchProcessorSoon();
}

AlxAppWindow::~AlxAppWindow()
{
    watchProcessor (false);

    // The menu bar goes before the model that feeds it; the renderer before the window.
    setMenuBar (nullptr, 0);
    openGLContext.detach();
}

void AlxAppWindow::restorePlace()
{
    auto* settings = pluginHolder->settings.get();
    constexpr int none = std::numeric_limits<int>::min();
    const int x = settings != nullptr ? settings->getIntValue ("windowX", none) : none;
    const int y = settings != nullptr ? settings->getIntValue ("windowY", none) : none;

    if (x == none || y == none)
    {
        centreWithSize (getWidth(), getHeight());
        return;
    }

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (getBounds().withPosition (x, y));

    if (display == nullptr)
        return;

    // Kept on the screen it was on, now that the window has its real size.
    const auto area = display->userArea;
    setTopLeftPosition (juce::jlimit (area.getX(), juce::jmax (area.getX(), area.getRight() - getWidth()), x),
                        juce::jlimit (area.getY(), juce::jmax (area.getY(), area.getBottom() - getHeight()), y));
}

//==============================================================================
void AlxAppWindow::setUiServices (std::unique_ptr<AlxUiServices> services)
{
    jassert (services != nullptr);

    if (services != nullptr)
        uiServices = std::move (services);
}

juce::AudioProcessorEditor* AlxAppWindow::getEditor() const
{
    auto* processor = getAudioProcessor();
    return processor != nullptr ? processor->getActiveEditor() : nullptr;
}

//==============================================================================
void AlxAppWindow::storeState()
{
    writeState (false);
}

void AlxAppWindow::writeState (bool onlyWhenChanged)
{
    stopTimer();

    auto* processor = getAudioProcessor();
    auto* settings = pluginHolder->settings.get();

    if (processor == nullptr || settings == nullptr)
        return;

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    if (onlyWhenChanged && state == lastWrittenState)
        return;

    // Where and as the framework's holder keeps it, and reads it at the next start.
    settings->setValue ("filterState", state.toBase64Encoding());
    lastWrittenState = std::move (state);

    if (auto* file = dynamic_cast<juce::PropertiesFile*> (settings))
        file->saveIfNeeded();
}

void AlxAppWindow::closeButtonPressed()
{
    exitApplication();
}

void AlxAppWindow::exitApplication()
{
    storeState();
    uiServices->quitApplication();
}

//==============================================================================
void AlxAppWindow::watchProcessorSoon()
{
    // After what is queued now: the notices of the processor's creation and of the state it
    // was given are no edits.
    SafePointer<AlxAppWindow> safeThis (this);

    juce::MessageManager::callAsync ([safeThis]
                                     {
                                         if (safeThis != nullptr)
                                             safeThis->watchProcessor (true);
                                     });
}

void AlxAppWindow::watchProcessor (bool shouldWatch)
{
    if (watchedRoot != nullptr)
        watchedRoot->removeParameterSink (this, true);

    if (watchedTransportState != nullptr)
        watchedTransportState->removeSink (this);

    watchedRoot = nullptr;
    watchedTransportState = nullptr;

    auto* filter = dynamic_cast<AlxFilter*> (getAudioProcessor());
    auto* container = filter != nullptr ? filter->getModuleContainer() : nullptr;

    if (! shouldWatch || container == nullptr)
        return;

    // What the processor holds now is what it was given (or its factory state): no edit.
    filter->getStateInformation (lastWrittenState);

    // The stored parameters (runtime ones hold nothing that is kept), and the transport's
    // state parameter, which carries its commands.
    watchedRoot = container->getRootModule();

    if (watchedRoot != nullptr)
        watchedRoot->addParameterSink (this, true);

    if (auto* transport = dynamic_cast<AlxTransportModule*> (container->findModule (AlxModuleId::transport)))
        if ((watchedTransportState = transport->getStateParameter()) != nullptr)
            watchedTransportState->addSink (this);
}

void AlxAppWindow::messageReceived (void* sender, int kind, int)
{
    if (sender == watchedTransportState)
    {
        if (kind == AlxMessageKind::transportStart || kind == AlxMessageKind::transportArmOrStart)
            warnIfNoAudioDevice();

        return;
    }

    const int event = AlxMessageKind::event (kind);
    const int source = AlxMessageKind::source (kind);

    // Tempo and signature taken from MIDI clock, and the transport's ticks, are no edits. Every
    // other change of a value or of its texts may be one (a loaded file announces itself as
    // resends, as a program change does): the state is compared when the delay has passed.
    if ((event != AlxMessageKind::event (AlxMessageKind::valueChanged) && event != AlxMessageKind::event (AlxMessageKind::valueTextsChanged))
        || source == AlxChangeSource::processing || source == AlxChangeSource::timer)
        return;

    const auto now = juce::Time::getMillisecondCounter();

    if (! isTimerRunning())
        firstUnstoredChange = now;

    // Changes that go on and on are stored storeDelayMaxMs after the first at the latest.
    if (now - firstUnstoredChange < (juce::uint32) storeDelayMaxMs)
        startTimer (storeDelayMs);
}

void AlxAppWindow::timerCallback()
{
    writeState (true);
}

void AlxAppWindow::warnIfNoAudioDevice()
{
    if (getDeviceManager().getCurrentAudioDevice() != nullptr || deviceMessageShown)
        return;

    deviceMessageShown = true;
    SafePointer<AlxAppWindow> safeThis (this);

    uiServices->showMessageBox (juce::MessageBoxIconType::WarningIcon, juce::translate ("No audio device"),
                                juce::translate ("The transport runs only while an audio output device is open. "
                                                 "Choose one in Settings > Audio Settings..."),
                                this,
                                [safeThis]
                                {
                                    if (safeThis != nullptr)
                                        safeThis->deviceMessageShown = false;
                                });
}

juce::StringArray AlxAppWindow::getMenuBarNames()
{
    return AlxAppMenu::getMenuBarNames();
}

juce::PopupMenu AlxAppWindow::getMenuForIndex (int topLevelMenuIndex, const juce::String&)
{
    return AlxAppMenu::getMenuForIndex (topLevelMenuIndex);
}

void AlxAppWindow::menuItemSelected (int menuItemID, int)
{
    AlxAppMenu::menuItemSelected (menuItemID, getAudioProcessor(), *this);
}

void AlxAppWindow::refreshMenuBar()
{
    menuItemsChanged();
}

//==============================================================================
void AlxAppWindow::showAudioSettings()
{
    auto* processor = getAudioProcessor();

    if (processor == nullptr)
        return;

    const int inputs = processor->getTotalNumInputChannels();
    const int outputs = processor->getTotalNumOutputChannels();

    auto selector = std::make_unique<juce::AudioDeviceSelectorComponent> (getDeviceManager(), inputs, inputs, outputs, outputs,
                                                                          false, false, false, false);
    selector->setSize (500, 320);
    selector->setLookAndFeel (&juce::LookAndFeel::getDefaultLookAndFeel());

    AlxUiServices::DialogRequest request;
    request.title = "Audio Settings";
    request.content = std::move (selector); // owned by the dialog, freed when it closes
    request.background = juce::Colours::darkgrey;
    request.centreAround = processor->getActiveEditor();
    request.escapeKeyCloses = true;
    request.resizable = true;

    uiServices->launchDialog (std::move (request), {});
}

void AlxAppWindow::resetToDefaults()
{
    SafePointer<AlxAppWindow> safeThis (this);

    uiServices->askOkCancel (juce::MessageBoxIconType::WarningIcon, "Warning",
                             "This will clear all presets and reset midi settings. Are you sure? ",
                             "   Yes   ", "   No   ", nullptr,
                             [safeThis] (bool yes)
                             {
                                 if (! yes || safeThis == nullptr)
                                     return;

                                 // The processor goes: so do its sink lists.
                                 safeThis->watchProcessor (false);
                                 safeThis->resetToDefaultState();
                                 safeThis->watchProcessorSoon();
                             });
}

//==============================================================================
void AlxAppWindow::setUsingOpenGL (bool shouldUseOpenGL)
{
    if (shouldUseOpenGL)
        openGLContext.attachTo (*getTopLevelComponent());
    else
        openGLContext.detach();
}

bool AlxAppWindow::chooseRenderer (int index)
{
    auto* peer = getPeer();

    // Not on the desktop (yet or any more): nothing to choose for.
    if (peer == nullptr)
        return false;

    if (index >= peer->getAvailableRenderingEngines().size())
    {
        setUsingOpenGL (true);
        return false;
    }

    setUsingOpenGL (false);
    peer->setCurrentRenderingEngine (index);
    return true;
}
