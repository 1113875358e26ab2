#include "core/AlxDomain.h"

#include "core/AlxChangeCount.h"
#include "core/AlxDiagnostics.h"

#include <cmath>
#include <cstdint>

//==============================================================================
AlxValue::AlxValue (AlxDomain* domainToUse, float positionToUse, double numberToUse, const juce::String& textToUse,
                    const juce::String& listTextToUse, const juce::String& descriptionToUse)
    : position (positionToUse),
      number (numberToUse),
      text (textToUse),
      listText (listTextToUse),
      description (descriptionToUse),
      domain (domainToUse)
{
}

int AlxValue::getId() const
{
    return id;
}

AlxDomain* AlxValue::getDomain() const
{
    return domain;
}

juce::String AlxValue::getText() const
{
    if (text.isNotEmpty())
        return text;

    // An unnamed value reads as its position, always with a decimal point.
    return alxFormatNumber ("%f", (double) position);
}

double AlxValue::getTextAsNumber() const
{
    return alxParseNumber (getText());
}

juce::String AlxValue::getListText() const
{
    return listText.isNotEmpty() ? listText : getText();
}

juce::String AlxValue::getDescription() const
{
    return description;
}

void AlxValue::setText (const juce::String& newText, int kind, bool notify)
{
    text = newText;

    if (notify && domain != nullptr)
        domain->postFromDomain (kind);
}

void AlxValue::setListText (const juce::String& newText, int kind, bool notify)
{
    listText = newText;

    if (notify && domain != nullptr)
        domain->postFromDomain (kind);
}

void AlxValue::setTextFromNumber (double x, int kind, const char* format, bool notify)
{
    setText (alxFormatNumber (format, x, 128), kind, notify);
}

void AlxValue::setDescription (const juce::String& newDescription)
{
    description = newDescription;
}

double AlxValue::getNumber() const
{
    return number;
}

void AlxValue::setNumber (double newNumber)
{
    number = newNumber;
}

std::unique_ptr<juce::XmlElement> AlxValue::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("val");
    element->setAttribute ("i", index);
    element->setAttribute ("n", getText());
    return element;
}

void AlxValue::restoreFromXml (const juce::XmlElement* element, bool notify)
{
    // The tag test is exact: "VAL" or "Val" is not a value element.
    if (element == nullptr || element->getTagName() != "val")
        return;

    setText (element->getStringAttribute ("n"), 0, notify);
}

bool AlxValue::hasKey (int key) const
{
    return keys.contains (key);
}

int AlxValue::getTag() const
{
    return tag;
}

int AlxValue::getIndex() const
{
    return index;
}

void AlxValue::setIndex (int newIndex)
{
    index = newIndex;
}

float AlxValue::getPosition() const
{
    return position;
}

void AlxValue::setPosition (float newPosition)
{
    position = newPosition;
}

void AlxValue::setId (int newId)
{
    id = newId;
}

//==============================================================================
AlxRealDomain::AlxRealDomain (AlxDomainSet* owner) : domainSet (owner)
{
}

AlxRealDomain::~AlxRealDomain()
{
    clearValues();
    clearCommands();
}

AlxDomainSet* AlxRealDomain::getDomainSet() const
{
    return domainSet;
}

juce::String AlxRealDomain::getLongName() const
{
    return getName();
}

juce::String AlxRealDomain::getDescription() const
{
    return getLongName();
}

const std::vector<AlxValue*>& AlxRealDomain::getValues() const
{
    return values;
}

bool AlxRealDomain::hasIndexValues() const
{
    return true;
}

bool AlxRealDomain::hasDisplayValues() const
{
    return false;
}

void AlxRealDomain::spreadPositions()
{
    if (values.empty())
        return;

    const float n = (float) values.size();
    setPositions (0.0f, 1.0f / n);
}

void AlxRealDomain::setPositions (float start, float step)
{
    // Accumulated in single precision, not i * step: with three values this gives 0, 0.33333334
    // and 0.6666667.
    float p = start;

    for (auto* v : values)
    {
        v->setPosition (p);
        p += step;
    }
}

void AlxRealDomain::setNumbersToIndexes()
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i]->setNumber ((double) i);

    AlxChangeCount::advance();
}

void AlxRealDomain::setIndexes()
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i]->setIndex ((int) i);

    AlxChangeCount::advance();
}

void AlxRealDomain::setIds()
{
    for (size_t i = 0; i < values.size(); ++i)
        values[i]->setId ((int) i);
}

AlxValue* AlxRealDomain::getNext (AlxValue* from, int steps) const
{
    if (from == nullptr)
        return nullptr;

    const auto i = (std::int64_t) from->getIndex();
    const auto target = steps <= 0 ? i : i + steps;

    // No wrap-around: a step past the end finds nothing.
    return target < (std::int64_t) values.size() && target >= 0 ? values[(size_t) target] : nullptr;
}

