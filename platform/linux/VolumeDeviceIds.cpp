#include "platform/linux/VolumeDeviceIds.h"

#include <cstdint>
#include <unordered_set>

namespace vantora {

uint64 encode_device_number(DeviceNumber device)
{
	uint64 major = device.major;
	uint64 minor = device.minor;
	return (minor & 0xff) | ((major & 0xfff) << 8) | ((minor & ~uint64(0xff)) << 12)
		| ((major & ~uint64(0xfff)) << 32);
}

std::vector<device_id> CVolumeDeviceIds::Assign(const std::vector<DeviceNumber>& mounted)
{
	std::unordered_set<uint64> current;
	for (DeviceNumber device : mounted)
		current.insert(encode_device_number(device));
	std::erase_if(fTable,
		[&](const auto& entry) { return current.count(encode_device_number(entry.first)) == 0; });

	std::unordered_set<device_id> taken;
	for (const auto& [device, id] : fTable)
		taken.insert(id);
	// The direct ids of the devices mounted now are off limits for the
	// table, and a direct id the table already gave away is too.
	std::unordered_set<uint64> direct;
	for (DeviceNumber device : mounted) {
		if (fTable.count(device) == 0)
			direct.insert(encode_device_number(device));
	}

	std::vector<device_id> ids;
	ids.reserve(mounted.size());
	for (DeviceNumber device : mounted) {
		auto known = fTable.find(device);
		if (known != fTable.end()) {
			ids.push_back(known->second);
			continue;
		}
		uint64 encoded = encode_device_number(device);
		if (encoded <= uint64(INT32_MAX) && taken.count(static_cast<device_id>(encoded)) == 0) {
			ids.push_back(static_cast<device_id>(encoded));
			continue;
		}
		// Handed out from the top down: major 4095 is the last one the
		// kernel could number, so these rarely meet a real device.
		device_id id = INT32_MAX;
		while (taken.count(id) != 0 || direct.count(uint64(id)) != 0)
			id--;
		taken.insert(id);
		fTable.emplace(device, id);
		ids.push_back(id);
	}
	return ids;
}

} // namespace vantora
