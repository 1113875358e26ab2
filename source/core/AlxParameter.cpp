/*
 * Implements three parameter roles. AlxRealParameter holds a value under its domain's lock: either
 * a number, or a list position together with the value's text, by which a changed list is resolved
 * again. AlxLinkParameter holds an atomic pointer to another parameter, forwards every call to it
 * and reposts the target's messages as its own. AlxParameterSet owns a tree of parameters and
 * sub-sets, finds them by id or through an index table, and writes or reads them as "ps", "pv" and
 * "cs" elements; AlxLinkParameterSet mirrors such a tree with links and retargets them by
 * position.
 */
#include "core/AlxParameter.h"

#include "core/AlxChangeCount.h"
#include "core/AlxDiagnostics.h"
#include "core/AlxStateSnapshot.h"

namespace
{
/** The lock a link answers while it has no target; links without a target hold no value. */
juce::CriticalSection& detachedLinkLock()
{
    // A function-local static, so every detached link in the process shares this one lock.
    static juce::CriticalSection lock;
    return lock;
}

enum class Storage
{
    index,
    display,
    continuous
};

// Index values take precedence: a domain that has both index and display values is stored by id.
Storage storageOf (const AlxDomain& domain)
{
    if (domain.hasIndexValues())
        return Storage::index;

    return domain.hasDisplayValues() ? Storage::display : Storage::continuous;
}
/** The "v" attribute of a parameter's "pv" element: the value's id, its text or the number. */
void setValueAttribute (juce::XmlElement& e, const AlxDomain& domain, const AlxValue* value, float number)
{
    // For index and display storage a null value writes no "v" attribute at all; continuous
    // storage always writes the number.
    switch (storageOf (domain))
    {
        case Storage::index:
            if (value != nullptr)
                e.setAttribute ("v", value->getId());
            break;

        case Storage::display:
            if (value != nullptr)
                e.setAttribute ("v", value->getText());
            break;

        case Storage::continuous:
            e.setAttribute ("v", (double) number);
            break;
    }
}
} // namespace

//==============================================================================
AlxRealParameter::AlxRealParameter (AlxParameterSet* owner, int indexToUse, int idToUse, AlxDomain* domainToUse,
                                    const juce::String& shortNameToUse, const juce::String& longNameToUse,
                                    const juce::String& helpTextToUse)
    : index (indexToUse),
      domain (domainToUse),
      shortName (shortNameToUse),
      longName (longNameToUse),
      helpText (helpTextToUse),
      parameterSet (owner),
      id (idToUse)
{
    jassert (domain != nullptr);

    // The domain's lock guards its value list while the default is looked up.
    const juce::ScopedLock sl (domain->getLock());

    if (auto* initial = domain->getDefaultValue())
    {
        // A continuous domain keeps the default's number; a listed one keeps the default's
        // position in the list. Without a default, neither member is set here.
        if (domain->isContinuous())
            floatValue = (float) initial->getNumber();
        else
            valueIndex = domain->getIndexOf (initial, false);
    }

    // From here on the domain's messages reach messageReceived; the destructor undoes this
    // registration.
    domain->addSink (this);
}

AlxRealParameter::~AlxRealParameter()
{
    domain->removeSink (this);
}

void AlxRealParameter::messageReceived (void* sender, int kind, int ticks)
{
    juce::ignoreUnused (ticks);

    // Messages from any sender other than this parameter's own domain are ignored.
    if (sender != static_cast<void*> (static_cast<AlxDomain*> (domain)))
        return;

    // Only the event part of kind decides what happens; any other event is dropped.
    switch (AlxMessageKind::event (kind))
    {
        case 0x05:
            // Passed on unchanged, with this parameter as the sender.
            postMessage (kind);
            break;

        case 0x06:
        case 0x07:
        {
            const AlxScopedParameterLock sl (getLock());

            // A continuous parameter skips the lookup and only passes the message on. For a listed
            // one, setValue is forced, so it rewrites index, text and number even for the same
            // value object, and posts a value change before the domain's message is passed on.
            if (! domain->isContinuous())
            {
                // Find the value again by its text; a value that left the list falls back to the
                // domain's default.
                auto* v = domain->findByText (valueText);

                if (v == nullptr)
                    v = domain->getDefaultValue();

                setValue (v, kind, true, true);
            }

            postMessage (kind);
            break;
        }

        default:
            break;
    }
}

