/*  Hands the factory-bank archive to the library when the product starts (before main, or when
    the plug-in's library is loaded). Linked into the plug-in, the standalone application and the
    test runner; the tool that writes the bank links the library without it.
*/

#include "AlxFactoryArchives.h"
#include "plugin/AlxFactoryBank.h"

namespace
{
[[maybe_unused]] const bool factoryBankRegistered = []
{
    alxSetFactoryBankArchive (AlxFactoryArchives::factorybank());
    return true;
}();
} // namespace
