// Synthetic photo-like pictures: sky, sun glow, layered hills, a few shaded objects, texture and
// grain. Fully determined by the seed and the size, so the same call always gives the same
// pixels on every machine.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace zazav::examples {

// Xorshift steps on 64-bit state, returning bits 16 to 47; the constructor's odd multiply and +1
// make seed 0 start at state 1 rather than 0.
class TSceneRandom {
 public:
  explicit TSceneRandom(uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 1) {}
  uint32_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<uint32_t>(state_ >> 16);
  }
  // Uniform in [0, 1).
  double Unit() { return (Next() & 0xFFFFFF) / double(0x1000000); }
  // Scales Unit onto [lo, hi): Range(20, 90) at Unit 0.5 gives 55.
  double Range(double lo, double hi) { return lo + (hi - lo) * Unit(); }

 private:
  uint64_t state_;
};

// Wrapping unsigned multiplies and xor-shifts; negative coordinates wrap too, so cells at negative
// positions hash like any other.
inline uint32_t HashCell(int x, int y, uint32_t seed) {
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               seed * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

// Smooth value noise in [0, 1): bilinear between hashed lattice values, smoothstep weights.
inline double ValueNoise(double x, double y, uint32_t seed) {
  // floor, not truncation, so negative inputs take the cell below: x = -0.3 gives x0 = -1 and fx =
  // 0.7.
  const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
  double fx = x - x0, fy = y - y0;
  // Smoothstep 3f² − 2f³ flattens the blend at lattice points: f = 0.25 becomes 0.15625, f = 0.5
  // stays 0.5.
  fx = fx * fx * (3 - 2 * fx);
  fy = fy * fy * (3 - 2 * fy);
  auto v = [&](int cx, int cy) { return (HashCell(cx, cy, seed) & 0xFFFF) / 65536.0; };
  const double a = v(x0, y0) + (v(x0 + 1, y0) - v(x0, y0)) * fx;
  const double b = v(x0, y0 + 1) + (v(x0 + 1, y0 + 1) - v(x0, y0 + 1)) * fx;
  return a + (b - a) * fy;
}

struct TSceneColor {
  double r, g, b;
};

// Returns width × height pixels as blue, green, red triples, rows top to bottom.
inline std::vector<uint8_t> RenderScene(int width, int height, uint32_t seed) {
  // All random draws happen here, in a fixed order, before any pixel; adding, removing or
  // reordering one changes the picture of every seed.
  TSceneRandom rnd(seed);
  auto colour = [&](double lo, double hi) {
    return TSceneColor{rnd.Range(lo, hi), rnd.Range(lo, hi), rnd.Range(lo, hi)};
  };
  const TSceneColor skyTop = {rnd.Range(20, 90), rnd.Range(60, 140), rnd.Range(150, 240)};
  const TSceneColor skyLow = {rnd.Range(200, 255), rnd.Range(150, 230), rnd.Range(110, 220)};
  const double sunX = rnd.Range(0.1, 0.9), sunY = rnd.Range(0.05, 0.4);
  const double sunR = rnd.Range(0.05, 0.15);
  constexpr int kHills = 3;
  struct Hill {
    double base, amp[3], freq[3], phase[3];
    TSceneColor top, bottom;
  } hills[kHills];
  for (int k = 0; k < kHills; ++k) {
    Hill& h = hills[k];
    // Ridge bases sit near 0.45, 0.60 and 0.75 of the height (±0.05), and shade 1, 0.75, 0.5
    // darkens the later, lower hills.
    h.base = 0.45 + 0.15 * k + rnd.Range(-0.05, 0.05);
    for (int j = 0; j < 3; ++j) {
      h.amp[j] = rnd.Range(0.01, 0.08) / (j + 1);
      h.freq[j] = rnd.Range(1.0, 4.0) * (j + 1);
      h.phase[j] = rnd.Range(0, 6.283);
    }
    const double shade = 1.0 - 0.25 * k;
    h.top = {rnd.Range(40, 140) * shade, rnd.Range(90, 200) * shade, rnd.Range(30, 120) * shade};
    h.bottom = {h.top.r * 0.5, h.top.g * 0.55, h.top.b * 0.5};
  }
  constexpr int kObjects = 4;
  struct Object {
    double cx, cy, rx, ry;
    TSceneColor c;
  } objects[kObjects];
  for (Object& o : objects) {
    o.cx = rnd.Range(0.1, 0.9);
    o.cy = rnd.Range(0.55, 0.9);
    o.rx = rnd.Range(0.04, 0.14);
    o.ry = o.rx * rnd.Range(0.6, 1.4);
    o.c = colour(30, 255);
  }
  const uint32_t noiseSeed = rnd.Next();

  std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3);
  // Ridge heights depend only on the column, so they are computed once per column and hill, not
  // per pixel.
  std::vector<double> ridge(static_cast<size_t>(width) * kHills);
  for (int x = 0; x < width; ++x) {
    const double u = (x + 0.5) / width;
    for (int k = 0; k < kHills; ++k) {
      double r = hills[k].base;
      for (int j = 0; j < 3; ++j) {
        r += hills[k].amp[j] * std::sin(hills[k].freq[j] * 6.283 * u + hills[k].phase[j]);
      }
      ridge[static_cast<size_t>(x) * kHills + k] = r;
    }
  }
  const double aspect = double(width) / height;
  // Base texture cells are width/24 pixels on both axes, so about 24 cells span any width.
  const double texScale = 24.0 / width;
  for (int y = 0; y < height; ++y) {
    const double v = (y + 0.5) / height;
    uint8_t* out = &pixels[static_cast<size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x, out += 3) {
      const double u = (x + 0.5) / width;
      // Sky with a sun glow.
      const double t = std::min(1.0, v / 0.6);
      TSceneColor c{skyTop.r + (skyLow.r - skyTop.r) * t, skyTop.g + (skyLow.g - skyTop.g) * t,
                    skyTop.b + (skyLow.b - skyTop.b) * t};
      const double dx = (u - sunX) * aspect, dy = v - sunY;
      const double d2 = (dx * dx + dy * dy) / (sunR * sunR);
      // Glow is 1 at the sun's centre, 0.5 at distance sunR (d2 = 1), and falls off with the
      // fourth power of distance beyond.
      const double glow = 1.0 / (1.0 + d2 * d2);
      c.r += (255 - c.r) * glow;
      c.g += (245 - c.g) * glow;
      c.b += (200 - c.b) * glow;
      // Hills, far to near.
      for (int k = 0; k < kHills; ++k) {
        const double r = ridge[static_cast<size_t>(x) * kHills + k];
        // v grows downward, so pixels below the ridge are hill; nearer hills come later in the
        // loop and overwrite farther ones.
        if (v >= r) {
          const double s = std::min(1.0, (v - r) / 0.35);
          const Hill& h = hills[k];
          c = {h.top.r + (h.bottom.r - h.top.r) * s, h.top.g + (h.bottom.g - h.top.g) * s,
               h.top.b + (h.bottom.b - h.top.b) * s};
        }
      }
      // Shaded round objects, lit from the upper left.
      for (const Object& o : objects) {
        // In pixels both radii scale with the width (ry × aspect × height = ry × width), so rx =
        // ry draws a circle.
        const double ox = (u - o.cx) / o.rx, oy = (v - o.cy) / (o.ry * aspect);
        const double e = ox * ox + oy * oy;
        if (e < 1.0) {
          // Light peaks at 1.0 toward (-0.4, -0.4), the upper left, and never drops below 0.55.
          const double light =
              0.55 +
              0.45 * std::max(0.0, 1.0 - ((ox + 0.4) * (ox + 0.4) + (oy + 0.4) * (oy + 0.4)));
          // The object's colour fades in over its outer rim, fully replacing the background only
          // where e ≤ 7/8.
          const double edge = std::min(1.0, (1.0 - e) * 8.0);
          c.r += (o.c.r * light - c.r) * edge;
          c.g += (o.c.g * light - c.g) * edge;
          c.b += (o.c.b * light - c.b) * edge;
        }
      }
      // Texture and grain.
      const double tex =
          0.85 + 0.3 * ValueNoise(x * texScale, y * texScale, noiseSeed) *
                     (0.6 + 0.4 * ValueNoise(x * texScale * 4, y * texScale * 4, noiseSeed + 1));
      // Grain is an integer from -4 to 4, added equally to all three channels.
      const double grain = static_cast<int>(HashCell(x, y, noiseSeed + 2) % 9) - 4;
      auto clamp8 = [](double value) {
        return static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value + 0.5);
      };
      out[0] = clamp8(c.b * tex + grain);
      out[1] = clamp8(c.g * tex + grain);
      out[2] = clamp8(c.r * tex + grain);
    }
  }
  return pixels;
}

}  // namespace zazav::examples
