/*
 * Tests an LFO engine that builds waveform tables and reads them at musical positions measured in
 * quarter notes. It also tests the domain set that lists the engine's settings, and a group module
 * that owns two LFO modules, keeps their engines in step with their parameters, and turns an
 * engine's output into a value of a modulated parameter's domain. Engine tests build a fresh
 * engine per case through makeEngine and read it under its lock. Module tests run on the
 * LFOGroupTest fixture, which creates a group in its own container plus a target parameter whose
 * partner picks the modulating LFO. After parameter changes the tests pump the message loop before
 * checking engines or sinks.
 */
#include "core/AlxModuleContainer.h"
#include "modules/AlxLFO.h"
#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <memory>

namespace
{
// Tolerance for values that are exact ratios such as 256/511, where only rounding in the division
// can differ.
constexpr double eps = 1.0e-12;

/** An engine with a fixed seed, set up as the modules would set it. */
struct EngineSettings
{
    // The defaults give a rising saw at one cycle per 4/4 bar, that is a 4-quarter period on a
    // 512-point table, at full level with no offset, phase or noise; each case below changes only
    // what it tests.
    int waveform = AlxLFO::sawUp;
    double frequency = 1.0;
    int unit = AlxLFO::perBar;
    int numerator = 4, denominator = 4;
    double level = 1.0, dcOffset = 0.0, phase = 0.0, pulseWidth = 0.5, deviation = 0.0;
};

// Applies the settings under the engine's lock, signature first. The seed fixes the noise, so two
// engines built with the same seed and settings give the same values, as the noise test's twin
// shows.
std::unique_ptr<AlxLFO> makeEngine (const EngineSettings& s, juce::int64 seed = 1234)
{
    auto engine = std::make_unique<AlxLFO> (seed);
    const juce::ScopedLock sl (engine->getLock());
    engine->setTimeSignature (s.numerator, s.denominator, false);
    engine->setFrequency (s.frequency, s.unit);
    engine->setPulseWidth (s.pulseWidth);
    engine->setWaveform (s.waveform);
    engine->setLevel (s.level);
    engine->setDCOffset (s.dcOffset);
    engine->setPhase (s.phase);
    engine->setDeviation (s.deviation);
    return engine;
}

// Fills the table with -1 before building, so a caller can see which points buildTable left
// unwritten, as the unknown-waveform check does.
std::vector<double> builtTable (int waveform, int n, double pulseWidth)
{
    AlxLFO engine (1);
    std::vector<double> t ((size_t) n, -1.0);
    engine.buildTable (t, waveform, pulseWidth);
    return t;
}

// Counts exact matches; used for square and flat tables, whose points are exactly 0 or 1.
int countOf (const std::vector<double>& t, double v)
{
    return (int) std::count (t.begin(), t.end(), v);
}

/** Selects the value with this text under the parameter's lock. */
void select (AlxParameter* parameter, const juce::String& text, int source = AlxChangeSource::host, bool notify = true)
{
    // ASSERT_* in a void helper returns only from the helper, so the calling test goes on after a
    // failure here.
    ASSERT_NE (parameter, nullptr);
    const juce::ScopedLock sl (parameter->getLock());
    auto* value = parameter->getDomain()->findByText (text);
    ASSERT_NE (value, nullptr) << text;
    parameter->setValue (value, source, false, notify);
}

//==============================================================================
/** 13 values "v0" .. "v12", like the trigger's step intervals. */
class ThirteenValueDomain : public AlxRealDomain
{
public:
    // Values carry the numbers 0..12 and the texts v0..v12, with v4 as the default, which an
    // unmodulated target reports below. The modulation tests map an LFO output in [0, 1] onto
    // these 13 values.
    explicit ThirteenValueDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
    {
        for (int i = 0; i < 13; ++i)
            addValue (new AlxValue (this, 0.0f, (double) i, "v" + juce::String (i), {}, {}));

        finishList();
        setDefaultValue (getValueAt (4));
    }

    juce::String getName() const override { return "Thirteen"; }
};

// Holds the 13-value domain as domain 0, which the fixture's target uses.
struct TestDomains : public AlxDomainSet
{
    TestDomains() { addDomain<ThirteenValueDomain>(); }
};

//==============================================================================
class LFOGroupTest : public ::testing::Test
{
protected:
    // Creates the group in the fixture's container and delivers what its initialisation queued.
    // Then it builds a target on the 13-value domain and a partner on the modulation-source
    // domain, whose value (None, LFO1 or LFO2 in the tests) picks the engine that drives the
    // target.
    void SetUp() override
    {
        group = std::make_unique<AlxLFOGroupModule> (&container);
        group->initialise();
        alxtest::pumpMessages();

        // A modulated parameter on its own small domain, with its partner on the general
        // modulation source domain.
        auto* sourceDomain = container.getGeneralDomainSet()->getDomain (AlxGeneralDomainSet::modulationSource);
        target = parameters.addParameter (new AlxRealParameter (&parameters, 0, 100, domains.getDomain (0), "Step", {}, {}));
        partner = parameters.addParameter (new AlxRealParameter (&parameters, 1, 101, sourceDomain, "Mod-Step", {}, {}));
        parameters.buildIndex();
        target->setModulationParameter (partner);
    }

    // The group goes before the container and the loop is pumped once more, so nothing it left
    // queued is delivered during the next test.
    void TearDown() override
    {
        group.reset();
        alxtest::pumpMessages();
    }

    // The engine of LFO number lfo (0 or 1) by reference; callers take its lock before reading it.
    AlxLFO& engine (int lfo) { return *group->getLfo (lfo)->getEngine(); }

    /** The modulated value's text at a position, with the modulated flag. */
    juce::String modulatedText (double position, bool& modulated)
    {
        // Always asks about the fixture's target. The flag reports whether a partner LFO chose the
        // value, and a null result is shown as (null).
        auto* value = group->getModulatedValue (target, position, &modulated);
        return value != nullptr ? value->getText() : juce::String ("(null)");
    }

    AlxModuleContainer container;
    std::unique_ptr<AlxLFOGroupModule> group;
    TestDomains domains;
    AlxParameterSet parameters;
    AlxParameter* target = nullptr;
    AlxParameter* partner = nullptr;
};
} // namespace

