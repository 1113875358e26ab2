/*
 * Implements a table-driven low-frequency oscillator. One cycle of a waveform is stored as points
 * in 0..1, and positions in quarter notes become table points through the period. setFrequency
 * derives the period from the frequency, its unit and the time signature, then updateTableLength
 * resizes and rebuilds the table; setWaveform and setPulseWidth rebuild it only when their setting
 * changes. getValue wraps a position into one cycle, adds the phase offset, then applies level, DC
 * offset and optional noise, clamped to 0..1. The noise table is drawn once from the seeded
 * generator, so equal seeds give equal noise.
 */
#include "modules/AlxLFO.h"

#include <cmath>
#include <limits>

namespace
{
/** Truncation toward zero that saturates instead of being undefined for NaN or huge numbers. */
std::int64_t truncToInt64 (double v) noexcept
{
    if (std::isnan (v))
        return 0;

    // 9.2e18 lies just under 2^63 (about 9.22e18), so every double at or above it saturates
    // instead of overflowing the cast.
    if (v >= 9.2e18)
        return std::numeric_limits<std::int64_t>::max();

    if (v <= -9.2e18)
        return std::numeric_limits<std::int64_t>::min();

    return (std::int64_t) v;
}

double clampUnit (double v) noexcept
{
    return juce::jlimit (0.0, 1.0, v);
}

constexpr std::int64_t maxPhasePoints = (std::int64_t) 1 << 40;

/** The most points sampleCurve produces: a view samples a few hundred. */
constexpr double maxCurvePoints = 1 << 20;
} // namespace

//==============================================================================
AlxLFO::AlxLFO (juce::int64 seed) : random (seed)
{
    // Reserving the largest length up front means resizes within maxTableLength need not allocate.
    table.reserve ((size_t) maxTableLength);

    noise.reserve ((size_t) numNoiseValues);
    // Drawn once here; getNoise only reads these values afterwards.
    for (int i = 0; i < numNoiseValues; ++i)
        noise.push_back (random.nextDouble());

    setFrequency (1.0, perBar);
    setPulseWidth (0.5);
    setWaveform (sawUp);
    // Calling setFrequency again after the waveform is set makes updateTableLength build the table
    // for sawUp even if setWaveform returned early because the waveform already matched.
    setFrequency (1.0, perBar);
    setLevel (1.0);
    setPhase (0.0);
    setDCOffset (0.0);
    setDeviation (0.0);
}

//==============================================================================
double AlxLFO::getValue (double x) const
{
    // jmax keeps the division and modulo below from ever using a zero length.
    const int length = juce::jmax (1, tableLength);
    // For a 100-point table and a period of 4 quarter notes (25 points per quarter), x = 5 gives
    // 125 points, 1.25 cycles, withinCycle 0.25 and point 25.
    const double cycles = getTablePosition (x) / length;
    double withinCycle = cycles - std::floor (cycles);

    // A position or period that is not finite reads the start of the cycle.
    if (! (withinCycle >= 0.0 && withinCycle < 1.0))
        withinCycle = 0.0;

    const std::int64_t point = truncToInt64 (withinCycle * length);
    // Bounded so that the sum cannot overflow; a phase within 0..1 is never near the bounds.
    const std::int64_t offset = juce::jlimit (-maxPhasePoints, maxPhasePoints, truncToInt64 (phase * length));
    // Because % keeps the dividend's sign, a negative phase can make i negative, and the check
    // below then returns 0.0.
    const std::int64_t i = (point + offset) % length;

    if (i < 0 || i >= (std::int64_t) table.size())
        return 0.0;

    return getOutput (table[(size_t) i], x);
}

void AlxLFO::getValuesAt (const std::vector<double>& positions, std::vector<double>& out) const
{
    // Previous contents of out are discarded; one value per position, in the same order.
    out.clear();
    out.reserve (positions.size());

    for (auto x : positions)
        out.push_back (getValue (x));
}

void AlxLFO::sampleCurve (double from, double to, double step, std::vector<double>& out, bool includeEnd) const
{
    out.clear();

    if (! (step > 0.0))
        return;

    // The span in steps is rounded to nearest, plus one point when the end is included: 0 to 1 in
    // steps of 0.25 gives 4 points, or 5 with includeEnd. A NaN count fails the test below.
    const double count = std::trunc ((to - from) / step + 0.5) + (includeEnd ? 1.0 : 0.0);

    if (! (count > 0.0))
        return;

    const int n = (int) juce::jmin (count, maxCurvePoints);
    out.reserve ((size_t) n);

    for (int i = 0; i < n; ++i)
        out.push_back (getValue (from + i * step));
}

