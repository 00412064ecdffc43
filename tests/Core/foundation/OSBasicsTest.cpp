/*
 * Tests OSBasics, the file layer that opens, reads, seeks, writes and lists paths first through a
 * PhysicsFS archive mounted at that path, then on disk, and last from files built into the engine.
 * The fixture writes files to a disk folder and mounts a zip with different contents at the same
 * absolute path, so the content read shows which world answered. Fixture tests initialise
 * PhysicsFS in SetUp and shut it down in TearDown, and the standalone tests assert that it is not
 * running. Further tests cover XML loading and saving with reasons for failure, the nesting limit,
 * built-in fallback files, folder creation and how OSFileEntry splits names and paths.
 */
#include "KesOSBasics.h"

#include "LogLines.h"
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <physfs.h>
#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

using namespace Kestrune;
using KesTest::ScratchFolder;
using KesTest::writeFile;

namespace {

// The two versions of shared.txt differ, so a read shows whether the archive or the disk served
// it.
const std::string kArchiveShared = "archive version: 0123456789";
const std::string kDiskShared = "disk version\n";
// Every byte is a different character, so the byte read after each seek confirms the position.
const std::string kBinary = "0123456789abcdefghij"; // 20 bytes

/// name -> type of a listing; fails the test on a duplicate name.
std::map<std::string, int> listingOf(const std::vector<OSFileEntry> &entries) {
	// Keying by name makes the comparison ignore listing order, and a name seen twice fails the
	// test before its type is overwritten.
	std::map<std::string, int> result;
	for (const OSFileEntry &entry : entries) {
		EXPECT_EQ(result.count(entry.name.c_str()), 0u) << "listed twice: " << entry.name.c_str();
		result[entry.name.c_str()] = entry.type;
	}
	return result;
}

std::string readAll(OSFILE *file) {
	std::string text;
	// The small buffer forces several reads: the 20-byte binary comes in chunks of 7, 7 and 6, and
	// the loop ends on the first read that returns 0.
	char buffer[7];
	size_t got;
	while ((got = OSBasics::read(buffer, 1, sizeof(buffer), file)) > 0) text.append(buffer, got);
	return text;
}

/// A folder "disk" on disk, shadowed by a zip archive mounted at the same path, so one
/// absolute path names a file in both worlds.
class OSBasicsArchiveTest : public ::testing::Test {
protected:
	void SetUp() override {
		// Requiring an uninitialised PhysicsFS ensures that no mount from an earlier test leaks
		// in.
		ASSERT_FALSE(PHYSFS_isInit());
		ASSERT_NE(PHYSFS_init(nullptr), 0);

		writeFile(scratch / "disk/shared.txt", kDiskShared);
		writeFile(scratch / "disk/diskonly.txt", "plain");
		writeFile(scratch / "disk/plain.bin", kBinary);
		writeFile(scratch / "disk/folder/ondisk.txt", "d");

		writeFile(scratch / "src/shared.txt", kArchiveShared);
		writeFile(scratch / "src/virtual.bin", kBinary);
		writeFile(scratch / "src/folder/inner.txt", "inner");
		writeFile(scratch / "src/folder/.hidden", "h");
		writeFile(scratch / "src/doc.xml", "<root><item>from archive</item></root>");
		ASSERT_TRUE(KesTest::makeZip(scratch / "src", zipPath));

		disk = scratch / "disk";
		// Skipping the first character drops the leading slash, so the mount point spells the
		// folder's absolute path inside the virtual tree, and the final 1 appends the archive to
		// the search path.
		ASSERT_NE(PHYSFS_mount(zipPath.c_str(), disk.c_str() + 1, 1), 0)
		    << PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
	}
	// Shutting down after every test lets the next SetUp, and the tests without a fixture, assert
	// that PhysicsFS is down.
	void TearDown() override { PHYSFS_deinit(); }

	/// A copy of the archive: PhysicsFS ignores a second mount of the same file.
	std::string copyOfZip() {
		std::string copy = scratch / "copy.zip";
		std::filesystem::copy_file(zipPath, copy, std::filesystem::copy_options::overwrite_existing);
		return copy;
	}

