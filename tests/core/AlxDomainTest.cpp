/*
 * Checks AlxDomain and AlxValue through ListDomain, a domain built the way concrete domains are.
 * The tests cover how value positions are spread in float steps and how findByPosition and
 * findByHostPosition choose a value from a position. They also cover stepping between values,
 * lookup by text, id, number and numeric text, and the text an unnamed value falls back to.
 * Further tests check the "dom" and "val" XML round trip, messages posted to sinks with the domain
 * as sender, commands, and ownership by an AlxDomainSet. alxtest::pumpMessages must run before
 * reading a sink, since posting is asynchronous.
 */
#include "core/AlxDiagnostics.h"
#include "core/AlxDomain.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
/** A plain list domain: values with the given texts, numbers 0, 1, 2 ..., built like every
    concrete domain (append, spread positions, ids, indexes, default).
*/
class ListDomain : public AlxRealDomain
{
public:
    explicit ListDomain (const juce::StringArray& texts) : ListDomain (nullptr, texts) {}

    // Order matters: values are appended first, then finishList spreads positions and assigns ids
    // and indexes, and only then can getValueAt (0) become the default. Every value starts at
    // position 0 with number i.
    ListDomain (AlxDomainSet* owner, const juce::StringArray& texts) : AlxRealDomain (owner)
    {
        for (int i = 0; i < texts.size(); ++i)
            addValue (new AlxValue (this, 0.0f, (double) i, texts[i], {}, {}));

        finishList();
        setDefaultValue (getValueAt (0));
    }

    // Texts "v0", "v1", ... so a restored text is easy to tell from an untouched one.
    static juce::StringArray numbered (int count)
    {
        juce::StringArray texts;
        for (int i = 0; i < count; ++i)
            texts.add ("v" + juce::String (i));
        return texts;
    }

    juce::String getName() const override { return "List"; }

    using AlxRealDomain::addCommand;
};

// The pointer goes through AlxDomain* first so the address compared is that of the AlxDomain base,
// which can differ from the derived object's address.
void* senderOf (AlxDomain& domain)
{
    return static_cast<void*> (static_cast<AlxDomain*> (&domain));
}

// Maps a missing value to -1 so that table cases can hold plain ints.
int indexOrNone (const AlxValue* v)
{
    return v != nullptr ? v->getIndex() : -1;
}
} // namespace

//==============================================================================
TEST (AlxDomain, PositionsAreAccumulatedInSinglePrecision)
{
    ListDomain three (ListDomain::numbered (3));
    EXPECT_EQ (three.getValueAt (0)->getPosition(), 0.0f);
    // The step 1/3 is a float: 0.33333334f, and twice it gives 0.6666667f.
    EXPECT_EQ (three.getValueAt (1)->getPosition(), 0.33333334f);
    EXPECT_EQ (three.getValueAt (2)->getPosition(), 0.6666667f);

    ListDomain two (ListDomain::numbered (2));
    EXPECT_EQ (two.getValueAt (1)->getPosition(), 0.5f);

    // With ten values the float sum drifts above i / 10 (i * step or a double sum would not).
    ListDomain ten (ListDomain::numbered (10));
    // Adding 0.1f seven times gives 0.700000048f, which lies above 0.7f, so 0.7f selects value 6.
    EXPECT_EQ (ten.getValueAt (7)->getPosition(), 0.700000048f);
    EXPECT_EQ (ten.getValueAt (9)->getPosition(), 0.900000095f);
    EXPECT_EQ (indexOrNone (ten.findByPosition (0.7f)), 6);

    ten.setPositions (0.25f, 0.5f);
    EXPECT_EQ (ten.getValueAt (0)->getPosition(), 0.25f);
    // Start 0.25 plus three steps of 0.5 gives 1.75; positions are not kept within 0..1.
    EXPECT_EQ (ten.getValueAt (3)->getPosition(), 1.75f);
}

TEST (AlxDomain, BuildingAListMakesIdIndexAndListPositionAgree)
{
    ListDomain domain (ListDomain::numbered (5));

    for (int k = 0; k < 5; ++k)
    {
        const auto* v = domain.getValueAt (k);
        EXPECT_EQ (v->getId(), k);
        EXPECT_EQ (v->getIndex(), k);
        EXPECT_EQ (domain.getIndexOf (v, false), k);
        // The list position agrees with the position stored on the value itself.
        EXPECT_EQ (domain.getPositionOf (v, true), v->getPosition());
        EXPECT_EQ (v->getDomain(), &domain);
        EXPECT_EQ (v->getTag(), 0);
        EXPECT_FALSE (v->hasKey (0));
    }

    domain.getValueAt (4)->setNumber (42.0);
    // Overwrites any number with the value's index, so 42 becomes 4 again.
    domain.setNumbersToIndexes();
    EXPECT_EQ (domain.getValueAt (4)->getNumber(), 4.0);
}

