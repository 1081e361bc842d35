// `vantora serve`: samples on its own tick and serves the last tick's
// results over HTTP, never sampling for a request, so a slow or stuck
// client never delays a tick.
#ifndef VANTORA_HOST_SERVE_SERVE_SERVER_H
#define VANTORA_HOST_SERVE_SERVE_SERVER_H

#include "host/serve/ServeSampler.h"
#include "host/serve/WebConfig.h"
#include "host/serve/WorkerPool.h"

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace vantora::host {

struct ServeOptions {
	std::string host = "127.0.0.1";
	int port = 9631; // 0: any free port
	double intervalSeconds = 5;
	ServeSelection selection;
	WebConfig web;
	size_t workers = 8;
	size_t maxStreams = 64;
	int timeoutSeconds = 5; // reading a request, writing any part of an answer
};

// Whether `host` reaches only this machine.
bool is_loopback(const std::string& host);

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

	void _Route();
	void _TickLoop();
	void _Publish(ServedTick tick);
	std::shared_ptr<const Published> _Current();

	CCounterTree& fTree;
	ServeOptions fOptions;
	CServeSampler fSampler; // the tick thread's alone; Start runs before it
	std::unique_ptr<httplib::Server> fServer;
	std::atomic<CWorkerPool*> fPool{nullptr}; // owned by fServer while it listens
	std::unique_ptr<CBasicAuth> fAuth;
	int fPort = -1;
	std::thread fHttpThread;
	std::thread fTickThread;
	std::mutex fPublishLock;
	std::condition_variable fPublished;
	std::shared_ptr<const Published> fCurrent;
	std::atomic<bool> fStopping{false};
	std::mutex fStopLock;
	std::condition_variable fStopWake;
};

} // namespace vantora::host

#endif