AlxValue* AlxRealDomain::getPrevious (AlxValue* from, int steps) const
{
    if (from == nullptr)
        return nullptr;

    const auto i = (std::int64_t) from->getIndex();
    const auto target = steps <= 0 ? i : i - steps;

    return target >= 0 && target < (std::int64_t) values.size() ? values[(size_t) target] : nullptr;
}

AlxValue* AlxRealDomain::findById (int idToFind) const
{
    for (auto* v : values)
        if (v->getId() == idToFind)
            return v;

    return nullptr;
}

AlxValue* AlxRealDomain::findByPosition (float x) const
{
    if (std::isnan (x))
        return nullptr;

    // The last value at or below x: any x in [i/n, (i+1)/n) selects value i, 1.0 the last one.
    for (auto it = values.rbegin(); it != values.rend(); ++it)
        if ((*it)->getPosition() <= x)
            return *it;

    return nullptr;
}

AlxValue* AlxRealDomain::findByNumber (double x) const
{
    for (auto* v : values)
        if (v->getNumber() == x)
            return v;

    return nullptr;
}

AlxValue* AlxRealDomain::findByText (const juce::String& textToFind) const
{
    for (auto* v : values)
        if (v->getText() == textToFind)
            return v;

    return nullptr;
}

AlxValue* AlxRealDomain::findByNumericText (double x) const
{
    // A text without a leading number ("-oo dB") reads as 0 but holds no number.
    for (auto* v : values)
        if (const auto text = v->getText(); alxStartsWithNumber (text) && alxParseNumber (text) == x)
            return v;

    return nullptr;
}

AlxValue* AlxRealDomain::getDefaultValue() const
{
    return defaultValue;
}

juce::CriticalSection& AlxRealDomain::getLock() const
{
    return lock;
}

AlxDomainCommand* AlxRealDomain::findCommand (int idToFind) const
{
    for (auto* c : commands)
        if (c->id == idToFind)
            return c;

    return nullptr;
}

void AlxRealDomain::postCommand (AlxDomainCommand* command)
{
    if (command == nullptr || command->id == 0)
        return;

    // (id * 256) + 6; computed unsigned so that no id can overflow.
    postFromDomain ((int) ((unsigned int) command->id * 256u + 6u));
}

int AlxRealDomain::getKind() const
{
    return AlxDomainKind::combo;
}

bool AlxRealDomain::isValidNumber (float) const
{
    return true;
}

void AlxRealDomain::clearValues()
{
    for (auto* v : values)
        delete v;

    values.clear();
    AlxChangeCount::advance();

    // The default was one of the deleted values; a domain that rebuilds its list chooses a new
    // one, and until then there is none rather than a dangling one.
    defaultValue = nullptr;
}

void AlxRealDomain::clearCommands()
{
    for (auto* c : commands)
        delete c;

    commands.clear();
}

std::unique_ptr<juce::XmlElement> AlxRealDomain::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("dom");
    element->setAttribute ("n", getName());

    for (auto* v : values)
        if (auto child = v->createXml())
            element->addChildElement (child.release());

    return element;
}

void AlxRealDomain::restoreFromXml (const juce::XmlElement* element, bool notify)
{
    if (element == nullptr)
        return;

    // The k-th child element goes to the k-th value, whatever its tag: a child that is not "val"
    // keeps its place and leaves its value unchanged. Text between elements is not a child element.
    size_t k = 0;

    for (auto* child : element->getChildIterator())
    {
        if (k >= values.size())
            break;

        if (child->isTextElement())
            continue;

        values[k++]->restoreFromXml (child, notify);
    }
}

const std::vector<AlxDomainCommand*>& AlxRealDomain::getCommands() const
{
    return commands;
}

int AlxRealDomain::getIndexOf (const AlxValue* value, bool) const
{
    // Callers always pass a value; a null one answers -1 instead of crashing.
    return value != nullptr ? value->getIndex() : -1;
}

float AlxRealDomain::getPositionOf (const AlxValue* value, bool) const
{
    // Callers always pass a value; a null one answers 0 instead of crashing.
    return value != nullptr ? value->getPosition() : 0.0f;
}

AlxValue* AlxRealDomain::addValue (AlxValue* value)
{
    if (value != nullptr)
    {
        values.push_back (value);
        AlxChangeCount::advance();
    }

    return value;
}

void AlxRealDomain::finishList()
{
    spreadPositions();
    setIds();
    setIndexes();
}

void AlxRealDomain::addCommand (AlxDomainCommand* command)
{
    if (command != nullptr)
        commands.push_back (command);
}

//==============================================================================
AlxDomainSet::~AlxDomainSet()
{
    for (auto* d : domains)
        delete d;

    domains.clear();
}
