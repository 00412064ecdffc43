// The engine's pre-parse nesting count against TinyXML itself: for every encoding, the count
// must never be below the element depth of the tree TinyXML builds from the same text (that
// depth is how deep TinyXML's parser recursed).

#include "XMLNesting.h"

#include <climits>
#include <cstddef>
#include <cstdint>
#include <tinyxml.h>

using namespace Kestrune;

namespace {

int treeElementDepth(const TiXmlNode *root) {
	int deepest = 0;
	int depth = 0;
	const TiXmlNode *node = root->FirstChild();
	while (node) {
		if (node->ToElement() && depth + 1 > deepest) deepest = depth + 1;
		if (node->ToElement() && node->FirstChild()) {
			node = node->FirstChild();
			depth++;
			continue;
		}
		while (node && !node->NextSibling()) {
			node = node->Parent();
			if (node == root) node = nullptr;
			else depth--;
		}
		if (node) node = node->NextSibling();
	}
	return deepest;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	std::vector<char> text = paddedXMLText(reinterpret_cast<const char *>(data), size);
	const TiXmlEncoding encodings[] = {TIXML_ENCODING_UNKNOWN, TIXML_ENCODING_UTF8, TIXML_ENCODING_LEGACY};
	for (TiXmlEncoding encoding : encodings) {
		int counted = xmlElementDepth(text.data(), encoding, INT_MAX);
		TiXmlDocument document;
		document.Parse(text.data(), nullptr, encoding);
		if (counted < treeElementDepth(&document)) __builtin_trap();
	}
	return 0;
}
