/*
 * Sends diagnostic lines to a replaceable handler or to JUCE's debug logger, and formats and
 * checks number texts whatever the host's locale. The handler lives in a function-local static
 * guarded by its own mutex. AlxLogCapture installs a collecting handler and puts back the previous
 * one when destroyed.
 */
#include "core/AlxDiagnostics.h"

#include <clocale>
#include <cstdio>
#include <locale.h>
#include <mutex>
#include <vector>

namespace
{
std::mutex& handlerMutex()
{
    static std::mutex m;
    return m;
}

std::function<void (const juce::String&)>& handlerSlot()
{
    static std::function<void (const juce::String&)> handler;
    return handler;
}

locale_t cNumericLocale()
{
    static const locale_t c = newlocale (LC_NUMERIC_MASK, "C", nullptr);
    return c;
}
} // namespace

void alxLog (const juce::String& text)
{
    // The handler is copied under the mutex and called outside it. A handler that logs, or that
    // replaces the handler, therefore does not block on the non-recursive mutex.
    std::function<void (const juce::String&)> handler;
    {
        const std::lock_guard<std::mutex> g (handlerMutex());
        handler = handlerSlot();
    }

    if (handler)
        handler (text);
    else
        juce::Logger::outputDebugString (text);
}

std::function<void (const juce::String&)> alxSetLogHandler (std::function<void (const juce::String&)> handler)
{
    const std::lock_guard<std::mutex> g (handlerMutex());
    auto previous = std::move (handlerSlot());
    handlerSlot() = std::move (handler);
    return previous;
}

AlxLogCapture::AlxLogCapture()
{
    previous = alxSetLogHandler ([this] (const juce::String& line)
                                 {
                                     const juce::ScopedLock sl (lock);
                                     lines.add (line);
                                 });
}

AlxLogCapture::~AlxLogCapture()
{
    alxSetLogHandler (std::move (previous));
}

juce::StringArray AlxLogCapture::getLines() const
{
    const juce::ScopedLock sl (lock);
    return lines;
}

bool AlxLogCapture::contains (const juce::String& line) const
{
    const juce::ScopedLock sl (lock);
    return lines.contains (line);
}

juce::String alxFormatNumber (const char* printfFormat, double value, size_t bufferSize)
{
    std::vector<char> buffer (juce::jmax ((size_t) 1, bufferSize), 0);

    // uselocale switches only the calling thread, so other threads keep the host's locale while
    // snprintf runs. The previous locale is restored right after the call.
    const auto previousLocale = uselocale (cNumericLocale());
    std::snprintf (buffer.data(), buffer.size(), printfFormat, value);
    uselocale (previousLocale);

    // The formats of this system produce ASCII; widen byte by byte as the texts are stored.
    return juce::String (juce::CharPointer_ASCII (buffer.data()));
}

double alxParseNumber (const juce::String& text)
{
    return text.getDoubleValue();
}

bool alxStartsWithNumber (const juce::String& text)
{
    auto p = text.getCharPointer();

    // For example, "  -.5" skips the blanks, the sign and the point, then meets the digit 5 and
    // gives true. "-oo dB" stops at 'o' and gives false.
    while (juce::CharacterFunctions::isWhitespace (*p))
        ++p;

    if (*p == '+' || *p == '-')
        ++p;

    if (*p == '.')
        ++p;

    return juce::CharacterFunctions::isDigit (*p);
}
