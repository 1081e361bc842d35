// Who holds the K places of a ranking, and how seldom they change hands.
// Every newcomer to the top makes series Prometheus keeps for hours, so a
// newcomer takes a free place, or that of a holder it beats by a factor,
// only while admissions saved up allow: after the first fill, at most one
// at once and one a place an hour, whatever churns below.
#ifndef VANTORA_HOST_SERVE_TOP_SEATS_H
#define VANTORA_HOST_SERVE_TOP_SEATS_H

#include <algorithm>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vantora::host {

struct SeatRules {
	// A newcomer must score this many times the weakest holder's, so that
	// two of about the same use do not take turns.
	double challengeFactor = 2;
	double admissionsPerSeatHour = 1;
	double admissionsAtOnce = 1; // saved up, at most
};

template <typename Key>
class CTopSeats {
public:
	CTopSeats(size_t seats, SeatRules rules) :
		fSeats(seats),
		fRules(rules),
		fAdmissions(static_cast<double>(seats))
	{
	}

	// This tick's candidates with their scores; a holder not among them
	// has gone and leaves its place.
	void Seat(std::vector<std::pair<Key, double>> candidates, double nowSeconds)
	{
		const bool first = !fLast;
		if (fLast) {
			double gained = std::max(nowSeconds - *fLast, 0.0) * static_cast<double>(fSeats)
				* fRules.admissionsPerSeatHour / 3600;
			fAdmissions = std::min(fAdmissions + gained, fRules.admissionsAtOnce);
		}
		fLast = nowSeconds;
		std::map<Key, double> held;
		std::vector<std::pair<Key, double>> newcomers;
		for (auto& candidate : candidates) {
			if (fHeld.count(candidate.first) != 0)
				held.insert(candidate);
			else if (candidate.second > 0)
				newcomers.push_back(std::move(candidate));
		}
		fHeld = std::move(held);
		// No more can come in than the admissions saved up.
		size_t most = std::min(newcomers.size(), static_cast<size_t>(std::max(fAdmissions, 0.0)));
		auto stronger = [](const auto& a, const auto& b) {
			return a.second != b.second ? a.second > b.second : a.first < b.first;
		};
		std::partial_sort(newcomers.begin(), newcomers.begin() + static_cast<long>(most),
			newcomers.end(), stronger);
		for (size_t i = 0; i < most && fSeats > 0; i++) {
			if (fHeld.size() >= fSeats) {
				auto weakest = std::min_element(fHeld.begin(), fHeld.end(),
					[&](const auto& a, const auto& b) { return stronger(b, a); });
				if (newcomers[i].second <= fRules.challengeFactor * weakest->second)
					break;
				fHeld.erase(weakest);
			}
			fHeld.insert(std::move(newcomers[i]));
			fAdmissions -= 1;
		}
		// The first fill is free; from then on admissions are saved up.
		if (first)
			fAdmissions = fRules.admissionsAtOnce;
	}

	bool Holds(const Key& key) const { return fHeld.count(key) != 0; }

private:
	size_t fSeats;
	SeatRules fRules;
	std::map<Key, double> fHeld; // with this tick's scores
	double fAdmissions;
	std::optional<double> fLast;
};

} // namespace vantora::host

#endif
