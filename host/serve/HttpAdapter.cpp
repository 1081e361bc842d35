// The adapter over libmicrohttpd: event-driven threads move the bytes, so a
// slow or idle client costs a socket and never a thread; a thread runs the
// server's handler only with a whole request, and a stream between two
// ticks waits suspended.
#include "host/serve/HttpAdapter.h"

#include <microhttpd.h>

#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <string_view>
#include <thread>

namespace vantora::host {

namespace {

using Clock = std::chrono::steady_clock;

// A request's size beyond which it is refused: the URL and each header line,
// the number of headers and their whole.
const size_t kMostLine = 8192;
const size_t kMostHeaders = 64;
const size_t kMostHeaderBytes = 16384;

bool same_name(const std::string& a, const std::string& b)
{
	return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

std::string address_text(const sockaddr* address)
{
	if (address == nullptr)
		return std::string();
	char text[NI_MAXHOST] = {};
	socklen_t size = address->sa_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
	if (getnameinfo(address, size, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) != 0)
		return std::string();
	// One client, one key, whichever family it came by.
	std::string result = text;
	if (result.rfind("::ffff:", 0) == 0 && result.find('.') != std::string::npos)
		result = result.substr(7);
	return result;
}

// A header field whose value carries a NUL or a control byte other than tab
// is not one a client sends in good faith.
bool clean_field(const char* text, size_t size)
{
	for (size_t i = 0; i < size; i++) {
		unsigned char c = static_cast<unsigned char>(text[i]);
		if ((c < 0x20 && c != '\t') || c == 0x7f)
			return false;
	}
	return true;
}

// A header name is a token: no space before its colon, never empty.
bool token(const char* text, size_t size)
{
	static const std::string_view kMarks = "!#$%&'*+-.^_`|~";
	return size > 0 && std::all_of(text, text + size, [](char c) {
		return isalnum(static_cast<unsigned char>(c)) || kMarks.find(c) != std::string_view::npos;
	});
}

// The library takes a line that begins with a space or tab (obs-fold) as the
// rest of the header before it, and copies that header's name out of the
// request's bytes to grow it: a name that no longer lies before its value
// was folded. A folded line is refused, not joined: a proxy on the way may
// have read it otherwise.
bool folded(const char* key, const char* value)
{
	return value != nullptr
		&& reinterpret_cast<uintptr_t>(value) < reinterpret_cast<uintptr_t>(key);
}

} // namespace

std::string HttpRequest::Header(const std::string& name) const
{
	for (const auto& [key, value] : headers) {
		if (same_name(key, name))
			return value;
	}
	return std::string();
}

bool HttpRequest::HasHeader(const std::string& name) const
{
	return std::any_of(headers.begin(), headers.end(),
		[&](const auto& header) { return same_name(header.first, name); });
}

std::vector<std::string> HttpRequest::Params(const std::string& name) const
{
	std::vector<std::string> values;
	for (const auto& [key, value] : query) {
		if (key == name)
			values.push_back(value);
	}
	return values;
}

struct CHttpAdapter::State {
	// A connection between two requests must send the next whole within
	// the request deadline.
	struct Watch {
		int fd = -1;
		bool waiting = true;
		Clock::time_point deadline;
	};
	struct Exchange {
		HttpRequest request;
		int refusal = 0; // the status of a request refused before the server sees it
		bool queued = false;
		HttpAnswer answer;
	};
	struct Stream {
		State* state = nullptr;
		MHD_Connection* connection = nullptr;
		HttpStream next;
		std::function<void()> ended;
		std::string pending;
		size_t sent = 0;
	};

	MHD_Daemon* daemon = nullptr;
	HttpLimits limits;
	HttpHandler handler;
	std::string certificate;
	std::string key;
	HttpAnswer outOfMemory;

	std::mutex lock;
	std::condition_variable changed;
	std::map<MHD_Connection*, Watch> watches;
	std::vector<MHD_Connection*> suspendedStreams;
	uint64_t wakes = 0;
	bool stopping = false;
	std::thread sweeper;

	void Sweep();
	static MHD_Result Access(void* self, MHD_Connection* connection, const char* url,
		const char* method, const char* version, const char* upload, size_t* uploadSize,
		void** context);
	static void Completed(
		void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode code);
	static void Notify(void* self, MHD_Connection* connection, void** socketContext,
		MHD_ConnectionNotificationCode code);
	static ssize_t Read(void* stream, uint64_t position, char* buffer, size_t size);
	static void Free(void* stream);

