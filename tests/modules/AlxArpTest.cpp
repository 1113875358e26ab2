/*
 * Unit tests of the arpeggiator module, its three domains, and the note helpers it works on, all
 * driven through public calls rather than through a host. The fixture builds one module in a
 * container and pumps messages after creating it and after destroying it. Its in and out note sets
 * are shared by the cases within a test, and each case refills them. The helper set picks a
 * parameter value by its display text under the parameter's lock, as a host would, and notesOn
 * reads a set back in ascending order for comparison. The final test drives the note mask from an
 * LFO through the Mod-Arp parameter.
 */
#include "core/AlxModuleContainer.h"
#include "modules/AlxArpModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "core/AlxModuleId.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/** Selects the value with this text, as the host would. */
void set (AlxParameter* parameter, const juce::String& text, bool notify = false)
{
    // An ASSERT here returns only from this helper, not from the calling test, which goes on with
    // the failure recorded.
    ASSERT_NE (parameter, nullptr);
    const juce::ScopedLock sl (parameter->getLock());
    auto* value = parameter->getDomain()->findByText (text);
    ASSERT_NE (value, nullptr) << text;
    // The change is marked as coming from the host; notify stays false unless a test needs
    // listeners to hear it, as the LFO test does when it sets the level.
    parameter->setValue (value, AlxChangeSource::host, false, notify);
}

/** The notes of a set, ascending. */
std::vector<int> notesOn (const AlxNoteSet& set)
{
    std::vector<int> notes;
    // forEach visits the notes in ascending order, as the AlxNoteSet test checks, so the vector
    // compares directly with sorted expectations.
    set.forEach ([&] (int n) { notes.push_back (n); });
    return notes;
}

void hold (AlxNoteSet& set, std::initializer_list<int> notes)
{
    for (int n : notes)
        set.add (n);
}

class ArpModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        arp = std::make_unique<AlxArpModule> (&container);
        arp->initialise();
        alxtest::pumpMessages();
    }

    void TearDown() override
    {
        arp.reset();
        alxtest::pumpMessages();
    }

    AlxModuleContainer container;
    std::unique_ptr<AlxArpModule> arp;
    AlxNoteSet in, out;
};

// Collects each value's short text, or its list text when listTexts is set, in stored order.
juce::StringArray texts (const AlxDomain* domain, bool listTexts)
{
    juce::StringArray result;
    for (auto* v : domain->getValues())
        result.add (listTexts ? v->getListText() : v->getText());
    return result;
}

std::vector<double> numbers (const AlxDomain* domain)
{
    std::vector<double> result;
    for (auto* v : domain->getValues())
        result.push_back (v->getNumber());
    return result;
}
} // namespace

