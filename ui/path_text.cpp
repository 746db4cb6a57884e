#include "ui/path_text.h"

#include <vector>

namespace tallowin::ui {

namespace {

constexpr char kEllipsis[] = "\xe2\x80\xa6";  // …

// Byte offsets where the UTF-8 text's code points start, and its end.
std::vector<std::size_t> codePointStarts(const std::string& text) {
  std::vector<std::size_t> starts;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80) {
      starts.push_back(i);
    }
  }
  starts.push_back(text.size());
  return starts;
}

std::size_t lastPartStart(const std::string& path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? 0 : separator;
}

}  // namespace

std::string shortenPathMiddle(const std::string& path, std::size_t keep) {
  const std::size_t tail = lastPartStart(path);
  const std::vector<std::size_t> starts = codePointStarts(path.substr(0, tail));
  const std::size_t cut = starts[std::min(keep, starts.size() - 1)];
  return path.substr(0, cut) + kEllipsis + path.substr(tail);
}

Size PathText::layout(FrameContext& context, const BoxConstraints& constraints) {
  TextStyle style = style_;
  style.size = context.px(style_.size);
  const float room = constraints.hasBoundedWidth() ? context.px(constraints.maxWidth) : kUnbounded;
  auto fits = [&](const std::string& text) {
    return context.text.layout(text, style, kUnbounded, 1).size.width <= room;
  };
  shown_ = path_;
  shortened_ = false;
  if (!fits(path_)) {
    shortened_ = true;
    // The longest start that fits before "…" and the last part; none at all when even that is
    // too wide, and then the line's own end gives way too.
    const std::size_t head = codePointStarts(path_.substr(0, lastPartStart(path_))).size() - 1;
    std::size_t low = 0;
    std::size_t high = head;
    while (low < high) {
      const std::size_t middle = (low + high + 1) / 2;
      if (fits(shortenPathMiddle(path_, middle))) {
        low = middle;
      } else {
        high = middle - 1;
      }
    }
    shown_ = shortenPathMiddle(path_, low);
  }
  line_ = make<Text>(shown_, style_, 1);
  size_ = line_->layout(context, constraints);
  return size_;
}

void PathText::paint(FrameContext& context, Canvas& canvas, Point origin) const {
  if (line_) {
    line_->paint(context, canvas, origin);
  }
}

void PathText::forEachChild(const std::function<void(const Widget&, Point)>&) const {
  // The line is this widget's own drawing, not a child with a meaning of its own.
}

}  // namespace tallowin::ui
