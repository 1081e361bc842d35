#include "host/serve/ServeServer.h"

#include "host/format/JsonObject.h"
#include "host/serve/ApiQuery.h"
#include "host/serve/GzipBody.h"
#include "host/serve/JsonRelease.h"
#include "host/serve/ListenAddress.h"
#include "host/serve/MetricsText.h"
#include "host/serve/PageAssets.h"
#include "host/serve/RecordHistory.h"
#include "host/serve/TickEvent.h"

#include "host/core/Sampler.h"
#include "host/format/NodeFormat.h"
#include "host/serve/ConnectionStall.h"
#include "host/serve/MemoryReserve.h"

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <mutex>

namespace vantora::host {

namespace {

// What one history request may span, so that one request reads at most a
// month of the recorder's files.
const double kMostHistorySeconds = 31 * 24 * 3600.0;

// Names are the system's and may be any bytes; JSON must be UTF-8.
std::string json_text(const nlohmann::ordered_json& json)
{
	// Indent -1 keeps the text on one line, with line breaks inside strings escaped, which the
	// stream needs because it sends the event as a single data: line. Bytes that are not valid
	// UTF-8 become replacement characters; the default handler would throw on them.
	return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

HttpAnswer json_answer(int status, const nlohmann::ordered_json& json)
{
	return HttpAnswer(status, "application/json", json_text(json));
}

HttpAnswer error_answer(int status, const std::string& message)
{
	CReleasedJson json(nlohmann::ordered_json::object());
	(*json)["error"] = message;
	return json_answer(status, *json);
}

// How long a stream's client may leave sent data untaken before the
// stream is dropped.
const bigtime_t kStallPatience = 3000000;

HttpAnswer asset_answer(std::string_view body, const char* type)
{
	HttpAnswer answer(200, type, std::string(body));
	answer.headers.emplace_back("Content-Security-Policy",
		"default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'");
	return answer;
}

// The tree's node at `path` as JSON, `depth` levels down; false when no
// node has that path.
bool tree_at(CCounterTree& tree, const std::string& path, int depth, nlohmann::ordered_json& json)
{
	// A fresh tree of the request's own, so that it shows the teams of now.
	// The tick goes on meanwhile: the kits answer several threads at once,
	// and this tree shares no node with the tick.
	CPointerList<IPerformanceCounter> roots;
	tree.Namespace()->EnumChildren("/", &roots);
	if (path == "/") {
		json = json_object(4);
		json["path"] = "/";
		json["name"] = "";
		json["display_name"] = "/";
		nlohmann::ordered_json& children = json["children"] = nlohmann::ordered_json::array();
		for (int32 i = 0; depth != 0 && i < roots.CountItems(); i++) {
			if (auto* root = static_cast<IPerformanceCounter*>(roots.ItemAt(i)))
				children.push_back(tree_json(root, 0, depth));
		}
		return true;
	}
	std::vector<std::string> wanted = split_counter_path(path);
	IPerformanceCounter* node = nullptr;
	for (int32 i = 0; node == nullptr && i < roots.CountItems(); i++) {
		auto* root = static_cast<IPerformanceCounter*>(roots.ItemAt(i));
		if (root != nullptr && !wanted.empty() && wanted[0] == root->InternalName())
			node = root;
	}
	for (size_t level = 1; node != nullptr && level < wanted.size(); level++) {
		IPerformanceCounter* found = nullptr;
		for (long i = 0; found == nullptr && i < node->CountChildren(); i++) {
			IPerformanceCounter* child = node->ChildAt(i);
			if (child != nullptr && wanted[level] == child->InternalName())
				found = child;
		}
		node = found;
	}
	if (node == nullptr)
		return false;
	json = tree_json(node, -1, depth);
	return true;
}

// Holds one of a bounded number of places while it lives.
class CPlace {
public:
	CPlace(std::atomic<size_t>& taken, size_t most) :
		fTaken(taken),
		fHeld(++fTaken <= most)
	{
	}
	~CPlace() { fTaken--; }
	CPlace(const CPlace&) = delete;
	CPlace& operator=(const CPlace&) = delete;
	bool Held() const { return fHeld; }

private:
	std::atomic<size_t>& fTaken;
	bool fHeld;
};

} // namespace

struct CServeServer::Published {
	~Published() { release_json(tick.readings); }

