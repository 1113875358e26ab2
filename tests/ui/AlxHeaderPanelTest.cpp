/*
 * Checks the editor's header panel against the transport, program and help modules of one opened
 * editor: the tempo, signature and song-position read-outs, the start and stop buttons, the two
 * menus, the file and rename commands with their dialogs, and the layout. SetUp finds the header
 * and both modules and makes a temporary folder for files the tests write. Changes reach the
 * header through notices that the message thread delivers, so nearly every step is "change,
 * pumpMessages, check". Dialogs never open: services() records each request, and the test answers
 * it with answerFile, answerText or answerMenu.
 */
#include "core/AlxModuleId.h"
#include "core/AlxPresetFile.h"
#include "modules/AlxTransportModule.h"
#include "plugin/AlxHelpModule.h"
#include "plugin/AlxProgramModule.h"
#include "support/AlxGuiTestSupport.h"
#include "ui/AlxHeaderPanel.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace
{
/** A play head that reports a playing host at a fixed tempo and signature. */
struct HostPlayHead : public juce::AudioPlayHead
{
    // Reports tempo and signature but not playing, so a block processed with this play head gives
    // the transport the host's 100 beats per minute and 3/4 while the host stays stopped.
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setBpm (100.0);
        info.setTimeSignature (TimeSignature { 3, 4 });
        info.setIsPlaying (false);
        return info;
    }
};

/** An editor with recording services, its header, and the modules the header works with. */
class HeaderTest : public OpenEditorTest
{
protected:
    // dynamic_cast yields null if the header slot holds any other panel type, and the ASSERT then
    // stops the test before anything dereferences it.
    void SetUp() override
    {
        OpenEditorTest::SetUp();
        header = dynamic_cast<AlxHeaderPanel*> (editor->getPanel (AlxQuorvantineEditor::headerSlot));
        ASSERT_NE (header, nullptr);

        auto* container = filter->getModuleContainer();
        // Both modules come from the filter's container by id. The casts check their types, and
        // the fixture keeps the pointers without ever deleting them.
        transport = dynamic_cast<AlxTransportModule*> (container->findModule (AlxModuleId::transport));
        program = dynamic_cast<AlxProgramModule*> (container->findModule (AlxModuleId::program));
        ASSERT_NE (transport, nullptr);
        ASSERT_NE (program, nullptr);

        // createTempFile only supplies a name in the temporary directory; createDirectory turns it
        // into the folder, and TearDown removes it with everything the tests wrote into it.
        folder = juce::File::createTempFile ("header");
        ASSERT_TRUE (folder.createDirectory());
    }

    void TearDown() override
    {
        // The base tear-down runs first, and the folder is deleted after it.
        OpenEditorTest::TearDown();
        folder.deleteRecursively();
    }

    // Sets the value while holding the parameter's own lock, the same lock floatOf reads under,
    // and marks the user interface as the source. The pump then delivers the notices that refresh
    // the header's read-outs.
    void setFloat (AlxParameter* parameter, float x)
    {
        {
            const juce::ScopedLock sl (parameter->getLock());
            parameter->setFloatValue (x, AlxChangeSource::userInterface, false, true);
        }
        pumpMessages();
    }

    float floatOf (AlxParameter* parameter)
    {
        const juce::ScopedLock sl (parameter->getLock());
        return parameter->getFloatValue();
    }

    /** Types text into a read-out as a user would (the label reports the change at once). */
    void type (juce::Label& label, const juce::String& text)
    {
        // sendNotificationSync runs the label's listeners at once, as when an edit ends. Their
        // parameter change then reaches the header on the following pump.
        label.setText (text, juce::sendNotificationSync);
        pumpMessages();
    }

    void renameProgram (int index, const juce::String& name)
    {
        // The message kind and the change source are combined with a bitwise OR into a single
        // argument.
        program->renameProgram (index, name, AlxMessageKind::valueTextsChanged | AlxChangeSource::userInterface);
        pumpMessages();
    }

    // Takes a snapshot of every program name, so that a whole bank can be compared before and
    // after an operation that must change nothing.
    juce::StringArray programNames()
    {
        juce::StringArray names;

        for (int i = 0; i < program->getNumPrograms(); ++i)
            names.add (program->getProgramName (i));

        return names;
    }

    void postOnProgramCommand (int kind)
    {
        // The kind goes out as a message on the program module's command parameter. Only the pump
        // delivers it, and that delivery is what adds the dialog requests to services().
        program->getCommandParameter()->postMessage (kind);
        pumpMessages();
    }

