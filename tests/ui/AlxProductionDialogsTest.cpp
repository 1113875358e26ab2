// The production dialog services (JUCE's own file chooser, alert windows and dialog windows) run
// for real under xvfb-run: the test finds their windows on the desktop, types and presses keys
// in them as a user would, and checks that each answer arrives and every window goes again.

#include "core/AlxModuleId.h"
#include "plugin/AlxProgramModule.h"
#include "support/AlxDesktopTestSupport.h"
#include "support/AlxGuiTestSupport.h"
#include "ui/AlxHeaderPanel.h"
#include "ui/AlxMidiDeviceSelector.h"
#include "ui/AlxModulePanels.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace alxtest;

namespace
{
/** An editor with the production services, and a folder for files. */
class ProductionDialogs : public EditorTest
{
protected:
    // The fixture stops at once unless JUCE's own chooser will be used, since the tests drive that
    // dialog's components directly.
    void SetUp() override
    {
        ASSERT_TRUE (usesTheFrameworksOwnFileChooser())
            << "zenity or kdialog is on the PATH: the file chooser would be another program's window";

        // The window count before the editor exists is the baseline nothingLeftOpen compares
        // against.
        windowsBefore = desktopWindows().size();

        filter = makeFilter();
        editor.reset (dynamic_cast<AlxQuorvantineEditor*> (filter->createEditor()));
        ASSERT_NE (editor, nullptr);
        // The editor must carry the production JUCE services rather than recording ones.
        ASSERT_NE (dynamic_cast<AlxJuceUiServices*> (&editor->getUiServices()), nullptr);

        program = filter->getModuleContainer()->getProgramModule();
        ASSERT_NE (program, nullptr);

        // createTempFile gives an unused path; making it a directory gives the tests a place for
        // preset files, removed in TearDown.
        folder = juce::File::createTempFile ("dialogs");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        // Whatever a failed check left open goes before the editor does.
        for (auto* window : desktopWindows())
            if (window->isCurrentlyModal (false))
                window->exitModalState (0);

        // Messages from the closed modal windows are delivered before the editor and then the
        // processor are destroyed.
        pumpMessages();
        editor.reset();
        filter.reset();
        folder.deleteRecursively();
        EditorTest::TearDown();
    }

    /** JUCE uses the desktop's chooser program when it finds one, its own dialog otherwise; it
        looks once per process. With PATH empty while it looks, it finds none.
    */
    static bool usesTheFrameworksOwnFileChooser()
    {
        // PATH is saved so it can be restored right after the single query.
        const juce::String path (std::getenv ("PATH"));
        setenv ("PATH", "", 1);
        const bool platformDialog = juce::FileChooser::isPlatformDialogAvailable();
        setenv ("PATH", path.toRawUTF8(), 1);
        return ! platformDialog;
    }

    void postOnProgramCommand (int kind)
    {
        program->getCommandParameter()->postMessage (kind);
        pumpMessages();
    }

    /** The open file chooser, once it shows. The messages a new window posts to itself are
        delivered first: a user's keys come after them (a text box typed into before its own
        first update is set back to its initial text).
    */
    juce::FileChooserDialogBox* waitForFileChooser()
    {
        juce::FileChooserDialogBox* box = nullptr;
        // The lambda stores each search result in box, so the window found is left there when
        // pumpUntil stops; box stays null if no chooser ever shows.
        pumpUntil ([&box] { return (box = findDesktopWindow<juce::FileChooserDialogBox>()) != nullptr; });
        pumpMessages();
        return box;
    }

    /** The open alert window with title, once it shows (its own messages delivered). */
    juce::AlertWindow* waitForAlert (const juce::String& title)
    {
        juce::AlertWindow* alert = nullptr;
        pumpUntil ([&]
                   {
                       // Other alerts may be open, so the title must match as well.
                       alert = findDesktopWindow<juce::AlertWindow>();
                       return alert != nullptr && alert->getName() == title;
                   });
        pumpMessages();
        return alert;
    }

    /** Types name into the chooser's file name box and confirms it with the Return key. */
    static void typeFileName (juce::FileChooserDialogBox& box, const juce::String& name)
    {
        auto* browser = findInside<juce::FileBrowserComponent> (box);
        ASSERT_NE (browser, nullptr);

        // The file name box is the browser's editable text box (the path box is a combo box).
        auto* nameBox = findInside<juce::TextEditor> (*browser, [] (juce::TextEditor& e) { return ! e.isReadOnly() && e.isShowing(); });
        ASSERT_NE (nameBox, nullptr);

        typeInto (*nameBox, name);
        // Return in the name box confirms the dialog as a user's key would.
        nameBox->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    }

