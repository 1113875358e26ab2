/*
 * Builds the header strip, which holds a preset selector bound to the program module's program
 * parameter, transport stop and start buttons, and editable tempo and time-signature read-outs. It
 * also has a song position read-out and file and help buttons that open popup menus. Modules are
 * looked up again by id through the processor's container on each use, so every path copes with a
 * missing transport, program or help module. Transport messages refresh the read-outs and start
 * button, and command messages on the program module's command parameter open the preset, bank and
 * rename dialogs. Menu choices and dialog answers arrive later and reach the processor through
 * weak references.
 */
#include "ui/AlxHeaderPanel.h"

#include "core/AlxDiagnostics.h"
#include "core/AlxModuleId.h"
#include "modules/AlxTransportModule.h"
#include "plugin/AlxFilter.h"
#include "plugin/AlxHelpModule.h"
#include "plugin/AlxProgramModule.h"
#include "ui/AlxEditor.h"
#include "ui/AlxUiResources.h"

namespace
{
// The resource archive holding the four button images.
constexpr const char* headerButtonsArchive = "headerbuttons";

/** The module with that id of the processor, or null (the processor may be gone). */
AlxModule* findModuleOf (AlxFilter* filter, int moduleId)
{
    // Each step accepts null, so an answer arriving after the processor is gone finds no module.
    auto* container = filter != nullptr ? filter->getModuleContainer() : nullptr;
    return container != nullptr ? container->findModule (moduleId) : nullptr;
}

void postCommand (AlxModule* module, int kind)
{
    // A missing module or command parameter means nothing is posted.
    if (module != nullptr)
        if (auto* parameter = module->getCommandParameter())
            parameter->postMessage (kind);
}
} // namespace

//==============================================================================
struct AlxHeaderPanel::FileOperation
{
    // Whether the operation writes rather than reads.
    bool saving;
    // Whether it handles the whole bank (.fxb) rather than the current preset (.fxp).
    bool bank;
    // The chooser's wildcard; a blank pattern is replaced by "*".
    const char* pattern;
    const char* extension;
    const char* title;
    // Shown in a warning box when the processor reports that the load or save failed.
    const char* failureMessage;
};

//==============================================================================
AlxHeaderPanel::AlxHeaderPanel (AlxEditor* editorToUse)
    : AlxPanel (editorToUse, "Header", nullptr, 200, 43)
{
    // Either module may be absent; the selector then gets a null parameter and no sink is
    // registered with that module.
    auto* program = getProgramModule();
    auto* transport = getTransportModule();

    presetSelector = std::make_unique<AlxParamCombo> (editorToUse, 0, 0);
    presetSelector->attachParameter (program != nullptr ? program->getProgramParameter() : nullptr);
    addAndMakeVisible (*presetSelector);

    // The panel keeps the drawables in its members; the buttons are given only plain pointers to
    // them.
    stopImage = AlxUiResources::loadDrawable (headerButtonsArchive, "stop.svg");
    startImage = AlxUiResources::loadDrawable (headerButtonsArchive, "start.svg");
    infoImage = AlxUiResources::loadDrawable (headerButtonsArchive, "info.svg");
    diskImage = AlxUiResources::loadDrawable (headerButtonsArchive, "disk.svg");

    stopButton = createButton ("stopButton", stopImage, "Stop transport");
    startButton = createButton ("startButton", startImage, "Arm transport, or if armed, start transport");
    fileButton = createButton ("fileButton", diskImage, {});
    helpButton = createButton ("helpButton", infoImage, {});

    // Only these three read-outs are listened to; the indicator is placed as a small mark on the
    // song position (see resized).
    bpmLabel = createLabel ("bpmLabel", "?", true);
    bpmLabel->setTooltip ("Beats per minute. Editable in standalone version.");
    timeSignatureLabel = createLabel ("timeSignatureLabel", "?/?", true);
    timeSignatureLabel->setTooltip ("Time signature. Editable in standalone version.");
    songPositionLabel = createLabel ("songPositionLabel", "?.  ?", true);
    songPositionLabel->setTooltip ("Song position in bars.beats");
    indicatorLabel = createLabel ("indicatorLabel", {}, false);

    // The runtime sets too: the transport's state and the program module's command parameter.
    if (transport != nullptr)
        transport->addParameterSink (this, false);

    if (program != nullptr)
        program->addParameterSink (this, false);

    // The read-outs and start button show the transport's current state before any message
    // arrives.
    refreshLabels();
    refreshStartButton();
}

