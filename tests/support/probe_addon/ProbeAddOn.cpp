// An add-on of the suite's own with a branch no front-end knows, /Probe:
// fixed values of every kind the outputs tell apart (a plain figure, a size,
// a fraction, a CPU time, a rate per second), leaves below folders with names that are no
// metric names, and as many more as VANTORA_TEST_PROBE_LEAVES asks for.
#include <DataProvider.h>
#include <Plugin.h>

#include <cstdlib>
#include <cstring>
#include <new>

extern "C" {
extern _EXPORT const char* const ADD_ON_SIGNATURE;
const char* const ADD_ON_SIGNATURE = "application/x-vnd.vantora_test_probe";
}

namespace {

class CFixedProvider : public CDefaultDataProviderBase {
public:
	CFixedProvider(float value, uint32 flags, uint32 unit, const char* name) :
		fValue(value),
		fFlags(flags),
		fUnit(unit),
		fName(name)
	{
	}

	// A CPU time or a rate (no level) answers nothing at its first sample:
	// that is its starting point.
	bool GetNextValue(float& value) override
	{
		if ((fFlags & DATA_PROVIDER_FLAG_ABSOLUTE) == 0 && !fStarted) {
			fStarted = true;
			return false;
		}
		value = fValue;
		return true;
	}

	uint32 Flags() override { return fFlags; }
	uint32 Unit() override { return fUnit; }
	BString DisplayName() override { return fName; }
	IDataProvider* Clone() override
	{
		return new (std::nothrow) CFixedProvider(fValue, fFlags, fUnit, fName.String());
	}
	bool Equal(IDataProvider*) override { return false; }

private:
	float fValue;
	uint32 fFlags;
	uint32 fUnit;
	BString fName;
	bool fStarted = false;
};

void add_leaf(BList* list, IPerformanceCounterNamespace* ns, const char* path, const char* name,
	float value, uint32 flags = DATA_PROVIDER_FLAG_ABSOLUTE, uint32 unit = DATA_PROVIDER_UNIT_NONE)
{
	append_counter(list,
		new CPerformanceCounter(ns, path, name, new CFixedProvider(value, flags, unit, name)));
}

void add_folder(BList* list, IPerformanceCounterNamespace* ns, const char* path, const char* name)
{
	append_counter(list, new CPerformanceCounter(ns, path, name, nullptr));
}

class CProbePlugin : public IPerformanceCounterPlugin {
public:
	status_t EnumChildren(IPerformanceCounterNamespace* ns, const char* path, BList* list) override
	{
		if (path == nullptr || list == nullptr)
			return B_BAD_VALUE;
		if (strcmp(path, "/") == 0) {
			add_folder(list, ns, path, "Probe");
		} else if (strcmp(path, "/Probe") == 0) {
			add_leaf(list, ns, path, "1 min", 0.5);
			add_leaf(
				list, ns, path, "Space", 2, DATA_PROVIDER_FLAG_ABSOLUTE, DATA_PROVIDER_UNIT_KB);
			add_leaf(list, ns, path, "Share", 0.25,
				DATA_PROVIDER_FLAG_ABSOLUTE | DATA_PROVIDER_FLAG_PERCENT);
			add_leaf(list, ns, path, "Busy", 500000,
				DATA_PROVIDER_FLAG_TIME | DATA_PROVIDER_FLAG_PERCENT);
			add_folder(list, ns, path, "Disks");
			if (getenv("VANTORA_TEST_PROBE_LEAVES") != nullptr)
				add_folder(list, ns, path, "Many");
		} else if (strcmp(path, "/Probe/Disks") == 0) {
			add_folder(list, ns, path, "sda");
			add_folder(list, ns, path, "cciss!c0d0");
		} else if (strncmp(path, "/Probe/Disks/", 13) == 0 && strchr(path + 13, '/') == nullptr) {
			add_leaf(list, ns, path, "Read Bytes", 4096, 0);
		} else if (strcmp(path, "/Probe/Many") == 0) {
			long count = strtol(getenv("VANTORA_TEST_PROBE_LEAVES"), nullptr, 10);
			for (long i = 0; i < count; i++) {
				BString name;
				name << static_cast<int32>(i);
				add_folder(list, ns, path, name.String());
			}
		} else if (strncmp(path, "/Probe/Many/", 12) == 0 && strchr(path + 12, '/') == nullptr) {
			add_leaf(list, ns, path, "Value", 1);
		}
		return B_OK;
	}
};

} // namespace

status_t CreateCounterPlugin(IPerformanceCounterPlugin** plugin)
{
	if (plugin == nullptr)
		return B_BAD_VALUE;
	*plugin = new (std::nothrow) CProbePlugin;
	return *plugin != nullptr ? B_OK : B_NO_MEMORY;
}
