#pragma once

// The VST 2 interface types, as seen by the test host. They live in a namespace
// of our own so that code linking against the host can also use other
// libraries that declare the same names.

#include <cstddef>

namespace alx::testhost::vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace alx::testhost::vst2
