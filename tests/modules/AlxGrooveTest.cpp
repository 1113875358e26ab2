/*
 * Tests the groove module, which bends musical time near selected beats of a bar. It covers the
 * module's three domains (a beat-mask pattern, an amount and a width) and how its six parameters
 * get ids and pair with their modulation partners. Most cases check the mapping itself, through
 * both the static groovePosition and the instance call applyGroove: worked values, the half-beat
 * limit on zones, the first-four-beats rule, a sweep proving time never runs backwards, and odd
 * inputs. The wiring tests add a transport, which supplies the time signature, and an LFO group,
 * which modulates the amount.
 */
#include "core/AlxModuleContainer.h"
#include "modules/AlxGrooveModule.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
// Each test gets a fresh container and a module initialised in it. groove is declared after
// container, so it would be destroyed first anyway; the explicit reset in TearDown lets the
// message pump run after the module is gone, while the container still exists.
class GrooveModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        groove = std::make_unique<AlxGrooveModule> (&container);
        groove->initialise();
        alxtest::pumpMessages();
    }

    void TearDown() override
    {
        groove.reset();
        alxtest::pumpMessages();
    }

    /** Selects the value with this text, as the host would. */
    static void set (AlxParameter* parameter, const juce::String& text)
    {
        // A fatal assertion in a void helper returns only from this helper, not from the calling
        // test, so a missing parameter or unknown text is reported but the test's later steps
        // still run.
        ASSERT_NE (parameter, nullptr);
        // The value is looked up and set while the parameter's own lock is held, the same way the
        // wiring tests do it.
        const juce::ScopedLock sl (parameter->getLock());
        auto* value = parameter->getDomain()->findByText (text);
        ASSERT_NE (value, nullptr) << text;
        parameter->setValue (value, AlxChangeSource::host, false, false);
    }

    // Every text must match a domain value exactly: amount and width print with two decimals, so
    // "1.00" works where "1" would not.
    void setGroove (const char* pattern, const char* amount, const char* width)
    {
        set (groove->getPatternParameter(), pattern);
        set (groove->getAmountParameter(), amount);
        set (groove->getWidthParameter(), width);
    }

    /** The first position whose grooved time reaches t (the mapping is non-decreasing). */
    double positionReaching (double t, double from, double to) const
    {
        // Bisection. As long as the caller's bounds have grooved(from) < t <= grooved(to) and the
        // mapping never falls, to keeps a position that reaches t. 200 halvings shrink any
        // interval used here far below double precision. Example: Beat 2 at full amount and width,
        // t = 1.0 in [0, 2], converges to 1.25.
        for (int i = 0; i < 200; ++i)
        {
            const double mid = 0.5 * (from + to);
            (groove->applyGroove (mid) >= t ? to : from) = mid;
        }

        return to;
    }

    AlxModuleContainer container;
    std::unique_ptr<AlxGrooveModule> groove;
};

// Gathers each value's list text or plain text in domain order; for the pattern domain the first
// entry differs, "None" in the list and "Off" as text.
juce::StringArray texts (const AlxDomain* domain, bool listTexts)
{
    juce::StringArray result;
    for (auto* v : domain->getValues())
        result.add (listTexts ? v->getListText() : v->getText());
    return result;
}
} // namespace

