// State saves while the audio thread plays: the values are copied under the callback lock and
// the text is written from the copy afterwards, so that no block waits for a save; what is
// written is the same text, and one whole state, whatever runs meanwhile.

#include "plugin/AlxFilter.h"
#include "plugin/AlxHostedFilter.h"
#include "plugin/AlxQuorvantineModule.h"
#include "plugin/AlxStateTestSupport.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <set>
#include <string>
#include <thread>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
using alxtest::bytesOf;

std::string bytesOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return bytesOf (block);
}

/** Host values that differ from the factory's in several programs, renamed programs, and
    program 7 current.
*/
void editSeveralPrograms (AlxFilter& filter)
{
    for (int program : { 0, 3, 7, 127 })
    {
        filter.setCurrentProgram (program);

        for (int i = 0; i < filter.getNumParameters(); i += 2)
            filter.setParameter (i, (float) ((program + i) % 11) / 10.0f);

        filter.changeProgramName (program, "Edited " + juce::String (program));
    }

    filter.setCurrentProgram (7);
    alxtest::pumpMessages();
}

/** The four ways a state is saved, each into bytes. */
struct SaveKind
{
    const char* name;
    std::function<std::string (AlxFilter&, const juce::File&)> save;
};

const SaveKind saveKinds[] {
    { "host bank chunk",
      [] (AlxFilter& f, const juce::File&)
      {
          juce::MemoryBlock chunk;
          f.getStateInformation (chunk);
          return bytesOf (chunk);
      } },
    { "host program chunk",
      [] (AlxFilter& f, const juce::File&)
      {
          juce::MemoryBlock chunk;
          f.getCurrentProgramStateInformation (chunk);
          return bytesOf (chunk);
      } },
    { "bank file", [] (AlxFilter& f, const juce::File& file)
      {
          EXPECT_TRUE (f.saveBankToFile (file));
          return bytesOf (file);
      } },
    { "program file", [] (AlxFilter& f, const juce::File& file)
      {
          EXPECT_TRUE (f.saveProgramToFile (f.getCurrentProgram(), file));
          return bytesOf (file);
      } },
};

/** The root, with a seam inside the writing of the text: its extension is the first element
    written, after the values have been copied.
*/
class SeamRoot : public AlxQuorvantineModule
{
public:
    using AlxQuorvantineModule::AlxQuorvantineModule;

    std::unique_ptr<juce::XmlElement> createExtensionXml (bool currentProgramOnly, int program) const override
    {
        if (whileWriting)
            whileWriting();

        return AlxQuorvantineModule::createExtensionXml (currentProgramOnly, program);
    }

    std::function<void()> whileWriting;
};

class SeamFilter : public AlxQuorvantineFilter
{
public:
    AlxModule* createRootModule() override { return root = new SeamRoot (getModuleContainer()); }

    SeamRoot* root = nullptr;
};
} // namespace

TEST (AlxStateSave, EveryKindOfSaveWritesTheTextTheTreeWritesWithoutASnapshot)
{
    auto filter = alxtest::makeFilterAsVstWrapperDoes();
    editSeveralPrograms (*filter);
    auto* root = filter->getModuleContainer()->getRootModule();
    ASSERT_EQ (filter->getCurrentProgram(), 7);

    const auto folder = juce::File::createTempFile ("statesave");
    ASSERT_TRUE (folder.createDirectory());

    // The tree's own writers, called directly, read every value live under its lock: the text
    // as it has always been written.
    juce::MemoryBlock bank, program;
    root->getBankState (bank);
    root->getProgramState (7, program);
    ASSERT_TRUE (root->saveBankFile (folder.getChildFile ("direct.fxb")));
    ASSERT_TRUE (root->saveProgramFile (7, folder.getChildFile ("direct.fxp")));

    const std::string expected[] { bytesOf (bank), bytesOf (program), bytesOf (folder.getChildFile ("direct.fxb")),
                                   bytesOf (folder.getChildFile ("direct.fxp")) };

    ASSERT_NE (expected[0].find ("Edited 127"), std::string::npos) << "the edits are in the bank";

    for (size_t k = 0; k < std::size (saveKinds); ++k)
        EXPECT_EQ (saveKinds[k].save (*filter, folder.getChildFile ("saved")), expected[k]) << saveKinds[k].name;

    folder.deleteRecursively();
}

