/*
 * Helpers for reading configuration XML through tinyxml2. Roots are matched by exact name, child
 * elements by ASCII case-insensitive name, and element text is trimmed. Two number parsers are
 * provided: an atoi-style reader that saturates and a strict unsigned reader with a
 * caller-supplied maximum.
 */
#include "config/TzkXmlHelper.h"

#include <tinyxml2.h>

#include <cctype>
#include <limits>
#include <strings.h>

namespace TZK {
namespace CPEER {

const tinyxml2::XMLElement* XmlFindRoot(const tinyxml2::XMLDocument& document, const char* szName) {
    for (const tinyxml2::XMLElement* pElement = document.FirstChildElement(); pElement != nullptr;
         pElement = pElement->NextSiblingElement()) {
        // The comparison is case-sensitive, unlike XmlNameIs, which child lookups use.
        if (std::string(pElement->Name()) == szName) {
            return pElement;
        }
    }
    return nullptr;
}

bool XmlNameIs(const tinyxml2::XMLElement* pElement, const char* szName) {
    return pElement != nullptr && strcasecmp(pElement->Name(), szName) == 0;
}

const tinyxml2::XMLElement* XmlFirstChild(const tinyxml2::XMLElement* pElement,
                                          const char* szName) {
    if (pElement == nullptr) {
        return nullptr;
    }
    for (const tinyxml2::XMLElement* pChild = pElement->FirstChildElement(); pChild != nullptr;
         pChild = pChild->NextSiblingElement()) {
        if (XmlNameIs(pChild, szName)) {
            return pChild;
        }
    }
    return nullptr;
}

bool XmlElementText(const tinyxml2::XMLElement* pElement, std::string& strText) {
    strText.clear();
    const tinyxml2::XMLNode* pFirst = pElement != nullptr ? pElement->FirstChild() : nullptr;
    // Only the first child node counts: in "<a><!--x-->1</a>" the comment comes first, so the
    // element has no text.
    if (pFirst == nullptr || pFirst->ToText() == nullptr || pFirst->Value() == nullptr) {
        return false;
    }
    const std::string text = pFirst->Value();
    const char* szSpace = " \t\r\n";
    const size_t first = text.find_first_not_of(szSpace);
    if (first == std::string::npos) {
        return false;
    }
    // Trims spaces, tabs, CR and LF from both ends, so " 80\n" becomes "80". Text made only of
    // white space returns false.
    strText = text.substr(first, text.find_last_not_of(szSpace) - first + 1);
    return true;
}

bool XmlAttribute(const tinyxml2::XMLElement* pElement, const char* szName, std::string& strValue) {
    const char* szValue = pElement != nullptr ? pElement->Attribute(szName) : nullptr;
    if (szValue == nullptr) {
        strValue.clear();
        return false;
    }
    strValue = szValue;
    return true;
}

int32_t XmlAtoi(const std::string& strText) {
    size_t i = 0;
    while (i < strText.size() && std::isspace(static_cast<unsigned char>(strText[i])) != 0) {
        ++i;
    }
    bool bNegative = false;
    if (i < strText.size() && (strText[i] == '+' || strText[i] == '-')) {
        bNegative = strText[i] == '-';
        ++i;
    }
    int64_t nValue = 0;
    for (; i < strText.size() && std::isdigit(static_cast<unsigned char>(strText[i])) != 0; ++i) {
        nValue = nValue * 10 + (strText[i] - '0');
        // Capping at INT32_MAX + 1 keeps the sum from overflowing however many digits follow.
        // After negation the same cap gives exactly INT32_MIN, so "-99999999999" returns
        // -2147483648.
        if (nValue > std::numeric_limits<int32_t>::max()) {
            nValue = static_cast<int64_t>(std::numeric_limits<int32_t>::max()) + 1;
        }
    }
    if (bNegative) {
        nValue = -nValue;
    }
    // A positive value that hit the cap ends here as INT32_MAX; text with no digits gives 0.
    if (nValue > std::numeric_limits<int32_t>::max()) {
        return std::numeric_limits<int32_t>::max();
    }
    return static_cast<int32_t>(nValue);
}

bool XmlParseUnsigned(const std::string& strText, uint64_t nMaximum, uint64_t& nValue) {
    // Twenty characters is the most that any 64-bit decimal value needs.
    if (strText.empty() || strText.size() > 20) {
        return false;
    }
    uint64_t nResult = 0;
    for (const char c : strText) {
        if (c < '0' || c > '9') {
            return false;
        }
        const auto nDigit = static_cast<uint64_t>(c - '0');
        // Rejects the next digit when it would take the result past nMaximum. With nMaximum 255,
        // "256" fails because 25 > (255-6)/10 = 24, while "255" passes because 25 is not greater
        // than 25.
        if (nResult > (nMaximum - nDigit) / 10) {
            return false;
        }
        nResult = nResult * 10 + nDigit;
    }
    nValue = nResult;
    return true;
}

std::string XmlLower(std::string strText) {
    for (char& c : strText) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return strText;
}

} // namespace CPEER
} // namespace TZK
