#include "host/cli/CommandSupport.h"

#include "host/cli/NumberOptions.h"

#include "host/core/EndingSignals.h"
#include "host/core/LeafSelection.h"
#include "host/format/SystemText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace vantora::cli {

bool load_counter_tree(host::CCounterTree& tree)
{
	std::vector<std::string> problems;
	bool loaded = tree.Load(problems);
	for (const std::string& problem : problems)
		fail(problem);
	// Set whatever Load returned; the lambda captures nothing, so it can outlive this call.
	tree.Namespace()->SetWarningSink([](const std::string& warning) { fail(warning); });
	return loaded;
}

int fail(const std::string& message, const std::string& hint)
{
	// Messages quote paths and names from the system and from archives.
	std::cerr << "vantora: " << host::visible_text(message) << '\n';
	if (!hint.empty())
		std::cerr << "vantora: " << host::visible_text(hint) << '\n';
	return kExitFailure;
}

bool output_written()
{
	static bool reported = false;
	std::cout.flush();
	int flushed = fflush(stdout);
	int error = errno;
	if (flushed == 0 && !ferror(stdout) && std::cout.good())
		return true;
	// A reader that has gone ends the command by its SIGPIPE, as it would
	// have without the signals held, unless that signal is ignored.
	if (host::ending_signal_pending())
		host::release_ending_signals();
	if (!reported) {
		fail(std::string("cannot write to standard output")
			+ (flushed != 0 ? std::string(": ") + strerror(error) : std::string()));
		reported = true;
	}
	return false;
}

bool select_watched_leaves(host::CCounterTree& tree, const std::vector<std::string>& paths,
	std::vector<host::WatchedLeaf>& leaves)
{
	std::vector<IPerformanceCounter*> nodes;
	std::string error;
	std::string hint;
	if (!host::select_leaves(tree, paths, nodes, error, &hint)) {
		fail(error, hint);
		return false;
	}
	// Held for the whole run: one for every thread's leaf, not room for twice as many.
	leaves.reserve(leaves.size() + nodes.size());
	for (IPerformanceCounter* node : nodes) {
		host::WatchedLeaf leaf = host::watched_leaf(node);
		leaf.displayName = leaf.provider->DisplayName().String();
		leaves.push_back(std::move(leaf));
	}
	return true;
}

std::unique_ptr<IDataProvider> restore_provider(BMessage& archive, std::string& why)
{
	status_t status = B_OK;
	std::unique_ptr<BArchivable> object(instantiate_object(&archive, &status));
	auto* provider = dynamic_cast<IDataProvider*>(object.get());
	if (provider == nullptr) {
		why = object ? "the archive holds no data provider"
					 : describe_instantiation_failure(&archive, status).String();
		return nullptr;
	}
	// The result owns the object through its provider's pointer from here on.
	(void)object.release();
	return std::unique_ptr<IDataProvider>(provider);
}

CLI::Option* add_interval_option(CLI::App& command, double& seconds)
{
	return command.add_option("--interval", seconds, "Seconds between two samples (default 1)")
		->check(finite_number(0.001, 86400));
}

bigtime_t interval_microseconds(double seconds)
{
	// Rounds instead of truncating, so a product just under a whole number does not lose a
	// microsecond; 0.001 gives 1000.
	return static_cast<bigtime_t>(std::llround(seconds * 1e6));
}

} // namespace vantora::cli
