// Internals of the stand-in host shared by its source files.
#pragma once

#include <cstdint>
#include <vector>

#include "hxarray.h"

namespace dorvhost {

struct ScopeRecord;

struct HostArray final : hxArray {
    std::vector<hxSize> dims;   // at least two entries
    hxClassID classId = hxDOUBLE_CLASS;
    bool sparse = false;
    bool complex = false;
    double* pr = nullptr;
    double* pi = nullptr;
    hxIndex* ir = nullptr;   // sparse only
    hxIndex* jc = nullptr;   // sparse only, n + 1 entries
    hxSize nzmax = 0;        // sparse: slots in pr/pi/ir; dense: slots in pr/pi
    ScopeRecord* scope = nullptr;   // clean-up scope that owns it, or none
    std::uint64_t magic = kMagic;

    static constexpr std::uint64_t kMagic = 0x68784172726179ULL;
};

// Checked downcast: every array handed to the host must be one it made and has
// not destroyed; anything else raises the host error.
HostArray* asHost(const hxArray* a);

// Counts one array creation or block allocation and raises the injected fault
// when its turn has come.
void countAllocation();
void noteArrayCreated(HostArray* a);     // counters and scope registration
void noteArrayDestroyed(HostArray* a);
void noteBlockAllocated();
void noteBlockFreed();

// Raw storage that bypasses fault injection and counting (used for the
// internals of an array whose creation was already counted).
void* rawAlloc(std::size_t bytes);
void rawFree(void* p);

void destroyHostArray(HostArray* a);   // frees storage, unregisters

}  // namespace dorvhost
