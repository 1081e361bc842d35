/*
 * Sends a signal or sets a priority on the target named in the view, and writes the outcome to the
 * view's message. Both actions first call target_still_there, and a failed check skips the kit
 * call. The status of whichever step failed goes through refusal to become the message's reason.
 */
#include "host/overview/OverviewActions.h"

#include <OS.h>

namespace vantora::host {

namespace {

std::string refusal(status_t status)
{
	switch (status) {
		case B_PERMISSION_DENIED:
			return "permission denied (EPERM)";
		case B_BAD_TEAM_ID:
		case B_BAD_THREAD_ID:
			return "it has ended (ESRCH)";
		case B_NOT_ALLOWED:
			return "this is no live system";
		default:
			return status_text(status);
	}
}

// B_BAD_TEAM_ID (or B_BAD_THREAD_ID) when the target has ended, though its
// id may name another process or thread by now.
status_t target_still_there(const OverviewView& view)
{
	// With threadsOf set, target is a thread id, and the thread must still belong to that team.
	if (view.threadsOf >= 0) {
		thread_info thread;
		return get_thread_info(view.target, &thread) == B_OK && thread.team == view.threadsOf
			? B_OK
			: B_BAD_THREAD_ID;
	}
	team_info team;
	if (get_team_info_etc(view.target, &team, 0) != B_OK)
		return B_BAD_TEAM_ID;
	// A negative targetStart skips the comparison, so existence alone counts.
	return view.targetStart < 0 || team.start_time == view.targetStart ? B_OK : B_BAD_TEAM_ID;
}

} // namespace

void send_chosen_signal(OverviewView& view)
{
	const SignalChoice& choice = signal_choices().at(view.signalChoice % signal_choices().size());
	status_t status = target_still_there(view);
	if (status == B_OK)
		status = send_signal(view.target, static_cast<uint32>(choice.number));
	std::string what = std::string("SIG") + choice.name;
	view.message = status == B_OK
		? what + " sent to " + target_name(view)
		: what + " not sent to " + target_name(view) + ": " + refusal(status);
}

void renice_target(OverviewView& view)
{
	std::optional<int32> nice = typed_nice(view);
	if (!nice)
		return;
	// Priority runs opposite to nice: nice -20 gives 30, 0 gives 10, 19 gives -9.
	const int32 priority = 10 - *nice;
	status_t status = target_still_there(view);
	if (status == B_OK && view.threadsOf >= 0) {
		status = set_thread_priority(view.target, priority);
	} else if (status == B_OK) {
		int32 cookie = 0;
		thread_info thread;
		bool any = false;
		while (get_next_thread_info(view.target, &cookie, &thread) == B_OK) {
			// A refusal does not stop the loop: the first one is reported, though other threads
			// may have taken the new priority.
			status_t set = set_thread_priority(thread.thread, priority);
			// A thread that ended meanwhile is no failure of the others.
			if (set != B_OK && set != B_BAD_THREAD_ID && status == B_OK)
				status = set;
			any = any || set == B_OK;
		}
		// If every thread ended before its turn, status is still B_OK though nothing was set.
		if (!any && status == B_OK)
			status = B_BAD_TEAM_ID;
	}
	std::string what = "nice " + std::to_string(*nice);
	view.message = status == B_OK
		? target_name(view) + " is " + what + " now"
		: what + " not set for " + target_name(view) + ": " + refusal(status);
}

} // namespace vantora::host
