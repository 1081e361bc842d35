/*
 * Keys a team by its application image's device and inode, else by the name passed in.
 */
#include "host/serve/ProgramKey.h"

namespace vantora::host {

ProgramKey program_key(team_id team, const std::string& name)
{
	image_info image;
	if (get_team_app_image(team, &image) == B_OK && image.device >= 0 && image.node > 0)
		return {std::to_string(image.device) + ":" + std::to_string(image.node), ""};
	return {"", name};
}

} // namespace vantora::host