//==============================================================================
// Engine

TEST (AlxLFO, BuildsEachWaveformTableWithItsEndPointsAndPeaks)
{
    struct Case
    {
        int waveform, n;
        double pulseWidth;
        int index;
        double expected;
    };

    // Saw points are index / (n - 1), so point 256 of 512 is 256/511, and a one-point table holds
    // 0 for either direction.
    const Case cases[] = {
        // Saws end exactly on 0 and 1.
        { AlxLFO::sawUp, 512, 0.5, 0, 0.0 },
        { AlxLFO::sawUp, 512, 0.5, 511, 1.0 },
        { AlxLFO::sawUp, 512, 0.5, 256, 256.0 / 511.0 },
        { AlxLFO::sawUp, 2, 0.5, 1, 1.0 },
        { AlxLFO::sawUp, 1, 0.5, 0, 0.0 },
        { AlxLFO::sawDown, 510, 0.5, 0, 1.0 },
        { AlxLFO::sawDown, 510, 0.5, 509, 0.0 },
        { AlxLFO::sawDown, 1, 0.5, 0, 0.0 },
        // Triangles peak on the two middle points of an even table, the middle one of an odd one.
        { AlxLFO::triangle, 512, 0.5, 255, 1.0 },
        { AlxLFO::triangle, 512, 0.5, 256, 1.0 },
        { AlxLFO::triangle, 512, 0.5, 0, 0.0 },
        { AlxLFO::triangle, 512, 0.5, 511, 0.0 },
        { AlxLFO::triangle, 511, 0.5, 255, 1.0 },
        { AlxLFO::triangle, 511, 0.5, 510, 0.0 },
        { AlxLFO::triangle, 2, 0.5, 1, 0.0 },
        { AlxLFO::triangle, 1, 0.5, 0, 0.0 },
        // Sines start and end at 0 and peak half-way.
        { AlxLFO::sine, 512, 0.5, 0, 0.0 },
        { AlxLFO::sine, 512, 0.5, 511, 0.0 },
        { AlxLFO::sine, 511, 0.5, 255, 1.0 },
        { AlxLFO::sine, 2, 0.5, 1, 0.0 },
        // Square: the pulse width is the share of points at 1.
        { AlxLFO::square, 512, 0.5, 255, 1.0 },
        { AlxLFO::square, 512, 0.5, 256, 0.0 },
        { AlxLFO::flat, 504, 0.5, 503, 1.0 },
    };

    for (const auto& c : cases)
    {
        const auto t = builtTable (c.waveform, c.n, c.pulseWidth);
        EXPECT_NEAR (t[(size_t) c.index], c.expected, eps) << "waveform " << c.waveform << " n " << c.n << " point " << c.index;
    }

    // Pulse width 0 puts no point at 1 and width 1 puts all of them there; width 0.5 puts exactly
    // half, points 0..255, at 1.
    EXPECT_EQ (countOf (builtTable (AlxLFO::square, 512, 0.0), 0.0), 512);
    EXPECT_EQ (countOf (builtTable (AlxLFO::square, 512, 0.5), 1.0), 256);
    EXPECT_EQ (countOf (builtTable (AlxLFO::square, 512, 1.0), 1.0), 512);
    EXPECT_EQ (countOf (builtTable (AlxLFO::flat, 510, 0.5), 1.0), 510);

    // Every waveform stays within [0, 1] for even, odd and tiny lengths and an uneven pulse width.
    for (int w = AlxLFO::sawUp; w <= AlxLFO::flat; ++w)
        for (int n : { 512, 511, 510, 3, 2, 1 })
            for (double v : builtTable (w, n, 0.37))
                EXPECT_TRUE (v >= 0.0 && v <= 1.0) << "waveform " << w << " n " << n;

    // An unknown waveform leaves the table as it was.
    EXPECT_EQ (countOf (builtTable (6, 8, 0.5), -1.0), 8);
}

TEST (AlxLFO, ReadsTheTableAtMusicalPositions)
{
    struct Case
    {
        const char* what;
        EngineSettings settings;
        double x, expected;
    };

    // Builds settings from the defaults with one change applied, so each case names only what
    // differs.
    auto with = [] (auto change)
    {
        EngineSettings s;
        change (s);
        return s;
    };

    const EngineSettings saw; // 4/4, saw up, 1 per bar, level 1
    const auto sawPhase = with ([] (EngineSettings& s) { s.phase = 0.25; });
    const auto sawLevel2 = with ([] (EngineSettings& s) { s.level = 2.0; });
    const auto flatScaled = with ([] (EngineSettings& s) { s.waveform = AlxLFO::flat; s.level = 0.5; s.dcOffset = 0.2; });
    const auto flatHigh = with ([] (EngineSettings& s) { s.waveform = AlxLFO::flat; s.dcOffset = 0.5; });
    const auto sawLow = with ([] (EngineSettings& s) { s.dcOffset = -1.0; });
    const auto quarterPulse = with ([] (EngineSettings& s) { s.waveform = AlxLFO::square; s.pulseWidth = 0.25; });
    const auto halfPerBeat34 = with ([] (EngineSettings& s) { s.numerator = 3; s.frequency = 0.5; s.unit = AlxLFO::perBeat; });
    const auto triangle = with ([] (EngineSettings& s) { s.waveform = AlxLFO::triangle; });
    const auto twoPerQuarter = with ([] (EngineSettings& s) { s.frequency = 2.0; s.unit = AlxLFO::perQuarter; });
    const auto eighths = with ([] (EngineSettings& s) { s.denominator = 8; s.unit = AlxLFO::perBeat; });

    // Positions are in quarter notes. With the default 4-quarter period on 512 points, x = 2.0
    // reads point 2/4 * 512 = 256 and 3.999 reads point 511. Phase 0.25 shifts the read by 128
    // points, so x = 3.0 reads 384 + 128 = 512, which wraps to point 0. Level scales before the DC
    // offset is added, then the result is clamped: 1 * 0.5 + 0.2 = 0.7.
    const Case cases[] = {
        { "half a bar in", saw, 2.0, 256.0 / 511.0 },
        { "the cycle starts at position 0", saw, 0.0, 0.0 },
        { "the next cycle", saw, 4.0, 0.0 },
        { "the last point", saw, 3.999, 511.0 / 511.0 },
        { "negative positions wrap", saw, -2.0, 256.0 / 511.0 },
        { "negative positions wrap to the end", saw, -0.001, 511.0 / 511.0 },
        { "phase 0.25 starts on point 128", sawPhase, 0.0, 128.0 / 511.0 },
        { "phase 0.25 half a bar in", sawPhase, 2.0, 384.0 / 511.0 },
        { "phase wraps around the table", sawPhase, 3.0, 0.0 },
        { "level 2 clips the upper half", sawLevel2, 2.0, 1.0 },
        { "level 2 below the clip", sawLevel2, 1.0, 2.0 * 128.0 / 511.0 },
        { "level then DC offset", flatScaled, 1.7, 0.7 },
        { "clamped at 1", flatHigh, 0.3, 1.0 },
        { "clamped at 0", sawLow, 3.0, 0.0 },
        { "pulse width 0.25 high part", quarterPulse, 0.99, 1.0 },
        { "pulse width 0.25 low part", quarterPulse, 1.01, 0.0 },
        { "1/2 per beat in 3/4: a 2-quarter period on 510 points", halfPerBeat34, 1.0, 255.0 / 509.0 },
        { "triangle top", triangle, 2.0, 1.0 },
        { "2 per quarter note", twoPerQuarter, 0.25, 256.0 / 511.0 },
        { "per beat in 4/8: half-quarter beats", eighths, 0.25, 256.0 / 511.0 },
    };

    for (const auto& c : cases)
    {
        // A fresh engine per case keeps one case's settings out of the next.
        auto engine = makeEngine (c.settings);
        const juce::ScopedLock sl (engine->getLock());
        EXPECT_NEAR (engine->getValue (c.x), c.expected, eps) << c.what;
    }
}

