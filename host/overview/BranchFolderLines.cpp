/*
 * Lays out one branch of the overview as screen lines, one for each folder with a busy leaf.
 * folders_of groups the leaves, then add_branch_folder_lines picks the folders to show, sizes
 * their name column and fills each line with as many values as fit. Folders that are idle or
 * beyond the line limit are only counted, at the end of the last line. The groups point into the
 * branch's leaves, so the branch must stay unchanged meanwhile.
 */
#include "host/overview/BranchFolderLines.h"

#include "host/format/SystemText.h"

#include <algorithm>

namespace vantora::host {

namespace {

struct Folder {
	std::string name;
	std::vector<const OverviewBranchLeaf*> leaves;
	bool busy = false;
};

// The branch's own leaves (right below it) in `own`, the others by folder.
std::vector<Folder> folders_of(const OverviewBranch& branch, Folder& own)
{
	std::vector<Folder> folders;
	for (const OverviewBranchLeaf& leaf : branch.leaves) {
		if (leaf.folder.empty()) {
			own.leaves.push_back(&leaf);
			continue;
		}
		// Only the last folder is compared, so leaves of one folder must be neighbours in the
		// branch; otherwise the folder would appear twice.
		if (folders.empty() || folders.back().name != leaf.folder)
			folders.push_back({leaf.folder, {}, false});
		folders.back().leaves.push_back(&leaf);
		folders.back().busy = folders.back().busy || leaf.busy;
	}
	return folders;
}

} // namespace

bool has_folders(const OverviewBranch& branch)
{
	return std::any_of(branch.leaves.begin(), branch.leaves.end(),
		[](const OverviewBranchLeaf& leaf) { return !leaf.folder.empty(); });
}

void add_branch_folder_lines(const OverviewBranch& branch, const std::string& title,
	size_t titleWidth, size_t width, size_t lines, std::vector<ScreenLine>& out)
{
	Folder own;
	std::vector<Folder> folders = folders_of(branch, own);
	// The branch's own values first, whether they move or not.
	std::vector<const Folder*> busy;
	if (!own.leaves.empty())
		busy.push_back(&own);
	size_t idle = 0;
	for (const Folder& folder : folders) {
		if (folder.busy)
			busy.push_back(&folder);
		else
			idle++;
	}
	lines = std::max<size_t>(lines, 1);
	size_t shown = std::min(busy.size(), lines);
	size_t folderWidth = 0;
	for (size_t i = 0; i < shown; i++)
		folderWidth = std::max(folderWidth, display_width(visible_text(busy[i]->name)));
	// Names get at most a quarter of the width, which leaves room for values. If only the branch's
	// own leaves are shown, the width is 0 and the column is dropped.
	folderWidth = std::min(folderWidth, width / 4);
	// At least one line is made, so a branch with nothing busy still shows its title and, say, "(3
	// idle)".
	for (size_t i = 0; i < std::max<size_t>(shown, 1); i++) {
		ScreenLine line{{pad_to_width(i == 0 ? title : "", titleWidth), Tone::kColumns}};
		size_t used = titleWidth;
		// What is not shown is told at the end of the last line.
		std::string rest;
		size_t hidden = busy.size() - shown;
		if (i + 1 == std::max<size_t>(shown, 1) && (hidden > 0 || idle > 0)) {
			rest = "  (";
			if (hidden > 0)
				rest += std::to_string(hidden) + " more busy" + (idle > 0 ? ", " : "");
			if (idle > 0)
				rest += std::to_string(idle) + " idle";
			rest += ")";
		}
		if (i < shown) {
			if (folderWidth > 0) {
				std::string name = pad_to_width(
					cut_to_width(visible_text(busy[i]->name), folderWidth), folderWidth);
				line.push_back({name, Tone::kTitle});
				used += folderWidth;
			}
			for (const OverviewBranchLeaf* leaf : busy[i]->leaves) {
				std::string cell
					= "  " + visible_text(leaf->name) + " " + visible_text(leaf->value);
				// Room for the closing note is set aside before each value; on other lines `rest`
				// is empty and takes none.
				if (used + display_width(cell) + display_width(rest) > width)
					break;
				line.push_back({cell});
				used += display_width(cell);
			}
		}
		if (!rest.empty() && used < width) {
			line.push_back({cut_to_width(rest, width - used), Tone::kLow});
		}
		out.push_back(std::move(line));
	}
}

} // namespace vantora::host