double AlxLFO::getOutput (double v, double x) const
{
    // For example, table value 0.8 at level 0.5 with offset 0.7 gives 1.1, which clamps to 1.0.
    const double a = clampUnit (v * level + dcOffset);

    // Without deviation the noise adds a zero, which changes no value but a zero's sign: the
    // noise table (a page of its own) is read only where that could matter.
    if (deviation == 0.0 && a != 0.0)
        return a;

    // Noise values lie in 0..1, so subtracting 0.5 and scaling by 1.5 moves the output by up to
    // ±0.75 × deviation before the final clamp.
    return clampUnit (a + (getNoise (x) - 0.5) * deviation * 1.5);
}

double AlxLFO::getNoise (double x) const
{
    // The point number as an unsigned 64-bit number after sign extension, so that negative
    // positions continue the pattern of the unsigned wrap-around.
    const auto p = (std::uint64_t) truncToInt64 (getTablePosition (x));
    // The index follows table points, so the noise holds for one point at a time and repeats every
    // numNoiseValues points.
    return noise[(size_t) (p % (std::uint64_t) numNoiseValues)];
}

const std::vector<double>& AlxLFO::getTable() const { return table; }
int AlxLFO::getTableLength() const { return tableLength; }
double AlxLFO::getPointsPerQuarter() const { return tableLength / period; }
// In 6/8 a beat is 0.5 quarter notes and a bar 3.
double AlxLFO::getBeatLength() const { return 4.0 / timeSigDenominator; }
double AlxLFO::getBarLength() const { return getBeatLength() * timeSigNumerator; }
double AlxLFO::getPointsPerBeat() const { return getPointsPerQuarter() * getBeatLength(); }
double AlxLFO::getPointsPerBar() const { return getPointsPerQuarter() * getBarLength(); }
double AlxLFO::getTablePosition (double x) const { return x * getPointsPerQuarter(); }
double AlxLFO::getPeriod() const { return period; }

//==============================================================================
double AlxLFO::getDCOffset() const { return dcOffset; }
void AlxLFO::setDCOffset (double x) { dcOffset = x; }
double AlxLFO::getPhase() const { return phase; }
void AlxLFO::setPhase (double x) { phase = x; }
double AlxLFO::getLevel() const { return level; }
void AlxLFO::setLevel (double x) { level = x; }
double AlxLFO::getDeviation() const { return deviation; }
void AlxLFO::setDeviation (double x) { deviation = x; }
int AlxLFO::getWaveform() const { return waveform; }

void AlxLFO::setWaveform (int w)
{
    if (w == waveform)
        return;

    waveform = w;
    buildTable (table, waveform, pulseWidth);
}

void AlxLFO::setPulseWidth (double x)
{
    if (x == pulseWidth)
        return;

    pulseWidth = x;

    // Only the square table depends on pulse width; for other waveforms the width is stored and
    // used once square is selected.
    if (waveform == square)
        buildTable (table, waveform, pulseWidth);
}

double AlxLFO::getPulseWidth() const { return pulseWidth; }

void AlxLFO::getTimeSignature (int& numerator, int& denominator) const
{
    numerator = timeSigNumerator;
    denominator = timeSigDenominator;
}

// The table length depends on the numerator, but it is recomputed only through setFrequency, so
// with a quarter-note unit a new numerator leaves the length unchanged.
bool AlxLFO::setTimeSignature (int numerator, int denominator, bool force)
{
    const bool followsSignature = frequencyUnit == perBar || frequencyUnit == perBeat;

    if (force)
    {
        timeSigNumerator = numerator;
        timeSigDenominator = denominator;

        if (followsSignature)
            setFrequency (frequency, frequencyUnit);

        // With force, the result says whether the period was recomputed, not whether the signature
        // changed.
        return followsSignature;
    }

    bool changed = false;

    if (numerator != timeSigNumerator)
    {
        timeSigNumerator = numerator;
        changed = true;
    }

    if (denominator != timeSigDenominator)
    {
        timeSigDenominator = denominator;
        changed = true;
    }

    if (changed && followsSignature)
        setFrequency (frequency, frequencyUnit);

    // Without force, the result reports a change even when the unit does not follow the signature.
    return changed;
}