//==============================================================================
TEST (AlxArpDomains, HoldTheDoublingFlagsAndNoteMasksInStoredOrder)
{
    AlxArpDomainSet set;
    ASSERT_EQ (set.getDomains().size(), 3u);

    auto* doubling = set.getDoublingDomain();
    EXPECT_EQ (set.getDomain (1), doubling);
    EXPECT_EQ (doubling->getName(), "Doubling");
    EXPECT_EQ (doubling->getLongName(), "Doubling");
    EXPECT_EQ (doubling->getDescription(), "Controls doubling of notes within the chord");
    EXPECT_EQ (doubling->getKind(), AlxDomainKind::combo);
    EXPECT_EQ (texts (doubling, false), juce::StringArray ({ "None", "Oct", "5th", "4th", "Oct+5th", "Oct+4th", "5th+4th", "Oct+5+4" }));
    EXPECT_EQ (texts (doubling, true), juce::StringArray ({ "No doubling", "Add octave below", "Add 5th above", "Add 4th below", "Add oct+5th",
                                                            "Add oct+4th", "Add 5th+4th", "Add oct+5th+4th" }));
    // Each single doubling has its own number (Oct 64, 5th 32, 4th 16), and each combination is
    // their sum, so Oct+5th is 96 and Oct+5+4 is 112.
    EXPECT_EQ (numbers (doubling), (std::vector<double> { 0, 64, 32, 16, 96, 80, 48, 112 }));
    EXPECT_EQ (doubling->getDefaultValue()->getText(), "None");

    auto* arpeggio = set.getArpeggioDomain();
    EXPECT_EQ (set.getDomain (2), arpeggio);
    EXPECT_EQ (arpeggio->getName(), "Arp mask");
    EXPECT_EQ (arpeggio->getLongName(), "Arpeggio note mask");
    EXPECT_EQ (arpeggio->getDescription(), "Controls the current mask of active notes in the arpeggiated note sequence.\n"
                                           "Modulate this with an LFO to obtain an arpeggio effect.");
    EXPECT_EQ (arpeggio->getKind(), AlxDomainKind::combo);
    EXPECT_EQ (texts (arpeggio, false), juce::StringArray ({ "None", "1", "2", "3", "4", "1+2", "1+3", "1+4", "2+3", "2+4", "3+4",
                                                             "1+2+3", "1+2+4", "1+3+4", "2+3+4", "1+2+3+4", "All" }));
    EXPECT_EQ (texts (arpeggio, true), juce::StringArray ({ "No notes", "Note 1", "Note 2", "Note 3", "Note 4", "Note 1+2", "Note 1+3",
                                                            "Note 1+4", "Note 2+3", "Note 2+4", "Note 3+4", "Note 1+2+3", "Note 1+2+4",
                                                            "Note 1+3+4", "Note 2+3+4", "Note 1+2+3+4", "All notes" }));
    // Mask numbers are bit sets over chord places: "1" is 1, "2" is 2, "3" is 4, "4" is 8, and a
    // combination adds its bits, so "1+3" is 5. "All" is 511, bits 0 to 8.
    EXPECT_EQ (numbers (arpeggio), (std::vector<double> { 0, 1, 2, 4, 8, 3, 5, 9, 6, 10, 12, 7, 11, 13, 14, 15, 511 }));
    EXPECT_EQ (arpeggio->getDefaultValue()->getText(), "All");

    // In all three domains, id and index equal the stored place and position runs i / n, so the
    // ninth of the 17 masks, at i = 8, sits near 0.47.
    for (auto* domain : set.getDomains())
    {
        const int n = domain->getNumValues();
        for (int i = 0; i < n; ++i)
        {
            auto* v = domain->getValueAt (i);
            EXPECT_EQ (v->getId(), i) << domain->getName();
            EXPECT_EQ (v->getIndex(), i) << domain->getName();
            EXPECT_NEAR (v->getPosition(), (double) i / n, 1.0e-6) << domain->getName();

            // Only voicing values carry descriptions; the other two domains leave every
            // description empty.
            if (domain != set.getVoicingDomain())
            {
                EXPECT_EQ (v->getDescription(), "") << domain->getName();
            }
        }
    }
}

TEST (AlxArpDomains, KeepTheVoicingOffsetsPerChordPlace)
{
    AlxArpDomainSet set;
    auto* voicing = set.getVoicingDomain();

    EXPECT_EQ (set.getDomain (0), voicing);
    EXPECT_EQ (voicing->getName(), "Voicing");
    EXPECT_EQ (voicing->getLongName(), "Voicing");
    EXPECT_EQ (voicing->getDescription(), "Controls voicing (spreading) of the notes within the chord");
    EXPECT_EQ (voicing->getDefaultValue()->getText(), "Root");

    struct Expected
    {
        const char* text;
        const char* listText;
        const char* description;
        std::vector<int> offsets;
    };

    // Each voicing holds seven octave offsets, one per chord place from the lowest up. The upward
    // inversions raise the lowest one to four places by 12, the downward ones lower different
    // places by 12, and Open++ reaches from -24 to +36.
    const Expected expected[] = {
        { "Root", "Root position", "Root position", { 0, 0, 0, 0, 0, 0, 0 } },
        { "1st inv", "1st inversion", "First inversion", { 12, 0, 0, 0, 0, 0, 0 } },
        { "2nd inv", "2nd inversion", "Second inversion", { 12, 12, 0, 0, 0, 0, 0 } },
        { "3rd inv", "3rd inversion", "Third inversion", { 12, 12, 12, 0, 0, 0, 0 } },
        { "4th inv", "4th inversion", "Fourth inversion", { 12, 12, 12, 12, 0, 0, 0 } },
        { "-1st inv", "Downward 1st inversion", "Downward first inversion", { 0, 0, 0, -12, 0, 0, 0 } },
        { "-2nd inv", "Downward 2nd inversion", "Downward second inversion", { 0, 0, -12, -12, 0, 0, 0 } },
        { "-3rd inv", "Downward 3rd inversion", "Downward third inversion", { 0, -12, -12, -12, -12, 0, 0 } },
        { "-4th inv", "Downward 4th inversion", "Downward fourth inversion", { -12, -12, -12, -12, 0, 0, 0 } },
        { "Open", "Open", "Spread chord", { -12, 0, 0, 12, 24, 24, 24 } },
        { "Open+", "Open+", "Spread chord more", { -24, -12, 0, 12, 24, 0, 0 } },
        { "Open++", "Open++", "Spread chord most", { -24, -12, 12, 24, 36, 0, 0 } },
    };

    ASSERT_EQ (voicing->getNumValues(), 12);

    for (int i = 0; i < 12; ++i)
    {
        auto* v = dynamic_cast<AlxArpVoicingValue*> (voicing->getValueAt (i));
        ASSERT_NE (v, nullptr) << i;
        EXPECT_EQ (v->getText(), expected[i].text);
        EXPECT_EQ (v->getListText(), expected[i].listText);
        EXPECT_EQ (v->getDescription(), expected[i].description);
        // Every voicing value reads number 0; what it does is held in its offsets.
        EXPECT_EQ (v->getNumber(), 0.0);
        EXPECT_EQ (v->getOffsets(), expected[i].offsets) << expected[i].text;
    }
}

