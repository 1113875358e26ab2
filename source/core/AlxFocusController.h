#pragma once

#include "core/AlxParameter.h"

/** Keeps the one parameter that the editor's mouse wheel steps. Lives with the processor, so the
    target survives closing and reopening the editor. Message thread only; takes no lock.
*/
class AlxFocusController : public AlxMessageSink
{
public:
    AlxFocusController() = default;
    ~AlxFocusController() override = default;

    /** Message thread: follows the wheel-target flags (0x1D05) of the parameters it hears. */
    void messageReceived (void* sender, int kind, int ticks) override;

    AlxParameter* getTarget() const { return target; }

private:
    AlxParameter* target = nullptr;
};
