#include "platform/linux/VolumeTable.h"

#include "platform/linux/VolumeName.h"

#include <string_view>
#include <unordered_map>

namespace vantora {

namespace {

// The directory a path lies in: "/a" for "/a/b", "/" for "/a".
std::string_view enclosing_directory(std::string_view path)
{
	size_t slash = path.rfind('/');
	return path.substr(0, slash == 0 || slash == std::string_view::npos ? 1 : slash);
}

struct MountSpot {
	uint32 parent;
	std::string_view point;

	bool operator==(const MountSpot&) const = default;
};

struct MountSpotHash {
	size_t operator()(const MountSpot& spot) const
	{
		return std::hash<std::string_view>()(spot.point) * 31 + spot.parent;
	}
};

// Whether path resolution can reach each mount. A mount is found at its
// mount point unless a sibling on the same parent covers that: one on a
// directory above it, or a later one on the same directory. It is then
// seen unless something sits on top of it (a child on the same mount
// point). A mount on a directory of its parent needs the parent seen; one
// on top of its parent only needs the parent found. List order does not
// tell mount order (a pivoted root comes after its children), so only
// these relations count.
std::vector<bool> hidden_mounts(const std::vector<MountEntry>& mounts)
{
	std::unordered_map<uint32, size_t> byId;
	std::unordered_map<MountSpot, std::vector<size_t>, MountSpotHash> bySpot;
	for (size_t i = 0; i < mounts.size(); i++) {
		byId.emplace(mounts[i].mountId, i);
		bySpot[{mounts[i].parentId, mounts[i].mountPoint}].push_back(i);
	}
	auto mounted_on = [&](uint32 parent, std::string_view point) -> const std::vector<size_t>& {
		static const std::vector<size_t> kNone;
		auto found = bySpot.find({parent, point});
		return found != bySpot.end() ? found->second : kNone;
	};
	auto covered = [&](size_t i) {
		const MountEntry& mount = mounts[i];
		for (size_t sibling : mounted_on(mount.parentId, mount.mountPoint)) {
			if (sibling > i)
				return true;
		}
		std::string_view directory = mount.mountPoint;
		while (directory != "/") {
			directory = enclosing_directory(directory);
			if (!mounted_on(mount.parentId, directory).empty())
				return true;
		}
		return false;
	};
	auto topped = [&](size_t i) {
		for (size_t child : mounted_on(mounts[i].mountId, mounts[i].mountPoint)) {
			if (child != i)
				return true;
		}
		return false;
	};

	enum { kUnknown, kVisiting, kKnown };
	std::vector<int> state(mounts.size(), kUnknown);
	std::vector<bool> found(mounts.size(), false);
	std::vector<bool> seen(mounts.size(), false);
	for (size_t start = 0; start < mounts.size(); start++) {
		// Up the parents to the first settled one (or the top, or a cycle
		// in bad data), then settle the chain downwards.
		std::vector<size_t> chain;
		size_t current = start;
		bool hasParent = false;
		while (state[current] == kUnknown) {
			state[current] = kVisiting;
			chain.push_back(current);
			auto parent = byId.find(mounts[current].parentId);
			hasParent = parent != byId.end();
			if (!hasParent)
				break;
			current = parent->second;
		}
		bool settled = hasParent && state[current] == kKnown;
		size_t parent = current;
		for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
			size_t mount = *it;
			bool parentOk = true;
			if (settled) {
				bool onTop = mounts[mount].mountPoint == mounts[parent].mountPoint;
				parentOk = onTop ? found[parent] : seen[parent];
			}
			found[mount] = parentOk && !covered(mount);
			seen[mount] = found[mount] && !topped(mount);
			state[mount] = kKnown;
			parent = mount;
			settled = true;
		}
	}
	std::vector<bool> hidden(mounts.size());
	for (size_t i = 0; i < mounts.size(); i++)
		hidden[i] = !seen[i];
	return hidden;
}

bool better_view(const MountEntry& mount, bool hidden, const MountEntry& best, bool bestHidden)
{
	if (hidden != bestHidden)
		return !hidden;
	bool whole = mount.root == "/";
	if (whole != (best.root == "/"))
		return whole;
	return mount.mountPoint.size() < best.mountPoint.size();
}

bool has_option(std::string_view options, std::string_view option)
{
	while (!options.empty()) {
		size_t comma = options.find(',');
		if (options.substr(0, comma) == option)
			return true;
		options = comma == std::string_view::npos ? std::string_view() : options.substr(comma + 1);
	}
	return false;
}

// zfs registers as nodev, and a dataset's source is its pool, not a device;
// yet its data is on disks, and each mounted dataset is a volume.
bool on_disks(const MountEntry& mount, const CFilesystemTypes& types)
{
	if (mount.fsType == "zfs")
		return true;
	return types.NeedsDevice(mount.fsType) && mount.source.compare(0, 5, "/dev/") == 0;
}

} // namespace

std::string path_under_root(const std::string& root, const std::string& path)
{
	if (root.empty() || root == "/")
		return path;
	std::string joined = root;
	while (joined.size() > 1 && joined.back() == '/')
		joined.pop_back();
	return joined + path;
}

std::vector<VolumeRecord> build_volume_table(const std::vector<MountEntry>& mounts,
	const CFilesystemTypes& types, IVolumeProbe& probe, CVolumeDeviceIds& ids,
	const std::string& root)
{
	std::vector<bool> hidden = hidden_mounts(mounts);
	std::vector<DeviceNumber> devices;
	// Encoded device -> index of its best mount.
	std::unordered_map<uint64, size_t> chosen;
	for (size_t i = 0; i < mounts.size(); i++) {
		auto [it, added] = chosen.emplace(encode_device_number(mounts[i].device), i);
		if (added)
			devices.push_back(mounts[i].device);
		else if (better_view(mounts[i], hidden[i], mounts[it->second], hidden[it->second]))
			it->second = i;
	}

	std::vector<device_id> deviceIds = ids.Assign(devices);
	std::vector<VolumeRecord> volumes;
	volumes.reserve(devices.size());
	for (size_t d = 0; d < devices.size(); d++) {
		size_t index = chosen[encode_device_number(devices[d])];
		const MountEntry& mount = mounts[index];
		VolumeRecord volume;
		volume.device = deviceIds[d];
		volume.mountPoint = mount.mountPoint;
		volume.probePath = path_under_root(root, mount.mountPoint);
		volume.reachable = !hidden[index];
		volume.readOnly = has_option(mount.options, "ro");
		std::string label;
		if (volume.reachable && on_disks(mount, types)) {
			VolumeStats stats;
			volume.persistent = probe.Stats(volume.probePath, stats) == B_OK && stats.blocks > 0;
			if (volume.persistent)
				label = probe.Label(volume.probePath);
		}
		volume.name = volume_name(label, mount.mountPoint, mount.source);
		volumes.push_back(std::move(volume));
	}
	return volumes;
}

} // namespace vantora