AlxHeaderPanel::~AlxHeaderPanel()
{
    // Undoes the listeners added in createButton and createLabel. The sinks are removed from the
    // modules found again, so a processor that is already gone is skipped.
    for (auto* label : { bpmLabel.get(), timeSignatureLabel.get(), songPositionLabel.get() })
        label->removeListener (this);

    for (auto* button : { stopButton.get(), startButton.get(), fileButton.get(), helpButton.get() })
        button->removeListener (this);

    if (auto* transport = getTransportModule())
        transport->removeParameterSink (this, false);

    if (auto* program = getProgramModule())
        program->removeParameterSink (this, false);
}

std::unique_ptr<AlxDrawableButton> AlxHeaderPanel::createButton (const juce::String& name, const std::shared_ptr<juce::Drawable>& image,
                                                                  const juce::String& tooltip)
{
    auto button = std::make_unique<AlxDrawableButton> (name);
    // Acts on press rather than release.
    button->setTriggeredOnMouseDown (true);
    button->addListener (this);
    button->setImage (image.get());

    // An empty tooltip leaves the button without one, as for the file and help buttons.
    if (tooltip.isNotEmpty())
        button->setTooltip (tooltip);

    addAndMakeVisible (*button);
    return button;
}

std::unique_ptr<AlxLabel> AlxHeaderPanel::createLabel (const juce::String& name, const juce::String& text, bool listen)
{
    auto label = std::make_unique<AlxLabel> (name, text);
    // The read-outs take the combo box colours so they match the preset selector; the text editor
    // colour covers typing into an editable label.
    label->setColour (juce::Label::backgroundColourId, findColour (juce::ComboBox::backgroundColourId));
    label->setColour (juce::Label::outlineColourId, findColour (juce::ComboBox::outlineColourId));
    label->setColour (juce::Label::textColourId, findColour (juce::ComboBox::textColourId));
    label->setColour (juce::TextEditor::textColourId, findColour (juce::ComboBox::textColourId));
    label->setJustificationType (juce::Justification::centred);

    if (listen)
        label->addListener (this);

    addAndMakeVisible (*label);
    return label;
}

//==============================================================================
int AlxHeaderPanel::getPreferredHeight() const
{
    // 5 pixels above the selector, where resized places it, and 5 below; with no selector only the
    // margins remain.
    return presetSelector != nullptr ? presetSelector->getPreferredHeight() + 10 : 10;
}

int AlxHeaderPanel::getPreferredWidth() const { return 800; }

AlxModule* AlxHeaderPanel::findModule (int moduleId) const
{
    auto* container = getModuleContainer();
    return container != nullptr ? container->findModule (moduleId) : nullptr;
}

AlxTransportModule* AlxHeaderPanel::getTransportModule() const
{
    // A module of another type under that id gives null through dynamic_cast.
    return dynamic_cast<AlxTransportModule*> (findModule (AlxModuleId::transport));
}

AlxProgramModule* AlxHeaderPanel::getProgramModule() const
{
    return dynamic_cast<AlxProgramModule*> (findModule (AlxModuleId::program));
}

AlxHelpModule* AlxHeaderPanel::getHelpModule() const
{
    return dynamic_cast<AlxHelpModule*> (findModule (AlxModuleId::help));
}