    AlxHeaderPanel* header = nullptr;
    AlxTransportModule* transport = nullptr;
    AlxProgramModule* program = nullptr;
    juce::File folder;
};
} // namespace

//==============================================================================
TEST_F (HeaderTest, ReadOutsShowTempoSignatureAndTheSongPositionOnlyWhilePlaying)
{
    // Values set on the parameters appear in the read-outs: a tempo always with two decimals, a
    // signature as "numerator/denominator".
    setFloat (transport->getBpmParameter(), 140.5f);
    setFloat (transport->getTimeSigNumeratorParameter(), 7.0f);
    setFloat (transport->getTimeSigDenominatorParameter(), 8.0f);

    EXPECT_EQ (header->getBpmLabel().getText(), "140.50");
    EXPECT_EQ (header->getTimeSignatureLabel().getText(), "7/8");
    EXPECT_TRUE (transport->isArmed());
    // While armed, the position shows both fields as zero, each padded to four characters.
    EXPECT_EQ (header->getSongPositionLabel().getText(), "   0.   0") << "armed";

    transport->postStart();
    pumpMessages();
    ASSERT_TRUE (transport->isPlaying());

    // (quarter notes, 7/8) -> "bar.beat", both from 1: a beat of 7/8 is half a quarter note.
    const std::pair<double, const char*> positions[] = { { 0.25, "   1.   1" }, { 0.5, "   1.   2" }, { 3.5, "   2.   1" }, { 38.0, "  11.   7" } };

    // A beat of 7/8 lasts half a quarter note, so the eighth count is quarters × 2. 0.25 → 0.5
    // eighths → bar 1, beat 1. 0.5 → 1 → beat 2. 3.5 → 7 eighths, one full bar → bar 2, beat 1. 38
    // → 76 = 10 bars of 7 plus 6 → bar 11, beat 7.
    for (const auto& [quarters, text] : positions)
    {
        AlxTransportModule::PositionInfo info;
        {
            // The position is read, edited and stored back under the filter's callback lock, the
            // lock the audio thread holds around processBlock.
            const juce::ScopedLock sl (filter->getCallbackLock());
            info = transport->positionInfo;
            info.ppqPosition = quarters;
            transport->storePositionInfo (info);
        }
        transport->timerCallback(); // the tick refreshes the read-outs whatever changed
        pumpMessages();
        EXPECT_EQ (header->getSongPositionLabel().getText(), text) << quarters;
    }

    // With true, the stop leads from playing to stopped in one call. The start-button test below
    // needs two postStop (false) calls for the same change.
    transport->postStop (true);
    transport->timerCallback();
    pumpMessages();
    ASSERT_TRUE (transport->isStopped());
    EXPECT_EQ (header->getSongPositionLabel().getText(), "   0.   0") << "stopped";
}

TEST_F (HeaderTest, TheSongPositionFollowsAStartOrStopAtOnce)
{
    // No tick in this test: the state's own notice refreshes the read-out.
    ASSERT_TRUE (transport->isArmed());

    // A block of a stopped host while armed: the notices of the first bar and beat come before
    // the start, which then runs on the transport's own clock from that same position.
    HostPlayHead host;
    // The transport processes a single 512-sample block with a stopped host, and this block
    // happens before the start.
    filter->setPlayHead (&host);
    {
        const juce::ScopedLock sl (filter->getCallbackLock());
        transport->processBlock (512);
    }
    pumpMessages();
    EXPECT_EQ (header->getSongPositionLabel().getText(), "   0.   0") << "armed";

    // Clicking start while armed begins playback at once, and the read-out shows bar 1, beat 1
    // without any timer tick.
    header->buttonClicked (&header->getStartButton());
    pumpMessages();
    ASSERT_TRUE (transport->isPlaying());
    EXPECT_EQ (header->getSongPositionLabel().getText(), "   1.   1") << "the first beat of the first bar";

    // Stop from playing returns only to armed, and the position read-out goes back to zeros.
    header->buttonClicked (&header->getStopButton());
    pumpMessages();
    ASSERT_TRUE (transport->isArmed());
    EXPECT_EQ (header->getSongPositionLabel().getText(), "   0.   0") << "stopped back to armed";
    // The play head is a local of this test, so the filter must let go of it before it goes out of
    // scope.
    filter->setPlayHead (nullptr);
}

