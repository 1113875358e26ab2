#include "support/AlxAllocationCounter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <new>

namespace
{
// What a probe allocated, kept where the compiler must assume it is read, so that no allocation
// below can be left out, whatever the optimisation.
void* volatile kept = nullptr;
} // namespace

TEST (AlxAllocationCounter, CountsEveryFormOfAllocationExactlyOnce)
{
    ASSERT_TRUE (alxtest::allocationCountingWorks());

    struct Case
    {
        const char* what;
        std::function<void()> allocateAndFree;
    };

    const Case cases[] = {
        { "malloc", [] { kept = std::malloc (24); std::free (kept); } },
        { "calloc", [] { kept = std::calloc (3, 8); std::free (kept); } },
        { "realloc", [] { kept = std::realloc (nullptr, 40); std::free (kept); } },
        { "new", [] { auto* p = new int (1); kept = p; delete p; } },
        { "new[]", [] { auto* p = new char[33]; kept = p; delete[] p; } },
        { "nothrow new", [] { auto* p = new (std::nothrow) double (2.0); kept = p; delete p; } },
        { "aligned new", []
          {
              struct alignas (64) Wide
              {
                  char bytes[64];
              };

              auto* p = new Wide();
              kept = p;
              delete p;
          } },
    };

    for (const auto& c : cases)
    {
        alxtest::AllocationCounter counter;
        c.allocateAndFree();
        EXPECT_EQ (counter.stop().count, 1) << c.what;
    }

    // Freeing is no allocation.
    kept = std::malloc (8);
    {
        alxtest::AllocationCounter counter;
        std::free (kept);
        EXPECT_EQ (counter.stop().count, 0);
    }
}
