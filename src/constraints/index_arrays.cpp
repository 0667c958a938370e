// The index arrays of a constraint object: which variable each bound row
// belongs to. Each array knows its length, so that copying between objects
// built under different numbers of variables stays inside both arrays.
#include <algorithm>
#include <cstring>
#include <limits>

#include "dorvutil/constraints.h"
#include "dorvutil/frame.h"
#include "hxarray.h"

namespace {
constexpr std::uint64_t noIndex = std::numeric_limits<std::uint64_t>::max();
}

LinearConstraint::IndexArray::~IndexArray() { release(); }

void LinearConstraint::IndexArray::release() {
    hxFreeEx(entries);
    entries = nullptr;
    length = 0;
}

void LinearConstraint::IndexArray::assign(std::uint64_t count, const std::uint64_t* source,
                                          std::uint64_t sourceLength) {
    if (count == 0) return;
    const std::uint64_t copied = source ? std::min(count, sourceLength) : 0;
    if (count <= length) {
        // memmove: an object assigned to itself copies an array onto itself.
        if (copied != 0 && source != entries) std::memmove(entries, source, copied * sizeof *entries);
        std::fill(entries + copied, entries + count, noIndex);
        return;
    }
    dorvAssert(count <= std::numeric_limits<std::size_t>::max() / sizeof *entries,
               "Too many variables for the constraint index arrays.");
    // The new block is filled before the old one goes, which may be the source.
    auto* grown = static_cast<std::uint64_t*>(hxMallocExCheck(count * sizeof *entries));
    if (copied != 0) std::memcpy(grown, source, copied * sizeof *entries);
    std::fill(grown + copied, grown + count, noIndex);
    hxFreeEx(entries);
    entries = grown;
    length = count;
}

void LinearConstraint::_setindexLB(const std::uint64_t* source, std::uint64_t sourceLength) {
    indexLB.assign(OPTsizes::getnVar(), source, sourceLength);
}

void LinearConstraint::_setindexUB(const std::uint64_t* source, std::uint64_t sourceLength) {
    indexUB.assign(OPTsizes::getnVar(), source, sourceLength);
}

void LinearConstraint::_setindexFixed(const std::uint64_t* source, std::uint64_t sourceLength) {
    indexFixed.assign(OPTsizes::getnVar(), source, sourceLength);
}
