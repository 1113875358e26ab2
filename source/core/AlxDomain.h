#pragma once

#include "core/AlxMessage.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class AlxDomain;
class AlxDomainSet;

/*  Values and domains.

    A domain is an ordered list of named values with lookups, stepping, texts, commands shown after
    the values in a combo box, a kind that chooses the editing control, and one recursive lock
    shared by every parameter on the domain. Storage classes:
      - index domain      (hasIndexValues): fixed list, a parameter value is saved by its id;
      - display domain    (hasDisplayValues only): list rebuilt at run time, saved by text;
      - continuous domain (neither): a plain float accepted by isValidNumber; one placeholder
                          value whose number is the default.

    Threads: the operations take no lock themselves; whoever reads or changes a list or a text
    while other threads may read it holds getLock(). Domains post to their sinks (the parameters
    on them, a few panels); delivery is on the message thread.
*/

//==============================================================================
/** The control that edits a parameter on a domain. */
namespace AlxDomainKind
{
enum : int
{
    combo = 0,  // lists edited with a combo box (the default)
    rotary = 1, // long ordered lists: ranges, percentages, gain, velocity, gate
    number = 2, // continuous domains: no control is built
    radio = 3,  // small lists edited with a row of radio buttons
    toggle = 4  // the two-value on/off domain
};
}

//==============================================================================
/** An extra entry shown after the values of a combo box; choosing it posts (id * 256) + 6. */
class AlxDomainCommand
{
public:
    explicit AlxDomainCommand (const juce::String& textToUse) : text (textToUse) {}
    virtual ~AlxDomainCommand() = default;

    int id = 10;
    juce::String text;
};

//==============================================================================
/** One named value of a domain, owned by the domain. */
class AlxValue
{
public:
    AlxValue (AlxDomain* domain, float position, double number, const juce::String& text,
              const juce::String& listText, const juce::String& description);
    virtual ~AlxValue() = default;

    virtual int getId() const;
    virtual AlxDomain* getDomain() const;

    /** The text, or the position in fixed notation with six decimals when the text is empty. */
    virtual juce::String getText() const;

    /** getText read as a decimal number (its leading number, 0 when there is none). */
    virtual double getTextAsNumber() const;

    /** The list text, or getText when it is empty. */
    virtual juce::String getListText() const;
    virtual juce::String getDescription() const;

    /** Stores the text; with notify the domain posts kind with itself as sender. */
    virtual void setText (const juce::String& newText, int kind, bool notify);
    virtual void setListText (const juce::String& newText, int kind, bool notify);

    /** Formats x with a printf format (locale-independent) into a 128-byte buffer, then setText. */
    virtual void setTextFromNumber (double x, int kind, const char* format, bool notify);
    virtual void setDescription (const juce::String& newDescription);

    virtual double getNumber() const;
    virtual void setNumber (double newNumber);

    /** "val" with "i" = index and "n" = getText. */
    virtual std::unique_ptr<juce::XmlElement> createXml() const;

    /** From an element tagged exactly "val": setText (attribute "n", kind 0, notify). */
    virtual void restoreFromXml (const juce::XmlElement* element, bool notify);

    virtual bool hasKey (int key) const;
    virtual int getTag() const;
    virtual int getIndex() const;
    virtual void setIndex (int newIndex);
    virtual float getPosition() const;
    virtual void setPosition (float newPosition);
    virtual void setId (int newId);

protected:
    int id = 0;
    float position = 0.0f;
    double number = 0.0;
    juce::String text, listText, description;
    AlxDomain* domain = nullptr;
    juce::Array<int> keys;
    int tag = 0;
    int index = 0;

    JUCE_DECLARE_NON_COPYABLE (AlxValue)
};

//==============================================================================
/** The abstract domain interface. Senders of its messages are the AlxDomain* of the domain. */
class AlxDomain : public AlxMessageSource
{
public:
    ~AlxDomain() override = default;

    virtual AlxDomainSet* getDomainSet() const = 0;
    virtual juce::String getName() const = 0;
    virtual juce::String getLongName() const = 0;
    virtual juce::String getDescription() const = 0;
    virtual const std::vector<AlxValue*>& getValues() const = 0;
    virtual bool hasIndexValues() const = 0;
    virtual bool hasDisplayValues() const = 0;
    virtual void spreadPositions() = 0;
    virtual void setPositions (float start, float step) = 0;
    virtual void setNumbersToIndexes() = 0;
    virtual void setIndexes() = 0;
    virtual void setIds() = 0;
    virtual AlxValue* getNext (AlxValue* from, int steps) const = 0;
    virtual AlxValue* getPrevious (AlxValue* from, int steps) const = 0;
    virtual AlxValue* findById (int id) const = 0;
    virtual AlxValue* findByPosition (float x) const = 0;
    virtual AlxValue* findByNumber (double x) const = 0;
    virtual AlxValue* findByText (const juce::String& text) const = 0;
    virtual AlxValue* findByNumericText (double x) const = 0;
    virtual AlxValue* getDefaultValue() const = 0;
    virtual juce::CriticalSection& getLock() const = 0;
    virtual AlxDomainCommand* findCommand (int id) const = 0;
    virtual void postCommand (AlxDomainCommand* command) = 0;
    virtual int getKind() const = 0;
    virtual bool isValidNumber (float x) const = 0;
    virtual void clearValues() = 0;
    virtual void clearCommands() = 0;
    virtual std::unique_ptr<juce::XmlElement> createXml() const = 0;
    virtual void restoreFromXml (const juce::XmlElement* element, bool notify) = 0;
    virtual const std::vector<AlxDomainCommand*>& getCommands() const = 0;
    virtual int getIndexOf (const AlxValue* value, bool flag) const = 0;
    virtual float getPositionOf (const AlxValue* value, bool flag) const = 0;