//==============================================================================
void AlxHeaderPanel::refreshLabels()
{
    auto* transport = getTransportModule();

    if (transport == nullptr)
        return;

    AlxTransportModule::PositionInfo info;
    int bar = 0, beat = 0;
    bool hostSynced = false;
    transport->getPositionInfo (info, bar, beat, hostSynced);

    // Label::setText closes an open editor even for the same text: only changed texts are set.
    const auto tempo = alxFormatNumber ("%.02f", info.bpm);

    if (bpmLabel->getText() != tempo)
        bpmLabel->setText (tempo, juce::dontSendNotification);

    const auto signature = juce::String (info.timeSigNumerator) + "/" + juce::String (info.timeSigDenominator);

    if (timeSignatureLabel->getText() != signature)
        timeSignatureLabel->setText (signature, juce::dontSendNotification);

    // While playing, bar 2 and beat 0 show as "   3.   1", each part padded to 4 characters; when
    // stopped, the position reads zero.
    const auto position = transport->isPlaying()
                              ? juce::String (bar + 1).paddedLeft (' ', 4) + "." + juce::String (beat + 1).paddedLeft (' ', 4)
                              : juce::String ("   0.   0");
    songPositionLabel->setText (position, juce::dontSendNotification);

    // A host's tempo and signature cannot be typed over.
    const bool editable = ! hostSynced;

    // Like setText above, setEditable is called only when the editability actually changes.
    for (auto* label : { bpmLabel.get(), timeSignatureLabel.get() })
        if (label->isEditableOnSingleClick() != editable)
            label->setEditable (editable, false, false);
}

void AlxHeaderPanel::refreshStartButton()
{
    auto* transport = getTransportModule();
    auto* state = transport != nullptr ? transport->getStateParameter() : nullptr;

    if (state == nullptr)
        return;

    {
        // The state parameter's value is copied under its lock.
        const juce::ScopedLock sl (state->getLock());
        shownTransportState = state->getValue();
    }

    // While armed the start button blinks and its toggle is left alone; otherwise blinking stops
    // and the toggle shows whether the transport plays.
    if (transport->isArmed())
    {
        startButton->setBlinking (true, blinkPeriodMs);
    }
    else
    {
        startButton->setBlinking (false, blinkPeriodMs);
        startButton->setToggleState (transport->isPlaying(), juce::dontSendNotification);
    }
}

void AlxHeaderPanel::resetIndicator()
{
    // Only a pure red indicator is restored to the combo background; any other colour stays.
    if (indicatorLabel->findColour (juce::Label::backgroundColourId) == juce::Colour (0xffff0000))
        indicatorLabel->setColour (juce::Label::backgroundColourId, findColour (juce::ComboBox::backgroundColourId));
}

//==============================================================================
bool AlxHeaderPanel::handleMessage (void* sender, int kind, int)
{
    using AlxMessageKind::event;
    // Transport messages are matched by their event alone, so their change source does not matter.
    const int code = event (kind);

    if (auto* transport = getTransportModule())
    {
        // On the state parameter, bar and beat events refresh the read-outs, and a value change or
        // tick also refreshes the start button. Any other event is reported unhandled.
        if (auto* state = transport->getStateParameter(); state != nullptr && sender == static_cast<void*> (state))
        {
            if (code == event (AlxMessageKind::barChanged) || code == event (AlxMessageKind::beatChanged))
            {
                refreshLabels();
            }
            else if (code == event (AlxMessageKind::valueChanged) || code == event (AlxMessageKind::transportTick))
            {
                // The position reads only while playing: a start or stop changes it too (the
                // bar and beat notices of a start arrive before the state does).
                refreshStartButton();
                refreshLabels();
            }
            else
            {
                return false;
            }

            resetIndicator();
            return true;
        }

        // Changes of tempo, numerator or denominator refresh the read-outs whatever their source.
        for (auto* parameter : { transport->getBpmParameter(), transport->getTimeSigNumeratorParameter(),
                                 transport->getTimeSigDenominatorParameter() })
        {
            if (parameter != nullptr && sender == static_cast<void*> (parameter))
            {
                refreshLabels();
                resetIndicator();
                return true;
            }
        }
    }

    auto* program = getProgramModule();
    auto* command = program != nullptr ? program->getCommandParameter() : nullptr;

    // Only messages with the command source on the program module's command parameter open the
    // file and rename dialogs.
    if (command == nullptr || sender != static_cast<void*> (command) || AlxMessageKind::source (kind) != AlxChangeSource::command)
        return false;

    // The full kind is matched here, not only its event.
    switch (kind)
    {
        case AlxMessageKind::savePreset: savePreset(); return true;
        case AlxMessageKind::loadPreset: loadPreset(); return true;
        case AlxMessageKind::saveBank: saveBank(); return true;
        case AlxMessageKind::loadBank: loadBank(); return true;
        case AlxMessageKind::renamePreset: renamePreset(); return true;
        default: return false;
    }
}

