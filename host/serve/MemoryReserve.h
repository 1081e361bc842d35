// Memory kept aside for the moments when an allocation must not fail. The
// JSON library allocates while it destroys a value, and an allocation that
// fails while an exception unwinds ends the program: so while one unwinds, a
// failed allocation is given a block of the reserve and tried again. Any
// other failed allocation fails as usual, so that the work that asked gives
// up (a tick skipped, a 503) and frees what it held.
#ifndef VANTORA_HOST_SERVE_MEMORY_RESERVE_H
#define VANTORA_HOST_SERVE_MEMORY_RESERVE_H

#include <cstddef>

namespace vantora::host {

class CMemoryReserve {
public:
	// One a process: it sets the process's new-handler.
	CMemoryReserve();
	~CMemoryReserve();

	CMemoryReserve(const CMemoryReserve&) = delete;
	CMemoryReserve& operator=(const CMemoryReserve&) = delete;

	// Takes back the blocks given out, as far as memory allows; a few loads
	// when none was. Nothing without a reserve.
	static void Refill() noexcept;
	// The blocks held now.
	static size_t Held() noexcept;
};

} // namespace vantora::host

#endif
