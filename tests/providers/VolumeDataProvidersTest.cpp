/*
 * Checks the three volume data providers, which report used space and capacity in megabytes and
 * the used fraction from 0 to 1. Volumes come from a scripted source, and a table of the classes
 * lets the shared rules run over all three. A provider holds a volume and asks it for space and
 * name at each call, so changes show at once and an unreadable volume gives no sample. Cloning,
 * archiving and equality go by class and device id.
 */
#include "providers/VolumeDataProviders.h"

#include "tests/support/ScriptedSystemSource.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

using vantora::test::CScopedScriptedSource;

// Widening to off_t before the shift matters: 1 << 40 does not fit a 32-bit int.
const off_t kMiB = off_t(1) << 20;
const off_t kGiB = off_t(1) << 30;
const off_t kTiB = off_t(1) << 40;
const float kUntouched = -42.0f;

// One row per provider class: how to build and restore it, and the codes and name prefix it must
// report. Tests loop over the rows, so a new class gets the shared checks by adding one.
struct VolumeClass {
	const char* name;
	std::function<IDataProvider*(const BVolume&)> make;
	// A plain function pointer is enough, as Instantiate is a static member; make holds a lambda
	// that wraps the constructor.
	BArchivable* (*instantiate)(BMessage*);
	uint32 flags;
	uint32 unit;
	// Two of the classes use "Usage of ", so a display name does not identify the class.
	const char* prefix;
};

// The order matters: the restore test below picks the capacity class as kClasses[1].
const VolumeClass kClasses[] = {
	{"CVolumeUsageDataProvider",
		[](const BVolume& v) -> IDataProvider* { return new CVolumeUsageDataProvider(v); },
		CVolumeUsageDataProvider::Instantiate, 5, 0, "Usage of "},
	{"CVolumeCapacityDataProvider",
		[](const BVolume& v) -> IDataProvider* { return new CVolumeCapacityDataProvider(v); },
		CVolumeCapacityDataProvider::Instantiate, 1, 3, "Capacity of "},
	{"CVolumeUsageAbsoluteDataProvider",
		[](const BVolume& v) -> IDataProvider* { return new CVolumeUsageAbsoluteDataProvider(v); },
		CVolumeUsageAbsoluteDataProvider::Instantiate, 1, 3, "Usage of "},
};

// A provider of another family, for equality across families.
class COtherFamilyProvider : public IDataProvider {
public:
	bool GetNextValue(float&) override { return false; }
	uint32 Flags() override { return 1; }
	uint32 Unit() override { return 0; }
	BString DisplayName() override { return BString("other"); }
	IDataProvider* Clone() override { return new COtherFamilyProvider; }
	bool Equal(IDataProvider*) override { return false; }
};

struct Sample {
	bool given;
	float value;
};

// Returns the result and the output together. The output starts at kUntouched, so a failed sample
// that still shows -42 proves nothing was written.
Sample sample(IDataProvider& provider)
{
	float value = kUntouched;
	bool given = provider.GetNextValue(value);
	return {given, value};
}

// The caller owns the result. If Instantiate refuses the archive, the cast of a null pointer stays
// null, so tests must check the pointer before using it.
std::unique_ptr<IDataProvider> restore(const VolumeClass& cls, BMessage& archive)
{
	BArchivable* object = cls.instantiate(&archive);
	return std::unique_ptr<IDataProvider>(dynamic_cast<IDataProvider*>(object));
}

class VolumeProviders : public testing::Test {
protected:
	CScopedScriptedSource fSource;
};