int AlxRealParameter::getIndex() const
{
    return index;
}

void AlxRealParameter::setFloatValue (float x, int source, bool force, bool notify)
{
    const AlxScopedParameterLock sl (getLock());

    // Without force, an equal number does nothing, not even a message.
    if (! force && floatValue == x)
        return;

    // A number the domain refuses leaves floatValue as it was; with notify set, postValueRefused
    // still posts the same valueChanged kind that a change would.
    if (domain->isValidNumber (x))
    {
        floatValue = x;
        // Every accepted change is counted, and the count advances before the message is posted.
        AlxChangeCount::advance();

        if (notify)
            postValueChanged (source);
    }
    else if (notify)
    {
        postValueRefused (source);
    }
}

void AlxRealParameter::setValue (AlxValue* value, int source, bool force, bool notify)
{
    if (value == nullptr)
        return;

    const AlxScopedParameterLock sl (getLock());

    // Compares against the resolved value, so a stale index that resolves to the default counts as
    // holding the default.
    if (! force && value == getValue())
        return;

    // The value is mapped to its position and back, so a value not in this domain's list ends here
    // without any change.
    const int k = domain->getIndexOf (value, false);
    auto* w = domain->getValueAt (k);

    if (w == nullptr)
        return;

    valueIndex = k;
    // The text kept here is what messageReceived looks up when the domain's list changes;
    // floatValue becomes the value's position in the domain.
    valueText = w->getText();
    floatValue = domain->getPositionOf (w, false);
    AlxChangeCount::advance();

    if (notify)
        postValueChanged (source);
}

AlxValue* AlxRealParameter::getValue() const
{
    const juce::ScopedLock sl (getLock());

    // Continuous parameters have no value object; an index outside the list falls back to the
    // domain's default, which may itself be null.
    if (domain->isContinuous())
        return nullptr;

    if (auto* v = domain->getValueAt (valueIndex))
        return v;

    return domain->getDefaultValue();
}

int AlxRealParameter::getValueIndex() const
{
    const juce::ScopedLock sl (getLock());

    // Resolving first means a stale index is reported as the default's index; only a continuous
    // parameter, or one without a resolvable value, returns the raw stored index.
    if (auto* v = getValue())
        return domain->getIndexOf (v, false);

    return valueIndex;
}

float AlxRealParameter::getFloatValue() const
{
    const juce::ScopedLock sl (getLock());
    return floatValue;
}

AlxDomain* AlxRealParameter::getDomain() const
{
    return domain;
}

juce::String AlxRealParameter::getShortName() const
{
    // An empty own name falls back to the domain's, so setShortName with an empty string restores
    // the domain's name.
    return shortName.isNotEmpty() ? shortName : domain->getName();
}

void AlxRealParameter::setShortName (const juce::String& name)
{
    shortName = name;
}

juce::String AlxRealParameter::getLongName() const
{
    return longName.isNotEmpty() ? longName : domain->getLongName();
}

juce::String AlxRealParameter::getDisplayName() const
{
    // Example: prefix "Osc 1 ", short name "Pitch" and an empty suffix give "Osc 1 Pitch".
    return prefix + getShortName() + suffix;
}

juce::String AlxRealParameter::getHelpText() const
{
    return helpText.isNotEmpty() ? helpText : domain->getDescription();
}

bool AlxRealParameter::isEnabled() const
{
    return enabled;
}

void AlxRealParameter::setEnabled (bool shouldBeEnabled, bool notify)
{
    // Takes no lock and does not compare, so with notify set a message is posted even when nothing
    // changed.
    enabled = shouldBeEnabled;

    if (notify)
        postEnabledChanged (AlxChangeSource::internal);
}

std::unique_ptr<juce::XmlElement> AlxRealParameter::createXml() const
{
    auto e = std::make_unique<juce::XmlElement> ("pv");
    // The "i" attribute is the index, which applyXml checks before it takes the value.
    e->setAttribute ("i", index);

    // A state save writes the value its snapshot copied, without this parameter's lock.
    if (const auto* copied = AlxStateSnapshot::findInReading (this))
    {
        setValueAttribute (*e, *domain, copied->value, copied->number);
        return e;
    }

    // Otherwise the value and the number are read together under the domain's lock.
    const juce::ScopedLock sl (getLock());
    setValueAttribute (*e, *domain, getValue(), floatValue);
    return e;
}