TEST (AlxLFO, DerivesPeriodAndTableLengthFromTheTimeSignature)
{
    struct Case
    {
        int numerator, denominator;
        double frequency;
        int unit;
        double period;
        int tableLength;
    };

    // Periods are in quarter notes: a 6/8 bar is 6 eighths, so 3 quarters. Each expected length is
    // the largest multiple of the numerator not above 512 (3 gives 510, 7 gives 511, 9 gives 504).
    // It is 512 where the numerator lies outside 1..512, so every beat of the signature spans a
    // whole number of points.
    const Case cases[] = {
        { 4, 4, 1.0, AlxLFO::perBar, 4.0, 512 },
        { 8, 8, 1.0, AlxLFO::perBar, 4.0, 512 },
        { 3, 4, 0.5, AlxLFO::perBeat, 2.0, 510 },
        { 6, 8, 1.0, AlxLFO::perBar, 3.0, 510 },
        { 7, 8, 1.0, AlxLFO::perBar, 3.5, 511 },
        { 9, 8, 1.0, AlxLFO::perBar, 4.5, 504 },
        { 12, 8, 1.0, AlxLFO::perBar, 6.0, 504 },
        { 3, 16, 1.0, AlxLFO::perBeat, 0.25, 510 },
        { 5, 4, 2.0, AlxLFO::perQuarter, 0.5, 510 }, // the period of "1/4" ignores the signature
        // Host numbers outside any sensible signature still give a usable table.
        { 600, 4, 1.0, AlxLFO::perBeat, 1.0, 512 },
        { 512, 4, 1.0, AlxLFO::perBeat, 1.0, 512 },
        { 300, 4, 1.0, AlxLFO::perBeat, 1.0, 300 },
        { -3, 4, 1.0, AlxLFO::perBeat, 1.0, 512 },
        { 0, 4, 1.0, AlxLFO::perBeat, 1.0, 512 },
    };

    for (const auto& c : cases)
    {
        EngineSettings s;
        s.numerator = c.numerator;
        s.denominator = c.denominator;
        s.frequency = c.frequency;
        s.unit = c.unit;
        auto engine = makeEngine (s);

        const juce::ScopedLock sl (engine->getLock());
        EXPECT_DOUBLE_EQ (engine->getPeriod(), c.period) << c.numerator << "/" << c.denominator;
        EXPECT_EQ (engine->getTableLength(), c.tableLength) << c.numerator << "/" << c.denominator;
        // The table vector's size matches the reported length.
        EXPECT_EQ ((int) engine->getTable().size(), c.tableLength) << c.numerator << "/" << c.denominator;
    }
}

TEST (AlxLFO, KeepsPeriodAndTableWithTheQuarterNoteUnitWhenTheSignatureChanges)
{
    EngineSettings s;
    s.unit = AlxLFO::perQuarter;
    auto engine = makeEngine (s);
    const juce::ScopedLock sl (engine->getLock());

    // With the quarter-note unit the period stays 1 quarter and the table keeps 512 points, yet
    // the new signature is stored and reported back.
    EXPECT_TRUE (engine->setTimeSignature (3, 4, false));
    EXPECT_DOUBLE_EQ (engine->getPeriod(), 1.0);
    EXPECT_EQ (engine->getTableLength(), 512);

    int n = 0, d = 0;
    engine->getTimeSignature (n, d);
    EXPECT_EQ (n, 3);
    EXPECT_EQ (d, 4);

    // Switching to "Bar" afterwards uses the stored signature.
    engine->setFrequency (1.0, AlxLFO::perBar);
    // A 3/4 bar is 3 quarters on 510 points, so 1 per bar is 1/3 per beat, and since a 3/4 beat is
    // a quarter, also 1/3 per quarter.
    EXPECT_DOUBLE_EQ (engine->getPeriod(), 3.0);
    EXPECT_EQ (engine->getTableLength(), 510);
    EXPECT_NEAR (engine->getFrequencyInUnit (AlxLFO::perBeat), 1.0 / 3.0, eps);
    EXPECT_NEAR (engine->getFrequencyInUnit (AlxLFO::perQuarter), 1.0 / 3.0, eps);
    // A unit outside the known ones converts to 0.
    EXPECT_EQ (engine->getFrequencyInUnit (7), 0.0);

    // Returns false when the signature is unchanged; passing true reports a change even then.
    EXPECT_FALSE (engine->setTimeSignature (3, 4, false));
    EXPECT_TRUE (engine->setTimeSignature (3, 4, true));
}

