/*
 * Builds display names from kernel records, moving to the next source only while the name is still
 * empty.
 */
#include "providers/TeamNames.h"

#include <Path.h>

BString team_name(team_id team)
{
	BString name;
	BPath path;
	int32 cookie = 0;
	image_info image;
	// The cookie carries the position between calls and must start at 0; the loop ends at the
	// first failure, which includes an unknown team.
	while (get_next_image_info(team, &cookie, &image) == B_OK) {
		if (image.type != B_APP_IMAGE)
			continue;
		// The record's text need not be terminated; a path without a leaf
		// ("/", "") names nothing and leaves an earlier leaf standing.
		BString file(image.name, sizeof(image.name));
		if (path.SetTo(file.String()) != B_OK)
			continue;
		const char* leaf = path.Leaf();
		if (leaf != nullptr && leaf[0] != '\0')
			name = leaf;
	}

	team_info info;
	// The team record is queried only if no image gave a leaf.
	if (name.Length() == 0 && get_team_info(team, &info) == B_OK)
		name.SetTo(info.args, sizeof(info.args));

	if (name.Length() == 0)
		name << "Team #" << static_cast<int32>(team);
	return name;
}

BString thread_name(const thread_info& info)
{
	BString name(info.name, sizeof(info.name));
	if (name.Length() == 0)
		name << "Thread #" << static_cast<int32>(info.thread);
	return name;
}

BString thread_name(thread_id thread)
{
	thread_info info;
	// `info` is unfilled after a failure, so it must not reach the overload above.
	if (get_thread_info(thread, &info) != B_OK)
		return BString();
	return thread_name(info);
}
