/*
 * Checks the lookup tables keyed by id and the string property set. AlxParameterMap is fed
 * parameter sets, including nested sub-sets and a link set that can be retargeted. It must keep
 * the first parameter registered under each id and route host changes through a link to its
 * current target. AlxModuleMap likewise keeps the first module per id. AlxPropertySet must write
 * to XML only keys usable as attribute names, merge applied XML into existing keys and treat keys
 * case-sensitively. ListDomain and makeSet build the minimal domain and flat sets the map tests
 * need.
 */
#include "core/AlxMaps.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A two-value domain, "A" and "B", whose values carry neither position nor number; its default is
// "A".
class ListDomain : public AlxRealDomain
{
public:
    ListDomain() : AlxRealDomain (nullptr)
    {
        for (auto* t : { "A", "B" })
            addValue (new AlxValue (this, 0.0f, 0.0, t, {}, {}));

        // Called after every value is added and before the default is chosen from the list.
        finishList();
        setDefaultValue (getValueAt (0));
    }

    juce::String getName() const override { return "List"; }
};

/** A set whose parameter k has index k and the k-th of the given ids. */
std::unique_ptr<AlxParameterSet> makeSet (ListDomain& domain, std::initializer_list<int> ids)
{
    // Parameter k gets index k and the k-th id; buildIndex runs only once all of them are added.
    auto set = std::make_unique<AlxParameterSet>();
    int index = 0;

    for (auto id : ids)
        set->addParameter (new AlxRealParameter (set.get(), index++, id, &domain, "", "", ""));

    set->buildIndex();
    return set;
}
} // namespace

//==============================================================================
TEST (AlxParameterMap, CountsEachHostIdOnceAndKeepsTheFirstRegistration)
{
    ListDomain domain;
    auto global = makeSet (domain, { -1, -2 });
    auto program0 = makeSet (domain, { 0, 1 });
    auto program1 = makeSet (domain, { 0, 1 });
    program0->addSubSet (makeSet (domain, { 2, -3 }).release());

    AlxParameterMap map;
    // A null set is accepted and adds nothing.
    map.addParameters (nullptr);
    map.addParameters (global.get());
    map.addParameters (program0.get());
    map.addParameters (program1.get());
    // Adding program0 again, and program1 with the same ids, must not replace earlier entries.
    map.addParameters (program0.get());

    // Distinct ids are -1, -2, 0, 1, 2 and -3: six entries, of which the three non-negative ones
    // count as parameters.
    EXPECT_EQ (map.getNumParameters(), 3);
    EXPECT_EQ (map.getNumEntries(), 6);
    EXPECT_EQ (map.getParameter (0), program0->getParameters()[0]);
    EXPECT_EQ (map.getParameter (1), program0->getParameters()[1]);
    // Sub-sets are walked too, so id 2 comes from program0's nested set.
    EXPECT_EQ (map.getParameter (2), program0->getSubSets()[0]->getParameters()[0]);
    EXPECT_EQ (map.getParameter (-2), global->getParameters()[1]);
    EXPECT_EQ (map.getParameter (3), nullptr);
}

TEST (AlxParameterMap, ALinkSetReachesTheCurrentProgramThroughItsIds)
{
    ListDomain domain;
    auto program0 = makeSet (domain, { 0, 1 });
    auto program1 = makeSet (domain, { 0, 1 });
    // The map is filled through the link set while it still points at program0.
    AlxLinkParameterSet current (program0.get());

    AlxParameterMap map;
    map.addParameters (&current);
    // Retargeting after registration must redirect the entries the map already holds.
    current.retarget (program1.get());

    map.getParameter (1)->setValue (domain.getValueAt (1), AlxChangeSource::host, false, false);

    EXPECT_EQ (program1->getParameters()[1]->getValue(), domain.getValueAt (1));
    EXPECT_EQ (program0->getParameters()[1]->getValue(), domain.getValueAt (0));
}

