#include "host/serve/ServeServer.h"

#include "host/serve/MetricsText.h"
#include "host/serve/PageAssets.h"
#include "host/serve/TickEvent.h"

#include "host/core/Sampler.h"
#include "host/format/NodeFormat.h"

#include "host/serve/ConnectionStall.h"

#include <arpa/inet.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vantora::host {

namespace {

// Names are the system's and may be any bytes; JSON must be UTF-8.
std::string json_text(const nlohmann::ordered_json& json)
{
	return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void answer_json(httplib::Response& response, int status, const nlohmann::ordered_json& json)
{
	response.status = status;
	response.set_content(json_text(json), "application/json");
}

void answer_error(httplib::Response& response, int status, const std::string& message)
{
	answer_json(response, status, {{"error", message}});
}

bool path_matches(const std::vector<std::string>& pattern, const std::vector<std::string>& path)
{
	if (pattern.size() != path.size())
		return false;
	for (size_t i = 0; i < pattern.size(); i++) {
		if (pattern[i] != "*" && pattern[i] != path[i])
			return false;
	}
	return true;
}

// A request's size beyond which it is refused: the URL and each header line
// are bounded by the HTTP library (8 KiB); these bound the whole.
const size_t kMaxHeaderBytes = 16384;
const size_t kMaxHeaders = 64;
const size_t kMaxBody = 0;
// How long a stream's client may leave sent data untaken before the
// stream is dropped.
const bigtime_t kStallPatience = 3000000;

} // namespace

struct CServeServer::Published {
	ServedTick tick;
	std::string metrics;
	std::string event;
};

bool is_loopback(const std::string& host)
{
	if (host == "localhost")
		return true;
	in_addr v4;
	if (inet_pton(AF_INET, host.c_str(), &v4) == 1)
		return (ntohl(v4.s_addr) >> 24) == 127;
	in6_addr v6;
	if (inet_pton(AF_INET6, host.c_str(), &v6) == 1)
		return IN6_IS_ADDR_LOOPBACK(&v6);
	return false;
}

CServeServer::CServeServer(CCounterTree& tree, ServeOptions options) :
	fTree(tree),
	fOptions(std::move(options)),
	fSampler(tree, fOptions.selection)
{
}

CServeServer::~CServeServer()
{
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
	CWorkerPool* pool = fPool;
	published->metrics = metrics_text(tick, pool != nullptr ? pool->Streams() : 0);
	published->event = json_text(tick_event(tick, fOptions.selection.tableTeams));
	published->tick = std::move(tick);
	{
		std::lock_guard<std::mutex> hold(fPublishLock);
		fCurrent = std::move(published);
	}
	fPublished.notify_all();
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
		ServedTick tick = fSampler.Tick();
		auto took = Clock::now() - began;
		health.ticks++;
		health.tickSeconds = std::chrono::duration<double>(took).count();
		health.lateSeconds = std::chrono::duration<double>(began - planned).count();
		if (took > interval)
			health.overruns++;
		health.teamsSampled = tick.health.teamsSampled;
		health.teamsExported = tick.health.teamsExported;
		tick.health = health;
		_Publish(std::move(tick));
		// A slow tick is not made up for with a burst of quick ones.
		planned = std::max(planned + interval, Clock::now());
	}
}

