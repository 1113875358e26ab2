#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

// The main of the benchmarks that run the library in process: JUCE's message manager and GUI
// globals exist for the whole run.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;

    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
