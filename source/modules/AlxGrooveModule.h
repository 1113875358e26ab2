#pragma once

#include "core/AlxModule.h"
#include "modules/AlxGrooveDomains.h"
#include "modules/AlxLFOGroupModule.h"

class AlxTransportModule;

/*  Module 5000: bends musical time near selected beats of the bar, so that the triggers on those
    beats come early or late while time far from them is unchanged.

        position x ──► nearest beat B ──► selected by the pattern? ──► inside the zone |x - B| < h?
                                              │ no                          │ no
                                              ▼                             ▼
                                              x                             x
                                                                            │ yes
                                                                            ▼
                                                              x - s * (1 - |x - B| / h)

    with s = amount / 2 and h = width / 2 (quarter notes), the zone limited to half a beat and
    |s| limited to h, so that grooved time is continuous and never runs backwards. The beat
    itself maps to B - s.

    No pins, no block work: the trigger calls applyGroove on the two end positions of every
    block and lays its grid over the bent time. Pattern, amount and width are per-program
    parameters, each with a modulation partner ("Mod-...") on the modulation source domain;
    while a partner names an LFO, the LFO's output chooses the value (modulation replaces).
*/
class AlxGrooveModule : public AlxModule
{
public:
    /** Per-program parameters, the same in each of the 128 program sets. */
    enum ParameterIndex
    {
        patternParameter = 0,           // "Beats", pattern domain; partner 1
        patternModulationParameter = 1, // "Mod-Beats", modulation source
        amountParameter = 2,            // "Groove", amount domain; partner 3
        amountModulationParameter = 3,  // "Mod-Groove", modulation source
        widthParameter = 4,             // "Width", width domain; partner 5
        widthModulationParameter = 5,   // "Mod-Width", modulation source
        numParameters = 6
    };

    /** Creating thread. Id 5000, empty name; initialise builds everything. */
    explicit AlxGrooveModule (AlxModuleContainer* container);
    ~AlxGrooveModule() override;

    /** Creating thread: domains, then six parameter ids taken in index order, partners set. */
    void initialise() override;

    //==============================================================================
    /** Any thread. */
    virtual AlxGrooveDomainSet* getDomainSet() const;

    /** Any thread: parameters of the current program's link set. */
    virtual AlxParameter* getPatternParameter() const;
    virtual AlxParameter* getAmountParameter() const;
    virtual AlxParameter* getWidthParameter() const;
    virtual AlxParameter* getPatternModulationParameter() const;
    virtual AlxParameter* getAmountModulationParameter() const;
    virtual AlxParameter* getWidthModulationParameter() const;

    /** Audio thread (trigger) or message thread (status view): the value in use at a position in
        quarter notes, the LFO's choice while the partner names one (*modulated true) or else the
        parameter's own value (*modulated false). modulated may be null. Takes the parameter's
        lock, its partner's and the LFO engine's, in that order.
    */
    virtual AlxValue* getModulatedPattern (double position, bool* modulated) const;
    virtual AlxValue* getModulatedAmount (double position, bool* modulated) const;
    virtual AlxValue* getModulatedWidth (double position, bool* modulated) const;

    /** Audio thread, in the trigger's block (callback lock held): the grooved position of x
        (quarter notes) for the transport's time signature and the modulated settings at x.
        Allocates nothing.
    */
    virtual double applyGroove (double position) const;

    /** Audio thread, at the start of the trigger's block: takes the three modulated parameters'
        values and partners for the block (without locks). Afterwards, on the audio thread, the
        modulated getters and applyGroove read those.
    */
    virtual void prepareBlock();

    /** Audio thread: floor (applyGroove (transport position) * samples per quarter note). */
    virtual double getGroovedSamplePosition() const;

    /** Any thread: module 2000 or 7000 of the container, or null when there is none. */
    virtual AlxTransportModule* getTransportModule() const;
    virtual AlxLFOGroupModule* getLFOGroupModule() const;

    //==============================================================================
    /** Any thread: the mapping itself. pattern is the beat mask, amount -1..1, width 0..1; a
        numerator or denominator below 1 counts as 4. A position that is not finite passes.
    */
    static double groovePosition (double x, int numerator, int denominator, int pattern, double amount, double width) noexcept;

private:
    /** The one place that asks the LFO group for a modulated value. */
    AlxValue* modulatedValue (int parameterIndex, double position, bool* modulated) const;

    /** The number of modulatedValue (fallback without a value); reads no value object in a block. */
    double modulatedNumber (int parameterIndex, double position, double fallback) const;

    /** The one place that reads the transport's time signature (4/4 without a transport). */
    void getTimeSignature (int& numerator, int& denominator) const;

    AlxGrooveDomainSet* domainSet = nullptr;

    // The pattern, amount and width, and the block's view of them.
    AlxBlockModulation<3> modulation;

    JUCE_DECLARE_NON_COPYABLE (AlxGrooveModule)
};