//==============================================================================
TEST (AlxGrooveDomains, HoldTheBeatPatternsAsBeatMasks)
{
    // A domain set built on its own, with no module or container.
    AlxGrooveDomainSet set;
    auto* pattern = set.getPatternDomain();

    ASSERT_EQ (set.getDomains().size(), 3u);
    EXPECT_EQ (set.getDomain (0), pattern);
    EXPECT_EQ (pattern->getName(), "Beats");
    EXPECT_EQ (pattern->getLongName(), "Groove beat pattern");
    EXPECT_EQ (pattern->getDescription(), "Groove beat pattern");
    EXPECT_EQ (pattern->getKind(), AlxDomainKind::combo);

    const juce::StringArray expectedTexts { "Off", "Beat 1", "Beat 2", "Beat 3", "Beat 4", "Odd beats",
                                            "Even beats", "Inner beats", "Outer beats", "All beats" };
    // Bit i of each mask selects beat i + 1, so "Odd beats" is 1 + 4 = 5, "Inner beats" 2 + 4 = 6,
    // "Outer beats" 1 + 8 = 9 and "All beats" 1 + 2 + 4 + 8 = 15.
    const double masks[] = { 0, 1, 2, 4, 8, 5, 10, 6, 9, 15 };

    EXPECT_EQ (texts (pattern, false), expectedTexts);
    ASSERT_EQ (pattern->getNumValues(), 10);

    for (int i = 0; i < 10; ++i)
    {
        auto* v = pattern->getValueAt (i);
        EXPECT_EQ (v->getNumber(), masks[i]) << i;
        EXPECT_EQ (v->getId(), i);
        EXPECT_EQ (v->getIndex(), i);
        // The ten values are spread evenly over positions 0 to 0.9.
        EXPECT_FLOAT_EQ (v->getPosition(), i / 10.0f);
        EXPECT_EQ (v->getListText(), i == 0 ? juce::String ("None") : expectedTexts[i]);
        EXPECT_EQ (v->getDescription(), i == 0 ? juce::String ("Groove disabled") : juce::String());
    }

    EXPECT_EQ (pattern->getDefaultValue()->getText(), "Off");
}

TEST (AlxGrooveDomains, GiveAmountAndWidthTheirRangesNamesAndDefaults)
{
    AlxGrooveDomainSet set;
    auto* amount = set.getAmountDomain();
    auto* width = set.getWidthDomain();

    EXPECT_EQ (set.getDomain (1), amount);
    EXPECT_EQ (set.getDomain (2), width);

    EXPECT_EQ (amount->getName(), "Groove");
    EXPECT_EQ (amount->getLongName(), "Groove amount");
    EXPECT_EQ (amount->getDescription(), "Amount of delay/speedup near selected beats. Negative values cause the beat to be early, positive values make it late");
    EXPECT_EQ (amount->getKind(), AlxDomainKind::rotary);
    // Amount runs from -1 to 1 in 100 steps of 0.02, so index 1 is -0.98 and index 50, the
    // default, is exactly 0.
    ASSERT_EQ (amount->getNumValues(), 101);
    EXPECT_EQ (amount->getValueAt (0)->getText(), "-1.00");
    EXPECT_EQ (amount->getValueAt (100)->getText(), "1.00");
    EXPECT_DOUBLE_EQ (amount->getValueAt (1)->getNumber(), -0.98);
    EXPECT_EQ (amount->getDefaultValue(), amount->getValueAt (50));
    EXPECT_EQ (amount->getDefaultValue()->getNumber(), 0.0);
    EXPECT_EQ (amount->getDefaultValue()->getText(), "0.00");

    EXPECT_EQ (width->getName(), "Width");
    EXPECT_EQ (width->getLongName(), "Groove width");
    EXPECT_EQ (width->getDescription(), "Width of the zone affected by groove");
    EXPECT_EQ (width->getKind(), AlxDomainKind::rotary);
    // Width runs from 0 to 1 in steps of 0.01, so index 37 is 0.37; the default is the widest
    // zone, at index 100.
    ASSERT_EQ (width->getNumValues(), 101);
    EXPECT_EQ (width->getValueAt (0)->getText(), "0.00");
    EXPECT_EQ (width->getValueAt (37)->getText(), "0.37");
    EXPECT_EQ (width->getDefaultValue(), width->getValueAt (100));
    EXPECT_EQ (width->getDefaultValue()->getText(), "1.00");
}

