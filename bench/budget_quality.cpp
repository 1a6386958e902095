// Helper of bench_budget_quality.sh: makes the photo-like pictures and measures how alike two
// sets of frames look.
//   budget_quality pictures DIR COUNT WIDTH HEIGHT   writes DIR/pic-NN.ppm (scenes of
//                                                    examples/scene.h, seeds 500 on)
//   budget_quality ssim REFERENCE_PREFIX FRAME_PREFIX COUNT
//                                                    mean SSIM of FRAME_PREFIX-NNN.ppm against
//                                                    REFERENCE_PREFIX-NNN.ppm (NNN from 000)
//   budget_quality likeness REFERENCE_PREFIX FRAME_PREFIX COUNT [--frames]
//                                                    the same frames' mean SSIM, worst frame's
//                                                    SSIM, mean colour error, worst frame's
//                                                    colour error, on one line (--frames: each
//                                                    frame's too, on standard error)
// SSIM is taken on luma (0.299 R + 0.587 G + 0.114 B) with an 11 x 11 Gaussian window of sigma
// 1.5 over every position where the window fits, as in Wang et al. (2004).
// The colour error of a frame is the mean CIE76 distance (CIELAB, D65 white) between the two
// frames after both are blurred by a Gaussian of sigma 1.5 (11 taps, edges repeated), so that
// dithering which averages to the right colour counts as right and a shifted hue does not.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "examples/scene.h"

namespace {

struct TImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
};

TImage ReadPPM(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::string magic;
  int maxValue = 0;
  TImage image;
  in >> magic;
  const auto skip = [&] {
    in >> std::ws;
    while (in.peek() == '#') {
      std::string line;
      std::getline(in, line);
      in >> std::ws;
    }
  };
  skip();
  in >> image.width;
  skip();
  in >> image.height;
  skip();
  in >> maxValue;
  in.get();
  if (magic != "P6" || maxValue != 255 || image.width <= 0 || image.height <= 0) {
    throw std::runtime_error(path + " is not an 8-bit binary PPM");
  }
  image.rgb.resize(static_cast<size_t>(image.width) * image.height * 3);
  in.read(reinterpret_cast<char*>(image.rgb.data()),
          static_cast<std::streamsize>(image.rgb.size()));
  if (!in) throw std::runtime_error(path + " is truncated");
  return image;
}

std::vector<double> Luma(const TImage& image) {
  std::vector<double> luma(static_cast<size_t>(image.width) * image.height);
  for (size_t i = 0; i < luma.size(); ++i) {
    luma[i] =
        0.299 * image.rgb[3 * i] + 0.587 * image.rgb[3 * i + 1] + 0.114 * image.rgb[3 * i + 2];
  }
  return luma;
}

// The 11-tap Gaussian (sigma 1.5) over rows then columns, keeping the positions where it fits.
std::vector<double> Blur(const std::vector<double>& in, int width, int height) {
  double kernel[11], sum = 0;
  for (int i = 0; i < 11; ++i) sum += kernel[i] = std::exp(-(i - 5) * (i - 5) / (2 * 1.5 * 1.5));
  for (double& k : kernel) k /= sum;
  const int w = width - 10, h = height - 10;
  std::vector<double> rows(static_cast<size_t>(w) * height), out(static_cast<size_t>(w) * h);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int i = 0; i < 11; ++i) s += kernel[i] * in[static_cast<size_t>(y) * width + x + i];
      rows[static_cast<size_t>(y) * w + x] = s;
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      double s = 0;
      for (int i = 0; i < 11; ++i) s += kernel[i] * rows[static_cast<size_t>(y + i) * w + x];
      out[static_cast<size_t>(y) * w + x] = s;
    }
  }
  return out;
}

double Ssim(const TImage& a, const TImage& b) {
  if (a.width != b.width || a.height != b.height || a.width < 11 || a.height < 11) {
    throw std::runtime_error("frame sizes differ or are below 11 x 11");
  }
  const std::vector<double> x = Luma(a), y = Luma(b);
  std::vector<double> xx(x.size()), yy(x.size()), xy(x.size());
  for (size_t i = 0; i < x.size(); ++i) {
    xx[i] = x[i] * x[i];
    yy[i] = y[i] * y[i];
    xy[i] = x[i] * y[i];
  }
  const int w = a.width, h = a.height;
  const auto mx = Blur(x, w, h), my = Blur(y, w, h), sxx = Blur(xx, w, h), syy = Blur(yy, w, h),
             sxy = Blur(xy, w, h);
  constexpr double c1 = (0.01 * 255) * (0.01 * 255), c2 = (0.03 * 255) * (0.03 * 255);
  double total = 0;
  for (size_t i = 0; i < mx.size(); ++i) {
    const double vx = sxx[i] - mx[i] * mx[i], vy = syy[i] - my[i] * my[i];
    const double cov = sxy[i] - mx[i] * my[i];
    total += (2 * mx[i] * my[i] + c1) * (2 * cov + c2) /
             ((mx[i] * mx[i] + my[i] * my[i] + c1) * (vx + vy + c2));
  }
  return total / static_cast<double>(mx.size());
}

