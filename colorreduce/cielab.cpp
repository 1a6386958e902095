/*
 * Converts sRGB levels to CIELAB. SrgbToLinear undoes the sRGB transfer curve per channel.
 * LinearToLab maps linear light to XYZ, scales by the D65 white and applies the Lab curve.
 * SrgbToLab chains the two.
 */
#include "colorreduce/cielab.h"

#include <cmath>

namespace zazav {

double SrgbToLinear(double level) {
  const double v = level / 255;
  return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

void LinearToLab(double red, double green, double blue, double lab[3]) {
  const auto f = [](double t) {
    constexpr double e = 216.0 / 24389, k = 24389.0 / 27;
    // Both branches meet at t = e: the cube root and (8 + 16) / 116 both give 6/29.
    return t > e ? std::cbrt(t) : (k * t + 16) / 116;
  };
  const double fx = f((0.4124564 * red + 0.3575761 * green + 0.1804375 * blue) / 0.95047);
  const double fy = f(0.2126729 * red + 0.7151522 * green + 0.0721750 * blue);
  const double fz = f((0.0193339 * red + 0.1191920 * green + 0.9503041 * blue) / 1.08883);
  lab[0] = 116 * fy - 16;
  lab[1] = 500 * (fx - fy);
  lab[2] = 200 * (fy - fz);
}

void SrgbToLab(double red, double green, double blue, double lab[3]) {
  LinearToLab(SrgbToLinear(red), SrgbToLinear(green), SrgbToLinear(blue), lab);
}

}  // namespace zazav