//==============================================================================
TEST (AlxGrooveModuleIds, TakesSixParameterIdsAfterTheTriggersAndPairsEachSettingWithItsModPartner)
{
    // Six ids are used up before the module is built, so its parameters must get ids 6 to 11,
    // while their indexes inside the module stay 0 to 5.
    AlxModuleContainer container;

    for (int i = 0; i < 6; ++i) // the trigger's ids come first in the full tree
        container.getProgramParameterIds()->take();

    {
        // The module lives on the stack in an inner scope, so it is destroyed before the final
        // pump while the container still exists.
        AlxGrooveModule groove (&container);
        groove.initialise();

        EXPECT_EQ (groove.getId(), AlxModuleId::groove);
        EXPECT_EQ (groove.getName(), "");
        EXPECT_EQ (container.findModule (AlxModuleId::groove), &groove);
        EXPECT_TRUE (groove.getPins().empty());
        // No pins and no global parameters: all six parameters belong to per-program sets.
        EXPECT_EQ (groove.getGlobalParameterSet()->size(), 0);

        struct Expected
        {
            AlxParameter* parameter;
            const char* shortName;
            AlxDomain* domain;
            AlxParameter* partner;
        };

        auto* modulationSource = container.getGeneralDomainSet()->getDomain (AlxGeneralDomainSet::modulationSource);
        auto* domains = groove.getDomainSet();

        // Each setting is followed by its modulation partner, and every partner uses the
        // container's general modulation-source domain.
        const Expected expected[] = {
            { groove.getPatternParameter(), "Beats", domains->getPatternDomain(), groove.getPatternModulationParameter() },
            { groove.getPatternModulationParameter(), "Mod-Beats", modulationSource, nullptr },
            { groove.getAmountParameter(), "Groove", domains->getAmountDomain(), groove.getAmountModulationParameter() },
            { groove.getAmountModulationParameter(), "Mod-Groove", modulationSource, nullptr },
            { groove.getWidthParameter(), "Width", domains->getWidthDomain(), groove.getWidthModulationParameter() },
            { groove.getWidthModulationParameter(), "Mod-Width", modulationSource, nullptr },
        };

        for (int i = 0; i < 6; ++i)
        {
            const auto& e = expected[i];
            ASSERT_NE (e.parameter, nullptr) << i;
            EXPECT_EQ (e.parameter->getIndex(), i);
            EXPECT_EQ (e.parameter->getId(), 6 + i);
            EXPECT_EQ (e.parameter->getShortName(), e.shortName);
            EXPECT_EQ (e.parameter->getDomain(), e.domain) << i;
            EXPECT_EQ (container.getParameterMap()->getParameter (6 + i), e.parameter) << i;

            // Partners have no partner of their own and start at "None", meaning unmodulated.
            if (e.partner == nullptr)
            {
                EXPECT_EQ (e.parameter->getModulationParameter(), nullptr) << i;
                EXPECT_EQ (e.parameter->getValue()->getText(), "None");
            }
            else
            {
                ASSERT_NE (e.parameter->getModulationParameter(), nullptr) << i;
                EXPECT_EQ (e.parameter->getModulationParameter()->getId(), e.partner->getId()) << i;
            }
        }

        // Every program pairs its own parameters.
        for (auto* set : groove.getProgramParameterSets())
        {
            // Every program set holds the same six parameters in the same order, so in each set
            // the settings at 0, 2 and 4 must point to the partner at the next index of that same
            // set.
            ASSERT_EQ (set->size(), 6);
            for (int i : { 0, 2, 4 })
                EXPECT_EQ (set->getParameterByIndex (i)->getModulationParameter(), set->getParameterByIndex (i + 1));
        }

        // The defaults make the mapping an identity: pattern Off, amount 0, widest zone.
        EXPECT_EQ (groove.getPatternParameter()->getValue()->getText(), "Off");
        EXPECT_EQ (groove.getAmountParameter()->getValue()->getText(), "0.00");
        EXPECT_EQ (groove.getWidthParameter()->getValue()->getText(), "1.00");
        alxtest::pumpMessages();
    }

    alxtest::pumpMessages();
}

TEST_F (GrooveModuleTest, ReadsTheParametersOwnValuesWhileNoLFOModulates)
{
    setGroove ("Beat 3", "-0.40", "0.30");

    // The flag starts true so the checks prove the getter clears it; the width call shows that
    // nullptr is accepted in place of the flag.
    bool modulated = true;
    EXPECT_EQ (groove->getModulatedPattern (2.0, &modulated)->getText(), "Beat 3");
    EXPECT_FALSE (modulated);
    modulated = true;
    EXPECT_EQ (groove->getModulatedAmount (2.0, &modulated)->getText(), "-0.40");
    EXPECT_FALSE (modulated);
    EXPECT_EQ (groove->getModulatedWidth (2.0, nullptr)->getText(), "0.30");
}

