#pragma once
// What the data-tree tools (kes-view, vexmoor-check) share: a report on standard output that the
// engine's own progress lines do not mix into, and the run folder's data tree mounted as the
// game mounts it.

#include "Kestrune.h"

#include <cstdio>
#include <filesystem>

#include <fcntl.h>
#include <unistd.h>

namespace KesTools {

/// The stream for the tool's report: the process's standard output as it was. Standard output
/// itself is sent to /dev/null from here on, where the engine prints its progress lines.
inline FILE *takeStandardOutputForReport() {
	FILE *out = fdopen(dup(STDOUT_FILENO), "w");
	fflush(stdout);
	int devNull = open("/dev/null", O_WRONLY);
	if (devNull >= 0) {
		dup2(devNull, STDOUT_FILENO);
		close(devNull);
	}
	return out;
}

/// Makes folder the working folder and mounts its data sources in the game's order: the archive
/// "default.pak" when there is one, then the folder "default". Paths like "data/…" resolve there.
inline void mountDataTree(const std::filesystem::path &folder) {
	std::filesystem::current_path(folder);
	Kestrune::ResourceManager *resources = Kestrune::CoreServices::getInstance()->getResourceManager();
	if (std::filesystem::exists("default.pak"))
		resources->addArchive("default.pak");
	resources->addDirResource("default", true);
}

} // namespace KesTools
