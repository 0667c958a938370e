// _dorvqp.CancelToken: a stop that another thread asks of a solve. The solve
// polls it with the limits (between iterations, between the end game's
// phases, and before each analysis and factorisation attempt) and ends with
// status interrupted.
#pragma once

#include <atomic>
#include <memory>

namespace dorvpy {

class CancelToken {
public:
    void cancel() { flag_->store(true); }
    void reset() { flag_->store(false); }
    bool cancelled() const { return flag_->load(); }
    // What a solve holds: the flag outlives a token dropped meanwhile.
    std::shared_ptr<const std::atomic<bool>> flag() const { return flag_; }

private:
    std::shared_ptr<std::atomic<bool>> flag_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace dorvpy
