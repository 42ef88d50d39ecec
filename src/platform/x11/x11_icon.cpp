#include "platform/x11/x11_icon.h"

#include <algorithm>
#include <array>

namespace {

struct Ellipse {
  double cx, cy, rx, ry;  // in units of the icon's side

  bool contains(double x, double y) const {
    const double dx = (x - cx) / rx;
    const double dy = (y - cy) / ry;
    return dx * dx + dy * dy <= 1.0;
  }
};

// One footprint, heel down: the ball of the foot, the heel and three toes.
std::array<Ellipse, 5> footprint(double cx, double cy) {
  return {{{cx, cy, 0.085, 0.13},
           {cx + 0.005, cy + 0.2, 0.065, 0.07},
           {cx - 0.055, cy - 0.17, 0.03, 0.035},
           {cx, cy - 0.19, 0.03, 0.035},
           {cx + 0.055, cy - 0.165, 0.028, 0.032}}};
}

constexpr std::uint32_t kBackground = 0xFF191919;   // the panel colour, RGB 25, 25, 25
constexpr std::uint32_t kPrint[3] = {0, 230, 255};  // cyan, like the panel's live values
constexpr std::uint32_t kBack[3] = {25, 25, 25};
constexpr int kSamples = 4;  // per pixel side, for smooth edges at 16 x 16

}  // namespace

std::vector<std::uint32_t> drawAppIcon(int size) {
  std::array<Ellipse, 10> shapes{};
  const auto left = footprint(0.34, 0.58);
  const auto right = footprint(0.66, 0.36);
  std::copy(left.begin(), left.end(), shapes.begin());
  std::copy(right.begin(), right.end(), shapes.begin() + 5);

  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size, kBackground);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      int covered = 0;
      for (int sy = 0; sy < kSamples; ++sy) {
        for (int sx = 0; sx < kSamples; ++sx) {
          const double ux = (x + (sx + 0.5) / kSamples) / size;
          const double uy = (y + (sy + 0.5) / kSamples) / size;
          covered += std::any_of(shapes.begin(), shapes.end(),
                                 [&](const Ellipse& e) { return e.contains(ux, uy); });
        }
      }
      std::uint32_t pixel = 0xFF000000;
      for (int channel = 0; channel < 3; ++channel) {
        const std::uint32_t value =
            (kPrint[channel] * covered + kBack[channel] * (kSamples * kSamples - covered)) /
            (kSamples * kSamples);
        pixel |= value << (16 - 8 * channel);
      }
      pixels[static_cast<std::size_t>(y) * size + x] = pixel;
    }
  }
  return pixels;
}
