/*
 * Keeps an edit's UTF-16 buffer and its runs in step. Insert and Erase snap positions to character
 * boundaries and split runs so that one starts at each cut. They change the buffer and the run
 * list together, then renumber run starts from their lengths and merge neighbouring text runs of
 * equal colour. Lookups rely on the runs staying ordered and without gaps, and GiveOut turns a
 * range back into plain text.
 */
#include "ui/controls/EditText.h"

#include <algorithm>

namespace BrimbleUI {

namespace {

// Images and breaks stand in the buffer as one blank.
constexpr std::u16string_view kPlaceholder = u" ";

bool SameColor(const Color& a, const Color& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue && a.alpha == b.alpha;
}

} // namespace

bool IsHighSurrogate(char16_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}

bool IsLowSurrogate(char16_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Reads past a high surrogate only when a low one follows, so 0xD83D, 0xDE00 gives 0x1F600 and a
// lone half comes back as itself; position must be below the buffer's size.
char32_t CharacterAt(const std::u16string& buffer, int position) {
    const char16_t unit = buffer[static_cast<size_t>(position)];
    if (IsHighSurrogate(unit) && static_cast<size_t>(position) + 1 < buffer.size() &&
        IsLowSurrogate(buffer[static_cast<size_t>(position) + 1])) {
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
               (static_cast<char32_t>(buffer[static_cast<size_t>(position) + 1]) - 0xDC00);
    }
    return unit;
}

int EditText::Previous(int position) const {
    if (position <= 0) {
        return 0;
    }
    // Steps back one unit and, on landing on the low half of a pair, one more: with 'a' then a
    // pair, Previous(3) is 1.
    position = std::min(position, Length()) - 1;
    if (position > 0 && IsLowSurrogate(m_buffer[static_cast<size_t>(position)]) &&
        IsHighSurrogate(m_buffer[static_cast<size_t>(position) - 1])) {
        --position;
    }
    return position;
}

int EditText::Next(int position) const {
    if (position >= Length()) {
        return Length();
    }
    // Negative positions count as 0, and a pair is stepped over whole.
    position = std::max(position, 0);
    const bool pair = IsHighSurrogate(m_buffer[static_cast<size_t>(position)]) &&
                      position + 1 < Length() &&
                      IsLowSurrogate(m_buffer[static_cast<size_t>(position) + 1]);
    return position + (pair ? 2 : 1);
}

int EditText::Snap(int position) const {
    position = std::clamp(position, 0, Length());
    if (position > 0 && position < Length() &&
        IsLowSurrogate(m_buffer[static_cast<size_t>(position)]) &&
        IsHighSurrogate(m_buffer[static_cast<size_t>(position) - 1])) {
        --position;
    }
    return position;
}

int EditText::RunIndexAt(int position) const {
    if (position < 0 || position >= Length()) {
        return -1;
    }
    // The runs are ordered and cover the buffer: the last one starting at or before.
    const auto after =
        std::upper_bound(m_runs.begin(), m_runs.end(), position,
                         [](int wanted, const EditRun& run) { return wanted < run.start; });
    // upper_bound finds the first run that starts after the position, and the run before it holds
    // the position: with starts 0, 5 and 9, position 6 gives 1.
    return static_cast<int>(after - m_runs.begin()) - 1;
}

const EditRun* EditText::RunAt(int position) const {
    const int index = RunIndexAt(position);
    return index >= 0 ? &m_runs[static_cast<size_t>(index)] : nullptr;
}

size_t EditText::SplitAt(int position) {
    if (position >= Length()) {
        // At or past the end there is nothing to split, and a new run is appended.
        return m_runs.size();
    }
    const int index = RunIndexAt(position);
    EditRun& run = m_runs[static_cast<size_t>(index)];
    if (run.start == position) {
        return static_cast<size_t>(index);
    }
    // Only text and links are longer than one position, so only they are ever split.
    EditRun tail = run;
    // The tail copies everything of the run, font, colour and data included.
    tail.start = position;
    tail.length = run.start + run.length - position;
    run.length = position - run.start;
    m_runs.insert(m_runs.begin() + index + 1, std::move(tail));
    return static_cast<size_t>(index) + 1;
}

void EditText::Insert(int position, EditRun run, std::u16string_view chars) {
    position = Snap(position);
    // Text and links store their characters, while images and breaks store one blank; empty text
    // changes nothing.
    const std::u16string_view stored =
        run.kind == RunKind::Text || run.kind == RunKind::Link ? chars : kPlaceholder;
    if (stored.empty()) {
        return;
    }
    const size_t at = SplitAt(position);
    run.start = position;
    run.length = static_cast<int>(stored.size());
    m_buffer.insert(static_cast<size_t>(position), stored);
    m_runs.insert(m_runs.begin() + static_cast<std::ptrdiff_t>(at), std::move(run));
    // Renumber moves the starts of the later runs past the new characters, and the merge may then
    // absorb a new text run into a neighbour.
    Renumber();
    MergeTextRuns();
}

void EditText::Erase(int from, int to) {
    from = Snap(from);
    to = Snap(std::min(to, Length()));
    if (from >= to) {
        return;
    }
    // Splitting at from before splitting at to keeps first valid, since the second split lies
    // after it; the runs between are then removed along with their characters.
    const size_t first = SplitAt(from);
    const size_t last = SplitAt(to);
    m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(first),
                 m_runs.begin() + static_cast<std::ptrdiff_t>(last));
    m_buffer.erase(static_cast<size_t>(from), static_cast<size_t>(to - from));
    Renumber();
    MergeTextRuns();
}

void EditText::Clear() {
    m_buffer.clear();
    m_runs.clear();
}

void EditText::Renumber() {
    int start = 0;
    for (EditRun& run : m_runs) {
        run.start = start;
        start += run.length;
    }
}

void EditText::MergeTextRuns() {
    // i stays put after a merge, so three equal runs in a row become one; links, images and breaks
    // never merge.
    for (size_t i = 1; i < m_runs.size();) {
        EditRun& before = m_runs[i - 1];
        const EditRun& after = m_runs[i];
        // The merged run keeps the earlier run's font.
        if (before.kind == RunKind::Text && after.kind == RunKind::Text &&
            SameColor(before.color, after.color)) {
            before.length += after.length;
            m_runs.erase(m_runs.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            ++i;
        }
    }
}

std::u16string
EditText::GiveOut(int from, int to,
                  const std::function<std::u16string(const EditRun&)>& imageText) const {
    from = std::clamp(from, 0, Length());
    to = std::clamp(to, from, Length());
    std::u16string out;
    for (const EditRun& run : m_runs) {
        const int begin = std::max(from, run.start);
        const int end = std::min(to, run.start + run.length);
        if (begin >= end) {
            continue;
        }
        switch (run.kind) {
        case RunKind::Text:
        case RunKind::Link:
            out.append(m_buffer, static_cast<size_t>(begin), static_cast<size_t>(end - begin));
            break;
        case RunKind::Break:
            // A break can only overlap a range whole, so it gives one CR LF pair.
            out += u"\r\n";
            break;
        case RunKind::Image:
            out += imageText(run);
            break;
        }
    }
    return out;
}

} // namespace BrimbleUI
