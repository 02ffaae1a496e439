// Parses arbitrary bytes as a skin XML file and walks the tree the way the loaders do.

#include "ui/resources/XmlParser.h"

#include <climits>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > INT_MAX) {
        return 0;
    }
    auto* parser = new BrimbleUI::CXmlParser(nullptr);
    if (parser->Parse(reinterpret_cast<const char*>(data), static_cast<int>(size)) != 0) {
        std::vector<BrimbleUI::IXmlNode*> pending{parser->GetRoot()};
        while (!pending.empty()) {
            BrimbleUI::IXmlNode* node = pending.back();
            pending.pop_back();
            node->GetText();
            node->GetAttributeInt(u"x", 0);
            node->FindNextChild(node->GetFirstChild(), node->GetName());
            for (unsigned i = 0; i <= node->GetAttributeCount(); ++i) {
                node->GetAttributeName(i);
                node->GetAttributeValue(i);
            }
            for (BrimbleUI::IXmlNode* child = node->GetFirstChild(); child != nullptr;
                 child = child->GetNextSibling()) {
                pending.push_back(child);
            }
        }
    }
    parser->Release();
    return 0;
}
