/*
 * Tests for ResourceManager: when it starts and stops PhysicsFS, which added resources it deletes,
 * mounting archives and folders, lookup by type and name with a fallback for textures, the folder
 * walk, and the directory scans for programs, textures, materials, cube maps and fonts.
 * ResourceManagerTest builds managers directly and checks that PhysicsFS is off before and after
 * each test. ResourceScanTest uses the core services of an OpenGL test context instead. Most
 * checks compare the engine's stderr lines, which are captured at info level. Three helpers supply
 * the rest: CountedResource counts its deletions, WalkingResourceManager exposes walkFolder, and
 * RecordingShaderModule records each compile request it gets.
 */
#include "KesCoreServices.h"
#include "KesFontManager.h"
#include "KesMaterialManager.h"
#include "KesOSBasics.h"
#include "KesResource.h"
#include "KesResourceManager.h"
#include "KesShaderModule.h"
#include "KesTexture.h"

#include "FontFiles.h"
#include "GLTestContext.h"
#include "LogLines.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <physfs.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using namespace Kestrune;
using KesTest::ScratchFolder;
using KesTest::writeFile;

namespace {

// The tests expect this folder to hold IMAGE.PNG, a.png, notes.txt, ui/b.png, ui/deeper/c.png and
// a hidden .hidden.png.
const std::string kScanFolder = std::string(KES_TEST_DATA_DIR) + "/scan";

/// Counts its own destruction.
class CountedResource : public Resource {
public:
	// The name is set here so lookups by name find the object; the counter must outlive the
	// resource.
	CountedResource(int type, const char *name, int *destroyed) : Resource(type), destroyed(destroyed) {
		setResourceName(name);
	}
	// Adds one to the shared counter, so a test can tell which resources the manager deleted.
	~CountedResource() override { (*destroyed)++; }
	int *destroyed;
};

/// Lets the tests run the folder walk the asset scans are built on.
class WalkingResourceManager : public ResourceManager {
public:
	/// (name relative to the root, whole path) of every file visited, in visiting order.
	std::vector<std::pair<std::string, std::string>> walk(const String &folder, bool recursive) {
		std::vector<std::pair<std::string, std::string>> visited;
		// The empty second argument starts relative names at nothing, so each name the callback
		// gets is relative to the folder given.
		walkFolder(folder, "", recursive, [&](const OSFileEntry &entry, const String &name) {
			// Both strings are copied into std::string so the visits outlive the walk and compare
			// in gtest messages.
			visited.emplace_back(name.c_str(), entry.wholePath.c_str());
		});
		return visited;
	}
};

class ResourceManagerTest : public ::testing::Test {
protected:
	/// The tests read the engine's progress (info) lines.
	KesTest::LogLevel progressLines{Kestrune::Logger::LEVEL_INFO};
	// Each test must begin without PhysicsFS running; TearDown catches a manager that left it
	// running.
	void SetUp() override { ASSERT_FALSE(PHYSFS_isInit()); }
	void TearDown() override { EXPECT_FALSE(PHYSFS_isInit()); }
};

TEST_F(ResourceManagerTest, StartsAndStopsPhysicsFSOnce) {
	// Captured because the shutdown lines are compared exactly.
	testing::internal::CaptureStderr();
	{
		ResourceManager first;
		EXPECT_TRUE(PHYSFS_isInit());
		{
			ResourceManager second;
			EXPECT_TRUE(PHYSFS_isInit());
		}
		EXPECT_TRUE(PHYSFS_isInit()) << "the second manager must not stop PhysicsFS for the first";
	}
	EXPECT_FALSE(PHYSFS_isInit());
	// Each of the two managers logs its own shutdown line, including the one that did not start
	// PhysicsFS.
	EXPECT_EQ(testing::internal::GetCapturedStderr(),
	          "kestrune: info: Shutting down resource manager...\nkestrune: info: Shutting down resource manager...\n");

	// PhysicsFS started by someone else is left running.
	ASSERT_NE(PHYSFS_init(nullptr), 0);
	testing::internal::CaptureStderr();
	{ ResourceManager borrowed; }
	// The shutdown line is captured only to keep it out of the test output.
	testing::internal::GetCapturedStderr();
	EXPECT_TRUE(PHYSFS_isInit());
	// The test started PhysicsFS, so it stops it here; otherwise TearDown would fail.
	PHYSFS_deinit();
}

TEST_F(ResourceManagerTest, DestroysTheResourcesItOwns) {
	// Programs and cube maps belong to the manager; textures, materials and shaders to the
	// material manager (played here by the test), so the manager only refers to them.
	int destroyed = 0, notOwnedDestroyed = 0;
	// These live on the stack, so if the manager deleted them the counter would show it and the
	// object would be freed twice.
	CountedResource texture(Resource::RESOURCE_TEXTURE, "a.png", &notOwnedDestroyed);
	CountedResource material(Resource::RESOURCE_MATERIAL, "m", &notOwnedDestroyed);
	CountedResource shader(Resource::RESOURCE_SHADER, "s", &notOwnedDestroyed);
	testing::internal::CaptureStderr();
	{
		ResourceManager manager;
		manager.addResource(&texture);
		// Heap objects whose ownership passes to the manager, which must delete them when it is
		// destroyed.
		manager.addResource(new CountedResource(Resource::RESOURCE_PROGRAM, "p.vert", &destroyed));
		manager.addResource(&material);
		manager.addResource(new CountedResource(Resource::RESOURCE_CUBEMAP, "sky", &destroyed));
		manager.addResource(new CountedResource(Resource::RESOURCE_PROGRAM, "p.vert", &destroyed)); // duplicates are kept
		manager.addResource(&shader);
		// A null pointer must be accepted without adding anything: only the two non-null programs
		// are counted below.
		manager.addResource(nullptr);
		EXPECT_EQ(manager.getResources(Resource::RESOURCE_PROGRAM).size(), 2u);
	}
	testing::internal::GetCapturedStderr();
	// Three deletions: the two same-named programs and the cube map.
	EXPECT_EQ(destroyed, 3);
	EXPECT_EQ(notOwnedDestroyed, 0);
}

TEST_F(ResourceManagerTest, ArchivesJoinTheSearchPath) {
	ScratchFolder scratch("resourcemanager_archives");
	writeFile(scratch / "src/data/hello.txt", "from the archive");
	std::string zipPath = scratch / "test.pak";
	ASSERT_TRUE(KesTest::makeZip(scratch / "src", zipPath));
	// Has a .pak extension but is not an archive, so mounting fails with the "unsupported" reason.
	writeFile(scratch / "notes.pak", "plain text, not an archive");

	KesTest::LogLines log;
	{
		ResourceManager manager;

		// Drops the lines logged while the manager was built, so only the addArchive lines are
		// compared.
		log.clear();
		manager.addArchive(zipPath);
		manager.addArchive(scratch / "missing.pak");
		manager.addArchive(scratch / "notes.pak");
		manager.addArchive(kScanFolder); // a folder mounts like an archive
		// Successes are logged as info and failures as errors with a reason, in call order; the
		// failures do not stop the later mounts.
		EXPECT_EQ(log.text(), "kestrune: info: Added archive: " + zipPath + "\n" +
			"kestrune: error: " + (scratch / "missing.pak") +
			": cannot add it to the search path: no such archive or folder\n" +
			"kestrune: error: " + (scratch / "notes.pak") +
			": cannot add it to the search path: not an archive PhysicsFS can read (unsupported)\n" +
			"kestrune: info: Added archive: " + kScanFolder + "\n");

		OSFILE *file = OSBasics::open("data/hello.txt", "rb");
		ASSERT_NE(file, nullptr);
		EXPECT_EQ(file->fileType, OSFILE::TYPE_ARCHIVE_FILE);
		char text[32] = {};
		// Reads at most 31 bytes into a zeroed buffer; the file holds 16 characters, so the text
		// stays NUL-terminated for EXPECT_STREQ.
		EXPECT_EQ(OSBasics::read(text, 1, sizeof(text) - 1, file), 16u);
		EXPECT_STREQ(text, "from the archive");
		OSBasics::close(file);

		// Served from the mounted scan folder, which PhysicsFS also reports as an archive file.
		file = OSBasics::open("ui/b.png", "rb");
		ASSERT_NE(file, nullptr);
		EXPECT_EQ(file->fileType, OSFILE::TYPE_ARCHIVE_FILE);
		OSBasics::close(file);

		// Non-zero means success; unmounting a path that is no longer mounted returns 0.
		EXPECT_NE(manager.removeArchive(zipPath), 0);
		EXPECT_EQ(manager.removeArchive(zipPath), 0); // no longer mounted
		// After the unmount the file is gone from the search path, while the scan folder stays
		// mounted.
		EXPECT_EQ(OSBasics::open("data/hello.txt", "rb"), nullptr);
	}
}

TEST_F(ResourceManagerTest, LooksUpByTypeAndNameWithTheDefaultTextureFallback) {
	// Textures, materials and shaders are owned by the test, as the material manager owns them.
	Resource textureObject(Resource::RESOURCE_TEXTURE), materialObject(Resource::RESOURCE_MATERIAL);
	Resource laterObject(Resource::RESOURCE_TEXTURE), shaderObject(Resource::RESOURCE_SHADER);
	Resource fallbackObject(Resource::RESOURCE_TEXTURE);
	Resource *texture = &textureObject, *material = &materialObject, *later = &laterObject;
	Resource *shader = &shaderObject, *fallback = &fallbackObject;
	texture->setResourceName("a.png");
	material->setResourceName("a.png");
	later->setResourceName("a.png");
	shader->setResourceName("glow");
	fallback->setResourceName("default/default.png");
	{
		ResourceManager manager;
		// Added in this order; later has the same type and name as texture, so first-added order
		// decides which one a lookup returns.
		for (Resource *r : {texture, material, later, shader}) manager.addResource(r);

		// The cases pass raw type numbers and rely on 0, 1 and 2 being texture, material and
		// shader.
		struct Case {
			int type;
			const char *name;
			Resource *expected;
			std::string log;
		} withoutDefault[] = {
		    {0, "a.png", texture, "kestrune: info: requested a.png\n"},
		    {1, "a.png", material, "kestrune: info: requested a.png\n"},
		    {2, "glow", shader, "kestrune: info: requested glow\n"},
		    {2, "a.png", nullptr, "kestrune: info: requested a.png\nkestrune: info: No resource a.png of type 2\n"},
		    {1, "missing", nullptr, "kestrune: info: requested missing\nkestrune: info: No resource missing of type 1\n"},
		    {0, "A.PNG", nullptr,
		     "kestrune: info: requested A.PNG\nkestrune: warning: Texture A.PNG not found, using default/default.png\n"
		     "kestrune: info: requested default/default.png\nkestrune: info: No resource default/default.png of type 0\n"},
		    {0, "default/default.png", nullptr,
		     "kestrune: info: requested default/default.png\nkestrune: info: No resource default/default.png of type 0\n"},
		};
		// Per the table: the first match wins (texture over later), names must match exactly
		// ("A.PNG" misses), a missing texture falls back to default/default.png, and a request for
		// the fallback's own name logs no second warning.
		for (const Case &c : withoutDefault) {
			SCOPED_TRACE(c.name);
			testing::internal::CaptureStderr();
			EXPECT_EQ(manager.getResource(c.type, c.name), c.expected);
			EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
		}

		// Only now does the fallback exist, so a texture miss can resolve to it.
		manager.addResource(fallback);
		testing::internal::CaptureStderr();
		// A miss resolved by the fallback logs the warning and a second request line, but no "No
		// resource" line.
		EXPECT_EQ(manager.getResource(0, "missing.png"), fallback);
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
		          "kestrune: info: requested missing.png\n"
		          "kestrune: warning: Texture missing.png not found, using default/default.png\n"
		          "kestrune: info: requested default/default.png\n");
		testing::internal::CaptureStderr();
		// A material miss gets no fallback and returns null.
		EXPECT_EQ(manager.getResource(1, "missing.png"), nullptr); // only textures fall back
		testing::internal::GetCapturedStderr();

		testing::internal::CaptureStderr();
		// A type with nothing registered yields an empty list; each getResources call logs one
		// "requested all of type" line.
		EXPECT_TRUE(manager.getResources(5).empty());
		std::vector<Resource *> textures = manager.getResources(0);
		EXPECT_EQ(testing::internal::GetCapturedStderr(),
		          "kestrune: info: requested all of type 5\nkestrune: info: requested all of type 0\n");
		// Returned in insertion order, the fallback included; material and shader are left out.
		EXPECT_EQ(textures, (std::vector<Resource *>{texture, later, fallback}));
		// Captures the manager's shutdown line, which the read after the block discards.
		testing::internal::CaptureStderr(); // the manager's shutdown line
	}
	testing::internal::GetCapturedStderr();
}