    /** Convenience: the number of values. */
    int getNumValues() const { return (int) getValues().size(); }

    /** Convenience: the value at a list position, or null. */
    AlxValue* getValueAt (int position) const
    {
        const auto& v = getValues();
        return position >= 0 && position < (int) v.size() ? v[(size_t) position] : nullptr;
    }

    /** How far below a value's position a host's float may lie and still select that value. A
        host that keeps the float it was given as text, with six decimals ("%.6f") or six
        significant digits ("%g"), rounds it by up to half a unit of the sixth decimal (5e-7);
        reading the text back into a float and adding the tolerance round by at most 3e-8 each.
        One unit of the sixth decimal covers that and stays far below the smallest distance
        between two positions (1/161).
    */
    static constexpr float hostPositionTolerance = 1.0e-6f;

    /** The value a host's float selects: findByPosition, except that a float at most
        hostPositionTolerance below a value's position selects that value. Null for a float below
        0 or one that is not a number. The host's calling thread, under the domain's lock.
    */
    AlxValue* findByHostPosition (float x) const
    {
        return x < 0.0f ? nullptr : findByPosition (x + hostPositionTolerance);
    }

    /** Convenience: a continuous domain (neither index nor display values). */
    bool isContinuous() const { return ! hasIndexValues() && ! hasDisplayValues(); }

    /** Posts kind with this domain as sender. */
    void postFromDomain (int kind) { post (static_cast<AlxDomain*> (this), kind); }
};

//==============================================================================
/** The implementation of every domain operation but getName. */
class AlxRealDomain : public AlxDomain
{
public:
    explicit AlxRealDomain (AlxDomainSet* owner);
    ~AlxRealDomain() override;

    AlxDomainSet* getDomainSet() const override;
    juce::String getLongName() const override;
    juce::String getDescription() const override;
    const std::vector<AlxValue*>& getValues() const override;
    bool hasIndexValues() const override;
    bool hasDisplayValues() const override;
    void spreadPositions() override;
    void setPositions (float start, float step) override;
    void setNumbersToIndexes() override;
    void setIndexes() override;
    void setIds() override;
    AlxValue* getNext (AlxValue* from, int steps) const override;
    AlxValue* getPrevious (AlxValue* from, int steps) const override;
    AlxValue* findById (int id) const override;
    AlxValue* findByPosition (float x) const override;
    AlxValue* findByNumber (double x) const override;
    AlxValue* findByText (const juce::String& text) const override;
    AlxValue* findByNumericText (double x) const override;
    AlxValue* getDefaultValue() const override;
    juce::CriticalSection& getLock() const override;
    AlxDomainCommand* findCommand (int id) const override;
    void postCommand (AlxDomainCommand* command) override;
    int getKind() const override;
    bool isValidNumber (float x) const override;
    void clearValues() override;
    void clearCommands() override;
    std::unique_ptr<juce::XmlElement> createXml() const override;
    void restoreFromXml (const juce::XmlElement* element, bool notify) override;
    const std::vector<AlxDomainCommand*>& getCommands() const override;
    int getIndexOf (const AlxValue* value, bool flag) const override;
    float getPositionOf (const AlxValue* value, bool flag) const override;

protected:
    /** Building a list: append values in order, then finishList (spread positions, set ids and
        indexes), then choose the default.
    */
    AlxValue* addValue (AlxValue* value);
    void finishList();
    void setDefaultValue (AlxValue* value) { defaultValue = value; }
    void addCommand (AlxDomainCommand* command);

    AlxDomainSet* domainSet = nullptr;
    std::vector<AlxValue*> values;
    AlxValue* defaultValue = nullptr;
    mutable juce::CriticalSection lock;
    std::vector<AlxDomainCommand*> commands;

    JUCE_DECLARE_NON_COPYABLE (AlxRealDomain)
};

//==============================================================================
/** The domains of one module, owned together and deleted with the set. */
class AlxDomainSet
{
public:
    AlxDomainSet() = default;
    virtual ~AlxDomainSet();

    const std::vector<AlxDomain*>& getDomains() const { return domains; }

    /** Convenience: the domain at a position, or null. */
    AlxDomain* getDomain (int position) const
    {
        return position >= 0 && position < (int) domains.size() ? domains[(size_t) position] : nullptr;
    }

    /** Subclass constructors append their domains, each constructed with the set as owner. */
    template <typename DomainType, typename... Args>
    DomainType* addDomain (Args&&... args)
    {
        auto* d = new DomainType (this, std::forward<Args> (args)...);
        domains.push_back (d);
        return d;
    }

protected:
    std::vector<AlxDomain*> domains;

    JUCE_DECLARE_NON_COPYABLE (AlxDomainSet)
};