//==============================================================================
juce::PopupMenu AlxHeaderPanel::createFileMenu()
{
    juce::PopupMenu menu;
    // renameItem is a parameter so a caller can give the rename entry its own id; the header uses
    // renamePresetItem.
    addPresetFileItems (menu, renamePresetItem);
    return menu;
}

void AlxHeaderPanel::addPresetFileItems (juce::PopupMenu& menu, int renameItem)
{
    menu.addItem (loadBankItem, juce::translate ("Load Preset Bank..."));
    menu.addItem (loadPresetItem, juce::translate ("Load Preset..."));
    menu.addSeparator();
    menu.addItem (saveBankItem, juce::translate ("Save Preset Bank As..."));
    menu.addItem (savePresetItem, juce::translate ("Save Preset As..."));
    menu.addSeparator();
    menu.addItem (renameItem, juce::translate ("Rename Preset..."));
}

juce::PopupMenu AlxHeaderPanel::createHelpMenu()
{
    juce::PopupMenu menu;
    menu.addItem (helpItem, "Help...");
    menu.addSeparator();
    menu.addItem (productHomeItem, "Product home");
    menu.addItem (onlineManualItem, "Online manual");
    menu.addItem (latestUpdatesItem, "Latest updates");
    menu.addSeparator();
    menu.addItem (aboutItem, "About...");
    return menu;
}

// 0, which a dismissed menu's result also maps to, means nothing is posted.
int AlxHeaderPanel::kindForMenuItem (int itemId)
{
    switch (itemId)
    {
        case loadBankItem: return AlxMessageKind::loadBank;
        case loadPresetItem: return AlxMessageKind::loadPreset;
        case saveBankItem: return AlxMessageKind::saveBank;
        case savePresetItem: return AlxMessageKind::savePreset;
        case renamePresetItem: return AlxMessageKind::renamePreset;
        case helpItem: return AlxMessageKind::showHelp;
        case productHomeItem: return AlxMessageKind::openProductHome;
        case onlineManualItem: return AlxMessageKind::openOnlineManual;
        case latestUpdatesItem: return AlxMessageKind::openLatestUpdates;
        case aboutItem: return AlxMessageKind::showAbout;
        default: return 0;
    }
}

void AlxHeaderPanel::showMenu (juce::PopupMenu menu, juce::Button& button, int moduleId)
{
    auto* ownerEditor = getEditor();

    if (ownerEditor == nullptr)
        return;

    // The answer needs nothing of the panel: it posts on the module, found again through the
    // processor, which may have gone meanwhile.
    juce::WeakReference<AlxFilter> filter (ownerEditor->getFilter());

    // The file menu's choices go to the program module and the help menu's to the help module, as
    // moduleId says.
    getUiServices().showPopupMenu (std::move (menu), button, [filter, moduleId] (int result)
                                   {
                                       if (const int kind = kindForMenuItem (result); kind != 0)
                                           postCommand (findModuleOf (filter.get(), moduleId), kind);
                                   });
}