TEST_F(VolumeProviders, ReportUsedSpaceCapacityAndFraction)
{
	// For example, 1 GiB with a quarter free is 768 MB used of 1024, a fraction of 0.75. The 5 TiB
	// case with 1 TiB free gives 4 * 1048576 = 4194304 MB and 4 / 5 = 0.8.
	struct Case {
		off_t capacity;
		off_t freeBytes;
		float usedMB;
		float capacityMB;
		float fraction;
	} cases[] = {
		{kGiB, kGiB / 4, 768.0f, 1024.0f, 0.75f},
		{kMiB + kMiB / 2, 0, 1.5f, 1.5f, 1.0f},
		{kMiB + kMiB / 2, kMiB + kMiB / 2, 0.0f, 1.5f, 0.0f},
		// Past 32 bits of bytes and of megabytes' worth of kilobytes.
		{5 * kTiB, kTiB, 4194304.0f, 5242880.0f, 0.8f},
	};
	for (const Case& c : cases) {
		fSource->AddVolume(7, "Data", c.capacity, c.freeBytes);
		BVolume volume(7);
		CVolumeUsageAbsoluteDataProvider used(volume);
		CVolumeCapacityDataProvider capacity(volume);
		CVolumeUsageDataProvider fraction(volume);

		Sample s = sample(used);
		EXPECT_TRUE(s.given);
		EXPECT_FLOAT_EQ(s.value, c.usedMB) << c.capacity << " " << c.freeBytes;
		s = sample(capacity);
		EXPECT_TRUE(s.given);
		EXPECT_FLOAT_EQ(s.value, c.capacityMB) << c.capacity;
		s = sample(fraction);
		EXPECT_TRUE(s.given);
		EXPECT_FLOAT_EQ(s.value, c.fraction) << c.capacity << " " << c.freeBytes;
		// Device 7 is used again by the next case, so it has to be removed first.
		fSource->RemoveVolume(7);
	}
}

TEST_F(VolumeProviders, EachSampleAsksTheVolumeAfresh)
{
	// The reference matters: changing freeBytes through it alters the scripted volume itself,
	// where a copy would leave the second sample at 512.
	auto& scripted = fSource->AddVolume(7, "Data", kGiB, kGiB / 2);
	CVolumeUsageAbsoluteDataProvider used(BVolume(7));
	EXPECT_FLOAT_EQ(sample(used).value, 512.0f);
	scripted.space.freeBytes = kGiB / 4;
	EXPECT_FLOAT_EQ(sample(used).value, 768.0f);
}

// A volume that cannot be read gives no sample and leaves the caller's
// value alone, for every class.
TEST(VolumeProvidersUnread, ReportNothingAndNameThePrefixAlone)
{
	const struct {
		const char* what;
		device_id device; // negative: a volume never set to a device
		bool unmount;
	} scenarios[] = {
		{"never initialised", -1, false},
		{"unknown device", 99, false},
		{"unmounted after the provider was made", 7, true},
	};
	for (const auto& scenario : scenarios) {
		for (const VolumeClass& cls : kClasses) {
			CScopedScriptedSource source;
			// Volume 7 is present in each scenario, so a missing sample comes from the volume
			// object the provider was given and not from an empty source.
			source->AddVolume(7, "Data", kGiB, 0);
			BVolume volume;
			if (scenario.device >= 0)
				volume.SetTo(scenario.device);
			std::unique_ptr<IDataProvider> provider(cls.make(volume));
			// Removal has to come after the provider is built, so that it holds a volume that was
			// valid at first.
			if (scenario.unmount)
				source->RemoveVolume(7);

			Sample s = sample(*provider);
			EXPECT_FALSE(s.given) << cls.name << ", " << scenario.what;
			EXPECT_EQ(s.value, kUntouched) << cls.name << ", " << scenario.what;
			EXPECT_EQ(provider->DisplayName(), cls.prefix) << cls.name << ", " << scenario.what;
		}
	}
}

// Zero used of zero capacity has no defined fraction, so that class gives no sample. For the other
// two classes, 0 MB is a proper reading and must be reported.
TEST_F(VolumeProviders, AnEmptyVolumeHasNoUsedFraction)
{
	fSource->AddVolume(7, "Empty", 0, 0);
	BVolume volume(7);
	CVolumeUsageDataProvider fraction(volume);
	Sample s = sample(fraction);
	EXPECT_FALSE(s.given);
	EXPECT_EQ(s.value, kUntouched);

	CVolumeCapacityDataProvider capacity(volume);
	CVolumeUsageAbsoluteDataProvider used(volume);
	EXPECT_FLOAT_EQ(sample(capacity).value, 0.0f);
	EXPECT_FLOAT_EQ(sample(used).value, 0.0f);
}