	// Declared before zipPath because zipPath is built from it and members initialise in
	// declaration order.
	ScratchFolder scratch{"osbasics"};
	std::string zipPath = scratch / "test.zip";
	std::string disk; ///< absolute; the same text names the mounted folder
};

// A name present in both worlds must come from the archive in both "r" and "rb" modes. A disk-only
// name falls back to a plain file, and a name in neither gives a null handle.
TEST_F(OSBasicsArchiveTest, OpenTriesTheArchiveFirst) {
	struct Case {
		const char *relative;
		const char *mode;
		int kind; // -1: no handle
		std::string contents;
	} cases[] = {
	    {"shared.txt", "rb", OSFILE::TYPE_ARCHIVE_FILE, kArchiveShared},
	    {"shared.txt", "r", OSFILE::TYPE_ARCHIVE_FILE, kArchiveShared},
	    {"folder/inner.txt", "rb", OSFILE::TYPE_ARCHIVE_FILE, "inner"},
	    {"diskonly.txt", "rb", OSFILE::TYPE_FILE, "plain"},
	    {"folder/ondisk.txt", "r", OSFILE::TYPE_FILE, "d"},
	    {"missing.txt", "rb", -1, ""},
	    {"folder/missing.txt", "r", -1, ""},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.relative);
		OSFILE *file = OSBasics::open(disk + "/" + c.relative, c.mode);
		if (c.kind < 0) {
			EXPECT_EQ(file, nullptr);
			continue;
		}
		ASSERT_NE(file, nullptr);
		EXPECT_EQ(file->fileType, c.kind);
		EXPECT_EQ(readAll(file), c.contents);
		EXPECT_EQ(OSBasics::close(file), 0);
	}
}

TEST_F(OSBasicsArchiveTest, ArchiveFileOpenedForWritingFailsWithoutTouchingTheDisk) {
	// No PhysicsFS write folder is set, so writing into the virtual file system fails, and the
	// plain file it shadows is not tried.
	std::string path = disk + "/shared.txt";
	// Stderr is captured because the refusal is logged, and find returning 0 requires the log to
	// start with the path and the archive reason, not merely contain them.
	testing::internal::CaptureStderr();
	OSFILE *file = OSBasics::open(path, "wb");
	std::string log = testing::internal::GetCapturedStderr();
	EXPECT_EQ(file, nullptr);
	EXPECT_EQ(log.find("kestrune: error: " + path + ": cannot be opened in the archive ("), 0u) << log;
	// The disk copy still holding its text shows the write open did not fall back to truncating
	// the plain file.
	EXPECT_EQ(KesTest::readFile(path), kDiskShared);
}

TEST_F(OSBasicsArchiveTest, AFolderIsNeverOpenedAsAFile) {
	// Neither from the archive nor from disk (where fopen would hand out a stream whose
	// length is meaningless), and an XML load of a folder fails without throwing.
	EXPECT_EQ(OSBasics::open(disk + "/folder", "r"), nullptr);
	EXPECT_EQ(OSBasics::open(disk + "/folder", "rb"), nullptr);
	// A relative name is looked up from the virtual root, where nothing called "folder" is
	// mounted.
	EXPECT_EQ(OSBasics::open("folder", "rb"), nullptr);
	TiXmlDocument doc;
	String why;
	testing::internal::CaptureStderr();
	// The reason comes back through the optional third argument, and the call without it still
	// returns false for a folder.
	EXPECT_FALSE(OSBasics::loadXMLDocument(&doc, disk + "/folder", &why));
	EXPECT_EQ(why, String("a folder, not a file"));
	EXPECT_FALSE(OSBasics::loadXMLDocument(&doc, disk));
	testing::internal::GetCapturedStderr();
}

// itemType returns −1 when nothing is there, and openError says why a path cannot be opened as a
// file. /dev/null counts as a file but is refused as not regular, and the empty path is the
// virtual root, a folder.
TEST_F(OSBasicsArchiveTest, OpenErrorAndItemTypeTellWhatIsThere) {
	std::string plainFolder = scratch / "plainfolder";
	writeFile(plainFolder + "/x.png", "x");
	const struct {
		std::string path;
		const char *openError;
		int type;
	} cases[] = {
	    {disk + "/folder", "a folder, not a file", OSFileEntry::TYPE_FOLDER},     // in the archive
	    {"folder", "no such file", -1},                                             // a relative name, nowhere
	    {plainFolder, "a folder, not a file", OSFileEntry::TYPE_FOLDER},          // on disk only
	    {disk + "/missing.txt", "no such file", -1},
	    {disk + "/diskonly.txt/below", "no such file", -1},                       // under a file
	    {"/dev/null", "not a regular file", OSFileEntry::TYPE_FILE},
	    {"", "no file name given", OSFileEntry::TYPE_FOLDER},                    // the virtual root
	};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.path);
		EXPECT_EQ(OSBasics::openError(c.path), String(c.openError));
		EXPECT_EQ(OSBasics::itemType(c.path), c.type);
	}
	EXPECT_EQ(OSBasics::itemType(disk + "/shared.txt"), OSFileEntry::TYPE_FILE);
	EXPECT_EQ(OSBasics::itemType(plainFolder + "/x.png"), OSFileEntry::TYPE_FILE);
}

