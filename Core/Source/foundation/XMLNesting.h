#pragma once

#include <cstddef>
#include <tinyxml.h>
#include <vector>

namespace Kestrune {

/// NUL bytes the engine puts after XML text it hands to TinyXML. TinyXML steps over a whole
/// UTF-8 sequence from its lead byte even when the text ends inside it (up to 3 bytes past
/// the terminator); with this padding those reads stay inside the buffer and end on a NUL.
const size_t XML_TEXT_PADDING = 8;

/// Deepest element nesting TinyXML's parser accepts from the engine's loaders. TinyXML
/// recurses once per level (and again when the tree is deleted), so deeper text is refused
/// before it is parsed instead of overflowing the stack.
const int MAX_XML_NESTING = 1024;

/// `length` bytes of text copied into a new buffer followed by XML_TEXT_PADDING NUL bytes.
std::vector<char> paddedXMLText(const char *text, size_t length);

/// The deepest element nesting TinyXML reaches when it parses `text` (NUL-terminated and
/// padded as above) with `encoding`, found without recursion by following TinyXML's own
/// reading of the text (its name, attribute, text, comment, declaration and CDATA readers,
/// and the encoding a leading declaration or byte-order mark selects). Counting stops as
/// soon as the nesting passes `limit`. Text TinyXML would stop reading at an error is
/// counted up to that point at least.
int xmlElementDepth(const char *text, TiXmlEncoding encoding, int limit);

/// Parses padded text (see paddedXMLText) into `doc` with `encoding`. Text nesting elements
/// deeper than MAX_XML_NESTING is not handed to TinyXML: `doc` then reports
/// TIXML_ERROR_PARSING_ELEMENT. @return false on any error; `doc->ErrorDesc()` describes it.
bool parseXMLText(TiXmlDocument *doc, const char *paddedText, TiXmlEncoding encoding);

} // namespace Kestrune
