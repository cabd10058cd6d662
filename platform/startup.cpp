#include "startup.hpp"

#include "standard_output.hpp"

namespace platform {

namespace {

struct process_lifetime {
    process_lifetime() noexcept
    {
        install_interrupt_handling();
        open_standard_output();
    }

    process_lifetime(const process_lifetime&) = delete;
    process_lifetime& operator=(const process_lifetime&) = delete;
    process_lifetime(process_lifetime&&) = delete;
    process_lifetime& operator=(process_lifetime&&) = delete;

    // Runs once `main` has returned: output that was lost is reported and
    // turns the exit status into write_error_exit_status.
    ~process_lifetime()
    {
        if (const int error = standard_output_error(); error != 0) {
            report_write_error(error);
            end_process(write_error_exit_status);
        }
    }
};

const process_lifetime lifetime;

} // namespace

} // namespace platform
