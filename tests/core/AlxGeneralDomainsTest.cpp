#include "core/AlxDiagnostics.h"
#include "core/AlxGeneralDomains.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <limits>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace
{
/** Switches the process to a locale whose decimal separator is a comma, when one is installed,
    and restores the previous locale afterwards.
*/
class CommaDecimalLocale
{
public:
    // Remembers the current locale, then tries the candidate names in order and keeps the first
    // one that loads and reports a comma as its decimal point; if none qualifies, the previous
    // locale comes back and active stays false.
    CommaDecimalLocale()
    {
        // Passing nullptr only queries the locale; the returned C string can be overwritten by a
        // later setlocale call, so it is copied into previous at once.
        if (const char* current = std::setlocale (LC_ALL, nullptr))
            previous = current;

        for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8",
                                  "it_IT.UTF-8", "es_ES.UTF-8", "ru_RU.UTF-8", "pt_BR.UTF-8" })
        {
            // setlocale returns null for a locale that is not installed; the decimal_point check
            // rejects a locale that loads but still writes a point.
            if (std::setlocale (LC_ALL, name) != nullptr && std::string (std::localeconv()->decimal_point) == ",")
            {
                active = true;
                return;
            }
        }

        // A candidate may have loaded without a comma, so the original locale is put back before
        // giving up.
        restore();
    }

    // Runs even when active is false, so the process always leaves with the locale it had before.
    ~CommaDecimalLocale() { restore(); }

    // Read by the test, which fails outright rather than passing without a comma locale.
    bool active = false;

private:
    void restore() { std::setlocale (LC_ALL, previous.c_str()); }

    // Used as the fallback when the initial query returned null.
    std::string previous = "C";
};

// A null domain yields null, so a table row naming a missing domain fails on text rather than
// crashing.
AlxValue* valueAt (const AlxDomain* domain, int position)
{
    return domain != nullptr ? domain->getValueAt (position) : nullptr;
}

juce::String textOrNone (const AlxValue* v)
{
    return v != nullptr ? v->getText() : juce::String ("<none>");
}
} // namespace

//==============================================================================
TEST (AlxGeneralDomains, SetHoldsTheEightSharedDomainsInOrder)
{
    struct Row
    {
        int position;
        std::type_index type;
        const char* name;
        const char* longName;
        const char* description;
        int kind;
        int count;
        const char* firstText;
        const char* lastText;
        const char* defaultText;
        // The id that the domain's default value must carry; it is compared as a pointer through
        // findById, not by text.
        int defaultId;
    };

    // Harmonic holds 63 values from 1/32 up to 32 with "1" at id 31; the signed scale's 101 values
    // put 0.00 at id 50.
    const Row rows[] = {
        { AlxGeneralDomainSet::nullDomain, typeid (AlxNullDomain), "null", "null", "", AlxDomainKind::combo, 1,
          "null", "null", "null", 0 },
        { AlxGeneralDomainSet::harmonic, typeid (AlxHarmonicDomain), "Harmonic", "Harmonic", "Harmonic number",
          AlxDomainKind::combo, 63, "1/32", "32", "1", 31 },
        { AlxGeneralDomainSet::unitScale, typeid (AlxUnitScaleDomain), "0..1", "Scale 0..1",
          "Unit scale from 0.0 to 1.0", AlxDomainKind::rotary, 101, "0.00", "1.00", "0.00", 0 },
        { AlxGeneralDomainSet::signedUnitScale, typeid (AlxSUnitScaleDomain), "-1..1", "Scale -1..1",
          "Signed unit scale from -1.0 to 1.0", AlxDomainKind::rotary, 101, "-1.00", "1.00", "0.00", 50 },
        { AlxGeneralDomainSet::percentage, typeid (AlxPercentageDomain), "%", "Percentage",
          "Percentage range from 0..100%", AlxDomainKind::rotary, 101, "0 %", "100 %", "0 %", 0 },
        { AlxGeneralDomainSet::probability, typeid (AlxProbabilityDomain), "Probability", "Probability",
          "Probability of occurrence", AlxDomainKind::rotary, 101, "0.00", "1.00", "1.00", 100 },
        { AlxGeneralDomainSet::onOff, typeid (AlxOnOffSwitchDomain), "On/Off", "On/Off switch", "On/Off switch",
          AlxDomainKind::toggle, 2, "Off", "On", "Off", 0 },
        { AlxGeneralDomainSet::modulationSource, typeid (AlxModulationSourceDomain), "ModSrc", "Modulation source",
          "Modulation source used to control values of other parameters", AlxDomainKind::combo, 3, "None", "LFO2",
          "None", 0 },
    };

    AlxGeneralDomainSet set;
    ASSERT_EQ (set.getDomains().size(), 8u);

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        auto* d = set.getDomain (r.position);
        ASSERT_NE (d, nullptr);

        // typeid on the dereferenced pointer gives the dynamic type, so this checks the concrete
        // class, not just the interface.
        EXPECT_TRUE (std::type_index (typeid (*d)) == r.type) << typeid (*d).name();
        EXPECT_EQ (d->getName(), r.name);
        EXPECT_EQ (d->getLongName(), r.longName);
        EXPECT_EQ (d->getDescription(), r.description);
        EXPECT_EQ (d->getKind(), r.kind);
        EXPECT_EQ (d->getNumValues(), r.count);
        EXPECT_EQ (textOrNone (valueAt (d, 0)), r.firstText);
        EXPECT_EQ (textOrNone (valueAt (d, r.count - 1)), r.lastText);
        EXPECT_EQ (textOrNone (d->getDefaultValue()), r.defaultText);
        // The default must be the very object stored under that id, not a separate value with
        // equal text.
        EXPECT_EQ (d->getDefaultValue(), d->findById (r.defaultId));
    }
}

