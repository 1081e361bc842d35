// instantiate_object against the suite's own add-on, which carries the
// signature "application/x-vnd.vantora_test" and the class CTestArchivable.
#include <Archivable.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

const char* const kSignature = "application/x-vnd.vantora_test";
const std::string kAddOnDir = VANTORA_TEST_SUITE_ADDON_DIR;
const std::string kAddOn = kAddOnDir + "/vantora_test_addon.so";

// Sets VANTORA_ADDON_PATH (or clears it) for one test's scope.
class CScopedAddOnPath {
public:
	// The old value is copied into a string because the pointer from getenv may not survive the
	// setenv or unsetenv that follows.
	explicit CScopedAddOnPath(const char* path)
	{
		if (const char* old = getenv("VANTORA_ADDON_PATH"))
			fOld = old;
		if (path != nullptr)
			setenv("VANTORA_ADDON_PATH", path, 1);
		else
			unsetenv("VANTORA_ADDON_PATH");
	}
	~CScopedAddOnPath()
	{
		if (fOld)
			setenv("VANTORA_ADDON_PATH", fOld->c_str(), 1);
		else
			unsetenv("VANTORA_ADDON_PATH");
	}

private:
	// Empty when the variable was unset, which differs from set to an empty string; the destructor
	// restores either state exactly.
	std::optional<std::string> fOld;
};

BMessage test_archive(const char* className = "CTestArchivable", int32 id = 7)
{
	BMessage archive;
	archive.AddString("class", className);
	archive.AddString("add_on", kSignature);
	archive.AddInt32("TEST:Id", id);
	return archive;
}

// Reads the id back by archiving the object again, so the tests need no header of the add-on's
// class. An id of -1 means the field was missing.
int32 archived_test_id(const BArchivable& object)
{
	BMessage again;
	EXPECT_EQ(object.Archive(&again), B_OK);
	int32 id = -1;
	EXPECT_EQ(again.FindInt32("TEST:Id", &id), B_OK);
	return id;
}

// The test add-on loaded and registered as the host would.
class ArchiveInstantiation : public testing::Test {
protected:
	// RTLD_LOCAL keeps the add-on's symbols out of the global scope, so a lookup has to go through
	// this handle to find them.
	void SetUp() override
	{
		fImage = dlopen(kAddOn.c_str(), RTLD_NOW | RTLD_LOCAL);
		ASSERT_NE(fImage, nullptr) << dlerror();
		ASSERT_EQ(register_add_on_image(kSignature, fImage), B_OK);
	}
	// Runs even when SetUp failed, hence the null check. Unregistering comes before dlclose so
	// that the registry does not hold a closed handle.
	void TearDown() override
	{
		unregister_add_on_image(kSignature);
		if (fImage != nullptr)
			dlclose(fImage);
	}

	void* fImage = nullptr;
};

TEST_F(ArchiveInstantiation, CallsTheClassInstantiateInTheRegisteredImage)
{
	// With the search path cleared, the result rests on the image registered in SetUp.
	CScopedAddOnPath noSearch(nullptr);
	BMessage archive = test_archive("CTestArchivable", 41);
	status_t status = B_ERROR;
	// The object's code lives in the add-on. As a local it is destroyed before TearDown closes the
	// image; kept in the fixture, it would outlive its own destructor's code.
	std::unique_ptr<BArchivable> object(instantiate_object(&archive, &status));
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(status, B_OK);
	EXPECT_EQ(archived_test_id(*object), 41);
}