TEST_F(ResourceManagerTest, FolderWalkNamesFilesRelativeToTheRoot) {
	ScratchFolder scratch("resourcemanager_walk");
	std::string zipPath = scratch / "scan.zip";
	// A zip of the same tree, used below for the walk through PhysicsFS.
	ASSERT_TRUE(KesTest::makeZip(kScanFolder, zipPath));

	testing::internal::CaptureStderr();
	{
		WalkingResourceManager manager;
		using Visits = std::vector<std::pair<std::string, std::string>>;

		// Plain folder: the listing order is the system's, so compare sorted visits.
		Visits plain = manager.walk(kScanFolder, true);
		// A plain folder lists in the system's order, so the visits are sorted before comparing.
		std::sort(plain.begin(), plain.end());
		Visits expected = {
		    {"IMAGE.PNG", kScanFolder + "/IMAGE.PNG"},
		    {"a.png", kScanFolder + "/a.png"},
		    {"notes.txt", kScanFolder + "/notes.txt"},
		    {"ui/b.png", kScanFolder + "/ui/b.png"},
		    {"ui/deeper/c.png", kScanFolder + "/ui/deeper/c.png"},
		};
		// Only files are visited, never the folders themselves; whole paths join the root and the
		// relative name with "/".
		EXPECT_EQ(plain, expected); // ".hidden.png" is skipped

		Visits flat = manager.walk(kScanFolder, false);
		std::sort(flat.begin(), flat.end());
		// Non-recursive: only the three top-level files, which are the first three entries once
		// sorted.
		EXPECT_EQ(flat, Visits(expected.begin(), expected.begin() + 3));

		// The same tree mounted at "default": PhysicsFS lists in name order, and a sub-folder
		// is walked at its place in the listing.
		ASSERT_NE(PHYSFS_mount(zipPath.c_str(), "default", 1), 0);
		// Through PhysicsFS the whole paths are virtual paths; the order is not sorted, and byte
		// order puts "IMAGE.PNG" before "a.png".
		Visits mounted = manager.walk("default", true);
		Visits expectedMounted = {
		    {"IMAGE.PNG", "default/IMAGE.PNG"},
		    {"a.png", "default/a.png"},
		    {"notes.txt", "default/notes.txt"},
		    {"ui/b.png", "default/ui/b.png"},
		    {"ui/deeper/c.png", "default/ui/deeper/c.png"},
		};
		EXPECT_EQ(mounted, expectedMounted);
		// A folder that does not exist yields no visits rather than a failure.
		EXPECT_TRUE(manager.walk("nowhere", true).empty());
	}
	testing::internal::GetCapturedStderr();
}

} // namespace

