// The top's places change hands seldom: the first fill is free, then one
// newcomer at once and one a place an hour, and only past the challenge
// factor; so that churn below the top makes a bounded number of series.
#include "host/serve/TopSeats.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using vantora::host::CTopSeats;
using Candidates = std::vector<std::pair<std::string, double>>;

std::vector<std::string> held(const CTopSeats<std::string>& seats, const Candidates& candidates)
{
	std::vector<std::string> names;
	for (const auto& [name, score] : candidates) {
		if (seats.Holds(name))
			names.push_back(name);
	}
	return names;
}

TEST(TopSeatsTest, TheFirstFillIsFreeThenOneNewcomerAtOnceAndOneAPlaceAnHour)
{
	CTopSeats<std::string> seats(3, {});
	Candidates start{{"a", 5}, {"b", 4}, {"c", 3}, {"d", 2}, {"idle", 0}};
	seats.Seat(start, 0);
	EXPECT_THAT(held(seats, start), testing::ElementsAre("a", "b", "c"));

	// Two that beat every holder come: the one saved admission takes the
	// stronger, in place of the weakest.
	Candidates challenged{{"a", 5}, {"b", 4}, {"c", 3}, {"x", 100}, {"y", 90}};
	seats.Seat(challenged, 10);
	EXPECT_THAT(held(seats, challenged), testing::ElementsAre("a", "b", "x"));
	// The next admission is saved up at three places an hour: 20 minutes.
	seats.Seat(challenged, 10 + 1100);
	EXPECT_THAT(held(seats, challenged), testing::ElementsAre("a", "b", "x"));
	seats.Seat(challenged, 10 + 1210);
	EXPECT_THAT(held(seats, challenged), testing::ElementsAre("a", "x", "y"));

	// Not twice the weakest: no change, whatever was saved up.
	Candidates close{{"a", 5}, {"x", 100}, {"y", 90}, {"z", 9.9}};
	seats.Seat(close, 10000);
	EXPECT_THAT(held(seats, close), testing::ElementsAre("a", "x", "y"));

	// A holder gone frees its place, for one newcomer; one of no use never
	// takes one.
	Candidates gone{{"x", 100}, {"y", 90}, {"z", 1}, {"w", 0.5}, {"idle", 0}};
	seats.Seat(gone, 10001);
	EXPECT_THAT(held(seats, gone), testing::ElementsAre("x", "y", "z"));
	Candidates idle{{"idle", 0}};
	seats.Seat(idle, 20000);
	EXPECT_THAT(held(seats, idle), testing::IsEmpty());
}

TEST(TopSeatsTest, ChurnBelowTheTopMakesAtMostOneNewcomerAPlaceAnHour)
{
	// Every 5 s a newcomer twice as strong as the last: an admission each
	// time it is allowed.
	const size_t places = 20;
	CTopSeats<std::string> seats(places, {});
	Candidates candidates;
	for (size_t i = 0; i < places; i++)
		candidates.push_back({"first-" + std::to_string(i), 1});
	seats.Seat(candidates, 0);
	size_t newcomers = 0;
	double score = 1;
	for (int second = 5; second <= 3600; second += 5) {
		score *= 1.01;
		std::string name = "new-" + std::to_string(second);
		candidates.push_back({name, 1e6 * score});
		seats.Seat(candidates, second);
		newcomers += seats.Holds(name) ? 1 : 0;
	}
	EXPECT_LE(newcomers, places + 1);
	EXPECT_GE(newcomers, places - 1);
}

} // namespace