	void Arrived(MHD_Connection* connection);
	MHD_Result Take(MHD_Connection* connection, const char* url, const char* method,
		const char* version, size_t* uploadSize, void** context);
	void Answer(Exchange* exchange);
	MHD_Result Queue(MHD_Connection* connection, Exchange* exchange);
};

void CHttpAdapter::State::Arrived(MHD_Connection* connection)
{
	std::lock_guard<std::mutex> hold(lock);
	auto found = watches.find(connection);
	if (found != watches.end())
		found->second.waiting = false;
}

// Closes connections whose request has not come whole by its deadline: the
// library's own timeout starts again at every byte, which lets a client
// that sends one byte a second hold its connection for ever.
void CHttpAdapter::State::Sweep()
{
	std::unique_lock<std::mutex> hold(lock);
	while (!stopping) {
		auto now = Clock::now();
		for (auto& [connection, watch] : watches) {
			if (watch.waiting && watch.fd >= 0 && watch.deadline <= now) {
				// The library sees the end and closes the connection. It tells
				// of a close before it closes, under this lock, so the
				// descriptor is still this connection's.
				shutdown(watch.fd, SHUT_RDWR);
				watch.fd = -1;
			}
		}
		changed.wait_for(hold, std::chrono::milliseconds(250));
	}
}

void CHttpAdapter::State::Notify(
	void* self, MHD_Connection* connection, void**, MHD_ConnectionNotificationCode code)
{
	auto* state = static_cast<State*>(self);
	std::lock_guard<std::mutex> hold(state->lock);
	if (code == MHD_CONNECTION_NOTIFY_CLOSED) {
		state->watches.erase(connection);
		return;
	}
	const MHD_ConnectionInfo* info
		= MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
	try {
		Watch& watch = state->watches[connection];
		watch.fd = info != nullptr ? info->connect_fd : -1;
		watch.deadline = Clock::now() + std::chrono::seconds(state->limits.requestSeconds);
	} catch (const std::bad_alloc&) {
		// Unwatched, it is still bounded by the library's idle timeout.
	}
}

void CHttpAdapter::State::Completed(
	void* self, MHD_Connection* connection, void** context, MHD_RequestTerminationCode)
{
	auto* state = static_cast<State*>(self);
	delete static_cast<Exchange*>(*context);
	*context = nullptr;
	// A client that sent its request and its end at once: the library reads
	// both in one go and is told of no end, so it would keep the connection
	// until its timeout. Ending the reading side, that nothing more can come
	// to anyway, tells it; whatever it already holds is still answered.
	const MHD_ConnectionInfo* info
		= MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
	char byte;
	if (info != nullptr && recv(info->connect_fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0)
		shutdown(info->connect_fd, SHUT_RD);
	std::lock_guard<std::mutex> hold(state->lock);
	auto found = state->watches.find(connection);
	if (found != state->watches.end()) {
		found->second.waiting = true;
		found->second.deadline = Clock::now() + std::chrono::seconds(state->limits.requestSeconds);
	}
}

void CHttpAdapter::State::Answer(Exchange* exchange)
{
	HttpAnswer answer;
	try {
		if (exchange->refusal != 0) {
			answer = HttpAnswer(exchange->refusal, "text/plain", "request refused\n");
			// What follows a malformed request cannot be trusted to be one.
			answer.headers.emplace_back("Connection", "close");
		} else {
			answer = handler(exchange->request);
		}
	} catch (const std::bad_alloc&) {
		// Made at start: when memory is short, answering takes little more.
		answer = outOfMemory;
	} catch (const std::exception&) {
		answer = HttpAnswer(500, "text/plain", "internal error\n");
	}
	exchange->answer = std::move(answer);
}

MHD_Result CHttpAdapter::State::Queue(MHD_Connection* connection, Exchange* exchange)
{
	HttpAnswer& answer = exchange->answer;
	MHD_Response* response = nullptr;
	if (answer.stream) {
		auto* stream = new Stream{this, connection, std::move(answer.stream),
			std::move(answer.streamEnded), std::string(), 0};
		response = MHD_create_response_from_callback(MHD_SIZE_UNKNOWN, 4096, Read, stream, Free);
		if (response == nullptr) {
			Free(stream);
			return MHD_NO;
		}
	} else {
		// The response holds the body for as long as it is being sent.
		auto* held = new std::shared_ptr<const std::string>(
			answer.body ? answer.body : std::make_shared<const std::string>());
		response = MHD_create_response_from_buffer_with_free_callback_cls((*held)->size(),
			const_cast<char*>((*held)->data()),
			[](void* body) { delete static_cast<std::shared_ptr<const std::string>*>(body); },
			held);
		if (response == nullptr) {
			delete held;
			return MHD_NO;
		}
	}
	if (!answer.type.empty())
		MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, answer.type.c_str());
	for (const auto& [name, value] : answer.headers)
		MHD_add_response_header(response, name.c_str(), value.c_str());
	MHD_Result queued
		= MHD_queue_response(connection, static_cast<unsigned int>(answer.status), response);
	MHD_destroy_response(response);
	return queued;
}

// Called at the headers, at each piece of a body and at its end. An answer is
// queued only once the request was read whole, which keeps the connection
// for the next request, pipelined or not.
MHD_Result CHttpAdapter::State::Access(void* self, MHD_Connection* connection, const char* url,
	const char* method, const char* version, const char*, size_t* uploadSize, void** context)
{
	// Memory short for the request itself: its connection is closed, and
	// the server goes on.
	try {
		return static_cast<State*>(self)->Take(
			connection, url, method, version, uploadSize, context);
	} catch (const std::bad_alloc&) {
		return MHD_NO;
	}
}

MHD_Result CHttpAdapter::State::Take(MHD_Connection* connection, const char* url,
	const char* method, const char* version, size_t* uploadSize, void** context)
{
	State* state = this;
	auto* exchange = static_cast<Exchange*>(*context);
	if (exchange != nullptr) {
		if (*uploadSize != 0) {
			*uploadSize = 0;
			return MHD_YES;
		}
		if (exchange->queued)
			return MHD_YES;
		state->Answer(exchange);
		exchange->queued = true;
		return state->Queue(connection, exchange);
	}
	state->Arrived(connection);
	exchange = new (std::nothrow) Exchange;
	if (exchange == nullptr)
		return MHD_NO;
	*context = exchange;
	HttpRequest& request = exchange->request;
	request.method = method;
	request.path = url;
	// No exception may cross the library's C frames: memory short for a
	// header ends the walk, and the request is refused.
	MHD_get_connection_values_n(
		connection, MHD_HEADER_KIND,
		[](void* into, MHD_ValueKind, const char* key, size_t keySize, const char* value,
			size_t valueSize) {
			auto* exchange = static_cast<Exchange*>(into);
			if (!token(key, keySize) || folded(key, value) || !clean_field(value, valueSize))
				exchange->refusal = 400;
			try {
				exchange->request.headers.emplace_back(std::string(key, keySize),
					value != nullptr ? std::string(value, valueSize) : "");
			} catch (const std::bad_alloc&) {
				exchange->refusal = 503;
				return MHD_NO;
			}
			return MHD_YES;
		},
		exchange);
	MHD_get_connection_values_n(
		connection, MHD_GET_ARGUMENT_KIND,
		[](void* into, MHD_ValueKind, const char* key, size_t keySize, const char* value,
			size_t valueSize) {
			auto* exchange = static_cast<Exchange*>(into);
			try {
				exchange->request.query.emplace_back(std::string(key, keySize),
					value != nullptr ? std::string(value, valueSize) : "");
			} catch (const std::bad_alloc&) {
				exchange->refusal = 503;
				return MHD_NO;
			}
			return MHD_YES;
		},
		exchange);
	size_t targetBytes = request.path.size();
	for (const auto& [key, value] : request.query)
		targetBytes += key.size() + value.size() + 2;
	size_t headerBytes = 0;
	bool longLine = false;
	for (const auto& [key, value] : request.headers) {
		headerBytes += key.size() + value.size() + 4;
		longLine |= key.size() + value.size() > kMostLine;
	}
	if (exchange->refusal == 0 && strcmp(version, MHD_HTTP_VERSION_1_1) == 0
		&& !request.HasHeader("Host"))
		exchange->refusal = 400;
	else if (exchange->refusal == 0 && targetBytes > kMostLine)
		exchange->refusal = 414;
	else if (exchange->refusal == 0
		&& (longLine || request.headers.size() > kMostHeaders || headerBytes > kMostHeaderBytes))
		exchange->refusal = 431;
	const std::string length = request.Header("Content-Length");
	request.hasBody = (!length.empty() && length.find_first_not_of('0') != std::string::npos)
		|| request.HasHeader("Transfer-Encoding");
	const MHD_ConnectionInfo* info
		= MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
	request.client = address_text(info != nullptr ? info->client_addr : nullptr);
	info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
	request.socket = info != nullptr ? info->connect_fd : -1;
	// A body is refused unread, and its connection closed after the answer.
	if (request.hasBody) {
		state->Answer(exchange);
		exchange->queued = true;
		return state->Queue(connection, exchange);
	}
	return MHD_YES;
}

ssize_t CHttpAdapter::State::Read(void* opaque, uint64_t, char* buffer, size_t size)
{
	auto* stream = static_cast<Stream*>(opaque);
	State* state = stream->state;
	if (stream->sent == stream->pending.size()) {
		uint64_t wakes;
		{
			std::lock_guard<std::mutex> hold(state->lock);
			wakes = state->wakes;
		}
		stream->pending.clear();
		stream->sent = 0;
		try {
			if (!stream->next(stream->pending))
				return MHD_CONTENT_READER_END_OF_STREAM;
		} catch (const std::bad_alloc&) {
			return MHD_CONTENT_READER_END_WITH_ERROR;
		}
		if (stream->pending.empty()) {
			std::lock_guard<std::mutex> hold(state->lock);
			// A wake between the look and now is not lost: it is taken at once.
			if (wakes == state->wakes && !state->stopping) {
				try {
					state->suspendedStreams.push_back(stream->connection);
				} catch (const std::bad_alloc&) {
					return MHD_CONTENT_READER_END_WITH_ERROR;
				}
				MHD_suspend_connection(stream->connection);
			}
			return 0;
		}
	}
	size_t count = std::min(size, stream->pending.size() - stream->sent);
	std::copy_n(stream->pending.data() + stream->sent, count, buffer);
	stream->sent += count;
	return static_cast<ssize_t>(count);
}

void CHttpAdapter::State::Free(void* opaque)
{
	auto* stream = static_cast<Stream*>(opaque);
	if (stream->ended)
		stream->ended();
	delete stream;
}

CHttpAdapter::CHttpAdapter() :
	fState(std::make_unique<State>())
{
}

CHttpAdapter::~CHttpAdapter()
{
	Stop();
}

bool CHttpAdapter::Start(int listener, const HttpLimits& limits, const TlsFiles& tls,
	HttpHandler handler, std::string& error)
{
	State& state = *fState;
	state.limits = limits;
	state.handler = std::move(handler);
	state.outOfMemory = HttpAnswer(503, "text/plain", "out of memory\n");
	state.outOfMemory.headers.emplace_back("Retry-After", "5");
	state.certificate = tls.certificate;
	state.key = tls.key;
	unsigned int flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_ALLOW_SUSPEND_RESUME;
	const bool secure = !tls.certificate.empty();
	if (secure)
		flags |= MHD_USE_TLS;
	MHD_OptionItem options[] = {
		{MHD_OPTION_LISTEN_SOCKET, listener, nullptr},
		{MHD_OPTION_THREAD_POOL_SIZE, static_cast<intptr_t>(limits.threads), nullptr},
		{MHD_OPTION_CONNECTION_LIMIT, static_cast<intptr_t>(limits.connections), nullptr},
		{MHD_OPTION_PER_IP_CONNECTION_LIMIT, static_cast<intptr_t>(limits.connectionsPerClient),
			nullptr},
		{MHD_OPTION_CONNECTION_TIMEOUT, limits.idleSeconds, nullptr},
		// Not the default 8 MiB each: a server under a small address-space
		// limit still starts its threads.
		{MHD_OPTION_THREAD_STACK_SIZE, 1 << 20, nullptr},
		// The request line and headers of one request, the bound on its size.
		{MHD_OPTION_CONNECTION_MEMORY_LIMIT, 32768, nullptr},
		// Its strict mode answers a missing Host with a garbled 400: the
		// adapter checks that itself.
		{MHD_OPTION_STRICT_FOR_CLIENT, 0, nullptr},
		{MHD_OPTION_NOTIFY_CONNECTION, reinterpret_cast<intptr_t>(&State::Notify), &state},
		{MHD_OPTION_NOTIFY_COMPLETED, reinterpret_cast<intptr_t>(&State::Completed), &state},
		{secure ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0,
			const_cast<char*>(state.certificate.c_str())},
		{MHD_OPTION_HTTPS_MEM_KEY, 0, const_cast<char*>(state.key.c_str())},
		{MHD_OPTION_END, 0, nullptr},
	};
	errno = 0;
	state.daemon = MHD_start_daemon(flags, 0, nullptr, nullptr, &State::Access, &state,
		MHD_OPTION_ARRAY, options, MHD_OPTION_END);
	if (state.daemon == nullptr) {
		close(listener);
		error = std::string(secure ? "cannot serve TLS with that certificate and key"
								   : "cannot start serving")
			+ ": " + strerror(errno);
		return false;
	}
	state.sweeper = std::thread([&state] { state.Sweep(); });
	return true;
}

void CHttpAdapter::Wake()
{
	State& state = *fState;
	std::lock_guard<std::mutex> hold(state.lock);
	state.wakes++;
	for (MHD_Connection* connection : state.suspendedStreams)
		MHD_resume_connection(connection);
	state.suspendedStreams.clear();
}

void CHttpAdapter::Stop()
{
	State& state = *fState;
	if (state.daemon == nullptr)
		return;
	// Not quiesced first: with epoll threads the library's quiescing races a
	// thread's own removal of the listener at its connection limit, and
	// aborts the process. Stopping closes the listener too.
	{
		std::lock_guard<std::mutex> hold(state.lock);
		state.stopping = true;
		state.changed.notify_all();
	}
	// Streams waiting for a tick see the end.
	Wake();
	MHD_stop_daemon(state.daemon);
	state.daemon = nullptr;
	if (state.sweeper.joinable())
		state.sweeper.join();
}

} // namespace vantora::host
