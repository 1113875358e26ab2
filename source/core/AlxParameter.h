#pragma once

#include "core/AlxDomain.h"

#include <atomic>

class AlxParameterSet;
class AlxLinkParameterSet;

/*  Parameters and parameter sets.

    A real parameter holds a value of its domain; a link parameter forwards to a target and can
    be pointed at another one (the current program's parameter, the selected child's). Every
    change is announced as a message with the parameter (as AlxParameter*) as sender:

        value set, re-sent or refused     0x0100 + source
        enabled flag set with notify      0x0205
        gesture flag changed              0x0405
        wheel-target flag changed         0x1D05
        domain texts / values changed     re-posted with the same kind
        any message of a link's target    re-posted by the link with the link as sender

    Where an operation takes a change source, only its low byte is used and 0 is sent as 5.

    Threads: value reads and writes hold getLock() (the domain's recursive lock). Lock order:
    callback lock, then parameter lock, then a sink list's lock. The host's audio thread takes
    the lock to set a value, so every other thread holds it only for a copy: the announcements
    made under it are posted after it is released (AlxScopedParameterLock, which callers that
    set values under the lock take too).
*/

//==============================================================================
class AlxParameter : public AlxMessageSource, public AlxMessageSink
{
public:
    ~AlxParameter() override = default;

    virtual int getIndex() const = 0;
    virtual void setFloatValue (float x, int source, bool force, bool notify) = 0;
    virtual void setValue (AlxValue* value, int source, bool force, bool notify) = 0;
    virtual AlxValue* getValue() const = 0;
    virtual int getValueIndex() const = 0;
    virtual float getFloatValue() const = 0;
    virtual AlxDomain* getDomain() const = 0;
    virtual juce::String getShortName() const = 0;
    virtual void setShortName (const juce::String& name) = 0;
    virtual juce::String getLongName() const = 0;
    virtual juce::String getDisplayName() const = 0;
    virtual juce::String getHelpText() const = 0;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled (bool enabled, bool notify) = 0;
    virtual std::unique_ptr<juce::XmlElement> createXml() const = 0;
    virtual void applyXml (const juce::XmlElement& element, bool force, bool notify) = 0;
    virtual AlxParameterSet* getParameterSet() const = 0;
    virtual juce::CriticalSection& getLock() const = 0;
    virtual int getId() const = 0;
    virtual bool isWheelTarget() const = 0;
    virtual void setWheelTarget (bool target) = 0;
    virtual AlxParameter* getModulationParameter() const = 0;
    virtual void setModulationParameter (AlxParameter* partner) = 0;
    virtual void postMessage (int kind) = 0;
    virtual void postValueChanged (int source) = 0;
    virtual void postDomainValuesChanged (int source) = 0;
    virtual void postValueTextsChanged (int source) = 0;
    virtual void postWheelTargetChanged() = 0;
    virtual void postValueRefused (int source) = 0;
    virtual void postEnabledChanged (int source) = 0;
    virtual void postGestureChanged (int source) = 0;
    virtual juce::String getPrefix() const = 0;
    virtual void setPrefix (const juce::String& prefix) = 0;
    virtual juce::String getSuffix() const = 0;
    virtual void setSuffix (const juce::String& suffix) = 0;
    virtual void resendValue() = 0;
    virtual bool isGestureActive() const = 0;
    virtual void setGestureActive (bool active) = 0;

    /** Audio thread: the current value (null on a continuous domain) and number, read without the
        lock and without waiting. Only for domains whose value list never changes (index and
        continuous domains): a list that is rebuilt must be read under the lock.
    */
    virtual AlxValue* getValueWithoutLock() const = 0;
    virtual float getFloatValueWithoutLock() const = 0;

    using AlxMessageSource::postMessage;

    /** The low byte of a source argument, with 0 sent as internal (5). */
    static int effectiveSource (int source) noexcept
    {
        const int s = source & 0xff;
        return s == 0 ? AlxChangeSource::internal : s;
    }
};

