#pragma once

// A display of the test process's own, for tests that read what the X server shows.

#include <cstdlib>
#include <string>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace KesTest {

/// Starts an Xvfb that only this process uses and points DISPLAY at it. The server gets
/// SIGTERM when this process ends. Returns an empty string on success, else what failed.
inline std::string startPrivateDisplay() {
	int fds[2];
	if (pipe(fds) != 0) {
		return "pipe failed";
	}
	pid_t pid = fork();
	if (pid < 0) {
		return "fork failed";
	}
	if (pid == 0) {
		prctl(PR_SET_PDEATHSIG, SIGTERM);
		close(fds[0]);
		if (fds[1] != 3) {
			dup2(fds[1], 3);
			close(fds[1]);
		}
		int devNull = open("/dev/null", O_WRONLY);
		if (devNull >= 0) {
			dup2(devNull, 1);
			dup2(devNull, 2);
		}
		execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset", (char *)nullptr);
		_exit(127);
	}
	close(fds[1]);
	std::string number;
	struct pollfd waitFor = {fds[0], POLLIN, 0};
	while (number.find('\n') == std::string::npos && poll(&waitFor, 1, 20000) > 0) {
		char buffer[16];
		ssize_t got = read(fds[0], buffer, sizeof(buffer));
		if (got <= 0) {
			break;
		}
		number.append(buffer, (size_t)got);
	}
	close(fds[0]);
	if (number.empty() || number.find('\n') == std::string::npos) {
		return "Xvfb did not report a display number";
	}
	number.erase(number.find('\n'));
	setenv("DISPLAY", (":" + number).c_str(), 1);
	return "";
}

} // namespace KesTest