TEST_F (HeaderTest, ReadOutsAreEditableUnlessTheHostGivesTempoAndSignature)
{
    // With no host supplying values, tempo and signature can be edited with one click. The song
    // position can never be edited.
    EXPECT_TRUE (header->getBpmLabel().isEditableOnSingleClick());
    EXPECT_TRUE (header->getTimeSignatureLabel().isEditableOnSingleClick());
    EXPECT_FALSE (header->getSongPositionLabel().isEditableOnSingleClick());

    HostPlayHead host;
    filter->setPlayHead (&host);
    {
        const juce::ScopedLock sl (filter->getCallbackLock());
        // The block lets the transport see a host that gives tempo and signature. The tick then
        // carries this to the labels, which lose their editability and show the host's 3/4.
        transport->processBlock (512);
    }
    transport->timerCallback(); // the tick refreshes the read-outs
    pumpMessages();

    EXPECT_FALSE (header->getBpmLabel().isEditableOnSingleClick());
    EXPECT_FALSE (header->getTimeSignatureLabel().isEditableOnSingleClick());
    EXPECT_EQ (header->getTimeSignatureLabel().getText(), "3/4");
    // The play head here is also a local, so the filter drops it before it goes out of scope.
    filter->setPlayHead (nullptr);
}

TEST_F (HeaderTest, ATickThatChangesNoTextLeavesAnOpenTempoEditorOpen)
{
    auto& label = header->getBpmLabel();
    // A tick that sets the same text must not touch the label, or the open text editor would
    // close.
    label.showEditor();
    ASSERT_TRUE (label.isBeingEdited());

    transport->timerCallback();
    pumpMessages();
    EXPECT_TRUE (label.isBeingEdited());

    // A tempo that does change replaces the text (and so ends the edit).
    setFloat (transport->getBpmParameter(), 133.0f);
    EXPECT_EQ (label.getText(), "133.00");
}

TEST_F (HeaderTest, TypedTimeSignaturesAndTemposAreReadStrictly)
{
    // One row per typed text. The row says whether it goes into the tempo or the signature
    // read-out, which parameter values should follow, and what the label shows afterwards.
    struct Case
    {
        const char* text;
        bool tempo;
        float expectedFirst, expectedSecond; // tempo, or numerator and denominator
        const char* shown;
    };

    // Each case starts from 120 beats per minute in 4/4.
    const Case cases[] = {
        { "3/8", false, 3, 8, "3/8" },
        { "7", false, 7, 7, "7/7" },
        { "3/8/4", false, 3, 4, "3/4" },
        { "abc", false, 4, 4, "4/4" },
        { "0/4", false, 4, 4, "4/4" },
        { "0/2", false, 4, 2, "4/2" },
        { "5/0", false, 5, 4, "5/4" },
        { " 6 / 8 ", false, 6, 8, "6/8" },
        { "3.5/8", false, 3, 8, "3/8" },
        { "100/4", false, 4, 4, "4/4" },
        { "nan/inf", false, 4, 4, "4/4" },
        { "", false, 4, 4, "4/4" },
        { "140.5", true, 140.5f, 0, "140.50" },
        { " 96 ", true, 96, 0, "96.00" },
        { "nan", true, 120, 0, "120.00" },
        { "inf", true, 120, 0, "120.00" },
        { "-inf", true, 120, 0, "120.00" },
        { "10", true, 120, 0, "120.00" },
        { "1000", true, 120, 0, "120.00" },
        { "1e2", true, 120, 0, "120.00" },
        { "140abc", true, 120, 0, "120.00" },
        { "abc", true, 120, 0, "120.00" },
        { "", true, 120, 0, "120.00" },
    };

    auto* bpm = transport->getBpmParameter();
    auto* numerator = transport->getTimeSigNumeratorParameter();
    auto* denominator = transport->getTimeSigDenominatorParameter();

    for (const auto& c : cases)
    {
        // Every case starts from 120 and 4/4, so a refused input shows up as those values left
        // unchanged.
        setFloat (bpm, 120.0f);
        setFloat (numerator, 4.0f);
        setFloat (denominator, 4.0f);

        auto& label = c.tempo ? header->getBpmLabel() : header->getTimeSignatureLabel();
        type (label, c.text);

        if (c.tempo)
        {
            // Exact float comparison works here because every expected value, 140.5 included, is
            // exactly representable.
            EXPECT_EQ (floatOf (bpm), c.expectedFirst) << '"' << c.text << '"';
        }
        else
        {
            EXPECT_EQ (floatOf (numerator), c.expectedFirst) << '"' << c.text << '"';
            EXPECT_EQ (floatOf (denominator), c.expectedSecond) << '"' << c.text << '"';
        }

        // The label shows the text rebuilt from the parameters, not what was typed: " 6 / 8 "
        // reads back as "6/8".
        EXPECT_EQ (label.getText(), c.shown) << '"' << c.text << '"';
    }
}

