// Parses arbitrary bytes as a skin XML file and walks the tree the way the loaders do; then reads
// every definition of the file as the controls read theirs: template chains, style words, ranges,
// looks, lists, menus with their sub-menus and tool tip templates, with "use" references and
// templates resolved through a resource set over a skin package that holds the bytes.

#include "ui/controls/BalloonToolTip.h"
#include "ui/controls/ControlXml.h"
#include "ui/controls/ImageLooks.h"
#include "ui/controls/MenuInfo.h"
#include "ui/resources/ResMgr.h"
#include "ui/resources/XmlParser.h"

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace BrimbleUI;

// Visits every node with an explicit stack instead of recursion, so deeply nested input cannot
// exhaust the stack. A node is popped before its children are pushed, which makes the walk
// depth-first with the last child first.
void WalkTree(const uint8_t* data, size_t size) {
    auto* parser = new CXmlParser(nullptr);
    if (parser->Parse(reinterpret_cast<const char*>(data), static_cast<int>(size)) != 0) {
        std::vector<IXmlNode*> pending{parser->GetRoot()};
        while (!pending.empty()) {
            IXmlNode* node = pending.back();
            pending.pop_back();
            // The results are discarded; the calls only run the accessors on the fuzzed tree.
            node->GetText();
            node->GetAttributeInt(u"x", 0);
            // Searches after the first child for a sibling with the node's own name. For a node
            // with no children this passes null.
            node->FindNextChild(node->GetFirstChild(), node->GetName());
            // The loop runs up to and including the count, so the past-the-end index is exercised
            // as well.
            for (unsigned i = 0; i <= node->GetAttributeCount(); ++i) {
                node->GetAttributeName(i);
                node->GetAttributeValue(i);
            }
            for (IXmlNode* child = node->GetFirstChild(); child != nullptr;
                 child = child->GetNextSibling()) {
                pending.push_back(child);
            }
        }
    }
    // Released on both paths, including after a failed parse.
    parser->Release();
}

// One in-memory package file per fuzzing process, rewritten for every input.
int PackageFile() {
    // As a static local, the memfd is created once on first use and then reused for every input.
    static const int fd = memfd_create("skin-controls", 0);
    return fd;
}

// Little-endian, lowest byte first: Le32(8) gives the bytes 08 00 00 00.
std::string Le32(uint32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
    return bytes;
}

// Reads one definition as the controls read theirs.
void ReadDefinition(IXmlWndRes* res, IXmlNode* definition) {
    // Some words share a value, so Style also sees repeated flags.
    static const StyleWord kWords[] = {{u"Multiline", 0x20000},
                                       {u"Group", 0x40000},
                                       {u"Vertical Scroll", 0x40000},
                                       {u"Fix", 0x10000},
                                       {u"Checked", 0x10000}};
    const ControlXml xml(res, definition, definition->GetName());
    xml.Style(kWords);
    xml.Name();
    xml.FirstAttribute(u"style");
    // The caller owns the range LoadFirstRange returns and destroys it here.
    if (IRange* range = xml.LoadFirstRange()) {
        range->Destroy();
    }
    xml.FirstBackground(u"Background");
    xml.FirstFont();
    RECT margins{};
    xml.FirstMargins(margins);
    // Every node of each child kind is read both as image looks and as a color, and Last is also
    // asked for that kind.
    for (const char16_t* child : {u"Normal", u"Hover", u"Pushed", u"Disable", u"Top", u"Slider",
                                  u"CheckedStyle", u"Left", u"Item", u"Option", u"Text"}) {
        for (IXmlNode* node : xml.All(child)) {
            ReadImageLooks(res, node);
            Color color{};
            LoadColor(res, node, color);
        }
        xml.Last(child);
    }
    // The list loaders fill these maps. Images are destroyed and fonts released afterwards, while
    // colors are plain values.
    std::map<std::u16string, IBackground*> images;
    std::map<std::u16string, IFont*> fonts;
    std::map<std::u16string, Color> colors;
    for (IXmlNode* list : xml.All(u"ImageList")) {
        LoadImageList(res, list, images);
    }
    for (IXmlNode* list : xml.All(u"FontList")) {
        LoadFontList(res, list, fonts);
    }
    for (IXmlNode* list : xml.All(u"ColorList")) {
        LoadColorList(res, list, colors);
    }
    for (auto& entry : images) {
        entry.second->Destroy();
    }
    for (auto& entry : fonts) {
        entry.second->Release();
    }
    LoadMenuInfo(res, definition);
    LoadToolTipTemplate(res, definition);
}

// Wraps the input as a single package entry: a 32-bit 1 and a zero byte, the name length 8
// followed by the eight characters of "Skin.xml", and then the input's length and its bytes.
void ReadDefinitions(const uint8_t* data, size_t size) {
    const int fd = PackageFile();
    const std::string package = Le32(1) + std::string(1, '\0') + Le32(8) + "Skin.xml" +
                                Le32(static_cast<uint32_t>(size)) +
                                std::string(reinterpret_cast<const char*>(data), size);
    // If the memfd is missing or the write falls short, the input is skipped.
    if (fd < 0 || ftruncate(fd, 0) != 0 ||
        pwrite(fd, package.data(), package.size(), 0) != static_cast<ssize_t>(package.size())) {
        return;
    }
    CResMgr resMgr;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const std::u16string skin(path.begin(), path.end());
    // The path is widened one char at a time to UTF-16, which holds for this ASCII path.
    resMgr.SetSkinFile(skin.c_str(), 0);
    IXmlWndRes* res = resMgr.LoadXmlWndRes(u"Skin.xml");
    if (res == nullptr) {
        return;
    }
    // A second, separate parse of the same bytes lists the Resource definitions. Each definition
    // is read through res, so use references and templates resolve against the package.
    auto* parser = new CXmlParser(nullptr);
    if (parser->Parse(reinterpret_cast<const char*>(data), static_cast<int>(size)) != 0) {
        IXmlNode* resource = parser->GetRoot()->FindChild(u"Resource");
        for (IXmlNode* definition = resource != nullptr ? resource->GetFirstChild() : nullptr;
             definition != nullptr; definition = definition->GetNextSibling()) {
            ReadDefinition(res, definition);
        }
    }
    parser->Release();
    res->Release();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Larger inputs are skipped, so the int casts of size in both readers stay in range.
    if (size > INT_MAX / 2) {
        return 0;
    }
    WalkTree(data, size);
    ReadDefinitions(data, size);
    return 0;
}
