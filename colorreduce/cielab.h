// CIELAB (D65 white) of sRGB colours: a space where the straight distance between two colours
// (CIE76) follows how different they look, about 2.3 where a viewer just tells them apart.
#pragma once

namespace zazav {

// The linear light (0 to 1) of an sRGB level, 0 to 255 (fractions allowed).
double SrgbToLinear(double level);

// CIELAB of a colour given in linear light per channel: L (0 to 100), a, b into lab.
void LinearToLab(double red, double green, double blue, double lab[3]);

// CIELAB of an sRGB colour, levels 0 to 255 (fractions allowed).
void SrgbToLab(double red, double green, double blue, double lab[3]);

}  // namespace zazav
