#include "modules/AlxGrooveModule.h"

#include "modules/AlxLFOGroupModule.h"
#include "modules/AlxTransportModule.h"
#include "core/AlxModuleId.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

//==============================================================================
AlxGrooveModule::AlxGrooveModule (AlxModuleContainer* c) : AlxModule (c, AlxModuleId::groove, {})
{
}

AlxGrooveModule::~AlxGrooveModule()
{
    // The base deletes the parameter sets, then the domain set.
    if (isInitialised())
        removeParameterSink (this, false);
}

void AlxGrooveModule::initialise()
{
    initialiseModule ([this]
                      {
                          registerInModuleMap();
                          domainSet = setDomainSet (new AlxGrooveDomainSet());

                          addModulatedProgramParameter (domainSet->getPatternDomain(), "Mod-Beats");
                          addModulatedProgramParameter (domainSet->getAmountDomain(), "Mod-Groove");
                          addModulatedProgramParameter (domainSet->getWidthDomain(), "Mod-Width");
                      });
}

//==============================================================================
AlxGrooveDomainSet* AlxGrooveModule::getDomainSet() const { return domainSet; }

AlxParameter* AlxGrooveModule::getPatternParameter() const { return getCurrentProgramParameter (patternParameter); }
AlxParameter* AlxGrooveModule::getAmountParameter() const { return getCurrentProgramParameter (amountParameter); }
AlxParameter* AlxGrooveModule::getWidthParameter() const { return getCurrentProgramParameter (widthParameter); }
AlxParameter* AlxGrooveModule::getPatternModulationParameter() const { return getCurrentProgramParameter (patternModulationParameter); }
AlxParameter* AlxGrooveModule::getAmountModulationParameter() const { return getCurrentProgramParameter (amountModulationParameter); }
AlxParameter* AlxGrooveModule::getWidthModulationParameter() const { return getCurrentProgramParameter (widthModulationParameter); }

AlxValue* AlxGrooveModule::getModulatedPattern (double position, bool* modulated) const
{
    return modulatedValue (patternParameter, position, modulated);
}

AlxValue* AlxGrooveModule::getModulatedAmount (double position, bool* modulated) const
{
    return modulatedValue (amountParameter, position, modulated);
}

AlxValue* AlxGrooveModule::getModulatedWidth (double position, bool* modulated) const
{
    return modulatedValue (widthParameter, position, modulated);
}

//==============================================================================
double AlxGrooveModule::applyGroove (double position) const
{
    int numerator = 4, denominator = 4;
    getTimeSignature (numerator, denominator);

    // No value (a NaN number) leaves the position as it is.
    constexpr double none = std::numeric_limits<double>::quiet_NaN();
    const double pattern = modulatedNumber (patternParameter, position, none);
    const double amount = modulatedNumber (amountParameter, position, none);
    const double width = modulatedNumber (widthParameter, position, none);

    if (std::isnan (pattern) || std::isnan (amount) || std::isnan (width))
        return position;

    return groovePosition (position, numerator, denominator, (int) pattern, amount, width);
}

double AlxGrooveModule::groovePosition (double x, int numerator, int denominator, int pattern, double amount, double width) noexcept
{
    if (! std::isfinite (x))
        return x;

    if (numerator < 1)
        numerator = 4;

    if (denominator < 1)
        denominator = 4;

    // 1. The beats on either side of x.
    const double beatLength = 4.0 / denominator;
    const double k = std::floor (x / beatLength);
    const double previous = k * beatLength;
    const double next = previous + beatLength;

    // 2. The nearest beat; exactly half-way belongs to the later one.
    const bool previousIsNearer = (next - x) > (x - previous);
    const double beat = previousIsNearer ? previous : next;
    const double beatNumber = previousIsNearer ? k : k + 1.0;

    // 3. Its place in the bar (positions before 0 count back from the bar at 0); only beats
    //    1 to 4 of a bar have a bit in the pattern.
    //    (A whole beat number within the exact range of a double is taken apart in integers:
    //    the same remainder as fmod's.)
    double place = std::abs (beatNumber) < 9.0e15 ? (double) ((std::int64_t) beatNumber % numerator)
                                                  : std::fmod (beatNumber, (double) numerator);

    if (place < 0.0)
        place += numerator;

    const int bit = (int) place;

    if (bit >= 4 || ((pattern >> bit) & 1) == 0)
        return x;

    // 4. Shift and half-width in quarter notes. The zone reaches at most half-way to the
    //    neighbouring beats, or zones of adjacent beats would overlap and time would jump back
    //    where the nearest beat changes.
    double shift = amount * 0.5;
    const double halfWidth = std::min (width * 0.5, beatLength * 0.5);

    // 5. The shift never exceeds the half-width, which keeps the mapping non-decreasing.
    if (std::abs (shift) > halfWidth)
        shift = shift >= 0.0 ? halfWidth : -halfWidth;

    // 6. Outside the zone, or no zone at all.
    const double distance = std::abs (x - beat);

    if (distance > halfWidth || halfWidth == 0.0)
        return x;

    // 7. Pulled towards beat - shift, tapering to nothing at the zone's edges.
    return x - shift * (1.0 - distance / halfWidth);
}

double AlxGrooveModule::getGroovedSamplePosition() const
{
    if (auto* transport = getTransportModule())
    {
        const double samplesPerQuarter = transport->sampleRate / (transport->positionInfo.bpm / 60.0);
        return std::floor (applyGroove (transport->positionInfo.ppqPosition) * samplesPerQuarter);
    }

    return 0.0;
}

//==============================================================================
AlxTransportModule* AlxGrooveModule::getTransportModule() const
{
    return neighbour<AlxTransportModule> (AlxModuleId::transport);
}

AlxLFOGroupModule* AlxGrooveModule::getLFOGroupModule() const
{
    return neighbour<AlxLFOGroupModule> (AlxModuleId::lfoGroup);
}

AlxValue* AlxGrooveModule::modulatedValue (int parameterIndex, double position, bool* modulated) const
{
    return modulation.valueAt (*this, getLFOGroupModule(), parameterIndex, position, modulated);
}

double AlxGrooveModule::modulatedNumber (int parameterIndex, double position, double fallback) const
{
    return modulation.numberAt (*this, getLFOGroupModule(), parameterIndex, position, fallback);
}

void AlxGrooveModule::prepareBlock()
{
    modulation.prepareBlock (*this);
}

void AlxGrooveModule::getTimeSignature (int& numerator, int& denominator) const
{
    if (auto* transport = getTransportModule())
    {
        numerator = transport->getTimeSigNumerator();
        denominator = transport->getTimeSigDenominator();
        return;
    }

    numerator = 4;
    denominator = 4;
}
