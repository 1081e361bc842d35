// The server's threads: a fixed number for ordinary requests, and streams
// apart. A request that turns into a stream hands its worker over to the
// stream and a new worker takes its place, so open streams never use up
// the workers that ordinary requests need; streams have a cap of their own.
#ifndef VANTORA_HOST_SERVE_WORKER_POOL_H
#define VANTORA_HOST_SERVE_WORKER_POOL_H

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace vantora::host {

class CWorkerPool : public httplib::TaskQueue {
public:
	CWorkerPool(size_t workers, size_t maxStreams);
	~CWorkerPool() override;

	void enqueue(std::function<void()> job) override;
	void shutdown() override;

	// Called on a worker by a request that becomes a stream: false when the
	// streams are at their cap.
	bool BecomeStream();
	size_t Streams();

private:
	struct Worker {
		std::thread thread;
		bool done = false;
	};

	void _Start();
	void _Run(Worker* self);

	const size_t fWorkers;
	const size_t fMaxStreams;
	std::mutex fLock;
	std::condition_variable fWake;
	std::deque<std::function<void()>> fJobs;
	std::list<Worker> fThreads;
	size_t fStreams = 0;
	bool fStopping = false;
};

} // namespace vantora::host

#endif