	ServedTick tick;
	std::string event;
	// Made by the first scrape of the tick that asks for each, for all: the
	// tick pays nothing for a text no one reads. A lock rather than
	// std::call_once: memory short in the making throws, and an exception
	// through the C library's once frames aborts when the unwinder cannot be
	// loaded for want of memory.
	mutable std::mutex textLock;
	mutable bool metricsMade = false;
	mutable std::string metrics;
	mutable bool gzipMade = false;
	mutable std::string metricsGzip;
};

struct CServeServer::TreeAnswer {
	uint64_t sequence;
	std::string query;
	HttpAnswer answer;
};

CServeServer::CServeServer(CCounterTree& tree, ServeOptions options) :
	fTree(tree),
	fOptions(std::move(options)),
	fSampler(tree, fOptions.selection),
	fHosts(fOptions.host, fOptions.allowedHosts)
{
}

CServeServer::~CServeServer()
{
	// The threads use this object's members, and destroying a std::thread that is still joinable
	// ends the process, so both must be joined first.
	Stop();
}

std::shared_ptr<const CServeServer::Published> CServeServer::_Current()
{
	std::lock_guard<std::mutex> hold(fPublishLock);
	return fCurrent;
}

void CServeServer::_Publish(ServedTick tick)
{
	auto published = std::make_shared<Published>();
	published->event = json_text(*CReleasedJson(tick_event(tick, fOptions.selection.tableTeams)));
	fHistory.Add(tick, fOptions.selection.tableTeams);
	published->tick = std::move(tick);
	{
		std::lock_guard<std::mutex> hold(fPublishLock);
		fCurrent = std::move(published);
	}
	fHttp.Wake();
}

void CServeServer::_TickLoop()
{
	using Clock = std::chrono::steady_clock;
	const auto interval = std::chrono::microseconds(
		static_cast<int64_t>(std::llround(fOptions.intervalSeconds * 1e6)));
	ServeHealth health;
	auto planned = Clock::now() + interval;
	for (;;) {
		{
			std::unique_lock<std::mutex> hold(fStopLock);
			if (fStopWake.wait_until(hold, planned, [this] { return fStopping.load(); }))
				return;
		}
		auto began = Clock::now();
		// Its making is tried whole: even an empty tick takes memory.
		std::optional<ServedTick> tick;
		try {
			tick.emplace(fSampler.Tick());
		} catch (const std::bad_alloc&) {
			// Memory short for a tick: the last one stays served, and the
			// next is tried at its time.
			planned = std::max(planned + interval, Clock::now());
			CMemoryReserve::Refill();
			continue;
		}
		auto took = Clock::now() - began;
		health.ticks++;
		health.tickSeconds = std::chrono::duration<double>(took).count();
		health.lateSeconds = std::chrono::duration<double>(began - planned).count();
		if (took > interval)
			health.overruns++;
		health.teamsSampled = tick->health.teamsSampled;
		health.teamsExported = tick->health.teamsExported;
		tick->health = health;
		try {
			_Publish(std::move(*tick));
		} catch (const std::bad_alloc&) {
		}
		CMemoryReserve::Refill();
		// A slow tick is not made up for with a burst of quick ones.
		planned = std::max(planned + interval, Clock::now());
	}
}

std::optional<HttpAnswer> CServeServer::_Refusal(const HttpRequest& request)
{
	if (request.method != "GET" && request.method != "HEAD") {
		HttpAnswer answer = error_answer(405, "only GET and HEAD are served");
		answer.headers.emplace_back("Allow", "GET, HEAD");
		return answer;
	}
	if (request.hasBody)
		return error_answer(413, "a GET request has no body");
	if (!fHosts.Allows(request.Header("Host")))
		return error_answer(421, "this server does not answer to that Host (see --allow-host)");
	if (fAuth) {
		bigtime_t wait = fBackoff.Wait(request.client, steady_microseconds());
		if (wait > 0) {
			HttpAnswer answer = error_answer(429, "too many failed attempts: wait");
			answer.headers.emplace_back("Retry-After", std::to_string((wait + 999999) / 1000000));
			return answer;
		}
		const bool offered = request.HasHeader("Authorization");
		if (!offered || !fAuth->Allows(request.Header("Authorization"))) {
			// A browser's first request offers nothing: that is no attempt.
			if (offered)
				fBackoff.Failed(request.client, steady_microseconds());
			HttpAnswer answer = error_answer(401, "authentication required");
			answer.headers.emplace_back("WWW-Authenticate", "Basic realm=\"vantora\"");
			return answer;
		}
		fBackoff.Succeeded(request.client);
	} else if (fOptions.exposure == Exposure::kMetrics && request.path != "/metrics") {
		return error_answer(403, "only /metrics is served here (see --expose)");
	}
	return std::nullopt;
}

HttpAnswer CServeServer::_Handle(const HttpRequest& request)
{
	static const std::map<std::string, Route> kRoutes = {
		{"/metrics", &CServeServer::_Metrics},
		{"/api/values", &CServeServer::_Values},
		{"/api/tree", &CServeServer::_Tree},
		{"/api/stream", &CServeServer::_Stream},
		{"/api/history", &CServeServer::_History},
		{"/", &CServeServer::_Page},
		{"/page.js", &CServeServer::_PageScript},
		{"/chart.js", &CServeServer::_ChartScript},
	};
	std::optional<HttpAnswer> refusal = _Refusal(request);
	auto route = kRoutes.find(request.path);
	HttpAnswer answer;
	if (refusal) {
		answer = std::move(*refusal);
	} else {
		answer = route != kRoutes.end() ? (this->*route->second)(request)
										: error_answer(404, "no such page");
	}
	answer.headers.emplace_back("X-Content-Type-Options", "nosniff");
	{
		std::lock_guard<std::mutex> hold(fRequestLock);
		fRequests[{route != kRoutes.end() ? route->first : "other", answer.status}]++;
	}
	CMemoryReserve::Refill();
	return answer;
}

HttpAnswer CServeServer::_Metrics(const HttpRequest& request)
{
	auto current = _Current();
	std::unique_lock<std::mutex> making(current->textLock);
	if (!current->metricsMade) {
		RequestCounts requests;
		{
			std::lock_guard<std::mutex> hold(fRequestLock);
			requests = fRequests;
		}
		current->metrics = metrics_text(current->tick, fStreams, requests);
		current->metricsMade = true;
	}
	if (!accepts_gzip(request.Header("Accept-Encoding"))) {
		making.unlock();
		HttpAnswer answer(200, kMetricsContentType,
			std::shared_ptr<const std::string>(current, &current->metrics));
		answer.headers.emplace_back("Vary", "Accept-Encoding");
		return answer;
	}
	if (!current->gzipMade) {
		current->metricsGzip = gzip_text(current->metrics);
		current->gzipMade = true;
	}
	making.unlock();
	HttpAnswer answer(200, kMetricsContentType,
		std::shared_ptr<const std::string>(current, &current->metricsGzip));
	answer.headers.emplace_back("Content-Encoding", "gzip");
	answer.headers.emplace_back("Vary", "Accept-Encoding");
	return answer;
}

HttpAnswer CServeServer::_Values(const HttpRequest& request)
{
	auto current = _Current();
	const std::vector<std::vector<std::string>> patterns = value_patterns(request.Params("path"));
	CReleasedJson values(nlohmann::ordered_json::array());
	for (const auto& reading : current->tick.readings) {
		std::vector<std::string> path = split_counter_path(reading["path"].get<std::string>());
		bool wanted = patterns.empty()
			|| std::any_of(patterns.begin(), patterns.end(),
				[&](const auto& pattern) { return path_matches(pattern, path); });
		if (wanted)
			values->push_back(reading);
	}
	if (values->empty() && !patterns.empty())
		return error_answer(404, "no value of the last tick has that path");
	CReleasedJson answer(json_object(3));
	(*answer)["time"] = iso_time(current->tick.time);
	(*answer)["sequence"] = current->tick.sequence;
	(*answer)["values"] = std::move(*values);
	return json_answer(200, *answer);
}

HttpAnswer CServeServer::_Tree(const HttpRequest& request)
{
	std::vector<std::string> paths = request.Params("path");
	std::vector<std::string> depths = request.Params("depth");
	const std::string path = paths.empty() ? "/" : paths[0];
	int depth = -1;
	if (!depths.empty() && !parse_depth(depths[0], depth))
		return error_answer(400, "depth is a number from 0 to 64");
	// The same question within one tick gets the same answer, built once.
	const uint64_t sequence = _Current()->tick.sequence;
	const std::string query = std::to_string(depth) + " " + path;
	{
		std::lock_guard<std::mutex> hold(fTreeLock);
		if (fLastTree && fLastTree->sequence == sequence && fLastTree->query == query)
			return fLastTree->answer;
	}
	// Each tree being built holds the whole tree's JSON: a bound on how
	// many at once is a bound on memory.
	CPlace place(fTreesBuilding, fOptions.maxTreesAtOnce);
	if (!place.Held()) {
		HttpAnswer busy = error_answer(503, "too many trees being built: try again");
		busy.headers.emplace_back("Retry-After", "1");
		return busy;
	}
	std::shared_ptr<TreeAnswer> built;
	{
		CReleasedJson json;
		if (!tree_at(fTree, path, depth, *json))
			return error_answer(404, "no counter at path \"" + path + "\"");
		built = std::make_shared<TreeAnswer>(TreeAnswer{sequence, query, json_answer(200, *json)});
	}
	// The whole tree's JSON takes some ten times its text, freed now on
	// whichever thread's heap built it: given back, so that builds on each
	// of the threads do not keep as many peaks.
	malloc_trim(0);
	std::lock_guard<std::mutex> hold(fTreeLock);
	fLastTree = built;
	return built->answer;
}

HttpAnswer CServeServer::_Stream(const HttpRequest& request)
{
	if (++fStreams > fOptions.maxStreams) {
		fStreams--;
		HttpAnswer busy = error_answer(503, "too many streams open");
		busy.headers.emplace_back("Retry-After", "5");
		return busy;
	}
	HttpAnswer answer(200, "text/event-stream");
	answer.headers.emplace_back("Cache-Control", "no-store");
	auto sent = std::make_shared<uint64_t>(0);
	auto stall = std::make_shared<CConnectionStall>(request.socket, kStallPatience);
	answer.stream = [this, sent, stall](std::string& chunk) {
		// Looked at every tick: past the kernel's buffers, the write makes
		// no progress and the adapter's timeout ends the stream too.
		if (fStopping || stall->Stalled(steady_microseconds()))
			return false;
		auto current = _Current();
		if (current->tick.sequence != *sent) {
			*sent = current->tick.sequence;
			chunk = "id: " + std::to_string(*sent) + "\nevent: tick\ndata: " + current->event
				+ "\n\n";
		}
		return true;
	};
	answer.streamEnded = [this] { fStreams--; };
	return answer;
}

HttpAnswer CServeServer::_History(const HttpRequest& request)
{
	const double now
		= std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
			  .count();
	double bounds[2] = {now - CTickHistory::kKeptSeconds, now};
	const char* names[2] = {"from", "to"};
	for (int i = 0; i < 2; i++) {
		std::vector<std::string> given = request.Params(names[i]);
		if (given.empty())
			continue;
		if (!parse_history_time(given[0], now, bounds[i]))
			return error_answer(400,
				std::string(names[i]) + " is seconds since the epoch, or before now when negative");
	}
	if (bounds[1] - bounds[0] > kMostHistorySeconds)
		return error_answer(400, "from and to are at most 31 days apart");
	const auto patterns = value_patterns(request.Params("path"));
	if (patterns.empty())
		return error_answer(400, "path is needed: a tree path, \"*\" matching any name");

	// The ring's ticks, and the recorder's before its oldest and of the
	// paths it does not keep. Its oldest is taken first: a tick dropped in
	// between leaves a gap, never a point out of order.
	const double ringStart = fHistory.OldestTime().value_or(INFINITY);
	std::vector<HistorySeries> kept = fHistory.Series(patterns, bounds[0], bounds[1]);
	RecordHistory recorded;
	if (!fOptions.historyFolder.empty()) {
		// Each holds a decoded block and its averages: a bound on how many
		// at once is a bound on memory and on the disk's work.
		CPlace place(fHistoriesReading, fOptions.maxHistoriesAtOnce);
		if (!place.Held()) {
			HttpAnswer busy = error_answer(503, "too many histories being read: try again");
			busy.headers.emplace_back("Retry-After", "1");
			return busy;
		}
		recorded = record_history(fOptions.historyFolder, patterns, bounds[0],
			std::nextafter(bounds[1], INFINITY), {ringStart, &CTickHistory::Keeps});
	}
	std::map<std::string, size_t> joined;
	for (size_t i = 0; i < recorded.series.size(); i++)
		joined.emplace(recorded.series[i].path, i);
	for (HistorySeries& found : kept) {
		auto known = joined.find(found.path);
		if (known == joined.end()) {
			joined.emplace(found.path, recorded.series.size());
			recorded.series.push_back(std::move(found));
			continue;
		}
		auto& points = recorded.series[known->second].points;
		points.insert(points.end(), found.points.begin(), found.points.end());
	}

	// Filled in place, so that memory short midway leaves it safe to release.
	CReleasedJson series(nlohmann::ordered_json::array());
	for (const HistorySeries& found : recorded.series) {
		nlohmann::ordered_json& one = series->emplace_back(json_object(2));
		one["path"] = found.path;
		nlohmann::ordered_json& points = one["points"] = nlohmann::ordered_json::array();
		for (const auto& [time, value] : found.points) {
			nlohmann::ordered_json& point = points.emplace_back(nlohmann::ordered_json::array());
			point.push_back(time);
			point.push_back(value);
		}
	}
	CReleasedJson warnings(nlohmann::ordered_json::array());
	for (const std::string& warning : recorded.warnings)
		warnings->push_back(warning);
	CReleasedJson answer(json_object(5));
	(*answer)["from"] = bounds[0];
	(*answer)["to"] = bounds[1];
	(*answer)["series"] = std::move(*series);
	if (!warnings->empty())
		(*answer)["warnings"] = std::move(*warnings);
	if (recorded.seriesLeftOut)
		(*answer)["series_left_out"] = true;
	return json_answer(200, *answer);
}

HttpAnswer CServeServer::_Page(const HttpRequest&)
{
	return asset_answer(page_html(), "text/html; charset=utf-8");
}

HttpAnswer CServeServer::_PageScript(const HttpRequest&)
{
	return asset_answer(page_script(), "text/javascript; charset=utf-8");
}

HttpAnswer CServeServer::_ChartScript(const HttpRequest&)
{
	return asset_answer(chart_script(), "text/javascript; charset=utf-8");
}

bool CServeServer::Start(std::string& error)
{
	if (fOptions.web.Auth())
		fAuth = std::make_unique<CBasicAuth>(fOptions.web.users);
	int listener = fOptions.listener;
	fOptions.listener = -1;
	if (listener < 0)
		listener = listen_socket(fOptions.host, fOptions.port, error);
	if (listener < 0)
		return false;
	fPort = bound_port(listener);

	// The first values come one interval later; until then every reader
	// gets the totals that need no interval.
	_Publish(ServedTick());
	// Its threads and their descriptors before the sampler's first files.
	if (!fHttp.Start(
			listener, fOptions.limits, fOptions.web.tls,
			[this](const HttpRequest& request) { return _Handle(request); }, error))
		return false;
	_Publish(fSampler.Start());
	fTickThread = std::thread([this] { _TickLoop(); });
	return true;
}

void CServeServer::Stop()
{
	fStopping = true;
	{
		std::lock_guard<std::mutex> hold(fStopLock);
	}
	fStopWake.notify_all();
	// The port first: a tick that is stuck must not keep it.
	fHttp.Stop();
	if (fTickThread.joinable())
		fTickThread.join();
}

} // namespace vantora::host
