#pragma once

#include "core/AlxModuleArena.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <ctime>
#include <vector>

/*  The LFO engine: a waveform table of up to 512 points, read at a musical position (quarter
    notes), scaled by the level, offset by the DC offset, blurred with noise and clamped to 0..1.

        position x ──► cycle point ──► table[i] ──► v * level + dcOffset ──► + noise ──► 0..1
                       (x / period, + phase)         (clamped 0..1)           (clamped 0..1)

    The cycle is locked to position 0: at x = 0 the table is read at the phase. The period is one
    cycle in quarter notes: bar length / frequency, beat length / frequency or 1 / frequency,
    depending on the frequency unit. The table has 512 - (512 mod numerator) points, so that a
    bar divides into whole table points (512 for 4/4 and 8/8, 510 for 3/4 and 6/8, 511 for 7/8,
    504 for 9/8 and 12/8); a numerator below 1 or above 512 gives 512 points.

    The noise holds one random value per table point (not wrapped to the cycle) and repeats every
    1021 points.

    Threads: the engine takes no lock itself. Whoever reads or changes it holds getLock(): the
    LFO module's message handling (message thread, after the callback lock and the parameter's
    lock), the LFO group's modulation lookups (audio thread, after the parameter's and the
    modulation partner's lock) and the LFO view (message thread, engine lock only).

    Allocation: the table's storage for 512 points is reserved at construction, so rebuilding it
    (a time-signature change on the audio thread) never allocates. Only getValuesAt and
    sampleCurve fill caller-owned vectors.
*/
class AlxLFO
{
public:
    enum Waveform
    {
        sawUp = 0,
        sawDown = 1,
        triangle = 2,
        sine = 3,
        square = 4,
        flat = 5
    };

    enum FrequencyUnit
    {
        perBar = 0,
        perBeat = 1,
        perQuarter = 2
    };

    static constexpr int maxTableLength = 512;
    static constexpr int numNoiseValues = 1021;

    /** Any thread. The noise is drawn from a generator seeded with seed (the process clock unless
        given): 1 per bar at 4/4 (period 4, 512 points), saw up, pulse width 0.5, level 1, phase 0,
        DC offset 0, deviation 0.
    */
    explicit AlxLFO (juce::int64 seed = (juce::int64) std::clock());
    virtual ~AlxLFO() = default;

    /** Engines live next to the modules that run them (AlxModuleArena). */
    static void* operator new (std::size_t size) { return AlxModuleArena::allocate (size); }
    static void operator delete (void* engine) noexcept { AlxModuleArena::release (engine); }

    //==============================================================================
    // Reading: any thread, caller holds getLock(). The audio thread reaches these through the
    // LFO group's modulation lookups, the message thread through the LFO view.

    /** Output at position x (quarter notes), 0..1; allocates nothing. */
    virtual double getValue (double x) const;

    /** out is emptied, then gets getValue of every position, in order (message thread). */
    virtual void getValuesAt (const std::vector<double>& positions, std::vector<double>& out) const;

    /** out is emptied; when step > 0 it gets trunc ((to - from) / step + 0.5) values (one more
        with includeEnd) of getValue (from + i * step) (message thread).
    */
    virtual void sampleCurve (double from, double to, double step, std::vector<double>& out, bool includeEnd) const;

    /** table value v scaled, offset and clamped, then the noise at x added and clamped. */
    virtual double getOutput (double v, double x) const;

    /** The noise value of the table point that contains x. */
    virtual double getNoise (double x) const;

    virtual const std::vector<double>& getTable() const;
    virtual int getTableLength() const;
    virtual double getPointsPerQuarter() const;
    virtual double getBeatLength() const;
    virtual double getBarLength() const;
    virtual double getPointsPerBeat() const;
    virtual double getPointsPerBar() const;

    /** x * getPointsPerQuarter: the table point number of x, not wrapped to the cycle. */
    virtual double getTablePosition (double x) const;
    virtual double getPeriod() const;

    //==============================================================================
    // Settings: message thread (the LFO module's message handling), caller holds getLock().
    // The plain setters only store.

    virtual double getDCOffset() const;
    virtual void setDCOffset (double x);
    virtual double getPhase() const;
    virtual void setPhase (double x);
    virtual double getLevel() const;
    virtual void setLevel (double x);
    virtual double getDeviation() const;
    virtual void setDeviation (double x);

    virtual int getWaveform() const;

    /** Rebuilds the table when w differs. */
    virtual void setWaveform (int w);

    /** Rebuilds the table when x differs and the waveform is square. */
    virtual void setPulseWidth (double x);
    virtual double getPulseWidth() const;

    virtual void getTimeSignature (int& numerator, int& denominator) const;

    /** Stores the time signature. With a bar or beat unit the period and table are recomputed
        when something changed (or always, with force); with the quarter-note unit only the
        numbers are stored. Returns whether something changed or the recomputation ran.
        Audio thread (modulation lookups) and message thread (LFO view): allocates nothing.
    */
    virtual bool setTimeSignature (int numerator, int denominator, bool force);

    /** Stores both, recomputes the period (an unknown unit keeps it), then updateTableLength. */
    virtual void setFrequency (double value, int unit);
    virtual double getFrequency() const;

    /** Cycles per unit (0 bar, 1 beat, 2 quarter note) at the current period; 0 for others. */
    virtual double getFrequencyInUnit (int unit) const;
    virtual int getFrequencyUnit() const;

    /** Any thread: the engine's lock, taken after the parameter's and its partner's locks. */
    virtual juce::CriticalSection& getLock() const;

    //==============================================================================
    // Table: caller holds getLock()

    /** The table becomes n zeros, n limited to 1..maxTableLength (within the reserved storage). */
    virtual void resizeTable (int n);

    /** Fills table (its current size) with waveform w; an unknown waveform leaves it unchanged. */
    virtual void buildTable (std::vector<double>& table, int w, double pulseWidth) const;

    /** tableLength from the numerator, then a fresh table of the current waveform. */
    virtual void updateTableLength();

    /** The table length for a numerator: 512 - (512 mod numerator), 512 outside 1..512. */
    static int tableLengthFor (int numerator) noexcept;

private:
    std::vector<double> table;
    int tableLength = maxTableLength;
    double period = 4.0;
    double level = 1.0;
    double dcOffset = 0.0;
    double phase = 0.0;
    double deviation = 0.0;
    int waveform = sawUp;
    double pulseWidth = 0.5;
    int frequencyUnit = perBar;
    double frequency = 1.0;
    int timeSigNumerator = 4, timeSigDenominator = 4;
    juce::Random random;
    mutable juce::CriticalSection lock;
    std::vector<double> noise;

    JUCE_DECLARE_NON_COPYABLE (AlxLFO)
};
