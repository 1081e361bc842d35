// The host's snapshot refresh opens the kits' sampling tick, and the ticks
// end with the snapshot that opened them.
#include "host/core/SharedSnapshot.h"

#include "tests/support/ScriptedSystemSource.h"

#include <gtest/gtest.h>

#include <OS.h>

namespace {

TEST(SharedSnapshotTick, ARefreshOpensATickThatEndsWithTheSnapshot)
{
	vantora::test::CScopedScriptedSource source;
	source->AddTeam(10);
	system_info system;
	team_info info;
	{
		vantora::host::CSharedSnapshot shared;
		// Asking without a refresh opens no tick.
		ASSERT_EQ(shared.Get(&system, false), B_OK);
		get_team_info(10, &info);
		get_team_info(10, &info);
		EXPECT_EQ(source->calls["GetTeamInfo"], 2);

		ASSERT_EQ(shared.Get(&system, true), B_OK);
		get_team_info(10, &info);
		get_team_info(10, &info);
		EXPECT_EQ(source->calls["GetTeamInfo"], 3);

		ASSERT_EQ(shared.Get(&system, true), B_OK);
		get_team_info(10, &info);
		EXPECT_EQ(source->calls["GetTeamInfo"], 4);
	}
	get_team_info(10, &info);
	get_team_info(10, &info);
	EXPECT_EQ(source->calls["GetTeamInfo"], 6);
}

} // namespace