//==============================================================================
TEST (AlxArpModuleIds, TakesFourParameterIdsAfterTheGroovesAndPairsEachSettingWithItsModPartner)
{
    AlxModuleContainer container;

    // Taking the first twelve program parameter ids gives the arpeggiator's four parameters ids 12
    // to 15, while their indices within the module stay 0 to 3.
    for (int i = 0; i < 12; ++i) // trigger and groove come first in the full tree
        container.getProgramParameterIds()->take();

    {
        // The module lives in an inner scope so that it is destroyed, and messages pumped, while
        // the container still exists.
        AlxArpModule arp (&container);
        arp.initialise();

        EXPECT_EQ (arp.getId(), AlxModuleId::arpeggiator);
        EXPECT_EQ (arp.getName(), "");
        EXPECT_EQ (container.findModule (AlxModuleId::arpeggiator), &arp);
        EXPECT_TRUE (arp.getPins().empty());
        EXPECT_EQ (arp.getGlobalParameterSet()->size(), 0);

        auto* modulationSource = container.getGeneralDomainSet()->getDomain (AlxGeneralDomainSet::modulationSource);

        struct Expected
        {
            AlxParameter* parameter;
            const char* shortName;
            AlxDomain* domain;
            AlxParameter* partner;
            const char* defaultText;
        };

        // Settings and their Mod- partners alternate: each setting's modulation parameter is the
        // entry after it, and the two Mod- parameters have no partner and draw their values from
        // the container's modulation source domain.
        const Expected expected[] = {
            { arp.getDoublingParameter(), "Doubling", arp.getDomainSet()->getDoublingDomain(), arp.getDoublingModulationParameter(), "None" },
            { arp.getDoublingModulationParameter(), "Mod-Doubling", modulationSource, nullptr, "None" },
            { arp.getArpeggioParameter(), "Arp mask", arp.getDomainSet()->getArpeggioDomain(), arp.getArpeggioModulationParameter(), "All" },
            { arp.getArpeggioModulationParameter(), "Mod-Arp", modulationSource, nullptr, "None" },
        };

        for (int i = 0; i < 4; ++i)
        {
            const auto& e = expected[i];
            ASSERT_NE (e.parameter, nullptr) << i;
            EXPECT_EQ (e.parameter->getIndex(), i);
            EXPECT_EQ (e.parameter->getId(), 12 + i);
            EXPECT_EQ (e.parameter->getShortName(), e.shortName);
            EXPECT_EQ (e.parameter->getDomain(), e.domain) << i;
            EXPECT_EQ (e.parameter->getValue()->getText(), e.defaultText) << i;
            EXPECT_EQ (container.getParameterMap()->getParameter (12 + i), e.parameter) << i;

            auto* partner = e.parameter->getModulationParameter();

            if (e.partner == nullptr)
                EXPECT_EQ (partner, nullptr) << i;
            else
                EXPECT_EQ (partner != nullptr ? partner->getId() : -999, e.partner->getId()) << i;
        }

        // Every program parameter set must repeat the same pairing: place 0 with 1, and place 2
        // with 3.
        for (auto* set : arp.getProgramParameterSets())
        {
            ASSERT_EQ (set->size(), 4);
            for (int i : { 0, 2 })
                EXPECT_EQ (set->getParameterByIndex (i)->getModulationParameter(), set->getParameterByIndex (i + 1));
        }

        alxtest::pumpMessages();
    }

    alxtest::pumpMessages();
}

