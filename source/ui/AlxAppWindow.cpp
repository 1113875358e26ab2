#include "ui/AlxAppWindow.h"

AlxAppWindow::AlxAppWindow (const juce::String& title, juce::Colour backgroundColour, juce::PropertySet* settings,
                            bool takeOwnershipOfSettings, const juce::String& preferredDefaultDeviceName,
                            const juce::AudioDeviceManager::AudioDeviceSetup* preferredSetupOptions,
                            const juce::Array<PluginInOuts>& constrainToConfiguration)
    : juce::StandaloneFilterWindow (title, backgroundColour, settings, takeOwnershipOfSettings, preferredDefaultDeviceName,
                                    preferredSetupOptions, constrainToConfiguration),
      uiServices (std::make_unique<AlxJuceUiServices>())
{
    setUsingNativeTitleBar (true);
    setMenuBar (this, menuBarHeight);
    setVisible (true);
}

AlxAppWindow::~AlxAppWindow()
{
    // The menu bar goes before the model that feeds it; the renderer before the window.
    setMenuBar (nullptr, 0);
    openGLContext.detach();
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
void AlxAppWindow::closeButtonPressed()
{
    exitApplication();
}

void AlxAppWindow::exitApplication()
{
    pluginHolder->savePluginState();
    uiServices->quitApplication();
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
                                 if (yes && safeThis != nullptr)
                                     safeThis->resetToDefaultState();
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