// A file in the archive and a plain file run the same sequence, so both backends must agree on
// seek returning 0 or −1 and on every position.
TEST_F(OSBasicsArchiveTest, ReadSeekTellAgreeInBothWorlds) {
	struct Case {
		const char *relative;
		int kind;
	} cases[] = {{"virtual.bin", OSFILE::TYPE_ARCHIVE_FILE}, {"plain.bin", OSFILE::TYPE_FILE}};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.relative);
		OSFILE *file = OSBasics::open(disk + "/" + c.relative, "rb");
		ASSERT_NE(file, nullptr);
		ASSERT_EQ(file->fileType, c.kind);

		EXPECT_EQ(OSBasics::seek(file, 0, SEEK_END), 0);
		EXPECT_EQ(OSBasics::tell(file), (long)kBinary.size());

		// Seeking to 3 and reading 4 bytes yields "3456" and position 7, −2 from there gives 5,
		// and −4 from the end of the 20 bytes gives 16.
		EXPECT_EQ(OSBasics::seek(file, 3, SEEK_SET), 0);
		char four[4];
		EXPECT_EQ(OSBasics::read(four, 1, 4, file), 4u);
		EXPECT_EQ(std::string(four, 4), "3456");
		EXPECT_EQ(OSBasics::tell(file), 7);

		EXPECT_EQ(OSBasics::seek(file, -2, SEEK_CUR), 0);
		EXPECT_EQ(OSBasics::tell(file), 5);
		EXPECT_EQ(OSBasics::seek(file, -4, SEEK_END), 0);
		EXPECT_EQ(OSBasics::tell(file), 16);

		// Objects of 3 bytes: 4 bytes remain, so one whole object is read (and the end reached).
		char objects[9];
		// The count is of whole objects: four bytes remain after 16, one 3-byte object is
		// reported, and the position still reaches 20, so the next read returns 0.
		EXPECT_EQ(OSBasics::read(objects, 3, 3, file), 1u);
		EXPECT_EQ(std::string(objects, 3), "ghi");
		EXPECT_EQ(OSBasics::tell(file), 20);
		EXPECT_EQ(OSBasics::read(objects, 1, 9, file), 0u);

		// Failures are reported the same way in both worlds, and leave the position alone.
		long before = OSBasics::tell(file);
		// A negative absolute position and an unknown whence value of 7 both fail with −1.
		EXPECT_EQ(OSBasics::seek(file, -1, SEEK_SET), -1);
		EXPECT_EQ(OSBasics::seek(file, 0, 7), -1);
		EXPECT_EQ(OSBasics::tell(file), before);

		EXPECT_EQ(OSBasics::close(file), 0);
	}
}

