/*
 * Turns the glyph runs of one drawn line into clusters with left and right edges, then answers
 * caret questions from them. Both public functions rebuild the clusters on each call and keep no
 * state. They return the caller's fallback when the line gives no answer.
 */
#include "ui/platform/directwrite/caret_geometry.h"

#include <limits>

namespace tallowin::ui::directwrite {

namespace {

// A cluster's place on the line and the text it holds.
struct Cluster {
  // left and right are places on the line whatever the direction; begin and end are a half-open
  // range of UTF-16 units.
  float left = 0;
  float right = 0;
  std::size_t begin = 0;
  std::size_t end = 0;
  bool rightToLeft = false;
};

std::vector<Cluster> clustersOf(const std::vector<DrawnGlyphRun>& line) {
  std::vector<Cluster> clusters;
  for (const DrawnGlyphRun& run : line) {
    const bool rtl = run.bidiLevel % 2 == 1;
    const std::size_t units = run.clusterMap.size();
    std::vector<float> before(run.glyphs.size() + 1, 0);  // advance before each glyph
    for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
      before[g + 1] = before[g] + (g < run.advances.size() ? run.advances[g] : 0);
    }
    for (std::size_t u = 0; u < units;) {
      const std::size_t glyph = run.clusterMap[u];
      std::size_t next = u + 1;
      while (next < units && run.clusterMap[next] == glyph) {
        ++next;
      }
      // A cluster's glyphs end where the next cluster's begin. With map {0, 0, 2} and three glyphs
      // 5 wide, units 0-1 span 0 to 10 and unit 2 spans 10 to 15.
      const std::size_t glyphEnd = next < units ? run.clusterMap[next] : run.glyphs.size();
      const float from = before[std::min(glyph, run.glyphs.size())];
      const float to = before[std::min(std::max(glyphEnd, glyph), run.glyphs.size())];
      Cluster c;
      c.rightToLeft = rtl;
      c.begin = run.textPosition + u;
      c.end = run.textPosition + next;
      // A right-to-left run has its origin at its right edge and advances leftwards.
      c.left = rtl ? run.x - to : run.x + from;
      c.right = rtl ? run.x - from : run.x + to;
      clusters.push_back(c);
      u = next;
    }
  }
  return clusters;
}

}  // namespace

float caretX(const std::vector<DrawnGlyphRun>& line, std::size_t unit, float otherwise) {
  const std::vector<Cluster> clusters = clustersOf(line);
  for (const Cluster& c : clusters) {
    if (unit >= c.begin && unit < c.end) {
      return c.rightToLeft ? c.right : c.left;
    }
  }
  // Trailing edges come second, so where two clusters meet the following one's leading edge wins.
  for (const Cluster& c : clusters) {
    if (unit == c.end) {
      return c.rightToLeft ? c.left : c.right;
    }
  }
  return otherwise;
}

std::size_t unitNearest(const std::vector<DrawnGlyphRun>& line, float x, std::size_t otherwise) {
  const std::vector<Cluster> clusters = clustersOf(line);
  if (clusters.empty()) {
    return otherwise;
  }
  const Cluster* leftmost = &clusters.front();
  const Cluster* rightmost = &clusters.front();
  for (const Cluster& c : clusters) {
    if (x >= c.left && x < c.right) {
      const bool leftHalf = x < (c.left + c.right) / 2;
      // For units 3 to 5 drawn from 10 to 20, x = 12 gives 3 left to right but 5 right to left.
      return leftHalf != c.rightToLeft ? c.begin : c.end;
    }
    leftmost = c.left < leftmost->left ? &c : leftmost;
    rightmost = c.right > rightmost->right ? &c : rightmost;
  }
  if (x < leftmost->left) {
    return leftmost->rightToLeft ? leftmost->end : leftmost->begin;
  }
  return rightmost->rightToLeft ? rightmost->begin : rightmost->end;
}

}  // namespace tallowin::ui::directwrite