TEST (AlxGeneralDomains, EveryValueHasIdIndexAndSpreadPosition)
{
    AlxGeneralDomainSet set;

    for (auto* d : set.getDomains())
    {
        SCOPED_TRACE (d->getName());
        EXPECT_EQ (d->getDomainSet(), &set);
        EXPECT_TRUE (d->hasIndexValues());
        EXPECT_FALSE (d->hasDisplayValues());
        EXPECT_TRUE (d->isValidNumber (-123.0f));
        EXPECT_TRUE (d->getCommands().empty());

        // Positions spread evenly: with 3 values the step is 1/3, giving 0, 1/3 and 2/3.
        const float step = 1.0f / (float) d->getNumValues();
        // The position is built by repeated float addition and compared exactly, so each domain's
        // positions must equal this running sum bit for bit.
        float expectedPosition = 0.0f;

        for (int k = 0; k < d->getNumValues(); ++k)
        {
            const auto* v = d->getValueAt (k);
            EXPECT_EQ (v->getDomain(), d);
            // Ids and indices both run 0..count-1 in list order for every general domain.
            EXPECT_EQ (v->getId(), k);
            EXPECT_EQ (v->getIndex(), k);
            EXPECT_EQ (v->getPosition(), expectedPosition) << "value " << k;
            expectedPosition += step;
        }
    }
}

TEST (AlxGeneralDomains, ValuesCarryTheirTextsAndNumbers)
{
    struct Row
    {
        int domain, id;
        const char* text;
        const char* listText;
        const char* description;
        double number;
    };

    // Harmonic id k below 31 stands for 1/(32-k) and id k from 31 up for k-30, so id 1 is 1/31 and
    // id 62 is 32. Signed scale id k is (k-50)/50, so id 49 is -0.02.
    const Row rows[] = {
        { AlxGeneralDomainSet::nullDomain, 0, "null", "null", "", 0.0 },
        { AlxGeneralDomainSet::harmonic, 0, "1/32", "1/32", "", 0.03125 },
        { AlxGeneralDomainSet::harmonic, 1, "1/31", "1/31", "", 1.0 / 31.0 },
        { AlxGeneralDomainSet::harmonic, 30, "1/2", "1/2", "", 0.5 },
        { AlxGeneralDomainSet::harmonic, 31, "1", "1", "", 1.0 },
        { AlxGeneralDomainSet::harmonic, 62, "32", "32", "", 32.0 },
        { AlxGeneralDomainSet::unitScale, 37, "0.37", "0.37", "", 0.37 },
        { AlxGeneralDomainSet::signedUnitScale, 0, "-1.00", "-1.00", "", -1.0 },
        { AlxGeneralDomainSet::signedUnitScale, 49, "-0.02", "-0.02", "", -0.02 },
        { AlxGeneralDomainSet::signedUnitScale, 51, "0.02", "0.02", "", 0.02 },
        { AlxGeneralDomainSet::signedUnitScale, 100, "1.00", "1.00", "", 1.0 },
        { AlxGeneralDomainSet::percentage, 90, "90 %", "90 %", "", 0.9 },
        { AlxGeneralDomainSet::percentage, 100, "100 %", "100 %", "", 1.0 },
        { AlxGeneralDomainSet::probability, 100, "1.00", "1.00", "", 1.0 },
        { AlxGeneralDomainSet::onOff, 0, "Off", "Off", "Switched off", 0.0 },
        { AlxGeneralDomainSet::onOff, 1, "On", "On", "Switched on", 1.0 },
        { AlxGeneralDomainSet::modulationSource, 0, "None", "None", "No modulation", 0.0 },
        { AlxGeneralDomainSet::modulationSource, 1, "LFO1", "LFO1", "Modulated by LFO 1", 1.0 },
        { AlxGeneralDomainSet::modulationSource, 2, "LFO2", "LFO2", "Modulated by LFO 2", 2.0 },
    };

    AlxGeneralDomainSet set;

    for (const auto& r : rows)
    {
        const auto* v = set.getDomain (r.domain)->findById (r.id);
        ASSERT_NE (v, nullptr) << r.text;
        EXPECT_EQ (v->getText(), r.text);
        EXPECT_EQ (v->getListText(), r.listText);
        EXPECT_EQ (v->getDescription(), r.description);
        // The tolerance covers fractions such as 1/31 that have no exact binary value.
        EXPECT_NEAR (v->getNumber(), r.number, 1.0e-12) << r.text;
    }

    // The middle of the signed scale is exactly 0, so the default can be found by number.
    const auto* signedScale = set.getDomain (AlxGeneralDomainSet::signedUnitScale);
    EXPECT_EQ (signedScale->findById (50)->getNumber(), 0.0);
    EXPECT_EQ (signedScale->findByNumber (0.0), signedScale->getDefaultValue());
}