TEST_F(OSBasicsArchiveTest, WritingGoesThroughTheWorldTheFileIsIn) {
	// With a write folder that is also mounted, a file in it is written through PhysicsFS.
	std::string writeDir = scratch / "writable";
	// The old contents show that "wb" truncates, since after the two writes the file holds exactly
	// "abcdefgh".
	writeFile(writeDir + "/journal.txt", "old");
	ASSERT_NE(PHYSFS_setWriteDir(writeDir.c_str()), 0);
	// The write folder is also mounted, so the relative name resolves through PhysicsFS rather
	// than the working folder.
	ASSERT_NE(PHYSFS_mount(writeDir.c_str(), nullptr, 1), 0);

	OSFILE *file = OSBasics::open("journal.txt", "wb");
	ASSERT_NE(file, nullptr);
	ASSERT_EQ(file->fileType, OSFILE::TYPE_ARCHIVE_FILE); // never a file in the working folder
	// Three objects of 2 bytes write "abcdef", and the result counts objects, not bytes.
	EXPECT_EQ(OSBasics::write("abcdef", 2, 3, file), 3u);
	EXPECT_EQ(OSBasics::close(file), 0);

	file = OSBasics::open("journal.txt", "a");
	ASSERT_NE(file, nullptr);
	ASSERT_EQ(file->fileType, OSFILE::TYPE_ARCHIVE_FILE);
	EXPECT_EQ(OSBasics::write("gh", 1, 2, file), 2u);
	OSBasics::close(file);
	EXPECT_EQ(KesTest::readFile(writeDir + "/journal.txt"), "abcdefgh");

	// A new plain file.
	std::string plain = scratch / "new.bin";
	// Five objects of 4 bytes cover all 20 bytes of kBinary.
	file = OSBasics::open(plain, "wb");
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(file->fileType, OSFILE::TYPE_FILE);
	EXPECT_EQ(OSBasics::write(kBinary.data(), 4, 5, file), 5u);
	EXPECT_EQ(OSBasics::close(file), 0);
	EXPECT_EQ(KesTest::readFile(plain), kBinary);
}

TEST_F(OSBasicsArchiveTest, DebugDumpPrintsTheWholeFileAndKeepsThePosition) {
	for (const char *relative : {"virtual.bin", "plain.bin"}) {
		SCOPED_TRACE(relative);
		OSFILE *file = OSBasics::open(disk + "/" + relative, "rb");
		ASSERT_NE(file, nullptr);
		// Moving to 5 first shows that the dump still prints from the start and puts the position
		// back afterwards.
		OSBasics::seek(file, 5, SEEK_SET);
		testing::internal::CaptureStdout();
		file->debugDump();
		EXPECT_EQ(testing::internal::GetCapturedStdout(), kBinary);
		EXPECT_EQ(OSBasics::tell(file), 5);
		OSBasics::close(file);
	}
}

TEST_F(OSBasicsArchiveTest, ListsTheVirtualFolderWhenOneIsMounted) {
	// In these maps 0 is a file and 1 a folder. With an archive mounted at the path only its
	// contents are listed, each with the listed folder and the joined whole path.
	std::vector<OSFileEntry> entries = OSBasics::parseFolder(disk, false);
	std::map<std::string, int> expected = {{"doc.xml", 0}, {"folder", 1}, {"shared.txt", 0}, {"virtual.bin", 0}};
	EXPECT_EQ(listingOf(entries), expected); // the disk-only files are not listed
	for (const OSFileEntry &entry : entries) {
		EXPECT_EQ(entry.folderPath, String(disk.c_str()));
		EXPECT_EQ(entry.wholePath, String((disk + "/").c_str()) + entry.name);
	}

	std::map<std::string, int> visible = {{"inner.txt", 0}};
	// The second argument decides whether dot-files appear.
	std::map<std::string, int> withHidden = {{"inner.txt", 0}, {".hidden", 0}};
	EXPECT_EQ(listingOf(OSBasics::parseFolder(disk + "/folder", false)), visible);
	EXPECT_EQ(listingOf(OSBasics::parseFolder(disk + "/folder", true)), withHidden);
	EXPECT_EQ(listingOf(OSBasics::parsePhysFSFolder(disk + "/folder", true)), withHidden);
}

TEST_F(OSBasicsArchiveTest, ListsThePlainFolderOtherwise) {
	std::string plain = scratch / "plainfolder";
	writeFile(plain + "/x.png", "x");
	writeFile(plain + "/.dot", "x");
	writeFile(plain + "/sub/y.png", "y");

	std::map<std::string, int> visible = {{"x.png", 0}, {"sub", 1}};
	// With hidden entries on, the disk listing also returns "." and "..", which the archive
	// listing above does not.
	std::map<std::string, int> all = {{"x.png", 0}, {"sub", 1}, {".dot", 0}, {".", 1}, {"..", 1}};
	EXPECT_EQ(listingOf(OSBasics::parseFolder(plain, false)), visible);
	EXPECT_EQ(listingOf(OSBasics::parseFolder(plain, true)), all);
	// parsePhysFSFolder lists only the virtual tree, which has nothing at this path.
	EXPECT_TRUE(OSBasics::parsePhysFSFolder(plain, true).empty());

	// A missing folder and a path that names a file both give an empty listing.
	EXPECT_TRUE(OSBasics::parseFolder(scratch / "no/such/folder", true).empty());
	EXPECT_TRUE(OSBasics::parseFolder(plain + "/x.png", true).empty());
}

