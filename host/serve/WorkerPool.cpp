/*
 * Runs queued jobs on threads that share one queue, one lock and one condition variable. A job
 * that calls BecomeStream marks its thread, and a fresh worker starts at once to fill the gap;
 * when that job returns, the marked thread leaves the pool. Shutdown lets the queue drain, then
 * joins every thread.
 */
#include "host/serve/WorkerPool.h"

namespace vantora::host {

namespace {

// The worker the calling thread is, if any: a stream belongs to the thread.
thread_local bool tIsStream = false;
thread_local bool tIsWorker = false;

} // namespace

CWorkerPool::CWorkerPool(size_t workers, size_t maxStreams) :
	fWorkers(workers),
	fMaxStreams(maxStreams)
{
	std::lock_guard<std::mutex> hold(fLock);
	for (size_t i = 0; i < fWorkers; i++)
		_Start();
}

CWorkerPool::~CWorkerPool()
{
	shutdown();
}

void CWorkerPool::_Start()
{
	// A list keeps its elements in place, so the pointer given to the thread stays valid while
	// others come and go. Callers hold fLock.
	fThreads.emplace_back();
	Worker* worker = &fThreads.back();
	worker->thread = std::thread([this, worker] { _Run(worker); });
}

void CWorkerPool::enqueue(std::function<void()> job)
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		fJobs.push_back(std::move(job));
	}
	fWake.notify_one();
}

void CWorkerPool::_Run(Worker* self)
{
	tIsWorker = true;
	std::unique_lock<std::mutex> hold(fLock);
	for (;;) {
		fWake.wait(hold, [this] { return !fJobs.empty() || fStopping; });
		// Stopping alone does not end a worker: jobs still queued are run first.
		if (fJobs.empty())
			break;
		std::function<void()> job = std::move(fJobs.front());
		fJobs.pop_front();
		hold.unlock();
		job();
		hold.lock();
		if (tIsStream) {
			// Its place was taken when it became a stream.
			tIsStream = false;
			fStreams--;
			break;
		}
	}
	self->done = true;
	// Threads that ended are joined by the next one to start, or at the end.
	for (auto it = fThreads.begin(); it != fThreads.end();) {
		// A leaving worker joins those that finished before it, but not itself. They set done
		// under fLock, so they no longer need the lock held here.
		if (it->done && &*it != self && it->thread.joinable()) {
			it->thread.join();
			it = fThreads.erase(it);
		} else {
			++it;
		}
	}
}

bool CWorkerPool::BecomeStream()
{
	std::lock_guard<std::mutex> hold(fLock);
	// Off a worker this gives false; a repeated call from a stream gives true without counting it
	// twice.
	if (!tIsWorker || tIsStream)
		return tIsStream;
	if (fStreams >= fMaxStreams || fStopping)
		return false;
	tIsStream = true;
	fStreams++;
	_Start();
	return true;
}

size_t CWorkerPool::Streams()
{
	std::lock_guard<std::mutex> hold(fLock);
	return fStreams;
}

void CWorkerPool::shutdown()
{
	{
		std::lock_guard<std::mutex> hold(fLock);
		if (fStopping && fThreads.empty())
			return;
		fStopping = true;
	}
	fWake.notify_all();
	for (;;) {
		std::thread thread;
		{
			std::lock_guard<std::mutex> hold(fLock);
			for (Worker& worker : fThreads) {
				if (worker.thread.joinable()) {
					// Moved out so the join happens without fLock, which the worker needs to
					// finish.
					thread = std::move(worker.thread);
					break;
				}
			}
			if (!thread.joinable()) {
				fThreads.clear();
				return;
			}
		}
		thread.join();
	}
}

} // namespace vantora::host