//==============================================================================
TEST (AlxModuleMap, TheFirstRegistrationOfAnIdStays)
{
    // Addresses of three ints serve as distinct module pointers; the test only compares them.
    int first = 0, second = 0, third = 0;
    auto* a = reinterpret_cast<AlxModule*> (&first);
    auto* b = reinterpret_cast<AlxModule*> (&second);
    auto* c = reinterpret_cast<AlxModule*> (&third);

    AlxModuleMap map;
    map.addModule (a, 1000);
    map.addModule (b, 1000);
    map.addModule (c, 4);

    EXPECT_EQ (map.getModule (1000), a);
    EXPECT_EQ (map.getModule (4), c);
    EXPECT_EQ (map.getModule (9000), nullptr);
    // Two distinct ids, 1000 and 4, however many registrations.
    EXPECT_EQ (map.getNumModules(), 2);
}

//==============================================================================
TEST (AlxPropertySet, WritesOnlyKeysThatCanBeReadBackWithOrWithoutTemporaryKeys)
{
    AlxPropertySet properties;
    properties.setValue ("helpCurrentPage", 3);
    properties.setValue ("$tmp/scrollPosition", 120);
    properties.setValue ("lastUsedFileNameWinfxp", "/home/me/a & b.fxp");
    // Both this key and "$tmp/scrollPosition" contain characters that are not allowed in an
    // attribute name, so neither may reach the XML.
    properties.setValue ("last used file", "x"); // a space: not an attribute name
    // An empty value is still written.
    properties.setValue ("editorScaleFactor", "");

    for (bool includeTemporary : { false, true })
    {
        SCOPED_TRACE (includeTemporary ? "with temporary keys" : "without temporary keys");
        auto prs = properties.createXml (includeTemporary);

        EXPECT_EQ (prs->getTagName(), "prs");
        // The same three attributes come out whether or not temporary keys are requested, in the
        // order they were set.
        ASSERT_EQ (prs->getNumAttributes(), 3);
        EXPECT_EQ (prs->getAttributeName (0), "helpCurrentPage");
        EXPECT_EQ (prs->getAttributeValue (0), "3");
        EXPECT_EQ (prs->getAttributeName (1), "lastUsedFileNameWinfxp");
        EXPECT_EQ (prs->getAttributeName (2), "editorScaleFactor");

        // The written state must stay readable as a whole.
        auto reread = juce::parseXML (prs->toString());
        ASSERT_NE (reread, nullptr);
        // The ampersand must be escaped on writing and restored on parsing.
        EXPECT_EQ (reread->getStringAttribute ("lastUsedFileNameWinfxp"), "/home/me/a & b.fxp");
    }
}

TEST (AlxPropertySet, ApplyingSetsTheNamedKeysAndLeavesTheOthers)
{
    AlxPropertySet properties;
    properties.setValue ("a", "old");
    properties.setValue ("c", "kept");

    juce::XmlElement prs ("prs");
    prs.setAttribute ("a", "1");
    prs.setAttribute ("b", "two");
    // Applying merges: "a" is overwritten, "b" is added, and "c" is untouched.
    properties.applyXml (prs);

    EXPECT_EQ (properties.getValue ("a"), "1");
    EXPECT_EQ (properties.getValue ("b"), "two");
    EXPECT_EQ (properties.getValue ("c"), "kept");
    EXPECT_EQ (properties.getAllProperties().size(), 3);

    // An element without attributes changes nothing.
    properties.applyXml (juce::XmlElement ("prs"));
    EXPECT_EQ (properties.getAllProperties().size(), 3);
}

TEST (AlxPropertySet, KeysAreCaseSensitive)
{
    AlxPropertySet properties;
    properties.setValue ("helpExpanded", "1");
    properties.setValue ("HelpExpanded", "0");

    EXPECT_EQ (properties.getValue ("helpExpanded"), "1");
    // Both spellings are written as separate attributes.
    EXPECT_EQ (properties.createXml (false)->getNumAttributes(), 2);
}