//==============================================================================
class AlxRealParameter : public AlxParameter
{
public:
    /** Registers the parameter as a sink of its domain and takes the domain's default value. */
    AlxRealParameter (AlxParameterSet* owner, int index, int id, AlxDomain* domain,
                      const juce::String& shortName, const juce::String& longName, const juce::String& helpText);
    ~AlxRealParameter() override;

    /** Message thread: messages of the domain (texts changed, values or list changed). */
    void messageReceived (void* sender, int kind, int ticks) override;

    int getIndex() const override;
    void setFloatValue (float x, int source, bool force, bool notify) override;
    void setValue (AlxValue* value, int source, bool force, bool notify) override;
    AlxValue* getValue() const override;
    int getValueIndex() const override;
    float getFloatValue() const override;
    AlxDomain* getDomain() const override;
    juce::String getShortName() const override;
    void setShortName (const juce::String& name) override;
    juce::String getLongName() const override;
    juce::String getDisplayName() const override;
    juce::String getHelpText() const override;
    bool isEnabled() const override;
    void setEnabled (bool enabled, bool notify) override;
    std::unique_ptr<juce::XmlElement> createXml() const override;
    void applyXml (const juce::XmlElement& element, bool force, bool notify) override;
    AlxParameterSet* getParameterSet() const override;
    juce::CriticalSection& getLock() const override;
    int getId() const override;
    bool isWheelTarget() const override;
    void setWheelTarget (bool target) override;
    AlxParameter* getModulationParameter() const override;
    void setModulationParameter (AlxParameter* partner) override;
    void postMessage (int kind) override;
    void postValueChanged (int source) override;
    void postDomainValuesChanged (int source) override;
    void postValueTextsChanged (int source) override;
    void postWheelTargetChanged() override;
    void postValueRefused (int source) override;
    void postEnabledChanged (int source) override;
    void postGestureChanged (int source) override;
    juce::String getPrefix() const override;
    void setPrefix (const juce::String& prefix) override;
    juce::String getSuffix() const override;
    void setSuffix (const juce::String& suffix) override;
    void resendValue() override;
    bool isGestureActive() const override;
    void setGestureActive (bool active) override;
    AlxValue* getValueWithoutLock() const override;
    float getFloatValueWithoutLock() const override;

    using AlxMessageSource::postMessage;

private:
    int index = 0;
    AlxDomain* domain = nullptr;

    // Written under the lock; atomic so that the audio thread may read them without it.
    std::atomic<int> valueIndex { 0 };
    std::atomic<float> floatValue { 0.0f };
    juce::String shortName, longName, helpText;
    bool enabled = true;
    AlxParameterSet* parameterSet = nullptr;
    juce::String valueText;
    int id = 0;
    bool wheelTarget = false;
    AlxParameter* modulationParameter = nullptr;
    juce::String prefix, suffix;
    bool gestureActive = false;

    JUCE_DECLARE_NON_COPYABLE (AlxRealParameter)
};

//==============================================================================
/** Forwards every operation to its target, except getParameterSet and the wheel-target flag. */
class AlxLinkParameter : public AlxParameter
{
public:
    /** Registers with the target (under the target's lock). */
    AlxLinkParameter (AlxLinkParameterSet* owner, AlxParameter* target);
    ~AlxLinkParameter() override;

    /** Message thread: re-posts every message to the link's own sinks. */
    void messageReceived (void* sender, int kind, int ticks) override;

