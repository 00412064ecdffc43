#pragma once

// Scratch folders, files and zip archives for the file-access tests.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace KesTest {

/// A fresh, empty folder under the test binary folder; removed again by the destructor.
/// The folder name carries the process id, so tests run in parallel never share one.
class ScratchFolder {
public:
	explicit ScratchFolder(const std::string &name)
	    : path(std::string(KES_TEST_BINARY_DIR) + "/scratch/" + name + "-" + std::to_string((long)getpid())) {
		std::filesystem::remove_all(path);
		std::filesystem::create_directories(path);
	}
	~ScratchFolder() {
		std::error_code ignored;
		std::filesystem::remove_all(path, ignored);
	}
	ScratchFolder(const ScratchFolder &) = delete;
	ScratchFolder &operator=(const ScratchFolder &) = delete;

	/// Absolute path of `relative` inside the folder.
	std::string operator/(const std::string &relative) const { return path + "/" + relative; }

	const std::string path;
};

/// Writes `contents` to `path`, creating the folders above it.
inline void writeFile(const std::string &path, const std::string &contents) {
	std::filesystem::create_directories(std::filesystem::path(path).parent_path());
	std::ofstream out(path, std::ios::binary | std::ios::trunc);
	out << contents;
}

/// The whole file as text; empty when it cannot be read.
inline std::string readFile(const std::string &path) {
	std::ifstream in(path, std::ios::binary);
	return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

/// Writes `bytes` to `path`, creating the folders above it.
inline void writeBytes(const std::string &path, const std::vector<uint8_t> &bytes) {
	writeFile(path, std::string(bytes.begin(), bytes.end()));
}

/// The whole file as bytes; empty when it cannot be read.
inline std::vector<uint8_t> readBytes(const std::string &path) {
	const std::string contents = readFile(path);
	return std::vector<uint8_t>(contents.begin(), contents.end());
}

/// Zips the whole contents of `folder` (hidden files too) into the archive `zipPath` with the
/// zip command-line tool. Paths must not contain single quotes.
/// @return true when the archive was written.
inline bool makeZip(const std::string &folder, const std::string &zipPath) {
	std::filesystem::remove(zipPath);
	std::string command = "cd '" + folder + "' && zip -q -r '" + zipPath + "' . >/dev/null 2>&1";
	return std::system(command.c_str()) == 0 && std::filesystem::exists(zipPath);
}

} // namespace KesTest