    /** True once no dialog, box or menu is open and no window is left on the desktop. */
    bool nothingLeftOpen() const
    {
        // Windows already open before the test do not count, since the count is compared with the
        // SetUp baseline.
        return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0
            && desktopWindows().size() == windowsBefore;
    }

    std::unique_ptr<AlxQuorvantineFilter> filter;
    std::unique_ptr<AlxQuorvantineEditor> editor;
    AlxProgramModule* program = nullptr;
    juce::File folder;
    size_t windowsBefore = 0;
};
} // namespace

//==============================================================================
TEST_F (ProductionDialogs, APresetTypedIntoTheFileChooserIsLoaded)
{
    const int index = program->getProgramIndex();
    // The saved program carries this name and is renamed afterwards, so finding the name back
    // proves the file was loaded.
    program->renameProgram (index, "From the chooser", AlxMessageKind::valueTextsChanged | AlxChangeSource::userInterface);
    const auto file = folder.getChildFile ("chosen.fxp");
    ASSERT_TRUE (filter->saveProgramToFile (index, file));
    program->renameProgram (index, "Changed since", AlxMessageKind::valueTextsChanged | AlxChangeSource::userInterface);
    // Only the folder of earlier.fxp matters here: it decides where the chooser opens.
    program->setLastUsedFile (false, folder.getChildFile ("earlier.fxp").getFullPathName());
    pumpMessages();

    postOnProgramCommand (AlxMessageKind::loadPreset);
    auto* box = waitForFileChooser();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Load Preset (*.fxp)");

    auto* browser = findInside<juce::FileBrowserComponent> (*box);
    ASSERT_NE (browser, nullptr);
    EXPECT_EQ (browser->getRoot(), folder) << "it opens in the folder of the file used last";
    EXPECT_FALSE (browser->isSaveMode());

    typeFileName (*box, file.getFileName());

    // The load arrives through messages, so the test waits for the name.
    EXPECT_TRUE (pumpUntil ([&] { return program->getProgramName (index) == "From the chooser"; }))
        << program->getProgramName (index);
    EXPECT_TRUE (pumpUntil ([this] { return nothingLeftOpen(); }));
    // The loaded file becomes the last used one.
    EXPECT_EQ (program->getLastUsedFile (false), file.getFullPathName());
}