TEST_F(OSBasicsArchiveTest, RootIsAlwaysTheOperatingSystemsRoot) {
	// A copy mounted at the virtual root puts shared.txt there, yet parseFolder("/") must still
	// list the operating system's root, recognised by its usr folder.
	ASSERT_NE(PHYSFS_mount(copyOfZip().c_str(), nullptr, 1), 0); // the virtual root now has files
	ASSERT_EQ(listingOf(OSBasics::parsePhysFSFolder("/", false)).count("shared.txt"), 1u);

	std::map<std::string, int> root = listingOf(OSBasics::parseFolder("/", false));
	ASSERT_EQ(root.count("usr"), 1u);
	EXPECT_EQ(root["usr"], 1);
	EXPECT_EQ(root.count("shared.txt"), 0u);
}

TEST_F(OSBasicsArchiveTest, LongPathsAreListedFromTheOperatingSystem) {
	// 130 characters of 'l' take the path past 128 characters. With an archive mounted there,
	// parseFolder still returns the disk contents while parsePhysFSFolder sees the archive.
	std::string longFolder = scratch / std::string(130, 'l');
	ASSERT_GE(longFolder.size(), 128u);
	writeFile(longFolder + "/ondisk.txt", "d");
	ASSERT_NE(PHYSFS_mount(copyOfZip().c_str(), longFolder.c_str() + 1, 1), 0);

	std::map<std::string, int> plain = {{"ondisk.txt", 0}};
	EXPECT_EQ(listingOf(OSBasics::parseFolder(longFolder, false)), plain);
	// The mount itself works: the virtual half lists the archive.
	EXPECT_EQ(listingOf(OSBasics::parsePhysFSFolder(longFolder, false)).count("shared.txt"), 1u);
}

TEST_F(OSBasicsArchiveTest, XmlIsLoadedThroughFileAccess) {
	// Raising the level to info makes the load write its progress line, which must be the only
	// text on stderr.
	KesTest::LogLevel progressLines(Kestrune::Logger::LEVEL_INFO); // reads info lines
	TiXmlDocument doc;
	std::string path = disk + "/doc.xml"; // only in the archive
	testing::internal::CaptureStderr();
	ASSERT_TRUE(OSBasics::loadXMLDocument(&doc, path)) << doc.ErrorDesc();
	EXPECT_EQ(testing::internal::GetCapturedStderr(), "kestrune: info: Reading xml from " + path + "\n");
	ASSERT_NE(doc.RootElement(), nullptr);
	EXPECT_STREQ(doc.RootElement()->Value(), "root");
	EXPECT_STREQ(doc.RootElement()->FirstChildElement("item")->GetText(), "from archive");

	// Saving a file that lives in the archive is refused; the plain world is not touched.
	TiXmlDocument other;
	other.LinkEndChild(new TiXmlElement("other"));
	// A path in the archive is refused for saving, and the disk file it shadows must not be
	// written instead.
	EXPECT_FALSE(OSBasics::saveXMLDocument(&other, disk + "/shared.txt"));
	EXPECT_EQ(KesTest::readFile(disk + "/shared.txt"), kDiskShared);
}

