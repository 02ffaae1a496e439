#pragma once

#include "BrimbleUI/BrimbleResources.h"

#include "ui/resources/SkinRef.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace BrimbleUI {

// What a run of an edit box holds.
enum class RunKind { Text = 0, Link = 1, Image = 2, Break = 3 };

// A stretch of the edit's buffer: text in a font and colour, a link (text with a hidden target),
// an image (one placeholder position standing for a code) or a line break (one placeholder).
struct EditRun {
    int start = 0;
    int length = 0;
    RunKind kind = RunKind::Text;
    SkinRef<IFont> font;
    Color color{255, 255, 255, 255};
    SkinRef<IImage> image;
    std::u16string data; // a link's target or an image's code
};

// The content of an edit box: a UTF-16 buffer covered without gaps by runs. Positions index the
// buffer (0 .. length); a character outside the basic plane takes two positions, and the
// boundary helpers keep callers from splitting it.
class EditText {
public:
    const std::u16string& Buffer() const { return m_buffer; }
    const std::vector<EditRun>& Runs() const { return m_runs; }
    int Length() const { return static_cast<int>(m_buffer.size()); }
    bool Empty() const { return m_buffer.empty(); }

    // Inserts a run at a character boundary (`run.start` is ignored; text and link runs carry
    // their characters in `chars`, images and breaks one placeholder). Text runs then merge with
    // neighbouring text runs of the same colour.
    void Insert(int position, EditRun run, std::u16string_view chars);
    // Removes [from, to): runs inside go, runs cut are shortened.
    void Erase(int from, int to);
    void Clear();

    // The index of the run that holds `position` (position < Length()), or -1.
    int RunIndexAt(int position) const;
    const EditRun* RunAt(int position) const;

    // Character boundaries: the one before / after a position, and the boundary at or before it.
    int Previous(int position) const;
    int Next(int position) const;
    int Snap(int position) const;

    // The text [from, to) as the edit gives it out: characters of text and links, "\r\n" for a
    // break, and for an image the text `imageText` gives for its code.
    std::u16string GiveOut(int from, int to,
                           const std::function<std::u16string(const EditRun&)>& imageText) const;

private:
    // Splits the run holding `position` so that a run starts there; returns that run's index
    // (Runs().size() at the end).
    size_t SplitAt(int position);
    void MergeTextRuns();
    void Renumber();

    std::u16string m_buffer;
    std::vector<EditRun> m_runs;
};

bool IsHighSurrogate(char16_t unit);
bool IsLowSurrogate(char16_t unit);
// The character that starts at a position of a buffer (a pair of surrogates read as one).
char32_t CharacterAt(const std::u16string& buffer, int position);

} // namespace BrimbleUI
