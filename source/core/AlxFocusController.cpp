/*
 * Follows wheel-target changes posted by parameters: a newly flagged parameter becomes the target
 * and the old one is unflagged, and a target that clears its own flag is dropped.
 */
#include "core/AlxFocusController.h"

void AlxFocusController::messageReceived (void* sender, int kind, int)
{
    if (AlxMessageKind::event (kind) != AlxMessageKind::event (AlxMessageKind::wheelTargetChanged) || sender == nullptr)
        return;

    // Only parameters post this kind, so the sender is an AlxParameter.
    auto* parameter = static_cast<AlxParameter*> (sender);

    if (parameter != target && parameter->isWheelTarget())
    {
        if (target != nullptr)
            target->setWheelTarget (false);

        target = parameter;
    }
    else if (parameter == target && ! parameter->isWheelTarget())
    {
        target = nullptr;
    }
}
