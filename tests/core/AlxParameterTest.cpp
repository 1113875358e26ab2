/*
 * Exercises parameters, parameter sets and link parameters against three small test domains: a
 * fixed list, a continuous tempo range and a display list rebuilt at run time. Most tests build a
 * domain, one parameter on it and a recording sink, drive a setter or XML restore, then pump the
 * message queue and compare the delivered message kinds and senders. The set tests write and read
 * nested pv/ps/cs XML and walk sub-sets, and the link tests check that links forward to their
 * targets and repost the targets' messages as their own. One concurrency test shares two global
 * events and the global post hook, and it clears the hook after each case so later tests post
 * normally.
 */
#include "core/AlxDiagnostics.h"
#include "core/AlxParameter.h"
#include "support/AlxTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
//==============================================================================
/** A fixed list of named values; value k has id, index and number k. */
class ListDomain : public AlxRealDomain
{
public:
    // Every text is added with number 0, and setNumbersToIndexes runs after finishList to renumber
    // them. defaultPosition picks the default by position, so ({ "A", "B", "C" }, 2) makes "C" the
    // default, as the first test expects.
    explicit ListDomain (juce::StringArray texts = { "A", "B", "C", "D", "E" }, int defaultPosition = 0)
        : AlxRealDomain (nullptr)
    {
        for (auto& t : texts)
            addValue (new AlxValue (this, 0.0f, 0.0, t, {}, {}));

        finishList();
        setNumbersToIndexes();
        setDefaultValue (getValueAt (defaultPosition));
    }

    juce::String getName() const override { return "List"; }
};

/** A continuous domain: any number from 20 to 999, one placeholder value numbered 120. */
class TempoDomain : public AlxRealDomain
{
public:
    // The single placeholder value supplies the number 120 that a new parameter reports through
    // getFloatValue, while getValue stays nullptr because the domain has no index values.
    TempoDomain() : AlxRealDomain (nullptr)
    {
        addValue (new AlxValue (this, 0.0f, 120.0, {}, {}, {}));
        finishList();
        setDefaultValue (getValueAt (0));
    }

    juce::String getName() const override { return "Tempo"; }
    bool hasIndexValues() const override { return false; }
    // Sets the bounds that setFloatValue and applyXml check: 5 and 1000 are refused and the
    // parameter keeps 120, while 150 and 132.5 are stored.
    bool isValidNumber (float x) const override { return x >= 20.0f && x <= 999.0f; }
    int getKind() const override { return AlxDomainKind::number; }
};

/** A list rebuilt at run time and stored by text, like the MIDI device lists. */
class DisplayDomain : public AlxRealDomain
{
public:
    explicit DisplayDomain (const juce::StringArray& texts) : AlxRealDomain (nullptr)
    {
        // The first build does not announce, because nothing is listening while the domain is
        // being constructed.
        rebuild (texts, false);
    }

    juce::String getName() const override { return "Device"; }
    bool hasIndexValues() const override { return false; }
    bool hasDisplayValues() const override { return true; }

    // The list is cleared and refilled under the domain's lock, which the parameter shares, so a
    // reader holding that lock never sees a half-built list. The announcement is posted only after
    // the lock is released.
    void rebuild (const juce::StringArray& texts, bool announce)
    {
        {
            const juce::ScopedLock sl (getLock());
            clearValues();

            for (auto& t : texts)
                addValue (new AlxValue (this, 0.0f, 0.0, t, {}, {}));

            finishList();
            setDefaultValue (getValueAt (0));
        }

        if (announce)
            postFromDomain (AlxMessageKind::domainListChanged);
    }
};

// Gives the parameter's address as void* so it compares directly with the sender pointer the
// recording sink stores.
void* senderOf (AlxParameter& p)
{
    return static_cast<void*> (&p);
}

// Builds an element in the same form createXml writes: tag "pv", attribute "i" for the parameter
// index and "v" for the value text.
std::unique_ptr<juce::XmlElement> pv (int index, const juce::String& value)
{
    auto e = std::make_unique<juce::XmlElement> ("pv");
    e->setAttribute ("i", index);
    e->setAttribute ("v", value);
    return e;
}

/** One parameter on a domain, watched by a recording sink. */
template <typename DomainType>
struct Watched
{
    // Constructor arguments go to the domain. The parameter gets index 0, id 11 and no set, and
    // the sink is attached only after the parameter exists.
    template <typename... Args>
    explicit Watched (Args&&... args) : domain (std::forward<Args> (args)...)
    {
        parameter = std::make_unique<AlxRealParameter> (nullptr, 0, 11, &domain, "", "", "");
        parameter->addSink (&sink);
    }

    ~Watched()
    {
        // Pending posts are pumped while the sink is still attached, so nothing queued by one case
        // is left over for the next case's fresh Watched.
        alxtest::pumpMessages();
        parameter->removeSink (&sink);
    }

    // Each call reports only the kinds delivered since the previous call, because the recorded
    // messages are cleared after they are read.
    std::vector<int> deliver()
    {
        alxtest::pumpMessages();
        auto kinds = sink.kinds();
        sink.received.clear();
        return kinds;
    }