TEST (AlxGeneralDomains, HostFloatsSelectTheValueWhosePositionIsAtOrBelow)
{
    struct Row
    {
        int domain;
        float x;
        const char* expected;
    };

    // findByPosition picks the last value whose position is at or below x. On/Off sits at 0 and
    // 0.5, so 0.49 gives Off. Modulation source sits at float 1/3 and 2/3, so 0.33 is still None
    // and 0.6666666f still LFO1. The null domain's one value at 0 is above -0.1, so nothing is
    // found.
    const Row rows[] = {
        { AlxGeneralDomainSet::onOff, 0.5f, "On" },
        { AlxGeneralDomainSet::onOff, 0.49f, "Off" },
        { AlxGeneralDomainSet::onOff, 1.0f, "On" },
        { AlxGeneralDomainSet::onOff, 0.0f, "Off" },
        { AlxGeneralDomainSet::modulationSource, 0.33f, "None" },
        { AlxGeneralDomainSet::modulationSource, 0.34f, "LFO1" },
        { AlxGeneralDomainSet::modulationSource, 0.6666666f, "LFO1" },
        { AlxGeneralDomainSet::modulationSource, 0.6666667f, "LFO2" },
        { AlxGeneralDomainSet::modulationSource, 0.7f, "LFO2" },
        { AlxGeneralDomainSet::percentage, 1.0f, "100 %" },
        { AlxGeneralDomainSet::nullDomain, 0.9f, "null" },
        { AlxGeneralDomainSet::nullDomain, -0.1f, "<none>" },
    };

    AlxGeneralDomainSet set;

    for (const auto& r : rows)
        EXPECT_EQ (textOrNone (set.getDomain (r.domain)->findByPosition (r.x)), r.expected)
            << set.getDomain (r.domain)->getName() << " at " << r.x;
}

