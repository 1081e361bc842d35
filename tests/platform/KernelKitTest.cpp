// The Kernel kit's walks over a scripted system: cookies, costs, races.
#include "tests/support/ScriptedSystemSource.h"

#include <OS.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <thread>
#include <vector>

namespace vantora {
namespace {

using test::CScopedScriptedSource;

// Checks the kit's walks and single queries against a scripted system that each test fills, with
// call counts to show what a walk costs. The helpers drive a walk from cookie 0 until its status
// is no longer B_OK and gather ids in the order given. A walk's state lies partly in the caller's
// cookie and partly in a listing kept between calls, so the order of calls matters. Tests change
// the system between those calls, or through hooks that run just before a record is read.
std::vector<team_id> walk_teams()
{
	std::vector<team_id> ids;
	int32 cookie = 0;
	team_info info;
	while (get_next_team_info(&cookie, &info) == B_OK)
		ids.push_back(info.team);
	return ids;
}

// `end` takes the status that stopped the walk: B_BAD_VALUE past the last thread, B_BAD_TEAM_ID
// for an unknown team. An empty result alone would not tell these apart.
std::vector<thread_id> walk_threads(team_id team, status_t* end = nullptr)
{
	std::vector<thread_id> ids;
	int32 cookie = 0;
	thread_info info;
	status_t status;
	while ((status = get_next_thread_info(team, &cookie, &info)) == B_OK)
		ids.push_back(info.thread);
	if (end != nullptr)
		*end = status;
	return ids;
}

TEST(KernelKit, TeamWalkIsAscendingAndCostsOneListing)
{
	CScopedScriptedSource source;
	for (team_id team : {40, 7, 300, 12})
		source->AddTeam(team);
	EXPECT_EQ(walk_teams(), (std::vector<team_id>{7, 12, 40, 300}));
	EXPECT_EQ(source->calls["ListTeams"], 1);
	// One read for each team handed out; the call that ends the walk adds none.
	EXPECT_EQ(source->calls["GetTeamInfo"], 4);

	// A new walk reads the system afresh.
	source->AddTeam(9);
	EXPECT_EQ(walk_teams(), (std::vector<team_id>{7, 9, 12, 40, 300}));
	EXPECT_EQ(source->calls["ListTeams"], 2);
}

TEST(KernelKit, TeamsThatEndMidWalkAreSkipped)
{
	CScopedScriptedSource source;
	for (team_id team : {1, 2, 3, 4})
		source->AddTeam(team);
	// Team 3 ends after the listing, just before it is read.
	source->beforeTeamQuery = [&](team_id team) {
		if (team == 3)
			source->RemoveTeam(3);
	};
	// The call that loses 3 goes on to 4 itself. Had it returned the failure, walk_teams() would
	// have stopped at 1 and 2.
	EXPECT_EQ(walk_teams(), (std::vector<team_id>{1, 2, 4}));
}

TEST(KernelKit, ACookieSurvivesAListingReadAfresh)
{
	CScopedScriptedSource source;
	for (team_id team : {5, 10, 15})
		source->AddTeam(team);
	int32 cookie = 0;
	team_info info;
	ASSERT_EQ(get_next_team_info(&cookie, &info), B_OK);
	ASSERT_EQ(get_next_team_info(&cookie, &info), B_OK);
	EXPECT_EQ(info.team, 10);

	// Another thread's walks keep their own listing.
	source->AddTeam(12);
	source->RemoveTeam(15);
	std::thread([] { walk_teams(); }).join();
	// This walk's listing is still 5, 10, 15: it lacks 12, and 15 is gone when read, so the walk
	// ends although 12 is live.
	ASSERT_EQ(get_next_team_info(&cookie, &info), B_BAD_VALUE);
	// One listing for this walk and one for the other thread's.
	EXPECT_EQ(source->calls["ListTeams"], 2);

	// Resumed without its listing (it ended), the walk lists again and goes
	// on after the last id it handed out.
	cookie = 11;
	ASSERT_EQ(get_next_team_info(&cookie, &info), B_OK);
	EXPECT_EQ(info.team, 12);
	EXPECT_EQ(get_next_team_info(&cookie, &info), B_BAD_VALUE);

	// Left unfinished and resumed at a later tick, it sees what came since.
	begin_sampling_tick();
	cookie = 0;
	ASSERT_EQ(get_next_team_info(&cookie, &info), B_OK);
	EXPECT_EQ(info.team, 5);
	source->AddTeam(7);
	begin_sampling_tick();
	ASSERT_EQ(get_next_team_info(&cookie, &info), B_OK);
	// The first tick's listing was 5, 10, 12; kept past the second begin_sampling_tick(), it would
	// give 10 here.
	EXPECT_EQ(info.team, 7);
	end_sampling_ticks();
}

// No int32 lies above INT32_MAX, so a cookie cannot simply step past this id; the walk must end
// instead of wrapping and handing it out again.
TEST(KernelKit, TheLargestIdEndsItsWalk)
{
	CScopedScriptedSource source;
	source->AddTeam(INT32_MAX);
	source->AddThread(INT32_MAX, INT32_MAX, "last");
	EXPECT_EQ(walk_teams(), (std::vector<team_id>{INT32_MAX}));
	status_t end;
	EXPECT_EQ(walk_threads(INT32_MAX, &end), (std::vector<thread_id>{INT32_MAX}));
	EXPECT_EQ(end, B_BAD_VALUE);
	// A negative cookie is refused, not taken as a start from the lowest id, which would find the
	// team added above.
	int32 cookie = -1;
	team_info info;
	EXPECT_EQ(get_next_team_info(&cookie, &info), B_BAD_VALUE);
}

TEST(KernelKit, ThreadWalksSkipEndedThreadsAndRefuseUnknownTeams)
{
	CScopedScriptedSource source;
	// The leader's id is the team's own, 20, and the ids are added out of order to show that the
	// walk sorts them.
	for (thread_id thread : {21, 20, 23, 22})
		source->AddThread(20, thread, "t");
	source->AddThread(30, 30, "other");
	source->beforeThreadQuery = [&](thread_id thread) {
		if (thread == 22)
			source->RemoveThread(22);
	};
	EXPECT_EQ(walk_threads(20), (std::vector<thread_id>{20, 21, 23}));
	EXPECT_EQ(source->calls["ListThreads"], 1);
	EXPECT_EQ(walk_threads(30), (std::vector<thread_id>{30}));

	status_t end;
	EXPECT_TRUE(walk_threads(99, &end).empty());
	EXPECT_EQ(end, B_BAD_TEAM_ID);

	thread_info info;
	EXPECT_EQ(get_thread_info(21, &info), B_OK);
	EXPECT_EQ(info.team, 20);
	// The hook removed 22 during the first walk, so a lookup by id alone must miss it too.
	EXPECT_EQ(get_thread_info(22, &info), B_BAD_THREAD_ID);
}

TEST(KernelKit, AreaWalkParsesOncePerWalkAndPassesRefusalsOn)
{
	CScopedScriptedSource source;
	// 8 GiB needs more than 32 bits: a size cut to uint32 would come out as 0.
	source->AddArea(8, 1ull << 33, "big");
	source->AddArea(8, 4096, "small");
	source->AddArea(9, 100, "nine");

	ssize_t cookie = 0;
	area_info area;
	std::vector<uint64> sizes;
	while (get_next_area_info(8, &cookie, &area) == B_OK)
		sizes.push_back(area.ram_size);
	EXPECT_EQ(sizes, (std::vector<uint64>{1ull << 33, 4096}));
	EXPECT_EQ(source->calls["ListAreas"], 1);

	// Interleaved walks of two teams each give their own areas.
	ssize_t eight = 0, nine = 0;
	ASSERT_EQ(get_next_area_info(8, &eight, &area), B_OK);
	ASSERT_EQ(get_next_area_info(9, &nine, &area), B_OK);
	EXPECT_STREQ(area.name, "nine");
	ASSERT_EQ(get_next_area_info(8, &eight, &area), B_OK);
	// The call for team 9 came between these two, yet team 8's walk goes on at its second area.
	EXPECT_STREQ(area.name, "small");
	EXPECT_EQ(get_next_area_info(8, &eight, &area), B_BAD_VALUE);

	source->Team(9)->areasStatus = B_PERMISSION_DENIED;
	cookie = 0;
	// The refusal must reach the caller as it is, since B_BAD_VALUE would pass for the normal end
	// of a walk.
	EXPECT_EQ(get_next_area_info(9, &cookie, &area), B_PERMISSION_DENIED);
	cookie = -1;
	EXPECT_EQ(get_next_area_info(8, &cookie, &area), B_BAD_VALUE);
}

TEST(KernelKit, ImageWalkAndTheCurrentTeam)
{
	CScopedScriptedSource source;
	// B_CURRENT_TEAM stands for the real calling process, so the scripted team must carry its pid.
	team_id self = getpid();
	source->AddImage(self, B_APP_IMAGE, "/boot/apps/Foo");
	source->AddImage(self, B_LIBRARY_IMAGE, "/boot/system/lib/libroot.so");
	source->AddThread(self, self, "main");

	int32 cookie = 0;
	image_info image;
	ASSERT_EQ(get_next_image_info(B_CURRENT_TEAM, &cookie, &image), B_OK);
	EXPECT_EQ(image.type, B_APP_IMAGE);
	ASSERT_EQ(get_next_image_info(B_CURRENT_TEAM, &cookie, &image), B_OK);
	EXPECT_EQ(get_next_image_info(B_CURRENT_TEAM, &cookie, &image), B_BAD_VALUE);

	team_info team;
	ASSERT_EQ(get_team_info(B_CURRENT_TEAM, &team), B_OK);
	EXPECT_EQ(team.team, self);
	EXPECT_EQ(walk_threads(B_CURRENT_TEAM), (std::vector<thread_id>{self}));

	source->Team(self)->imagesStatus = B_PERMISSION_DENIED;
	cookie = 0;
	// The images of this team were walked a moment ago; a new walk from cookie 0 must still report
	// the refusal, not give those again.
	EXPECT_EQ(get_next_image_info(self, &cookie, &image), B_PERMISSION_DENIED);
}

TEST(KernelKit, NullArgumentsAndUnsupportedUsageAreBadValues)
{
	CScopedScriptedSource source;
	// Team and thread 3 exist, so the refusals below come from the arguments and not from an
	// unknown id.
	source->AddThread(3, 3, "t");
	int32 cookie = 0;
	ssize_t areaCookie = 0;
	team_info team;
	thread_info thread;
	area_info area;
	image_info image;
	team_usage_info usage;
	EXPECT_EQ(get_system_info(nullptr), B_BAD_VALUE);
	EXPECT_EQ(get_team_info(3, nullptr), B_BAD_VALUE);
	EXPECT_EQ(get_next_team_info(nullptr, &team), B_BAD_VALUE);
	EXPECT_EQ(get_next_team_info(&cookie, nullptr), B_BAD_VALUE);
	EXPECT_EQ(get_thread_info(3, nullptr), B_BAD_VALUE);
	EXPECT_EQ(get_next_thread_info(3, nullptr, &thread), B_BAD_VALUE);
	EXPECT_EQ(get_next_area_info(3, nullptr, &area), B_BAD_VALUE);
	EXPECT_EQ(get_next_area_info(3, &areaCookie, nullptr), B_BAD_VALUE);
	EXPECT_EQ(get_next_image_info(3, &cookie, nullptr), B_BAD_VALUE);
	EXPECT_EQ(get_next_image_info(3, nullptr, &image), B_BAD_VALUE);
	EXPECT_EQ(get_team_usage_info(3, B_TEAM_USAGE_SELF, nullptr), B_BAD_VALUE);
	// The pointer is valid here: what is refused is asking for the children's usage.
	EXPECT_EQ(get_team_usage_info(3, B_TEAM_USAGE_CHILDREN, &usage), B_BAD_VALUE);
}

} // namespace
} // namespace vantora
