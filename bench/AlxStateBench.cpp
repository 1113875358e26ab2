// Cost of saving and loading the whole bank as a host chunk, with the factory bank's content:
// processing waits while a bank loads, so both should stay well under 5 ms. A save holds the
// callback lock only while it copies the values (copyBankValues).
//
// Links the library directly (not through the plug-in binary), with the factory-bank object
// library (resources/CMakeLists.txt) for the bank's content.

#include "core/AlxModuleState.h"
#include "core/AlxModuleContainer.h"
#include "core/AlxStateSnapshot.h"
#include "plugin/AlxFactoryBank.h"
#include "plugin/AlxQuorvantineModule.h"
#include "plugin/AlxStateVersion.h"

#include <benchmark/benchmark.h>

namespace
{
class BenchRoot : public AlxQuorvantineModule
{
public:
    using AlxQuorvantineModule::AlxQuorvantineModule;

    std::shared_ptr<juce::XmlElement> checkStateXml (std::shared_ptr<juce::XmlElement> document, const juce::String& kind) const override
    {
        return alxCheckStateXml (*this, std::move (document), kind);
    }
};

struct Tree
{
    Tree()
    {
        juce::MessageManager::getInstance();
        root = new BenchRoot (&container);
        container.setRootModule (root);
        root->initialise();
        alxLoadFactoryBank (*root);
        deliverMessages();
    }

    ~Tree()
    {
        container.setRootModule (nullptr);
        delete root;
        deliverMessages();
    }

    static void deliverMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (5); }

    AlxModuleContainer container;
    AlxModule* root = nullptr;
};

void saveBankChunk (benchmark::State& state)
{
    Tree tree;
    juce::MemoryBlock chunk;

    for (auto _ : state)
    {
        tree.root->getBankState (chunk);
        benchmark::DoNotOptimize (chunk.getData());
    }

    state.counters["bytes"] = (double) chunk.getSize();
}

/** What a save holds the callback lock for: the copy of every value of the bank. */
void copyBankValues (benchmark::State& state)
{
    Tree tree;
    AlxStateSnapshot snapshot (*tree.root);

    for (auto _ : state)
    {
        snapshot.capture();
        benchmark::ClobberMemory();
    }
}

void loadBankChunk (benchmark::State& state)
{
    Tree tree;
    juce::MemoryBlock chunk;
    tree.root->getBankState (chunk);

    for (auto _ : state)
    {
        const bool applied = alxApplyBankState (*tree.root, chunk.getData(), (int) chunk.getSize());
        benchmark::DoNotOptimize (applied);

        // The messages a load posts are delivered later on the message thread, not by the load.
        state.PauseTiming();
        Tree::deliverMessages();
        state.ResumeTiming();
    }

    state.counters["bytes"] = (double) chunk.getSize();
}
} // namespace

BENCHMARK (saveBankChunk)->Unit (benchmark::kMillisecond);
BENCHMARK (copyBankValues)->Unit (benchmark::kMicrosecond);
BENCHMARK (loadBankChunk)->Unit (benchmark::kMillisecond);