void AlxHeaderPanel::buttonClicked (juce::Button* button)
{
    if (button == stopButton.get())
    {
        // The start button's look is not changed here; refreshStartButton runs on the state
        // parameter's messages.
        if (auto* transport = getTransportModule())
            transport->postStop (false);
    }
    else if (button == startButton.get())
    {
        if (auto* transport = getTransportModule())
            transport->postStart();
    }
    else if (button == fileButton.get())
    {
        showMenu (createFileMenu(), *fileButton, AlxModuleId::program);
    }
    else if (button == helpButton.get())
    {
        showMenu (createHelpMenu(), *helpButton, AlxModuleId::help);
    }
}

//==============================================================================
bool AlxHeaderPanel::parseNumber (const juce::String& text, double& result)
{
    // Accepts an optional sign, then digits with at most one point and at least one digit. "120",
    // "-.5" and "4." pass, while "1e3", "1.2.3", "+" and "" are refused. Only then is the trimmed
    // text converted.
    const auto trimmed = text.trim();
    auto p = trimmed.getCharPointer();

    if (*p == '+' || *p == '-')
        ++p;

    int digits = 0, points = 0;

    for (; ! p.isEmpty(); ++p)
    {
        if (juce::CharacterFunctions::isDigit (*p))
            ++digits;
        else if (*p == '.' && points == 0)
            ++points;
        else
            return false;
    }

    if (digits == 0)
        return false;

    result = alxParseNumber (trimmed);
    return true;
}

void AlxHeaderPanel::labelTextChanged (juce::Label* label)
{
    // Labels other than the two editable read-outs return without a refresh.
    if (label == bpmLabel.get())
        applyTempoText (label->getText());
    else if (label == timeSignatureLabel.get())
        applyTimeSignatureText (label->getText());
    else
        return;

    // A refused entry shows the values in force again; an accepted one is shown when its
    // message arrives.
    refreshLabels();
}

void AlxHeaderPanel::applyTempoText (const juce::String& text)
{
    auto* transport = getTransportModule();
    auto* parameter = transport != nullptr ? transport->getBpmParameter() : nullptr;
    double x = 0.0;

    // Text that is not a number leaves the tempo unchanged.
    if (parameter == nullptr || ! parseNumber (text, x))
        return;

    const AlxScopedParameterLock sl (parameter->getLock());

    // The domain refuses out-of-range tempos; the check and the set happen under one lock.
    if (parameter->getDomain()->isValidNumber ((float) x))
        parameter->setFloatValue ((float) x, AlxChangeSource::userInterface, false, true);
}

void AlxHeaderPanel::applyTimeSignatureText (const juce::String& text)
{
    auto* transport = getTransportModule();

    if (transport == nullptr)
        return;

    // The numerator before the first "/", the denominator after the last; a text without "/"
    // gives both. Each is a whole number within its parameter's range, or it is refused alone.
    const auto numeratorText = text.containsChar ('/') ? text.upToFirstOccurrenceOf ("/", false, false) : text;
    const auto denominatorText = text.containsChar ('/') ? text.fromLastOccurrenceOf ("/", false, false) : text;

    const auto apply = [] (AlxParameter* parameter, const juce::String& part)
    {
        double x = 0.0;

        if (parameter == nullptr || ! parseNumber (part, x))
            return;

        // The fraction is dropped toward zero: "6.8/8" tries 6 for the numerator and 8 for the
        // denominator.
        const auto whole = (float) (int) x;
        const AlxScopedParameterLock sl (parameter->getLock());

        if (parameter->getDomain()->isValidNumber (whole))
            parameter->setFloatValue (whole, AlxChangeSource::userInterface, false, true);
    };

    // The parts are applied independently, so one can be set while the other is refused.
    apply (transport->getTimeSigNumeratorParameter(), numeratorText);
    apply (transport->getTimeSigDenominatorParameter(), denominatorText);
}