TEST_F (HeaderTest, TheStartButtonBlinksWhileArmedIsOnWhilePlayingAndOffWhenStopped)
{
    auto& start = header->getStartButton();
    // The armed, playing and stopped values come from the transport's state domain, and the header
    // reports which of them it shows.
    auto* states = transport->getDomainSet()->getTransportStateDomain();

    ASSERT_TRUE (transport->isArmed());
    EXPECT_TRUE (start.isBlinking());
    EXPECT_EQ (header->getShownTransportState(), states->armed);

    transport->postStart();
    pumpMessages();
    EXPECT_FALSE (start.isBlinking());
    EXPECT_TRUE (start.getToggleState());
    EXPECT_EQ (header->getShownTransportState(), states->playing);

    // Stop steps back: playing -> armed -> stopped.
    transport->postStop (false);
    pumpMessages();
    EXPECT_TRUE (start.isBlinking());
    EXPECT_EQ (header->getShownTransportState(), states->armed);

    transport->postStop (false);
    pumpMessages();
    EXPECT_FALSE (start.isBlinking());
    EXPECT_FALSE (start.getToggleState());
    EXPECT_EQ (header->getShownTransportState(), states->stopped);

    // Stopped -> armed by the start button (0x1806), and the stop button stops again.
    header->buttonClicked (&start);
    pumpMessages();
    EXPECT_TRUE (start.isBlinking());

    // From armed, stop steps back to stopped and the blinking ends.
    header->buttonClicked (&header->getStopButton());
    pumpMessages();
    EXPECT_TRUE (transport->isStopped()) << "armed steps back to stopped";
    EXPECT_FALSE (start.isBlinking());
}