TEST (AlxGeneralDomains, RangeCountsStepsFromMinimumAndChoosesTheLastExactDefault)
{
    struct Row
    {
        double minimum, maximum, step, defaultNumber;
        int count;
        const char* lastText;
        int defaultIndex;
        const char* name;
    };

    // Count is the rounded number of steps plus one for the minimum: 1/0.3 = 3.33 rounds to 3 and
    // gives 4 values ending at 0.90, while 0.99/0.2 = 4.95 rounds to 5 and gives 6 values ending
    // at 1.00, past the maximum. Default 0.7 matches no step there, and index 0 is expected.
    const Row rows[] = {
        { 0.0, 2.0, 0.01, 0.0, 201, "2.00", 0, "0.00..2.00" },
        // Counts round to the nearest step: 3.33 steps make 4 values, 2.5 make 4, 4.95 make 6.
        { 0.0, 1.0, 0.3, 0.3, 4, "0.90", 1, "0.00..1.00" },
        { 0.0, 1.0, 0.4, 0.4, 4, "1.20", 1, "0.00..1.00" },
        { 0.0, 0.99, 0.2, 0.7, 6, "1.00", 0, "0.00..0.99" },
        { -0.5, 0.5, 0.25, 0.5, 5, "0.50", 4, "-0.50..0.50" },
        { 5.0, 5.0, 1.0, 5.0, 1, "5.00", 0, "5.00..5.00" },
        // 1e16 + 1 rounds back to 1e16: two values share the default number, the later one wins.
        { 1.0e16, 1.0e16 + 4.0, 1.0, 1.0e16, 5, "10000000000000004.00", 1,
          "10000000000000000.00..10000000000000004.00" },
    };

    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        // Built with no domain set; the name is formed as "min..max", each with two decimals.
        const AlxRangeDomain d (nullptr, r.minimum, r.maximum, r.step, r.defaultNumber);

        EXPECT_EQ (d.getNumValues(), r.count);
        EXPECT_EQ (textOrNone (valueAt (&d, r.count - 1)), r.lastText);
        EXPECT_EQ (d.getIndexOf (d.getDefaultValue(), false), r.defaultIndex);
        EXPECT_EQ (d.getName(), r.name);
        EXPECT_EQ (d.getLongName(), "Range " + juce::String (r.name));
        EXPECT_EQ (d.getDescription(), "Range from " + juce::String (r.name));
        EXPECT_EQ (d.getKind(), AlxDomainKind::rotary);
        // The first value is the minimum exactly, not a value accumulated from steps.
        EXPECT_EQ (d.getValueAt (0)->getNumber(), r.minimum);
    }
}

TEST (AlxGeneralDomains, RangeWithoutAValidStepCountHoldsOnlyTheMinimum)
{
    struct Row
    {
        double minimum, maximum, step;
    };

    // Zero step, maximum below minimum, NaN step, and a count of about 1e12 values each count as
    // invalid.
    const Row rows[] = {
        { 0.0, 1.0, 0.0 },
        { 1.0, 0.0, 0.1 },
        { 0.0, 1.0, std::numeric_limits<double>::quiet_NaN() },
        { 0.0, 1.0e12, 1.0 },
    };

    for (const auto& r : rows)
    {
        // The capture is scoped to one iteration, so each construction must log exactly one line.
        AlxLogCapture log;
        const AlxRangeDomain d (nullptr, r.minimum, r.maximum, r.step, r.minimum);

        ASSERT_EQ (d.getNumValues(), 1) << r.minimum << ".." << r.maximum << " step " << r.step;
        EXPECT_EQ (d.getValueAt (0)->getNumber(), r.minimum);
        // The single value doubles as the default even when defaultNumber is passed.
        EXPECT_EQ (d.getDefaultValue(), d.getValueAt (0));
        ASSERT_EQ (log.getLines().size(), 1);
        EXPECT_TRUE (log.getLines()[0].startsWith ("invalid range")) << log.getLines()[0];
    }
}

TEST (AlxGeneralDomains, NumberTextsKeepAPointInACommaDecimalLocale)
{
    CommaDecimalLocale locale;

    ASSERT_TRUE (locale.active) << "no locale with a decimal comma is installed (scripts/test.sh makes de_DE.UTF-8)";

    // The C library itself now writes a comma.
    char check[16];
    // Proves the C library now formats with a comma, so the checks below show the domain's texts
    // do not follow the locale.
    std::snprintf (check, sizeof (check), "%1.2f", 0.25);
    ASSERT_STREQ (check, "0,25");

    const AlxRangeDomain range (nullptr, 0.0, 2.0, 0.5, 1.0);
    EXPECT_EQ (range.getName(), "0.00..2.00");
    EXPECT_EQ (range.getLongName(), "Range 0.00..2.00");
    EXPECT_EQ (range.getValueAt (1)->getText(), "0.50");
    EXPECT_EQ (range.getDefaultValue()->getText(), "1.00");
    // Range 0..2 in steps of 0.5 holds 0, 0.5, 1, 1.5 and 2, so 1.5 is the value at index 3.
    EXPECT_EQ (range.findByNumericText (1.5), range.getValueAt (3));
    EXPECT_EQ (range.getValueAt (3)->getTextAsNumber(), 1.5);

    // A value with no texts falls back to its number with six decimals, and parses that text back
    // locale-independently.
    AlxValue unnamed (nullptr, 0.5f, 0.0, {}, {}, {});
    EXPECT_EQ (unnamed.getText(), "0.500000");
    EXPECT_EQ (unnamed.getTextAsNumber(), 0.5);
}
