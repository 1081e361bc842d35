/*
 * Holds the process's one system source, built from the environment on first use unless a caller
 * has installed one. sSourceLock guards both the source and the function that describes it.
 */
#include "platform/internal/SystemSource.h"

#include "platform/linux/LinuxSourceChoice.h"

#include <cstdlib>
#include <mutex>

namespace vantora {

namespace {

std::mutex sSourceLock;
std::shared_ptr<ISystemSource> sSource;
std::function<std::string()> sDescribe;

// The caller must hold sSourceLock, as this writes sDescribe; the lock is not recursive, so it
// must not be taken here.
std::shared_ptr<ISystemSource> make_default_source()
{
	const char* root = getenv("VANTORA_SYSROOT");
	const char* setting = getenv("VANTORA_SOURCE");
	// An empty VANTORA_SYSROOT counts as unset and gives "/".
	SourceChoice choice = choose_linux_source(
		setting != nullptr ? setting : "", root != nullptr && root[0] != '\0' ? root : "/");
	sDescribe = std::move(choice.describe);
	return choice.source;
}

} // namespace

ISystemSource& system_source()
{
	std::lock_guard<std::mutex> lock(sSourceLock);
	if (!sSource)
		sSource = make_default_source();
	return *sSource;
}

std::string system_source_description()
{
	std::lock_guard<std::mutex> lock(sSourceLock);
	if (!sSource)
		sSource = make_default_source();
	return sDescribe ? sDescribe() : std::string("installed by the caller");
}

// Hands back the old source, so the caller can keep it alive or reinstall it. After a null source,
// the next use builds the default again.
std::shared_ptr<ISystemSource> set_system_source(std::shared_ptr<ISystemSource> source)
{
	std::lock_guard<std::mutex> lock(sSourceLock);
	std::shared_ptr<ISystemSource> previous = sSource;
	sSource = std::move(source);
	return previous;
}

} // namespace vantora