TEST(OSBasicsTest, XmlRoundTripAndLoadErrors) {
	ScratchFolder scratch("osbasics_xml");
	std::string path = scratch / "saved.xml";

	TiXmlDocument doc;
	doc.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
	TiXmlElement *root = new TiXmlElement("KesConfig");
	TiXmlElement *item = new TiXmlElement("volume");
	// The ampersand must appear escaped as &amp; in the saved file and come back as the raw
	// character after the load.
	item->LinkEndChild(new TiXmlText("0.50 & more"));
	root->LinkEndChild(item);
	doc.LinkEndChild(root);
	ASSERT_TRUE(OSBasics::saveXMLDocument(&doc, path));
	EXPECT_NE(KesTest::readFile(path).find("<volume>0.50 &amp; more</volume>"), std::string::npos);

	TiXmlDocument loaded;
	KesTest::LogLines quiet; // the loads log their progress
	ASSERT_TRUE(OSBasics::loadXMLDocument(&loaded, path)) << loaded.ErrorDesc();
	EXPECT_STREQ(loaded.RootElement()->FirstChildElement("volume")->GetText(), "0.50 & more");

	// A document loaded again replaces what it held.
	writeFile(scratch / "crlf.xml", "<a>\r\n<b>x</b>\r\n</a>");
	// Reuses the document loaded above: afterwards the root is "a" with no sibling, so nothing of
	// the old document survives, and the CRLF line ends parse.
	ASSERT_TRUE(OSBasics::loadXMLDocument(&loaded, scratch / "crlf.xml"));
	EXPECT_STREQ(loaded.RootElement()->Value(), "a");
	EXPECT_EQ(loaded.RootElement()->NextSibling(), nullptr);

	writeFile(scratch / "empty.xml", "");
	writeFile(scratch / "broken.xml", "<a><b></a>");
	writeFile(scratch / "late.xml", "<a>\n<b>\n</a>");
	struct Case {
		std::string path;
		int errorId;
		const char *why;
	} cases[] = {
	    {scratch / "missing.xml", TiXmlBase::TIXML_ERROR_OPENING_FILE, "no such file"},
	    {scratch / "empty.xml", TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, "empty file"},
	    {scratch / "broken.xml", -1, "not valid XML: Error reading end tag. (line 1)"},
	    {scratch / "late.xml", -1, "not valid XML: Error reading end tag. (line 3)"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.path);
		TiXmlDocument bad;
		String why;
		EXPECT_FALSE(OSBasics::loadXMLDocument(&bad, c.path, &why));
		EXPECT_TRUE(bad.Error());
		if (c.errorId >= 0) {
			EXPECT_EQ(bad.ErrorId(), c.errorId);
		}
		EXPECT_NE(std::string(bad.ErrorDesc()), "");
		EXPECT_EQ(why, String(c.why));
	}

	// Saving into a folder that does not exist returns false.
	EXPECT_FALSE(OSBasics::saveXMLDocument(&doc, scratch / "no/such/folder/x.xml"));
}

