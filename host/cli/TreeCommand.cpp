/*
 * Prints the counter tree, or the part below one path, as indented text or JSON. The path is
 * looked up in a loaded tree, and either the node found or all the roots become the starting
 * points. The root "/" is no counter node itself, so both output forms write it by hand and then
 * descend into the roots.
 */
#include "host/cli/CommandSupport.h"
#include "host/cli/NumberOptions.h"

#include "host/core/CounterTree.h"
#include "host/core/PathHint.h"
#include "host/format/NodeFormat.h"

#include <iostream>
#include <memory>

namespace vantora::cli {

using host::node_json;
using host::node_line;
using host::tree_json;

namespace {

struct TreeOptions {
	// One path; the words of one that was not quoted arrive here too.
	std::vector<std::string> words;
	int depth = -1;
	bool json = false;
};

// Prints the node before testing the limit, so `depth` counts levels from 0 and a negative one
// means no limit. With depth 2, level 0 goes on to its children (1 >= 2 is false) and level 1
// stops (2 >= 2).
void print_text(IPerformanceCounter* node, int level, int depth)
{
	std::cout << std::string(static_cast<size_t>(level) * 2, ' ') << node_line(node) << '\n';
	if (depth >= 0 && level + 1 >= depth)
		return;
	for (long i = 0; i < node->CountChildren(); i++) {
		if (IPerformanceCounter* child = node->ChildAt(i))
			print_text(child, level + 1, depth);
	}
}

int run_tree(const TreeOptions& options)
{
	host::CCounterTree tree;
	if (!load_counter_tree(tree))
		return kExitFailure;

	const std::string path = options.words.empty() ? "/" : options.words[0];
	// Evaluated only on the failing paths; a candidate counts as existing if it names a node or
	// the root.
	auto hint = [&] {
		return host::path_hint(tree, options.words, 0, [&tree](const std::string& near) {
			bool isRoot = false;
			return tree.Find(near, &isRoot) != nullptr || isRoot;
		});
	};
	if (options.words.size() > 1) {
		fail("tree takes one path, not " + std::to_string(options.words.size())
				+ " (see vantora --help)",
			hint());
		return kExitUsage;
	}
	// Find reports the root through this flag, so a null node is a miss only while it stays false.
	bool isRoot = false;
	IPerformanceCounter* node = tree.Find(path, &isRoot);
	if (node == nullptr && !isRoot)
		return fail("no counter at path \"" + path + "\"", hint());
	std::vector<IPerformanceCounter*> tops;
	if (isRoot) {
		for (long i = 0; i < tree.CountRoots(); i++)
			tops.push_back(tree.RootAt(i));
	} else {
		tops.push_back(node);
	}

	if (options.json) {
		nlohmann::ordered_json json;
		if (isRoot) {
			json = {{"path", "/"}, {"name", ""}, {"display_name", "/"}};
			nlohmann::ordered_json children = nlohmann::ordered_json::array();
			// Depth 0 leaves `children` an empty array.
			if (options.depth != 0) {
				for (IPerformanceCounter* top : tops)
					children.push_back(tree_json(top, 0, options.depth));
			}
			json["children"] = children;
		} else {
			json = tree_json(node, -1, options.depth);
		}
		std::cout << json.dump(2) << '\n';
		return kExitDone;
	}
	if (isRoot) {
		std::cout << "/\n";
		// print_text always prints its own node, so depth 0 must skip the roots here. They start
		// at level 1, hence the limit of depth + 1: `--depth 1` gives 2, which shows the roots and
		// stops.
		if (options.depth != 0) {
			for (IPerformanceCounter* top : tops)
				print_text(top, 1, options.depth < 0 ? -1 : options.depth + 1);
		}
	} else {
		print_text(node, 0, options.depth < 0 ? -1 : options.depth + 1);
	}
	return kExitDone;
}

} // namespace

void add_tree_command(CLI::App& app, CommandBody& run)
{
	auto options = std::make_shared<TreeOptions>();
	CLI::App* command = app.add_subcommand("tree", "Show the counter tree below a path");
	command->add_option("path", options->words,
		"Where to start (default \"/\"): one path, quoted where it holds spaces");
	command
		->add_option("--depth", options->depth, "How many levels below PATH to show (default: all)")
		->check(whole_number(0, 1000000));
	command->add_flag("--json", options->json,
		"Print JSON: each node has path, name, display_name, children and, for a leaf, provider");
	command->callback([options, &run] { run = [options] { return run_tree(*options); }; });
}

} // namespace vantora::cli
