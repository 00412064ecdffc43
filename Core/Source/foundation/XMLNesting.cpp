#include "XMLNesting.h"

#include <cstring>
#include <string>

namespace Kestrune {

namespace {

/// Walks XML text the way TinyXML 2.6's document, element and value readers do, using
/// TinyXML's own readers for everything that does not nest, and counts open elements.
/// Derives from TiXmlBase only to reach its protected reading helpers.
class NestingScan : public TiXmlBase {
public:
	NestingScan(TiXmlEncoding encoding, int limit) : encoding(encoding), limit(limit), maxDepth(0) {}

	int run(const char *p);

	void Print(FILE *, int) const override {}
	const char *Parse(const char *, TiXmlParsingData *, TiXmlEncoding) override { return nullptr; }

private:
	enum NodeKind { NODE_DECLARATION, NODE_COMMENT, NODE_CDATA, NODE_UNKNOWN, NODE_ELEMENT };

	NodeKind identify(const char *p) const;
	/// Reads a node that does not nest with TinyXML's own parser. @return null on error.
	const char *parseFlatNode(NodeKind kind, const char *p, TiXmlDeclaration *declaration);
	/// Reads an element's start tag. @return null on error; `open` tells whether content follows.
	const char *parseStartTag(const char *p, std::string *name, bool *open);

	TiXmlEncoding encoding;
	int limit;
	int maxDepth;
	std::vector<std::string> openNames; ///< The elements whose content is being read, outermost first.
};

NestingScan::NodeKind NestingScan::identify(const char *p) const {
	if (StringEqual(p, "<?xml", true, encoding)) return NODE_DECLARATION;
	if (StringEqual(p, "<!--", false, encoding)) return NODE_COMMENT;
	if (StringEqual(p, "<![CDATA[", false, encoding)) return NODE_CDATA;
	if (StringEqual(p, "<!", false, encoding)) return NODE_UNKNOWN;
	if (IsAlpha(static_cast<unsigned char>(*(p + 1)), encoding) || *(p + 1) == '_') return NODE_ELEMENT;
	return NODE_UNKNOWN;
}

const char *NestingScan::parseFlatNode(NodeKind kind, const char *p, TiXmlDeclaration *declaration) {
	switch (kind) {
	case NODE_DECLARATION: return declaration->Parse(p, nullptr, encoding);
	case NODE_COMMENT: {
		TiXmlComment comment;
		return comment.Parse(p, nullptr, encoding);
	}
	case NODE_CDATA: {
		TiXmlText text("");
		text.SetCDATA(true);
		return text.Parse(p, nullptr, encoding);
	}
	default: {
		TiXmlUnknown unknown;
		return unknown.Parse(p, nullptr, encoding);
	}
	}
}

const char *NestingScan::parseStartTag(const char *p, std::string *name, bool *open) {
	p = SkipWhiteSpace(p, encoding);
	if (!p || *p != '<') return nullptr;
	p = SkipWhiteSpace(p + 1, encoding);
	if (!p) return nullptr;
	p = ReadName(p, name, encoding);
	if (!p || !*p) return nullptr;
	while (p && *p) {
		p = SkipWhiteSpace(p, encoding);
		if (!p || !*p) return nullptr;
		if (*p == '/') {
			if (*(p + 1) != '>') return nullptr;
			*open = false;
			return p + 2;
		}
		if (*p == '>') {
			*open = true;
			return p + 1;
		}
		TiXmlAttribute attribute;
		p = attribute.Parse(p, nullptr, encoding);
		if (!p || !*p) return nullptr;
	}
	return nullptr;
}

int NestingScan::run(const char *p) {
	if (!p || !*p) return 0;
	if (encoding == TIXML_ENCODING_UNKNOWN) {
		const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
		if (u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) encoding = TIXML_ENCODING_UTF8;
	}
	p = SkipWhiteSpace(p, encoding);

	// One loop for the document level (no open element) and for element content: both read
	// nodes one after another; only content may hold text and end tags.
	while (p && *p) {
		const char *withWhiteSpace = p;
		p = SkipWhiteSpace(p, encoding);
		if (!p || !*p) break;
		bool inContent = !openNames.empty();

		if (*p != '<') {
			if (!inContent) break; // the document level holds nodes only
			TiXmlText text("");
			p = text.Parse(IsWhiteSpaceCondensed() ? p : withWhiteSpace, nullptr, encoding);
			continue;
		}
		if (inContent && StringEqual(p, "</", false, encoding)) {
			std::string endTag = "</" + openNames.back();
			if (!StringEqual(p, endTag.c_str(), false, encoding)) break;
			p = SkipWhiteSpace(p + endTag.size(), encoding);
			if (!p || *p != '>') break;
			p++;
			openNames.pop_back();
			continue;
		}

		NodeKind kind = identify(p);
		if (kind == NODE_ELEMENT) {
			// TinyXML enters one more level for every element, empty or not.
			int depth = int(openNames.size()) + 1;
			if (depth > maxDepth) maxDepth = depth;
			if (maxDepth > limit) break;
			std::string name;
			bool open = false;
			p = parseStartTag(p, &name, &open);
			if (!p) break;
			if (open) openNames.push_back(name);
			continue;
		}
		TiXmlDeclaration declaration;
		p = parseFlatNode(kind, p, &declaration);
		// A declaration at the document level picks the encoding of everything after it.
		if (!inContent && kind == NODE_DECLARATION && encoding == TIXML_ENCODING_UNKNOWN) {
			const char *declared = declaration.Encoding();
			if (*declared == 0 || StringEqual(declared, "UTF-8", true, TIXML_ENCODING_UNKNOWN) ||
			    StringEqual(declared, "UTF8", true, TIXML_ENCODING_UNKNOWN)) {
				encoding = TIXML_ENCODING_UTF8;
			} else {
				encoding = TIXML_ENCODING_LEGACY;
			}
		}
	}
	return maxDepth;
}

} // namespace

std::vector<char> paddedXMLText(const char *text, size_t length) {
	std::vector<char> buffer(length + XML_TEXT_PADDING, '\0');
	if (length > 0) memcpy(buffer.data(), text, length);
	return buffer;
}

int xmlElementDepth(const char *text, TiXmlEncoding encoding, int limit) {
	NestingScan scan(encoding, limit);
	return scan.run(text);
}

bool parseXMLText(TiXmlDocument *doc, const char *paddedText, TiXmlEncoding encoding) {
	if (xmlElementDepth(paddedText, encoding, MAX_XML_NESTING) > MAX_XML_NESTING) {
		doc->Clear();
		doc->SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, encoding);
		return false;
	}
	doc->Parse(paddedText, nullptr, encoding);
	return !doc->Error();
}

} // namespace Kestrune