    // Declared before the parameter so it is built first and destroyed last, and the parameter
    // never outlives its domain.
    DomainType domain;
    alxtest::RecordingSink sink;
    std::unique_ptr<AlxRealParameter> parameter;
};

using Kinds = std::vector<int>;
} // namespace

//==============================================================================
TEST (AlxParameter, ANewParameterTakesTheDomainDefaultAndFallsBackToItsNames)
{
    ListDomain list ({ "A", "B", "C" }, 2);
    AlxRealParameter onList (nullptr, 3, 7, &list, "", "", "");

    EXPECT_EQ (onList.getValue(), list.getValueAt (2));
    EXPECT_EQ (onList.getValueIndex(), 2);
    // The short name and help text are empty, so both fall back to the domain's name.
    EXPECT_EQ (onList.getShortName(), "List");
    EXPECT_EQ (onList.getHelpText(), "List");

    onList.setPrefix ("LFO1/");
    onList.setSuffix ("!");
    // The display name is the prefix, then the short name, then the suffix.
    EXPECT_EQ (onList.getDisplayName(), "LFO1/List!");

    TempoDomain tempo;
    AlxRealParameter onTempo (nullptr, 0, -1, &tempo, "Tempo", "Song tempo", "Beats per minute");

    // Only the number lives on a continuous domain, so there is no value object to return.
    EXPECT_EQ (onTempo.getValue(), nullptr);
    EXPECT_FLOAT_EQ (onTempo.getFloatValue(), 120.0f);
    EXPECT_EQ (onTempo.getLongName(), "Song tempo");
    // A parameter uses its domain's lock rather than a lock of its own.
    EXPECT_EQ (&onTempo.getLock(), &tempo.getLock());
}

TEST (AlxParameter, SetFloatValueStoresAcceptedNumbersAndAnnouncesRefusedOnes)
{
    struct Case
    {
        float x;
        int source;
        bool force;
        float expected;
        Kinds kinds;
    };

    // Each row gives the input number, change source, force flag, the number expected afterwards,
    // and the kinds expected to be posted. The last two rows show the source being folded into the
    // posted kind: 0 gives 0x0105, and 0x1202 gives 0x0102.
    const Case cases[] = {
        { 150.0f, AlxChangeSource::host, false, 150.0f, { 0x0103 } },
        { 5.0f, AlxChangeSource::host, false, 120.0f, { 0x0103 } },   // refused, still announced
        { 1000.0f, AlxChangeSource::host, true, 120.0f, { 0x0103 } }, // refused with force
        { 120.0f, AlxChangeSource::host, false, 120.0f, {} },         // unchanged: silent
        { 120.0f, AlxChangeSource::host, true, 120.0f, { 0x0103 } },
        { 90.0f, 0, false, 90.0f, { 0x0105 } },                      // source 0 goes out as 5
        { 90.0f, 0x1202, false, 90.0f, { 0x0102 } },                 // only the low byte counts
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "x=" << c.x << " source=" << c.source << " force=" << c.force);
        // A fresh parameter for every row, so each case starts from the default of 120.
        Watched<TempoDomain> t;

        t.parameter->setFloatValue (c.x, c.source, c.force, true);

        EXPECT_FLOAT_EQ (t.parameter->getFloatValue(), c.expected);
        EXPECT_EQ (t.deliver(), c.kinds);
    }
}

TEST (AlxParameter, SetFloatValueWithoutNotifyChangesSilently)
{
    Watched<TempoDomain> t;

    // With notify false, neither the accepted 140 nor the refused 5 posts anything, and only 140
    // is stored.
    t.parameter->setFloatValue (140.0f, AlxChangeSource::host, false, false);
    t.parameter->setFloatValue (5.0f, AlxChangeSource::host, false, false);

    EXPECT_FLOAT_EQ (t.parameter->getFloatValue(), 140.0f);
    EXPECT_TRUE (t.deliver().empty());
}

TEST (AlxParameter, SetValuePostsOnlyForAChangeUnlessForced)
{
    Watched<ListDomain> l;
    auto& p = *l.parameter;
    auto* c = l.domain.getValueAt (2);

    // Moving from the default "A" to "C" is a change, so exactly one post is made.
    p.setValue (c, AlxChangeSource::userInterface, false, true);
    EXPECT_EQ (p.getValue(), c);
    EXPECT_EQ (p.getValueIndex(), 2);
    EXPECT_FLOAT_EQ (p.getFloatValue(), c->getPosition());
    EXPECT_EQ (l.deliver(), (Kinds { 0x0102 }));

    // The same value again is not a change and posts nothing. The forced call that follows posts
    // even so.
    p.setValue (c, AlxChangeSource::userInterface, false, true);
    EXPECT_TRUE (l.deliver().empty());

    p.setValue (c, AlxChangeSource::userInterface, true, true);
    EXPECT_EQ (l.deliver(), (Kinds { 0x0102 }));

    p.setValue (l.domain.getValueAt (4), AlxChangeSource::host, false, true);
    alxtest::pumpMessages();
    // The sender of a value post is the parameter itself, not its domain.
    ASSERT_EQ (l.sink.received.size(), 1u);
    EXPECT_EQ (l.sink.received[0].sender, senderOf (p));
}

