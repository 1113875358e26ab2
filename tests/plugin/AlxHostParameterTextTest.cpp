// Hosts that keep parameters as text: a host writes the float the processor reports with six
// decimals or six significant digits next to the state and sets it again after loading. Every
// value of every host parameter comes back as the value that was reported; a float that no such
// rounding explains selects what it always selected.

#include "core/AlxMaps.h"
#include "core/AlxModuleContainer.h"
#include "plugin/AlxHostedFilter.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
/** The float a host reads back from the reported float written with a printf format. */
float throughText (float reported, const char* format)
{
    char text[64];
    std::snprintf (text, sizeof (text), format, (double) reported);
    return (float) std::strtod (text, nullptr);
}

int indexOf (const AlxParameter* p)
{
    const auto* v = p->getValue();
    return v != nullptr ? v->getIndex() : -1;
}

/** Calls check (id, parameter, value index) for every value of every host parameter, with the
    parameter set to that value by its own position first.
*/
template <typename Check>
void forEveryHostValue (AlxFilter& filter, Check&& check)
{
    auto* map = filter.getModuleContainer()->getParameterMap();

    for (int id = 0; id < filter.getNumParameters(); ++id)
    {
        auto* p = map->getParameter (id);
        ASSERT_NE (p, nullptr) << id;
        ASSERT_FALSE (p->getDomain()->isContinuous()) << id;

        for (int k = 0; k < p->getDomain()->getNumValues(); ++k)
        {
            filter.setParameter (id, p->getDomain()->getValueAt (k)->getPosition());
            ASSERT_EQ (indexOf (p), k) << p->getDisplayName();
            check (id, p, k);
        }
    }
}
} // namespace

TEST (AlxHostParameterText, EveryReportedValueWrittenWithSixDigitsAndSetAgainSelectsTheSameValue)
{
    auto filter = alxtest::makeFilterAsVstWrapperDoes();
    ASSERT_EQ (filter->getNumParameters(), 33);

    int values = 0;
    std::vector<std::string> moved;
    std::set<int> movedParameters;

    forEveryHostValue (*filter, [&] (int id, AlxParameter* p, int k)
                       {
                           ++values;
                           const float reported = filter->getParameter (id);

                           for (const char* format : { "%g", "%.6f" })
                           {
                               filter->setParameter (id, reported);
                               filter->setParameter (id, throughText (reported, format));

                               if (indexOf (p) == k)
                                   continue;

                               movedParameters.insert (id);
                               moved.push_back ((p->getDisplayName() + " " + format + ": "
                                                     + p->getDomain()->getValueAt (k)->getText() + " -> "
                                                     + p->getValue()->getText()).toStdString());
                           }
                       });

    EXPECT_GT (values, 33 * 2);
    EXPECT_TRUE (moved.empty()) << moved.size() << " of " << 2 * values << " moved, in " << movedParameters.size()
                                << " parameters; the first: " << moved.front();
}

TEST (AlxHostParameterText, FloatsThatNoRoundingExplainsSelectTheValueAtOrBelowAsBefore)
{
    auto filter = alxtest::makeFilterAsVstWrapperDoes();

    forEveryHostValue (*filter, [&] (int id, AlxParameter* p, int k)
                       {
                           const auto* domain = p->getDomain();
                           const float start = domain->getValueAt (k)->getPosition();
                           const auto* next = domain->getValueAt (k + 1);
                           const float end = next != nullptr ? next->getPosition() : 1.0f;

                           // Midway through the value's range.
                           filter->setParameter (id, (start + end) / 2.0f);
                           EXPECT_EQ (indexOf (p), k) << p->getDisplayName() << " midway after " << k;

                           // Further below a value's start than six digits round: the value below.
                           if (k > 0)
                           {
                               filter->setParameter (id, start - 2.0e-6f);
                               EXPECT_EQ (indexOf (p), k - 1) << p->getDisplayName() << " just below " << k;
                           }
                       });
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
