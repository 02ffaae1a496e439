#pragma once

// Local pages: file addresses, and the one folder that pages shown from disk must stay in.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace BrimbleUI::web {

// The folder of the running program (where local pages are looked for at first); empty when
// it cannot be told.
std::string ProgramFolder();

// The file path of a "file:" address (host empty or "localhost"; query and fragment dropped;
// escapes decoded). Nothing for other addresses, relative paths and escaped NUL bytes.
std::optional<std::string> FilePathOf(std::string_view address);

// The "file://" address of an absolute path, every byte outside the unreserved set escaped.
std::string FileAddressOf(const std::string& path);

// The real path (links resolved) of an existing file inside the real folder; nothing when
// either does not exist or the file lies outside (a link leading out counts as outside).
std::optional<std::string> InsideFolder(const std::string& path, const std::string& folder);

// The page a page asks for by parts of a path under the folder: each part is one or more names
// separated by "/" (empty parts are skipped). A part that is absolute, or a name that is empty,
// "." or "..", or holds "\", "%" or a control character is refused, and so is a result that is
// not a regular file inside the folder. The real path of the page, or nothing.
std::optional<std::string> LocalPagePath(const std::string& folder,
                                         const std::vector<std::string>& parts);

} // namespace BrimbleUI::web
