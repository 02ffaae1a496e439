/*
 * Prepares the pixels of a layered window: scaling every channel by a constant alpha, and finding
 * the rectangles whose pixels take input. OpaqueRegion first cuts each row into runs of pixels
 * with nonzero alpha (RowRuns). Bands then merges consecutive rows with identical runs into
 * rectangles. When that gives more than the limit, the runs are retried with gaps under minGap
 * closed by JoinGaps, minGap going 0, 2, 4, 8 and on up to the width. If no gap size fits, a
 * single bounding box is used. Pixels are 4 bytes each, and alpha is the top byte of the native
 * 32-bit word.
 */
#include "ui/platform/LayeredPixels.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace BrimbleUI::ws {
namespace {

// memcpy reads the 4 bytes whatever their alignment; the caller shifts the result right by 24 to
// get alpha.
uint32_t PixelAt(const uint8_t* row, int32_t x) {
    uint32_t pixel;
    std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, sizeof pixel);
    return pixel;
}

using Runs = std::vector<std::pair<int32_t, int32_t>>;

// Runs [start, end) of pixels with nonzero alpha in one row.
Runs RowRuns(const uint8_t* row, int32_t width) {
    Runs runs;
    int32_t x = 0;
    // Each pass skips transparent pixels, then takes one opaque run: alphas 0,5,5,0,9 give runs
    // [1,3) and [4,5).
    while (x < width) {
        while (x < width && (PixelAt(row, x) >> 24) == 0) {
            ++x;
        }
        const int32_t start = x;
        while (x < width && (PixelAt(row, x) >> 24) != 0) {
            ++x;
        }
        if (x > start) {
            runs.emplace_back(start, x);
        }
    }
    return runs;
}

// The runs with gaps narrower than minGap closed.
Runs JoinGaps(const Runs& runs, int32_t minGap) {
    Runs joined;
    for (const auto& run : runs) {
        // With minGap 2, runs [0,2) and [3,5) have a gap of 1 and join into [0,5); a gap of 2
        // stays open.
        if (!joined.empty() && run.first - joined.back().second < minGap) {
            joined.back().second = run.second;
        } else {
            joined.push_back(run);
        }
    }
    return joined;
}

// Banded rectangles from per-row runs; stops early (returning more than limit) once over it.
std::vector<RECT> Bands(const std::vector<Runs>& rows, int32_t minGap, size_t limit) {
    std::vector<RECT> rects;
    Runs band;
    int32_t bandTop = 0;
    // One rectangle per run of the current band, from bandTop down to the row that ends the band.
    auto flush = [&](int32_t bandBottom) {
        for (const auto& [start, end] : band) {
            rects.push_back(RECT{start, bandTop, end, bandBottom});
        }
    };
    for (int32_t y = 0; y < static_cast<int32_t>(rows.size()); ++y) {
        Runs runs = minGap > 0 ? JoinGaps(rows[y], minGap) : rows[y];
        // At y 0 the empty band flushes nothing, so this only starts the first band; later, any
        // change of runs closes the band.
        if (y == 0 || runs != band) {
            flush(y);
            // The early result is partial and over the limit; the caller only checks its size and
            // tries the next gap.
            if (rects.size() > limit) {
                return rects;
            }
            band = std::move(runs);
            bandTop = y;
        }
    }
    flush(static_cast<int32_t>(rows.size()));
    return rects;
}

} // namespace

BitmapView ApplyConstantAlpha(const BitmapView& bitmap, uint8_t constantAlpha,
                              std::vector<uint8_t>& scratch) {
    if (constantAlpha == 255) {
        return bitmap;
    }
    // The scratch rows are packed at width*4, so the result's stride may differ from the source's.
    const int32_t stride = bitmap.width * 4;
    scratch.resize(static_cast<size_t>(stride) * static_cast<size_t>(bitmap.height));
    for (int32_t y = 0; y < bitmap.height; ++y) {
        const uint8_t* in = bitmap.pixels + static_cast<size_t>(y) * bitmap.stride;
        uint8_t* out = scratch.data() + static_cast<size_t>(y) * stride;
        for (int32_t i = 0; i < stride; ++i) {
            // Rounds to the nearest value: channel 200 at alpha 128 gives (25600+127)/255 = 100.
            // Alpha is scaled along with the colour.
            out[i] = static_cast<uint8_t>((in[i] * constantAlpha + 127) / 255);
        }
    }
    return BitmapView{scratch.data(), bitmap.width, bitmap.height, stride};
}

std::vector<RECT> OpaqueRegion(const BitmapView& bitmap, size_t maxRects) {
    std::vector<Runs> rows;
    rows.reserve(static_cast<size_t>(bitmap.height));
    for (int32_t y = 0; y < bitmap.height; ++y) {
        rows.push_back(
            RowRuns(bitmap.pixels + static_cast<size_t>(y) * bitmap.stride, bitmap.width));
    }
    // minGap 0 means exact runs. Once minGap exceeds the width, no gap can matter any more.
    for (int32_t minGap = 0; minGap <= bitmap.width; minGap = minGap ? minGap * 2 : 2) {
        std::vector<RECT> rects = Bands(rows, minGap, maxRects);
        if (rects.size() <= maxRects) {
            return rects;
        }
    }
    RECT box{bitmap.width, bitmap.height, 0, 0};
    for (int32_t y = 0; y < bitmap.height; ++y) {
        if (!rows[y].empty()) {
            // Runs are sorted by x, so front and back give the row's extent; top keeps the first
            // opaque row and bottom follows the last.
            box = RECT{std::min(box.left, rows[y].front().first), std::min(box.top, y),
                       std::max(box.right, rows[y].back().second), y + 1};
        }
    }
    return {box};
}

} // namespace BrimbleUI::ws