// TinyXML's parser recurses once per element level: files nested deeper than the engine
// accepts (1024 levels) are refused before TinyXML sees them, whatever hides the nesting.
TEST(OSBasicsTest, XmlNestedTooDeeplyIsRefusedBeforeParsing) {
	ScratchFolder scratch("osbasics_xml_deep");
	auto repeat = [](const std::string &piece, int times) {
		std::string text;
		for (int i = 0; i < times; i++) text += piece;
		return text;
	};
	// Both nested1000 and emptyLeafAt1000 reach exactly 1000 element levels and must load. The
	// rest exceed the limit, openly or hidden, and must fail with TIXML_ERROR_PARSING_ELEMENT and
	// leave no root element.
	struct Case {
		const char *name;
		std::string text;
		bool loads;
	} cases[] = {
	    {"nested1000", repeat("<a>", 1000) + repeat("</a>", 1000), true},
	    {"emptyLeafAt1000", repeat("<a>", 999) + "<b/>" + repeat("</a>", 999), true},
	    {"unclosed200000", repeat("<a>", 200000), false},
	    {"closed200000", "<?xml version=\"1.0\"?>" + repeat("<a>", 200000) + repeat("</a>", 200000), false},
	    // End tags inside attribute values, comments and CDATA close nothing.
	    {"hiddenEndTags", repeat("<a b='</a>' c=\"</a>\"><!--</a>--><![CDATA[</a>]]>", 100000), false},
	    // Bytes TinyXML reads as one UTF-8 character: the "</" inside is not an end tag.
	    {"endTagsInsideUtf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + repeat("<a>\xE0</", 100000), false},
	    // A numeric entity TinyXML skips to its ";" in one step.
	    {"endTagsInsideEntity", repeat("<a>&#x</a>x;", 100000), false},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string path = scratch / (std::string(c.name) + ".xml");
		writeFile(path, c.text);
		TiXmlDocument doc;
		// Stderr is captured only to keep the refusal's log out of the test output, and its text
		// is not checked.
		testing::internal::CaptureStderr();
		bool loaded = OSBasics::loadXMLDocument(&doc, path);
		testing::internal::GetCapturedStderr();
		EXPECT_EQ(loaded, c.loads) << doc.ErrorDesc();
		if (!c.loads) {
			EXPECT_EQ(doc.ErrorId(), TiXmlBase::TIXML_ERROR_PARSING_ELEMENT);
			EXPECT_EQ(doc.RootElement(), nullptr);
		}
	}
}

// TinyXML steps over a whole UTF-8 sequence from its lead byte, also past the end of text
// cut inside one: the loader pads the text so that those reads stay inside it.
TEST(OSBasicsTest, XmlCutInsideAUtf8SequenceFailsCleanly) {
	// The cut falls in element text, in an attribute value, and after a declaration and CRLF
	// lines, and each must fail with the document's error flag set.
	ScratchFolder scratch("osbasics_xml_utf8");
	const char *texts[] = {"<a>x\xF0", "<a>x\xE0\xA0", "<a b=\"\xF4", "<?xml version=\"1.0\"?><a>\r\n\r\n\xF0"};
	for (const char *text : texts) {
		SCOPED_TRACE(text);
		std::string path = scratch / "cut.xml";
		writeFile(path, text);
		TiXmlDocument doc;
		testing::internal::CaptureStderr();
		EXPECT_FALSE(OSBasics::loadXMLDocument(&doc, path));
		testing::internal::GetCapturedStderr();
		EXPECT_TRUE(doc.Error());
	}
}

TEST(OSBasicsTest, PlainFilesWorkWithoutPhysicsFS) {
	// PhysicsFS is never started here, so open and parseFolder must work from disk alone while
	// parsePhysFSFolder returns nothing.
	ASSERT_FALSE(PHYSFS_isInit());
	ScratchFolder scratch("osbasics_plain");
	writeFile(scratch / "a.txt", "abc");
	OSFILE *file = OSBasics::open(scratch / "a.txt", "rb");
	ASSERT_NE(file, nullptr);
	EXPECT_EQ(file->fileType, OSFILE::TYPE_FILE);
	EXPECT_EQ(readAll(file), "abc");
	OSBasics::close(file);
	EXPECT_EQ(OSBasics::open(scratch / "b.txt", "rb"), nullptr);
	EXPECT_EQ(listingOf(OSBasics::parseFolder(scratch.path, false)).count("a.txt"), 1u);
	EXPECT_TRUE(OSBasics::parsePhysFSFolder(scratch.path, false).empty());
}

// The engine's own files answer for reading when neither the search path nor the disk has the
// path: the fallback clip (a 16-bit mono WAV of 2,646 frames) and the default font.
TEST(OSBasicsTest, TheEnginesOwnFilesAreTheLastResort) {
	ASSERT_FALSE(PHYSFS_isInit());
	OSFILE *sound = OSBasics::open("default/default.wav", "rb");
	ASSERT_NE(sound, nullptr);
	EXPECT_EQ(sound->fileType, OSFILE::TYPE_BUILTIN_FILE);
	const std::string wav = readAll(sound);
	// That is a 44-byte header plus 2 bytes for each of the 2,646 frames, with the header tags
	// checked at offsets 0, 8 and 36.
	ASSERT_EQ(wav.size(), 44u + 2646u * 2u);
	EXPECT_EQ(wav.substr(0, 4), "RIFF");
	EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
	EXPECT_EQ(wav.substr(36, 4), "data");
	EXPECT_EQ(OSBasics::tell(sound), long(wav.size()));
	char byte = 0;
	EXPECT_EQ(OSBasics::read(&byte, 1, 1, sound), 0u) << "at the end";
	// A built-in file refuses a seek past its end, accepts a step back of 4 from the end, and
	// returns the byte found there.
	EXPECT_EQ(OSBasics::seek(sound, 1, SEEK_END), -1);
	EXPECT_EQ(OSBasics::seek(sound, -4, SEEK_CUR), 0);
	EXPECT_EQ(OSBasics::read(&byte, 1, 1, sound), 1u);
	EXPECT_EQ(byte, wav[wav.size() - 4]);
	// A built-in file accepts no writes, so the call reports 0 objects.
	EXPECT_EQ(OSBasics::write("x", 1, 1, sound), 0u) << "read-only";
	EXPECT_EQ(OSBasics::close(sound), 0);

	OSFILE *font = OSBasics::open("default/DejaVuSans.ttf", "rb");
	ASSERT_NE(font, nullptr);
	const std::string original = KesTest::readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
	// Requiring a large reference file guards the comparison against a missing or truncated copy
	// on disk.
	ASSERT_GT(original.size(), 100000u);
	EXPECT_TRUE(readAll(font) == original) << "the font is Debian's DejaVu Sans, byte for byte";
	OSBasics::close(font);

	EXPECT_EQ(OSBasics::open("default/other.wav", "rb"), nullptr);
	// Lookup is by the exact string, so the same file reached through "./" is not found.
	EXPECT_EQ(OSBasics::open("./default/default.wav", "rb"), nullptr) << "only the exact path";

	// A file of that path on disk comes first.
	ScratchFolder scratch("osbasics_builtin");
	writeFile(scratch / "default/default.wav", "mine");
	const std::filesystem::path before = std::filesystem::current_path();
	std::filesystem::current_path(scratch.path);
	OSFILE *mine = OSBasics::open("default/default.wav", "rb");
	// The working folder is restored before any assertion, so a failure cannot leave later tests
	// running inside the scratch folder.
	std::filesystem::current_path(before);
	ASSERT_NE(mine, nullptr);
	EXPECT_EQ(mine->fileType, OSFILE::TYPE_FILE);
	EXPECT_EQ(readAll(mine), "mine");
	OSBasics::close(mine);
}

TEST(OSBasicsTest, FolderOperations) {
	ScratchFolder scratch("osbasics_folders");
	std::string folder = scratch / "made";
	EXPECT_FALSE(OSBasics::isFolder(folder));
	// createFolder returns 0 on success and nonzero when the folder already exists, and removeItem
	// likewise fails on a folder that still holds a file.
	EXPECT_EQ(OSBasics::createFolder(folder), 0);
	EXPECT_TRUE(OSBasics::isFolder(folder));
	EXPECT_NE(OSBasics::createFolder(folder), 0); // already there

	writeFile(folder + "/f.txt", "x");
	EXPECT_FALSE(OSBasics::isFolder(folder + "/f.txt"));
	EXPECT_NE(OSBasics::removeItem(folder), 0); // not empty
	EXPECT_EQ(OSBasics::removeItem(folder + "/f.txt"), 0);
	EXPECT_EQ(OSBasics::removeItem(folder), 0);
	EXPECT_FALSE(OSBasics::isFolder(folder));
}

TEST(OSFileEntryTest, SplitsNamesAndPaths) {
	struct Case {
		const char *folder, *name;
		int type;
		const char *wholePath, *extension, *stem;
	} cases[] = {
	    {"/", "x.png", 0, "/x.png", "png", "x"},
	    {"data", "x", 1, "data/x", "", "x"},
	    {"data/sub", "a.b.c", 0, "data/sub/a.b.c", "c", "a.b"},
	    {"d", ".hidden", 0, "d/.hidden", "hidden", ""},
	    {"", "plain", 0, "plain", "", "plain"}, // never turned into "/plain"
	    {"d", "trailing.", 0, "d/trailing.", "", "trailing"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		// The extension is the text after the last dot and the stem the text before it: "a.b.c"
		// splits into "a.b" and "c", ".hidden" has an empty stem, and a trailing dot gives an
		// empty extension.
		OSFileEntry entry(c.folder, c.name, c.type);
		EXPECT_EQ(entry.folderPath, String(c.folder));
		EXPECT_EQ(entry.name, String(c.name));
		EXPECT_EQ(entry.type, c.type);
		EXPECT_EQ(entry.wholePath, String(c.wholePath));
		EXPECT_EQ(entry.extension, String(c.extension));
		EXPECT_EQ(entry.stem, String(c.stem));
	}

	struct PathCase {
		const char *wholePath, *folder, *name;
	} paths[] = {
	    {"/a/b/c.png", "/a/b", "c.png"},
	    {"a/b", "a", "b"},
	    {"x.png", "", "x.png"},
	};
	for (const PathCase &c : paths) {
		SCOPED_TRACE(c.wholePath);
		// The two-argument form splits the whole path at its last slash, and with no slash the
		// folder is empty.
		OSFileEntry entry(c.wholePath, 0);
		EXPECT_EQ(entry.folderPath, String(c.folder));
		EXPECT_EQ(entry.name, String(c.name));
		EXPECT_EQ(entry.wholePath, String(c.wholePath));
	}
}

} // namespace
