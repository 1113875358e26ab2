// The editor edited by its user while the audio thread plays: every control is moved, programs
// are switched from the preset selector, both LFOs are shown in turn, and the message thread
// delivers all the while. In every build nothing may crash, lock up or make audio that is not a
// number; run under ThreadSanitizer (the CI's stage does) it shows any race between the editor,
// the message thread and the audio thread.

#include "plugin/AlxHostedFilter.h"
#include "support/AlxGuiTestSupport.h"
#include "ui/AlxParamCombo.h"
#include "ui/AlxParamRadio.h"
#include "ui/AlxParamRotary.h"
#include "ui/AlxParamToggle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 256;

/** Every control of a kind in the component's tree. */
template <typename ControlType>
std::vector<ControlType*> controlsIn (juce::Component& root)
{
    std::vector<ControlType*> found;

    std::function<void (juce::Component&)> visit = [&] (juce::Component& c)
    {
        if (auto* control = dynamic_cast<ControlType*> (&c))
            found.push_back (control);

        for (auto* child : c.getChildren())
            visit (*child);
    };

    visit (root);
    return found;
}

class EditorWhilePlaying : public alxtest::OpenEditorTest
{
protected:
    std::unique_ptr<AlxQuorvantineFilter> createFilter() override
    {
        auto f = makeFilter();
        f->setPlayHead (&playHead);
        f->setRateAndBufferSizeDetails (sampleRate, blockSize);
        f->prepareToPlay (sampleRate, blockSize);
        return f;
    }

    alxtest::PlayingHost playHead { sampleRate, blockSize };
};
} // namespace

TEST_F (EditorWhilePlaying, EveryControlMovedWhileBlocksRunLeavesTheAudioSound)
{
    std::atomic<bool> stop { false };
    std::atomic<long> blocks { 0 }, badSamples { 0 };

    // The host's audio thread, as JUCE's wrapper runs blocks, with a chord held.
    std::thread audio ([&]
                       {
                           juce::AudioBuffer<float> buffer (2, blockSize);
                           juce::MidiBuffer midi;
                           midi.ensureSize (4096);

                           for (long b = 0; ! stop; ++b)
                           {
                               midi.clear();

                               if (b % 32 == 0)
                                   for (int key : { 48, 55, 60, 64 })
                                       midi.addEvent (juce::MidiMessage::noteOn (1, key, (juce::uint8) 90), 0);

                               buffer.clear();

                               {
                                   const juce::ScopedLock sl (filter->getCallbackLock());
                                   filter->processBlock (buffer, midi);
                               }

                               for (int c = 0; c < buffer.getNumChannels(); ++c)
                                   for (int i = 0; i < blockSize; ++i)
                                       if (! std::isfinite (buffer.getSample (c, i)))
                                           ++badSamples;

                               playHead.advance();
                               ++blocks;
                           }
                       });

    const auto rotaries = controlsIn<AlxParamRotary> (*editor);
    const auto combos = controlsIn<AlxParamCombo> (*editor);
    const auto radios = controlsIn<AlxParamRadio> (*editor);
    const auto toggles = controlsIn<AlxParamToggle> (*editor);
    ASSERT_FALSE (rotaries.empty());
    ASSERT_GT (combos.size(), 5u);
    ASSERT_FALSE (radios.empty());

    juce::Random random (42);

    for (int round = 0; round < 12; ++round)
    {
        // Knobs anywhere in their range, as a drag leaves them.
        for (auto* rotary : rotaries)
        {
            auto& knob = rotary->getKnob();
            knob.setValue (knob.getMinimum() + random.nextDouble() * (knob.getMaximum() - knob.getMinimum()),
                           juce::sendNotificationSync);
        }

        // Any item of every list (the preset selector switches the program; a command item, such
        // as "Configure...", asks for a dialog through the recording services).
        for (auto* combo : combos)
        {
            auto& box = combo->getComboBox();

            if (box.getNumItems() > 0)
                box.setSelectedItemIndex (random.nextInt (box.getNumItems()), juce::sendNotificationSync);
        }

        for (auto* radio : radios)
            if (! radio->getButtons().empty())
                radio->buttonClicked (radio->getButtons()[(size_t) random.nextInt ((int) radio->getButtons().size())]);

        for (auto* toggle : toggles)
            if (auto* button = toggle->getButton())
                toggle->buttonClicked (button);

        // The message thread delivers, the views refresh, the editor paints.
        alxtest::pumpMessages();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (40);
        paintToImage (*editor);
    }

    stop = true;
    audio.join();

    EXPECT_GT (blocks.load(), 12);
    EXPECT_EQ (badSamples.load(), 0);
}
