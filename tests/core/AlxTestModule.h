#pragma once

#include "core/AlxModule.h"
#include "plugin/AlxProgramModule.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

/*  A small module for tests of the module base: a few global and per-program parameters on a
    letter domain of its own (owned through setDomainSet), optional children, properties and an
    extension element, and a log of the tree walks it takes part in.
*/
namespace alxtest
{
/** Eight values "A".."H" with ids 0..7, saved by id. */
class LetterDomain : public AlxRealDomain
{
public:
    explicit LetterDomain (AlxDomainSet* owner) : AlxRealDomain (owner)
    {
        for (auto* t : { "A", "B", "C", "D", "E", "F", "G", "H" })
            addValue (new AlxValue (this, 0.0f, 0.0, t, {}, {}));

        finishList();
        setNumbersToIndexes();
        setDefaultValue (getValueAt (0));
    }

    juce::String getName() const override { return "Letter"; }
};

class LetterDomainSet : public AlxDomainSet
{
public:
    LetterDomainSet() { addDomain<LetterDomain> (); }
    AlxDomain* getLetters() const { return getDomain (0); }
};

/** What a test module holds. */
struct ModuleShape
{
    int id = 10;
    int numGlobals = 0;
    int numProgramParameters = 0;
    int sparseProgram = -1;            // one extra parameter in this program set only
    juce::String typeName;             // with the version 1.9.7 when not empty
    std::vector<std::pair<juce::String, juce::String>> properties;
    bool withExtension = false;        // writes "ext" > "x" with attribute "t" = extensionText
    bool withProgramModule = false;    // a program module (1000) as the first child
    std::vector<ModuleShape> children;
};

using CallLog = std::vector<std::string>;

class TestModule : public AlxModule
{
public:
    TestModule (AlxModuleContainer* c, ModuleShape s, CallLog* logToUse)
        : AlxModule (c, s.id, {}), shape (std::move (s)), log (logToUse)
    {
        if (shape.typeName.isNotEmpty())
            setVersion (1, 9, "7");
    }

    void initialise() override
    {
        initialiseModule ([this]
                          {
                              registerInModuleMap();
                              auto* letters = setDomainSet (new LetterDomainSet())->getLetters();

                              for (int i = 0; i < shape.numGlobals; ++i)
                                  addGlobalParameter (letters, "G" + juce::String (i));

                              for (int i = 0; i < shape.numProgramParameters; ++i)
                                  addProgramParameter (letters, "P" + juce::String (i));

                              if (shape.sparseProgram >= 0)
                              {
                                  auto* set = getProgramParameterSets()[(size_t) shape.sparseProgram];
                                  set->addParameter (new AlxRealParameter (set, set->size(), 100, letters, "S", {}, {}));
                                  set->buildIndex();
                              }

                              for (auto& [key, value] : shape.properties)
                                  getProperties()->setValue (key, value);

                              if (shape.withProgramModule)
                                  addChild (new AlxProgramModule (container))->initialise();

                              for (auto& childShape : shape.children)
                                  addChild (new TestModule (container, childShape, log))->initialise();
                          });
    }

    juce::String getTypeName() const override { return shape.typeName; }

    std::unique_ptr<juce::XmlElement> createExtensionXml (bool, int) const override
    {
        if (! shape.withExtension)
            return {};

        auto x = std::make_unique<juce::XmlElement> ("x");
        x->setAttribute ("t", extensionText);
        return x;
    }

    void applyExtensionXml (const juce::XmlElement& ext, bool, int, bool) override
    {
        if (auto* x = ext.getFirstChildElement())
            extensionText = x->getStringAttribute ("t");
    }

    void notifyDomainsChanged() override
    {
        record ("domains");
        AlxModule::notifyDomainsChanged();
    }

    void notifyStateRestored() override
    {
        record ("restored");
        AlxModule::notifyStateRestored();
    }

    void notifyParameterValues() override
    {
        record ("values");
        AlxModule::notifyParameterValues();
    }

    void prepareToPlay (double sampleRate, int maximumBlockSize) override
    {
        ++prepareCalls;
        AlxModule::prepareToPlay (sampleRate, maximumBlockSize);
    }

    void releaseResources() override
    {
        ++releaseCalls;
        AlxModule::releaseResources();
    }

    void renderBlock (int) override { pendingDuringRender.push_back (isResetPending()); }

    //==============================================================================
    AlxParameter* getGlobal (int index) const { return getGlobalParameterSet()->getParameterByIndex (index); }

    AlxParameter* getProgramParameter (int program, int index) const
    {
        return getProgramParameterSets()[(size_t) program]->getParameterByIndex (index);
    }

    AlxDomain* getLetters() const { return static_cast<LetterDomainSet*> (getDomainSet())->getLetters(); }

    /** The child built from the shape's children list at position i (after the program module). */
    TestModule* getTestChild (int i) const
    {
        const auto& children = getChildModules();
        return dynamic_cast<TestModule*> (children[(size_t) (i + (shape.withProgramModule ? 1 : 0))]);
    }

    juce::String extensionText;
    int prepareCalls = 0;
    int releaseCalls = 0;
    std::vector<bool> pendingDuringRender;

private:
    void record (const char* what)
    {
        if (log != nullptr)
            log->push_back (std::string (what) + " " + std::to_string (getId()));
    }

    ModuleShape shape;
    CallLog* log = nullptr;
};

/** The letter of a parameter's value ("A".."H"). */
inline juce::String letterOf (const AlxParameter* p)
{
    auto* v = p->getValue();
    return v != nullptr ? v->getText() : juce::String ("?");
}

/** Sets a parameter to the letter silently. */
inline void setLetter (AlxParameter* p, const char* letter)
{
    p->setValue (p->getDomain()->findByText (letter), AlxChangeSource::host, false, false);
}

/** A bare container with an initialised tree of test modules; the root goes before the container. */
struct TestTree
{
    explicit TestTree (ModuleShape shape)
        : container (std::make_unique<AlxModuleContainer>()),
          root (std::make_unique<TestModule> (container.get(), std::move (shape), &log))
    {
        container->setRootModule (root.get());
        root->initialise();
    }

    ~TestTree()
    {
        container->setRootModule (nullptr);
        root.reset();
    }

    CallLog log;
    std::unique_ptr<AlxModuleContainer> container;
    std::unique_ptr<TestModule> root;
};
} // namespace alxtest