namespace {

/// A shader module that "compiles" files of the extensions it is given into plain program
/// resources, recording what it was asked.
class RecordingShaderModule : public KestruneShaderModule {
public:
	// Matching is exact string equality against this list, so case matters ("VERT" is not "vert").
	explicit RecordingShaderModule(std::vector<std::string> extensions) : extensions(std::move(extensions)) {}

	bool acceptsExtension(const String &extension) override {
		return std::find(extensions.begin(), extensions.end(), extension.c_str()) != extensions.end();
	}
	// Records "extension path" for each request and returns a new program resource; the manager
	// deletes programs it holds, as DestroysTheResourcesItOwns shows.
	Resource *createProgramFromFile(const String &extension, const String &fullPath) override {
		requests.push_back(std::string(extension.c_str()) + " " + fullPath.c_str());
		// Compares only the file-name part of the path; returning null stands for a failed
		// compile, so no program is added.
		if (String("broken.frag") == OSFileEntry(fullPath, 0).name) return nullptr; // a failed compile
		return new Resource(Resource::RESOURCE_PROGRAM);
	}
	// The remaining overrides are stubs that this scan test does not exercise.
	String getShaderType() override { return "test"; }
	Shader *createShader(TiXmlNode *) override { return nullptr; }
	bool applyShaderMaterial(Renderer *, Material *, ShaderBinding *, unsigned int) override { return false; }
	void clearShader() override {}
	void reloadPrograms() override {}

