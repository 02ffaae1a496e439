/*
 * Sets an edit's text into lines and answers where positions and points fall. Build walks the runs
 * item by item and records a width for each buffer position, 0 for breaks and for the second half
 * of a surrogate pair. It opens a line at each break and, when wrapping, before an item that would
 * overflow, then stacks the line tops with the spacing between them. GlyphMetrics caches each
 * character's size per font for Build. Every query reads the arrays of the last Build, so Build
 * must run again whenever the text, the width or the options change.
 */
#include "ui/controls/EditLayout.h"

#include <algorithm>

namespace BrimbleUI {

TextSize GlyphMetrics::Of(IFont* font, char32_t character) {
    const auto key = std::make_pair(font, character);
    const auto found = m_sizes.find(key);
    if (found != m_sizes.end()) {
        return found->second;
    }
    std::u16string text;
    // A character beyond the basic plane is measured as its surrogate pair: U+1F600 becomes 0xD83D
    // followed by 0xDE00.
    if (character >= 0x10000) {
        text = {static_cast<char16_t>(0xD800 + ((character - 0x10000) >> 10)),
                static_cast<char16_t>(0xDC00 + ((character - 0x10000) & 0x3FF))};
    } else {
        text = std::u16string(1, static_cast<char16_t>(character));
    }
    const TextSize size = MeasureText(font, text);
    m_sizes.emplace(key, size);
    return size;
}

void EditLayout::Build(const EditText& text, const EditLayoutOptions& options,
                       GlyphMetrics& metrics) {
    m_lines.clear();
    m_spacing = options.spacing;
    m_totalWidth = 0;
    const auto length = static_cast<size_t>(text.Length());
    m_widths.assign(length, 0);
    m_breaks.assign(length, false);
    m_starts.assign(length, true);
    const auto open = [&](int first) {
        m_lines.push_back(EditLine{first, 0, options.width, options.lineHeight, 0});
    };
    const std::u16string& buffer = text.Buffer();
    for (const EditRun& run : text.Runs()) {
        for (int position = run.start; position < run.start + run.length;) {
            int items = 1;
            TextSize size{0, 0};
            if (run.kind == RunKind::Break) {
                // A break at the very start first opens an empty line, so the break's own line
                // comes second.
                if (m_lines.empty()) {
                    open(position);
                }
                open(position);
                m_breaks[static_cast<size_t>(position)] = true;
                m_lines.back().count += 1;
                ++position;
                continue;
            }
            if (run.kind == RunKind::Image) {
                size = run.image ? TextSize{run.image->GetWidth(), run.image->GetHeight()}
                                 : TextSize{0, 0};
            } else {
                const char32_t character = CharacterAt(buffer, position);
                items = character >= 0x10000 ? 2 : 1;
                if (items == 2) {
                    m_starts[static_cast<size_t>(position) + 1] = false;
                }
                IFont* font = options.simple ? options.ownFont : run.font.Get();
                size = metrics.Of(font, options.password ? U'*' : character);
            }
            if (m_lines.empty()) {
                open(position);
            }
            // A wrap needs the line to hold something already, so an item wider than the whole
            // area sits alone on its line and leaves remaining negative.
            if (options.wrap && m_lines.back().count > 0 && size.width > m_lines.back().remaining) {
                open(position);
            }
            EditLine& line = m_lines.back();
            line.count += items;
            line.remaining -= size.width;
            // Each line starts at options.lineHeight, so no line is ever shorter than that.
            line.height = std::max(line.height, size.height);
            m_widths[static_cast<size_t>(position)] = size.width;
            m_totalWidth += size.width;
            position += items;
        }
    }
    int top = 0;
    // Heights 12 and 16 with spacing 4 give tops 0 and 16 and a content height of 32; with no
    // lines the content height is 0.
    for (EditLine& line : m_lines) {
        line.top = top;
        top += line.height + m_spacing;
    }
    m_contentHeight = m_lines.empty() ? 0 : m_lines.back().top + m_lines.back().height;
}

int EditLayout::WidthAt(int position) const {
    return position >= 0 && static_cast<size_t>(position) < m_widths.size()
               ? m_widths[static_cast<size_t>(position)]
               : 0;
}

bool EditLayout::StartsWithBreak(int line) const {
    if (line < 0 || line >= static_cast<int>(m_lines.size())) {
        return false;
    }
    const EditLine& at = m_lines[static_cast<size_t>(line)];
    return at.count > 0 && static_cast<size_t>(at.first) < m_breaks.size() &&
           m_breaks[static_cast<size_t>(at.first)];
}

int EditLayout::LineOf(int position, bool atLineEnd) const {
    if (m_lines.empty()) {
        return -1;
    }
    int line = 0;
    // A linear scan keeps the last line that starts at or before the position.
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
        if (m_lines[static_cast<size_t>(i)].first <= position) {
            line = i;
        }
    }
    const EditLine& found = m_lines[static_cast<size_t>(line)];
    // Before a break the caret ends the line above; so it does, when asked, where a line wraps.
    if (line > 0 && found.first == position && (StartsWithBreak(line) || atLineEnd)) {
        --line;
    }
    return line;
}

int EditLayout::XOf(int line, int position) const {
    if (line < 0 || line >= static_cast<int>(m_lines.size())) {
        return 0;
    }
    const EditLine& at = m_lines[static_cast<size_t>(line)];
    int x = 0;
    for (int p = at.first; p < position && p < at.first + at.count; ++p) {
        x += WidthAt(p);
    }
    return x;
}

int EditLayout::LineAt(int y) const {
    for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
        const EditLine& line = m_lines[static_cast<size_t>(i)];
        // Each line's band takes in the spacing below it; heights past the last line fall to the
        // last line, and without lines the result is -1.
        if (y < line.top + line.height + m_spacing) {
            return i;
        }
    }
    return static_cast<int>(m_lines.size()) - 1;
}

int EditLayout::ItemAt(int line, int x) const {
    if (line < 0 || line >= static_cast<int>(m_lines.size()) || x < 0) {
        return -1;
    }
    const EditLine& at = m_lines[static_cast<size_t>(line)];
    int left = 0;
    for (int position = at.first; position < at.first + at.count; ++position) {
        const int width = WidthAt(position);
        // Breaks and second halves have no width, so they are never hit.
        if (width > 0 && x >= left && x < left + width) {
            return position;
        }
        left += width;
    }
    return -1;
}

int EditLayout::LineEnd(int line) const {
    // There is no range check, so callers must pass an existing line.
    const EditLine& at = m_lines[static_cast<size_t>(line)];
    return at.first + at.count;
}

int EditLayout::PositionAt(int line, int x) const {
    if (line < 0 || line >= static_cast<int>(m_lines.size())) {
        return 0;
    }
    const EditLine& at = m_lines[static_cast<size_t>(line)];
    int position = at.first;
    int left = 0;
    // The break that begins a line stands before its first place.
    if (StartsWithBreak(line)) {
        ++position;
    }
    while (position < at.first + at.count) {
        const int width = WidthAt(position);
        // Halfway rounding: for an item 7 wide, x from 0 to 3 stays before it and 4 or more goes
        // after it; an x past every item gives the line's end.
        if (x < left + (width + 1) / 2) {
            return position;
        }
        left += width;
        ++position;
        // The second half of a pair is no place of its own.
        while (position < at.first + at.count && !m_starts[static_cast<size_t>(position)]) {
            ++position;
        }
    }
    return position;
}

} // namespace BrimbleUI
