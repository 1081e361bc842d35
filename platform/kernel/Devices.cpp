/*
 * Answers questions about disks and network interfaces, by walk or by name. Both ways read one
 * CTickListing per record kind, shared by all threads, so within a sampling tick one read serves
 * both; a walk also keeps its own per-thread copy.
 */
#include "platform/internal/SystemSource.h"
#include "platform/internal/ThreadLocal.h"
#include "platform/kernel/IndexWalk.h"
#include "platform/kernel/TickListing.h"

#include <OS.h>

namespace {

vantora::CTickListing<disk_info> sDisks;
vantora::CTickListing<network_info> sInterfaces;

// The walk copies the shared listing into its own records, so a later read by another thread
// cannot shift the indexes under a cookie. The owner is a constant 0, as these records belong to
// no team; the static is one per record type.
template <typename Record, typename List>
status_t next_record(vantora::CTickListing<Record>& listing, int32* cookie, Record* info, List list)
{
	static vantora::CThreadLocal<vantora::IndexWalk<Record>> sWalks;
	vantora::IndexWalk<Record>* walk = sWalks.Get();
	if (walk == nullptr)
		return B_NO_MEMORY;
	vantora::ISystemSource& source = vantora::system_source();
	return walk->Next(&source, 0, cookie, info, [&](std::vector<Record>& records) {
		return listing.Read(
			&source, records, [&](std::vector<Record>& read) { return list(source, read); });
	});
}

template <typename Record, typename List>
status_t named_record(
	vantora::CTickListing<Record>& listing, const char* name, Record* info, List list)
{
	// Checked here because the listing looks up name and writes info unchecked.
	if (name == nullptr || info == nullptr)
		return B_BAD_VALUE;
	vantora::ISystemSource& source = vantora::system_source();
	return listing.Find(
		&source, name, *info, [&](std::vector<Record>& read) { return list(source, read); });
}

status_t list_disks(vantora::ISystemSource& source, std::vector<disk_info>& disks)
{
	return source.ListDisks(disks);
}

status_t list_interfaces(vantora::ISystemSource& source, std::vector<network_info>& interfaces)
{
	return source.ListNetworkInterfaces(interfaces);
}

} // namespace

status_t get_next_disk_info(int32* cookie, disk_info* info)
{
	return next_record(sDisks, cookie, info, list_disks);
}

status_t get_disk_info(const char* name, disk_info* info)
{
	return named_record(sDisks, name, info, list_disks);
}

status_t get_next_network_info(int32* cookie, network_info* info)
{
	return next_record(sInterfaces, cookie, info, list_interfaces);
}

status_t get_network_info(const char* name, network_info* info)
{
	return named_record(sInterfaces, name, info, list_interfaces);
}
