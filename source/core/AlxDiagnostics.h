#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/*  Diagnostics and locale-independent number texts.

    Diagnostic lines ("unknown parameter id=7", ...) go through alxLog, which forwards them to
    JUCE's debug logger. Build them by concatenation; never use stored text as a format string.
*/

/** Any thread (not the audio thread). Writes one diagnostic line. */
void alxLog (const juce::String& text);

/** Replaces where diagnostic lines go (tests capture them); an empty function restores JUCE's
    debug logger. Returns the previous handler.
*/
std::function<void (const juce::String&)> alxSetLogHandler (std::function<void (const juce::String&)> handler);

/** Collects diagnostic lines for the lifetime of the object (tests). */
class AlxLogCapture
{
public:
    AlxLogCapture();
    ~AlxLogCapture();

    juce::StringArray getLines() const;
    bool contains (const juce::String& line) const;

private:
    std::function<void (const juce::String&)> previous;
    mutable juce::CriticalSection lock;
    juce::StringArray lines;
};

/** Any thread. Formats one number with a printf format ("%1.2f", "1/%1.0f", "%1.0f %%") in the
    "C" numeric locale, whatever locale the host has set. The result holds at most bufferSize - 1
    characters.
*/
juce::String alxFormatNumber (const char* printfFormat, double value, size_t bufferSize = 128);

/** Any thread. Reads the leading decimal number of a text ("0.25", "90 %", "-1.00"), 0 when there
    is none; independent of the locale.
*/
double alxParseNumber (const juce::String& text);

/** Any thread. Whether a text starts with a number: optional blanks, an optional sign, then a
    digit (or a point and a digit). "-oo dB" or "abc" read as 0 by alxParseNumber, but hold none.
*/
bool alxStartsWithNumber (const juce::String& text);
