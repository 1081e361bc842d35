#include "host/serve/MemoryReserve.h"

#include <sys/mman.h>

#include <array>
#include <atomic>
#include <exception>
#include <new>

namespace vantora::host {

namespace {

// Enough for the largest destruction an unwinding tick or request makes,
// small beside any memory limit a server runs under. Mapped, not taken from
// the heap: given back, a block is address space any thread can map again.
const size_t kBlockBytes = 256 << 10;
std::array<std::atomic<void*>, 16> sBlocks{};
std::atomic<bool> sInstalled{false};

void give_back_a_block()
{
	if (std::uncaught_exceptions() > 0) {
		for (auto& block : sBlocks) {
			if (void* held = block.exchange(nullptr)) {
				munmap(held, kBlockBytes);
				return;
			}
		}
	}
	throw std::bad_alloc();
}

} // namespace

CMemoryReserve::CMemoryReserve()
{
	sInstalled = true;
	Refill();
	std::set_new_handler(give_back_a_block);
}

CMemoryReserve::~CMemoryReserve()
{
	std::set_new_handler(nullptr);
	sInstalled = false;
	for (auto& block : sBlocks) {
		if (void* held = block.exchange(nullptr))
			munmap(held, kBlockBytes);
	}
}

void CMemoryReserve::Refill() noexcept
{
	if (!sInstalled)
		return;
	for (auto& block : sBlocks) {
		if (block.load() != nullptr)
			continue;
		void* mapped = mmap(
			nullptr, kBlockBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
		if (mapped == MAP_FAILED)
			return;
		void* none = nullptr;
		if (!block.compare_exchange_strong(none, mapped))
			munmap(mapped, kBlockBytes);
	}
}

size_t CMemoryReserve::Held() noexcept
{
	size_t held = 0;
	for (auto& block : sBlocks)
		held += block.load() != nullptr ? 1 : 0;
	return held;
}

} // namespace vantora::host