TEST (AlxParameter, SetValueWithNoValueOrAForeignIndexChangesNothing)
{
    Watched<ListDomain> l (juce::StringArray { "A", "B", "C" }, 1);
    auto& p = *l.parameter;

    ListDomain longer ({ "A", "B", "C", "D", "E", "F" });

    // Neither a null value nor a value from a longer list, whose index 5 lies outside this
    // three-value list, is stored, even when forced. The default "B" remains and nothing is
    // posted.
    p.setValue (nullptr, AlxChangeSource::host, true, true);
    p.setValue (longer.getValueAt (5), AlxChangeSource::host, true, true);

    EXPECT_EQ (p.getValue(), l.domain.getValueAt (1));
    EXPECT_TRUE (l.deliver().empty());
}

TEST (AlxParameter, FlagsPostTheirKinds)
{
    Watched<ListDomain> l;
    auto& p = *l.parameter;

    // setEnabled posts whenever notify is true, even with no change. With notify false it changes
    // the flag silently.
    p.setEnabled (true, true); // already enabled: still announced
    EXPECT_EQ (l.deliver(), (Kinds { 0x0205 }));
    p.setEnabled (false, false);
    EXPECT_FALSE (p.isEnabled());
    EXPECT_TRUE (l.deliver().empty());

    // A repeated setGestureActive(true) posts only once, so here only real changes of the gesture
    // flag are announced. The same holds for the wheel-target calls below.
    p.setGestureActive (true);
    p.setGestureActive (true);
    EXPECT_TRUE (p.isGestureActive());
    EXPECT_EQ (l.deliver(), (Kinds { 0x0405 }));
    p.setGestureActive (false);
    EXPECT_EQ (l.deliver(), (Kinds { 0x0405 }));

    p.setWheelTarget (true);
    p.setWheelTarget (true);
    EXPECT_EQ (l.deliver(), (Kinds { 0x1D05 }));
}

//==============================================================================
namespace
{
// postReleased is a manual-reset event, so once it is signalled every later wait passes until it
// is reset. postEntered resets itself after each wait.
juce::WaitableEvent postEntered, postReleased { true };

/** The post hook: the first post made after it is set stops until postReleased. */
void stopInsidePost()
{
    // The hook removes itself before stopping, so only the first post after arming waits. Later
    // posts from the same change, such as the second kind in the domain-values case, go straight
    // through.
    alxSetPostHook (nullptr);
    postEntered.signal();
    postReleased.wait();
}
} // namespace