TEST_F(VolumeProviders, CodesAndDisplayNames)
{
	fSource->AddVolume(7, "Data", kGiB, 0);
	for (const VolumeClass& cls : kClasses) {
		std::unique_ptr<IDataProvider> provider(cls.make(BVolume(7)));
		EXPECT_EQ(provider->Flags(), cls.flags) << cls.name;
		EXPECT_EQ(provider->Unit(), cls.unit) << cls.name;
		EXPECT_EQ(provider->DisplayName(), BString(cls.prefix) << "Data") << cls.name;
	}
	// The name is read at each call, not kept.
	CVolumeCapacityDataProvider capacity(BVolume(7));
	fSource->RemoveVolume(7);
	// Same device id under another name; the provider was built while the volume was still called
	// "Data".
	fSource->AddVolume(7, "Renamed", kGiB, 0);
	EXPECT_EQ(capacity.DisplayName(), "Capacity of Renamed");
}

TEST_F(VolumeProviders, EqualMeansSameClassAndSameDevice)
{
	fSource->AddVolume(7, "Data", kGiB, 0);
	fSource->AddVolume(8, "System", kGiB, 0);
	BVolume first(7);
	// A second BVolume object for the same device: equality must follow the device id, not the
	// object.
	BVolume second(7);
	CVolumeUsageDataProvider fraction(first);
	CVolumeUsageDataProvider sameDevice(second);
	CVolumeUsageDataProvider otherDevice{BVolume(8)};
	CVolumeCapacityDataProvider otherClass(first);
	// Displays the same "Usage of Data" as the fraction provider, which shows that equality does
	// not rest on the name.
	CVolumeUsageAbsoluteDataProvider sameDisplayName(first);
	COtherFamilyProvider otherFamily;

	EXPECT_TRUE(fraction.Equal(&sameDevice));
	EXPECT_TRUE(sameDevice.Equal(&fraction));
	EXPECT_FALSE(fraction.Equal(&otherDevice));
	EXPECT_FALSE(fraction.Equal(&otherClass));
	EXPECT_FALSE(otherClass.Equal(&fraction));
	EXPECT_FALSE(fraction.Equal(&sameDisplayName));
	EXPECT_FALSE(sameDisplayName.Equal(&fraction));
	EXPECT_FALSE(fraction.Equal(&otherFamily));
	for (const VolumeClass& cls : kClasses) {
		std::unique_ptr<IDataProvider> provider(cls.make(first));
		EXPECT_FALSE(provider->Equal(nullptr)) << cls.name;
	}
}

TEST_F(VolumeProviders, AClonePassesForItsSourceAndOutlivesIt)
{
	fSource->AddVolume(7, "Data", kGiB, kGiB / 4);
	for (const VolumeClass& cls : kClasses) {
		// Held as a raw pointer because the test deletes it halfway, before the clone is sampled.
		auto* source = cls.make(BVolume(7));
		float expected = sample(*source).value;
		std::unique_ptr<IDataProvider> clone(source->Clone());
		EXPECT_TRUE(clone->Equal(source)) << cls.name;
		EXPECT_TRUE(source->Equal(clone.get())) << cls.name;
		// From here on the clone is on its own; if it borrowed anything from the source, the
		// sample and the name below would read freed memory.
		delete source;
		Sample s = sample(*clone);
		EXPECT_TRUE(s.given) << cls.name;
		EXPECT_EQ(s.value, expected) << cls.name;
		EXPECT_EQ(clone->DisplayName(), BString(cls.prefix) << "Data") << cls.name;
	}
}

