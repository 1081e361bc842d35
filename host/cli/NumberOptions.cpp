/*
 * Builds the CLI11 validators for numbers given on the command line. Each validator holds its
 * bounds and range text by value, checks the whole text, and answers with an empty string for a
 * good value or a message for a bad one.
 */
#include "host/cli/NumberOptions.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace vantora::cli {

namespace {

std::string shown(double number)
{
	// A stream prints 0.001 as "0.001", where std::to_string would give "0.001000".
	std::ostringstream text;
	text << number;
	return text.str();
}

} // namespace

CLI::Validator whole_number(long long low, long long high, const std::string& name)
{
	std::string range = "from " + std::to_string(low) + " to " + std::to_string(high);
	return CLI::Validator(
		[low, high, range](std::string& value) -> std::string {
			long long number = 0;
			const char* end = value.data() + value.size();
			auto [stop, error] = std::from_chars(value.data(), end, number);
			// The number must reach the end of the text, so "12x" fails here. An overflowing
			// "99999999999999999999" is still read to its end and gets the range message below.
			if (value.empty() || stop != end || error == std::errc::invalid_argument)
				return "\"" + value + "\" is not a whole number";
			if (error == std::errc::result_out_of_range || number < low || number > high)
				return value + " is out of range: give a whole number " + range;
			return "";
		},
		name + " (" + std::to_string(low) + " to " + std::to_string(high) + ")");
}

CLI::Validator finite_number(double low, double high, const std::string& name)
{
	std::string range = "from " + shown(low) + " to " + shown(high);
	return CLI::Validator(
		[low, high, range](std::string& value) -> std::string {
			// strtod, unlike from_chars, takes the forms a user types ("1e-3", "+2").
			char* end = nullptr;
			double number = value.empty() ? 0 : std::strtod(value.c_str(), &end);
			// This also turns down "nan", "inf" and an overflowing "1e999".
			if (value.empty() || end != value.c_str() + value.size() || !std::isfinite(number))
				return "\"" + value + "\" is not a number";
			if (number < low || number > high)
				return value + " is out of range: give a number " + range;
			return "";
		},
		name + " (" + shown(low) + " to " + shown(high) + ")");
}

} // namespace vantora::cli
