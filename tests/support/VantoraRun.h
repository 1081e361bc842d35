// Running the built vantora binary as a user runs it, for the end-to-end
// suites: its output, errors and exit code.
#ifndef VANTORA_TESTS_SUPPORT_VANTORA_RUN_H
#define VANTORA_TESTS_SUPPORT_VANTORA_RUN_H

#include <nlohmann/json.hpp>

#include <sys/types.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace vantora::test {

extern const std::string kVantora;

// Sets an environment variable for the scope, as the commands it runs see it.
class CScopedVariable {
public:
	CScopedVariable(const char* name, const std::string& value) :
		fName(name)
	{
		if (const char* old = getenv(name))
			fOld = old;
		setenv(name, value.c_str(), 1);
	}
	~CScopedVariable()
	{
		if (fOld.empty())
			unsetenv(fName);
		else
			setenv(fName, fOld.c_str(), 1);
	}
	CScopedVariable(const CScopedVariable&) = delete;
	CScopedVariable& operator=(const CScopedVariable&) = delete;

private:
	const char* fName;
	std::string fOld;
};

struct Outcome {
	int exitCode = -1; // 128 + the signal for one that ended it
	std::string out;
	std::string err;
};

std::string file_text(const std::string& path);

// A folder of the test's own, removed with it.
class CScratch {
public:
	CScratch();
	~CScratch();
	CScratch(const CScratch&) = delete;
	CScratch& operator=(const CScratch&) = delete;

	std::string operator/(const std::string& name) const { return fPath + "/" + name; }
	const std::string& Path() const { return fPath; }

private:
	std::string fPath;
};

// Runs vantora with `args` to its end, its output and errors into files.
Outcome run_vantora(const std::vector<std::string>& args);

// Starts vantora with these descriptors as its standard input, output and
// error; -1 for one means /dev/null.
pid_t spawn_vantora(const std::vector<std::string>& args, int in = -1, int out = -1, int err = -1);
// Its exit code (128 + signal) once it ends within `seconds`; otherwise -1,
// and it is killed.
int exit_code_within(pid_t pid, double seconds);

// Runs vantora on a pseudo-terminal of 30 lines by 100 columns until it
// ends (20 seconds at most); `react` is called with all it wrote so far,
// the terminal and its pid whenever more came or a tenth of a second went
// by, to type keys or send a signal.
using TerminalReaction = std::function<void(const std::string& out, int terminal, pid_t pid)>;
Outcome run_on_terminal(const std::vector<std::string>& args, const TerminalReaction& react = {});

std::vector<std::string> lines_of(const std::string& text);

// What the terminal database says a terminal of type `term` writes for
// `capability` (with its parameters), as tput tells it; empty where the
// entry has none.
std::string terminal_capability(const std::string& term, const std::string& capability);
// One JSON object per line; a line that is none fails the test.
std::vector<nlohmann::json> json_lines(const std::string& text);

} // namespace vantora::test

#endif
