/*
 * Compares two UTF-16 strings of equal length unit by unit, folding only ASCII capitals to lower
 * case.
 */
#include "ui/resources/SkinText.h"

namespace BrimbleUI {

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    // Adding 32 maps 'A'..'Z' onto 'a'..'z', so 'H' (72) becomes 'h' (104); every other unit,
    // non-ASCII included, must match exactly.
    const auto lower = [](char16_t c) {
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    };
    for (size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

} // namespace BrimbleUI
