// Replays a fuzz corpus without libFuzzer: every file of the folders (and files) named on the
// command line goes once through the harness's LLVMFuzzerTestOneInput, in name order. Built with
// the test suite, under its sanitizers, so an input that once crashed a reader keeps being tried
// by every run of the tests, with any compiler.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

int main(int argc, char **argv) {
	if (LLVMFuzzerInitialize)
		LLVMFuzzerInitialize(&argc, &argv);
	std::vector<std::filesystem::path> inputs;
	for (int i = 1; i < argc; i++) {
		const std::filesystem::path path = argv[i];
		if (std::filesystem::is_directory(path)) {
			for (const auto &entry : std::filesystem::directory_iterator(path)) {
				if (entry.is_regular_file())
					inputs.push_back(entry.path());
			}
		} else if (std::filesystem::is_regular_file(path)) {
			inputs.push_back(path);
		} else {
			fprintf(stderr, "replay: %s: no such file or folder\n", argv[i]);
			return 2;
		}
	}
	std::sort(inputs.begin(), inputs.end());
	if (inputs.empty()) {
		fprintf(stderr, "replay: no inputs\n");
		return 2;
	}
	for (const std::filesystem::path &input : inputs) {
		std::ifstream file(input, std::ios::binary);
		const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
		fprintf(stderr, "replay: %s (%zu bytes)\n", input.c_str(), bytes.size());
		LLVMFuzzerTestOneInput(bytes.empty() ? nullptr : bytes.data(), bytes.size());
	}
	fprintf(stderr, "replay: %zu inputs, no fault\n", inputs.size());
	return 0;
}
