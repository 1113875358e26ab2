#pragma once

#include "core/AlxModule.h"
#include "ui/AlxPanel.h"

/** Message thread. The module of that id in the panel's container as ModuleType, or null (no
    editor, no container, no such module, or another class).
*/
template <typename ModuleType>
ModuleType* alxFindModule (const AlxPanel& panel, int id)
{
    auto* container = panel.getModuleContainer();
    return container != nullptr ? dynamic_cast<ModuleType*> (container->findModule (id)) : nullptr;
}