//==============================================================================
juce::String AlxHeaderPanel::getLastUsedFile (const juce::String& extension) const
{
    if (auto* program = getProgramModule())
    {
        // The program module keeps separate last-used paths for banks and presets, chosen by
        // whether the extension is .fxb.
        const auto path = program->getLastUsedFile (extension == ".fxb");

        if (path.isNotEmpty())
            return path;
    }

    // The standalone application's own folder is usually a build tree: the user's home instead.
    auto* ownerEditor = getEditor();
    auto* filter = ownerEditor != nullptr ? ownerEditor->getFilter() : nullptr;
    const auto folder = filter != nullptr && filter->isStandaloneWrapper()
                            ? juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                            : juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory();

    // A file named from "untitled" with the operation's extension that does not exist yet in that
    // folder.
    return folder.getNonexistentChildFile ("untitled", extension, false).getFullPathName();
}

void AlxHeaderPanel::setLastUsedFile (const juce::String& extension, const juce::String& path)
{
    if (auto* program = getProgramModule())
        program->setLastUsedFile (extension == ".fxb", path);
}

void AlxHeaderPanel::loadPreset()
{
    runFileOperation ({ false, false, "*.fxp", ".fxp", "Load Preset (*.fxp)", "Could not read from the specified file." });
}

void AlxHeaderPanel::savePreset()
{
    runFileOperation ({ true, false, "*.fxp", ".fxp", "Save Preset (*.fxp)", "Could not write to the specified file." });
}

void AlxHeaderPanel::loadBank()
{
    runFileOperation ({ false, true, "*.fxb", ".fxb", "Load Preset Bank (*.fxb)", "Could not read from the specified file." });
}

void AlxHeaderPanel::saveBank()
{
    runFileOperation ({ true, true, "*.fxb", ".fxb", "Save Preset Bank (*.fxb)", "Could not write to the specified file." });
}

void AlxHeaderPanel::runFileOperation (const FileOperation& operation)
{
    auto* ownerEditor = getEditor();

    if (ownerEditor == nullptr)
        return;

    // The last file used for this extension, or the fallback from getLastUsedFile.
    const juce::File start (getLastUsedFile (operation.extension));

    AlxUiServices::FileRequest request;
    request.forSaving = operation.saving;
    request.title = juce::translate (operation.title);
    // A save dialog starts on the file itself so its name is proposed; a load dialog starts in its
    // folder.
    request.initialFile = operation.saving ? start : start.getParentDirectory();
    request.patterns = juce::String (operation.pattern).trim().isEmpty() ? juce::String ("*") : juce::String (operation.pattern);

    // The chooser answers later: the processor is held weakly and the panel through a SafePointer,
    // as either may be gone by then.
    juce::WeakReference<AlxFilter> filter (ownerEditor->getFilter());
    SafePointer<AlxHeaderPanel> safeThis (this);

    getUiServices().chooseFile (request, [filter, safeThis, operation] (const juce::File& file)
                                {
                                    // A cancelled chooser gives the default File, which ends the
                                    // operation.
                                    if (file == juce::File() || filter == nullptr)
                                        return;

                                    // The processor's part runs whether or not the editor is still open.
                                    auto* program = dynamic_cast<AlxProgramModule*> (findModuleOf (filter.get(), AlxModuleId::program));
                                    // The index is read when the file is chosen, not when the
                                    // dialog opened; without a program module it is 0.
                                    const int index = program != nullptr ? program->getProgramIndex() : 0;
                                    bool done = false;

                                    if (operation.bank)
                                        done = operation.saving ? filter->saveBankToFile (file) : filter->loadBankFromFile (file);
                                    else
                                        done = operation.saving ? filter->saveProgramToFile (index, file) : filter->loadProgramFromFile (index, file);

                                    // A success records the file as last used for presets or
                                    // banks. A failure shows the warning only while the panel
                                    // still exists.
                                    if (done)
                                    {
                                        if (program != nullptr)
                                            program->setLastUsedFile (operation.bank, file.getFullPathName());

                                        return;
                                    }

                                    if (safeThis != nullptr)
                                        safeThis->getUiServices().showMessageBox (juce::MessageBoxIconType::WarningIcon,
                                                                                  juce::translate ("Error"),
                                                                                  juce::translate (operation.failureMessage),
                                                                                  safeThis->getEditor(), {});
                                });
}