void AlxLFO::setFrequency (double value, int unit)
{
    frequency = value;
    frequencyUnit = unit;

    switch (unit)
    {
        // In 3/4 with 2 per bar, the bar is 3 quarter notes and the period 1.5; an unknown unit
        // keeps the old period but still rebuilds the table.
        case perBar:     period = getBarLength() / value; break;
        case perBeat:    period = getBeatLength() / value; break;
        case perQuarter: period = 1.0 / value; break;
        default:         break;
    }

    updateTableLength();
}

double AlxLFO::getFrequency() const { return frequency; }

double AlxLFO::getFrequencyInUnit (int unit) const
{
    switch (unit)
    {
        // Converts back from the period: a period of 2 quarter notes in 4/4 is 2 per bar, 0.5 per
        // beat and 0.5 per quarter.
        case perBar:     return getBarLength() / period;
        case perBeat:    return getBeatLength() / period;
        case perQuarter: return 1.0 / period;
        default:         return 0.0;
    }
}

int AlxLFO::getFrequencyUnit() const { return frequencyUnit; }
juce::CriticalSection& AlxLFO::getLock() const { return lock; }

//==============================================================================
void AlxLFO::resizeTable (int n)
{
    // The length is clamped to 1..maxTableLength and zero-filled; an unknown waveform leaves the
    // points at zero.
    table.assign ((size_t) juce::jlimit (1, maxTableLength, n), 0.0);
}

void AlxLFO::buildTable (std::vector<double>& t, int w, double width) const
{
    const int n = (int) t.size();

    if (n == 0)
        return;

    // Every point passes through clampUnit, so the table stays within 0..1 whatever a formula
    // gives.
    auto set = [&t] (int i, double v) { t[(size_t) i] = clampUnit (v); };

    switch (w)
    {
        case sawUp:
            if (n >= 2)
            {
                for (int i = 0; i < n; ++i)
                    set (i, (double) i / (n - 1));

                set (0, 0.0);
                set (n - 1, 1.0);
            }
            else
            {
                set (0, 0.0);
            }
            break;

        case sawDown:
            if (n >= 2)
            {
                for (int i = 0; i < n; ++i)
                    set (i, 1.0 - (double) i / (n - 1));

                set (0, 1.0);
                set (n - 1, 0.0);
            }
            else
            {
                set (0, 0.0);
            }
            break;

        case triangle:
            if (n >= 3)
            {
                // Even lengths peak on the two middle points, odd ones on the single middle point.
                const double d = (n % 2 != 0) ? n - 1 : n - 2;
                // With n = 5, d is 4 and h is 2, giving 0, 0.5, 1, 0.5, 0; with n = 4, d is 2,
                // giving 0, 1, 1, 0.
                const int h = n / 2;

                for (int i = 0; i < n; ++i)
                    set (i, i < h ? i * 2 / d : 1.0 - (i - h) * 2 / d);
            }
            else
            {
                set (0, 0.0);
                set (n - 1, 0.0);
            }
            break;

        case sine:
            if (n >= 3)
            {
                const double twoPi = juce::MathConstants<double>::twoPi;
                // Starting at 1.5π puts the sine at its minimum, so a cycle rises from 0 to 1 at
                // the middle and back to 0.
                const double start = 1.5 * juce::MathConstants<double>::pi;

                for (int i = 0; i < n; ++i)
                    set (i, 0.5 + 0.5 * std::sin (i * twoPi / (n - 1) + start));
            }

            // Below three points these are the only points, so the table is all zero.
            set (0, 0.0);
            set (n - 1, 0.0);
            break;

        case square:
        {
            // The first k points are high: 100 points at width 0.25 gives 25. A negative width
            // gives none, and a width above 1 gives all.
            const auto k = truncToInt64 (n * width);

            for (int i = 0; i < n; ++i)
                set (i, i < k ? 1.0 : 0.0);

            break;
        }

        case flat:
            for (int i = 0; i < n; ++i)
                set (i, 1.0);
            break;

        default:
            break;
    }
}

void AlxLFO::updateTableLength()
{
    // The length follows only the numerator; the period changes how fast the table is read, not
    // its size.
    tableLength = tableLengthFor (timeSigNumerator);
    resizeTable (tableLength);
    buildTable (table, waveform, pulseWidth);
}

int AlxLFO::tableLengthFor (int numerator) noexcept
{
    if (numerator < 1 || numerator > maxTableLength)
        return maxTableLength;

    // Gives the largest length up to maxTableLength that divides evenly by the numerator, so each
    // beat of a one-bar cycle spans a whole number of points; a numerator out of range gets
    // maxTableLength itself.
    return maxTableLength - (maxTableLength % numerator);
}