void AlxRealParameter::applyXml (const juce::XmlElement& element, bool force, bool notify)
{
    const AlxScopedParameterLock sl (getLock());

    // An element whose "i" differs from this index changes nothing; a missing "i" is read as
    // -9999.
    if (element.getIntAttribute ("i", -9999) != index)
        return;

    switch (storageOf (*domain))
    {
        case Storage::index:
        {
            // A missing "v" reads as id 0; an id the domain does not know is logged and leaves the
            // value unchanged.
            const int valueId = element.getIntAttribute ("v", 0);

            if (auto* v = domain->findById (valueId))
                setValue (v, AlxChangeSource::internal, force, notify);
            else
                alxLog ("unknown index value id=" + juce::String (valueId));

            break;
        }

        case Storage::display:
        {
            const auto t = element.getStringAttribute ("v");

            if (auto* v = domain->findByText (t))
                setValue (v, AlxChangeSource::internal, force, notify);
            else
                alxLog ("unknown display value id=" + t);

            break;
        }

        case Storage::continuous:
            // A missing "v" reads as 0.0, which setFloatValue still checks against the domain.
            setFloatValue ((float) element.getDoubleAttribute ("v", 0.0), AlxChangeSource::internal, force, notify);
            break;
    }
}

AlxParameterSet* AlxRealParameter::getParameterSet() const
{
    return parameterSet;
}

juce::CriticalSection& AlxRealParameter::getLock() const
{
    // Every parameter on one domain shares this lock, so holding it for one parameter blocks the
    // others on that domain.
    return domain->getLock();
}

int AlxRealParameter::getId() const
{
    return id;
}

bool AlxRealParameter::isWheelTarget() const
{
    return wheelTarget;
}

void AlxRealParameter::setWheelTarget (bool target)
{
    // Posts only on a real change.
    if (wheelTarget == target)
        return;

    wheelTarget = target;
    postWheelTargetChanged();
}

AlxValue* AlxRealParameter::getValueWithoutLock() const
{
    // Reads without the domain's lock; the relaxed load gives an index that may be stale but is
    // never torn, and a stale index falls back to the default as in getValue.
    if (domain->isContinuous())
        return nullptr;

    if (auto* v = domain->getValueAt (valueIndex.load (std::memory_order_relaxed)))
        return v;

    return domain->getDefaultValue();
}

float AlxRealParameter::getFloatValueWithoutLock() const
{
    return floatValue.load (std::memory_order_relaxed);
}

AlxParameter* AlxRealParameter::getModulationParameter() const
{
    return modulationParameter;
}

void AlxRealParameter::setModulationParameter (AlxParameter* partner)
{
    modulationParameter = partner;
    // Counted as a change like a value change, though no message is posted.
    AlxChangeCount::advance();
}

void AlxRealParameter::postMessage (int kind)
{
    // Sent with this object as an AlxParameter and with the current ticks.
    AlxMessageSource::postMessage (static_cast<AlxParameter*> (this), kind, alxTicks());
}

void AlxRealParameter::postValueChanged (int source)
{
    postMessage (AlxMessageKind::valueChanged + effectiveSource (source));
}

void AlxRealParameter::postDomainValuesChanged (int source)
{
    // Posted from the domain, so it reaches the domain's sinks, among them every parameter on that
    // domain through messageReceived.
    domain->postFromDomain (AlxMessageKind::domainValuesChanged + effectiveSource (source));
}

void AlxRealParameter::postValueTextsChanged (int source)
{
    domain->postFromDomain (AlxMessageKind::valueTextsChanged + effectiveSource (source));
}

void AlxRealParameter::postWheelTargetChanged()
{
    postMessage (AlxMessageKind::wheelTargetChanged);
}

void AlxRealParameter::postValueRefused (int source)
{
    postMessage (AlxMessageKind::valueChanged + effectiveSource (source));
}

void AlxRealParameter::postEnabledChanged (int source)
{
    postMessage (AlxMessageKind::enabledChanged + effectiveSource (source));
}

void AlxRealParameter::postGestureChanged (int source)
{
    postMessage (AlxMessageKind::gestureChanged + effectiveSource (source));
}

juce::String AlxRealParameter::getPrefix() const
{
    return prefix;
}

void AlxRealParameter::setPrefix (const juce::String& newPrefix)
{
    prefix = newPrefix;
}

juce::String AlxRealParameter::getSuffix() const
{
    return suffix;
}

