// The reserve's new-handler, called as a failed allocation calls it.
#include "host/serve/MemoryReserve.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

namespace {

using vantora::host::CMemoryReserve;

// Asks the handler from its destructor, as the JSON library's destructor
// allocates while an exception unwinds past it.
struct CAsksWhileUnwinding {
	std::new_handler handler;
	bool& answered;
	~CAsksWhileUnwinding()
	{
		handler();
		answered = true;
	}
};

} // namespace

// Outside unwinding an allocation fails as usual, so the work gives up; while
// unwinding it is given a block, and the block is taken back afterwards.
TEST(MemoryReserve, GivesABlockOnlyWhileAnExceptionUnwinds)
{
	CMemoryReserve reserve;
	const size_t full = CMemoryReserve::Held();
	ASSERT_GT(full, 0u);
	std::new_handler handler = std::get_new_handler();
	ASSERT_NE(handler, nullptr);
	EXPECT_THROW(handler(), std::bad_alloc);
	EXPECT_EQ(CMemoryReserve::Held(), full);

	bool answered = false;
	try {
		CAsksWhileUnwinding asks{handler, answered};
		throw std::runtime_error("short of memory");
	} catch (const std::runtime_error&) {
	}
	EXPECT_TRUE(answered);
	EXPECT_EQ(CMemoryReserve::Held(), full - 1);
	CMemoryReserve::Refill();
	EXPECT_EQ(CMemoryReserve::Held(), full);
}

TEST(MemoryReserve, GoneWithItsOwner)
{
	{
		CMemoryReserve reserve;
	}
	EXPECT_EQ(std::get_new_handler(), nullptr);
	EXPECT_EQ(CMemoryReserve::Held(), 0u);
	CMemoryReserve::Refill();
	EXPECT_EQ(CMemoryReserve::Held(), 0u);
}