TEST (AlxStateSave, BlocksRunAndParametersChangeWhileASaveWritesItsText)
{
    SeamFilter filter;
    filter.initialise();
    filter.prepareToPlay (48000.0, 64);
    alxtest::pumpMessages();

    const auto folder = juce::File::createTempFile ("statesave");
    ASSERT_TRUE (folder.createDirectory());
    constexpr int hostIndex = 0;

    for (const auto& kind : saveKinds)
    {
        filter.setParameter (hostIndex, 0.0f);
        const float before = filter.getParameter (hostIndex);
        const auto savedBefore = kind.save (filter, folder.getChildFile ("before"));

        // Inside the writing of the text, a block as the host's audio thread runs it (it takes
        // the callback lock, or would wait for it), and a host change of a value.
        bool blockRan = false;
        float changed = before;

        filter.root->whileWriting = [&]
        {
            std::thread audio ([&]
                               {
                                   const juce::ScopedTryLock sl (filter.getCallbackLock());

                                   if (! sl.isLocked())
                                       return;

                                   juce::AudioBuffer<float> buffer (2, 64);
                                   juce::MidiBuffer midi;
                                   filter.processBlock (buffer, midi);
                                   filter.setParameter (hostIndex, 1.0f);
                                   changed = filter.getParameter (hostIndex);
                                   blockRan = true;
                               });
            audio.join();
        };

        const auto saved = kind.save (filter, folder.getChildFile ("during"));
        filter.root->whileWriting = nullptr;

        EXPECT_TRUE (blockRan) << kind.name << ": the block waited for the save";
        EXPECT_NE (changed, before) << kind.name;
        EXPECT_EQ (saved, savedBefore) << kind.name << ": the save writes the values as they were copied";
        EXPECT_NE (kind.save (filter, folder.getChildFile ("after")), savedBefore) << kind.name << ": the next save has the change";
    }

    folder.deleteRecursively();
    filter.releaseResources();
    alxtest::pumpMessages();
}

TEST (AlxStateSave, SavesRacingWithLoadsAndProgramChangesWriteOneWholeState)
{
    auto filter = alxtest::makeFilterAsVstWrapperDoes();

    juce::MemoryBlock factory, edited;
    filter->getStateInformation (factory);
    editSeveralPrograms (*filter);
    filter->getStateInformation (edited);
    ASSERT_NE (bytesOf (factory), bytesOf (edited));

    auto load = [&] (const juce::MemoryBlock& bank) { filter->setStateInformation (bank.getData(), (int) bank.getSize()); };

    // What each racing change leaves: the two banks loaded, the edited bank with program 3 or 7.
    const std::vector<juce::MemoryBlock> banks { factory, edited };
    std::set<std::string> afterLoads, afterProgramChanges;

    for (auto& bank : banks)
    {
        load (bank);
        afterLoads.insert (saveKinds[0].save (*filter, {}));
    }

    for (int program : { 3, 7 })
    {
        filter->setCurrentProgram (program);
        afterProgramChanges.insert (saveKinds[0].save (*filter, {}));
    }

    ASSERT_EQ (afterLoads, (std::set<std::string> { bytesOf (factory), bytesOf (edited) })) << "a loaded bank is saved as it was";
    ASSERT_EQ (afterProgramChanges.size(), 2u);

    struct Race
    {
        const char* name;
        std::function<void (int)> change;
        const std::set<std::string>& wholeStates;
    };

    const Race races[] {
        { "bank loads", [&] (int i) { load (banks[(size_t) i % 2]); }, afterLoads },
        { "program changes", [&] (int i) { filter->setCurrentProgram (i % 2 == 0 ? 3 : 7); }, afterProgramChanges },
    };

    for (const auto& race : races)
    {
        load (edited);
        constexpr int rounds = 40;
        std::atomic<int> running { 2 };
        int saves = 0, whole = 0;

        std::thread changer ([&]
                             {
                                 for (int i = 0; i < rounds; ++i)
                                     race.change (i);

                                 --running;
                             });

        std::thread saver ([&]
                           {
                               for (; saves < rounds; ++saves)
                                   whole += race.wholeStates.count (saveKinds[0].save (*filter, {})) > 0 ? 1 : 0;

                               --running;
                           });

        // The message thread meanwhile.
        while (running > 0)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);

        saver.join();
        changer.join();
        alxtest::pumpMessages();

        EXPECT_EQ (whole, saves) << race.name << ": every save is one of the whole states";
    }
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