void AlxRealParameter::setSuffix (const juce::String& newSuffix)
{
    suffix = newSuffix;
}

void AlxRealParameter::resendValue()
{
    const AlxScopedParameterLock sl (getLock());

    // Forced and notified with source 0, so listeners hear the current value again even though it
    // did not change.
    if (domain->isContinuous())
        setFloatValue (floatValue, 0, true, true);
    else
        setValue (getValue(), 0, true, true);
}

bool AlxRealParameter::isGestureActive() const
{
    const juce::ScopedLock sl (getLock());
    return gestureActive;
}

void AlxRealParameter::setGestureActive (bool active)
{
    const AlxScopedParameterLock sl (getLock());

    // Posts only on a real change, with source 0.
    if (gestureActive == active)
        return;

    gestureActive = active;
    postGestureChanged (0);
}

//==============================================================================
AlxLinkParameter::AlxLinkParameter (AlxLinkParameterSet* owner, AlxParameter* targetToUse)
    : parameterSet (owner)
{
    // Makes the link a sink of the target, under the target's lock.
    setTarget (targetToUse);
}

AlxLinkParameter::~AlxLinkParameter()
{
    // Leaves the target's sink list under the target's lock; a detached link has nothing to undo.
    if (auto* t = target.load(); t != nullptr)
    {
        const juce::ScopedLock sl (t->getLock());
        t->removeSink (this);
    }
}

void AlxLinkParameter::messageReceived (void* sender, int kind, int ticks)
{
    juce::ignoreUnused (ticks);

    auto* const t = target.load();
    // Messages from the target are reposted with the link as the sender, so the link's own sinks
    // see the link as the parameter that changed; any other message keeps its sender.
    void* const from = (t != nullptr && sender == static_cast<void*> (t))
                           ? static_cast<void*> (static_cast<AlxParameter*> (this))
                           : sender;

    AlxMessageSource::postMessage (from, kind, alxTicks());
}

void AlxLinkParameter::setTarget (AlxParameter* newTarget)
{
    // Retargeting runs on the host's thread (program changes) while the message thread reads the
    // target: the pointer is atomic; the targets themselves live as long as the link.
    auto* oldTarget = target.load();

    // Both locks are held, the old one first, so that neither parameter is read or messaged
    // between losing and gaining the link; they are released in the opposite order.
    if (oldTarget != nullptr)
        oldTarget->getLock().enter();

    if (newTarget != nullptr)
        newTarget->getLock().enter();

    // The link is removed from the old target before the pointer changes and added to the new one
    // after it, so it is never a sink of a parameter it does not point at.
    if (oldTarget != nullptr)
        oldTarget->removeSink (this);

    target.store (newTarget);
    AlxChangeCount::advance();

    if (newTarget != nullptr)
    {
        newTarget->addSink (this);
        newTarget->getLock().exit();
    }

    if (oldTarget != nullptr)
        oldTarget->getLock().exit();
}

AlxParameter* AlxLinkParameter::getTarget() const
{
    return target.load();
}

int AlxLinkParameter::getIndex() const
{
    const auto* t = target.load();
    // Each forwarder below answers 0, null, false or an empty string while the link has no target,
    // and each setter then does nothing.
    return t != nullptr ? t->getIndex() : 0;
}

void AlxLinkParameter::setFloatValue (float x, int source, bool force, bool notify)
{
    if (auto* t = target.load(); t != nullptr)
        t->setFloatValue (x, source, force, notify);
}

void AlxLinkParameter::setValue (AlxValue* value, int source, bool force, bool notify)
{
    if (auto* t = target.load(); t != nullptr)
        t->setValue (value, source, force, notify);
}

AlxValue* AlxLinkParameter::getValue() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getValue() : nullptr;
}

int AlxLinkParameter::getValueIndex() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getValueIndex() : 0;
}

float AlxLinkParameter::getFloatValue() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getFloatValue() : 0.0f;
}

AlxDomain* AlxLinkParameter::getDomain() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getDomain() : nullptr;
}

juce::String AlxLinkParameter::getShortName() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getShortName() : juce::String();
}

void AlxLinkParameter::setShortName (const juce::String& name)
{
    if (auto* t = target.load(); t != nullptr)
        t->setShortName (name);
}

juce::String AlxLinkParameter::getLongName() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getLongName() : juce::String();
}

