#pragma once

#include "ui/AlxPanel.h"
#include "ui/AlxParamCombo.h"
#include "ui/AlxWidgets.h"

#include <memory>

class AlxFilter;
class AlxHelpModule;
class AlxModule;
class AlxProgramModule;
class AlxTransportModule;
class AlxValue;

/*  The strip across the top of the editor, left to right: the preset selector (a combo box on
    the program parameter), the transport's stop and start buttons, the read-outs of tempo, time
    signature and song position in a rounded box with a small indicator dot, and at the right
    edge the file menu (preset and bank files, renaming) and the help menu.

    Menu choices travel as commands: the file menu's on the program module's command parameter,
    the help menu's on the help module's. The header itself performs the file dialogs and the
    rename dialog when its own file commands come back from the program module:

        menu id  item                        kind      done by
        110      "Load Preset Bank..."       0x1006    loadBank
        111      "Load Preset..."            0x0E06    loadPreset
        120      "Save Preset Bank As..."    0x0F06    saveBank
        121      "Save Preset As..."         0x0D06    savePreset
        130      "Rename Preset..."          0x1106    renamePreset
        210      "Help..."                   0x0C06    help module
        220      "Product home"              0x1306    help module
        230      "Online manual"             0x1406    help module
        240      "Latest updates"            0x1506    help module
        260      "About..."                  0x0B06    help module

    Files go through the processor's four file operations (a load suspends processing, a save
    holds the callback lock only for writing the chunk). A failed load or save says so in a
    message box and changes nothing, the remembered folder included. The remembered file is
    kept per operation ("lastUsedFileNameWinfxp", "...fxb" in the program module).

    Dialogs and menus are asynchronous (the editor's AlxUiServices). The editor may close while
    one is open: the answer then still reaches the processor (found again through a weak
    reference), and only the panel's own steps (the error box) are skipped.

    Typed tempo and time signature are read strictly: a plain decimal number within the
    parameter's range, nothing else ("abc", "nan", "inf", "1e3" are refused); a refused entry
    shows the values in force again.

    Threads: message thread only.
*/
class AlxHeaderPanel : public AlxPanel, private juce::Button::Listener, private juce::Label::Listener
{
public:
    /** Menu item ids. */
    enum MenuId
    {
        loadBankItem = 110,
        loadPresetItem = 111,
        saveBankItem = 120,
        savePresetItem = 121,
        renamePresetItem = 130,
        helpItem = 210,
        productHomeItem = 220,
        onlineManualItem = 230,
        latestUpdatesItem = 240,
        aboutItem = 260
    };

    /** The blink period of an armed start button. */
    static constexpr int blinkPeriodMs = 500;

    explicit AlxHeaderPanel (AlxEditor* editor);
    ~AlxHeaderPanel() override;

    //==============================================================================
    /** The preset selector's preferred height + 10 (10 without one). */
    int getPreferredHeight() const override;
    int getPreferredWidth() const override;

    /** The transport's and the program module's messages (see the class comment). */
    bool handleMessage (void* sender, int kind, int ticks) override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    //==============================================================================
    /** Shows tempo, time signature and song position; texts that did not change are left
        alone, so that a read-out being edited stays open.
    */
    virtual void refreshLabels();

    /** Armed: the start button blinks; Playing: on; Stopped: off. */
    virtual void refreshStartButton();

    /** An indicator shown red goes back to the read-out background. */
    virtual void resetIndicator();

    virtual void renamePreset();
    virtual void savePreset();
    virtual void loadPreset();
    virtual void saveBank();
    virtual void loadBank();

    /** The remembered file of the operation whose extension is given (".fxp" or ".fxb"), as a
        full path; "untitled" with that extension beside the plug-in's own file when none is
        remembered (in the user's home folder in the standalone application).
    */
    virtual juce::String getLastUsedFile (const juce::String& extension) const;

    /** Remembers path for the operation whose extension is given (not the file's own). */
    virtual void setLastUsedFile (const juce::String& extension, const juce::String& path);

    virtual AlxTransportModule* getTransportModule() const;
    virtual AlxProgramModule* getProgramModule() const;
    virtual AlxHelpModule* getHelpModule() const;

    //==============================================================================
    /** Any thread. A typed number as the header reads it: an optional sign, digits with at most
        one decimal point, and blanks around; nothing else. False for anything else.
    */
    static bool parseNumber (const juce::String& text, double& result);

    /** Message thread. The file and help menus as the buttons show them. */
    static juce::PopupMenu createFileMenu();
    static juce::PopupMenu createHelpMenu();

    /** The preset and bank items of a file menu (the header's, the standalone window's), with
        the header's ids for the four file operations and renameItem for renaming.
    */
    static void addPresetFileItems (juce::PopupMenu& menu, int renameItem);

    /** Any thread. The command kind a menu item posts, or 0 for none. */
    static int kindForMenuItem (int itemId);

    //==============================================================================
    // The widgets (tests)
    AlxParamCombo* getPresetSelector() const { return presetSelector.get(); }
    AlxDrawableButton& getStopButton() const { return *stopButton; }
    AlxDrawableButton& getStartButton() const { return *startButton; }
    AlxDrawableButton& getFileButton() const { return *fileButton; }
    AlxDrawableButton& getHelpButton() const { return *helpButton; }
    AlxLabel& getBpmLabel() const { return *bpmLabel; }
    AlxLabel& getTimeSignatureLabel() const { return *timeSignatureLabel; }
    AlxLabel& getSongPositionLabel() const { return *songPositionLabel; }
    AlxLabel& getIndicatorLabel() const { return *indicatorLabel; }
    const AlxValue* getShownTransportState() const { return shownTransportState; }

    /** Message thread: a click of one of the four buttons (public for tests). */
    void buttonClicked (juce::Button* button) override;

    /** Message thread: an edited read-out (public for tests). */
    void labelTextChanged (juce::Label* label) override;

private:
    struct FileOperation;

    void runFileOperation (const FileOperation& operation);
    void showMenu (juce::PopupMenu menu, juce::Button& button, int moduleId);
    std::unique_ptr<AlxDrawableButton> createButton (const juce::String& name, const std::shared_ptr<juce::Drawable>& image,
                                                     const juce::String& tooltip);
    std::unique_ptr<AlxLabel> createLabel (const juce::String& name, const juce::String& text, bool listen);
    void applyTempoText (const juce::String& text);
    void applyTimeSignatureText (const juce::String& text);
    AlxModule* findModule (int moduleId) const;

    std::unique_ptr<AlxParamCombo> presetSelector;
    std::shared_ptr<juce::Drawable> stopImage, startImage, infoImage, diskImage;
    std::unique_ptr<AlxDrawableButton> stopButton, startButton, fileButton, helpButton;
    std::unique_ptr<AlxLabel> bpmLabel, timeSignatureLabel, songPositionLabel, indicatorLabel;
    const AlxValue* shownTransportState = nullptr;

    JUCE_DECLARE_NON_COPYABLE (AlxHeaderPanel)
};