	std::vector<std::string> extensions;
	std::vector<std::string> requests;
};

TEST_F(ResourceManagerTest, ProgramScanOffersEveryFileToEveryAcceptingModule) {
	ScratchFolder scratch("resourcemanager_programs");
	writeFile(scratch / "shaders/a.vert", "v");
	writeFile(scratch / "shaders/sub/b.frag", "f");
	writeFile(scratch / "shaders/broken.frag", "f");
	writeFile(scratch / "shaders/c.VERT", "v");
	// Hidden, so no module is offered it.
	writeFile(scratch / "shaders/.d.vert", "v");
	std::string root = scratch / "shaders";

	RecordingShaderModule vertexOnly({"vert"});
	RecordingShaderModule both({"vert", "frag"});
	testing::internal::CaptureStderr();
	{
		// The scans reach the material manager through the services (no renderer needed here).
		CoreServices services;
		// The services object is local, so it is set as the instance before the scan uses it and
		// is valid only inside this block.
		CoreServices::setInstance(&services);
		ResourceManager manager;
		manager.addShaderModule(&vertexOnly);
		manager.addShaderModule(&both);
		// Non-recursive, so sub/b.frag is not offered on this pass.
		manager.addDirResource(root, false);

		// c.VERT (case) and .d.vert (hidden) are never offered; a.vert goes to every module that
		// accepts its extension.
		EXPECT_EQ(vertexOnly.requests, std::vector<std::string>{"vert " + root + "/a.vert"});
		// The order depends on the folder listing, so the requests are sorted before comparing.
		std::vector<std::string> asked = both.requests;
		std::sort(asked.begin(), asked.end());
		EXPECT_EQ(asked, (std::vector<std::string>{"frag " + root + "/broken.frag", "vert " + root + "/a.vert"}));

		// One program per accepting module, named after the file, with its path.
		std::vector<Resource *> programs = manager.getResources(Resource::RESOURCE_PROGRAM);
		// Two programs, both built from a.vert; broken.frag returned null and adds none.
		ASSERT_EQ(programs.size(), 2u);
		for (Resource *program : programs) {
			EXPECT_EQ(program->getResourceName(), String("a.vert"));
			EXPECT_EQ(program->getResourcePath(), String((root + "/a.vert").c_str()));
		}
		// The lookup returns the first of the two same-named programs.
		EXPECT_EQ(manager.getResource(Resource::RESOURCE_PROGRAM, "a.vert"), programs[0]);

		// Recursive: the sub-folder's program keeps its bare file name.
		manager.addDirResource(root, true);
		EXPECT_NE(manager.getResource(Resource::RESOURCE_PROGRAM, "b.frag"), nullptr);
		// Programs take the bare file name, unlike textures, which keep their path relative to the
		// scanned folder.
		EXPECT_EQ(manager.getResource(Resource::RESOURCE_PROGRAM, "sub/b.frag"), nullptr);
	}
	testing::internal::GetCapturedStderr();
}

} // namespace