juce::String AlxLinkParameter::getDisplayName() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getDisplayName() : juce::String();
}

juce::String AlxLinkParameter::getHelpText() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getHelpText() : juce::String();
}

bool AlxLinkParameter::isEnabled() const
{
    const auto* t = target.load();
    return t != nullptr && t->isEnabled();
}

void AlxLinkParameter::setEnabled (bool shouldBeEnabled, bool notify)
{
    if (auto* t = target.load(); t != nullptr)
        t->setEnabled (shouldBeEnabled, notify);
}

std::unique_ptr<juce::XmlElement> AlxLinkParameter::createXml() const
{
    const auto* t = target.load();
    // A detached link writes nothing; AlxParameterSet::createXml skips the null.
    return t != nullptr ? t->createXml() : nullptr;
}

void AlxLinkParameter::applyXml (const juce::XmlElement& element, bool force, bool notify)
{
    if (auto* t = target.load(); t != nullptr)
        t->applyXml (element, force, notify);
}

AlxParameterSet* AlxLinkParameter::getParameterSet() const
{
    return parameterSet;
}

juce::CriticalSection& AlxLinkParameter::getLock() const
{
    const auto* t = target.load();
    // The shared fallback lock lets a caller take a lock even while the link is detached.
    return t != nullptr ? t->getLock() : detachedLinkLock();
}

int AlxLinkParameter::getId() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getId() : 0;
}

bool AlxLinkParameter::isWheelTarget() const
{
    return wheelTarget;
}

void AlxLinkParameter::setWheelTarget (bool shouldBeTarget)
{
    if (wheelTarget == shouldBeTarget)
        return;

    // The wheel-target flag belongs to the link and is not forwarded, and its message names the
    // link as the sender.
    wheelTarget = shouldBeTarget;
    AlxMessageSource::postMessage (static_cast<AlxParameter*> (this), AlxMessageKind::wheelTargetChanged, alxTicks());
}

AlxValue* AlxLinkParameter::getValueWithoutLock() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getValueWithoutLock() : nullptr;
}

float AlxLinkParameter::getFloatValueWithoutLock() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getFloatValueWithoutLock() : 0.0f;
}

AlxParameter* AlxLinkParameter::getModulationParameter() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getModulationParameter() : nullptr;
}

void AlxLinkParameter::setModulationParameter (AlxParameter* partner)
{
    if (auto* t = target.load(); t != nullptr)
        t->setModulationParameter (partner);
}

void AlxLinkParameter::postMessage (int kind)
{
    // The target posts the message; because the link is one of the target's sinks, messageReceived
    // then reposts it with the link as the sender.
    if (auto* t = target.load(); t != nullptr)
        t->postMessage (kind);
}

void AlxLinkParameter::postValueChanged (int source)
{
    if (auto* t = target.load(); t != nullptr)
        t->postValueChanged (source);
}

void AlxLinkParameter::postDomainValuesChanged (int source)
{
    if (auto* t = target.load(); t != nullptr)
        t->postDomainValuesChanged (source);
}

void AlxLinkParameter::postValueTextsChanged (int source)
{
    if (auto* t = target.load(); t != nullptr)
        t->postValueTextsChanged (source);
}

void AlxLinkParameter::postWheelTargetChanged()
{
    if (auto* t = target.load(); t != nullptr)
        t->postWheelTargetChanged();
}

void AlxLinkParameter::postValueRefused (int source)
{
    if (auto* t = target.load(); t != nullptr)
        t->postValueRefused (source);
}

void AlxLinkParameter::postEnabledChanged (int source)
{
    if (auto* t = target.load(); t != nullptr)
        t->postEnabledChanged (source);
}

void AlxLinkParameter::postGestureChanged (int source)
{
    if (auto* t = target.load(); t != nullptr)
        t->postGestureChanged (source);
}

juce::String AlxLinkParameter::getPrefix() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getPrefix() : juce::String();
}

void AlxLinkParameter::setPrefix (const juce::String& prefix)
{
    if (auto* t = target.load(); t != nullptr)
        t->setPrefix (prefix);
}

juce::String AlxLinkParameter::getSuffix() const
{
    const auto* t = target.load();
    return t != nullptr ? t->getSuffix() : juce::String();
}

void AlxLinkParameter::setSuffix (const juce::String& suffix)
{
    if (auto* t = target.load(); t != nullptr)
        t->setSuffix (suffix);
}