TEST_F(ArchiveInstantiation, RefusesWhatItCannotInstantiate)
{
	BMessage noClass = test_archive();
	noClass.RemoveName("class");
	BMessage classNotText = test_archive();
	// The string has to go first: a message refuses a value of another type under a name it
	// already holds.
	classNotText.RemoveName("class");
	classNotText.AddInt32("class", 1);
	BMessage noAddOn = test_archive();
	noAddOn.RemoveName("add_on");
	BMessage unknownSignature;
	unknownSignature.AddString("class", "CTestArchivable");
	unknownSignature.AddString("add_on", "application/x-vnd.nobody");
	BMessage unknownClass = test_archive("CNoSuchClass");
	BMessage inlineInstantiate = test_archive("CInlineArchivable");
	BMessage kitClass = test_archive("BArchivable");
	BMessage scoped = test_archive("std::string");
	BMessage spaced = test_archive("CTest Archivable");
	BMessage digitFirst = test_archive("9Archivable");
	BMessage empty = test_archive("");
	// Each character is valid in a class name, so only the length of 300 can cause the refusal.
	BMessage tooLong = test_archive(std::string(300, 'C').c_str());
	// The one case that gets as far as calling Instantiate: class and add-on are found, and the
	// class itself turns the archive down.
	BMessage noId = test_archive();
	noId.RemoveName("TEST:Id");

	// Each failure is also described in words that say what to change.
	struct Case {
		const char* label;
		BMessage* archive;
		status_t expected;
		const char* described;
	} cases[] = {
		{"no archive", nullptr, B_BAD_VALUE, "no archive"},
		{"no class", &noClass, B_BAD_DATA, "the archive names no class"},
		{"class not text", &classNotText, B_BAD_DATA, "the archive names no class"},
		{"no add-on", &noAddOn, B_BAD_DATA, "the archive names no add-on"},
		{"scoped name", &scoped, B_BAD_DATA, "class std::string is not in the global namespace"},
		{"name with a space", &spaced, B_BAD_DATA, "\"CTest Archivable\" is not a class name"},
		{"name starting with a digit", &digitFirst, B_BAD_DATA, "is not a class name"},
		{"empty name", &empty, B_BAD_DATA, "\"\" is not a class name"},
		{"name too long", &tooLong, B_BAD_DATA, "is not a class name"},
		{"unknown signature", &unknownSignature, B_ENTRY_NOT_FOUND,
			"no add-on carries the signature \"application/x-vnd.nobody\""},
		{"unknown class", &unknownClass, B_NAME_NOT_FOUND,
			"class CNoSuchClass exports no Instantiate(BMessage*)"},
		{"inline Instantiate", &inlineInstantiate, B_NAME_NOT_FOUND,
			"class CInlineArchivable exports no Instantiate(BMessage*) (defined inline"},
		// Found by dlsym among the add-on's dependencies, not in the add-on.
		{"class of the kit", &kitClass, B_NAME_NOT_FOUND,
			"class BArchivable exports no Instantiate(BMessage*)"},
		{"refused by Instantiate", &noId, B_BAD_DATA,
			"CTestArchivable::Instantiate refused the archive"},
	};
	// The folder searched does hold an add-on, so the unknown signature fails because none there
	// matches, not because there was nowhere to look.
	CScopedAddOnPath searchOwnFolder(kAddOnDir.c_str());
	for (const Case& c : cases) {
		// Starts as B_OK, the opposite of what each case expects, so a status left unwritten fails
		// the comparison.
		status_t status = B_OK;
		EXPECT_EQ(instantiate_object(c.archive, &status), nullptr) << c.label;
		EXPECT_EQ(status, c.expected) << c.label;
		// The description is worked out from the archive and the status together: B_BAD_DATA alone
		// covers a missing class, a missing add-on, a malformed name and a refusal.
		EXPECT_THAT(describe_instantiation_failure(c.archive, status).String(),
			testing::HasSubstr(c.described))
			<< c.label;
	}
	// The status pointer may be left out, and a status of B_OK describes no failure even for an
	// archive that cannot be instantiated.
	EXPECT_EQ(instantiate_object(&unknownClass), nullptr);
	EXPECT_STREQ(describe_instantiation_failure(&unknownClass, B_OK).String(), "");
}

TEST_F(ArchiveInstantiation, KeepsTheFirstImageRegisteredForASignature)
{
	// Serves only as an address that differs from fImage. Registering the same pair again is
	// accepted, while a second image under a taken signature is not.
	int other;
	EXPECT_EQ(register_add_on_image(kSignature, fImage), B_OK);
	EXPECT_EQ(register_add_on_image(kSignature, &other), B_NAME_IN_USE);
	EXPECT_EQ(register_add_on_image(nullptr, fImage), B_BAD_VALUE);
	EXPECT_EQ(register_add_on_image("", fImage), B_BAD_VALUE);
	EXPECT_EQ(register_add_on_image(kSignature, nullptr), B_BAD_VALUE);
	unregister_add_on_image("application/x-vnd.never-registered");
	unregister_add_on_image(nullptr);

	// After the refused registrations and the unregistering of unknown names, the first image
	// still has to serve the signature.
	BMessage archive = test_archive();
	std::unique_ptr<BArchivable> object(instantiate_object(&archive));
	EXPECT_NE(object, nullptr);
}

// Uses no fixture, so nothing is registered here and the add-on has to be found through the
// variable.
TEST(ArchiveInstantiationSearch, FindsAnUnregisteredAddOnOnTheSearchPath)
{
	BMessage archive = test_archive("CTestArchivable", 5);
	// The path has three entries: a folder that does not exist, an empty one between the two
	// colons, and the real folder. The first two must not stop the search.
	CScopedAddOnPath search(("/nonexistent::" + kAddOnDir).c_str());
	status_t status = B_ERROR;
	std::unique_ptr<BArchivable> object(instantiate_object(&archive, &status));
	ASSERT_NE(object, nullptr);
	EXPECT_EQ(status, B_OK);
	EXPECT_EQ(archived_test_id(*object), 5);
}

} // namespace
