// Checks for the command line's number options: a value that is not a number, not finite or
// out of range is bad usage, with a message that names the range.
#ifndef VANTORA_HOST_CLI_NUMBER_OPTIONS_H
#define VANTORA_HOST_CLI_NUMBER_OPTIONS_H

#include <CLI/CLI.hpp>

namespace vantora::cli {

// A whole number from `low` to `high`; help shows it as "N (low to high)",
// `name` in place of N when given.
CLI::Validator whole_number(long long low, long long high, const std::string& name = "N");
// A finite number from `low` to `high`, shown as "SECONDS (low to high)".
CLI::Validator finite_number(double low, double high, const std::string& name = "SECONDS");

} // namespace vantora::cli

#endif
