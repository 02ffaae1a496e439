#pragma once

#include <cstdint>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace TZK {
namespace CPEER {

// The reading rules shared by every configuration file: root elements by exact name, the
// elements below them by name without regard to ASCII letter case, attributes by exact name.

// The top-level element of that exact name, or null.
const tinyxml2::XMLElement* XmlFindRoot(const tinyxml2::XMLDocument& document, const char* szName);
// Element name equal to szName without regard to ASCII letter case.
bool XmlNameIs(const tinyxml2::XMLElement* pElement, const char* szName);
// The first child element with that name (ASCII letter case ignored), or null.
const tinyxml2::XMLElement* XmlFirstChild(const tinyxml2::XMLElement* pElement, const char* szName);
// The text of the element's first child node with surrounding white space removed; false when
// the first child is no text or the text is empty (an element without text counts as absent).
bool XmlElementText(const tinyxml2::XMLElement* pElement, std::string& strText);
// An attribute by exact name; false when absent.
bool XmlAttribute(const tinyxml2::XMLElement* pElement, const char* szName, std::string& strValue);

// Leading decimal digits as the standard atoi reads them (no digits gives 0), saturating
// instead of overflowing.
int32_t XmlAtoi(const std::string& strText);
// A whole decimal number without sign or anything around it; false on anything else or overflow.
bool XmlParseUnsigned(const std::string& strText, uint64_t nMaximum, uint64_t& nValue);

// ASCII lower case.
std::string XmlLower(std::string strText);

} // namespace CPEER
} // namespace TZK