namespace {

/// Folder scans with real textures: core services with an OpenGL renderer and material manager.
class ResourceScanTest : public KesTest::GLTest {
protected:
	/// The tests read the engine's progress (info) lines.
	KesTest::LogLevel progressLines{Kestrune::Logger::LEVEL_INFO};
	// The manager held by the services singleton of the GL test context.
	ResourceManager *manager() { return CoreServices::getInstance()->getResourceManager(); }

	std::vector<std::string> namesOf(int type) {
		std::vector<std::string> names;
		// Names in the order getResources returns them.
		for (Resource *resource : manager()->getResources(type)) names.push_back(resource->getResourceName().c_str());
		return names;
	}
};

TEST_F(ResourceScanTest, TexturesAreNamedRelativeToTheScannedFolder) {
	testing::internal::CaptureStderr();
	// Recursive scan of the shared data folder, with decoded textures.
	manager()->addDirResource(kScanFolder, true);
	std::vector<std::string> names = namesOf(Resource::RESOURCE_TEXTURE);
	std::string log = testing::internal::GetCapturedStderr();

	std::sort(names.begin(), names.end());
	// "IMAGE.PNG" does not match the extension, ".hidden.png" is hidden.
	EXPECT_EQ(names, (std::vector<std::string>{"a.png", "ui/b.png", "ui/deeper/c.png"}));
	// The progress line uses the bare stem ("b"), while the registered name keeps the relative
	// path and extension.
	EXPECT_NE(log.find("kestrune: info: Adding texture b\n"), std::string::npos) << log;
	// The case-mismatched file is named with its whole path in a warning instead of being skipped
	// silently.
	EXPECT_NE(log.find("kestrune: warning: " + kScanFolder +
	                   "/IMAGE.PNG: skipped: the scans take \".png\" files and compare extensions case-sensitively\n"),
		std::string::npos) << log;

	Texture *b = static_cast<Texture *>(manager()->getResource(Resource::RESOURCE_TEXTURE, "ui/b.png"));
	ASSERT_NE(b, nullptr);
	EXPECT_EQ(b->getResourcePath(), String((kScanFolder + "/ui/b.png").c_str()));
	// Shows the picture was really decoded: the test file is two pixels wide.
	EXPECT_EQ(b->getWidth(), 2);
}

TEST_F(ResourceScanTest, NonRecursiveScanStaysInTheFolder) {
	ScratchFolder scratch("resourcescan_flat");
	std::string zipPath = scratch / "scan.zip";
	ASSERT_TRUE(KesTest::makeZip(kScanFolder, zipPath));
	// The zip is mounted at "flat", so its files get virtual paths under that name.
	ASSERT_NE(PHYSFS_mount(zipPath.c_str(), "flat", 1), 0);

	testing::internal::CaptureStderr();
	// Non-recursive, so the ui sub-folder and its pictures are not scanned.
	manager()->addDirResource("flat", false);
	std::vector<std::string> names = namesOf(Resource::RESOURCE_TEXTURE);
	testing::internal::GetCapturedStderr();
	EXPECT_EQ(names, std::vector<std::string>{"a.png"});
	// The stored path is the virtual PhysicsFS path, not a path on disk.
	EXPECT_EQ(manager()->getResources(Resource::RESOURCE_TEXTURE)[0]->getResourcePath(), String("flat/a.png"));
}

TEST_F(ResourceScanTest, AFolderThatIsNotThereIsReportedAndScansNothing) {
	const struct {
		std::string folder;
		const char *cause;
	} cases[] = {
		{kScanFolder + "/nowhere", "no such folder"},
		{kScanFolder + "/a.png", "a file, not a folder"},
	};
	// The log is recorded separately for each case, so each case must log exactly one error line.
	for (const auto &c : cases) {
		KesTest::LogLines log;
		manager()->addDirResource(c.folder, true);
		EXPECT_EQ(log.text(), "kestrune: error: " + c.folder + ": cannot scan it for resources: " + c.cause + "\n");
	}
	// Neither failed scan registered any texture.
	EXPECT_TRUE(manager()->getResources(Resource::RESOURCE_TEXTURE).empty());
}

TEST_F(ResourceScanTest, BrokenPictureDoesNotRenameTheFallbackTexture) {
	// Mounted at the virtual root: "default/default.png" is both the fallback's file and name.
	// "zbroken.png" is listed after "default", so the fallback exists when it fails to load.
	ScratchFolder scratch("resourcescan_fallback");
	writeFile(scratch / "src/default/default.png", KesTest::readFile(kScanFolder + "/a.png"));
	writeFile(scratch / "src/zbroken.png", "not a png");
	std::string zipPath = scratch / "data.zip";
	ASSERT_TRUE(KesTest::makeZip(scratch / "src", zipPath));
	// A null mount point puts the zip's contents at the virtual root.
	ASSERT_NE(PHYSFS_mount(zipPath.c_str(), nullptr, 1), 0);

	testing::internal::CaptureStderr();
	// The empty folder name scans the virtual root.
	manager()->addDirResource("", true);
	std::vector<std::string> names = namesOf(Resource::RESOURCE_TEXTURE);
	Resource *fallback = manager()->getResource(Resource::RESOURCE_TEXTURE, "default/default.png");
	Resource *broken = manager()->getResource(Resource::RESOURCE_TEXTURE, "zbroken.png");
	std::string log = testing::internal::GetCapturedStderr();

	// The failed picture adds no texture of its own and leaves the fallback's name unchanged.
	EXPECT_EQ(names, std::vector<std::string>{"default/default.png"});
	ASSERT_NE(fallback, nullptr);
	EXPECT_EQ(broken, fallback); // through the look-up's own fallback
	// The scan's load error names the bad file and the fallback it uses.
	EXPECT_NE(log.find("kestrune: error: zbroken.png: not a PNG file; using default/default.png instead\n"),
		std::string::npos) << log;
	// The later lookup then reaches the fallback through its own warning path.
	EXPECT_NE(log.find("kestrune: warning: Texture zbroken.png not found, using default/default.png\n"),
		std::string::npos) << log;
}

TEST_F(ResourceScanTest, MaterialsFilesAreReadOncePerSection) {
	ScratchFolder scratch("resourcescan_materials");
	writeFile(scratch / "data/wall.png", KesTest::readFile(kScanFolder + "/a.png"));
	// One cube map made of six faces from the same picture, and two materials, one with a
	// fixed-function shader and texture and one empty.
	writeFile(scratch / "data/game.mat",
	          "<materials_file>"
	          "<cubemaps><cubemap name=\"sky\">wall.png,wall.png,wall.png,wall.png,wall.png,wall.png</cubemap></cubemaps>"
	          "<materials>"
	          "<material name=\"brick\"><shader type=\"fixed\"><textures><texture>wall.png</texture></textures>"
	          "</shader></material>"
	          "<material name=\"plain\"/>"
	          "</materials>"
	          "</materials_file>");
	// Unclosed XML, which the parser rejects.
	writeFile(scratch / "data/broken.mat", "<materials><material name=\"x\">");
	// Skipped because its extension is upper case, so the material "never" is not read.
	writeFile(scratch / "data/upper.MAT", "<m><materials><material name=\"never\"/></materials></m>");

	testing::internal::CaptureStderr();
	// Non-recursive scan of the scratch data folder.
	manager()->addDirResource(scratch / "data", false);
	std::vector<std::string> materials = namesOf(Resource::RESOURCE_MATERIAL);
	std::vector<std::string> cubemaps = namesOf(Resource::RESOURCE_CUBEMAP);
	std::string log = testing::internal::GetCapturedStderr();

	std::sort(materials.begin(), materials.end());
	EXPECT_EQ(materials, (std::vector<std::string>{"brick", "plain"}));
	EXPECT_EQ(cubemaps, std::vector<std::string>{"sky"});
	// The material manager holds exactly the two materials read from game.mat.
	EXPECT_EQ(CoreServices::getInstance()->getMaterialManager()->getNumMaterials(), 2u);

	// The broken file is reported, with its path and the parser's reason, by each of the three
	// scans that read it; the file skipped for its upper-case extension is named once.
	const std::string brokenLine = "kestrune: error: " + (scratch / "data/broken.mat") + ": not valid XML: ";
	size_t errors = 0;
	// Counts every match by searching again from one past each hit.
	for (size_t at = log.find(brokenLine); at != std::string::npos; at = log.find(brokenLine, at + 1)) errors++;
	EXPECT_EQ(errors, 3u) << log;
	EXPECT_NE(log.find("kestrune: info: Adding shaders from game\n"), std::string::npos) << log;
	EXPECT_NE(log.find("kestrune: info: Adding cubemaps from game\n"), std::string::npos) << log;
	EXPECT_NE(log.find("kestrune: warning: " + (scratch / "data/upper.MAT") +
	                   ": skipped: the scans take \".mat\" files and compare extensions case-sensitively\n"),
		std::string::npos) << log;
}

TEST_F(ResourceScanTest, ScansRunInTheirFixedOrderAndRegisterFonts) {
	// Each scan walks the whole folder before the next starts: every texture line comes before
	// every shader line, and so on down to the fonts. Extensions are matched exactly.
	ScratchFolder scratch("resourcescan_order");
	writeFile(scratch / "data/a.png", KesTest::readFile(kScanFolder + "/a.png"));
	writeFile(scratch / "data/b.mat", "<materials_file><materials><material name=\"wall\"/></materials></materials_file>");
	writeFile(scratch / "data/c.png", KesTest::readFile(kScanFolder + "/a.png"));
	writeFile(scratch / "data/sans.ttf", KesTest::readFile(KesTest::kDejaVuSans));
	// Skipped because its extension is upper case, so it is not registered.
	writeFile(scratch / "data/upper.TTF", KesTest::readFile(KesTest::kDejaVuSans));
	writeFile(scratch / "data/sub/bold.ttf", KesTest::readFile(KesTest::kDejaVuSansBold));
	FontManager *fonts = CoreServices::getInstance()->getFontManager();
	ASSERT_NE(fonts, nullptr);
	// Counted first because the shared services may already hold fonts; new fonts are appended
	// after these.
	const unsigned int fontsBefore = fonts->getNumFonts();

	testing::internal::CaptureStderr();
	manager()->addDirResource(scratch / "data", true);
	std::string log = testing::internal::GetCapturedStderr();

	// One marker per scan, in the order the scans must run.
	const char *scanLines[] = {"Adding texture ", "Adding shaders from b\n", "Adding cubemaps from b\n",
	                           "Registering font: "};
	size_t previousScanEnd = 0;
	// Each marker's first line must come at or after the previous marker's last line, which fails
	// if two scans interleave.
	for (const char *line : scanLines) {
		SCOPED_TRACE(line);
		size_t first = log.find(line);
		ASSERT_NE(first, std::string::npos) << log;
		EXPECT_GE(first, previousScanEnd) << log;
		previousScanEnd = log.rfind(line);
	}

	// "upper.TTF" is not a font file; the sub-folder's font is registered under its bare name.
	ASSERT_EQ(fonts->getNumFonts(), fontsBefore + 2) << log;
	std::vector<std::string> registered;
	// Only the entries added by this scan, from fontsBefore up.
	for (unsigned int i = fontsBefore; i < fonts->getNumFonts(); i++)
		registered.push_back(fonts->getFontEntryByIndex(i)->fontName.c_str());
	std::sort(registered.begin(), registered.end());
	EXPECT_EQ(registered, (std::vector<std::string>{"bold", "sans"}));
	// The sub-folder's font is found by its whole path on disk.
	EXPECT_NE(fonts->getFontEntryByFontPath((scratch / "data/sub/bold.ttf").c_str()), nullptr);
	EXPECT_NE(log.find("Registering font: sans\n"), std::string::npos) << log;
	EXPECT_EQ(log.find("Registering font: upper"), std::string::npos) << log;
	// The material scan also ran and read the one material from b.mat.
	EXPECT_EQ(namesOf(Resource::RESOURCE_MATERIAL), std::vector<std::string>{"wall"});
}

} // namespace
