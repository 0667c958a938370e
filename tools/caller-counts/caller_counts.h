// Counts heap allocations (operator new, plain and nothrow) by the shared
// object whose code asks for them: the solver libdorvqp, the library libdorvutil, the stand-in
// host libdorvhost, or anything else. Include it in one source file of a
// program: it replaces the program's operator new and delete, which then
// allocate with std::malloc.
#pragma once

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace callercounts {

enum Caller { solverLib, libraryLib, hostLib, otherCaller, callers };
inline std::atomic<unsigned long long> newCount[callers];

// Which of the project's shared objects holds the code at address.
inline Caller callerOf(void* address) {
    Dl_info info;
    if (!dladdr(address, &info) || !info.dli_fname) return otherCaller;
    const char* name = std::strrchr(info.dli_fname, '/');
    name = name ? name + 1 : info.dli_fname;
    if (std::strncmp(name, "libdorvqp.", 10) == 0) return solverLib;
    if (std::strncmp(name, "libdorvutil.", 12) == 0) return libraryLib;
    if (std::strncmp(name, "libdorvhost.", 12) == 0) return hostLib;
    return otherCaller;
}

__attribute__((noinline)) inline void* countedOrNull(std::size_t size, void* caller) noexcept {
    newCount[callerOf(caller)].fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

__attribute__((noinline)) inline void* counted(std::size_t size, void* caller) {
    if (void* p = countedOrNull(size, caller)) return p;
    throw std::bad_alloc();
}

}  // namespace callercounts

void* operator new(std::size_t size) { return callercounts::counted(size, __builtin_return_address(0)); }
void* operator new[](std::size_t size) { return callercounts::counted(size, __builtin_return_address(0)); }
// The nothrow forms too, so that every block the program frees is one of these.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return callercounts::countedOrNull(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return callercounts::countedOrNull(size, __builtin_return_address(0));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
