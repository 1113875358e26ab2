/*
 * Compares a picture a test made with a stored reference PNG, and reports a gtest failure when
 * they do not match. The two folders come from compile definitions, and the file refuses to build
 * without them. alxReadPng, alxWritePng and alxCompareImages do the file and pixel work. The
 * function only chooses what happens: write the reference, pass, or write the actual and
 * difference pictures and fail.
 */
#include "support/AlxSnapshotTestSupport.h"

#include "AlxSnapshot.h"

#include <gtest/gtest.h>

#ifndef ALX_SNAPSHOT_REFERENCE_DIR
 #error "ALX_SNAPSHOT_REFERENCE_DIR must name the folder of the reference pictures"
#endif

#ifndef ALX_SNAPSHOT_FAILURE_DIR
 #error "ALX_SNAPSHOT_FAILURE_DIR must name the folder for the pictures of failed comparisons"
#endif

namespace alxtest
{
void expectMatchesReference (const juce::Image& image, const juce::String& name, int tolerance, double maxDifferingShare)
{
    const auto referenceFile = juce::File (ALX_SNAPSHOT_REFERENCE_DIR).getChildFile (name + ".png");

    // An invalid image fails at once, before the update branch, so this function cannot write an
    // empty picture as a reference.
    if (! image.isValid())
    {
        ADD_FAILURE() << "no picture to compare with " << referenceFile.getFullPathName();
        return;
    }

    // Only the exact value "1" switches to update mode. The test then passes unless the write
    // fails, and nothing is compared.
    if (juce::SystemStats::getEnvironmentVariable ("ALX_UPDATE_SNAPSHOTS", {}) == "1")
    {
        EXPECT_TRUE (alxWritePng (image, referenceFile)) << "could not write " << referenceFile.getFullPathName();
        std::cout << "[ snapshot ] wrote the reference " << referenceFile.getFullPathName() << "\n";
        return;
    }

    const auto reference = alxReadPng (referenceFile);
    const auto comparison = alxCompareImages (image, reference, tolerance, maxDifferingShare);

    if (comparison.matches)
        return;

    const auto failures = juce::File (ALX_SNAPSHOT_FAILURE_DIR);
    const auto actualFile = failures.getChildFile (name + "-actual.png");
    const auto diffFile = failures.getChildFile (name + "-diff.png");
    // The actual picture is written on every mismatch, even when the reference is missing, so
    // there is always something to look at.
    alxWritePng (image, actualFile);

    if (comparison.differences.isValid())
        alxWritePng (comparison.differences, diffFile);

    // An invalid reference gets its own message, and the pixel counts are not reported.
    if (! reference.isValid())
    {
        ADD_FAILURE() << "no reference picture " << referenceFile.getFullPathName()
                      << " (run with ALX_UPDATE_SNAPSHOTS=1 to write it); actual picture: "
                      << actualFile.getFullPathName();
        return;
    }

    // The allowed count is maxDifferingShare times the total, truncated. With the default 0.002
    // and a 693 x 499 picture (345807 pixels), that is 691.
    ADD_FAILURE() << "the picture differs from " << referenceFile.getFullPathName() << ":\n"
                  << "  size " << image.getWidth() << " x " << image.getHeight() << ", reference "
                  << reference.getWidth() << " x " << reference.getHeight() << "\n"
                  << "  " << comparison.differingPixels << " of " << comparison.totalPixels
                  << " pixels differ by more than " << tolerance << " (at most "
                  << (int) (maxDifferingShare * comparison.totalPixels) << " may); largest difference "
                  << comparison.largestDifference << "\n"
                  << "  actual: " << actualFile.getFullPathName() << "\n"
                  << "  differences: " << diffFile.getFullPathName();
}
} // namespace alxtest