TEST (AlxLFO, RebuildsItsTableInPlaceWhenTheSignatureChanges)
{
    auto engine = makeEngine ({});
    const juce::ScopedLock sl (engine->getLock());
    // Each signature below maps to a length of at most 512 (510, 511, or 512 through the
    // fallback), and the check requires the buffer's address to stay the same for all of them.
    const auto* storage = engine->getTable().data();

    for (int numerator : { 3, 7, 600, 1, -5, 512, 4 })
    {
        engine->setTimeSignature (numerator, 8, false);
        EXPECT_EQ (engine->getTable().data(), storage) << numerator;
    }
}

TEST (AlxLFO, StaysWithinZeroAndOneForHostileTimeSignaturesAndPositions)
{
    // Covers out-of-range numerators, zero and negative denominators, and the int extremes.
    const int signatures[][2] = { { 600, 4 }, { -3, 4 }, { 0, 0 }, { 4, 0 }, { 4, -4 },
                                  { std::numeric_limits<int>::max(), std::numeric_limits<int>::min() } };
    // Huge, NaN and infinite positions must still give a value in [0, 1]; noise at full deviation
    // is on, so its path is read too.
    const double positions[] = { 0.0, 1.5, -7.25, 1.0e300, -1.0e300, std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity() };

    for (int w = AlxLFO::sawUp; w <= AlxLFO::flat; ++w)
    {
        for (const auto& sig : signatures)
        {
            EngineSettings s;
            s.waveform = w;
            s.unit = AlxLFO::perBeat;
            s.deviation = 1.0;
            auto engine = makeEngine (s);
            const juce::ScopedLock sl (engine->getLock());
            engine->setTimeSignature (sig[0], sig[1], false);

            // Even these signatures leave a table of at least one point.
            EXPECT_GE (engine->getTableLength(), 1);

            for (double x : positions)
            {
                const double v = engine->getValue (x);
                EXPECT_TRUE (v >= 0.0 && v <= 1.0) << "waveform " << w << " signature " << sig[0] << "/" << sig[1] << " x " << x;
            }
        }
    }
}

TEST (AlxLFO, AddsNoiseThatHoldsForOneTablePointAndRepeatsEvery1021Points)
{
    EngineSettings s;
    s.waveform = AlxLFO::flat;
    s.level = 0.5;
    s.deviation = 1.0;
    auto engine = makeEngine (s, 42);
    auto twin = makeEngine (s, 42);
    const juce::ScopedLock sl (engine->getLock());

    const double pointLength = 1.0 / engine->getPointsPerQuarter(); // 4 / 512 quarter notes
    double lowest = 1.0, highest = 0.0;

    // Walks one full 1021-point noise cycle. Each point's value must hold from 10 % to 90 % of the
    // point, return 1021 points later, and match the twin built with the same seed.
    for (int p = 0; p < 1021; ++p)
    {
        const double start = p * pointLength;
        const double v = engine->getValue (start + 0.1 * pointLength);

        // 0.5 + (noise - 0.5) * 1.5, clamped.
        EXPECT_NEAR (v, juce::jlimit (0.0, 1.0, 0.5 + (engine->getNoise (start + 0.1 * pointLength) - 0.5) * 1.5), eps);
        EXPECT_DOUBLE_EQ (engine->getValue (start + 0.9 * pointLength), v) << "point " << p;
        EXPECT_DOUBLE_EQ (engine->getValue (start + 0.5 * pointLength + 1021 * pointLength), v) << "point " << p;
        EXPECT_DOUBLE_EQ (twin->getValue (start + 0.5 * pointLength), v) << "point " << p;

        lowest = juce::jmin (lowest, v);
        highest = juce::jmax (highest, v);
    }

    // The noise spreads the constant 0.5 over 0.5 +- 0.75, clamped.
    EXPECT_EQ (lowest, 0.0);
    EXPECT_EQ (highest, 1.0);

    // Without deviation the noise has no effect: the output is the full formula's to the bit, the
    // sign of a zero included (the noise's sign decides it), whether or not the noise is read.
    engine->setDeviation (0.0);
    EXPECT_DOUBLE_EQ (engine->getValue (0.37), 0.5);

    // Compares bit patterns because EXPECT_DOUBLE_EQ counts -0.0 equal to 0.0 and NaN unequal to
    // itself, while here the sign of a zero and a NaN result must match exactly.
    auto bits = [] (double d) { std::uint64_t b; std::memcpy (&b, &d, sizeof b); return b; };

    for (const double dcOffset : { 0.0, -0.0, 0.25 })
    {
        engine->setDCOffset (dcOffset);

        for (const double v : { -0.0, 0.0, 0.25, 1.0, -1.0, 3.0, std::numeric_limits<double>::quiet_NaN() })
        {
            for (int p = 0; p < 64; ++p)
            {
                const double x = (p + 0.5) * pointLength;
                const double a = juce::jlimit (0.0, 1.0, v * 0.5 + dcOffset);
                // Mirrors the engine's formula term for term, including the zero-deviation noise
                // term. (noise - 0.5) * 0.0 is +0 or -0 depending on the noise's sign, and -0.0
                // plus -0.0 stays -0.0 while -0.0 plus +0.0 gives +0.0, so the expected value must
                // carry the same zero.
                const double expected = juce::jlimit (0.0, 1.0, a + (engine->getNoise (x) - 0.5) * 0.0 * 1.5);
                EXPECT_EQ (bits (engine->getOutput (v, x)), bits (expected)) << "offset " << dcOffset << ", v " << v << ", point " << p;
            }
        }
    }

    // Another seed gives other noise.
    auto other = makeEngine (s, 43);
    // With seed 43, fewer than 5 of 100 point values may equal those of seed 42.
    int same = 0;
    for (int p = 0; p < 100; ++p)
        same += other->getNoise ((p + 0.5) * pointLength) == engine->getNoise ((p + 0.5) * pointLength) ? 1 : 0;
    EXPECT_LT (same, 5);
}

