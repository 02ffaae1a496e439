/*
 * Builds, as strings, the XML members of the two packages that get zipped: Server.xml,
 * Attribute.xml and Version.xml for the server package, and Torrent.xml plus one description per
 * file for the torrent package. Every document starts through Root, which adds the XML declaration
 * and one root element. It grows through Child and TextChild and is turned into text by Print.
 * SeedPath and DescriptionMemberName supply the names that tie the torrent list to the mirror tree
 * and to the description members.
 */
#include "PackageXml.h"

#include "config/TzkBase64.h"
#include "config/TzkLoadConfig.h"

#include <tinyxml2.h>

#include <cstdio>

namespace quarrowpack {

namespace {

using tinyxml2::XMLDocument;
using tinyxml2::XMLElement;

// The declaration is inserted first so that it comes before the root element in the printed text.
XMLElement* Root(XMLDocument& document, const char* name) {
    document.InsertEndChild(document.NewDeclaration());
    return document.InsertEndChild(document.NewElement(name))->ToElement();
}

XMLElement* Child(XMLElement* parent, const char* name) {
    return parent->InsertEndChild(parent->GetDocument()->NewElement(name))->ToElement();
}

void TextChild(XMLElement* parent, const char* name, const std::string& text) {
    Child(parent, name)->SetText(text.c_str());
}

// The printer's buffer lives only as long as the printer, so its text is copied into the returned
// string.
std::string Print(const XMLDocument& document) {
    tinyxml2::XMLPrinter printer;
    document.Print(&printer);
    return printer.CStr();
}

// Each endpoint becomes a server element with ip and port attributes under a list element called
// name. An empty list still writes the empty element.
void Endpoints(XMLElement* root, const char* name, const std::vector<ServerEndpoint>& servers) {
    XMLElement* list = Child(root, name);
    for (const ServerEndpoint& server : servers) {
        XMLElement* entry = Child(list, "server");
        entry->SetAttribute("ip", server.host.c_str());
        entry->SetAttribute("port", server.port);
    }
}

} // namespace

std::string ServerXml(const PackOptions& options) {
    XMLDocument document;
    XMLElement* root = Root(document, "Config");
    Endpoints(root, "tracker", options.trackers);
    Endpoints(root, "NAT", options.natServers);
    XMLElement* nodes = Child(root, "SuperNode");
    for (const std::string& node : options.superNodes) {
        Child(nodes, "node")->SetAttribute("ip", node.c_str());
    }
    // Ping hosts go in as element text, not attributes, one url element per host.
    XMLElement* pings = Child(root, "PingUrl");
    for (const std::string& host : options.pingHosts) {
        TextChild(pings, "url", host);
    }
    return Print(document);
}

std::string AttributeXml(const PackOptions& options) {
    XMLDocument document;
    XMLElement* attributes = Child(Root(document, "Config"), "Attribute");
    // The engine's table decides which attributes appear and in what order. An option value
    // replaces the default, so HttpDownThreadNum=8 writes 8 where the table default would
    // otherwise go.
    for (const TZK::CPEER::TzkAttributeInfo& attribute :
         TZK::CPEER::TzkLoadConfig::GetAttributes()) {
        const auto found = options.attributes.find(attribute.szName);
        const int32_t value =
            found != options.attributes.end() ? found->second : attribute.nDefault;
        TextChild(attributes, attribute.szName, std::to_string(value));
    }
    return Print(document);
}

std::string VersionXml(const std::vector<TZK::CPEER::TzkVersionInfo>& versions) {
    XMLDocument document;
    XMLElement* root = Root(document, "Config");
    for (const TZK::CPEER::TzkVersionInfo& version : versions) {
        XMLElement* element = Child(root, "Version");
        element->SetAttribute("id", version.m_strId.c_str());
        // The cast to int64_t selects tinyxml2's 64-bit attribute overload.
        element->SetAttribute("fileSize", static_cast<int64_t>(version.m_nFileSize));
        for (const std::string& mirror : version.m_vecDownFileUrl) {
            TextChild(element, "DownFileAdrUrl", mirror);
        }
        TextChild(element, "TorrentFileUrl", version.m_strTorrentFileUrl);
        TextChild(element, "TorrentListUrl", version.m_strTorrentListUrl);
    }
    return Print(document);
}

std::string TorrentXml(const std::vector<PackFile>& files, const std::string& version) {
    XMLDocument document;
    XMLElement* root = Root(document, "Config");
    XMLElement* torrent = Child(root, "Torrent");
    // total sums every file size, so files of 3 and 5 bytes give fileSize="8". The attribute is
    // set after the loop, which lists each file's description member name.
    int64_t total = 0;
    for (const PackFile& file : files) {
        total += file.size;
        TextChild(torrent, "file", DescriptionMemberName(file));
    }
    torrent->SetAttribute("fileSize", total);
    XMLElement* seed = Child(root, "seed");
    // A second pass writes, in the same file order, each file's MD5 and its path below a mirror
    // base.
    for (const PackFile& file : files) {
        XMLElement* http = Child(seed, "http");
        http->SetAttribute("md5", file.md5.c_str());
        http->SetText(SeedPath(version, file.name).c_str());
    }
    return Print(document);
}

std::string DescriptionXml(const PackFile& file) {
    XMLDocument document;
    XMLElement* element = Child(Root(document, "Torrent"), "file");
    element->SetAttribute("filename", file.name.c_str());
    element->SetAttribute("filesize", static_cast<int64_t>(file.size));
    element->SetAttribute("md5", file.md5.c_str());
    element->SetAttribute("piecenum", file.PieceCount());
    element->SetAttribute("piecesize", file.pieceSize);
    element->SetAttribute("check", 1);
    // Pieces are numbered from 0 in the order of file.pieces. Each SHA-1 digest is Base64-encoded
    // from its raw kBytes bytes.
    for (size_t i = 0; i < file.pieces.size(); ++i) {
        XMLElement* piece = Child(element, "piece");
        piece->SetAttribute("NO", static_cast<int64_t>(i));
        piece->SetAttribute(
            "sha1", TZK::CPEER::Base64Encode(file.pieces[i].m_digest, TZK::CORE::TzkDigest::kBytes)
                        .c_str());
        piece->SetAttribute("check", 1);
    }
    return Print(document);
}

std::string DescriptionMemberName(const PackFile& file) {
    return file.md5 + ".xml";
}

std::string SeedPath(const std::string& version, const std::string& fileName) {
    std::string path = version + "/";
    // Letters, digits and - . _ ~ pass unchanged. Every other byte, including each byte of a UTF-8
    // character, becomes %XX in upper-case hex, so version "1.0" and "my file.bin" give
    // "1.0/my%20file.bin".
    for (const char c : fileName) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                           (byte >= '0' && byte <= '9') || c == '-' || c == '.' || c == '_' ||
                           c == '~';
        if (plain) {
            path.push_back(c);
        } else {
            // Room for '%', two hex digits and the terminating zero.
            char escaped[4];
            std::snprintf(escaped, sizeof(escaped), "%%%02X", byte);
            path += escaped;
        }
    }
    return path;
}

} // namespace quarrowpack