TEST (AlxParameter, TheAudioThreadSetsAValueWhileAnotherThreadIsStoppedInsideItsPost)
{
    struct Case
    {
        const char* name;
        std::function<void (AlxParameter&, ListDomain&)> change;
        Kinds posted;
    };

    // Each case is a change the editor thread makes, paired with the kinds that change posts. The
    // expected list is later prefixed with the audio thread's own notice.
    const std::vector<Case> cases {
        { "setValue", [] (AlxParameter& p, ListDomain& d) { p.setValue (d.getValueAt (2), AlxChangeSource::userInterface, false, true); }, { 0x0102 } },
        { "setFloatValue", [] (AlxParameter& p, ListDomain&) { p.setFloatValue (0.5f, AlxChangeSource::userInterface, false, true); }, { 0x0102 } },
        { "applyXml", [] (AlxParameter& p, ListDomain&) { p.applyXml (*pv (0, "2"), false, true); }, { 0x0105 } },
        { "resendValue", [] (AlxParameter& p, ListDomain&) { p.resendValue(); }, { 0x0105 } },
        { "setGestureActive", [] (AlxParameter& p, ListDomain&) { p.setGestureActive (true); }, { 0x0405 } },
        { "the domain's values changed", [] (AlxParameter& p, ListDomain& d)
          { p.messageReceived (static_cast<AlxDomain*> (&d), AlxMessageKind::domainValuesChanged + AlxChangeSource::internal, 0); },
          { 0x0105, 0x0605 } },
        { "a caller holding the lock around setValue", [] (AlxParameter& p, ListDomain& d)
          {
              // Even while this caller holds the parameter lock around both calls, the main
              // thread's tryEnter must succeed while the first post is stopped, and both posts
              // must still arrive in order.
              const AlxScopedParameterLock sl (p.getLock());
              p.setValue (d.getValueAt (1), AlxChangeSource::userInterface, false, true);
              p.setValue (d.getValueAt (2), AlxChangeSource::userInterface, false, true);
          },
          { 0x0102, 0x0102 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Watched<ListDomain> l;
        auto& p = *l.parameter;

        // Both events are reset before the hook is armed. postReleased is manual-reset and was
        // left signalled by the previous case, so without this reset the editor would not stop.
        postEntered.reset();
        postReleased.reset();
        alxSetPostHook (&stopInsidePost);
        std::thread editor ([&] { c.change (p, l.domain); });
        // Blocks until the editor thread is inside its first post, with the change itself already
        // made.
        postEntered.wait();

        // The editor's thread is inside its post now: the parameter's lock must be free.
        const bool lockFree = p.getLock().tryEnter();

        if (lockFree)
        {
            p.getLock().exit();
            // The scope marks this thread as the audio thread until the end of the block, so this
            // setValue runs under that mode.
            const AlxAudioThreadScope audioThread;
            p.setValue (l.domain.getValueAt (4), AlxChangeSource::host, false, true);
        }

        // The editor is released even when the lock check failed, so join cannot hang.
        postReleased.signal();
        editor.join();
        // Clears the hook in case no post reached it, because the hook only clears itself when it
        // is called.
        alxSetPostHook (nullptr);

        EXPECT_TRUE (lockFree) << "the parameter's lock is held while a post is made";
        // The check is repeated as an ASSERT, so a held lock ends the test before the value and
        // order checks, which would then be meaningless.
        ASSERT_TRUE (lockFree);
        EXPECT_EQ (p.getValue(), l.domain.getValueAt (4));

        // The audio thread's notice comes through its own queue (delivered first here), then the
        // editor's, in the order made.
        auto expected = Kinds { 0x0103 };
        expected.insert (expected.end(), c.posted.begin(), c.posted.end());
        EXPECT_EQ (l.deliver(), expected);
    }
}

TEST (AlxParameter, ResendValueAnnouncesTheCurrentValueAsInternal)
{
    Watched<ListDomain> l;
    // Set silently, then resendValue posts the current value once, with 0x0105, without changing
    // it.
    l.parameter->setValue (l.domain.getValueAt (3), AlxChangeSource::host, false, false);
    l.parameter->resendValue();
    EXPECT_EQ (l.parameter->getValue(), l.domain.getValueAt (3));
    EXPECT_EQ (l.deliver(), (Kinds { 0x0105 }));

    Watched<TempoDomain> t;
    // Resending also works on a continuous domain, where there is no value object, only the number
    // 120.
    t.parameter->resendValue();
    EXPECT_FLOAT_EQ (t.parameter->getFloatValue(), 120.0f);
    EXPECT_EQ (t.deliver(), (Kinds { 0x0105 }));
}

TEST (AlxParameter, DomainTextChangesAreRepostedAsTheParametersOwn)
{
    Watched<ListDomain> l;

    // Source 0 comes out in the low byte as 5 here too, and the sender is the parameter rather
    // than its domain.
    l.parameter->postValueTextsChanged (0);
    alxtest::pumpMessages();

    ASSERT_EQ (l.sink.received.size(), 1u);
    EXPECT_EQ (l.sink.received[0].kind, 0x0505);
    EXPECT_EQ (l.sink.received[0].sender, senderOf (*l.parameter));
}

TEST (AlxParameter, MessagesFromAnythingButItsDomainAreIgnored)
{
    Watched<ListDomain> l;
    ListDomain other;

    // Messages from another domain are dropped whatever their kind. From its own domain, a kind
    // the parameter does not handle, showMidiSettings, is dropped as well.
    l.parameter->messageReceived (static_cast<AlxDomain*> (&other), 0x0505, 0);
    l.parameter->messageReceived (static_cast<AlxDomain*> (&other), AlxMessageKind::domainListChanged, 0);
    l.parameter->messageReceived (static_cast<AlxDomain*> (&l.domain), AlxMessageKind::showMidiSettings, 0);

    EXPECT_TRUE (l.deliver().empty());
}

TEST (AlxParameter, ARebuiltDisplayListIsFollowedByText)
{
    Watched<DisplayDomain> d (juce::StringArray { "Port 1", "Port 2", "Port 3" });
    auto& p = *d.parameter;

    // "Port 2" is chosen silently, so the deliveries below come only from the rebuild.
    p.setValue (d.domain.getValueAt (1), AlxChangeSource::userInterface, false, false);

    // The parameter finds its value again by text. "Port 2" is now at index 3 of four entries, and
    // its float position is 3 / 4 = 0.75.
    d.domain.rebuild ({ "Port 0", "Port 3", "Synth", "Port 2" }, true);
    EXPECT_EQ (d.deliver(), (Kinds { 0x0104, 0x0704 }));
    ASSERT_NE (p.getValue(), nullptr);
    EXPECT_EQ (p.getValue()->getText(), "Port 2");
    EXPECT_EQ (p.getValueIndex(), 3);
    EXPECT_FLOAT_EQ (p.getFloatValue(), 0.75f);

    // "Port 2" is no longer in the list, so the parameter falls back to the domain's default, the
    // first entry "Synth".
    d.domain.rebuild ({ "Synth", "Port 9" }, true);
    EXPECT_EQ (d.deliver(), (Kinds { 0x0104, 0x0704 }));
    EXPECT_EQ (p.getValue(), d.domain.getDefaultValue());
    EXPECT_EQ (p.getValue()->getText(), "Synth");
}

TEST (AlxParameter, AShrunkDisplayListAnswersTheDefaultUntilTheParameterCatchesUp)
{
    Watched<DisplayDomain> d (juce::StringArray { "Port 1", "Port 2", "Port 3" });
    d.parameter->setValue (d.domain.getValueAt (2), AlxChangeSource::userInterface, false, false);

    // Shrunk without an announcement, so the parameter has not been told. It still answers the
    // domain's default instead of its stale index 2.
    d.domain.rebuild ({ "Port 3" }, false);

    EXPECT_EQ (d.parameter->getValue(), d.domain.getDefaultValue());
}

//==============================================================================
TEST (AlxParameterXml, IndexValuesAreStoredByIdAndUnknownIdsAreReported)
{
    Watched<ListDomain> l;
    auto& p = *l.parameter;
    p.setValue (l.domain.getValueAt (2), AlxChangeSource::host, false, false);

    // The index attribute is written first, as attribute 0. "v" holds the value's id, and on this
    // list the id equals the position, so the value at position 2 is written as "2".
    auto written = p.createXml();
    EXPECT_EQ (written->getTagName(), "pv");
    EXPECT_EQ (written->getAttributeName (0), "i");
    EXPECT_EQ (written->getStringAttribute ("i"), "0");
    EXPECT_EQ (written->getStringAttribute ("v"), "2");

    p.applyXml (*pv (0, "3"), false, true);
    EXPECT_EQ (p.getValue(), l.domain.findById (3));
    EXPECT_EQ (l.deliver(), (Kinds { 0x0105 }));

    AlxLogCapture log;
    // An unknown id is logged and the value kept. The empty delivery checked below shows that this
    // call and the one after it post nothing.
    p.applyXml (*pv (0, "999"), false, true);
    EXPECT_EQ (p.getValue(), l.domain.findById (3));
    EXPECT_EQ (log.getLines(), juce::StringArray ("unknown index value id=999"));

    // An element whose index does not match this parameter, 1 against 0, is ignored entirely.
    p.applyXml (*pv (1, "1"), true, true); // another parameter's element
    EXPECT_EQ (p.getValue(), l.domain.findById (3));
    EXPECT_TRUE (l.deliver().empty());
}

TEST (AlxParameterXml, ContinuousValuesAreStoredAsNumbersAndCheckedOnRestore)
{
    Watched<TempoDomain> t;
    auto& p = *t.parameter;

    // A continuous value is written as number text, so 120 becomes "120.0".
    EXPECT_EQ (p.createXml()->getStringAttribute ("v"), "120.0");

    // 5 is outside 20..999, so the restore is refused and 120 stays. It still posts, which is why
    // two 0x0105 kinds are expected after the two applyXml calls.
    p.applyXml (*pv (0, "5"), false, true);
    EXPECT_FLOAT_EQ (p.getFloatValue(), 120.0f);

    p.applyXml (*pv (0, "132.5"), false, true);
    EXPECT_FLOAT_EQ (p.getFloatValue(), 132.5f);
    EXPECT_EQ (t.deliver(), (Kinds { 0x0105, 0x0105 }));
}

TEST (AlxParameterXml, DisplayValuesAreStoredByTextAndUnknownTextsAreReported)
{
    // The texts contain percent signs to show that a value's text is matched and written
    // literally, both on restore and in createXml.
    Watched<DisplayDomain> d (juce::StringArray { "Port 1", "%s Port %d" });
    auto& p = *d.parameter;

    p.applyXml (*pv (0, "%s Port %d"), false, false);
    EXPECT_EQ (p.getValueIndex(), 1);
    EXPECT_EQ (p.createXml()->getStringAttribute ("v"), "%s Port %d");

    AlxLogCapture log;
    // An unknown text is logged with the text as given, and the current index 1 is kept.
    p.applyXml (*pv (0, "Gone %s"), false, false);
    EXPECT_EQ (p.getValueIndex(), 1);
    EXPECT_EQ (log.getLines(), juce::StringArray ("unknown display value id=Gone %s"));
}

//==============================================================================
namespace
{
/** A program-like set: parameters with indexes 0..n-1 on one list domain, optional sub-sets. */
std::unique_ptr<AlxParameterSet> makeSet (ListDomain& domain, int count, const juce::String& name = "Trigger",
                                          int firstId = 0)
{
    // Parameter i gets index i, id firstId + i and short name "P" followed by i. buildIndex runs
    // after all are added, because lookups by index return nullptr before it.
    auto set = std::make_unique<AlxParameterSet>();
    set->setName (name);

    for (int i = 0; i < count; ++i)
        set->addParameter (new AlxRealParameter (set.get(), i, firstId + i, &domain, "P" + juce::String (i), "", ""));

    set->buildIndex();
    return set;
}

AlxParameterSet* addSubSet (AlxParameterSet& parent, ListDomain& domain, int count, int id, int firstId)
{
    // The sub-set is handed over through release, and its id is set after it has been added to the
    // parent.
    auto* sub = parent.addSubSet (makeSet (domain, count, "Sub" + juce::String (id), firstId).release());
    sub->setId (id);
    return sub;
}
} // namespace

TEST (AlxParameterSet, WritesPsWithIdOnlyWhenSetAndCsOnlyForSubSets)
{
    ListDomain domain;
    auto set = makeSet (domain, 3);
    set->getParameters()[1]->setValue (domain.getValueAt (4), AlxChangeSource::host, false, false);

    // A set with id 0 writes no "i" attribute. Each parameter becomes one "pv" child in order.
    auto plain = set->createXml();
    EXPECT_EQ (plain->getTagName(), "ps");
    EXPECT_FALSE (plain->hasAttribute ("i"));
    ASSERT_EQ (plain->getNumChildElements(), 3);
    EXPECT_EQ (plain->getChildElement (1)->getStringAttribute ("i"), "1");
    EXPECT_EQ (plain->getChildElement (1)->getStringAttribute ("v"), "4");
    EXPECT_EQ (plain->getChildElement (2)->getTagName(), "pv");

    // With an id and two sub-sets, the set writes its id, then its three pv children, then a
    // single "cs" holding one "ps" per sub-set, and each ps carries its own id and its parameters.
    set->setId (12);
    addSubSet (*set, domain, 1, 3, 10);
    addSubSet (*set, domain, 2, 4, 20);

    auto nested = set->createXml();
    EXPECT_EQ (nested->getStringAttribute ("i"), "12");
    ASSERT_EQ (nested->getNumChildElements(), 4);
    auto* cs = nested->getChildElement (3);
    EXPECT_EQ (cs->getTagName(), "cs");
    ASSERT_EQ (cs->getNumChildElements(), 2);
    EXPECT_EQ (cs->getChildElement (0)->getStringAttribute ("i"), "3");
    EXPECT_EQ (cs->getChildElement (1)->getNumChildElements(), 2);
}

TEST (AlxParameterSet, ReadingRoutesByIndexAndMatchesTagsExactly)
{
    ListDomain domain;
    auto source = makeSet (domain, 3);
    addSubSet (*source, domain, 1, 3, 10);
    addSubSet (*source, domain, 1, 4, 20);
    source->setId (9);
    source->getParameters()[2]->setValue (domain.getValueAt (4), 0, false, false);
    source->getSubSets()[1]->getParameters()[0]->setValue (domain.getValueAt (3), 0, false, false);

    auto xml = source->createXml();

    // Elements whose tags differ only in case are not ours; a stray child of "cs" takes no slot.
    auto* upperPv = xml->createNewChildElement ("PV");
    upperPv->setAttribute ("i", 0);
    upperPv->setAttribute ("v", 1);
    auto* cs = xml->getChildElement (3);
    ASSERT_EQ (cs->getTagName(), "cs");
    // A non-ps element at the front of "cs" must not shift which ps goes to which sub-set.
    cs->insertChildElement (new juce::XmlElement ("note"), 0);
    cs->addChildElement (new juce::XmlElement ("ps")); // more sets than sub-sets: ignored

    auto target = makeSet (domain, 3);
    addSubSet (*target, domain, 1, 3, 10);
    addSubSet (*target, domain, 1, 4, 20);

    AlxLogCapture log;
    // The id, the top-level values and the sub-set values are restored by position. Parameter 0
    // keeps "A" because "A" is what was written for it, and none of the stray elements is logged.
    target->applyXml (*xml, true);

    EXPECT_EQ (target->getId(), 9);
    EXPECT_EQ (target->getParameters()[0]->getValue(), domain.getValueAt (0));
    EXPECT_EQ (target->getParameters()[2]->getValue(), domain.getValueAt (4));
    EXPECT_EQ (target->getSubSets()[1]->getParameters()[0]->getValue(), domain.getValueAt (3));
    EXPECT_TRUE (log.getLines().isEmpty());
}

TEST (AlxParameterSet, UnknownParameterIndexesAreReported)
{
    ListDomain domain;
    auto set = makeSet (domain, 2);

    juce::XmlElement ps ("ps");
    // Index 7 matches no parameter. The second pv has no "i" attribute and is reported with -9999.
    ps.addChildElement (pv (7, "1").release());
    ps.createNewChildElement ("pv")->setAttribute ("v", 1);

    AlxLogCapture log;
    set->applyXml (ps, true);

    EXPECT_EQ (log.getLines(), juce::StringArray ("unknown parameter id=7", "unknown parameter id=-9999"));
    // The ps element has no "i" attribute, so the set's id stays 0.
    EXPECT_EQ (set->getId(), 0);
}

TEST (AlxParameterSet, RestoringTheValuesAlreadySetPostsNothing)
{
    ListDomain domain;
    auto set = makeSet (domain, 2);
    set->getParameters()[1]->setValue (domain.getValueAt (2), 0, false, false);
    auto xml = set->createXml();

    alxtest::RecordingSink sink;
    set->addSink (&sink);
    // Every restored value equals the current one, so nothing is posted even with the second
    // argument true.
    set->applyXml (*xml, true);
    alxtest::pumpMessages();
    set->removeSink (&sink);

    EXPECT_TRUE (sink.received.empty());
}

TEST (AlxParameterSet, IndexTableLookupsAndRecursiveWalks)
{
    ListDomain domain;
    AlxParameterSet set;
    auto* p0 = set.addParameter (new AlxRealParameter (&set, 0, 100, &domain, "", "", ""));
    set.addParameter (new AlxRealParameter (&set, 3, 101, &domain, "", "", ""));
    // Two parameters share index 3, and the later one wins in the index table. Index 1 was never
    // used, and -1 and 4 are out of range, so those lookups return nullptr.
    auto* later3 = set.addParameter (new AlxRealParameter (&set, 3, 102, &domain, "", "", ""));
    EXPECT_EQ (set.getParameterByIndex (0), nullptr); // before buildIndex
    set.buildIndex();

    EXPECT_EQ (set.getParameterByIndex (0), p0);
    EXPECT_EQ (set.getParameterByIndex (1), nullptr);
    EXPECT_EQ (set.getParameterByIndex (3), later3);
    EXPECT_EQ (set.getParameterByIndex (4), nullptr);
    EXPECT_EQ (set.getParameterByIndex (-1), nullptr);

    // The sub-set's parameters get ids 200 and 201, and findParameterById searches into sub-sets.
    auto* sub = addSubSet (set, domain, 2, 5, 200);
    EXPECT_EQ (set.findParameterById (101), set.getParameters()[1]);
    EXPECT_EQ (set.findParameterById (201), sub->getParameters()[1]);
    EXPECT_EQ (set.findParameterById (999), nullptr);
    EXPECT_EQ (set.findSubSetById (5), sub);
    EXPECT_EQ (set.findSubSetById (6), nullptr);

    // Setting a prefix reaches the sub-set's parameters, but setting an empty one afterwards
    // changes only the set's own prefix. The sub-set parameters keep "LFO2/".
    set.setPrefix ("LFO2/");
    set.setPrefix ({});
    EXPECT_EQ (sub->getParameters()[0]->getPrefix(), "LFO2/");
    EXPECT_EQ (set.getPrefix(), "");

    alxtest::RecordingSink sink;
    set.addSink (&sink);
    // resendValues posts once for every parameter in the tree, 3 at the top plus 2 in the sub-set,
    // giving 5. A set's sink receives its sub-sets' posts.
    set.resendValues();
    alxtest::pumpMessages();
    EXPECT_EQ (sink.received.size(), 5u);

    set.removeSink (&sink);
    // Once the sink is removed, resending delivers nothing more and the count stays at 5.
    set.resendValues();
    alxtest::pumpMessages();
    EXPECT_EQ (sink.received.size(), 5u);
}

//==============================================================================
TEST (AlxLinkParameter, RepostsTheTargetsMessagesAsItsOwn)
{
    ListDomain domain;
    auto source = makeSet (domain, 1);
    AlxLinkParameterSet links (source.get());
    auto& target = *source->getParameters()[0];
    auto& link = *links.getParameters()[0];

    alxtest::RecordingSink sink;
    link.addSink (&sink);

    // The target's value post and its text repost both reach the link's sink with the link as
    // sender, and the source in the low byte is kept: user interface gives 0x0102 and host gives
    // 0x0503.
    target.setValue (domain.getValueAt (1), AlxChangeSource::userInterface, false, true);
    target.postValueTextsChanged (AlxChangeSource::host); // the target re-posts it for its domain
    alxtest::pumpMessages();

    ASSERT_EQ (sink.kinds(), (Kinds { 0x0102, 0x0503 }));
    EXPECT_EQ (sink.received[0].sender, senderOf (link));
    EXPECT_EQ (sink.received[1].sender, senderOf (link));

    // A message that did not come from the target keeps its sender.
    int stranger = 0;
    sink.received.clear();
    // Only messages from the target have their sender replaced. Any other sender is passed on as
    // it is.
    link.messageReceived (&stranger, 0x0102, 0);
    alxtest::pumpMessages();
    ASSERT_EQ (sink.received.size(), 1u);
    EXPECT_EQ (sink.received[0].sender, static_cast<void*> (&stranger));

    link.removeSink (&sink);
}

TEST (AlxLinkParameter, ForwardsToItsTargetButKeepsItsSetAndWheelFlag)
{
    ListDomain domain;
    auto source = makeSet (domain, 2);
    AlxLinkParameterSet links (source.get());
    auto& target = *source->getParameters()[1];
    auto& link = *links.getParameters()[1];

    // Setting the link sets the target. The link then answers with the target's value, index,
    // names and lock, while its set stays the link set.
    link.setValue (domain.getValueAt (3), AlxChangeSource::host, false, false);
    EXPECT_EQ (target.getValue(), domain.getValueAt (3));
    EXPECT_EQ (link.getValue(), domain.getValueAt (3));
    EXPECT_EQ (link.getIndex(), 1);
    EXPECT_EQ (link.getShortName(), "P1");
    EXPECT_EQ (&link.getLock(), &domain.getLock());
    EXPECT_EQ (link.getParameterSet(), &links);

    alxtest::RecordingSink sink;
    link.addSink (&sink);
    // The wheel-target flag belongs to the link alone. Setting it leaves the target's flag
    // unchanged and posts 0x1D05 with the link as sender.
    link.setWheelTarget (true);
    alxtest::pumpMessages();
    EXPECT_TRUE (link.isWheelTarget());
    EXPECT_FALSE (target.isWheelTarget());
    ASSERT_EQ (sink.received.size(), 1u);
    EXPECT_EQ (sink.received[0].kind, 0x1D05);
    EXPECT_EQ (sink.received[0].sender, senderOf (link));
    link.removeSink (&sink);
}

TEST (AlxLinkParameter, RetargetingMovesTheRegistrationAndKeepsTheLinksSinks)
{
    ListDomain domain;
    auto first = makeSet (domain, 1);
    auto second = makeSet (domain, 1);
    auto& oldTarget = *first->getParameters()[0];
    auto& newTarget = *second->getParameters()[0];

    auto link = std::make_unique<AlxLinkParameter> (nullptr, &oldTarget);
    alxtest::RecordingSink sink;
    link->addSink (&sink);

    // Retargeting moves the link's registration from the old target to the new one, and the link's
    // own sinks stay attached.
    link->setTarget (&newTarget);
    EXPECT_FALSE (oldTarget.hasSink (link.get()));
    EXPECT_TRUE (newTarget.hasSink (link.get()));
    EXPECT_EQ (link->getTarget(), &newTarget);

    // After retargeting, changes to the old target are no longer forwarded, so the only kind seen
    // comes from the new target.
    oldTarget.setValue (domain.getValueAt (1), AlxChangeSource::host, false, true);
    newTarget.setValue (domain.getValueAt (2), AlxChangeSource::userInterface, false, true);
    alxtest::pumpMessages();
    EXPECT_EQ (sink.kinds(), (Kinds { 0x0102 }));
    EXPECT_EQ (link->getValue(), domain.getValueAt (2));

    link->removeSink (&sink);
    // Destroying the link unregisters it from its target, leaving the target with no sinks.
    link.reset();
    EXPECT_EQ (newTarget.getNumSinks(), 0);
}

TEST (AlxLinkParameterSet, MirrorsTheSourceShapeAndName)
{
    ListDomain domain;
    auto source = makeSet (domain, 3, "Trigger");
    auto* sub = addSubSet (*source, domain, 2, 7, 10);

    AlxLinkParameterSet links (source.get());

    // The link set takes the source's name with "Links" appended, and each sub-set is mirrored
    // with its id and a name formed the same way.
    EXPECT_EQ (links.getName(), "TriggerLinks");
    ASSERT_EQ (links.getParameters().size(), 3u);

    for (int i = 0; i < 3; ++i)
    {
        auto* link = dynamic_cast<AlxLinkParameter*> (links.getParameterByIndex (i));
        ASSERT_NE (link, nullptr);
        EXPECT_EQ (link->getTarget(), source->getParameters()[(size_t) i]);
    }

    ASSERT_EQ (links.getSubSets().size(), 1u);
    auto* linkedSub = dynamic_cast<AlxLinkParameterSet*> (links.getSubSets()[0]);
    ASSERT_NE (linkedSub, nullptr);
    EXPECT_EQ (linkedSub->getId(), 7);
    EXPECT_EQ (linkedSub->getName(), "Sub7Links");
    EXPECT_EQ (dynamic_cast<AlxLinkParameter*> (linkedSub->getParameterByIndex (1))->getTarget(),
               sub->getParameters()[1]);
}

TEST (AlxLinkParameterSet, RetargetFollowsAnotherProgramIncludingSubSets)
{
    ListDomain domain;
    auto programA = makeSet (domain, 2);
    addSubSet (*programA, domain, 1, 1, 10);
    auto programB = makeSet (domain, 2);
    addSubSet (*programB, domain, 1, 1, 10);

    AlxLinkParameterSet links (programA.get());
    alxtest::RecordingSink sink;
    links.addSink (&sink);

    // retarget moves every link, including those in sub-sets, to program B, pairing parameters by
    // position in the same shape.
    links.retarget (programB.get());

    programA->getParameters()[0]->setValue (domain.getValueAt (1), AlxChangeSource::host, false, true);
    programA->getSubSets()[0]->getParameters()[0]->setValue (domain.getValueAt (1), AlxChangeSource::host, false, true);
    alxtest::pumpMessages();
    EXPECT_TRUE (sink.received.empty());

    programB->getSubSets()[0]->getParameters()[0]->setValue (domain.getValueAt (2), AlxChangeSource::host, false, true);
    alxtest::pumpMessages();
    ASSERT_EQ (sink.received.size(), 1u);
    // A sub-set link's post reaches the top link set's sink with that link as sender, and the link
    // reads the value from program B.
    EXPECT_EQ (sink.received[0].sender, senderOf (*links.getSubSets()[0]->getParameters()[0]));
    EXPECT_EQ (links.getSubSets()[0]->getParameters()[0]->getValue(), domain.getValueAt (2));

    links.removeSink (&sink);
}
