#pragma once

#include "core/AlxParameter.h"

#include <vector>

class AlxModule;

/*  The values a state save writes, copied at one moment.

        module tree ──► AlxStateSnapshot (room made first) ──► capture() under the callback lock
                                                               (a copy of every value, microseconds)
                    ──► Reading scope ──► the tree's createStateXml, with no lock that a block needs

    A save copies the values of every parameter of the tree's global and program sets under the
    callback lock, then writes its text from the copy: while a Reading scope lives on a thread,
    the parameters' createXml on that thread write the copied value instead of the current one
    and take no lock. Parameters whose values are kept by text (lists rebuilt at run time) are
    not copied: they are read under their own lock as the text is written, as before.

    Threads: the saving thread (the host's, or the message thread for the editor's files); never
    the audio thread.
*/
class AlxStateSnapshot
{
public:
    /** The value of one parameter as copied. */
    struct Entry
    {
        const AlxParameter* parameter = nullptr;
        AlxValue* value = nullptr; // null on a continuous domain
        float number = 0.0f;
    };

    /** Makes room for every copied parameter of root's tree (allocates; no lock needed: the
        tree's shape is fixed once it is initialised).
    */
    explicit AlxStateSnapshot (const AlxModule& root);

    /** Under the callback lock: copies the values. Allocates nothing and takes no lock. */
    void capture() noexcept;

    /** The copied value of a parameter, or null when it was not copied. */
    const Entry* find (const AlxParameter* parameter) const noexcept;

    /** While it lives, createXml on this thread writes the snapshot's values. Nestable. */
    class Reading
    {
    public:
        explicit Reading (const AlxStateSnapshot& snapshot) noexcept;
        ~Reading();

    private:
        const AlxStateSnapshot* previous;

        JUCE_DECLARE_NON_COPYABLE (Reading)
    };

    /** The copied value of a parameter in the snapshot read on this thread, or null. */
    static const Entry* findInReading (const AlxParameter* parameter) noexcept;

private:
    std::vector<Entry> entries; // ordered by parameter address

    JUCE_DECLARE_NON_COPYABLE (AlxStateSnapshot)
};
