/*
 * Checks how AlxModuleContainer numbers parameters and finds them again in a module tree, which
 * module it reports as the program module, and where the broadcast parameter sits. Each test
 * builds a tree through TestTree from a ModuleShape, or builds a container directly, and then
 * compares ids, the parameter map and module lookups with fixed expected values.
 */
#include "core/AlxTestModule.h"
#include "core/AlxModuleId.h"

#include <gtest/gtest.h>

using namespace alxtest;

//==============================================================================
TEST (AlxModuleContainer, ParameterIdsCountUpFromZeroPerProgramAndDownFromMinusOneForGlobals)
{
    // A root with two globals and two per-program parameters, plus child 11 with one of each,
    // gives three program ids (0 to 2) and three global ids (-1 to -3).
    ModuleShape shape;
    shape.numGlobals = 2;
    shape.numProgramParameters = 2;
    shape.children.resize (1);
    shape.children[0].id = 11;
    shape.children[0].numGlobals = 1;
    shape.children[0].numProgramParameters = 1;

    TestTree tree (shape);
    auto* root = tree.root.get();
    auto* child = root->getTestChild (0);

    struct Case
    {
        TestModule* module;
        bool global;
        int index;
        int expectedId;
    };

    // The root creates its parameters before its child.
    const Case cases[] = {
        { root, false, 0, 0 },
        { root, false, 1, 1 },
        { child, false, 0, 2 },
        { root, true, 0, -1 },
        { root, true, 1, -2 },
        { child, true, 0, -3 },
    };

    auto* map = tree.container->getParameterMap();

    // Programs 0, 1 and 127 are all checked, because a per-program parameter keeps one id in every
    // program.
    for (const auto& c : cases)
    {
        if (c.global)
            EXPECT_EQ (c.module->getGlobal (c.index)->getId(), c.expectedId);
        else
            for (int program : { 0, 1, 127 })
                EXPECT_EQ (c.module->getProgramParameter (program, c.index)->getId(), c.expectedId) << "program " << program;

        // Host ids reach the current program through its links; global ids the parameter itself.
        auto* expectedSet = c.global ? c.module->getGlobalParameterSet() : c.module->getCurrentProgramParameterSet();
        // For a program id, the map has to return the parameter in the current program's set. For
        // a global id, it has to return the global set's own parameter.
        auto* mapped = map->getParameter (c.expectedId);
        ASSERT_NE (mapped, nullptr) << c.expectedId;
        EXPECT_EQ (mapped, expectedSet->getParameterByIndex (c.index)) << c.expectedId;
    }

    EXPECT_EQ (map->getNumParameters(), 3);
    EXPECT_EQ (map->getNumEntries(), 6);
    // take yields the next id each counter hands out: 3 after 0 to 2 have been used, and -4 after
    // -1 to -3.
    EXPECT_EQ (tree.container->getProgramParameterIds()->take(), 3);
    EXPECT_EQ (tree.container->getGlobalParameterIds()->take(), -4);
}

// findModule goes by id alone, so a TestModule given the program id is found. getProgramModule
// answers only for an actual AlxProgramModule.
TEST (AlxModuleContainer, ProgramModuleIsModule1000OnlyWhenItIsOfThatClass)
{
    enum What
    {
        nothing,
        otherClass,
        programModule
    };

    for (auto what : { nothing, otherClass, programModule })
    {
        AlxModuleContainer container;
        std::unique_ptr<AlxModule> module;

        if (what == otherClass)
        {
            ModuleShape shape;
            shape.id = AlxModuleId::program;
            module = std::make_unique<TestModule> (&container, shape, nullptr);
        }
        else if (what == programModule)
        {
            module = std::make_unique<AlxProgramModule> (&container);
        }

        // initialise is run before the lookups, and only when a module was made. The nothing case
        // therefore expects nullptr from both calls.
        if (module != nullptr)
            module->initialise();

        EXPECT_EQ (container.findModule (AlxModuleId::program), module.get()) << what;
        EXPECT_EQ (container.getProgramModule(), what == programModule ? module.get() : nullptr) << what;
    }
}

// The broadcast parameter has id 0 and index 0, but the empty map shows it is not what a map
// lookup of id 0 would give.
TEST (AlxModuleContainer, BroadcastParameterLivesOnTheNullDomainOutsideTheParameterMap)
{
    TestTree tree (ModuleShape {});
    auto* broadcast = tree.container->getBroadcastParameter();

    EXPECT_EQ (tree.container->getBroadcastParameterSet()->size(), 1);
    EXPECT_EQ (broadcast->getId(), 0);
    EXPECT_EQ (broadcast->getIndex(), 0);
    EXPECT_EQ (broadcast->getDomain(), tree.container->getGeneralDomainSet()->getDomain (AlxGeneralDomainSet::nullDomain));
    // Zero entries: a tree without parameters adds nothing to the map, and the broadcast parameter
    // is kept out of it.
    EXPECT_EQ (tree.container->getParameterMap()->getNumEntries(), 0);
    EXPECT_EQ (tree.container->findModule (12345), nullptr);
}