void AlxLinkParameter::resendValue()
{
    if (auto* t = target.load(); t != nullptr)
        t->resendValue();
}

bool AlxLinkParameter::isGestureActive() const
{
    const auto* t = target.load();
    return t != nullptr && t->isGestureActive();
}

void AlxLinkParameter::setGestureActive (bool active)
{
    if (auto* t = target.load(); t != nullptr)
        t->setGestureActive (active);
}

//==============================================================================
AlxParameterSet::~AlxParameterSet()
{
    // The set owns its parameters and sub-sets: whatever addParameter and addSubSet took is
    // deleted here.
    for (auto* p : parameters)
        delete p;

    for (auto* s : subSets)
        delete s;
}

const std::vector<AlxParameter*>& AlxParameterSet::getParameters() const
{
    return parameters;
}

const std::vector<AlxParameterSet*>& AlxParameterSet::getSubSets() const
{
    return subSets;
}

void AlxParameterSet::addSink (AlxMessageSink* sink)
{
    // Recursive, so a sink reaches every parameter in the tree; removeSink and resendValues walk
    // the tree the same way.
    for (auto* p : parameters)
        p->addSink (sink);

    for (auto* s : subSets)
        s->addSink (sink);
}

void AlxParameterSet::removeSink (AlxMessageSink* sink)
{
    for (auto* p : parameters)
        p->removeSink (sink);

    for (auto* s : subSets)
        s->removeSink (sink);
}

void AlxParameterSet::resendValues()
{
    for (auto* p : parameters)
        p->resendValue();

    for (auto* s : subSets)
        s->resendValues();
}

std::unique_ptr<juce::XmlElement> AlxParameterSet::createXml() const
{
    auto e = std::make_unique<juce::XmlElement> ("ps");

    // Id 0 is left out of the element, and applyXml then keeps the set's current id.
    if (id != 0)
        e->setAttribute ("i", id);

    for (auto* p : parameters)
        if (auto pv = p->createXml())
            e->addChildElement (pv.release());

    // The "cs" element exists only when there are sub-sets; their "ps" elements follow the sub-set
    // order, which applyXml relies on.
    if (! subSets.empty())
    {
        auto* cs = e->createNewChildElement ("cs");

        for (auto* s : subSets)
            if (auto ps = s->createXml())
                cs->addChildElement (ps.release());
    }

    return e;
}

void AlxParameterSet::applyXml (const juce::XmlElement& element, bool notify)
{
    if (element.hasAttribute ("i"))
        setId (element.getIntAttribute ("i"));

    // Children other than "pv" and "cs" are skipped.
    for (auto* child : element.getChildIterator())
    {
        const auto& tag = child->getTagName();

        if (tag == "pv")
        {
            const int parameterIndex = child->getIntAttribute ("i", -9999);

            // Found through the index table, so buildIndex must have run after the parameters were
            // added; force is false, so values that are already equal post nothing.
            if (auto* p = getParameterByIndex (parameterIndex))
                p->applyXml (*child, false, notify);
            else
                alxLog ("unknown parameter id=" + juce::String (parameterIndex));
        }
        else if (tag == "cs")
        {
            // Sub-sets are matched by position, not by their "i": the nth "ps" element goes to the
            // nth sub-set, other tags do not use up a position, and elements beyond the last
            // sub-set are ignored.
            size_t n = 0;

            for (auto* ps : child->getChildIterator())
            {
                if (n >= subSets.size())
                    break;

                if (ps->getTagName() == "ps")
                    subSets[n++]->applyXml (*ps, notify);
            }
        }
    }
}

juce::String AlxParameterSet::getName() const
{
    return name;
}

void AlxParameterSet::setName (const juce::String& newName)
{
    name = newName;
}

AlxParameter* AlxParameterSet::findParameterById (int parameterId) const
{
    // Depth first: the set's own parameters come before any sub-set, and the first match wins.
    for (auto* p : parameters)
        if (p->getId() == parameterId)
            return p;

    for (auto* s : subSets)
        if (auto* p = s->findParameterById (parameterId))
            return p;

    return nullptr;
}

AlxParameter* AlxParameterSet::getParameterByIndex (int parameterIndex) const
{
    if (parameterIndex >= 0 && parameterIndex < (int) indexTable.size())
        return indexTable[(size_t) parameterIndex];

    return nullptr;
}

