#pragma once

#include "core/AlxModuleContainer.h"
#include "plugin/AlxFactoryBank.h"
#include "plugin/AlxProgramModule.h"
#include "plugin/AlxQuorvantineModule.h"
#include "core/AlxStateChunk.h"
#include "plugin/AlxStateVersion.h"
#include "support/AlxTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace alxtest
{
/** The real root with the state gate and the factory bank loader of the plug-in. */
class GatedRoot : public AlxQuorvantineModule
{
public:
    using AlxQuorvantineModule::AlxQuorvantineModule;

    std::shared_ptr<juce::XmlElement> checkStateXml (std::shared_ptr<juce::XmlElement> document, const juce::String& expectedKind) const override
    {
        return alxCheckStateXml (*this, std::move (document), expectedKind);
    }

    void loadFactoryBank() override { alxLoadFactoryBank (*this); }
};

/** One plug-in's module tree on a bare container (no processor), initialised, without the
    factory bank.
*/
struct StateTree
{
    StateTree()
    {
        root = new GatedRoot (&container);
        container.setRootModule (root);
        root->initialise();
    }

    ~StateTree()
    {
        container.setRootModule (nullptr);
        delete root;
    }

    AlxProgramModule& programs() const { return *container.getProgramModule(); }

    /** Per-program parameter index of a module, in program p. */
    AlxParameter* programParameter (int moduleId, int index, int p) const
    {
        auto* module = container.findModule (moduleId);
        return module != nullptr ? module->getProgramParameterSets()[(size_t) p]->getParameterByIndex (index) : nullptr;
    }

    AlxParameter* globalParameter (int moduleId, int index) const
    {
        auto* module = container.findModule (moduleId);
        return module != nullptr ? module->getGlobalParameterSet()->getParameterByIndex (index) : nullptr;
    }

    /** Sets a parameter to the value at position k of its domain, silently. */
    static void setIndex (AlxParameter* parameter, int k)
    {
        parameter->setValue (parameter->getDomain()->getValueAt (k), AlxChangeSource::internal, false, false);
    }

    /** The bank chunk's bytes, NUL included. */
    std::string bankChunk() const
    {
        juce::MemoryBlock chunk;
        root->getBankState (chunk);
        return std::string (static_cast<const char*> (chunk.getData()), chunk.getSize());
    }

    AlxModuleContainer container;
    GatedRoot* root = nullptr;

    JUCE_DECLARE_NON_COPYABLE (StateTree)
};

/** The bytes of a text followed by one NUL, as a chunk. */
inline juce::MemoryBlock chunkOfText (const std::string& text)
{
    juce::MemoryBlock block (text.data(), text.size());
    block.append ("", 1);
    return block;
}

/** The text with the first occurrence of from replaced (unchanged when there is none). */
inline std::string replacedOnce (std::string text, const std::string& from, const std::string& to)
{
    if (const auto at = text.find (from); at != std::string::npos)
        text.replace (at, from.size(), to);

    return text;
}

inline std::string bytesOf (const juce::MemoryBlock& block)
{
    return std::string (static_cast<const char*> (block.getData()), block.getSize());
}

//==============================================================================
/*  Documents of the older (1.0) layout, built by position. Only "plugin", "fxb" and "fxp" are
    tags the reader tests; the others here are arbitrary.

        plugin > [x, x, globals > list > 9 values, fxb > 128 programs]       bank
        plugin > [fxp = the program]                                          single program
        program ("name") > list > [17 values, holder > [lfo > 8 values, lfo > 8 values]]
*/
struct LegacyValue
{
    int number = 0;        // "i"
    juce::String text;     // "v"
    bool hasNumber = true; // without it, "i" is left out
};

struct LegacyProgram
{
    juce::String name;
    LegacyValue values[33]; // 0..16 in the list, 17..24 first LFO, 25..32 second LFO

    /** A program whose value k has legacy number k and the given texts by default. */
    static LegacyProgram numbered (const juce::String& programName)
    {
        LegacyProgram p;
        p.name = programName;

        for (int k = 0; k < 33; ++k)
            p.values[k] = { k, "0", true };

        return p;
    }
};

struct LegacyShape
{
    int numGlobals = 9;
    int numPrograms = 128;
    int listLength = 18;       // 17 values and the holder
    int numLfoHolders = 2;
    int secondLfoLength = 8;
    bool programHasList = true;
};

inline juce::XmlElement* addLegacyValue (juce::XmlElement& parent, const LegacyValue& value)
{
    auto* e = parent.createNewChildElement ("value");

    if (value.hasNumber)
        e->setAttribute ("i", value.number);

    e->setAttribute ("v", value.text);
    return e;
}

inline void fillLegacyProgram (juce::XmlElement& program, const LegacyProgram& p, const LegacyShape& shape = {})
{
    program.setAttribute ("name", p.name);

    if (! shape.programHasList)
        return;

    auto* list = program.createNewChildElement ("list");

    for (int k = 0; k < 17 && k < shape.listLength; ++k)
        addLegacyValue (*list, p.values[k]);

    if (shape.listLength < 18)
        return;

    auto* holder = list->createNewChildElement ("lfos");

    for (int l = 0; l < shape.numLfoHolders; ++l)
    {
        auto* lfo = holder->createNewChildElement ("lfo");
        const int length = l == 1 ? shape.secondLfoLength : 8;

        for (int k = 0; k < length; ++k)
            addLegacyValue (*lfo, p.values[17 + l * 8 + k]);
    }
}

inline std::unique_ptr<juce::XmlElement> legacyBank (const LegacyValue (&globals)[9], const std::vector<LegacyProgram>& programs,
                                                     const juce::String& version = "1.0.7", const LegacyShape& shape = {},
                                                     const juce::String& name = "quorvantine")
{
    auto root = std::make_unique<juce::XmlElement> ("plugin");
    root->setAttribute ("pluginName", name);
    root->setAttribute ("pluginVersion", version);
    root->createNewChildElement ("window");
    root->createNewChildElement ("midi");

    auto* list = root->createNewChildElement ("settings")->createNewChildElement ("list");

    for (int k = 0; k < shape.numGlobals; ++k)
        addLegacyValue (*list, globals[k]);

    auto* bank = root->createNewChildElement ("fxb");

    for (int p = 0; p < shape.numPrograms; ++p)
        fillLegacyProgram (*bank->createNewChildElement ("program"), programs[(size_t) p % programs.size()], shape);

    return root;
}

inline std::unique_ptr<juce::XmlElement> legacyProgram (const LegacyProgram& program, const juce::String& version = "1.0.7",
                                                        const LegacyShape& shape = {})
{
    auto root = std::make_unique<juce::XmlElement> ("plugin");
    root->setAttribute ("pluginName", "quorvantine");
    root->setAttribute ("pluginVersion", version);
    fillLegacyProgram (*root->createNewChildElement ("fxp"), program, shape);
    return root;
}

/** The chunk of an element, as the writer makes it. */
inline juce::MemoryBlock chunkOf (const juce::XmlElement& element)
{
    juce::MemoryBlock chunk;
    alxWriteStateChunk (element, chunk);
    return chunk;
}
} // namespace alxtest
