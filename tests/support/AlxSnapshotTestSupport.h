#pragma once

#include <juce_graphics/juce_graphics.h>

namespace alxtest
{
/** How closely a picture must match its reference by default: a pixel differs when a channel
    differs by more than snapshotTolerance, and at most snapshotMaxDifferingShare of the pixels
    may differ (room for small changes in antialiasing, not for a moved or missing control).
*/
constexpr int snapshotTolerance = 12;
constexpr double snapshotMaxDifferingShare = 0.002;

/** Test thread. Compares image with the reference picture tests/data/snapshots/<name>.png and
    records a test failure when it does not match (or is missing); the actual picture and a
    picture of the differences are then written to the build folder's snapshot-failures/ as
    <name>-actual.png and <name>-diff.png. With the environment variable ALX_UPDATE_SNAPSHOTS=1
    the image is written as the new reference instead, and nothing is compared.
*/
void expectMatchesReference (const juce::Image& image, const juce::String& name,
                             int tolerance = snapshotTolerance,
                             double maxDifferingShare = snapshotMaxDifferingShare);
} // namespace alxtest