void CServeServer::_Route()
{
	httplib::Server& server = *fServer;
	server.set_pre_routing_handler(
		[this](const httplib::Request& request, httplib::Response& response) {
			if (request.method != "GET" && request.method != "HEAD") {
				response.set_header("Allow", "GET, HEAD");
				answer_error(response, 405, "only GET and HEAD are served");
				return httplib::Server::HandlerResponse::Handled;
			}
			size_t headerBytes = request.target.size();
			for (const auto& [name, value] : request.headers)
				headerBytes += name.size() + value.size() + 4;
			if (request.headers.size() > kMaxHeaders || headerBytes > kMaxHeaderBytes) {
				answer_error(response, 431, "request headers too large");
				return httplib::Server::HandlerResponse::Handled;
			}
			if (!request.body.empty()) {
				answer_error(response, 413, "a GET request has no body");
				return httplib::Server::HandlerResponse::Handled;
			}
			if (fAuth && !fAuth->Allows(request.get_header_value("Authorization"))) {
				response.set_header("WWW-Authenticate", "Basic realm=\"vantora\"");
				answer_error(response, 401, "authentication required");
				return httplib::Server::HandlerResponse::Handled;
			}
			response.set_header("X-Content-Type-Options", "nosniff");
			return httplib::Server::HandlerResponse::Unhandled;
		});
	server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
		if (response.body.empty()) {
			answer_error(
				response, response.status, response.status == 404 ? "no such page" : "bad request");
		}
	});

	server.Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
		auto current = _Current();
		response.set_content(current->metrics, kMetricsContentType);
	});
	server.Get("/api/values", [this](const httplib::Request& request, httplib::Response& response) {
		auto current = _Current();
		std::vector<std::vector<std::string>> patterns;
		for (size_t i = 0; i < request.get_param_value_count("path"); i++)
			patterns.push_back(split_counter_path(request.get_param_value("path", i)));
		nlohmann::ordered_json values = nlohmann::ordered_json::array();
		for (const auto& reading : current->tick.readings) {
			std::vector<std::string> path = split_counter_path(reading["path"].get<std::string>());
			bool wanted = patterns.empty()
				|| std::any_of(patterns.begin(), patterns.end(),
					[&](const auto& pattern) { return path_matches(pattern, path); });
			if (wanted)
				values.push_back(reading);
		}
		if (values.empty() && !patterns.empty()) {
			answer_error(response, 404, "no value of the last tick has that path");
			return;
		}
		answer_json(response, 200,
			{{"time", iso_time(current->tick.time)}, {"sequence", current->tick.sequence},
				{"values", values}});
	});
	server.Get("/api/tree", [this](const httplib::Request& request, httplib::Response& response) {
		std::string path = request.has_param("path") ? request.get_param_value("path") : "/";
		int depth = -1;
		if (request.has_param("depth")) {
			const std::string text = request.get_param_value("depth");
			char* end = nullptr;
			long value = strtol(text.c_str(), &end, 10);
			if (text.empty() || *end != '\0' || value < 0 || value > 64) {
				answer_error(response, 400, "depth is a number from 0 to 64");
				return;
			}
			depth = static_cast<int>(value);
		}
		nlohmann::ordered_json json;
		{
			// A fresh tree of the request's own, so that it shows the teams
			// of now. The tick goes on meanwhile: the kits answer several
			// threads at once, and this tree shares no node with the tick.
			CPointerList<IPerformanceCounter> roots;
			fTree.Namespace()->EnumChildren("/", &roots);
			if (path == "/") {
				json = {{"path", "/"}, {"name", ""}, {"display_name", "/"}};
				nlohmann::ordered_json children = nlohmann::ordered_json::array();
				for (int32 i = 0; depth != 0 && i < roots.CountItems(); i++) {
					if (auto* root = static_cast<IPerformanceCounter*>(roots.ItemAt(i)))
						children.push_back(tree_json(root, 0, depth));
				}
				json["children"] = children;
			} else {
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
				if (node == nullptr) {
					answer_error(response, 404, "no counter at path \"" + path + "\"");
					return;
				}
				json = tree_json(node, -1, depth);
			}
		}
		answer_json(response, 200, json);
	});
	server.Get("/api/stream", [this](const httplib::Request& request, httplib::Response& response) {
		if (!fPool.load()->BecomeStream()) {
			response.set_header("Retry-After", "5");
			answer_error(response, 503, "too many streams open");
			return;
		}
		response.set_header("Cache-Control", "no-store");
		auto sent = std::make_shared<uint64_t>(0);
		auto stall = std::make_shared<CConnectionStall>(
			find_connection(
				request.local_addr, request.local_port, request.remote_addr, request.remote_port),
			kStallPatience);
		response.set_chunked_content_provider(
			"text/event-stream", [this, sent, stall](size_t, httplib::DataSink& sink) {
				std::shared_ptr<const Published> current;
				{
					std::unique_lock<std::mutex> hold(fPublishLock);
					// A bounded wait, so that a server that stops is seen.
					fPublished.wait_for(hold, std::chrono::seconds(1),
						[&] { return fStopping.load() || fCurrent->tick.sequence != *sent; });
					current = fCurrent;
				}
				if (fStopping) {
					sink.done();
					return true;
				}
				// Looked at every second, whether or not a tick came.
				if (stall->Stalled(steady_microseconds()))
					return false;
				if (current->tick.sequence == *sent)
					return true;
				*sent = current->tick.sequence;
				std::string event = "id: " + std::to_string(*sent)
					+ "\nevent: tick\ndata: " + current->event + "\n\n";
				// Past the kernel's buffers, a client that stops reading makes
				// this fail after the write timeout, which ends the stream too.
				return sink.write(event.data(), event.size());
			});
	});
	auto asset = [&server](const char* path, std::string_view (*content)(), const char* type) {
		server.Get(path, [content, type](const httplib::Request&, httplib::Response& response) {
			std::string_view body = content();
			response.set_content(body.data(), body.size(), type);
			response.set_header("Content-Security-Policy",
				"default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'");
		});
	};
	asset("/", page_html, "text/html; charset=utf-8");
	asset("/page.js", page_script, "text/javascript; charset=utf-8");
	asset("/chart.js", chart_script, "text/javascript; charset=utf-8");
}

bool CServeServer::Start(std::string& error)
{
	if (fOptions.web.Tls()) {
		auto server = std::make_unique<httplib::SSLServer>(
			fOptions.web.certFile.c_str(), fOptions.web.keyFile.c_str());
		if (!server->is_valid()) {
			error = "cannot use the TLS certificate " + fOptions.web.certFile + " with the key "
				+ fOptions.web.keyFile;
			return false;
		}
		fServer = std::move(server);
	} else {
		fServer = std::make_unique<httplib::Server>();
	}
	if (fOptions.web.Auth())
		fAuth = std::make_unique<CBasicAuth>(fOptions.web.users);
	fServer->new_task_queue = [this] {
		auto* pool = new CWorkerPool(fOptions.workers, fOptions.maxStreams);
		fPool = pool;
		return pool;
	};
	fServer->set_read_timeout(fOptions.timeoutSeconds, 0);
	fServer->set_write_timeout(fOptions.timeoutSeconds, 0);
	fServer->set_keep_alive_timeout(fOptions.timeoutSeconds);
	fServer->set_keep_alive_max_count(100);
	fServer->set_payload_max_length(kMaxBody);
	_Route();

	// The first values come one interval later; until then every reader
	// gets the totals that need no interval.
	_Publish(fSampler.Start());

	if (fOptions.port == 0)
		fPort = fServer->bind_to_any_port(fOptions.host);
	else
		fPort = fServer->bind_to_port(fOptions.host, fOptions.port) ? fOptions.port : -1;
	if (fPort < 0) {
		error = "cannot listen on " + fOptions.host + ":" + std::to_string(fOptions.port) + ": "
			+ strerror(errno);
		return false;
	}
	fHttpThread = std::thread([this] { fServer->listen_after_bind(); });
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
	fPublished.notify_all();
	if (fTickThread.joinable())
		fTickThread.join();
	if (fServer)
		fServer->stop();
	if (fHttpThread.joinable())
		fHttpThread.join();
}

} // namespace vantora::host
