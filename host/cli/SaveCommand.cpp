/*
 * Archives the providers of selected counter values into one file. Command-line parsing only
 * stores the work in `run`, which the caller invokes afterwards. The paths are then resolved to
 * leaves of a loaded tree, and each leaf's provider is archived and restored once as a trial.
 * Writing comes last, so a leaf that fails ends the command before the target file is touched.
 */
#include "host/cli/CommandSupport.h"

#include "host/format/ArchiveFile.h"
#include "host/format/SystemText.h"

#include <iostream>
#include <memory>

namespace vantora::cli {

namespace {

struct SaveOptions {
	std::string file;
	std::vector<std::string> paths;
};

int run_save(const SaveOptions& options)
{
	host::CCounterTree tree;
	if (!load_counter_tree(tree))
		return kExitFailure;
	std::vector<host::WatchedLeaf> leaves;
	if (!select_watched_leaves(tree, options.paths, leaves))
		return kExitFailure;

	std::vector<host::ArchivedCounter> counters;
	for (const host::WatchedLeaf& leaf : leaves) {
		// Null for a provider that does not also derive from BArchivable, and for a null provider.
		auto* archivable = dynamic_cast<BArchivable*>(leaf.provider);
		if (archivable == nullptr)
			return fail("\"" + leaf.path + "\" cannot be stored: its provider is not archivable");
		host::ArchivedCounter counter;
		counter.path = leaf.path;
		status_t status = archivable->Archive(&counter.archive, true);
		if (status != B_OK)
			return fail("\"" + leaf.path + "\" cannot be stored: " + status_text(status));
		// Refused now rather than by the `watch --load` that would need it.
		std::string why;
		// The restored provider is a temporary, deleted once the condition is evaluated; only
		// success or `why` matters.
		if (!restore_provider(counter.archive, why))
			return fail("\"" + leaf.path + "\" cannot be restored: " + why + "; nothing saved");
		counters.push_back(std::move(counter));
	}
	std::string error;
	if (host::write_archive_file(options.file, counters, error) != B_OK)
		return fail(error);
	std::cout << "saved " << counters.size() << (counters.size() == 1 ? " value" : " values")
			  << " to " << host::visible_text(options.file) << '\n';
	return kExitDone;
}

} // namespace

void add_save_command(CLI::App& app, CommandBody& run)
{
	auto options = std::make_shared<SaveOptions>();
	CLI::App* command = app.add_subcommand(
		"save", "Store the providers of values, with their paths, for `watch --load`");
	command
		->add_option(
			"file", options->file, "The archive file to write (a regular file, replaced whole)")
		->required();
	command
		->add_option(
			"path", options->paths, "Paths of the values; a component \"*\" matches every child")
		->required();
	// Both lambdas share ownership of the options, which are filled by parsing after this function
	// returns.
	command->callback([options, &run] { run = [options] { return run_save(*options); }; });
}

} // namespace vantora::cli