void AlxHeaderPanel::renamePreset()
{
    auto* ownerEditor = getEditor();
    auto* program = getProgramModule();

    if (ownerEditor == nullptr || program == nullptr)
        return;

    // The program current now is the one renamed, whatever the host selects meanwhile.
    const int index = program->getProgramIndex();

    AlxUiServices::TextRequest request;
    request.icon = juce::MessageBoxIconType::QuestionIcon;
    request.title = "Rename preset";
    request.message = "New preset name:";
    request.initialText = program->getProgramName (index);
    request.okText = "      OK      ";
    request.cancelText = "   Cancel   ";
    request.associated = ownerEditor;

    juce::WeakReference<AlxFilter> filter (ownerEditor->getFilter());

    // A cancelled dialog gives no value; the index captured above is renamed even if another
    // program is current by then.
    getUiServices().askText (request, [filter, index] (std::optional<juce::String> name)
                             {
                                 if (! name.has_value())
                                     return;

                                 // An empty name is a name too.
                                 if (auto* module = dynamic_cast<AlxProgramModule*> (findModuleOf (filter.get(), AlxModuleId::program)))
                                     module->renameProgram (index, *name, AlxMessageKind::valueTextsChanged | AlxChangeSource::userInterface);
                             });
}

//==============================================================================
void AlxHeaderPanel::resized()
{
    if (presetSelector == nullptr)
        return;

    const int h = presetSelector->getPreferredHeight();
    // The selector starts 20 pixels left of the panel's edge. The buttons and read-outs follow it
    // left to right, as high as the selector.
    presetSelector->setBounds (-20, 5, 250, h);

    stopButton->setBounds (presetSelector->getRight() + 10, presetSelector->getY(), 26, h);
    startButton->setBounds (stopButton->getRight(), presetSelector->getY(), 26, h);

    bpmLabel->setBounds (startButton->getRight(), presetSelector->getY() + 1, 45, h - 2);
    timeSignatureLabel->setBounds (bpmLabel->getRight() + 1, bpmLabel->getY(), bpmLabel->getWidth(), bpmLabel->getHeight());
    songPositionLabel->setBounds (timeSignatureLabel->getRight() + 1, bpmLabel->getY(), 55, bpmLabel->getHeight());
    // A 3 x 3 mark inset into the song position read-out's top-right corner.
    indicatorLabel->setBounds (songPositionLabel->getRight() - 5, songPositionLabel->getY() + 5, 3, 3);

    // Help and file hang from the right edge: on an 800 wide panel help spans 760 to 790 and file
    // 731 to 761, overlapping by one pixel.
    helpButton->setBounds (getWidth() - 40, 5, 30, h);
    fileButton->setBounds (helpButton->getX() - 29, 5, 30, h);
}

void AlxHeaderPanel::paint (juce::Graphics& g)
{
    AlxPanel::paint (g);

    // The read-outs' box: square on the left, where it meets the start button, round on the right.
    const auto tempo = bpmLabel->getBounds().toFloat();
    const float top = tempo.getY() - 1.0f, height = tempo.getHeight() + 2.0f;

    juce::Path box;
    // The 5 pixel rectangle squares the left corners that the rounded rectangle would round; the
    // box ends 5 pixels past the song position read-out.
    box.addRectangle (tempo.getX(), top, 5.0f, height);
    box.addRoundedRectangle (tempo.getX(), top, (float) songPositionLabel->getRight() - tempo.getX() + 5.0f, height, 6.0f);

    g.setColour (findColour (juce::ComboBox::backgroundColourId));
    g.fillPath (box);
}
