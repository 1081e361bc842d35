/*
 * Checks how team_name and thread_name choose the text shown for a team or thread. A team is named
 * by the leaf of its last app image that has one, then by its whole argument string, then by its
 * id. A thread uses its recorded name or else its id, and a lookup by an unknown thread id gives
 * an empty string.
 */
#include "providers/TeamNames.h"

#include "tests/support/ScriptedSystemSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vantora::test::CScopedScriptedSource;

struct Image {
	image_type type;
	const char* path;
};

TEST(TeamName, PrefersTheLastAppImageThenTheArgumentsThenTheId)
{
	struct Case {
		const char* what;
		std::vector<Image> images;
		const char* args;
		const char* expected;
	} cases[] = {
		{"app image", {{B_APP_IMAGE, "/boot/apps/Foo"}}, "ignored", "Foo"},
		{"the later app image wins",
			{{B_APP_IMAGE, "/bin/first"}, {B_LIBRARY_IMAGE, "/lib/libc.so"},
				{B_APP_IMAGE, "/opt/second"}},
			"", "second"},
		{"libraries do not name", {{B_LIBRARY_IMAGE, "/lib/libc.so"}}, "/bin/app one two",
			"/bin/app one two"},
		{"no image: whole argument string", {}, "/bin/app one two", "/bin/app one two"},
		{"nothing at all", {}, "", "Team #57"},
		{"an image path without a leaf", {{B_APP_IMAGE, "/"}}, "sh -c x", "sh -c x"},
		{"a leafless image after a named one", {{B_APP_IMAGE, "/bin/named"}, {B_APP_IMAGE, ""}}, "",
			"named"},
		{"an empty path and no arguments", {{B_APP_IMAGE, ""}}, "", "Team #57"},
	};
	for (const Case& c : cases) {
		// A fresh source for each case keeps the images of one case from naming the team in the
		// next.
		CScopedScriptedSource source;
		source->AddTeam(57, c.args);
		for (const Image& image : c.images)
			source->AddImage(57, image.type, image.path);
		EXPECT_STREQ(team_name(57).String(), c.expected) << c.what;
	}
}

// No record is needed for the fallback, and a negative id keeps its sign.
TEST(TeamName, UnknownTeamGivesItsId)
{
	CScopedScriptedSource source;
	EXPECT_STREQ(team_name(57).String(), "Team #57");
	EXPECT_STREQ(team_name(-3).String(), "Team #-3");
}

TEST(TeamName, UnterminatedRecordsAreReadToTheirEndOnly)
{
	CScopedScriptedSource source;
	source->AddTeam(8);
	// Fills the field to its last byte, leaving no terminating zero. The name must stop at the
	// field's size, as a plain string read would run on into the memory behind it.
	memset(source->Team(8)->info.args, 'a', sizeof(team_info::args));
	EXPECT_EQ(team_name(8).Length(), static_cast<int32>(sizeof(team_info::args)));

	// AddImage returns the stored record, so its name can be overwritten in place. The app image
	// now wins over the arguments filled with 'a'.
	memset(source->AddImage(8, B_APP_IMAGE, "").name, 'b', sizeof(image_info::name));
	EXPECT_EQ(std::string(team_name(8).String()), std::string(sizeof(image_info::name), 'b'));
}

TEST(ThreadName, FromARecord)
{
	thread_info info{};
	info.thread = 812;
	strcpy(info.name, "worker");
	EXPECT_STREQ(thread_name(info).String(), "worker");

	info.name[0] = '\0';
	EXPECT_STREQ(thread_name(info).String(), "Thread #812");

	memset(info.name, 'w', sizeof(info.name));
	EXPECT_EQ(thread_name(info).Length(), static_cast<int32>(sizeof(info.name)));
}

// Thread 813 exists without a name and gives its id, while 814 does not exist and gives nothing.
// Callers can thus tell the two apart, unlike with team_name, which falls back to the id for both.
TEST(ThreadName, FromAnIdAsksTheKernelAndIsEmptyForAnUnknownThread)
{
	CScopedScriptedSource source;
	source->AddThread(4, 812, "worker");
	source->AddThread(4, 813, "");
	EXPECT_STREQ(thread_name(812).String(), "worker");
	EXPECT_STREQ(thread_name(813).String(), "Thread #813");
	EXPECT_STREQ(thread_name(814).String(), "");
}

} // namespace