TEST (AlxDomain, FindByPositionSelectsTheLastValueAtOrBelow)
{
    ListDomain domain (ListDomain::numbered (3));

    struct Case
    {
        float x;
        int expected; // -1: no value
    };

    // 0.3333333f is the float just below value 1's position, so it still selects value 0. Infinity
    // selects the last value, while anything below 0, -infinity and NaN select none.
    const Case cases[] = {
        { 0.0f, 0 },
        { 0.3333333f, 0 },
        { 0.33333334f, 1 },
        { 0.5f, 1 },
        { 0.6666667f, 2 },
        { 1.0f, 2 },
        { std::numeric_limits<float>::infinity(), 2 },
        { -0.01f, -1 },
        { -std::numeric_limits<float>::infinity(), -1 },
        { std::numeric_limits<float>::quiet_NaN(), -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (indexOrNone (domain.findByPosition (c.x)), c.expected) << "x = " << c.x;

    // Equal positions: the last of them wins.
    domain.setPositions (0.0f, 0.0f);
    EXPECT_EQ (indexOrNone (domain.findByPosition (0.0f)), 2);

    ListDomain empty ((juce::StringArray()));
    EXPECT_EQ (empty.findByPosition (0.5f), nullptr);
}

TEST (AlxDomain, AHostFloatRoundedToSixDigitsBelowAPositionStillSelectsItsValue)
{
    // Thirteen values: value 4 sits at 0.30769232, which six digits write as 0.307692.
    ListDomain thirteen (ListDomain::numbered (13));
    // With 13 values the step is 1/13, so value 4 sits at about 0.30769232.
    const float four = thirteen.getValueAt (4)->getPosition();
    const float five = thirteen.getValueAt (5)->getPosition();

    struct Case
    {
        float x;
        int expected; // -1: no value
    };

    // findByHostPosition accepts an x up to about one millionth below a position: 0.9e-6 below
    // value 4 still selects it, but 2e-6 below falls to value 3. Below zero, even -1e-7 selects
    // nothing.
    const Case cases[] = {
        { 0.307692f, 4 },
        { four - 0.9e-6f, 4 },
        { four - 2.0e-6f, 3 }, // further below than six digits round: the value below, as before
        { four, 4 },
        { (four + five) / 2.0f, 4 },
        { five - 2.0e-6f, 4 },
        { 0.0f, 0 },
        { 1.0f, 12 },
        { -1.0e-7f, -1 },
        { -0.01f, -1 },
        { std::numeric_limits<float>::quiet_NaN(), -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (indexOrNone (thirteen.findByHostPosition (c.x)), c.expected) << "x = " << c.x;

    // The domain's own lookup keeps the exact boundary.
    EXPECT_EQ (indexOrNone (thirteen.findByPosition (0.307692f)), 3);

    ListDomain three (ListDomain::numbered (3));
    EXPECT_EQ (indexOrNone (three.findByPosition (0.3333333f)), 0);
    // 0.333333f is more than one float step below 0.33333334f, so the exact lookup gives value 0
    // while the host lookup still gives value 1.
    EXPECT_EQ (indexOrNone (three.findByHostPosition (0.333333f)), 1);
}

TEST (AlxDomain, SteppingStopsAtBothEndsAndTreatsNonPositiveStepsAsZero)
{
    ListDomain domain (ListDomain::numbered (5));

    struct Case
    {
        int from, steps, next, previous; // -1: no value
    };

    // Columns: the start index, the step count, then the expected results of getNext and
    // getPrevious. A step past either end gives no value, and zero or negative steps return the
    // start itself. The int extremes check that large counts neither wrap nor overflow: max steps
    // give no value in both directions, and min is treated like zero.
    const Case cases[] = {
        { 4, 1, -1, 3 },
        { 0, 1, 1, -1 },
        { 2, 0, 2, 2 },
        { 2, -3, 2, 2 },
        { 1, 3, 4, -1 },
        { 3, 2, -1, 1 },
        { 0, 4, 4, -1 },
        { 4, 4, -1, 0 },
        { 2, std::numeric_limits<int>::max(), -1, -1 },
        { 2, std::numeric_limits<int>::min(), 2, 2 },
    };

    for (const auto& c : cases)
    {
        auto* from = domain.getValueAt (c.from);
        EXPECT_EQ (indexOrNone (domain.getNext (from, c.steps)), c.next) << c.from << " + " << c.steps;
        EXPECT_EQ (indexOrNone (domain.getPrevious (from, c.steps)), c.previous) << c.from << " - " << c.steps;
    }

    // A null start gives null whatever the step count.
    EXPECT_EQ (domain.getNext (nullptr, 1), nullptr);
    EXPECT_EQ (domain.getPrevious (nullptr, 0), nullptr);
}

TEST (AlxDomain, LookupsReturnTheFirstMatchInListOrder)
{
    // Duplicate "A" texts and two texts that read as 90 test which match wins; the last text is
    // empty.
    ListDomain domain (juce::StringArray { "A", "90 %", "A", "90.0", "" });

    auto* first = domain.getValueAt (0);
    auto* third = domain.getValueAt (2);
    // The third value is given the first's id and number, so all three lookups have two
    // candidates.
    third->setId (0);
    third->setNumber (0.0);

    EXPECT_EQ (domain.findByText ("A"), first);
    EXPECT_EQ (domain.findById (0), first);
    EXPECT_EQ (domain.findByNumber (0.0), first);
    // "90 %" reads as 90 and comes before "90.0" in the list.
    EXPECT_EQ (domain.findByNumericText (90.0), domain.getValueAt (1));

    // The empty text reads as its position (0.8 accumulated), for both text lookups.
    auto* unnamed = domain.getValueAt (4);
    EXPECT_EQ (domain.findByText (unnamed->getText()), unnamed);
    EXPECT_EQ (domain.findByNumericText (alxParseNumber (unnamed->getText())), unnamed);

    // Failed searches: exact case, exact number, unknown id.
    EXPECT_EQ (domain.findByText ("a"), nullptr);
    EXPECT_EQ (domain.findByText ("A "), nullptr);
    EXPECT_EQ (domain.findByText ({}), nullptr);
    EXPECT_EQ (domain.findByNumber (0.5), nullptr);
    // Numeric text must match exactly; 90.000001 is not 90.
    EXPECT_EQ (domain.findByNumericText (90.000001), nullptr);
    EXPECT_EQ (domain.findById (7), nullptr);
}

TEST (AlxDomain, AnEmptyTextReadsAsThePositionWithSixDecimals)
{
    // Position 0.5 and number 2: the fallback text comes from the position, not the number.
    AlxValue v (nullptr, 0.5f, 2.0, {}, {}, {});
    EXPECT_EQ (v.getText(), "0.500000");
    EXPECT_EQ (v.getListText(), "0.500000");
    EXPECT_DOUBLE_EQ (v.getTextAsNumber(), 0.5);
    EXPECT_EQ (v.getDescription(), "");

    v.setPosition (0.33333334f);
    EXPECT_EQ (v.getText(), "0.333333");

    v.setText ("Half", 0, false);
    EXPECT_EQ (v.getText(), "Half");
    EXPECT_EQ (v.getListText(), "Half");
    // A text that does not read as a number gives 0.
    EXPECT_EQ (v.getTextAsNumber(), 0.0);

    // The list text and the description are kept apart from the text once set.
    v.setListText ("Half a bar", 0, false);
    v.setDescription ("Half of the range");
    EXPECT_EQ (v.getText(), "Half");
    EXPECT_EQ (v.getListText(), "Half a bar");
    EXPECT_EQ (v.getDescription(), "Half of the range");
}

TEST (AlxDomain, TextsFromNumbersUseTheFormatUnchanged)
{
    struct Case
    {
        const char* format;
        double x;
        juce::String expected;
    };

    // The format goes to the number as it stands, %% included. 0.25 with "%1.2f" gives "0.25".
    const Case cases[] = {
        { "%1.0f %%", 90.0, "90 %" },
        { "%1.2f", 0.25, "0.25" },
        { "1/%1.0f", 16.0, "1/16" },
        { "%1.2f", -0.98, "-0.98" },
        // Bytes of the format are widened one by one.
        { "%1.0f\xb0", 90.0, "90" + juce::String::charToString ((juce::juce_wchar) 0xb0) },
    };

    for (const auto& c : cases)
    {
        AlxValue v (nullptr, 0.0f, 0.0, {}, {}, {});
        v.setTextFromNumber (c.x, 0, c.format, true);
        EXPECT_EQ (v.getText(), c.expected) << c.format;
    }

    // A text longer than the buffer keeps its first 127 characters.
    AlxValue huge (nullptr, 0.0f, 0.0, {}, {}, {});
    // "%1.0f" of 1e200 writes 201 digits, far more than fit, so only the first 127 are kept.
    huge.setTextFromNumber (1.0e200, 0, "%1.0f", false);
    EXPECT_EQ (huge.getText().length(), 127);
    EXPECT_TRUE (huge.getText().startsWith ("99999999999999996"));
    EXPECT_TRUE (huge.getText().containsOnly ("0123456789"));
}

TEST (AlxDomain, ValueElementIsValWithIndexThenText)
{
    ListDomain domain (ListDomain::numbered (5));
    // Value 3 of 5 is used so that the index attribute is not 0.
    auto* v = domain.getValueAt (3);
    v->setText ("1/4", 0, false);

    const auto xml = v->createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "val");
    ASSERT_EQ (xml->getNumAttributes(), 2);
    EXPECT_EQ (xml->getAttributeName (0), "i");
    EXPECT_EQ (xml->getAttributeValue (0), "3");
    EXPECT_EQ (xml->getAttributeName (1), "n");
    EXPECT_EQ (xml->getAttributeValue (1), "1/4");

    // An unnamed value writes its fallback text.
    v->setText ({}, 0, false);
    // Value 3's accumulated position of about 0.6 is written with six decimals.
    EXPECT_EQ (v->createXml()->getStringAttribute ("n"), juce::String ("0.600000"));
}

TEST (AlxDomain, ValueRestoresOnlyFromAnElementTaggedExactlyVal)
{
    AlxValue v (nullptr, 0.5f, 0.0, "1/4", {}, {});

    // The tag must match exactly, so each of these leaves the text untouched.
    for (const char* tag : { "VAL", "Val", "value", "dom" })
    {
        juce::XmlElement e (tag);
        e.setAttribute ("n", "changed");
        v.restoreFromXml (&e, false);
        EXPECT_EQ (v.getText(), "1/4") << tag;
    }

    // A null element changes nothing, even with notify on.
    v.restoreFromXml (nullptr, true);
    EXPECT_EQ (v.getText(), "1/4");

    // "i" is not looked at.
    juce::XmlElement renamed ("val");
    // i = 99 is far past any index, yet the text is still taken.
    renamed.setAttribute ("i", 99);
    renamed.setAttribute ("n", "1/8");
    v.restoreFromXml (&renamed, false);
    EXPECT_EQ (v.getText(), "1/8");

    // A missing "n" empties the text, which then reads as the position.
    juce::XmlElement unnamed ("val");
    v.restoreFromXml (&unnamed, false);
    EXPECT_EQ (v.getText(), "0.500000");
}

TEST (AlxDomain, DomainElementHoldsOneValPerValueInListOrder)
{
    // A UTF-8 literal, so the round trip has to carry a non-ASCII character.
    const auto bass = juce::String (juce::CharPointer_UTF8 ("B\xc3\xa4ss"));
    ListDomain domain (juce::StringArray { "Init", bass, "Lead" });

    const auto xml = domain.createXml();
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "dom");
    // "n" holds getName().
    EXPECT_EQ (xml->getStringAttribute ("n"), "List");
    ASSERT_EQ (xml->getNumChildElements(), 3);

    for (int k = 0; k < 3; ++k)
    {
        const auto* child = xml->getChildElement (k);
        EXPECT_EQ (child->getTagName(), "val");
        EXPECT_EQ (child->getIntAttribute ("i", -1), k);
        EXPECT_EQ (child->getStringAttribute ("n"), domain.getValueAt (k)->getText());
    }

    // Through the document text and back into a fresh domain, non-ASCII text included.
    const auto parsed = juce::parseXML (xml->toString());
    ASSERT_NE (parsed, nullptr);
    // The copy starts as v0..v2, so each restored text shows the parse reached it.
    ListDomain copy (ListDomain::numbered (3));
    copy.restoreFromXml (parsed.get(), false);

    for (int k = 0; k < 3; ++k)
        EXPECT_EQ (copy.getValueAt (k)->getText(), domain.getValueAt (k)->getText());
}

TEST (AlxDomain, RestoringADomainHandsTheKthChildToTheKthValue)
{
    // Restores into a fresh five-value domain and joins the texts, so each case is one string to
    // compare.
    const auto restore = [] (const char* xmlText)
    {
        ListDomain domain (ListDomain::numbered (5));
        const auto e = juce::parseXML (juce::String (xmlText));
        domain.restoreFromXml (e.get(), false);

        juce::StringArray texts;
        for (auto* v : domain.getValues())
            texts.add (v->getText());
        return texts.joinIntoString (",");
    };

    struct Case
    {
        const char* xml;
        const char* expected;
    };

    const Case cases[] = {
        // Fewer children: only the first values change.
        { R"(<dom n="x"><val i="0" n="a"/><val i="1" n="b"/></dom>)", "a,b,v2,v3,v4" },
        // More children: the rest are ignored.
        { R"(<dom><val n="a"/><val n="b"/><val n="c"/><val n="d"/><val n="e"/><val n="f"/></dom>)", "a,b,c,d,e" },
        // A child that is not "val" keeps its place and its value.
        { R"(<dom><val n="a"/><VAL n="b"/><other n="c"/><val n="d"/></dom>)", "a,v1,v2,d,v4" },
        // The "i" attributes, the element's own tag and name are not looked at.
        { R"(<anything n="y"><val i="4" n="a"/><val i="0" n="b"/></anything>)", "a,b,v2,v3,v4" },
        // Text between the elements is not a child element.
        { R"(<dom>text<val n="a"/>more<val n="b"/></dom>)", "a,b,v2,v3,v4" },
        { R"(<dom/>)", "v0,v1,v2,v3,v4" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (restore (c.xml), c.expected) << c.xml;

    ListDomain domain (ListDomain::numbered (2));
    // A null element leaves the domain as it was.
    domain.restoreFromXml (nullptr, true);
    EXPECT_EQ (domain.getValueAt (0)->getText(), "v0");
}

TEST (AlxDomain, NotifiedChangesPostTheirKindWithTheDomainAsSender)
{
    ListDomain domain (ListDomain::numbered (3));
    alxtest::RecordingSink sink;
    domain.addSink (&sink);

    domain.getValueAt (0)->setText ("x", AlxMessageKind::valueTextsChanged, true);
    domain.getValueAt (1)->setListText ("y", AlxMessageKind::domainValuesChanged, true);
    // A kind with extra bits set is posted unchanged.
    domain.getValueAt (2)->setTextFromNumber (2.0, AlxMessageKind::valueTextsChanged | 2, "%1.0f", true);

    // Without notify, or with a description, nothing is posted.
    domain.getValueAt (0)->setText ("z", AlxMessageKind::valueTextsChanged, false);
    domain.getValueAt (0)->setListText ("z", AlxMessageKind::valueTextsChanged, false);
    domain.getValueAt (0)->setDescription ("z");

    // Restoring with notify: one kind 0 per restored value, none for a skipped child.
    const auto e = juce::parseXML (R"(<dom><val n="a"/><other/><val n="c"/></dom>)");
    // With notify on, this posts kind none for "a" and for "c" only; the repeat with notify off
    // posts nothing.
    domain.restoreFromXml (e.get(), true);
    domain.restoreFromXml (e.get(), false);

    alxtest::pumpMessages();
    domain.removeSink (&sink);

    // The posts arrive in order: three from the setters, then two from the restore.
    const std::vector<int> expected { AlxMessageKind::valueTextsChanged, AlxMessageKind::domainValuesChanged,
                                      AlxMessageKind::valueTextsChanged | 2, AlxMessageKind::none,
                                      AlxMessageKind::none };
    EXPECT_EQ (sink.kinds(), expected);

    for (const auto& r : sink.received)
        EXPECT_EQ (r.sender, senderOf (domain));

    // A value without a domain has no one to post through.
    AlxValue orphan (nullptr, 0.0f, 0.0, {}, {}, {});
    // With no domain to post through, the text still changes.
    orphan.setText ("t", AlxMessageKind::valueTextsChanged, true);
    EXPECT_EQ (orphan.getText(), "t");
}

TEST (AlxDomain, PostCommandPostsIdTimes256Plus6WithTheDomainAsSender)
{
    ListDomain domain (ListDomain::numbered (2));
    // No id is set here; adding it gives it 10.
    auto* configure = new AlxDomainCommand ("Configure...");
    domain.addCommand (configure);

    auto* silent = new AlxDomainCommand ("Silent");
    // Id 0 is set before adding and is kept as it is.
    silent->id = 0;
    domain.addCommand (silent);

    EXPECT_EQ (configure->id, 10);
    ASSERT_EQ (domain.getCommands().size(), 2u);
    EXPECT_EQ (domain.findCommand (10), configure);
    EXPECT_EQ (domain.findCommand (0), silent);
    EXPECT_EQ (domain.findCommand (11), nullptr);

    alxtest::RecordingSink sink;
    domain.addSink (&sink);

    domain.postCommand (configure);
    domain.postCommand (nullptr);
    domain.postCommand (silent);

    alxtest::pumpMessages();
    domain.removeSink (&sink);

    // Only configure posts: 10 * 256 + 6 = 2566, which must equal showMidiSettings. The null
    // command and the id-0 command post nothing.
    ASSERT_EQ (sink.received.size(), 1u);
    EXPECT_EQ (sink.received[0].kind, AlxMessageKind::showMidiSettings);
    EXPECT_EQ (sink.received[0].sender, senderOf (domain));

    // clearCommands also empties what findCommand searches.
    domain.clearCommands();
    EXPECT_TRUE (domain.getCommands().empty());
    EXPECT_EQ (domain.findCommand (10), nullptr);
}

TEST (AlxDomain, ARealDomainIsAnIndexComboDomainNamedByItsShortName)
{
    AlxDomainSet set;
    // The set builds the domain with itself as owner, so getDomainSet points back to it.
    auto* domain = set.addDomain<ListDomain> (ListDomain::numbered (3));

    EXPECT_EQ (domain->getDomainSet(), &set);
    EXPECT_EQ (set.getDomain (0), domain);
    EXPECT_EQ (set.getDomain (1), nullptr);
    // Long name and description both fall back to getName.
    EXPECT_EQ (domain->getLongName(), "List");
    EXPECT_EQ (domain->getDescription(), "List");
    EXPECT_EQ (domain->getKind(), AlxDomainKind::combo);
    EXPECT_TRUE (domain->hasIndexValues());
    EXPECT_FALSE (domain->hasDisplayValues());
    EXPECT_FALSE (domain->isContinuous());
    // Any number is accepted, even NaN and -1e30.
    EXPECT_TRUE (domain->isValidNumber (std::numeric_limits<float>::quiet_NaN()));
    EXPECT_TRUE (domain->isValidNumber (-1.0e30f));
    EXPECT_EQ (domain->getDefaultValue(), domain->getValueAt (0));

    // Holding the lock twice on one thread is allowed.
    const juce::ScopedLock outer (domain->getLock());
    // tryEnter succeeds while the outer lock is held, so the lock re-enters on one thread; exit
    // undoes only that inner entry.
    EXPECT_TRUE (domain->getLock().tryEnter());
    domain->getLock().exit();
}

TEST (AlxDomain, ClearingValuesLeavesNoDefaultBehind)
{
    ListDomain domain (ListDomain::numbered (3));
    ASSERT_NE (domain.getDefaultValue(), nullptr);

    // Removing the values must also drop the default, which would otherwise point to a deleted
    // value.
    domain.clearValues();
    EXPECT_EQ (domain.getNumValues(), 0);
    EXPECT_EQ (domain.getDefaultValue(), nullptr);
    EXPECT_EQ (domain.findByText ("v0"), nullptr);
}

TEST (AlxDomain, IndexAndPositionOfANullValueAreHarmless)
{
    ListDomain domain (ListDomain::numbered (2));
    // A null value gives index -1 and position 0 instead of being dereferenced.
    EXPECT_EQ (domain.getIndexOf (nullptr, false), -1);
    EXPECT_EQ (domain.getPositionOf (nullptr, false), 0.0f);
}

TEST (AlxDomain, DomainSetDeletesItsDomains)
{
    // Static so that the local struct below can change it.
    static int alive = 0;

    struct CountedDomain : public ListDomain
    {
        // One value each is enough; only construction and destruction are counted.
        explicit CountedDomain (AlxDomainSet* owner) : ListDomain (owner, numbered (1)) { ++alive; }
        ~CountedDomain() override { --alive; }
    };

    {
        AlxDomainSet set;
        set.addDomain<CountedDomain>();
        set.addDomain<CountedDomain>();
        EXPECT_EQ (alive, 2);
        EXPECT_EQ (set.getDomains().size(), 2u);
    }

    // Leaving the scope destroys the set, which must delete both domains.
    EXPECT_EQ (alive, 0);
}