TEST (AlxLFO, SamplesCurvesAndPositionListsWithGetValue)
{
    auto engine = makeEngine ({});
    const juce::ScopedLock sl (engine->getLock());

    // out starts with two stale elements, so the checks show that sampleCurve sizes it from the
    // range and step, not from its old size.
    std::vector<double> out { 9.0, 9.0 };
    // 0 to 4 quarters in steps of 0.5 gives 8 points with the end left out; point 4 sits at x =
    // 2.0 and reads 256/511.
    engine->sampleCurve (0.0, 4.0, 0.5, out, false);
    ASSERT_EQ (out.size(), 8u);
    EXPECT_NEAR (out[4], 256.0 / 511.0, eps);

    // With the end included, a ninth point at x = 4.0 starts the next cycle and reads 0.
    engine->sampleCurve (0.0, 4.0, 0.5, out, true);
    ASSERT_EQ (out.size(), 9u);
    EXPECT_NEAR (out[8], 0.0, eps);

    engine->sampleCurve (0.0, 1.0, 0.3, out, false); // trunc (3.33 + 0.5)
    EXPECT_EQ (out.size(), 3u);

    // A zero step or a range running backwards gives no points.
    engine->sampleCurve (0.0, 4.0, 0.0, out, true);
    EXPECT_TRUE (out.empty());

    engine->sampleCurve (4.0, 0.0, 0.5, out, false);
    EXPECT_TRUE (out.empty());

    // getValuesAt reads the listed positions in their given order; -2.0 wraps to the same point as
    // 2.0.
    engine->getValuesAt ({ 2.0, 0.0, -2.0 }, out);
    ASSERT_EQ (out.size(), 3u);
    EXPECT_NEAR (out[0], 256.0 / 511.0, eps);
    EXPECT_NEAR (out[1], 0.0, eps);
    EXPECT_NEAR (out[2], 256.0 / 511.0, eps);
}

//==============================================================================
// Domains

TEST (AlxLFODomains, HoldTheSettingsInTheirFixedOrderWithTheirTexts)
{
    // Each case lists a domain's accessor, texts, kind, count, default and end values. The loop
    // checks each against getDomain(i), so the list order is also the set's order.
    AlxLFODomainSet set;

    struct Case
    {
        AlxDomain* domain;
        const char* name;
        const char* longName;
        const char* description;
        int kind, count;
        const char* defaultText;
        const char* firstText;
        const char* lastText;
    };

    const Case cases[] = {
        { set.getDeviationDomain(), "Noise", "Noise", "Deviation from the reference value", AlxDomainKind::rotary, 101, "0 %", "0 %", "100 %" },
        { set.getPhaseDomain(), "Phase", "Phase", "LFO time offset in wavelengths (0.0=none, 1.0=max)", AlxDomainKind::rotary, 101, "0.00", "0.00", "1.00" },
        { set.getLevelDomain(), "Level", "Level", "LFO amplitude level (0.0=min, 1.0=clipping level; 2.0=max)", AlxDomainKind::rotary, 201, "2.00", "0.00", "2.00" },
        { set.getPulseWidthDomain(), "Pulse width", "Pulse width", "LFO pulse width of square waveform, in wavelengths (0.0=none, 1.0=max)",
          AlxDomainKind::rotary, 101, "0.50", "0.00", "1.00" },
        { set.getDCOffsetDomain(), "DC Offset", "DC Offset", "Constant level added to the LFO signal (-1.0=min, 0.0=none, 1.0=max)",
          AlxDomainKind::rotary, 101, "0.00", "-1.00", "1.00" },
        { set.getFrequencyDomain(), "Frequency", "Frequency",
          "LFO frequency in wavelengths (LFO cycles) per time unit.\nExamples: 1 cycle per bar, 1/2 cycle per beat, 2 cycles every 1/4th note, ...",
          AlxDomainKind::combo, 63, "1", "1/32", "32" },
        { set.getFrequencyUnitDomain(), "Per", "Per frequency unit", "Time unit for frequency, as bar-, beat-, or note-duration",
          AlxDomainKind::combo, 3, "Bar", "Bar", "1/4" },
        { set.getWaveformDomain(), "Shape", "Waveform shape", "LFO waveform shape", AlxDomainKind::combo, 6, "Saw Up", "Saw Up", "Flat" },
        { set.getSelectedLFODomain(), "LFO", "Selected LFO", "LFO selected for editing", AlxDomainKind::radio, 2, "LFO1", "LFO1", "LFO2" },
    };

    ASSERT_EQ (set.getDomains().size(), std::size (cases));

    for (size_t i = 0; i < std::size (cases); ++i)
    {
        const auto& c = cases[i];
        ASSERT_EQ (set.getDomain ((int) i), c.domain);
        EXPECT_EQ (c.domain->getName(), c.name);
        EXPECT_EQ (c.domain->getLongName(), c.longName) << c.name;
        EXPECT_EQ (c.domain->getDescription(), c.description) << c.name;
        EXPECT_EQ (c.domain->getKind(), c.kind) << c.name;
        EXPECT_EQ (c.domain->getNumValues(), c.count) << c.name;
        EXPECT_EQ (c.domain->getDefaultValue()->getText(), c.defaultText) << c.name;
        EXPECT_EQ (c.domain->getValueAt (0)->getText(), c.firstText) << c.name;
        EXPECT_EQ (c.domain->getValueAt (c.count - 1)->getText(), c.lastText) << c.name;

        // Ids run 0..count-1 in list order.
        for (int k = 0; k < c.count; ++k)
            EXPECT_EQ (c.domain->getValueAt (k)->getId(), k) << c.name;
    }

    // Numbers are the engine settings.
    EXPECT_DOUBLE_EQ (set.getLevelDomain()->getValueAt (200)->getNumber(), 2.0);
    EXPECT_DOUBLE_EQ (set.getDCOffsetDomain()->getValueAt (50)->getNumber(), 0.0);
    // Value 30 of the 63 frequencies carries the number 0.5.
    EXPECT_DOUBLE_EQ (set.getFrequencyDomain()->getValueAt (30)->getNumber(), 0.5);
    EXPECT_DOUBLE_EQ (set.getFrequencyUnitDomain()->findByText ("1/4")->getNumber(), 2.0);

    const char* waveforms[][3] = { { "Saw Up", "Sawtooth up", "Sawtooth waveform, uphill" },
                                   { "Saw Dn", "Sawtooth down", "Sawtooth waveform, downhill" },
                                   { "Tria", "Triangle", "Triangle waveform" },
                                   { "Sin", "Sine", "Sine waveform" },
                                   { "Square", "Square", "Square waveform" },
                                   { "Flat", "Flat", "Flat waveform" } };

    // Waveform values carry the numbers 0 to 5 in this order, each with a short text, a list text
    // and a description.
    for (int k = 0; k < 6; ++k)
    {
        auto* v = set.getWaveformDomain()->getValueAt (k);
        EXPECT_EQ (v->getText(), waveforms[k][0]);
        EXPECT_EQ (v->getListText(), waveforms[k][1]);
        EXPECT_EQ (v->getDescription(), waveforms[k][2]);
        EXPECT_EQ (v->getNumber(), (double) k);
    }

    EXPECT_EQ (set.getSelectedLFODomain()->getValueAt (1)->getDescription(), "LFO2 Selected");
    EXPECT_EQ (set.getSelectedLFODomain()->getValueAt (1)->getNumber(), 1.0);
}

