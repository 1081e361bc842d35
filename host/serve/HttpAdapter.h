// The server's HTTP/1.1 side, apart from what it serves: connections, their
// limits and deadlines, TLS, and the parsing of requests. Everything else of
// the server sees requests and answers as below, whatever library is under.
#ifndef VANTORA_HOST_SERVE_HTTP_ADAPTER_H
#define VANTORA_HOST_SERVE_HTTP_ADAPTER_H

#include "host/serve/TlsFiles.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vantora::host {

struct HttpRequest {
	std::string method;
	std::string path; // decoded, without the query
	std::vector<std::pair<std::string, std::string>> query; // decoded, in order
	std::vector<std::pair<std::string, std::string>> headers;
	std::string client; // the peer's address, without its port
	int socket = -1; // the connection's, to look at its state: never read nor written
	bool hasBody = false;

	// The first header of that name (any case); empty when there is none.
	std::string Header(const std::string& name) const;
	bool HasHeader(const std::string& name) const;
	std::vector<std::string> Params(const std::string& name) const;
	bool HasParam(const std::string& name) const { return !Params(name).empty(); }
};

// What a stream sends next: false ends it; true with nothing in `chunk`
// waits for the next Wake of the adapter.
using HttpStream = std::function<bool(std::string& chunk)>;

struct HttpAnswer {
	HttpAnswer() = default;
	HttpAnswer(int status, std::string type, std::string body = std::string()) :
		status(status),
		type(std::move(type)),
		body(std::make_shared<const std::string>(std::move(body)))
	{
	}
	// A body many answers share, as a tick's: no copy per client.
	HttpAnswer(int status, std::string type, std::shared_ptr<const std::string> body) :
		status(status),
		type(std::move(type)),
		body(std::move(body))
	{
	}

	int status = 200;
	std::string type;
	std::shared_ptr<const std::string> body;
	std::vector<std::pair<std::string, std::string>> headers;
	HttpStream stream; // set: the body is streamed, `body` unused
	// Run when the connection of a stream ends, whatever ended it.
	std::function<void()> streamEnded;
};

// Runs on one of the adapter's threads with a whole request: it is never
// called for a request that did not arrive whole within the deadline.
using HttpHandler = std::function<HttpAnswer(const HttpRequest& request)>;

struct HttpLimits {
	int requestSeconds = 5; // a whole request, from its first byte or the previous answer
	int idleSeconds = 5; // an answer's write making no progress
	size_t connections = 512;
	size_t connectionsPerClient = 128;
	size_t threads = 8; // each moves the bytes of its connections and runs their handlers
};

class CHttpAdapter {
public:
	CHttpAdapter();
	~CHttpAdapter();

	CHttpAdapter(const CHttpAdapter&) = delete;
	CHttpAdapter& operator=(const CHttpAdapter&) = delete;

	// Serves on `listener`, a bound and listening socket it then owns, with
	// TLS when `tls` holds a certificate; false, with `error`.
	bool Start(int listener, const HttpLimits& limits, const TlsFiles& tls, HttpHandler handler,
		std::string& error);
	// Gives every waiting stream a turn.
	void Wake();
	// Closes the listener and every connection; returns once none is served.
	void Stop();

private:
	struct State;
	std::unique_ptr<State> fState;
};

} // namespace vantora::host

#endif
