#pragma once

// The VST 2 binary interface, in the namespace JUCE's VST 2 wrapper puts it in, so that our entry
// point and the wrapper agree on every type.

#include <cstddef>

namespace Vst2
{
#include "pluginterfaces/vst2.x/aeffect.h"
#include "pluginterfaces/vst2.x/aeffectx.h"
} // namespace Vst2