//==============================================================================
TEST_F (ArpModuleTest, KeepsTheChordPlacesThatTheNoteMaskSelects)
{
    struct Case
    {
        std::initializer_list<int> held;
        const char* mask;
        std::vector<int> expected;
    };

    // Places count held notes from the lowest up, and a place past the last held note wraps
    // around. With three notes, place 4 lands on 60; with the single note 72, places 2 and 3 both
    // give 72; with five notes, "1+2+3+4" drops the fifth.
    const Case cases[] = {
        { { 60, 64, 67 }, "1+3", { 60, 67 } },
        { { 60, 64, 67 }, "4", { 60 } },         // wraps onto the lowest note
        { { 60, 64, 67 }, "2+4", { 60, 64 } },   // bit 4 wraps too
        { { 60, 64, 67 }, "3+4", { 60, 67 } },
        { { 60, 64, 67 }, "None", {} },
        { { 60, 64, 67 }, "All", { 60, 64, 67 } },
        { { 67, 60, 64 }, "1", { 60 } },         // places are in note order, not in pressing order
        { { 72 }, "2+3", { 72 } },
        { { 36, 40, 43, 46, 50 }, "1+2+3+4", { 36, 40, 43, 46 } },
        { { 0, 127 }, "2", { 127 } },
        { {}, "All", {} },
        // Twelve notes: "All" (bits 0..8) reaches only the lowest nine.
        { { 48, 50, 52, 53, 55, 57, 59, 60, 62, 64, 65, 67 }, "All", { 48, 50, 52, 53, 55, 57, 59, 60, 62 } },
    };

    // Each case clears and refills in, but out is left for applyArpeggio to replace.
    for (const auto& c : cases)
    {
        in.clear();
        hold (in, c.held);
        set (arp->getArpeggioParameter(), c.mask);

        arp->applyArpeggio (in, out, 1.0);
        EXPECT_EQ (notesOn (out), c.expected) << "mask " << c.mask;
    }
}

TEST_F (ArpModuleTest, AddsOctaveFifthAndFourthDoublingsWithinTheMidiRange)
{
    struct Case
    {
        std::initializer_list<int> held;
        const char* doubling;
        std::vector<int> expected;
    };

    // Doubling adds, for each held note, the note 12 below (Oct), 7 above (5th) and 5 below (4th),
    // drops results outside 0 to 127 and merges duplicates. For 11, 12, 120 and 121 with all
    // three, 11 - 12 = -1 and 121 + 7 = 128 are dropped, while 12 - 12 = 0 and 120 + 7 = 127 are
    // kept.
    const Case cases[] = {
        { { 60, 64, 67 }, "None", { 60, 64, 67 } },
        { { 60, 64, 67 }, "Oct+5th", { 48, 52, 55, 60, 64, 67, 71, 74 } }, // 67 from 60 + 7 is simply on
        { { 60 }, "Oct", { 48, 60 } },
        { { 60 }, "5th", { 60, 67 } },
        { { 60 }, "4th", { 55, 60 } },
        { { 60 }, "Oct+4th", { 48, 55, 60 } },
        { { 60 }, "5th+4th", { 55, 60, 67 } },
        { { 60 }, "Oct+5+4", { 48, 55, 60, 67 } },
        { { 3 }, "Oct+4th", { 3 } },                                        // 3 - 12 and 3 - 5 dropped
        { { 124 }, "5th", { 124 } },                                        // 131 dropped
        { { 11, 12, 120, 121 }, "Oct+5+4", { 0, 6, 7, 11, 12, 18, 19, 108, 109, 115, 116, 120, 121, 127 } },
        { {}, "Oct+5+4", {} },
    };

    for (const auto& c : cases)
    {
        in.clear();
        hold (in, c.held);
        set (arp->getDoublingParameter(), c.doubling);

        arp->applyDoubling (in, out, 1.0);
        EXPECT_EQ (notesOn (out), c.expected) << "doubling " << c.doubling;
    }
}