juce::String AlxParameterSet::getPrefix() const
{
    // A set keeps no prefix of its own; setPrefix only hands the prefix down.
    return {};
}

void AlxParameterSet::setPrefix (const juce::String& prefix)
{
    // An empty prefix is ignored, so this cannot clear the parameters' prefixes.
    if (prefix.isEmpty())
        return;

    for (auto* p : parameters)
        p->setPrefix (prefix);

    for (auto* s : subSets)
        s->setPrefix (prefix);
}

juce::String AlxParameterSet::getSuffix() const
{
    return {};
}

void AlxParameterSet::setSuffix (const juce::String& suffix)
{
    // An empty suffix is ignored in the same way.
    if (suffix.isEmpty())
        return;

    for (auto* p : parameters)
        p->setSuffix (suffix);

    for (auto* s : subSets)
        s->setSuffix (suffix);
}

void AlxParameterSet::setId (int newId)
{
    id = newId;
}

int AlxParameterSet::getId() const
{
    return id;
}

AlxParameterSet* AlxParameterSet::findSubSetById (int subSetId) const
{
    // Searches only the direct sub-sets, not the deeper ones.
    for (auto* s : subSets)
        if (s->getId() == subSetId)
            return s;

    return nullptr;
}

void AlxParameterSet::buildIndex()
{
    indexTable.clear();

    // An empty set leaves an empty table, so every lookup by index gives null.
    if (parameters.empty())
        return;

    int highest = -1;

    for (auto* p : parameters)
        highest = juce::jmax (highest, p->getIndex());

    // Example: indices 0, 2 and 5 give a table of 6 entries with slots 1, 3 and 4 null; when two
    // parameters share an index, the later one takes the slot.
    indexTable.assign ((size_t) (highest + 1), nullptr);

    for (auto* p : parameters)
    {
        const int k = p->getIndex();
        // A negative index is kept out of the table; such a parameter can only be found by id.
        jassert (k >= 0);

        if (k >= 0)
            indexTable[(size_t) k] = p;
    }
}

AlxParameter* AlxParameterSet::addParameter (AlxParameter* parameter)
{
    jassert (parameter != nullptr);

    // Null is refused and returned; otherwise the set owns the parameter from here on. The index
    // table is not updated until buildIndex runs.
    if (parameter != nullptr)
        parameters.push_back (parameter);

    return parameter;
}

AlxParameterSet* AlxParameterSet::addSubSet (AlxParameterSet* subSet)
{
    jassert (subSet != nullptr);

    if (subSet != nullptr)
        subSets.push_back (subSet);

    return subSet;
}

//==============================================================================
AlxLinkParameterSet::AlxLinkParameterSet (AlxParameterSet* source)
{
    jassert (source != nullptr);

    if (source != nullptr)
    {
        // One link per source parameter, in the same order, and one linked sub-set per source
        // sub-set, carrying its id; retarget depends on these positions.
        for (auto* p : source->getParameters())
            addParameter (new AlxLinkParameter (this, p));

        for (auto* s : source->getSubSets())
        {
            auto* links = new AlxLinkParameterSet (s);
            links->setId (s->getId());
            addSubSet (links);
        }

        linkName = source->getName() + "Links";
    }

    // The links' indices are their targets' indices at this moment.
    buildIndex();
}

juce::String AlxLinkParameterSet::getName() const
{
    return linkName;
}

void AlxLinkParameterSet::setName (const juce::String& newName)
{
    linkName = newName;
}

void AlxLinkParameterSet::retarget (AlxParameterSet* source)
{
    jassert (source != nullptr);

    if (source == nullptr)
        return;

    const auto& sourceParameters = source->getParameters();
    jassert (sourceParameters.size() == parameters.size());

    // Pairs by position, and stops at the shorter list when the sizes differ. The index table is
    // not rebuilt, so lookups by index keep the slots assigned at construction.
    for (size_t i = 0; i < parameters.size() && i < sourceParameters.size(); ++i)
        if (auto* link = dynamic_cast<AlxLinkParameter*> (parameters[i]))
            link->setTarget (sourceParameters[i]);

    const auto& sourceSubSets = source->getSubSets();
    jassert (sourceSubSets.size() == subSets.size());

    for (size_t i = 0; i < subSets.size() && i < sourceSubSets.size(); ++i)
        if (auto* links = dynamic_cast<AlxLinkParameterSet*> (subSets[i]))
            links->retarget (sourceSubSets[i]);
}
