#pragma once

#include "core/AlxParameter.h"

#include <initializer_list>
#include <memory>

/*  Small domains and lone parameters for tests of panels and controls. */
namespace alxtest
{
/** Named values (ids and numbers = indexes) edited with a chosen control kind, with optional
    commands after the values.
*/
class KindDomain : public AlxRealDomain
{
public:
    KindDomain (int kindToUse, std::initializer_list<const char*> texts, std::initializer_list<const char*> commandTexts = {})
        : AlxRealDomain (nullptr), kind (kindToUse)
    {
        for (auto* t : texts)
            addValue (new AlxValue (this, 0.0f, 0.0, t, {}, juce::String ("about ") + t));

        finishList();
        setNumbersToIndexes();
        setDefaultValue (getValueAt (0));

        for (auto* c : commandTexts)
            addCommand (new AlxDomainCommand (c));
    }

    juce::String getName() const override { return "Kind"; }
    int getKind() const override { return kind; }

private:
    int kind;
};

/** n values "0", "1", ... edited with a chosen control kind. */
class CountDomain : public AlxRealDomain
{
public:
    CountDomain (int kindToUse, int n) : AlxRealDomain (nullptr), kind (kindToUse)
    {
        for (int i = 0; i < n; ++i)
            addValue (new AlxValue (this, 0.0f, 0.0, juce::String (i), {}, {}));

        finishList();
        setDefaultValue (getValueAt (0));
    }

    juce::String getName() const override { return "Count"; }
    int getKind() const override { return kind; }

private:
    int kind;
};

/** A parameter without a module on a domain it owns (or borrows). */
struct LoneParameter
{
    LoneParameter (std::unique_ptr<AlxDomain> ownDomain, const juce::String& shortName = "Some Name")
        : domain (std::move (ownDomain)),
          parameter (std::make_unique<AlxRealParameter> (nullptr, 0, 0, domain.get(), shortName, "Long " + shortName, "Help for " + shortName))
    {
    }

    LoneParameter (AlxDomain* borrowed, const juce::String& shortName = "Some Name")
        : parameter (std::make_unique<AlxRealParameter> (nullptr, 0, 0, borrowed, shortName, "Long " + shortName, "Help for " + shortName))
    {
    }

    ~LoneParameter()
    {
        parameter.reset();
        domain.reset();
    }

    AlxRealParameter* operator->() const { return parameter.get(); }
    AlxRealParameter* get() const { return parameter.get(); }

    /** Sets the value at index as the host would. */
    void set (int index) const { parameter->setValue (parameter->getDomain()->getValueAt (index), AlxChangeSource::host, false, true); }

    std::unique_ptr<AlxDomain> domain;
    std::unique_ptr<AlxRealParameter> parameter;
};

inline LoneParameter loneParameter (int kind, std::initializer_list<const char*> texts, std::initializer_list<const char*> commands = {})
{
    return LoneParameter (std::make_unique<KindDomain> (kind, texts, commands));
}
} // namespace alxtest
