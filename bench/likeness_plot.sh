#!/usr/bin/env bash
# Draws likeness against bytes as an SVG on standard output: mean SSIM (left) and mean colour
# error dE (right) of each tool's GIF against its size, one line per tool through its budgets.
# Usage: bench/likeness_plot.sh DATA TITLE, DATA lines "BUDGET TOOL BYTES SSIM WORST_SSIM DE
# WORST_DE" (as bench_budget_quality.sh keeps them).
set -euo pipefail
awk -v title="$2" '
  function x(bytes) { return left + (bytes / xmax) * pw }
  function y(v, lo, hi) { return top + ph - (v - lo) / (hi - lo) * ph }
  function esc(s) { gsub(/&/, "\\&amp;", s); gsub(/</, "\\&lt;", s); return s }
  {
    if (!($2 in seen)) { seen[$2] = 1; tools[++ntools] = $2 }
    key = $2 SUBSEP (++count[$2])
    bytes[key] = $3; ssim[key] = $4; de[key] = $6
    if ($1 > xmax) xmax = $1
    if (nrows++ == 0 || $4 < smin) smin = $4
    if ($6 > dmax) dmax = $6
  }
  END {
    xmax *= 1.05
    smin = int(smin * 20) / 20; smax = 1
    dmax = int(dmax / 2 + 1) * 2
    split("#d62728 #1f77b4 #2ca02c #ff7f0e #9467bd #8c564b #e377c2 #7f7f7f", colour, " ")
    left = 70; top = 50; pw = 380; ph = 300; gap = 110
    width = 2 * pw + gap + 90; height = top + ph + 60 + 22 * int((ntools + 3) / 4)
    printf "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" " \
           "font-family=\"sans-serif\" font-size=\"12\">\n", width, height
    printf "<rect width=\"100%%\" height=\"100%%\" fill=\"white\"/>\n"
    printf "<text x=\"%d\" y=\"22\" font-size=\"14\">%s</text>\n", left, esc(title)
    for (panel = 0; panel < 2; ++panel) {
      lo = panel ? 0 : smin; hi = panel ? dmax : smax
      printf "<g transform=\"translate(%d,0)\">\n", panel * (pw + gap)
      printf "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"none\" stroke=\"black\"/>\n",
             left, top, pw, ph
      printf "<text x=\"%d\" y=\"%d\">%s</text>\n", left, top - 8,
             panel ? "mean colour error dE (CIE76 after blur), lower is better" \
                   : "mean SSIM (luma), higher is better"
      for (i = 0; i <= 5; ++i) {
        v = lo + (hi - lo) * i / 5; py = y(v, lo, hi)
        printf "<line x1=\"%d\" y1=\"%.1f\" x2=\"%d\" y2=\"%.1f\" stroke=\"#ddd\"/>\n",
               left, py, left + pw, py
        printf "<text x=\"%d\" y=\"%.1f\" text-anchor=\"end\">%s</text>\n", left - 6, py + 4,
               sprintf(panel ? "%.1f" : "%.3f", v)
      }
      step = xmax > 200000 ? 50000 : xmax > 80000 ? 20000 : 10000
      for (b = 0; b <= xmax; b += step) {
        printf "<line x1=\"%.1f\" y1=\"%d\" x2=\"%.1f\" y2=\"%d\" stroke=\"#ddd\"/>\n",
               x(b), top, x(b), top + ph
        printf "<text x=\"%.1f\" y=\"%d\" text-anchor=\"middle\">%d</text>\n", x(b), top + ph + 16,
               b / 1000
      }
      printf "<text x=\"%d\" y=\"%d\" text-anchor=\"middle\">GIF size (KB)</text>\n",
             left + pw / 2, top + ph + 34
      for (t = 1; t <= ntools; ++t) {
        tool = tools[t]; points = ""
        for (i = 1; i <= count[tool]; ++i) {
          key = tool SUBSEP i
          v = panel ? de[key] : ssim[key]
          points = points sprintf("%.1f,%.1f ", x(bytes[key]), y(v, lo, hi))
        }
        wide = tool == "zazav" ? 3 : 1.5
        printf "<polyline points=\"%s\" fill=\"none\" stroke=\"%s\" stroke-width=\"%s\"/>\n",
               points, colour[t], wide
        n = split(points, p, " ")
        for (i = 1; i <= n; ++i) {
          split(p[i], xy, ",")
          printf "<circle cx=\"%s\" cy=\"%s\" r=\"3\" fill=\"%s\"/>\n", xy[1], xy[2], colour[t]
        }
      }
      printf "</g>\n"
    }
    for (t = 1; t <= ntools; ++t) {
      lx = left + ((t - 1) % 4) * 200; ly = top + ph + 62 + 22 * int((t - 1) / 4)
      printf "<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"%s\" stroke-width=\"3\"/>\n",
             lx, ly - 4, lx + 24, ly - 4, colour[t]
      printf "<text x=\"%d\" y=\"%d\">%s</text>\n", lx + 30, ly, esc(tools[t])
    }
    printf "</svg>\n"
  }' "$1"