TEST_F (GrooveModuleTest, FollowsTheSelectedProgram)
{
    // Only program 5's parameters change. The current program keeps Off, so 1.0 maps to itself
    // until selectProgram(5) brings in Beat 2 at full amount, with width at its default 1.00,
    // which moves 1.0 to 0.5.
    set (groove->getProgramParameterSets()[5]->getParameterByIndex (AlxGrooveModule::patternParameter), "Beat 2");
    set (groove->getProgramParameterSets()[5]->getParameterByIndex (AlxGrooveModule::amountParameter), "1.00");

    EXPECT_EQ (groove->applyGroove (1.0), 1.0);

    groove->selectProgram (5);
    EXPECT_EQ (groove->applyGroove (1.0), 0.5);
}

//==============================================================================
// Grooved positions in 4/4 (the time signature when no transport is present).
TEST_F (GrooveModuleTest, ShiftsPositionsNearSelectedBeats)
{
    struct Case
    {
        const char* pattern;
        const char* amount;
        const char* width;
        double position, expected;
    };

    // The cases encode one piecewise-linear map per zone. Let h = width / 2 and s = amount / 2,
    // with s clamped to [-h, h], in quarter notes. Around a selected beat b, [b - h, b] maps onto
    // [b - h, b - s] and [b, b + h] onto [b - s, b + h]. Example: amount -0.50 gives s = -0.25, so
    // 0.75, half way up [0.5, 1.0], maps half way up [0.5, 1.25], which is 0.875.
    const Case cases[] = {
        // s = h = 0.5: the beat comes half a quarter late; the zone's edges stay.
        { "Beat 2", "1.00", "1.00", 1.0, 0.5 },
        { "Beat 2", "1.00", "1.00", 0.75, 0.5 },
        { "Beat 2", "1.00", "1.00", 1.25, 1.0 },
        { "Beat 2", "1.00", "1.00", 1.5, 1.5 },
        { "Beat 2", "1.00", "1.00", 0.4, 0.4 },
        { "Beat 2", "1.00", "1.00", 0.5, 0.5 },
        { "Beat 2", "1.00", "1.00", 0.0, 0.0 },
        { "Beat 2", "1.00", "1.00", 2.0, 2.0 },
        { "Beat 2", "1.00", "1.00", 5.0, 4.5 }, // beat 2 of the next bar
        // s = -0.25, h = 0.5: early.
        { "Beat 2", "-0.50", "1.00", 1.0, 1.25 },
        { "Beat 2", "-0.50", "1.00", 0.75, 0.875 },
        // The shift is clamped to half the width.
        { "All beats", "0.40", "0.20", 3.0, 2.9 },
        { "All beats", "0.40", "0.20", 3.05, 3.0 },
        { "All beats", "0.40", "0.20", 3.1, 3.1 },
        { "All beats", "-0.40", "0.20", 0.0, 0.1 },
        // Before 0 the bar counts back from 0: -1 is beat 4.
        { "Beat 4", "1.00", "1.00", -1.0, -1.5 },
        { "Beat 4", "1.00", "1.00", 3.0, 2.5 },
        { "Beat 1", "1.00", "1.00", -1.0, -1.0 },
        // Identities: no pattern, an unselected beat, no width, no amount.
        { "Off", "1.00", "1.00", 1.0, 1.0 },
        { "Odd beats", "1.00", "1.00", 1.0, 1.0 },
        { "Odd beats", "1.00", "1.00", 2.0, 1.5 },
        { "All beats", "1.00", "0.00", 2.0, 2.0 },
        { "All beats", "1.00", "0.00", 2.001, 2.001 },
        { "All beats", "0.00", "1.00", 2.2, 2.2 },
    };

    // Each case sets all three parameters again, so no case depends on the one before it.
    for (const auto& c : cases)
    {
        setGroove (c.pattern, c.amount, c.width);
        EXPECT_NEAR (groove->applyGroove (c.position), c.expected, 1.0e-12)
            << c.pattern << " amount " << c.amount << " width " << c.width << " at " << c.position;
    }
}

