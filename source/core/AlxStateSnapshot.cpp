#include "core/AlxStateSnapshot.h"

#include "core/AlxModule.h"

#include <algorithm>

namespace
{
// Initial-exec: read by every parameter read, the audio thread's included, without a call into
// the dynamic loader.
thread_local __attribute__ ((tls_model ("initial-exec"))) const AlxStateSnapshot* readSnapshot = nullptr;

/** Values kept by index or number are copied; values kept by text are read as they are written. */
bool isCopied (const AlxParameter& parameter)
{
    const auto* domain = parameter.getDomain();
    return domain != nullptr && (domain->hasIndexValues() || ! domain->hasDisplayValues());
}

template <typename Visit>
void forEachSet (const AlxParameterSet& set, Visit&& visit)
{
    visit (set);

    for (const auto* subSet : set.getSubSets())
        forEachSet (*subSet, visit);
}

template <typename Visit>
void forEachSavedSet (const AlxModule& module, Visit&& visit)
{
    if (const auto* globals = module.getGlobalParameterSet())
        forEachSet (*globals, visit);

    for (const auto* program : module.getProgramParameterSets())
        forEachSet (*program, visit);

    for (const auto* child : module.getChildModules())
        forEachSavedSet (*child, visit);
}
} // namespace

AlxStateSnapshot::AlxStateSnapshot (const AlxModule& root)
{
    forEachSavedSet (root, [this] (const AlxParameterSet& set)
                     {
                         for (const auto* parameter : set.getParameters())
                             if (isCopied (*parameter))
                                 entries.push_back ({ parameter, nullptr, 0.0f });
                     });

    std::sort (entries.begin(), entries.end(), [] (const Entry& a, const Entry& b) { return a.parameter < b.parameter; });
}

void AlxStateSnapshot::capture() noexcept
{
    // Index lists never change, so the value found now stays valid after the lock is let go.
    for (auto& entry : entries)
    {
        entry.value = entry.parameter->getValueWithoutLock();
        entry.number = entry.parameter->getFloatValueWithoutLock();
    }
}

const AlxStateSnapshot::Entry* AlxStateSnapshot::find (const AlxParameter* parameter) const noexcept
{
    const auto found = std::lower_bound (entries.begin(), entries.end(), parameter,
                                         [] (const Entry& entry, const AlxParameter* p) { return entry.parameter < p; });

    return found != entries.end() && found->parameter == parameter ? &*found : nullptr;
}

AlxStateSnapshot::Reading::Reading (const AlxStateSnapshot& snapshot) noexcept : previous (readSnapshot)
{
    readSnapshot = &snapshot;
}

AlxStateSnapshot::Reading::~Reading()
{
    readSnapshot = previous;
}

const AlxStateSnapshot::Entry* AlxStateSnapshot::findInReading (const AlxParameter* parameter) noexcept
{
    return readSnapshot != nullptr ? readSnapshot->find (parameter) : nullptr;
}