TEST_F (ProductionDialogs, AFailedLoadShowsTheMessageBoxUntilItIsDismissed)
{
    const auto damaged = folder.getChildFile ("damaged.fxp");
    // Text that is no preset makes the load fail.
    ASSERT_TRUE (damaged.replaceWithText ("not a preset at all"));
    program->setLastUsedFile (false, folder.getChildFile ("earlier.fxp").getFullPathName());
    const auto name = program->getProgramName (program->getProgramIndex());

    postOnProgramCommand (AlxMessageKind::loadPreset);
    auto* box = waitForFileChooser();
    ASSERT_NE (box, nullptr);
    typeFileName (*box, damaged.getFileName());

    auto* alert = waitForAlert ("Error");
    ASSERT_NE (alert, nullptr);
    EXPECT_TRUE (alert->getDescription().contains ("Could not read from the specified file.")) << alert->getDescription();
    EXPECT_EQ (findDesktopWindow<juce::FileChooserDialogBox>(), nullptr) << "the chooser closed first";
    // A failed load changes neither the program name nor the last used file.
    EXPECT_EQ (program->getProgramName (program->getProgramIndex()), name);
    EXPECT_EQ (program->getLastUsedFile (false), folder.getChildFile ("earlier.fxp").getFullPathName());

    // It stays until the user answers it.
    pumpMessages();
    EXPECT_TRUE (alert->isShowing());

    // Return answers the alert, after which no window may be left.
    EXPECT_TRUE (pressKey (*alert, juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_TRUE (pumpUntil ([this] { return nothingLeftOpen(); }));
}

TEST_F (ProductionDialogs, TheMessageBoxAnswersItsCallbackOnceWhenDismissed)
{
    // Both Return and Escape must run the callback exactly once.
    for (const int key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        int closed = 0;
        editor->getUiServices().showMessageBox (juce::MessageBoxIconType::WarningIcon, "Error",
                                                "Could not write to the specified file.", editor.get(),
                                                [&closed] { ++closed; });

        auto* alert = waitForAlert ("Error");
        ASSERT_NE (alert, nullptr) << key;
        EXPECT_TRUE (alert->getDescription().contains ("Could not write to the specified file.")) << key;
        // The callback must wait for the dismissal.
        EXPECT_EQ (closed, 0) << key;

        pressKey (*alert, juce::KeyPress (key));
        EXPECT_TRUE (pumpUntil ([&closed] { return closed > 0; })) << key;
        EXPECT_TRUE (pumpUntil ([this] { return nothingLeftOpen(); })) << key;
        EXPECT_EQ (closed, 1) << key;
    }
}

TEST_F (ProductionDialogs, TheRenamePromptGivesTheTypedNameOnOkAndNothingOnEscape)
{
    struct Case
    {
        const char* what;
        int key;
        std::optional<juce::String> answer;
    };

    const Case cases[] = {
        { "Return (OK)", juce::KeyPress::returnKey, juce::String ("Typed name") },
        { "Escape (Cancel)", juce::KeyPress::escapeKey, std::nullopt },
    };

    for (const auto& c : cases)
    {
        AlxUiServices::TextRequest request;
        request.title = "Rename preset";
        request.message = "New preset name:";
        request.initialText = "Old name";
        request.associated = editor.get();

        int answers = 0;
        // Starts as a value neither case expects, so a missing or wrong answer shows in the final
        // check.
        std::optional<juce::String> answer { "not answered" };
        editor->getUiServices().askText (request, [&] (std::optional<juce::String> text)
                                         {
                                             ++answers;
                                             answer = std::move (text);
                                         });

        auto* alert = waitForAlert ("Rename preset");
        ASSERT_NE (alert, nullptr) << c.what;
        EXPECT_TRUE (alert->getDescription().contains ("New preset name:")) << c.what;

        auto* text = findInside<juce::TextEditor> (*alert);
        ASSERT_NE (text, nullptr) << c.what;
        EXPECT_EQ (text->getText(), "Old name") << c.what;
        // The typed text replaces "Old name"; Return must answer it and Escape must answer
        // nullopt.
        typeInto (*text, "Typed name");

        EXPECT_TRUE (pressKey (*alert, juce::KeyPress (c.key))) << c.what;
        EXPECT_TRUE (pumpUntil ([&answers] { return answers > 0; })) << c.what;
        EXPECT_TRUE (pumpUntil ([this] { return nothingLeftOpen(); })) << c.what;
        EXPECT_EQ (answers, 1) << c.what;
        EXPECT_EQ (answer, c.answer) << c.what;
    }
}

TEST_F (ProductionDialogs, RenamingThroughTheHeaderAppliesTheTypedNameOnlyOnOk)
{
    // Program 4 is made current so the prompt offers its name.
    program->setCurrentProgram (4, AlxChangeSource::userInterface);
    pumpMessages();
    const auto before = program->getProgramName (4);

    // Escape runs first: the second round's check that the prompt still offers the old name shows
    // that Escape renamed nothing.
    for (const int key : { juce::KeyPress::escapeKey, juce::KeyPress::returnKey })
    {
        postOnProgramCommand (AlxMessageKind::renamePreset);
        auto* alert = waitForAlert ("Rename preset");
        ASSERT_NE (alert, nullptr) << key;

        auto* text = findInside<juce::TextEditor> (*alert);
        ASSERT_NE (text, nullptr);
        EXPECT_EQ (text->getText(), before) << "it offers the current name";
        typeInto (*text, "Renamed in the prompt");

        pressKey (*alert, juce::KeyPress (key));
        EXPECT_TRUE (pumpUntil ([this] { return nothingLeftOpen(); })) << key;
    }

    // Only the Return round renamed the program.
    EXPECT_EQ (program->getProgramName (4), "Renamed in the prompt");
}

TEST_F (ProductionDialogs, TheMidiSettingsDialogClosesWithEscapeAndItsCallbackRuns)
{
    auto* midiPanel = dynamic_cast<AlxMidiPanel*> (editor->getPanel (AlxQuorvantineEditor::midiSlot));
    ASSERT_NE (midiPanel, nullptr);

    // The settings dialog must show the MIDI device selector inside it.
    midiPanel->showMidiSettings();

    juce::DialogWindow* dialog = nullptr;
    ASSERT_TRUE (pumpUntil ([&dialog] { return (dialog = findDesktopWindow<juce::DialogWindow>()) != nullptr; }));
    EXPECT_EQ (dialog->getName(), AlxMidiPanel::dialogTitle);
    EXPECT_NE (findInside<AlxMidiDeviceSelectorComponent> (*dialog), nullptr);
    EXPECT_TRUE (midiPanel->isShowingMidiSettings());

    // Escape closes the dialog, and isShowingMidiSettings turning false shows its callback ran.
    EXPECT_TRUE (pressKey (*dialog, juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_TRUE (pumpUntil ([midiPanel] { return ! midiPanel->isShowingMidiSettings(); }))
        << "the dialog's callback ran";
    EXPECT_TRUE (pumpUntil ([this] { return nothingLeftOpen(); }));
}
