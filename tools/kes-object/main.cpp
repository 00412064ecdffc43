// kes-object: converts data-object documents between their XML form and their binary "KBOF"
// form (entity files), and prints binary files as XML. Uses the engine's own Object code.

#include "KesObject.h"
#include "KesVersion.h"

#include <cstdio>
#include <cstring>

#include <sys/stat.h>

using Kestrune::Object;
using Kestrune::String;

namespace {

const int EXIT_OK = 0;
const int EXIT_FAILED = 1;
const int EXIT_USAGE = 2;

void printUsage(FILE *out) {
	fputs("Usage: kes-object COMMAND ARGUMENTS\n"
	      "\n"
	      "Converts Kestrune data-object documents between their XML form and their\n"
	      "binary \"KBOF\" form (the form of entity files).\n"
	      "\n"
	      "Commands:\n"
	      "  to-binary IN.xml OUT.entity   read an XML document, write its binary form\n"
	      "  to-xml IN.entity OUT.xml      read a binary file, write its XML form\n"
	      "  print IN.entity               read a binary file, print its XML form\n"
	      "  help, --help, -h              show this text\n"
	      "  --version                     show the version\n"
	      "\n"
	      "Exit status: 0 on success, 1 when a file cannot be read, parsed or written,\n"
	      "2 on a usage error. Floats keep single precision in the binary form and six\n"
	      "significant digits in the XML form.\n",
		out);
}

// Prints the message and the whole usage text to standard error and returns EXIT_USAGE, so each
// caller can write return usageError(...) in one step.
int usageError(const char *message) {
	fprintf(stderr, "kes-object: %s\n\n", message);
	printUsage(stderr);
	return EXIT_USAGE;
}

/// Says why the file could not be used: it is missing, a folder, or not what the command reads.
void reportBadInput(const char *path, const char *what) {
	// stat runs only after a load has already failed, to tell a missing path, a folder and some
	// other non-regular file apart from a regular file whose contents the command could not read.
	struct stat info;
	if (stat(path, &info) != 0)
		fprintf(stderr, "kes-object: cannot open %s\n", path);
	else if (S_ISDIR(info.st_mode))
		fprintf(stderr, "kes-object: %s is a folder, not a file\n", path);
	else if (!S_ISREG(info.st_mode))
		fprintf(stderr, "kes-object: %s is not a regular file\n", path);
	else
		fprintf(stderr, "kes-object: %s is not %s\n", path, what);
}

// Shared by to-xml and print, so both report an unreadable binary file the same way.
bool loadBinary(Object &object, const char *path) {
	if (object.loadFromBinary(path)) return true;
	reportBadInput(path, "a valid binary data object");
	return false;
}

int toBinary(const char *in, const char *out) {
	Object object;
	if (!object.loadFromXML(in)) {
		reportBadInput(in, "a valid XML document");
		return EXIT_FAILED;
	}
	// A failed write is reported without stat, because the output path does not have to exist
	// beforehand.
	if (!object.saveToBinary(out)) {
		fprintf(stderr, "kes-object: cannot write %s\n", out);
		return EXIT_FAILED;
	}
	return EXIT_OK;
}

int toXml(const char *in, const char *out) {
	Object object;
	if (!loadBinary(object, in)) return EXIT_FAILED;
	if (!object.saveToXML(out)) {
		fprintf(stderr, "kes-object: cannot write %s\n", out);
		return EXIT_FAILED;
	}
	return EXIT_OK;
}

int print(const char *in) {
	Object object;
	if (!loadBinary(object, in)) return EXIT_FAILED;
	String xml = object.saveToXMLString();
	fputs(xml.c_str(), stdout);
	// The status comes from fflush, so a write error on standard output still gives exit status 1
	// even after fputs has returned.
	return fflush(stdout) == 0 ? EXIT_OK : EXIT_FAILED;
}

} // namespace

int main(int argc, char **argv) {
	if (argc < 2) return usageError("no command given");
	const char *command = argv[1];
	// Counts the operands after the command: for "kes-object to-binary a.xml b.entity", argc is 4
	// and arguments is 2, so argv[2] and argv[3] are the two paths.
	int arguments = argc - 2;

	// Help goes to standard output with status 0, while usage errors go to standard error with
	// status 2.
	if (!strcmp(command, "help") || !strcmp(command, "--help") || !strcmp(command, "-h")) {
		printUsage(stdout);
		return EXIT_OK;
	}
	if (!strcmp(command, "--version")) {
		printf("kes-object (Kestrune) %s\n", KES_VERSION_STRING);
		return EXIT_OK;
	}
	if (!strcmp(command, "to-binary")) {
		// The exact count keeps argv[3] in range, and extra operands are treated as a usage error
		// rather than ignored.
		if (arguments != 2) return usageError("to-binary takes an input XML file and an output file");
		return toBinary(argv[2], argv[3]);
	}
	if (!strcmp(command, "to-xml")) {
		if (arguments != 2) return usageError("to-xml takes an input binary file and an output file");
		return toXml(argv[2], argv[3]);
	}
	if (!strcmp(command, "print")) {
		if (arguments != 1) return usageError("print takes one binary file");
		return print(argv[2]);
	}
	// Any other first argument, including a misspelled option, ends here with status 2.
	fprintf(stderr, "kes-object: unknown command '%s'\n\n", command);
	printUsage(stderr);
	return EXIT_USAGE;
}
