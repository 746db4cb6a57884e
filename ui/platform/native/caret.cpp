#include "ui/platform/native/caret.h"

#include <algorithm>
#include <vector>

namespace tallowin::ui::native {

namespace {

struct ClusterSpan {
  std::size_t begin;  // byte offset
  float left;
  float right;
  bool rightToLeft;
};

// The line's clusters in visual order, each with the space its glyphs take.
std::vector<ClusterSpan> clustersOf(const ShapedLine& shaped) {
  std::vector<ClusterSpan> spans;
  for (const PlacedGlyph& glyph : shaped.glyphs) {
    if (!spans.empty() && spans.back().begin == glyph.cluster) {
      spans.back().left = std::min(spans.back().left, glyph.x);
      spans.back().right = std::max(spans.back().right, glyph.x + glyph.advance);
      continue;
    }
    spans.push_back({glyph.cluster, glyph.x, glyph.x + glyph.advance, glyph.rightToLeft});
  }
  return spans;
}

// The byte offset where the cluster starting at `begin` ends: the next cluster's start in the
// source text, or the line's end.
std::size_t endOf(const std::vector<ClusterSpan>& spans, const TextLine& line, std::size_t begin) {
  std::size_t end = line.end;
  for (const ClusterSpan& span : spans) {
    if (span.begin > begin && span.begin < end) {
      end = span.begin;
    }
  }
  return end;
}

}  // namespace

std::size_t offsetAt(const TextLine& line, const ShapedLine& shaped, float x) {
  const std::vector<ClusterSpan> spans = clustersOf(shaped);
  if (spans.empty()) {
    return line.begin;
  }
  const ClusterSpan* nearest = &spans.front();
  for (const ClusterSpan& span : spans) {
    if (x >= span.left) {
      nearest = &span;
    }
  }
  if (x < nearest->left) {
    return nearest->rightToLeft ? endOf(spans, line, nearest->begin) : nearest->begin;
  }
  const bool leftHalf = x < (nearest->left + nearest->right) / 2;
  return leftHalf != nearest->rightToLeft ? nearest->begin : endOf(spans, line, nearest->begin);
}

float caretX(const TextLine& line, const ShapedLine& shaped, std::size_t offset) {
  const std::vector<ClusterSpan> spans = clustersOf(shaped);
  if (spans.empty()) {
    return 0;
  }
  // The cluster holding the offset; past the last one, the logically last cluster's far edge.
  const ClusterSpan* holding = nullptr;
  const ClusterSpan* last = &spans.front();
  for (const ClusterSpan& span : spans) {
    if (span.begin <= offset && (!holding || span.begin > holding->begin)) {
      holding = &span;
    }
    if (span.begin > last->begin) {
      last = &span;
    }
  }
  if (!holding) {
    holding = &spans.front();
  }
  if (offset >= line.end || (holding == last && offset > holding->begin)) {
    return last->rightToLeft ? last->left : last->right;
  }
  return holding->rightToLeft ? holding->right : holding->left;
}

}  // namespace tallowin::ui::native