// The sRGB frame blurred by the 11-tap Gaussian of sigma 1.5, rows then columns, the edge pixels
// repeated beyond the frame; three doubles a pixel.
std::vector<double> BlurredRgb(const TImage& image) {
  double kernel[11], sum = 0;
  for (int i = 0; i < 11; ++i) sum += kernel[i] = std::exp(-(i - 5) * (i - 5) / (2 * 1.5 * 1.5));
  for (double& k : kernel) k /= sum;
  const int w = image.width, h = image.height;
  const auto at = [w](int x, int y) { return 3 * (static_cast<size_t>(y) * w + x); };
  std::vector<double> rows(static_cast<size_t>(w) * h * 3), out(rows.size());
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        double s = 0;
        for (int i = 0; i < 11; ++i) {
          s += kernel[i] * image.rgb[at(std::clamp(x + i - 5, 0, w - 1), y) + c];
        }
        rows[at(x, y) + c] = s;
      }
    }
  }
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 3; ++c) {
        double s = 0;
        for (int i = 0; i < 11; ++i)
          s += kernel[i] * rows[at(x, std::clamp(y + i - 5, 0, h - 1)) + c];
        out[at(x, y) + c] = s;
      }
    }
  }
  return out;
}

struct TLab {
  double l, a, b;
};

// CIELAB (D65 white) of an sRGB colour with channels 0 to 255 (fractions allowed).
TLab Lab(double r, double g, double b) {
  const auto linear = [](double v) {
    v /= 255;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  const double lr = linear(r), lg = linear(g), lb = linear(b);
  const double x = (0.4124564 * lr + 0.3575761 * lg + 0.1804375 * lb) / 0.95047;
  const double y = 0.2126729 * lr + 0.7151522 * lg + 0.0721750 * lb;
  const double z = (0.0193339 * lr + 0.1191920 * lg + 0.9503041 * lb) / 1.08883;
  const auto f = [](double t) {
    constexpr double e = 216.0 / 24389, k = 24389.0 / 27;
    return t > e ? std::cbrt(t) : (k * t + 16) / 116;
  };
  const double fx = f(x), fy = f(y), fz = f(z);
  return {116 * fy - 16, 500 * (fx - fy), 200 * (fy - fz)};
}

// The mean CIE76 distance between the blurred frames.
double ColourError(const TImage& a, const TImage& b) {
  if (a.width != b.width || a.height != b.height) throw std::runtime_error("frame sizes differ");
  const std::vector<double> x = BlurredRgb(a), y = BlurredRgb(b);
  double total = 0;
  for (size_t i = 0; i < x.size(); i += 3) {
    const TLab p = Lab(x[i], x[i + 1], x[i + 2]), q = Lab(y[i], y[i + 1], y[i + 2]);
    total += std::sqrt((p.l - q.l) * (p.l - q.l) + (p.a - q.a) * (p.a - q.a) +
                       (p.b - q.b) * (p.b - q.b));
  }
  return total / static_cast<double>(x.size() / 3);
}

std::string Numbered(const std::string& prefix, int i) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, "-%03d.ppm", i);
  return prefix + suffix;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 5 && args[0] == "pictures") {
      const int count = std::stoi(args[2]), width = std::stoi(args[3]), height = std::stoi(args[4]);
      for (int i = 0; i < count; ++i) {
        const std::vector<uint8_t> bgr =
            zazav::examples::RenderScene(width, height, static_cast<uint32_t>(500 + i));
        char name[32];
        std::snprintf(name, sizeof name, "/pic-%02d.ppm", i);
        std::ofstream out(args[1] + name, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (size_t p = 0; p < bgr.size(); p += 3) {
          const char rgb[3] = {static_cast<char>(bgr[p + 2]), static_cast<char>(bgr[p + 1]),
                               static_cast<char>(bgr[p])};
          out.write(rgb, 3);
        }
      }
      return 0;
    }
    if (args.size() == 4 && args[0] == "ssim") {
      const int count = std::stoi(args[3]);
      double total = 0;
      for (int i = 0; i < count; ++i) {
        total += Ssim(ReadPPM(Numbered(args[1], i)), ReadPPM(Numbered(args[2], i)));
      }
      std::printf("%.4f\n", total / count);
      return 0;
    }
    if ((args.size() == 4 || args.size() == 5) && args[0] == "likeness") {
      const int count = std::stoi(args[3]);
      const bool perFrame = args.size() == 5 && args[4] == "--frames";
      double ssimTotal = 0, ssimWorst = 1, errorTotal = 0, errorWorst = 0;
      for (int i = 0; i < count; ++i) {
        const TImage reference = ReadPPM(Numbered(args[1], i)),
                     shown = ReadPPM(Numbered(args[2], i));
        const double ssim = Ssim(reference, shown), error = ColourError(reference, shown);
        if (perFrame) std::fprintf(stderr, "frame %d: %.4f %.2f\n", i, ssim, error);
        ssimTotal += ssim;
        ssimWorst = std::min(ssimWorst, ssim);
        errorTotal += error;
        errorWorst = std::max(errorWorst, error);
      }
      std::printf("%.4f %.4f %.2f %.2f\n", ssimTotal / count, ssimWorst, errorTotal / count,
                  errorWorst);
      return 0;
    }
    std::cerr << "usage: budget_quality pictures DIR COUNT WIDTH HEIGHT\n"
                 "       budget_quality ssim REFERENCE_PREFIX FRAME_PREFIX COUNT\n"
                 "       budget_quality likeness REFERENCE_PREFIX FRAME_PREFIX COUNT [--frames]\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "budget_quality: " << e.what() << "\n";
    return 1;
  }
}