    int getIndex() const override;
    void setFloatValue (float x, int source, bool force, bool notify) override;
    void setValue (AlxValue* value, int source, bool force, bool notify) override;
    AlxValue* getValue() const override;
    int getValueIndex() const override;
    float getFloatValue() const override;
    AlxDomain* getDomain() const override;
    juce::String getShortName() const override;
    void setShortName (const juce::String& name) override;
    juce::String getLongName() const override;
    juce::String getDisplayName() const override;
    juce::String getHelpText() const override;
    bool isEnabled() const override;
    void setEnabled (bool enabled, bool notify) override;
    std::unique_ptr<juce::XmlElement> createXml() const override;
    void applyXml (const juce::XmlElement& element, bool force, bool notify) override;
    AlxParameterSet* getParameterSet() const override;
    juce::CriticalSection& getLock() const override;
    int getId() const override;
    bool isWheelTarget() const override;
    void setWheelTarget (bool target) override;
    AlxParameter* getModulationParameter() const override;
    void setModulationParameter (AlxParameter* partner) override;
    void postMessage (int kind) override;
    void postValueChanged (int source) override;
    void postDomainValuesChanged (int source) override;
    void postValueTextsChanged (int source) override;
    void postWheelTargetChanged() override;
    void postValueRefused (int source) override;
    void postEnabledChanged (int source) override;
    void postGestureChanged (int source) override;
    juce::String getPrefix() const override;
    void setPrefix (const juce::String& prefix) override;
    juce::String getSuffix() const override;
    void setSuffix (const juce::String& suffix) override;
    void resendValue() override;
    bool isGestureActive() const override;
    void setGestureActive (bool active) override;
    AlxValue* getValueWithoutLock() const override;
    float getFloatValueWithoutLock() const override;

    /** Any thread: takes the old target's lock, then the new one's, and moves the registration. */
    virtual void setTarget (AlxParameter* newTarget);
    virtual AlxParameter* getTarget() const;

    using AlxMessageSource::postMessage;

private:
    AlxLinkParameterSet* parameterSet = nullptr;
    std::atomic<AlxParameter*> target { nullptr };
    bool wheelTarget = false;

    JUCE_DECLARE_NON_COPYABLE (AlxLinkParameter)
};

//==============================================================================
/** Parameters of one module grouped as the global set, one program set or the runtime set.
    Owns its parameters and sub-sets.
*/
class AlxParameterSet
{
public:
    AlxParameterSet() = default;
    virtual ~AlxParameterSet();

    virtual const std::vector<AlxParameter*>& getParameters() const;
    virtual const std::vector<AlxParameterSet*>& getSubSets() const;
    virtual void addSink (AlxMessageSink* sink);
    virtual void removeSink (AlxMessageSink* sink);
    virtual void resendValues();

    /** "ps" ("i" when the id is not 0), one "pv" per parameter, then "cs" when there are sub-sets. */
    virtual std::unique_ptr<juce::XmlElement> createXml() const;
    virtual void applyXml (const juce::XmlElement& element, bool notify);

    virtual juce::String getName() const;
    virtual void setName (const juce::String& newName);
    virtual AlxParameter* findParameterById (int id) const;
    virtual AlxParameter* getParameterByIndex (int index) const;
    virtual juce::String getPrefix() const;
    virtual void setPrefix (const juce::String& prefix);
    virtual juce::String getSuffix() const;
    virtual void setSuffix (const juce::String& suffix);
    virtual void setId (int newId);
    virtual int getId() const;
    virtual AlxParameterSet* findSubSetById (int id) const;
    virtual void buildIndex();

    /** Takes ownership; call buildIndex afterwards. */
    AlxParameter* addParameter (AlxParameter* parameter);

    /** Takes ownership. */
    AlxParameterSet* addSubSet (AlxParameterSet* subSet);

    int size() const { return (int) parameters.size(); }

protected:
    std::vector<AlxParameter*> parameters;
    std::vector<AlxParameterSet*> subSets;
    std::vector<AlxParameter*> indexTable;
    juce::String name;
    int id = 0;

    JUCE_DECLARE_NON_COPYABLE (AlxParameterSet)
};

//==============================================================================
/** Links mirroring a source set (same shape, sub-sets included), retargetable. */
class AlxLinkParameterSet : public AlxParameterSet
{
public:
    explicit AlxLinkParameterSet (AlxParameterSet* source);
    ~AlxLinkParameterSet() override = default;

    juce::String getName() const override;
    void setName (const juce::String& newName) override;

    /** Points the i-th link at the source's i-th parameter, recursively for sub-sets. */
    virtual void retarget (AlxParameterSet* source);

private:
    juce::String linkName;
};