TEST_F (HeaderTest, TheMenusPostTheirKindsOnTheRightCommandParameter)
{
    auto* help = dynamic_cast<AlxHelpModule*> (filter->getModuleContainer()->findModule (AlxModuleId::help));
    ASSERT_NE (help, nullptr);

    RecordingSink programSink, helpSink;
    // One recording sink sits on each module's command parameter, so the test can tell which
    // module received a posted kind.
    program->getCommandParameter()->addSink (&programSink);
    help->getCommandParameter()->addSink (&helpSink);

    struct Case
    {
        bool fileMenu;
        int itemId;
        int kind;
    };

    // Item id 0 stands for a menu dismissed without a choice, and it must post nothing on either
    // parameter.
    const Case cases[] = {
        { true, 110, 0x1006 }, { true, 111, 0x0E06 }, { true, 120, 0x0F06 }, { true, 121, 0x0D06 }, { true, 130, 0x1106 },
        { false, 210, 0x0C06 }, { false, 220, 0x1306 }, { false, 230, 0x1406 }, { false, 240, 0x1506 }, { false, 260, 0x0B06 },
        { true, 0, 0 }, { false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        programSink.received.clear();
        helpSink.received.clear();

        header->buttonClicked (c.fileMenu ? &header->getFileButton() : &header->getHelpButton());
        // Each round expects exactly one recorded menu, attached to the button that opened it. So
        // the menu answered in the round before must not remain in the list.
        ASSERT_EQ (services().menus.size(), 1u);
        EXPECT_EQ (services().menus.front().target.getComponent(), c.fileMenu ? &header->getFileButton() : &header->getHelpButton());
        services().answerMenu (c.itemId);
        pumpMessages (1);

        auto& expected = c.fileMenu ? programSink : helpSink;
        auto& other = c.fileMenu ? helpSink : programSink;
        // The kind arrives only on the sink of the module that owns the menu, and the other sink
        // stays empty.
        EXPECT_EQ (expected.kinds(), c.kind != 0 ? std::vector<int> { c.kind } : std::vector<int> {}) << c.itemId;
        EXPECT_TRUE (other.received.empty()) << c.itemId;

        // What the file commands start (dialogs) is not under test here.
        services().fileCallbacks.clear();
        services().fileRequests.clear();
        services().textRequests.clear();
    }

    // Both sinks are locals, so they come off the parameters before the test returns.
    program->getCommandParameter()->removeSink (&programSink);
    help->getCommandParameter()->removeSink (&helpSink);
}

TEST_F (HeaderTest, TheMenusListTheirItems)
{
    // The menus are built by static functions, so their items are checked without opening them.
    const auto file = menuItems (AlxHeaderPanel::createFileMenu());
    const auto help = menuItems (AlxHeaderPanel::createHelpMenu());

    const std::vector<std::pair<int, juce::String>> fileItems { { 110, "Load Preset Bank..." }, { 111, "Load Preset..." },
                                                                { 120, "Save Preset Bank As..." }, { 121, "Save Preset As..." },
                                                                { 130, "Rename Preset..." } };
    const std::vector<std::pair<int, juce::String>> helpItems { { 210, "Help..." }, { 220, "Product home" }, { 230, "Online manual" },
                                                                { 240, "Latest updates" }, { 260, "About..." } };

    // Checking the sizes first keeps the indexed loops below within both vectors.
    ASSERT_EQ (file.size(), fileItems.size());
    ASSERT_EQ (help.size(), helpItems.size());

    for (size_t i = 0; i < fileItems.size(); ++i)
        EXPECT_EQ (std::make_pair (file[i].id, file[i].text), fileItems[i]);

    for (size_t i = 0; i < helpItems.size(); ++i)
        EXPECT_EQ (std::make_pair (help[i].id, help[i].text), helpItems[i]);
}

TEST_F (HeaderTest, EachFileCommandFromTheProgramModuleRunsItsOperationOnce)
{
    struct Case
    {
        int kind;
        bool saving;
        const char* title;
        const char* pattern;
    };

    const Case cases[] = {
        { 0x0D06, true, "Save Preset (*.fxp)", "*.fxp" },
        { 0x0E06, false, "Load Preset (*.fxp)", "*.fxp" },
        { 0x0F06, true, "Save Preset Bank (*.fxb)", "*.fxb" },
        { 0x1006, false, "Load Preset Bank (*.fxb)", "*.fxb" },
    };

    for (const auto& c : cases)
    {
        // Each kind leads to exactly one file request, with save or load, the title and the file
        // pattern set as the table gives them. The empty answer ends the request before the next
        // kind is posted.
        postOnProgramCommand (c.kind);
        ASSERT_EQ (services().fileRequests.size(), 1u) << c.title;
        EXPECT_EQ (services().fileRequests[0].forSaving, c.saving);
        EXPECT_EQ (services().fileRequests[0].title, c.title);
        EXPECT_EQ (services().fileRequests[0].patterns, c.pattern);
        services().answerFile ({});
        services().fileRequests.clear();
    }

    postOnProgramCommand (0x1106);
    // The rename kind asks for text rather than a file. Answering with nullopt cancels it.
    ASSERT_EQ (services().textRequests.size(), 1u);
    services().answerText (std::nullopt);

    // The same kinds from another sender, or another low byte, start nothing.
    auto* help = filter->getModuleContainer()->findModule (AlxModuleId::help);
    // These four messages differ from the accepted ones in sender, parameter or kind, and none of
    // them may lead to any request or menu.
    help->getCommandParameter()->postMessage (0x0E06);
    program->getProgramParameter()->postMessage (0x0E06);
    program->getCommandParameter()->postMessage (0x0E05);
    program->getCommandParameter()->postMessage (0x1206);
    pumpMessages();
    EXPECT_TRUE (services().fileRequests.empty());
    EXPECT_TRUE (services().textRequests.empty());
    EXPECT_TRUE (services().menus.empty());
}

TEST_F (HeaderTest, TheFileDialogsStartFromTheRememberedFileOrUntitledBesideThePlugin)
{
    // With nothing remembered, the suggested file is "untitled.fxp" in the folder of the running
    // executable. The test first makes sure no such file exists.
    const auto untitled = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getChildFile ("untitled.fxp");
    ASSERT_FALSE (untitled.exists());
    EXPECT_EQ (header->getLastUsedFile (".fxp"), untitled.getFullPathName());

    postOnProgramCommand (AlxMessageKind::savePreset);
    EXPECT_EQ (services().fileRequests.back().initialFile, untitled);
    postOnProgramCommand (AlxMessageKind::loadPreset);
    // A save dialog starts at the remembered file itself, and a load dialog starts at that file's
    // folder.
    EXPECT_EQ (services().fileRequests.back().initialFile, untitled.getParentDirectory());
    // Both requests from above are still open, so each one receives an answer.
    services().answerFile ({});
    services().answerFile ({});

    // A save remembers the file for its own operation, whatever the file is called.
    const auto saved = folder.getChildFile ("no extension");
    postOnProgramCommand (AlxMessageKind::savePreset);
    services().answerFile (saved);
    ASSERT_TRUE (saved.existsAsFile());
    // The remembered path is stored in the program module's properties under a key per extension.
    // A save to an .fxp operation leaves the .fxb entry unchanged.
    EXPECT_EQ (program->getProperties()->getValue ("lastUsedFileNameWinfxp"), saved.getFullPathName());
    EXPECT_EQ (header->getLastUsedFile (".fxp"), saved.getFullPathName());
    EXPECT_NE (header->getLastUsedFile (".fxb"), saved.getFullPathName());

    postOnProgramCommand (AlxMessageKind::savePreset);
    EXPECT_EQ (services().fileRequests.back().initialFile, saved);
    postOnProgramCommand (AlxMessageKind::loadPreset);
    // Now that a file is remembered, the load dialog opens in the temporary folder that holds it.
    EXPECT_EQ (services().fileRequests.back().initialFile, folder);
}

TEST_F (HeaderTest, ASavedPresetLoadedIntoAFreshInstanceRestoresTheProgram)
{
    const auto file = folder.getChildFile ("mine.fxp");
    renameProgram (program->getProgramIndex(), "Mine");

    auto* trigger = filter->getModuleContainer()->findModule (AlxModuleId::trigger);
    // The trigger module's first current-program parameter is set to the fourth value of its
    // domain, under its lock. The fresh instance must show the same index after the load.
    auto* step = trigger->getCurrentProgramParameter (0);
    AlxValue* chosen = nullptr;
    {
        const juce::ScopedLock sl (step->getLock());
        chosen = step->getDomain()->getValueAt (3);
        step->setValue (chosen, AlxChangeSource::userInterface, false, true);
    }
    pumpMessages();

    postOnProgramCommand (AlxMessageKind::savePreset);
    services().answerFile (file);
    ASSERT_TRUE (file.existsAsFile());
    // No message box means the save reported no error.
    EXPECT_TRUE (services().messageBoxes.isEmpty());

    // A fresh instance, its program 5, loaded through its own header.
    auto otherFilter = makeFilter();
    auto otherEditor = openEditor (*otherFilter);
    auto* otherProgram = otherFilter->getModuleContainer()->getProgramModule();
    // The other instance is switched to program 5 before the load, so the file's contents must
    // land in whatever program is current there.
    otherProgram->setCurrentProgram (5, AlxChangeSource::userInterface);
    pumpMessages();
    ASSERT_EQ (otherProgram->getProgramIndex(), 5);

    otherProgram->getCommandParameter()->postMessage (AlxMessageKind::loadPreset);
    pumpMessages();
    // The other editor has its own recording services, and its file request appears only there.
    auto& otherServices = servicesOf (*otherEditor);
    ASSERT_EQ (otherServices.fileRequests.size(), 1u);
    otherServices.answerFile (file);
    pumpMessages();

    EXPECT_TRUE (otherServices.messageBoxes.isEmpty());
    EXPECT_EQ (otherProgram->getProgramName (5), "Mine");
    auto* otherStep = otherFilter->getModuleContainer()->findModule (AlxModuleId::trigger)->getCurrentProgramParameter (0);
    const juce::ScopedLock sl (otherStep->getLock());
    // The step parameter is read under its own lock, as it was set in the saving instance.
    EXPECT_EQ (otherStep->getValueIndex(), 3);
    EXPECT_EQ (otherProgram->getProperties()->getValue ("lastUsedFileNameWinfxp"), file.getFullPathName());
}

TEST_F (HeaderTest, ADamagedFileShowsTheErrorAndChangesNothing)
{
    const auto goodBank = folder.getChildFile ("good.fxb");
    // One good bank is saved, and the damaged files are all derived from its bytes.
    ASSERT_TRUE (filter->saveBankToFile (goodBank));

    juce::MemoryBlock bankBytes;
    ASSERT_TRUE (goodBank.loadFileAsData (bankBytes));

    const auto write = [this] (const char* name, const void* data, size_t size)
    {
        const auto file = folder.getChildFile (name);
        file.replaceWithData (data, size);
        return file;
    };

    // A bank file whose document names another product: readable, but refused by the gate.
    auto foreign = bankBytes.toString().replace ("quorvantine", "somethingelse");

    // Cut to 100 bytes, cut to half, plain text, a 12-byte header alone, a bank from another
    // product, and a path that is never written. Every one of them must fail in the same way.
    const std::vector<juce::File> damaged {
        write ("truncated.fxb", bankBytes.getData(), 100),
        write ("half.fxb", bankBytes.getData(), bankBytes.getSize() / 2),
        write ("text.fxb", "just some text, no bank at all", 30),
        write ("wrongmagic.fxb", "CcnK\0\0\0\x10" "FPCh", 12),
        write ("foreign.fxb", foreign.toRawUTF8(), foreign.getNumBytesAsUTF8()),
        folder.getChildFile ("missing.fxb"),
    };

    const auto remembered = folder.getChildFile ("earlier.fxb").getFullPathName();
    // A remembered bank path and a renamed program 7 are the state that no failed load may change.
    header->setLastUsedFile (".fxb", remembered);
    renameProgram (7, "Kept");
    const auto namesBefore = programNames();

    for (const auto& file : damaged)
    {
        services().messageBoxes.clear();
        postOnProgramCommand (AlxMessageKind::loadBank);
        services().answerFile (file);
        pumpMessages();

        // Each failure shows exactly one message box with this text. The program names and the
        // remembered .fxb path stay as they were before the load.
        EXPECT_EQ (services().messageBoxes, juce::StringArray ("Error: Could not read from the specified file.")) << file.getFileName();
        EXPECT_EQ (programNames(), namesBefore) << file.getFileName();
        EXPECT_EQ (header->getLastUsedFile (".fxb"), remembered) << file.getFileName();
    }

    // The same for one preset.
    services().messageBoxes.clear();
    postOnProgramCommand (AlxMessageKind::loadPreset);
    // damaged[2] is the plain-text file, this time loaded as a single preset.
    services().answerFile (damaged[2]);
    EXPECT_EQ (services().messageBoxes, juce::StringArray ("Error: Could not read from the specified file."));
    EXPECT_EQ (programNames(), namesBefore);
}

TEST_F (HeaderTest, AnUnwritablePathShowsTheErrorAndKeepsTheRememberedFile)
{
    const auto remembered = folder.getChildFile ("earlier.fxp").getFullPathName();
    header->setLastUsedFile (".fxp", remembered);

    for (const int kind : { AlxMessageKind::savePreset, AlxMessageKind::saveBank })
    {
        services().messageBoxes.clear();
        postOnProgramCommand (kind);
        // The file sits in a folder that does not exist, so writing it fails for both save kinds.
        // The remembered .fxp path stays in place.
        services().answerFile (folder.getChildFile ("no such folder").getChildFile ("x.fxp"));
        EXPECT_EQ (services().messageBoxes, juce::StringArray ("Error: Could not write to the specified file.")) << kind;
        EXPECT_EQ (header->getLastUsedFile (".fxp"), remembered);
    }
}

TEST_F (HeaderTest, AChooserAnsweredAfterTheEditorClosedStillLoadsTheFile)
{
    const auto file = folder.getChildFile ("bank.fxb");
    renameProgram (3, "Saved");
    ASSERT_TRUE (filter->saveBankToFile (file));
    renameProgram (3, "Changed");

    postOnProgramCommand (AlxMessageKind::loadBank);

    // The services go with the editor: keep the answer.
    auto& recorded = services();
    ASSERT_EQ (recorded.fileCallbacks.size(), 1u);
    // The callback is moved out of the services, which are destroyed with the editor on the next
    // line.
    auto answer = std::move (recorded.fileCallbacks.front());
    editor.reset();

    // The answer still loads the bank after the editor is gone, restores program 3 and remembers
    // the file.
    answer (file);
    pumpMessages();
    EXPECT_EQ (program->getProgramName (3), "Saved");
    EXPECT_EQ (program->getProperties()->getValue ("lastUsedFileNameWinfxb"), file.getFullPathName());

    // A failure with the editor gone shows nothing and changes nothing.
    answer (folder.getChildFile ("missing.fxb"));
    EXPECT_EQ (program->getProgramName (3), "Saved");
}

TEST_F (HeaderTest, RenameAppliesToTheProgramCurrentWhenTheDialogOpened)
{
    RecordingSink sink;
    // A sink on the program parameter catches the notice that a rename sends.
    program->getProgramParameter()->addSink (&sink);

    program->setCurrentProgram (2, AlxChangeSource::userInterface);
    pumpMessages();
    const auto before = programNames();

    postOnProgramCommand (AlxMessageKind::renamePreset);
    ASSERT_EQ (services().textRequests.size(), 1u);
    // The text request copies the title, the message, the current name as the starting text, the
    // padded button texts and a question icon.
    const auto& request = services().textRequests.front().request;
    EXPECT_EQ (request.title, "Rename preset");
    EXPECT_EQ (request.message, "New preset name:");
    EXPECT_EQ (request.initialText, before[2]);
    EXPECT_EQ (request.okText, "      OK      ");
    EXPECT_EQ (request.cancelText, "   Cancel   ");
    EXPECT_EQ (request.icon, juce::MessageBoxIconType::QuestionIcon);

    // The host selects another program meanwhile.
    filter->setCurrentProgram (9);
    // Clearing the sink here leaves only the notices caused by the rename.
    sink.received.clear();
    services().answerText (juce::String ("Renamed"));
    pumpMessages();

    EXPECT_EQ (program->getProgramName (2), "Renamed");
    EXPECT_EQ (program->getProgramName (9), before[9]);
    // Among the notices from the rename, the sink must see this kind.
    EXPECT_NE (std::find (sink.kinds().begin(), sink.kinds().end(), 0x0502), sink.kinds().end());

    // Cancel changes nothing; an empty name is a name.
    postOnProgramCommand (AlxMessageKind::renamePreset);
    services().answerText (std::nullopt);
    EXPECT_EQ (program->getProgramName (9), before[9]);

    // This dialog opens while program 9 is current, so the empty name is applied to program 9.
    postOnProgramCommand (AlxMessageKind::renamePreset);
    services().answerText (juce::String());
    EXPECT_NE (program->getProgramName (9), before[9]) << "renamed to nothing (a value without a name reads as its position)";

    program->getProgramParameter()->removeSink (&sink);
}

TEST_F (HeaderTest, LaysOutItsWidgetsFromTheSelectorsHeight)
{
    // The header is laid out at width 539 and its preferred height of 29. The expected bounds
    // below follow from that size.
    header->setBounds (0, 0, 539, header->getPreferredHeight());
    EXPECT_EQ (header->getPreferredHeight(), 29);
    EXPECT_EQ (header->getPreferredWidth(), 800);

    // The preset selector begins 20 pixels to the left of the header. The read-outs follow the
    // start button without gaps; the help and file buttons sit at the right.
    const std::pair<juce::Component*, juce::Rectangle<int>> expected[] = {
        { header->getPresetSelector(), { -20, 5, 250, 19 } },
        { &header->getStopButton(), { 240, 5, 26, 19 } },
        { &header->getStartButton(), { 266, 5, 26, 19 } },
        { &header->getBpmLabel(), { 292, 6, 45, 17 } },
        { &header->getTimeSignatureLabel(), { 338, 6, 45, 17 } },
        { &header->getSongPositionLabel(), { 384, 6, 55, 17 } },
        { &header->getIndicatorLabel(), { 434, 11, 3, 3 } },
        { &header->getHelpButton(), { 499, 5, 30, 19 } },
        { &header->getFileButton(), { 470, 5, 30, 19 } },
    };

    for (const auto& [component, bounds] : expected)
        EXPECT_EQ (component->getBounds(), bounds) << component->getName();

    // The read-out box: square where it meets the start button, round at its right end.
    const auto image = paintToImage (*header);
    const auto boxColour = header->findColour (juce::ComboBox::backgroundColourId);
    // Colours count as the same when every channel differs by less than 8, which allows for
    // anti-aliasing.
    const auto near = [] (juce::Colour a, juce::Colour b)
    { return std::abs (a.getRed() - b.getRed()) < 8 && std::abs (a.getGreen() - b.getGreen()) < 8 && std::abs (a.getBlue() - b.getBlue()) < 8; };

    // x 292 is where the tempo label starts, at the top edge of the box. 441 lies past the
    // position label's end at 439 but still inside the box, and at 443 the rounded top-right
    // corner leaves the background showing.
    EXPECT_TRUE (near (image.getPixelAt (292, 5), boxColour)) << "top left corner is square";
    EXPECT_TRUE (near (image.getPixelAt (441, 14), boxColour)) << "right end";
    EXPECT_FALSE (near (image.getPixelAt (443, 5), boxColour)) << "top right corner is round";
}

TEST_F (HeaderTest, ARedIndicatorGoesBackToTheReadOutBackground)
{
    auto& dot = header->getIndicatorLabel();
    // The dot is painted red by hand, and the tempo change that follows goes through the header.
    // Afterwards the dot's background must be the read-out box colour again.
    dot.setColour (juce::Label::backgroundColourId, juce::Colour (0xffff0000));
    setFloat (transport->getBpmParameter(), 99.0f);
    EXPECT_EQ (dot.findColour (juce::Label::backgroundColourId), header->findColour (juce::ComboBox::backgroundColourId));
}