TEST_F (GrooveModuleTest, MovesTheGridPointOnASelectedBeatLateOrEarly)
{
    // Late: the 1/4 grid point 1.0 is reached at 1.25, while 0, 2 and 3 stay.
    setGroove ("Beat 2", "1.00", "1.00");
    // With s = h = 0.5 the first half of the zone is flat at 0.5, and the second half rises with
    // slope 2 from 0.5 at 1.0, so it reaches 1.0 at 1.25.
    EXPECT_NEAR (positionReaching (1.0, 0.0, 2.0), 1.25, 1.0e-9);

    // Grid points on unselected beats must be reached exactly where they are; the ±0.9 bounds keep
    // each search inside one bar.
    for (double gridPoint : { 2.0, 3.0 })
        EXPECT_NEAR (positionReaching (gridPoint, gridPoint - 0.9, gridPoint + 0.9), gridPoint, 1.0e-9);

    EXPECT_EQ (groove->applyGroove (0.0), 0.0);

    // Early: s = -0.25, h = 0.5 gives 1 - 1/6.
    setGroove ("Beat 2", "-0.50", "1.00");
    // Here [0.5, 1.0] maps onto [0.5, 1.25] with slope 1.5, so 1.0 is reached at 0.5 + 0.5 / 1.5.
    EXPECT_NEAR (positionReaching (1.0, 0.0, 2.0), 1.0 - 1.0 / 6.0, 1.0e-9);
}

//==============================================================================
TEST (AlxGrooveMapping, SelectsOnlyTheFirstFourBeatsOfABar)
{
    // 6/8: beats of half a quarter note; zones of half a beat (h = 0.125 at width 0.25).
    struct Case
    {
        double position, expected;
    };

    // In 6/8 a beat is 0.5, so beats 1 to 4 sit at 0, 0.5, 1.0 and 1.5 and are the only ones the
    // mask can select. s = 0.5 clamps to h = 0.125, so each selected beat b maps to b - 0.125. For
    // example 0.5625, half way up [0.5, 0.625], maps half way up [0.375, 0.625], giving 0.5.
    const Case cases[] = {
        { 0.0, -0.125 }, { 0.5, 0.375 }, { 1.0, 0.875 }, { 1.5, 1.375 }, // beats 1 to 4
        { 2.0, 2.0 }, { 2.5, 2.5 },                                        // beats 5 and 6
        { 3.0, 2.875 }, { 4.5, 4.375 }, { 5.0, 5.0 },                      // the next bar
        { 0.5625, 0.5 }, { 0.625, 0.625 }, { 0.75, 0.75 },
    };

    // The bar is 6 * 4 / 8 = 3 quarter notes long, so 3.0 and 4.5 are beats 1 and 4 of the next
    // bar and 5.0 is its beat 5.
    for (const auto& c : cases)
        EXPECT_NEAR (AlxGrooveModule::groovePosition (c.position, 6, 8, 15, 1.0, 0.25), c.expected, 1.0e-12) << c.position;
}

