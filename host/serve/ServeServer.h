// `vantora serve`: samples on its own tick and serves the last tick's
// results over HTTP, never sampling for a request, so a slow or stuck
// client never delays a tick.
#ifndef VANTORA_HOST_SERVE_SERVE_SERVER_H
#define VANTORA_HOST_SERVE_SERVE_SERVER_H

#include "host/serve/AuthBackoff.h"
#include "host/serve/BasicAuth.h"
#include "host/serve/HostCheck.h"
#include "host/serve/HttpAdapter.h"
#include "host/serve/MetricsText.h"
#include "host/serve/ServeSampler.h"
#include "host/serve/TickHistory.h"
#include "host/serve/WebConfig.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace vantora::host {

// What clients without credentials are served.
enum class Exposure {
	kMetrics, // /metrics alone
	kAll, // the API and the page too
};

struct ServeOptions {
	std::string host = "127.0.0.1";
	int port = 9631; // 0: any free port
	int listener = -1; // a socket already listening on host:port, else Start binds one
	double intervalSeconds = 5;
	ServeSelection selection;
	WebConfig web;
	Exposure exposure = Exposure::kAll;
	std::vector<std::string> allowedHosts; // Host header names besides the usual
	size_t maxStreams = 64;
	size_t maxTreesAtOnce = 2;
	HttpLimits limits;
	// A recorder's folder that answers history older than the ring; none
	// when empty.
	std::string historyFolder;
	size_t maxHistoriesAtOnce = 2;
};

class CServeServer {
public:
	CServeServer(CCounterTree& tree, ServeOptions options);
	~CServeServer();

	CServeServer(const CServeServer&) = delete;
	CServeServer& operator=(const CServeServer&) = delete;

	// Binds, takes the first tick and starts serving; false, with `error`.
	bool Start(std::string& error);
	int Port() const { return fPort; }
	void Stop();

private:
	struct Published;
	struct TreeAnswer;
	using Route = HttpAnswer (CServeServer::*)(const HttpRequest& request);

	HttpAnswer _Handle(const HttpRequest& request);
	// A refusal before any page is looked at, or nothing.
	std::optional<HttpAnswer> _Refusal(const HttpRequest& request);
	HttpAnswer _Metrics(const HttpRequest& request);
	HttpAnswer _Values(const HttpRequest& request);
	HttpAnswer _Tree(const HttpRequest& request);
	HttpAnswer _Stream(const HttpRequest& request);
	HttpAnswer _History(const HttpRequest& request);
	HttpAnswer _Page(const HttpRequest& request);
	HttpAnswer _PageScript(const HttpRequest& request);
	HttpAnswer _ChartScript(const HttpRequest& request);

	void _TickLoop();
	void _Publish(ServedTick tick);
	std::shared_ptr<const Published> _Current();

	CCounterTree& fTree;
	ServeOptions fOptions;
	CServeSampler fSampler; // the tick thread's alone; Start runs before it
	CHostCheck fHosts;
	std::unique_ptr<CBasicAuth> fAuth;
	CAuthBackoff fBackoff;
	CHttpAdapter fHttp;
	int fPort = -1;
	std::thread fTickThread;
	std::mutex fPublishLock;
	std::shared_ptr<const Published> fCurrent;
	CTickHistory fHistory;
	std::mutex fRequestLock;
	RequestCounts fRequests;
	std::atomic<size_t> fStreams{0};
	std::atomic<size_t> fTreesBuilding{0};
	std::atomic<size_t> fHistoriesReading{0};
	std::mutex fTreeLock;
	std::shared_ptr<const TreeAnswer> fLastTree; // the last one built, shared by its tick
	std::atomic<bool> fStopping{false};
	std::mutex fStopLock;
	std::condition_variable fStopWake;
};

} // namespace vantora::host

#endif
