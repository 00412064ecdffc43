/*
 * Carries out the SDL core's disk and process work. Folder and item operations go through
 * std::filesystem with error codes, so failures are logged rather than thrown. The pickers, URL
 * opening and application launches all go through runProgram, which starts a program found on PATH
 * without a shell. The pickers wait for that program and parse its standard output, while launches
 * return at once and leave a detached thread to reap the child. executeExternalCommand alone goes
 * through a shell via popen, and only its directory is quoted with shellQuote.
 */
#include "KesSDLCore.h"

#include "KesLogger.h"

#include <SDL.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

extern char **environ;

// Files and programs of the SDL platform core: folders and disk items, the file pickers, and
// the programs it starts (URL handler, applications, shell commands).

namespace Kestrune {

namespace {

/// Runs the program found on PATH with these arguments, without a shell. With output set,
/// collects its standard output and waits for it; otherwise leaves it running. False when it
/// could not be started (or, when waited for, did not exit with status 0).
bool runProgram(const std::vector<std::string> &arguments, std::string *output) {
	if (arguments.empty()) {
		return false;
	}
	std::vector<char *> argv;
	for (const std::string &argument : arguments) {
		// argv needs non-const char pointers. They point into the strings of arguments, which
		// outlive the spawn call.
		argv.push_back(const_cast<char *>(argument.c_str()));
	}
	// posix_spawnp needs a null-terminated argument list.
	argv.push_back(nullptr);

	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	int pipeEnds[2] = {-1, -1};
	if (output) {
		// O_CLOEXEC closes both original ends in the child at exec. Only the dup2 copy on standard
		// output stays open there, so the pipe reaches end of file once the child exits.
		if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
			posix_spawn_file_actions_destroy(&actions);
			return false;
		}
		posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
	}
	pid_t pid = 0;
	int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
	posix_spawn_file_actions_destroy(&actions);
	if (!output) {
		if (spawned != 0) {
			return false;
		}
		// Not waited for: reap it in a detached thread so it leaves no zombie.
		pthread_t reaper;
		// The pid lives on the heap so it outlives this call; the reaper thread frees it, or this
		// function does when the thread never starts.
		pid_t *child = new pid_t(pid);
		// A lambda with no captures converts to the plain function pointer that pthread_create
		// takes.
		auto reap = [](void *data) -> void * {
			pid_t *p = static_cast<pid_t *>(data);
			waitpid(*p, nullptr, 0);
			delete p;
			return nullptr;
		};
		if (pthread_create(&reaper, nullptr, reap, child) == 0) {
			pthread_detach(reaper);
		} else {
			delete child;
		}
		return true;
	}
	// The parent drops its own write end before reading; otherwise read would never see end of
	// file. It is closed on spawn failure too.
	close(pipeEnds[1]);
	if (spawned != 0) {
		close(pipeEnds[0]);
		return false;
	}
	char buffer[1024];
	for (;;) {
		ssize_t got = read(pipeEnds[0], buffer, sizeof(buffer));
		if (got > 0) {
			output->append(buffer, (size_t)got);
		} else if (got < 0 && errno == EINTR) {
			continue;
		} else {
			break;
		}
	}
	close(pipeEnds[0]);
	int status = 0;
	// Retries when a signal interrupts the wait.
	while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
	}
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void stripTrailingNewline(std::string *text) {
	// Removes every trailing CR and LF, so "/home/a\r\n" becomes "/home/a".
	while (!text->empty() && (text->back() == '\n' || text->back() == '\r')) {
		text->pop_back();
	}
}

} // namespace

// Files and programs

void SDLCore::createFolder(const String &folderPath) {
	std::error_code error;
	// Creates any missing parent folders; a folder that already exists is not an error.
	std::filesystem::create_directories(folderPath.c_str(), error);
	if (error) {
		Logger::error("Cannot create folder %s: %s", folderPath.c_str(), error.message().c_str());
	}
}

