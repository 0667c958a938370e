// The map back from the reduced problem to the user's: every reduction
// leaves a record of what it removed or changed, and undoing the records in
// reverse order turns vectors of the reduced problem into the user's. Three
// kinds of vectors travel back: a solution (x, y, z with
// P x + q + A'y + z = 0), a Farkas certificate (y, z: the same equations
// without P x + q) and a direction of unbounded descent (d: the primal
// equations without their sides).
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace dorvqp {

enum class Vectors { solution, certificate, direction };

// Vectors in the user's numbering; a record undone fills in the entries of
// what its reduction removed. Entries of rows and columns removed by
// records not yet undone are 0.
struct PostsolvePoint {
    Vectors kind = Vectors::solution;
    std::vector<double> x, y, z;  // direction: only x (the direction d)
};

class Reduction {
public:
    virtual ~Reduction() = default;
    virtual void undo(PostsolvePoint& point) const = 0;
};

// A reduction whose undo reads only its own record; each kind of record
// defines its RecordedUndo<Record>::undo.
template <typename Record>
class RecordedUndo : public Reduction {
public:
    using Data = Record;
    explicit RecordedUndo(Record d) : d_(std::move(d)) {}
    void undo(PostsolvePoint& point) const override;

private:
    Record d_;
};

class PostsolveStack {
public:
    PostsolveStack(std::int64_t n, std::int64_t m) : n_(n), m_(m) {}

    template <typename R, typename... Args>
    R& push(Args&&... args) {
        records_.push_back(std::make_unique<R>(std::forward<Args>(args)...));
        return static_cast<R&>(*records_.back());
    }
    std::size_t size() const { return records_.size(); }

    // The user's vectors from those of the problem after the first `count`
    // records (all of them by default), given in the user's numbering with
    // zeros at what was removed.
    void undo(PostsolvePoint& point, std::size_t count) const;
    void undo(PostsolvePoint& point) const { undo(point, records_.size()); }

    // The user's vectors from the reduced problem's (numbered by rowOrigin
    // and colOrigin).
    PostsolvePoint expand(Vectors kind, const std::vector<std::int64_t>& rowOrigin,
                          const std::vector<std::int64_t>& colOrigin, const std::vector<double>& x,
                          const std::vector<double>& y, const std::vector<double>& z) const;

private:
    std::int64_t n_, m_;
    std::vector<std::unique_ptr<Reduction>> records_;
};

}  // namespace dorvqp
