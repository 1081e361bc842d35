#include "platform/internal/TickMemo.h"
#include "platform/internal/SystemSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Memo = vantora::CTickMemo<int, std::string>;

struct TickMemo : testing::Test {
	~TickMemo() override { vantora::end_sampling_ticks(); }

	// Each key's remembered record, in the order asked; -1 for none.
	std::vector<int> Found(const std::vector<std::string>& keys, const void* scope = nullptr)
	{
		std::vector<int> records;
		for (const std::string& key : keys) {
			int record = -1;
			status_t status;
			records.push_back(
				memo.Find(scope, std::string_view(key), record, status) ? record : -1);
		}
		return records;
	}

	void Remember(const std::vector<std::string>& keys, int base, const void* scope = nullptr)
	{
		for (size_t i = 0; i < keys.size(); i++)
			memo.Remember(scope, std::string_view(keys[i]), base + static_cast<int>(i), B_OK);
	}

	Memo memo;
};

// The last entry and the one after it in the previous tick are tried before
// the table: whatever the order of the questions, each key's own record.
TEST_F(TickMemo, EachKeyGetsItsOwnRecordInAnyOrder)
{
	const std::vector<std::string> keys = {"/a", "/b", "/c", "/d"};
	vantora::begin_sampling_tick();
	Remember(keys, 0);
	EXPECT_EQ(Found({"/a", "/a", "/b", "/c", "/d", "/d"}), (std::vector<int>{0, 0, 1, 2, 3, 3}));

	vantora::begin_sampling_tick();
	EXPECT_EQ(Found(keys), (std::vector<int>{-1, -1, -1, -1})) << "an earlier tick's";
	// In another order than the last tick's, with a key never seen between.
	Remember({"/c", "/a", "/e", "/d", "/b"}, 10);
	EXPECT_EQ(
		Found({"/d", "/c", "/b", "/a", "/e", "/x"}), (std::vector<int>{13, 10, 14, 11, 12, -1}));

	vantora::begin_sampling_tick();
	Remember({"/c", "/a", "/e", "/d", "/b"}, 20);
	EXPECT_EQ(Found({"/c", "/a", "/e", "/d", "/b"}), (std::vector<int>{20, 21, 22, 23, 24}));
}

TEST_F(TickMemo, DroppedAndClearedEntriesAreNeverFollowed)
{
	std::vector<std::string> many;
	for (int i = 0; i < 100; i++)
		many.push_back("/group" + std::to_string(i));
	vantora::begin_sampling_tick();
	Remember(many, 0);
	vantora::begin_sampling_tick();
	Remember({"/group7", "/group8"}, 100);
	// The entries of keys the last tick did not ask for are dropped now.
	vantora::begin_sampling_tick();
	Remember({"/group8", "/group50", "/group7"}, 200);
	EXPECT_EQ(Found({"/group7", "/group8", "/group50", "/group9"}),
		(std::vector<int>{202, 200, 201, -1}));

	// Another scope starts with nothing.
	int other = 0;
	EXPECT_EQ(Found({"/group7", "/group8"}, &other), (std::vector<int>{-1, -1}));
	Remember({"/group8"}, 300, &other);
	EXPECT_EQ(Found({"/group8", "/group7"}, &other), (std::vector<int>{300, -1}));
}

} // namespace
