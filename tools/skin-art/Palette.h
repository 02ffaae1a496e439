#pragma once

namespace skinart {

// A colour with channels from 0 to 1.
struct Rgb {
    double r;
    double g;
    double b;
};

constexpr Rgb FromBytes(int r, int g, int b) {
    return Rgb{r / 255.0, g / 255.0, b / 255.0};
}

// `amount` 0 keeps `a`, 1 gives `b`.
constexpr Rgb Mix(Rgb a, Rgb b, double amount) {
    return Rgb{a.r + (b.r - a.r) * amount, a.g + (b.g - a.g) * amount, a.b + (b.b - a.b) * amount};
}
constexpr Rgb Lighten(Rgb c, double amount) {
    return Mix(c, Rgb{1, 1, 1}, amount);
}
constexpr Rgb Darken(Rgb c, double amount) {
    return Mix(c, Rgb{0, 0, 0}, amount);
}
// Moves the colour towards its own grey by `amount`.
constexpr Rgb Desaturate(Rgb c, double amount) {
    const double grey = 0.30 * c.r + 0.59 * c.g + 0.11 * c.b;
    return Mix(c, Rgb{grey, grey, grey}, amount);
}

// The skin's colours: dark, warm browns with an amber accent.
namespace palette {
constexpr Rgb kPanelTop = FromBytes(50, 38, 31);
constexpr Rgb kPanelBottom = FromBytes(27, 21, 18);
constexpr Rgb kPanelEdge = FromBytes(12, 9, 7);
constexpr Rgb kHighlight = FromBytes(255, 226, 190);
constexpr Rgb kShadow = FromBytes(0, 0, 0);

constexpr Rgb kWellTop = FromBytes(17, 13, 11);
constexpr Rgb kWellBottom = FromBytes(28, 22, 18);
constexpr Rgb kWellEdge = FromBytes(78, 61, 48);

constexpr Rgb kAmberLight = FromBytes(255, 206, 140);
constexpr Rgb kAmber = FromBytes(232, 148, 64);
constexpr Rgb kAmberDeep = FromBytes(184, 96, 30);
constexpr Rgb kCopperDark = FromBytes(122, 62, 22);
constexpr Rgb kGoldLight = FromBytes(246, 219, 166);
constexpr Rgb kGold = FromBytes(206, 150, 80);

// Text colours of MainDialog.xml, drawn here only into the preview.
constexpr Rgb kText = FromBytes(231, 202, 168);
constexpr Rgb kTextMuted = FromBytes(122, 102, 89);
// The version line: readable on the panel (about 5:1 against it).
constexpr Rgb kTextVersion = FromBytes(184, 160, 138);

constexpr Rgb kDanger = FromBytes(200, 72, 46);
} // namespace palette

} // namespace skinart
