#pragma once

#include "write_result.hpp"

#include <span>

namespace platform {

// Prepares the process's standard output; called once by start-up, before
// `main`.
void open_standard_output() noexcept;

// Hands `bytes` to standard output in one call to the system (retried only
// when a signal interrupts it before anything was written). It either takes
// at least one byte or reports an error; a short write is the caller's to
// complete.
write_result write_standard_output(std::span<const char> bytes) noexcept;

// Keeps `error` as the one that lost output, unless an earlier error is kept
// already or `error` only means that the reader has closed its end of a pipe.
void note_lost_output(int error) noexcept;

// The first error that lost output, or 0. A reader that has closed its end of
// a pipe does not count: that output is no longer wanted.
int standard_output_error() noexcept;

} // namespace platform
