// The running system read through the kernel's task iterators: within a
// sampling tick, one walk of every task answers the team and thread
// queries; a team's images are walked only when it is new, has run exec or
// its mapping count changed, and the list serves both its record's count
// and its image walk; a team's memory is its statm, read alone. Outside
// ticks, and for everything else (system totals, areas, volumes), the file
// source answers, as it does for the teams /proc lists that the kernel
// keeps from the iterator. Any failure of a walk hands
// every later query to the file source.
#ifndef VANTORA_LINUX_BPF_SYSTEM_SOURCE_H
#define VANTORA_LINUX_BPF_SYSTEM_SOURCE_H

#include "platform/linux/bpf/BpfTaskWalk.h"

#include "platform/linux/KeptFiles.h"

#include "platform/internal/SystemSource.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vantora {

class CMappedPaths;

class CBpfSystemSource : public ISystemSource {
public:
	CBpfSystemSource(std::shared_ptr<ISystemSource> files, std::unique_ptr<CBpfTaskWalk> walk);
	~CBpfSystemSource() override;

	// Empty while the iterators answer; else why the file source does.
	std::string Problem() const;

	status_t GetSystemInfo(system_info& info) override;
	status_t ListTeams(std::vector<team_id>& teams) override;
	status_t GetTeamInfo(team_id team, team_info& info) override;
	status_t GetTeamInfoWithoutCounts(team_id team, team_info& info) override;
	status_t GetTeamUsage(team_id team, team_usage_info& info) override;
	status_t GetTeamMemory(team_id team, team_memory_info& info) override;
	status_t GetTeamThreadCount(team_id team, int32& count) override;
	status_t GetTeamState(team_id team, team_state& state) override;
	status_t GetTeamDescriptors(team_id team, team_descriptor_info& info) override;
	status_t GetTeamParent(team_id team, team_id& parent) override;
	status_t SendSignal(thread_id thread, int signal) override;
	status_t SetThreadPriority(thread_id thread, int32 priority) override;
	status_t ListThreads(team_id team, std::vector<thread_id>& threads) override;
	status_t GetThreadInfo(team_id team, thread_id thread, thread_info& info) override;
	status_t GetThreadCPUTime(team_id team, thread_id thread, bigtime_t& cpuTime) override;
	status_t ListAreas(team_id team, std::vector<area_info>& areas) override;
	status_t ListImages(team_id team, std::vector<image_info>& images) override;
	status_t GetTeamAppImage(team_id team, image_info& image) override;
	status_t ListVolumes(std::vector<VolumeEntry>& volumes) override;
	status_t GetVolume(device_id device, VolumeEntry& volume) override;
	status_t GetVolumeSpace(device_id device, VolumeSpace& space) override;
	bigtime_t SystemTime() override;
	status_t GetSystemLoad(system_load_info& info) override;
	status_t GetPressure(pressure_resource resource, pressure_info& info) override;
	status_t ListDisks(std::vector<disk_info>& disks) override;
	status_t ListNetworkInterfaces(std::vector<network_info>& interfaces) override;
	status_t ListGroups(const char* parent, std::vector<group_info>& groups) override;
	status_t GetGroupUsage(const char* path, group_usage_info& info) override;
	status_t GetGroupPressure(
		const char* path, pressure_resource resource, pressure_info& info) override;
	status_t GetTeamGroup(team_id team, std::string& path) override;

private:
	struct Team {
		size_t leader = 0; // index into fTasks
		std::vector<thread_id> threads; // ascending
		uint64 runtime = 0; // ns, ended threads included
		uint64 user = 0;
		uint64 system = 0;
	};
	// An image as the files listed it; most names are short, a record's
	// field is not.
	struct KnownImage {
		explicit KnownImage(const image_info& image);
		// The record again, numbered `id`.
		image_info Record(image_id id) const;

		image_type type;
		device_id device;
		int64 node;
		std::string name;
	};
	// What a team looked like when its images were last listed; kept across
	// ticks while the team lives and runs the same program.
	struct Known {
		uint64 startBoottime = 0;
		uint64 execId = 0;
		int32 mapCount = -1;
		bool listed = false;
		bool named = false;
		// False while an exec in progress has not laid the arguments out:
		// what was read then is read again.
		bool argsLaidOut = false;
		std::vector<KnownImage> images;
		std::string args; // as long as they are, not the record's field
	};

	// True when this tick's walk is there to answer; false sends the caller
	// to the file source. Called with fLock held.
	bool _Walked();
	// True when this tick's walk answers for `team`; a team it lacks but
	// /proc lists is the file source's.
	bool _Answers(team_id team);
	// The teams /proc lists beyond the walk's.
	void _ListHidden();
	void _Fail(const std::string& problem);
	Known* _Know(team_id team, const vantora_task_record& leader);
	// The record from this tick's walk, its counts -1; false where the
	// walk does not answer for the team. Called with fLock held.
	bool _Record(team_id team, team_info& info, status_t& status);
	// The team's images (in `known`), listed again when its mappings may
	// have changed; the files' failure where they could not list them.
	status_t _Images(team_id team, const vantora_task_record& leader, const Known*& known);
	// Walks the mappings of every team whose images may have changed.
	void _WalkImages();
	// The team's images from its walk's records; nothing is kept where a
	// path could not be told, which leaves the team to the files.
	void _Remember(Known& known, int32 mapCount, const vantora_image_record* begin,
		const vantora_image_record* end, CMappedPaths& paths);
	// The application's path as it is, where maps wrote a newline of it
	// escaped; empty where `written` holds none (or it cannot be told).
	std::string _AppPath(team_id team, std::string_view written);

	std::shared_ptr<ISystemSource> fFiles;
	std::unique_ptr<CBpfTaskWalk> fWalk;
	int fProcDirectory;
	CKeptFiles fKept; // statm, for memory
	std::string fText; // scratch

	mutable std::mutex fLock;
	std::atomic<bool> fFailed{false};
	std::string fProblem;
	uint64 fTick = 0;
	std::vector<vantora_task_record> fTasks; // this tick's, by thread id
	std::vector<team_id> fTeamIds; // the walk's, ascending
	std::vector<team_id> fHidden; // listed by /proc, lacking from the walk; ascending
	std::vector<team_id> fListed; // both, ascending
	std::unordered_map<team_id, Team> fTeams;
	std::unordered_map<thread_id, size_t> fThreads; // into fTasks
	std::unordered_map<team_id, Known> fKnown;
	bool fImagesWalked = false;
	size_t fImageAsks = 0; // this tick's teams asked for their images
	std::vector<image_info> fImageRecords; // scratch
};

} // namespace vantora

#endif
