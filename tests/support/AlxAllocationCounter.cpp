#include "support/AlxAllocationCounter.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <sstream>

// Under AddressSanitizer or ThreadSanitizer the sanitizer owns malloc; its allocation hook tells us
// about every allocation. Otherwise this binary replaces malloc and its relatives on top of glibc's
// own entry points.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
 #define ALX_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
 #if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
  #define ALX_SANITIZER_ALLOCATOR 1
 #endif
#endif

#ifndef ALX_SANITIZER_ALLOCATOR
 #define ALX_SANITIZER_ALLOCATOR 0
#endif

#if ALX_SANITIZER_ALLOCATOR
extern "C" int __sanitizer_install_malloc_and_free_hooks (void (*mallocHook) (const volatile void*, size_t),
                                                          void (*freeHook) (const volatile void*));
#else
extern "C"
{
    void* __libc_malloc (size_t);
    void* __libc_calloc (size_t, size_t);
    void* __libc_realloc (void*, size_t);
    void* __libc_memalign (size_t, size_t);
    void* __libc_valloc (size_t);
    void* __libc_pvalloc (size_t);
    void __libc_free (void*);
}
#endif

namespace
{
constexpr int maxFrames = 48;

/** One thread's counting state. Constant-initialised and trivially destructible, so touching it
    from inside malloc needs no allocation and no guard.
*/
struct ThreadState
{
    bool counting;
    bool busy; // inside the counter itself, or inside an allocation already counted
    long long count;
    int stacksWanted;
    int stacksTaken;
    int depths[alxtest::AllocationCounter::maxStacks];
    long long hits[alxtest::AllocationCounter::maxStacks];
    void* frames[alxtest::AllocationCounter::maxStacks][maxFrames];
    void* scratch[maxFrames];
};

thread_local ThreadState threadState;
} // namespace

// The counting itself, named so that the kept stacks can leave its frames out (isCounterFrame).
namespace alxtest::allocationCounting
{
void noteAllocation() noexcept
{
    auto& s = threadState;

    if (! s.counting || s.busy)
        return;

    s.busy = true;
    ++s.count;

    if (s.stacksWanted > 0)
    {
        const int depth = backtrace (s.scratch, maxFrames);
        bool known = false;

        for (int k = 0; k < s.stacksTaken && ! known; ++k)
        {
            if (s.depths[k] == depth && std::memcmp (s.frames[k], s.scratch, (size_t) depth * sizeof (void*)) == 0)
            {
                ++s.hits[k];
                known = true;
            }
        }

        if (! known && s.stacksTaken < s.stacksWanted)
        {
            const int k = s.stacksTaken++;
            s.depths[k] = depth;
            s.hits[k] = 1;
            std::memcpy (s.frames[k], s.scratch, (size_t) depth * sizeof (void*));
        }
    }

    s.busy = false;
}
} // namespace alxtest::allocationCounting

namespace
{
using alxtest::allocationCounting::noteAllocation;

/** Marks the calling thread busy for the scope, so the allocator underneath does not count the
    allocation that operator new has counted already.
*/
struct BusyScope
{
    BusyScope() noexcept : wasBusy (threadState.busy) { threadState.busy = true; }
    ~BusyScope() { threadState.busy = wasBusy; }
    const bool wasBusy;
};

/*  The C library's allocation functions, called through pointers the compiler cannot see
    through. An optimising compiler knows what malloc does and takes it to leave this file's
    counting state alone: it would drop the busy flag set around the call and keep a count read
    before it. Under a sanitizer the allocation hook counts from inside malloc, so neither holds.
*/
void* (*const volatile opaqueMalloc) (size_t) = std::malloc;
void (*const volatile opaqueFree) (void*) = std::free;
int (*const volatile opaquePosixMemalign) (void**, size_t, size_t) = posix_memalign;

//==============================================================================
#if ALX_SANITIZER_ALLOCATOR
void* rawAllocate (size_t size) noexcept
{
    const BusyScope busy;
    return opaqueMalloc (size);
}

void* rawAllocateAligned (size_t size, size_t alignment) noexcept
{
    const BusyScope busy;
    void* p = nullptr;
    return opaquePosixMemalign (&p, alignment, size) == 0 ? p : nullptr;
}

void rawFree (void* p) noexcept
{
    std::free (p);
}

void sanitizerMallocHook (const volatile void*, size_t)
{
    noteAllocation();
}

void sanitizerFreeHook (const volatile void*) {}

bool installCounting()
{
    return __sanitizer_install_malloc_and_free_hooks (sanitizerMallocHook, sanitizerFreeHook) != 0;
}
#else
void* rawAllocate (size_t size) noexcept { return __libc_malloc (size); }
void* rawAllocateAligned (size_t size, size_t alignment) noexcept { return __libc_memalign (alignment, size); }
void rawFree (void* p) noexcept { __libc_free (p); }

bool installCounting() { return true; }
#endif

// backtrace() loads the unwinder on its first call, which allocates: do that before any counting.
const bool countingInstalled = []
{
    void* frames[4];
    backtrace (frames, 4);
    return installCounting();
}();

} // namespace