TEST (AlxGrooveMapping, LimitsTheZoneToHalfABeat)
{
    struct Case
    {
        int numerator, denominator, pattern;
        double amount, width, position, expected;
    };

    // In 6/8, width 1.0 would give h = 0.5, but it is capped at 0.25, and s = 0.5 clamps to 0.25
    // as well. So beat 1 of bar two (3.0) maps to 2.75, and 3.125, half way up [3.0, 3.25], maps
    // to 3.0. In 4/16 the cap is 0.125, so beat 2 at 0.25 maps to 0.375.
    const Case cases[] = {
        // 6/8, "Beat 1", full amount and width: h and s become a quarter beat (0.25 quarter
        // notes), so half-way to the unselected beat before it nothing moves.
        { 6, 8, 1, 1.0, 1.0, 2.75, 2.75 },
        { 6, 8, 1, 1.0, 1.0, 2.7499, 2.7499 },
        { 6, 8, 1, 1.0, 1.0, 3.0, 2.75 },
        { 6, 8, 1, 1.0, 1.0, 3.125, 3.0 },
        { 6, 8, 1, 1.0, 1.0, 3.25, 3.25 },
        // x/16: beats of a quarter of a quarter note.
        { 4, 16, 15, -1.0, 1.0, 0.25, 0.375 },
        { 4, 16, 15, -1.0, 1.0, 0.125, 0.125 },
        // x/4 and narrow zones are unchanged.
        { 4, 4, 2, 1.0, 1.0, 1.0, 0.5 },
        { 3, 4, 1, 0.25, 0.5, 3.0, 2.875 },
        { 6, 8, 2, 0.1, 0.2, 0.5, 0.45 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (AlxGrooveModule::groovePosition (c.position, c.numerator, c.denominator, c.pattern, c.amount, c.width), c.expected, 1.0e-12)
            << c.numerator << "/" << c.denominator << " pattern " << c.pattern << " amount " << c.amount
            << " width " << c.width << " at " << c.position;
}

TEST (AlxGrooveMapping, NeverRunsBackwards)
{
    // Grooved time that fell back would make the trigger fire grid points twice.
    const int numerators[] = { 1, 2, 3, 4, 5, 6, 7, 9, 12 };
    const int denominators[] = { 1, 2, 3, 4, 8, 16 };
    const int patterns[] = { 1, 2, 5, 9, 15 };
    const double amounts[] = { -1.0, -0.5, 0.3, 1.0 };
    const double widths[] = { 0.1, 0.26, 0.5, 0.76, 1.0 };
    const double step = 1.0 / 256.0 + 1.0e-7; // off the beat grid, so that every zone's inside is sampled

    for (int numerator : numerators)
        for (int denominator : denominators)
            for (int pattern : patterns)
                for (double amount : amounts)
                    for (double width : widths)
                    {
                        // Bar length in quarter notes: 12/16 gives 3 and 3/3 gives 4. The sweep
                        // runs from one bar before zero to two bars after, so negative positions
                        // and bar wrap-around are covered.
                        const double barLength = numerator * 4.0 / denominator;
                        double previous = AlxGrooveModule::groovePosition (-barLength, numerator, denominator, pattern, amount, width);
                        // Stops a combination's sweep after its first backward step, so one bad
                        // setting reports one failure instead of hundreds.
                        int failures = 0;

                        for (double x = -barLength + step; x < 2.0 * barLength && failures == 0; x += step)
                        {
                            const double grooved = AlxGrooveModule::groovePosition (x, numerator, denominator, pattern, amount, width);

                            // Rounding may wobble the flat half of a full-amount zone by an ulp.
                            if (grooved < previous - 1.0e-12)
                            {
                                ++failures;
                                ADD_FAILURE() << numerator << "/" << denominator << " pattern " << pattern << " amount " << amount
                                              << " width " << width << ": " << previous << " then " << grooved << " at " << x;
                            }

                            previous = grooved;
                        }
                    }
}

TEST (AlxGrooveMapping, PassesOddInputsWithoutHarm)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // NaN stays NaN and the infinities come back unchanged, even with every beat selected at full
    // amount.
    EXPECT_TRUE (std::isnan (AlxGrooveModule::groovePosition (nan, 4, 4, 15, 1.0, 1.0)));
    EXPECT_EQ (AlxGrooveModule::groovePosition (inf, 4, 4, 15, 1.0, 1.0), inf);
    EXPECT_EQ (AlxGrooveModule::groovePosition (-inf, 4, 4, 15, 1.0, 1.0), -inf);

    // A time signature part below 1 counts as 4.
    EXPECT_EQ (AlxGrooveModule::groovePosition (1.0, 0, 4, 2, 1.0, 1.0), 0.5);
    // When both parts are below 1 the mapping falls back to 4/4, so 1.0 is beat 2 and moves to
    // 0.5.
    EXPECT_EQ (AlxGrooveModule::groovePosition (1.0, -3, 0, 2, 1.0, 1.0), 0.5);
    // 1e15 is a multiple of the 4/4 bar, so 1e15 + 1 is beat 2. The exact comparison checks that
    // the half-quarter shift survives at this magnitude, where 0.5 steps are still representable.
    EXPECT_EQ (AlxGrooveModule::groovePosition (1.0e15 + 1.0, 4, 4, 2, 1.0, 1.0), 1.0e15 + 0.5);
}

//==============================================================================
TEST (AlxGrooveModuleWiring, TakesTheTimeSignatureFromTheTransport)
{
    AlxModuleContainer container;
    auto transport = std::make_unique<AlxTransportModule> (&container);
    auto groove = std::make_unique<AlxGrooveModule> (&container);
    transport->initialise();
    groove->initialise();
    alxtest::pumpMessages();

    // The transport is created and initialised first, and the groove module must find it through
    // the shared container.
    ASSERT_EQ (groove->getTransportModule(), transport.get());

    {
        const juce::ScopedLock sl (groove->getPatternParameter()->getLock());
        groove->getPatternParameter()->setValue (groove->getDomainSet()->getPatternDomain()->findByText ("Beat 2"), AlxChangeSource::host, false, false);
        groove->getAmountParameter()->setValue (groove->getDomainSet()->getAmountDomain()->findByText ("1.00"), AlxChangeSource::host, false, false);
    }

    struct Case
    {
        int numerator, denominator;
        double position, expected;
    };

    // Beat 2 at full amount with the default width. In 4/4 and 3/4 it sits at 1.0 and maps to 0.5.
    // In 6/8 it sits at 0.5 with h and s capped at 0.25, so it maps to 0.25 while 1.0 (beat 3)
    // stays. 3.5 is beat 2 of the second 6/8 bar and 4.0 beat 2 of the second 3/4 bar.
    const Case cases[] = {
        { 4, 4, 1.0, 0.5 }, { 4, 4, 0.5, 0.5 },
        { 6, 8, 0.5, 0.25 }, { 6, 8, 1.0, 1.0 }, { 6, 8, 3.5, 3.25 },
        { 3, 4, 4.0, 3.5 }, { 3, 4, 1.0, 0.5 },
    };

    for (const auto& c : cases)
    {
        {
            // The time signature changes under the container's callback lock before each mapping
            // reads it.
            const juce::ScopedLock sl (container.getCallbackLock());
            transport->setTimeSigNumerator (c.numerator);
            transport->setTimeSigDenominator (c.denominator);
        }

        EXPECT_NEAR (groove->applyGroove (c.position), c.expected, 1.0e-12) << c.numerator << "/" << c.denominator << " at " << c.position;
    }

    groove.reset();
    transport.reset();
    alxtest::pumpMessages();
}

TEST (AlxGrooveModuleWiring, UsesTheAmountThatAnLFOOnModGrooveSelects)
{
    AlxModuleContainer container;
    auto lfos = std::make_unique<AlxLFOGroupModule> (&container);
    auto groove = std::make_unique<AlxGrooveModule> (&container);
    lfos->initialise();
    groove->initialise();
    alxtest::pumpMessages();

    // The LFO group is found through the container, as the transport is in the previous test.
    ASSERT_EQ (groove->getLFOGroupModule(), lfos.get());

    auto select = [] (AlxParameter* parameter, const char* text, bool notify)
    {
        const juce::ScopedLock sl (parameter->getLock());
        parameter->setValue (parameter->getDomain()->findByText (text), AlxChangeSource::host, false, notify);
    };

    // LFO1: a saw rising once per 4/4 bar from 0 to 1; three quarters in, it selects "0.50" of
    // the 101 amounts, which replaces the groove's own "-1.00".
    select (lfos->getLfo (0)->getLevelParameter(), "1.00", true);
    select (groove->getPatternParameter(), "All beats", false);
    select (groove->getAmountParameter(), "-1.00", false);
    // Three quarters of the way through 101 values is index 75, and -1 + 75 * 0.02 = 0.50. Only
    // the amount is modulated, so the pattern's flag below must come back false.
    select (groove->getAmountModulationParameter(), "LFO1", false);
    alxtest::pumpMessages();

    bool modulated = false;
    EXPECT_EQ (groove->getModulatedAmount (3.0, &modulated)->getText(), "0.50");
    EXPECT_TRUE (modulated);
    EXPECT_EQ (groove->getModulatedPattern (3.0, &modulated)->getText(), "All beats");
    EXPECT_FALSE (modulated);
    // With the modulated amount 0.50 and width 1.00, s = 0.25 and h = 0.5, so beat 4 at 3.0 maps
    // to 2.75.
    EXPECT_NEAR (groove->applyGroove (3.0), 2.75, 1.0e-12);

    select (groove->getAmountModulationParameter(), "None", false);
    // Removing the source restores the parameter's own -1.00: s = -0.5, so 3.0 maps to 3.5.
    EXPECT_NEAR (groove->applyGroove (3.0), 3.5, 1.0e-12);

    // The groove module is destroyed before the LFO group it reads from.
    groove.reset();
    lfos.reset();
    alxtest::pumpMessages();
}