//==============================================================================
// Modules

TEST_F (LFOGroupTest, CreatesTwoLFOsWithPrefixedParametersAndIdsInOrder)
{
    EXPECT_EQ (group->getId(), AlxModuleId::lfoGroup);
    EXPECT_EQ (container.findModule (AlxModuleId::lfoGroup), group.get());
    ASSERT_EQ (group->getChildModules().size(), 2u);

    // Parameter order inside each LFO, with the default texts a new group shows.
    const char* names[] = { "Shape", "Frequency", "Per", "Level", "Phase", "DC Offset", "Pulse width", "Noise" };
    const char* defaults[] = { "Saw Up", "1", "Bar", "2.00", "0.00", "0.00", "0.50", "0 %" };

    for (int k = 0; k < 2; ++k)
    {
        auto* lfo = group->getLfo (k);
        const auto name = "L" + juce::String (k + 1);
        EXPECT_EQ (lfo->getId(), AlxModuleId::lfo1 + k);
        EXPECT_EQ (lfo->getName(), name);
        EXPECT_EQ (container.findModule (lfo->getId()), lfo);
        EXPECT_EQ (lfo->getLFOGroupModule(), group.get());

        // Every program's set holds the same eight parameters, with the same ids and default
        // texts.
        for (auto* set : lfo->getProgramParameterSets())
        {
            ASSERT_EQ (set->size(), AlxLFOModule::numParameters);

            for (int i = 0; i < AlxLFOModule::numParameters; ++i)
            {
                auto* p = set->getParameterByIndex (i);
                EXPECT_EQ (p->getId(), k * 8 + i); // a bare container hands out ids from 0
                EXPECT_EQ (p->getDisplayName(), name + "/" + names[i]);
                EXPECT_EQ (p->getValue()->getText(), defaults[i]);
                EXPECT_EQ (p->getModulationParameter(), nullptr);
            }
        }

        // The container's parameter map finds each parameter by the same id.
        for (int i = 0; i < AlxLFOModule::numParameters; ++i)
            EXPECT_EQ (container.getParameterMap()->getParameter (k * 8 + i)->getDisplayName(), name + "/" + names[i]);
    }

    // Indices outside 0..1 give null.
    EXPECT_EQ (group->getLfo (2), nullptr);
    EXPECT_EQ (group->getLfo (-1), nullptr);

    auto* selected = group->getSelectedLfoParameter();
    EXPECT_EQ (selected->getId(), -1); // the first global id of a bare container
    EXPECT_EQ (selected->getValue()->getText(), "LFO1");
    EXPECT_EQ (selected->getDomain()->getKind(), AlxDomainKind::radio);
    EXPECT_EQ (container.getParameterMap()->getParameter (-1), selected);
    EXPECT_EQ (group->getSelectedLfo(), group->getLfo (0));
}

TEST_F (LFOGroupTest, EnginesTakeTheParameterValuesWhenInitialised)
{
    // Checked before any message could be delivered: a second group in a fresh container.
    AlxModuleContainer fresh;
    // A second group in a fresh container, checked before any pump, shows that initialise puts the
    // parameter values into the engines without waiting for the message loop.
    AlxLFOGroupModule other (&fresh);
    other.initialise();

    for (int k = 0; k < 2; ++k)
    {
        auto& e = *other.getLfo (k)->getEngine();
        const juce::ScopedLock sl (e.getLock());
        EXPECT_EQ (e.getLevel(), 2.0);
        EXPECT_EQ (e.getPulseWidth(), 0.5);
        EXPECT_EQ (e.getFrequency(), 1.0);
        EXPECT_EQ (e.getFrequencyUnit(), AlxLFO::perBar);
        EXPECT_EQ (e.getWaveform(), AlxLFO::sawUp);
    }

    // Delivers whatever initialise queued while other and fresh still exist.
    alxtest::pumpMessages();
}