TEST_F (ArpModuleTest, ClearsTheOutputAndTakesHeldNotesFromAnyChannel)
{
    // These stale notes must not survive the next call, which writes into out.
    hold (out, { 10, 20, 30 }); // stale notes of an earlier trigger

    juce::MidiKeyboardState keyboard;
    keyboard.noteOn (3, 62, 0.8f);
    keyboard.noteOn (16, 65, 0.8f);
    in = AlxNoteSet::fromKeyboard (keyboard);

    set (arp->getArpeggioParameter(), "All");
    arp->applyArpeggio (in, out, 0.0);
    EXPECT_EQ (notesOn (out), (std::vector<int> { 62, 65 }));

    set (arp->getDoublingParameter(), "Oct");
    // With the same set as input and output, the held notes must be read before the doubling is
    // written, giving 62 and 65 plus 50 and 53.
    arp->applyDoubling (out, out, 0.0); // the same set in and out
    EXPECT_EQ (notesOn (out), (std::vector<int> { 50, 53, 62, 65 }));

    // A copy of the input, kept so that afterwards the test can check that nothing changed it.
    const auto held = in;
    in.clear();
    // An empty input must leave out empty too, even though it held four notes just before.
    arp->applyDoubling (in, out, 0.0);
    EXPECT_TRUE (out.isEmpty());

    // The input is left alone.
    EXPECT_TRUE (in.isEmpty());
    EXPECT_EQ (notesOn (held), (std::vector<int> { 62, 65 }));
}

TEST (AlxNoteSet, HoldsEveryNoteOnceInAscendingOrderAndIgnoresTheOutOfRange)
{
    AlxNoteSet set;

    // The repeated 0 is stored once, and -1, 128 and 1000 are ignored, so five notes remain.
    for (int n : { 127, 0, 64, 63, 65, 0, -1, 128, 1000 })
        set.add (n);

    EXPECT_EQ (notesOn (set), (std::vector<int> { 0, 63, 64, 65, 127 }));
    EXPECT_EQ (set.size(), 5);
    EXPECT_TRUE (set.contains (63) && set.contains (127) && ! set.contains (128) && ! set.contains (-1));

    set.remove (64);
    // Removing -5, which can never be held, leaves the set unchanged.
    set.remove (-5);
    EXPECT_EQ (notesOn (set), (std::vector<int> { 0, 63, 65, 127 }));

    // From a keyboard: the channels asked for only.
    juce::MidiKeyboardState keyboard;
    keyboard.noteOn (1, 60, 1.0f);
    keyboard.noteOn (2, 61, 1.0f);
    EXPECT_EQ (notesOn (AlxNoteSet::fromKeyboard (keyboard)), (std::vector<int> { 60, 61 }));
    // Given a channel, only the notes on that channel are read, so 61 on channel 2 is left out.
    EXPECT_EQ (notesOn (AlxNoteSet::fromKeyboard (keyboard, 1)), (std::vector<int> { 60 }));
}

