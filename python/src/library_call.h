// Calls into the library with the GIL released, one at a time.
#pragma once

#include <pybind11/pybind11.h>

#include <mutex>

#include "dorvhost/host.h"

namespace dorvpy {

// The library's workspace pool and size registry and the host's clean-up
// scopes are process-wide and unlocked: Python threads take turns.
std::mutex& libraryMutex();

// Runs call() without the GIL (other Python threads run meanwhile) and with
// the library to itself. The GIL goes first, so a hook that takes it back
// while another thread waits for the library cannot deadlock.
template <class Call>
auto withoutGil(Call&& call) -> decltype(call()) {
    pybind11::gil_scoped_release release;
    std::lock_guard<std::mutex> lock(libraryMutex());
    // A failed check prints its text on the host console before raising it;
    // the exception carries the same text to Python.
    dorvhost::ConsoleCapture console;
    return call();
}

}  // namespace dorvpy