void SDLCore::copyDiskItem(const String &itemPath, const String &destItemPath) {
	std::error_code error;
	// recursive copies a folder's contents; copy_symlinks copies links as links instead of their
	// targets.
	std::filesystem::copy(itemPath.c_str(), destItemPath.c_str(),
		std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
	if (error) {
		Logger::error("Cannot copy %s to %s: %s", itemPath.c_str(), destItemPath.c_str(), error.message().c_str());
	}
}

void SDLCore::moveDiskItem(const String &itemPath, const String &destItemPath) {
	std::error_code error;
	std::filesystem::rename(itemPath.c_str(), destItemPath.c_str(), error);
	// rename cannot cross filesystems. The source is removed only after the copy succeeded, so a
	// failed copy leaves it in place.
	if (error == std::errc::cross_device_link) {
		error.clear();
		std::filesystem::copy(itemPath.c_str(), destItemPath.c_str(),
			std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks, error);
		if (!error) {
			std::filesystem::remove_all(itemPath.c_str(), error);
		}
	}
	if (error) {
		Logger::error("Cannot move %s to %s: %s", itemPath.c_str(), destItemPath.c_str(), error.message().c_str());
	}
}

void SDLCore::removeDiskItem(const String &itemPath) {
	std::error_code error;
	std::filesystem::remove_all(itemPath.c_str(), error);
	if (error) {
		Logger::error("Cannot remove %s: %s", itemPath.c_str(), error.message().c_str());
	}
}

String SDLCore::openFolderPicker() {
	std::string chosen;
	bool ok = runProgram({"zenity", "--file-selection", "--directory"}, &chosen);
	// A cancelled dialog exits non-zero, which yields an empty String.
	if (!ok) {
		return String();
	}
	stripTrailingNewline(&chosen);
	return String(chosen.c_str());
}

std::vector<String> SDLCore::openFilePicker(std::vector<CoreFileExtension> extensions, bool allowMultiple) {
	std::vector<std::string> arguments = {"zenity", "--file-selection", "--separator=\n"};
	if (allowMultiple) {
		arguments.push_back("--multiple");
	}
	if (!extensions.empty()) {
		// For the extensions png and jpg this builds "--file-filter= *.png *.jpg".
		std::string filter = "--file-filter=";
		for (const CoreFileExtension &extension : extensions) {
			filter += std::string(" *.") + extension.extension.c_str();
		}
		arguments.push_back(filter);
	}
	std::string chosen;
	bool ok = runProgram(arguments, &chosen);
	std::vector<String> paths;
	if (!ok) {
		return paths;
	}
	// Splits on newlines and skips empty pieces, so "a\nb\n" gives "a" and "b".
	size_t start = 0;
	while (start < chosen.size()) {
		size_t end = chosen.find('\n', start);
		if (end == std::string::npos) {
			end = chosen.size();
		}
		if (end > start) {
			paths.push_back(String(chosen.substr(start, end - start).c_str()));
		}
		start = end + 1;
	}
	return paths;
}

void SDLCore::openURL(String url) {
	// The program is not waited for, so success only means it started.
	if (!runProgram({"xdg-open", url.c_str()}, nullptr)) {
		Logger::error("Cannot open %s", url.c_str());
	}
}

void SDLCore::openFileWithApplication(String file, String application) {
	if (!runProgram({application.c_str(), file.c_str()}, nullptr)) {
		Logger::error("Cannot open %s with %s", file.c_str(), application.c_str());
	}
}

void SDLCore::launchApplicationWithFile(String application, String file) {
	if (!runProgram({application.c_str(), file.c_str()}, nullptr)) {
		Logger::error("Cannot launch %s", application.c_str());
	}
}

String SDLCore::shellQuote(const String &text) {
	std::string quoted = "'";
	for (const char *c = text.c_str(); *c; c++) {
		if (*c == '\'') {
			// Closes the quote, adds an escaped quote, then reopens, so it's becomes 'it'\''s'.
			quoted += "'\\''";
		} else {
			quoted += *c;
		}
	}
	quoted += "'";
	return String(quoted.c_str());
}

String SDLCore::executeExternalCommand(String command, String args, String inDirectory) {
	std::string line;
	if (inDirectory.length() > 0) {
		line = std::string("cd ") + shellQuote(inDirectory).c_str() + " && ";
	}
	// command and args go into the shell line as they are, so callers quote them.
	line += std::string(command.c_str()) + " " + args.c_str();
	FILE *pipe = popen(line.c_str(), "r");
	if (!pipe) {
		return String("Unable to execute command");
	}
	std::string output;
	char buffer[1024];
	// Collects standard output only, in pieces of up to 1023 characters; the exit status is not
	// reported.
	while (fgets(buffer, sizeof(buffer), pipe)) {
		output += buffer;
	}
	pclose(pipe);
	return String(output.c_str());
}

void SDLCore::makeApplicationMain() {
	if (window) {
		SDL_RaiseWindow(window);
	}
}

} // namespace Kestrune
