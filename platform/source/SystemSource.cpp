#include <SystemSource.h>

#include "../linux/LinuxSystemSource.h"

#include <cstdlib>
#include <mutex>

namespace vantora {

namespace {

std::mutex sSourceLock;
std::shared_ptr<ISystemSource> sSource;

std::shared_ptr<ISystemSource> make_default_source()
{
	const char* root = getenv("VANTORA_SYSROOT");
	return std::make_shared<CLinuxSystemSource>(root != nullptr && root[0] != '\0' ? root : "/");
}

} // namespace

ISystemSource& system_source()
{
	std::lock_guard<std::mutex> lock(sSourceLock);
	if (!sSource)
		sSource = make_default_source();
	return *sSource;
}

std::shared_ptr<ISystemSource> set_system_source(std::shared_ptr<ISystemSource> source)
{
	std::lock_guard<std::mutex> lock(sSourceLock);
	std::shared_ptr<ISystemSource> previous = sSource;
	sSource = std::move(source);
	return previous;
}

} // namespace vantora