namespace alxtest::allocationCounting
{
void* allocateOrThrow (size_t size)
{
    noteAllocation();

    if (size == 0)
        size = 1;

    for (;;)
    {
        if (auto* p = rawAllocate (size))
            return p;

        auto handler = std::get_new_handler();

        if (handler == nullptr)
            throw std::bad_alloc();

        handler();
    }
}

void* allocateAlignedOrThrow (size_t size, std::align_val_t alignment)
{
    noteAllocation();

    if (size == 0)
        size = 1;

    for (;;)
    {
        if (auto* p = rawAllocateAligned (size, (size_t) alignment))
            return p;

        auto handler = std::get_new_handler();

        if (handler == nullptr)
            throw std::bad_alloc();

        handler();
    }
}

} // namespace alxtest::allocationCounting

namespace
{
using alxtest::allocationCounting::allocateAlignedOrThrow;
using alxtest::allocationCounting::allocateOrThrow;

/** A frame of the counter itself or of the allocator below the allocation that was asked for. */
bool isCounterFrame (const std::string& frame)
{
    for (const char* own : { "noteAllocation", "allocateOrThrow", "allocateAlignedOrThrow", "sanitizerMallocHook",
                             "operator new", "__sanitizer", "__interceptor", "__asan", "__tsan", "[libasan", "[libtsan",
                             "AlxAllocationCounter.cpp" })
        if (frame.find (own) != std::string::npos)
            return true;

    const auto name = frame.substr (0, frame.find (' '));

    for (const char* own : { "malloc", "calloc", "realloc", "memalign", "posix_memalign", "aligned_alloc", "valloc" })
        if (name == own)
            return true;

    return false;
}

std::string demangle (const char* name)
{
    int status = 0;
    std::unique_ptr<char, void (*) (void*)> demangled (abi::__cxa_demangle (name, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled != nullptr ? std::string (demangled.get()) : std::string (name);
}

std::string baseName (const std::string& path)
{
    return path.substr (path.rfind ('/') + 1);
}

/** Names the frames: "function  (file:line)" for our own binary (its symbols are hidden, so
    addr2line reads them from the debug information), "function  [library]" for the rest.
*/
std::vector<std::string> nameFrames (void* const* frames, int depth)
{
    std::vector<std::string> names ((size_t) depth);
    std::vector<std::pair<size_t, uintptr_t>> own;
    Dl_info self {};
    dladdr (reinterpret_cast<void*> (&nameFrames), &self);

    for (int f = 0; f < depth; ++f)
    {
        Dl_info info {};

        if (dladdr (frames[f], &info) == 0 || info.dli_fname == nullptr)
        {
            names[(size_t) f] = "?";
            continue;
        }

        // A return address points after its call: look up the call itself.
        const auto relative = reinterpret_cast<uintptr_t> (frames[f]) - reinterpret_cast<uintptr_t> (info.dli_fbase) - 1;

        if (info.dli_fbase == self.dli_fbase)
            own.emplace_back ((size_t) f, relative);

        std::ostringstream text;
        text << (info.dli_sname != nullptr ? demangle (info.dli_sname) : "?") << "  [" << baseName (info.dli_fname) << "]";
        names[(size_t) f] = text.str();
    }

    if (own.empty() || self.dli_fname == nullptr)
        return names;

    std::ostringstream command;
    command << "addr2line -C -f -e '" << self.dli_fname << "'";

    for (auto& [index, address] : own)
        command << " 0x" << std::hex << address;

    if (auto* pipe = popen (command.str().c_str(), "r"))
    {
        char line[4096];

        for (auto& [index, address] : own)
        {
            std::string function, place;

            if (fgets (line, sizeof (line), pipe) == nullptr)
                break;

            function = line;

            if (fgets (line, sizeof (line), pipe) != nullptr)
                place = line;

            auto trim = [] (std::string& t) { while (! t.empty() && (t.back() == '\n' || t.back() == '\r')) t.pop_back(); };
            trim (function);
            trim (place);

            if (function != "??")
                names[index] = function + "  (" + baseName (place) + ")";
        }

        pclose (pipe);
    }

    return names;
}
} // namespace

//==============================================================================
// The replaced allocation functions.

void* operator new (size_t size) { return allocateOrThrow (size); }
void* operator new[] (size_t size) { return allocateOrThrow (size); }
void* operator new (size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }
void* operator new[] (size_t size, std::align_val_t alignment) { return allocateAlignedOrThrow (size, alignment); }

void* operator new (size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateOrThrow (size);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (size_t size, const std::nothrow_t&) noexcept
{
    return operator new (size, std::nothrow);
}

void* operator new (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try
    {
        return allocateAlignedOrThrow (size, alignment);
    }
    catch (...)
    {
        return nullptr;
    }
}

void* operator new[] (size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return operator new (size, alignment, std::nothrow);
}

void operator delete (void* p) noexcept { rawFree (p); }
void operator delete[] (void* p) noexcept { rawFree (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete (void* p, size_t) noexcept { rawFree (p); }
void operator delete[] (void* p, size_t) noexcept { rawFree (p); }
void operator delete (void* p, std::align_val_t) noexcept { rawFree (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { rawFree (p); }
void operator delete (void* p, size_t, std::align_val_t) noexcept { rawFree (p); }
void operator delete[] (void* p, size_t, std::align_val_t) noexcept { rawFree (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { rawFree (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { rawFree (p); }

#if ! ALX_SANITIZER_ALLOCATOR
// glibc's malloc, counted. These replace the C library's for the whole process (JUCE's containers
// and the shared libraries included); memory still comes from, and goes back to, glibc.
extern "C"
{
    void* malloc (size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (size_t count, size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, size_t size)
    {
        if (size != 0)
            noteAllocation();

        return __libc_realloc (p, size);
    }

    void free (void* p)
    {
        __libc_free (p);
    }

    void* memalign (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (size_t alignment, size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** result, size_t alignment, size_t size)
    {
        if (alignment < sizeof (void*) || (alignment & (alignment - 1)) != 0)
            return EINVAL;

        noteAllocation();
        auto* p = __libc_memalign (alignment, size);

        if (p == nullptr && size != 0)
            return ENOMEM;

        *result = p;
        return 0;
    }

    void* valloc (size_t size)
    {
        noteAllocation();
        return __libc_valloc (size);
    }

    void* pvalloc (size_t size)
    {
        noteAllocation();
        return __libc_pvalloc (size);
    }
}
#endif

//==============================================================================
namespace alxtest
{
AllocationCounter::AllocationCounter (int stacksToKeep)
{
    auto& s = threadState;
    s.count = 0;
    s.stacksTaken = 0;
    s.stacksWanted = stacksToKeep < 0 ? 0 : (stacksToKeep > maxStacks ? maxStacks : stacksToKeep);
    s.busy = false;
    s.counting = true;
}

AllocationCounter::~AllocationCounter()
{
    threadState.counting = false;
}

long long AllocationCounter::getCount() const
{
    return stopped ? report.count : threadState.count;
}

AllocationReport AllocationCounter::stop()
{
    if (stopped)
        return report;

    auto& s = threadState;
    s.counting = false;
    stopped = true;

    report.count = s.count;

    for (int k = 0; k < s.stacksTaken; ++k)
    {
        const auto names = nameFrames (s.frames[k], s.depths[k]);

        // Drop the counter's and the allocator's own frames at the top of the stack.
        size_t first = 0;

        for (size_t f = 0; f < names.size() && f < 16; ++f)
            if (isCounterFrame (names[f]))
                first = f + 1;

        AllocationReport::Site site;
        site.stack.assign (names.begin() + (std::ptrdiff_t) first, names.end());
        site.count = s.hits[k];
        report.sites.push_back (std::move (site));
    }

    return report;
}

std::string AllocationReport::describe (int framesPerSite) const
{
    std::ostringstream out;
    out << count << " allocation(s)";

    for (size_t k = 0; k < sites.size(); ++k)
    {
        out << "\n  place " << (k + 1) << ", " << sites[k].count << " allocation(s):";

        for (size_t f = 0; f < sites[k].stack.size() && (int) f < framesPerSite; ++f)
            out << "\n    " << sites[k].stack[f];
    }

    return out.str();
}

bool allocationCountingWorks()
{
    if (! countingInstalled)
        return false;

    long long seen = 0;
    {
        // One malloc and one operator new, neither of which the compiler may leave out.
        AllocationCounter counter;
        void* volatile p = opaqueMalloc (24);
        opaqueFree (p);
        int* volatile q = new int (1);
        delete q;
        seen = counter.getCount();
    }
    return seen == 2;
}
} // namespace alxtest