TEST_F(VolumeProviders, ArchiveAndRestoreTheDevice)
{
	fSource->AddVolume(7, "Data", kGiB, kGiB / 4);
	for (const VolumeClass& cls : kClasses) {
		std::unique_ptr<IDataProvider> provider(cls.make(BVolume(7)));
		BMessage archive;
		// Archive is reached through BArchivable, not through the provider interface, hence the
		// cast.
		ASSERT_EQ(dynamic_cast<BArchivable*>(provider.get())->Archive(&archive, true), B_OK);
		const char* text = nullptr;
		ASSERT_EQ(archive.FindString("class", &text), B_OK);
		EXPECT_STREQ(text, cls.name);
		ASSERT_EQ(archive.FindString("add_on", &text), B_OK);
		EXPECT_STREQ(text, "application/x-vnd.vantora_default");
		// Starts at -1, so the 7 checked below can only have come from the archive.
		int32 device = -1;
		EXPECT_EQ(archive.FindInt32("DATAPROVIDER:DevId", &device), B_OK);
		EXPECT_EQ(device, 7);

		std::unique_ptr<IDataProvider> restored = restore(cls, archive);
		ASSERT_NE(restored, nullptr) << cls.name;
		EXPECT_TRUE(restored->Equal(provider.get())) << cls.name;
		EXPECT_EQ(sample(*restored).value, sample(*provider).value) << cls.name;

		// An archive names its class, and the other two must refuse it with null instead of
		// building a provider of the wrong kind from the same device field.
		for (const VolumeClass& other : kClasses) {
			if (&other == &cls)
				continue;
			EXPECT_EQ(other.instantiate(&archive), nullptr) << other.name << " took " << cls.name;
		}
	}
}

TEST_F(VolumeProviders, RestoredForAGoneDeviceReportsNothing)
{
	fSource->AddVolume(7, "Data", kGiB, 0);
	for (const VolumeClass& cls : kClasses) {
		BMessage archive;
		std::unique_ptr<IDataProvider> provider(cls.make(BVolume(7)));
		dynamic_cast<BArchivable*>(provider.get())->Archive(&archive, true);
		// Removed between archiving and restoring, so the device id in the archive matches no
		// volume when the provider is rebuilt. Restoring still succeeds; only the samples fail.
		fSource->RemoveVolume(7);

		std::unique_ptr<IDataProvider> restored = restore(cls, archive);
		ASSERT_NE(restored, nullptr) << cls.name;
		Sample s = sample(*restored);
		EXPECT_FALSE(s.given) << cls.name;
		EXPECT_EQ(s.value, kUntouched) << cls.name;
		EXPECT_EQ(restored->DisplayName(), cls.prefix) << cls.name;
		// It stays silent when the device comes back: it is never looked up again.
		fSource->AddVolume(7, "Data", kGiB, 0);
		// Having volume 7 back in the source also prepares the next class in the loop, which
		// archives it again.
		EXPECT_FALSE(sample(*restored).given) << cls.name;
	}
}

TEST_F(VolumeProviders, RestoreReadsTheFirstDeviceAndRefusesAnArchiveWithout)
{
	fSource->AddVolume(7, "Data", kGiB, 0);
	fSource->AddVolume(8, "System", 2 * kGiB, 0);
	CVolumeCapacityDataProvider first{BVolume(7)};
	CVolumeCapacityDataProvider second{BVolume(8)};
	BMessage twice;
	ASSERT_EQ(first.Archive(&twice), B_OK);
	// Archiving into the same message adds a second device id beside the first. Restoring takes
	// the first, so the result equals the provider for device 7.
	ASSERT_EQ(second.Archive(&twice), B_OK);
	std::unique_ptr<IDataProvider> restored = restore(kClasses[1], twice);
	ASSERT_NE(restored, nullptr);
	EXPECT_TRUE(restored->Equal(&first));

	BMessage withoutDevice;
	withoutDevice.AddString("class", "CVolumeCapacityDataProvider");
	withoutDevice.AddString("add_on", "application/x-vnd.vantora_default");
	EXPECT_EQ(CVolumeCapacityDataProvider::Instantiate(&withoutDevice), nullptr);
	// The field now exists but as a string. The id is stored as an int32, so a text "7" does not
	// count and the archive is still refused.
	withoutDevice.AddString("DATAPROVIDER:DevId", "7");
	EXPECT_EQ(CVolumeCapacityDataProvider::Instantiate(&withoutDevice), nullptr);
	// Built directly from such an archive, it designates no device.
	CVolumeCapacityDataProvider direct(&withoutDevice);
	EXPECT_FALSE(sample(direct).given);
}

} // namespace