TEST_F (LFOGroupTest, EnginesFollowTheirParametersFromEverySource)
{
    auto* lfo = group->getLfo (1);
    auto& e = engine (1);

    // Reads all eight engine settings in one go under the engine's lock.
    auto expectEngine = [&] (int waveform, double frequency, int unit, double level, double phase, double dc, double pw, double deviation)
    {
        const juce::ScopedLock sl (e.getLock());
        EXPECT_EQ (e.getWaveform(), waveform);
        EXPECT_DOUBLE_EQ (e.getFrequency(), frequency);
        EXPECT_EQ (e.getFrequencyUnit(), unit);
        EXPECT_DOUBLE_EQ (e.getLevel(), level);
        EXPECT_DOUBLE_EQ (e.getPhase(), phase);
        EXPECT_DOUBLE_EQ (e.getDCOffset(), dc);
        EXPECT_DOUBLE_EQ (e.getPulseWidth(), pw);
        EXPECT_DOUBLE_EQ (e.getDeviation(), deviation);
    };

    // The host, one parameter after another.
    select (lfo->getWaveformParameter(), "Square");
    select (lfo->getFrequencyParameter(), "1/2");
    select (lfo->getFrequencyUnitParameter(), "Beat");
    select (lfo->getLevelParameter(), "1.00");
    select (lfo->getPhaseParameter(), "0.25");
    select (lfo->getDCOffsetParameter(), "-0.50");
    select (lfo->getPulseWidthParameter(), "0.30");
    select (lfo->getDeviationParameter(), "40 %");
    // One pump delivers all eight host changes before the engine is checked.
    alxtest::pumpMessages();
    expectEngine (AlxLFO::square, 0.5, AlxLFO::perBeat, 1.0, 0.25, -0.5, 0.3, 0.4);
    {
        const juce::ScopedLock sl (e.getLock());
        // 1/2 per beat in 4/4 is a 2-quarter period, and pulse width 0.30 puts (int) (512 * 0.3) =
        // 153 points at 1.
        EXPECT_DOUBLE_EQ (e.getPeriod(), 2.0);
        EXPECT_EQ (countOf (e.getTable(), 1.0), (int) (512 * 0.3));
    }

    // The editor, through the group's links onto the selected LFO.
    select (group->getSelectedLfoParameter(), "LFO2", AlxChangeSource::userInterface);
    alxtest::pumpMessages();
    select (group->getWaveformParameter(), "Tria", AlxChangeSource::userInterface);
    alxtest::pumpMessages();
    // Only the waveform changed; the other settings keep the host's values.
    expectEngine (AlxLFO::triangle, 0.5, AlxLFO::perBeat, 1.0, 0.25, -0.5, 0.3, 0.4);

    // A program change: program 3 keeps its defaults except for the level.
    {
        // Writes program 3's level silently, with notify off, so it reaches the engine only once
        // selectProgram applies that program.
        auto* p = lfo->getProgramParameterSets()[3]->getParameterByIndex (AlxLFOModule::levelParameter);
        select (p, "0.50", AlxChangeSource::internal, false);
    }
    group->selectProgram (3);
    alxtest::pumpMessages();
    // Program 3 has its defaults apart from the level, so the host's edits made to the earlier
    // program no longer show.
    expectEngine (AlxLFO::sawUp, 1.0, AlxLFO::perBar, 0.5, 0.0, 0.0, 0.5, 0.0);

    // A state load: values written without messages, then every current value announced again.
    select (lfo->getProgramParameterSets()[3]->getParameterByIndex (AlxLFOModule::frequencyUnitParameter), "1/4",
            AlxChangeSource::internal, false);
    select (lfo->getProgramParameterSets()[3]->getParameterByIndex (AlxLFOModule::frequencyParameter), "4",
            AlxChangeSource::internal, false);
    // Announcing the current values again brings the silently written unit and frequency to the
    // engine; 4 per quarter is a period of 0.25 quarter.
    group->notifyParameterValues();
    alxtest::pumpMessages();
    expectEngine (AlxLFO::sawUp, 4.0, AlxLFO::perQuarter, 0.5, 0.0, 0.0, 0.5, 0.0);
    {
        const juce::ScopedLock sl (e.getLock());
        EXPECT_DOUBLE_EQ (e.getPeriod(), 0.25);
    }

    // LFO1 was never touched.
    const juce::ScopedLock sl (engine (0).getLock());
    EXPECT_EQ (engine (0).getLevel(), 2.0);
    EXPECT_EQ (engine (0).getWaveform(), AlxLFO::sawUp);
}

TEST_F (LFOGroupTest, ModulationSelectsAValueOfTheParametersOwnDomain)
{
    // Starts true, so the first check shows the call clears it.
    bool modulated = true;

    // "None": the parameter's own value.
    EXPECT_EQ (modulatedText (2.0, modulated), "v4");
    EXPECT_FALSE (modulated);

    // Partner value LFO1 makes the first engine drive the target.
    select (partner, "LFO1", AlxChangeSource::internal, false);

    // Default level 2.00: the saw clips from half a bar on, so the last value.
    EXPECT_EQ (modulatedText (2.0, modulated), "v12");
    EXPECT_TRUE (modulated);
    // Output 0 at the cycle start picks the first value.
    EXPECT_EQ (modulatedText (0.0, modulated), "v0");
    EXPECT_EQ (modulatedText (1.0, modulated), "v6"); // ceil (13 * 2 * 128/511) = ceil (6.51)

    // Level 1.00: output 256/511 at 2.0 lies in slice 6 of 13.
    select (group->getLfo (0)->getLevelParameter(), "1.00");
    alxtest::pumpMessages();
    EXPECT_EQ (modulatedText (2.0, modulated), "v6");
    // At 3.999 the saw reads 511/511 = 1, the last value; at 4.0 the next cycle restarts at 0.
    EXPECT_EQ (modulatedText (3.999, modulated), "v12");
    EXPECT_EQ (modulatedText (4.0, modulated), "v0");

    // "LFO2" reads the second engine: a flat line at level 0.50 selects slice 6 everywhere.
    select (group->getLfo (1)->getWaveformParameter(), "Flat");
    select (group->getLfo (1)->getLevelParameter(), "0.50");
    alxtest::pumpMessages();
    select (partner, "LFO2", AlxChangeSource::internal, false);
    EXPECT_EQ (modulatedText (0.0, modulated), "v6");
    EXPECT_EQ (modulatedText (3.0, modulated), "v6");
    EXPECT_TRUE (modulated);

    // Which LFO the editor shows changes no modulation.
    select (partner, "LFO1", AlxChangeSource::internal, false);
    select (group->getSelectedLfoParameter(), "LFO2", AlxChangeSource::userInterface);
    alxtest::pumpMessages();
    ASSERT_EQ (group->getSelectedLfo(), group->getLfo (1));
    // Still LFO1, now at level 1.00, so v6 as before.
    EXPECT_EQ (modulatedText (2.0, modulated), "v6");

    // The modulated flag may be left out, and a parameter without partner is never modulated.
    EXPECT_EQ (group->getModulatedValue (target, 2.0, nullptr)->getText(), "v6");
    // A parameter with no modulation partner reports its own default v4 and clears the flag.
    auto* own = parameters.addParameter (new AlxRealParameter (&parameters, 2, 102, domains.getDomain (0), "Own", {}, {}));
    EXPECT_EQ (group->getModulatedValue (own, 2.0, &modulated)->getText(), "v4");
    EXPECT_FALSE (modulated);
}