TEST (AlxHeldKeys, FollowsEveryChangeOfTheKeyboardItListensToAndReadsAnyOtherEveryTime)
{
    juce::MidiKeyboardState listened, other;
    AlxHeldKeys held;
    // The keyboard being listened to is followed through its changes, while refresh on any other
    // keyboard reads that keyboard's current state.
    held.listenTo (&listened);

    // Refreshes from the given keyboard, then compares the notes held on any channel and on
    // channel 1 only; after labels the failure.
    auto expectHeld = [&held] (const juce::MidiKeyboardState& keyboard, std::vector<int> any, std::vector<int> channel1,
                               const char* after)
    {
        held.refresh (keyboard);
        EXPECT_EQ (notesOn (held.onAnyChannel()), any) << after;
        EXPECT_EQ (notesOn (held.onChannel1()), channel1) << after;
    };

    listened.noteOn (2, 61, 1.0f); // before the first refresh
    // A key pressed before the first refresh must still be read the first time.
    expectHeld (listened, { 61 }, {}, "a key pressed before listening was read");

    listened.noteOn (1, 60, 1.0f);
    expectHeld (listened, { 60, 61 }, { 60 }, "note-on");

    juce::MidiBuffer midi;
    midi.addEvent (juce::MidiMessage::noteOff (2, 61), 0);
    midi.addEvent (juce::MidiMessage::noteOn (1, 72, (juce::uint8) 90), 1);
    // In MIDI, a note-on with velocity 0 is a note-off, so after this block, with 61 also
    // released, only 72 is held.
    midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 0), 2); // a note-off
    listened.processNextMidiBuffer (midi, 0, 3, false);
    expectHeld (listened, { 72 }, { 72 }, "the block's MIDI");

    // Another keyboard is read as it is, and so is the listened one again afterwards.
    other.noteOn (5, 40, 1.0f);
    // A keyboard that is not listened to is still read as it stands at each refresh.
    expectHeld (other, { 40 }, {}, "another keyboard");
    other.noteOn (1, 41, 1.0f);
    expectHeld (other, { 40, 41 }, { 41 }, "another keyboard, changed");
    // Going back to the listened keyboard gives its own notes again, unaffected by the refreshes
    // from the other one.
    expectHeld (listened, { 72 }, { 72 }, "back to the listened keyboard");

    listened.allNotesOff (0);
    expectHeld (listened, {}, {}, "all notes off");

    // Listening to the other keyboard: what changed on it meanwhile is read.
    other.noteOff (5, 40, 0.0f);
    // Once listening moves to the other keyboard, the release of 40 made before the switch is
    // picked up.
    held.listenTo (&other);
    expectHeld (other, { 41 }, { 41 }, "listening to the other keyboard");
    // A note on channel 16 shows in the any-channel set but not in the channel 1 set.
    other.noteOn (16, 127, 1.0f);
    expectHeld (other, { 41, 127 }, { 41 }, "a change on the newly listened keyboard");
}

//==============================================================================
TEST (AlxArpModulation, AnLFOOnModArpPlaysTheChordAsAnArpeggio)
{
    AlxModuleContainer container;
    // The LFO group and the arpeggiator share one container, so the Mod-Arp source "LFO1" can be
    // selected.
    auto lfos = std::make_unique<AlxLFOGroupModule> (&container);
    auto arp = std::make_unique<AlxArpModule> (&container);
    lfos->initialise();
    arp->initialise();
    alxtest::pumpMessages();

    // LFO1: a saw rising once per 4/4 bar from 0 to 1 (level 1.00).
    set (lfos->getLfo (0)->getLevelParameter(), "1.00", true);
    // Routes LFO1 into the mask through Mod-Arp; the mask setting itself stays at "All".
    set (arp->getArpeggioModulationParameter(), "LFO1");
    alxtest::pumpMessages();

    AlxNoteSet in, out;
    hold (in, { 60, 64, 67 });

    // The 17 masks cut the saw into slices: "None", "1", "2", "3", "4", ...
    struct Step
    {
        double position;
        const char* mask;
        std::vector<int> expected;
    };

    // The expected masks fit a position counted in quarter notes and cut into 17 equal slices of
    // the bar's saw: at 0.6 the saw is at 0.6 / 4 = 0.15, and 0.15 × 17 = 2.55 falls in slice 2,
    // "2".
    const Step steps[] = {
        { 0.0, "None", {} },
        { 0.36, "1", { 60 } },
        { 0.6, "2", { 64 } },
        { 0.83, "3", { 67 } },
        { 1.06, "4", { 60 } },
    };

    for (const auto& s : steps)
    {
        bool modulated = false;
        // The modulated value for this position is returned, and the flag reports whether
        // modulation produced it.
        auto* value = arp->getModulatedArpeggio (s.position, &modulated);
        ASSERT_NE (value, nullptr);
        EXPECT_TRUE (modulated);
        EXPECT_EQ (value->getText(), s.mask) << s.position;

        // At 1.06 the mask "4" wraps onto 60, since only three notes are held.
        arp->applyArpeggio (in, out, s.position);
        EXPECT_EQ (notesOn (out), s.expected) << s.position;
    }

    // The doubling is not modulated: its own value, flagged so.
    bool modulated = true;
    // Even with modulation wired to the mask, the doubling keeps its own value and the flag comes
    // back false.
    EXPECT_EQ (arp->getModulatedDoubling (0.6, &modulated)->getText(), "None");
    EXPECT_FALSE (modulated);

    // The modules are destroyed in the reverse of their creation, and messages are pumped once
    // more before the container goes.
    arp.reset();
    lfos.reset();
    alxtest::pumpMessages();
}
