// What the stand-in host offers its callers beyond the declarations the library
// uses: the error type its error call throws, console capture, the host-call
// clean-up scope, the factor object's stop request, allocation counters and
// fault injection.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

#include "hxarray.h"

namespace dorvhost {

// Thrown by hxErrMsgIdAndTxt and hxErrMsgTxt.
class HostError : public std::runtime_error {
public:
    HostError(std::string identifier, std::string text);
    const std::string& identifier() const noexcept { return identifier_; }
    const std::string& text() const noexcept { return text_; }

private:
    std::string identifier_;
    std::string text_;
};

// While alive, everything utPrintf writes on this thread goes into this
// buffer instead of standard output. Captures nest per thread; the innermost
// receives the text, and other threads' output is not captured.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    const std::string& text() const noexcept { return text_; }
    void clear() noexcept { text_.clear(); }
    void append(const char* data, std::size_t size) { text_.append(data, size); }

private:
    std::string text_;
    ConsoleCapture* outer_;
};

// A host call. Arrays created while the scope is the innermost open one (of
// the creating thread: each thread has its own stack of scopes), and
// neither destroyed nor taken out with hxSetArrayScope(a, 0), are destroyed
// when it closes, as the host does when a call into a module returns. An object
// holding such an array (a copy of a wrapping matrix, a sparse row) must not
// outlive the scope.
class HostScope {
public:
    HostScope();
    ~HostScope();
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;

    // Arrays this scope would destroy if it closed now.
    std::uint64_t pendingArrays() const;

    struct State;

private:
    State* state_;
};

// A stop request for the factor object's long work, so that a caller with a
// deadline is not held up by it for longer than one factorisation attempt.
// While a FactorStop is alive, MA57_RealLDLFactor::numericFactorization asks
// its predicate before each analysis of a candidate ordering and before each
// factorisation attempt (the trial factorisations of the first
// factorisation and every workspace retry included). When the predicate
// answers true, numericFactorization throws IUserException
// "KORVEX:symIndefFactor:stopped" (text: where it stopped) with INFO(1) =
// -1000, a code MUMPS does not use. The object then holds no factors; it
// keeps its pattern and the ordering chosen before, so that a later
// numericFactorization starts afresh from there (the choice of ordering,
// when it was interrupted, is made again in full). EqnSolverSparseLDL passes
// the exception on and keeps its state.
// Per thread: the innermost live FactorStop of the thread that calls
// numericFactorization applies, whichever factor object it drives (another
// thread's stops never do); destroying it puts the enclosing one (or none)
// back, so they are destroyed in the reverse order of their creation, as
// scopes do. An empty predicate never stops. The predicate
// runs on the calling thread; an exception it throws passes out of
// numericFactorization like the stop itself, the object left as above.
class FactorStop {
public:
    explicit FactorStop(std::function<bool()> shouldStop);
    ~FactorStop();
    FactorStop(const FactorStop&) = delete;
    FactorStop& operator=(const FactorStop&) = delete;

    bool shouldStop() const { return shouldStop_ && shouldStop_(); }

private:
    std::function<bool()> shouldStop_;
    const FactorStop* outer_;
};

// Counters since the process started (or since resetCounters), over every
// thread.
// The factor object's Cholesky runs OpenMP teams of four threads for loops a
// few hundred entries long, whatever OMP_NUM_THREADS says; on a loaded
// machine their idle threads made an LP's solve four times slower. This
// keeps every OpenMP region of the process to one thread unless the
// environment asks for more (OMP_NUM_THREADS above 1, or OMP_THREAD_LIMIT).
// For programs (the command line, the Python module) to call at start.
void useOneOpenMpThread();

struct HostCounters {
    std::uint64_t arraysCreated = 0;   // creates and duplicates
    std::uint64_t arraysDestroyed = 0; // by hxDestroyArray or a closing scope
    std::uint64_t arraysLive = 0;
    std::uint64_t blocksAllocated = 0; // hxMallocExCheck and growing hxRealloc calls
    std::uint64_t blocksFreed = 0;
    std::uint64_t blocksLive = 0;
};
HostCounters counters();
void resetCounters();   // zeroes the running totals; live counts stay true

// Fault injection: the k-th array creation or block allocation from now on
// (k >= 1) on the calling thread raises the host error "host:outOfMemory" as
// a real host does when memory runs out. 0 switches it off. Returns how many such operations have
// been counted since the last arm, so a sweep can learn the range of k.
void failAllocationAt(std::uint64_t k);
std::uint64_t allocationsSinceArm();

// Arrays the library never makes but must recognise and refuse.
hxArray* createNumericArray(std::uint64_t ndims, const hxSize* dims, hxClassID classId,
                            hxComplexity complexity);

}  // namespace dorvhost