TEST_F (LFOGroupTest, ModulationFollowsTheTransportTimeSignature)
{
    select (partner, "LFO1", AlxChangeSource::internal, false);
    select (group->getLfo (0)->getLevelParameter(), "1.00");
    alxtest::pumpMessages();

    bool modulated = false;
    // getModulationLevel takes the signature as arguments and returns the engine output; in 4/4, x
    // = 2.0 is point 256 of 512.
    EXPECT_NEAR (group->getModulationLevel (target, 2.0, 4, 4, &modulated), 256.0 / 511.0, eps);
    EXPECT_TRUE (modulated);

    // 3/4: a 3-quarter bar on 510 points; two quarters in is point 340.
    EXPECT_NEAR (group->getModulationLevel (target, 2.0, 3, 4, &modulated), 340.0 / 509.0, 1.0 / 509.0 + eps);

    // A hostile numerator from the host neither crashes nor empties the table.
    const double hostile = group->getModulationLevel (target, 2.0, 600, 4, &modulated);
    EXPECT_TRUE (hostile >= 0.0 && hostile <= 1.0);
    // The 600 numerator falls back to the full 512 points.
    EXPECT_EQ (engine (0).getTableLength(), 512);

    // Through getModulatedValue, the signature is the transport's.
    auto transportOwner = std::make_unique<AlxTransportModule> (&container);
    auto& transport = *transportOwner;
    transport.initialise();
    EXPECT_EQ (modulatedText (2.0, modulated), "v6");

    {
        const juce::ScopedLock sl (container.getCallbackLock());
        transport.setTimeSigNumerator (3);
    }
    EXPECT_EQ (modulatedText (2.0, modulated), "v8"); // 13 * 0.668 = 8.68
    // Reading through the transport rebuilt LFO1's table for 3/4, at 510 points.
    EXPECT_EQ (engine (0).getTableLength(), 510);

    {
        const juce::ScopedLock sl (container.getCallbackLock());
        transport.setTimeSigNumerator (4);
    }
    EXPECT_EQ (modulatedText (2.0, modulated), "v6");
    // Pending messages are handled before the transport is destroyed and again after.
    alxtest::pumpMessages();
    transportOwner.reset();
    alxtest::pumpMessages();
}

TEST_F (LFOGroupTest, SelectingAnLFORetargetsTheSelectedChildLinks)
{
    // focus is added with true and everything with false; the checks below show focus on the
    // group's links only and everything on both LFOs' own parameters.
    alxtest::RecordingSink focus, everything;
    group->addParameterSink (&focus, true);
    group->addParameterSink (&everything, false);

    auto* l1Level = group->getLfo (0)->getLevelParameter();
    auto* l2Level = group->getLfo (1)->getLevelParameter();
    auto* shownLevel = group->getLevelParameter();

    // The focus sink listens to the links, never to the LFOs' own parameters.
    EXPECT_FALSE (l1Level->hasSink (&focus));
    EXPECT_FALSE (l2Level->hasSink (&focus));
    EXPECT_TRUE (shownLevel->hasSink (&focus));
    EXPECT_TRUE (l1Level->hasSink (&everything));
    EXPECT_TRUE (l2Level->hasSink (&everything));
    EXPECT_EQ (shownLevel->getDisplayName(), "L1/Level");

    // Counts the messages a sink received from one sender.
    auto heardFrom = [] (alxtest::RecordingSink& sink, AlxParameter* sender)
    {
        int n = 0;
        for (auto& r : sink.received)
            n += r.sender == static_cast<void*> (sender) ? 1 : 0;
        return n;
    };

    // With LFO1 selected, a change to L2 reaches everything but not the link.
    select (l2Level, "0.10");
    alxtest::pumpMessages();
    EXPECT_EQ (heardFrom (focus, shownLevel), 0);
    EXPECT_EQ (heardFrom (everything, l2Level), 1);

    // A change to L1 is forwarded once through the link, which now shows 0.20.
    select (l1Level, "0.20");
    alxtest::pumpMessages();
    EXPECT_EQ (heardFrom (focus, shownLevel), 1);
    EXPECT_EQ (shownLevel->getValue()->getText(), "0.20");

    // Select LFO2 as the editor does; the links now show L2 and resend its values.
    focus.received.clear();
    select (group->getSelectedLfoParameter(), "LFO2", AlxChangeSource::userInterface);
    alxtest::pumpMessages();
    EXPECT_EQ (group->getSelectedLfo(), group->getLfo (1));
    EXPECT_EQ (group->getSelectedChildIndex(), 1);
    EXPECT_EQ (shownLevel->getDisplayName(), "L2/Level");
    EXPECT_EQ (shownLevel->getValue()->getText(), "0.10");
    // Retargeting resends at least once; the exact count is left open.
    EXPECT_GE (heardFrom (focus, shownLevel), 1);

    focus.received.clear();
    // After retargeting, L1 changes no longer pass through the link, while L2 changes do.
    select (l1Level, "0.30");
    alxtest::pumpMessages();
    EXPECT_EQ (heardFrom (focus, shownLevel), 0);

    select (l2Level, "0.40");
    alxtest::pumpMessages();
    EXPECT_EQ (heardFrom (focus, shownLevel), 1);

    // Editing through the links changes the selected LFO only.
    select (group->getPhaseParameter(), "0.75", AlxChangeSource::userInterface);
    EXPECT_EQ (group->getLfo (1)->getPhaseParameter()->getValue()->getText(), "0.75");
    EXPECT_EQ (group->getLfo (0)->getPhaseParameter()->getValue()->getText(), "0.00");

    // Removal mirrors addition.
    group->removeParameterSink (&focus, true);
    group->removeParameterSink (&everything, false);
    EXPECT_FALSE (shownLevel->hasSink (&focus));
    EXPECT_FALSE (l1Level->hasSink (&everything));
    // Neither sink remains on the selector parameter after removal.
    EXPECT_FALSE (group->getSelectedLfoParameter()->hasSink (&focus));
    EXPECT_FALSE (group->getSelectedLfoParameter()->hasSink (&everything));

    focus.received.clear();
    everything.received.clear();
    // After removal, neither sink hears anything when L2 changes.
    select (l2Level, "0.50");
    alxtest::pumpMessages();
    EXPECT_TRUE (focus.received.empty());
    EXPECT_TRUE (everything.received.empty());
}
